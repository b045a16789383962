// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/direnum.h"
#include "core/platform/pathcodec.h"
#include "tests/diskfixtures.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Records a walk as the logical paths of the files, relative to the start folder, and
// checks that every EnterFolder has its LeaveFolder.
class TRecordingVisitor : public TFolderVisitor {
public:
    QStringList Files;
    int MaxOpenDescriptors = 0;
    // Once false it stays false, so a LeaveFolder too many is still noticed after later calls have
    // evened out the count.
    bool Balanced = true;

    // The start folder gets no call of its own: a file directly in it is expected as "a.mp3", with
    // no folder before it.
    void EnterFolder(const TDirEntry &folder) override { m_folders.append(folder.Name()); }
    void LeaveFolder() override {
        if (m_folders.isEmpty())
            Balanced = false;
        else
            m_folders.removeLast();
    }
    void VisitFile(const TDirEntry &file) override {
        // Joins a copy of the open folder names with the file's name, so that m_folders stays as
        // it is for the next entry: with "s1" and "s2" open, "c.mp3" becomes "s1/s2/c.mp3". A
        // missed or extra call therefore shows up as a wrong path.
        QStringList parts = m_folders;
        parts.append(file.Name());
        Files.append(parts.join(u'/'));
        if (CountDescriptors)
            MaxOpenDescriptors = std::max(MaxOpenDescriptors, OpenDescriptors());
    }
    // Both halves are needed: Balanced catches a leave without an enter, and the empty stack
    // catches an enter without a leave.
    bool Done() const { return Balanced && m_folders.isEmpty(); }

    // Off by default, because counting lists a folder again for each visited file. It has to be
    // set before the walk starts.
    bool CountDescriptors = false;
    static int OpenDescriptors() {
        return static_cast<int>(
            QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
    }

private:
    QStringList m_folders;
};

// Takes the list by value, so the caller's order is kept. Duplicates stay in, so a file visited
// twice still fails a comparison.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// The target comes first and does not have to exist, which the dangling link relies on.
bool Link(const QString &target, const QString &linkPath) {
    return QFile::link(target, linkPath);
}

} // namespace

class TestDirEnum : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and for a data-driven one before each row, so
    // no tree is carried over to the next.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    // Destroying the QTemporaryDir deletes the tree. Scope guards in a test body have run by then,
    // so they can still use m_dir.
    void cleanup() { m_dir.reset(); }

    void readerReportsFoldersAndRegularFilesOnly();
    void walkListsEachFolderBeforeTheNextEntry();
    void walkListsEachRealFolderOnce();
    void walkStaysWithinTheOpenFolderLimit_data();
    void walkStaysWithinTheOpenFolderLimit();
    void walkEndsOnAVeryDeepTree();

