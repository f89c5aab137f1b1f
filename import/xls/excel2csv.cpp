#include "import/xls/excel2csv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "import/xls/text_sheet.h"
#include "import/xls/workbook_kind.h"

namespace jov {

namespace {

// Columns D, G, H, I and J are always written in quotation marks.
constexpr bool alwaysEnclosed[10] = {false, false, false, true, false, false, true, true, true, true};

// The text in quotation marks, each of its own doubled; appended a run at a time.
void appendEnclosed(std::string& line, std::string_view text) {
    line += '"';
    for (std::size_t at = 0;;) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) {
            line.append(text.substr(at));
            break;
        }
        line.append(text.substr(at, quote + 1 - at));
        line += '"';
        at = quote + 1;
    }
    line += '"';
}

// A plain field holding the separator, or beginning with a quotation mark once the blanks and control
// characters that the reader skips are passed, would be read back wrongly. So would one that begins so
// once the clean-up has deleted a "\xC2\xAB" or "\xC2\xAC" before the mark.
bool needsEnclosing(const std::string& text) {
    if (text.find('|') != std::string::npos)
        return true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        if (c >= 1 && c <= 32)
            continue;
        if (c == 0xC2 && i + 1 < text.size() && (text[i + 1] == '\xAB' || text[i + 1] == '\xAC')) {
            ++i;
            continue;
        }
        return c == '"';
    }
    return false;
}

// A line break inside a cell would end the record in the file.
std::string withoutLineBreaks(std::string text) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }))
        return text;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            text[out++] = ' ';
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
    return text;
}

void replaceFirst(std::string& line, std::string_view what, std::string_view with) {
    if (const std::size_t at = line.find(what); at != std::string::npos)
        line.replace(at, what.size(), with);
}

// Written with plain system calls, so that after a failed write the file can be cut back to the last
// whole line that reached it.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            fail("Cannot create the file");
    }
    ~OutputFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // lines: whole lines, each ended by CR LF.
    void write(const std::string& lines) {
        std::size_t done = 0;
        while (done < lines.size()) {
            const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                failAndClose(lines, done);
            }
            done += std::size_t(n);
        }
        size_ += lines.size();
    }
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            fail("Cannot write the file");
    }

private:
    // Keeps the lines that reached the file whole and drops the piece of the line that was cut off.
    [[noreturn]] void failAndClose(const std::string& lines, std::size_t written) {
        const int err = errno;
        const std::size_t lastEnd = written == 0 ? std::string::npos : lines.rfind('\n', written - 1);
        const std::uint64_t keep = size_ + (lastEnd == std::string::npos ? 0 : lastEnd + 1);
        [[maybe_unused]] const int cut = ::ftruncate(fd_, off_t(keep));
        ::close(fd_);
        fd_ = -1;
        errno = err;
        fail("Cannot write the file");
    }
    [[noreturn]] void fail(const std::string& what) {
        throw CsvFileError(what + " \"" + path_.string() + "\": " + std::strerror(errno) + ".");
    }

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0; // bytes of whole lines in the file
};

// Whether the two names lead to one file, however they are spelt (a link, "./", another folder's name).
bool sameFile(const std::string& a, const std::filesystem::path& b) {
    struct stat sa {
    }, sb{};
    return !a.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void writeRows(OutputFile& out, const CellSheet& sheet) {
    if (sheet.hasRows()) {
        // Rows with a height of their own but no value are common at the end of a worksheet.
        const std::string emptyLine = csvLine(TextSheet(), 0);
        std::string chunk;
        for (std::uint32_t row = 0; row <= sheet.lastRow(); ++row) {
            chunk += sheet.rowHasCells(row) ? csvLine(sheet, row) : emptyLine;
            chunk += "\r\n";
            // Written in whole lines, so a failed write can keep the complete lines before it.
            if (chunk.size() >= (1 << 16) || row == sheet.lastRow()) {
                out.write(chunk);
                chunk.clear();
            }
        }
    }
    out.close();
}

} // namespace

std::string csvLine(const CellSheet& sheet, std::uint32_t row) {
    std::string line;
    line.reserve(256);
    for (std::uint32_t col = 0; col < 10; ++col) {
        if (col > 0)
            line += '|';
        const std::string text = withoutLineBreaks(sheet.cellText(row, col));
        if (alwaysEnclosed[col] || needsEnclosing(text))
            appendEnclosed(line, text);
        else
            line += text;
    }
    replaceFirst(line, "\xC2\xAB", "");
    replaceFirst(line, "\xC2\xAC", "");
    replaceFirst(line, "`S", "'S");
    return line;
}

void excelToCsv(const std::string& excelFile, const std::filesystem::path& outFile) {
    // Emptying the intermediate file first would destroy the very rows to be read.
    if (sameFile(excelFile, outFile))
        throw WorkbookIsOutputError("\"" + excelFile +
                                    "\" is the intermediate file that the conversion writes, not a workbook: "
                                    "choose the workbook it was made from.");
    OutputFile out(outFile);
    const std::unique_ptr<CellSheet> sheet = readFirstSheet(excelFile);
    writeRows(out, *sheet);
}

void sheetToCsv(const CellSheet& sheet, const std::filesystem::path& outFile) {
    OutputFile out(outFile);
    writeRows(out, sheet);
}

} // namespace jov
