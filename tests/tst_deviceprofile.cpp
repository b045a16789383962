// SPDX-License-Identifier: GPL-3.0-or-later
// The profile of each device in the settings file: every field read back as written, in a
// section of its own that leaves the others as they were, and the refresh's settings made
// from it.
#include "core/devices/deviceprofile.h"
#include "core/devices/refresh.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"

#include <QDir>
#include <QTest>

#include <functional>

// Round-trips device profiles through the text of a settings file, then checks the destinations
// and run settings made from them. The tests of the stored form build a TProfile, through the
// writers or from literal bytes, and compare whole values, so a field lost on the way shows. The
// rows of the first test carry a function that changes one profile, and this declaration lets it
// travel through the QVariant behind QFETCH. The tests share nothing but the Uuid constant.
Q_DECLARE_METATYPE(std::function<void(TDeviceProfile &)>)

namespace {

const QString Uuid = QStringLiteral("1234-ABCD");

// A settings file as the program writes it, with a key of another program's among its own.
QByteArray SettingsFileBytes(const TStoredSettings &settings) {
    // Two calls start from this same text, so their results can differ only by what the settings
    // differ in, and the comment line and the key Other take part in the comparison.
    TProfile profile = TProfile::FromBytes("; kept as it is\n[Path]\nDirIn=/music\nOther=x\n");
    WriteStoredSettings(profile, settings);
    return profile.ToBytes();
}

} // namespace

class TestDeviceProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldReadsBack_data();
    void fieldReadsBack();
    void noSectionNoProfile();
    void malformedKeysGiveDefaults();
    void otherSectionsStayAsTheyAre();
    void subFolderOnTheDevice_data();
    void subFolderOnTheDevice();
    void refreshSettingsOfAProfile();
};

void TestDeviceProfile::fieldReadsBack_data() {
    using TChange = std::function<void(TDeviceProfile &)>;
    QTest::addColumn<TChange>("change");

    // An unchanged profile must still get a section of its own: a reader that found none would
    // return an empty optional, which equals no profile.
    QTest::newRow("defaults") << TChange([](TDeviceProfile &) {});
    QTest::newRow("sub-folder") << TChange(
        [](TDeviceProfile &p) { p.SubFolder = QStringLiteral("Музыка/В машину"); });
    QTest::newRow("fixed size") << TChange([](TDeviceProfile &p) {
        p.SizeRule = TDeviceSizeRule::Fixed;
        // The size is kept as text, so the decimal comma has to come back as typed.
        p.Size = QStringLiteral("4,7");
    });
    QTest::newRow("leave free") << TChange([](TDeviceProfile &p) {
        p.SizeRule = TDeviceSizeRule::LeaveFree;
        p.LeaveFreeMB = 250;
    });
    QTest::newRow("not numbered") << TChange([](TDeviceProfile &p) { p.Numbered = false; });
    QTest::newRow("no playlist") << TChange([](TDeviceProfile &p) { p.Playlist = false; });
    QTest::newRow("names") << TChange(
        [](TDeviceProfile &p) { p.Layout.Naming = TDeviceNaming::ArtistAlbum; });
    QTest::newRow("layout limits") << TChange([](TDeviceProfile &p) {
        // Three different numbers, so that a reader mixing up two of the keys is noticed.
        p.Layout.Layout.MaxFilesPerFolder = 255;
        p.Layout.Layout.MaxFolders = 99;
        p.Layout.Layout.MaxNameLength = 64;
    });
    QTest::newRow("conversion") << TChange([](TDeviceProfile &p) {
        p.Convert.Rule.Target = *ParseConvertTarget(QStringLiteral("mp3:v2"));
        QVERIFY(ParseConvertWhen(QStringLiteral("unsupported"), p.Convert.Rule));
        p.Convert.Rule.DevicePlays = {QStringLiteral("mp3"), QStringLiteral("aac")};
        p.Convert.CacheLimitMB = 100;
    });
}

void TestDeviceProfile::fieldReadsBack() {
    QFETCH(std::function<void(TDeviceProfile &)>, change);
    TDeviceProfile device;
    change(device);
    TProfile profile;
    WriteDeviceProfile(profile, Uuid, device);
    // Read from the text, as the next start reads the file.
    const TProfile read = TProfile::FromBytes(profile.ToBytes());
    QVERIFY(ReadDeviceProfile(read, Uuid) == device);
    // This reader is not told the uuid: it has to find the one section itself and take the key
    // from the section's name.
    const TDeviceProfiles all = ReadDeviceProfiles(read);
    QCOMPARE(all.size(), 1u);
    QCOMPARE(all.begin()->first, Uuid);
    QVERIFY(all.begin()->second == device);
    // Through the settings file's settings too.
    QVERIFY(ReadStoredSettings(read, QStringLiteral("/p")).Devices == all);
}

void TestDeviceProfile::noSectionNoProfile() {
    const TProfile profile = TProfile::FromBytes("[Device 5555-0000]\nSubFolder=a\n[Convert]\n");
    QVERIFY(!ReadDeviceProfile(profile, Uuid));
    QVERIFY(!ReadDeviceProfile(profile, QString()));
    // The same text does answer for the uuid it has a section for, so the refusals above come from
    // the uuid asked for and not from text that cannot be read.
    QVERIFY(ReadDeviceProfile(profile, QStringLiteral("5555-0000")));
}

