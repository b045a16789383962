// SPDX-License-Identifier: GPL-3.0-or-later
// The window's devices: the list beside the destination folder, choosing one, "Обновить
// устройство" with its plan and confirmation, and "Извлечь" when it cannot be done.
#include "app/devicepicker.h"
#include "app/filelistmodel.h"
#include "app/selectiongroup.h"
#include "app/tagcolumns.h"
#include "core/devices/devicerecord.h"
#include "core/lists/randomlist.h"
#include "core/settings/profile.h"
#include "core/settings/runhistory.h"
#include "core/settings/storedsettings.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/taggedfiles.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QProcess>
#include <QSpinBox>
#include <QStorageInfo>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The volumes a test shows the window, changed by the test while the watcher lists them on its
// worker thread.
class TTestVolumes {
public:
    // The new list is swapped in whole under the lock, so a listing running on the worker thread
    // gets either the old volumes or the new ones. The change shows in a window only after its
    // watcher has listed again.
    void Set(std::vector<TRemovableVolume> volumes) {
        const QMutexLocker lock(&m_mutex);
        m_volumes = std::move(volumes);
    }
    // Returns a copy made while the lock is held. The worker can then walk its own vector while
    // the test calls Set().
    std::vector<TRemovableVolume> Get() const {
        const QMutexLocker lock(&m_mutex);
        return m_volumes;
    }

private:
    mutable QMutex m_mutex;
    std::vector<TRemovableVolume> m_volumes;
};

// Volumes made here differ only in mount point and label. A test that needs two separate device
// profiles must change Uuid itself, because the settings file keys a profile by it, as in "[Device
// 1234-ABCD]". The sizes are fixed numbers, not those of the file system behind mountPoint, and
// show in the list as "2,50 из 8,00 ГБ".
TRemovableVolume VolumeAt(const QString &mountPoint, const QString &label) {
    TRemovableVolume volume;
    volume.Label = label;
    volume.MountPoint = mountPoint;
    volume.FileSystem = QStringLiteral("exfat");
    volume.SizeBytes = 8'000'000'000;
    volume.FreeBytes = 2'500'000'000;
    volume.Uuid = QStringLiteral("1234-ABCD");
    volume.Device = QStringLiteral("/dev/vedalir-test-none");
    return volume;
}

// Makes the parent folder first, so callers can name paths in folders that do not exist yet. An
// existing file is replaced. False means that the folder, the opening or a complete write failed.
bool WriteAll(const QString &path, const QByteArray &bytes) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The seed that the generator stood at steps calls before it came to after.
quint32 SeedBefore(quint32 after, int steps) {
    // One step forward is seed * Multiplier + 1, modulo 2^32, which quint32 gives by wrapping. The
    // multiplier is odd, so it has an inverse, and a step can be undone by taking 1 away and
    // multiplying by that inverse.
    constexpr quint32 Multiplier = 134775813u;
    // An odd number is its own inverse modulo 8, so the start already has 3 right bits. The rounds
    // make that 6, 12, 24 and 48, so five are enough for 32 bits.
    quint32 inverse = Multiplier; // Newton's steps double the bits that are right
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - Multiplier * inverse;
    // Traced for two steps back from 134775814: (134775814 - 1) * inverse is 1, then (1 - 1) *
    // inverse is 0. Forward again, 0 gives 1 and 1 gives 134775814.
    quint32 seed = after;
    for (int i = 0; i < steps; ++i)
        seed = (seed - 1u) * inverse;
    return seed;
}

// Albums of three tagged songs, every other one rock, the songs named by their track numbers,
// of lengths from 6 to 15 seconds.
std::vector<TTestFile> MakeAlbums(const QString &folder, int albums) {
    // Returns an empty vector as soon as a folder or a file cannot be written, which the caller
    // checks before going on. Even album numbers are rock, so 8 albums give 24 songs, 12 of them
    // rock.
    std::vector<TTestFile> files;
    for (int album = 1; album <= albums; ++album) {
        const QString genre = album % 2 == 0 ? QStringLiteral("Рок") : QStringLiteral("Джаз");
        for (int track = 1; track <= 3; ++track) {
            TTagRecord tags;
            tags.Artist = QStringLiteral("Исполнитель %1").arg(album);
            tags.Album = QStringLiteral("Альбом %1").arg(album);
            tags.Title = QStringLiteral("Песня %1").arg(track);
            tags.Track = track;
            tags.Genre = genre;
            // The genre and album number make the folder name, as in "Рок 2/1.mp3", so a test can
            // tell a song's genre from its path alone. The length depends on both numbers: album
            // 2, track 1 gives 6 + 11 % 10 = 7 seconds, and track 2 gives 6 + 16 % 10 = 12.
            const QString path =
                folder + QStringLiteral("/%1 %2/%3.mp3").arg(genre).arg(album).arg(track);
            if (!MakeDir(QFileInfo(path).absolutePath()) ||
                !WriteTaggedFile(path, tags, 6 + (album * 3 + track * 5) % 10))
                return {};
            files.emplace_back(path, QFileInfo(path).size());
        }
    }
    return files;
}

} // namespace

