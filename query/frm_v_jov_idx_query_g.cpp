#include "query/frm_v_jov_idx_query_g.h"

#include "db/db_path.h"
#include "db/reopen_dataset.h"
#include "db/whole_number.h"
#include "dbui/data_source.h"
#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"
#include "dbui/query_by_example.h"
#include "query/query_criteria.h"
#include "query/query_log.h"
#include "shell/desktop.h"
#include "shell/paths.h"
#include "shell/timestamp.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <filesystem>
#include <limits>
#include <stdexcept>

namespace {

const QString browseCaption = QStringLiteral("B&rowse results");
const QString toFormCaption = QStringLiteral("to For&m");
const QString queryOrCaption = QStringLiteral("Query   (OR)");
const QString queryAndCaption = QStringLiteral("Query   (AND)");
constexpr int gridTop = 66;
const QString emptyResultMessage = QStringLiteral("No records found obeying Your conditions.");

// Texts shown in a message can be as long as a criterion; a message box keeps the first part.
QString shown(const std::string& text) {
    QString s = QString::fromStdString(text);
    return s.size() > 200 ? s.left(200) + QChar(0x2026) : s;
}

// Colour 8454143 of the form: blue-green-red 80FFFF, a pale yellow. Set through the palette, not a
// style sheet: a control with a style sheet of its own no longer takes the window's font.
void makePale(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 128));
    w->setPalette(p);
}

} // namespace

