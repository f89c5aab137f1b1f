// The Words criterion in the query window: its edit through criteria entry, the query and the
// correction; the word index made at its first use, made again when it is out of step, and when a
// query finds it damaged or emptied, with one message; the files on which Words cannot be used;
// "Did you mean" on the message line; and the found words in bold in the result.
#include "tests/common/window_fixture.h"

#include "db/nul_character.h"
#include "db/word_index.h"
#include "dbui/db_grid.h"
#include "dbui/db_memo.h"
#include "query/found_words.h"
#include "tests/common/unwritable.h"
#include "tests/common/word_index_check.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <fstream>
#include <iterator>

using namespace jov::test;
using State = jov::WordIndexCheck::State;

namespace {

// The titles and key words that the marks are seen in; the rest is the query window's own index.
void fillWordsIndex(const std::filesystem::path& file) {
    // The updates below address rows 2, 6, 7 and 9 by key, so the fixture's rows must be in place
    // first; an update that matches no row passes without an error.
    fillFixtureIndex(file);
    // "Escapement" stands in a different column in three rows: the title of 9, the key words of 7
    // and the notes of 2. The tests of the order rest on this. "Müller" and "École" are stored
    // with accents, so that unaccented words typed in another case can be tried on them.
    execSql(file, "update jov_idx set article_title = 'A dividing head by Müller', "
                  "key_word = 'dividing head; Müller' where pk_jov_idx = 6;"
                  "update jov_idx set article_title = 'École clocks', key_word = 'escapement' where pk_jov_idx = 7;"
                  "update jov_idx set notes = 'see the escapement' where pk_jov_idx = 2;"
                  "update jov_idx set article_title = 'Escapement' where pk_jov_idx = 9;");
}

// The index made as the program makes it, through a connection of the test's own.
void buildIndex(const std::filesystem::path& file) {
    // The flags hold no SQLITE_OPEN_CREATE, so a wrong path fails here instead of leaving a new
    // empty file. A failed ASSERT leaves this helper alone; the fixture that called it goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(jov::buildWordIndex(db), jov::WordIndexBuild::Built);
    sqlite3_close(db);
}

// Looks at the index through a short read-only connection of its own, so that asking for the state
// cannot change the file whose hash a test may compare afterwards.
State indexState(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const State s = jov::checkWordIndex(db).state;
    sqlite3_close(db);
    return s;
}

QByteArray fileHash(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The braces matter: with round brackets the line could be read as the declaration of a
    // function. Binary mode and the stream buffer iterators take in every byte, white space and
    // line ends included.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
}

// The texts in bold of each block of a memo, as its highlighter formats them.
QStringList boldIn(const QPlainTextEdit& memo) {
    QStringList out;
    // A highlighter puts its formats on the layout of each block and leaves the document's text
    // alone, so they are read there. The start of a range counts from its own block, which is why
    // the text is cut from the block and not from the whole memo.
    for (QTextBlock b = memo.document()->firstBlock(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (r.format.fontWeight() == QFont::Bold)
                out << b.text().mid(r.start, r.length);
    return out;
}

// The same for marks that come as a plain list, from a grid delegate or straight from FoundWords.
// A mark that is not bold fails the test instead of being passed over as in the overload above.
QStringList boldIn(const QString& text, const QList<QTextLayout::FormatRange>& marks) {
    QStringList out;
    for (const QTextLayout::FormatRange& r : marks) {
        EXPECT_EQ(r.format.fontWeight(), QFont::Bold);
        out << text.mid(r.start, r.length);
    }
    return out;
}

} // namespace

class WordsWindowTest : public QueryWindowTest {
protected:
    void fillDatabase(const std::filesystem::path& file) override { fillWordsIndex(file); }

    // Criteria entry, the words typed and a click on "ExecQr&y"; while the index is made, what the
    // progress dialog says, and a click on its Cancel when cancel is set.
    void search(const QString& words, bool cancel = false) {
        enterCriteria();
        win->E_words->setText(words);
        runWatchingTheBuild(cancel);
    }
    void runWatchingTheBuild(bool cancel) {
        desktop.cancelProgress = [cancel](const QString&, std::int64_t, std::int64_t) { return cancel; };
        const qsizetype before = desktop.progressLabels.size();
        run();
        progress << desktop.progressLabels.mid(before);
    }
    std::vector<std::string> linesShown() {
        std::vector<std::string> lines;
        for (int i = 0; i < win->Sqlite3DS_v_jov_idx.recordCount(); ++i)
            lines.push_back(jov::displayText(win->Sqlite3DS_v_jov_idx.value(i, 0)));
        return lines;
    }
    std::vector<std::string> logLines() const { return crlfLines(log()); }

    // Nothing here empties the list between searches: a test that asks whether a later search made
    // the index must clear it first.
    QStringList progress; // the texts the progress dialog showed
};

TEST_F(WordsWindowTest, TheCriterionWithItsLabelColourAndHintHiddenUntilCriteriaEntry) {
    EXPECT_EQ(win->L_words->text(), "&Words:");
    EXPECT_EQ(win->L_words->buddy(), win->E_words);
    EXPECT_EQ(win->E_words->toolTip(), "Words in any order, all must appear; word* for a prefix; \"a phrase\"; a OR "
                                       "b; -word or NOT word to leave out; title:, keyword:, notes:, author:, "
                                       "subject: for one field. Case, accents and endings (clock, clocks) do not "
                                       "count.");
    EXPECT_EQ(win->E_words->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(win->E_words->geometry(), QRect(250, 14, 330, 28));
    EXPECT_FALSE(win->E_words->isVisible());
    EXPECT_FALSE(win->L_words->isVisible());
    enterCriteria();
    EXPECT_TRUE(win->E_words->isVisible());
    EXPECT_TRUE(win->L_words->isVisible());
    // Before the first of the ten criteria in the tab order.
    QWidget* next = win->E_words->nextInFocusChain();
    while (next->parentWidget() != win->E_words->parentWidget())
        next = next->nextInFocusChain();
    EXPECT_EQ(next, win->E_line) << next->objectName().toStdString();
}

TEST_F(WordsWindowTest, WordsGoThroughEntryQueryAndCorrectionLikeTheOtherCriteria) {
    search("MULLER divid*");
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(win->DBE_line->text(), "6");
    EXPECT_FALSE(win->E_words->isVisible());
    EXPECT_FALSE(win->L_words->isVisible());
    EXPECT_EQ(win->E_words->text(), "MULLER divid*");
    const std::string match = "'\"muller\" \"divid\"*'";
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].find("Select")),
              "Select count(*) as linhas from v_jov_idx where 1 = 1 AND pk_jov_idx in (select rowid from "
              "jovapp_words where jovapp_words match " +
                  match + ")");
    EXPECT_EQ(lines.back(), "select v.* from (select rowid, jovapp_hits(jovapp_words, 10.0, 10.0, 1.0, 5.0, 5.0) as "
                            "jovapp_hits from jovapp_words where jovapp_words match " +
                                match +
                                ") r join v_jov_idx v on v.pk_jov_idx = r.rowid where 1 = 1 order by "
                                "jovapp_rank(r.jovapp_hits, v.article_title, v.key_word, v.notes, v.author_name, "
                                "v.subject), v.line");

