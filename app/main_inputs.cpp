// SPDX-License-Identifier: GPL-3.0-or-later
// The folder and size inputs of the main window.
#include "app/main.h"

#include "app/inputs.h"
#include "core/lists/formatmb.h"
#include "core/platform/errors.h"
#include "ui_main.h"

namespace {
QString FolderPickerTitle() {
    return TForm1::tr("Выбор папки");
}

QString WrongSizeMessage() {
    return TForm1::tr("Укажите правильный размер!");
}
} // namespace

void TForm1::ButDirInClick() {
    const QString chosen = Dialogs().BrowseForFolder(this, FolderPickerTitle(), m_state.SourceDir);
    // A cancelled picker, or the same folder chosen again, keeps the marks and the full list.
    if (chosen.isEmpty() || SameFolder(chosen, m_state.SourceDir))
        return;
    m_state.SourceDir = chosen;
    ApplySourceDir();
}

void TForm1::ButDirOutClick() {
    const QString chosen = Dialogs().BrowseForFolder(this, FolderPickerTitle(), m_state.TargetDir);
    if (!chosen.isEmpty())
        m_state.TargetDir = chosen;
    ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
    ShowFreeSpace();
}

void TForm1::LDirInExit() {
    const QString folder = FolderFromEdit(ui->LDirIn->text(), m_state.SourceDir);
    if (SameFolder(folder, m_state.SourceDir)) {
        // Unchanged: the user's marks and the full list stay; only the display is tidied.
        ui->LDirIn->setText(ShortenPath(RemoveTrailingSeparator(m_state.SourceDir)));
        return;
    }
    m_state.SourceDir = folder;
    ApplySourceDir();
}

void TForm1::LDirOutExit() {
    const QString folder = FolderFromEdit(ui->LDirOut->text(), m_state.TargetDir);
    if (!SameFolder(folder, m_state.TargetDir))
        m_state.TargetDir = folder;
    ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
    ShowFreeSpace();
}

QChar TForm1::NeedSizeKeyPress(QChar key) {
    return FilterSizeKey(key);
}

void TForm1::NeedSizePaste(const QString &text) {
    const QString accepted = FilterSizeText(text);
    if (!accepted.isEmpty())
        ui->NeedSize->insert(accepted);
}

void TForm1::NeedSizeExit() {
    try {
        ParseMB(ui->NeedSize->text());
    } catch (const EConvertError &) {
        Dialogs().ShowMessage(this, WrongSizeMessage());
        ui->NeedSize->setFocus(Qt::OtherFocusReason);
    }
}

void TForm1::ApplySourceDir() {
    ClearFullList();
    // Nothing is left to draw from until the new folder is listed.
    ui->ButTrelik->setEnabled(false);
    ShowTotals();
    ui->LDirIn->setText(ShortenPath(RemoveTrailingSeparator(m_state.SourceDir)));
    BuildSourceTree();
}
