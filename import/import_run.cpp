#include "import/import_run.h"

#include "db/connection.h"
#include "db/nul_character.h"
#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "db/table_dataset.h"
#include "db/visible_text.h"
#include "db/word_index.h"
#include "import/import_prediction.h"
#include "import/import_record.h"
#include "import/import_statements.h"
#include "shell/file_change.h"

#include <sqlite3.h>

#include <array>
#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace jov::import {
namespace {

const char* const stagingName = "Sqlite3DS_csv_index";

std::string where(const DelimitedTextDataset& preview, int row) {
    return "Import stopped at preview row " + std::to_string(row + 1) + " (Line \"" +
           visibleText(preview.text(row, Line)) + "\")";
}

std::exception_ptr stopped(const std::string& text, int row) {
    return std::make_exception_ptr(ImportStopped(text, row));
}

// The staging insert, prepared once and run for each staged row with the row's values bound.
class StagingInsert {
public:
    explicit StagingInsert(Connection& c) : c_(c) { prepareStatement(c, stagingInsert, st_, c.task(), c.file()); }

    void run(const std::array<std::string_view, stagingValueCount>& values) {
        sqlite3_stmt* st = st_.p;
        for (int v = 0; v < stagingValueCount; ++v) {
            const std::string_view text = values[static_cast<std::size_t>(v)];
            // A null pointer would bind NULL: an empty value is the empty text.
            sqlite3_bind_text(st, v + 1, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE)
            throwEngineError(c_.task(), c_, rc, c_.file(), stagingInsert);
    }

private:
    Connection& c_;
    Statement st_;
};

// The preview rows, staged as the decisions of import_statements.h say. Returns the error that
// stops the run at a row, the rows before it staged, or null when every row was gone through.
std::exception_ptr stageRows(Connection& c, LogWriter& log, const DelimitedTextDataset& preview,
                             const ImportRunSettings& settings) {
    const int rows = preview.recordCount();
    std::optional<double> threshold;
    std::optional<StagingInsert> insert;
    auto logFailed = [&](int row) {
        return stopped(log.message() + "\nThe rows staged so far stay in csv_index; nothing was added to the index: "
                                       "no author, subject or index line.",
                       row < rows ? row : -1);
    };
    for (int row = 0; row < rows; ++row) {
        PreviewRow fields;
        for (int f = 0; f < PreviewFieldCount; ++f)
            fields[f] = preview.text(row, f);
        const RowStep step = rowStep(fields, settings.threshold, settings.decimalPoint, threshold);
        // A blank row of the workbook: the conversion writes every row down to the last one.
        if (step == RowStep::Empty)
            continue;
        if (step == RowStep::BadThreshold)
            return stopped(where(preview, row) + ": the last registered issue \"" + visibleText(settings.threshold) +
                               "\" in E_jov_last_issue is not a number. Nothing was staged.",
                           row);
        if (step == RowStep::BadIssue)
            return stopped(where(preview, row) + ": its Issue \"" + visibleText(fields[Issue]) +
                               "\" is not a number. The rows staged before it stay in csv_index; no author, "
                               "subject or index line was added.",
                           row);
        if (step == RowStep::Stage) {
            // The log shows the insert as text; the engine gets the values bound to the insert it
            // parsed once.
            const std::string statement = stagingStatement(fields, settings.decimalPoint);
            try {
                if (holdsNul(statement)) {
                    // Refused there, naming the byte, as any text with a NUL.
                    Statement refused;
                    prepareStatement(c, statement, refused, c.task(), c.file());
                }
                if (!insert)
                    insert.emplace(c);
                const std::string stagedIssueText = stagedIssue(fields[Issue], settings.decimalPoint);
                insert->run(stagingValues(fields, stagedIssueText));
            } catch (const std::exception& e) {
                return stopped(where(preview, row) + ": " + e.what(), row);
            }
            log.line(statement);
        }
        for (const std::string& marker : markerLines(fields))
            log.line(marker);
        if (log.failed())
            return logFailed(row);
    }
    return nullptr;
}

// The three statements that add the new authors, subjects and index lines, with the record of
// what they added, in a savepoint: all of them or none. Returns the error when none stays (the
// staged rows do), or null.
std::exception_ptr addNewRows(Connection& c, LogWriter& log, const ImportRunSettings& settings, ImportAdded* told) {
    const std::string nothingAdded = "; the rows are staged in csv_index, and nothing was added to the index: no "
                                     "author, subject or index line.";
    Transaction adding(c, Transaction::Kind::Savepoint);
    try {
        {
            const AddedRows added(c);
            auto addNew = [&](const std::string& statement, const char* what) {
                try {
                    c.exec(statement);
                } catch (const std::exception& e) {
                    throw ImportStopped(std::string("Import stopped while adding the new ") + what + nothingAdded +
                                            "\n" + e.what(),
                                        -1);
                }
            };
            auto logLine = [&](std::string_view line) {
                log.line(line);
                log.flush();
                if (log.failed())
                    throw ImportStopped(log.message() + "\nThe import stopped" + nothingAdded, -1);
            };
            // Unless the caller has hooks of its own, the word index sets its insert triggers aside,
            // and takes the lines just added all in one statement below.
            WordIndexAddition wordIndex;
            if (settings.wordIndex.beforeAdding)
                settings.wordIndex.beforeAdding(c);
            else
                wordIndex.setAside(c);
            addNew(newAuthorsStatement, "authors");
            logLine(authorsLogLine);
            addNew(newSubjectsStatement, "subjects");
            logLine(subjectsLogLine);
            addNew(newIndexLinesStatement, "index lines");
            // Here the word index takes the lines just added, all in one statement.
            if (settings.wordIndex.afterAdding)
                settings.wordIndex.afterAdding(c, AddedRows::of("jov_idx"));
            else
                wordIndex.indexAdded(c);
            try {
                const std::optional<ImportRecord> record =
                    recordImport(c, settings.recordTime ? settings.recordTime() : std::string());
                if (told) {
                    *told = {};
                    if (record) {
                        told->lines = record->lines;
                        told->authors = record->authors;
                        told->subjects = record->subjects;
                    }
                    if (told->lines > 0) {
                        Query issues(c,
                                     "select distinct issue from jov_idx where rowid in (" + AddedRows::of("jov_idx") +
                                         ") order by issue",
                                     c.task());
                        while (issues.step())
                            told->issues.push_back(issues.text(0).value_or(std::string()));
                    }
                }
            } catch (const std::exception& e) {
                throw ImportStopped(std::string("The import could not be kept") + nothingAdded + "\n" + e.what(), -1);
            }
        }
        adding.commit();
    } catch (const std::exception&) {
        // The savepoint takes the three statements back as it goes.
        log.line(addingRolledBackLogLine);
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

std::exception_ptr runRows(ChangeRun& run, DelimitedTextDataset& preview, const ImportRunSettings& settings,
                           ImportAdded* added) {
    Connection& c = run.connection();
    LogWriter& log = run.log();
    c.exec(dropStagingTable);
    c.exec(createStagingTable);
    if (!preview.active())
        return stopped(preview.name() + ": there are no preview rows to import: no workbook has been converted and "
                                        "previewed since the window was shown",
                       -1);
    // The rows are staged as they stand, with the edit in progress settled as a move would.
    preview.settleEdit();
    if (std::exception_ptr stop = stageRows(c, log, preview, settings))
        return stop;
    // What the staging wrote is in the file before anything is added.
    log.flush();
    if (log.failed())
        return stopped(log.message() + "\nThe rows staged so far stay in csv_index; nothing was added to the index: "
                                       "no author, subject or index line.",
                       -1);
    return addNewRows(c, log, settings, added);
}

std::string addedText(const ImportAdded& added) {
    std::string text = "Added " + counted(added.lines, "index line", "index lines");
    if (!added.issues.empty())
        text += std::string(" for ") + (added.issues.size() == 1 ? "issue " : "issues ") + issueRanges(added.issues);
    return text + ", " + counted(added.authors, "author", "authors") + ", " +
           counted(added.subjects, "subject", "subjects") + ".";
}

bool runImport(const std::filesystem::path& database, DelimitedTextDataset& preview, const ImportRunSettings& settings,
               ImportAdded* added) {
    FileChange change;
    change.name = "the import";
    change.task = stagingName;
    change.database = database;
    change.log = settings.log;
    change.logMode = LogWriter::Mode::Rewrite;
    // A line for every staged row: handed to the system in large pieces, and at each step.
    change.logHanding = LogWriter::Handing::InPieces;
    change.logWhat = "the import log";
    change.day = settings.backupDay;
    // The staged rows and the three statements' sorts and lookups stay in memory rather than being
    // spilled to the file and to temporary files midway; the file is unchanged by these. A run of
    // 50,000 rows changes some 60 MB of pages (the staging table, the lines and the record of what it
    // added), and the word index's new pages some 8 MB more: with room for 128 MB they all stay in
    // memory until the commit, where 64 MB made the word index's pages push the record of the run out
    // to the file midway.
    change.prepare = [](Connection& c) { c.exec("pragma temp_store = memory; pragma cache_size = -131072;"); };
    // What the run added is told only once the file holds it.
    ImportAdded adding;
    change.operation = [&](ChangeRun& run) { return runRows(run, preview, settings, &adding); };
    change.rolledBackLine = stagingLostLogLine;
    change.committedLine = [&] { return settings.now() + endLogSuffix; };
    change.notMade = "No row was staged, and nothing was added to the index: the file is as it was before the import.";
    if (changeWholeFile(change) != ChangeOutcome::Made)
        return false;
    if (added)
        *added = std::move(adding);
    return true;
}

std::optional<ImportRecord> undoImport(const std::filesystem::path& database, const ImportRecord& record,
                                       const std::filesystem::path& log, const std::string& backupDay) {
    std::optional<ImportRecord> undone;
    FileChange change;
    change.name = "the undo";
    change.task = "Sqlite3DS_import_record";
    change.database = database;
    change.log = log;
    change.logWhat = "the import log";
    change.day = backupDay;
    change.operation = [&](ChangeRun& run) -> std::exception_ptr {
        ImportRecord r = undoLastImport(run.connection(), record.id);
        run.logChange(undoHeading(r));
        undone = std::move(r);
        return nullptr;
    };
    if (changeWholeFile(change) == ChangeOutcome::Cancelled)
        return std::nullopt;
    return undone;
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
