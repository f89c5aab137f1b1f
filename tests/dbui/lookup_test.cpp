#include "dbui/db_lookup_combo_box.h"
#include "tests/common/wheel.h"
#include "tests/dbui/dbui_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace jov::test {
namespace {

class LookupTest : public DbuiTest {
protected:
    void SetUp() override {
        DbuiTest::SetUp();
        authors = table("Sqlite3DS_authors", "authors");
        idx = table("Sqlite3DS_jov_idx", "jov_idx");
        authors->open();
        idx->open();
        authorsSrc = std::make_unique<DataSource>(authors.get());
        idxSrc = std::make_unique<DataSource>(idx.get());
        box = std::make_unique<DBLookupComboBox>();
        box->setListSource(authorsSrc.get());
        box->setKeyField("pk_authors");
        box->setListField("author_name");
        box->setDataSource(idxSrc.get());
        box->setDataField("cod_author");
        box->show();
    }
    void TearDown() override {
        box.reset();
        idxSrc.reset();
        authorsSrc.reset();
        idx.reset();
        authors.reset();
    }

    std::unique_ptr<TableDataset> authors, idx;
    std::unique_ptr<DataSource> authorsSrc, idxSrc;
    std::unique_ptr<DBLookupComboBox> box;
};

TEST_F(LookupTest, SelectsTheEntryOfTheCurrentRow) {
    EXPECT_EQ(box->maxVisibleItems(), 12);
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(2), "Cy North");

    struct Case {
        int row;
        const char* shown;
        const char* key; // "" for null
    };
    // The first row holds its author key as text '2': it still finds author 2.
    const Case cases[] = {{0, "Bo Marsh", "2"}, {1, "Cy North", "3"}, {2, "", ""}, {3, "", ""}};
    for (const auto& c : cases) {
        idx->setRecNo(c.row);
        EXPECT_EQ(box->text(), c.shown) << c.row;
        EXPECT_EQ(text(box->keyValue()), c.key) << c.row;
        EXPECT_EQ(isNull(box->keyValue()), std::string(c.key).empty()) << c.row;
    }
    idx->close();
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_TRUE(isNull(box->keyValue()));
    EXPECT_EQ(box->count(), 3); // the list stays, from its own source
}

TEST_F(LookupTest, KeyValueSetsOrClearsTheSelectionAndAFreeTextShowsWhenNoneIs) {
    idx->close(); // as while criteria are entered
    box->setKeyValue(Value{std::int64_t{0}});
    box->setFreeText("Select an author");
    EXPECT_TRUE(isNull(box->keyValue()));
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->text(), "Select an author");

    box->setKeyValue(Value{std::int64_t{3}});
    EXPECT_EQ(text(box->keyValue()), "3");
    EXPECT_EQ(box->text(), "Cy North");
    box->setKeyValue(Value{});
    EXPECT_TRUE(isNull(box->keyValue()));
    EXPECT_EQ(box->text(), "");

    // The user picks an entry: with the data source closed nothing is written anywhere.
    box->setFocus();
    QTest::keyClick(box.get(), Qt::Key_Down);
    EXPECT_EQ(text(box->keyValue()), "1");
    EXPECT_EQ(authors->state(), DatasetState::Browse);

    // Opening the data source again shows the current row's author.
    idx->open();
    EXPECT_EQ(box->text(), "Bo Marsh");
}

TEST_F(LookupTest, ChoosingAnEntryWritesItsKeyIntoTheDataField) {
    idx->setRecNo(1); // author 3
    bool done = false;
    QObject::connect(box.get(), &DBLookupComboBox::editingDone, [&] { done = true; });
    QTest::keyClick(box.get(), Qt::Key_Up);
    EXPECT_TRUE(done);
    EXPECT_EQ(idx->state(), DatasetState::Edit);
    EXPECT_EQ(text(box->keyValue()), "2");
    Value written = idx->fieldValue("cod_author");
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(written)); // the key as the list holds it
    EXPECT_EQ(std::get<std::int64_t>(written), 2);
    EXPECT_EQ(box->text(), "Bo Marsh");
    idx->cancel();
    EXPECT_EQ(box->text(), "Cy North");
}

