// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/errors.h"
#include "core/settings/runhistory.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A text with one UTF-16 unit that is no part of a valid pair.
QString WithUnit(const QString &before, char16_t unit, const QString &after) {
    // QChar takes the unit as it is, without asking for its other half, so half a pair can stand
    // alone in the middle or at either end.
    return before + QChar(unit) + after;
}

} // namespace

// Each test drives the history functions in memory, through files in a folder of its own, or both.
// A history is a list of runs, oldest first, and a run is a list of paths. Parsing bytes tells
// damage (no value) from an empty history, while reading a file gives an empty history for both.
class TestRunHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees a history
    // recorded by another.
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() { m_dir.reset(); }

    void historyLivesBesideTheSettingsFile();
    void pathsReadBackExactly_data();
    void pathsReadBackExactly();
    void writtenText();
    void damagedHistoryReadsAsEmpty_data();
    void damagedHistoryReadsAsEmpty();
    void recordKeepsTheLastRuns();
    void recordLeavesOutBlanksAndRepeats();
    void recordReplacesADamagedHistory();
    void recordNeverLosesAFileItCannotRead();
    void recordOnAFullDiskKeepsTheEarlierHistory();

private:
    // Valid only between init() and cleanup(), since m_dir is null outside them.
    QString HistoryFile() const { return m_dir->FilePath(QStringLiteral("vedalir-history.txt")); }

    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestRunHistory::historyLivesBesideTheSettingsFile() {
    QCOMPARE(RunHistoryFilePath(QStringLiteral("/home/u/data.ini")),
             QStringLiteral("/home/u/vedalir-history.txt"));
    // In the root folder the result must not get a doubled slash.
    QCOMPARE(RunHistoryFilePath(QStringLiteral("/data.ini")),
             QStringLiteral("/vedalir-history.txt"));
}

void TestRunHistory::pathsReadBackExactly_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("plain and Cyrillic")
        << QStringList{QStringLiteral("/music/a.mp3"), QStringLiteral("/музыка/Песня №1.mp3")};
    // These hold a real backslash followed by a letter. Unless the writer doubles the backslash,
    // the reader would turn the text \n into a line break.
    QTest::newRow("backslashes and escapes as text")
        << QStringList{QStringLiteral("/m/a\\b.mp3"), QStringLiteral("/m/\\n\\r\\u0041\\"),
                       QStringLiteral("/m/\\\\")};
    // A line end closes a path in the file, so one inside a name has to be escaped or the path
    // would split in two.
    QTest::newRow("line breaks in names") << QStringList{
        QStringLiteral("/m/two\nlines.mp3"), QStringLiteral("/m/cr\r.mp3"), QStringLiteral("\n")};
    // The count before the paths decides what a line is, so a path may look like a header or a run
    // line. The last one also shows that spaces at the ends are kept.
    QTest::newRow("lines that look like the format's own") << QStringList{
        QStringLiteral("run 3"), QStringLiteral("vedalir-history 1"), QStringLiteral(" run 1 ")};
    QTest::newRow("a pair outside the basic plane") << QStringList{QStringLiteral("/m/🎵.mp3")};
    // UTF-8 has no form for half a pair, and a plain conversion would replace it and lose the
    // name. The last row puts a real backslash and u right after such a unit.
    QTest::newRow("lone surrogates")
        << QStringList{WithUnit(QStringLiteral("/m/"), 0xDC80, QStringLiteral(".mp3")),
                       WithUnit(QStringLiteral("/m/"), 0xD800, QString()),
                       WithUnit(QString(), 0xDFFF, QStringLiteral("\\u"))};
}

void TestRunHistory::pathsReadBackExactly() {
    QFETCH(QStringList, paths);
    // The second run shows that the reader stops after the counted paths and finds the next run
    // line.
    const TRunHistory history{paths, {QStringLiteral("/other.mp3")}};
    const std::optional<TRunHistory> back = RunHistoryFromBytes(RunHistoryToBytes(history));
    QVERIFY(back);
    QVERIFY(*back == history);

    // No file exists yet, so the recorded run is the only one. The rows hold no blank or repeated
    // paths, which RecordRun would drop.
    RecordRun(HistoryFile(), paths);
    QVERIFY(ReadRunHistory(HistoryFile()) == TRunHistory{paths});
}

