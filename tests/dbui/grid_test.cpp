#include "db/schema.h"
#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_navigator.h"
#include "tests/dbui/dbui_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace jov::test {
namespace {

using GridTest = DbuiTest;

std::vector<DBGridColumn> indexColumns() {
    return {{"issue", "", 45, Qt::AlignRight | Qt::AlignVCenter},
            {"ARTICLE_TITLE", "Title", 200, Qt::AlignLeft | Qt::AlignVCenter},
            {"notes", "", 120, Qt::AlignLeft | Qt::AlignVCenter}};
}

// A grid with the index columns over src, shown.
void showGrid(DBGrid& grid, DataSource& src) {
    grid.setColumns(indexColumns());
    bind(grid, src);
}

TEST_F(GridTest, ShowsOneRowPerDatasetRowInItsColumns) {
    auto ds = table("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBGrid grid;
    showGrid(grid, src);
    auto* m = grid.model();
    EXPECT_EQ(m->rowCount(), 0); // closed: nothing

    ds->open();
    ASSERT_EQ(m->rowCount(), 4);
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "issue");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Title");
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 45);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 200);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(2), 120);
    EXPECT_EQ(m->data(m->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(m->data(m->index(2, 1), Qt::DisplayRole).toString(), "Gears");
    EXPECT_EQ(m->data(m->index(1, 2), Qt::DisplayRole).toString(), "");
    EXPECT_EQ(m->data(m->index(3, 0), Qt::DisplayRole).toString(), "103");

    ds->close();
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(m->columnCount(), 3); // the headings stay

    // Without columns of its own the grid shows every field.
    DBGrid all;
    ds->open();
    all.setDataSource(&src);
    EXPECT_EQ(all.model()->columnCount(), 6);
    EXPECT_EQ(all.model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "notes");
}

// A cell is given the beginning of its text, and its tooltip a longer beginning, each with "…" when
// the text goes on, so that a view never lays out millions of characters for a cell 120 pixels
// wide. The editor of a cell gets the text whole.
TEST_F(GridTest, ACellShowsTheBeginningOfALongText) {
    const QString euro(QChar(0x20AC)), clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // 3 and 4 bytes of UTF-8
    const qsizetype cell = DBGridModel::cellTextLimit, tip = DBGridModel::toolTipLimit;
    struct Case {
        const char* what;
        QString notes;
        QString display, toolTip;
    };
    const QString many = QString(10'000'000, QLatin1Char('x'));
    const Case cases[] = {
        {"short", "n1", "n1", "n1"},
        {"as long as a cell shows", QString(cell, QLatin1Char('a')), QString(cell, QLatin1Char('a')),
         QString(cell, QLatin1Char('a'))},
        {"one more", QString(cell + 1, QLatin1Char('a')), QString(cell, QLatin1Char('a')) + QChar(0x2026),
         QString(cell + 1, QLatin1Char('a'))},
        {"ten million characters", many, many.left(cell) + QChar(0x2026), many.left(tip) + QChar(0x2026)},
        {"characters of several bytes", euro.repeated(tip + 5), euro.repeated(cell) + QChar(0x2026),
         euro.repeated(tip) + QChar(0x2026)},
        {"a pair of surrogates not cut", "a" + clef.repeated(cell), "a" + clef.repeated(cell / 2 - 1) + QChar(0x2026),
         "a" + clef.repeated(cell)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execSql(file(), "update jov_idx set notes = '" + c.notes.toStdString() + "' where pk_jov_idx = 10");
        auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
        DataSource src(ds.get());
        DBGrid grid;
        showGrid(grid, src);
        const QModelIndex notes = grid.model()->index(0, 2);
        EXPECT_TRUE(notes.data(Qt::DisplayRole).toString() == c.display);
        EXPECT_TRUE(notes.data(Qt::ToolTipRole).toString() == c.toolTip);
        EXPECT_TRUE(notes.data(Qt::EditRole).toString() == c.notes);
        grid.grab();
    }
    // An empty cell has no tooltip.
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBGrid grid;
    showGrid(grid, src);
    EXPECT_FALSE(grid.model()->index(1, 2).data(Qt::ToolTipRole).isValid());
}
TEST_F(GridTest, GridAndEditShareTheCurrentRow) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBGrid grid;
    DBEdit edit;
    DBNavigator nav;
    showGrid(grid, src);
    bind(edit, src, "article_title");
    nav.setDataSource(&src);
    grid.resize(400, 200);
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // A click in the grid moves the dataset, and the edit shows that row.
    QRect cell = grid.visualRect(grid.model()->index(2, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(edit.text(), "Gears");

    // The navigator moves the dataset, and the grid follows.
    QTest::mouseClick(nav.button(DBNavigator::Next), Qt::LeftButton);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(edit.text(), "Clocks");

    // Typing in the edit shows in the grid's row at once.
    edit.end(false);
    QTest::keyClicks(&edit, "!");
    EXPECT_EQ(grid.model()->data(grid.model()->index(3, 1), Qt::DisplayRole).toString(), "Clocks!");

    // Leaving the row in the grid posts the edit.
    cell = grid.visualRect(grid.model()->index(0, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->recNo(), 0);
    EXPECT_EQ(text(ds->value(3, ds->fieldIndex("article_title"))), "Clocks!");
    EXPECT_EQ(ds->pendingCount(), 1u);
}

TEST_F(GridTest, AnEditableGridEditsAndAReadOnlyOneDoesNot) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBGrid grid;
    DBEdit edit;
    showGrid(grid, src);
    bind(edit, src, "article_title");

    auto* m = grid.model();
    EXPECT_TRUE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->setData(m->index(1, 1), QString("Lathes and mills"), Qt::EditRole));
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(edit.text(), "Lathes and mills");
    ds->post();

    grid.setReadOnly(true);
    EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(1, 1), QString("no"), Qt::EditRole));
    grid.setCurrentIndex(m->index(1, 1));
    QTest::keyClicks(grid.viewport(), "typed");
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(edit.text(), "Lathes and mills");
}

