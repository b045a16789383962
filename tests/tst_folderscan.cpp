// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"
#include "app/tree/treefoldermarks.h"
#include "core/lists/folderscan.h"
#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "core/platform/pathcodec.h"
#include "tests/cancelduringprogress.h"
#include "tests/diskfixtures.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <sys/stat.h>

namespace {

// The names (paths relative to the source folder) in the full list, in list order.
QStringList ListedNames(TForm1 &form) {
    // A path outside the source folder keeps its full form, so a row that does not belong there
    // shows up as a mismatch when names are compared.
    const QString prefix = form.State().SourceDir + u'/';
    QStringList names;
    for (QString path : form.FileGridModel().List().Paths()) {
        if (path.startsWith(prefix))
            path.remove(0, prefix.size());
        names.append(path);
    }
    return names;
}

// Used on both sides of a comparison where the test is about which files are listed, not about
// their order.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// Replaces the whole list: the row count is set first so that each row exists before its cell in
// column 0 is written and no earlier row is left over.
void SetExtensionList(TForm1 &form, const QStringList &rows) {
    TStringGrid &list = form.ListExtModel();
    list.SetRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row)
        list.SetCell(0, row, rows[row]);
}

} // namespace

// Most tests follow one path: make files below Source(), open a window, call UseSource(), adjust
// marks or extensions, run Scan() and compare the model and the widgets with what the disk holds.
// The files have to be there before UseSource(), because it builds the tree from the folders on
// disk.
class TestFolderScan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every test function and around every data row, so
    // no row sees the files of another.
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() { m_dir.reset(); }

    void fileExtension_data();
    void fileExtension();
    void extensionRules_data();
    void extensionRules();
    void rowsHoldNumberPathAndSize();
    void placeholderRow_data();
    void placeholderRow();
    void marksDecideWhichFoldersGiveFiles();
    void folderWithoutNodeFollowsNearestAncestor();
    void linkToAnAncestorIsNotWalkedAgain();
    void onlyRegularFilesAreListed();
    void veryDeepTreeEnds();
    void batchTellsTheViewOnce();
    void nameOrderWithinAFolder_data();
    void nameOrderWithinAFolder();
    void threadGivesTheSameList();
    void scanCancelled();

private:
    // The source folder of the tests, with the window's tree built for it.
    QString Source(const QString &relative = QString()) const {
        // With no argument this is the source folder itself, without a trailing slash;
        // Source("sub/b.wav") is that folder plus "/sub/b.wav".
        return m_dir->FilePath(QStringLiteral("src")) +
               (relative.isEmpty() ? QString() : u'/' + relative);
    }
    // Clicks "Общий список" and waits until the window shows the scan's outcome.
    [[nodiscard]] bool Scan(TTestWindow &w) {
        // The click may return while the scan is still running, so the model and the labels must
        // not be read until WaitIdle() has returned true.
        w.Find<QPushButton>(QStringLiteral("ButList"))->click();
        return w.WaitIdle();
    }
    // SourceDir is set first because BuildSourceTree() takes no argument and works from the
    // window's state. Calling it again with another SourceDir moves the same window to another
    // folder.
    void UseSource(TTestWindow &w) {
        w->State().SourceDir = Source();
        w->BuildSourceTree();
    }
    TSelectableTree *Tree(TTestWindow &w) { return w.Find<TSelectableTree>(QStringLiteral("ST")); }
    // The root node is named by the full source path, which contains slashes itself, so levels are
    // separated by '*': "P*N" is looked up as the source path, then P, then N. The result is null
    // when the tree has no such node, which several tests check on purpose.
    TSelectableNode *Node(TTestWindow &w, const QString &relative) {
        return FindNodeByTreePath(Source() + (relative.isEmpty() ? QString() : u'*' + relative),
                                  u'*', Tree(w));
    }

    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestFolderScan::fileExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << QStringLiteral("song.mp3") << QStringLiteral(".mp3");
    // Only the part from the last dot counts, and its letter case is kept: the result is ".MP3",
    // not ".Tar.MP3" or ".mp3". Ignoring case is left to the comparison with the list.
    QTest::newRow("last dot counts") << QStringLiteral("song.Tar.MP3") << QStringLiteral(".MP3");
    QTest::newRow("none") << QStringLiteral("README") << QString();
    // A leading dot is treated like any other, so the whole name is the extension. That such files
    // stay out of a scan is a separate rule, covered in extensionRules.
    QTest::newRow("dot file") << QStringLiteral(".profile") << QStringLiteral(".profile");
    QTest::newRow("trailing dot") << QStringLiteral("song.") << QStringLiteral(".");
    // The last dot belongs to the folder "a.d"; the search must not go back past the separator, or
    // the result would be ".d/song".
    QTest::newRow("dot before the separator") << QStringLiteral("a.d/song") << QString();
}

