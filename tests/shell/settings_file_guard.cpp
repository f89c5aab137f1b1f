/*
 * Hands the settings file's bytes unchanged to and from the common file helpers.
 */
#include "tests/shell/settings_file_guard.h"

#include "tests/common/temp_workdir.h"

namespace jov::test {

void SettingsFileGuard::write(const std::string& bytes) {
    writeFile(path(), bytes);
}

std::string SettingsFileGuard::read() {
    return readFile(path());
}

} // namespace jov::test