void TestRunHistory::writtenText() {
    const TRunHistory history{
        {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b\\c\nd.mp3")},
        {WithUnit(QStringLiteral("/m/"), 0xDC80, QString())},
        {},
    };
    // The literals are escaped once more for C++: in the file the second path reads /m/b\\c\nd.mp3
    // on one line. An empty run is still written here as a zero count; leaving such runs out is up
    // to RecordRun.
    QCOMPARE(RunHistoryToBytes(history), QByteArray("vedalir-history 1\n"
                                                    "run 2\n"
                                                    "/m/a.mp3\n"
                                                    "/m/b\\\\c\\nd.mp3\n"
                                                    "run 1\n"
                                                    "/m/\\uDC80\n"
                                                    "run 0\n"));
    QVERIFY(RunHistoryToBytes({}) == "vedalir-history 1\n");
}

void TestRunHistory::damagedHistoryReadsAsEmpty_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("an empty file") << QByteArray();
    QTest::newRow("another file") << QByteArray("[Path]\nDirIn=/m\n");
    QTest::newRow("a later version") << QByteArray("vedalir-history 2\nrun 1\n/m/a\n");
    // Both counted paths are there, so only the missing last line end shows that the second may be
    // incomplete.
    QTest::newRow("cut off in a path") << QByteArray("vedalir-history 1\nrun 2\n/m/a\n/m/b");
    QTest::newRow("fewer paths than counted")
        << QByteArray("vedalir-history 1\nrun 3\n/m/a\n/m/b\n");
    QTest::newRow("no count") << QByteArray("vedalir-history 1\nrun \n");
    QTest::newRow("a signed count") << QByteArray("vedalir-history 1\nrun +1\n/m/a\n");
    // The number does not fit in 32 bits and must be refused, not wrapped to a smaller count.
    QTest::newRow("a huge count") << QByteArray("vedalir-history 1\nrun 99999999999999\n/m/a\n");
    QTest::newRow("a path where a run begins")
        << QByteArray("vedalir-history 1\nrun 1\n/m/a\n/m/b\n");
    QTest::newRow("an unknown escape") << QByteArray("vedalir-history 1\nrun 1\n/m/\\t\n");
    QTest::newRow("a backslash at the end") << QByteArray("vedalir-history 1\nrun 1\n/m/\\\n");
    QTest::newRow("a short unit") << QByteArray("vedalir-history 1\nrun 1\n/m/\\uDC8\n");
    // This would be a plain A, which needs no escape; only surrogates may be written this way.
    QTest::newRow("a unit that is no surrogate")
        << QByteArray("vedalir-history 1\nrun 1\n/m/\\u0041\n");
    // A lenient number parser could take +D80 as a valid four-character number.
    QTest::newRow("a unit with a sign") << QByteArray("vedalir-history 1\nrun 1\n/m/\\u+D80\n");
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("vedalir-history 1\nrun 1\n/m/\xff\xfe.mp3\n");
    QTest::newRow("CR LF line ends") << QByteArray("vedalir-history 1\r\nrun 1\r\n/m/a\r\n");
}

void TestRunHistory::damagedHistoryReadsAsEmpty() {
    QFETCH(QByteArray, content);
    QVERIFY(!RunHistoryFromBytes(content));
    QVERIFY(WriteAll(HistoryFile(), content));
    QVERIFY(ReadRunHistory(HistoryFile()).empty());
    // A missing file and a folder in its place read as empty too.
    QVERIFY(ReadRunHistory(m_dir->FilePath(QStringLiteral("none.txt"))).empty());
    QVERIFY(ReadRunHistory(m_dir->Path()).empty());
}