void TestFolderScan::fileExtension() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(FileExtension(name).toString(), extension);
}

// Each row gives the extension list, whether the "all" button is chosen, the files made on disk
// and the names that must be listed.
void TestFolderScan::extensionRules_data() {
    QTest::addColumn<QStringList>("listRows");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("listed");

    const QStringList mixed{QStringLiteral("a.MP3"), QStringLiteral("b.mp3"),
                            QStringLiteral("c.txt")};
    const QStringList mp3{QStringLiteral(".mp3"), QStringLiteral("<...>")};
    QTest::newRow("from the list, letter case ignored")
        << mp3 << false << mixed << QStringList{QStringLiteral("a.MP3"), QStringLiteral("b.mp3")};
    QTest::newRow("all") << mp3 << true << mixed << mixed;
    QTest::newRow("several rows") << QStringList{QStringLiteral(".wav"), QStringLiteral(".mp3"),
                                                 QStringLiteral("<...>")}
                                  << false
                                  << QStringList{QStringLiteral("x.wav"), QStringLiteral("y.mp3"),
                                                 QStringLiteral("z.ogg")}
                                  << QStringList{QStringLiteral("x.wav"), QStringLiteral("y.mp3")};
    // README has the empty extension, which equals the empty second row, so it is matched like any
    // other entry.
    QTest::newRow("no extension while an empty row exists")
        << QStringList{QStringLiteral(".mp3"), QString(), QStringLiteral("<...>")} << false
        << QStringList{QStringLiteral("README"), QStringLiteral("a.mp3")}
        << QStringList{QStringLiteral("README"), QStringLiteral("a.mp3")};
    // The same two files without the empty row: README drops out, which also shows that the
    // "<...>" row does not count as an empty one.
    QTest::newRow("no extension without an empty row")
        << mp3 << false << QStringList{QStringLiteral("README"), QStringLiteral("a.mp3")}
        << QStringList{QStringLiteral("a.mp3")};
    // An extension is compared together with its dot, so "mp3" differs from the ".mp3" of a.mp3.
    // Nothing is listed, and the test takes its placeholder branch.
    QTest::newRow("an entry without its dot never matches")
        << QStringList{QStringLiteral("mp3"), QStringLiteral("<...>")} << false
        << QStringList{QStringLiteral("a.mp3")} << QStringList{};
    // Even with every extension accepted, .hidden.mp3 is left out because of its own name, while
    // x.mp3 is listed although its folder .h starts with a dot.
    QTest::newRow("dot files are left out, dot folders walked")
        << mp3 << true
        << QStringList{QStringLiteral(".hidden.mp3"), QStringLiteral(".h/x.mp3"),
                       QStringLiteral("s.d/song.Tar.MP3")}
        << QStringList{QStringLiteral(".h/x.mp3"), QStringLiteral("s.d/song.Tar.MP3")};
}

