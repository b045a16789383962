// SPDX-License-Identifier: GPL-3.0-or-later
// Before anything is written: a list that will not fit is said and the user chooses, a draw
// that finds no room says why and offers the refresh of a device of ours; the same in the
// command line. The names and the limits on the settings page and in the settings file.
#include "app/devicelayoutgroup.h"
#include "app/devicepicker.h"
#include "app/filelistmodel.h"
#include "core/devices/devicerecord.h"
#include "core/platform/filesystem.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"
#include "core/writing/devicefit.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSpinBox>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Makes the parent folders first, so a test can name a path whose folder is not there yet. A
// failed folder, a failed open or a short write gives false, and an existing file is replaced, as
// WriteOnly truncates.
bool WriteAll(const QString &path, const QByteArray &bytes) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The files below a folder, as paths from it, in name order.
QStringList FilesBelow(const QString &root) {
    QStringList files;
    // Files alone are listed, hidden ones too, so a stray dot file on the target would also break
    // a comparison with the expected names.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before it is compared with a literal
    // one.
    files.sort();
    return files;
}

// The volumes the device list shows, set by the test.
class TTestVolumes {
public:
    // The lock lets a test change the list while the picker's lister calls Get(), on whatever
    // thread that may be.
    void Set(std::vector<TRemovableVolume> volumes) {
        const QMutexLocker lock(&m_mutex);
        m_volumes = std::move(volumes);
    }
    std::vector<TRemovableVolume> Get() const {
        const QMutexLocker lock(&m_mutex);
        // The copy is made before the lock is released, so the caller holds no reference into the
        // guarded vector.
        return m_volumes;
    }

private:
    mutable QMutex m_mutex;
    std::vector<TRemovableVolume> m_volumes;
};

// What one run of the command line left behind, filled in by RunCli().
struct TRun {
    // Stays -1 when the program did not finish in time or crashed, so a comparison with 0, 2 or 3
    // then fails.
    int Status = -1;
    QString Out;
    QString Err;
};

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each function, so rows
// share neither folder nor volume list. The window tests drive TTestWindow with dialog answers
// queued in advance; the command line tests start the real program through RunCli().
class TestCopyCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts are Russian and hold formatted sizes. This sets the locale of the test
    // process alone; a program started by RunCli() keeps its own.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() {
        m_dir = std::make_unique<TTempCurrentDir>();
        m_volumes = std::make_shared<TTestVolumes>();
        // The lambda holds its own shared pointer, so the list lives as long as the lister is
        // installed, even after m_volumes is replaced. A later Set() is seen by the next call of
        // the lister.
        TDevicePicker::SetListerForTests([volumes = m_volumes] { return volumes->Get(); });
    }
    void cleanup() {
        // The lister is set on the class, not on one picker, so it would outlast the test if it
        // were not cleared here.
        TDevicePicker::SetListerForTests({});
        m_dir.reset();
    }

    void checkBeforeTheCopy_data();
    void checkBeforeTheCopy();
    void drawThatFindsNoRoom_data();
    void drawThatFindsNoRoom();
    void layoutGroupKeptInTheSettings();
    void commandLineCheck_data();
    void commandLineCheck();
    void commandLineNoRoom();
    void commandLineLayout();
    void commandLineBadValues_data();
    void commandLineBadValues();

private:
    // Only builds the path; MakeSources() is what puts a file there.
    QString Source(const QString &name) const {
        return m_dir->FilePath(QStringLiteral("src/") + name);
    }
    // Source files of these sizes, "1.mp3", "2.mp3", ...
    std::vector<TTestFile> MakeSources(const QList<qint64> &sizes) const {
        // An empty result means that a file could not be written, which is why callers check it
        // before they index into it.
        std::vector<TTestFile> files;
        for (int at = 0; at < sizes.size(); ++at) {
            files.emplace_back(Source(QStringLiteral("%1.mp3").arg(at + 1)), sizes[at]);
            // The fill letter goes by position, 'a' for 1.mp3 and 'b' for 2.mp3, so the contents
            // differ as well as the sizes.
            if (!WriteAll(files.back().first, QByteArray(sizes[at], char('a' + at))))
                return {};
        }
        return files;
    }
    TRun RunCli(const QStringList &arguments) const;

    std::unique_ptr<TTempCurrentDir> m_dir;
    std::shared_ptr<TTestVolumes> m_volumes;
};