private:
    QString Path(const QString &relative) const { return m_dir->filePath(relative); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDirEnum::readerReportsFoldersAndRegularFilesOnly() {
    QVERIFY(MakeFile(Path(QStringLiteral("a.mp3")), 1234));
    QVERIFY(MakeFile(Path(QStringLiteral(".cfg")), 5));
    QVERIFY(MakeFile(Path(QStringLiteral("песня.mp3")), 3));
    QVERIFY(MakeFile(Path(QStringLiteral("big.bin")), 5'000'000'000LL)); // sparse, beyond 32 bits
    QVERIFY(MakeDir(Path(QStringLiteral("sub"))));
    QVERIFY(MakeDir(Path(QStringLiteral(".hid"))));
    QVERIFY(Link(Path(QStringLiteral("a.mp3")), Path(QStringLiteral("link.mp3"))));
    QVERIFY(Link(Path(QStringLiteral("sub")), Path(QStringLiteral("linkdir"))));
    // Neither this link, whose target does not exist, nor the pipe below is in the expected map:
    // the reader has to leave both out.
    QVERIFY(Link(Path(QStringLiteral("gone")), Path(QStringLiteral("dangling"))));
    QVERIFY(DiskFixtures::MakeFifo(Path(QStringLiteral("pipe"))));
    const QByteArray badName("bad\xff\xfe.mp3");
    QVERIFY(DiskFixtures::MakeRawNameFile(m_dir->path(), badName));
    // The temporary folder cannot remove a name it cannot spell.
    const auto removeBadName =
        qScopeGuard([&] { DiskFixtures::RemoveRawNameFile(m_dir->path(), badName); });

    struct Seen {
        quint32 attributes;
        qint64 size;
        bool operator==(const Seen &) const = default;
    };
    QMap<QString, Seen> seen;
    TDirReader reader(m_dir->path());
    QVERIFY(reader.IsOpen());
    TDirEntry entry;
    // The same entry is filled again on each pass, so its values are copied into the map before
    // the next call.
    while (reader.Next(entry))
        seen.insert(entry.Name(), {entry.Attributes(), entry.Size()});

    // Names with a leading dot have 2 added to their attributes: 34 against 32 for files, 18
    // against 16 for folders. Links carry the values of their target, so "link.mp3" has the 1234
    // bytes of "a.mp3". Folders have size 0.
    const QMap<QString, Seen> expected{
        {QStringLiteral("a.mp3"), {32, 1234}},
        {QStringLiteral(".cfg"), {34, 5}},
        {QStringLiteral("песня.mp3"), {32, 3}},
        {QStringLiteral("big.bin"), {32, 5'000'000'000LL}},
        {QStringLiteral("sub"), {16, 0}},
        {QStringLiteral(".hid"), {18, 0}},
        {QStringLiteral("link.mp3"), {32, 1234}},
        {QStringLiteral("linkdir"), {16, 0}},
        // A name that is not UTF-8 is reported too, by a text that gives its bytes back.
        {FromNativeName(badName), {32, 0}},
    };
    // Comparing the names first makes the loop below sound: value() would give a
    // default-constructed Seen for a missing name.
    QCOMPARE(Sorted(seen.keys()), Sorted(expected.keys()));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QCOMPARE(seen.value(it.key()).attributes, it.value().attributes);
        QCOMPARE(seen.value(it.key()).size, it.value().size);
    }

    // A sub-folder opens relative to its open parent and is another folder.
    TDirReader again(m_dir->path());
    // The disk decides the order of entries, so this reads on until entry holds "sub". The empty
    // body is intended: the condition does the work, and entry is used right after it.
    while (again.Next(entry) && entry.Name() != QStringLiteral("sub")) {
    }
    TDirReader sub(again, entry);
    QVERIFY(sub.IsOpen());
    QVERIFY(!(sub.Id() == again.Id()));
    // "sub" has nothing in it, so the first read already reports the end.
    QVERIFY(!sub.Next(entry));
}

void TestDirEnum::walkListsEachFolderBeforeTheNextEntry() {
    // The order of visits is left open. What is checked is that each file comes while exactly its
    // own folders are open, as its recorded path is built from them.
    for (const char *file : {"a.mp3", "s1/b.mp3", "s1/s2/c.mp3", "s1/.h/d.mp3", "s3/e.mp3"})
        QVERIFY(MakeFile(Path(QString::fromLatin1(file))));
    // An empty folder adds no path, but its enter and leave must still pair up for Done() to hold.
    QVERIFY(MakeDir(Path(QStringLiteral("empty"))));
    QVERIFY(DiskFixtures::MakeFifo(Path(QStringLiteral("s1/pipe"))));

    TRecordingVisitor visitor;
    QVERIFY(WalkFolderTree(m_dir->path(), visitor));
    QVERIFY(visitor.Done());
    QCOMPARE(
        Sorted(visitor.Files),
        Sorted({QStringLiteral("a.mp3"), QStringLiteral("s1/b.mp3"), QStringLiteral("s1/s2/c.mp3"),
                QStringLiteral("s1/.h/d.mp3"), QStringLiteral("s3/e.mp3")}));

    // A start folder that does not exist makes the walk return false. The visitor can be used
    // again here because nothing is read from it afterwards.
    QVERIFY(!WalkFolderTree(Path(QStringLiteral("missing")), visitor));
}

void TestDirEnum::walkListsEachRealFolderOnce() {
    QVERIFY(MakeFile(Path(QStringLiteral("a.mp3"))));
    QVERIFY(MakeFile(Path(QStringLiteral("s/f.mp3"))));
    QVERIFY(MakeFile(Path(QStringLiteral("x/g.mp3"))));
    QVERIFY(Link(m_dir->path(), Path(QStringLiteral("s/up")))); // to the start folder
    // Following this link again and again would give "s/self/f.mp3", "s/self/self/f.mp3" and so
    // on. Any such path makes the comparison below fail.
    QVERIFY(Link(Path(QStringLiteral("s")), Path(QStringLiteral("s/self"))));
    QVERIFY(Link(Path(QStringLiteral("x")), Path(QStringLiteral("s/side")))); // no loop

    TRecordingVisitor visitor;
    QVERIFY(WalkFolderTree(m_dir->path(), visitor));
    QVERIFY(visitor.Done());
    // "x" is listed once, under whichever of its two names the disk gives first.
    QStringList files = visitor.Files;
    // Brings both possible outcomes to the same text. Had "x" been walked under both names,
    // "x/g.mp3" would be in the list twice and the comparison would fail.
    files.replaceInStrings(QStringLiteral("s/side/"), QStringLiteral("x/"));
    QCOMPARE(Sorted(files), Sorted({QStringLiteral("a.mp3"), QStringLiteral("s/f.mp3"),
                                    QStringLiteral("x/g.mp3")}));
}

void TestDirEnum::walkStaysWithinTheOpenFolderLimit_data() {
    QTest::addColumn<int>("limit");
    // Far fewer than the twelve levels, so the limit is reached long before the bottom of the
    // tree.
    QTest::newRow("two open folders") << 2;
    QTest::newRow("three open folders") << 3;
    QTest::newRow("more than the depth") << 64;
}

void TestDirEnum::walkStaysWithinTheOpenFolderLimit() {
    QFETCH(int, limit);
    // Twelve levels, each with files and a sub-folder on both sides of the way down; the
    // levels from 6 on are reached through a link to the folder "real" outside the walked
    // tree, whose ".." leads elsewhere.
    QStringList expected;
    // The logical path of the current level, empty or ending in "/": "" at depth 0, "d0/" at depth
    // 1, "d0/d1/d2/d3/" at depth 4.
    QString level;
    const QString top = QStringLiteral("top/");
    const QString linkLevel = QStringLiteral("d0/d1/d2/d3/d4/link/");
    QVERIFY(MakeDir(Path(QStringLiteral("real"))));
    for (int depth = 0; depth < 12; ++depth) {
        for (const QString &name : {QStringLiteral("a%1.mp3"), QStringLiteral("z%1.mp3"),
                                    QStringLiteral("side%1/s.mp3")}) {
            const QString relative = level + name.arg(depth);
            // Files behind the link are created in "real" but expected under their logical path:
            // at depth 6, "d0/d1/d2/d3/d4/link/d5/a6.mp3" is made as "real/d5/a6.mp3".
            const QString onDisk = relative.startsWith(linkLevel)
                                       ? QStringLiteral("real/") + relative.mid(linkLevel.size())
                                       : top + relative;
            QVERIFY(MakeFile(Path(onDisk)));
            expected.append(relative);
        }
        if (depth == 4) {
            QVERIFY(MakeDir(Path(top + level + QStringLiteral("d4"))));
            // The final "/" is cut off because the link is created under the name "link" itself.
            // "real" is still empty at this point and is filled from depth 5 on.
            QVERIFY(Link(Path(QStringLiteral("real")), Path(top + linkLevel.chopped(1))));
            level = linkLevel;
        } else {
            level += QStringLiteral("d%1/").arg(depth);
        }
    }

    TRecordingVisitor visitor;
    visitor.CountDescriptors = true;
    const int before = TRecordingVisitor::OpenDescriptors();
    QVERIFY(WalkFolderTree(Path(top), visitor, limit));
    QVERIFY(visitor.Done());
    // Twelve levels with three files each make 36 paths, and none may be lost or repeated when the
    // limit is small.
    QCOMPARE(Sorted(visitor.Files), Sorted(expected));
    QVERIFY2(visitor.MaxOpenDescriptors <= before + limit,
             qPrintable(QStringLiteral("%1 open").arg(visitor.MaxOpenDescriptors - before)));
}

void TestDirEnum::walkEndsOnAVeryDeepTree() {
    // Far deeper than a path can be long (3,000 levels of "d/" are 6,000 characters).
    const int depth = 3000;
    QVERIFY(MakeDir(Path(QStringLiteral("deep"))));
    // Set before the chain is built, so that a chain left half made by a failing QVERIFY is
    // removed too.
    const auto removeChain =
        qScopeGuard([this] { DiskFixtures::RemoveDeepChain(Path(QStringLiteral("deep"))); });
    QVERIFY(DiskFixtures::MakeDeepChain(Path(QStringLiteral("deep")), depth));
    TRecordingVisitor visitor;
    const int before = TRecordingVisitor::OpenDescriptors();
    QVERIFY(WalkFolderTree(Path(QStringLiteral("deep")), visitor, 16));
    const int after = TRecordingVisitor::OpenDescriptors();
    QVERIFY(visitor.Done());
    QCOMPARE(visitor.Files.size(), depth);
    // A path has one "/" for each folder entered, so 3000 of them put the last visited file below
    // 3000 nested folders.
    QCOMPARE(visitor.Files.constLast().count(u'/'), depth); // the deepest file
    QCOMPARE(after, before);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDirEnum)
#include "tst_direnum.moc"
