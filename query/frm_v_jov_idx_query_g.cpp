#include "query/frm_v_jov_idx_query_g.h"

#include "db/db_path.h"
#include "db/reopen_dataset.h"
#include "db/row_count.h"
#include "dbui/control_builder.h"
#include "dbui/data_source.h"
#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"
#include "dbui/query_by_example.h"
#include "query/query_criteria.h"
#include "query/query_log.h"
#include "query/query_plan.h"
#include "query/result_output.h"
#include "query/result_print.h"
#include "shell/colour_pairs.h"
#include "shell/control_layout.h"
#include "shell/desktop.h"
#include "shell/paths.h"
#include "shell/timestamp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

namespace {

using jov::ControlKind;

const QString browseCaption = QStringLiteral("B&rowse results");
const QString toFormCaption = QStringLiteral("to For&m");
const QString browseItem = QStringLiteral("Browse results");
const QString toFormItem = QStringLiteral("to Form");
const QString queryOrCaption = QStringLiteral("Query   (OR)");
const QString queryAndCaption = QStringLiteral("Query   (AND)");
const QString emptyResultMessage = QStringLiteral("No records found obeying Your conditions.");
constexpr const char* exportCaption = "E&xport results\u2026";
constexpr const char* printCaption = "&Print results\u2026";
const char* const wordsHint = "Words in any order, all must appear; word* for a prefix; \"a phrase\"; a OR b; -word or "
                              "NOT word to leave out; title:, keyword:, notes:, author:, subject: for one field. Case, "
                              "accents and endings (clock, clocks) do not count.";

// The client sizes of the two views at the design font.
constexpr QSize formClient(880, 520);
constexpr QSize gridClient(1200, 760);

using W = Tv_jov_idx_query_g;

// A control of the table handed to the member that holds it, looked up by its name as the class
// that its kind makes.
using Wire = void (*)(W& window, const QWidget& area, const char* name);
template <auto member> void wire(W& window, const QWidget& area, const char* name) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(window.*member)>>;
    window.*member = jov::control<T>(area, name);
}

// Every control of the window, once: its row of the control table and the member that holds it.
struct Control {
    jov::ControlSpec row;
    Wire wire;
};