Tv_jov_idx_query_g::Tv_jov_idx_query_g(QWidget* mainWindow) : jov::TaskWindow("v_jov_idx_query_g", mainWindow) {
    setWindowTitle("Query the JOV Index");
    resize(880, 520);

    Sqlite3DS_v_jov_idx.setTableName("v_jov_idx");
    Sqlite3DS_v_jov_idx.setSql("select * from v_jov_idx order by line");
    Sqlite3DS_v_jov_idx_count.setTableName("v_jov_idx");
    Sqlite3DS_v_jov_idx_count.setSql("select count(*) as linhas from v_jov_idx");
    DS_v_jov_idx = new jov::DataSource(&Sqlite3DS_v_jov_idx, this);
    DS_v_jov_idx->setObjectName("DS_v_jov_idx");
    DS_v_jov_idx_count = new jov::DataSource(&Sqlite3DS_v_jov_idx_count, this);
    DS_v_jov_idx_count->setObjectName("DS_v_jov_idx_count");

    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    auto label = [&](const char* name, const QString& text, int top) {
        auto* l = named(new QLabel(text, this), name);
        l->setGeometry(12, top + 5, 82, 20);
        return l;
    };
    auto dbEdit = [&](const char* name, const char* field, int left, int top, int width) {
        auto* e = named(new jov::DBEdit(this), name);
        e->setDataSource(DS_v_jov_idx);
        e->setDataField(field);
        e->setGeometry(left, top, width, 28);
        e->setDataReadOnly(true);
        return e;
    };
    auto dbMemo = [&](const char* name, const char* field, int top, int width, int height) {
        auto* m = named(new jov::DBMemo(this), name);
        m->setDataSource(DS_v_jov_idx);
        m->setDataField(field);
        m->setGeometry(96, top, width, height);
        m->setTabChangesFocus(true);
        m->setDataReadOnly(true);
        return m;
    };

    L_line = label("L_line", "Line:", 14);
    L_issue = label("L_issue", "Issue:", 41);
    L_year = label("L_year", "Year:", 68);
    L_month = label("L_month", "Month:", 95);
    L_page = label("L_page", "Page:", 122);
    L_author_name = label("L_author_name", "Author(s):", 149);
    L_subject = label("L_subject", "Subject:", 176);
    L_key_word = label("L_key_word", "Key word:", 203);
    L_article_title = label("L_article_title", "Article title:", 230);
    L_notes = label("L_notes", "Notes:", 312);

    DBE_line = dbEdit("DBE_line", "line", 96, 14, 80);
    DBE_issue = dbEdit("DBE_issue", "issue", 96, 41, 80);
    DBE_year = dbEdit("DBE_year", "year", 96, 68, 80);
    DBM_month = dbMemo("DBM_month", "month", 95, 400, 25);
    DBE_page = dbEdit("DBE_page", "page", 96, 122, 80);
    DBM_author_name = dbMemo("DBM_author_name", "author_name", 149, 770, 25);
    DBM_subject = dbMemo("DBM_subject", "subject", 176, 770, 25);
    DBM_key_word = dbMemo("DBM_key_word", "key_word", 203, 770, 25);
    DBM_article_title = dbMemo("DBM_article_title", "article_title", 230, 770, 80);
    DBM_notes = dbMemo("DBM_notes", "notes", 312, 770, 80);

    auto criteriaEdit = [&](const char* name, bool yellow) {
        auto* e = named(new QLineEdit(this), name);
        e->setMaxLength(std::numeric_limits<int>::max());
        if (yellow)
            makePale(e);
        e->hide();
        return e;
    };
    auto criteriaMemo = [&](const char* name) {
        auto* m = named(new QPlainTextEdit(this), name);
        m->setTabChangesFocus(true);
        makePale(m);
        m->hide();
        return m;
    };
    E_line = criteriaEdit("E_line", false);
    E_issue = criteriaEdit("E_issue", true);
    E_year = criteriaEdit("E_year", true);
    E_month = criteriaEdit("E_month", false);
    E_page = criteriaEdit("E_page", false);
    E_author_name = criteriaEdit("E_author_name", true);
    E_subject = criteriaEdit("E_subject", true);
    E_key_word = criteriaEdit("E_key_word", true);
    M_article_title = criteriaMemo("M_article_title");
    M_notes = criteriaMemo("M_notes");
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
    fieldLabels_ = {L_line,        L_issue,   L_year,     L_month,         L_page,
                    L_author_name, L_subject, L_key_word, L_article_title, L_notes};

    DBN_jov_idx_query = named(new jov::DBNavigator(this), "DBN_jov_idx_query");
    DBN_jov_idx_query->setDataSource(DS_v_jov_idx);
    DBN_jov_idx_query->setGeometry(96, 410, 230, 33);

    SB_or_and = named(new QToolButton(this), "SB_or_and");
    SB_or_and->setText("AND");
    SB_or_and->setToolTip("Toggle between the AND and OR logical operators in the queries. For more information "
                          "please see the help file");
    SB_or_and->setGeometry(380, 410, 55, 33);

    auto button = [&](const char* name, const QString& caption, const QString& hint, int left, int top, int width,
                      int height) {
        auto* b = named(new QPushButton(caption, this), name);
        b->setToolTip(hint);
        b->setGeometry(left, top, width, height);
        return b;
    };
    Btn_EntQry = button("Btn_EntQry", "&EntQry", jov::entQryHint, 457, 410, 90, 33);
    Btn_ExecQry = button("Btn_ExecQry", "ExecQr&y", jov::execQryHint, 570, 410, 90, 33);
    Btn_Browse = button("Btn_Browse", browseCaption, "Show the data in a grid", 704, 352, 130, 30);
    Btn_Close = button("Btn_Close", "&Close", "Hide this form", 388, 458, 104, 33);

    L_records_found = named(new QLabel("The query found:", this), "L_records_found");
    L_records_found->move(609, 8);
    L_records_found->adjustSize();
    DBE_records_found = named(new jov::DBEdit(this), "DBE_records_found");
    DBE_records_found->setGeometry(725, 5, 55, 28);
    DBE_records_found->setDataReadOnly(true);
    L_found = named(new QLabel("articles", this), "L_found");
    L_found->move(789, 8);
    L_found->adjustSize();
    L_operator_used = named(new QLabel("Operator to be used:", this), "L_operator_used");
    L_operator_used->move(588, 38);
    L_operator_used->adjustSize();
    E_operator2use = named(new QLineEdit("AND", this), "E_operator2use");
    E_operator2use->setAlignment(Qt::AlignCenter);
    E_operator2use->setToolTip("This is the comparison operator to be used in the next query.oprt");
    E_operator2use->setGeometry(725, 35, 55, 28);
    E_messages = named(new QLineEdit(this), "E_messages");
    E_messages->setAlignment(Qt::AlignCenter);
    E_messages->setGeometry(13, 392, 80, 28);
    E_messages->hide();

    // Made after the criteria controls so that, in grid view, the grid lies above them.
    DBG_manyrows = named(new jov::DBGrid(this), "DBG_manyrows");
    DBG_manyrows->setDataSource(DS_v_jov_idx);
    DBG_manyrows->setReadOnly(true);
    DBG_manyrows->setColumns({{"issue", "issue", 45},
                              {"year", "year", 45},
                              {"month", "month", 120},
                              {"page", "page", 45},
                              {"author_name", "author_name", 200},
                              {"subject", "subject", 200},
                              {"key_word", "key_word", 200},
                              {"article_title", "article_title", 200},
                              {"notes", "notes", 200}});
    DBG_manyrows->setGeometry(105, 488, 712, 184);
    DBG_manyrows->hide();

    PM_Query_G = named(new QMenu(this), "PM_Query_G");
    PM_Query_G->setToolTipsVisible(true);
    MI_Close = PM_Query_G->addAction("Browse results");
    MI_Close->setObjectName("MI_Close");
    Qry_Operator = PM_Query_G->addAction(queryOrCaption);
    Qry_Operator->setObjectName("Qry_Operator");
    Qry_Operator->setToolTip("To chose the operator to be used in the next query (OR or AND).");
    setContextMenuPolicy(Qt::CustomContextMenu);
    DBG_manyrows->setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](QWidget* from) {
        return jov::guarded([this, from](const QPoint& pos) { PM_Query_G->popup(from->mapToGlobal(pos)); });
    };
    connect(this, &QWidget::customContextMenuRequested, this, popup(this));
    connect(DBG_manyrows, &QWidget::customContextMenuRequested, this, popup(DBG_manyrows->viewport()));

    // Tab order: the data-bound controls, then the criteria controls in the same places, then the
    // buttons; hidden controls are passed over.
    QWidget* order[] = {DBE_line,        DBE_issue,         DBE_year,       DBM_month,         DBE_page,
                        DBM_author_name, DBM_subject,       DBM_key_word,   DBM_article_title, DBM_notes,
                        E_line,          E_issue,           E_year,         E_month,           E_page,
                        E_author_name,   E_subject,         E_key_word,     M_article_title,   M_notes,
                        DBG_manyrows,    DBN_jov_idx_query, SB_or_and,      Btn_EntQry,        Btn_ExecQry,
                        Btn_Browse,      Btn_Close,         E_operator2use, DBE_records_found, E_messages};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(Btn_EntQry, &QPushButton::clicked, this, jov::guarded([this] { Btn_EntQryClick(); }));
    connect(Btn_ExecQry, &QPushButton::clicked, this, jov::guarded([this] { Btn_ExecQryClick(); }));
    connect(Btn_Browse, &QPushButton::clicked, this, jov::guarded([this] { Btn_BrowseClick(); }));
    connect(Btn_Close, &QPushButton::clicked, this, jov::guarded([this] { Btn_CloseClick(); }));
    connect(SB_or_and, &QToolButton::clicked, this, jov::guarded([this] { Btn_SB_or_andClick(); }));
    connect(MI_Close, &QAction::triggered, this, jov::guarded([this] { MI_CloseOnclick(); }));
    connect(Qry_Operator, &QAction::triggered, this, jov::guarded([this] { MI_QueryOperator(); }));
}

