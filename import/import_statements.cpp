#include "import/import_statements.h"

#include "db/instr.h"

#include <charconv>

namespace jov::import {

const std::array<const char*, PreviewFieldCount> previewFieldNames = {
    "Line", "Issue", "Year", "Month", "Page", "Subject", "Author", "Key Word", "Article Title"};

std::string_view trimmedText(std::string_view s) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string trimmedName(std::string_view column) {
    // The blanks of the number rule and of the preview's reading: codes 1 to 32.
    static const std::string blanks = [] {
        std::string b = "char(1";
        for (int c = 2; c <= 32; ++c)
            b += "," + std::to_string(c);
        return b + ")";
    }();
    return "trim(" + std::string(column) + ", " + blanks + ")";
}

std::string issueNotInIndex(std::string_view issue) {
    return std::string(issue) + " not in (select issue from jov_idx where issue is not null)";
}

std::string yearNotIssued(std::string_view year) {
    return std::string(year) + " <> 'Issued'";
}

std::string subjectNotCopyright(std::string_view subject) {
    return std::string(subject) + " not like '%Copyright%'";
}

bool mayBeCopyright(std::string_view subject) {
    constexpr std::string_view word = "copyright";
    for (std::size_t i = 0; i + word.size() <= subject.size(); ++i) {
        std::size_t n = 0;
        while (n < word.size() && (subject[i + n] | 0x20) == word[n])
            ++n;
        if (n == word.size())
            return true;
    }
    return false;
}

namespace {

// The staged names of one kind that the table does not hold yet. Only the staged rows of issues
// without a line in the index count, as for the index lines.
std::string newNamesSource(const char* table, const char* name, const char* staged, std::string_view staging) {
    return std::string(" from     ") + std::string(staging) + " where    " + trimmedName(staged) +
           " not in (select   " + trimmedName(name) + " from     " + table + " where " + name +
           " is not null) and      " + issueNotInIndex("issue") + " and      " + yearNotIssued("year") +
           " OR year is NULL";
}

std::string newNamesStatement(const char* table, const char* key, const char* name, const char* staged) {
    return std::string("insert into ") + table + " (" + key + ", " + name + ", notes) select   distinct NULL, " +
           trimmedName(staged) + ", NULL" + newNamesSource(table, name, staged, "csv_index") + "; ";
}

// Each trimmed name of a table with its lowest key, grouped once, so that the engine looks a staged
// name up in the grouped rows instead of scanning the whole table for every staged row.
std::string lowestKeys(std::string_view table, const char* key, const char* name) {
    return std::string("(select ") + trimmedName(name) + " as name, min(" + key + ") as " + key + " from " +
           std::string(table) + " group by 1)";
}

} // namespace

std::string newAuthorsSource(std::string_view staging) {
    return newNamesSource("authors", "author_name", "author", staging);
}

std::string newSubjectsSource(std::string_view staging) {
    return newNamesSource("subjects", "subject", "subject", staging);
}

std::string newIndexLinesSource(std::string_view staging, std::string_view authors, std::string_view subjects) {
    // A cross join keeps the staged rows the outer loop, each looked up in the grouped names: left to
    // itself the engine may pair every author with every subject first and look the staged rows up
    // in that.
    return " from " + std::string(staging) + " c cross join " + lowestKeys(authors, "pk_authors", "author_name") +
           " a on a.name = " + trimmedName("c.author") + " cross join " +
           lowestKeys(subjects, "pk_subjects", "subject") + " s on s.name = " + trimmedName("c.subject") + " where " +
           issueNotInIndex("c.issue") + " and c.issue is not null and " + yearNotIssued("c.year") + " and " +
           subjectNotCopyright("c.subject");
}

std::string stagingColumns() {
    const std::string_view create = createStagingTable;
    return std::string(create.substr(create.find('('), create.rfind(')') - create.find('(') + 1));
}

const std::string newAuthorsStatement = newNamesStatement("authors", "pk_authors", "author_name", "author");
const std::string newSubjectsStatement = newNamesStatement("subjects", "pk_subjects", "subject", "subject");

const std::string newIndexLinesStatement =
    "insert into jov_idx (pk_jov_idx, line, issue, year, month, page, cod_author, cod_subject, key_word, "
    "article_title, notes) "
    "select NULL, c.line, c.issue, c.year, c.month, c.page, a.pk_authors, s.pk_subjects, c.key_word, "
    "c.article_title, NULL" +
    newIndexLinesSource("csv_index", "authors", "subjects") + ";";

namespace {

// The number's text with a point for its separator, or nullopt when it is no number by the rule.
// Not db/whole_number.h's rule: it takes a decimal separator and a fraction, and any blank of codes 1 to 32.
std::optional<std::string> normalised(std::string_view text, std::string_view decimalPoint) {
    std::string_view s = trimmedText(text);
    std::string out;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        out += s[i++];
    bool digits = false;
    bool separator = false;
    while (i < s.size()) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            out += c;
            digits = true;
            ++i;
        } else if (!separator && c == '.') {
            out += '.';
            separator = true;
            ++i;
        } else if (!separator && !decimalPoint.empty() && s.substr(i).starts_with(decimalPoint)) {
            out += '.';
            separator = true;
            i += decimalPoint.size();
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<double> readNumber(std::string_view text, std::string_view decimalPoint) {
    std::optional<std::string> n = normalised(text, decimalPoint);
    if (!n)
        return std::nullopt;
    std::string_view digits = *n;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    double v = 0;
    // from_chars reads "5." and ".5" alike and never looks at the locale.
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        return std::nullopt;
    return negative ? -v : v;
}

std::string stagedIssue(std::string_view issue, std::string_view decimalPoint) {
    std::optional<std::string> n = normalised(issue, decimalPoint);
    return n ? *n : std::string(issue);
}

std::array<std::string_view, stagingValueCount> stagingValues(const PreviewRow& row, std::string_view issue) {
    return {row[Line],    issue,       row[Year],    row[Month],       row[Page],
            row[Subject], row[Author], row[KeyWord], row[ArticleTitle]};
}

std::string stagingStatement(const PreviewRow& row, std::string_view decimalPoint) {
    const std::string issue = stagedIssue(row[Issue], decimalPoint);
    const auto values = stagingValues(row, issue);
    // The insert's own text with each parameter written as the literal of its value.
    std::string s;
    std::size_t next = 0;
    for (const char* c = stagingInsert; *c; ++c) {
        if (*c == '?')
            s += sqlLiteral(values[next++]);
        else
            s += *c;
    }
    return s;
}

std::vector<std::string> markerLines(const PreviewRow& row) {
    std::vector<std::string> lines;
    if (InStr(row[Subject], "Copyright \xC2\xA9", 1) > 0)
        lines.push_back("Coluna 5:  " + std::string(row[Subject]));
    if (InStr(row[Author], "Arno Kestle", 1) > 0)
        lines.push_back("Coluna 6:  " + std::string(row[Author]));
    if (InStr(row[KeyWord], "Chicago", 1) > 0)
        lines.push_back("Coluna 7:  " + std::string(row[KeyWord]));
    if (InStr(row[KeyWord], "Arno Kestle", 1) > 0)
        lines.push_back("Coluna 7A:  " + std::string(row[KeyWord]));
    return lines;
}

RowStep rowStep(const PreviewRow& row, const std::string& thresholdText, std::string_view decimalPoint,
                std::optional<double>& threshold) {
    if (isEmptyRow(row))
        return RowStep::Empty;
    if (!threshold) {
        threshold = readNumber(thresholdText, decimalPoint);
        if (!threshold)
            return RowStep::BadThreshold;
    }
    const std::optional<double> issue = readNumber(row[Issue], decimalPoint);
    if (!issue)
        return RowStep::BadIssue;
    return *issue > *threshold ? RowStep::Stage : RowStep::Skip;
}

bool isEmptyRow(const PreviewRow& row) {
    for (std::string_view f : row)
        if (!trimmedText(f).empty())
            return false;
    return true;
}

} // namespace jov::import
