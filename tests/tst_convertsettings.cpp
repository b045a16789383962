// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/conversiongroup.h"
#include "app/filelistmodel.h"
#include "core/convert/convertsettings.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSpinBox>
#include <QTest>

// Checks the conversion settings in three layers: written to a profile and read back, set through
// the window's controls and saved to a file, and applied to a real copy started from the window.
// The profile tests compare whole TConvertSettings values, which must be a known metatype to
// travel from the data rows to QFETCH. All tests share one temporary current folder, and the cache
// location is redirected into it before the first test and put back after the last, so the file
// names used by the tests must not clash.
Q_DECLARE_METATYPE(TConvertSettings)

class TestConvertSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void roundTripThroughTheFile_data();
    void roundTripThroughTheFile();
    void malformedValuesGiveDefaults();
    void fileWithoutConversionStaysAsItWas();
    void windowKeepsTheRuleInTheSettingsFile();
    void windowConvertsWhileCopying();

private:
    std::unique_ptr<TTempCurrentDir> m_cwd;
    // The cache of converted files lies in the test's folder, never the user's.
    QByteArray m_cacheHome;
};

void TestConvertSettings::initTestCase() {
    m_cwd = std::make_unique<TTempCurrentDir>();
    // The old value has to be taken before it is overwritten, as cleanupTestCase() puts it back.
    m_cacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", m_cwd->FilePath(QStringLiteral("cache")).toUtf8());
}

