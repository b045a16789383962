// SPDX-License-Identifier: GPL-3.0-or-later
// The folder tree and the folder scan of the main window.
#include "app/main.h"

#include "app/exclusionfolders.h"
#include "app/filelistmodel.h"
#include "app/tagcolumns.h"
#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"
#include "app/tree/treefoldermarks.h"
#include "core/lists/folderscan.h"
#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "core/run/runjobs.h"
#include "ui_main.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>

#include <memory>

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
    // The user's change of a mark wins over the stored marks still waiting to be put on the
    // tree: they go on first.
    connect(
        tree, &TCustomSelectableTree::MarksAboutToChange, this,
        [this] { Guarded([this] { FinishRestoringMarks(); }); }, Qt::DirectConnection);
}

void TForm1::BuildSourceTree() {
    // The marks and probes waiting were for the tree that goes now.
    m_marksToRestore.reset();
    m_subFolderProbes.reset();
    ::BuildSourceTree(*ui->ST, m_state.SourceDir);
    ShowSourceFolderState();
}

void TForm1::ShowSourceFolderState() {
    // A folder that is not there (the first start names one beside the program) is told in
    // the field itself, before a scan finds nothing in it.
    const bool missing = !QFileInfo(m_state.SourceDir).isDir();
    QPalette palette = ui->LDirIn->palette();
    palette.setColor(QPalette::Text,
                     missing ? QColor(0xb0, 0, 0) : ui->LDirOut->palette().color(QPalette::Text));
    ui->LDirIn->setPalette(palette);
    ui->LDirIn->setToolTip(missing ? MissingSourceText() : QString());
}

QString TForm1::MissingSourceText() const {
    return tr("Исходная папка «%1» не существует.")
        .arg(QDir::toNativeSeparators(m_state.SourceDir));
}

void TForm1::STExpanding(TSelectableNode *node) {
    FinishRestoringMarks();
    ::STExpanding(*ui->ST, node);
}

void TForm1::STKeyDown(int key) {
    if (key != Qt::Key_F5)
        return;
    const THourglass hourglass;
    FinishRestoringMarks();
    RefreshSourceTree(*ui->ST);
}

void TForm1::ButListClick() {
    FinishRestoringMarks();
    ClearFullList();
    if (!QFileInfo(m_state.SourceDir).isDir()) {
        // Nothing to list, as a scan would find; but the user is told why and offered a folder.
        m_fileList->ShowNoFilesFound();
        ShowTotals(TPage::AllFiles);
        ui->ButTrelik->setEnabled(false);
        ui->PC->setCurrentIndex(static_cast<int>(TPage::AllFiles));
        if (Dialogs().Confirm(this, MissingSourceText() + u' ' + tr("Выбрать папку?")))
            ButDirInClick();
        return;
    }
    TExtensionRules rules;
    for (int row = 0; row < m_listExt->RowCount(); ++row)
        rules.ListRows.append(m_listExt->Cell(0, row));
    rules.AllowAll = ui->ExtAll->isChecked();
    // The walk reads a copy of the tree's marks, so the tree stays free to repaint meanwhile.
    std::shared_ptr<const TFolderMarks> marks =
        CopyTreeFolderMarks(*ui->ST, RootCaption(m_state.SourceDir));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tags of the list will be read from the cache: its rows are read during the scan.
    m_tagColumns->PreloadFor(m_state.SourceDir);
    RunJob(MakeScanJob(m_state.SourceDir, std::move(marks), rules), ScanOperationText(),
           [this](TJob &job) { ScanEnded(job); });
}

void TForm1::ScanEnded(TJob &job) {
    QApplication::restoreOverrideCursor();
    std::optional<TFileList> found = static_cast<TScanJob &>(job).TakeResult();
    // A cancelled scan leaves no part of a list, and claims nothing of the folder.
    const bool listed = found && !found->IsEmpty();
    // The tags of the new list are read with the cache's entries read during the scan.
    if (!listed)
        m_tagColumns->DropPreload();
    if (listed)
        m_fileList->SetList(std::move(*found));
    else if (found)
        m_fileList->ShowNoFilesFound();
    ShowTotals(TPage::AllFiles);
    ui->ButTrelik->setEnabled(m_fileList->FileCount() > 0);
    ui->PC->setCurrentIndex(static_cast<int>(TPage::AllFiles));
    // The next step is the draw: one key away.
    if (ui->ButTrelik->isEnabled())
        ui->ButTrelik->setFocus(Qt::OtherFocusReason);
}
