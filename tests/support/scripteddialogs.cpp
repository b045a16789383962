// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scripteddialogs.h"

// Stands in for the user: each dialog call is first logged in History, then answered from the
// queue for its kind. WhileShown runs inside that logging, before an answer is taken, so a
// callback can still enqueue the answer to the very dialog it is called for. An empty queue gives
// the cancelling answer instead of blocking the test.
void TScriptedDialogs::Record(Shown::Kind kind, const QString &text) {
    History.append({kind, text});
    if (WhileShown)
        WhileShown(History.constLast());
}

QStringList TScriptedDialogs::TextsOf(Shown::Kind kind) const {
    QStringList texts;
    for (const Shown &shown : History)
        if (shown.kind == kind)
            texts << shown.text;
    return texts;
}

void TScriptedDialogs::ShowMessage(QWidget *, const QString &text) {
    Record(Shown::Message, text);
}

bool TScriptedDialogs::ShowMessageWithAction(QWidget *, const QString &text,
                                             const QString &actionText) {
    // Set before Record so that WhileShown already sees the button text of this message.
    LastActionText = actionText;
    Record(Shown::Message, text);
    return ActionAnswers.isEmpty() ? false : ActionAnswers.dequeue();
}

void TScriptedDialogs::ShowError(QWidget *, const QString &text) {
    Record(Shown::Error, text);
}

bool TScriptedDialogs::Confirm(QWidget *, const QString &text) {
    Record(Shown::Question, text);
    return ConfirmAnswers.isEmpty() ? false : ConfirmAnswers.dequeue();
}

bool TScriptedDialogs::Choose(QWidget *parent, const QString &text, const QString &acceptText,
                              const QString &rejectText) {
    // Stored ahead of Confirm, which runs WhileShown, so the callback can read both answers.
    LastChoiceTexts = {acceptText, rejectText};
    return Confirm(parent, text);
}

QString TScriptedDialogs::BrowseForFolder(QWidget *, const QString &title,
                                          const QString &initialFolder) {
    LastFolderInitial = initialFolder;
    Record(Shown::Folder, title);
    return FolderAnswers.isEmpty() ? QString() : FolderAnswers.dequeue();
}

bool TScriptedDialogs::ExecuteOpen(QWidget *, TFileDialogState &state) {
    // Copied before FileName is overwritten below, so it keeps what the caller passed in.
    LastFileDialog = state;
    Record(Shown::Open, state.Filter);
    // An empty entry is used up too: with "" and then "a" queued, the first call cancels and the
    // second picks "a".
    const QString answer = OpenAnswers.isEmpty() ? QString() : OpenAnswers.dequeue();
    if (answer.isEmpty())
        return false;
    state.FileName = WithDefaultExtension(answer, state.DefaultExt);
    return true;
}

bool TScriptedDialogs::ExecuteSave(QWidget *, TFileDialogState &state) {
    LastFileDialog = state;
    Record(Shown::Save, state.Filter);
    const QString answer = SaveAnswers.isEmpty() ? QString() : SaveAnswers.dequeue();
    // On cancel the caller's state stays unchanged.
    if (answer.isEmpty())
        return false;
    state.FileName = WithDefaultExtension(answer, state.DefaultExt);
    return true;
}
