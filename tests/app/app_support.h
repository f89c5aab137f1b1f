#pragma once
// Helpers of the shell's tests: the settings file beside the test program, and small index
// databases written with the engine itself.

#include "shell/settings.h"

#include <QFile>
#include <QString>

#include <filesystem>
#include <string>

namespace jov::test {

// The settings file that the program reads and writes (the test program's path with ".ini"),
// removed before and after each use so that no test sees another's.
class SettingsFileGuard {
public:
    SettingsFileGuard() { remove(); }
    ~SettingsFileGuard() { remove(); }
    SettingsFileGuard(const SettingsFileGuard&) = delete;
    SettingsFileGuard& operator=(const SettingsFileGuard&) = delete;

    static std::filesystem::path path() { return settingsFile(); }
    static void write(const std::string& bytes);
    static std::string read();

private:
    static void remove() {
        std::error_code ec;
        std::filesystem::remove_all(path(), ec);
    }
};

// Runs SQL on a database file, creating the file when missing; throws on failure.
void runSql(const std::filesystem::path& db, const std::string& sql);
// The first column of the first row of a query, as text; empty when there is no row.
std::string queryText(const std::filesystem::path& db, const std::string& sql);

} // namespace jov::test
