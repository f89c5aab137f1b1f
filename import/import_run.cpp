#include "import/import_run.h"
#include "db/visible_text.h"

#include "db/nul_character.h"
#include "import/import_record.h"
#include "import/import_statements.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace jov::import {
namespace {

// A failure to write the log, apart from the database's errors: the run then says what the file holds.
class LogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The run's log: written under its unfinished name and renamed to its own when the run ends.
class Log {
public:
    explicit Log(const std::filesystem::path& path) : path_(path), part_(unfinishedLogName(path)) {
        std::error_code ec;
        if (std::filesystem::is_directory(path_, ec))
            throw std::runtime_error("Cannot create the import log " + path_.string() + ": it is a folder");
        out_.open(part_, std::ios::binary | std::ios::trunc);
        if (!out_)
            throw std::runtime_error("Cannot create the import log " + part_.string() + ": " + std::strerror(errno));
        // The log of the run before goes, so that a killed run leaves no log that seems to be its own.
        std::filesystem::remove(path_, ec);
        if (ec) {
            out_.close();
            std::filesystem::remove(part_, ec);
            throw std::runtime_error("Cannot create the import log " + path_.string() +
                                     ": the old log cannot be "
                                     "removed");
        }
    }
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    ~Log() {
        try {
            finish();
        } catch (const std::exception&) {
            // Only when an error already leaves the run, which the user reads instead.
        }
    }
    void line(std::string_view text) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        out_.write("\r\n", 2);
        check();
    }
    // Puts what is written so far into the file, so that a full disk shows before the next step.
    void flush() {
        out_.flush();
        check();
    }
    // Closes the log and gives it its own name.
    void finish() {
        if (finished_)
            return;
        finished_ = true;
        out_.close();
        const bool written = static_cast<bool>(out_);
        const int error = errno;
        std::error_code ec;
        std::filesystem::rename(part_, path_, ec);
        if (!written)
            throw LogError("Cannot write the import log " + part_.string() + ": " + std::strerror(error));
        if (ec)
            throw LogError("Cannot rename the import log " + part_.string() + " to " + path_.filename().string() +
                           ": " + ec.message());
    }

private:
    void check() {
        if (!out_)
            throw LogError("Cannot write the import log " + part_.string() + ": " + std::strerror(errno));
    }

    std::filesystem::path path_;
    std::filesystem::path part_;
    std::ofstream out_;
    bool finished_ = false;
};

std::string where(const DelimitedTextDataset& preview, int row) {
    return "Import stopped at preview row " + std::to_string(row + 1) + " (Line \"" +
           visibleText(preview.text(row, Line)) + "\")";
}

} // namespace

