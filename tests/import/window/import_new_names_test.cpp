// What the import window shows under its summary: the authors and subjects a run will add, each with
// its rows, a new spelling of a name of the file marked with that name, "Use the existing name", and
// the run that then adds no second spelling; and the rows that repeat a line of the file or another
// row. On our schema's file, on one made by hand and on one with no index beyond its keys.
#include "tests/common/window_fixture.h"

#include "app/import_name_rules.h"

#include "dbui/db_grid.h"
#include "import/import_prediction.h"
#include "import/import_statements.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

using namespace jov::test;
namespace imp = jov::import;

namespace {

const std::string title = "Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title|\r\n";

enum class Shape { Schema, HandMade, KeysOnly };

std::string shapeName(const ::testing::TestParamInfo<Shape>& info) {
    switch (info.param) {
    case Shape::Schema:
        return "Schema";
    case Shape::HandMade:
        return "HandMade";
    default:
        return "KeysOnly";
    }
}

// The index below issues 61 and 62: author 40 "Maurice Gaskell" with 27 lines of issues 34 to 60, and a
// line of issue 60 by author 41 on page 3.
const char* const fill = R"(
insert into authors (pk_authors, author_name, notes) values (40, 'Maurice Gaskell', null), (41, 'John Smith', null);
insert into subjects (pk_subjects, subject, notes) values (7, 'Lathe work', null), (8, 'Clocks', null);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 27)
insert into jov_idx (line, issue, year, month, page, cod_author, cod_subject, key_word, article_title)
    select i, 33 + i, 2019, 'May', i, 40, 7, 'lathe', 'Article ' || i from n;
insert into jov_idx (line, issue, year, month, page, cod_author, cod_subject, key_word, article_title)
    values (28, 60, 2019, 'June', 3, 41, 8, 'clock', 'Known title');
)";

class NewNamesTest : public ImportWindowTest, public ::testing::WithParamInterface<Shape> {
protected:
    void makeDatabase() override {
        if (GetParam() == Shape::Schema) {
            ImportWindowTest::makeDatabase();
            execSql(db(), "delete from jov_idx; delete from authors; delete from subjects;");
        } else if (GetParam() == Shape::HandMade) {
            execSql(db(), R"(
create table authors (pk_authors integer primary key, author_name varchar(80), notes memo);
create table subjects (pk_subjects INTEGER PRIMARY KEY, subject nvarchar(200), notes blob);
create table jov_idx (pk_jov_idx integer primary key, line int, issue numeric, year smallint, month char(20),
    page bigint, cod_author int, cod_subject int, key_word text, article_title text, notes text);
create view v_jov_idx as select j.line, j.issue, a.author_name, s.subject from jov_idx j
    join authors a on a.pk_authors = j.cod_author join subjects s on s.pk_subjects = j.cod_subject;
create table csv_index (issue text, line text);
)");
        } else {
            execSql(db(), R"(
create table authors (pk_authors integer primary key, author_name text, notes text);
create table subjects (pk_subjects integer primary key, subject text, notes text);
create table jov_idx (pk_jov_idx integer primary key, line integer, issue integer, year integer, month text,
    page integer, cod_author integer, cod_subject integer, key_word text, article_title text, notes text);
create view v_jov_idx as select j.line, j.issue, a.author_name, s.subject from jov_idx j
    join authors a on a.pk_authors = j.cod_author join subjects s on s.pk_subjects = j.cod_subject;
create table csv_index (line integer);
)");
        }
        execSql(db(), fill);
    }
    void SetUp() override {
        ImportWindowTest::SetUp();
        win->setNameMatcher(jov::importNameRules());
        showWith(fixture("import_new_names.xls"));
        ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
        ASSERT_EQ(win->E_jov_last_issue->text(), "60");
    }

    // The list as the user reads it: each row's three cells, joined by " | ".
    std::vector<std::string> names() const {
        std::vector<std::string> rows;
        const QAbstractItemModel* m = win->LV_new_names->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows.push_back((m->index(r, 0).data().toString() + " | " + m->index(r, 1).data().toString() + " | " +
                            m->index(r, 2).data().toString())
                               .toStdString());
        return rows;
    }
    void choose(int row) {
        win->LV_new_names->setFocus();
        win->LV_new_names->setCurrentIndex(win->LV_new_names->model()->index(row, 0));
    }
    std::string summary() const { return win->L_run_summary->text().toStdString(); }
    QVariant cell(int row, int role) const {
        auto* model = win->DBG_jov_idx_import->model();
        return model->data(model->index(row, 0), role);
    }
};