// Tab in a read-only grid goes on to the next control: the grid is one stop of the window's Tab
// chain, its arrows move within it. An editable grid keeps Tab for going from cell to cell.
TEST_F(GridTest, TabLeavesAReadOnlyGridAndGoesFromCellToCellInAnEditableOne) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    QWidget window;
    auto* grid = new DBGrid(&window);
    auto* after = new QPushButton(QStringLiteral("Close"), &window);
    after->move(0, 200);
    grid->setColumns(indexColumns());
    grid->setDataSource(&src);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly);
        grid->setReadOnly(readOnly);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Tab);
        if (readOnly) {
            EXPECT_EQ(QApplication::focusWidget(), after);
            EXPECT_EQ(grid->currentIndex().column(), 0);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), grid);
            EXPECT_EQ(grid->currentIndex().column(), 1);
        }
    }
}

TEST_F(GridTest, InsertAndDeleteShowInTheGrid) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBGrid grid;
    showGrid(grid, src);
    ds->setRecNo(1);
    ds->insert();
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), ds->recNo());
    ds->setFieldValue("article_title", std::string("Boilers"));
    EXPECT_EQ(grid.model()->data(grid.model()->index(ds->recNo(), 1), Qt::DisplayRole).toString(), "Boilers");
    ds->cancel();
    EXPECT_EQ(grid.model()->rowCount(), 4);
    ds->remove();
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.currentIndex().row(), ds->recNo());
}

} // namespace
} // namespace jov::test

