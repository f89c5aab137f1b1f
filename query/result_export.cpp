/*
 * Writes a dataset to a CSV file or a workbook, by way of a temporary file that takes the chosen
 * name only once everything has succeeded. exportTarget settles path and format; exportResult then
 * hands a ReplacementFile to csvExport or xlsxExport and commits it if the outcome is Written.
 * Both writers look the columns' fields up once, go through the rows in order and ask the progress
 * callback every progressStep rows, a false answer ending the export as Cancelled. CSV cells are
 * appended straight to a text buffer; workbook cells go to libxlsxwriter, cut and mended where
 * needed.
 */
#include "query/result_export.h"

#include "query/workbook_check.h"
#include "shell/replace_file.h"

#include <QString>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <memory>
#include <variant>

namespace jov::query {

namespace fs = std::filesystem;

namespace {

// Rows between two calls of the progress callback.
constexpr int progressStep = 1000;

// The extension is passed with its dot, as path.extension() returns it, and case does not count:
// "Report.XLSX" matches ".xlsx".
bool hasExtension(const fs::path& path, std::string_view extension) {
    const std::string e = path.extension().string();
    return e.size() == extension.size() && equalsNoCase(e, extension);
}

// Integers beyond 2^53 lose digits as the spreadsheet's numbers; they are written as text.
constexpr std::int64_t exactDoubleLimit = std::int64_t{1} << 53;

// Looks at the form of the bytes: the lead byte tells how many bytes of the form 10xxxxxx must
// follow. C3 A9 passes; C3 at the end of the text, or A9 with no lead byte, fails.
bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int follow = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // The bytes left include the lead byte itself, hence >=: with one follow byte due, two
        // must be left. This also keeps the loop below within the text.
        if (follow < 0 || static_cast<std::size_t>(follow) >= s.size() - i)
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2)
                return false;
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

// Whatever the file holds, the workbook's XML must be UTF-8: bytes that are not become U+FFFD.
std::string asUtf8(std::string_view s) {
    if (isValidUtf8(s))
        return std::string(s);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

// The writer formats its numbers, and the sheet's margins, by the C library's numeric locale, which
// the program takes from the environment: in a German one it would write 0,5, which no reader takes
// for a number. So while a workbook is written this thread formats numbers with a decimal point.
class DecimalPointNumbers {
public:
    // newlocale takes base over when it succeeds, so base is freed here only when it fails. If
    // either call fails, point_ stays null and the thread keeps the locale it had.
    DecimalPointNumbers() {
        if (locale_t base = duplocale(LC_GLOBAL_LOCALE)) {
            point_ = newlocale(LC_NUMERIC_MASK, "C", base);
            if (!point_)
                freelocale(base);
        }
        if (point_)
            before_ = uselocale(point_);
    }
    ~DecimalPointNumbers() {
        if (!point_)
            return;
        // The thread must leave the locale before it is freed, since freeing one still in use is
        // undefined.
        uselocale(before_);
        freelocale(point_);
    }
    // A copy would free the same locale a second time.
    DecimalPointNumbers(const DecimalPointNumbers&) = delete;
    DecimalPointNumbers& operator=(const DecimalPointNumbers&) = delete;

private:
    locale_t point_ = nullptr;
    locale_t before_ = nullptr;
};

// The shortest text that reads back as the same double.
std::string numberText(double d) {
    // Shortest forms fit with room to spare: one as long as -2.2250738585072014e-308 takes 24
    // characters.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Whether a number's shortest text has more significant digits than the writer's 16.
bool needsSeventeenDigits(std::string_view text) {
    // Counts from the first to the last digit that is not zero, so zeros at either end do not
    // count. 0.30000000000000004 runs from the 3 to the 4, which is 17 digits and gives true; 1200
    // counts as 2.
    const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    const std::size_t first = mantissa.find_first_of("123456789");
    const std::size_t last = mantissa.find_last_of("123456789");
    if (first == std::string_view::npos)
        return false;
    std::size_t digits = last - first + 1;
    // A decimal point inside the span was counted as a digit: 12.5 spans four characters but has
    // three digits. Without a point find returns npos, which is never below last.
    if (mantissa.find('.', first) < last)
        --digits;
    return digits > 16;
}

// Callers set errno to 0 before the work, or read it right after a failed call; 0 then means that
// the system gave no reason, and the fallback is used.
std::string systemReason(int error, const char* fallback) {
    return error != 0 ? std::strerror(error) : fallback;
}

// A NUL, which no XML may hold, as the workbook format writes a character it cannot hold.
std::string withNulsEscaped(std::string text) {
    // The search resumes 7 characters on, just past the "_x0000_" that took the NUL's place.
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 7))
        text.replace(at, 1, "_x0000_");
    return text;
}

// A character that makes a CSV field quoted.
bool needsQuotes(char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

void appendBlobText(std::string& out, std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // Two hex digits for each byte, and three characters for the x and the two quotes: the bytes
    // 0A FF become x'0AFF'.
    out.reserve(out.size() + bytes.size() * 2 + 3);
    out += "x'";
    for (char b : bytes) {
        // The cast matters where char is signed: a byte of 80 or above would otherwise shift to a
        // negative index.
        out += hex[static_cast<unsigned char>(b) >> 4];
        out += hex[static_cast<unsigned char>(b) & 0xF];
    }
    out += '\'';
}

// csvField's text appended to out, with no string of its own.
void appendCsvField(std::string& out, const ValueView& value, bool blob) {
    // A blob takes its hex form and returns early; it begins with x and holds no comma, quote or
    // line end, so it needs neither guard nor quotes.
    if (value.kind == ValueView::Kind::Text && blob) {
        appendBlobText(out, value.text);
        return;
    }
    NumberText number;
    const std::string_view text = displayText(value, number);
    // The guard looks at the text's own first character: a NUL there is no formula's sign.
    const bool guarded = value.kind == ValueView::Kind::Text && !text.empty() &&
                         std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    const bool quoted = std::any_of(text.begin(), text.end(), needsQuotes);
    // The opening quote goes before the guard, so that the apostrophe stands inside the field:
    // =A1,"x" becomes "'=A1,""x""". Only texts are guarded, so a negative number keeps its bare
    // minus sign.
    if (quoted)
        out += '"';
    if (guarded)
        out += '\'';
    if (!quoted) {
        out += text;
        return;
    }
    // Each quote doubled: the text up to and with each quote, and that quote once more.
    std::size_t from = 0;
    for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at + 1)) {
        out.append(text, from, at + 1 - from);
        out += '"';
        from = at + 1;
    }
    out.append(text, from);
    out += '"';
}

