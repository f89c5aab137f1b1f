#pragma once
// Helpers of the shell's tests: the settings file beside the test program; small index databases
// are written with tests/common/sql_file.h.

#include "shell/settings.h"
#include "tests/common/sql_file.h"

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

} // namespace jov::test