// Qt Test runs init() before each test function and cleanup() after it, also after a failed one. A
// test therefore starts with a fresh folder and no volumes. It makes its TTestWindow as a local
// variable, so the window is gone before cleanup() takes the lister and the folder away.
class TestDeviceWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first window is made. The texts compared below have Russian number
    // formats, such as the decimal comma in "2,50", so they must not depend on the locale of the
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() {
        m_dir = std::make_unique<TTempCurrentDir>();
        m_volumes = std::make_shared<TTestVolumes>();
        // The lambda holds its own shared pointer to the volumes. A listing still running on the
        // worker thread keeps them alive even when the next init() replaces m_volumes.
        TDevicePicker::SetListerForTests([volumes = m_volumes] { return volumes->Get(); });
    }
    void cleanup() {
        TDevicePicker::SetListerForTests({});
        m_dir.reset();
    }

    void listFollowsTheDevices();
    void refreshShowsThePlanFirst();
    void profileFollowsTheDevice();
    void refreshTakesTheProfile();
    void refreshDrawsAsTheDrawDoes();
    void windowAndCommandLineRefreshAlike();
    void ejectThatCannotBeDoneSaysWhy();

private:
    // Waits until the window's device list has listed the volumes as they are now.
    static bool ListedNow(TTestWindow &w, size_t volumes) {
        // Processes events while it waits, so the watcher's results can arrive, and returns false
        // when the wait times out. Listings are told apart by the number of volumes alone, so a
        // test has to change that number between two waits. HasListed() matters for zero volumes:
        // an empty list before the first listing could otherwise pass for a finished one.
        return QTest::qWaitFor([&] {
            return w->DevicePicker().Watcher().HasListed() &&
                   w->DevicePicker().Watcher().Volumes().size() == volumes;
        });
    }

    std::unique_ptr<TTempCurrentDir> m_dir;
    // Shared with the lister set in init(). Tests change what it holds through Set() and do not
    // replace the pointer.
    std::shared_ptr<TTestVolumes> m_volumes;
};

// Row 0 of the list stands for no device and the volumes follow from row 1, so count() is one more
// than the number of volumes. Each stage changes the volumes, asks for a new listing and waits for
// it before looking at the controls.
void TestDeviceWindow::listFollowsTheDevices() {
    const QString stick = m_dir->FilePath(QStringLiteral("STICK"));
    QVERIFY(MakeDir(stick));
    TTestWindow w;
    auto *list = w.Find<QComboBox>(QStringLiteral("DeviceList"));
    auto *refresh = w.Find<QAbstractButton>(QStringLiteral("ButRefreshDevice"));
    auto *eject = w.Find<QAbstractButton>(QStringLiteral("ButEject"));
    QVERIFY(list && refresh && eject);
    QVERIFY(ListedNow(w, 0));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QStringLiteral("Нет съёмных устройств"));
    QVERIFY(!list->isEnabled());
    QVERIFY(!refresh->isEnabled());

    // A stick is plugged in.
    m_volumes->Set({VolumeAt(stick, QStringLiteral("STICK"))});
    w->DevicePicker().ListAgain();
    QVERIFY(ListedNow(w, 1));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(1), QStringLiteral("STICK (exfat, свободно 2,50 из 8,00 ГБ)"));
    QVERIFY(list->isEnabled());
    // A device in the list is not yet a chosen one, so the list can be used while the refresh
    // button stays off.
    QVERIFY(!refresh->isEnabled());

    // Choosing it makes it the destination.
    w->DevicePicker().Choose(1);
    QCOMPARE(w->State().TargetDir, stick);
    // Only a path of up to 50 characters is compared with the text of the edit. The full path,
    // whatever its length, is checked in State().TargetDir just above.
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("LDirOut"))->text(),
             stick.length() > 50 ? w.Find<QLineEdit>(QStringLiteral("LDirOut"))->text() : stick);
    QVERIFY(refresh->isEnabled());
    QVERIFY(eject->isEnabled());

    // Another device comes: the chosen one stays chosen.
    const QString card = m_dir->FilePath(QStringLiteral("CARD"));
    // The card is put in front of the stick, which moves the stick from row 1 to row 2. A choice
    // kept by row number would now point at the card.
    m_volumes->Set(
        {VolumeAt(card, QStringLiteral("CARD")), VolumeAt(stick, QStringLiteral("STICK"))});
    w->DevicePicker().ListAgain();
    QVERIFY(ListedNow(w, 2));
    QCOMPARE(list->currentIndex(), 2);
    // Reached only when row 2 is current, since a failed QCOMPARE returns from the test. That
    // keeps Chosen() from being dereferenced while nothing is chosen.
    QCOMPARE(w->DevicePicker().Chosen()->MountPoint, stick);

    // It is removed: nothing is chosen, the destination stays as typed.
    m_volumes->Set({VolumeAt(card, QStringLiteral("CARD"))});
    w->DevicePicker().ListAgain();
    QVERIFY(ListedNow(w, 1));
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(!w->DevicePicker().Chosen());
    QVERIFY(!refresh->isEnabled());
    QCOMPARE(w->State().TargetDir, stick);
}

