#pragma once
// What the import's preview must make of any file, checked by its fuzz target and by the test of
// the inputs the fuzzer once failed on: rows, or a std::runtime_error whose message names the
// dataset and the file. Rows are the file's lines after the title line; no value holds a line
// break or ends in a blank; the rows take memory in proportion to the file, however many columns its
// title line names; and they can be browsed, edited, inserted and deleted in memory.

#include "import/delimited_text_dataset.h"
#include "import/import_statements.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <typeinfo>

namespace jov::fuzz {

// The lines of bytes, as a text file's: a last line without a line break counts too.
inline int lineCount(std::string_view bytes) {
    const auto breaks = std::count(bytes.begin(), bytes.end(), '\n');
    return static_cast<int>(breaks) + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}

inline std::string walkFault(DelimitedTextDataset& ds, std::string_view bytes, bool declared) {
    if (ds.recordCount() != lineCount(bytes) - 1)
        return std::to_string(ds.recordCount()) + " rows for " + std::to_string(lineCount(bytes)) + " lines";
    if (declared && ds.fieldCount() != jov::import::PreviewFieldCount)
        return std::to_string(ds.fieldCount()) + " fields for the nine declared";
    // A row table entry, a field and a little coding for each byte of the file; a block of rows beyond.
    if (const std::size_t held = ds.memoryUsage(); held > 128 * bytes.size() + 512 * 1024)
        return std::to_string(held) + " bytes held for a file of " + std::to_string(bytes.size());
    // Every row, and the values a window shows first and last: a file of r lines and c columns in
    // its title line offers r times c values, far more than its bytes.
    auto valueFault = [&](int r, int f) -> std::string {
        const std::string_view v = ds.text(r, f);
        if (v.find('\n') != std::string_view::npos)
            return "a value holds a line break";
        if (!v.empty() && static_cast<unsigned char>(v.back()) >= 1 && static_cast<unsigned char>(v.back()) <= 32)
            return "a value ends in a blank";
        return {};
    };
    const int shownFields = std::min(ds.fieldCount(), 64);
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (int f = 0; f < shownFields; ++f)
            if (std::string fault = valueFault(r, f); !fault.empty())
                return fault;
        if (std::string fault = ds.fieldCount() > shownFields ? valueFault(r, ds.fieldCount() - 1) : ""; !fault.empty())
            return fault;
    }
    int seen = 0;
    for (ds.first(); !ds.eof(); ds.next())
        ++seen;
    if (seen != ds.recordCount())
        return "browsing saw " + std::to_string(seen) + " of " + std::to_string(ds.recordCount()) + " rows";
    if (ds.fieldCount() == 0)
        return {};
    const int rows = ds.recordCount();
    ds.last();
    ds.insert();
    ds.setText(0, "inserted");
    ds.post();
    if (ds.recordCount() != rows + 1 || ds.text(ds.recNo(), 0) != "inserted")
        return "an inserted row was not kept";
    ds.first();
    ds.edit();
    ds.setText(ds.fieldCount() - 1, "edited");
    ds.post();
    if (ds.text(0, ds.fieldCount() - 1) != "edited")
        return "an edit was not kept";
    ds.remove();
    if (ds.recordCount() != rows)
        return "a deleted row stayed";
    return {};
}

// Empty when the file at path, which holds bytes, gives rows or a clear error, read both as the
// import window reads it (the nine declared fields) and with every column of its title line.
inline std::string previewFault(const std::filesystem::path& path, std::string_view bytes) {
    for (const bool declared : {true, false}) {
        DelimitedTextDataset ds("SdfDS_import");
        ds.setFileName(path);
        if (declared)
            ds.setDeclaredFields({jov::import::previewFieldNames.begin(), jov::import::previewFieldNames.end()});
        try {
            ds.open();
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            if (what.find("SdfDS_import") == std::string::npos || what.find(path.string()) == std::string::npos)
                return std::string("an error that names neither the dataset nor the file: ") + what;
            if (ds.active())
                return "the dataset stayed open after " + what;
            continue;
        } catch (const std::exception& e) {
            return std::string("an error of type ") + typeid(e).name() + ": " + e.what();
        }
        try {
            if (std::string f = walkFault(ds, bytes, declared); !f.empty())
                return (declared ? "declared fields: " : "every column: ") + f;
        } catch (const std::exception& e) {
            return std::string("the rows of an open preview failed: ") + typeid(e).name() + ": " + e.what();
        }
    }
    return {};
}

} // namespace jov::fuzz