    // Nothing found: the criteria come back with the words as typed, and the word no line holds is
    // named.
    search("escapement hobbing");
    EXPECT_EQ(win->E_messages->text(), "No records found obeying Your conditions. No line holds \"hobbing\".");
    EXPECT_TRUE(win->E_words->isVisible());
    EXPECT_TRUE(win->L_words->isVisible());
    EXPECT_EQ(win->E_words->text(), "escapement hobbing");
    win->E_words->setText("escapement ecole");
    run();
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(win->DBE_line->text(), "7");
    EXPECT_FALSE(win->E_words->isVisible());

    // "&EntQry" empties it.
    enterCriteria();
    EXPECT_EQ(win->E_words->text(), "");
}

TEST_F(WordsWindowTest, TheBestMatchesComeFirstAndWordsJoinTheOtherCriteria) {
    // The title and key words weigh more than the notes, whatever the line.
    search("escapement");
    // By line number the order would be 2, 7, 9. The line with the word in its notes comes last,
    // although its number is the lowest.
    EXPECT_EQ(linesShown(), (std::vector<std::string>{"9", "7", "2"}));
    enterCriteria();
    win->E_year->setText("1992");
    win->E_words->setText("lathe");
    run();
    EXPECT_EQ(linesShown(), std::vector<std::string>{"4"});
}

TEST_F(WordsWindowTest, EmptyWordsNeitherMakeTheIndexNorChangeTheFile) {
    const QByteArray before = fileHash(db());
    // Stars, dashes and empty quotes hold no word, so this counts as an empty criterion: all ten
    // lines are found and the logged statement has no condition for Words.
    search("  * - \"\" ");
    EXPECT_EQ(count(), "10");
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(fileHash(db()), before);
    EXPECT_EQ(indexState(db()), State::Missing);
    EXPECT_EQ(logLines().back(), "Select * from v_jov_idx where 1 = 1 ");
}

TEST_F(WordsWindowTest, TheFirstUseMakesTheIndexWithAProgressDialog) {
    EXPECT_EQ(indexState(db()), State::Missing);
    search("muller");
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_TRUE(desktop.messages.isEmpty()) << desktop.messages.join("\n").toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(progress.front().startsWith("Making the word index that Words searches, once for this file"))
        << progress.front().toStdString();
    EXPECT_TRUE(progress.join("\n").contains("10 of 10 lines")) << progress.join("\n").toStdString();
    EXPECT_EQ(indexState(db()), State::Sound);
    EXPECT_EQ(wordIndexOutOfStep(db()), "");
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(win->DBE_line->text(), "6");
    EXPECT_EQ(desktop.progressOpen, 0);

    // Made once: the next query uses it.
    progress.clear();
    search("ecole");
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(win->DBE_line->text(), "7");
}