// The sources are plain bytes without tags, from 20,000 to 137,000 bytes each. The 40 of them make
// 3,140,000 bytes, more than the 2 MB mount can take, so the refresh has to pick some.
void TestDeviceWindow::refreshShowsThePlanFirst() {
    TSmallTmpfs fs(QStringLiteral("2M"));
    REQUIRE_MOUNTED(fs);
    std::vector<TTestFile> files;
    for (int at = 0; at < 40; ++at) {
        const QString path = m_dir->FilePath(QStringLiteral("src/f%1.mp3").arg(at));
        const qint64 bytes = 20'000 + at * 3'000;
        QVERIFY(WriteAll(path, QByteArray(bytes, static_cast<char>('a' + at % 26))));
        files.emplace_back(path, bytes);
    }
    // The volume still states the 2.5 GB free of VolumeAt(), though the mount behind it holds 2
    // MB.
    m_volumes->Set({VolumeAt(fs.Path(), QStringLiteral("STICK"))});
    TTestWindow w;
    QVERIFY(ListedNow(w, 1));
    w->DevicePicker().Choose(1);

    // Without a full list there is nothing to draw from.
    w->ButRefreshDeviceClick();
    QVERIFY(w.WaitIdle());
    QCOMPARE(w.dialogs->Messages(),
             QStringList(QStringLiteral("Общий список пуст: сначала нажмите «Общий список».")));

    // The first refresh fills the empty stick, once the plan is confirmed.
    w->FileGridModel().SetList(MakeFileList(files));
    // The answer has to be queued before the click, because the question is asked while the
    // refresh runs.
    w.dialogs->ConfirmAnswers.enqueue(true);
    w->ButRefreshDeviceClick();
    QVERIFY(QTest::qWaitFor([&] { return w.dialogs->Messages().size() == 2; }, 60000));
    QVERIFY(w.WaitIdle());
    QCOMPARE(w.dialogs->Questions().size(), 1);
    const QString plan = w.dialogs->Questions()[0];
    // The device has no files of an earlier refresh, so the plan starts with nothing to delete.
    // What it will write depends on the draw, so the numbers after that are left open.
    QVERIFY2(plan.startsWith(QStringLiteral("Удалить: 0 файлов (0,00 МБ) · Записать: ")),
             qPrintable(plan));
    QVERIFY(plan.endsWith(QStringLiteral("Обновить устройство?")));
    const QString closing = w.dialogs->Messages()[1];
    QVERIFY2(closing.startsWith(QStringLiteral("Готово")), qPrintable(closing));
    // The record on the device is the measure for the rest of the test: the closing message must
    // count the same files, the next plan must offer to delete that many, and after a refusal it
    // must read back equal.
    const TDeviceRecord first = ReadDeviceRecord(fs.Path());
    QVERIFY(first.Files.size() > 5);
    QVERIFY(closing.contains(QStringLiteral("Записано: %1 файлов").arg(first.Files.size())));
    // What was written goes into the history for the fresh picks.
    QCOMPARE(ReadRunHistory(w->HistoryFilePath()).size(), 1u);

    // The second: the plan names the files of ours to go; declined, nothing changes.
    w.dialogs->ConfirmAnswers.enqueue(false);
    w->ButRefreshDeviceClick();
    // Waits for the question this time, because a declined refresh ends without a closing message.
    // The count of two messages below confirms that.
    QVERIFY(QTest::qWaitFor([&] { return w.dialogs->Questions().size() == 2; }, 60000));
    QVERIFY(w.WaitIdle());
    QVERIFY2(w.dialogs->Questions()[1].startsWith(
                 QStringLiteral("Удалить: %1 файлов").arg(first.Files.size())),
             qPrintable(w.dialogs->Questions()[1]));
    QCOMPARE(w.dialogs->Messages().size(), 2);
    QCOMPARE(ReadDeviceRecord(fs.Path()), first);
}

