#pragma once
// The dialog that asks for the folder of a new index: a folder name to type, or to choose with the
// folder dialog, starting at a proposed one. Unlike the folder dialog of the toolkit it takes a
// folder that does not exist yet, which the program then makes.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace jov {

class FolderToMakeDialog : public QDialog {
    Q_OBJECT
public:
    FolderToMakeDialog(QWidget* parent, const QString& caption, const QString& proposed);

    // The folder as typed.
    QString folder() const;

    QLineEdit* E_folder = nullptr;
    QPushButton* Btn_Browse = nullptr;

private:
    // The folder dialog, starting at the nearest folder of the typed name that exists.
    void browse();
};

} // namespace jov
