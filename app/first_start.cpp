/*
 * Settles the folder that holds JOV_idx.db. startFolder takes a candidate from the arguments, the
 * working directory or the remembered folder, and holdsIndex tests it. A candidate without an
 * index goes to askForIndex, which repeats its question until a folder is found or the user quits,
 * and leaves the making of a new index to makeIndex. Between these helpers nullopt stands for a
 * refused argument, a cancelled or failed step, or Quit.
 */
#include "app/first_start.h"

#include "db/schema.h"
#include "db/tools/demo_index.h"
#include "shell/desktop.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <exception>

namespace jov {
namespace {

namespace fs = std::filesystem;

const char* const databaseName = "JOV_idx.db";

// A missing or unreadable folder counts as holding none, since the error_code overload does not
// throw.
bool holdsIndex(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / databaseName, ec);
}

fs::path absoluteFolder(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec).lexically_normal();
    // "/tmp/x/" normalises to "/tmp/x/": the caption and the remembered folder name it without the slash.
    if (a.has_relative_path() && a.filename().empty())
        a = a.parent_path();
    return a;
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
    // A folder passes even without an index: startFolder then asks the question about it.
    if (fs::is_directory(given, ec))
        return absoluteFolder(given);
    if (!fs::exists(given, ec))
        return refuse(QStringLiteral("There is no file or folder ") + toQString(given) + QStringLiteral("."));
    if (given.filename() != databaseName)
        return refuse(QStringLiteral("The file ") + toQString(given) + QStringLiteral(" is not JOV_idx.db."));
    // Made absolute first, because the parent of a bare JOV_idx.db is empty; given in /home/u, it
    // yields /home/u.
    return absoluteFolder(given).parent_path();
}

// Makes an index in a folder the user chooses; the folder, or nullopt to ask the question again.
template <class Make> std::optional<fs::path> makeIndex(const fs::path& start, const QString& caption, Make make) {
    const QString chosen = Desktop::current().existingFolder(nullptr, caption, toQString(start));
    if (chosen.isEmpty())
        return std::nullopt;
    const fs::path folder = absoluteFolder(toPath(chosen));
    // A folder with an index never reaches make: the user takes it as it is or is asked again.
    if (holdsIndex(folder)) {
        if (Desktop::current().confirm(QStringLiteral("There is an index database in ") + toQString(folder) +
                                       QStringLiteral(" already. Open it?")))
            return folder;
        return std::nullopt;
    }
    try {
        make(folder / databaseName);
    } catch (const std::exception& e) {
        Desktop::current().message(QStringLiteral("No index database was made in ") + toQString(folder) +
                                   QStringLiteral(": ") + QString::fromStdString(e.what()));
        return std::nullopt;
    }
    return folder;
}

// Asks until the user has an index or quits.
std::optional<fs::path> askForIndex(fs::path folder) {
    for (;;) {
        const int answer = Desktop::current().choose(noIndexQuestion(folder), firstStartAnswers(), Quit);
        std::optional<fs::path> found;
        if (answer == OpenExisting) {
            const QString chosen = Desktop::current().existingFolder(
                nullptr, QStringLiteral("Open the folder of an existing index"), toQString(folder));
            if (!chosen.isEmpty()) {
                // Kept even when it holds no index, so that the next question names this folder
                // and the next dialog is given it as its start.
                folder = absoluteFolder(toPath(chosen));
                if (holdsIndex(folder))
                    found = folder;
            }
        } else if (answer == MakeEmpty) {
            found = makeIndex(folder, QStringLiteral("The folder of the new, empty index"),
                              [](const fs::path& db) { createIndexDatabase(db); });
        } else if (answer == MakeDemo) {
            found = makeIndex(folder, QStringLiteral("The folder of the demo index"),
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
        // The working directory wins when both hold an index. The is_absolute test comes first
        // because an empty or relative path would be looked up from the working directory.
        if (!holdsIndex(*folder) && last.is_absolute() && holdsIndex(last))
            folder = last;
    }
    if (!holdsIndex(*folder)) {
        folder = askForIndex(*folder);
        if (!folder)
            return std::nullopt;
    }
    // Saved only when it differs from the folder read at the start, so an unchanged one causes no
    // write.
    if (last != *folder)
        guarded([&folder] { saveLastFolder(*folder); })();
    return folder;
}

} // namespace jov
