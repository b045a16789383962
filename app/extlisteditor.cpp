// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/extlisteditor.h"

#include "core/lists/stringgrid.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>

#include <utility>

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

namespace {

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
        // In the tab chain the editor stands for the list (the viewport's parent), which Tab
        // itself passes over.
        if (QWidget *view = parent->parentWidget())
            QWidget::setTabOrder(view, editor);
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

    // Tab and Shift+Tab leave the list for the next control instead of moving the editor.
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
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

TListExtEditing::TListExtEditing(QObject *owner, QTableView &view, TStringGrid &list,
                                 TSelectCell selectCell, TEdited edited)
    : QObject(owner)
    , m_view(view)
    , m_list(list)
    , m_selectCell(std::move(selectCell))
    , m_edited(std::move(edited)) {
    // The editor is always open, so the view needs no way of its own to start editing, and
    // the current cell is shown by its editor rather than by a selection.
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setTabKeyNavigation(false);
    // Tab goes straight to the current cell's editor, and Shift+Tab from there out of the list.
    view.setFocusPolicy(Qt::ClickFocus);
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
    m_viewport = view.viewport();
    m_viewport->installEventFilter(this);
    EnsureCurrent();
    ShowEditor();
}

void TListExtEditing::SetCurrentRow(int row) {
    m_selection->SetCurrentUnchecked(m_list.index(m_list.ToModelRow(row), 0));
}

void TListExtEditing::MoveToRow(int row) {
    m_view.setCurrentIndex(m_list.index(m_list.ToModelRow(row), 0));
}

bool TListExtEditing::eventFilter(QObject *watched, QEvent *event) {
    // Compared with the viewport kept, not asked of the view: events come while it goes.
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (m_refusedPress.isValid() &&
                m_refusedPress.elapsed() < QApplication::doubleClickInterval() &&
                (pos - m_refusedPressPos).manhattanLength() <= QApplication::startDragDistance())
                return true; // the second click of the one on the add row
            m_pressing = true;
            m_pressPos = pos;
            break;
        }
        case QEvent::MouseButtonRelease:
            m_pressing = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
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
    const bool can = m_selectCell(index.column(), m_list.ToGridRow(index.row()));
    if (!can && m_pressing) {
        m_refusedPress.start();
        m_refusedPressPos = m_pressPos;
    }
    return can;
}

void TListExtEditing::TextEdited(const QPersistentModelIndex &cell, const QString &text) {
    const int column = cell.column();
    const int row = m_list.ToGridRow(cell.row());
    // The cell takes the text as typed before the handler sees it.
    m_list.SetCell(column, row, text);
    m_edited(column, row, text);
}
