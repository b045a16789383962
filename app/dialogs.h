// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// The state of a file dialog component of the main window: what it filters, which
// extension it adds to a bare name, and the file name last chosen in it.
struct TFileDialogState {
    QString Filter;     // "description|pattern", as "*.ini|*.ini"
    QString DefaultExt; // without the dot, as "ini"
    QString FileName;   // the last name chosen; the dialog opens on it
    QString Title;      // empty: the toolkit's own title
};

// Every message box, question, folder picker and file dialog of the program goes through
// this interface, so that tests can answer them without a person and check their texts.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // A plain message of the program's own: the text, an OK button, no icon.
    virtual void ShowMessage(QWidget *parent, const QString &text) = 0;
    // A plain message with a second button beside OK that offers a way on (as "Открыть
    // папку"); true when the user took that button.
    virtual bool ShowMessageWithAction(QWidget *parent, const QString &text,
                                       const QString &actionText) = 0;
    // An error that escaped a handler: a critical message box.
    virtual void ShowError(QWidget *parent, const QString &text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool Confirm(QWidget *parent, const QString &text) = 0;
    // A question whose two answers say what they do (as "Записать то, что поместится" and
    // "Отмена"); true for the first. Escape takes the second. Where the dialogs offer no such
    // box, the Yes/No question stands for it.
    virtual bool Choose(QWidget *parent, const QString &text, const QString &acceptText,
                        const QString &rejectText) {
        Q_UNUSED(acceptText);
        Q_UNUSED(rejectText);
        return Confirm(parent, text);
    }
    // The folder picker; an empty text when nothing was chosen.
    virtual QString BrowseForFolder(QWidget *parent, const QString &title,
                                    const QString &initialFolder) = 0;
    // The open-file dialog; on confirmation stores the chosen path in state.FileName.
    virtual bool ExecuteOpen(QWidget *parent, TFileDialogState &state) = 0;
    // The save-file dialog, asking before an existing file is replaced; on confirmation
    // stores the chosen path (with the default extension added to a bare name) in
    // state.FileName.
    virtual bool ExecuteSave(QWidget *parent, TFileDialogState &state) = 0;
};

// The real dialogs of the toolkit.
class TQtDialogs final : public TDialogs {
public:
    void ShowMessage(QWidget *parent, const QString &text) override;
    bool ShowMessageWithAction(QWidget *parent, const QString &text,
                               const QString &actionText) override;
    void ShowError(QWidget *parent, const QString &text) override;
    bool Confirm(QWidget *parent, const QString &text) override;
    bool Choose(QWidget *parent, const QString &text, const QString &acceptText,
                const QString &rejectText) override;
    QString BrowseForFolder(QWidget *parent, const QString &title,
                            const QString &initialFolder) override;
    bool ExecuteOpen(QWidget *parent, TFileDialogState &state) override;
    bool ExecuteSave(QWidget *parent, TFileDialogState &state) override;
};

// "*.ini|*.ini" in the toolkit's filter form, "*.ini (*.ini)".
QString ToQtNameFilter(const QString &filter);
// A chosen name with the default extension added when it has none.
QString WithDefaultExtension(const QString &fileName, const QString &defaultExt);
