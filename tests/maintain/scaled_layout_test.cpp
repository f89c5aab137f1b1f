// The three maintenance windows at a font larger than the design font: every place, the size given
// at each showing and the Close button scaled; and a caption that grows to its text moving its row,
// the criteria controls standing where the data-bound controls stand, in either mode.

#include "tests/common/layout_check.h"
#include "tests/common/window_fixture.h"

#include "dbui/db_memo.h"
#include "shell/control_layout.h"
#include "shell/paths.h"
#include "shell/settings.h"
#include "shell/window_font.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <functional>

namespace jov::test {
namespace {

// One window: its table of controls, the size each showing gives it, how its left and top are taken
// from the main window, its one-line memos, and its pairs of data-bound and criteria controls with
// the criteria's height at the design font (0: the data-bound control's height).
struct WindowCase {
    const char* name;
    std::function<const ControlTable&()> table;
    QSize shown;
    int placementWidth; // 0: the window's own width
    int topOffset;
    std::vector<const char*> oneLineMemos;
    struct Pair {
        const char* dataBound;
        const char* criteria;
        int height;
    };
    std::vector<Pair> criteria;
    std::function<void(TaskWindow*)> enterCriteria;
    std::function<void(TaskWindow*)> runQuery;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

const WindowCase windowCases[] = {
    {"authors",
     [] { return std::cref(Tauthors::authorsForm().controls); },
     {815, 275},
     0,
     50,
     {"DBM_author_name", "M_author_name"},
     {{"DBE_pk_authors", "E_pk_authors", 28}, {"DBM_author_name", "M_author_name", 26}, {"DBM_notes", "M_notes", 0}},
     [](TaskWindow* w) { static_cast<Tauthors*>(w)->Btn_EntQry->click(); },
     [](TaskWindow* w) { static_cast<Tauthors*>(w)->Btn_ExecQry->click(); }},
    {"subjects",
     [] { return std::cref(Tsubjects::subjectsForm().controls); },
     {815, 275},
     850,
     20,
     {"DBM_subject", "M_subject"},
     {{"DBE_pk_subjects", "E_pk_subjects", 28}, {"DBM_subject", "M_subject", 26}, {"DBM_notes", "M_notes", 0}},
     [](TaskWindow* w) { static_cast<Tsubjects*>(w)->Btn_EntQry->click(); },
     [](TaskWindow* w) { static_cast<Tsubjects*>(w)->Btn_ExecQry->click(); }},
    {"jov_idx",
     [] { return std::cref(Tjov_idx::controlTable()); },
     {880, 520},
     0,
     20,
     {"DBM_month", "DBM_key_word"},
     {{"DBE_line", "E_line", 28},
      {"DBE_issue", "E_issue", 28},
      {"DBE_year", "E_year", 28},
      {"DBM_month", "E_month", 28},
      {"DBE_page", "E_page", 28},
      {"DBM_key_word", "E_key_word", 28},
      {"DBM_article_title", "M_article_title", 0},
      {"DBM_notes", "M_notes", 0}},
     [](TaskWindow* w) { static_cast<Tjov_idx*>(w)->Btn_EntQry->click(); },
     [](TaskWindow* w) { static_cast<Tjov_idx*>(w)->BtnExecQry->click(); }},
};

// The windows with a settings file of the design font's family at a size of the test's.
class SettingsFontTest : public MaintainTest {
protected:
    virtual int fontSize() const = 0;
    void SetUp() override {
        MaintainTest::SetUp();
        writeFile(toPath(settingsFilePath()), "[Settings]\nFont=" + designFont().family().toStdString() +
                                                  "\nFontSize=" + std::to_string(fontSize()) + "\n");
        writeFile(dir.file("JOV_Indexes.ini"), "[Settings]\n");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(toPath(settingsFilePath()), ec);
        MaintainTest::TearDown();
    }
};

class ScaledLayoutTest : public SettingsFontTest, public ::testing::WithParamInterface<std::tuple<WindowCase, int>> {
protected:
    int fontSize() const override { return std::get<1>(GetParam()); }
    const WindowCase& c() const { return std::get<0>(GetParam()); }
    TaskWindow* win() {
        const std::string name = c().name;
        return name == "authors"    ? static_cast<TaskWindow*>(authors.get())
               : name == "subjects" ? static_cast<TaskWindow*>(subjects.get())
                                    : static_cast<TaskWindow*>(jov_idx.get());
    }
    QWidget* child(const char* name) {
        QWidget* w = win()->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST_P(ScaledLayoutTest, EveryPlaceSizeAndTheCloseButtonAreScaled) {
    win()->showWindow();
    const Scale scale = Scale::of(*win());
    ASSERT_GT(scale.factor(), 1.3);
    for (const ControlSpec& control : c().table()) {
        if (!control.place.isNull()) {
            EXPECT_EQ(differsFromScaledPlace(*child(control.name), control.place, scale.factor()), "");
        }
    }
    const QSize client = scale(c().shown);
    EXPECT_EQ(win()->clientSize(), client);
    EXPECT_EQ(win()->size(), client) << "a screen without limits";
    const QSize close = scale(QSize(104, 33));
    EXPECT_EQ(child("Btn_Close")->geometry(),
              QRect(QPoint(client.width() / 2 - close.width() / 2, client.height() - scale(50)), close));
    const QRect bounds = mainWindowBounds();
    const int placementWidth = c().placementWidth ? scale(c().placementWidth) : client.width();
    EXPECT_EQ(win()->geometry().topLeft(),
              QPoint(bounds.width() / 2 - placementWidth / 2 + scale(50), bounds.y() + scale(c().topOffset)));

    // The criteria stand where the data-bound controls stood, with their heights scaled (a pixel
    // above the next row).
    std::vector<QRect> bound;
    for (const auto& p : c().criteria)
        bound.push_back(child(p.dataBound)->geometry());
    c().enterCriteria(win());
    for (std::size_t i = 0; i < c().criteria.size(); ++i) {
        const auto& p = c().criteria[i];
        const QRect shown = child(p.criteria)->geometry();
        EXPECT_EQ(shown.topLeft(), bound[i].topLeft()) << p.criteria;
        EXPECT_EQ(shown.width(), bound[i].width()) << p.criteria;
        const QRect design(bound[i].topLeft(), QSize(bound[i].width(), p.height ? scale(p.height) : bound[i].height()));
        EXPECT_EQ(differsFromScaledPlace(*child(p.criteria), design, 1.0), "");
        EXPECT_TRUE(child(p.criteria)->isVisible()) << p.criteria;
    }
    // A one-line memo shows its line whole, without scroll arrows, in either mode.
    for (const char* name : c().oneLineMemos) {
        auto* memo = qobject_cast<QPlainTextEdit*>(child(name));
        memo->setPlainText(QStringLiteral("Lathe work"));
    }
    c().runQuery(win());
    c().enterCriteria(win());
    for (const char* name : c().oneLineMemos) {
        auto* memo = qobject_cast<QPlainTextEdit*>(child(name));
        memo->setPlainText(QStringLiteral("Lathe work"));
        if (memo->isVisible()) {
            EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << name;
        }
    }
    c().runQuery(win());
    for (const char* name : c().oneLineMemos) {
        auto* memo = qobject_cast<QPlainTextEdit*>(child(name));
        if (memo->isVisible()) {
            EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << name;
        }
    }
    EXPECT_EQ(reported(), "");
}

INSTANTIATE_TEST_SUITE_P(ThreeWindows, ScaledLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(windowCases), ::testing::Values(12, 20)),
                         [](const ::testing::TestParamInfo<std::tuple<WindowCase, int>>& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::to_string(std::get<1>(test.param));
                         });

class IndexAt20Points : public SettingsFontTest {
protected:
    int fontSize() const override { return 20; }
};

TEST_F(IndexAt20Points, TheMessageLineStandsOverTheCloseButtonScaled) {
    jov_idx->showWindow();
    const Scale scale = Scale::of(*jov_idx);
    jov_idx->Btn_EntQry->click();
    jov_idx->E_key_word->setText("zz");
    jov_idx->BtnExecQry->click();
    QLineEdit* line = jov_idx->E_messages;
    ASSERT_TRUE(line->isVisible());
    const int height = jov_idx->clientSize().height();
    EXPECT_EQ(height, scale(520));
    EXPECT_EQ(line->geometry(), QRect(scale(129), height - scale(35), scale(400), scale(28)));
    EXPECT_TRUE(line->geometry().intersects(jov_idx->Btn_Close->geometry()));
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
    EXPECT_EQ(reported(), "");
}

// A font of the design's height whose letters are half as wide again: no scaling, but every caption
// grows to its text.
QFont wideFont(const QWidget& window) {
    QFont f = window.font();
    f.setStretch(150);
    return f;
}

class WideFontTest : public MaintainTest {};

// Enters criteria at the design font, widens the font in criteria mode, then goes back to the rows:
// in both modes every control stands to the right of its grown label, and each criteria control
// where its data-bound control stands.
TEST_F(WideFontTest, ACaptionThatGrowsMovesItsRowAndTheCriteriaFollow) {
    authors->showWindow();
    authors->Btn_EntQry->click();
    setWindowFont(*authors, wideFont(*authors));
    ASSERT_EQ(Scale::of(*authors).factor(), 1.0);

    struct Row {
        QLabel* label;
        QWidget* dataBound;
        QWidget* criteria;
    };
    const Row rows[] = {{authors->L_pk_author, authors->DBE_pk_authors, authors->E_pk_authors},
                        {authors->L_author_name, authors->DBM_author_name, authors->M_author_name},
                        {authors->L_notes, authors->DBM_notes, authors->M_notes}};
    EXPECT_GT(authors->L_author_name->width(), 97);
    std::vector<QRect> criteriaPlaces;
    for (const Row& r : rows) {
        EXPECT_GE(r.label->width(), r.label->sizeHint().width()) << r.label->objectName().toStdString();
        EXPECT_GT(r.criteria->x(), r.label->geometry().right()) << r.criteria->objectName().toStdString();
        criteriaPlaces.push_back(r.criteria->geometry());
    }
    const QRect notes = authors->M_notes->geometry();
    EXPECT_GE(authors->clientSize().width(), notes.x() + notes.width() + (815 - 802)) << "the window widens";
    EXPECT_EQ(authors->size(), authors->clientSize());

    authors->Btn_ExecQry->click();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const QRect bound = rows[i].dataBound->geometry();
        EXPECT_EQ(bound.topLeft(), criteriaPlaces[i].topLeft()) << rows[i].dataBound->objectName().toStdString();
        EXPECT_EQ(bound.width(), criteriaPlaces[i].width()) << rows[i].dataBound->objectName().toStdString();
    }
    authors->Btn_EntQry->click();
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i].criteria->geometry(), criteriaPlaces[i]) << rows[i].criteria->objectName().toStdString();
    EXPECT_EQ(reported(), "");
}

TEST_F(WideFontTest, TheCountMovesWithItsCaptionAndTheWindowHoldsIt) {
    jov_idx->showWindow();
    setWindowFont(*jov_idx, wideFont(*jov_idx));
    QLabel* caption = jov_idx->L_records_found;
    EXPECT_GE(caption->width(), caption->sizeHint().width());
    EXPECT_GT(caption->width(), 127);
    // The count and its unit keep their distances from the caption: 3 and 9 pixels.
    const QRect count = jov_idx->DBE_records_found->geometry();
    EXPECT_EQ(count.x() - (caption->x() + caption->width()), 3);
    EXPECT_EQ(count.y(), 5);
    EXPECT_EQ(count.size(), QSize(55, 28));
    const QRect found = jov_idx->L_found->geometry();
    EXPECT_EQ(found.x() - (count.x() + count.width()), 9);
    EXPECT_GE(jov_idx->clientSize().width(), found.x() + found.width() + (880 - 866));
    EXPECT_EQ(jov_idx->size(), jov_idx->clientSize());
    // The Close button is centred in the wider window.
    EXPECT_EQ(jov_idx->Btn_Close->x(), jov_idx->clientSize().width() / 2 - 52);
    EXPECT_EQ(reported(), "");
}

} // namespace
} // namespace jov::test
