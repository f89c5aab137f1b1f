/*
 * Builds a small modal-style form around one line edit, whose text is the dialog's whole result.
 * Typing and browsing both change that text, and each change decides again whether OK can be
 * pressed. Nothing here creates a folder; the caller reads the text through folder().
 */
#include "shell/folder_dialog.h"

#include "shell/paths.h"
#include "shell/window_font.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace jov {

FolderToMakeDialog::FolderToMakeDialog(QWidget* parent, const QString& caption, const QString& proposed)
    : QDialog(parent) {
    setObjectName(QStringLiteral("folder_to_make"));
    setWindowTitle(caption);
    setFont(dialogFont());
    auto* label = new QLabel(QStringLiteral("&Folder, made when it does not exist:"), this);
    E_folder = new QLineEdit(proposed, this);
    E_folder->setObjectName(QStringLiteral("E_folder"));
    label->setBuddy(E_folder);
    // Wide enough for a folder in the home folder, without a scroll.
    E_folder->setMinimumWidth(E_folder->fontMetrics().averageCharWidth() * 50);
    Btn_Browse = new QPushButton(QStringLiteral("&Browse\u2026"), this);
    Btn_Browse->setObjectName(QStringLiteral("Btn_Browse"));
    // Push buttons in a dialog are auto-default, so without this Browse could take the Enter key
    // in place of OK.
    Btn_Browse->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    // The row is made without a parent; addLayout below hands it to the dialog's layout.
    auto* row = new QHBoxLayout;
    row->addWidget(E_folder, 1);
    row->addWidget(Btn_Browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(Btn_Browse, &QPushButton::clicked, this, &FolderToMakeDialog::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An empty name is no folder.
    const auto okIfNamed = [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!E_folder->text().trimmed().isEmpty());
    };
    connect(E_folder, &QLineEdit::textChanged, this, okIfNamed);
    // textChanged reports later changes only, so the proposed text is checked once by hand; an
    // empty proposal starts with OK disabled.
    okIfNamed();
    E_folder->setFocus();
    // With the whole proposal selected, typing replaces it at once.
    E_folder->selectAll();
}

QString FolderToMakeDialog::folder() const {
    // The text comes back as it stands, with any spaces at its ends.
    return E_folder->text();
}

void FolderToMakeDialog::browse() {
    std::filesystem::path start = toPath(E_folder->text());
    std::error_code ec;
    // Climbs until a folder exists: for /home/a/new/x, where only /home/a exists, it takes two
    // steps. A relative name runs out to an empty path, and the root is its own parent, so both
    // end the loop. The error code keeps a folder that cannot be examined from throwing.
    while (!start.empty() && !std::filesystem::is_directory(start, ec) && start != start.parent_path())
        start = start.parent_path();
    const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), toQString(start));
    // Cancelling gives an empty string, and the typed text then stays.
    if (!chosen.isEmpty())
        E_folder->setText(chosen);
}

} // namespace jov
