#pragma once
// The one crossing between file-system paths and Qt's strings. Paths are bytes in the file
// system's encoding, which need not be UTF-8 (a folder named in Latin-1, say): converting them
// with QString::fromStdString or toStdString would read or write a different folder.

#include <QString>
#include <filesystem>

namespace jov {

QString toQString(const std::filesystem::path& path);
std::filesystem::path toPath(const QString& path);

} // namespace jov