// The controls at their places in the form as it is made; each view then moves some of them
// (viewPlaces). Made in the order of their tab positions: the data-bound controls, the criteria
// controls that take their places (Words first, the criterion that criteria entry starts in), the
// grid, the navigator and the buttons. The two boxes that only show the count and the operator take
// the focus by a click, never by Tab. Each label's access key is a letter that no button of the
// window uses.
const Control controls[] = {
    {{"DBE_line", ControlKind::DBEdit, {96, 14, 80, 28}, "", "", 0}, wire<&W::DBE_line>},
    {{"DBE_issue", ControlKind::DBEdit, {96, 41, 80, 28}, "", "", 1}, wire<&W::DBE_issue>},
    {{"DBE_year", ControlKind::DBEdit, {96, 68, 80, 28}, "", "", 2}, wire<&W::DBE_year>},
    {{"DBM_month", ControlKind::DBMemo, {96, 95, 400, 25}, "", "", 3}, wire<&W::DBM_month>},
    {{"DBE_page", ControlKind::DBEdit, {96, 122, 80, 28}, "", "", 4}, wire<&W::DBE_page>},
    {{"DBM_author_name", ControlKind::DBMemo, {96, 149, 770, 25}, "", "", 5}, wire<&W::DBM_author_name>},
    {{"DBM_subject", ControlKind::DBMemo, {96, 176, 770, 25}, "", "", 6}, wire<&W::DBM_subject>},
    {{"DBM_key_word", ControlKind::DBMemo, {96, 203, 770, 25}, "", "", 7}, wire<&W::DBM_key_word>},
    {{"DBM_article_title", ControlKind::DBMemo, {96, 230, 770, 80}, "", "", 8}, wire<&W::DBM_article_title>},
    {{"DBM_notes", ControlKind::DBMemo, {96, 312, 770, 80}, "", "", 9}, wire<&W::DBM_notes>},
    // Words stands in the room right of the Line, which neither view gives to another control.
    {{"E_words", ControlKind::Edit, {250, 14, 330, 28}, "", wordsHint, 10}, wire<&W::E_words>},
    // Each criteria control where criteria entry puts it, over its data-bound control (the edits 28
    // high, the memos as high as theirs), so that a layout moves the ones on view with the field area.
    {{"E_line", ControlKind::Edit, {96, 14, 80, 28}, "", "", 11}, wire<&W::E_line>},
    {{"E_issue", ControlKind::Edit, {96, 41, 80, 28}, "", "", 12}, wire<&W::E_issue>},
    {{"E_year", ControlKind::Edit, {96, 68, 80, 28}, "", "", 13}, wire<&W::E_year>},
    {{"E_month", ControlKind::Edit, {96, 95, 400, 28}, "", "", 14}, wire<&W::E_month>},
    {{"E_page", ControlKind::Edit, {96, 122, 80, 28}, "", "", 15}, wire<&W::E_page>},
    {{"E_author_name", ControlKind::Edit, {96, 149, 770, 28}, "", "", 16}, wire<&W::E_author_name>},
    {{"E_subject", ControlKind::Edit, {96, 176, 770, 28}, "", "", 17}, wire<&W::E_subject>},
    {{"E_key_word", ControlKind::Edit, {96, 203, 770, 28}, "", "", 18}, wire<&W::E_key_word>},
    {{"M_article_title", ControlKind::Memo, {96, 230, 770, 80}, "", "", 19}, wire<&W::M_article_title>},
    {{"M_notes", ControlKind::Memo, {96, 312, 770, 80}, "", "", 20}, wire<&W::M_notes>},
    {{"DBG_manyrows", ControlKind::DBGrid, {105, 488, 712, 184}, "", "", 21}, wire<&W::DBG_manyrows>},
    {{"DBN_jov_idx_query", ControlKind::DBNavigator, {96, 410, 230, 33}, "", "", 22}, wire<&W::DBN_jov_idx_query>},
    {{"SB_or_and",
      ControlKind::SpeedButton,
      {380, 410, 55, 33},
      "AND",
      "Toggle between the AND and OR logical operators in the queries. For more information please see the help file",
      23},
     wire<&W::SB_or_and>},
    {{"Btn_EntQry", ControlKind::Button, {457, 410, 90, 33}, "&EntQry", jov::entQryHint, 24}, wire<&W::Btn_EntQry>},
    {{"Btn_ExecQry", ControlKind::Button, {570, 410, 90, 33}, "ExecQr&y", jov::execQryHint, 25}, wire<&W::Btn_ExecQry>},
    {{"Btn_Browse", ControlKind::Button, {704, 352, 130, 30}, "B&rowse results", "Show the data in a grid", 26},
     wire<&W::Btn_Browse>},
    {{"Btn_Close", ControlKind::Button, {388, 458, 104, 33}, "&Close", "Hide this form", 27}, wire<&W::Btn_Close>},
    {{"E_operator2use",
      ControlKind::Edit,
      {725, 35, 55, 28},
      "AND",
      "This is the comparison operator to be used in the next query.oprt",
      28},
     wire<&W::E_operator2use>},
    {{"DBE_records_found", ControlKind::DBEdit, {725, 5, 55, 28}, "", "", 29}, wire<&W::DBE_records_found>},
    // Placed where its message shows (placeMessage).
    {{"E_messages", ControlKind::Edit, {}, "", "", 30}, wire<&W::E_messages>},
    {{"Btn_Export",
      ControlKind::Button,
      {720, 465, 150, 30},
      exportCaption,
      "Write the results to an Excel workbook or a CSV file",
      31},
     wire<&W::Btn_Export>},
    {{"L_line", ControlKind::Label, {12, 19, 82, 20}, "&Line:"}, wire<&W::L_line>},
    {{"L_issue", ControlKind::Label, {12, 46, 82, 20}, "&Issue:"}, wire<&W::L_issue>},
    {{"L_year", ControlKind::Label, {12, 73, 82, 20}, "Ye&ar:"}, wire<&W::L_year>},
    {{"L_month", ControlKind::Label, {12, 100, 82, 20}, "M&onth:"}, wire<&W::L_month>},
    {{"L_page", ControlKind::Label, {12, 127, 82, 20}, "Pa&ge:"}, wire<&W::L_page>},
    {{"L_author_name", ControlKind::Label, {12, 154, 82, 20}, "A&uthor(s):"}, wire<&W::L_author_name>},
    {{"L_subject", ControlKind::Label, {12, 181, 82, 20}, "&Subject:"}, wire<&W::L_subject>},
    {{"L_key_word", ControlKind::Label, {12, 208, 82, 20}, "&Key word:"}, wire<&W::L_key_word>},
    {{"L_article_title", ControlKind::Label, {12, 235, 82, 20}, "Ar&ticle title:"}, wire<&W::L_article_title>},
    {{"L_notes", ControlKind::Label, {12, 317, 82, 20}, "&Notes:"}, wire<&W::L_notes>},
    {{"L_words", ControlKind::Label, {190, 19, 56, 20}, "&Words:"}, wire<&W::L_words>},
    // The record count and the operator: each label as wide as the room to its edit.
    {{"L_records_found", ControlKind::Label, {609, 8, 112, 20}, "The query found:"}, wire<&W::L_records_found>},
    {{"L_found", ControlKind::Label, {789, 8, 85, 20}, "articles"}, wire<&W::L_found>},
    {{"L_operator_used", ControlKind::Label, {588, 38, 133, 20}, "Operator to be used:"}, wire<&W::L_operator_used>},
};

const jov::ControlTable controlTable = [] {
    jov::ControlTable table;
    for (const Control& c : controls)
        table.push_back(c.row);
    return table;
}();

// The fields whose found words show in bold, in the form's memos and in the grid's columns.
bool marked(const QString& field) {
    return std::any_of(std::begin(jov::query::foundWordsFields), std::end(jov::query::foundWordsFields),
                       [&](std::string_view f) {
                           return field.compare(QLatin1String(f.data(), qsizetype(f.size())), Qt::CaseInsensitive) == 0;
                       });
}

// Where each view puts the controls it moves, at the design font; the tops of the button rows are
// the navigator's. A null place in the grid view keeps the form view's for a control that the grid
// view hides. The form view centres Btn_Close at its bottom once its size is known (layOutForm);
// the grid view keeps the left that the form gives it at the design size.
struct ViewPlace {
    const char* name;
    QRect form;
    QRect grid;
};
const ViewPlace viewPlaces[] = {
    {"DBN_jov_idx_query", {96, 410, 230, 33}, {15, 50 + 600 + 30, 230, 33}},
    {"SB_or_and", {380, 410, 55, 33}, {}},
    {"Btn_EntQry", {455, 410, 90, 33}, {}},
    {"Btn_ExecQry", {455 + 100, 410, 90, 33}, {}},
    {"Btn_Browse", {720, 410, 150, 30}, {775, 680, 150, 30}},
    {"Btn_Close", {388, 465, 104, 33}, {388, 680, 104, 33}},
    // Hidden in the form view at the width the form gives it; in the grid view its top and width
    // follow the window (layOutGrid).
    {"DBG_manyrows", {105, 488, 712, 184}, {5, 66, 1190, 584}},
    // Below "B&rowse results" in the form view; between "&Close" and "to For&m" in the grid view.
    {"Btn_Export", {720, 465, 150, 30}, {558, 680, 150, 30}},
};

