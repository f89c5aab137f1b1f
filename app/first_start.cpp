#include "app/first_start.h"

#include "db/log_writer.h"
#include "db/schema.h"
#include "db/tools/demo_index.h"
#include "shell/desktop.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <cstdlib>
#include <exception>

namespace jov {
namespace {

namespace fs = std::filesystem;

const char* const databaseName = "JOV_idx.db";

// What stands in a folder as its JOV_idx.db.
enum class Found { Index, Nothing, Empty, InTheWay };

Found foundIn(const fs::path& folder) {
    const fs::path file = folder / databaseName;
    if (pathKind(file) != PathKind::FileOrNothing)
        return Found::InTheWay;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return Found::Nothing;
    // An empty file is no index yet, but jov_new_db fills it.
    return fs::file_size(file, ec) == 0 && !ec ? Found::Empty : Found::Index;
}

bool holdsIndex(const fs::path& folder) {
    return foundIn(folder) == Found::Index;
}

// «FOLDER/JOV_idx.db is a folder, not an index file»: what is in the way, by its kind.
QString inTheWay(const fs::path& folder) {
    const fs::path file = folder / databaseName;
    const char* what = "a special file (a pipe or a socket)";
    switch (pathKind(file)) {
    case PathKind::Folder:
        what = "a folder";
        break;
    case PathKind::Device:
        what = "a device";
        break;
    case PathKind::LinkToNowhere:
        what = "a link to nowhere";
        break;
    case PathKind::FileOrNothing:
    case PathKind::OtherSpecial:
        break;
    }
    return toQString(file) + QStringLiteral(" is ") + QString::fromLatin1(what) + QStringLiteral(", not an index file");
}

fs::path absoluteFolder(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec).lexically_normal();
    // "/tmp/x/" normalises to "/tmp/x/": the caption and the remembered folder name it without the slash.
    if (a.has_relative_path() && a.filename().empty())
        a = a.parent_path();
    return a;
}

fs::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home && fs::path(home).is_absolute() ? fs::path(home) : fs::path();
}