void TestConvertSettings::cleanupTestCase() {
    // A null array means the variable was not set at all, while an empty one means it was set to
    // nothing; the two are restored differently.
    if (m_cacheHome.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", m_cacheHome);
    m_cwd.reset();
}

// The rows cover each kind of rule that carries data of its own: a bit rate threshold, a list of
// playable formats and a cache limit, including the limit 0.
void TestConvertSettings::roundTripThroughTheFile_data() {
    QTest::addColumn<TConvertSettings>("settings");
    TConvertSettings lossless;
    lossless.Rule.When = TConvertWhen::Lossless;
    TConvertSettings above;
    above.Rule.Target = DefaultConvertTarget(TConvertFormat::Mp3);
    above.Rule.When = TConvertWhen::AboveBitRate;
    above.Rule.AboveKbps = 320;
    above.CacheLimitMB = 0;
    TConvertSettings device;
    device.Rule.Target = {TConvertFormat::Aac, 256};
    device.Rule.When = TConvertWhen::Unsupported;
    device.Rule.DevicePlays = {QStringLiteral("mp3"), QStringLiteral("aac"), QStringLiteral("wma")};
    device.CacheLimitMB = 200;
    TConvertSettings nothingPlays = device;
    // An empty list has to come back empty and not be taken for a missing value that calls for a
    // default list.
    nothingPlays.Rule.DevicePlays.clear();
    QTest::newRow("lossless into Opus") << lossless;
    QTest::newRow("above 320 into MP3 V2, no cache") << above;
    QTest::newRow("what the device does not play into AAC 256") << device;
    QTest::newRow("a device that plays nothing") << nothingPlays;
}

void TestConvertSettings::roundTripThroughTheFile() {
    QFETCH(TConvertSettings, settings);
    TProfile written;
    WriteConvertSettings(written, settings);
    // Going through the bytes, not the same profile object, makes the text form itself carry the
    // values.
    QCOMPARE(ReadConvertSettings(TProfile::FromBytes(written.ToBytes())), settings);
    // As a part of all the settings, too.
    TStoredSettings all = DefaultStoredSettings(m_cwd->Path());
    all.Convert = settings;
    TProfile whole;
    WriteStoredSettings(whole, all);
    QCOMPARE(ReadStoredSettings(TProfile::FromBytes(whole.ToBytes()), m_cwd->Path()).Convert,
             settings);
}

void TestConvertSettings::malformedValuesGiveDefaults() {
    // Three keys are wrong in three ways: a target that is not accepted, an unknown word and a
    // negative number. Each has to fall back, as the result is compared with a default-constructed
    // value as a whole.
    const TProfile profile =
        TProfile::FromBytes("[Convert]\r\nTarget=flac:5\r\nWhen=sometimes\r\nCacheLimitMB=-4\r\n");
    QCOMPARE(ReadConvertSettings(profile), TConvertSettings());
}

void TestConvertSettings::fileWithoutConversionStaysAsItWas() {
    const QByteArray content = "[Path]\r\nDirIn=/music\r\n";
    TProfile profile = TProfile::FromBytes(content);
    // Default settings written to a profile without a Convert section add no keys to it, so files
    // of users who never convert do not grow.
    WriteConvertSettings(profile, TConvertSettings());
    QVERIFY(profile.Keys(QStringLiteral("Convert")).isEmpty());
}

void TestConvertSettings::windowKeepsTheRuleInTheSettingsFile() {
    TTestWindow w;
    TConversionGroup *group = ConversionGroupOf(*w.form);
    QVERIFY(group);
    QCOMPARE(group->Settings(), TConvertSettings());
    auto *when = w.Find<QComboBox>(QStringLiteral("ComboConvertWhen"));
    auto *format = w.Find<QComboBox>(QStringLiteral("ComboConvertFormat"));
    auto *quality = w.Find<QSpinBox>(QStringLiteral("SpinConvertQuality"));
    QVERIFY(when && format && quality);
    // While nothing is to be converted the format cannot be chosen; picking a rule in the first
    // box unlocks it.
    QVERIFY(!format->isEnabled());
    when->setCurrentIndex(1);
    QVERIFY(format->isEnabled());
    format->setCurrentIndex(2); // AAC, at its own default
    // Choosing a format sets the quality to that format's default, so the order matters: 160 set
    // before the format would be replaced by 192.
    QCOMPARE(quality->value(), 192);
    quality->setValue(160);

    const QString file = m_cwd->FilePath(QStringLiteral("convert.ini"));
    w->SaveSettings(file);
    // A second window starts from defaults, so what it shows after loading can only come from the
    // file.
    TTestWindow other;
    other->LoadSettings(file);
    const TConvertSettings read = ConversionGroupOf(*other.form)->Settings();
    QCOMPARE(read.Rule.When, TConvertWhen::Lossless);
    QCOMPARE(read.Rule.Target, (TConvertTarget{TConvertFormat::Aac, 160}));

    // "Восстановить умолчания" converts nothing again.
    other.dialogs->ConfirmAnswers.enqueue(true);
    // The reset asks for confirmation, so the answer has to be queued before the click.
    other.Find<QAbstractButton>(QStringLiteral("ButResetDefault"))->click();
    QCOMPARE(ConversionGroupOf(*other.form)->Settings(), TConvertSettings());
}

void TestConvertSettings::windowConvertsWhileCopying() {
    QVERIFY(QDir().mkpath(m_cwd->FilePath(QStringLiteral("music"))));
    QVERIFY(QDir().mkpath(m_cwd->FilePath(QStringLiteral("copies"))));
    const QString source = m_cwd->FilePath(QStringLiteral("music/song.wav"));
    QVERIFY(MakeToneFile(source, TToneFile{TToneFormat::Wav, 1.0, {}, {}}));

    TTestWindow w;
    TConvertSettings settings;
    settings.Rule.When = TConvertWhen::Lossless;
    ConversionGroupOf(*w.form)->SetSettings(settings);
    w->CopyGridModel().SetList(MakeFileList({{source, QFileInfo(source).size()}}));
    w->State().TargetDir = m_cwd->FilePath(QStringLiteral("copies"));
    // With this box off the copy keeps the source's name without a number in front, which is why
    // song.opus is expected below.
    w.Find<QAbstractButton>(QStringLiteral("CheckName"))->setProperty("checked", false);
    // The list was put into the model directly, without a draw, and click() does nothing on a
    // disabled button.
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->setEnabled(true);
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
    // The copying goes on after the click returns, so the folder and the messages are looked at
    // only once the window is idle.
    QVERIFY(w.WaitIdle());
    QCOMPARE(QDir(m_cwd->FilePath(QStringLiteral("copies"))).entryList(QDir::Files),
             QStringList{QStringLiteral("song.opus")});
    QCOMPARE(w.dialogs->Messages().size(), 1);
    QVERIFY(w.dialogs->Messages().constFirst().startsWith(QStringLiteral("Готово")));
}

// These tests create widgets, which need a full QApplication.
QTEST_MAIN(TestConvertSettings)
#include "tst_convertsettings.moc"
