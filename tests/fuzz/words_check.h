#pragma once
// What the Words criterion must give for any text, checked by its fuzz target: no expression, or
// one that the word index accepts, made only of quoted phrases, "OR", "NOT", parentheses and "*";
// and, inlined into the count and result statements under either operator, statements that the
// engine runs.

#include "query/query_criteria.h"
#include "query/query_plan.h"

#include <sqlite3.h>
#include <string>
#include <string_view>

namespace jov::fuzz {

// Empty when expression is made only of quoted phrases (quotes inside doubled), the operators OR
// and NOT, parentheses, blanks and "*"; else the first piece that is not.
inline std::string strayWordsPiece(std::string_view expression) {
    std::size_t i = 0;
    while (i < expression.size()) {
        const char c = expression[i];
        if (c == ' ' || c == '(' || c == ')' || c == '*') {
            ++i;
        } else if (c == '"') {
            for (++i; i < expression.size(); ++i)
                if (expression[i] == '"' && !(i + 1 < expression.size() && expression[i + 1] == '"'))
                    break;
                else if (expression[i] == '"')
                    ++i;
            if (i >= expression.size())
                return "an unclosed phrase";
            ++i;
        } else if (expression.substr(i, 3) == "OR ") {
            i += 3;
        } else if (expression.substr(i, 4) == "NOT ") {
            i += 4;
        } else {
            return std::string(expression.substr(i, 10));
        }
    }
    return {};
}

// Empty when the engine runs the count statement of the Words criterion over a real word index.
inline std::string wordsRefusal(const std::string& statement) {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d,
                     "create table v_jov_idx (pk_jov_idx integer primary key, line);"
                     "create virtual table jovapp_words using fts5(article_title, key_word, notes, author_name, "
                     "subject, tokenize = 'unicode61 remove_diacritics 2');"
                     "insert into jovapp_words (rowid, article_title, key_word, notes, author_name, subject) values "
                     "(1, 'A dividing head', 'lathe', 'Müller''s', 'Ann', 'Clocks');"
                     "insert into v_jov_idx values (1, 1);",
                     nullptr, nullptr, nullptr);
        return d;
    }();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, statement.data(), static_cast<int>(statement.size()), &st, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
    std::string refusal = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return refusal;
}

// Empty when typed, as the Words criterion, gives what it promises; else what it gave.
inline std::string wordsFault(std::string_view typed) {
    jov::query::Criteria c;
    c.words = std::string(typed);
    const jov::query::WhereClause w = jov::query::buildWhereClause(" where 1 = 1 ", " AND ", c);
    if (w.problem != jov::query::WhereClause::Problem::None)
        return typed.find('\0') == std::string_view::npos ? "a text without NUL refused" : "";
    const std::string& e = w.words.expression;
    if (e.empty())
        return w.sql == " where 1 = 1 " ? "" : "no expression, yet a condition: " + w.sql;
    if (std::string stray = strayWordsPiece(e); !stray.empty())
        return "the expression " + e + " holds \"" + stray + "\"";
    jov::query::QueryOperator orState;
    orState.toggle();
    for (const jov::query::QueryOperator& op : {jov::query::QueryOperator{}, orState}) {
        const jov::query::Statements s = jov::query::statementsOf(w, op);
        for (const std::string& statement : {s.count, s.result})
            if (std::string refusal = wordsRefusal(statement); !refusal.empty())
                return "the engine refuses " + statement + ": " + refusal;
    }
    return {};
}

} // namespace jov::fuzz