// Follows one profile from the settings file to the controls, through a change by the user and a
// switch to another device, and back into the file. Two devices are needed to see that the
// settings of one do not spill over to the other.
void TestDeviceWindow::profileFollowsTheDevice() {
    const QString stick = m_dir->FilePath(QStringLiteral("STICK"));
    const QString card = m_dir->FilePath(QStringLiteral("CARD"));
    const QString other = m_dir->FilePath(QStringLiteral("Out"));
    QVERIFY(MakeDir(stick + QStringLiteral("/Музыка")) && MakeDir(card) && MakeDir(other));
    // The stick was chosen before: its profile is in the settings file.
    QVERIFY(WriteAll(m_dir->FilePath(QStringLiteral("data.ini")),
                     "[Path]\nDirOut=" + other.toUtf8() +
                         "\n[Name]\nCheckName=1\n[DevicePlaylist]\nCheckDevicePlaylist=0\n"
                         "[Device 1234-ABCD]\nSubFolder=Музыка\nSizeRule=fixed\nSize=123\n"
                         "Numbered=0\nPlaylist=1\nNames=artist-title\nMaxFolders=9\n"
                         "Target=mp3:v2\nWhen=lossless\n"));
    TRemovableVolume cardVolume = VolumeAt(card, QStringLiteral("CARD"));
    // Without its own Uuid the card would share the stick's profile. No section of the file has
    // this one, so the card counts as a new device.
    cardVolume.Uuid = QStringLiteral("5555-0000");
    m_volumes->Set({VolumeAt(stick, QStringLiteral("STICK")), cardVolume});
    const QString settingsFile = m_dir->FilePath(QStringLiteral("data.ini"));
    {
        TTestWindow w;
        QVERIFY(ListedNow(w, 2));
        auto *checkName = w.Find<QCheckBox>(QStringLiteral("CheckName"));
        auto *checkFreeSpace = w.Find<QCheckBox>(QStringLiteral("CheckFreeSpace"));
        auto *checkPlaylist = w.Find<QCheckBox>(QStringLiteral("CheckDevicePlaylist"));
        auto *keepFree = w.Find<QSpinBox>(QStringLiteral("DeviceKeepFree"));
        QVERIFY(checkName && checkFreeSpace && checkPlaylist && keepFree);
        QVERIFY(checkName->isChecked());
        QCOMPARE(w->State().TargetDir, other);

        // Choosing the stick brings its profile back.
        w->DevicePicker().Choose(1);
        // The destination is the mount point joined with the profile's SubFolder, not the bare
        // root.
        QCOMPARE(w->State().TargetDir, stick + QStringLiteral("/Музыка"));
        QVERIFY(!checkName->isChecked());
        QVERIFY(checkPlaylist->isChecked());
        // SizeRule=fixed shows as the free space box off and Size as the typed size, here 123.
        QVERIFY(!checkFreeSpace->isChecked());
        QCOMPARE(w->TypedNeedSize(), QStringLiteral("123"));
        QCOMPARE(w->DeviceLayoutOnControls().Naming, TDeviceNaming::ArtistTitle);
        QCOMPARE(w->DeviceLayoutOnControls().Layout.MaxFolders, 9);
        QCOMPARE(ConvertTargetText(w->DeviceProfileOnControls(stick).Convert.Rule.Target),
                 QStringLiteral("mp3:v2"));

        // The user changes it while the stick is the destination: the size from the free
        // space, 50 MB left free, the numbers on.
        checkFreeSpace->setChecked(true);
        keepFree->setValue(50);
        checkName->setChecked(true);

        // The card is new: it takes the settings as they are, with its root as the destination.
        w->DevicePicker().Choose(2);
        QCOMPARE(w->State().TargetDir, card);
        QVERIFY(checkName->isChecked());
        QVERIFY(checkFreeSpace->isChecked());
        // Changed only while the card is chosen. The stick's playlist box must be on again later,
        // and the card's saved profile must have it off.
        checkPlaylist->setChecked(false);

        // Back to the stick: its profile as the user left it.
        w->DevicePicker().Choose(1);
        QCOMPARE(w->State().TargetDir, stick + QStringLiteral("/Музыка"));
        QVERIFY(checkName->isChecked());
        QVERIFY(checkFreeSpace->isChecked());
        QVERIFY(checkPlaylist->isChecked());
        QCOMPARE(keepFree->value(), 50);
        QCOMPARE(w->DeviceLayoutOnControls().Naming, TDeviceNaming::ArtistTitle);
        w->SaveSettings(settingsFile);
    }
    // The window is closed by now, so the checks below see only what SaveSettings() wrote to the
    // file.
    const TStoredSettings saved =
        ReadStoredSettings(TProfile::FromFile(settingsFile), m_dir->Path());
    QCOMPARE(saved.Devices.size(), 2u);
    const TDeviceProfile &kept = saved.Devices.at(QStringLiteral("1234-ABCD"));
    QCOMPARE(kept.SubFolder, QStringLiteral("Музыка"));
    // The rule was "fixed" in the file. The free space box together with 50 in the spin box turns
    // it into LeaveFree with 50 MB.
    QCOMPARE(kept.SizeRule, TDeviceSizeRule::LeaveFree);
    QCOMPARE(kept.LeaveFreeMB, 50);
    QVERIFY(kept.Numbered);
    QVERIFY(kept.Playlist);
    QCOMPARE(kept.Layout.Naming, TDeviceNaming::ArtistTitle);
    const TDeviceProfile &cardKept = saved.Devices.at(QStringLiteral("5555-0000"));
    // An empty sub-folder means the root of the device, which was the card's destination.
    QCOMPARE(cardKept.SubFolder, QString());
    QVERIFY(!cardKept.Playlist);
}