// Looked up once for the whole export, in the order of the columns. A negative index means that
// the dataset has no such field, and the writers leave that column's cells empty.
std::vector<int> fieldIndexes(const Dataset& dataset, const std::vector<ExportColumn>& columns) {
    std::vector<int> indexes;
    indexes.reserve(columns.size());
    for (const ExportColumn& c : columns)
        indexes.push_back(dataset.fieldIndex(c.field));
    return indexes;
}

Value valueAt(const Dataset& dataset, int row, int field) {
    return field < 0 ? Value{} : dataset.value(row, field);
}

// Without a callback the export runs to its end; with one, false means stop.
bool goOn(const ExportProgress& progress, int row, int rows) {
    return !progress || progress(row, rows);
}

// Writes the CSV file's bytes; false when it was cancelled. Throws nothing: a failed write leaves
// the stream in error, which the caller reads.
bool writeCsv(std::FILE* out, const Dataset& dataset, const std::vector<ExportColumn>& columns,
              const ExportProgress& progress) {
    const std::vector<int> fields = fieldIndexes(dataset, columns);
    // The buffer starts with the UTF-8 byte order mark, by which spreadsheets recognise the
    // encoding. It gathers up to progressStep rows between two writes.
    std::string line = "\xEF\xBB\xBF";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            line += ',';
        // Titles pass through the same function as texts, so a title with a comma is quoted and
        // one that starts like a formula is guarded.
        appendCsvField(line, viewOf(Value{columns[c].title}), false);
    }
    line += "\r\n";
    const int rows = dataset.recordCount();
    for (int row = 0; row < rows; ++row) {
        // Row 0 comes here too, which writes the title line before any data. A short write returns
        // true because it is no cancellation: csvExport finds the failure in the stream's error
        // state.
        if (row % progressStep == 0) {
            if (std::fwrite(line.data(), 1, line.size(), out) != line.size())
                return true;
            line.clear();
            if (!goOn(progress, row, rows))
                return false;
        }
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (c > 0)
                line += ',';
            // The comma is already out, so a column without a field still keeps its place and the
            // later ones do not shift.
            const int field = fields[c];
            if (field >= 0)
                appendCsvField(line, dataset.valueView(row, field), dataset.isBlob(row, field));
        }
        line += "\r\n";
    }
    std::fwrite(line.data(), 1, line.size(), out);
    // The last call reports all rows done and can still cancel the export, although the bytes have
    // been handed over.
    return goOn(progress, rows, rows);
}

