// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

// A small file system in memory, mounted for one test so that a disk can run full. Mounting
// needs root, as the tests have in CI; elsewhere Mounted() is false and Why() tells why.
class TSmallTmpfs {
public:
    explicit TSmallTmpfs(const QString &size) {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()});
        if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0) {
            m_why = QStringLiteral("mount failed: ") +
                    QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
            return;
        }
        m_mounted = true;
    }
    ~TSmallTmpfs() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    TSmallTmpfs(const TSmallTmpfs &) = delete;
    TSmallTmpfs &operator=(const TSmallTmpfs &) = delete;

    bool Mounted() const { return m_mounted; }
    QString Why() const { return m_why; }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

    // The files in it, hidden ones included.
    QStringList Entries() const {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Fills the file system to the last byte with a file of the given name.
    bool Fill(const QString &name) const {
        QFile filler(FilePath(name));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray chunk(512, 'x');
        while (filler.write(chunk) == chunk.size() && filler.flush()) {
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

// Skips the test when the small file system could not be mounted.
#define REQUIRE_MOUNTED(fs)                                                                        \
    do {                                                                                           \
        if (!(fs).Mounted())                                                                       \
            QSKIP(qPrintable(QStringLiteral("needs a small tmpfs: ") + (fs).Why()));               \
    } while (false)
