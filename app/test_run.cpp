/*
 * Answers the program's dialogs without a user: each call to the desktop is printed to standard
 * output, and those that need a reply take the next line of one shared queue. The environment
 * variable's value fills that queue, and constructing the object also installs it as the desktop,
 * so it must exist before the first dialog, the choice of the folder at start-up. Answers must
 * stand in the order the questions come, since nothing matches a line to its question.
 */
#include "app/test_run.h"

#include "app/frm_jov_menu.h"
#include "shell/desktop.h"
#include "shell/paths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace jov {
namespace {

// A progress dialog that no one cancels.
class Untold final : public Progress {
public:
    bool tell(const QString&, std::int64_t, std::int64_t) override { return true; }
};

// The caller owns it as a TestRun, whose virtual destructor lets that pointer's deletion also
// uninstall the desktop.
class ScriptedDesktop final : public Desktop, public TestRun {
public:
    explicit ScriptedDesktop(const std::string& answers) {
        std::size_t start = 0;
        // "1\n\n/tmp" gives three answers, "1", "" and "/tmp"; a newline at the very end adds
        // none.
        while (start < answers.size()) {
            std::size_t end = answers.find('\n', start);
            if (end == std::string::npos)
                end = answers.size();
            answers_.push_back(answers.substr(start, end - start));
            start = end + 1;
        }
        Desktop::install(this);
    }
    ~ScriptedDesktop() override { Desktop::install(nullptr); }

    void message(const QString& text) override { say("message", text); }
    void error(const QString& text) override { say("error", text); }
    bool confirm(const QString& text) override {
        say("confirm", text);
        // Just the exact line "1" is yes; any other line, or none left, is no.
        return next().value_or("0") == "1";
    }
    int choose(const QString& text, const QStringList& answers, int escapeAnswer, Tone) override {
        say("choose", text + QStringLiteral(" [") + answers.join(QStringLiteral("] [")) + QStringLiteral("]"));
        const auto a = next();
        // A line that does not start with a number counts as 0, the first answer.
        return a ? std::atoi(a->c_str()) : escapeAnswer;
    }
    QString openFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
        return path("file dialog", caption);
    }
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&, QString*) override {
        return path("save dialog", caption);
    }
    bool setUpPrinter(QWidget*, QPrinter&) override {
        // Takes no line from the queue, as the font dialog does not; a line meant for it would
        // answer the next question.
        say("print dialog", {});
        return false;
    }
    QString existingFolder(QWidget*, const QString& caption, const QString&) override {
        return path("folder dialog", caption);
    }
    QString folderToMake(QWidget*, const QString& caption, const QString&) override {
        return path("folder dialog", caption);
    }
    std::optional<QString> askText(QWidget*, const QString& title, const QString& label, const QString&) override {
        say("text", title + QStringLiteral(": ") + label);
        const auto a = next();
        // No line left cancels, while an empty line is an answer of empty text.
        if (!a)
            return std::nullopt;
        return QString::fromStdString(*a);
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override {
        say("font dialog", {});
        return std::nullopt;
    }
    std::unique_ptr<Progress> progress(QWidget*, const ProgressSetup& setup) override {
        say("progress", setup.title);
        return std::make_unique<Untold>();
    }
    QString openUrl(const QUrl& url) override {
        say("open", url.toString(QUrl::FullyEncoded));
        return {};
    }
    int screenWidth() override {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().width() : 1024;
    }

    void endWhenIdle(TJOV_menu* menu) override {
        // The zero timer fires only once the event loop runs, and not at all if the menu is
        // destroyed first.
        QTimer::singleShot(0, menu, [menu] {
            say("idle", menu->windowTitle());
            menu->close();
        });
    }

private:
    static void say(const char* what, const QString& text) {
        const std::string bytes = toPath(text).native();
        std::printf("%s: %s\n", what, bytes.c_str());
        // Flushed at once, so that a reader on a pipe sees each line as it happens.
        std::fflush(stdout);
    }
    std::optional<std::string> next() {
        if (answers_.empty())
            return std::nullopt;
        std::string a = answers_.front();
        answers_.pop_front();
        return a;
    }
    QString path(const char* what, const QString& caption) {
        say(what, caption);
        // An empty line and an exhausted queue both give an empty path.
        return toQString(next().value_or(""));
    }

    std::deque<std::string> answers_;
};

} // namespace

std::unique_ptr<TestRun> TestRun::fromEnvironment() {
    const char* answers = std::getenv("JOV_INDEXES_TEST_RUN");
    // A variable set to nothing still starts a run, with no answers.
    if (!answers)
        return nullptr;
    return std::make_unique<ScriptedDesktop>(answers);
}

} // namespace jov
