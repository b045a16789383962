// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/dialogs.h"

#include <QStringList>

#include <utility>

// The benchmark's answers to the window's dialogs: messages are kept, questions are answered
// No, and "open" chooses the file given, if any; nothing else is chosen.
class TBenchDialogs final : public TDialogs {
public:
    TBenchDialogs() = default;
    explicit TBenchDialogs(QString fileToOpen)
        : m_fileToOpen(std::move(fileToOpen)) {}

    QStringList Messages;

    void ShowMessage(QWidget *, const QString &text) override { Messages << text; }
    bool ShowMessageWithAction(QWidget *, const QString &text, const QString &) override {
        Messages << text;
        return false;
    }
    void ShowError(QWidget *, const QString &text) override { Messages << text; }
    bool Confirm(QWidget *, const QString &) override { return false; }
    QString BrowseForFolder(QWidget *, const QString &, const QString &) override { return {}; }
    bool ExecuteOpen(QWidget *, TFileDialogState &state) override {
        if (m_fileToOpen.isEmpty())
            return false;
        state.FileName = m_fileToOpen;
        return true;
    }
    bool ExecuteSave(QWidget *, TFileDialogState &) override { return false; }

private:
    QString m_fileToOpen;
};