void TestFolderScan::extensionRules() {
    QFETCH(QStringList, listRows);
    QFETCH(bool, all);
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    for (const QString &file : files)
        QVERIFY(MakeFile(Source(file)));
    TTestWindow w;
    UseSource(w);
    SetExtensionList(*w.form, listRows);
    w.Find<QRadioButton>(all ? QStringLiteral("ExtAll") : QStringLiteral("ExtInList"))
        ->setChecked(true);
    QVERIFY(Scan(w));
    const TFileListModel &model = w->FileGridModel();
    // An empty result is shown as one row of text that stands for no file, so it is checked
    // through that text and the comparison of names below is skipped.
    if (listed.isEmpty()) {
        QCOMPARE(model.CellText(ColName, 0), QStringLiteral("Файлов не найдено"));
        QVERIFY(model.ShowsNoFilesFound());
        return;
    }
    QCOMPARE(Sorted(ListedNames(*w.form)), Sorted(listed));
    QCOMPARE(model.FileCount(), listed.size());
    // The number column counts from 1 in list order, whatever the files are called.
    for (int row = 0; row < listed.size(); ++row)
        QCOMPARE(model.CellText(ColNumber, row), QString::number(row + 1));
}

void TestFolderScan::rowsHoldNumberPathAndSize() {
    QVERIFY(MakeFile(Source(QStringLiteral("big.mp3")), 1'234'567));
    QVERIFY(MakeFile(Source(QStringLiteral("sub/empty.mp3")), 0));
    QVERIFY(MakeFile(Source(QStringLiteral("sub/small.mp3")), 4'999)); // shows 0,00
    TTestWindow w;
    UseSource(w);
    auto *pages = w.Find<QTabWidget>(QStringLiteral("PC"));
    // Starts on another page, so that the check for page 0 at the end proves that the scan
    // switched to it.
    pages->setCurrentIndex(2);
    QVERIFY(Scan(w));

    const TFileListModel &model = w->FileGridModel();
    QCOMPARE(model.rowCount(), 3);
    // Keyed by path, so the checks below do not depend on the order of the rows. One map holds the
    // shown text, the other the exact byte count.
    QMap<QString, QString> sizes;
    QMap<QString, qint64> bytes;
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(model.CellText(ColNumber, row), QString::number(row + 1));
        QVERIFY(QFileInfo::exists(model.CellText(ColName, row)));
        sizes.insert(model.CellText(ColName, row), model.CellText(ColSize, row));
        bytes.insert(model.List().Path(row), model.List().Bytes(row));
    }
    // A megabyte is 1,000,000 bytes here: 1,234,567 bytes are shown as FormatMB(1.234567).
    QCOMPARE(sizes.value(Source(QStringLiteral("big.mp3"))), FormatMB(1.234567));
    QCOMPARE(sizes.value(Source(QStringLiteral("sub/empty.mp3"))), FormatMB(0));
    QCOMPARE(sizes.value(Source(QStringLiteral("sub/small.mp3"))), FormatMB(0.004999));
    QCOMPARE(bytes.value(Source(QStringLiteral("big.mp3"))), 1'234'567);
    QCOMPARE(bytes.value(Source(QStringLiteral("sub/empty.mp3"))), 0);
    QCOMPARE(bytes.value(Source(QStringLiteral("sub/small.mp3"))), 4'999);
    // The total is the sum of the exact sizes, not of the rounded texts.
    QCOMPARE(model.TotalBytes(), 1'234'567 + 4'999);
    // 1,234,567 + 0 + 4,999 = 1,239,566 bytes. The sizes are chosen so that rounding tells: to two
    // decimals the total is 1,24, while the rounded rows 1,23, 0,00 and 0,00 would add up to 1,23.
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), FormatMB(1.239566));
    QCOMPARE(model.FileCount(), 3);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LFileCount"))->text(), QStringLiteral("Файлов: 3"));
    QVERIFY(w.Find<QPushButton>(QStringLiteral("ButTrelik"))->isEnabled());
    QCOMPARE(pages->currentIndex(), 0);
    // The view shows every row.
    QCOMPARE(w.Find<QTableView>(QStringLiteral("FileGrid"))->model()->rowCount(), 3);
}

void TestFolderScan::placeholderRow_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("sourceExists");
    QTest::newRow("empty source folder") << QStringList{} << true;
    // The test leaves the extension list as the window sets it up, so this row relies on that list
    // holding neither .txt nor .wav.
    QTest::newRow("every file filtered out")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.wav")} << true;
    // sourceExists is false and there are no files, so nothing creates the folder. The outcome
    // must be the same as for an empty one.
    QTest::newRow("missing source folder") << QStringList{} << false;
}

