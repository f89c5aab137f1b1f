#pragma once
// The one crossing between file-system paths and Qt's strings. Paths are bytes, which need not be
// UTF-8 (a folder named in Latin-1, say). Qt decodes such bytes into replacement characters, so a
// path that went through QString::fromStdString, QFile::decodeName or QDir would name a different
// folder once encoded again. Here the valid UTF-8 of a path becomes its characters and every other
// byte becomes a character of its own (U+DC80 to U+DCFF, which no valid UTF-8 yields), so that
// toPath(toQString(p)) == p for every path. Such a text is for showing and for handing back to
// toPath; files are opened by the std::filesystem::path, never by the text through Qt's file
// classes.

#include <QString>
#include <QUrl>
#include <filesystem>
#include <string>

#include "db/utf8.h"

namespace jov {

QString toQString(const std::filesystem::path& path);
std::filesystem::path toPath(const QString& path);

// A path that a dialog of the toolkit gave back, as bytes. The toolkit sees a folder whose name is no
// UTF-8 only as it decodes it, each byte it cannot read as U+FFFD, a name that it cannot find again;
// and it may give a name relative to the working directory ("./r.xlsx"). A path inside the folder
// the dialog was started in, as the toolkit saw that folder, is the path inside that folder's own
// bytes; a relative one is taken from the working directory; any other is toPath(chosen).
std::filesystem::path dialogPath(const QString& chosen, const std::filesystem::path& startFolder);

// The file address of an absolute path, its bytes percent-encoded as they are: QUrl::fromLocalFile
// would encode the replacement characters of a name that is not UTF-8 instead.
QUrl fileUrl(const std::filesystem::path& path);

} // namespace jov
