// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>

#include <functional>

class QEvent;
class QModelIndex;
class QTableView;
class TCheckedSelection;
class TStringGrid;

// Keeps the extension list always in edit mode: the current cell always shows its editor,
// every move of the current cell is put to the selectCell handler first, and every change
// typed into the editor lands in the model and goes to the edited handler.
class TListExtEditing final : public QObject {
public:
    // Whether the current cell may move to (column, grid row).
    using TSelectCell = std::function<bool(int column, int row)>;
    // The user typed into the cell at (column, grid row); the cell holds the text already.
    using TEdited = std::function<void(int column, int row, const QString &text)>;

    TListExtEditing(QObject *owner, QTableView &view, TStringGrid &list, TSelectCell selectCell,
                    TEdited edited);

    // Runs a change of the list's rows. The keyboard focus waits on the view meanwhile, so
    // that no editor is hidden while it has the focus (the toolkit would pass the focus on to
    // another control), and goes back into the current cell's editor afterwards.
    template <typename F>
    void Change(F &&change);

    // Makes a row current without asking the selectCell handler.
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

    QTableView &m_view;
    TStringGrid &m_list;
    TSelectCell m_selectCell;
    TEdited m_edited;
    TCheckedSelection *m_selection = nullptr;
    QPersistentModelIndex m_editorCell; // where the editor is open
    int m_changing = 0;                 // depth of Change
    bool m_modelChanging = false;       // between the model's "about to" and "done" signals
    bool m_parking = false;             // the focus is being put onto the view on purpose
    // A press on the add row moves the rows under the mouse; the second click of a double-click
    // there would land on the entry that moved into its place.
    QObject *m_viewport = nullptr;
    bool m_pressing = false;
    QPoint m_pressPos;
    QElapsedTimer m_refusedPress;
    QPoint m_refusedPressPos;
};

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
