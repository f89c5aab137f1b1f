/*
 * Turns typed search criteria into the text of an SQL where clause, keeping no state between
 * calls. An Issue text passes through two stages: parseNumField lower-cases, checks and spaces it
 * out, and translateIssue later splits that normalised text into tokens and parses them into a
 * condition. The second stage relies on the first, since it knows lower-case words alone and needs
 * blanks to tell neighbouring keywords apart. buildWhereClause then strings the conditions
 * together in a fixed order, and the first criterion at fault discards whatever was built. Typed
 * text enters the clause as decimal digits or as a literal made by containsLiteral.
 */
#include "query/query_criteria.h"

#include "db/dataset.h"
#include "db/instr.h"
#include "db/whole_number.h"

#include <cstdint>
#include <tuple>
#include <vector>

namespace jov::query {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // An empty from skips the loop and gives back a copy of text; find would otherwise match it at
    // pos again and again without moving on.
    while (!from.empty()) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

namespace {

// No keyword occurs inside another, so blanking or padding one never cuts through the next. A new
// entry has to keep that property, be in lower case, and be understood by IssueParser.
constexpr std::string_view keywords[] = {"and", "between", "or", "in", "not", "null"};

// Takes an unsigned char because the bytes of a multi-byte UTF-8 character would be negative in a
// signed char and would count as blanks.
bool isTrimmed(unsigned char c) {
    return c <= ' ';
}

// One whole UTF-8 character starting at pos, so that a message can show it.
std::string characterAt(std::string_view s, std::size_t pos) {
    std::size_t end = pos + 1;
    // A lead byte of 0xC0 or above takes its continuation bytes along, so the two bytes C3 A9 come
    // back together; any other byte comes back alone.
    if (static_cast<unsigned char>(s[pos]) >= 0xC0)
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
            ++end;
    return std::string(s.substr(pos, end - pos));
}

} // namespace

NumFieldCheck parseNumField(std::string_view typed) {
    std::string text(typed);
    for (char& c : text)
        c = asciiLower(c);
    std::size_t b = 0, e = text.size();
    while (b < e && isTrimmed(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && isTrimmed(static_cast<unsigned char>(text[e - 1])))
        --e;
    text = text.substr(b, e - b);

    // The check runs on a copy, so that a refused text keeps the user's keywords. Each keyword
    // becomes a blank rather than nothing: "oandr" turns into "o r" and is refused, while plain
    // removal would join the rest into "or" and let it pass.
    std::string work = text;
    for (auto kw : keywords)
        work = replaceAll(work, kw, " ");

    NumFieldCheck result;
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (InStr("1234567890<> ", std::string_view(&work[i], 1), 1) == 0) {
            // A refused text is returned lower-cased and trimmed but without padding. For "5X" the
            // text is "5x" and the offending character "x".
            result.text = text;
            result.passed = false;
            result.offending = characterAt(work, i);
            return result;
        }
    }
    // Padding separates what was typed together: "5or7" becomes "5 or 7". It can also leave blanks
    // at the ends or in pairs, which the tokenizer skips.
    for (auto kw : keywords)
        text = replaceAll(text, kw, " " + std::string(kw) + " ");
    result.text = text;
    result.passed = true;
    return result;
}

namespace {

struct Token {
    enum Kind { Number, Less, Greater, NotEqual, Word } kind;
    std::string text;
};

// Gives nullopt for a character that fits no token, but an empty list for a text of blanks;
// translateIssue treats the first as incomplete and the second as no condition.
std::optional<std::vector<Token>> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ') {
            ++i;
        } else if (c >= '0' && c <= '9') {
            std::size_t j = i;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                ++j;
            tokens.push_back({Token::Number, std::string(s.substr(i, j - i))});
            // "<>" has to be tested before "<", or it would split into Less and Greater.
            i = j;
        } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '>') {
            tokens.push_back({Token::NotEqual, "<>"});
            i += 2;
        } else if (c == '<') {
            tokens.push_back({Token::Less, "<"});
            ++i;
        } else if (c == '>') {
            tokens.push_back({Token::Greater, ">"});
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            std::size_t j = i;
            while (j < s.size() && s[j] >= 'a' && s[j] <= 'z')
                ++j;
            tokens.push_back({Token::Word, std::string(s.substr(i, j - i))});
            i = j;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

// Recursive descent over the tokens: or-terms of and-terms of (not) simple terms. Every piece of
// the condition it builds is either a fixed fragment or a run of decimal digits from the text.
class IssueParser {
public:
    // Each method reads from pos_ and moves it past what it used. There is no backtracking: a
    // failure anywhere ends the whole parse, so an instance serves for one text.
    explicit IssueParser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    std::optional<std::string> parse() {
        auto c = orTerms();
        // Tokens left over make the text incomplete: in "5 < 7" the term ends after 5, and "< 7"
        // remains.
        if (!c || pos_ != t_.size())
            return std::nullopt;
        return c;
    }

private:
    bool atWord(std::string_view w) const {
        return pos_ < t_.size() && t_[pos_].kind == Token::Word && t_[pos_].text == w;
    }
    bool atNumber() const { return pos_ < t_.size() && t_[pos_].kind == Token::Number; }

    // Parses one part, then another after each joining word; a word with nothing valid behind it
    // fails. Several parts are bracketed so that the condition keeps its grouping beside the other
    // criteria: "10 or 20 and 30" gives "(issue = 10 or (issue = 20 and issue = 30))".
    std::optional<std::string> joined(std::optional<std::string> (IssueParser::*part)(), std::string_view word) {
        std::vector<std::string> parts;
        auto first = (this->*part)();
        if (!first)
            return std::nullopt;
        parts.push_back(*first);
        while (atWord(word)) {
            ++pos_;
            auto next = (this->*part)();
            if (!next)
                return std::nullopt;
            parts.push_back(*next);
        }
        if (parts.size() == 1)
            return parts.front();
        std::string s = "(";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i)
                s += " " + std::string(word) + " ";
            s += parts[i];
        }
        return s + ")";
    }

    std::optional<std::string> orTerms() { return joined(&IssueParser::andTerms, "or"); }
    std::optional<std::string> andTerms() { return joined(&IssueParser::term, "and"); }

    std::vector<std::string> numbers() {
        std::vector<std::string> n;
        while (atNumber())
            n.push_back(t_[pos_++].text);
        return n;
    }

    static std::string list(const std::vector<std::string>& n) {
        std::string s = "(";
        for (std::size_t i = 0; i < n.size(); ++i)
            s += (i ? ", " : "") + n[i];
        return s + ")";
    }

    // One optional "not" and one simple condition. A second "not" is refused, as is a "not" with
    // nothing after it.
    std::optional<std::string> term() {
        bool negated = false;
        if (atWord("not")) {
            negated = true;
            ++pos_;
        }
        if (pos_ >= t_.size())
            return std::nullopt;
        // tok stays on the token that opened the term while pos_ moves on, so the cases below can
        // still ask for its kind.
        const Token& tok = t_[pos_];
        const std::string no = negated ? "not " : "";
        switch (tok.kind) {
        case Token::Number: {
            // Numbers in a row form a list: "10 20" gives "issue in (10, 20)", and "not 10" gives
            // "issue <> 10".
            auto n = numbers();
            if (n.size() == 1)
                return (negated ? "issue <> " : "issue = ") + n[0];
            return "issue " + no + "in " + list(n);
        }
        case Token::Less:
        case Token::Greater:
        case Token::NotEqual: {
            ++pos_;
            if (!atNumber())
                return std::nullopt;
            std::string op;
            // Negation is folded into the operator, so "not < 5" becomes "issue >= 5".
            if (tok.kind == Token::Less)
                op = negated ? ">=" : "<";
            else if (tok.kind == Token::Greater)
                op = negated ? "<=" : ">";
            else
                op = negated ? "=" : "<>";
            return "issue " + op + " " + t_[pos_++].text;
        }
        case Token::Word:
            if (tok.text == "in") {
                ++pos_;
                auto n = numbers();
                if (n.empty())
                    return std::nullopt;
                return "issue " + no + "in " + list(n);
            }
            if (tok.text == "between") {
                ++pos_;
                if (!atNumber())
                    return std::nullopt;
                std::string low = t_[pos_++].text;
                // This "and" is used up here, before joined can take it for a joining word.
                // "between 5 and 9 and not 7" therefore gives "(issue between 5 and 9 and issue <>
                // 7)".
                if (!atWord("and"))
                    return std::nullopt;
                ++pos_;
                if (!atNumber())
                    return std::nullopt;
                return "issue " + no + "between " + low + " and " + t_[pos_++].text;
            }
            if (tok.text == "null") {
                ++pos_;
                return std::string(negated ? "issue is not null" : "issue is null");
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::vector<Token> t_;
    std::size_t pos_ = 0;
};

} // namespace

IssueCondition translateIssue(std::string_view normalised) {
    IssueCondition result;
    auto tokens = tokenize(normalised);
    if (!tokens) {
        result.incomplete = true;
        return result;
    }
    if (tokens->empty())
        return result;
    auto sql = IssueParser(std::move(*tokens)).parse();
    if (!sql)
        result.incomplete = true;
    else
        result.sql = *sql;
    return result;
}

WhereClause::Problem wholeNumberProblem(std::string_view text) {
    if (text.empty())
        return WhereClause::Problem::None;
    // Tested ahead of the number parse so that a NUL is reported as such and not as a malformed
    // number.
    if (holdsNul(text))
        return WhereClause::Problem::HoldsNul;
    switch (parseWholeNumber(text).status) {
    case WholeNumber::Status::Ok:
        return WhereClause::Problem::None;
    case WholeNumber::Status::TooLarge:
        return WhereClause::Problem::TooLarge;
    case WholeNumber::Status::NotWhole:
        break;
    }
    return WhereClause::Problem::NotWholeNumber;
}

// The starting clause should be neutral for the joining word: "1 = 1" changes nothing under "and",
// nor "1 <> 1" under "or". No blank is put between a value and the next joining word, so
// joiningWord has to bring its own.
WhereClause buildWhereClause(std::string_view startingClause, std::string_view joiningWord, const Criteria& c) {
    using Problem = WhereClause::Problem;
    WhereClause w;
    std::string& sql = w.sql;
    sql = startingClause;
    // Failure returns a fresh WhereClause, which leaves behind the SQL already gathered in w.
    auto fail = [&](Problem p, std::string field, const std::string& text) {
        WhereClause f;
        f.problem = p;
        f.field = std::move(field);
        f.text = text;
        return f;
    };
    // The condition carries the number's own decimal digits, never the text as typed.
    auto number = [&](const std::string& text, std::string_view fragment) {
        const Problem p = wholeNumberProblem(text);
        if (p == Problem::None && !text.empty())
            sql.append(joiningWord).append(fragment).append(std::to_string(parseWholeNumber(text).value));
        return p;
    };
    auto contains = [&](const std::string& text, std::string_view fragment) {
        if (holdsNul(text))
            return Problem::HoldsNul;
        if (!text.empty())
            sql.append(joiningWord).append(fragment).append(containsLiteral(text));
        return Problem::None;
    };

    if (auto p = number(c.line, " line = "); p != Problem::None)
        return fail(p, "Line", c.line);
    // Normalising trimmed a NUL at either end; one inside stays, whether the check passed or not.
    if (holdsNul(c.issue))
        return fail(Problem::HoldsNul, "Issue", c.issue);
    // An Issue that did not pass its check adds no condition and raises no problem here, so a
    // caller that wants to stop on it must look at issuePassed itself.
    if (!c.issue.empty() && c.issuePassed) {
        IssueCondition issue = translateIssue(c.issue);
        if (issue.incomplete)
            return fail(Problem::IssueIncomplete, "Issue", c.issue);
        // Empty for a text of blanks alone; appending the joining word regardless would leave it
        // without a condition.
        if (!issue.sql.empty())
            sql.append(joiningWord).append(" ").append(issue.sql);
    }
    if (auto p = number(c.year, " year = "); p != Problem::None)
        return fail(p, "Year", c.year);
    if (auto p = contains(c.month, " month like "); p != Problem::None)
        return fail(p, "Month", c.month);
    if (auto p = number(c.page, " page = "); p != Problem::None)
        return fail(p, "Page", c.page);
    // The tuples refer to the strings in c without copying them, and their order decides which
    // field is reported first.
    const std::tuple<const std::string&, std::string_view, const char*> texts[] = {
        {c.author_name, " author_name like ", "Author(s)"},
        {c.subject, " subject like ", "Subject"},
        {c.key_word, " key_word like ", "Key word"},
        {c.article_title, " article_title like ", "Article title"},
        {c.notes, " notes like ", "Notes"},
    };
    for (const auto& [text, fragment, field] : texts)
        if (auto p = contains(text, fragment); p != Problem::None)
            return fail(p, field, text);
    if (holdsNul(c.words))
        return fail(Problem::HoldsNul, "Words", c.words);
    // The words stay out of sql; an empty criterion still goes through wordsMatch.
    w.words = wordsMatch(c.words);
    return w;
}

} // namespace jov::query