// A folder name as the user typed it: "~" stands for the home folder.
fs::path typedFolder(const QString& typed) {
    const fs::path home = homeFolder();
    if (!home.empty() && (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/"))))
        return absoluteFolder(home / toPath(typed.mid(2)));
    return absoluteFolder(toPath(typed));
}

// The folder of the one argument, or nullopt after telling why it is refused.
std::optional<fs::path> argumentFolder(const std::vector<fs::path>& arguments) {
    const auto refuse = [](const QString& why) {
        Desktop::current().message(why + QStringLiteral(" The program works on an index database named JOV_idx.db: "
                                                        "start it with the folder that holds one, or with the file."));
        return std::nullopt;
    };
    if (arguments.size() > 1)
        return refuse(QStringLiteral("The program takes one folder or one JOV_idx.db file, not %1 arguments.")
                          .arg(arguments.size()));
    const fs::path& given = arguments.front();
    std::error_code ec;
    const bool there = fs::exists(fs::symlink_status(given, ec));
    // JOV_idx.db names its folder, whatever stands there: the question then says what it is.
    if (there && given.filename() == databaseName)
        return absoluteFolder(given).parent_path();
    if (fs::is_directory(given, ec))
        return absoluteFolder(given);
    if (!there)
        return refuse(QStringLiteral("There is no file or folder ") + toQString(given) + QStringLiteral("."));
    return refuse(QStringLiteral("The file ") + toQString(given) + QStringLiteral(" is not JOV_idx.db."));
}

// Makes an index in a folder the user chooses, proposed or typed, made when it does not exist; the
// folder, or nullopt to ask the question again.
template <class Make> std::optional<fs::path> makeIndex(const fs::path& proposed, const QString& caption, Make make) {
    const QString typed = Desktop::current().folderToMake(nullptr, caption, toQString(proposed));
    if (typed.isEmpty())
        return std::nullopt;
    const fs::path folder = typedFolder(typed);
    const auto notMade = [&folder](const QString& why) {
        Desktop::current().message(QStringLiteral("No index database was made in ") + toQString(folder) +
                                   QStringLiteral(": ") + why + QStringLiteral("."));
        return std::nullopt;
    };
    std::error_code ec;
    bool madeFolder = false;
    if (!fs::exists(folder, ec)) {
        madeFolder = fs::create_directories(folder, ec);
        if (ec)
            return notMade(QStringLiteral("the folder could not be made: ") + QString::fromStdString(ec.message()));
    }
    if (!fs::is_directory(folder, ec))
        return notMade(QStringLiteral("it is a file, not a folder"));
    switch (foundIn(folder)) {
    case Found::Index:
        if (Desktop::current().confirm(QStringLiteral("There is an index database in ") + toQString(folder) +
                                       QStringLiteral(" already. Open it?")))
            return folder;
        return std::nullopt;
    case Found::InTheWay:
        return notMade(inTheWay(folder));
    case Found::Nothing:
    case Found::Empty:
        break;
    }
    try {
        make(folder / databaseName);
    } catch (const std::exception& e) {
        // A folder made for the index goes again, when nothing was left in it.
        if (madeFolder)
            fs::remove(folder, ec);
        return notMade(QString::fromStdString(e.what()));
    }
    return folder;
}

// The question on a folder without an index, with the answers of firstStartAnswers(). A first start
// welcomes; a folder the user named is told what it holds.
QString question(const fs::path& folder, bool welcome) {
    switch (foundIn(folder)) {
    case Found::Empty:
        return QStringLiteral("JOV_idx.db in ") + toQString(folder) +
               QStringLiteral(" is empty. Make a new index in it?");
    case Found::InTheWay:
        return inTheWay(folder) + QStringLiteral(".");
    case Found::Index:
    case Found::Nothing:
        break;
    }
    return welcome ? welcomeQuestion(folder) : noIndexQuestion(folder);
}

// Asks until the user has an index or quits.
std::optional<fs::path> askForIndex(fs::path folder, bool welcome) {
    for (;;) {
        const bool normal = welcome && foundIn(folder) == Found::Nothing;
        const int answer = Desktop::current().choose(question(folder, welcome), firstStartAnswers(), Quit,
                                                     normal ? Desktop::Tone::Information : Desktop::Tone::Warning);
        welcome = false;
        // A new index goes where an empty file waits for one, else into a folder of its own.
        const fs::path proposed =
            foundIn(folder) == Found::Empty || homeFolder().empty() ? folder : homeFolder() / newIndexFolderName;
        std::optional<fs::path> found;
        if (answer == OpenExisting) {
            const QString chosen = Desktop::current().existingFolder(
                nullptr, QStringLiteral("Open the folder of an existing index"), toQString(folder));
            if (!chosen.isEmpty()) {
                folder = absoluteFolder(toPath(chosen));
                if (holdsIndex(folder))
                    found = folder;
            }
        } else if (answer == MakeEmpty) {
            found = makeIndex(proposed, QStringLiteral("The folder of the new, empty index"),
                              [](const fs::path& db) { createIndexDatabase(db); });
        } else if (answer == MakeDemo) {
            found = makeIndex(proposed, QStringLiteral("The folder of the demo index"),
                              [](const fs::path& db) { makeDemoIndex(db, kDemoIndex); });
        } else {
            return std::nullopt;
        }
        if (found)
            return found;
    }
}

// A failed read is reported and gives an empty path, which startFolder passes over because it is
// not absolute.
fs::path rememberedFolder() {
    try {
        return readLastFolder();
    } catch (const std::exception& e) {
        reportError(e);
        return {};
    }
}

} // namespace

// The order must match FirstStartAnswer, since askForIndex compares the answer with its values: 2
// is the demo index.
QStringList firstStartAnswers() {
    return {QStringLiteral("&Open an existing index…"), QStringLiteral("&Make a new, empty index…"),
            QStringLiteral("Make a &demo index…"), QStringLiteral("&Quit")};
}

QString noIndexQuestion(const fs::path& folder) {
    return QStringLiteral("There is no index database in ") + toQString(folder) + QStringLiteral(".");
}

QString welcomeQuestion(const fs::path& folder) {
    return QStringLiteral("Welcome: Jovabench index keeps the index of the magazine's articles in one file, "
                          "JOV_idx.db, in a folder of its own, and there is none in ") +
           toQString(folder) + QStringLiteral(" yet.");
}

std::optional<fs::path> startFolder(const std::vector<fs::path>& arguments) {
    const fs::path last = rememberedFolder();
    std::optional<fs::path> folder;
    if (!arguments.empty()) {
        folder = argumentFolder(arguments);
        if (!folder)
            return std::nullopt;
    } else {
        std::error_code ec;
        folder = absoluteFolder(fs::current_path(ec));
        if (!holdsIndex(*folder) && last.is_absolute() && holdsIndex(last))
            folder = last;
    }
    if (!holdsIndex(*folder)) {
        folder = askForIndex(*folder, arguments.empty());
        if (!folder)
            return std::nullopt;
    }
    if (last != *folder)
        guarded([&folder] { saveLastFolder(*folder); })();
    return folder;
}

} // namespace jov
