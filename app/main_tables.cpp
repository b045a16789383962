// The file tables' row deletion and the extension list editor of the settings page.
#include "app/main.h"

#include "lists/stringgrid.h"
#include "ui_main.h"

void TForm1::ButDelClick() {}

void TForm1::FileGridKeyDown(QTableView *grid, int key) {
    Q_UNUSED(grid);
    Q_UNUSED(key);
}

void TForm1::ButResetDefaultClick() {
    ui->CheckName->setChecked(true);
    ui->CheckWinAmp->setChecked(false);
    ui->ExtInList->setChecked(true);
    ui->ExtAll->setChecked(false);
    ui->NeedSize->setText(QStringLiteral("1000"));
    m_listExt->SetRowCount(2);
    m_listExt->ClearCells();
    m_listExt->SetCell(0, 0, QStringLiteral(".mp3"));
    m_listExt->SetCell(0, 1, QStringLiteral("<...>"));
}