jov::ControlTable tableOf(Tv_jov_idx_query_g::View view) {
    jov::ControlTable table = controlTable;
    for (const ViewPlace& v : viewPlaces) {
        const QRect place = view == Tv_jov_idx_query_g::View::Grid && !v.grid.isNull() ? v.grid : v.form;
        for (jov::ControlSpec& c : table)
            if (std::string_view(c.name) == v.name)
                c.place = place;
    }
    return table;
}

// Texts shown in a message can be as long as a criterion; a message box keeps the first part.
QString shown(const std::string& text) {
    return jov::shownPrefix(text, 200);
}

// Colour 8454143 of the form (blue-green-red 80FFFF, a pale yellow) with its text, or their pair on a
// dark desktop. Set through the palette, not a style sheet: a control with a style sheet of its own
// no longer takes the window's font. The pair is taken from the desktop's palette, which the control's
// own would hide.
void makePale(QWidget* w) {
    const jov::ColourPair pair = jov::colourPair(jov::ColourRole::Criteria, QApplication::palette(w->parentWidget()));
    QPalette p = w->palette();
    p.setColor(QPalette::Base, pair.background);
    p.setColor(QPalette::Text, pair.text);
    w->setPalette(p);
}

// The width at which a one-line edit shows the whole of its text: the text with the edit's inner
// margins and frame.
int wholeTextWidth(const QLineEdit& e) {
    const QMargins text = e.textMargins();
    const int frame = e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &e);
    constexpr int innerMargin = 2; // QLineEdit's own, at either side of the text
    return e.fontMetrics().horizontalAdvance(e.text()) + text.left() + text.right() + 2 * (frame + innerMargin) + 1;
}

} // namespace

