// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line front end, driven as a process on small folder trees.
#include "app/filelistmodel.h"
#include "core/lists/draworder.h"
#include "core/lists/foldermarks.h"
#include "core/lists/folderscan.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/settings/runhistory.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct TRun {
    int Status = -1;
    QStringList Out; // lines of standard output
    QString Err;
};

// A file of the given size whose bytes depend on its name, so that copies can be compared.
bool MakeNamedFile(const QString &path, qint64 size) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    const QByteArray name = path.toUtf8();
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = name[i % name.size()];
    for (qint64 left = size; left > 0; left -= block.size()) {
        const qint64 part = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), part) != part)
            return false;
    }
    return true;
}

// A small file of zeros, quick to make in numbers.
bool MakeSmallFile(const QString &path, qint64 size) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
           file.write(QByteArray(size, '\0')) == size;
}

QStringList FilesBelow(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QByteArray Content(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's generator is a linear congruential sequence, seed -> a * seed + c modulo 2^32
// with an odd a, so its steps can be taken back. a and c are read off the generator itself.
class TGeneratorSteps {
public:
    TGeneratorSteps() {
        const quint32 kept = RandomSeed();
        SetRandomSeed(0);
        RandomBelow(1);
        m_increment = RandomSeed();
        SetRandomSeed(1);
        RandomBelow(1);
        m_multiplier = RandomSeed() - m_increment;
        SetRandomSeed(kept);
        // Newton's steps: each one doubles the low bits in which the inverse is right, and
        // an odd number is its own inverse in the lowest three.
        m_inverse = m_multiplier;
        for (int step = 0; step < 4; ++step)
            m_inverse *= 2u - m_multiplier * m_inverse;
    }

    bool Invertible() const { return m_multiplier * m_inverse == 1u; }
    quint32 Back(quint32 seed) const { return (seed - m_increment) * m_inverse; }

private:
    quint32 m_multiplier = 0;
    quint32 m_increment = 0;
    quint32 m_inverse = 0;
};

// The seeds from which building the draw order of this list ends with the generator at after.
// The order takes the same number of steps for every seed (the shuffle's or the balance's
// steps for the list and its recent files), so only the seed that many steps back qualifies.
QList<quint32> SeedsOfDrawOrder(const TFileList &fullList, bool balance, const TRecentFiles &recent,
                                quint32 after) {
    const TGeneratorSteps steps;
    QList<quint32> seeds;
    if (!steps.Invertible())
        return seeds;
    quint32 seed = after;
    for (int back = 0; back <= 2 * fullList.Count(); ++back) {
        SetRandomSeed(seed);
        BuildDrawOrder(fullList, balance, recent);
        if (RandomSeed() == after)
            seeds << seed;
        seed = steps.Back(seed);
    }
    return seeds;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_dir.reset(); }

    void seededDryRunRepeats();
    void copyThenSkip();
    void playlist();
    void badInput_data();
    void badInput();
    void exclusions();
    void fillTheDevice();
    void stopSignal_data();
    void stopSignal();
    void linksNoWidgets();
    void freshPicksShareTheWindowsHistory();
    void drawsAsTheWindowDoes();
    void windowAndFrontEndDrawTheSameList_data();
    void windowAndFrontEndDrawTheSameList();

private:
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    QProcess *Start(const QStringList &arguments);
    TRun Run(const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
};

void TestCli::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Thirty small files in three folders, and a file of another extension.
    for (int i = 1; i <= 30; ++i)
        QVERIFY(MakeNamedFile(Path(QStringLiteral("src/%1/%2.mp3").arg(QChar(u'A' + i % 3)).arg(i)),
                              1000 * i));
    QVERIFY(MakeNamedFile(Path(QStringLiteral("src/A/cover.jpg")), 500));
    QVERIFY(QDir().mkpath(Path(QStringLiteral("out"))));
}

QProcess *TestCli::Start(const QStringList &arguments) {
    m_process = std::make_unique<QProcess>();
    // No settings file of the user's: the run happens in the temporary folder.
    m_process->setWorkingDirectory(m_dir->path());
    m_process->start(QStringLiteral(VEDALIR_CLI_PATH), arguments);
    return m_process.get();
}

TRun TestCli::Run(const QStringList &arguments) {
    QProcess *process = Start(arguments);
    TRun run;
    if (!process->waitForFinished(60000) || process->exitStatus() != QProcess::NormalExit)
        return run;
    run.Status = process->exitCode();
    run.Out = QString::fromUtf8(process->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.Err = QString::fromUtf8(process->readAllStandardError());
    return run;
}

void TestCli::seededDryRunRepeats() {
    const QStringList common{QStringLiteral("--source"), Path(QStringLiteral("src")),
                             QStringLiteral("--size"),   QStringLiteral("0.1"),
                             QStringLiteral("--ext"),    QStringLiteral(".mp3"),
                             QStringLiteral("--dry-run")};
    const TRun first = Run(common + QStringList{QStringLiteral("--seed"), QStringLiteral("17")});
    const TRun again = Run(common + QStringList{QStringLiteral("--seed"), QStringLiteral("17")});
    const TRun other = Run(common + QStringList{QStringLiteral("--seed"), QStringLiteral("18")});
    QCOMPARE(first.Status, 0);
    QVERIFY(first.Err.contains(QStringLiteral("seed: 17\n")));
    QVERIFY(!first.Out.isEmpty());
    QCOMPARE(again.Out, first.Out);
    QVERIFY(other.Out != first.Out);
    // Full paths of listed files, and nothing copied.
    for (const QString &path : first.Out) {
        QVERIFY2(QFileInfo(path).isAbsolute() && path.endsWith(QStringLiteral(".mp3")),
                 qPrintable(path));
    }
    QVERIFY(first.Out.size() < 30);
    QVERIFY(FilesBelow(Path(QStringLiteral("out"))).isEmpty());

    // Without a seed, the seed printed repeats the draw.
    const TRun unseeded = Run(common);
    const qsizetype at = unseeded.Err.indexOf(QStringLiteral("seed: "));
    QVERIFY(at >= 0);
    const QString seed = unseeded.Err.mid(at + 6).section(u'\n', 0, 0);
    QCOMPARE(Run(common + QStringList{QStringLiteral("--seed"), seed}).Out, unseeded.Out);
}

void TestCli::copyThenSkip() {
    const QStringList arguments{QStringLiteral("--source"),    Path(QStringLiteral("src")),
                                QStringLiteral("--target"),    Path(QStringLiteral("out")),
                                QStringLiteral("--size"),      QStringLiteral("0,2"),
                                QStringLiteral("--seed"),      QStringLiteral("5"),
                                QStringLiteral("--no-number"), QStringLiteral("--quiet")};
    const TRun first = Run(arguments);
    QCOMPARE(first.Status, 0);
    QVERIFY2(first.Err.contains(QStringLiteral("Готово")), qPrintable(first.Err));
    const QStringList copied = FilesBelow(Path(QStringLiteral("out")));
    QVERIFY(!copied.isEmpty());
    for (const QString &name : copied) {
        const QString folder = QStringLiteral("ABC")[name.section(u'.', 0, 0).toInt() % 3];
        QCOMPARE(Content(Path(QStringLiteral("out/") + name)),
                 Content(Path(QStringLiteral("src/%1/%2").arg(folder, name))));
    }

    const TRun second = Run(arguments);
    QCOMPARE(second.Status, 0);
    QVERIFY2(second.Err.contains(
                 QStringLiteral("Пропущено (файл с таким именем уже есть): %1").arg(copied.size())),
             qPrintable(second.Err));
    QCOMPARE(FilesBelow(Path(QStringLiteral("out"))), copied);
}

void TestCli::playlist() {
    const QString playlist = Path(QStringLiteral("list.m3u"));
    const QStringList arguments{QStringLiteral("--source"),   Path(QStringLiteral("src")),
                                QStringLiteral("--size"),     QStringLiteral("0.1"),
                                QStringLiteral("--seed"),     QStringLiteral("9"),
                                QStringLiteral("--playlist"), playlist};
    const TRun dry = Run(arguments.mid(0, 6) + QStringList{QStringLiteral("--dry-run")});
    const TRun run = Run(arguments);
    QCOMPARE(run.Status, 0);
    QCOMPARE(QString::fromUtf8(Content(playlist)),
             dry.Out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // Said as the window says it: where the playlist went and how many files it holds.
    QVERIFY2(run.Err.contains(QStringLiteral("Готово\n\nПлейлист записан: %1 (файлов: %2)")
                                  .arg(QDir::toNativeSeparators(playlist))
                                  .arg(dry.Out.size())),
             qPrintable(run.Err));
    QVERIFY(FilesBelow(Path(QStringLiteral("out"))).isEmpty());

    // A playlist that exists is never replaced.
    const QByteArray before = Content(playlist);
    QCOMPARE(Run(arguments).Status, 2);
    QCOMPARE(Content(playlist), before);
}

void TestCli::badInput_data() {
    QTest::addColumn<QStringList>("arguments");
    const QString src = QStringLiteral("src");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")};
    QTest::newRow("missing value")
        << QStringList{QStringLiteral("--source"), src, QStringLiteral("--size")};
    QTest::newRow("size not a number") << QStringList{
        QStringLiteral("--source"), src, QStringLiteral("--size"), QStringLiteral("12MB")};
    QTest::newRow("size zero") << QStringList{QStringLiteral("--source"), src,
                                              QStringLiteral("--size"), QStringLiteral("0")};
    QTest::newRow("size negative") << QStringList{QStringLiteral("--source"), src,
                                                  QStringLiteral("--size"), QStringLiteral("-5")};
    QTest::newRow("source missing")
        << QStringList{QStringLiteral("--source"), QStringLiteral("nowhere")};
    QTest::newRow("target missing") << QStringList{
        QStringLiteral("--source"), src, QStringLiteral("--target"), QStringLiteral("nowhere")};
    QTest::newRow("settings unreadable") << QStringList{
        QStringLiteral("--settings"), QStringLiteral("none.ini"), QStringLiteral("--source"), src};
    QTest::newRow("settings is a folder")
        << QStringList{QStringLiteral("--settings"), src, QStringLiteral("--source"), src};
    QTest::newRow("seed too large") << QStringList{
        QStringLiteral("--source"), src, QStringLiteral("--seed"), QStringLiteral("4294967296")};
    QTest::newRow("seed negative") << QStringList{QStringLiteral("--source"), src,
                                                  QStringLiteral("--seed"), QStringLiteral("-1")};
    QTest::newRow("number twice over")
        << QStringList{QStringLiteral("--number"), QStringLiteral("--no-number")};
    QTest::newRow("stray argument") << QStringList{src};
    QTest::newRow("extension without dot") << QStringList{
        QStringLiteral("--source"), src, QStringLiteral("--ext"), QStringLiteral("mp3")};
    QTest::newRow("exclusion outside the source")
        << QStringList{QStringLiteral("--source"), src + QStringLiteral("/A"),
                       QStringLiteral("--exclude"), QStringLiteral("../B")};
    QTest::newRow("free space and a size")
        << QStringList{QStringLiteral("--source"), src, QStringLiteral("--free-space"),
                       QStringLiteral("--size"), QStringLiteral("5")};
    QTest::newRow("free space of no folder")
        << QStringList{QStringLiteral("--source"),     src,
                       QStringLiteral("--free-space"), QStringLiteral("--dry-run"),
                       QStringLiteral("--target"),     QStringLiteral("nowhere")};
    QTest::newRow("exclusion missing") << QStringList{
        QStringLiteral("--source"), src, QStringLiteral("--exclude"), QStringLiteral("D")};
}

void TestCli::badInput() {
    QFETCH(QStringList, arguments);
    // Everything else in order, so that only the bad part can be the reason.
    QStringList full = arguments;
    if (!full.contains(QStringLiteral("--target")))
        full << QStringLiteral("--target") << QStringLiteral("out");
    const TRun run = Run(full);
    QCOMPARE(run.Status, 2);
    QVERIFY(run.Out.isEmpty());
    const QStringList reason = run.Err.trimmed().split(u'\n');
    QVERIFY2(!reason.isEmpty() && reason.size() <= 2, qPrintable(run.Err));
    QVERIFY(!run.Err.startsWith(QStringLiteral("seed:")));
    // One language a message: no words of the parser's own in English.
    QVERIFY2(!run.Err.contains(QStringLiteral("is not a valid")), qPrintable(run.Err));
    QVERIFY(FilesBelow(Path(QStringLiteral("out"))).isEmpty());
}

void TestCli::exclusions() {
    // The settings file leaves B out, and a folder whose name is not UTF-8 ("Муз" in code page
    // 1251); the option leaves out C as well. A file of such a name elsewhere is listed with its
    // own bytes.
    const QByteArray rawFolder = QFile::encodeName(Path(QStringLiteral("src"))) + "/\xcc\xf3\xe7";
    const QByteArray rawFile = QFile::encodeName(Path(QStringLiteral("src/A"))) + "/\xef\xe5.mp3";
    QVERIFY(::mkdir(rawFolder.constData(), 0700) == 0);
    const QByteArray rawInside = rawFolder + QByteArray("/in.mp3");
    for (const QByteArray &file : {rawInside, rawFile}) {
        const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const auto removeRaw = qScopeGuard([&] {
        ::unlink(rawFile.constData());
        ::unlink(rawInside.constData());
        ::rmdir(rawFolder.constData());
    });
    QFile settings(Path(QStringLiteral("data.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Path]\nDirIn=%1\n[ExclusionFolders]\n1=%1/B\n")
                       .arg(Path(QStringLiteral("src")))
                       .toUtf8() +
                   "2=" + rawFolder + "\nRowCount=2\n");
    settings.close();
    const QStringList dry{QStringLiteral("--size"), QStringLiteral("1000"),
                          QStringLiteral("--dry-run")};
    const TRun fromFile = Run(dry);
    QCOMPARE(fromFile.Status, 0);
    QCOMPARE(fromFile.Out.size(), 21);
    for (const QString &path : fromFile.Out)
        QVERIFY2(!path.contains(QStringLiteral("/B/")) && !path.endsWith(QStringLiteral("/in.mp3")),
                 qPrintable(path));
    QProcess *raw = Start(dry);
    QVERIFY(raw->waitForFinished(60000));
    QVERIFY(raw->readAllStandardOutput().contains(QByteArray(rawFile + "\n")));

    const TRun both = Run(dry + QStringList{QStringLiteral("--exclude"), QStringLiteral("C")});
    QCOMPARE(both.Out.size(), 11);
    for (const QString &path : both.Out)
        QVERIFY2(path.contains(QStringLiteral("/src/A/")), qPrintable(path));
}

void TestCli::fillTheDevice() {
    // The thirty files come to 465 KB; a file system of 128 KB takes what fits of them, each
    // in whole pages, with the playlist beside them.
    TSmallTmpfs fs(QStringLiteral("128K"));
    REQUIRE_MOUNTED(fs);
    const TRun run = Run({QStringLiteral("--source"), Path(QStringLiteral("src")),
                          QStringLiteral("--target"), fs.Path(), QStringLiteral("--ext"),
                          QStringLiteral(".mp3"), QStringLiteral("--free-space"),
                          QStringLiteral("--fill"), QStringLiteral("--device-playlist"),
                          QStringLiteral("--no-number"), QStringLiteral("--quiet")});
    QCOMPARE(run.Status, 0);
    // 131,072 bytes, in megabytes like every size it prints.
    QVERIFY2(run.Err.contains(
                 QRegularExpression(QStringLiteral("Свободно в конечной папке: 0[.,]13 МБ\n"))),
             qPrintable(run.Err));
    QVERIFY2(run.Err.contains(QStringLiteral("Готово\n\nСкопировано файлов: ")),
             qPrintable(run.Err));
    const QStringList lines =
        QString::fromUtf8(Content(fs.FilePath(QStringLiteral("playlist.m3u8"))))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), fs.Entries().size() - 1);
    QVERIFY(lines.size() >= 3);
    for (const QString &line : lines)
        QVERIFY(QFile::exists(fs.FilePath(line)));
}

void TestCli::stopSignal_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::newRow("Ctrl+C") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
}

void TestCli::stopSignal() {
    QFETCH(int, signal);
    QFETCH(int, status);
    // Large files, so that the signal comes while one of them is being copied.
    const QString source = Path(QStringLiteral("big"));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(MakeNamedFile(source + QStringLiteral("/%1.bin").arg(i), 48 << 20));
    QProcess *process =
        Start({QStringLiteral("--source"), source, QStringLiteral("--target"),
               Path(QStringLiteral("out")), QStringLiteral("--ext"), QStringLiteral("*"),
               QStringLiteral("--size"), QStringLiteral("100000"), QStringLiteral("--no-number")});
    QVERIFY(process->waitForStarted());
    // Wait for the first temporary file in the destination, then stop the run.
    QElapsedTimer waited;
    waited.start();
    while (FilesBelow(Path(QStringLiteral("out"))).isEmpty() && waited.elapsed() < 30000 &&
           process->state() == QProcess::Running)
        QThread::msleep(2);
    QVERIFY(process->state() == QProcess::Running);
    ::kill(static_cast<pid_t>(process->processId()), signal);
    QVERIFY(process->waitForFinished(60000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), status);
    QVERIFY(
        QString::fromUtf8(process->readAllStandardError()).contains(QStringLiteral("Прервано")));
    // No temporary file is left, and every file under a final name is a whole copy.
    const QStringList left = FilesBelow(Path(QStringLiteral("out")));
    QVERIFY(left.size() < 3);
    for (const QString &name : left) {
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        QCOMPARE(Content(Path(QStringLiteral("out/") + name)), Content(source + u'/' + name));
    }
}

void TestCli::linksNoWidgets() {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(VEDALIR_CLI_PATH)});
    if (!ldd.waitForFinished() || ldd.exitCode() != 0)
        QSKIP("ldd cannot read the front end here");
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    QVERIFY(libraries.contains(QStringLiteral("libQt6Core")));
    QVERIFY2(!libraries.contains(QStringLiteral("libQt6Gui")) &&
                 !libraries.contains(QStringLiteral("libQt6Widgets")),
             qPrintable(libraries));
}

