// The maintenance windows after a start-up whose opens failed: once the cause is gone, the next
// ExecQry in each window works, and the index entry window's subject lookup fills.

#include "tests/common/window_fixture.h"

#include "dbui/db_edit.h"
#include "dbui/db_lookup_combo_box.h"
#include "shell/desktop.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace jov::test {
namespace {

// What stops the opens at start-up, and its end.
struct Cause {
    const char* what;
    std::function<std::function<void()>(const std::filesystem::path& db)> begin; // returns the end
    const char* reported;                                                        // in the start-up's report
    bool handMade; // on a file made by hand, else on one our schema makes
};

const Cause causes[] = {
    // A lock that readers cannot pass: another program committing, or sqlite3 with BEGIN EXCLUSIVE.
    {"the file locked by another program",
     [](const std::filesystem::path& db) -> std::function<void()> {
         auto other = std::make_shared<Sql>(db);
         other->exec("BEGIN EXCLUSIVE;");
         return [other] { other->exec("ROLLBACK;"); };
     },
     "database is locked", false},
    {"the file not yet in the folder",
     [](const std::filesystem::path& db) -> std::function<void()> {
         const std::filesystem::path aside = db.parent_path() / "elsewhere.db";
         std::filesystem::rename(db, aside);
         return [db, aside] { std::filesystem::rename(aside, db); };
     },
     "JOV_idx.db", true},
};

void PrintTo(const Cause& c, std::ostream* os) {
    *os << c.what;
}

class FailedStartTest : public MaintainTest, public ::testing::WithParamInterface<Cause> {
protected:
    void makeDatabase() override {
        if (GetParam().handMade)
            makeHandMadeIndex(db());
        else
            MaintainTest::makeDatabase();
    }
    // Start-up again, as the program does it: each window's creation step inside its own try.
    void startUpWith(const Cause& cause) {
        jov_idx.reset();
        subjects.reset();
        authors.reset();
        desktop.errors.clear();
        end_ = cause.begin(db());
        authors = std::make_unique<Tauthors>(main.get());
        guarded([this] { authors->FormCreate(); })();
        subjects = std::make_unique<Tsubjects>(main.get());
        guarded([this] { subjects->FormCreate(); })();
        jov_idx = std::make_unique<Tjov_idx>(main.get());
        guarded([this] { jov_idx->FormCreate(); })();
    }
    void causeGone() {
        end_();
        desktop.errors.clear();
        desktop.messages.clear();
    }
    std::function<void()> end_;
};

TEST_P(FailedStartTest, TheIndexEntryWindowWorksAtTheNextExecQry) {
    const Cause& cause = GetParam();
    startUpWith(cause);
    ASSERT_EQ(desktop.errors.size(), 3u) << reported();
    for (const QString& e : desktop.errors)
        EXPECT_TRUE(e.contains(QString::fromLatin1(cause.reported))) << e.toStdString();
    EXPECT_FALSE(jov_idx->Sqlite3DS_jov_idx.active());
    EXPECT_FALSE(jov_idx->Sqlite3DS_subjects.active());
    // The window is shown while the cause lasts: its showing says so and goes on.
    desktop.errors.clear();
    jov_idx->showWindow();
    EXPECT_EQ(desktop.errors.size(), 1u) << reported();
    EXPECT_EQ(jov_idx->DBLCB_subjects->count(), 0);

    causeGone();
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    EXPECT_EQ(reported(), "");
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 6);
    EXPECT_EQ(jov_idx->DBE_records_found->text(), "6");
    EXPECT_EQ(jov_idx->DBLCB_subjects->count(), 3) << "the subject lookup fills";
    EXPECT_EQ(jov_idx->DBLCB_subjects->text(), "Lathe work") << "the first row's subject";

    // A query with a subject criterion: the lookup offers the subjects to choose from.
    QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton);
    const int row = jov_idx->DBLCB_subjects->findText("Milling");
    ASSERT_GE(row, 0);
    jov_idx->DBLCB_subjects->setCurrentIndex(row);
    emit jov_idx->DBLCB_subjects->activated(row);
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    EXPECT_EQ(reported(), "");
    EXPECT_EQ(jov_idx->DBE_records_found->text(), "2");
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 2);
}

// Shown once the cause is gone, each window offers its rows at the next ExecQry, and the index entry
// window's showing fills its subject lookup.
TEST_P(FailedStartTest, EveryWindowShownAfterTheCauseIsGoneWorks) {
    startUpWith(GetParam());
    causeGone();
    for (CodeTableWindow* w :
         {static_cast<CodeTableWindow*>(authors.get()), static_cast<CodeTableWindow*>(subjects.get())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->showWindow();
        QTest::mouseClick(w->Btn_ExecQry, Qt::LeftButton);
        EXPECT_EQ(reported(), "");
        EXPECT_EQ(w->writtenDatasets().front()->recordCount(), w == authors.get() ? 4 : 3);
        EXPECT_FALSE(w->keyEdit->text().isEmpty());
    }

    jov_idx->showWindow();
    EXPECT_EQ(reported(), "");
    EXPECT_EQ(jov_idx->DBLCB_subjects->count(), 3);
    // The author lookup lists the authors window's rows again.
    EXPECT_EQ(jov_idx->DBLCB_author_name->count(), 4);
    QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton);
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    EXPECT_EQ(reported(), "");
    EXPECT_EQ(jov_idx->DBE_records_found->text(), "6");
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "John Smith");
}

// Another program's write lock (BEGIN IMMEDIATE) lets readers pass: start-up opens everything, and
// the windows go on working once it is released.
TEST_F(MaintainTest, AStartUpUnderAWriteLockOpensEveryWindow) {
    jov_idx.reset();
    subjects.reset();
    authors.reset();
    {
        FileLock lock(db());
        createWindows();
        EXPECT_EQ(jov_idx->DBE_records_found->text(), "6");
        EXPECT_EQ(jov_idx->DBLCB_subjects->count(), 3);
        EXPECT_EQ(jov_idx->DBLCB_author_name->count(), 4);
    }
    jov_idx->showWindow();
    QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton);
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    EXPECT_EQ(jov_idx->DBE_records_found->text(), "6");
    EXPECT_EQ(reported(), "");
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedStartTest, ::testing::ValuesIn(causes),
                         [](const auto& test) { return test.index == 0 ? "Locked" : "Missing"; });

} // namespace
} // namespace jov::test