Tv_jov_idx_query_g::Tv_jov_idx_query_g(QWidget* mainWindow) : jov::TaskWindow("v_jov_idx_query_g", mainWindow) {
    setWindowTitle("Query the JOV Index");

    Sqlite3DS_v_jov_idx.setTableName("v_jov_idx");
    Sqlite3DS_v_jov_idx.setSql(wholeViewStatement);
    Sqlite3DS_v_jov_idx_count.setTableName("v_jov_idx");
    Sqlite3DS_v_jov_idx_count.setSql("select count(*) as linhas from v_jov_idx");
    DS_v_jov_idx = new jov::DataSource(&Sqlite3DS_v_jov_idx, this);
    DS_v_jov_idx->setObjectName("DS_v_jov_idx");
    DS_v_jov_idx_count = new jov::DataSource(&Sqlite3DS_v_jov_idx_count, this);
    DS_v_jov_idx_count->setObjectName("DS_v_jov_idx_count");

    QWidget& area = *content();
    jov::buildControls(area, controlTable);
    for (const Control& c : controls)
        c.wire(*this, area, c.row.name);

    const std::pair<jov::DBEdit*, const char*> edits[] = {
        {DBE_line, "line"}, {DBE_issue, "issue"}, {DBE_year, "year"}, {DBE_page, "page"}};
    for (const auto& [e, field] : edits) {
        e->setDataSource(DS_v_jov_idx);
        e->setDataField(field);
        e->setDataReadOnly(true);
    }
    const std::pair<jov::DBMemo*, const char*> memos[] = {
        {DBM_month, "month"},       {DBM_author_name, "author_name"},     {DBM_subject, "subject"},
        {DBM_key_word, "key_word"}, {DBM_article_title, "article_title"}, {DBM_notes, "notes"}};
    for (const auto& [m, field] : memos) {
        m->setDataSource(DS_v_jov_idx);
        m->setDataField(field);
        m->setDataReadOnly(true);
    }

    for (QLineEdit* e : {E_line, E_issue, E_year, E_month, E_page, E_author_name, E_subject, E_key_word, E_words})
        e->setMaxLength(std::numeric_limits<int>::max());
    paleCriteria();
    byExample_ = jov::QueryByExample({{DBE_line, E_line, false},
                                      {DBE_issue, E_issue, false},
                                      {DBE_year, E_year, false},
                                      {DBM_month, E_month, false},
                                      {DBE_page, E_page, false},
                                      {DBM_author_name, E_author_name, false},
                                      {DBM_subject, E_subject, false},
                                      {DBM_key_word, E_key_word, false},
                                      {DBM_article_title, M_article_title, true},
                                      {DBM_notes, M_notes, true}});
    for (const auto& p : byExample_.pairs())
        p.criteria->hide();
    fieldLabels_ = {L_line,        L_issue,   L_year,     L_month,         L_page,
                    L_author_name, L_subject, L_key_word, L_article_title, L_notes};
    showWords(false);
    // The memos are marked as they load a row; the datasets open after the marks are set.
    for (const auto& p : byExample_.pairs())
        if (auto* m = qobject_cast<jov::DBMemo*>(p.dataBound); m && marked(m->dataField()))
            new jov::query::FoundWordsHighlighter(foundWords_, m->dataField().toLower().toStdString(), m->document());

    DBN_jov_idx_query->setDataSource(DS_v_jov_idx);
    DBE_records_found->setDataReadOnly(true);
    E_operator2use->setAlignment(Qt::AlignCenter);
    E_messages->setAlignment(Qt::AlignCenter);
    E_messages->hide();
    jov::setFitRole(*E_messages, jov::FitRole::Message);

    // In the grid view the grid lies above the criteria controls and the message line.
    DBG_manyrows->raise();
    DBG_manyrows->setDataSource(DS_v_jov_idx);
    DBG_manyrows->setReadOnly(true);
    DBG_manyrows->setSortable(true);
    DBG_manyrows->setMultiRowSelection(true);
    DBG_manyrows->setColumns({{"issue", "issue", 45},
                              {"year", "year", 45},
                              {"month", "month", 120},
                              {"page", "page", 45},
                              {"author_name", "author_name", 200},
                              {"subject", "subject", 200},
                              {"key_word", "key_word", 200},
                              {"article_title", "article_title", 200},
                              {"notes", "notes", 200}});
    DBG_manyrows->hide();
    const auto& gridColumns = DBG_manyrows->columns();
    for (std::size_t i = 0; i < gridColumns.size(); ++i)
        if (marked(gridColumns[i].fieldName))
            DBG_manyrows->setItemDelegateForColumn(
                int(i), new jov::query::FoundWordsDelegate(
                            foundWords_, gridColumns[i].fieldName.toLower().toStdString(), DBG_manyrows));

    PM_Query_G = new QMenu(this);
    PM_Query_G->setObjectName("PM_Query_G");
    PM_Query_G->setToolTipsVisible(true);
    MI_Close = PM_Query_G->addAction(browseItem);
    MI_Close->setObjectName("MI_Close");
    Qry_Operator = PM_Query_G->addAction(queryOrCaption);
    Qry_Operator->setObjectName("Qry_Operator");
    Qry_Operator->setToolTip("To chose the operator to be used in the next query (OR or AND).");
    MI_Export = PM_Query_G->addAction(QString::fromUtf8(exportCaption));
    MI_Export->setObjectName("MI_Export");
    MI_Print = PM_Query_G->addAction(QString::fromUtf8(printCaption));
    MI_Print->setObjectName("MI_Print");
    MI_Export->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    MI_Print->setShortcut(QKeySequence::Print);
    // Their keys work wherever the focus is in the window, not only in the open popup menu.
    addAction(MI_Export);
    addAction(MI_Print);
    setContextMenuPolicy(Qt::CustomContextMenu);
    DBG_manyrows->setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](QWidget* from) {
        return jov::guarded([this, from](const QPoint& pos) { PM_Query_G->popup(from->mapToGlobal(pos)); });
    };
    connect(this, &QWidget::customContextMenuRequested, this, popup(this));
    connect(DBG_manyrows, &QWidget::customContextMenuRequested, this, popup(DBG_manyrows->viewport()));

    connect(Btn_EntQry, &QPushButton::clicked, this, jov::guarded([this] { Btn_EntQryClick(); }));
    connect(Btn_ExecQry, &QPushButton::clicked, this, jov::guarded([this] { Btn_ExecQryClick(); }));
    // "Did you mean" taken from the message line: the query runs again with the words it offers.
    wordsOffer_ = new jov::query::WordsOffer(E_messages);
    connect(wordsOffer_, &jov::query::WordsOffer::accepted, this, jov::guarded([this](const QString& words) {
                E_words->setText(words);
                Btn_ExecQryClick();
            }));
    connect(Btn_Browse, &QPushButton::clicked, this, jov::guarded([this] { Btn_BrowseClick(); }));
    connect(Btn_Close, &QPushButton::clicked, this, jov::guarded([this] { Btn_CloseClick(); }));
    connect(SB_or_and, &QToolButton::clicked, this, jov::guarded([this] { Btn_SB_or_andClick(); }));
    connect(MI_Close, &QAction::triggered, this, jov::guarded([this] { MI_CloseOnclick(); }));
    connect(Qry_Operator, &QAction::triggered, this, jov::guarded([this] { MI_QueryOperator(); }));
    connect(Btn_Export, &QPushButton::clicked, this, jov::guarded([this] { Btn_ExportClick(); }));
    connect(MI_Export, &QAction::triggered, this, jov::guarded([this] { MI_ExportClick(); }));
    connect(MI_Print, &QAction::triggered, this, jov::guarded([this] { MI_PrintClick(); }));
    // Enter in a one-line criterion runs the query, as a click on "ExecQr&y" does; not in the grid
    // view, which hides the button.
    for (QLineEdit* e : {E_words, E_line, E_issue, E_year, E_month, E_page, E_author_name, E_subject, E_key_word})
        connect(e, &QLineEdit::returnPressed, this, [this] {
            if (!Btn_ExecQry->isHidden() && Btn_ExecQry->isEnabled())
                Btn_ExecQry->click();
        });
    for (QWidget* box : std::initializer_list<QWidget*>{DBE_records_found, E_operator2use})
        box->setFocusPolicy(Qt::ClickFocus);
    L_words->setBuddy(E_words);
    L_records_found->setBuddy(DBE_records_found);
    L_operator_used->setBuddy(E_operator2use);
    pointLabels();
    DBG_manyrows->setAccessibleName(QStringLiteral("Query results"));
    DBN_jov_idx_query->setAccessibleName(QStringLiteral("Result rows"));
    E_messages->setAccessibleName(QStringLiteral("Message"));

    connect(DS_v_jov_idx, &jov::DataSource::datasetChanged, this, [this](jov::DatasetEvent event, int) {
        if (event == jov::DatasetEvent::Opened || event == jov::DatasetEvent::Closed)
            offerResultActions();
    });
    offerResultActions();

    applyLayout();
}

