#include "maintain/frm_jov_idx.h"

#include "db/db_path.h"
#include "db/reopen_dataset.h"
#include "dbui/data_source.h"
#include "dbui/db_edit.h"
#include "dbui/db_lookup_combo_box.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"
#include "dbui/query_by_example.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_subjects.h"
#include "shell/desktop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <limits>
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

Tjov_idx::Tjov_idx(QWidget* mainWindow) : jov::TaskWindow(QStringLiteral("jov_idx"), mainWindow) {
    setWindowTitle(QStringLiteral("JOV index  (maintenance)"));
    setFixedSize(880, 570);

    Sqlite3DS_jov_idx.setTableName("jov_idx");
    Sqlite3DS_jov_idx.setKeyField("pk_jov_idx");
    Sqlite3DS_jov_idx.setAutoKey(true);
    Sqlite3DS_jov_idx.setAfterPost([this](jov::TableDataset&) { Sqlite3DS_jov_idxAfterPost(); });
    Sqlite3DS_jov_idx.setAfterDelete([this](jov::TableDataset&) { Sqlite3DS_jov_idxAfterPost(); });
    Sqlite3DS_jov_idx.setNotice(showNotice);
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

    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // A label is placed as designed and widened, never narrowed, to fit its text in the font it is made with.
    auto label = [&](const char* name, const QString& text, int left, int top, int width) {
        auto* l = named(new QLabel(text, this), name);
        l->setGeometry(left, top, std::max(width, l->sizeHint().width()), 21);
        return l;
    };
    auto dbEdit = [&](const char* name, const char* field, int top) {
        auto* e = named(new jov::DBEdit(this), name);
        e->setDataSource(DS_jov_idx);
        e->setDataField(QString::fromLatin1(field));
        e->setGeometry(100, top, 80, 28);
        return e;
    };
    auto dbMemo = [&](const char* name, const char* field, int top, int width, int height) {
        auto* m = named(new jov::DBMemo(this), name);
        m->setDataSource(DS_jov_idx);
        m->setDataField(QString::fromLatin1(field));
        m->setGeometry(100, top, width, height);
        m->setTabChangesFocus(true);
        return m;
    };
    auto lookup = [&](const char* name, const char* field, int top) {
        auto* l = named(new jov::DBLookupComboBox(this), name);
        l->setDataSource(DS_jov_idx);
        l->setDataField(QString::fromLatin1(field));
        l->setMaxVisibleItems(12);
        l->setGeometry(100, top, 500, 28);
        return l;
    };

    auto criteriaEdit = [&](const char* name) {
        auto* e = named(new QLineEdit(this), name);
        e->setMaxLength(std::numeric_limits<int>::max());
        e->hide();
        return e;
    };
    auto criteriaMemo = [&](const char* name) {
        auto* m = named(new QPlainTextEdit(this), name);
        m->setTabChangesFocus(true);
        m->hide();
        return m;
    };
    auto button = [&](const char* name, const QString& caption, const QString& hint, int left, int top, int width) {
        auto* b = named(new QPushButton(caption, this), name);
        b->setToolTip(hint);
        b->setGeometry(left, top, width, 33);
        return b;
    };

    L_line = label("L_line", QStringLiteral("Line:"), 12, 17, 35);
    L_issue = label("L_issue", QStringLiteral("Issue:"), 12, 44, 44);
    L_year = label("L_year", QStringLiteral("Year:"), 12, 71, 39);
    L_month = label("L_month", QStringLiteral("Month:"), 12, 98, 50);
    L_page = label("L_page", QStringLiteral("Page:"), 12, 125, 42);
    L_author_name = label("L_author_name", QStringLiteral("Author(s):"), 12, 152, 71);
    L_subject = label("L_subject", QStringLiteral("Subject:"), 12, 179, 59);
    L_key_word = label("L_key_word", QStringLiteral("Key word:"), 12, 206, 69);
    L_article_title = label("L_article_title", QStringLiteral("Article title:"), 12, 231, 78);
    L_author = label("L_author", QStringLiteral("Notes:"), 12, 313, 47);
    L_records_found = label("L_records_found", QStringLiteral("Your query found:"), 618, 8, 127);
    L_found = label("L_found", QStringLiteral("records"), 812, 8, 54);

    // The focusable controls are made in their tab order, which the focus chain then follows as
    // made: reordering it afterwards splits the inner widgets of the multi-line edits.
    DBN_jov_idx = named(new jov::DBNavigator(this), "DBN_jov_idx");
    DBN_jov_idx->setDataSource(DS_jov_idx);
    DBN_jov_idx->setGeometry(100, 410, 305, 33);
    DBE_line = dbEdit("DBE_line", "line", 14);
    DBE_issue = dbEdit("DBE_issue", "issue", 41);
    DBE_year = dbEdit("DBE_year", "year", 68);
    DBM_month = dbMemo("DBM_month", "month", 95, 400, 25);
    DBE_page = dbEdit("DBE_page", "page", 122);
    DBLCB_author_name = lookup("DBLCB_author_name", "cod_author", 149);
    DBLCB_author_name->setListSource(authorsWindowSource());
    DBLCB_author_name->setKeyField(QStringLiteral("pk_authors"));
    DBLCB_author_name->setListField(QStringLiteral("author_name"));
    DBLCB_subjects = lookup("DBLCB_subjects", "cod_subject", 176);
    DBLCB_subjects->setListSource(DS_subjects);
    DBLCB_subjects->setKeyField(QStringLiteral("pk_subjects"));
    DBLCB_subjects->setListField(QStringLiteral("subject"));
    DBM_key_word = dbMemo("DBM_key_word", "key_word", 203, 770, 25);
    DBM_article_title = dbMemo("DBM_article_title", "article_title", 230, 770, 80);
    DBM_notes = dbMemo("DBM_notes", "notes", 312, 770, 80);
    E_line = criteriaEdit("E_line");
    E_issue = criteriaEdit("E_issue");
    E_year = criteriaEdit("E_year");
    E_month = criteriaEdit("E_month");
    DBE_records_found = named(new jov::DBEdit(this), "DBE_records_found");
    DBE_records_found->setGeometry(748, 5, 55, 28);
    // A count, not a field to edit.
    DBE_records_found->setReadOnly(true);
    E_page = criteriaEdit("E_page");
    E_cod_author = criteriaEdit("E_cod_author");
    E_cod_subject = criteriaEdit("E_cod_subject");
    Btn_EntQry = button("Btn_EntQry", QStringLiteral("&EntQry"), jov::entQryHint, 480, 410, 91);
    E_key_word = criteriaEdit("E_key_word");
    BtnExecQry = button("BtnExecQry", QStringLiteral("ExecQr&y"), jov::execQryHint, 600, 408, 75);
    M_article_title = criteriaMemo("M_article_title");
    E_messages = named(new QLineEdit(this), "E_messages");
    E_messages->setAlignment(Qt::AlignCenter);
    E_messages->setReadOnly(true);
    E_messages->hide();
    M_notes = criteriaMemo("M_notes");
    Btn_Close = makeCloseButton(104, 33, [this] { Btn_CloseClick(); });

    qbe_.add(DBE_line, E_line, false);
    qbe_.add(DBE_issue, E_issue, false);
    qbe_.add(DBE_year, E_year, false);
    qbe_.add(DBM_month, E_month, false);
    qbe_.add(DBE_page, E_page, false);
    qbe_.add(DBM_key_word, E_key_word, false);
    qbe_.add(DBM_article_title, M_article_title, true);
    qbe_.add(DBM_notes, M_notes, true);

    connect(Btn_EntQry, &QPushButton::clicked, this, jov::guarded([this] { Btn_EntQryClick(); }));
    connect(BtnExecQry, &QPushButton::clicked, this, jov::guarded([this] { BtnExecQryClick(); }));
    connect(DBLCB_author_name, &jov::DBLookupComboBox::editingDone, this,
            jov::guarded([this] { DBLCB_author_nameEditingDone(); }));
    connect(DBLCB_subjects, &jov::DBLookupComboBox::editingDone, this,
            jov::guarded([this] { DBLCB_subjectsEditingDone(); }));
}