void TestDeviceProfile::malformedKeysGiveDefaults() {
    // The section is there, so a profile must come back even though its values are of no use: a
    // path that climbs, an unknown word, numbers below zero.
    const TProfile profile = TProfile::FromBytes("[Device 1234-ABCD]\n"
                                                 "SubFolder=../../etc\n"
                                                 "SizeRule=huge\n"
                                                 "LeaveFreeMB=-5\n"
                                                 "Numbered=yes\n"
                                                 "MaxFolders=-1\n");
    const std::optional<TDeviceProfile> device = ReadDeviceProfile(profile, Uuid);
    QVERIFY(device);
    // A sub-folder that would leave the device is the root.
    QCOMPARE(device->SubFolder, QString());
    // Comparing with a fresh profile also covers the keys that the section leaves out.
    QVERIFY(*device == TDeviceProfile());
}

void TestDeviceProfile::otherSectionsStayAsTheyAre() {
    TStoredSettings settings;
    settings.DirOut = QStringLiteral("/media/u/STICK/Музыка");
    settings.CheckName = false;
    // No device chosen ever: no section of one, the file exactly as without them.
    const QByteArray without = SettingsFileBytes(settings);
    QVERIFY(!without.contains("[Device "));

    // With two devices: their sections follow, the others are as before, byte for byte.
    TDeviceProfile stick;
    stick.SubFolder = QStringLiteral("Музыка");
    TDeviceProfile card;
    card.SizeRule = TDeviceSizeRule::Fixed;
    settings.Devices = {{Uuid, stick}, {QStringLiteral("5555-0000"), card}};
    const QByteArray with = SettingsFileBytes(settings);
    // The prefix check holds both halves of the rule: the earlier text is unchanged and whatever
    // is new comes after it. On failure the whole text is printed.
    QVERIFY2(with.startsWith(without), with.constData());
    QCOMPARE(with.count("[Device "), 2);
    QVERIFY(ReadStoredSettings(TProfile::FromBytes(with), QStringLiteral("/p")).Devices ==
            settings.Devices);
}

void TestDeviceProfile::subFolderOnTheDevice_data() {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("onDevice");
    QTest::addColumn<QString>("subFolder");

    QTest::newRow("the root") << QStringLiteral("/media/u/STICK") << true << QString();
    QTest::newRow("the root with a slash")
        << QStringLiteral("/media/u/STICK/") << true << QString();
    QTest::newRow("below it") << QStringLiteral("/media/u/STICK/Музыка/Новое") << true
                              << QStringLiteral("Музыка/Новое");
    // STICK2 begins with the letters of STICK, so comparing the bare text would take it for the
    // device. The match has to end at a step of the path.
    QTest::newRow("a neighbour of a longer name")
        << QStringLiteral("/media/u/STICK2/Музыка") << false << QString();
    QTest::newRow("elsewhere") << QStringLiteral("/home/u/Out") << false << QString();
    // As text this begins with the root and a slash, yet it leads to /media/u/CARD, so the dots
    // must be resolved before the comparison.
    QTest::newRow("climbing out") << QStringLiteral("/media/u/STICK/../CARD") << false << QString();
}

void TestDeviceProfile::subFolderOnTheDevice() {
    QFETCH(QString, destination);
    QFETCH(bool, onDevice);
    QFETCH(QString, subFolder);
    const QString root = QStringLiteral("/media/u/STICK");
    const std::optional<QString> found = SubFolderOnDevice(root, destination);
    QCOMPARE(found.has_value(), onDevice);
    if (!found)
        return;
    QCOMPARE(*found, subFolder);
    TDeviceProfile device;
    device.SubFolder = *found;
    // The way back: root and sub-folder joined give the destination again. Cleaning drops the
    // closing slash of "/media/u/STICK/", which the joined path does not have.
    QCOMPARE(DeviceDestination(root, device), QDir::cleanPath(destination));
}

void TestDeviceProfile::refreshSettingsOfAProfile() {
    TDeviceProfile device;
    device.SubFolder = QStringLiteral("Музыка");
    device.SizeRule = TDeviceSizeRule::LeaveFree;
    device.LeaveFreeMB = 30;
    device.Numbered = false;
    device.Playlist = false;
    device.Layout.Naming = TDeviceNaming::ArtistTitle;
    device.Layout.Layout.MaxFilesPerFolder = 100;
    device.Convert.Rule.Target = *ParseConvertTarget(QStringLiteral("opus:96"));
    QVERIFY(ParseConvertWhen(QStringLiteral("lossless"), device.Convert.Rule));
    const TDeviceRunSettings settings = DeviceRunSettingsOf(device, QStringLiteral("/m/s"));
    QCOMPARE(settings.Root, QStringLiteral("/m/s"));
    QCOMPARE(settings.SubFolder, QStringLiteral("Музыка"));
    // A megabyte is a million bytes here: 30 gives 30,000,000, not 30 * 1,048,576 = 31,457,280.
    QCOMPARE(settings.KeepFreeBytes, qint64(30'000'000));
    QVERIFY(!settings.FixedSize);
    QVERIFY(!settings.Numbered);
    QVERIFY(!settings.Playlist);
    QVERIFY(settings.Layout == device.Layout);
    QVERIFY(settings.Convert.Rule == device.Convert.Rule);

    // LeaveFreeMB is still 30 from above. Under the fixed rule it must not count, hence the 0
    // expected for KeepFreeBytes below.
    device.SizeRule = TDeviceSizeRule::Fixed;
    device.Size = QStringLiteral("700");
    const TDeviceRunSettings fixed = DeviceRunSettingsOf(device, QStringLiteral("/m/s"));
    QVERIFY(fixed.FixedSize);
    QCOMPARE(fixed.KeepFreeBytes, qint64(0));
    QCOMPARE(fixed.Draw.LimitText, QStringLiteral("700"));
}

// Runs the slots without a GUI application. The moc output is included after it because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestDeviceProfile)
#include "tst_deviceprofile.moc"