const std::string gaskelMark = "\"Maurice Gaskel\" \xE2\x80\x94 looks like \"Maurice Gaskell\" (key 40, 27 lines)";

TEST_P(NewNamesTest, TheListHoldsEveryNewNameWithItsRowsAndMarksANewSpellingOfAnOldOne) {
    EXPECT_EQ(summary(), "The run will add 5 index lines for issues 61 to 62, 3 new authors and 1 new subject.");
    EXPECT_EQ(names(), (std::vector<std::string>{"Author | 3 | " + gaskelMark, "Author | 1 | Peter Quill",
                                                 "Author | 1 | Ann Lorne", "Subject | 2 | Lathes"}));
    const QAbstractItemModel* m = win->LV_new_names->model();
    EXPECT_TRUE(m->index(0, 2).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(m->index(1, 2).data(Qt::FontRole).value<QFont>().bold());
    const QString hint = m->index(0, 2).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(hint.contains("perhaps the same author as \"Maurice Gaskell\"")) << hint.toStdString();

    // "Use the existing name" is offered for a marked name alone.
    EXPECT_FALSE(win->Btn_use_existing_name->isEnabled());
    choose(1);
    EXPECT_FALSE(win->Btn_use_existing_name->isEnabled());
    choose(0);
    EXPECT_TRUE(win->Btn_use_existing_name->isEnabled());

    // Without the rules, nothing is marked; the names are listed all the same.
    hideWindow();
    win->setNameMatcher({});
    showWith(fixture("import_new_names.xls"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Author | 3 | Maurice Gaskel", "Author | 1 | Peter Quill",
                                                 "Author | 1 | Ann Lorne", "Subject | 2 | Lathes"}));
}

TEST_P(NewNamesTest, UseTheExistingNameAndTheRunAddsNoSecondSpelling) {
    choose(0);
    QTest::mouseClick(win->Btn_use_existing_name, Qt::LeftButton);
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(win->L_message->text().toStdString(),
              "\"Maurice Gaskel\" is now \"Maurice Gaskell\" in 3 rows of the preview.");
    for (int row : {0, 2, 4})
        EXPECT_EQ(std::string(win->SdfDS_import.text(row, imp::Author)), "Maurice Gaskell") << row;
    EXPECT_EQ(std::string(win->SdfDS_import.text(1, imp::Author)), "Peter Quill");
    EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")).find("Gaskell"), std::string::npos)
        << "the intermediate file is not written";
    // The summary and the list follow at once.
    EXPECT_EQ(summary(), "The run will add 5 index lines for issues 61 to 62, 2 new authors and 1 new subject.");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"Author | 1 | Peter Quill", "Author | 1 | Ann Lorne", "Subject | 2 | Lathes"}));
    EXPECT_FALSE(win->Btn_use_existing_name->isEnabled());

    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(win->L_message->text().toStdString(), "Added 5 index lines for issues 61 to 62, 2 authors, 1 subject.");
    EXPECT_EQ(win->E_jov_last_issue->text(), "62");
    EXPECT_EQ(scalarText(db(), "select count(*) from authors where author_name like 'Maurice%'"), "1");
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx where cod_author = 40"), "30");
    EXPECT_EQ(column(db(), "select author_name from authors where pk_authors > 41 order by pk_authors"),
              (std::vector<std::string>{"Peter Quill", "Ann Lorne"}));
}

// By the keyboard alone: Tab from "Start &Import" into the list, the arrows to a marked name, Tab
// to its button and Space, or Alt+E from anywhere.
TEST_P(NewNamesTest, TheListAndItsButtonByTheKeyboard) {
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
    };
    win->Btn_analyze->setFocus();
    key(Qt::Key_Tab); // "&Undo last import" is not offered: passed over
    ASSERT_EQ(QApplication::focusWidget(), win->LV_new_names);
    key(Qt::Key_Down);
    EXPECT_EQ(win->LV_new_names->currentIndex().row(), 1);
    EXPECT_FALSE(win->Btn_use_existing_name->isEnabled());
    key(Qt::Key_Up);
    EXPECT_EQ(win->LV_new_names->currentIndex().row(), 0);
    ASSERT_TRUE(win->Btn_use_existing_name->isEnabled());
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), win->Btn_use_existing_name);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), win->Btn_Close) << "the last stop";

    win->LV_new_names->setFocus();
    key(Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(win->L_message->text().toStdString(),
                 std::string("\"Maurice Gaskel\" is now \"Maurice Gaskell\" in 3 rows of the preview."));
}

