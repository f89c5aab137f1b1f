#include "maintain/frm_jov_idx.h"

#include "db/database_error.h"
#include "db/db_path.h"
#include "db/reopen_dataset.h"
#include "db/row_count.h"
#include "db/schema.h"
#include "db/whole_number.h"
#include "dbui/control_builder.h"
#include "dbui/data_source.h"
#include "dbui/db_edit.h"
#include "dbui/db_lookup_combo_box.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"
#include "dbui/query_by_example.h"
#include "maintain/close_button.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_subjects.h"
#include "shell/desktop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <limits>
#include <optional>
#include <stdexcept>

namespace {

template <class Window> Window* firstWindow() {
    for (jov::TaskWindow* w : jov::taskWindows())
        if (auto* found = qobject_cast<Window*>(w))
            return found;
    return nullptr;
}

jov::DataSource* authorsWindowSource() {
    auto* authors = firstWindow<Tauthors>();
    return authors ? authors->DS_authors : nullptr;
}

void showNotice(const std::string& text) {
    jov::Desktop::current().message(QString::fromStdString(text));
}

} // namespace

const jov::ControlTable& Tjov_idx::controlTable() {
    using K = jov::ControlKind;
    // Each field's label has an access key, a letter that none of the window's buttons uses, and is
    // its field's buddy (pointLabels).
    static const jov::ControlTable table{
        {"L_line", K::Label, {12, 17, 35, 21}, "&Line:"},
        {"DBE_line", K::DBEdit, {100, 14, 80, 28}, "", "", 1},
        {"L_issue", K::Label, {12, 44, 44, 21}, "&Issue:"},
        {"DBE_issue", K::DBEdit, {100, 41, 80, 28}, "", "", 2},
        {"L_year", K::Label, {12, 71, 39, 21}, "Ye&ar:"},
        {"DBE_year", K::DBEdit, {100, 68, 80, 28}, "", "", 3},
        {"L_month", K::Label, {12, 98, 50, 21}, "M&onth:"},
        {"DBM_month", K::DBMemo, {100, 95, 400, 25}, "", "", 4},
        {"L_page", K::Label, {12, 125, 42, 21}, "Pa&ge:"},
        {"DBE_page", K::DBEdit, {100, 122, 80, 28}, "", "", 5},
        {"L_author_name", K::Label, {12, 152, 71, 21}, "A&uthor(s):"},
        {"DBLCB_author_name", K::DBLookup, {100, 149, 500, 28}, "", "", 6},
        {"L_subject", K::Label, {12, 179, 59, 21}, "&Subject:"},
        {"DBLCB_subjects", K::DBLookup, {100, 176, 500, 28}, "", "", 7},
        {"L_key_word", K::Label, {12, 206, 69, 21}, "&Key word:"},
        {"DBM_key_word", K::DBMemo, {100, 203, 770, 25}, "", "", 8},
        {"L_article_title", K::Label, {12, 231, 78, 21}, "Ar&ticle title:"},
        {"DBM_article_title", K::DBMemo, {100, 230, 770, 80}, "", "", 9},
        {"L_author", K::Label, {12, 313, 47, 21}, "&Notes:"},
        {"DBM_notes", K::DBMemo, {100, 312, 770, 80}, "", "", 10},
        {"DBN_jov_idx", K::DBNavigator, {100, 410, 305, 33}, "", "", 0},
        {"Btn_EntQry", K::Button, {480, 410, 91, 33}, "&EntQry", jov::entQryHint, 19},
        {"BtnExecQry", K::Button, {600, 408, 75, 33}, "ExecQr&y", jov::execQryHint, 21},
        {"Btn_Close", K::Button, {}, jov::closeCaption, jov::closeHint, 25},
        {"L_records_found", K::Label, {618, 8, 127, 21}, "Your query found:"},
        {"DBE_records_found", K::DBEdit, {748, 5, 55, 28}, "", "", 15},
        {"L_found", K::Label, {812, 8, 54, 21}, "records"},
        {"E_messages", K::Edit, {}, "", "", 23},
        {"E_line", K::Edit, {}, "", "", 11},
        {"E_issue", K::Edit, {}, "", "", 12},
        {"E_year", K::Edit, {}, "", "", 13},
        {"E_month", K::Edit, {}, "", "", 14},
        {"E_page", K::Edit, {}, "", "", 16},
        {"E_cod_author", K::Edit, {}, "", "", 17},
        {"E_cod_subject", K::Edit, {}, "", "", 18},
        {"E_key_word", K::Edit, {}, "", "", 20},
        {"M_article_title", K::Memo, {}, "", "", 22},
        {"M_notes", K::Memo, {}, "", "", 24},
    };
    return table;
}

