#include "import/xls/excel2csv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace jov {

namespace {

// Columns D, G, H, I and J are always written in quotation marks.
constexpr bool alwaysEnclosed[10] = {false, false, false, true, false, false, true, true, true, true};

void appendEnclosed(std::string& line, const std::string& text) {
    line += '"';
    for (char c : text) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// A plain field holding the separator, or beginning with a quotation mark once the blanks and control
// characters that the reader skips are passed, would be read back wrongly.
bool needsEnclosing(const std::string& text) {
    if (text.find('|') != std::string::npos)
        return true;
    for (unsigned char c : text) {
        if (c >= 1 && c <= 32)
            continue;
        return c == '"';
    }
    return false;
}

// A line break inside a cell would end the record in the file.
std::string withoutLineBreaks(std::string text) {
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

class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path) : path_(path) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_)
            fail("Cannot create the file");
    }
    ~OutputFile() {
        if (file_)
            std::fclose(file_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const std::string& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            failAndClose();
    }
    void close() {
        const bool ok = std::fflush(file_) == 0;
        const int err = errno;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok || !closed) {
            errno = ok ? errno : err;
            fail("Cannot write the file");
        }
    }

private:
    void failAndClose() {
        const int err = errno;
        std::fclose(file_);
        file_ = nullptr;
        errno = err;
        fail("Cannot write the file");
    }
    [[noreturn]] void fail(const std::string& what) {
        throw CsvFileError(what + " \"" + path_.string() + "\": " + std::strerror(errno) + ".");
    }

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

} // namespace

std::string csvLine(const xls::Sheet& sheet, std::uint32_t row) {
    std::string line;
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
    OutputFile out(outFile);
    const xls::Workbook workbook = xls::Workbook::open(excelFile, {.firstWorksheetOnly = true});
    const xls::Sheet& sheet = workbook.firstWorksheet();
    if (sheet.hasRows()) {
        // Rows with a height of their own but no value are common at the end of a worksheet.
        const std::string emptyLine = csvLine(xls::Sheet(), 0);
        std::string chunk;
        for (std::uint32_t row = 0; row <= sheet.lastRow(); ++row) {
            chunk += sheet.rowHasCells(row) ? csvLine(sheet, row) : emptyLine;
            chunk += "\r\n";
            // Written in whole lines, so a failed write leaves only complete lines before it.
            if (chunk.size() >= (1 << 16) || row == sheet.lastRow()) {
                out.write(chunk);
                chunk.clear();
            }
        }
    }
    out.close();
}

} // namespace jov
