#pragma once
// The subjects window: the twin of the authors window, over the subjects table. Its dataset keeps
// the changes pending and writes them when it closes.

#include "maintain/code_table_window.h"

class Tsubjects : public jov::CodeTableWindow {
    Q_OBJECT
public:
    explicit Tsubjects(QWidget* mainWindow);
    ~Tsubjects() override;

    // How the subjects window differs from its twin.
    static const jov::CodeTableForm& subjectsForm();

    // Handlers that do nothing. The name label keeps its twin's name and reads "Subject:".
    void DBN_subjectsClick(jov::DBNavigator::Button) {}
    void L_author_nameClick() {}

    jov::TableDataset& Sqlite3DS_subjects = dataset_;
    jov::DataSource* const DS_subjects = dataSource;
    jov::DBNavigator* const DBN_subjects = navigator;
    QLabel* const L_pk_subjects = keyLabel;
    jov::DBEdit* const DBE_pk_subjects = keyEdit;
    jov::DBMemo* const DBM_subject = nameMemo;
    QLineEdit* const E_pk_subjects = keyCriteria;
    QPlainTextEdit* const M_subject = nameCriteria;
};
