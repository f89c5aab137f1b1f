#pragma once
// Whether the word index of a file holds, for every line, the texts that the tables give it, and its
// full-text index agrees with the texts it holds: what every writer must leave.

#include "tests/common/sql_file.h"

#include <filesystem>
#include <string>

namespace jov::test {

// Empty when the index is in step; else what differs.
inline std::string wordIndexOutOfStep(const std::filesystem::path& file) {
    Sql sql(file);
    const auto indexed =
        sql.rows("select rowid, article_title, key_word, notes, author_name, subject from jovapp_words order by rowid");
    const auto texts = sql.rows("select j.pk_jov_idx, j.article_title, j.key_word, j.notes, a.author_name, s.subject "
                                "from jov_idx j left join authors a on a.pk_authors = j.cod_author "
                                "left join subjects s on s.pk_subjects = j.cod_subject order by 1");
    if (indexed != texts) {
        std::string out = "the index holds:";
        for (const auto& r : indexed)
            out += "\n  " + r;
        out += "\nthe tables give:";
        for (const auto& r : texts)
            out += "\n  " + r;
        return out;
    }
    try {
        sql.exec("insert into jovapp_words (jovapp_words, rank) values ('integrity-check', 1)");
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace jov::test
