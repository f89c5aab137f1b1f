#pragma once
// The authors window: maintains the authors table, one row at a time. Its dataset keeps the
// changes pending and writes them when it closes. Its data source is also the list of the index
// entry window's author lookup: the authors on offer here are the authors offered there.

#include "maintain/code_table_window.h"

class Tauthors : public jov::CodeTableWindow {
    Q_OBJECT
public:
    explicit Tauthors(QWidget* mainWindow);
    ~Tauthors() override;

    // How the authors window differs from its twin.
    static const jov::CodeTableForm& authorsForm();

    // Handlers that do nothing: the navigator's own action is all that happens.
    void DBN_authorsClick(jov::DBNavigator::Button) {}
    void DBM_notesChange() {}
    void DBE_pk_authorsChange() {}
    void L_author_nameClick() {}

    jov::TableDataset& Sqlite3DS_authors = dataset_;
    jov::DataSource* const DS_authors = dataSource;
    jov::DBNavigator* const DBN_authors = navigator;
    QLabel* const L_pk_author = keyLabel;
    jov::DBEdit* const DBE_pk_authors = keyEdit;
    jov::DBMemo* const DBM_author_name = nameMemo;
    QLineEdit* const E_pk_authors = keyCriteria;
    QPlainTextEdit* const M_author_name = nameCriteria;
};