ExportOutcome csvExport(const Dataset& dataset, const std::vector<ExportColumn>& columns, ReplacementFile& file,
                        const ExportProgress& progress) {
    ExportOutcome outcome;
    std::FILE* out = std::fopen(file.temporaryPath().c_str(), "wb");
    if (!out)
        return {ExportOutcome::Status::Failed, systemReason(errno, "the file cannot be made"), {}};
    errno = 0;
    const bool complete = writeCsv(out, dataset, columns, progress);
    // Kept before fclose, which may set errno itself.
    const int writeError = std::ferror(out) ? errno : 0;
    const bool failed = std::ferror(out) != 0;
    errno = 0;
    // fclose writes out what the stream still buffers, so a full disk may show only here.
    const bool closeFailed = std::fclose(out) != 0;
    // A cancellation is reported as such even if writing or closing failed as well.
    if (!complete)
        outcome.status = ExportOutcome::Status::Cancelled;
    else if (failed || closeFailed)
        outcome = {ExportOutcome::Status::Failed,
                   systemReason(failed ? writeError : errno, "the file could not be written"),
                   {}};
    return outcome;
}

// Frees the workbook when xlsxExport returns early, on a cancellation or a failed cell; once it is
// handed to workbook_close, the library frees it.
struct WorkbookFree {
    void operator()(lxw_workbook* w) const { lxw_workbook_free(w); }
};