Tv_jov_idx_query_g::~Tv_jov_idx_query_g() {
    // The controls go before the datasets they watch.
    DS_v_jov_idx->setDataset(nullptr);
    DS_v_jov_idx_count->setDataset(nullptr);
}

void Tv_jov_idx_query_g::FormCreate() {
    QryOperator = " AND ";
    E_operator2use->setText("AND");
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
    Sqlite3DS_v_jov_idx.open();
    Sqlite3DS_v_jov_idx_count.open();
}

void Tv_jov_idx_query_g::FormShow() {
    LoadDefaultValues();
    ShowOneRow();
    MI_Close->setText("Browse results");
}

void Tv_jov_idx_query_g::place(QSize size, int topOffset) {
    // A screen smaller than the view (the grid view's 1200 pixels on a 1024-pixel screen) gets a
    // window as large as the screen allows, so that its controls and scroll bars can be reached.
    const QRect available = jov::Desktop::current().availableGeometry();
    if (!available.isEmpty()) {
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        size = size.boundedTo(available.marginsRemoved(frame).size());
    }
    resize(size);
    // The arithmetic of both views; placeAt moves a window that would fall outside the screen
    // (the grid view beside a main window as wide as a 1280-pixel screen) back inside it.
    const QRect main = jov::mainWindowBounds();
    placeAt(jov::half(main.width()) - jov::half(width()) + 50, main.y() + topOffset);
}

void Tv_jov_idx_query_g::ShowOneRow() {
    place({880, 520}, 20);
    for (QLabel* l : fieldLabels_)
        l->show();
    for (const auto& p : byExample_.pairs())
        p.dataBound->show();
    DBG_manyrows->hide();
    DBG_manyrows->resize(712, DBG_manyrows->height());
    DBN_jov_idx_query->move(96, 410);
    const int top = DBN_jov_idx_query->y();
    SB_or_and->move(380, top);
    SB_or_and->show();
    Btn_EntQry->move(455, top);
    Btn_EntQry->show();
    Btn_ExecQry->move(Btn_EntQry->x() + 100, top);
    Btn_ExecQry->show();
    Btn_Browse->setGeometry(720, top, 150, Btn_Browse->height());
    Btn_Browse->setText(browseCaption);
    Btn_Close->move(jov::half(width()) - jov::half(Btn_Close->width()), height() - 55);
}