// "asked" tells whether the question must come up, "whatFits" is the answer given to it, and
// "written" is the exact content of the disk afterwards.
void TestCopyCheck::checkBeforeTheCopy_data() {
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("whatFits");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("fits: no question")
        << QList<qint64>{200'000, 300'000} << false << false
        << QStringList{QStringLiteral("1 1.mp3"), QStringLiteral("2 2.mp3")};
    // The three come to 1,400,000 bytes on a disk of about 1 MB. 400,000 goes in, 700,000 no
    // longer does, 300,000 still does. The numbers count the copies, so 3.mp3 becomes "2 3.mp3"
    // without a gap.
    QTest::newRow("what fits, in order, passing over what does not")
        << QList<qint64>{400'000, 700'000, 300'000} << true << true
        << QStringList{QStringLiteral("1 1.mp3"), QStringLiteral("2 3.mp3")};
    QTest::newRow("cancel writes nothing")
        << QList<qint64>{400'000, 700'000, 300'000} << true << false << QStringList();
}

// Compares the window's question with a fit worked out beforehand by CopyFitOf(), then checks the
// disk and the closing message.
void TestCopyCheck::checkBeforeTheCopy() {
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, asked);
    QFETCH(bool, whatFits);
    QFETCH(QStringList, written);
    TSmallTmpfs disk(QStringLiteral("1m"));
    REQUIRE_MOUNTED(disk);
    const std::vector<TTestFile> files = MakeSources(sizes);
    QVERIFY(!files.empty());
    const TFileList list = MakeFileList(files);
    // Taken before the click, because the copy changes the free space and the question must show
    // the figures from before it.
    const std::optional<TCopyFit> fit = CopyFitOf(list, disk.Path(), false);
    QVERIFY(fit);
    // Checks the row itself: its sizes must really fit, or not fit, on this disk.
    QCOMPARE(!fit->Fits(), asked);

    TTestWindow w;
    // Target and list are set directly, with no draw, so the test enables the copy button itself
    // further down.
    w->State().TargetDir = disk.Path();
    w->CopyGridModel().SetList(list);
    w.Find<QCheckBox>(QStringLiteral("CheckName"))->setChecked(true);
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->setEnabled(true);
    // Queued before the click, as the question comes up while the copy is being started. In the
    // row that fits nobody asks, and the answer stays unused.
    w.dialogs->ConfirmAnswers.enqueue(whatFits);
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
    QVERIFY(w.WaitIdle());

    QCOMPARE(w.dialogs->Questions(), asked ? QStringList{CopyDoesNotFitText(*fit)} : QStringList());
    const QStringList answers{QStringLiteral("Записать то, что поместится"),
                              QStringLiteral("Отмена")};
    QCOMPARE(w.dialogs->LastChoiceTexts, asked ? answers : QStringList());
    QCOMPARE(FilesBelow(disk.Path()), written);
    // A cancelled copy ends without a closing message, so there is nothing more to look at.
    if (asked && !whatFits) {
        QVERIFY(w.dialogs->Messages().isEmpty());
        return;
    }
    // The count is checked first because constFirst() needs an element.
    QCOMPARE(w.dialogs->Messages().size(), 1);
    const QString closing = w.dialogs->Messages().constFirst();
    // Never a run of "no space" failures: the file left out is told with its reason.
    QVERIFY2(!closing.contains(QStringLiteral("Не скопировано из-за ошибок")), qPrintable(closing));
    // files[1] is the 700,000 byte file in the row that writes what fits. In the row where all
    // fits the same words must be absent.
    QCOMPARE(closing.contains(QStringLiteral("Не записано (не поместилось): 1\n") + files[1].first +
                              QStringLiteral(": не поместился в свободное место")),
             whatFits);
}

// "ours" puts a device record on the disk; "refresh" is the answer to the offered action, which a
// folder without a record does not get.
void TestCopyCheck::drawThatFindsNoRoom_data() {
    QTest::addColumn<bool>("ours");
    QTest::addColumn<bool>("refresh");
    QTest::newRow("a folder of no record: the words alone") << false << false;
    QTest::newRow("a device of ours: the refresh offered, not taken") << true << false;
    QTest::newRow("a device of ours: the refresh taken") << true << true;
}

void TestCopyCheck::drawThatFindsNoRoom() {
    QFETCH(bool, ours);
    QFETCH(bool, refresh);
    TSmallTmpfs disk(QStringLiteral("1m"));
    REQUIRE_MOUNTED(disk);
    const std::vector<TTestFile> files = MakeSources({20'000, 30'000});
    QVERIFY(!files.empty());
    if (ours) {
        // A file of an earlier run, recorded as ours.
        QVERIFY(WriteAll(disk.FilePath(QStringLiteral("01 1.mp3")), QByteArray(20'000, 'a')));
        // Described after it was written, since the record has to match the file that stands on
        // the disk. Source, run and number are then filled in by hand.
        std::optional<TRecordedFile> file = DescribeFile(disk.Path(), QStringLiteral("01 1.mp3"));
        QVERIFY(file);
        file->Source = files[0].first;
        file->Run = 1;
        file->Number = 1;
        TDeviceRecord record;
        record.LastRun = 1;
        record.Files.push_back(*file);
        QVERIFY(WriteDeviceRecord(disk.Path(), record));
    }
    // Comes after the copy and the record, which need room themselves. From here on not even the
    // 20,000 byte source may fit.
    QVERIFY(disk.Fill(QStringLiteral("filler")));
    TRemovableVolume volume;
    volume.Label = QStringLiteral("STICK");
    volume.MountPoint = disk.Path();
    volume.FileSystem = QStringLiteral("tmpfs");
    m_volumes->Set({volume});

    TTestWindow w;
    // The volumes arrive while the event loop runs, so the test waits for a finished listing that
    // holds the one stick before it chooses.
    QVERIFY(QTest::qWaitFor([&] {
        return w->DevicePicker().Watcher().HasListed() &&
               w->DevicePicker().Watcher().Volumes().size() == 1;
    }));
    // The next check proves that entry 1 is the stick: its mount point has become the target.
    w->DevicePicker().Choose(1);
    QCOMPARE(w->State().TargetDir, disk.Path());
    w->FileGridModel().SetList(MakeFileList(files));
    w.Find<QCheckBox>(QStringLiteral("CheckFreeSpace"))->setChecked(true);
    // Read before the draw, as the message must name exactly this figure.
    const qint64 free = FreeSpaceOf(disk.Path())->FreeBytes;
    w.dialogs->ActionAnswers.enqueue(refresh);
    w->ButTrelikClick();
    QVERIFY(w.WaitIdle());
    // WaitIdle() alone is not relied on for the message; the event loop runs on until it is there.
    QVERIFY(QTest::qWaitFor([&] { return !w.dialogs->Messages().isEmpty(); }));
    QCOMPARE(w.dialogs->Messages().constFirst(), NoFileFitsText(free));
    QCOMPARE(w.dialogs->LastActionText, ours ? QStringLiteral("Обновить устройство") : QString());
    // Nothing was drawn, so there is nothing to copy.
    QVERIFY(!w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
    if (!refresh)
        return;
    // The refresh shows its plan first: the file of ours would go.
    QVERIFY(QTest::qWaitFor([&] { return !w.dialogs->Questions().isEmpty(); }, 60000));
    QVERIFY(w.WaitIdle());
    // No confirm answer was queued in this test, so the plan counts as declined and the recorded
    // file has to survive.
    QVERIFY2(w.dialogs->Questions().constFirst().startsWith(QStringLiteral("Удалить: 1 файлов")),
             qPrintable(w.dialogs->Questions().constFirst()));
    QVERIFY(QFileInfo::exists(disk.FilePath(QStringLiteral("01 1.mp3")))); // declined
}

// Takes one set of values through the page's controls, a saved file, a reset, a load and a restart
// of the window. All four differ from the defaults, so a value that got lost on the way would
// show.
void TestCopyCheck::layoutGroupKeptInTheSettings() {
    TDeviceLayoutSettings chosen;
    chosen.Naming = TDeviceNaming::ArtistAlbum;
    chosen.Layout.MaxFilesPerFolder = 99;
    chosen.Layout.MaxFolders = 20;
    chosen.Layout.MaxNameLength = 64;
    const QString saved = m_dir->FilePath(QStringLiteral("saved.ini"));
    {
        // The window lives in this block only, so it is gone before data.ini is read below.
        TTestWindow w;
        auto *group = w.Find<TDeviceLayoutGroup>(QStringLiteral("GroupBoxDeviceLayout"));
        QVERIFY(group);
        QCOMPARE(group->Settings(), TDeviceLayoutSettings());
        // Index 2 has to be ArtistAlbum, which the comparison with "chosen" confirms.
        w.Find<QComboBox>(QStringLiteral("ComboDeviceNames"))->setCurrentIndex(2);
        w.Find<QSpinBox>(QStringLiteral("SpinMaxFilesPerFolder"))->setValue(99);
        w.Find<QSpinBox>(QStringLiteral("SpinMaxFolders"))->setValue(20);
        w.Find<QSpinBox>(QStringLiteral("SpinMaxNameLength"))->setValue(64);
        QCOMPARE(group->Settings(), chosen);
        w.dialogs->SaveAnswers.enqueue(saved);
        w->ButSaveOptionsClick();
        // Read with the core's own reader, so the file is checked apart from the window that wrote
        // it.
        QCOMPARE(ReadDeviceLayoutSettings(TProfile::FromFile(saved), DeviceLayoutSection()),
                 chosen);

        // "Восстановить умолчания" and then "Загрузить настройки".
        w.dialogs->ConfirmAnswers.enqueue(true);
        // The reset comes before the load; otherwise the load would find its values already in the
        // controls and prove nothing.
        w->ButResetDefaultClick();
        QCOMPARE(group->Settings(), TDeviceLayoutSettings());
        w.dialogs->OpenAnswers.enqueue(saved);
        w->ButLoadOptionsClick();
        QCOMPARE(group->Settings(), chosen);
    }
    // The window's own file: written when it closes, read when it starts.
    QCOMPARE(LoadStoredSettings(m_dir->FilePath(QStringLiteral("data.ini")), m_dir->Path()).Layout,
             chosen);
    // Starts in the same current folder and so picks up the data.ini that the first window left.
    TTestWindow again;
    QCOMPARE(again.Find<TDeviceLayoutGroup>(QStringLiteral("GroupBoxDeviceLayout"))->Settings(),
             chosen);
}

// Runs the program to its end inside the test's folder and collects its exit code and both
// outputs.
TRun TestCopyCheck::RunCli(const QStringList &arguments) const {
    QProcess process;
    // The program finds data.ini in its working folder; commandLineLayout() puts one there for it.
    process.setWorkingDirectory(m_dir->Path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // State and cache go into the test's folder, so a run neither reads nor changes those of the
    // user.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->FilePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->FilePath(QStringLiteral("cache")));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VEDALIR_CLI_PATH), arguments);
    TRun run;
    // After a timeout or a crash the exit code means nothing, so the run goes back with Status
    // still -1. A process still running is killed when the QProcess is destroyed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Status = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void TestCopyCheck::commandLineCheck_data() {
    QTest::addColumn<bool>("whatFits");
    QTest::newRow("without --write-what-fits: nothing written") << false;
    QTest::newRow("with --write-what-fits") << true;
}

// The same three sizes as in the window test. Without the option the program must stop before
// writing and return 3.
void TestCopyCheck::commandLineCheck() {
    QFETCH(bool, whatFits);
    TSmallTmpfs disk(QStringLiteral("1m"));
    REQUIRE_MOUNTED(disk);
    QVERIFY(!MakeSources({400'000, 700'000, 300'000}).empty());
    QStringList arguments{QStringLiteral("--source"), m_dir->FilePath(QStringLiteral("src")),
                          QStringLiteral("--target"), disk.Path(),
                          QStringLiteral("--size"),   QStringLiteral("10"),
                          QStringLiteral("--ext"),    QStringLiteral(".mp3"),
                          QStringLiteral("--seed"),   QStringLiteral("5"),
                          QStringLiteral("--quiet")};
    if (whatFits)
        arguments << QStringLiteral("--write-what-fits");
    const TRun run = RunCli(arguments);
    QVERIFY2(run.Err.contains(QStringLiteral("Не поместится: нужно ")), qPrintable(run.Err));
    if (!whatFits) {
        QCOMPARE(run.Status, 3);
        QVERIFY(FilesBelow(disk.Path()).isEmpty());
        return;
    }
    // Two files fit in all orders: 300,000 goes with 400,000 or with 700,000, which makes
    // 1,000,000 at most, while 400,000 and 700,000 together are too much.
    QCOMPARE(run.Status, 0);
    // Whatever the order of the draw, two of the three fit one after the other.
    QCOMPARE(FilesBelow(disk.Path()).size(), 2);
    QVERIFY2(run.Err.contains(QStringLiteral("Не записано (не поместилось): 1")),
             qPrintable(run.Err));
    QVERIFY(!run.Err.contains(QStringLiteral("Не скопировано из-за ошибок")));
}

void TestCopyCheck::commandLineNoRoom() {
    TSmallTmpfs disk(QStringLiteral("1m"));
    REQUIRE_MOUNTED(disk);
    QVERIFY(!MakeSources({40'000, 70'000}).empty());
    QVERIFY(disk.Fill(QStringLiteral("filler")));
    // The limit here is the free space itself, and the filler has used that up, so the draw comes
    // out empty.
    const TRun run =
        RunCli({QStringLiteral("--source"), m_dir->FilePath(QStringLiteral("src")),
                QStringLiteral("--target"), disk.Path(), QStringLiteral("--free-space"),
                QStringLiteral("--fill"), QStringLiteral("--ext"), QStringLiteral(".mp3"),
                QStringLiteral("--quiet")});
    QCOMPARE(run.Status, 3);
    // The program's locale is not the test's: the decimal mark may differ.
    QVERIFY2(run.Err.contains(QStringLiteral(": ни один файл не помещается")) &&
                 run.Err.contains(QStringLiteral("На устройстве свободно 0")),
             qPrintable(run.Err));
    // Only the filler is there: the failed run left nothing of its own on the target.
    QCOMPARE(FilesBelow(disk.Path()), QStringList{QStringLiteral("filler")});
}

// Five files at two a folder need three folders, which the limits on the command line just allow.
void TestCopyCheck::commandLineLayout() {
    QVERIFY(!MakeSources({1000, 1000, 1000, 1000, 1000}).empty());
    const QString target = m_dir->FilePath(QStringLiteral("out"));
    QVERIFY(MakeDir(target));
    // The settings file's section gives the names; the options give the limits.
    {
        TProfile profile = TProfile::ForUpdate(m_dir->FilePath(QStringLiteral("data.ini")));
        TDeviceLayoutSettings settings;
        // The file allows one folder and the command line three. Had the file won, five files
        // could not all have been written.
        settings.Layout.MaxFolders = 1;
        WriteDeviceLayoutSettings(profile, DeviceLayoutSection(), settings);
        profile.SaveToFile(m_dir->FilePath(QStringLiteral("data.ini")));
    }
    const TRun run =
        RunCli({QStringLiteral("--source"), m_dir->FilePath(QStringLiteral("src")),
                QStringLiteral("--target"), target, QStringLiteral("--size"), QStringLiteral("10"),
                QStringLiteral("--ext"), QStringLiteral(".mp3"), QStringLiteral("--no-number"),
                QStringLiteral("--max-files-per-folder"), QStringLiteral("2"),
                QStringLiteral("--max-folders"), QStringLiteral("3"),
                QStringLiteral("--max-name-length"), QStringLiteral("8"), QStringLiteral("--names"),
                QStringLiteral("artist-title"), QStringLiteral("--quiet")});
    QCOMPARE(run.Status, 0);
    const QStringList written = FilesBelow(target);
    QCOMPARE(written.size(), 5);
    for (const QString &path : written) {
        const QStringList parts = path.split(u'/');
        // Two parts mean exactly one sub-folder: no file lies in the target itself and none lies
        // deeper.
        QCOMPARE(parts.size(), 2);
        QVERIFY2(QStringList({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")})
                     .contains(parts[0]),
                 qPrintable(path));
        QVERIFY(parts[1].endsWith(QStringLiteral(".mp3")));
    }
    QVERIFY(run.Err.contains(QStringLiteral("Скопировано файлов: 5")));
}

// The first argument of a row must be the option's name, because the test looks for it in the help
// as well.
void TestCopyCheck::commandLineBadValues_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("names") << QStringList{QStringLiteral("--names"), QStringLiteral("title")}
                           << QStringLiteral("неверное значение --names: title (нужно source, "
                                             "artist-title или artist-album)");
    QTest::newRow("files per folder")
        << QStringList{QStringLiteral("--max-files-per-folder"), QStringLiteral("-1")}
        << QStringLiteral("неверное значение --max-files-per-folder: -1 (нужно целое число от 0 "
                          "до 99999)");
    QTest::newRow("folders") << QStringList{QStringLiteral("--max-folders"), QStringLiteral("x")}
                             << QStringLiteral("неверное значение --max-folders: x (нужно целое "
                                               "число от 0 до 99999)");
    QTest::newRow("name length")
        << QStringList{QStringLiteral("--max-name-length"), QStringLiteral("300")}
        << QStringLiteral("неверное значение --max-name-length: 300 (нужно целое число от 0 до "
                          "255)");
}

void TestCopyCheck::commandLineBadValues() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    // Neither source nor target is given, yet the bad value has to be among what is told.
    const TRun run = RunCli(arguments);
    QCOMPARE(run.Status, 2);
    QVERIFY2(run.Err.contains(reason), qPrintable(run.Err));
    // The help names the option.
    const TRun help = RunCli({QStringLiteral("--help")});
    QCOMPARE(help.Status, 0);
    // The blank after the name keeps a longer option that begins alike from passing for this one.
    QVERIFY(help.Out.contains(arguments.constFirst() + u' '));
    QVERIFY(help.Out.contains(QStringLiteral("--write-what-fits")));
}

QTEST_MAIN(TestCopyCheck)
#include "tst_copycheck.moc"
