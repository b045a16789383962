// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/testenv.h"

#include <QTest>

#include "app/main.h"
#include "tests/support/scripteddialogs.h"

#include <QFile>
#include <QFileInfo>

// Gives tests a temporary current directory, files of a set size, and a window with scripted
// dialogs whose work they can wait for.
TTempCurrentDir::TTempCurrentDir()
    : m_previous(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
}

TTempCurrentDir::~TTempCurrentDir() {
    // Leaves the directory before m_dir, destroyed after this body, removes it.
    QDir::setCurrent(m_previous);
}

bool MakeDir(const QString &path) {
    return QDir().mkpath(path);
}

bool MakeFile(const QString &path, qint64 size) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Truncating has already made the file empty, so only a nonzero size needs resizing.
    return size == 0 || file.resize(size);
}

bool WaitUntilIdle(TForm1 &form, int timeoutMs) {
    return QTest::qWaitFor([&form] { return !form.Busy(); }, timeoutMs);
}

TTestWindow::TTestWindow()
    : form(std::make_unique<TForm1>()) {
    auto scripted = std::make_unique<TScriptedDialogs>();
    // Taken before the move, which leaves scripted null.
    dialogs = scripted.get();
    form->SetDialogs(std::move(scripted));
}

TTestWindow::~TTestWindow() = default;