void Tv_jov_idx_query_g::ShowManyRows() {
    place({1200, 760}, 25);
    for (QLabel* l : fieldLabels_)
        l->hide();
    for (const auto& p : byExample_.pairs())
        p.dataBound->hide();
    // The grid starts below the operator row (top 35, height 28) rather than at 50, where it
    // would cut "Operator to be used:" and its edit in half; its bottom stays at 650. It spans the
    // window but for 5 pixels at either side: 1190 pixels, less on a narrower screen.
    DBG_manyrows->setGeometry(5, gridTop, width() - 10, 650 - gridTop);
    DBG_manyrows->show();
    DBN_jov_idx_query->move(15, 50 + 600 + 30);
    const int top = DBN_jov_idx_query->y();
    SB_or_and->hide();
    Btn_EntQry->hide();
    Btn_ExecQry->hide();
    Btn_Browse->setGeometry(775, top, 150, Btn_Browse->height());
    Btn_Browse->setText(toFormCaption);
    Btn_Close->move(Btn_Close->x(), top);
}

void Tv_jov_idx_query_g::Btn_EntQryClick() {
    Btn_Browse->setEnabled(false);
    Sqlite3DS_v_jov_idx.close();
    Sqlite3DS_v_jov_idx_count.close();
    E_messages->hide();
    byExample_.enter();
}

bool Tv_jov_idx_query_g::Parse_Num_Field(const QString& text, const QString& fieldType) {
    Q_UNUSED(fieldType);
    jov::query::NumFieldCheck check = jov::query::parseNumField(text.toStdString());
    E_issue->setText(QString::fromStdString(check.text));
    // The edit is narrow: show the beginning of a long condition, not its end.
    E_issue->setCursorPosition(0);
    issueOffending_ = check.offending;
    return check.passed;
}

void Tv_jov_idx_query_g::showMessage(const QString& text) {
    E_messages->setGeometry(10, Btn_Close->y() + 2, 350, 28);
    E_messages->setText(text);
    E_messages->setToolTip(text);
    E_messages->setCursorPosition(0);
    E_messages->show();
}

void Tv_jov_idx_query_g::Btn_ExecQryClick() {
    using jov::query::WhereClause;
    jov::query::QueryLog log(std::filesystem::current_path() / jov::query::queryLogName);
    E_messages->hide();

    // The starting clause follows the popup item's caption, the joining word QryOperator.
    const std::string start = Qry_Operator->text() == queryOrCaption ? " where 1 = 1 " : " where 1 <> 1 ";
    auto refuse = [](const std::string& field, const std::string& text, WhereClause::Problem problem) {
        if (problem == WhereClause::Problem::HoldsNul)
            return jov::Desktop::current().message(QString::fromStdString(jov::query::holdsNulMessage(field)));
        const auto status = problem == WhereClause::Problem::TooLarge ? jov::WholeNumber::Status::TooLarge
                                                                      : jov::WholeNumber::Status::NotWhole;
        jov::Desktop::current().message(
            QString::fromStdString(jov::wholeNumberMessage(field, shown(text).toStdString(), status)));
    };
    jov::query::Criteria c;
    auto text = [](const QWidget* criteria) { return jov::QueryByExample::text(criteria).toStdString(); };
    c.line = text(E_line);
    // The Line comes before the Issue: a Line that is no number stops the press before the Issue
    // text is normalised.
    if (auto problem = jov::query::wholeNumberProblem(c.line); problem != WhereClause::Problem::None)
        return refuse("Line", c.line, problem);
    c.issuePassed = Parse_Num_Field(E_issue->text(), "N");
    c.issue = text(E_issue);
    c.year = text(E_year);
    c.month = text(E_month);
    c.page = text(E_page);
    c.author_name = text(E_author_name);
    c.subject = text(E_subject);
    c.key_word = text(E_key_word);
    c.article_title = text(M_article_title);
    c.notes = text(M_notes);
    WhereClause where = jov::query::buildWhereClause(start, QryOperator, c);
    if (where.problem == WhereClause::Problem::IssueIncomplete) {
        showMessage(
            QStringLiteral("Incomplete Issue condition: %1").arg(QString::fromStdString(where.text).simplified()));
        ReExecQryClick();
        return;
    }
    if (where.problem != WhereClause::Problem::None)
        return refuse(where.field, where.text, where.problem);
    if (!c.issuePassed && !c.issue.empty())
        showMessage(QStringLiteral("Issue criterion ignored: \"%1\" is not allowed")
                        .arg(QString::fromStdString(issueOffending_)));

    DBE_records_found->setDataSource(DS_v_jov_idx_count);
    DBE_records_found->setDataField("linhas");
    const std::string countStatement = std::string(jov::query::countStatementHead) + where.sql;
    Sqlite3DS_v_jov_idx_count.setSql(countStatement);
    log.write(jov::query::logEntryStart(jov::timestampNow().toStdString(), countStatement));
    L_records_found->show();
    DBE_records_found->show();
    const std::string resultStatement = std::string(jov::query::resultStatementHead) + where.sql;
    Sqlite3DS_v_jov_idx.setSql(resultStatement);
    log.write(jov::query::logStatementLine(resultStatement));
    log.close();
    reportLogFailure(log);

    // A press runs what it logged: datasets still open from creation or an earlier press would
    // keep their rows, so both are closed and opened on the new statements.
    Sqlite3DS_v_jov_idx.close();
    Sqlite3DS_v_jov_idx_count.close();
    byExample_.leave();
    try {
        Sqlite3DS_v_jov_idx.open();
        Sqlite3DS_v_jov_idx_count.open();
    } catch (...) {
        // A statement the database refused (a locked file, a pattern too long, an expression too
        // deep): back to the criteria as typed, so that the user can correct them, and the error
        // goes on to the report.
        ReExecQryClick();
        throw;
    }
    if (DBE_records_found->text() == "0") {
        showMessage(emptyResultMessage);
        ReExecQryClick();
    }
    Btn_Browse->setEnabled(true);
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
    Sqlite3DS_v_jov_idx.close();
    Sqlite3DS_v_jov_idx_count.close();
}

