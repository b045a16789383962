// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "app/tagcolumns.h"
#include "core/lists/draworder.h"
#include "core/lists/randomlist.h"
#include "core/settings/storedsettings.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/randomseeds.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// The window and the command line draw a converting run alike.
class TestConvertWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAndCommandLineDrawTheSameList_data();
    void windowAndCommandLineDrawTheSameList();
};

void TestConvertWindow::windowAndCommandLineDrawTheSameList_data() {
    QTest::addColumn<bool>("fill");
    QTest::newRow("the first that does not fit ends the draw") << false;
    QTest::newRow("fill") << true;
}

// FLAC files counted by their estimates and MP3 files by their sizes: the window's own draw,
// with the seed it drew from the clock, against the command line given that seed.
void TestConvertWindow::windowAndCommandLineDrawTheSameList() {
    QFETCH(bool, fill);
    const TTempCurrentDir current;
    const QString music = current.FilePath(QStringLiteral("In"));
    QVERIFY(QDir().mkpath(music));
    QVERIFY(QDir().mkpath(current.FilePath(QStringLiteral("Out"))));
    for (int i = 1; i <= 24; ++i) {
        TToneFile tone;
        tone.Format = i % 4 == 0 ? TToneFormat::Mp3 : TToneFormat::Flac;
        tone.Seconds = 2.0 + (i * 7 % 9) * 0.25;
        const QString name = QStringLiteral("%1.%2")
                                 .arg(i, 2, 10, QChar(u'0'))
                                 .arg(i % 4 == 0 ? QStringLiteral("mp3") : QStringLiteral("flac"));
        QVERIFY(MakeToneFile(music + u'/' + name, tone));
    }
    TStoredSettings settings = DefaultStoredSettings(current.Path());
    settings.DirIn = music;
    settings.Extensions = {QStringLiteral(".flac"), QStringLiteral(".mp3"),
                           QStringLiteral("<...>")};
    settings.NeedSize = QStringLiteral("1");
    settings.CheckFill = fill;
    settings.Convert.Rule.When = TConvertWhen::Lossless;
    const QString settingsFile = current.FilePath(QStringLiteral("convert.ini"));
    SaveStoredSettings(settingsFile, settings);

    TTestWindow w;
    w->LoadSettings(settingsFile);
    w->findChild<TTagColumns *>(QStringLiteral("TagColumns"))
        ->SetCacheFile(current.FilePath(QStringLiteral("tags.sqlite")));
    w->BuildSourceTree();
    w.Find<QAbstractButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    const TFileList fullList = w->FileGridModel().List();
    QCOMPARE(fullList.Count(), 24);
    w.Find<QAbstractButton>(QStringLiteral("ButTrelik"))->click();
    QVERIFY(w.WaitIdle());
    const quint32 after = RandomSeed();
    const QStringList drawn = w->CopyGridModel().List().Paths();
    // By their sizes the files would not have been more than a few.
    QVERIFY2(drawn.size() > 6, qPrintable(drawn.join(u'\n')));
    QVERIFY(w->CopyGridModel().List().TotalBytes() > 1'000'000);
    // The list's rows keep the files' sizes; its totals tell what they come to converted.
    const QString totals = w.Find<QLabel>(QStringLiteral("LFileCount"))->text();
    QVERIFY2(totals.startsWith(
                 QStringLiteral("Файлов: %1, после перекодирования около ").arg(drawn.size())),
             qPrintable(totals));

    // The draw's order shuffles the list, one step of the generator for each file but one.
    const quint32 seed = SeedBefore(after, fullList.Count() - 1);
    SetRandomSeed(seed);
    BuildDrawOrder(fullList, false, TRecentFiles());
    QCOMPARE(RandomSeed(), after);

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), current.FilePath(QStringLiteral("xdg")));
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(current.Path());
    cli.start(QStringLiteral(VEDALIR_CLI_PATH),
              {QStringLiteral("--settings"), settingsFile, QStringLiteral("--seed"),
               QString::number(seed), QStringLiteral("--dry-run")});
    QVERIFY(cli.waitForFinished(120000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cli.exitCode() == 0, qPrintable(err));
    const QStringList printed =
        QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(printed, drawn);
    QVERIFY2(err.contains(QStringLiteral("После перекодирования около ")), qPrintable(err));
}

QTEST_MAIN(TestConvertWindow)
#include "tst_convertwindow.moc"