// A choice the data field cannot take leaves the row as it was and the box showing the row's
// author: with auto edit off nothing is written; a data field the dataset lacks is an error that
// names the dataset and the field.
TEST_F(LookupTest, AChoiceTheRowCannotTakeIsNotWritten) {
    struct Case {
        const char* what;
        bool autoEdit;
        const char* dataField;
        const char* error; // "" for none
        const char* shown;
    };
    const Case cases[] = {
        {"auto edit off", false, "cod_author", "", "Cy North"},
        {"a field the dataset lacks", true, "cod_writer", "Sqlite3DS_jov_idx: Field 'cod_writer' not found", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.errors.clear();
        idxSrc->setAutoEdit(c.autoEdit);
        box->setDataField(c.dataField);
        idx->setRecNo(1); // author 3
        bool done = false;
        auto connection = QObject::connect(box.get(), &DBLookupComboBox::editingDone, [&] { done = true; });
        box->setFocus();
        QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box->lineEdit(), "Ada"); // the first entry, Ada Lane
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QObject::disconnect(connection);
        EXPECT_EQ(idx->state(), DatasetState::Browse);
        EXPECT_EQ(text(idx->fieldValue("cod_author")), "3");
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_EQ(desktop.errors.join("\n").toStdString(), c.error);
        EXPECT_EQ(done, std::string(c.error).empty());
    }
}

TEST_F(LookupTest, TheListIsReadAfreshWhenItsSourceChanges) {
    authors->last();
    authors->insert();
    authors->setFieldValue("pk_authors", std::int64_t{99});
    authors->setFieldValue("author_name", std::string("Zed Quill"));
    authors->post();
    ASSERT_EQ(box->count(), 4);
    idx->setRecNo(2); // author 99, absent until now
    EXPECT_EQ(box->text(), "Zed Quill");

    // An entry renamed in the authors window shows the new name.
    authors->edit();
    authors->setFieldValue("author_name", std::string("Zed Quillon"));
    EXPECT_EQ(box->text(), "Zed Quillon");
    authors->post();

    // A narrower query in the authors window: only its rows are offered.
    authors->close();
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->text(), "");
    authors->setSql("select * from authors where pk_authors = 3");
    authors->open();
    EXPECT_EQ(box->count(), 1);
    idx->setRecNo(0); // author 2 is not offered
    EXPECT_EQ(box->text(), "");
    EXPECT_TRUE(isNull(box->keyValue()));
    idx->setRecNo(1);
    EXPECT_EQ(box->text(), "Cy North");
}

// While the data source is closed (criteria entry), the entry the user chose is the criterion: it
// keeps its key and its name whatever the list source does meanwhile, until the next choice or
// setKeyValue.
TEST_F(LookupTest, AChoiceWhileTheDataSourceIsClosedOutlivesTheList) {
    idx->close();
    box->setKeyValue(Value{std::int64_t{0}});
    box->setFreeText("Select an author");
    box->setFocus();
    QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box->lineEdit(), "north"); // Cy North, 3
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(box->text(), "Cy North");

    struct Step {
        const char* what;
        const char* listSql; // the list source's statement; nullptr: the list source stays closed
        int entries;
        int selected;
    };
    const Step steps[] = {
        {"the list source closed", nullptr, 0, -1},
        {"a list without the entry", "select * from authors where pk_authors < 3", 2, -1},
        {"a list that holds it again", "select * from authors where pk_authors > 1", 2, 1},
        {"a list without it once more", "select * from authors where pk_authors = 2", 1, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        authors->close();
        if (s.listSql) {
            authors->setSql(s.listSql);
            authors->open();
        }
        EXPECT_EQ(box->count(), s.entries);
        EXPECT_EQ(box->currentIndex(), s.selected);
        EXPECT_EQ(text(box->keyValue()), "3");
        EXPECT_EQ(box->text(), "Cy North");
    }

    // The user's next choice replaces it.
    QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box->lineEdit(), "Bo");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(text(box->keyValue()), "2");
    EXPECT_EQ(box->text(), "Bo Marsh");
    authors->close();
    EXPECT_EQ(text(box->keyValue()), "2");
    EXPECT_EQ(box->text(), "Bo Marsh");

    // So does setKeyValue, as criteria entry starts again.
    box->setKeyValue(Value{std::int64_t{0}});
    box->setFreeText("Select an author");
    EXPECT_TRUE(isNull(box->keyValue()));
    EXPECT_EQ(box->text(), "Select an author");
    authors->setSql("");
    authors->open();
    EXPECT_TRUE(isNull(box->keyValue()));
    EXPECT_EQ(box->text(), "Select an author");
}

// A choice put back as it was read (a rejected query returning to its criteria) holds as the
// user's own did; with the data source open again the box follows the current row.
TEST_F(LookupTest, AChoicePutBackHoldsUntilTheDataSourceOpens) {
    idx->close();
    authors->close();
    box->restoreChoice({Value{std::int64_t{3}}, "Cy North"});
    EXPECT_EQ(text(box->keyValue()), "3");
    EXPECT_EQ(box->text(), "Cy North");
    authors->open();
    EXPECT_EQ(box->currentIndex(), 2);
    const DBLookupComboBox::Choice none{Value{}, "Select an author"};
    box->restoreChoice(none);
    EXPECT_TRUE(isNull(box->keyValue()));
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->text(), "Select an author");

    box->restoreChoice({Value{std::int64_t{99}}, "Gone Author"});
    idx->open();
    EXPECT_EQ(box->text(), "Bo Marsh");
    idx->setRecNo(2); // author 99: not in the list, and no choice kept
    EXPECT_TRUE(isNull(box->keyValue()));
    EXPECT_EQ(box->text(), "");
}

