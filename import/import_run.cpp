#include "import/import_run.h"

#include "import/import_statements.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

namespace jov::import {
namespace {

class Log {
public:
    explicit Log(const std::filesystem::path& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
        if (!out_)
            throw std::runtime_error("Cannot create the import log " + path.string() + ": " + std::strerror(errno));
    }
    void line(std::string_view text) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        out_.write("\r\n", 2);
        if (!out_)
            throw std::runtime_error("Cannot write the import log " + path_.string() + ": " + std::strerror(errno));
    }
    void close() {
        out_.close();
        if (!out_)
            throw std::runtime_error("Cannot write the import log " + path_.string() + ": " + std::strerror(errno));
    }

private:
    std::filesystem::path path_;
    std::ofstream out_;
};

std::string where(const DelimitedTextDataset& preview, int row) {
    return "Import stopped at preview row " + std::to_string(row + 1) + " (Line \"" +
           std::string(preview.text(row, Line)) + "\")";
}

} // namespace

void runImport(TableDataset& staging, DelimitedTextDataset& preview, const ImportRunSettings& settings) {
    Log log(settings.log);

    staging.executeStatement(dropStagingTable);
    staging.executeStatement(createStagingTable);
    staging.close();

    if (!preview.active())
        throw ImportStopped(preview.name() + ": there are no preview rows to import: no workbook has been "
                                             "converted and previewed since the window was shown",
                            -1);
    // The rows are staged as they stand: an edit in progress is posted first (an unmodified one
    // cancelled), as a move to another row would.
    if (preview.state() == DatasetState::Edit || preview.state() == DatasetState::Insert) {
        if (preview.modified())
            preview.post();
        else
            preview.cancel();
    }

    bool inTransaction = false;
    // Ends the staging transaction. When the engine rolled it back by itself, or the commit fails,
    // none of the staged rows is in the file.
    auto commit = [&] {
        if (!inTransaction)
            return;
        inTransaction = false;
        try {
            staging.executeStatement("commit;");
        } catch (const std::exception& e) {
            try {
                staging.executeStatement("rollback;");
            } catch (const std::exception&) {
                // Nothing was open to roll back: the engine had done it already.
            }
            try {
                log.line(stagingLostLogLine);
            } catch (const std::exception&) {
            }
            throw std::runtime_error(std::string("No row was staged: the staged rows could not be kept in csv_index, "
                                                 "and nothing was added to the index.\n") +
                                     e.what());
        }
    };

    const int rows = preview.recordCount();
    std::optional<double> threshold;
    int row = 0;
    try {
        for (; row < rows; ++row) {
            if (!staging.active())
                staging.open();
            if (!inTransaction) {
                // One transaction for all the rows: one disk sync instead of one per row.
                staging.executeStatement("begin;");
                inTransaction = true;
            }
            PreviewRow fields;
            for (int f = 0; f < PreviewFieldCount; ++f)
                fields[f] = preview.text(row, f);
            // A blank row of the workbook: the conversion writes every row down to the last one.
            if (isEmptyRow(fields))
                continue;
            const std::string statement = stagingStatement(fields, settings.decimalPoint);
            if (!threshold) {
                threshold = readNumber(settings.threshold, settings.decimalPoint);
                if (!threshold)
                    throw ImportStopped(where(preview, row) + ": the last registered issue \"" + settings.threshold +
                                            "\" in E_jov_last_issue is not a number. Nothing was staged.",
                                        row);
            }
            const std::optional<double> issue = readNumber(fields[Issue], settings.decimalPoint);
            if (!issue)
                throw ImportStopped(where(preview, row) + ": its Issue \"" + std::string(fields[Issue]) +
                                        "\" is not a number. The rows staged before it stay in csv_index; no author, "
                                        "subject or index line was added.",
                                    row);
            if (*issue > *threshold) {
                try {
                    staging.executeStatement(statement);
                } catch (const std::exception& e) {
                    throw ImportStopped(where(preview, row) + ": " + e.what(), row);
                }
                log.line(statement);
            }
            for (const std::string& marker : markerLines(fields))
                log.line(marker);
        }
        commit();
    } catch (const ImportStopped& e) {
        try {
            commit();
        } catch (const std::exception& c) {
            throw ImportStopped(std::string(e.what()) + "\n\n" + c.what(), e.row());
        }
        throw;
    } catch (const std::exception& e) {
        const int at = row < rows ? row : -1;
        try {
            commit();
        } catch (const std::exception& c) {
            throw ImportStopped(std::string(e.what()) + "\n\n" + c.what(), at);
        }
        throw;
    }

    // Each statement keeps its own effect: when one fails, what the earlier ones added stays.
    auto addNew = [&](const std::string& statement, const char* what) {
        try {
            staging.executeStatement(statement);
        } catch (const std::exception& e) {
            throw ImportStopped(std::string("Import stopped while adding the new ") + what +
                                    "; the rows are staged in csv_index and what was added before stays.\n" + e.what(),
                                -1);
        }
    };
    addNew(newAuthorsStatement, "authors");
    log.line(authorsLogLine);
    addNew(newSubjectsStatement, "subjects");
    log.line(subjectsLogLine);
    addNew(newIndexLinesStatement, "index lines");
    log.line(settings.now() + endLogSuffix);
    log.close();
}

} // namespace jov::import
