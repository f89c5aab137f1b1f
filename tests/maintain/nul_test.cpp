// A NUL character (code 0) in the maintenance windows: a criterion that holds one is refused before
// any statement is built, and a text pasted into a field with one is refused at the post, each
// naming the field, with nothing written to the file.

#include "tests/common/window_fixture.h"

#include "db/nul_character.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace jov::test {
namespace {

// Six characters: S, m, i, the NUL, t, h. The same text goes into the number controls, where it is
// no whole number either, so the tests also show that the NUL is what gets reported there.
const QString withNul = QStringLiteral("Smi") + QChar(0) + QStringLiteral("th");

// Finds windows, datasets and buttons by name, so that one loop over a table of cases can drive
// all three windows. Each test runs once for either value of the Bool parameter.
class NulTest : public MaintainOnBothFiles {
protected:
    // Any name other than the first two gives the index window.
    TaskWindow* window(const std::string& name) const {
        if (name == "authors")
            return authors.get();
        if (name == "subjects")
            return subjects.get();
        return jov_idx.get();
    }
    // The index window also has a count dataset, so its row dataset is named outright; for the
    // other two the first written dataset is the one under test, and that list must not be empty.
    TableDataset& dataset(const std::string& name) const {
        return name == "jov_idx" ? jov_idx->Sqlite3DS_jov_idx : *window(name)->writtenDatasets().front();
    }
    // The index window's execute button is named BtnExecQry, without the underscore, and the
    // fallback finds it. The fallback answers for every name that is not found, so ask only for
    // Btn_EntQry or Btn_ExecQry.
    QPushButton* button(TaskWindow* w, const char* name) const {
        if (auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name)))
            return b;
        return w->findChild<QPushButton*>(QStringLiteral("BtnExecQry"));
    }
    // Goes through the button's click, as a user would; Qt ignores a click on a disabled button,
    // so the button must be enabled in the dataset's current state.
    void navigate(TaskWindow* w, DBNavigator::Button b) const { w->findChild<DBNavigator*>()->button(b)->click(); }
    // What the user pastes replaces the control's text, as a paste over a selection does.
    static void paste(QWidget* control, const QString& text) {
        QApplication::clipboard()->setText(text);
        control->setFocus();
        // A control of neither class is left unchanged.
        if (auto* e = qobject_cast<QLineEdit*>(control)) {
            e->selectAll();
            e->paste();
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(control)) {
            m->selectAll();
            m->paste();
        }
    }
    // Every row of the three tables, as the file holds them, NULs shown.
    std::string fileRows() const {
        // hex(notes) spells out each byte, so a NUL shows as 00 even where the plain text of the
        // column would be cut short or look unchanged.
        std::string out;
        for (const char* table : {"authors", "subjects", "jov_idx"})
            for (const std::string& row : Sql(db()).rows(std::string("select *, hex(notes) from ") + table))
                out += row + "\n";
        return out;
    }
};

// The field is the caption that the refusal names, not the column: E_pk_authors is reported as
// "Author code".
struct CriteriaCase {
    const char* window;
    const char* control;
    const char* field;
};

TEST_P(NulTest, ACriterionWithANulIsRefusedBeforeTheStatementIsBuilt) {
    const CriteriaCase cases[] = {
        {"authors", "E_pk_authors", "Author code"},
        {"authors", "M_author_name", "Author name"},
        {"authors", "M_notes", "Notes"},
        {"subjects", "E_pk_subjects", "Subject code"},
        {"subjects", "M_subject", "Subject"},
        {"subjects", "M_notes", "Notes"},
        {"jov_idx", "E_line", "Line"},
        {"jov_idx", "E_issue", "Issue"},
        {"jov_idx", "E_year", "Year"},
        {"jov_idx", "E_month", "Month"},
        {"jov_idx", "E_page", "Page"},
        {"jov_idx", "E_key_word", "Key word"},
        {"jov_idx", "M_article_title", "Article title"},
        {"jov_idx", "M_notes", "Notes"},
    };
    // The windows live through the whole loop. Each case ends with a corrected query that has run,
    // and the next one starts by entering criteria again.
    for (const CriteriaCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.control);
        TaskWindow* w = window(c.window);
        w->showWindow();
        button(w, "Btn_EntQry")->click();
        QWidget* control = w->findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr);
        if (auto* e = qobject_cast<QLineEdit*>(control))
            e->setText(withNul);
        else
            static_cast<QPlainTextEdit*>(control)->setPlainText(withNul);
        // Taken after criteria entry and before the query, so the comparison below sees only what
        // the refused query did.
        const std::string before = dataset(c.window).sql();
        desktop.messages.clear();
        button(w, "Btn_ExecQry")->click();
        EXPECT_EQ(desktop.errors.join("\n").toStdString(), "");
        // Exactly one message: the refusal must come once, and as a message box, not in the error
        // report checked above.
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(desktop.messages[0].toStdString(), holdsNulMessage(c.field));
        EXPECT_EQ(dataset(c.window).sql(), before) << "no statement is built";
        // From a window's second case on, the case before left this dataset open with rows, so
        // this also shows that criteria entry closed it.
        EXPECT_FALSE(dataset(c.window).active());
        EXPECT_TRUE(control->isVisible()) << "the criteria stay, to be corrected";
        if (auto* e = qobject_cast<QLineEdit*>(control))
            EXPECT_EQ(e->text(), withNul);
        else
            EXPECT_EQ(static_cast<QPlainTextEdit*>(control)->toPlainText(), withNul);

        // Corrected, the query runs.
        if (auto* e = qobject_cast<QLineEdit*>(control))
            e->clear();
        else
            static_cast<QPlainTextEdit*>(control)->clear();
        desktop.messages.clear();
        button(w, "Btn_ExecQry")->click();
        EXPECT_EQ(reported(), "");
        EXPECT_TRUE(dataset(c.window).active());
        // The emptied control is no criterion, so the query is unrestricted and finds the rows of
        // fillIndex.
        EXPECT_GT(dataset(c.window).recordCount(), 0);
    }
}

