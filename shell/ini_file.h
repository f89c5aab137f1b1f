#pragma once
// An INI file read and written through QSettings, by its path. QSettings opens files by a QString,
// which cannot name a folder whose name is not UTF-8, so it works on a copy in a temporary folder,
// and the file itself is read here by its path (and written back by the caller, by replaceFile).

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

namespace jov {

class IniCopy {
public:
    // A copy of the file's content; empty when there is no file, or when it cannot be read. Throws
    // when no temporary folder can be made.
    explicit IniCopy(const std::filesystem::path& file);
    // The copy's path, for QSettings.
    QString path() const;
    // The copy's bytes, as QSettings last wrote them.
    std::string bytes() const;
    // Why the file could not be read ("it is a folder", bytes that are not UTF-8 text ...), or empty.
    const std::string& unreadable() const { return unreadable_; }
    // A digest of what the file held when it was read (a folder, or its bytes), to tell one state of a
    // file that could not be read from another.
    std::size_t digest() const { return digest_; }

private:
    QTemporaryDir dir_;
    std::filesystem::path copy_;
    std::string unreadable_;
    std::size_t digest_ = 0;
};

// A key's value as one text. QSettings reads an unquoted value holding a comma as a list of its
// pieces; the pieces are joined back.
QString readIniText(const QSettings& ini, const QString& key);

} // namespace jov
