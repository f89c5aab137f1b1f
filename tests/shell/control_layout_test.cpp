// The one layout function: places exact at the design font, scaled at a larger one, captions that
// still do not fit grown with their neighbours moved, and a window larger than the screen fitted into
// it, or scrolling where it cannot be.
#include "dbui/control_builder.h"
#include "dbui/db_lookup_combo_box.h"
#include "shell/control_layout.h"
#include "shell/task_window.h"
#include "tests/common/recording_desktop.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using jov::ControlKind;

const jov::ControlTable table = {
    {"L_name", ControlKind::Label, {12, 17, 40, 21}, "Name:"},
    {"E_name", ControlKind::Edit, {56, 14, 80, 28}, "", "", 0},
    {"M_month", ControlKind::Memo, {56, 48, 200, 25}, "", "", 1},
    {"M_notes", ControlKind::Memo, {56, 80, 200, 80}, "", "", 2},
    {"Btn_go", ControlKind::Button, {12, 170, 60, 30}, "&Go", "Go on", 3},
    {"Btn_next", ControlKind::Button, {80, 170, 60, 30}, "&Next", "", 4},
    {"E_later", ControlKind::Edit, {}, "", "", 5},
};
const QSize designClient(300, 220);

QFont sized(double factor) {
    QFont f = jov::designFont();
    f.setPointSizeF(f.pointSizeF() * factor);
    return f;
}

template <class T> T* named(QWidget& w, const char* name) {
    return jov::control<T>(w, name);
}

TEST(ControlLayout, TheDesignFontAndSmallerOnesKeepEveryPlace) {
    for (double factor : {1.0, 0.5}) {
        QWidget content;
        content.setFont(sized(factor));
        jov::buildControls(content, table);
        const QSize size = jov::layOut(content, table, designClient);
        EXPECT_EQ(size, designClient) << factor;
        for (const auto& c : table) {
            if (!c.place.isNull()) {
                EXPECT_EQ(named<QWidget>(content, c.name)->geometry(), c.place) << c.name << " at " << factor;
            }
        }
    }
}

TEST(ControlLayout, ControlsAreMadeWithTheirCaptionsHintsAndTabOrder) {
    QWidget content;
    jov::buildControls(content, table);
    EXPECT_EQ(named<QLabel>(content, "L_name")->text(), "Name:");
    EXPECT_EQ(named<QPushButton>(content, "Btn_go")->toolTip(), "Go on");
    EXPECT_TRUE(named<QPlainTextEdit>(content, "M_notes")->tabChangesFocus());
    EXPECT_THROW(named<QLineEdit>(content, "Btn_go"), std::logic_error);
    // The focus chain follows the tab positions.
    EXPECT_EQ(named<QLineEdit>(content, "E_name")->nextInFocusChain(), named<QWidget>(content, "M_month"));
}

TEST(ControlLayout, ALargerFontScalesEveryPlaceAndGrowsWhatStillDoesNotFit) {
    QWidget content;
    content.setFont(sized(3));
    const jov::Scale scale = jov::Scale::of(content);
    ASSERT_GT(scale.factor(), 2.0);
    jov::buildControls(content, table);
    const QSize size = jov::layOut(content, table, designClient);

    auto* label = named<QLabel>(content, "L_name");
    auto* edit = named<QLineEdit>(content, "E_name");
    EXPECT_GE(label->width(), label->sizeHint().width());
    // The edit keeps its scaled distance from the label's right edge.
    EXPECT_EQ(edit->x() - (label->x() + label->width()), scale(56) - scale(12 + 40));
    EXPECT_GE(edit->height(), jov::oneLineHeight(*edit));
    auto* month = named<QPlainTextEdit>(content, "M_month");
    EXPECT_GE(month->height(), jov::oneLineHeight(*month));
    auto* notes = named<QPlainTextEdit>(content, "M_notes");
    EXPECT_EQ(notes->height(), scale(80)) << "a memo of several lines keeps its scaled height";
    auto* go = named<QPushButton>(content, "Btn_go");
    auto* next = named<QPushButton>(content, "Btn_next");
    EXPECT_GE(next->x(), go->x() + go->width()) << "a grown button pushes its neighbour";
    EXPECT_GE(size.width(), scale(designClient.width()));
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(notes),
                       static_cast<QWidget*>(next)})
        EXPECT_LE(w->x() + w->width(), size.width()) << w->objectName().toStdString();
    EXPECT_TRUE(named<QLineEdit>(content, "E_later")->geometry().topLeft().isNull()) << "placed by its window";
}

