// SPDX-License-Identifier: GPL-3.0-or-later
// The file tables' row deletion and the extension list of the settings page.
#include "app/main.h"

#include "app/extlisteditor.h"
#include "app/filelistmodel.h"
#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "core/settings/extlist.h"
#include "core/settings/storedsettings.h"
#include "ui_main.h"

#include <QTableView>

#include <algorithm>

void TForm1::SetupListExt() {
    m_listExtEditing = new TListExtEditing(
        this, *ui->ListExt, *m_listExt,
        [this](int column, int row) {
            bool canSelect = true;
            Guarded([&] { ListExtSelectCell(column, row, canSelect); });
            return canSelect;
        },
        [this](int column, int row, const QString &text) {
            Guarded([&] { ListExtSetEditText(column, row, text); });
        });
}

void TForm1::DeleteCurrentRow(QTableView *grid) {
    // Before the user picks a cell, the first row is current.
    const QModelIndex current = grid->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    const int row = current.isValid() ? current.row() : 0;

    if (grid == ui->ListExt) {
        m_listExtEditing->Change([&] {
            // The list keeps one entry and its add row; the add row itself is not deleted.
            if (m_listExt->RowCount() <= 2 || row >= m_listExt->RowCount() ||
                m_listExt->Cell(column, row) == ExtListAddRow())
                return;
            m_listExt->DeleteRow(row);
            m_listExtEditing->SetCurrentRow(std::min(row, m_listExt->RowCount() - 1));
        });
        return;
    }
    auto *model = qobject_cast<TFileListModel *>(grid->model());
    if (!model || !model->RemoveFileRow(row))
        return;
    // The current row keeps its number, or becomes the new last row when the last row went.
    grid->setCurrentIndex(model->index(std::min(row, model->rowCount() - 1), column));
    ShowTotals(model == m_fileList ? TPage::AllFiles : TPage::CopyFiles);
}

void TForm1::ButDelClick() {
    switch (static_cast<TPage>(ui->PC->currentIndex())) {
    case TPage::AllFiles:
        DeleteCurrentRow(ui->FileGrid);
        break;
    case TPage::CopyFiles:
        DeleteCurrentRow(ui->CopyGrid);
        break;
    case TPage::Tools:
        DeleteCurrentRow(ui->ListExt);
        break;
    default:
        break;
    }
}

void TForm1::FileGridKeyDown(QTableView *grid, int key) {
    // Delete, whatever the modifiers; the key goes on to the table unchanged.
    if (key == Qt::Key_Delete)
        DeleteCurrentRow(grid);
}

void TForm1::ListExtSelectCell(int column, int row, bool &canSelect) {
    m_listExtEditing->Change([&] {
        canSelect = ExtListSelectCell(*m_listExt, column, row);
        // Instead of the add row, the new empty row at the top takes the user's typing.
        if (!canSelect)
            m_listExtEditing->MoveToRow(0);
    });
}

void TForm1::ListExtSetEditText(int column, int row, const QString &value) {
    Q_UNUSED(column);
    Q_UNUSED(row);
    // An entry whose text was emptied goes at once, unless the list is down to one entry.
    if (value.isEmpty())
        DeleteCurrentRow(ui->ListExt);
}

void TForm1::ButResetDefaultClick() {
    // The list of extensions may have taken a while to put together.
    if (!Dialogs().Confirm(this, tr("Вернуть список расширений и настройки страницы «Настройки» "
                                    "к значениям по умолчанию?")))
        return;
    ShowPageSettings(TStoredSettings());
    m_listExtEditing->Change([this] { ResetExtList(*m_listExt); });
}
