#pragma once
// The settings file: the font, a name and a size in points, in section "Settings", keys "Font" and
// "FontSize", and the folder last used, key "LastFolder". Where the file is depends on whether the
// program runs installed (shell/installation.h):
// - not installed, the file read and written is the executable's own path with the extension
//   ".ini"; it is read only when a "JOV_Indexes.ini" exists in the working directory. With the
//   executable JOV_Indexes started in its own folder, both name the same file.
// - installed, it is "JOV_Indexes.ini" in the working directory when there is one there, and
//   otherwise the user's own (userSettingsFolder()/JOV_Indexes.ini); it is always read.

#include <QString>
#include <filesystem>
#include <optional>

namespace jov {

// The name whose presence in the working directory allows the settings to be read.
inline constexpr const char* settingsPresenceName = "JOV_Indexes.ini";

// The file read and written, as above: not installed, the executable's path with its extension
// replaced by ".ini" (index.exe -> index.ini, JOV_Indexes -> JOV_Indexes.ini). The file is read and
// written by this path, whose folder names need not be UTF-8.
std::filesystem::path settingsFile();
// The same path as text, for messages.
QString settingsFilePath();

// The font as the settings file holds it, unconverted. Missing keys read as empty texts.
struct FontSettings {
    QString font;
    QString fontSize;
};

// A settings file that cannot be read (a folder in its place, a file the system will not open, bytes
// that are not UTF-8 text) is never written: it may hold the user's own settings. The first read
// that finds it so throws, naming the file and the reason and saying that it is left as it is;
// later reads of it in the same state find no settings, as without a file.

// Reads the settings file when it is to be read (above); nullopt otherwise. A missing file reads as
// one without keys. Throws as above.
std::optional<FontSettings> readFontSettings();
// The same, for a dialog's font: throws nothing, and a file that cannot be read reads as none and is
// left for the next read to report.
std::optional<FontSettings> peekFontSettings();

// Writes the font name and size to the settings file, creating it (and, installed, the user's
// settings folder) when missing, and makes sure both are on disk; the file's other keys stay. Throws
// with the file's path, and the reason where one is known, when the file cannot be written, and when
// it cannot be read; the file then stays as it was.
void saveFontSettings(const QString& fontName, const QString& fontSize);

// Whether the main window opens full screen (key "FullScreen", "true" or "false"), or maximised. True
// when the file is not read, holds no such key or another value. Throws nothing, and leaves a file
// that cannot be read for the font's read to report.
bool readFullScreen();
// Keeps the choice; throws as saveFontSettings does.
void saveFullScreen(bool fullScreen);

// The folder last used, when the program runs installed and its settings file holds one; an empty
// path otherwise. The folder's bytes are kept percent-encoded, so that a name that is not UTF-8
// comes back whole. Throws as readFontSettings does. A copy that is not installed remembers no
// folder: its settings file is the one beside it, which it reads only in some working folders.
std::filesystem::path readLastFolder();
// Keeps folder as the folder last used, when the program runs installed; throws as
// saveFontSettings does. When the settings file cannot be read, the folder is kept in memory for
// this run alone, and the file is left as it is.
void saveLastFolder(const std::filesystem::path& folder);

} // namespace jov