// The one-line memos of the windows are 22 to 26 pixels high at the design font: each shows its line
// whole, with no scroll arrows, at that font and scaled at larger ones, and keeps its place.
TEST(ControlLayout, AOneLineMemoShowsItsLineWithoutScrollArrows) {
    for (double factor : {1.0, 1.5, 2.0, 3.0}) {
        for (int height : {22, 23, 24, 25, 26}) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << ", height " << height);
            QWidget content;
            content.setFont(sized(factor));
            const QRect place(10, 10, 400, height);
            const jov::ControlTable memo = {{"M_one", ControlKind::Memo, place}};
            jov::buildControls(content, memo);
            auto* m = named<QPlainTextEdit>(content, "M_one");
            m->setPlainText("Ann O'Neil");
            jov::layOut(content, memo, {420, 40});
            content.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(m->verticalScrollBar()->maximum(), 0);
            if (factor == 1.0) {
                EXPECT_EQ(m->geometry(), place);
            }
        }
    }
}

// A memo exactly one line high, at every size a user may choose, with the margin that a one-line
// memo is given and with the editor's own: it shows its line whole and no scroll bar, and one pixel
// less would not.
TEST(ControlLayout, OneLineHeightIsTheLeastHeightThatShowsTheLine) {
    auto shows = [](QPlainTextEdit& m, int height) {
        m.resize(m.width(), height);
        QCoreApplication::processEvents();
        const QTextLine line = m.document()->firstBlock().layout()->lineAt(0);
        return m.verticalScrollBar()->maximum() == 0 && !m.verticalScrollBar()->isVisible() &&
               m.document()->documentMargin() + line.y() + line.height() <= m.viewport()->height();
    };
    for (int points = 4; points <= 96; ++points) {
        for (qreal margin : {2.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << points << " pt, margin " << margin);
            QWidget content;
            QFont font = jov::designFont();
            font.setPointSize(points);
            content.setFont(font);
            auto* m = new QPlainTextEdit(QStringLiteral("Ann O'Neil, Gyula"), &content);
            m->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            m->document()->setDocumentMargin(margin);
            m->setGeometry(0, 0, 40 * points, 10);
            content.resize(50 * points, 400);
            content.show();
            const int line = jov::oneLineHeight(*m);
            EXPECT_TRUE(shows(*m, line)) << line << " px";
            EXPECT_FALSE(shows(*m, line - 1)) << line - 1 << " px";
        }
    }
}

// Names that a lookup lists, counting how often the box reads them.
class CountedNames : public QAbstractListModel {
public:
    explicit CountedNames(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        ++reads;
        return QStringLiteral("Author number %1 of the index").arg(index.row());
    }
    mutable int reads = 0;

private:
    int rows_;
};

// A lookup's line is the height its own size hint gives it, in each style, at every font and however
// many names it lists, and is taken from the font without reading one name.
TEST(ControlLayout, ALookupsLineHeightComesFromItsFontAndNoneOfItsNames) {
    for (const QString& styleName : QStyleFactory::keys())
        for (int points : {6, 9, 14, 20, 36})
            for (int rows : {0, 1, 20000}) {
                SCOPED_TRACE(testing::Message()
                             << styleName.toStdString() << ", " << points << " pt, " << rows << " names");
                // The style outlives the box, which goes with its window.
                std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
                QWidget content;
                QFont font = jov::designFont();
                font.setPointSize(points);
                content.setFont(font);
                auto* box = new jov::ComboBox(&content);
                box->setStyle(style.get());
                CountedNames names(rows);
                box->setModel(&names);
                box->setCurrentIndex(rows > 0 ? 0 : -1);
                names.reads = 0;
                const int line = jov::oneLineHeight(*box);
                EXPECT_EQ(names.reads, 0);
                EXPECT_EQ(line, box->minimumSizeHint().height());
                box->setModel(new QStringListModel(box));
            }
}