void TestCli::freshPicksShareTheWindowsHistory() {
    // Twenty files of 0,01 Mb and a limit of five of them.
    QStringList sources;
    for (int i = 1; i <= 20; ++i) {
        sources << Path(QStringLiteral("eq/%1/%2.mp3").arg(i % 4).arg(i));
        QVERIFY(MakeSmallFile(sources.constLast(), 10'000));
    }
    const QStringList common{QStringLiteral("--source"), Path(QStringLiteral("eq")),
                             QStringLiteral("--size"),   QStringLiteral("0.05"),
                             QStringLiteral("--fresh"),  QStringLiteral("5"),
                             QStringLiteral("--quiet")};
    // The window wrote the first list; its history lives beside the settings file of the
    // folder the program starts in.
    const QString history = RunHistoryFilePath(Path(QStringLiteral("data.ini")));
    RecordRun(history, sources.mid(0, 5));
    for (int run = 2; run <= 3; ++run) {
        const QString target = Path(QStringLiteral("out%1").arg(run));
        QVERIFY(QDir().mkpath(target));
        const TRun copy = Run(common + QStringList{QStringLiteral("--target"), target});
        QCOMPARE(copy.Status, 0);
        QCOMPARE(FilesBelow(target).size(), 5);
    }
    const TRun playlist =
        Run(common + QStringList{QStringLiteral("--playlist"), Path(QStringLiteral("l.m3u"))});
    QCOMPARE(playlist.Status, 0);
    QVERIFY(!playlist.Err.contains(QStringLiteral("недавних")));

    const TRunHistory runs = ReadRunHistory(history);
    QCOMPARE(static_cast<int>(runs.size()), 4);
    QSet<QString> all;
    for (const QStringList &run : runs) {
        QCOMPARE(run.size(), 5);
        all.unite(QSet<QString>(run.begin(), run.end()));
    }
    QCOMPARE(all.size(), 20);

    // The fifth list: the oldest run's files, and a word on it.
    const TRun fifth = Run(common + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(QSet<QString>(fifth.Out.begin(), fifth.Out.end()),
             QSet<QString>(runs.front().begin(), runs.front().end()));
    QVERIFY2(fifth.Err.contains(QStringLiteral("Файлов из недавних списков: 5\n")),
             qPrintable(fifth.Err));
    QCOMPARE(static_cast<int>(ReadRunHistory(history).size()), 4); // a dry run writes nothing

    // The settings file's option holds unless the command line says otherwise. Its extension
    // list is a usable one: without it the whole settings page goes back to its defaults.
    QFile settings(Path(QStringLiteral("data.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Fresh]\nCheckFresh=1\nFreshRuns=5\n"
                   "[Extension]\nRowCount=2\n0=.mp3\n1=<...>\n");
    settings.close();
    const QStringList plain = common.mid(0, 4) + QStringList{QStringLiteral("--dry-run")};
    const QStringList seed{QStringLiteral("--seed"), QStringLiteral("3")};
    QCOMPARE(Run(plain + seed).Out,
             Run(common + seed + QStringList{QStringLiteral("--dry-run")}).Out);
    QVERIFY(Run(plain + seed + QStringList{QStringLiteral("--no-fresh")}).Out !=
            Run(plain + seed).Out);
    QCOMPARE(Run(plain + QStringList{QStringLiteral("--fresh"), QStringLiteral("0")}).Status, 2);
    QCOMPARE(Run(plain + QStringList{QStringLiteral("--fresh"), QStringLiteral("100")}).Status, 2);
    QCOMPARE(Run(plain + QStringList{QStringLiteral("--fresh"), QStringLiteral("5"),
                                     QStringLiteral("--no-fresh")})
                 .Status,
             2);
    QCOMPARE(Run(plain + QStringList{QStringLiteral("--balance"), QStringLiteral("--no-balance")})
                 .Status,
             2);
}

void TestCli::drawsAsTheWindowDoes() {
    // One file in a folder, 99 in another; 60 of them written by the last run.
    QVERIFY(MakeSmallFile(Path(QStringLiteral("lop/one/single.mp3")), 10'000));
    for (int i = 1; i <= 99; ++i)
        QVERIFY(MakeSmallFile(Path(QStringLiteral("lop/many/%1.mp3").arg(i)), 10'000));
    const QString source = Path(QStringLiteral("lop"));
    const QString history = RunHistoryFilePath(Path(QStringLiteral("data.ini")));
    QStringList recentRun;
    for (int i = 1; i <= 60; ++i)
        recentRun << Path(QStringLiteral("lop/many/%1.mp3").arg(i));
    RecordRun(history, recentRun);

    // The window's calls over the same full list, with the seed the front end was given.
    TExtensionRules rules;
    rules.ListRows = {QStringLiteral(".mp3"), QStringLiteral("<...>")};
    const TFileList fullList =
        ScanSourceFolder(source, TExclusionListMarks(RootCaption(source), {}), rules);
    QCOMPARE(fullList.Count(), 100);
    // Each option alone and both; each run of a process takes a while, so a few seeds show
    // the same calls, and the shares that come of them are the core's to test.
    for (const auto &[fresh, balance] : {std::pair{false, false}, std::pair{true, false},
                                         std::pair{false, true}, std::pair{true, true}}) {
        TDrawOrderOptions options;
        options.Fresh = fresh;
        options.Balance = balance;
        const TRecentFiles recent = RecentFiles(ReadRunHistory(history), options);
        QStringList arguments{QStringLiteral("--source"), source, QStringLiteral("--size"),
                              QStringLiteral("0.03"), QStringLiteral("--dry-run")};
        if (fresh)
            arguments << QStringLiteral("--fresh") << QStringLiteral("5");
        if (balance)
            arguments << QStringLiteral("--balance");
        for (const quint32 seed : {0u, 77u, 4294967295u}) {
            SetRandomSeed(seed);
            QStringList expected;
            for (const qint32 row : BuildDrawOrder(fullList, balance, recent)) {
                if (expected.size() == 3)
                    break;
                expected << fullList.Path(row - 1);
            }
            const TRun run =
                Run(arguments + QStringList{QStringLiteral("--seed"), QString::number(seed)});
            QCOMPARE(run.Status, 0);
            QCOMPARE(run.Out, expected);
        }
    }
}

void TestCli::windowAndFrontEndDrawTheSameList_data() {
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<bool>("balance");
    QTest::addColumn<bool>("fill");
    QTest::newRow("no option") << false << false << false;
    QTest::newRow("fill") << false << false << true;
    QTest::newRow("fresh picks") << true << false << false;
    QTest::newRow("balance") << false << true << false;
    QTest::newRow("fresh picks, balance and fill") << true << true << true;
}

// The window's own draw, from its scan and its options, against the front end given the seed
// that the window drew from the clock.
void TestCli::windowAndFrontEndDrawTheSameList() {
    QFETCH(bool, fresh);
    QFETCH(bool, balance);
    QFETCH(bool, fill);
    // One file in a folder and 39 of many sizes in another, 20 of them written by the last run.
    QVERIFY(MakeSmallFile(Path(QStringLiteral("mix/one/single.mp3")), 25'000));
    QStringList recentRun;
    for (int i = 1; i <= 39; ++i) {
        const QString path = Path(QStringLiteral("mix/many/%1.mp3").arg(i));
        QVERIFY(MakeSmallFile(path, 1000 * (1 + i * 7 % 23)));
        if (i <= 20)
            recentRun << path;
    }
    const QString source = Path(QStringLiteral("mix"));
    const QString history = RunHistoryFilePath(Path(QStringLiteral("data.ini")));
    RecordRun(history, recentRun);

    // A window that starts in the folder the front end runs in shares its settings file's
    // history. It writes its settings only when it closes, after the front end has run.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    TTestWindow w;
    QCOMPARE(w->HistoryFilePath(), history);
    w->State().SourceDir = source;
    w->BuildSourceTree();
    w.Find<QAbstractButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(w->FileGridModel().FileCount(), 40);
    w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(fresh);
    w.Find<QSpinBox>(QStringLiteral("FreshRuns"))->setValue(5);
    w.Find<QCheckBox>(QStringLiteral("CheckBalance"))->setChecked(balance);
    w.Find<QCheckBox>(QStringLiteral("CheckFill"))->setChecked(fill);
    w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(FormatMB(0.1));
    w.Find<QAbstractButton>(QStringLiteral("ButTrelik"))->click();
    QVERIFY(w.WaitIdle());
    // The draw ran on a worker that has ended: the generator stands where it left it.
    const quint32 after = RandomSeed();
    const QStringList drawn = w->CopyGridModel().List().Paths();
    QVERIFY(!drawn.isEmpty());
    QVERIFY(w->CopyGridModel().TotalBytes() <= 100'000);

    TDrawOrderOptions order;
    order.Fresh = fresh;
    order.Balance = balance;
    const QList<quint32> seeds = SeedsOfDrawOrder(
        w->FileGridModel().List(), balance, RecentFiles(ReadRunHistory(history), order), after);
    QCOMPARE(seeds.size(), 1);

    QStringList arguments{QStringLiteral("--source"), source,
                          QStringLiteral("--size"),   QStringLiteral("0.1"),
                          QStringLiteral("--seed"),   QString::number(seeds.constFirst()),
                          QStringLiteral("--dry-run")};
    if (fresh)
        arguments << QStringLiteral("--fresh") << QStringLiteral("5");
    if (balance)
        arguments << QStringLiteral("--balance");
    if (fill)
        arguments << QStringLiteral("--fill");
    const TRun run = Run(arguments);
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out, drawn);
    QVERIFY2(run.Err.contains(QStringLiteral("Выбрано файлов: %1 (").arg(drawn.size())),
             qPrintable(run.Err));
    // Both tell alike how many of the files drawn are recent ones.
    const auto *recentWords = w.Find<QLabel>(QStringLiteral("LRecentFiles"));
    if (recentWords->isHidden())
        QVERIFY2(!run.Err.contains(QStringLiteral("недавних")), qPrintable(run.Err));
    else
        QVERIFY2(run.Err.contains(recentWords->text() + u'\n'), qPrintable(run.Err));
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
