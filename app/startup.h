#pragma once
// Start-up and the end of the program: the nine windows, created once in a fixed order and
// destroyed in the reverse order.

#include <functional>
#include <memory>
#include <vector>

class TJOV_menu;
class Tauthors;
class Tsubjects;
class Tjov_idx;
class Tjov_about;
class Tjov_import_dbf;
class Tv_jov_idx_query_g;
class Tduplicates;
class Tfind;
class Tcheck;

namespace jov {

class TaskWindow;

class Windows {
public:
    // Creates the windows in the order JOV_menu, authors, subjects, jov_idx, jov_about,
    // jov_import_dbf, v_jov_idx_query_g, duplicates, find, check. Each is constructed, then its creation handler
    // runs in a try of its own: an error is shown by the default error report and the next window is still
    // made, and the window whose creation stopped still exists and can be shown. The index entry
    // window lists the authors window's rows, so the authors window must exist before it. The two
    // large readings, the index entry window's lines and the query window's whole view, run from the
    // start on threads of their own, and each window takes its rows when its creation opens that
    // dataset: what the user sees, the messages in their order and the windows that work after a
    // failed open, is what the windows made one after the other give.
    Windows();
    // Destroys the windows in the reverse order of their creation.
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // The end of the program, asked for by closing the main window, before anything is closed:
    // writes every window's pending changes (posting a modified edit in progress first). When some
    // cannot be written, asks once, naming each dataset and its number of changes: retry, end and
    // lose them, or go back to the program. Then closes the datasets. Returns false when the user
    // went back: every window and dataset stays as it was.
    bool endProgram();

    // Closes the datasets of every window, in the reverse order of creation, each window's in a
    // try of its own; a failed write is shown by the default error report. Runs once, when the
    // program ends; later calls do nothing.
    void closeDatasets();

    TJOV_menu* JOV_menu = nullptr;
    Tauthors* authors = nullptr;
    Tsubjects* subjects = nullptr;
    Tjov_idx* jov_idx = nullptr;
    Tjov_about* jov_about = nullptr;
    Tjov_import_dbf* jov_import_dbf = nullptr;
    Tv_jov_idx_query_g* v_jov_idx_query_g = nullptr;
    Tduplicates* duplicates = nullptr;
    Tfind* find = nullptr;
    Tcheck* check = nullptr;

    // In creation order.
    const std::vector<std::unique_ptr<TaskWindow>>& all() const { return windows_; }

private:
    // Constructs the window, runs beforeCreation on it (what start-up hands it), then its creation
    // step in a try of its own.
    template <class W, class... Args> W* createWith(const std::function<void(W&)>& beforeCreation, Args&&... args);
    template <class W, class... Args> W* create(Args&&... args);

    std::vector<std::unique_ptr<TaskWindow>> windows_;
    bool datasetsClosed_ = false;
};

// The program: the application title, the application object, the working folder (from the
// arguments, or asked for: app/first_start.h), the windows, the message loop. Returns when the main
// window has closed, or at once when no folder was settled.
int JOV_indexes(int& argc, char** argv);

} // namespace jov