Tjov_idx::Tjov_idx(QWidget* mainWindow) : jov::TaskWindow(QStringLiteral("jov_idx"), mainWindow) {
    setWindowTitle(QStringLiteral("JOV index  (maintenance)"));

    Sqlite3DS_jov_idx.setTableName("jov_idx");
    Sqlite3DS_jov_idx.setKeyField("pk_jov_idx");
    Sqlite3DS_jov_idx.setAutoKey(true);
    Sqlite3DS_jov_idx.setAfterPost([this](jov::TableDataset&) { Sqlite3DS_jov_idxAfterPost(); });
    Sqlite3DS_jov_idx.setAfterDelete([this](jov::TableDataset&) { Sqlite3DS_jov_idxAfterPost(); });
    Sqlite3DS_jov_idx.setNotice(showNotice);
    Sqlite3DS_jov_idx.setNewRowValues(
        [](jov::TableDataset& ds, std::vector<jov::Value>& values) { newLineValues(ds, values); });
    // A line names an author and a subject that the file holds: a code whose row another program
    // removed meanwhile stays pending, with the reason, until the user chooses again.
    for (const jov::IndexCode* code : {&jov::authorCode, &jov::subjectCode})
        Sqlite3DS_jov_idx.addReference(code->column, code->table, code->key, code->singular);
    // A line may name an author or subject still pending in its window; should that row take
    // another key when it is written, the line follows it.
    if (auto* authors = firstWindow<Tauthors>())
        authors->Sqlite3DS_authors.addReferrer(Sqlite3DS_jov_idx, "cod_author");
    if (auto* subjects = firstWindow<Tsubjects>())
        subjects->Sqlite3DS_subjects.addReferrer(Sqlite3DS_jov_idx, "cod_subject");
    Sqlite3DS_jov_idx_count.setTableName("jov_idx");
    Sqlite3DS_subjects.setTableName("subjects");

    auto source = [this](jov::TableDataset* ds, const char* name) {
        auto* s = new jov::DataSource(ds, this);
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    DS_jov_idx = source(&Sqlite3DS_jov_idx, "DS_jov_idx");
    DS_jov_idx_count = source(&Sqlite3DS_jov_idx_count, "DS_jov_idx_count");
    DS_subjects = source(&Sqlite3DS_subjects, "DS_subjects");

    QWidget& c = *content();
    jov::buildControls(c, controlTable());
    using jov::control;
    L_line = control<QLabel>(c, "L_line");
    L_issue = control<QLabel>(c, "L_issue");
    L_year = control<QLabel>(c, "L_year");
    L_month = control<QLabel>(c, "L_month");
    L_page = control<QLabel>(c, "L_page");
    L_author_name = control<QLabel>(c, "L_author_name");
    L_subject = control<QLabel>(c, "L_subject");
    L_key_word = control<QLabel>(c, "L_key_word");
    L_article_title = control<QLabel>(c, "L_article_title");
    L_author = control<QLabel>(c, "L_author");
    DBE_line = control<jov::DBEdit>(c, "DBE_line");
    DBE_issue = control<jov::DBEdit>(c, "DBE_issue");
    DBE_year = control<jov::DBEdit>(c, "DBE_year");
    DBM_month = control<jov::DBMemo>(c, "DBM_month");
    DBE_page = control<jov::DBEdit>(c, "DBE_page");
    DBLCB_author_name = control<jov::DBLookupComboBox>(c, "DBLCB_author_name");
    DBLCB_subjects = control<jov::DBLookupComboBox>(c, "DBLCB_subjects");
    DBM_key_word = control<jov::DBMemo>(c, "DBM_key_word");
    DBM_article_title = control<jov::DBMemo>(c, "DBM_article_title");
    DBM_notes = control<jov::DBMemo>(c, "DBM_notes");
    E_line = control<QLineEdit>(c, "E_line");
    E_issue = control<QLineEdit>(c, "E_issue");
    E_year = control<QLineEdit>(c, "E_year");
    E_month = control<QLineEdit>(c, "E_month");
    E_page = control<QLineEdit>(c, "E_page");
    E_cod_author = control<QLineEdit>(c, "E_cod_author");
    E_cod_subject = control<QLineEdit>(c, "E_cod_subject");
    E_key_word = control<QLineEdit>(c, "E_key_word");
    M_article_title = control<QPlainTextEdit>(c, "M_article_title");
    M_notes = control<QPlainTextEdit>(c, "M_notes");
    DBN_jov_idx = control<jov::DBNavigator>(c, "DBN_jov_idx");
    Btn_EntQry = control<QPushButton>(c, "Btn_EntQry");
    BtnExecQry = control<QPushButton>(c, "BtnExecQry");
    Btn_Close = control<QPushButton>(c, "Btn_Close");
    L_records_found = control<QLabel>(c, "L_records_found");
    DBE_records_found = control<jov::DBEdit>(c, "DBE_records_found");
    L_found = control<QLabel>(c, "L_found");
    E_messages = control<QLineEdit>(c, "E_messages");

    const std::pair<jov::DBEdit*, const char*> edits[] = {
        {DBE_line, "line"}, {DBE_issue, "issue"}, {DBE_year, "year"}, {DBE_page, "page"}};
    for (const auto& [edit, field] : edits) {
        edit->setDataSource(DS_jov_idx);
        edit->setDataField(QString::fromLatin1(field));
    }
    const std::pair<jov::DBMemo*, const char*> memos[] = {
        {DBM_month, "month"}, {DBM_key_word, "key_word"}, {DBM_article_title, "article_title"}, {DBM_notes, "notes"}};
    for (const auto& [memo, field] : memos) {
        memo->setDataSource(DS_jov_idx);
        memo->setDataField(QString::fromLatin1(field));
    }
    auto lookup = [this](jov::DBLookupComboBox* l, const char* field, jov::DataSource* list, const char* key,
                         const char* shown) {
        l->setDataSource(DS_jov_idx);
        l->setDataField(QString::fromLatin1(field));
        l->setMaxVisibleItems(12);
        l->setListSource(list);
        l->setKeyField(QString::fromLatin1(key));
        l->setListField(QString::fromLatin1(shown));
    };
    lookup(DBLCB_author_name, "cod_author", authorsWindowSource(), "pk_authors", "author_name");
    lookup(DBLCB_subjects, "cod_subject", DS_subjects, "pk_subjects", "subject");
    DBN_jov_idx->setDataSource(DS_jov_idx);
    // A count, not a field to edit.
    DBE_records_found->setReadOnly(true);
    E_messages->setAlignment(Qt::AlignCenter);
    E_messages->setReadOnly(true);
    E_messages->hide();
    jov::setFitRole(*E_messages, jov::FitRole::Message);
    for (QLineEdit* e : {E_line, E_issue, E_year, E_month, E_page, E_cod_author, E_cod_subject, E_key_word})
        e->setMaxLength(std::numeric_limits<int>::max());
    E_cod_author->hide();
    E_cod_subject->hide();

    qbe_.add(DBE_line, E_line, false);
    qbe_.add(DBE_issue, E_issue, false);
    qbe_.add(DBE_year, E_year, false);
    qbe_.add(DBM_month, E_month, false);
    qbe_.add(DBE_page, E_page, false);
    qbe_.add(DBM_key_word, E_key_word, false);
    qbe_.add(DBM_article_title, M_article_title, true);
    qbe_.add(DBM_notes, M_notes, true);
    qbe_.leave();

    L_author_name->setBuddy(DBLCB_author_name);
    L_subject->setBuddy(DBLCB_subjects);
    L_records_found->setBuddy(DBE_records_found);
    // The count takes the focus by a click, never by Tab.
    DBE_records_found->setFocusPolicy(Qt::ClickFocus);
    DBN_jov_idx->setAccessibleName(QStringLiteral("Index lines"));
    E_messages->setAccessibleName(QStringLiteral("Message"));
    pointLabels();

    connect(Btn_EntQry, &QPushButton::clicked, this, jov::guarded([this] { Btn_EntQryClick(); }));
    connect(BtnExecQry, &QPushButton::clicked, this, jov::guarded([this] { BtnExecQryClick(); }));
    connect(Btn_Close, &QPushButton::clicked, this, jov::guarded([this] { Btn_CloseClick(); }));
    connect(DBLCB_author_name, &jov::DBLookupComboBox::editingDone, this,
            jov::guarded([this] { DBLCB_author_nameEditingDone(); }));
    connect(DBLCB_subjects, &jov::DBLookupComboBox::editingDone, this,
            jov::guarded([this] { DBLCB_subjectsEditingDone(); }));
    applyLayout();
}

Tjov_idx::~Tjov_idx() {
    // The controls go before the datasets they watch.
    DS_jov_idx->setDataset(nullptr);
    DS_jov_idx_count->setDataset(nullptr);
    DS_subjects->setDataset(nullptr);
}

void Tjov_idx::FormCreate() {
    const std::shared_ptr<jov::TableDataset::ReadAhead> view = std::move(wholeView);
    offerSystemMenuAndMinimizeOnly();
    const std::filesystem::path db = jov::databasePath();

    // Every dataset and control is set up before any dataset opens: when an open fails (a locked or
    // missing file), the window still has everything that the next showing and query need.
    Sqlite3DS_jov_idx.close();
    Sqlite3DS_jov_idx.setFileName(db);
    Sqlite3DS_jov_idx.setTableName("jov_idx");
    // Until the first query the count is of the view's rows.
    Sqlite3DS_jov_idx_count.close();
    Sqlite3DS_jov_idx_count.setFileName(db);
    Sqlite3DS_jov_idx_count.setSql("Select count(*) as linhas from v_jov_idx");
    Sqlite3DS_subjects.close();
    Sqlite3DS_subjects.setFileName(db);
    Sqlite3DS_subjects.setTableName("subjects");
    DBE_records_found->setDataSource(DS_jov_idx_count);
    DBE_records_found->setDataField(QStringLiteral("linhas"));

    Sqlite3DS_jov_idx.open();
    // The count counts the view's rows: when they are read already, it is given their number.
    if (const std::optional<int> rows = view && view->file() == db ? view->rowCount() : std::nullopt)
        jov::openOnRowCount(Sqlite3DS_jov_idx_count, *rows);
    else
        Sqlite3DS_jov_idx_count.open();
    Sqlite3DS_subjects.open();
}

void Tjov_idx::FormShow() {
    // Each showing gives the window its size back, at the settings' font: the font comes first, and
    // a size in the file that is no whole number is reported once the window stands in its place.
    shownClient_ = QSize(880, 520);
    const std::exception_ptr fontError = loadDefaultValuesFirst();
    applyLayout();
    const QRect main = jov::mainWindowBounds();
    const jov::Scale scale = jov::Scale::of(*this);
    placeAt(jov::half(main.width()) - jov::half(width()) + scale(50), main.y() + scale(20));
    // The subject lookup's list, when creation set its file but could not read it (opening an open
    // dataset does nothing). Before the font's error is passed on: a font setting that fails keeps
    // failing, a locked file does not.
    if (!Sqlite3DS_subjects.fileName().empty())
        Sqlite3DS_subjects.open();
    if (fontError)
        std::rethrow_exception(fontError);
}

QSize Tjov_idx::layOutControls() {
    const jov::Scale scale = jov::Scale::of(*this);
    jov::placeControls(*content(), controlTable());
    qbe_.place();
    const QSize client = scale(shownClient_);
    // The bottom row stands below the rows while they are fitted, then in the size they need.
    placeBottomRow(client);
    const QSize fitted = jov::fitToText(*content(), client);
    placeBottomRow(fitted);
    return fitted;
}

void Tjov_idx::placeBottomRow(QSize client) {
    jov::placeCloseButton(*Btn_Close, client);
    const jov::Scale scale = jov::Scale::of(*this);
    E_messages->setGeometry(scale(129), client.height() - scale(35), scale(400), scale(28));
}

void Tjov_idx::newLineValues(jov::TableDataset& ds, std::vector<jov::Value>& values) {
    // A new article is most often the next one of the issue being entered: the line one above the
    // highest, in the file or among the rows held, and the issue, year and month of the line that
    // was current. The user changes them before the post where they are not.
    const int line = ds.fieldIndex("line");
    if (line >= 0) {
        std::int64_t highest = 0;
        auto take = [&highest](const jov::Value& v) {
            if (const auto* i = std::get_if<std::int64_t>(&v))
                highest = std::max(highest, *i);
            else if (const auto* r = std::get_if<double>(&v); r && *r > 0 && *r < 9e18)
                highest = std::max(highest, static_cast<std::int64_t>(*r));
            else if (const auto* t = std::get_if<std::string>(&v)) {
                const jov::WholeNumber n = jov::parseWholeNumber(*t);
                if (n.ok())
                    highest = std::max(highest, n.value);
            }
        };
        try {
            take(ds.scalar("select max(cast(line as integer)) from jov_idx"));
        } catch (const jov::DatabaseError&) {
            // A file another program holds locked: the rows held still give a line.
        }
        for (int r = 0; r < ds.recordCount(); ++r)
            take(ds.value(r, line));
        if (highest < std::numeric_limits<std::int64_t>::max())
            values[static_cast<std::size_t>(line)] = highest + 1;
    }
    if (ds.recNo() < 0)
        return;
    for (const char* name : {"issue", "year", "month"})
        if (const int f = ds.fieldIndex(name); f >= 0)
            values[static_cast<std::size_t>(f)] = ds.value(ds.recNo(), f);
}

void Tjov_idx::pointLabels() {
    const std::pair<QLabel*, std::size_t> labels[] = {{L_line, 0},          {L_issue, 1}, {L_year, 2},
                                                      {L_month, 3},         {L_page, 4},  {L_key_word, 5},
                                                      {L_article_title, 6}, {L_author, 7}};
    const bool criteria = qbe_.enteringCriteria();
    for (const auto& [label, pair] : labels) {
        const jov::QueryByExample::Pair& p = qbe_.pairs()[pair];
        label->setBuddy(criteria ? p.criteria : p.dataBound);
    }
}

void Tjov_idx::applyLayout() {
    setClientSize(layOutControls(), true);
}

void Tjov_idx::writePending() {
    jov::TableDataset& ds = Sqlite3DS_jov_idx;
    if (!ds.active())
        return;
    ds.settleEdit(); // a post is written at once by the after-post handler
    // What an earlier write could not write is still pending: one more try.
    if (ds.pendingCount() > 0)
        Sqlite3DS_jov_idxAfterPost();
}

void Tjov_idx::Btn_EntQryClick() {
    // The index dataset does not write on close, so an edit in progress is posted (and written)
    // first, and criteria entry waits until nothing is left unwritten: a refused post or a failed
    // write leaves the window in browse mode with its rows, and the report says why.
    writePending();
    Sqlite3DS_jov_idx.close();
    Sqlite3DS_jov_idx_count.close();
    E_messages->hide();
    qbe_.enter();
    pointLabels();
    layOutControls();
    E_cod_author->clear();
    DBLCB_author_name->setKeyValue(std::int64_t{0});
    DBLCB_author_name->setFreeText(QStringLiteral("Select an author"));
    E_cod_subject->clear();
    DBLCB_subjects->setKeyValue(std::int64_t{0});
    DBLCB_subjects->setFreeText(QStringLiteral("Select an subject"));
    // The user types the criteria next.
    E_line->setFocus();
}

std::vector<jov::maintain::Criterion> Tjov_idx::criteria() const {
    using jov::maintain::Match;
    auto text = [](const QWidget* w) { return jov::QueryByExample::text(w).toStdString(); };
    return {{"Line", "line", Match::WholeNumber, text(E_line)},
            {"Issue", "issue", Match::WholeNumber, text(E_issue)},
            {"Year", "year", Match::WholeNumber, text(E_year)},
            {"Month", "month", Match::Contains, text(E_month)},
            {"Page", "page", Match::WholeNumber, text(E_page)},
            {"Author", "cod_author", Match::WholeNumber, text(E_cod_author)},
            {"Subject", "cod_subject", Match::WholeNumber, text(E_cod_subject)},
            {"Key word", "key_word", Match::Contains, text(E_key_word)},
            {"Article title", "article_title", Match::Contains, text(M_article_title)},
            {"Notes", "notes", Match::Contains, text(M_notes)}};
}

void Tjov_idx::BtnExecQryClick() {
    E_messages->hide();
    // The same as at the showing, first, so that a failure leaves the window as it was.
    Sqlite3DS_subjects.open();
    auto keyText = [](const jov::DBLookupComboBox* l) {
        return QString::fromStdString(jov::displayText(l->keyValue()));
    };
    E_cod_author->setText(keyText(DBLCB_author_name));
    E_cod_subject->setText(keyText(DBLCB_subjects));

    const jov::maintain::CriteriaClause where = jov::maintain::buildCriteriaClause(criteria());
    if (!where.ok()) {
        // The window stays as it is: in criteria mode the typed criteria are there to correct.
        jov::Desktop::current().message(QString::fromStdString(where.message));
        return;
    }
    Sqlite3DS_jov_idx_count.setSql("Select count(*) as linhas from jov_idx " + where.sql);
    Sqlite3DS_jov_idx.setSql("Select * from jov_idx " + where.sql);

    const bool fromCriteria = qbe_.enteringCriteria();
    const jov::DBLookupComboBox::Choice author = DBLCB_author_name->choice();
    const jov::DBLookupComboBox::Choice subject = DBLCB_subjects->choice();
    qbe_.leave();
    pointLabels();
    layOutControls();
    try {
        // Already open (pressed in browse mode), each keeps its old rows.
        Sqlite3DS_jov_idx.open();
        Sqlite3DS_jov_idx_count.open();
    } catch (...) {
        if (fromCriteria) {
            // A rejected statement: both datasets closed, and the criteria back as they were typed,
            // with the entries chosen in the lookups.
            Sqlite3DS_jov_idx.close();
            Sqlite3DS_jov_idx_count.close();
            qbe_.showCriteria();
            pointLabels();
            layOutControls();
            DBLCB_author_name->restoreChoice(author);
            DBLCB_subjects->restoreChoice(subject);
        }
        throw;
    }
    tellIfNothingFound();
}

void Tjov_idx::tellIfNothingFound() {
    if (DBE_records_found->text() == QLatin1String("0")) {
        // The layout keeps it at its place, 35 pixels above the bottom.
        E_messages->setText(emptyResultMessage());
        // It overlaps the Close button; the message is what must be read.
        E_messages->raise();
        E_messages->show();
    }
}

void Tjov_idx::showLines(const std::string& column, std::int64_t value) {
    // The edit in progress is posted and written first, as at EntQry; a failure stops here.
    writePending();
    const jov::maintain::CriteriaClause where = jov::maintain::buildCriteriaClause(
        {{column, column, jov::maintain::Match::WholeNumber, std::to_string(value)}});
    E_messages->hide();
    Sqlite3DS_jov_idx.close();
    Sqlite3DS_jov_idx_count.close();
    Sqlite3DS_jov_idx_count.setSql("Select count(*) as linhas from jov_idx " + where.sql);
    Sqlite3DS_jov_idx.setSql("Select * from jov_idx " + where.sql);
    if (qbe_.enteringCriteria())
        qbe_.leave();
    layOutControls();
    showWindow();
    Sqlite3DS_subjects.open();
    Sqlite3DS_jov_idx.open();
    Sqlite3DS_jov_idx_count.open();
    tellIfNothingFound();
}

void Tjov_idx::Sqlite3DS_jov_idxAfterPost() {
    // What the write left pending stays on screen; the user is told where it is and when it goes.
    auto kept = [this] {
        const std::size_t n = Sqlite3DS_jov_idx.pendingCount();
        if (n == 0)
            return std::string();
        const bool one = n == 1;
        return "\n\n" + std::to_string(n) + (one ? " change is" : " changes are") +
               " kept in the window and not yet in the file; the next post or delete tries to write " +
               (one ? "it" : "them") + " again.";
    };
    try {
        Sqlite3DS_jov_idx.applyUpdates();
    } catch (const jov::ChangesNotWrittenError& e) {
        throw e.withNote(kept());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + kept());
    }
}

void Tjov_idx::Btn_CloseClick() {
    hide();
}

void Tjov_idx::reopenDatasets() {
    if (enteringCriteria())
        return;
    jov::reopenKeepingRow(Sqlite3DS_jov_idx, "pk_jov_idx");
    jov::reopenKeepingRow(Sqlite3DS_jov_idx_count, "");
    jov::reopenKeepingRow(Sqlite3DS_subjects, "pk_subjects");
}

void Tjov_idx::closeDatasets() {
    jov::closeDatasetAtEnd(Sqlite3DS_jov_idx_count);
    jov::closeDatasetAtEnd(Sqlite3DS_subjects);
    // Every post and delete has been written already, but a write that failed left its change
    // pending: at the end it is written like the other windows' changes, or reported as lost.
    Sqlite3DS_jov_idx.setSaveOnClose(true);
    jov::closeDatasetAtEnd(Sqlite3DS_jov_idx);
}