// A window of the table laid out at its font for the screen, as every window of the program does.
struct TableWindow : jov::TaskWindow {
    explicit TableWindow(const jov::ControlTable& t, double factor = 2.0)
        : jov::TaskWindow(QStringLiteral("w"), nullptr), controls(t) {
        setFont(sized(factor));
        jov::buildControls(*content(), controls);
        applyLayout();
    }
    void applyLayout() override {
        ++layouts;
        setClientSize(jov::layOut(*content(), controls, designClient), true);
    }
    QWidget* child(const char* name) const { return findChild<QWidget*>(QString::fromLatin1(name)); }
    QScrollArea* scroll() const { return findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly); }
    QWidget* bar() const { return findChild<QWidget*>(QStringLiteral("buttonBar"), Qt::FindDirectChildrenOnly); }
    const jov::ControlTable& controls;
    int layouts = 0;
};

// Too large for the screen at its font, the window is fitted into it: its buttons stand in a bar
// along its bottom edge, outside the scrolling area, and its fields take the width the screen leaves
// (a wide one giving up width down to about 30 characters), so that nothing scrolls sideways. On a
// screen that holds it again, every control is back at its place.
TEST(ControlLayout, AWindowLargerThanTheScreenHasItsButtonsInABarAndItsFieldsInItsWidth) {
    jov::test::RecordingDesktop desktop;
    desktop.available = QRect(0, 0, 480, 400);
    const jov::ControlTable wide = [] {
        jov::ControlTable t = table;
        t[3].place = {56, 80, 700, 80}; // M_notes, wider than the screen
        return t;
    }();
    TableWindow window(wide);
    window.show();
    QCoreApplication::processEvents();
    const jov::Scale scale = jov::Scale::of(window);
    ASSERT_GT(scale(700), 480);

    EXPECT_LE(window.width(), 480);
    EXPECT_LE(window.height(), 400);
    QWidget* bar = window.bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 1) << "along the bottom edge";
    EXPECT_EQ(window.scroll()->geometry().bottom() + 1, bar->y()) << "outside the scrolling area";
    for (const char* name : {"Btn_go", "Btn_next"}) {
        SCOPED_TRACE(name);
        QWidget* b = window.child(name);
        EXPECT_EQ(b->parentWidget(), bar);
        EXPECT_TRUE(bar->rect().contains(b->geometry()));
        EXPECT_GE(b->width(), b->sizeHint().width() - 8) << "the caption keeps its room";
    }
    EXPECT_EQ(window.scroll()->horizontalScrollBar()->maximum(), 0);
    auto* notes = qobject_cast<QPlainTextEdit*>(window.child("M_notes"));
    const int viewport = window.scroll()->viewport()->width();
    EXPECT_LT(notes->geometry().right(), viewport) << "the wide field ends inside the window";
    EXPECT_GE(notes->width(), jov::readableWidth(*notes));
    auto* label = window.child("L_name");
    EXPECT_GE(label->width(), label->sizeHint().width()) << "a label keeps its whole text";
    EXPECT_LT(label->geometry().right(), window.child("E_name")->x());

    desktop.available = QRect(0, 0, 2000, 1500);
    window.applyLayout();
    EXPECT_FALSE(bar->isVisible());
    for (const auto& c : wide) {
        if (c.place.isNull())
            continue;
        QWidget* w = window.child(c.name);
        EXPECT_EQ(w->parentWidget(), window.content()) << c.name;
        EXPECT_EQ(w->pos(), scale(c.place).topLeft()) << c.name;
    }
    EXPECT_EQ(window.size(), window.clientSize());
    window.allowClose();
}