void TestRunHistory::recordKeepsTheLastRuns() {
    for (int run = 1; run <= MaxHistoryRuns + 6; ++run)
        RecordRun(HistoryFile(), {QStringLiteral("/m/%1.mp3").arg(run)});
    const TRunHistory history = ReadRunHistory(HistoryFile());
    QCOMPARE(static_cast<int>(history.size()), MaxHistoryRuns);
    // With a limit of 99, 105 runs are recorded and the first six drop out, leaving 7 to 105.
    QCOMPARE(history.front(), QStringList{QStringLiteral("/m/7.mp3")});
    QCOMPARE(history.back(), QStringList{QStringLiteral("/m/105.mp3")});
    // No temporary file stays behind.
    QCOMPARE(QDir(m_dir->Path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("vedalir-history.txt")});
}

void TestRunHistory::recordLeavesOutBlanksAndRepeats() {
    RecordRun(HistoryFile(), {QString(), QString()});
    QVERIFY(!QFile::exists(HistoryFile())); // a run of nothing is no run
    // The first of each repeated path keeps its place, and case counts: b, blank, a, b, B becomes
    // b, a, B.
    RecordRun(HistoryFile(), {QStringLiteral("/m/b"), QString(), QStringLiteral("/m/a"),
                              QStringLiteral("/m/b"), QStringLiteral("/m/B")});
    QVERIFY(
        ReadRunHistory(HistoryFile()) ==
        (TRunHistory{{QStringLiteral("/m/b"), QStringLiteral("/m/a"), QStringLiteral("/m/B")}}));
}

void TestRunHistory::recordReplacesADamagedHistory() {
    // Five paths are promised and one follows, so nothing of the old text may survive beside the
    // new run.
    QVERIFY(WriteAll(HistoryFile(), "vedalir-history 1\nrun 5\n/m/a\n"));
    RecordRun(HistoryFile(), {QStringLiteral("/m/new")});
    QVERIFY(ReadRunHistory(HistoryFile()) == TRunHistory{{QStringLiteral("/m/new")}});
}

void TestRunHistory::recordNeverLosesAFileItCannotRead() {
    // A folder in the history's place cannot be read as a file, and is not written over.
    QVERIFY(QDir().mkpath(HistoryFile()));
    QVERIFY(WriteAll(HistoryFile() + QStringLiteral("/inside"), "kept"));
    QVERIFY_THROWS_EXCEPTION(EWriteError, RecordRun(HistoryFile(), {QStringLiteral("/m/a")}));
    QCOMPARE(ReadAll(HistoryFile() + QStringLiteral("/inside")), QByteArray("kept"));
}

void TestRunHistory::recordOnAFullDiskKeepsTheEarlierHistory() {
    TSmallTmpfs disk(QStringLiteral("64k"));
    REQUIRE_MOUNTED(disk);
    const QString file = disk.FilePath(QStringLiteral("vedalir-history.txt"));
    RecordRun(file, {QStringLiteral("/m/first.mp3")});
    const QByteArray before = ReadAll(file);
    // Filled only after the first run is stored, so that the earlier history exists in full.
    QVERIFY(disk.Fill(QStringLiteral("filler")));
    QStringList many;
    // Each path takes at least 50 bytes plus a line end, so the new text exceeds 100,000 bytes and
    // could not fit on the 64k disk even without the filler.
    for (int i = 0; i < 2000; ++i)
        many << QStringLiteral("/music/a rather long folder name/song number %1.mp3").arg(i);
    try {
        RecordRun(file, many);
        QFAIL("the full disk was not reported");
    } catch (const EWriteError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + file);
    }
    QCOMPARE(ReadAll(file), before);
    // A partly written temporary file would show up here as a third entry.
    QCOMPARE(disk.Entries(), (QStringList{QStringLiteral("filler"), file.section(u'/', -1)}));
}

QTEST_MAIN(TestRunHistory)
#include "tst_runhistory.moc"
