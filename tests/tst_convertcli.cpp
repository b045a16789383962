// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/filesystem.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/smalltmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <memory>

namespace {

// Runs the command line program as a child process over a fresh folder of tone files, and judges
// it by exit code, error text and the files it leaves. QtTest calls init() and cleanup() around
// each data row, so no row sees files left by another. Run() is the one way into the program, and
// the tests add their own arguments to it. Two tests draw their cases from _data functions; the
// last one copies to a small tmpfs instead of the Out folder.
QStringList Args(std::initializer_list<const char *> texts) {
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// Hidden files are listed too, so a stray dot file in the target breaks a comparison. The order by
// name is what lets expected lists be written down literally.
QStringList EntriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The conversion options of the command line, run as a process.
class TestConvertCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_dir.reset(); }

    void badValuesAreUsageErrors_data();
    void badValuesAreUsageErrors();
    void convertsWhileCopying_data();
    void convertsWhileCopying();
    void fillsASmallDeviceByTheConvertedSizes();

private:
    // Gives the exit code, or -1 when the process did not start, crashed or ran past two minutes.
    // In the -1 case err keeps what it held before.
    int Run(const QStringList &arguments, QString *err = nullptr) {
        QProcess process;
        // A process environment replaces the inherited one as a whole, so it begins as a copy of
        // the system's and just the cache variable changes.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The cache of converted files lies in the test's folder, never the user's.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           m_dir->filePath(QStringLiteral("cache")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir->path());
        process.start(QStringLiteral(VEDALIR_CLI_PATH), arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        if (err)
            *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }
    QString Path(const QString &name) const { return m_dir->filePath(name); }

    // Owns the folder of the running row and deletes it from disk on reset; null until init()
    // runs, so Path() and Run() must not be called earlier.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// One lossless and one lossy file, each a second long, so a rule that treats the two kinds
// differently shows in the names that come out.
void TestConvertCli::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("In")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Out")));
    for (const auto &[name, format] :
         {std::pair{"a.flac", TToneFormat::Flac}, std::pair{"b.mp3", TToneFormat::Mp3}}) {
        TToneFile tone;
        tone.Format = format;
        tone.Seconds = 1.0;
        QVERIFY(MakeToneFile(Path(QStringLiteral("In/") + QLatin1String(name)), tone));
    }
}

void TestConvertCli::badValuesAreUsageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    QTest::newRow("unknown format") << Args({"--convert", "ogg"}) << "--convert";
    QTest::newRow("mp3 with a rate") << Args({"--convert", "mp3:192"}) << "--convert";
    QTest::newRow("unknown rule") << Args({"--convert-when", "often"}) << "--convert-when";
    QTest::newRow("above without a rate") << Args({"--convert-when", "above:"}) << "--convert-when";
    QTest::newRow("given twice") << Args({"--convert", "none", "--convert", "aac"}) << "--convert";
}

void TestConvertCli::badValuesAreUsageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QString err;
    // Bad usage must end with code 2. The option's name is looked for as well, because the code
    // alone does not tell which option was refused.
    QCOMPARE(Run(arguments + Args({"--dry-run"}), &err), 2);
    QVERIFY2(err.contains(named), qPrintable(err));
}

void TestConvertCli::convertsWhileCopying_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("copied");
    QTest::newRow("a format alone converts the lossless files")
        << Args({"--convert", "aac:192"}) << Args({"a.m4a", "b.mp3"});
    QTest::newRow("a rule alone converts into Opus")
        << Args({"--convert-when", "always"}) << Args({"a.opus", "b.opus"});
    // The target format is MP3 here, so just the FLAC file changes its name.
    QTest::newRow("above a bit rate")
        << Args({"--convert", "mp3:v2", "--convert-when", "above:200"}) << Args({"a.mp3", "b.mp3"});
    // "none" wins over the rule: even with "always" both files keep their formats.
    QTest::newRow("none") << Args({"--convert", "none", "--convert-when", "always"})
                          << Args({"a.flac", "b.mp3"});
    QTest::newRow("not asked for") << Args({}) << Args({"a.flac", "b.mp3"});
}

void TestConvertCli::convertsWhileCopying() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, copied);
    QString err;
    // Numbering is off so that the names in Out can be compared directly with the expected ones.
    const QStringList common =
        QStringList{QStringLiteral("--source"), Path(QStringLiteral("In")),
                    QStringLiteral("--target"), Path(QStringLiteral("Out"))} +
        Args({"--size", "100", "--ext", ".flac,.mp3", "--no-number", "--quiet"});
    const int status = Run(common + arguments, &err);
    // Checked before the folder, so that a failed run reports the program's own words instead of a
    // list mismatch.
    QVERIFY2(status == 0, qPrintable(err));
    QCOMPARE(EntriesOf(Path(QStringLiteral("Out"))), copied);
    for (const QString &name : copied) {
        const TDecodedFile decoded = DecodeFile(Path(QStringLiteral("Out/") + name));
        QVERIFY2(qAbs(decoded.DurationMs - 1000) <= 50, qPrintable(name));
    }
}

// The free space of a small device as the limit, FLAC files converted into Opus: the draw
// counts them by their estimates, the copy by their real sizes, and the device ends nearly full
// without a file that failed for want of room.
void TestConvertCli::fillsASmallDeviceByTheConvertedSizes() {
    TSmallTmpfs disk(QStringLiteral("256k"));
    REQUIRE_MOUNTED(disk);
    // Lengths run from 0.8 s (i = 5) to 2.0 s (i = 4), 22.1 s in all. At 128 kbit/s that is about
    // 354 kB, more than the 256 KiB device holds, so there is enough to fill it.
    for (int i = 1; i <= 16; ++i) {
        TToneFile tone;
        tone.Seconds = 0.8 + (i % 5) * 0.3;
        QVERIFY(MakeToneFile(Path(QStringLiteral("In/%1.flac").arg(i, 2, 10, QChar(u'0'))), tone));
    }
    const std::optional<TFreeSpace> before = FreeSpaceOf(disk.Path());
    QVERIFY(before);
    QString err;
    const int status =
        Run(QStringList{QStringLiteral("--source"), Path(QStringLiteral("In")),
                        QStringLiteral("--target"), disk.Path()} +
                Args({"--ext", ".flac,.mp3", "--free-space", "--fill", "--no-number", "--convert",
                      "opus:128", "--convert-when", "lossless", "--quiet"}),
            &err);
    QVERIFY2(status == 0, qPrintable(err));
    // The phrase means "because of errors"; it must be absent even though the run ended with 0.
    QVERIFY2(!err.contains(QStringLiteral("из-за ошибок")), qPrintable(err));
    const QStringList written = EntriesOf(disk.Path());
    // Also keeps the loop below from passing on an empty folder.
    QVERIFY(written.size() > 4);
    // The MP3 file of the fixtures is copied as it is, if at all.
    for (const QString &name : written)
        QVERIFY2(name.endsWith(QLatin1String(".opus")) || name == QLatin1String("b.mp3"),
                 qPrintable(name));
    const std::optional<TFreeSpace> after = FreeSpaceOf(disk.Path());
    QVERIFY(after);
    // At least nine tenths of the room must be used: with 262144 bytes free before, at most 26214
    // may remain.
    QVERIFY2(after->FreeBytes <= before->FreeBytes / 10,
             qPrintable(QStringLiteral("%1 of %2 bytes left free")
                            .arg(after->FreeBytes)
                            .arg(before->FreeBytes)));
}

// Needs no display, as no GUI application is created.
QTEST_GUILESS_MAIN(TestConvertCli)
#include "tst_convertcli.moc"