TEST_F(WordsWindowTest, CancelLeavesTheFileAsItWasAndTheNextUseOffersTheBuildAgain) {
    // Taken before the search, so that it stands for the file as it was before the build began to
    // write.
    const QByteArray before = fileHash(db());
    search("muller", true);
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_EQ(fileHash(db()), before);
    // The hash covers the database file alone. A rollback journal left beside it would mean a
    // transaction that was not brought to an end, which SQLite would have to undo at a later
    // opening.
    EXPECT_FALSE(std::filesystem::exists(dir.file("JOV_idx.db-journal")));
    // Back to the criteria, as typed, with the reason; no query ran.
    EXPECT_TRUE(win->E_words->isVisible());
    EXPECT_EQ(win->E_words->text(), "muller");
    EXPECT_TRUE(win->E_messages->isVisible());
    EXPECT_TRUE(win->E_messages->text().startsWith("The word index was not made, and Words needs it"));
    EXPECT_EQ(log(), "");

    progress.clear();
    // Runs the criteria just as they came back, with nothing typed again, and this time lets the
    // build finish.
    runWatchingTheBuild(false);
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(indexState(db()), State::Sound);
    EXPECT_EQ(count(), "1");
}

// An index that another program put out of step before the start: made again at the next use of
// Words, with a message saying why.
struct StaleCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits, as GoogleTest asks.
    const char* name;
    // SQL run on the file after its index has been built.
    const char* change;
    // A part of the message expected, not the whole of it.
    const char* reason;
};

// One case for each sign of a stale index. Taking a row out of the index leaves the triggers in
// place and the counts at 9 against 10. Dropping jov_idx drops its triggers with it, and the last
// update then goes unseen by the index while both counts stay at 10, so there the missing trigger
// is what gives it away. All three triggers may be gone, but the message is expected to name
// jovapp_words_ai.
const StaleCase staleCases[] = {
    {"TriggerDropped", "drop trigger jovapp_words_au", "its trigger jovapp_words_au is missing"},
    {"RowCountOff", "delete from jovapp_words where rowid = 3", "it holds 9 lines and jov_idx 10"},
    // jov_idx made again by another tool, which takes the triggers with it.
    {"TableRebuilt",
     "create table t as select * from jov_idx; drop table jov_idx;"
     "create table jov_idx (pk_jov_idx integer primary key, line integer, issue integer, year integer, month text,"
     " page integer, cod_author integer, cod_subject integer, key_word text, article_title text, notes text);"
     "insert into jov_idx select * from t; drop table t;"
     "update jov_idx set article_title = 'Renamed by another tool' where pk_jov_idx = 6",
     "its trigger jovapp_words_ai is missing"},
};

class StaleWordsIndex : public WordsWindowTest, public ::testing::WithParamInterface<StaleCase> {
protected:
    // The order matters: the change has to hit a finished index, or the state would be Missing and
    // not Stale.
    void fillDatabase(const std::filesystem::path& file) override {
        fillWordsIndex(file);
        buildIndex(file);
        execSql(file, GetParam().change);
    }
};

TEST_P(StaleWordsIndex, IsMadeAgainAtTheNextUseWithTheReason) {
    // The ground for the rest: if the change did not make the index stale, no message or new build
    // could be expected.
    ASSERT_EQ(indexState(db()), State::Stale);
    search("muller");
    EXPECT_TRUE(errors().empty()) << errors();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].startsWith("The word index is out of step with the index: "))
        << desktop.messages[0].toStdString();
    EXPECT_TRUE(desktop.messages[0].contains(GetParam().reason)) << desktop.messages[0].toStdString();
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(indexState(db()), State::Sound);
    EXPECT_EQ(wordIndexOutOfStep(db()), "");
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(win->DBE_line->text(), "6");
}

// The name of each case ends the name of its test, as in
// "IsMadeAgainAtTheNextUseWithTheReason/TriggerDropped", so that a failure shows which change it
// was.
INSTANTIATE_TEST_SUITE_P(Changes, StaleWordsIndex, ::testing::ValuesIn(staleCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WordsWindowTest, ALockedFileWithoutTheIndexGivesTheReasonOnceAndTheRestWorks) {
    const QByteArray before = fileHash(db());
    // Held until release() below. Meanwhile the build cannot write, but reading goes on, as the
    // query that still shows all ten lines proves.
    FileLock lock(db());
    search("muller");
    EXPECT_TRUE(errors().empty()) << errors();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].startsWith("Words cannot be used now: its word index, which Words needs, is not "
                                               "made yet, and the file refuses the writes"))
        << desktop.messages[0].toStdString();
    // The query runs on the other criteria, and the message line says what was left out.
    EXPECT_EQ(count(), "10");
    EXPECT_TRUE(win->E_messages->isVisible());
    EXPECT_TRUE(win->E_messages->text().startsWith("Words criterion ignored: Words cannot be used now"));
    EXPECT_EQ(logLines().back(), "Select * from v_jov_idx where 1 = 1 ");

    enterCriteria();
    win->E_words->setText("ecole");
    win->E_year->setText("2005");
    run();
    // The list of messages grows over the whole test, so a size of 1 after a second refused search
    // means that no second box came up. The message line, in contrast, gives its notice at each
    // query.
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(count(), "1");
    EXPECT_TRUE(win->E_messages->text().startsWith("Words criterion ignored: "));
    // Compared while the lock is still held, since the next search does change the file.
    EXPECT_EQ(fileHash(db()), before);

    // The lock gone, the next use makes the index.
    lock.release();
    search("muller");
    // Still the one message from the first search: the build that now succeeds has nothing to
    // explain, and the notice on the message line is gone as well.
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_FALSE(win->E_messages->isVisible());
    EXPECT_EQ(indexState(db()), State::Sound);
    EXPECT_EQ(count(), "1");
}

