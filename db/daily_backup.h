#pragma once
// The day's copy of the index file, taken before the first change to the whole file of each day (a
// merge, an import run, an undo): "backups/JOV_idx-YYYY-MM-DD.db" beside the file, made with the
// engine's online backup, so that it is a whole state of the file even while other connections
// hold it open. The last seven copies are kept. It is what a user goes back to after a mistaken
// merge or import that the undo can no longer take back. Plain C++.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jov {

inline constexpr std::string_view backupFolderName = "backups";
inline constexpr int backupsKept = 7;

// A copy that could not be made; its text says why ("the file ... is locked by another program",
// "No space left on device").
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The local date of today, "YYYY-MM-DD".
std::string localDay();

// "backups/JOV_idx-2026-12-21.db" beside database, for the day "2026-12-21".
std::filesystem::path dailyBackupPath(const std::filesystem::path& database, std::string_view day);

// Copies database to dailyBackupPath(database, day) unless that copy exists already, then removes
// the oldest copies of the folder beyond the last kept, by their days. The copy is written as
// NAME.part and takes its name once whole, so that a copy of that name is never half of one.
// Returns the copy made, or an empty path when the day had one. Throws BackupError with the reason
// when it cannot be made; no part of it is left.
std::filesystem::path takeDailyBackup(const std::filesystem::path& database, std::string_view day,
                                      int kept = backupsKept);

} // namespace jov
