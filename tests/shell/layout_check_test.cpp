// The readability check finds each kind of fault on a window made to show it, and nothing on a
// window laid out by the layout function at a large font.
#include "dbui/control_builder.h"
#include "shell/control_layout.h"
#include "shell/task_window.h"
#include "tests/common/layout_check.h"
#include "tests/common/recording_desktop.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using jov::ControlKind;

// The design layout that every probe starts from. The tests' numbers come from it: Btn_go ends at
// 12 + 60 = 72, so Btn_next at 80 leaves a gap of 8 px.
const jov::ControlTable table = {
    {"L_name", ControlKind::Label, {12, 17, 40, 21}, "Name:"},
    {"E_name", ControlKind::Edit, {56, 14, 80, 28}, "", "", 0},
    {"M_month", ControlKind::Memo, {56, 48, 200, 25}, "", "", 1},
    {"Btn_go", ControlKind::Button, {12, 170, 60, 30}, "&Go", "", 2},
    {"Btn_next", ControlKind::Button, {80, 170, 60, 30}, "&Next", "", 3},
};

// An empty list gives "", which the tests compare against for a window without problems.
std::string joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const auto& p : problems)
        all += p + "\n";
    return all;
}

// A window of the table laid out at a multiple of the design font, shown inside the screen.
struct Probe {
    // The font must be set before layOut, which measures the controls as they stand and returns
    // the client size to apply. A factor of 1.0 keeps the design font.
    explicit Probe(double factor) {
        jov::buildControls(*window.content(), table);
        QFont f = jov::designFont();
        f.setPointSizeF(f.pointSizeF() * factor);
        window.setFont(f);
        window.setClientSize(jov::layOut(*window.content(), table, {300, 220}), true);
        window.move(10, 10);
        window.show();
        // Exposed, with its frame: a later move is the user's, which the window does not undo.
        QCoreApplication::processEvents();
    }
    // Looks the control up by its name in the table, so a fault can be put on one control after
    // the layout is done.
    template <class T> T* named(const char* name) { return jov::control<T>(*window.content(), name); }
    std::string problems(const std::vector<std::pair<QString, QString>>& allowed = {}) {
        return joined(jov::test::layoutProblems(window, allowed));
    }

    // Initialised before the constructor's body runs, although it is declared last, so
    // buildControls already has a content widget to fill.
    jov::TaskWindow window{QStringLiteral("w"), nullptr};
};

// The recorded desktop gives every probe the same screen of 1024x768, whatever the machine's own.
// As a fixture member it outlives the probes made in a test.
struct LayoutCheck : ::testing::Test {
    jov::test::RecordingDesktop desktop;
    LayoutCheck() { desktop.available = QRect(0, 0, 1024, 768); }
};

TEST_F(LayoutCheck, AWindowLaidOutForItsFontHasNoProblem) {
    for (double factor : {1.0, 2.5})
        EXPECT_EQ(Probe(factor).problems(), "") << factor;
}

TEST_F(LayoutCheck, FindsEachFault) {
    // One way to spoil a sound window: `make` does the damage and `found` is a piece of the report
    // it must lead to.
    struct Fault {
        const char* name;
        std::function<void(Probe&)> make;
        const char* found;
    };
    const Fault faults[] = {
        {"a cut label", [](Probe& p) { p.named<QLabel>("L_name")->setText("Name of the author:"); }, "L_name: "},
        {"a cut button", [](Probe& p) { p.named<QPushButton>("Btn_go")->setText("Go on to the next"); }, "Btn_go: "},
        {"a cut edit text", [](Probe& p) { p.named<QLineEdit>("E_name")->setText("A rather longer name"); },
         "E_name: "},
        {"a short edit", [](Probe& p) { p.named<QLineEdit>("E_name")->resize(80, 10); }, "E_name is 10 px high"},
        {"a short one-line memo", [](Probe& p) { p.named<QPlainTextEdit>("M_month")->resize(200, 12); },
         "M_month is 12 px high"},
        {"a one-line memo with scroll arrows",
         [](Probe& p) {
             auto* m = p.named<QPlainTextEdit>("M_month");
             m->setPlainText(QStringLiteral("June"));
             // One pixel less than a line needs is enough to bring up the scroll bar; the events
             // processed next let it appear before the check.
             m->resize(200, jov::oneLineHeight(*m) - 1);
             QCoreApplication::processEvents();
         },
         "M_month shows a vertical scroll bar"},
        {"a one-line memo that cuts its line",
         [](Probe& p) {
             auto* m = p.named<QPlainTextEdit>("M_month");
             // With the bar switched off, the memo can only be reported for the line it cuts. The
             // margin of 12 pushes that line down in a memo whose height is unchanged.
             m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             m->setPlainText(QStringLiteral("June"));
             m->document()->setDocumentMargin(12);
             QCoreApplication::processEvents();
         },
         "M_month: its first line reaches"},
        {"an overlap", [](Probe& p) { p.named<QPushButton>("Btn_next")->move(50, 170); },
         "Btn_go at 12,170 60x30 overlaps Btn_next"},
        {"a control outside its container", [](Probe& p) { p.named<QPushButton>("Btn_next")->move(280, 170); },
         "Btn_next at 280,170 60x30 reaches outside"},
        {"a frame outside the screen", [](Probe& p) { p.window.move(900, 10); }, "the frame of w"},
        {"content that does not scroll",
         [](Probe& p) {
             // The content stays 300 wide in a window of 200, and without a horizontal bar the
             // last 100 px cannot be reached.
             p.window.setFixedSize(200, 220);
             p.window.findChild<QScrollArea*>()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
         },
         "content of 300x220 scrolls only over 200x220"},
        {"a control beyond the edge of a window that holds it itself",
         [](Probe& p) {
             // Parented to the window itself and not to its content, so no scroll area can bring
             // it into view. A child added to a window already shown stays hidden until its own
             // show().
             auto* far = new QPushButton(QStringLiteral("Far"), &p.window);
             far->setObjectName(QStringLiteral("Btn_far"));
             far->setGeometry(280, 250, 60, 30);
             far->show();
         },
         "Btn_far at 280,250 60x30 reaches outside what w shows"},
    };
    for (const Fault& f : faults) {
        // A fresh window for each fault, so that none carries over into the next.
        Probe probe(1.0);
        f.make(probe);
        const std::string found = probe.problems();
        // Searches for the piece instead of comparing the whole report, since one fault may bring
        // others with it.
        EXPECT_NE(found.find(f.found), std::string::npos) << f.name << ":\n" << found;
    }
}

TEST_F(LayoutCheck, AnAllowedPairMayOverlapInEitherOrder) {
    Probe probe(1.0);
    // Btn_go reaches to 72, so the two buttons share a strip 22 px wide. The empty report shows
    // that this overlap was the only problem.
    probe.named<QPushButton>("Btn_next")->move(50, 170);
    EXPECT_EQ(probe.problems({{"Btn_next", "Btn_go"}}), "");
    EXPECT_EQ(probe.problems({{"Btn_go", "Btn_next"}}), "");
}

} // namespace