void Tv_jov_idx_query_g::Btn_BrowseClick() {
    if (Btn_Browse->text() == browseCaption) {
        ShowManyRows();
        Btn_Browse->setGeometry(775, DBN_jov_idx_query->y(), 150, Btn_Browse->height());
        Btn_Browse->setText(toFormCaption);
        DBG_manyrows->setFocus();
        MI_Close->setText("to Form");
    } else {
        ShowOneRow();
        Btn_Browse->setGeometry(720, Btn_Browse->y(), 150, Btn_Browse->height());
        DBN_jov_idx_query->move(96, DBN_jov_idx_query->y());
        Btn_Browse->move(Btn_Browse->x(), DBN_jov_idx_query->y());
        Btn_Browse->setText(browseCaption);
        MI_Close->setText("Browse results");
    }
}

void Tv_jov_idx_query_g::MI_CloseOnclick() {
    if (Btn_Browse->text() == browseCaption) {
        MI_Close->setText("to Form");
        Btn_Browse->setText(toFormCaption);
        ShowManyRows();
        Btn_Browse->setGeometry(775, DBN_jov_idx_query->y(), 150, Btn_Browse->height());
    } else if (Btn_Browse->text() == toFormCaption) {
        MI_Close->setText("Browse results");
        Btn_Browse->setText(browseCaption);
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
    // The popup item's caption names the state a click switches to.
    const bool toOr = Qry_Operator->text() == queryOrCaption;
    if (!toOr && Qry_Operator->text() != queryAndCaption)
        return;
    Qry_Operator->setText(toOr ? queryAndCaption : queryOrCaption);
    QryOperator = toOr ? " or " : " and ";
    const QString shown = toOr ? QStringLiteral("OR") : QStringLiteral("AND");
    E_operator2use->setText(shown);
    if (speedButtonToo)
        SB_or_and->setText(shown);
}

void Tv_jov_idx_query_g::reopenDatasets() {
    // In criteria entry both datasets are closed, and stay so. A file whose view has no
    // pk_jov_idx keeps the row by its place.
    jov::reopenKeepingRow(Sqlite3DS_v_jov_idx, "pk_jov_idx");
    jov::reopenKeepingRow(Sqlite3DS_v_jov_idx_count, "");
}

void Tv_jov_idx_query_g::closeDatasets() {
    // Neither dataset saves on close: an edit typed into the result is dropped, never written.
    jov::closeDatasetAtEnd(Sqlite3DS_v_jov_idx);
    jov::closeDatasetAtEnd(Sqlite3DS_v_jov_idx_count);
}
