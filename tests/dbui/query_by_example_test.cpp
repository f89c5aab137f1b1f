#include "dbui/db_edit.h"
#include "dbui/db_memo.h"
#include "dbui/query_by_example.h"
#include "shell/control_layout.h"
#include "tests/dbui/dbui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace jov::test {
namespace {

// A window of two data-bound controls over the hand-made authors table, each with the criteria
// control that takes its place: an edit whose criterion is one line high, and a memo whose
// criterion takes its height.
class QueryByExampleTest : public DbuiTest {
protected:
    void SetUp() override {
        DbuiTest::SetUp();
        authors = table("Sqlite3DS_authors", "authors");
        authors->open();
        source = new DataSource(authors.get(), &window);
        name = new DBEdit(&window);
        name->setDataSource(source);
        name->setDataField("author_name");
        name->setGeometry(90, 10, 300, 21);
        notes = new DBMemo(&window);
        notes->setDataSource(source);
        notes->setDataField("notes");
        notes->setGeometry(90, 40, 400, 80);
        nameCriterion = new QLineEdit(&window);
        notesCriterion = new QPlainTextEdit(&window);
        nameCriterion->hide();
        notesCriterion->hide();
        qbe = QueryByExample({{name, nameCriterion, false}, {notes, notesCriterion, true}});
        window.resize(520, 140);
        window.show();
    }
    void TearDown() override { authors.reset(); }

    // Each pair shows one of its controls: the criteria ones, or the data-bound ones.
    void expectShown(bool criteria) {
        for (const auto& p : qbe.pairs()) {
            EXPECT_EQ(p.criteria->isVisible(), criteria) << p.criteria->metaObject()->className();
            EXPECT_EQ(p.dataBound->isVisible(), !criteria) << p.dataBound->metaObject()->className();
        }
        EXPECT_EQ(qbe.enteringCriteria(), criteria);
    }

    QWidget window;
    std::unique_ptr<TableDataset> authors;
    DataSource* source;
    DBEdit* name;
    DBMemo* notes;
    QLineEdit* nameCriterion;
    QPlainTextEdit* notesCriterion;
    QueryByExample qbe;
};

TEST_F(QueryByExampleTest, EnterPlacesEmptyCriteriaWhereTheDataBoundControlsStood) {
    expectShown(false);
    nameCriterion->setText("left from before");
    notesCriterion->setPlainText("old\ncriterion");
    qbe.enter();
    expectShown(true);
    EXPECT_EQ(nameCriterion->text(), "");
    EXPECT_EQ(notesCriterion->toPlainText(), "");
    EXPECT_EQ(nameCriterion->geometry(), QRect(90, 10, 300, 28));  // the criteria height
    EXPECT_EQ(notesCriterion->geometry(), QRect(90, 40, 400, 80)); // the memo's own height
    // The data-bound controls still show the row; entering criteria writes nothing to it.
    EXPECT_EQ(name->text(), "Ada Lane");
    EXPECT_EQ(authors->state(), DatasetState::Browse);

    // Another criteria height, set with the pairs.
    QueryByExample tall({{name, nameCriterion, false}}, 40);
    tall.leave();
    tall.enter();
    EXPECT_EQ(nameCriterion->geometry(), QRect(90, 10, 300, 40));
}

TEST_F(QueryByExampleTest, LeaveShowsTheRowsAndShowCriteriaBringsBackWhatWasTyped) {
    qbe.enter();
    QTest::keyClicks(nameCriterion, "Lane");
    QTest::keyClicks(notesCriterion, "fir");
    qbe.leave();
    expectShown(false);
    EXPECT_EQ(name->text(), "Ada Lane");
    EXPECT_EQ(notes->text(), "first");

    // After a query that found nothing or failed, the criteria come back as the user typed them.
    qbe.showCriteria();
    expectShown(true);
    EXPECT_EQ(QueryByExample::text(nameCriterion), "Lane");
    EXPECT_EQ(QueryByExample::text(notesCriterion), "fir");
    EXPECT_EQ(nameCriterion->geometry(), QRect(90, 10, 300, 28));

    // A new entry starts from empty criteria.
    qbe.leave();
    qbe.enter();
    EXPECT_EQ(QueryByExample::text(nameCriterion), "");
    EXPECT_EQ(QueryByExample::text(notesCriterion), "");
}

// At a larger font the window's controls grow: the criteria height grows with them, and a window
// laid out again puts its criteria over the data-bound controls' new places in either mode.
TEST_F(QueryByExampleTest, TheCriteriaHeightGrowsWithTheFont) {
    QFont large = window.font();
    large.setPointSizeF(large.pointSizeF() * 2);
    window.setFont(large);
    const Scale scale = Scale::of(*nameCriterion);
    ASSERT_GT(scale.factor(), 1.5);
    qbe.enter();
    EXPECT_EQ(nameCriterion->geometry(), QRect(90, 10, 300, scale(28)));

    name->setGeometry(scale(QRect(90, 10, 300, 21)));
    notes->setGeometry(scale(QRect(90, 40, 400, 80)));
    qbe.place();
    EXPECT_EQ(nameCriterion->geometry(), QRect(scale(90), scale(10), scale(300), scale(28)));
    EXPECT_EQ(notesCriterion->geometry(), notes->geometry());
    expectShown(true);
    qbe.leave();
    qbe.place();
    expectShown(false);
}

// A criterion is read as typed or pasted: a no-break space or a line separator from a published
// title stays what it is, so that the title can be found; each line break of a memo is a LF.
TEST_F(QueryByExampleTest, TheTextOfACriterionIsExactlyWhatWasTyped) {
    const QString nbsp(QChar(0x00A0)), ls(QChar(0x2028));
    qbe.enter();
    struct Case {
        const char* what;
        QString given; // pasted into the memo criterion
        QString read;
    };
    const Case cases[] = {
        {"a no-break space", "Steam" + nbsp + "engines", "Steam" + nbsp + "engines"},
        {"a line separator", "one" + ls + "two", "one" + ls + "two"},
        {"line breaks of every kind", "a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"blanks at either end", "  gears ", "  gears "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notesCriterion->clear();
        notesCriterion->insertPlainText(c.given);
        EXPECT_EQ(QueryByExample::text(notesCriterion), c.read);
        nameCriterion->clear();
        nameCriterion->insert(c.given);
        if (!c.given.contains(QLatin1Char('\r')) && !c.given.contains(QLatin1Char('\n'))) {
            EXPECT_EQ(QueryByExample::text(nameCriterion), c.given);
        }
    }
    QLabel notACriterion(QStringLiteral("label"));
    EXPECT_EQ(QueryByExample::text(&notACriterion), "");
}

} // namespace
} // namespace jov::test