Tv_jov_idx_query_g::~Tv_jov_idx_query_g() {
    // The controls go before the datasets they watch.
    DS_v_jov_idx->setDataset(nullptr);
    DS_v_jov_idx_count->setDataset(nullptr);
}

void Tv_jov_idx_query_g::paleCriteria() {
    for (QWidget* w : std::initializer_list<QWidget*>{E_issue, E_year, E_author_name, E_subject, E_key_word,
                                                      M_article_title, M_notes, E_words})
        makePale(w);
}

void Tv_jov_idx_query_g::changeEvent(QEvent* event) {
    jov::TaskWindow::changeEvent(event);
    // The desktop changed between light and dark: the criteria's pair follows.
    if (event->type() == QEvent::ApplicationPaletteChange && E_words)
        paleCriteria();
}

void Tv_jov_idx_query_g::FormCreate() {
    QryOperator = {};
    showOperator();
    offerSystemMenuAndMinimizeOnly();
    const std::filesystem::path path = jov::databasePath();
    // Both datasets and the controls are set up before either dataset opens: when an open fails
    // (a locked file, a missing view), the window still has everything a later query needs.
    for (jov::TableDataset* ds : {&Sqlite3DS_v_jov_idx, &Sqlite3DS_v_jov_idx_count}) {
        ds->close();
        ds->setFileName(path);
        ds->setTableName("v_jov_idx");
    }
    DBE_records_found->setDataSource(DS_v_jov_idx_count);
    DBE_records_found->setDataField("linhas");
    DBN_jov_idx_query->setVisibleButtons(jov::DBNavigator::First | jov::DBNavigator::Prior | jov::DBNavigator::Next |
                                         jov::DBNavigator::Last | jov::DBNavigator::Cancel | jov::DBNavigator::Refresh);
    // Read before the datasets open, so that a view that fails to open does not skip it; it never
    // fails itself.
    wordIndex_.checkAtStart(path);
    Sqlite3DS_v_jov_idx.open();
    // The result holds the whole view, which the count statement counts.
    countResultRows();
}

void Tv_jov_idx_query_g::FormShow() {
    LoadDefaultValues();
    ShowOneRow();
}

void Tv_jov_idx_query_g::ShowOneRow() {
    showView(View::Form);
}

void Tv_jov_idx_query_g::ShowManyRows() {
    showView(View::Grid);
}

void Tv_jov_idx_query_g::showView(View view) {
    view_ = view;
    const bool form = view == View::Form;
    for (QLabel* l : fieldLabels_)
        l->setVisible(form);
    for (const auto& p : byExample_.pairs())
        p.dataBound->setVisible(form);
    DBG_manyrows->setVisible(!form);
    for (QWidget* w : std::initializer_list<QWidget*>{SB_or_and, Btn_EntQry, Btn_ExecQry})
        w->setVisible(form);
    Btn_Browse->setText(form ? browseCaption : toFormCaption);
    MI_Close->setText(form ? browseItem : toFormItem);
    applyLayout();
    // The views' arithmetic; placeAt moves a window that would fall outside the screen (the grid
    // view beside a main window as wide as a 1280-pixel screen) back inside it.
    const jov::Scale scale = jov::Scale::of(*content());
    const QRect main = jov::mainWindowBounds();
    placeAt(jov::half(main.width()) - jov::half(width()) + scale(50), main.y() + scale(form ? 20 : 25));
}

void Tv_jov_idx_query_g::applyLayout() {
    if (view_ == View::Form)
        layOutForm();
    else
        layOutGrid();
    // A font chosen while the window is on view: it stays where it is, inside the screen.
    if (isVisible())
        placeAt(geometry().x(), geometry().y());
}

void Tv_jov_idx_query_g::layOutForm() {
    const jov::Scale scale = jov::Scale::of(*content());
    QSize size = jov::layOut(*content(), tableOf(View::Form), formClient);
    byExample_.follow();
    // Close is centred at the bottom, whatever width the captions gave the window.
    Btn_Close->move(jov::half(size.width()) - jov::half(Btn_Close->width()), size.height() - scale(55));
    placeMessage();
    if (!E_messages->isHidden() && E_messages->parentWidget() == content())
        size = size.expandedTo(QSize(0, E_messages->y() + E_messages->height() + scale(5)));
    setClientSize(size, false);
}

void Tv_jov_idx_query_g::layOutGrid() {
    const jov::Scale scale = jov::Scale::of(*content());
    QSize size = jov::layOut(*content(), tableOf(View::Grid), gridClient);
    byExample_.follow();
    // The grid spans the window but for 5 pixels at either side: 1190 pixels at the design font,
    // less on a smaller screen. The view gives up its empty margins there too, down to 5 pixels
    // beside the controls, so that a window that holds them all does not scroll.
    size = fittedClientSize(size);
    placeMessage();
    for (QWidget* w : content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != DBG_manyrows && !w->isHidden())
            size = size.expandedTo(QSize(w->x() + w->width(), w->y() + w->height()) + QSize(scale(5), scale(5)));
    // It starts below the operator row (top 35, height 28) rather than at 50, where it would cut
    // "Operator to be used:" and its edit in half; its bottom stays at 650.
    const int top = E_operator2use->y() + E_operator2use->height() + scale(3);
    DBG_manyrows->setGeometry(scale(5), top, size.width() - scale(10), scale(650) - top);
    setClientSize(size, false);
}

