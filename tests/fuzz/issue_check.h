#pragma once
// What the Issue condition language must give for any text, checked by its fuzz target and by the
// test of the inputs the fuzzer once failed on: the normalised text passes or fails the check; a text
// that passed gives no condition, a condition, or "incomplete"; a condition is made only of the fixed
// fragments and of runs of digits that the text holds, and it is one valid SQL expression. Normalising
// the normalised text again changes neither the outcome nor the condition.

#include "query/query_criteria.h"

#include <sqlite3.h>
#include <string>
#include <string_view>

namespace jov::fuzz {

// Empty when sql is made only of the fixed pieces of an issue condition and of runs of digits that
// text holds; else the first piece that is not.
inline std::string strayPiece(std::string_view sql, std::string_view text) {
    static constexpr std::string_view fixed[] = {"issue",   "=",   "<>", "<",  ">",    "<=", ">=", "in", "not",
                                                 "between", "and", "or", "is", "null", "(",  ")",  ","};
    std::size_t i = 0;
    while (i < sql.size()) {
        if (sql[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        if (sql[i] != '(' && sql[i] != ')' && sql[i] != ',')
            while (j < sql.size() && sql[j] != ' ' && sql[j] != '(' && sql[j] != ')' && sql[j] != ',')
                ++j;
        const std::string_view piece = sql.substr(i, j - i);
        bool ok = false;
        for (std::string_view f : fixed)
            ok = ok || piece == f;
        if (!ok && piece.find_first_not_of("0123456789") == std::string_view::npos)
            ok = text.find(piece) != std::string_view::npos;
        if (!ok)
            return std::string(piece);
        i = j;
    }
    return {};
}

// Empty when the engine takes sql as the condition of a where clause over the issue column.
inline std::string sqlRefusal(const std::string& sql) {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d, "create table v_jov_idx (issue integer)", nullptr, nullptr, nullptr);
        return d;
    }();
    const std::string statement = "select count(*) from v_jov_idx where " + sql;
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, statement.data(), static_cast<int>(statement.size()), &st, nullptr);
    std::string refusal = rc == SQLITE_OK ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return refusal;
}

inline std::string conditionFault(const jov::query::IssueCondition& c, std::string_view text) {
    if (c.incomplete)
        return c.sql.empty() ? "" : "an incomplete condition carries SQL: " + c.sql;
    if (c.sql.empty())
        return text.find_first_not_of(' ') == std::string_view::npos ? "" : "no condition for a text that holds one";
    if (std::string stray = strayPiece(c.sql, text); !stray.empty())
        return "the condition " + c.sql + " holds \"" + stray + "\"";
    if (std::string refusal = sqlRefusal(c.sql); !refusal.empty())
        return "the engine refuses the condition " + c.sql + ": " + refusal;
    return {};
}

// Empty when text, typed as the Issue criterion, gives what the language promises; else what it gave.
inline std::string issueFault(std::string_view typed) {
    // Whatever the window passes on, the translation alone never lets a piece of the text through.
    if (std::string f = conditionFault(jov::query::translateIssue(typed), typed); !f.empty())
        return "raw text: " + f;
    const jov::query::NumFieldCheck n = jov::query::parseNumField(typed);
    if (!n.passed)
        return n.offending.empty() ? "a failed check names no character" : "";
    const jov::query::IssueCondition c = jov::query::translateIssue(n.text);
    if (std::string f = conditionFault(c, n.text); !f.empty())
        return f;
    const jov::query::NumFieldCheck again = jov::query::parseNumField(n.text);
    if (!again.passed)
        return "the normalised text " + n.text + " fails the check";
    const jov::query::IssueCondition c2 = jov::query::translateIssue(again.text);
    if (c2.incomplete != c.incomplete || c2.sql != c.sql)
        return "normalising again turns " + c.sql + " into " + c2.sql;
    return {};
}

} // namespace jov::fuzz
