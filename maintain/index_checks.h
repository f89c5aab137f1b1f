#pragma once
// The checks of the index: the slips that hide an article from every query (an issue typed 1993 for
// 193, a month "Febuary", a line number used twice, an author code that points nowhere …), each
// found by one statement over the index file and a small plain function that reads its rows. No
// window: the check window shows what these find. Plain C++; QtCore tells letters from punctuation.
//
// Every statement reads the tables authors, subjects and jov_idx by the columns of the schema, never
// the view, so that a file whose view is an inner join, or lacks pk_jov_idx, is checked alike. A
// statement sorts and filters where the engine does that well; the function after it reads the rows
// in one pass.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace jov::maintain {

enum class CheckId {
    LineRepeated,
    LineGap,
    IssueFarAbove,
    IssueMissing,
    IssueSmall,
    YearDown,
    YearMixed,
    MonthMixed,
    MonthUnknown,
    PageNotWhole,
    AuthorCodeUnknown,
    SubjectCodeUnknown,
    AuthorUnused,
    SubjectUnused,
    TextBlankEnds,
    TextDoubleBlank,
    TextControl,
    TextPunctuation,
    TitleRepeated,
    // Short items often share a page, so these come last, by issue.
    PageShared,
};

struct IndexCheck {
    CheckId id;
    std::string_view key;   // how a mark "Not a mistake" names the check in the file: "line_repeated"
    std::string_view group; // "Line numbers"
    std::string_view name;  // as the findings and the help page name it: "Line number repeated"
};

// Every check, in the order in which the findings are listed.
std::span<const IndexCheck> indexChecks();
const IndexCheck& indexCheck(CheckId id);

// What "Edit…" shows for a finding.
enum class Opens {
    LineKey,    // the index line whose pk_jov_idx is openKey
    LineNumber, // the index lines whose line is openKey
    AuthorKey,  // the author whose pk_authors is openKey
    SubjectKey, // the subject whose pk_subjects is openKey
};

struct Finding {
    CheckId check = CheckId::LineRepeated;
    // What the finding is about, as its mark names it: "pk_jov_idx 17", "line 123", "issue 45",
    // "pk_authors 5". With check and values it is the finding's identity.
    std::string subject;
    std::string place;  // the line number, or "author 5", "subject 3"
    std::string issue;  // the issue, or issues ("12, 45"); empty for an author or subject
    std::string values; // the values that look wrong, texts in quotes with their control characters visible
    std::string why;
    Opens opens = Opens::LineKey;
    std::int64_t openKey = 0;
};

// One statement (or a few) read by one small function, which gives the findings of one or more checks.
struct CheckStep {
    std::string_view name; // as the progress tells it: "Line numbers"
    std::vector<std::string> statements;
};
std::span<const CheckStep> checkSteps();

inline constexpr const char* checkTask = "Check the index";

// Runs step i of checkSteps() on db, appending its findings in the step's order. Throws DatabaseError
// naming the statement when the file refuses one.
void runCheckStep(sqlite3* db, std::size_t i, std::vector<Finding>& findings);

// Every step in one read transaction, so that all see the file in one state, the findings then in the
// order of indexChecks() (each check's findings in its step's order). goOn is asked before each step
// with its index; when it returns false the run stops and stopped is set.
std::vector<Finding> runChecks(sqlite3* db, const std::function<bool(std::size_t step)>& goOn = {},
                               bool* stopped = nullptr);

// The flaws of one of the five texts (title, key words, notes, author's name, subject) that the text
// checks report. A memo (the notes) may hold line breaks.
struct TextFlaws {
    bool leadingBlank = false;
    bool trailingBlank = false;
    bool doubleBlank = false;
    std::string control; // the first control character, as visibleText shows it ("\t"); empty for none
    bool onlyPunctuation = false;
    bool any() const { return leadingBlank || trailingBlank || doubleBlank || !control.empty() || onlyPunctuation; }
};
TextFlaws textFlaws(std::string_view text, bool memo);

} // namespace jov::maintain
