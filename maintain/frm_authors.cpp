#include "maintain/frm_authors.h"

#include "dbui/db_edit.h"
#include "dbui/db_memo.h"
#include "shell/desktop.h"

const jov::CodeTableForm& Tauthors::authorsForm() {
    using C = jov::CodeTableForm::Control;
    static const jov::CodeTableForm form{
        .instance = "authors",
        .caption = "Authors  (maintenance)",
        .sizeable = false,
        .designClient = {815, 315},
        .table = "authors",
        .dataset = "Sqlite3DS_authors",
        .dataSource = "DS_authors",
        .navigator = "DBN_authors",
        .keyColumn = "pk_authors",
        .keyLabel = "L_pk_author",
        .keyLabelText = "Author code:",
        .keyEdit = "DBE_pk_authors",
        .keyCriteria = "E_pk_authors",
        .keyField = "Author code",
        .nameColumn = "author_name",
        .nameField = "Author name",
        .nameLabelText = "Author name:",
        .nameMemo = "DBM_author_name",
        .nameCriteria = "M_author_name",
        .orderBy = " order by pk_authors",
        .placementWidth = 0,
        .topOffset = 50,
        .labelLeft = 14,
        .keyLabelSize = {92, 21},
        .nameLabelSize = {97, 21},
        .notesLabelSize = {47, 21},
        .controlLeft = 112,
        .notesHeight = 77,
        .buttonTop = 156,
        .navigatorLeft = 112,
        .entQryLeft = 487,
        .execQryLeft = 607,
        .tabOrder = {C::Key, C::Name, C::Notes, C::Navigator, C::EntQry, C::ExecQry, C::KeyCriteria, C::NameCriteria,
                     C::NotesCriteria, C::Close},
    };
    return form;
}

Tauthors::Tauthors(QWidget* mainWindow) : jov::CodeTableWindow(authorsForm(), mainWindow) {
    connect(DBN_authors, &jov::DBNavigator::buttonClicked, this,
            jov::guarded([this](jov::DBNavigator::Button b) { DBN_authorsClick(b); }));
    connect(DBM_notes, &QPlainTextEdit::textChanged, this, jov::guarded([this] { DBM_notesChange(); }));
    connect(DBE_pk_authors, &QLineEdit::textChanged, this, jov::guarded([this] { DBE_pk_authorsChange(); }));
}

Tauthors::~Tauthors() {
    detachControls();
}
