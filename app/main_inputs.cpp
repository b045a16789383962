// The folder and size inputs of the main window.
#include "app/main.h"

#include "app/inputs.h"
#include "lists/formatmb.h"
#include "platform/errors.h"
#include "ui_main.h"

namespace {
const QString FolderPickerTitle = QStringLiteral("Выбор папки");
const QString WrongSizeMessage = QStringLiteral("Укажите правильный размер!");
} // namespace

void TForm1::ButDirInClick() {
    const QString chosen = Dialogs().BrowseForFolder(this, FolderPickerTitle, m_state.SourceDir);
    if (!chosen.isEmpty())
        m_state.SourceDir = chosen;
    // Even a cancelled choice puts the folder into effect anew.
    ApplySourceDir();
}

void TForm1::ButDirOutClick() {
    const QString chosen = Dialogs().BrowseForFolder(this, FolderPickerTitle, m_state.TargetDir);
    if (!chosen.isEmpty())
        m_state.TargetDir = chosen;
    ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
    ShowFreeSpace();
}

void TForm1::LDirInExit() {
    m_state.SourceDir = FolderFromEdit(ui->LDirIn->text(), m_state.SourceDir);
    ApplySourceDir();
}

void TForm1::LDirOutExit() {
    m_state.TargetDir = FolderFromEdit(ui->LDirOut->text(), m_state.TargetDir);
    ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
    ShowFreeSpace();
}

QChar TForm1::NeedSizeKeyPress(QChar key) {
    return FilterSizeKey(key);
}

void TForm1::NeedSizeExit() {
    try {
        ParseMB(ui->NeedSize->text());
    } catch (const EConvertError &) {
        Dialogs().ShowMessage(this, WrongSizeMessage);
        ui->NeedSize->setFocus(Qt::OtherFocusReason);
    }
}

void TForm1::ApplySourceDir() {
    ClearFullList();
    ui->LDirIn->setText(ShortenPath(RemoveTrailingSeparator(m_state.SourceDir)));
    BuildSourceTree();
}