void Tv_jov_idx_query_g::Btn_EntQryClick() {
    Btn_Browse->setEnabled(false);
    Sqlite3DS_v_jov_idx.close();
    Sqlite3DS_v_jov_idx_count.close();
    hideMessage();
    byExample_.enter();
    pointLabels();
    E_words->clear();
    showWords(true);
    markFound({});
    E_words->setFocus();
}

bool Tv_jov_idx_query_g::Parse_Num_Field(const QString& text, const QString& fieldType) {
    Q_UNUSED(fieldType);
    jov::query::NumFieldCheck check = jov::query::parseNumField(text.toStdString());
    showIssue(check.text);
    return check.passed;
}

void Tv_jov_idx_query_g::showIssue(const std::string& normalised) {
    E_issue->setText(QString::fromStdString(normalised));
    // The edit is narrow: show the beginning of a long condition, not its end.
    E_issue->setCursorPosition(0);
}

void Tv_jov_idx_query_g::pointLabels() {
    const bool criteria = byExample_.enteringCriteria();
    const auto& pairs = byExample_.pairs();
    for (std::size_t i = 0; i < pairs.size(); ++i)
        fieldLabels_[i]->setBuddy(criteria ? pairs[i].criteria : pairs[i].dataBound);
}

void Tv_jov_idx_query_g::showMessage(const QString& text) {
    E_messages->setText(text);
    E_messages->setToolTip(text);
    E_messages->show();
    // The window grows by a row where the line needs one of its own.
    applyLayout();
    E_messages->setCursorPosition(0);
    // Below the navigator, out of view in a window that the screen holds only in part.
    scrollIntoView(E_messages);
}

void Tv_jov_idx_query_g::hideMessage() {
    const bool ownRow = !E_messages->isHidden() && E_messages->parentWidget() == content() &&
                        E_messages->y() > Btn_Close->y() + Btn_Close->height();
    E_messages->hide();
    if (ownRow)
        applyLayout();
}

void Tv_jov_idx_query_g::placeMessage() {
    // At left 10, 2 below the top of Close and 350 wide, or as wide as its text where that is
    // wider, up to the window's right margin: a criterion quoted in it may be long. Where it would
    // stand over a control on view there (Close, beside a long text; the grid view's navigator), it
    // takes a row of its own below them all, which the window grows by.
    QWidget* area = content();
    if (E_messages->parentWidget() != area)
        return; // in the bar of a window fitted to a small screen, which places it
    const jov::Scale scale = jov::Scale::of(*E_messages);
    const int margin = scale(10);
    const int widest = std::max(scale(350), area->width() - 2 * margin);
    QRect place(margin, Btn_Close->y() + scale(2), std::clamp(wholeTextWidth(*E_messages), scale(350), widest),
                std::max(scale(28), jov::oneLineHeight(*E_messages)));
    const auto others = [&] {
        std::vector<QRect> on;
        for (const QWidget* w : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != E_messages && !w->isHidden())
                on.push_back(w->geometry());
        return on;
    }();
    if (std::any_of(others.begin(), others.end(), [&](const QRect& r) { return r.intersects(place); })) {
        int bottom = 0;
        for (const QRect& r : others)
            bottom = std::max(bottom, r.bottom() + 1);
        place.moveTop(bottom + scale(5));
    }
    E_messages->setGeometry(place);
}

void Tv_jov_idx_query_g::Btn_ExecQryClick() {
    namespace q = jov::query;
    q::QueryLog log(std::filesystem::current_path() / q::queryLogName);
    hideMessage();
    wordsOffer_->offer({});
    const q::Criteria typed = typedCriteria();
    const q::QueryPlan plan = q::planQuery(typed, QryOperator, [this] { return wordIndexState(); });
    if (plan.issueShown)
        showIssue(*plan.issueShown);
    if (plan.outcome != q::QueryPlan::Outcome::Run)
        return stopPress(plan);
    if (!plan.ignored.empty())
        showMessage(QString::fromStdString(plan.ignored));
    logAndSet(log, plan);
    shownCriteria_ = plan.criteria;
    shownCriteria_.issue = typed.issue;
    shownOperator_ = QryOperator;
    openResult(plan.criteria.words);
}

jov::query::Criteria Tv_jov_idx_query_g::typedCriteria() const {
    auto text = [](const QWidget* criteria) { return jov::QueryByExample::text(criteria).toStdString(); };
    jov::query::Criteria c;
    c.line = text(E_line);
    c.issue = text(E_issue);
    c.year = text(E_year);
    c.month = text(E_month);
    c.page = text(E_page);
    c.author_name = text(E_author_name);
    c.subject = text(E_subject);
    c.key_word = text(E_key_word);
    c.article_title = text(M_article_title);
    c.notes = text(M_notes);
    c.words = text(E_words);
    return c;
}

