// Every colour the program sets comes with its partner and reads against it, on a light desktop and
// on a dark one: the pairs themselves, and the windows that show them with a dark palette set on the
// application.
#include "shell/colour_pairs.h"

#include "app/startup.h"
#include "db/schema.h"
#include "dbui/db_grid.h"
#include "dbui/db_lookup_combo_box.h"
#include "import/frm_jov_import_dbf.h"
#include "maintain/frm_jov_idx.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/temp_workdir.h"
#include "tests/common/window_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

using jov::ColourRole;

// The loop below covers only the roles listed here, and nothing ties the list to the enum: a role
// added to ColourRole must be added here too, or its pair goes unchecked.
const ColourRole roles[] = {ColourRole::Criteria,          ColourRole::Placeholder,   ColourRole::PreviewSkipped,
                            ColourRole::PreviewStops,      ColourRole::PreviewItalic, ColourRole::PreviewRepeat,
                            ColourRole::PreviewRepeatGrey, ColourRole::FoundWords};

// The switch has no default, so a compiler that warns of unhandled enumerators points out a role
// without a name. The names serve only the trace of a failure.
const char* nameOf(ColourRole role) {
    switch (role) {
    case ColourRole::Criteria:
        return "criteria";
    case ColourRole::Placeholder:
        return "placeholder";
    case ColourRole::PreviewSkipped:
        return "preview grey";
    case ColourRole::PreviewStops:
        return "preview red";
    case ColourRole::PreviewItalic:
        return "preview italic";
    case ColourRole::PreviewRepeat:
        return "preview repeat";
    case ColourRole::PreviewRepeatGrey:
        return "preview repeat, grey";
    case ColourRole::FoundWords:
        return "found words";
    }
    return "?";
}

