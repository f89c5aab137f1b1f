/*
 * Reads the /proc link without throwing, and asks Qt only when that fails or gives an empty path.
 */
#include "shell/executable_path.h"

#include "shell/paths.h"

#include <QCoreApplication>

namespace jov {

std::filesystem::path executablePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty())
        return exe;
    return toPath(QCoreApplication::applicationFilePath());
}

} // namespace jov