jov::query::WordIndexState Tv_jov_idx_query_g::wordIndexState() {
    using Kind = jov::query::WordIndexState::Kind;
    switch (wordIndex_.prepare(Sqlite3DS_v_jov_idx.fileName(), this)) {
    case jov::query::WordIndexUse::Outcome::Ready:
        return {Kind::Ready, wordIndex_.lookup(), {}};
    case jov::query::WordIndexUse::Outcome::Unavailable:
        return {Kind::Unavailable, {}, wordIndex_.reason().toStdString()};
    case jov::query::WordIndexUse::Outcome::Stopped:
        break;
    }
    return {Kind::Stopped, {}, wordIndex_.reason().toStdString()};
}

void Tv_jov_idx_query_g::stopPress(const jov::query::QueryPlan& plan) {
    if (plan.outcome == jov::query::QueryPlan::Outcome::Refused && !plan.refusal.onMessageLine()) {
        jov::Desktop::current().message(
            QString::fromStdString(jov::query::refusalMessage(plan.refusal, shown(plan.refusal.text).toStdString())));
        return;
    }
    showMessage(QString::fromStdString(plan.outcome == jov::query::QueryPlan::Outcome::Stopped
                                           ? plan.reason
                                           : jov::query::refusalMessage(plan.refusal, plan.refusal.text)));
    ReExecQryClick();
}

void Tv_jov_idx_query_g::logAndSet(jov::query::QueryLog& log, const jov::query::QueryPlan& plan) {
    DBE_records_found->setDataSource(DS_v_jov_idx_count);
    DBE_records_found->setDataField("linhas");
    Sqlite3DS_v_jov_idx_count.setSql(plan.countStatement);
    log.write(jov::query::logEntryStart(jov::timestampNow().toStdString(), plan.countStatement));
    L_records_found->show();
    DBE_records_found->show();
    Sqlite3DS_v_jov_idx.setSql(plan.resultStatement);
    log.write(jov::query::logStatementLine(plan.resultStatement));
    log.close();
    reportLogFailure(log);
}

void Tv_jov_idx_query_g::openResult(const std::string& searchedWords) {
    // A press runs what it logged: datasets still open from creation or an earlier press would
    // keep their rows, so both are closed and opened on the new statements.
    Sqlite3DS_v_jov_idx.close();
    Sqlite3DS_v_jov_idx_count.close();
    // A criterion that had the focus (Enter ran the query) goes out of view with the others: the
    // focus goes on to the result's first field, or back into it when the criteria come back.
    QWidget* typedIn = focusWidget();
    if (!(typedIn == E_words || std::any_of(byExample_.pairs().begin(), byExample_.pairs().end(),
                                            [typedIn](const auto& p) { return p.criteria == typedIn; })))
        typedIn = nullptr;
    const auto backToCriteria = [&] {
        ReExecQryClick();
        if (typedIn)
            typedIn->setFocus();
    };
    byExample_.leave();
    pointLabels();
    showWords(false);
    markFound(searchedWords);
    try {
        Sqlite3DS_v_jov_idx.open();
    } catch (const std::exception& e) {
        // A word index that a query finds damaged says so once, and is made again at the next use.
        if (!searchedWords.empty() && wordIndex_.queryFailed(Sqlite3DS_v_jov_idx.fileName(), e)) {
            backToCriteria();
            return;
        }
        if (!searchedWords.empty())
            wordIndex_.forget();
        backToCriteria();
        throw;
    } catch (...) {
        // A statement the database refused (a locked file, a pattern too long, an expression too
        // deep, a word index that another program took away): back to the criteria as typed, so
        // that the user can correct them, and the error goes on to the report.
        if (!searchedWords.empty())
            wordIndex_.forget();
        backToCriteria();
        throw;
    }
    countResultRows();
    if (foundNothing()) {
        // A word that no line holds is named, with the word of the index nearest to it on offer.
        const auto suggestion = searchedWords.empty()
                                    ? std::nullopt
                                    : wordIndex_.foundNothing(Sqlite3DS_v_jov_idx.fileName(), searchedWords);
        showMessage(suggestion ? emptyResultMessage + u' ' + QString::fromStdString(suggestion->message)
                               : emptyResultMessage);
        if (suggestion)
            wordsOffer_->offer(QString::fromStdString(suggestion->words));
        backToCriteria();
    } else if (typedIn) {
        DBE_line->setFocus();
    }
    Btn_Browse->setEnabled(true);
}

void Tv_jov_idx_query_g::countResultRows() {
    // The result holds every row that the count statement counts: the count dataset is given their
    // number instead of reading the file again. It keeps the count statement, which runs when the
    // datasets are read again after a change to the whole file.
    jov::openOnRowCount(Sqlite3DS_v_jov_idx_count, Sqlite3DS_v_jov_idx.recordCount());
}

void Tv_jov_idx_query_g::reportLogFailure(const jov::query::QueryLog& log) {
    if (!log.failed() || logFailureReported_)
        return;
    logFailureReported_ = true;
    jov::Desktop::current().error(
        QStringLiteral("The query log \"%1\" %2. Queries run all the same, without their log entries; this is "
                       "not reported again until the program starts anew.")
            .arg(QDir::toNativeSeparators(jov::toQString(log.path())), QString::fromStdString(log.failure())));
}

void Tv_jov_idx_query_g::ReExecQryClick() {
    byExample_.showCriteria();
    pointLabels();
    showWords(true);
    markFound({});
    Sqlite3DS_v_jov_idx.close();
    Sqlite3DS_v_jov_idx_count.close();
}

void Tv_jov_idx_query_g::showWords(bool on) {
    L_words->setVisible(on);
    E_words->setVisible(on);
}

