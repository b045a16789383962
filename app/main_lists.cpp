// The folder tree and the folder scan of the main window.
#include "app/main.h"

#include "lists/filetables.h"
#include "lists/folderscan.h"
#include "lists/formatmb.h"
#include "lists/stringgrid.h"
#include "tree/selectedtreeview.h"
#include "tree/sourcetree.h"
#include "tree/treefoldermarks.h"
#include "ui_main.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>

namespace {

// Shows the hourglass for the life of a scope, however the scope is left.
class THourglass {
public:
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;
};

} // namespace

void TForm1::SetupSourceTree() {
    TSelectableTree *tree = ui->ST;
    tree->SetMultiSelect(true);
    tree->SetDefaultPopup(true);
    tree->setIndentation(19);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->SetImageList({QIcon(QStringLiteral(":/resources/folder_closed.xpm")),
                        QIcon(QStringLiteral(":/resources/folder_open.xpm"))});
    // The current folder stays as visible when the tree loses the focus.
    QPalette palette = tree->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    tree->setPalette(palette);
    // The handler changes the node's children before it opens, so it runs directly.
    connect(
        tree, &TCustomSelectableTree::Expanding, this,
        [this](TSelectableNode *node) { Guarded([this, node] { STExpanding(node); }); },
        Qt::DirectConnection);
}

void TForm1::BuildSourceTree() {
    ::BuildSourceTree(*ui->ST, m_state.SourceDir);
}

void TForm1::STExpanding(TSelectableNode *node) {
    ::STExpanding(*ui->ST, node);
}

void TForm1::STKeyDown(int key) {
    if (key != Qt::Key_F5)
        return;
    const THourglass hourglass;
    RefreshSourceTree(*ui->ST);
}

void TForm1::ButListClick() {
    {
        const THourglass hourglass;
        ClearFullList();
        TExtensionRules rules;
        for (int row = 0; row < m_listExt->RowCount(); ++row)
            rules.ListRows.append(m_listExt->Cell(0, row));
        rules.AllowAll = ui->ExtAll->isChecked();
        ScanSourceFolder(m_state.SourceDir, TTreeFolderMarks(*ui->ST), rules, *m_fileGrid, m_state);
        ShowTotals(TPage::AllFiles);
        if (m_state.FileCount == 0) {
            ShowNoFilesFound(*m_fileGrid, m_state);
            ui->ButTrelik->setEnabled(false);
        } else {
            ui->ButTrelik->setEnabled(true);
        }
    }
    ui->PC->setCurrentIndex(static_cast<int>(TPage::AllFiles));
}