// Here the column is what the refusal names, and also what reads the pasted value back from the
// dataset.
struct FieldCase {
    const char* window;
    const char* control;
    const char* column;
    bool insert; // into a new row, else into the first row
};

TEST_P(NulTest, AFieldWithANulIsRefusedAtThePostAndNothingIsWritten) {
    const FieldCase cases[] = {
        {"authors", "DBE_pk_authors", "pk_authors", false},
        {"authors", "DBM_author_name", "author_name", false},
        {"authors", "DBM_notes", "notes", true},
        {"subjects", "DBE_pk_subjects", "pk_subjects", false},
        {"subjects", "DBM_subject", "subject", true},
        {"subjects", "DBM_notes", "notes", false},
        {"jov_idx", "DBE_line", "line", false},
        {"jov_idx", "DBE_issue", "issue", false},
        {"jov_idx", "DBE_year", "year", false},
        {"jov_idx", "DBM_month", "month", false},
        {"jov_idx", "DBE_page", "page", true},
        {"jov_idx", "DBM_key_word", "key_word", false},
        {"jov_idx", "DBM_article_title", "article_title", true},
        {"jov_idx", "DBM_notes", "notes", false},
    };
    // One snapshot serves all cases, since no case may change the file.
    const std::string file = fileRows();
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.control);
        TaskWindow* w = window(c.window);
        TableDataset& ds = dataset(c.window);
        w->showWindow();
        // The counts of one and two errors below are per case, so the errors of the case before
        // must go first.
        desktop.errors.clear();
        ds.first();
        if (c.insert)
            navigate(w, DBNavigator::Insert);
        paste(w->findChild<QWidget*>(QString::fromLatin1(c.control)), withNul);
        // Without this check, a paste that lost its NUL would only show later, as a refusal that
        // did not come.
        ASSERT_TRUE(holdsNul(displayText(ds.fieldValue(c.column)))) << "the paste reached the row";

        navigate(w, DBNavigator::Post);
        const std::string refused = ds.name() + ": " + nulInFieldMessage(c.column);
        ASSERT_EQ(desktop.errors.size(), 1) << reported();
        EXPECT_EQ(desktop.errors[0].toStdString(), refused);
        EXPECT_EQ(ds.state(), c.insert ? DatasetState::Insert : DatasetState::Edit) << "the text stays to correct";
        EXPECT_EQ(ds.pendingCount(), 0u);

        // Criteria entry posts first: refused again, the window stays with the row.
        button(w, "Btn_EntQry")->click();
        // The report grows: entry 0 is the refusal of the post, entry 1 that of criteria entry.
        ASSERT_EQ(desktop.errors.size(), 2) << reported();
        EXPECT_EQ(desktop.errors[1].toStdString(), refused);
        EXPECT_TRUE(ds.active());
        EXPECT_EQ(fileRows(), file);

        // Drops the refused edit or the inserted row; otherwise the next case would meet it and be
        // refused for the wrong field.
        navigate(w, DBNavigator::Cancel);
        EXPECT_EQ(ds.state(), DatasetState::Browse);
    }
    // Destroys the windows after writing what is pending, so only the file can be looked at from
    // here on.
    endProgram();
    EXPECT_EQ(fileRows(), file);
}

// A NUL that the file already holds is the user's own data: an edit of another field keeps it.
TEST_P(NulTest, ANulReadFromTheFileIsKeptByAnEditOfAnotherField) {
    // Written straight to the file before the window is shown, so the NUL enters the dataset by
    // reading and not by typing.
    execSql(db(), "update authors set notes = 'a' || char(0) || 'b' where pk_authors = 12;");
    authors->showWindow();
    authors->Btn_EntQry->click();
    authors->Btn_ExecQry->click();
    // The authors query sorts by pk_authors, and 12 is the highest of 3, 7, 9 and 12.
    authors->Sqlite3DS_authors.last(); // 12, John Smith
    paste(authors->DBM_author_name, QStringLiteral("John Smythe"));
    navigate(authors.get(), DBNavigator::Post);
    authors->Btn_EntQry->click();
    EXPECT_EQ(reported(), "");
    // In hex the notes are 61 for a, 00 for the NUL and 62 for b; a text cut at the NUL would give
    // 61 alone.
    EXPECT_EQ(querySql(db(), "select author_name || '/' || hex(notes) from authors where pk_authors = 12"),
              "John Smythe/610062");
}

INSTANTIATE_TEST_SUITE_P(Files, NulTest, ::testing::Bool(), fileShapeName);

} // namespace
} // namespace jov::test
