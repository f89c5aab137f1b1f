#pragma once
// A run of the program driven by a test or by CI, for the installed program, which a test cannot
// reach from inside its own process. It happens only when the environment variable
// JOV_INDEXES_TEST_RUN is set; users never set it, and without it nothing here runs.
//
// Its value is the answers, one a line, that the dialogs take in turn: a number answers a
// question with several answers (its index) or a yes/no question (1 yes, 0 no); any other line
// answers a folder or file dialog with that path, its bytes as they are. When the answers run out,
// each question takes its escape answer and each dialog is cancelled. Every message, question and
// dialog is written to standard output, one line each; once the main window has been shown and
// the program is idle, "idle: " and the main window's caption are written and the main window is
// closed as the user would close it, which ends the program.

#include <memory>

class TJOV_menu;

namespace jov {

class TestRun {
public:
    // The test run the environment asks for, installed as the desktop; null when none is asked.
    static std::unique_ptr<TestRun> fromEnvironment();
    virtual ~TestRun() = default;
    // Closes the main window once the program is idle.
    virtual void endWhenIdle(TJOV_menu* menu) = 0;
};

} // namespace jov