void runImport(TableDataset& staging, DelimitedTextDataset& preview, const ImportRunSettings& settings) {
    Log log(settings.log);

    staging.executeStatement("begin;");
    try {
        staging.executeStatement(dropStagingTable);
        staging.executeStatement(createStagingTable);
        staging.executeStatement("commit;");
    } catch (const std::exception&) {
        try {
            staging.executeStatement("rollback;");
        } catch (const std::exception&) {
            // The engine had rolled it back already.
        }
        throw;
    }
    staging.close();
    // The staged rows and the three statements' sorts and lookups stay in memory rather than being
    // spilled to the file and to temporary files midway. This sets the connection that the run opens
    // now, until it closes; the file is unchanged.
    staging.executeStatement("pragma temp_store = memory;");
    staging.executeStatement("pragma cache_size = -65536;");

    if (!preview.active())
        throw ImportStopped(preview.name() + ": there are no preview rows to import: no workbook has been "
                                             "converted and previewed since the window was shown",
                            -1);
    // The rows are staged as they stand, with the edit in progress settled as a move would.
    preview.settleEdit();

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
        // Prepared at the first row staged, on the connection of the new table, and gone before
        // the transaction ends.
        std::optional<TableDataset::RepeatedStatement> insert;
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
            const RowStep step = rowStep(fields, settings.threshold, settings.decimalPoint, threshold);
            // A blank row of the workbook: the conversion writes every row down to the last one.
            if (step == RowStep::Empty)
                continue;
            if (step == RowStep::BadThreshold)
                throw ImportStopped(where(preview, row) + ": the last registered issue \"" +
                                        visibleText(settings.threshold) +
                                        "\" in E_jov_last_issue is not a number. Nothing was staged.",
                                    row);
            if (step == RowStep::BadIssue)
                throw ImportStopped(where(preview, row) + ": its Issue \"" + visibleText(fields[Issue]) +
                                        "\" is not a number. The rows staged before it stay in csv_index; no author, "
                                        "subject or index line was added.",
                                    row);
            if (step == RowStep::Stage) {
                // The log shows the insert as text; the engine gets the values bound to the insert
                // it parsed once.
                const std::string statement = stagingStatement(fields, settings.decimalPoint);
                try {
                    if (holdsNul(statement))
                        staging.executeStatement(statement); // refused there, naming the byte, as any text with a NUL
                    if (!insert)
                        insert.emplace(staging.prepareRepeated(stagingInsert));
                    const std::string stagedIssueText = stagedIssue(fields[Issue], settings.decimalPoint);
                    insert->run(stagingValues(fields, stagedIssueText));
                } catch (const std::exception& e) {
                    throw ImportStopped(where(preview, row) + ": " + e.what(), row);
                }
                log.line(statement);
            }
            for (const std::string& marker : markerLines(fields))
                log.line(marker);
        }
        insert.reset();
        commit();
        log.flush();
    } catch (const ImportStopped& e) {
        try {
            commit();
        } catch (const std::exception& c) {
            throw ImportStopped(std::string(e.what()) + "\n\n" + c.what(), e.row());
        }
        throw;
    } catch (const LogError& e) {
        const int at = row < rows ? row : -1;
        try {
            commit();
        } catch (const std::exception& c) {
            throw ImportStopped(std::string(e.what()) + "\n\n" + c.what(), at);
        }
        throw ImportStopped(std::string(e.what()) + "\nThe rows staged so far stay in csv_index; nothing was added to "
                                                    "the index: no author, subject or index line.",
                            at);
    } catch (const std::exception& e) {
        const int at = row < rows ? row : -1;
        try {
            commit();
        } catch (const std::exception& c) {
            throw ImportStopped(std::string(e.what()) + "\n\n" + c.what(), at);
        }
        throw;
    }

    // The three statements and the record of what they added commit together, or nothing of them
    // stays: an import is added whole or not at all, and can be undone whole.
    const std::string nothingAdded = "; the rows are staged in csv_index, and nothing was added to the index: no "
                                     "author, subject or index line.";
    sqlite3* db = staging.connectionHandle();
    staging.executeStatement("begin immediate;");
    try {
        const RowidsBefore before = highestRowids(db);
        auto addNew = [&](const std::string& statement, const char* what) {
            try {
                staging.executeStatement(statement);
            } catch (const std::exception& e) {
                throw ImportStopped(
                    std::string("Import stopped while adding the new ") + what + nothingAdded + "\n" + e.what(), -1);
            }
        };
        auto logLine = [&](std::string_view line) {
            try {
                log.line(line);
                log.flush();
            } catch (const LogError& e) {
                throw ImportStopped(std::string(e.what()) + "\nThe import stopped" + nothingAdded, -1);
            }
        };
        addNew(newAuthorsStatement, "authors");
        logLine(authorsLogLine);
        addNew(newSubjectsStatement, "subjects");
        logLine(subjectsLogLine);
        addNew(newIndexLinesStatement, "index lines");
        try {
            recordImport(db, before, settings.recordTime ? settings.recordTime() : std::string());
            staging.executeStatement("commit;");
        } catch (const std::exception& e) {
            throw ImportStopped(std::string("The import could not be kept") + nothingAdded + "\n" + e.what(), -1);
        }
    } catch (const std::exception&) {
        if (!sqlite3_get_autocommit(db)) {
            try {
                staging.executeStatement("rollback;");
            } catch (const std::exception&) {
            }
        }
        try {
            log.line(addingRolledBackLogLine);
        } catch (const std::exception&) {
        }
        throw;
    }
    try {
        log.line(settings.now() + endLogSuffix);
        log.finish();
    } catch (const LogError& e) {
        throw ImportStopped(std::string(e.what()) +
                                "\nThe rows are staged in csv_index; the new authors, subjects and index lines were "
                                "added.",
                            -1);
    }
}

std::filesystem::path unfinishedLogName(const std::filesystem::path& log) {
    std::filesystem::path part = log;
    part += ".part";
    return part;
}

std::filesystem::path setUnfinishedLogAside(const std::filesystem::path& log) {
    const std::filesystem::path part = unfinishedLogName(log);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(part, ec))
        return {};
    struct stat st {};
    const std::time_t t = ::stat(part.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside;
    // A second log left in the same second does not replace the first.
    for (int n = 1;; ++n) {
        aside = log.parent_path() / (log.stem().string() + ".unfinished-" + stamp +
                                     (n > 1 ? "-" + std::to_string(n) : "") + log.extension().string());
        if (!std::filesystem::exists(aside, ec))
            break;
    }
    std::filesystem::rename(part, aside, ec);
    if (ec)
        throw std::runtime_error("Cannot rename the log of an import that did not finish, " + part.string() + ", to " +
                                 aside.filename().string() + ": " + ec.message());
    return aside;
}

std::string unfinishedImportState(const std::filesystem::path& database) {
    TableDataset dataset("Sqlite3DS_unfinished_import");
    const std::string staged = trimmedName("author"), stagedSubject = trimmedName("subject");
    dataset.setFileName(database);
    dataset.setTableName("csv_index");
    dataset.setSql("select (select count(*) from csv_index) as staged, "
                   "(select count(distinct " +
                   staged +
                   ") from csv_index) as authors, "
                   "(select count(*) from (select distinct " +
                   staged + " as n from csv_index) where n in (select " + trimmedName("author_name") +
                   " from authors)) as authors_in, "
                   "(select count(distinct " +
                   stagedSubject +
                   ") from csv_index) as subjects, "
                   "(select count(*) from (select distinct " +
                   stagedSubject +
                   " as n from csv_index) where n in "
                   "(select " +
                   trimmedName("subject") +
                   " from subjects)) as subjects_in, "
                   "(select count(*) from jov_idx where issue in (select issue from csv_index)) as lines;");
    std::string text;
    try {
        dataset.open();
        auto n = [&](const char* field) { return displayText(dataset.fieldValue(field)); };
        text = "csv_index holds " + n("staged") + " staged rows; of their " + n("authors") + " authors " +
               n("authors_in") + " are in authors, of their " + n("subjects") + " subjects " + n("subjects_in") +
               " are in subjects, and the index holds " + n("lines") + " lines of their issues.";
    } catch (const std::exception& e) {
        text = std::string("What it holds could not be read: ") + e.what();
    }
    return text;
}

} // namespace jov::import