// Fields that the screen cannot hold scroll up and down, below the bar that stays; first they are
// made one line of their font high, as a fitted window's rows are.
TEST(ControlLayout, FieldsThatAScreenCannotHoldScrollUpAndDownOnly) {
    jov::test::RecordingDesktop desktop;
    desktop.available = QRect(0, 0, 480, 230);
    TableWindow window(table);
    window.show();
    QCoreApplication::processEvents();
    QScrollArea* scroll = window.scroll();
    EXPECT_TRUE(window.bar()->isVisible());
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    auto* name = window.child("E_name");
    EXPECT_LT(name->height(), jov::Scale::of(window)(28)) << "one line high";
    EXPECT_GE(name->height(), jov::oneLineHeight(*name));
    window.allowClose();
}

// A control that a change of mode shows in a fitted window is fitted too, just after the change.
TEST(ControlLayout, AControlShownInAFittedWindowIsFittedJustAfter) {
    jov::test::RecordingDesktop desktop;
    desktop.available = QRect(0, 0, 480, 400);
    TableWindow window(table);
    QWidget* later = window.child("E_later");
    later->hide();
    window.applyLayout();
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.bar()->isVisible());
    const int before = window.layouts;
    later->setGeometry(2000, 2000, 600, 28);
    later->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.layouts, before + 1);
    EXPECT_LT(later->geometry().right(), window.scroll()->viewport()->width());
    EXPECT_EQ(window.scroll()->horizontalScrollBar()->maximum(), 0);
    window.allowClose();
}

// Two grids of one view share the height that the screen leaves, the one scrolling areas of the
// window: the taller gives up height first, so that both end as tall as each other, neither below its
// share of the four lines that a grid keeps alone; with height to spare the first takes it. A message
// line that wraps stands at the top of the bar as tall as its text, and a wrapping label whose text
// grows is given the lines it needs.
TEST(ControlLayout, GridsShareTheHeightLeftAndWrappingLabelsGetTheirLines) {
    jov::test::RecordingDesktop desktop;
    desktop.available = QRect(0, 0, 480, 600);
    const jov::ControlTable grids = {
        {"L_rows", ControlKind::Label, {12, 10, 60, 21}, "Rows:"},
        {"G_one", ControlKind::List, {12, 40, 400, 300}},
        {"L_note", ControlKind::Label, {12, 350, 400, 36}},
        {"G_two", ControlKind::List, {12, 390, 400, 100}},
        {"Btn_go", ControlKind::Button, {12, 500, 60, 30}, "&Go"},
        {"L_message", ControlKind::Label, {80, 500, 300, 20}},
    };
    TableWindow window(grids);
    auto* note = qobject_cast<QLabel*>(window.child("L_note"));
    auto* message = qobject_cast<QLabel*>(window.child("L_message"));
    note->setWordWrap(true);
    note->setText(QStringLiteral("Two rows."));
    message->setWordWrap(true);
    message->setText(QStringLiteral("A message long enough to take more than one line of the bar at this font."));
    jov::setFitRole(*message, jov::FitRole::Message);
    window.applyLayout();
    window.show();
    QCoreApplication::processEvents();
    const jov::Scale scale = jov::Scale::of(window);
    QWidget* one = window.child("G_one");
    QWidget* two = window.child("G_two");

    ASSERT_TRUE(window.bar()->isVisible());
    EXPECT_EQ(window.scroll()->verticalScrollBar()->maximum(), 0) << "the grids scroll, not the window";
    EXPECT_EQ(window.scroll()->horizontalScrollBar()->maximum(), 0);
    EXPECT_LT(two->height(), scale(100)) << "both give up height";
    EXPECT_NEAR(one->height(), two->height(), 1) << "the taller first, down to the other's height";
    const int share = (std::max(scale(80), 4 * QFontMetrics(one->font()).lineSpacing()) + 1) / 2;
    EXPECT_GE(two->height(), share);
    EXPECT_LT(one->geometry().bottom(), note->y());
    EXPECT_LT(note->geometry().bottom(), two->y());

    EXPECT_EQ(message->parentWidget(), window.bar());
    EXPECT_LT(message->geometry().bottom(), window.child("Btn_go")->y()) << "above the buttons";
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    EXPECT_GT(message->height(), QFontMetrics(message->font()).lineSpacing() + 2) << "on more than one line";

    // The note's text grows to three lines and more: the window is laid out again for it.
    note->setText(QStringLiteral("The run will add many lines for many issues, with new authors and new subjects, "
                                 "and some rows will be skipped."));
    // The label asks for a layout; the window is laid out again once that request is handled.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_LT(note->geometry().bottom(), two->y());
    EXPECT_EQ(window.scroll()->verticalScrollBar()->maximum(), 0);

    // A screen with height to spare: the first grid takes it, the other keeps its height.
    desktop.available = QRect(0, 0, 480, 1400);
    window.applyLayout();
    EXPECT_GT(one->height(), scale(300));
    EXPECT_EQ(two->height(), scale(100));
    window.allowClose();
}