// A name edited by hand in the preview into the file's spelling loses its mark as "Use the existing
// name" would; an edit into a new spelling gains one.
TEST_P(NewNamesTest, TheMarksFollowAnEditOfThePreview) {
    win->SdfDS_import.setRecNo(1);
    win->SdfDS_import.edit();
    win->SdfDS_import.setText(imp::Author, "Peter Quil");
    win->SdfDS_import.post();
    win->SdfDS_import.setRecNo(3);
    win->SdfDS_import.edit();
    win->SdfDS_import.setText(imp::Author, "John Smit");
    win->SdfDS_import.post();
    win->refreshSummary();
    EXPECT_EQ(names(), (std::vector<std::string>{
                           "Author | 3 | " + gaskelMark,
                           "Author | 1 | \"John Smit\" \xE2\x80\x94 looks like \"John Smith\" (key 41, 1 line)",
                           "Author | 1 | Peter Quil", "Subject | 2 | Lathes"}));
}

// Rows that repeat a line of the file or an earlier row, by issue, page and title: marked by their
// background under a text legible on it, with a hint that names what they repeat. They are marks
// only: the run still stages them.
TEST_P(NewNamesTest, ARowThatRepeatsALineOrAnEarlierRowIsMarked) {
    previewText(title + "1|61|2020|||Clocks|Ann Lorne||Same title|\r\n"
                        "2|61|2020||4|Clocks|Ann Lorne||Same title|\r\n"
                        "3|61|2020||4.0|Clocks|Ann Lorne||\"  Same title\"|\r\n"
                        "4|61|2020||5|Clocks|Ann Lorne||Same title|\r\n"
                        "5|60|2019||3|Clocks|John Smith||Known title|\r\n"
                        "6|60|2019||3|Clocks|John Smith||Other title|\r\n"
                        "7|62|2020||4|Clocks|Ann Lorne|||\r\n"
                        "8|62|2020||4|Clocks|Ann Lorne|||\r\n"
                        "9|61|2020||4|Clocks|Ann Lorne||Same title|\r\n");
    win->refreshSummary();
    const imp::Prediction& p = win->prediction();
    struct Expected {
        int row;
        const char* hint; // what the hint ends with; empty: no mark
    };
    const Expected expected[] = {
        {0, ""},
        {1, ""},
        {2, "It repeats row 2 of the workbook: the same issue, page and title."},
        {3, ""},
        {4, "It repeats a line that the index holds already (Line 28): the same issue, page and title."},
        {5, ""},
        {6, ""},
        {7, ""},                                                                  // no title: nothing to compare
        {8, "It repeats row 2 of the workbook: the same issue, page and title."}, // the first with them
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(imp::repeatsAnother(p, e.row), *e.hint != 0);
        const QString hint = cell(e.row, Qt::ToolTipRole).toString();
        const QColor background = cell(e.row, Qt::BackgroundRole).value<QColor>();
        if (*e.hint) {
            EXPECT_TRUE(hint.endsWith(QString::fromUtf8(e.hint))) << hint.toStdString();
            ASSERT_TRUE(background.isValid());
            const QColor text = cell(e.row, Qt::ForegroundRole).value<QColor>();
            ASSERT_TRUE(text.isValid()) << "a background comes with its text";
            EXPECT_LT(text.lightnessF(), 0.4);
            EXPECT_GT(background.lightnessF(), 0.8);
        } else {
            EXPECT_FALSE(background.isValid());
        }
    }
    EXPECT_EQ(p.rows[4], imp::RowOutcome::Skipped) << "of an issue up to 60, and marked besides";
    EXPECT_EQ(p.lines, 7) << "the repeats still give their lines";
}

INSTANTIATE_TEST_SUITE_P(Files, NewNamesTest, ::testing::Values(Shape::Schema, Shape::HandMade, Shape::KeysOnly),
                         shapeName);

} // namespace
