// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs.h"

#include "app/apptitle.h"
#include "core/platform/pathcodec.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

QString ToQtNameFilter(const QString &filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + u" (" + parts[i + 1] + u')';
    if (filters.isEmpty())
        return filter;
    return filters.join(u";;");
}

QString WithDefaultExtension(const QString &fileName, const QString &defaultExt) {
    if (fileName.isEmpty() || defaultExt.isEmpty())
        return fileName;
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + u'.' + defaultExt;
}

namespace {

// A message box that shows its text as it stands: a "<" in a file name or a typed size is no
// markup, and a byte of a name that cannot be shown appears as the replacement mark.
int RunMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                  QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, AppTitle(), QString(), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(ForDisplay(text));
    return box.exec();
}

} // namespace

void TQtDialogs::ShowMessage(QWidget *parent, const QString &text) {
    RunMessageBox(parent, QMessageBox::NoIcon, text, QMessageBox::Ok);
}

bool TQtDialogs::ShowMessageWithAction(QWidget *parent, const QString &text,
                                       const QString &actionText) {
    QMessageBox box(QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok, parent);
    const QAbstractButton *action = box.addButton(actionText, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape closes the message as OK does, not as the way on.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == action;
}

void TQtDialogs::ShowError(QWidget *parent, const QString &text) {
    RunMessageBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

bool TQtDialogs::Confirm(QWidget *parent, const QString &text) {
    return RunMessageBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool TQtDialogs::Choose(QWidget *parent, const QString &text, const QString &acceptText,
                        const QString &rejectText) {
    QMessageBox box(QMessageBox::Question, AppTitle(), QString(), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(ForDisplay(text));
    const QAbstractButton *accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton *reject = box.addButton(rejectText, QMessageBox::RejectRole);
    box.setDefaultButton(reject);
    box.setEscapeButton(reject);
    box.exec();
    return box.clickedButton() == accept;
}

QString TQtDialogs::BrowseForFolder(QWidget *parent, const QString &title,
                                    const QString &initialFolder) {
    return QFileDialog::getExistingDirectory(parent, title, initialFolder,
                                             QFileDialog::ShowDirsOnly);
}

namespace {

// Runs a file dialog on the state of a dialog component and keeps the chosen name in it.
bool RunFileDialog(QWidget *parent, TFileDialogState &state, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, state.Title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile); // the file to open need not exist
    dialog.setNameFilter(ToQtNameFilter(state.Filter));
    dialog.setDefaultSuffix(state.DefaultExt);
    if (!state.FileName.isEmpty())
        dialog.selectFile(state.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    state.FileName = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace

bool TQtDialogs::ExecuteOpen(QWidget *parent, TFileDialogState &state) {
    return RunFileDialog(parent, state, QFileDialog::AcceptOpen);
}

bool TQtDialogs::ExecuteSave(QWidget *parent, TFileDialogState &state) {
    // A save dialog asks before an existing file is replaced.
    return RunFileDialog(parent, state, QFileDialog::AcceptSave);
}