// A dark desktop's palette, as a dark theme sets it.
QPalette darkPalette() {
    QPalette p;
    const QColor window(0x31, 0x36, 0x3b), base(0x23, 0x26, 0x29), text(0xef, 0xf0, 0xf1);
    // setColor without a colour group sets the active, inactive and disabled groups alike, so a
    // window reads as dark whether or not it has the focus.
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        p.setColor(role, window);
    p.setColor(QPalette::Base, base);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(role, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    return p;
}

// A light desktop's: the style's own, and one whose background is not quite white; and the dark one.
std::vector<std::pair<const char*, QPalette>> desktops() {
    // The order counts: the test of the pale yellow takes entry 0 as the plain light desktop. The
    // light palettes start from the style's, not from the application's, which DarkDesktop
    // replaces.
    QPalette grey = QApplication::style()->standardPalette();
    grey.setColor(QPalette::Base, QColor(0xee, 0xee, 0xe8));
    grey.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    return {{"light", QApplication::style()->standardPalette()}, {"light grey", grey}, {"dark", darkPalette()}};
}

// Eight roles on three desktops give 24 pairs. The expectation is not fatal, so one run reports
// all the pairs that fail, each named by its trace.
TEST(ColourPairs, EveryPairReadsOnALightAndADarkDesktop) {
    for (const auto& [desktop, palette] : desktops()) {
        for (ColourRole role : roles) {
            SCOPED_TRACE(std::string(desktop) + ", " + nameOf(role));
            const jov::ColourPair pair = jov::colourPair(role, palette);
            EXPECT_GE(jov::contrastRatio(pair.text, pair.background), jov::leastContrast)
                << pair.text.name().toStdString() << " on " << pair.background.name().toStdString();
        }
    }
}

TEST(ColourPairs, ALightDesktopKeepsTheFormsPaleYellowWithBlackText) {
    const jov::ColourPair light = jov::colourPair(ColourRole::Criteria, desktops()[0].second);
    EXPECT_EQ(light.background, QColor(255, 255, 128));
    EXPECT_EQ(light.text, QColor(Qt::black));
    EXPECT_FALSE(jov::isDarkPalette(desktops()[0].second));
    // White on the pale yellow read at 1.06 : 1 on a dark desktop: there the pair changes.
    EXPECT_LT(jov::contrastRatio(QColor(Qt::white), QColor(255, 255, 128)), 1.1);
    const jov::ColourPair dark = jov::colourPair(ColourRole::Criteria, darkPalette());
    EXPECT_TRUE(jov::isDarkPalette(darkPalette()));
    // Only the change of background is asked for here, not a given colour; that the dark pair
    // reads is left to the test above.
    EXPECT_NE(dark.background, QColor(255, 255, 128));
    // The red of a stopping row stays a red, darker or lighter as the background asks.
    for (const auto& [desktop, palette] : desktops()) {
        // Red must exceed both green and blue, so a grey, whose three parts are equal, fails
        // however well it reads.
        const QColor red = jov::colourPair(ColourRole::PreviewStops, palette).text;
        EXPECT_GT(red.red(), red.green()) << desktop;
        EXPECT_GT(red.red(), red.blue()) << desktop;
    }
}

TEST(ColourPairs, TheContrastIsTheGuidelinesOne) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: black and white give
    // 1.05 / 0.05 = 21, a colour on itself 1, and the grey 0x76, of luminance about 0.181, gives
    // 1.05 / 0.231, about 4.54. Black comes first here and the grey below, so the darker colour
    // may be the first argument.
    EXPECT_NEAR(jov::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(jov::contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(jov::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// The windows made on a desktop with a dark palette: the criteria, a lookup's free text and the
// import preview's marks each read against the background they stand on.
class DarkDesktop : public ::testing::Test {
protected:
    // The application's palette is shared by the whole process, so it is kept before a test
    // replaces it. The index is created and filled here, before a test body makes its windows.
    DarkDesktop() : saved_(QApplication::palette()) {
        jov::createIndexDatabase(dir.file("JOV_idx.db"));
        jov::test::fillFixtureIndex(dir.file("JOV_idx.db"));
    }
    // Restoring in the destructor also covers a test body that a failed ASSERT leaves early, so
    // later tests do not inherit the dark palette.
    ~DarkDesktop() override { QApplication::setPalette(saved_); }

    static void expectReads(const QColor& text, const QColor& background, const std::string& what) {
        EXPECT_GE(jov::contrastRatio(text, background), jov::leastContrast)
            << what << ": " << text.name().toStdString() << " on " << background.name().toStdString();
    }

    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;
    QPalette saved_;
};

TEST_F(DarkDesktop, EveryColourTheWindowsSetReadsAgainstItsBackground) {
    for (const auto& [name, palette] : desktops()) {
        SCOPED_TRACE(name);
        // The palette is set before the windows are made, so that they are built under it, and
        // each pass makes a new set.
        QApplication::setPalette(palette);
        // One answer is queued for each pass, ahead of the import window's showing; this workbook
        // supplies the preview rows checked at the end.
        desktop.fileAnswers.push_back(QString::fromStdString(jov::test::fixture("import_new_issues.xls")));
        jov::Windows windows;

        Tv_jov_idx_query_g& query = *windows.v_jov_idx_query_g;
        query.showWindow();
        query.Btn_EntQry->click();
        // The list's type is spelled out so that fields of different classes convert to QWidget*
        // and share one loop.
        for (QWidget* w : std::initializer_list<QWidget*>{query.E_issue, query.E_words, query.M_notes, query.E_line}) {
            const QPalette p = w->palette();
            // Both colours come from the field's own palette, not from colourPair, so a window
            // that set the background and left the desktop's text colour would be caught.
            expectReads(p.color(QPalette::Text), p.color(QPalette::Base), w->objectName().toStdString());
        }
        const bool dark = jov::isDarkPalette(palette);
        // Comparing two truth values checks both directions: the pale yellow must be there on the
        // two light desktops and must be absent on the dark one.
        EXPECT_EQ(query.E_issue->palette().color(QPalette::Base) == QColor(255, 255, 128), !dark);

        Tjov_idx& index = *windows.jov_idx;
        index.showWindow();
        index.Btn_EntQry->click();
        QLineEdit* freeText = index.DBLCB_author_name->lineEdit();
        // Without this the colour check below could pass on a lookup that shows no free text at
        // all.
        ASSERT_EQ(freeText->placeholderText(), "Select an author");
        expectReads(freeText->palette().color(QPalette::PlaceholderText), freeText->palette().color(QPalette::Base),
                    "the lookup's free text");

        Tjov_import_dbf& import = *windows.jov_import_dbf;
        import.showWindow();
        import.refreshSummary();
        QAbstractItemModel* model = import.DBG_jov_idx_import->model();
        const QColor base = import.DBG_jov_idx_import->palette().color(QPalette::Base);
        int marked = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            // An invalid value means that the row sets no colour of its own and is drawn in the
            // grid's, so there is no mark to check.
            const QVariant colour = model->index(row, 0).data(Qt::ForegroundRole);
            if (!colour.isValid())
                continue;
            ++marked;
            expectReads(colour.value<QColor>(), base, "preview row " + std::to_string(row));
        }
        // With no marked row the loop would check nothing and still pass; the count rules that
        // out.
        EXPECT_GT(marked, 0) << "the workbook has rows that the run passes over";
        // The windows get leave to close before the set that holds them goes out of scope at the
        // end of the pass.
        for (jov::TaskWindow* w : jov::taskWindows())
            w->allowClose();
    }
}

} // namespace