Tjov_idx::~Tjov_idx() {
    // The controls go before the datasets they watch.
    DS_jov_idx->setDataset(nullptr);
    DS_jov_idx_count->setDataset(nullptr);
    DS_subjects->setDataset(nullptr);
}

void Tjov_idx::FormCreate() {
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
    Sqlite3DS_jov_idx_count.open();
    Sqlite3DS_subjects.open();
}

void Tjov_idx::FormShow() {
    const QRect main = jov::mainWindowBounds();
    placeAt(jov::half(main.width()) - jov::half(width()) + 50, main.y() + 20);
    setFixedSize(880, 520);
    Btn_Close->move(jov::half(width()) - jov::half(Btn_Close->width()), height() - 50);
    // The subject lookup's list, when creation set its file but could not read it (opening an open
    // dataset does nothing). Before the font: a font setting that fails keeps failing, a locked file
    // does not.
    if (!Sqlite3DS_subjects.fileName().empty())
        Sqlite3DS_subjects.open();
    LoadDefaultValues();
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
            DBLCB_author_name->restoreChoice(author);
            DBLCB_subjects->restoreChoice(subject);
        }
        throw;
    }
    if (DBE_records_found->text() == QLatin1String("0")) {
        E_messages->setGeometry(129, height() - 35, 400, 28);
        E_messages->setText(emptyResultMessage());
        // It overlaps the Close button; the message is what must be read.
        E_messages->raise();
        E_messages->show();
    }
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
