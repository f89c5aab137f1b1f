#pragma once
// What the Words criterion must give for any text, checked by its fuzz target: no expression, or
// one that the word index accepts, made only of quoted phrases, the index's column names with ":",
// "AND", "OR", "NOT", parentheses and "*"; inlined into the count and result statements under either
// operator, statements that the engine runs over a real word index; and, for "Did you mean", a text
// whose replacements stand where the words were, which gives such statements too.

#include "db/schema.h"
#include "db/word_index.h"
#include "db/word_rank.h"
#include "query/query_criteria.h"
#include "query/query_plan.h"

#include <sqlite3.h>
#include <string>
#include <string_view>

namespace jov::fuzz {

// Empty when expression is made only of quoted phrases (quotes inside doubled), a column name of
// the index and " : ", the operators AND, OR and NOT, parentheses, blanks and "*"; else the first
// piece that is not.
inline std::string strayWordsPiece(std::string_view expression) {
    std::size_t i = 0;
    while (i < expression.size()) {
        const char c = expression[i];
        bool column = false;
        for (std::string_view name : jov::wordIndexColumns)
            if (expression.substr(i, name.size() + 3) == std::string(name) + " : ") {
                i += name.size() + 3;
                column = true;
                break;
            }
        if (column)
            continue;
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
        } else if (expression.substr(i, 4) == "AND ") {
            i += 4;
        } else if (expression.substr(i, 4) == "NOT ") {
            i += 4;
        } else {
            return std::string(expression.substr(i, 10));
        }
    }
    return {};
}

// Empty when the engine runs the statement over a real word index, made as the program makes it.
inline std::string wordsRefusal(const std::string& statement) {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        jov::registerWordRank(d);
        sqlite3_exec(d, std::string(jov::schemaSql()).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(d,
                     "insert into authors values (1, 'Ann Ørsted', null); insert into subjects values (1, 'Clocks', "
                     "null); insert into jov_idx values (1, 1, 1, 1990, 'Jan', 1, 1, 1, 'lathe', 'A dividing head', "
                     "'Müller''s');",
                     nullptr, nullptr, nullptr);
        jov::buildWordIndex(d);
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
    // "Did you mean" with every word unknown and offered as "w": the text keeps all that stood
    // around the words, and reads as the words replaced.
    const auto offer = [](std::string_view) { return jov::WordIndexLookupOfWord{false, {{"w", 1}}}; };
    if (auto s = jov::query::suggestWords(typed, offer); s && !s->words.empty()) {
        jov::query::Criteria offered;
        offered.words = s->words;
        const jov::query::WhereClause again = jov::query::buildWhereClause(" where 1 = 1 ", " AND ", offered);
        if (again.words.expression.empty())
            return "the offered words " + s->words + " look for nothing";
        if (std::string refusal = wordsRefusal(jov::query::statementsOf(again, {}).result); !refusal.empty())
            return "the engine refuses the offered words " + s->words + ": " + refusal;
    }
    return {};
}

} // namespace jov::fuzz
