// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

// A small exFAT file system in an image, mounted through FUSE (exfat-fuse) as exFAT sticks
// often are. Needs root, /dev/fuse, a loop device, mkfs.exfat and mount.exfat-fuse; when one
// is missing Mounted() is false and Why() tells why.
class TExfatImage {
public:
    // Checks the requirements, then makes the image, formats it, attaches a loop device and mounts
    // it. A step that fails leaves its reason in m_why and m_mounted false; the destructor undoes
    // whatever was reached.
    explicit TExfatImage(qint64 bytes) {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting an image needs root");
            return;
        }
        if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
            m_why = QStringLiteral("FUSE is missing (/dev/fuse)");
            return;
        }
        const QStringList sbin = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                  QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
        // With a list given, only these folders are searched, so the tools are found even when
        // PATH lacks the sbin folders.
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat"), sbin);
        const QString mount =
            QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse"), sbin);
        if (mkfs.isEmpty() || mount.isEmpty()) {
            m_why = QStringLiteral("mkfs.exfat or mount.exfat-fuse is missing");
            return;
        }
        const QString image = m_work.filePath(QStringLiteral("exfat.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
            m_why = QStringLiteral("cannot make the image");
            return;
        }
        // Closed before mkfs.exfat opens the image by its path.
        file.close();
        if (!Run(mkfs, {image}))
            return;
        QString loop;
        // Attaches the image to the first free loop device and prints its name with a line end,
        // such as "/dev/loop0\n", hence the trimming.
        if (!Run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image},
                 &loop))
            return;
        // Stored before mounting, so the device is detached even when the mount fails.
        m_loop = loop.trimmed();
        if (!Run(mount, {m_loop, m_dir.path()}))
            return;
        m_mounted = true;
    }
    // Unmounts before detaching, as the mount uses the device. The temporary folders are members
    // and go only after this body, once nothing is mounted on or attached to them.
    ~TExfatImage() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
        if (!m_loop.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
    }
    // A copy would unmount and detach the same device a second time.
    TExfatImage(const TExfatImage &) = delete;
    TExfatImage &operator=(const TExfatImage &) = delete;

    bool Mounted() const { return m_mounted; }
    QString Why() const { return m_why; }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

private:
    // Waits up to 60 seconds and succeeds only on a normal exit with code 0; otherwise the
    // program's error output goes into m_why.
    bool Run(const QString &program, const QStringList &arguments, QString *output = nullptr) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            m_why = program + QStringLiteral(" failed: ") +
                    QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            return false;
        }
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return true;
    }

    QTemporaryDir m_work;
    QTemporaryDir m_dir;
    QString m_loop;
    bool m_mounted = false;
    QString m_why;
};

// QSKIP returns from the function it stands in, so this belongs directly in a test function, in a
// source that includes Qt Test.
#define REQUIRE_EXFAT(fs)                                                                          \
    do {                                                                                           \
        if (!(fs).Mounted())                                                                       \
            QSKIP(qPrintable(QStringLiteral("needs an exFAT image: ") + (fs).Why()));              \
    } while (false)