// The index is made before the window uses the file, so in these tests a search has nothing to
// build or to write.
class SoundWordsIndex : public WordsWindowTest {
protected:
    void fillDatabase(const std::filesystem::path& file) override {
        fillWordsIndex(file);
        buildIndex(file);
    }
};

TEST_F(SoundWordsIndex, ALockedFileSearchesAsUsual) {
    // Searching a finished index needs no write, so the lock that stops a build does not stop this
    // query.
    FileLock lock(db());
    search("muller");
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(win->DBE_line->text(), "6");
}

TEST_F(SoundWordsIndex, TheIndexFollowsAWriteOfAnotherProgram) {
    // This write goes through a connection other than the window's. The triggers are stored in the
    // file and run for whichever connection writes, so the index takes in the new title without
    // being made again.
    execSql(db(), "update jov_idx set article_title = 'Gear hobbing' where pk_jov_idx = 2");
    search("hobbing");
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(win->DBE_line->text(), "2");
}

// A file that cannot be written: a sound index searches as usual; without one Words is left out, with
// the reason once in the run, and the file is not touched.
class ReadOnlyWordsFile : public WordsWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    bool sound() const { return GetParam(); }
    // The steps cannot change places: the index must be built while the file still takes writes,
    // and the hash must cover the finished file. Only then is the file made unwritable.
    void makeDatabase() override {
        WordsWindowTest::makeDatabase();
        if (sound())
            buildIndex(db());
        before = fileHash(db());
        unwritable = std::make_unique<Unwritable>(db());
    }
    QByteArray before;
    // A pointer because the object can be made only when the file is there and complete, which is
    // later than the construction of the fixture.
    std::unique_ptr<Unwritable> unwritable;
};

TEST_P(ReadOnlyWordsFile, SearchesWithASoundIndexAndLeavesWordsOutWithoutOne) {
    // Where the file could not be made unwritable there is nothing to test, so the case is skipped
    // with the reason instead of failing.
    if (!unwritable->made())
        GTEST_SKIP() << unwritable->why();
    // The second round shows that the message box is not repeated: the list still holds one
    // message, while the message line gives the reason again.
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        search("muller");
        EXPECT_TRUE(errors().empty()) << errors();
        EXPECT_TRUE(progress.isEmpty());
        if (sound()) {
            EXPECT_TRUE(desktop.messages.isEmpty());
            EXPECT_EQ(count(), "1");
            continue;
        }
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_TRUE(desktop.messages[0].startsWith("Words cannot be used now: the file is read-only, and its word "
                                                   "index, which Words needs, is not made yet."))
            << desktop.messages[0].toStdString();
        EXPECT_EQ(count(), "10");
        EXPECT_TRUE(win->E_messages->text().startsWith("Words criterion ignored: Words cannot be used now: the file "
                                                       "is read-only"));
    }
    EXPECT_EQ(fileHash(db()), before);
}

// Bool() gives false and then true, so the cases are named Missing and Sound.
INSTANTIATE_TEST_SUITE_P(Index, ReadOnlyWordsFile, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "Sound" : "Missing"); });

// A file made by hand, with no index beyond its keys and a view that is an inner join: Words works
// where pk_jov_idx is the integer row key, whether the view shows it or not, and is left out, with
// the reason once in the run, where it is not.
struct HandMadeCase {
    const char* name;
    const char* key;     // the declaration of pk_jov_idx
    const char* keyRule; // a table constraint that makes the key, or empty
    const char* viewKey; // pk_jov_idx among the view's columns, or empty
    const char* reason;  // empty: Words works
};

// The word index finds a line by its row id, so pk_jov_idx must be that id. In SQLite a single
// INTEGER primary key is, in any letter case. A text key is not, and neither is an integer column
// that shares the key with line, although its declared type alone would pass. The last case has a
// good key that the view does not show.
const HandMadeCase handMadeCases[] = {
    {"IntegerKey", "pk_jov_idx INTEGER primary key", "", ", i.pk_jov_idx", ""},
    {"TextKey", "pk_jov_idx text primary key", "", ", i.pk_jov_idx",
     "Words cannot be used on this file: the key pk_jov_idx of jov_idx is declared TEXT"},
    {"KeyOfTwoColumns", "pk_jov_idx integer", ", primary key (pk_jov_idx, line)", ", i.pk_jov_idx",
     "Words cannot be used on this file: the key pk_jov_idx of jov_idx is not the table's row id"},
    {"ViewWithoutTheKey", "pk_jov_idx integer primary key", "", "", ""},
};

