/*
 * Describes the maintenance window of the subjects table as one constant record and opens a code
 * table window from it. The record lists the controls with their places and captions, says which
 * control plays which part, and names the columns behind them. The constructor hands it to the
 * base class and then connects the navigator's clicks; the destructor lets go of the controls.
 */
#include "maintain/frm_subjects.h"

#include "shell/desktop.h"

namespace {
// The controls that the window wires, named once for its table and its form.
namespace wired {
constexpr const char* navigator = "DBN_subjects";
constexpr const char* keyLabel = "L_pk_subjects";
constexpr const char* keyEdit = "DBE_pk_subjects";
constexpr const char* keyCriteria = "E_pk_subjects";
constexpr const char* nameMemo = "DBM_subject";
constexpr const char* nameCriteria = "M_subject";
} // namespace wired
} // namespace

const jov::CodeTableForm& Tsubjects::subjectsForm() {
    using K = jov::ControlKind;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Designated initialisers have to follow the order in which the struct declares its
    // fields.
    static const jov::CodeTableForm form{
        .instance = "subjects",
        .caption = "Subjects  (maintenance)",
        .sizeable = true,
        .designClient = {815, 324},
        .table = "subjects",
        .dataset = "Sqlite3DS_subjects",
        .dataSource = "DS_subjects",
        .controls =
            {
                {"Btn_Close", K::Button, {}, jov::closeCaption, jov::closeHint, 0},
                {wired::keyLabel, K::Label, {8, 17, 100, 21}, "Subject code:"},
                {wired::keyEdit, K::DBEdit, {114, 14, 80, 28}, "", "", 1},
                // The name label keeps its twin's name.
                {"L_author_name", K::Label, {8, 41, 60, 21}, "Subject:"},
                {wired::nameMemo, K::DBMemo, {114, 41, 690, 25}, "", "", 2},
                {"L_notes", K::Label, {8, 68, 47, 21}, "Notes:"},
                {"DBM_notes", K::DBMemo, {114, 68, 690, 90}, "", "", 3},
                {wired::keyCriteria, K::Edit, {}, "", "", 4},
                {wired::nameCriteria, K::Memo, {}, "", "", 5},
                {"M_notes", K::Memo, {}, "", "", 6},
                {wired::navigator, K::DBNavigator, {114, 169, 305, 33}, "", "", 7},
                {"Btn_EntQry", K::Button, {482, 169, 91, 33}, "&EntQry", jov::entQryHint, 8},
                {"Btn_ExecQry", K::Button, {594, 169, 75, 33}, "ExecQr&y", jov::execQryHint, 9},
                {"Btn_Duplicates", K::Button, {690, 169, 112, 33}, jov::duplicatesCaption, jov::duplicatesHint, 10},
            },
        .navigator = wired::navigator,
        .keyLabel = wired::keyLabel,
        .keyEdit = wired::keyEdit,
        .keyCriteria = wired::keyCriteria,
        .nameMemo = wired::nameMemo,
        .nameCriteria = wired::nameCriteria,
        .keyColumn = "pk_subjects",
        .keyField = "Subject code",
        .nameColumn = "subject",
        .nameField = "Subject",
        .orderBy = "", // rows come in the order the database returns them
        .placementWidth = 850,
        .topOffset = 20,
        .code = &jov::subjectCode,
    };
    return form;
}

Tsubjects::Tsubjects(QWidget* mainWindow) : jov::CodeTableWindow(subjectsForm(), mainWindow) {
    // The member pointer is set after the base constructor and before this body, so the navigator
    // can be used here. With this window as context, the connection ends with it.
    connect(DBN_subjects, &jov::DBNavigator::buttonClicked, this,
            jov::guarded([this](jov::DBNavigator::Button b) { DBN_subjectsClick(b); }));
}

Tsubjects::~Tsubjects() {
    // Runs before the members of this class and then the base are destroyed.
    detachControls();
}
