#pragma once
// A desktop seam for tests: records what the program showed and answers with scripted replies.
// Installed for the lifetime of the object.

#include "shell/desktop.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QPrinter;

namespace jov::test {

class RecordingDesktop : public Desktop {
public:
    RecordingDesktop() { Desktop::install(this); }
    ~RecordingDesktop() override { Desktop::install(nullptr); }

    QStringList messages;                 // message()
    QStringList errors;                   // error(): the default error report
    QStringList confirmations;            // confirm() questions
    QStringList choiceQuestions;          // choose() questions
    QList<QStringList> choiceAnswerLists; // the answers each of them offered
    QList<Tone> choiceTones;              // and the icon each showed
    QList<QUrl> openedUrls;
    QStringList fileDialogCaptions;
    QStringList folderDialogCaptions; // existingFolder() and folderToMake()
    QStringList folderProposals;      // the folder each folderToMake() proposed
    QStringList fileDialogNames;      // the name each open-file dialog started with
    QStringList fileDialogFilters;    // and its filter list
    QStringList saveDialogCaptions;
    QStringList saveDialogFilters; // the filter list each save dialog offered
    int printDialogs = 0;
    int fontDialogs = 0;
    QFont lastInitialFont;

    // Scripted answers, taken from the front; when empty the defaults below apply.
    std::deque<bool> confirmAnswers;              // default: true
    std::deque<QString> fileAnswers;              // default: empty (cancelled)
    std::deque<QString> folderAnswers;            // both folder dialogs'; default: empty (cancelled)
    std::deque<std::optional<QFont>> fontAnswers; // default: cancelled
    std::deque<int> choiceAnswers;                // default: the escape answer
    // The texts asked for: each question's title, label and the text it began with; and the
    // answers typed, a null QString for a cancel; by default cancelled.
    QStringList textQuestions;
    QStringList textProposals;
    QStringList textAnswers;
    // The save dialog's answers: the path and the filter chosen; default: cancelled.
    std::deque<std::pair<QString, QString>> saveAnswers;
    // What the user does in the print dialog: sets the printer up and returns true to print (a test
    // chooses "Print to PDF" and a file); by default the dialog is cancelled.
    std::function<bool(QPrinter&)> printDialog;
    // The progress dialogs: each one's title, and every label they were told, in order (a label once
    // while it stays the same); how many are open now.
    QStringList progressTitles;
    QStringList progressLabels;
    int progressOpen = 0;
    // Whether the user presses Cancel as a progress dialog is told label, done of total; by default
    // never. Once pressed, the dialog stays cancelled.
    std::function<bool(const QString& label, std::int64_t done, std::int64_t total)> cancelProgress;
    // Runs when choose() is asked, before it answers: what the user does meanwhile (release a lock).
    std::function<void()> whileChoosing;
    // Why an address could not be opened; by default it is opened.
    QString openUrlFailure;
    int screen = 1280;
    // The screen's area for windows; empty by default, which sets no limit (a screen large enough
    // for every window, wherever the arithmetic puts it).
    QRect available;

    void message(const QString& text) override { messages << text; }
    void error(const QString& text) override { errors << text; }
    bool confirm(const QString& text) override {
        confirmations << text;
        if (confirmAnswers.empty())
            return true;
        bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    int choose(const QString& text, const QStringList& answers, int escapeAnswer, Tone tone) override {
        choiceQuestions << text;
        choiceTones << tone;
        choiceAnswerLists << answers;
        if (whileChoosing)
            whileChoosing();
        if (choiceAnswers.empty())
            return escapeAnswer;
        int a = choiceAnswers.front();
        choiceAnswers.pop_front();
        return a;
    }
    QString openFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter) override {
        fileDialogCaptions << caption;
        fileDialogNames << dir;
        fileDialogFilters << filter;
        if (fileAnswers.empty())
            return {};
        QString a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString& filters,
                         QString* selectedFilter) override {
        saveDialogCaptions << caption;
        saveDialogFilters << filters;
        if (saveAnswers.empty())
            return {};
        auto [path, filter] = saveAnswers.front();
        saveAnswers.pop_front();
        if (selectedFilter)
            *selectedFilter = filter;
        return path;
    }
    bool setUpPrinter(QWidget*, QPrinter& printer) override {
        ++printDialogs;
        return printDialog && printDialog(printer);
    }
    QString existingFolder(QWidget*, const QString& caption, const QString&) override {
        folderDialogCaptions << caption;
        if (folderAnswers.empty())
            return {};
        QString a = folderAnswers.front();
        folderAnswers.pop_front();
        return a;
    }
    QString folderToMake(QWidget*, const QString& caption, const QString& proposed) override {
        folderDialogCaptions << caption;
        folderProposals << proposed;
        if (folderAnswers.empty())
            return {};
        QString a = folderAnswers.front();
        folderAnswers.pop_front();
        return a;
    }
    std::optional<QString> askText(QWidget*, const QString& title, const QString& label, const QString& text) override {
        textQuestions << title + QStringLiteral(": ") + label;
        textProposals << text;
        const QString a = textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
        if (a.isNull())
            return std::nullopt;
        return a;
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont& initial) override {
        ++fontDialogs;
        lastInitialFont = initial;
        if (fontAnswers.empty())
            return std::nullopt;
        auto a = fontAnswers.front();
        fontAnswers.pop_front();
        return a;
    }
    std::unique_ptr<Progress> progress(QWidget*, const ProgressSetup& setup) override {
        progressTitles << setup.title;
        return std::make_unique<RecordingProgress>(*this);
    }
    QString openUrl(const QUrl& url) override {
        openedUrls << url;
        return openUrlFailure;
    }
    int screenWidth() override { return screen; }
    QRect availableGeometry() override { return available; }

private:
    class RecordingProgress final : public Progress {
    public:
        explicit RecordingProgress(RecordingDesktop& desktop) : desktop_(desktop) { ++desktop_.progressOpen; }
        ~RecordingProgress() override { --desktop_.progressOpen; }
        bool tell(const QString& label, std::int64_t done, std::int64_t total) override {
            if (label != last_)
                desktop_.progressLabels << label;
            last_ = label;
            cancelled_ = cancelled_ || (desktop_.cancelProgress && desktop_.cancelProgress(label, done, total));
            return !cancelled_;
        }

    private:
        RecordingDesktop& desktop_;
        QString last_;
        bool cancelled_ = false;
    };
};

} // namespace jov::test