namespace jov::test {
namespace {

// The query window's arrangement over a file that the program's own schema made: the view's rows
// in a read-only grid, a navigator with six buttons, and the count in an edit.
TEST(QueryArrangement, OverTheIndexView) {
    TempWorkdir dir;
    RecordingDesktop desktop;
    createIndexDatabase(dir.file("JOV_idx.db"));
    execSql(dir.file("JOV_idx.db"), "insert into authors values (1, 'Ada Lane', null);"
                                    "insert into subjects values (7, 'Tools', null);"
                                    "insert into jov_idx (line, issue, year, month, page, cod_author, cod_subject, "
                                    "article_title) values (2, 30, 1990, 'May', 4, 1, 7, 'Files'),"
                                    "(1, 29, 1990, 'April', 9, 1, null, 'Saws');");
    TableDataset rows("Sqlite3DS_v_jov_idx"), count("Sqlite3DS_v_jov_idx_count");
    for (auto* ds : {&rows, &count}) {
        ds->setFileName(dir.file("JOV_idx.db"));
        ds->setTableName("v_jov_idx");
    }
    rows.setSql("select * from v_jov_idx order by line");
    count.setSql("select count(*) as linhas from v_jov_idx");
    DataSource rowsSrc(&rows), countSrc(&count);
    DBGrid grid;
    grid.setReadOnly(true);
    grid.setColumns({{"issue", "issue", 45}, {"author_name", "author_name", 200}, {"subject", "subject", 200}});
    grid.setDataSource(&rowsSrc);
    DBNavigator nav;
    nav.setDataSource(&rowsSrc);
    nav.setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last |
                          DBNavigator::Cancel | DBNavigator::Refresh);
    DBEdit found;
    bind(found, countSrc, "linhas");
    grid.show();
    nav.show();

    rows.open();
    count.open();
    EXPECT_EQ(found.text(), "2");
    auto* m = grid.model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), "29");
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), ""); // the left join's null
    EXPECT_EQ(m->data(m->index(1, 2), Qt::DisplayRole).toString(), "Tools");
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(nav.button(DBNavigator::Next)->isEnabled());
    EXPECT_FALSE(nav.button(DBNavigator::Insert)->isVisible());

    QTest::mouseClick(nav.button(DBNavigator::Last), Qt::LeftButton);
    EXPECT_EQ(grid.currentIndex().row(), 1);

    rows.close();
    count.close();
    EXPECT_EQ(found.text(), "");
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_FALSE(nav.button(DBNavigator::First)->isEnabled());
    EXPECT_FALSE(nav.button(DBNavigator::Refresh)->isEnabled());
}

} // namespace
} // namespace jov::test

namespace jov::test {
namespace {

// A window's datasets are members, destroyed before the data sources and controls that Qt deletes
// as the window's children: the controls must then show nothing and touch nothing.
TEST_F(GridTest, ADatasetDestroyedBeforeItsControlsLeavesThemEmpty) {
    auto window = std::make_unique<QWidget>();
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    auto* src = new DataSource(ds.get(), window.get());
    auto* grid = new DBGrid(window.get());
    auto* edit = new DBEdit(window.get());
    auto* nav = new DBNavigator(window.get());
    grid->setDataSource(src);
    bind(*edit, *src, "article_title");
    nav->setDataSource(src);
    window->show();
    QApplication::processEvents();
    ASSERT_EQ(edit->text(), "Steam engines");

    ds.reset();
    EXPECT_EQ(src->dataset(), nullptr);
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(nav->button(DBNavigator::Next)->isEnabled());
    grid->repaint();
    QTest::keyClicks(edit, "typed");
    window.reset();
    EXPECT_TRUE(desktop.errors.isEmpty());
}

} // namespace
} // namespace jov::test