// The 30 files make 1,905,000 bytes, which is less than the mount's 2,097,152. It is the megabyte
// to be left free that keeps some of them out, so the size checks at the end test the profile and
// not just a full device.
void TestDeviceWindow::refreshTakesTheProfile() {
    TSmallTmpfs fs(QStringLiteral("2M"));
    REQUIRE_MOUNTED(fs);
    std::vector<TTestFile> files;
    for (int at = 0; at < 30; ++at) {
        const QString path = m_dir->FilePath(QStringLiteral("src/f%1.mp3").arg(at));
        const qint64 bytes = 20'000 + at * 3'000;
        QVERIFY(WriteAll(path, QByteArray(bytes, static_cast<char>('a' + at % 26))));
        files.emplace_back(path, bytes);
    }
    // The stick's profile: a sub-folder, no numbers, 1 MB left free.
    QVERIFY(WriteAll(m_dir->FilePath(QStringLiteral("data.ini")),
                     "[Device 1234-ABCD]\nSubFolder=Музыка\nSizeRule=leave-free\n"
                     "LeaveFreeMB=1\nNumbered=0\nPlaylist=0\n"));
    m_volumes->Set({VolumeAt(fs.Path(), QStringLiteral("STICK"))});
    TTestWindow w;
    QVERIFY(ListedNow(w, 1));
    w->DevicePicker().Choose(1);
    // The test does not make this folder. The destination is set from the profile before the
    // folder exists, and the refresh has to create it.
    QCOMPARE(w->State().TargetDir, fs.Path() + QStringLiteral("/Музыка"));
    w->FileGridModel().SetList(MakeFileList(files));
    w.dialogs->ConfirmAnswers.enqueue(true);
    w->ButRefreshDeviceClick();
    QVERIFY(QTest::qWaitFor([&] { return w.dialogs->Messages().size() == 1; }, 60000));
    QVERIFY(w.WaitIdle());
    // The record is read from the root of the device even though the files go to a sub-folder. Its
    // paths are relative to that root and so start with "Музыка/".
    const TDeviceRecord record = ReadDeviceRecord(fs.Path());
    QVERIFY2(!record.Files.empty(), qPrintable(w.dialogs->Messages().join(u'\n')));
    QVERIFY(!record.Playlist);
    qint64 bytes = 0;
    for (const TRecordedFile &file : record.Files) {
        QVERIFY2(file.Path.startsWith(QStringLiteral("Музыка/f")), qPrintable(file.Path));
        // With Numbered=0 a file has number 0 in the record and keeps its source name, hence the
        // "f" right after the folder.
        QCOMPARE(file.Number, 0);
        bytes += file.Size;
    }
    // A megabyte of the two stays free.
    QVERIFY2(bytes < 1'100'000, qPrintable(QString::number(bytes)));
    QVERIFY(QStorageInfo(fs.Path()).bytesAvailable() >= 1'000'000);
}