ExportOutcome xlsxExport(const Dataset& dataset, const std::vector<ExportColumn>& columns, ReplacementFile& file,
                         const ExportProgress& progress) {
    // Declared first and so destroyed last: the decimal point holds until the workbook is closed
    // or freed.
    const DecimalPointNumbers decimalPoint;
    ExportOutcome outcome;
    std::vector<SheetNumber> exactNumbers;
    // Row by row to a temporary file, so that 200,000 rows need not be held as cells in memory.
    lxw_workbook_options options{};
    // In this mode the library drops a row from memory once a later one begins, so cells must be
    // written in row order: the titles in row 0 first, then the data downwards.
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(workbook_new_opt(file.temporaryPath().c_str(), &options));
    if (!workbook)
        return {ExportOutcome::Status::Failed, "the workbook could not be started", {}};
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "Results");
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);
    auto failed = [](lxw_error e) { return ExportOutcome{ExportOutcome::Status::Failed, lxw_strerror(e), {}}; };

    const std::vector<int> fields = fieldIndexes(dataset, columns);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        // Widths below 1 are raised to 1; a negative one would turn into a huge unsigned number.
        worksheet_set_column_pixels(sheet, col, col, static_cast<std::uint32_t>(std::max(columns[c].width, 1)),
                                    nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& title = columns[c].title;
        const std::string shown = asUtf8(title.substr(0, cutLength(title, cellCharacterLimit)));
        if (lxw_error e = worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), shown.c_str(), bold))
            return failed(e);
    }

    const int rows = dataset.recordCount();
    std::string text;
    for (int row = 0; row < rows; ++row) {
        if (row % progressStep == 0 && !goOn(progress, row, rows))
            return {ExportOutcome::Status::Cancelled, {}, {}};
        // Sheet rows count from 0 and row 0 holds the titles, so dataset row 0 goes to sheet row
        // 1.
        const auto sheetRow = static_cast<lxw_row_t>(row + 1);
        bool cut = false;
        for (std::size_t c = 0; c < fields.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const Value v = valueAt(dataset, row, fields[c]);
            lxw_error e = LXW_NO_ERROR;
            // Both bounds are excluded: 9007199254740991 is written as a number, 9007199254740992
            // falls through to the text branch. So do infinities and NaN, which a cell cannot hold
            // as numbers. A null matches no branch and its cell stays blank.
            if (const auto* i = std::get_if<std::int64_t>(&v); i && *i > -exactDoubleLimit && *i < exactDoubleLimit) {
                e = worksheet_write_number(sheet, sheetRow, col, static_cast<double>(*i), nullptr);
            } else if (const auto* d = std::get_if<double>(&v); d && std::isfinite(*d)) {
                e = worksheet_write_number(sheet, sheetRow, col, *d, nullptr);
                // With 16 digits 0.30000000000000004 would be stored as 0.3. The cell is written
                // all the same, and its exact text is kept with its position for setSheetNumbers.
                if (std::string exact = numberText(*d); needsSeventeenDigits(exact))
                    exactNumbers.push_back({sheetRow, col, std::move(exact)});
            } else if (!isNull(v)) {
                const auto* s = std::get_if<std::string>(&v);
                const bool blob = s && dataset.isBlob(row, fields[c]);
                // A plain text is not copied: whole refers to the value's own string, and text is
                // filled only for blobs and for values shown as text.
                text = s && !blob ? std::string() : blob ? blobText(*s) : displayText(v);
                const std::string& whole = s && !blob ? *s : text;
                const std::size_t keep = cutLength(whole, cellCharacterLimit);
                cut = cut || keep < whole.size();
                // Most texts go as they are; a cut one, one that is not UTF-8 or one with a NUL,
                // which would end the writer's text, is mended first.
                if (keep == whole.size() && isValidUtf8(whole) && whole.find('\0') == std::string::npos) {
                    e = worksheet_write_string(sheet, sheetRow, col, whole.c_str(), nullptr);
                } else {
                    // whole may be text itself; the new string is complete before it is assigned,
                    // so nothing is read after being overwritten.
                    text = withNulsEscaped(asUtf8(std::string_view(whole).substr(0, keep)));
                    e = worksheet_write_string(sheet, sheetRow, col, text.c_str(), nullptr);
                }
            }
            if (e)
                return failed(e);
        }
        // The number as the spreadsheet shows it: one more for the title row and one more because
        // rows count from 1 there, so dataset row 0 is row 2. A row with several cut cells is
        // listed once.
        if (cut)
            outcome.cutRows.push_back(row + 2);
    }
    if (!goOn(progress, rows, rows))
        return {ExportOutcome::Status::Cancelled, {}, {}};
    errno = 0;
    // workbook_close frees the workbook whether it succeeds or not, so the pointer gives it up
    // here; otherwise it would be freed twice.
    const lxw_error closed = workbook_close(workbook.release());
    if (closed) {
        std::string reason = lxw_strerror(closed);
        if (errno != 0)
            reason += std::string(" (") + std::strerror(errno) + ")";
        return {ExportOutcome::Status::Failed, reason, {}};
    }
    // Needs the closed file, and comes before workbookProblem so that the check reads the file as
    // it will be delivered.
    if (std::string problem = setSheetNumbers(file.temporaryPath(), exactNumbers); !problem.empty())
        return {ExportOutcome::Status::Failed, problem, {}};
    if (std::string problem = workbookProblem(file.temporaryPath()); !problem.empty())
        return {ExportOutcome::Status::Failed, problem + " (the disk may be full)", {}};
    return outcome;
}

} // namespace

