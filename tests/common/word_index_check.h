#pragma once
// Whether the word index of a file is in step with its tables, as every writer must leave it: the
// engine's own check finds every word of every line's texts (read through the index's view) in the
// index and nothing else, and the index counts as many lines as jov_idx holds (a line without a
// word is in no list of words, so only the count tells it).

#include "tests/common/sql_file.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace jov::test {

// The first number of the index's record of averages, the lines it counts: FTS5 writes it as the
// engine's varint, seven bits a byte, high bit first. Read from the hex of the record.
inline std::int64_t wordIndexCountedLines(const std::string& hex) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int b = std::stoi(hex.substr(i, 2), nullptr, 16);
        n = (n << 7) | (b & 0x7f);
        if (!(b & 0x80))
            break;
    }
    return n;
}

// Empty when the index is in step; else what differs.
inline std::string wordIndexOutOfStep(const std::filesystem::path& file) {
    Sql sql(file);
    try {
        sql.exec("insert into jovapp_words (jovapp_words, rank) values ('integrity-check', 1)");
    } catch (const std::exception& e) {
        return std::string("integrity-check: ") + e.what();
    }
    const std::int64_t counted =
        wordIndexCountedLines(sql.one("select hex(block) from jovapp_words_data where id = 1"));
    const std::string lines = sql.one("select count(*) from jov_idx");
    if (std::to_string(counted) != lines)
        return "the index counts " + std::to_string(counted) + " lines, jov_idx holds " + lines;
    return {};
}

} // namespace jov::test