class HandMadeWordsFile : public WordsWindowTest, public ::testing::WithParamInterface<HandMadeCase> {
protected:
    void makeDatabase() override {
        const HandMadeCase& c = GetParam();
        // The key's constraint goes in last because SQL wants table constraints after all the
        // columns. The view's optional key also goes last, so the first ten columns, with line at
        // 0, are the same in every case.
        execSql(db(), "create table authors (pk_authors INT primary key not null, author_name varchar(60), notes memo);"
                      "create table subjects (pk_subjects numeric primary key, subject nvarchar(80), notes clob);"
                      "create table jov_idx (" +
                          std::string(c.key) +
                          ", line int, issue smallint, year int, month char(12), page integer, cod_author int, "
                          "cod_subject int, key_word varchar(255), article_title varchar(255), notes text" +
                          c.keyRule +
                          ");"
                          "create view v_jov_idx as select i.line, i.issue, i.year, i.month, i.page, a.author_name, "
                          "s.subject, i.key_word, i.article_title, i.notes" +
                          c.viewKey +
                          " from jov_idx i join authors a on a.pk_authors = i.cod_author "
                          "join subjects s on s.pk_subjects = i.cod_subject;");
        // The makeDatabase of the base is not called: the tables made above are the ones that the
        // fixture rows go into, whatever their declared types.
        fillWordsIndex(db());
    }
};

TEST_P(HandMadeWordsFile, WordsWorkOnTheIntegerRowKeyAndAreLeftOutWithTheReasonElse) {
    search("muller");
    EXPECT_TRUE(errors().empty()) << errors();
    const std::string reason = GetParam().reason;
    if (reason.empty()) {
        EXPECT_TRUE(desktop.messages.isEmpty());
        EXPECT_EQ(count(), "1");
        EXPECT_EQ(win->DBE_line->text(), "6");
        EXPECT_EQ(wordIndexOutOfStep(db()), "");
        // The statements as run: by the key where the view shows it, else by the five texts.
        const auto lines = logLines();
        ASSERT_GE(lines.size(), 2u);
        const bool byKey = *GetParam().viewKey;
        const std::string texts = "coalesce(article_title, ''), coalesce(key_word, ''), coalesce(notes, ''), "
                                  "coalesce(author_name, ''), coalesce(subject, '')";
        const std::string keys = "select rowid from jovapp_words where jovapp_words match '\"muller\"'";
        const std::string condition =
            byKey ? "pk_jov_idx in (" + keys + ")"
                  : "((line in (select line from jov_idx where pk_jov_idx in (" + keys + ")) or line is null) and (" +
                        texts +
                        ") in (select coalesce(j.article_title, ''), coalesce(j.key_word, ''), coalesce(j.notes, ''), "
                        "coalesce(a.author_name, ''), coalesce(s.subject, '') from jov_idx j left join authors a on "
                        "a.pk_authors = j.cod_author left join subjects s on s.pk_subjects = j.cod_subject where "
                        "j.pk_jov_idx in (" +
                        keys + ")))";
        EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].find("Select")),
                  "Select count(*) as linhas from v_jov_idx where 1 = 1 AND " + condition);
        // Under AND, the index's matches are joined to the view by its key; else each line looks its
        // rank up by its texts.
        EXPECT_TRUE(byKey ? lines.back().ends_with(" from jovapp_words where jovapp_words match '\"muller\"') r join "
                                                   "v_jov_idx v on v.pk_jov_idx = r.rowid where 1 = 1 order by "
                                                   "jovapp_rank(r.jovapp_hits, v.article_title, v.key_word, "
                                                   "v.notes, v.author_name, v.subject), v.line")
                          : lines.back().ends_with(" Select * from v_jov_idx where 1 = 1 AND " + condition +
                                                   " order by (select jovapp_rank from jovapp_ranks where "
                                                   "(jovapp_title, jovapp_key_word, jovapp_notes, jovapp_author, "
                                                   "jovapp_subject) = (" +
                                                   texts + ")) nulls last, line"))
            << lines.back();

        // With the Page, and the best match first among several.
        enterCriteria();
        win->E_words->setText("escapement");
        run();
        EXPECT_EQ(linesShown(), (std::vector<std::string>{"9", "7", "2"}));
        enterCriteria();
        win->E_words->setText("muller");
        win->E_page->setText("8");
        run();
        EXPECT_EQ(count(), "1");

        // A line that the view's inner join leaves out (its author is gone) is neither shown nor
        // counted, though the word index holds its words; the logged count, run on the file, agrees.
        execSql(db(), "update jov_idx set cod_author = 99 where pk_jov_idx = 7");
        ASSERT_EQ(wordIndexOutOfStep(db()), "");
        enterCriteria();
        win->E_words->setText("escapement");
        run();
        EXPECT_EQ(linesShown(), (std::vector<std::string>{"9", "2"}));
        EXPECT_EQ(count(), "2");
        EXPECT_EQ(querySql(db(), win->Sqlite3DS_v_jov_idx_count.sql()), "2");
        return;
    }
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].startsWith(QString::fromStdString(reason))) << desktop.messages[0].toStdString();
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(count(), "10");
    EXPECT_TRUE(win->E_messages->text().startsWith("Words criterion ignored: Words cannot be used on this file"))
        << win->E_messages->text().toStdString();
    EXPECT_EQ(querySql(db(), "select count(*) from sqlite_schema where name like 'jovapp%'"), "0");

    // Once in the run; the other criteria work as before.
    enterCriteria();
    win->E_words->setText("muller");
    win->E_page->setText("8");
    run();
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(win->DBE_line->text(), "6");
}

