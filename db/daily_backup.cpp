/*
 * Makes at most one copy of a database per day and prunes the older ones. takeDailyBackup returns
 * at once if the day's file exists; otherwise it copies through the engine's backup calls into a
 * .part file, renames that, and only then lets removeOldCopies prune. Connection and engine errors
 * leave as BackupError, after the .part file is removed. The names that dailyBackupPath builds and
 * the pattern that isCopyName accepts must agree, or old copies would stay for good.
 */
#include "db/daily_backup.h"

#include "db/connection.h"
#include "db/sqlite_statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <vector>

namespace jov {

namespace {

const char* const backupTask = "The day's backup";

// Whether name is stem + "-YYYY-MM-DD" + extension, a copy of this file's.
bool isCopyName(const std::string& name, const std::string& stem, const std::string& extension) {
    // The 11 counts the dash and the ten characters of the day: "JOV_idx" with ".db" gives 7 + 11
    // + 3 = 21. The exact length keeps a .part file out and the substr below within the name.
    const std::size_t length = stem.size() + 11 + extension.size();
    if (name.size() != length || !name.starts_with(stem + "-") || !name.ends_with(extension))
        return false;
    const std::string day = name.substr(stem.size() + 1, 10);
    for (std::size_t i = 0; i < day.size(); ++i)
        if (i == 4 || i == 7 ? day[i] != '-' : !std::isdigit(static_cast<unsigned char>(day[i])))
            return false;
    return true;
}

void removeOldCopies(const std::filesystem::path& database, int kept) {
    const std::filesystem::path folder = database.parent_path() / backupFolderName;
    const std::string stem = database.stem().string();
    const std::string extension = database.extension().string();
    std::vector<std::filesystem::path> copies;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (isCopyName(entry.path().filename().string(), stem, extension) && entry.is_regular_file(ec))
            copies.push_back(entry.path());
    // The names hold their days, so their order is the days'.
    std::sort(copies.begin(), copies.end());
    // With 9 copies and kept at 7, i = 0 and i = 1 pass, so the two oldest go. Adding kept to i
    // avoids a subtraction that would wrap round when there are fewer copies than kept.
    for (std::size_t i = 0; i + static_cast<std::size_t>(kept) < copies.size(); ++i)
        std::filesystem::remove(copies[i], ec);
}

} // namespace

std::string localDay() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::filesystem::path dailyBackupPath(const std::filesystem::path& database, std::string_view day) {
    return database.parent_path() / backupFolderName /
           (database.stem().string() + "-" + std::string(day) + database.extension().string());
}

std::filesystem::path takeDailyBackup(const std::filesystem::path& database, std::string_view day, int kept) {
    const std::filesystem::path copy = dailyBackupPath(database, day);
    std::error_code ec;
    if (std::filesystem::exists(copy, ec))
        return {};
    std::filesystem::create_directories(copy.parent_path(), ec);
    if (ec)
        throw BackupError("the folder " + copy.parent_path().string() + " cannot be made: " + ec.message());
    std::filesystem::path part = copy;
    part += ".part";
    try {
        Connection from(database, Connection::Mode::ReadOnly, backupTask);
        // One read transaction for the whole copy, begun with the busy timeout: another program's
        // brief write is waited out, and the copy is one state of the file.
        Transaction reading(from, Transaction::Kind::Deferred);
        // A deferred BEGIN takes no lock by itself; this first read does, and fixes the state that
        // is copied.
        from.exec("select count(*) from sqlite_schema");
        // Create would open a .part file left by an interrupted run instead of starting afresh.
        std::filesystem::remove(part, ec);
        {
            Connection to(part, Connection::Mode::Create, backupTask);
            // The copy takes its name only once whole, so it needs no journal of its own.
            to.exec("pragma journal_mode = off");
            sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
            if (!backup)
                throw BackupError(engineMessage(to, sqlite3_errcode(to), part));
            const int stepped = sqlite3_backup_step(backup, -1);
            // Finishing releases the backup handle, so it comes before either result is tested: a
            // throw in between would leak it.
            const int finished = sqlite3_backup_finish(backup);
            if (stepped != SQLITE_DONE)
                throw BackupError(engineMessage(nullptr, stepped, database));
            if (finished != SQLITE_OK)
                throw BackupError(engineMessage(to, finished, part));
        }
        std::filesystem::rename(part, copy, ec);
        if (ec)
            throw BackupError(part.filename().string() + " cannot take its name " + copy.filename().string() + ": " +
                              ec.message());
    } catch (const BackupError&) {
        std::filesystem::remove(part, ec);
        throw;
    } catch (const DatabaseError& e) {
        std::filesystem::remove(part, ec);
        throw BackupError(e.message());
    }
    removeOldCopies(database, kept);
    return copy;
}

} // namespace jov