// An extension in the chosen name wins over the filter: "a.csv" is CSV even under the workbook
// filter. Otherwise the filter's extension is appended, not put in place of another: "jov.v2"
// becomes "jov.v2.csv".
ExportTarget exportTarget(const fs::path& chosen, std::string_view chosenFilter) {
    if (hasExtension(chosen, ".xlsx"))
        return {chosen, ExportFormat::Xlsx};
    if (hasExtension(chosen, ".csv"))
        return {chosen, ExportFormat::Csv};
    const ExportFormat format = chosenFilter == csvFilter ? ExportFormat::Csv : ExportFormat::Xlsx;
    fs::path path = chosen;
    path += format == ExportFormat::Csv ? ".csv" : ".xlsx";
    return {path, format};
}

std::string blobText(std::string_view bytes) {
    std::string text;
    appendBlobText(text, bytes);
    return text;
}

std::string csvField(const Value& value, bool blob) {
    std::string field;
    appendCsvField(field, viewOf(value), blob);
    return field;
}

// Counts UTF-16 units against the limit but returns a length in bytes, at the start of the first
// character that does not fit. With a limit of 3, one letter, a two-byte character and a four-byte
// one give 3: the last would bring the count to 4.
std::size_t cutLength(std::string_view text, std::size_t limit) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t bytes = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::size_t take = bytes == 4 ? 2 : 1; // beyond the BMP: a surrogate pair
        if (units + take > limit)
            return i;
        units += take;
        // A sequence broken off at the end of the text would carry the index past it; the minimum
        // stops it there.
        i = std::min(text.size(), i + bytes);
    }
    return text.size();
}

std::string cutRowsMessage(const std::vector<int>& cutRows) {
    if (cutRows.empty())
        return {};
    // With 25 cut rows the message names the first 20 and adds "and 5 more".
    constexpr std::size_t named = 20;
    std::string rows;
    for (std::size_t i = 0; i < cutRows.size() && i < named; ++i)
        rows += (i > 0 ? ", " : "") + std::to_string(cutRows[i]);
    if (cutRows.size() > named)
        rows += " and " + std::to_string(cutRows.size() - named) + " more";
    return "A cell of a workbook holds at most 32,767 characters: longer values were cut there, in the "
           "workbook's rows " +
           rows + ". The CSV format keeps them whole.";
}

ExportOutcome exportResult(const Dataset& dataset, const std::vector<ExportColumn>& columns, const fs::path& path,
                           ExportFormat format, const ExportProgress& progress) {
    // What a killed export left in that folder goes first.
    removeLeftoverTemporaries(path.has_parent_path() ? path.parent_path() : fs::path("."));
    // The writers fill this object's temporary file; path itself is replaced only by commit below.
    ReplacementFile file(path);
    auto failed = [&](const std::string& reason) {
        return ExportOutcome{ExportOutcome::Status::Failed,
                             reason + (file.nameInTheWay() ? "; choose another name" : std::string()),
                             {}};
    };
    if (!file.problem().empty())
        return failed(file.problem());
    ExportOutcome outcome = format == ExportFormat::Csv ? csvExport(dataset, columns, file, progress)
                                                        : xlsxExport(dataset, columns, file, progress);
    // A failed or cancelled export returns before commit, so a file already at path is not
    // replaced.
    if (outcome.status != ExportOutcome::Status::Written)
        return outcome;
    if (std::string reason = file.commit(); !reason.empty())
        return failed(reason);
    // Still carries cutRows, so a written workbook can also report its shortened values.
    return outcome;
}

} // namespace jov::query