void Tv_jov_idx_query_g::markFound(const std::string& typedWords) {
    foundWords_ = jov::query::FoundWords(typedWords);
    DBG_manyrows->viewport()->update();
}

bool Tv_jov_idx_query_g::foundNothing() const {
    const jov::Value count = Sqlite3DS_v_jov_idx_count.fieldValue("linhas");
    const auto* n = std::get_if<std::int64_t>(&count);
    return n && *n == 0;
}

void Tv_jov_idx_query_g::Btn_BrowseClick() {
    toggleView(true);
}

void Tv_jov_idx_query_g::MI_CloseOnclick() {
    toggleView(false);
}

void Tv_jov_idx_query_g::toggleView(bool focusGrid) {
    if (view_ == View::Form) {
        ShowManyRows();
        if (focusGrid)
            DBG_manyrows->setFocus();
    } else {
        ShowOneRow();
    }
}

void Tv_jov_idx_query_g::Btn_CloseClick() {
    hide();
}

void Tv_jov_idx_query_g::Btn_SB_or_andClick() {
    toggleOperator(true);
}

void Tv_jov_idx_query_g::MI_QueryOperator() {
    toggleOperator(false);
}

void Tv_jov_idx_query_g::toggleOperator(bool speedButtonToo) {
    QryOperator.toggle();
    showOperator();
    if (speedButtonToo)
        SB_or_and->setText(QString::fromUtf8(QryOperator.name()));
}

void Tv_jov_idx_query_g::showOperator() {
    // The popup item names the state that a click switches to.
    Qry_Operator->setText(QryOperator.isOr() ? queryAndCaption : queryOrCaption);
    E_operator2use->setText(QString::fromUtf8(QryOperator.name()));
}

void Tv_jov_idx_query_g::reopenDatasets() {
    // In criteria entry both datasets are closed, and stay so. A file whose view has no
    // pk_jov_idx keeps the row by its place.
    jov::reopenKeepingRow(Sqlite3DS_v_jov_idx, "pk_jov_idx");
    if (Sqlite3DS_v_jov_idx.active() && Sqlite3DS_v_jov_idx_count.active()) {
        // The count follows the rows read again, as after a press.
        Sqlite3DS_v_jov_idx_count.close();
        countResultRows();
    } else {
        jov::reopenKeepingRow(Sqlite3DS_v_jov_idx_count, "");
    }
}

void Tv_jov_idx_query_g::closeDatasets() {
    // Neither dataset saves on close: an edit typed into the result is dropped, never written.
    jov::closeDatasetAtEnd(Sqlite3DS_v_jov_idx);
    jov::closeDatasetAtEnd(Sqlite3DS_v_jov_idx_count);
}

void Tv_jov_idx_query_g::offerResultActions() {
    const bool open = Sqlite3DS_v_jov_idx.active();
    Btn_Export->setEnabled(open);
    MI_Export->setEnabled(open);
    MI_Print->setEnabled(open);
}

void Tv_jov_idx_query_g::Btn_ExportClick() {
    exportResults();
}

void Tv_jov_idx_query_g::MI_ExportClick() {
    exportResults();
}

void Tv_jov_idx_query_g::exportResults() {
    if (!Sqlite3DS_v_jov_idx.active())
        return;
    jov::RowsOutput output = resultOutput();
    // The line first, then the grid's columns at the widths they have on screen.
    output.columns.push_back({"line", "line", 45});
    const auto& gridColumns = DBG_manyrows->columns();
    for (std::size_t i = 0; i < gridColumns.size(); ++i) {
        const jov::DBGridColumn& c = gridColumns[i];
        const int shownWidth = DBG_manyrows->columnWidth(static_cast<int>(i));
        output.columns.push_back({c.fieldName.toStdString(), (c.title.isEmpty() ? c.fieldName : c.title).toStdString(),
                                  shownWidth > 0 ? shownWidth : c.width});
    }
    if (const std::optional<jov::OutputDone> done = jov::query::exportWithDialog(output))
        tellDone(done->what, done->where);
}

jov::RowsOutput Tv_jov_idx_query_g::resultOutput() {
    jov::RowsOutput output;
    output.parent = this;
    output.rows = &Sqlite3DS_v_jov_idx;
    output.title = windowTitle();
    output.fileName = QStringLiteral("JOV_results.xlsx");
    output.docName = QStringLiteral("JOV query results");
    output.heading = jov::query::criteriaHeading(shownCriteria_, shownOperator_);
    output.one = "article";
    output.many = "articles";
    return output;
}

void Tv_jov_idx_query_g::tellDone(const QString& what, const QString& where) {
    // The place is the file's whole path, or its name alone where the whole path would not fit on the
    // line's row left of Close.
    const QString whole = what + where;
    const jov::Scale scale = jov::Scale::of(*E_messages);
    const int room = std::max(scale(350), Btn_Close->x() - 2 * scale(10));
    const QString name = where.section(QLatin1Char('/'), -1);
    const bool fits = E_messages->fontMetrics().horizontalAdvance(whole) + E_messages->fontMetrics().height() <= room;
    showMessage(fits || name == where ? whole : what + QStringLiteral("\u2026/") + name);
    E_messages->setToolTip(whole);
}

void Tv_jov_idx_query_g::MI_PrintClick() {
    if (!Sqlite3DS_v_jov_idx.active())
        return;
    // The printed columns are the result's own: line, issue, year, month, page, author, subject, title.
    if (const std::optional<jov::OutputDone> done = jov::query::printWithDialog(resultOutput()))
        tellDone(done->what, done->where);
}
