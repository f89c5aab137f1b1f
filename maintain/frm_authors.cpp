/*
 * Describes the authors window as data and hands it to CodeTableWindow, the base that holds the
 * behaviour. authorsForm() gives the controls, the table and its columns; the constructor passes
 * this to the base and then connects three signals to the window's own handlers, which are empty.
 */
#include "maintain/frm_authors.h"

#include "dbui/db_edit.h"
#include "dbui/db_memo.h"
#include "shell/desktop.h"

namespace {
// The controls that the window wires, named once for its table and its form.
namespace wired {
// These names appear twice in the form, in the list of controls and in the field that gives a
// control its role, and the two must agree.
constexpr const char* navigator = "DBN_authors";
constexpr const char* keyLabel = "L_pk_author";
constexpr const char* keyEdit = "DBE_pk_authors";
constexpr const char* keyCriteria = "E_pk_authors";
constexpr const char* nameMemo = "DBM_author_name";
constexpr const char* nameCriteria = "M_author_name";
} // namespace wired
} // namespace

const jov::CodeTableForm& Tauthors::authorsForm() {
    using K = jov::ControlKind;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Controls with empty braces for their rectangle get no position or size from this
    // table.
    static const jov::CodeTableForm form{
        .instance = "authors",
        .caption = "Authors  (maintenance)",
        .sizeable = false,
        .designClient = {815, 315},
        .table = "authors",
        .dataset = "Sqlite3DS_authors",
        .dataSource = "DS_authors",
        .controls =
            {
                {wired::keyLabel, K::Label, {14, 17, 92, 21}, "Author code:"},
                {wired::keyEdit, K::DBEdit, {112, 14, 80, 28}, "", "", 0},
                {"L_author_name", K::Label, {14, 41, 97, 21}, "Author name:"},
                {wired::nameMemo, K::DBMemo, {112, 41, 690, 25}, "", "", 1},
                {"L_notes", K::Label, {14, 68, 47, 21}, "Notes:"},
                {"DBM_notes", K::DBMemo, {112, 68, 690, 77}, "", "", 2},
                {wired::navigator, K::DBNavigator, {112, 156, 305, 33}, "", "", 3},
                {"Btn_EntQry", K::Button, {487, 156, 91, 33}, "&EntQry", jov::entQryHint, 4},
                {"Btn_ExecQry", K::Button, {607, 156, 75, 33}, "ExecQr&y", jov::execQryHint, 5},
                {wired::keyCriteria, K::Edit, {}, "", "", 6},
                {wired::nameCriteria, K::Memo, {}, "", "", 7},
                {"M_notes", K::Memo, {}, "", "", 8},
                {"Btn_Close", K::Button, {}, jov::closeCaption, jov::closeHint, 9},
                {"Btn_Duplicates", K::Button, {690, 156, 112, 33}, jov::duplicatesCaption, jov::duplicatesHint, 10},
            },
        .navigator = wired::navigator,
        .keyLabel = wired::keyLabel,
        .keyEdit = wired::keyEdit,
        .keyCriteria = wired::keyCriteria,
        .nameMemo = wired::nameMemo,
        .nameCriteria = wired::nameCriteria,
        .keyColumn = "pk_authors",
        .keyField = "Author code",
        .nameColumn = "author_name",
        .nameField = "Author name",
        .orderBy = " order by pk_authors",
        .placementWidth = 0,
        .topOffset = 50,
        .code = &jov::authorCode,
    };
    return form;
}

// The base is constructed first, then the members that copy its control pointers, such as
// DBN_authors from navigator. They are therefore set when the body connects them.
Tauthors::Tauthors(QWidget* mainWindow) : jov::CodeTableWindow(authorsForm(), mainWindow) {
    // Passing this as the context ends the connection with the window, so the lambda cannot run on
    // a destroyed one.
    connect(DBN_authors, &jov::DBNavigator::buttonClicked, this,
            jov::guarded([this](jov::DBNavigator::Button b) { DBN_authorsClick(b); }));
    connect(DBM_notes, &QPlainTextEdit::textChanged, this, jov::guarded([this] { DBM_notesChange(); }));
    connect(DBE_pk_authors, &QLineEdit::textChanged, this, jov::guarded([this] { DBE_pk_authorsChange(); }));
}

Tauthors::~Tauthors() {
    // Called here, before the base destructor starts, while the dataset and the controls that the
    // base holds still exist.
    detachControls();
}
