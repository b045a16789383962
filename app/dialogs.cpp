#include "app/dialogs.h"

#include "app/apptitle.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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

void TQtDialogs::ShowMessage(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

void TQtDialogs::ShowError(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Critical, AppTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool TQtDialogs::Confirm(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Question, AppTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    return box.exec() == QMessageBox::Yes;
}

QString TQtDialogs::BrowseForFolder(QWidget *parent, const QString &title,
                                    const QString &initialFolder) {
    return QFileDialog::getExistingDirectory(parent, title, initialFolder,
                                             QFileDialog::ShowDirsOnly);
}

bool TQtDialogs::ExecuteOpen(QWidget *parent, TFileDialogState &state) {
    QFileDialog dialog(parent, state.Title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ToQtNameFilter(state.Filter));
    dialog.setDefaultSuffix(state.DefaultExt);
    if (!state.FileName.isEmpty())
        dialog.selectFile(state.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    state.FileName = dialog.selectedFiles().constFirst();
    return true;
}

bool TQtDialogs::ExecuteSave(QWidget *parent, TFileDialogState &state) {
    QFileDialog dialog(parent, state.Title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ToQtNameFilter(state.Filter));
    dialog.setDefaultSuffix(state.DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!state.FileName.isEmpty())
        dialog.selectFile(state.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    state.FileName = dialog.selectedFiles().constFirst();
    return true;
}
