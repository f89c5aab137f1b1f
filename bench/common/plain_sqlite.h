#pragma once
// The plain library's work that the benchmarks stand beside, and the SQL that makes or changes the
// file a figure is measured on, outside any timing.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace jov::bench {

// Steps a prepared statement to its end, reading every value of every row as its type is, as a
// program that shows them would. Returns the bytes of the values (8 for a number, a text's length,
// 0 for null); the last step's code goes to rc when it is given.
inline std::size_t readEveryValue(sqlite3_stmt* st, int* rc = nullptr) {
    std::size_t bytes = 0;
    const int n = sqlite3_column_count(st);
    int step;
    while ((step = sqlite3_step(st)) == SQLITE_ROW)
        for (int c = 0; c < n; ++c)
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                bytes += 8;
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                bytes += 8;
                break;
            case SQLITE_NULL:
                break;
            default:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
            }
    if (rc)
        *rc = step;
    return bytes;
}

// Runs sql on file on a connection of its own; throws the engine's message when it fails.
inline void execFile(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

// The benchmark index copied into tables made by hand, keys only, and a view of an inner join.
inline void makeKeysOnlyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    execFile(to, "create table authors (pk_authors INT primary key not null, author_name varchar(60), notes memo);"
                 "create table subjects (pk_subjects INT primary key not null, subject varchar(60), notes memo);"
                 "create table jov_idx (pk_jov_idx INT primary key not null, line INT, issue numeric, year INT, "
                 "month varchar(20), page INT, cod_author INT, cod_subject INT, key_word varchar(200), "
                 "article_title memo, notes memo);"
                 "create view v_jov_idx as select j.line, j.issue, j.year, j.month, j.page, a.author_name, s.subject, "
                 "j.key_word, j.article_title, j.notes, j.pk_jov_idx, j.cod_author, j.cod_subject "
                 "from jov_idx j, authors a, subjects s where a.pk_authors = j.cod_author and "
                 "s.pk_subjects = j.cod_subject;"
                 "attach '" +
                     from.string() +
                     "' as bench;"
                     "begin;"
                     "insert into authors select * from bench.authors;"
                     "insert into subjects select * from bench.subjects;"
                     "insert into jov_idx select * from bench.jov_idx;"
                     "update jov_idx set year = 'Issued' where line % 1000 = 0;"
                     "update jov_idx set year = null where line % 997 = 0;"
                     "update jov_idx set issue = issue + 0.5 where line % 777 = 0;"
                     "commit;");
}

} // namespace jov::bench