// The draw's settings come from two places: names, numbers and playlist from the device's profile,
// the tag filter and whole albums from the selection group of the window. The record must show
// that the refresh used both.
void TestDeviceWindow::refreshDrawsAsTheDrawDoes() {
    TSmallTmpfs fs(QStringLiteral("4M"));
    REQUIRE_MOUNTED(fs);
    // Albums of tagged songs, every other one rock, the songs named by their track numbers.
    std::vector<TTestFile> files;
    for (int album = 1; album <= 6; ++album) {
        const QString genre = album % 2 == 0 ? QStringLiteral("Рок") : QStringLiteral("Джаз");
        for (int track = 1; track <= 3; ++track) {
            TTagRecord tags;
            tags.Artist = QStringLiteral("Исполнитель %1").arg(album);
            tags.Album = QStringLiteral("Альбом %1").arg(album);
            tags.Title = QStringLiteral("Песня %1").arg(track);
            tags.Track = track;
            tags.Genre = genre;
            const QString path = m_dir->FilePath(
                QStringLiteral("src/%1 %2/%3.mp3").arg(genre).arg(album).arg(track));
            QVERIFY(MakeDir(QFileInfo(path).absolutePath()));
            QVERIFY(WriteTaggedFile(path, tags));
            files.emplace_back(path, QFileInfo(path).size());
        }
    }
    // The names from the tags in the stick's profile.
    QVERIFY(WriteAll(m_dir->FilePath(QStringLiteral("data.ini")),
                     "[Device 1234-ABCD]\nSizeRule=free-space\nNumbered=1\nPlaylist=1\n"
                     "Names=artist-title\n"));
    m_volumes->Set({VolumeAt(fs.Path(), QStringLiteral("STICK"))});
    TTestWindow w;
    // Keeps the tag cache inside the test's folder. It is set before the list, so no tags are read
    // into another cache first.
    w->findChild<TTagColumns *>(QStringLiteral("TagColumns"))
        ->SetCacheFile(m_dir->FilePath(QStringLiteral("tags.sqlite")));
    QVERIFY(ListedNow(w, 1));
    w->DevicePicker().Choose(1);
    QCOMPARE(w->DeviceLayoutOnControls().Naming, TDeviceNaming::ArtistTitle);
    // "Отбор" and the albums, as for "Создать список".
    auto *selection = w->findChild<TSelectionGroup *>();
    QVERIFY(selection);
    TTagFilter rock;
    // Lower case against the genre "Рок" in the tags, so the match must ignore case. Albums 2, 4
    // and 6 pass.
    rock.GenreContains = QStringLiteral("рок");
    selection->SetFilter(rock);
    TTagDrawOptions albums;
    albums.Albums = true;
    selection->SetDrawOptions(albums);
    w->FileGridModel().SetList(MakeFileList(files));
    w.dialogs->ConfirmAnswers.enqueue(true);
    w->ButRefreshDeviceClick();
    QVERIFY(QTest::qWaitFor([&] { return w.dialogs->Messages().size() == 1; }, 60000));
    QVERIFY(w.WaitIdle());
    QVERIFY2(w.dialogs->Messages()[0].startsWith(QStringLiteral("Готово")),
             qPrintable(w.dialogs->Messages()[0]));
    // The tags read for the plan are the window's now.
    QVERIFY(w->FileGridModel().Tags() != nullptr);

    // The rock albums only, each whole in track order, named from the tags.
    const TDeviceRecord record = ReadDeviceRecord(fs.Path());
    // Three rock albums of three songs. The 4 MB mount has room for all of them, so the number
    // does not depend on the draw.
    QCOMPARE(int(record.Files.size()), 9);
    for (size_t at = 0; at < record.Files.size(); ++at) {
        const TRecordedFile &file = record.Files[at];
        QVERIFY2(file.Source.contains(QStringLiteral("/Рок ")), qPrintable(file.Source));
        // The order of the albums is random, but each takes three places in a row. For at = 4 the
        // track is 4 % 3 + 1 = 2, and the album's first song is at 4 - 1 = 3, whose folder must be
        // the same.
        const int track = static_cast<int>(at % 3) + 1;
        QVERIFY2(file.Source.endsWith(QStringLiteral("/%1.mp3").arg(track)),
                 qPrintable(file.Source));
        QCOMPARE(QFileInfo(file.Source).absolutePath(),
                 QFileInfo(record.Files[at - at % 3].Source).absolutePath());
        // The album number is the part after the last space of the folder, "4" for ".../Рок 4".
        // With at = 4 and that album the expected name is "05 Исполнитель 4 - Песня 2.mp3".
        const QString album = QFileInfo(file.Source).absolutePath().section(u' ', -1);
        QCOMPARE(file.Path, QStringLiteral("%1 Исполнитель %2 - Песня %3.mp3")
                                .arg(at + 1, 2, 10, QChar(u'0'))
                                .arg(album)
                                .arg(track));
    }
    QVERIFY(record.Playlist);
    QFile playlist(fs.Path() + u'/' + record.Playlist->Path);
    QVERIFY(playlist.open(QIODevice::ReadOnly));
    // The playlist has one #EXTINF line for each song, so the count must equal the number of
    // recorded files.
    QCOMPARE(QString::fromUtf8(playlist.readAll()).count(QStringLiteral("#EXTINF:")), 9);
}

