// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/dialogs.h"

#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// Dialogs for tests: records every text shown and answers from scripted queues. A dialog
// that has no scripted answer is answered with "cancel" / "No" / nothing chosen.
class TScriptedDialogs final : public TDialogs {
public:
    struct Shown {
        enum Kind { Message, Error, Question, Folder, Open, Save } kind;
        QString text; // the message, or the title of a picker, or the dialog's filter
    };

    // Answers, taken in order.
    QQueue<bool> ConfirmAnswers;
    QQueue<QString> FolderAnswers; // empty string: cancelled
    QQueue<QString> OpenAnswers;   // empty string: cancelled
    QQueue<QString> SaveAnswers;   // empty string: cancelled
    // Whether the user takes the action button of a message that offers one (recorded as a
    // message); none scripted: OK.
    QQueue<bool> ActionAnswers;
    QString LastActionText;      // the action button of the last message that offered one
    QStringList LastChoiceTexts; // the two answers of the last question that named them
    // Runs while a message or a question is shown (the box is modal then), before it closes.
    std::function<void(const Shown &)> WhileShown;

    QList<Shown> History;

    QStringList Messages() const { return TextsOf(Shown::Message); }
    QStringList Errors() const { return TextsOf(Shown::Error); }
    QStringList Questions() const { return TextsOf(Shown::Question); }
    // The state of the last file dialog when it was opened.
    TFileDialogState LastFileDialog;

    void ShowMessage(QWidget *parent, const QString &text) override;
    bool ShowMessageWithAction(QWidget *parent, const QString &text,
                               const QString &actionText) override;
    void ShowError(QWidget *parent, const QString &text) override;
    bool Confirm(QWidget *parent, const QString &text) override;
    // Recorded as a question and answered from ConfirmAnswers (true: the first answer).
    bool Choose(QWidget *parent, const QString &text, const QString &acceptText,
                const QString &rejectText) override;
    QString BrowseForFolder(QWidget *parent, const QString &title,
                            const QString &initialFolder) override;
    bool ExecuteOpen(QWidget *parent, TFileDialogState &state) override;
    bool ExecuteSave(QWidget *parent, TFileDialogState &state) override;

    QString LastFolderInitial; // the folder the last picker opened on

private:
    QStringList TextsOf(Shown::Kind kind) const;
    void Record(Shown::Kind kind, const QString &text);
};