// Names as a user's authors table holds them: in the order of their keys, with accents and letters
// that do not decompose.
class LookupTypingTest : public LookupTest {
protected:
    void SetUp() override {
        LookupTest::SetUp();
        execSql(file(), "delete from authors;"
                        "insert into authors values (1, 'José Ashworth', null, null);"
                        "insert into authors values (2, 'Edgar Uttley', null, null);"
                        "insert into authors values (3, 'Björn Marlow', null, null);"
                        "insert into authors values (4, 'Maurice Ångström', null, null);"
                        "insert into authors values (5, 'Maurice Gaskell', null, null);"
                        "insert into authors values (6, 'Hilda Ørsted', null, null);");
        authors->close();
        authors->open();
        idx->setRecNo(1); // author 3, Björn Marlow
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
        box->setFocus();
    }
    QStringList offered() const {
        QStringList names;
        QAbstractItemModel* m = box->completer()->completionModel();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString();
        return names;
    }
    bool offering() const { return box->completer()->popup()->isVisible(); }
    // A key as the user presses it: the list offered takes the keys while it shows.
    void press(Qt::Key key) {
        QTest::keyClick(offering() ? static_cast<QWidget*>(box->completer()->popup()) : box->lineEdit(), key);
    }
    // A text typed key after key, as a keyboard sends a letter beyond ASCII, over the text shown.
    void type(const char* text, int delayMs = -1) {
        QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        for (QChar c : QString::fromUtf8(text)) {
            if (c.unicode() < 0x80)
                QTest::keyClick(box->lineEdit(), c.toLatin1(), Qt::NoModifier, delayMs);
            else
                for (QTest::KeyAction action : {QTest::Press, QTest::Release})
                    QTest::sendKeyEvent(action, box->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
};

TEST_F(LookupTypingTest, TheListIsSortedAsAReaderSortsAndTheDatasetKeepsItsOrder) {
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    EXPECT_EQ(shown.join(", "),
              "Björn Marlow, Edgar Uttley, Hilda Ørsted, José Ashworth, Maurice Ångström, Maurice Gaskell");
    EXPECT_EQ(text(authors->value(0, authors->fieldIndex("author_name"))), "José Ashworth");
    EXPECT_EQ(text(authors->value(5, authors->fieldIndex("author_name"))), "Hilda Ørsted");
    EXPECT_EQ(box->text(), "Björn Marlow");
    EXPECT_EQ(text(box->keyValue()), "3");
}

// At a normal pace, a key every 50 ms, "Maurice G" offers the one name and Enter takes it; the
// blank after "Maurice" opens no list of its own.
TEST_F(LookupTypingTest, MauriceGTypedAtANormalPacePicksMauriceGaskell) {
    type("Maurice", 50);
    EXPECT_EQ(offered().join(", "), "Maurice Ångström, Maurice Gaskell");
    type("Maurice G", 50);
    EXPECT_FALSE(box->view()->isVisible()) << "the blank opened the drop-down";
    EXPECT_EQ(offered().join(", "), "Maurice Gaskell");
    EXPECT_TRUE(offering());
    press(Qt::Key_Return);
    EXPECT_FALSE(offering());
    EXPECT_EQ(box->text(), "Maurice Gaskell");
    EXPECT_EQ(text(box->keyValue()), "5");
    EXPECT_EQ(text(idx->fieldValue("cod_author")), "5");
    EXPECT_EQ(box->lineEdit()->text(), "Maurice Gaskell");
    EXPECT_EQ(desktop.errors.join("\n").toStdString(), "");
}

TEST_F(LookupTypingTest, TheNamesOfferedContainWhatWasTypedCaseAndAccentsIgnored) {
    struct Case {
        const char* typed;
        const char* offered;
    };
    const Case cases[] = {
        {"ANGSTROM", "Maurice Ångström"},                                     // accents and case
        {"orsted", "Hilda Ørsted"},                                           // a letter of its own
        {"ashworth", "José Ashworth"},                                        // inside the name, not at its start
        {"jose", "José Ashworth"},                                            //
        {"ö", "Björn Marlow, Hilda Ørsted, José Ashworth, Maurice Ångström"}, // an accent typed: its letter
        {"é", "Edgar Uttley, Hilda Ørsted, José Ashworth, Maurice Ångström, Maurice Gaskell"},
        {"ar", "Björn Marlow, Edgar Uttley"}, // in the list's order
        {"zz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        EXPECT_EQ(offering(), *c.offered != 0);
        if (*c.offered) {
            EXPECT_EQ(offered().join(", ").toStdString(), c.offered);
        }
    }
}

// Blanks alone choose nothing and open nothing; a text that names no entry gives way to the entry's
// name when the box is left, and one that names a single entry chooses it.
TEST_F(LookupTypingTest, ABlankOpensNothingAndATextThatNamesNothingGivesWay) {
    type(" ");
    EXPECT_FALSE(offering());
    EXPECT_FALSE(box->view()->isVisible());
    type("   ");
    EXPECT_FALSE(offering());
    EXPECT_EQ(idx->state(), DatasetState::Browse);

    QLineEdit other;
    other.show();
    type("nobody at all");
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(box->lineEdit()->text(), "Björn Marlow");
    EXPECT_EQ(text(box->keyValue()), "3");
    EXPECT_EQ(idx->state(), DatasetState::Browse);

    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    box->setFocus();
    type("uttley");
    press(Qt::Key_Escape); // the list offered goes
    press(Qt::Key_Escape);
    EXPECT_EQ(box->lineEdit()->text(), "Björn Marlow") << "Esc gives the name back";
    EXPECT_EQ(idx->state(), DatasetState::Browse);
    type("a"); // offers every name, Björn Marlow first
    ASSERT_TRUE(offering());
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    EXPECT_EQ(box->text(), "Edgar Uttley") << "Tab takes the name chosen in the list offered";
    EXPECT_EQ(text(box->keyValue()), "2");
    EXPECT_EQ(desktop.errors.join("\n").toStdString(), "");
}

TEST_F(LookupTest, TheDropDownShowsTwelveRows) {
    std::string sql;
    for (int i = 10; i < 40; ++i)
        sql +=
            "insert into authors values (" + std::to_string(i) + ", 'Author " + std::to_string(i) + "', null, null);";
    execSql(file(), sql);
    authors->close();
    authors->open();
    ASSERT_EQ(box->count(), 33);
    box->showPopup();
    QAbstractItemView* view = box->view();
    int rowHeight = view->sizeHintForRow(0);
    EXPECT_NEAR(view->viewport()->height(), 12 * rowHeight, rowHeight / 2);
    box->hidePopup();
}

// The box and its drop-down take the font of the window they stand in, as every other control
// does: a user who chose a larger font reads the entries in it.
TEST_F(LookupTest, TheBoxAndItsDropDownFollowTheWindowsFont) {
    QWidget window;
    box->setParent(&window);
    window.show();
    for (int size : {20, 9}) {
        QFont font(QStringLiteral("DejaVu Sans"), size);
        window.setFont(font);
        EXPECT_EQ(box->font().pointSize(), size);
        EXPECT_EQ(QFontInfo(box->font()).family(), QFontInfo(font).family());
        box->showPopup();
        EXPECT_EQ(box->view()->font().pointSize(), size);
        // The drop-down's rows are as high as the text they show.
        EXPECT_GE(box->view()->sizeHintForRow(0), QFontMetrics(font).height());
        box->hidePopup();
        EXPECT_GE(box->sizeHint().height(), QFontMetrics(font).height());
    }
    box->setParent(nullptr);
}

TEST_F(LookupTest, TheWheelOverABoxWithoutTheFocusChangesNothingAndScrollsTheWindow) {
    QScrollArea area;
    auto* content = new QWidget;
    content->resize(300, 2000);
    auto* lookup = new DBLookupComboBox(content);
    lookup->setListSource(authorsSrc.get());
    lookup->setKeyField("pk_authors");
    lookup->setListField("author_name");
    lookup->setDataSource(idxSrc.get());
    lookup->setDataField("cod_author");
    lookup->setGeometry(10, 10, 200, 28);
    auto* plain = new ComboBox(content);
    plain->addItems({"one", "two", "three"});
    plain->setGeometry(10, 50, 200, 28);
    area.setWidget(content);
    area.resize(320, 200);
    area.show();
    ASSERT_EQ(lookup->text(), "Bo Marsh");

    turnWheelOver(*lookup);
    EXPECT_EQ(lookup->text(), "Bo Marsh");
    EXPECT_EQ(text(lookup->keyValue()), "2");
    EXPECT_FALSE(lookup->hasFocus());
    EXPECT_EQ(idx->state(), DatasetState::Browse);
    EXPECT_EQ(idx->pendingCount(), 0u);
    const int scrolled = area.verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);

    turnWheelOver(*plain);
    EXPECT_EQ(plain->currentIndex(), 0);
    EXPECT_FALSE(plain->hasFocus());
    EXPECT_GT(area.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(errors(), "");
}

} // namespace
} // namespace jov::test