void TestFolderScan::placeholderRow() {
    QFETCH(QStringList, files);
    QFETCH(bool, sourceExists);
    // Needed for the row without files: with nothing to put into it, the folder would otherwise
    // not exist.
    if (sourceExists)
        QVERIFY(MakeDir(Source()));
    for (const QString &file : files)
        QVERIFY(MakeFile(Source(file)));
    // "other" lies beside the source folder, not in it, so this file can only appear in the first
    // scan.
    QVERIFY(MakeFile(m_dir->FilePath(QStringLiteral("other/x.mp3")), 2'000'000));

    TTestWindow w;
    // A first scan elsewhere enables "Создать список"; the empty one disables it again.
    w->State().SourceDir = m_dir->FilePath(QStringLiteral("other"));
    w->BuildSourceTree();
    QVERIFY(Scan(w));
    QVERIFY(w.Find<QPushButton>(QStringLiteral("ButTrelik"))->isEnabled());

    UseSource(w);
    QVERIFY(Scan(w));
    const TFileListModel &model = w->FileGridModel();
    // The view has one row while FileCount() is 0. Code that needs the number of files must ask
    // FileCount(), not rowCount().
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.CellText(ColNumber, 0), QString());
    QCOMPARE(model.CellText(ColName, 0), QStringLiteral("Файлов не найдено"));
    QCOMPARE(model.CellText(ColSize, 0), QStringLiteral("0"));
    QVERIFY(model.ShowsNoFilesFound());
    // The row stands for no file.
    QCOMPARE(model.FileCount(), 0);
    QCOMPARE(model.TotalBytes(), 0);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), FormatMB(0));
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LFileCount"))->text(), QStringLiteral("Файлов: 0"));
    QVERIFY(!w.Find<QPushButton>(QStringLiteral("ButTrelik"))->isEnabled());
}

// Covers folders with a node of their own and folders the tree has not loaded, which take the mark
// of a folder above them.
void TestFolderScan::marksDecideWhichFoldersGiveFiles() {
    for (const char *file : {"a.mp3", "P/p.mp3", "P/M/m.mp3", "P/M/deep/d.mp3", "P/N/n.mp3",
                             "P/N/deep/nd.mp3", "U/u.mp3", "U/deep/ud.mp3"})
        QVERIFY(MakeFile(Source(QString::fromLatin1(file))));
    TTestWindow w;
    UseSource(w);
    // P loaded and partly marked (N unmarked); U unmarked and never loaded.
    STExpanding(*Tree(w), Node(w, QStringLiteral("P")));
    // Unmarking N also changes its parent: P turns from marked to partly marked, as checked below.
    Node(w, QStringLiteral("P*N"))->SetSelectionState(TSelectionState::Unmarked);
    Node(w, QStringLiteral("U"))->SetSelectionState(TSelectionState::Unmarked);
    QCOMPARE(Node(w, QStringLiteral("P"))->SelectionState(), TSelectionState::PartlyMarked);
    // Shows that the tree cannot answer for U/deep itself, so leaving out ud.mp3 has to come from
    // the mark of U.
    QVERIFY(!Node(w, QStringLiteral("U*deep")));

    QVERIFY(Scan(w));
    // P is only partly marked but still gives its own p.mp3. Below it, M/deep follows the marked M
    // and N/deep follows the unmarked N.
    QCOMPARE(Sorted(ListedNames(*w.form)),
             Sorted({QStringLiteral("a.mp3"), QStringLiteral("P/p.mp3"),
                     QStringLiteral("P/M/m.mp3"), QStringLiteral("P/M/deep/d.mp3")}));

    // The whole tree unmarked lists nothing.
    Node(w, QString())->SetSelectionState(TSelectionState::Unmarked);
    QVERIFY(Scan(w));
    QCOMPARE(w->FileGridModel().CellText(ColName, 0), QStringLiteral("Файлов не найдено"));
    QCOMPARE(w->FileGridModel().FileCount(), 0);
}

