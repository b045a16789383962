// The file tables' row deletion and the extension list editor of the settings page.
#include "app/main.h"

#include "lists/filetables.h"
#include "lists/formatmb.h"
#include "lists/stringgrid.h"
#include "settings/extlist.h"
#include "ui_main.h"

#include <QEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>

namespace {

enum Page { PageAllFiles = 0, PageCopyFiles = 1, PageTools = 2 };

// Asks before the current cell moves; a move that is refused does not happen. Every move the
// view makes (mouse, keyboard, its own calls) comes through setCurrentIndex.
class TCheckedSelection final : public QItemSelectionModel {
public:
    using TCheck = std::function<bool(const QModelIndex &)>;

    TCheckedSelection(QAbstractItemModel *model, QObject *parent, TCheck check)
        : QItemSelectionModel(model, parent)
        , m_check(std::move(check)) {}

    void setCurrentIndex(const QModelIndex &index,
                         QItemSelectionModel::SelectionFlags command) override {
        if (index.isValid() && index != currentIndex() && m_check && !m_check(index))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    // A move of the program's own, which is not asked about.
    void SetCurrentUnchecked(const QModelIndex &index) {
        QItemSelectionModel::setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }

private:
    TCheck m_check;
};

// The cell editor: a line edit that reports every change the user makes to its text.
class TCellEditDelegate final : public QStyledItemDelegate {
public:
    using TEdited = std::function<void(const QPersistentModelIndex &, const QString &)>;

    TCellEditDelegate(QObject *parent, TEdited edited)
        : QStyledItemDelegate(parent)
        , m_edited(std::move(edited)) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // textEdited comes from the user only, never from setText.
        const QPersistentModelIndex cell(index);
        QObject::connect(editor, &QLineEdit::textEdited, editor,
                         [edited = m_edited, cell](const QString &text) {
                             if (cell.isValid())
                                 edited(cell, text);
                         });
        return editor;
    }

    // The model already holds what was typed: filling the editor again with the same text
    // would throw its cursor to the end.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return;
        const QString text = index.data(Qt::EditRole).toString();
        if (line->text() != text)
            line->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            model->setData(index, line->text(), Qt::EditRole);
    }

private:
    TEdited m_edited;
};

} // namespace

// Keeps ListExt always in edit mode: the current cell always shows its editor, every move of
// the current cell is put to ListExtSelectCell first, and every change typed into the editor
// lands in the model and goes to ListExtSetEditText.
class TListExtEditing final : public QObject {
public:
    TListExtEditing(TForm1 &form, QTableView &view, TStringGrid &list);

    // Runs a change of the list's rows. The keyboard focus waits on the view meanwhile, so
    // that no editor is hidden while it has the focus (the toolkit would pass the focus on to
    // another control), and goes back into the current cell's editor afterwards.
    template <typename F>
    void Change(F &&change);

    // Makes a row current without asking ListExtSelectCell.
    void SetCurrentRow(int row);
    // Makes a row current the way a move of the user does.
    void MoveToRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FocusInside() const;
    void ParkFocus();
    void FocusEditor();
    void EnsureCurrent();
    void ShowEditor();
    bool CanMoveTo(const QModelIndex &index);
    void TextEdited(const QPersistentModelIndex &cell, const QString &text);

    TForm1 &m_form;
    QTableView &m_view;
    TStringGrid &m_list;
    TCheckedSelection *m_selection = nullptr;
    QPersistentModelIndex m_editorCell; // where the editor is open
    int m_changing = 0;                 // depth of Change
    bool m_modelChanging = false;       // between the model's "about to" and "done" signals
    bool m_parking = false;             // the focus is being put onto the view on purpose
};