INSTANTIATE_TEST_SUITE_P(Keys, HandMadeWordsFile, ::testing::ValuesIn(handMadeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// "Did you mean": the message line offers the words near the one that no line holds; a click on it,
// or Enter in it, runs the query with the word replaced.
TEST_F(SoundWordsIndex, DidYouMeanRunsTheQueryWithTheWordReplaced) {
    for (const bool byKeyboard : {false, true}) {
        SCOPED_TRACE(byKeyboard ? "Enter" : "click");
        search("dividng head");
        EXPECT_TRUE(errors().empty()) << errors();
        EXPECT_EQ(win->E_messages->text().toStdString(),
                  "No records found obeying Your conditions. No line holds \"dividng\". Did "
                  "you mean: dividing (1 line)?");
        EXPECT_TRUE(win->E_words->isVisible());
        if (byKeyboard) {
            win->E_messages->setFocus();
            QTest::keyClick(win->E_messages, Qt::Key_Return);
        } else {
            QTest::mouseClick(win->E_messages, Qt::LeftButton);
        }
        EXPECT_TRUE(errors().empty()) << errors();
        EXPECT_EQ(win->E_words->text(), "dividing head");
        EXPECT_EQ(count(), "1");
        EXPECT_EQ(win->DBE_line->text(), "6");
        EXPECT_FALSE(win->E_messages->isVisible());
        EXPECT_NE(logLines().back().find("'\"dividing\" \"head\"'"), std::string::npos) << logLines().back();
    }
    // A word with nothing near it is named, and the line offers nothing.
    search("zqxw lathe");
    EXPECT_EQ(win->E_messages->text().toStdString(),
              "No records found obeying Your conditions. No line holds \"zqxw\".");
    const std::string before = log();
    QTest::mouseClick(win->E_messages, Qt::LeftButton);
    EXPECT_EQ(log(), before);
    EXPECT_EQ(win->E_words->text(), "zqxw lathe");
    // Words that lines hold, which no line holds together: the message of an empty result alone.
    search("escapement chuck");
    EXPECT_EQ(win->E_messages->text().toStdString(), "No records found obeying Your conditions.");
}

// The controls on view that the message line stands over, by name; empty when it covers none.
std::string coveredBy(const QWidget& message) {
    std::string names;
    for (const QWidget* w : message.parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != &message && w->isVisible() && w->geometry().intersects(message.geometry()))
            names += " " + w->objectName().toStdString();
    return names;
}

// However long its text, the message line stands over no control on view and inside the window:
// "Did you mean" is wider than the room left of Close, and in the grid view the navigator stands
// where the line begins. A click where Close stands closes the window, and takes no offer.
TEST_F(SoundWordsIndex, TheMessageLineStandsOverNoControl) {
    search("dividng head");
    ASSERT_TRUE(win->E_messages->isVisible());
    ASSERT_GT(win->E_messages->fontMetrics().horizontalAdvance(win->E_messages->text()), win->Btn_Close->x());
    EXPECT_EQ(coveredBy(*win->E_messages), "");
    EXPECT_TRUE(win->content()->rect().contains(win->E_messages->geometry()));
    EXPECT_EQ(win->E_messages->cursorPosition(), 0);

    search("muller");
    ASSERT_EQ(count(), "1");
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    ASSERT_TRUE(win->DBG_manyrows->isVisible());
    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("r.csv").string()), "CSV, UTF-8 (*.csv)"});
    win->Btn_ExportClick();
    EXPECT_TRUE(errors().empty()) << errors();
    ASSERT_TRUE(win->E_messages->isVisible());
    EXPECT_EQ(coveredBy(*win->E_messages), "");
    EXPECT_TRUE(win->content()->rect().contains(win->E_messages->geometry()));

    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    search("dividng head");
    QTest::mouseClick(win->content()->childAt(win->Btn_Close->geometry().center()), Qt::LeftButton);
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(win->E_words->text().toStdString(), "dividng head");
}

// A word index that another program damaged while the window was open: the query that meets it says
// so once, with no error box, the criteria come back, and the next query with Words makes it again.
struct DamageCase {
    const char* name;
    const char* damage;
};

const DamageCase damageCases[] = {
    {"RecordOfAveragesGone", "delete from jovapp_words_data where id = 1"},
    {"ConfigurationGone", "delete from jovapp_words_config"},
    {"ViewGone", "drop view jovapp_words_src"},
};

class DamagedWordsIndex : public SoundWordsIndex, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedWordsIndex, SaysSoOnceAndIsMadeAgainAtTheNextUse) {
    execSql(db(), GetParam().damage);
    search("muller");
    EXPECT_TRUE(errors().empty()) << errors();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].endsWith(" It is made again at the next query with Words; the other criteria "
                                             "work as before."))
        << desktop.messages[0].toStdString();
    EXPECT_TRUE(win->E_words->isVisible());
    EXPECT_EQ(win->E_words->text(), "muller");
    EXPECT_TRUE(progress.isEmpty());

    progress.clear();
    runWatchingTheBuild(false);
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(indexState(db()), State::Sound);
    EXPECT_EQ(wordIndexOutOfStep(db()), "");
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(win->DBE_line->text(), "6");
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedWordsIndex, ::testing::ValuesIn(damageCases),
                         [](const auto& test) { return std::string(test.param.name); });

