// The one layout function: places exact at the design font, scaled at a larger one, captions that
// still do not fit grown with their neighbours moved, and a window larger than the screen scrolling.
#include "dbui/control_builder.h"
#include "dbui/db_lookup_combo_box.h"
#include "shell/control_layout.h"
#include "shell/task_window.h"
#include "tests/common/recording_desktop.h"

#include <QAbstractListModel>
#include <QCoreApplication>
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

TEST(ControlLayout, AWindowLargerThanTheScreenScrollsItsContent) {
    jov::test::RecordingDesktop desktop;
    desktop.available = QRect(0, 0, 400, 300);
    jov::TaskWindow window(QStringLiteral("w"), nullptr);
    jov::buildControls(*window.content(), table);
    window.setClientSize({900, 700}, true);
    window.show();
    EXPECT_LE(window.width(), 400);
    EXPECT_LE(window.height(), 300);
    EXPECT_EQ(window.clientSize(), QSize(900, 700));
    auto* scroll = window.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    window.setClientSize({300, 200}, true);
    EXPECT_EQ(window.size(), QSize(300, 200)) << "a window that fits has its content's size";
}

// Content too wide for the screen but not too high scrolls across only: the window is higher by the
// scroll bar, where the screen has the room; and the same the other way round.
TEST(ControlLayout, AScrollBarInOneDirectionTakesNoRoomFromTheOther) {
    jov::test::RecordingDesktop desktop;
    desktop.available = QRect(0, 0, 400, 300);
    for (const QSize client : {QSize(900, 200), QSize(300, 700)}) {
        SCOPED_TRACE(testing::Message() << client.width() << "x" << client.height());
        jov::TaskWindow window(QStringLiteral("w"), nullptr);
        jov::buildControls(*window.content(), table);
        window.setClientSize(client, true);
        window.show();
        QCoreApplication::processEvents();
        auto* scroll = window.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        const bool wide = client.width() > 400;
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, wide);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, !wide);
        EXPECT_EQ(window.clientSize(), client);
        EXPECT_LE(window.width(), 400);
        EXPECT_LE(window.height(), 300);
    }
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