TListExtEditing::TListExtEditing(TForm1 &form, QTableView &view, TStringGrid &list)
    : QObject(&form)
    , m_form(form)
    , m_view(view)
    , m_list(list) {
    // The editor is always open, so the view needs no way of its own to start editing, and
    // the current cell is shown by its editor rather than by a selection.
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setTabKeyNavigation(false);
    view.setItemDelegate(
        new TCellEditDelegate(this, [this](const QPersistentModelIndex &cell, const QString &text) {
            TextEdited(cell, text);
        }));

    // Connected before the selection model below, so that these run before it moves the
    // current cell away from rows that go.
    const auto changing = [this] { m_modelChanging = true; };
    const auto changed = [this] {
        m_modelChanging = false;
        EnsureCurrent();
        ShowEditor();
    };
    connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(&list, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(&list, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(&list, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&list, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    connect(&list, &QAbstractItemModel::modelReset, this, changed);

    QItemSelectionModel *previous = view.selectionModel();
    m_selection = new TCheckedSelection(
        &list, this, [this](const QModelIndex &index) { return CanMoveTo(index); });
    view.setSelectionModel(m_selection);
    delete previous;
    connect(m_selection, &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_modelChanging)
            ShowEditor();
    });

    view.installEventFilter(this);
    EnsureCurrent();
    ShowEditor();
}

template <typename F>
void TListExtEditing::Change(F &&change) {
    const bool focused = m_changing == 0 && FocusInside();
    if (focused)
        ParkFocus();
    ++m_changing;
    struct TLeave {
        int &depth;
        ~TLeave() { --depth; }
    };
    {
        TLeave leave{m_changing};
        std::forward<F>(change)();
    }
    EnsureCurrent();
    ShowEditor();
    if (focused)
        FocusEditor();
}

void TListExtEditing::SetCurrentRow(int row) {
    m_selection->SetCurrentUnchecked(m_list.index(m_list.ToModelRow(row), 0));
}

void TListExtEditing::MoveToRow(int row) {
    m_view.setCurrentIndex(m_list.index(m_list.ToModelRow(row), 0));
}

bool TListExtEditing::eventFilter(QObject *watched, QEvent *event) {
    // The view itself takes no typing: its focus goes on to the current cell's editor.
    if (watched == &m_view && event->type() == QEvent::FocusIn && !m_parking && m_changing == 0) {
        if (QWidget *editor = m_view.indexWidget(m_view.currentIndex())) {
            editor->setFocus(static_cast<QFocusEvent *>(event)->reason());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TListExtEditing::FocusInside() const {
    const QWidget *focus = m_view.window()->focusWidget();
    return focus && (focus == &m_view || m_view.isAncestorOf(focus));
}

void TListExtEditing::ParkFocus() {
    const QWidget *focus = m_view.window()->focusWidget();
    if (!focus || !m_view.isAncestorOf(focus))
        return;
    m_parking = true;
    m_view.setFocus(Qt::OtherFocusReason);
    m_parking = false;
}

void TListExtEditing::FocusEditor() {
    if (QWidget *editor = m_view.indexWidget(m_view.currentIndex()))
        editor->setFocus(Qt::OtherFocusReason);
}

void TListExtEditing::EnsureCurrent() {
    // Like a grid, the list always has a current cell while it has rows.
    if (!m_view.currentIndex().isValid() && m_list.rowCount() > 0)
        SetCurrentRow(m_list.FixedRows());
}

void TListExtEditing::ShowEditor() {
    const QModelIndex current = m_view.currentIndex();
    if (current.isValid() && current == m_editorCell && m_view.isPersistentEditorOpen(current))
        return;
    const bool focused = m_changing == 0 && FocusInside();
    ParkFocus();
    if (m_editorCell.isValid() && m_view.isPersistentEditorOpen(m_editorCell))
        m_view.closePersistentEditor(m_editorCell);
    m_editorCell = current;
    if (!current.isValid())
        return;
    m_view.openPersistentEditor(current);
    if (focused)
        FocusEditor();
}

bool TListExtEditing::CanMoveTo(const QModelIndex &index) {
    bool canSelect = true;
    const int column = index.column();
    const int row = m_list.ToGridRow(index.row());
    m_form.Guarded([&] { m_form.ListExtSelectCell(column, row, canSelect); });
    return canSelect;
}

void TListExtEditing::TextEdited(const QPersistentModelIndex &cell, const QString &text) {
    const int column = cell.column();
    const int row = m_list.ToGridRow(cell.row());
    // The cell takes the text as typed before the handler sees it.
    m_list.SetCell(column, row, text);
    m_form.Guarded([&] { m_form.ListExtSetEditText(column, row, text); });
}

void TForm1::SetupListExt() {
    m_listExtEditing = new TListExtEditing(*this, *ui->ListExt, *m_listExt);
}

void TForm1::DeleteCurrentRow(QTableView *grid) {
    auto *model = qobject_cast<TStringGrid *>(grid->model());
    if (!model)
        return;
    const TRowTable table = RowTableOf(grid->objectName());
    // Before the user picks a cell, the first data row is current.
    const QModelIndex current = grid->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    const int row = current.isValid() ? model->ToGridRow(current.row()) : model->FixedRows();

    std::optional<TRemovedRow> removed;
    if (grid == ui->ListExt) {
        m_listExtEditing->Change([&] {
            removed = RemoveCurrentRow(*model, table, column, row);
            if (removed)
                m_listExtEditing->SetCurrentRow(removed->CurrentRow);
        });
    } else {
        removed = RemoveCurrentRow(*model, table, column, row);
        if (removed)
            grid->setCurrentIndex(model->index(model->ToModelRow(removed->CurrentRow), column));
    }
    if (!removed || table == TRowTable::Other)
        return;
    const double total = TakeRemovedRowOff(*model, table, *removed, m_state);
    ui->LTotalSize->setText(FormatMB(total));
}

void TForm1::ButDelClick() {
    switch (ui->PC->currentIndex()) {
    case PageAllFiles:
        DeleteCurrentRow(ui->FileGrid);
        break;
    case PageCopyFiles:
        DeleteCurrentRow(ui->CopyGrid);
        break;
    case PageTools:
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
    ui->CheckName->setChecked(true);
    ui->CheckWinAmp->setChecked(false);
    ui->ExtInList->setChecked(true);
    ui->ExtAll->setChecked(false);
    ui->NeedSize->setText(QStringLiteral("1000"));
    m_listExtEditing->Change([this] { ResetExtList(*m_listExt); });
}