// The window's refresh, with the seed it drew from the clock, against the command line's plan
// of the same device given that seed: both draw from the same settings.
void TestDeviceWindow::windowAndCommandLineRefreshAlike() {
    // Both mounts have the same size, because the plan fills the free space and would differ
    // between devices of unequal room. The window writes to the first one, while the twin stays
    // empty for the command line.
    TSmallTmpfs stick(QStringLiteral("1M"));
    TSmallTmpfs twin(QStringLiteral("1M"));
    REQUIRE_MOUNTED(stick);
    REQUIRE_MOUNTED(twin);
    const QString music = m_dir->FilePath(QStringLiteral("In"));
    QVERIFY(!MakeAlbums(music, 8).empty());
    TStoredSettings settings = DefaultStoredSettings(m_dir->Path());
    settings.DirIn = music;
    settings.Extensions = {QStringLiteral(".mp3"), QStringLiteral("<...>")};
    settings.CheckFreeSpace = true;
    settings.Selection.GenreContains = QStringLiteral("рок");
    settings.Layout.Naming = TDeviceNaming::ArtistTitle;
    const QString settingsFile = m_dir->FilePath(QStringLiteral("window/data.ini"));
    QVERIFY(MakeDir(m_dir->FilePath(QStringLiteral("window"))));
    // Both sides start from this one file: the window loads it and the command line gets a copy.
    // The copy is made before the window runs, so nothing the window does later gets into it.
    SaveStoredSettings(settingsFile, settings);
    // The command line's own copy, so that the window's history of written files is not its.
    const QString cliSettings = m_dir->FilePath(QStringLiteral("cli/data.ini"));
    QVERIFY(MakeDir(m_dir->FilePath(QStringLiteral("cli"))));
    QVERIFY(QFile::copy(settingsFile, cliSettings));

    m_volumes->Set({VolumeAt(stick.Path(), QStringLiteral("STICK"))});
    TTestWindow w;
    w->LoadSettings(settingsFile);
    w->findChild<TTagColumns *>(QStringLiteral("TagColumns"))
        ->SetCacheFile(m_dir->FilePath(QStringLiteral("tags.sqlite")));
    QVERIFY(ListedNow(w, 1));
    w->DevicePicker().Choose(1);
    w->BuildSourceTree();
    w.Find<QAbstractButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    // All 8 albums of 3 songs are listed, jazz included. The genre filter applies only when the
    // refresh draws.
    QCOMPARE(w->FileGridModel().List().Count(), 24);
    w.dialogs->ConfirmAnswers.enqueue(true);
    w->ButRefreshDeviceClick();
    QVERIFY(QTest::qWaitFor([&] { return w.dialogs->Messages().size() == 1; }, 60000));
    QVERIFY(w.WaitIdle());
    // Read once the window is idle and before anything else can draw, because the seed is worked
    // back from the state in which the refresh left the generator.
    const quint32 after = RandomSeed();
    const TDeviceRecord record = ReadDeviceRecord(stick.Path());
    QStringList written;
    for (const TRecordedFile &file : record.Files) {
        QVERIFY2(file.Source.contains(QStringLiteral("/Рок ")), qPrintable(file.Source));
        written << file.Source;
    }
    // Not every rock song fits.
    QVERIFY2(written.size() >= 3 && written.size() < 12, qPrintable(written.join(u'\n')));

    // The draw's order shuffles the twelve rock songs, one step of the generator for each but
    // one. The command line plans the same on an empty twin of the stick.
    const quint32 seed = SeedBefore(after, 11);
    const QString mountinfo = m_dir->FilePath(QStringLiteral("mountinfo"));
    // A mount table in the form of /proc/self/mountinfo. The fifth field is the mount point, here
    // the twin, and after the lone dash come the file system and the device, /dev/sdzz1.
    QVERIFY(WriteAll(mountinfo, "30 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 29 8:17 / " +
                                    QFile::encodeName(twin.Path()) +
                                    " rw,nosuid shared:12 - vfat /dev/sdzz1 rw\n"));
    // The folder has the device name from the table above, and the "1" marks that device as
    // removable. The two files must agree on the name, or the twin would not be found as a
    // removable device.
    QVERIFY(WriteAll(m_dir->FilePath(QStringLiteral("block/sdzz1/removable")), "1\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEDALIR_MOUNTINFO"), mountinfo);
    environment.insert(QStringLiteral("VEDALIR_SYS_BLOCK"),
                       m_dir->FilePath(QStringLiteral("block")));
    // The command line gets its own cache folder in the test's directory, so it neither uses nor
    // fills the cache of the user who runs the tests.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->FilePath(QStringLiteral("xdg")));
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(VEDALIR_CLI_PATH),
              {QStringLiteral("--settings"), cliSettings, QStringLiteral("--device"), twin.Path(),
               QStringLiteral("--plan"), QStringLiteral("--seed"), QString::number(seed),
               QStringLiteral("--quiet")});
    QVERIFY(cli.waitForFinished(120000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cli.exitCode() == 0, qPrintable(err));
    QStringList planned;
    for (const QString &line :
         QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // Only the lines of files to be written start with "+ ". Cutting these two characters
        // leaves the source path, the same value that written holds from the record.
        if (line.startsWith(QStringLiteral("+ ")))
            planned << line.mid(2);
    }
    // Compares the order as well as the songs, since both lists keep the order of the draw.
    QCOMPARE(planned, written);
    // The names come from the tags.
    QVERIFY2(record.Files.front().Path.contains(QStringLiteral(" - Песня ")),
             qPrintable(record.Files.front().Path));
}

// The stick is a plain folder and its device path is made up, so the eject is bound to fail. The
// text after the colon depends on the system and is not compared. The folder must still be there
// afterwards.
void TestDeviceWindow::ejectThatCannotBeDoneSaysWhy() {
    const QString stick = m_dir->FilePath(QStringLiteral("STICK"));
    QVERIFY(MakeDir(stick));
    m_volumes->Set({VolumeAt(stick, QStringLiteral("STICK"))});
    TTestWindow w;
    QVERIFY(ListedNow(w, 1));
    w->DevicePicker().Choose(1);
    w->ButEjectClick();
    QVERIFY(QTest::qWaitFor([&] { return !w.dialogs->Messages().isEmpty(); }, 60000));
    QVERIFY(w.WaitIdle());
    QVERIFY2(w.dialogs->Messages()[0].startsWith(QStringLiteral("Не удалось извлечь устройство: ")),
             qPrintable(w.dialogs->Messages()[0]));
    QVERIFY(QFileInfo(stick).isDir());
}

// Makes main() with an application object, which the widgets need. The class with Q_OBJECT is
// declared in a source file and not in a header, so its moc output has to be included here.
QTEST_MAIN(TestDeviceWindow)
#include "tst_devicewindow.moc"