namespace jov::test {
namespace {

// A row inserted after "Lathes" and left as it is goes again when the user picks another row in
// the grid: the rows below it move up by one, and the row the user meant must still be the one
// that becomes current or takes the typing. A modified insert is posted instead and moves nothing.
TEST_F(GridTest, AfterAnInsertTheRowTheUserPickedIsTheOneThatActs) {
    struct Case {
        const char* what;
        bool typeIntoInsert; // the new row holds a title before the user moves
        int gridRow;         // the row of the grid the user acts on, counting the inserted row
        const char* typed;   // typed into that row's title cell; null for a click only
        const char* currentTitle;
        int rowCount;
    };
    const Case cases[] = {
        {"a click below the new row", false, 3, nullptr, "Gears", 4},
        {"a click on the last row", false, 4, nullptr, "Clocks", 4},
        {"a click above the new row", false, 0, nullptr, "Steam engines", 4},
        {"a click on the row just above the new row", false, 1, nullptr, "Lathes", 4},
        {"a cell edited below the new row", false, 3, "Gear trains", "Gear trains", 4},
        {"a cell edited on the last row", false, 4, "Clock work", "Clock work", 4},
        {"a click below a new row that holds a title", true, 3, nullptr, "Gears", 5},
        {"a cell edited below a new row that holds a title", true, 3, "Gear trains", "Gear trains", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
        DataSource src(ds.get());
        DBGrid grid;
        showGrid(grid, src);
        grid.resize(500, 300);
        ds->setRecNo(1);
        ds->insert();
        if (c.typeIntoInsert)
            ds->setFieldValue("article_title", std::string("Boilers"));
        ASSERT_EQ(grid.model()->rowCount(), 5);
        const QString meant = grid.model()->data(grid.model()->index(c.gridRow, 1), Qt::DisplayRole).toString();

        if (!c.typed) {
            QRect cell = grid.visualRect(grid.model()->index(c.gridRow, 1));
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            EXPECT_TRUE(grid.model()->setData(grid.model()->index(c.gridRow, 1), QString(c.typed), Qt::EditRole));
        }

        EXPECT_EQ(errors(), "");
        desktop.errors.clear();
        EXPECT_EQ(ds->recordCount(), c.rowCount);
        ASSERT_GE(ds->recNo(), 0);
        EXPECT_EQ(text(ds->fieldValue("article_title")), c.currentTitle);
        EXPECT_EQ(grid.currentIndex().row(), ds->recNo());
        // The row shown selected is the current row too.
        QList<int> selected;
        for (const QModelIndex& i : grid.selectionModel()->selectedRows())
            selected << i.row();
        EXPECT_EQ(selected, QList<int>{ds->recNo()});
        if (c.typed) {
            // The typing went into the row it was typed in, and only there.
            EXPECT_EQ(ds->state(), DatasetState::Edit);
            ds->post();
            int changed = 0;
            for (int r = 0; r < ds->recordCount(); ++r)
                if (text(ds->value(r, ds->fieldIndex("article_title"))) == c.typed)
                    ++changed;
            EXPECT_EQ(changed, 1);
            for (int r = 0; r < ds->recordCount(); ++r)
                EXPECT_NE(text(ds->value(r, ds->fieldIndex("article_title"))), meant.toStdString()) << r;
        } else {
            EXPECT_EQ(ds->state(), DatasetState::Browse);
            EXPECT_EQ(text(ds->fieldValue("article_title")), meant.toStdString());
        }
    }
}

} // namespace
} // namespace jov::test

namespace jov::test {
namespace {

// Rows are as high as the grid's font needs, whenever the font is set: a window applies the
// user's font when it is shown, long after its grid was made.
TEST_F(GridTest, RowsTakeTheHeightOfTheFontSetLater) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    QWidget window;
    auto* grid = new DBGrid(&window);
    showGrid(*grid, src);
    window.resize(500, 400);
    grid->resize(500, 400);
    window.show();
    struct Case {
        const char* what;
        std::function<void(const QFont&)> apply;
        int pointSize;
    };
    const Case cases[] = {
        {"the window's font, larger", [&](const QFont& f) { window.setFont(f); }, 20},
        {"the window's font, smaller", [&](const QFont& f) { window.setFont(f); }, 8},
        {"the grid's own font", [&](const QFont& f) { grid->setFont(f); }, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFont font(QStringLiteral("DejaVu Sans"), c.pointSize);
        c.apply(font);
        const int needed = QFontMetrics(font).height();
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            EXPECT_GE(grid->rowHeight(row), needed) << row;
            EXPECT_LE(grid->rowHeight(row), needed + 12) << row;
        }
        QApplication::processEvents();
        EXPECT_GE(grid->horizontalHeader()->height(), needed); // the titles are not cut either
        // The rows of a dataset opened afterwards, too.
        ds->close();
        ds->open();
        EXPECT_GE(grid->rowHeight(3), needed);
        EXPECT_LE(grid->rowHeight(3), needed + 12);
    }
}

} // namespace
} // namespace jov::test