// A window without buttons to put in a bar, or whose bar would take half the screen, scrolls as it
// is: content too wide for the screen but not too high scrolls across only, the window higher by the
// scroll bar where the screen has the room; and the same the other way round.
TEST(ControlLayout, AWindowThatCannotBeFittedScrollsItsContent) {
    jov::test::RecordingDesktop desktop;
    desktop.available = QRect(0, 0, 400, 300);
    const jov::ControlTable fields(table.begin(), table.begin() + 4);
    for (const QSize client : {QSize(900, 200), QSize(300, 700), QSize(900, 700)}) {
        SCOPED_TRACE(testing::Message() << client.width() << "x" << client.height());
        jov::TaskWindow window(QStringLiteral("w"), nullptr);
        jov::buildControls(*window.content(), fields);
        window.setClientSize(client, true);
        window.show();
        QCoreApplication::processEvents();
        auto* scroll = window.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, client.width() > 400);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, client.height() > 300);
        EXPECT_EQ(window.clientSize(), client);
        EXPECT_LE(window.width(), 400);
        EXPECT_LE(window.height(), 300);
        window.setClientSize({300, 200}, true);
        EXPECT_EQ(window.size(), QSize(300, 200)) << "a window that fits has its content's size";
    }
    // Buttons of a screen's height: a bar of them would leave the fields no room.
    desktop.available = QRect(0, 0, 300, 120);
    TableWindow tall(table, 3.0);
    tall.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tall.bar()->isVisible());
    EXPECT_EQ(tall.child("Btn_go")->parentWidget(), tall.content());
    EXPECT_GT(tall.scroll()->verticalScrollBar()->maximum(), 0);
    tall.allowClose();
}

// A window laid out before it had a frame: once the window system gives the frame, the window is
// laid out again within the screen, its frame inside the available area.
TEST(ControlLayout, AWindowIsLaidOutAgainWhenItsFrameTurnsOutTooLarge) {
    struct Window : jov::TaskWindow {
        Window() : jov::TaskWindow(QStringLiteral("w"), nullptr) { jov::buildControls(*content(), table); }
        void applyLayout() override {
            ++layouts;
            setClientSize(fittedClientSize({400, 300}), true);
        }
        int layouts = 0;
    };
    jov::test::RecordingDesktop desktop;
    desktop.available = QRect(0, 0, 400, 300);
    Window window;
    window.applyLayout();
    window.placeAt(0, 0);
    ASSERT_EQ(window.geometry(), QRect(0, 0, 400, 300)) << "no frame yet";
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.layouts, 2);
    EXPECT_TRUE(desktop.available.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_LT(window.width(), 400);
    window.allowClose();
}

} // namespace