// A folder without a node must be judged by its place in the tree, not by its name alone. F/.H/T
// has no node and neither has .H, so F decides and hidden.mp3 is listed; taking the mark of the
// like-named F/T would lose it.
void TestFolderScan::folderWithoutNodeFollowsNearestAncestor() {
    // F's hidden folder .H has a sub-folder T, like F's own (unmarked) sub-folder T.
    for (const char *file : {"F/.H/T/hidden.mp3", "F/T/own.mp3", "F/K/k.mp3"})
        QVERIFY(MakeFile(Source(QString::fromLatin1(file))));
    TTestWindow w;
    UseSource(w);
    STExpanding(*Tree(w), Node(w, QStringLiteral("F")));
    Node(w, QStringLiteral("F*T"))->SetSelectionState(TSelectionState::Unmarked);
    // The premise of the test: .H is on disk but has no node, even though F has been expanded.
    QVERIFY(!Node(w, QStringLiteral("F*.H")));

    QVERIFY(Scan(w));
    QCOMPARE(Sorted(ListedNames(*w.form)),
             Sorted({QStringLiteral("F/.H/T/hidden.mp3"), QStringLiteral("F/K/k.mp3")}));
}

// Following s/up would lead back to the source folder and list the same files again as s/up/a.mp3,
// s/up/s/f.mp3 and so on. The expected list holds each file once, under its direct path.
void TestFolderScan::linkToAnAncestorIsNotWalkedAgain() {
    QVERIFY(MakeFile(Source(QStringLiteral("a.mp3"))));
    QVERIFY(MakeFile(Source(QStringLiteral("s/f.mp3"))));
    QVERIFY(QFile::link(Source(), Source(QStringLiteral("s/up"))));
    TTestWindow w;
    UseSource(w);
    QVERIFY(Scan(w));
    QCOMPARE(Sorted(ListedNames(*w.form)),
             Sorted({QStringLiteral("a.mp3"), QStringLiteral("s/f.mp3")}));
}

