// SPDX-License-Identifier: GPL-3.0-or-later
// The folder scan over a list of left-out folders, with no window.
#include "core/lists/foldermarks.h"
#include "core/lists/folderscan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks ScanSourceFolder against lists of left-out folders, using real files on disk. Qt Test
// runs leftOutFolders once for each row of leftOutFolders_data. Each run builds the same seven
// files in its own temporary directory, turns the row's folders into absolute paths, scans, and
// compares what was found as paths relative to the source. Both lists are sorted before the
// comparison, so list order is not checked here.
class TestFolderMarks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leftOutFolders_data();
    void leftOutFolders();
};

void TestFolderMarks::leftOutFolders_data() {
    QTest::addColumn<QStringList>("excluded"); // relative to the source, or absolute
    QTest::addColumn<QStringList>("listed");
    const QStringList all{QStringLiteral("1.mp3"),     QStringLiteral("A/2.mp3"),
                          QStringLiteral("A/X/3.mp3"), QStringLiteral("A/X/Z/4.mp3"),
                          QStringLiteral("B/5.mp3"),   QStringLiteral("B/.h/6.mp3"),
                          QStringLiteral("AB/7.mp3")};
    QTest::newRow("none") << QStringList{} << all;
    // AB/7.mp3 must stay although AB begins with the same letter: A has to match a whole folder
    // name, not the start of a path.
    QTest::newRow("a folder with everything below it")
        << QStringList{QStringLiteral("A")}
        << QStringList{QStringLiteral("1.mp3"), QStringLiteral("B/5.mp3"),
                       QStringLiteral("B/.h/6.mp3"), QStringLiteral("AB/7.mp3")};
    QTest::newRow("a deep folder keeps its ancestors")
        << QStringList{QStringLiteral("A/X")}
        << QStringList{QStringLiteral("1.mp3"), QStringLiteral("A/2.mp3"),
                       QStringLiteral("B/5.mp3"), QStringLiteral("B/.h/6.mp3"),
                       QStringLiteral("AB/7.mp3")};
    QTest::newRow("below a left-out folder, whichever comes first")
        << QStringList{QStringLiteral("A/X/Z"), QStringLiteral("A")}
        << QStringList{QStringLiteral("1.mp3"), QStringLiteral("B/5.mp3"),
                       QStringLiteral("B/.h/6.mp3"), QStringLiteral("AB/7.mp3")};
    QTest::newRow("a hidden folder can be left out")
        << QStringList{QStringLiteral("B/.h")}
        << QStringList{QStringLiteral("1.mp3"),     QStringLiteral("A/2.mp3"),
                       QStringLiteral("A/X/3.mp3"), QStringLiteral("A/X/Z/4.mp3"),
                       QStringLiteral("B/5.mp3"),   QStringLiteral("AB/7.mp3")};
    // An absolute path is handed to the marks unchanged. It has an A at its end, yet the source's
    // own A must still be listed.
    QTest::newRow("outside the source") << QStringList{QStringLiteral("/elsewhere/A")} << all;
    // As the window writes it when every folder is unmarked: nothing is listed there either.
    QTest::newRow("the source itself leaves out everything")
        << QStringList{QStringLiteral("")} << QStringList{};
}

void TestFolderMarks::leftOutFolders() {
    QFETCH(QStringList, excluded);
    QFETCH(QStringList, listed);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    for (const QString &file :
         {QStringLiteral("1.mp3"), QStringLiteral("A/2.mp3"), QStringLiteral("A/X/3.mp3"),
          QStringLiteral("A/X/Z/4.mp3"), QStringLiteral("B/5.mp3"), QStringLiteral("B/.h/6.mp3"),
          QStringLiteral("AB/7.mp3")}) {
        const QString path = source + u'/' + file;
        // Opening a QFile for writing creates the file but not its missing folders, so the folders
        // come first.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList folders;
    for (const QString &folder : excluded)
        folders << (folder.startsWith(u'/') ? folder : source + u'/' + folder);

    TExtensionRules rules;
    // The seven files all end in .mp3, so a file missing from the result was dropped by the folder
    // marks and not by its extension.
    rules.ListRows << QStringLiteral(".mp3");
    const TFileList list =
        ScanSourceFolder(source, TExclusionListMarks(RootCaption(source), folders), rules);
    QStringList found;
    for (const QString &path : list.Paths())
        found << QDir(source).relativeFilePath(path);
    found.sort();
    listed.sort();
    QCOMPARE(found, listed);
}

QTEST_GUILESS_MAIN(TestFolderMarks)
#include "tst_foldermarks.moc"