// An index that lost its lists of where each word begins finds nothing: the empty result says why,
// and the next query with Words makes it again and finds the lines.
class EmptiedWordsIndex : public WordsWindowTest {
protected:
    void fillDatabase(const std::filesystem::path& file) override {
        fillWordsIndex(file);
        execSql(file, "with recursive n(i) as (select 100 union all select i + 1 from n where i < 20000) "
                      "insert into jov_idx (pk_jov_idx, line, cod_author, cod_subject, article_title, key_word) "
                      "select i, i, 1, 2, 'Title ' || i || ' zither', 'word' || (i % 997) from n;");
        buildIndex(file);
    }
};

TEST_F(EmptiedWordsIndex, AnEmptyResultSaysWhyAndTheNextUseMendsIt) {
    execSql(db(), "delete from jovapp_words_idx");
    search("zither");
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_TRUE(win->E_messages->text().startsWith("No records found obeying Your conditions. The word index is out "
                                                   "of step with the index: it does not find the line of pk_jov_idx "))
        << win->E_messages->text().toStdString();
    EXPECT_TRUE(win->E_messages->text().endsWith(" It is made again at the next query with Words."));
    runWatchingTheBuild(false);
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(count(), "19901");
    EXPECT_EQ(wordIndexOutOfStep(db()), "");
}

TEST_F(SoundWordsIndex, TheFoundWordsAreBoldInEachFieldTheyWereLookedForIn) {
    search("title:simple lathe");
    ASSERT_EQ(win->DBE_line->text(), "1");
    EXPECT_EQ(boldIn(*win->DBM_article_title), (QStringList{"simple", "lathe"}));
    EXPECT_EQ(boldIn(*win->DBM_key_word), QStringList{"lathe"});
    EXPECT_EQ(boldIn(*win->DBM_subject), QStringList{"Lathe"});
    EXPECT_EQ(boldIn(*win->DBM_author_name), QStringList{});
    win->Btn_Browse->click();
    jov::DBGrid& grid = *win->DBG_manyrows;
    const struct {
        const char* field;
        QStringList bold;
    } cells[] = {
        {"article_title", {"simple", "lathe"}}, {"key_word", {"lathe"}}, {"subject", {"Lathe"}}, {"author_name", {}}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.field);
        int column = -1;
        for (std::size_t i = 0; i < grid.columns().size(); ++i)
            if (grid.columns()[i].fieldName == c.field)
                column = int(i);
        ASSERT_GE(column, 0);
        auto* delegate = qobject_cast<jov::query::FoundWordsDelegate*>(grid.itemDelegateForColumn(column));
        ASSERT_NE(delegate, nullptr);
        const QModelIndex cell = grid.model()->index(0, column);
        EXPECT_EQ(boldIn(cell.data().toString(), delegate->marks(cell)), c.bold);
    }
    win->Btn_Browse->click();
    // The author's name, and a name with letters that do not decompose.
    search("smith aero");
    ASSERT_EQ(win->DBE_line->text(), "6");
    EXPECT_EQ(boldIn(*win->DBM_author_name), QStringList{"Smith"});
    EXPECT_EQ(boldIn(*win->DBM_notes), QStringList{});
}

TEST_F(SoundWordsIndex, TheFoundWordsAreBoldInTheFormAndTheGridWhileTheResultIsShown) {
    search("muller DIVID* -clock");
    ASSERT_EQ(win->DBE_line->text(), "6");
    EXPECT_EQ(boldIn(*win->DBM_article_title), (QStringList{"dividing", "Müller"}));
    EXPECT_EQ(boldIn(*win->DBM_key_word), (QStringList{"dividing", "Müller"}));
    EXPECT_EQ(boldIn(*win->DBM_notes), QStringList{});
    // The stored text stays as it was, and the dataset is not being edited.
    EXPECT_EQ(win->DBM_article_title->text(), "A dividing head by Müller");
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.state(), jov::DatasetState::Browse);

    win->Btn_Browse->click();
    jov::DBGrid& grid = *win->DBG_manyrows;
    const struct {
        int column;
        QStringList bold;
    } cells[] = {{7, {"dividing", "Müller"}}, {6, {"dividing", "Müller"}}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.column);
        auto* delegate = qobject_cast<jov::query::FoundWordsDelegate*>(grid.itemDelegateForColumn(c.column));
        ASSERT_NE(delegate, nullptr);
        const QModelIndex cell = grid.model()->index(0, c.column);
        EXPECT_EQ(boldIn(cell.data().toString(), delegate->marks(cell)), c.bold);
    }
    EXPECT_EQ(grid.itemDelegateForColumn(8), nullptr) << "the notes show no marks";
    win->Btn_Browse->click();

    // Criteria entry: nothing marked any more, and a query without Words marks nothing.
    enterCriteria();
    auto* delegate = qobject_cast<jov::query::FoundWordsDelegate*>(grid.itemDelegateForColumn(7));
    EXPECT_TRUE(delegate->marks(grid.model()->index(0, 7)).isEmpty());
    win->E_page->setText("8");
    run();
    ASSERT_EQ(win->DBE_line->text(), "6");
    EXPECT_EQ(boldIn(*win->DBM_article_title), QStringList{});
    EXPECT_TRUE(delegate->marks(grid.model()->index(0, 7)).isEmpty());
}

