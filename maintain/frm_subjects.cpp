#include "maintain/frm_subjects.h"

#include "shell/desktop.h"

const jov::CodeTableForm& Tsubjects::subjectsForm() {
    using C = jov::CodeTableForm::Control;
    static const jov::CodeTableForm form{
        .instance = "subjects",
        .caption = "Subjects  (maintenance)",
        .sizeable = true,
        .designClient = {815, 324},
        .table = "subjects",
        .dataset = "Sqlite3DS_subjects",
        .dataSource = "DS_subjects",
        .navigator = "DBN_subjects",
        .keyColumn = "pk_subjects",
        .keyLabel = "L_pk_subjects",
        .keyLabelText = "Subject code:",
        .keyEdit = "DBE_pk_subjects",
        .keyCriteria = "E_pk_subjects",
        .keyField = "Subject code",
        .nameColumn = "subject",
        .nameField = "Subject",
        .nameLabelText = "Subject:",
        .nameMemo = "DBM_subject",
        .nameCriteria = "M_subject",
        .orderBy = "", // rows come in the order the database returns them
        .placementWidth = 850,
        .topOffset = 20,
        .labelLeft = 8,
        .keyLabelSize = {100, 21},
        .nameLabelSize = {60, 21},
        .notesLabelSize = {47, 21},
        .controlLeft = 114,
        .notesHeight = 90,
        .buttonTop = 169,
        .navigatorLeft = 114,
        .entQryLeft = 482,
        .execQryLeft = 594,
        .tabOrder = {C::Close, C::Key, C::Name, C::Notes, C::KeyCriteria, C::NameCriteria, C::NotesCriteria,
                     C::Navigator, C::EntQry, C::ExecQry},
    };
    return form;
}

Tsubjects::Tsubjects(QWidget* mainWindow) : jov::CodeTableWindow(subjectsForm(), mainWindow) {
    connect(DBN_subjects, &jov::DBNavigator::buttonClicked, this,
            jov::guarded([this](jov::DBNavigator::Button b) { DBN_subjectsClick(b); }));
}

Tsubjects::~Tsubjects() {
    detachControls();
}
