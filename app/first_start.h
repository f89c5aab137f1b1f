#pragma once
// The folder a run works in, chosen before any window opens its datasets: the folder or the
// JOV_idx.db file given as the one argument, else the working directory when it holds an index,
// else the folder last used when it still holds one, else the user's answer to one question that
// opens an existing index, makes a new, empty one or the demo index, or ends the program. A
// JOV_idx.db of no bytes is no index yet, and the question says so; so does it when something other
// than a file stands in its place (a folder, a link to nowhere, a device).

#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

namespace jov {

// The answers of the question asked when no index is found, in their order.
enum FirstStartAnswer { OpenExisting, MakeEmpty, MakeDemo, Quit };
QStringList firstStartAnswers();
// «There is no index database in FOLDER.»: the question on a folder the user named.
QString noIndexQuestion(const std::filesystem::path& folder);
// The question of a first start without an argument, with the information icon: one sentence on
// what the index is and where it lives.
QString welcomeQuestion(const std::filesystem::path& folder);
// The folder that "Make a new, empty index…" and "Make a demo index…" propose in the home folder.
inline constexpr const char* newIndexFolderName = "Jovabench index";

// The working folder of this run, given the program's arguments (without the program's name), as
// an absolute path; nullopt when the program is to end: an argument it refused (told through the
// desktop, nothing opened) or the user's Quit. A folder that was found or made is kept as the folder
// last used; a failure to keep it is reported and the run goes on.
std::optional<std::filesystem::path> startFolder(const std::vector<std::filesystem::path>& arguments);

} // namespace jov