// The marks of a text by the index's own folding: a table of typed words, a stored text and the
// parts of it in bold.
struct MarkCase {
    const char* typed;
    const char* text;
    QStringList bold;
};

TEST(FoundWords, MarkTheWordsTheIndexFindsAndNoOther) {
    const MarkCase cases[] = {
        {"muller", "Hans Müller's lathe", {"Müller"}},
        {"MÜLLER", "muller", {"muller"}},
        {"ecole", "ÉCOLE and école", {"ÉCOLE", "école"}},
        {"divid*", "Dividing heads, divider", {"Dividing", "divider"}},
        {"head*", "a head; headstock", {"head", "headstock"}},
        {"\"dividing head\"", "head of a dividing head", {"head", "dividing", "head"}},
        {"\"dividing hea\"*", "dividing heads", {"dividing", "heads"}},
        {"lathe -chuck", "lathe chuck", {"lathe"}},
        {"-lathe", "lathe", {}},
        {"don't", "Don't stop, don", {"Don", "t", "don"}},
        // A word marks every form of it, as the index finds them.
        {"lathe", "lathes, lathe", {"lathes", "lathe"}},
        {"clocks", "Clock clocking", {"Clock", "clocking"}},
        {"orsted", "Bjørn Ørsted", {"Ørsted"}},
        {"strasse", "Straße 5", {"Straße"}},
        {"lathe", "Stra\u00DFe lathe", {"lathe"}},
        {"", "lathe", {}},
        {"* -", "lathe", {}},
        {"gear", "\xF0\x9D\x84\x9E gear \xF0\x9D\x84\x9E gear", {"gear", "gear"}},
        {"gear", "two\nlines gear", {"gear"}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + c.text);
        const jov::query::FoundWords words(c.typed);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(boldIn(text, words.marks(text)), c.bold);
    }
}

TEST(FoundWords, AMemoIsMarkedBlockByBlock) {
    const jov::query::FoundWords words("gear");
    QPlainTextEdit memo;
    new jov::query::FoundWordsHighlighter(words, "article_title", memo.document());
    memo.setPlainText("gear one\nno match\nthe gear, the GEARS, Gear");
    EXPECT_EQ(boldIn(memo), (QStringList{"gear", "gear", "GEARS", "Gear"}));
}

// A grid cell too narrow for its text cuts it short with "..." even though its marked words are
// wider in bold: the text drawn, bold words and all, must fit the cell.
TEST(FoundWords, ACutTextWithBoldWordsStaysInsideItsCell) {
    const jov::query::FoundWords words("mill lathe");
    const QString text = QStringLiteral("A mill engine for the small lathe, milling and lathes");
    const QList<QTextLayout::FormatRange> marks = words.marks(text);
    // Without marks nothing would be wider in bold, and the widths below would prove nothing.
    ASSERT_FALSE(marks.isEmpty());
    QFont font;
    font.setPointSize(14);
    // From a cell with hardly room for a letter up to 594 pixels, in steps small enough to make
    // the cut fall before, inside and after marked words.
    for (int room = 20; room <= 600; room += 7) {
        SCOPED_TRACE(room);
        const QString shown = jov::query::fitMarkedText(text, marks, font, room);
        QList<QTextLayout::FormatRange> kept = marks;
        // The marks belong to the full text and are cut to what is shown. With 43 characters
        // shown, a mark of 7 from 40 keeps 3; one that starts past the end would get a negative
        // length and is held at 0.
        for (QTextLayout::FormatRange& r : kept)
            r.length = std::clamp(int(shown.size()) - r.start, 0, r.length);
        // Measures the text anew with its bold parts, independently of the function under test. No
        // line width is set, so the whole text goes on one line and its natural width can be
        // compared with the room.
        QTextLayout layout(shown, font);
        layout.setFormats(kept);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        EXPECT_LE(line.naturalTextWidth(), room);
        if (shown != text) {
            // An empty text is allowed for a cell too narrow even for the ellipsis, which is the
            // single character U+2026 and not three dots.
            EXPECT_TRUE(shown.isEmpty() || shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
    }
    EXPECT_EQ(jov::query::fitMarkedText(text, marks, font, 2000), text);
}

TEST_F(WordsWindowTest, ANulInWordsIsRefusedAsInEveryCriterion) {
    enterCriteria();
    // A QString keeps its own length, so the zero character stays inside the text and "chuck"
    // after it is not lost: 11 characters in all.
    win->E_words->setText(QStringLiteral("lathe") + QChar(0) + QStringLiteral("chuck"));
    run();
    EXPECT_EQ(desktop.messages, QStringList{QString::fromStdString(jov::holdsNulMessage("Words"))});
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(progress.isEmpty());
    // The refusal comes before the word index is looked for, so besides the empty log there is no
    // build either.
    EXPECT_EQ(indexState(db()), State::Missing);
    EXPECT_TRUE(win->E_words->isVisible());
}
