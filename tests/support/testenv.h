// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/main.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TScriptedDialogs;

// Runs a test in a fresh temporary current directory, so that the window's "data.ini"
// is never the user's; the previous directory comes back when it ends.
class TTempCurrentDir {
public:
    TTempCurrentDir();
    ~TTempCurrentDir();
    TTempCurrentDir(const TTempCurrentDir &) = delete;
    TTempCurrentDir &operator=(const TTempCurrentDir &) = delete;

    QString Path() const { return m_dir.path(); }
    // A path inside the directory.
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

// Writes a file of the given size (its bytes are zeros); makes the folders on the way.
bool MakeFile(const QString &path, qint64 size = 0);
// Makes a folder and its parents.
bool MakeDir(const QString &path);

// Waits, running the event loop, until a window's long operation has ended; false when it has
// not within the time.
bool WaitUntilIdle(TForm1 &form, int timeoutMs = 60000);

// A main window with scripted dialogs installed.
struct TTestWindow {
    std::unique_ptr<TForm1> form;
    TScriptedDialogs *dialogs = nullptr; // owned by the form

    TTestWindow();
    ~TTestWindow();
    TForm1 *operator->() const { return form.get(); }
    // Waits, running the event loop, until the window's long operation (scan, draw, writing)
    // has ended and the window shows its outcome; false when it has not within the time.
    bool WaitIdle(int timeoutMs = 60000) const { return WaitUntilIdle(*form, timeoutMs); }
    // A child control of the window by its object name.
    template <typename T>
    T *Find(const QString &name) const {
        return form->findChild<T *>(name);
    }
};