void TestFolderScan::onlyRegularFilesAreListed() {
    QVERIFY(MakeFile(Source(QStringLiteral("a.mp3")), 10));
    {
        // A time of its own, so that the link's time is another.
        QFile file(Source(QStringLiteral("a.mp3")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000),
                                 QFileDevice::FileModificationTime));
    }
    QVERIFY(MakeFile(Source(QStringLiteral("песня.mp3")), 10));
    // The name ends in .mp3, so the extension rule would accept it; only the kind of the entry
    // keeps it out. The same goes for the dangling link below.
    QVERIFY(DiskFixtures::MakeFifo(Source(QStringLiteral("pipe.mp3"))));
    QVERIFY(
        QFile::link(Source(QStringLiteral("gone.mp3")), Source(QStringLiteral("dangling.mp3"))));
    // A link to a regular file is listed under its own name, unlike the one whose target is gone.
    QVERIFY(QFile::link(Source(QStringLiteral("a.mp3")), Source(QStringLiteral("link.mp3"))));
    // The byte 0xff never occurs in valid UTF-8, so this name survives only if FromNativeName()
    // and ToNativeName() keep such bytes in both directions. The stat() call below would otherwise
    // not find the file.
    const QByteArray badName("b\xff.mp3");
    QVERIFY(DiskFixtures::MakeRawNameFile(Source(), badName));
    // Runs however the function ends, also when a failed check returns early, and before cleanup()
    // drops the folder.
    const auto removeBadName =
        qScopeGuard([&] { DiskFixtures::RemoveRawNameFile(Source(), badName); });

    TTestWindow w;
    UseSource(w);
    QVERIFY(Scan(w)); // a FIFO that was opened would block here for ever
    QCOMPARE(Sorted(ListedNames(*w.form)),
             Sorted({QStringLiteral("a.mp3"), QStringLiteral("песня.mp3"),
                     QStringLiteral("link.mp3"), FromNativeName(badName)}));
    const TFileList &list = w->FileGridModel().List();
    for (int at = 0; at < list.Count(); ++at) {
        struct stat st {};
        // stat() follows links, so for link.mp3 it reports the kind and time of a.mp3, which is
        // what the list must hold.
        QCOMPARE(::stat(ToNativeName(list.Path(at)).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        // The time read with the size, of the file a link names.
        QCOMPARE(list.Store()->ModifiedNsOf(list.Id(at)),
                 qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
    }
    // ListedNames() gives one name per list position, so the index of "link.mp3" is also its
    // position in the list. The expected time is that of a.mp3: 1,000,000,000 seconds are 10^18
    // nanoseconds, which still fits in a qint64.
    QCOMPARE(list.Store()->ModifiedNsOf(list.Id(ListedNames(*w.form).indexOf(u"link.mp3"))),
             qint64(1'000'000'000) * 1'000'000'000);
}

void TestFolderScan::veryDeepTreeEnds() {
    const int depth = 3000;
    QVERIFY(MakeDir(Source()));
    // Set up before the chain is made, so that a chain that was only partly built is removed too.
    const auto removeChain = qScopeGuard([this] { DiskFixtures::RemoveDeepChain(Source()); });
    QVERIFY(DiskFixtures::MakeDeepChain(Source(), depth));
    TTestWindow w;
    UseSource(w);
    QVERIFY(Scan(w));
    // The chain holds one file of one byte per level, so the count and the total both equal the
    // depth. A walk that stopped early would give less.
    QCOMPARE(w->FileGridModel().FileCount(), depth);
    QCOMPARE(w->FileGridModel().TotalBytes(), depth);
    // Row 2999 is the last one. Sub-folders come before a folder's own files, so the end of the
    // list belongs to the top of the chain, not to its deepest folder.
    QVERIFY(w->FileGridModel().CellText(ColName, depth - 1).endsWith(QStringLiteral("/d/f.mp3")));
}

void TestFolderScan::batchTellsTheViewOnce() {
    TStringGrid grid(3, 1);
    // Checks the model's signals and indexes while the grid changes and reports a violation as a
    // failure of this test.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    view.setModel(&grid);
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);
    {
        // The batch lasts as long as this object: rows added in the block are announced together
        // when it is destroyed at the closing brace.
        const TStringGrid::TAppendBatch batch(grid);
        grid.SetCell(1, 1, QStringLiteral("first")); // a row the view knows already
        for (int row = 2; row <= 100; ++row) {
            grid.SetRowCount(row + 1);
            grid.SetCell(1, row, QString::number(row));
        }
        // 99 rows have been added by now and the view has been told of none.
        QCOMPARE(inserted.count(), 0);
    }
    QCOMPARE(inserted.count(), 1);
    // Row 0 of the grid has no row in the view: 101 grid rows give 100 view rows, and grid row 100
    // is found at index 99 below.
    QCOMPARE(view.model()->rowCount(), 100);
    QCOMPARE(grid.data(grid.index(99, 1)).toString(), QStringLiteral("100"));
    QCOMPARE(grid.data(grid.index(0, 1)).toString(), QStringLiteral("first"));

    // Any other change inside a batch tells the view of the rows added so far first.
    grid.BeginAppend();
    // Two rows are added, 101 to 103, and wait to be announced. DeleteRow() has to announce them
    // first, which brings the view to 102 rows, and then removes one, leaving 101.
    grid.SetRowCount(103);
    grid.DeleteRow(1);
    QCOMPARE(view.model()->rowCount(), 101);
    // The two rows are already known to the view, so ending the batch must not announce them a
    // second time.
    grid.EndAppend();
    QCOMPARE(grid.RowCount(), 102);
    QCOMPARE(view.model()->rowCount(), 101);
}

QTEST_MAIN(TestFolderScan)
void TestFolderScan::nameOrderWithinAFolder_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("order");
    // Letter case ignored, numbers by their value, letters by the locale's alphabet.
    QTest::newRow("Russian") << QStringLiteral("ru_RU")
                             << QStringList{QStringLiteral("Ёлка"), QStringLiteral("Яблоко"),
                                            QStringLiteral("apple"), QStringLiteral("Track 2"),
                                            QStringLiteral("track 10")};
    // The same five names as above with the Latin ones first. In both rows "Track 2" precedes
    // "track 10", although as plain text '1' sorts before '2'.
    QTest::newRow("English") << QStringLiteral("en_US")
                             << QStringList{QStringLiteral("apple"), QStringLiteral("Track 2"),
                                            QStringLiteral("track 10"), QStringLiteral("Ёлка"),
                                            QStringLiteral("Яблоко")};
}

void TestFolderScan::nameOrderWithinAFolder() {
    QFETCH(QString, locale);
    QFETCH(QStringList, order);
    const QLocale before;
    // Has to precede the window: both the tree and the scan are expected to sort by this locale.
    // The default is shared by the whole program, so the guard below puts it back even after a
    // failed check.
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    // Each name as a file and as a folder holding one file; the disk gives them in any order.
    for (const QString &name :
         {QStringLiteral("track 10"), QStringLiteral("Яблоко"), QStringLiteral("apple"),
          QStringLiteral("Ёлка"), QStringLiteral("Track 2")}) {
        QVERIFY(MakeFile(Source(name + QStringLiteral(".mp3"))));
        QVERIFY(MakeFile(Source(name + QStringLiteral("/in.mp3"))));
    }
    TTestWindow w;
    UseSource(w);

    // The tree: the sub-folders in that order.
    QStringList folders;
    // Goes through the first level only: the children of the root, from sibling to sibling.
    for (const TSelectableNode *node = Node(w, QString())->GetFirstChild(); node;
         node = node->GetNextSibling())
        folders << node->Text();
    QCOMPARE(folders, order);

    // The full list: depth first, a folder's sub-folders and then its files, each in order.
    QVERIFY(Scan(w));
    QStringList expected;
    // Two passes, because the files of all five sub-folders come first and only then the source
    // folder's own five files.
    for (const QString &name : order)
        expected << name + QStringLiteral("/in.mp3");
    for (const QString &name : order)
        expected << name + QStringLiteral(".mp3");
    QCOMPARE(ListedNames(*w.form), expected);
}

// Compares the list that the window builds in the background with one made by a direct call, row
// by row, so lost, repeated or swapped rows would show.
void TestFolderScan::threadGivesTheSameList() {
    // Enough files for the list to come in several batches, with marks that leave some out;
    // one folder holds more files than the sizes of one batch.
    for (int folder = 1; folder <= 30; ++folder) {
        // Sizes run from 0 to 6 bytes, so neighbouring files differ and a size attached to the
        // wrong row would be noticed.
        for (int file = 1; file <= (folder == 1 ? 600 : 200); ++file)
            QVERIFY(MakeFile(Source(QStringLiteral("F%1/sub/s%2.mp3").arg(folder).arg(file)),
                             file % 7));
        QVERIFY(MakeFile(Source(QStringLiteral("F%1/own.mp3").arg(folder)), folder));
        QVERIFY(MakeFile(Source(QStringLiteral("F%1/skip.txt").arg(folder))));
    }
    TTestWindow w;
    UseSource(w);
    STExpanding(*Tree(w), Node(w, QStringLiteral("F2")));
    Node(w, QStringLiteral("F2"))->SetSelectionState(TSelectionState::Unmarked);
    // Marking the sub-folder after its parent was unmarked leaves F2 partly marked, so F2 gives
    // its own.mp3 as well as the 200 files in sub.
    Node(w, QStringLiteral("F2*sub"))->SetSelectionState(TSelectionState::Marked);
    Node(w, QStringLiteral("F3"))->SetSelectionState(TSelectionState::Unmarked);
    QVERIFY(Scan(w));

    // The same scan on this thread, with the tree's own marks.
    TExtensionRules rules;
    // Takes the rows from the window's own list, so both scans filter by the same extensions and
    // skip.txt is left out of both.
    for (int row = 0; row < w->ListExtModel().RowCount(); ++row)
        rules.ListRows << w->ListExtModel().Cell(0, row);
    TFileListModel direct;
    direct.SetList(ScanSourceFolder(Source(), TTreeFolderMarks(*Tree(w)), rules));

    const TFileListModel &listed = w->FileGridModel();
    // F1 gives 600 + 1 files, F3 none and each of the other 28 folders 200 + 1: 601 + 28 * 201 =
    // 6229. The formula says the same: 6030 - 201 + 400.
    QCOMPARE(listed.FileCount(), 30 * 201 - 201 + 400); // all but F3 (F2 is partly marked)
    QCOMPARE(direct.FileCount(), listed.FileCount());
    QCOMPARE(listed.TotalBytes(), direct.TotalBytes());
    QCOMPARE(listed.rowCount(), direct.rowCount());
    for (int row = 0; row < direct.rowCount(); ++row) {
        for (int column = 0; column < 3; ++column)
            QCOMPARE(listed.CellText(column, row), direct.CellText(column, row));
        QCOMPARE(listed.List().Bytes(row), direct.List().Bytes(row));
        QCOMPARE(listed.List().Store()->ModifiedNsOf(listed.List().Id(row)),
                 direct.List().Store()->ModifiedNsOf(direct.List().Id(row)));
    }
}

// Makes 150 * 100 = 15,000 files and cancels at the first progress step. Neither the earlier list
// nor part of the new one may remain.
void TestFolderScan::scanCancelled() {
    // Files enough that a scan that went on after the cancel would list many of them.
    for (int folder = 1; folder <= 150; ++folder) {
        for (int file = 1; file <= 100; ++file)
            QVERIFY(MakeFile(Source(QStringLiteral("F%1/s%2.mp3").arg(folder).arg(file))));
    }
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    UseSource(w);
    // The list of an earlier scan, which the new one replaces.
    w->FileGridModel().SetList(MakeFileList({{Source(QStringLiteral("F1/s1.mp3")), 5'000'000}}));
    auto *draw = w.Find<QPushButton>(QStringLiteral("ButTrelik"));
    // Setting the list directly is not a scan, so the button is enabled by hand; the check at the
    // end then proves that the cancelled scan disabled it.
    draw->setEnabled(true);

    // The cancel comes at the scan's first step (its bar shows only that work goes on),
    // before the walk has gone far.
    TCancelDuringProgress cancel(w, [](const TJobProgress &p) { return p.Busy; });
    w.Find<QPushButton>(QStringLiteral("ButList"))->click();
    // The click has returned while the scan runs: it waits at that step for "Отменить", which
    // only the event loop can deliver.
    QVERIFY(w->Busy());
    QVERIFY(w.WaitIdle());

    // Makes sure that the scan ended through the cancel button. Without this the checks below
    // would not say why the list is empty.
    QVERIFY(cancel.Clicked());
    // A cancelled scan found nothing out, so nothing claims that the folder is empty: the list
    // is cleared to its empty row.
    const TFileListModel &model = w->FileGridModel();
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.CellText(ColName, 0).isEmpty());
    // Sets this row apart from the one in placeholderRow: there is one row here too, but without
    // the text that no files were found.
    QVERIFY(!model.ShowsNoFilesFound());
    QCOMPARE(model.FileCount(), 0);
    QCOMPARE(model.TotalBytes(), 0);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LFileCount"))->text(), QStringLiteral("Файлов: 0"));
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), FormatMB(0));
    QVERIFY(!draw->isEnabled());
    // Cancelling is the user's own choice, so it ends without a message, and the window is usable
    // again with its progress window hidden.
    QVERIFY(w.dialogs->Messages().isEmpty());
    QVERIFY(w->ProgressWindow().isHidden());
    QVERIFY(w->isEnabled());
}

#include "tst_folderscan.moc"
