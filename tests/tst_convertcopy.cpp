// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/writer.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/filelists.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Calls the copy in process and compares the result it returns with what lies in the output and
// cache folders. A test makes its sources under music with Tone(), wraps them with ListOf() and
// picks the rule through Options(). The progress function steers the run: true lets it go on,
// false cancels it. The cache lies in the test's own folder, so two runs within a test share
// converted files while separate tests do not.
const TProgressFunction GoOn = [](const QString &, const QString &, qint32, qint32, qint32) {
    return true;
};

} // namespace

class TestConvertCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_dir.reset(); }

    void convertsWhatTheRuleNamesAndCopiesTheRest();
    void secondRunConvertsNothingAgain();
    void unreadableFileIsSkippedWithItsReason();
    void cancelLeavesNothingBehind();

private:
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    // Gives the path of the new file, or an empty string on failure: QVERIFY cannot be used in a
    // function that returns a value, so callers check for the empty string. The name doubles as
    // the title tag, which lets a test follow it into the converted file.
    QString Tone(const QString &name, TToneFormat format, double seconds = 1.0) {
        TToneFile tone;
        tone.Format = format;
        tone.Seconds = seconds;
        tone.Tags = {{QStringLiteral("title"), name}};
        return MakeToneFile(Path(QStringLiteral("music/") + name), tone)
                   ? Path(QStringLiteral("music/") + name)
                   : QString();
    }
    // No target format is set, so the tests expect the default one, Opus. With two workers,
    // conversions may overlap.
    TCopyOptions Options(TConvertWhen when) const {
        TCopyOptions options;
        options.Convert.Rule.When = when;
        options.Convert.CacheFolder = Path(QStringLiteral("cache"));
        options.Convert.Workers = 2;
        return options;
    }
    // Sizes are read from disk at this moment, so each file must be fully written and closed
    // before the call; a missing one would count as 0 bytes.
    TFileList ListOf(const QStringList &paths) const {
        std::vector<TTestFile> files;
        for (const QString &path : paths)
            files.emplace_back(path, QFileInfo(path).size());
        return MakeFileList(files);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConvertCopy::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("music")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    // An empty second target, so that a repeated run has to write each file again and cannot meet
    // those of the first.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out2")));
}

void TestConvertCopy::convertsWhatTheRuleNamesAndCopiesTheRest() {
    const QStringList sources = {Tone(QStringLiteral("a.flac"), TToneFormat::Flac),
                                 Tone(QStringLiteral("b.wav"), TToneFormat::Wav),
                                 Tone(QStringLiteral("c.mp3"), TToneFormat::Mp3)};
    // An empty string here means that a tone file could not be made.
    QVERIFY(!sources.contains(QString()));
    const QString notes = Path(QStringLiteral("music/notes.txt"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a sound");
    // Closing flushes the text to disk before ListOf() asks for the size.
    file.close();

    QStringList words;
    const TCopyRunResult result = CopyListedFiles(
        ListOf(sources + QStringList{notes}), Path(QStringLiteral("out")), false, GoOn,
        Options(TConvertWhen::Lossless), [&words](const QString &text, bool) { words << text; });
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.Failed, 0);
    // Copied counts converted files and plain copies alike: two of each here.
    QCOMPARE(result.Copied, 4);
    // Written names the sources, not the new files, and keeps the order of the list although two
    // workers convert.
    QCOMPARE(result.Written, sources + QStringList{notes});
    QCOMPARE(EntriesOf(Path(QStringLiteral("out"))),
             QStringList({QStringLiteral("a.opus"), QStringLiteral("b.opus"),
                          QStringLiteral("c.mp3"), QStringLiteral("notes.txt")}));
    // The lossy file and the text go as they are.
    QCOMPARE(ReadAll(Path(QStringLiteral("out/c.mp3"))), ReadAll(sources[2]));
    QCOMPARE(ReadAll(Path(QStringLiteral("out/notes.txt"))), QByteArray("not a sound"));
    const TDecodedFile decoded = DecodeFile(Path(QStringLiteral("out/a.opus")));
    QCOMPARE(decoded.Codec, QStringLiteral("opus"));
    QVERIFY(qAbs(decoded.DurationMs - 1000) <= 50);
    // The title still says a.flac inside a.opus, which shows that the tags came over from the
    // source.
    QCOMPARE(decoded.Tags.value(QStringLiteral("title")), QStringLiteral("a.flac"));
    QVERIFY(!words.isEmpty());
    // The phrase means "files converted: ".
    QVERIFY(!words.filter(QStringLiteral("перекодировано файлов: ")).isEmpty());
}

void TestConvertCopy::secondRunConvertsNothingAgain() {
    const QStringList sources = {Tone(QStringLiteral("a.flac"), TToneFormat::Flac),
                                 Tone(QStringLiteral("b.flac"), TToneFormat::Flac),
                                 Tone(QStringLiteral("c.wav"), TToneFormat::Wav)};
    QVERIFY(!sources.contains(QString()));
    const TCopyRunResult first = CopyListedFiles(ListOf(sources), Path(QStringLiteral("out")),
                                                 false, GoOn, Options(TConvertWhen::Always));
    QCOMPARE(first.Copied, 3);
    const QString cache = Path(QStringLiteral("cache"));
    // Birth times tell a reused cache file from one deleted and made again under the same name.
    // The map keeps its keys sorted, so they can be compared with a listing by name.
    QMap<QString, QDateTime> made;
    for (const QString &name : EntriesOf(cache))
        made.insert(name, QFileInfo(cache + u'/' + name).birthTime());
    QCOMPARE(made.size(), 3);

    // The options are built anew, so what links the two runs is the cache folder on disk.
    const TCopyRunResult second = CopyListedFiles(ListOf(sources), Path(QStringLiteral("out2")),
                                                  false, GoOn, Options(TConvertWhen::Always));
    QCOMPARE(second.Copied, 3);
    // The same cache files, none made anew.
    QCOMPARE(EntriesOf(cache), made.keys());
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        QCOMPARE(QFileInfo(cache + u'/' + it.key()).birthTime(), it.value());
    for (const QString &name : EntriesOf(Path(QStringLiteral("out"))))
        QCOMPARE(ReadAll(Path(QStringLiteral("out2/") + name)),
                 ReadAll(Path(QStringLiteral("out/") + name)));
}

// The broken file stands first in the list, so the good one is reached only if the run goes on
// after a failure.
void TestConvertCopy::unreadableFileIsSkippedWithItsReason() {
    const QString good = Tone(QStringLiteral("good.flac"), TToneFormat::Flac);
    QVERIFY(!good.isEmpty());
    const QString broken = Path(QStringLiteral("music/broken.flac"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Equal bytes cannot begin with the FLAC marker "fLaC", so the file opens but does not decode.
    file.write(QByteArray(3000, '\x11'));
    file.close();
    const TCopyRunResult result =
        CopyListedFiles(ListOf({broken, good}), Path(QStringLiteral("out")), false, GoOn,
                        Options(TConvertWhen::Always));
    QCOMPARE(result.Copied, 1);
    QCOMPARE(result.Failed, 1);
    QCOMPARE(result.FailureLines.size(), 1);
    QVERIFY(result.FailureLines[0].startsWith(broken + QStringLiteral(": ")));
    // The 2 stands for the colon and space: with a path of 30 characters the line needs at least
    // 33, so some reason must follow.
    QVERIFY(result.FailureLines[0].size() > broken.size() + 2);
    QCOMPARE(EntriesOf(Path(QStringLiteral("out"))), QStringList{QStringLiteral("good.opus")});
    QVERIFY(CopyClosingMessage(result).contains(broken));
}

void TestConvertCopy::cancelLeavesNothingBehind() {
    QStringList sources;
    // Eight seconds each, against one second elsewhere, to keep the conversion busy when the
    // cancel arrives.
    for (int i = 0; i < 4; ++i)
        sources << Tone(QStringLiteral("t%1.flac").arg(i), TToneFormat::Flac, 8.0);
    QVERIFY(!sources.contains(QString()));
    // The cancel comes while the first file is still being converted.
    int steps = 0;
    // The first call makes steps 1 and goes on; the second makes it 2, and 2 < 2 is false, which
    // cancels.
    const TCopyRunResult result = CopyListedFiles(
        ListOf(sources), Path(QStringLiteral("out")), false,
        [&steps](const QString &, const QString &, qint32, qint32, qint32) { return ++steps < 2; },
        Options(TConvertWhen::Always));
    QVERIFY(result.Cancelled);
    // The target must stay empty, while the cache may keep finished conversions; below, just names
    // with a leading dot, those of temporary files, are refused.
    QCOMPARE(EntriesOf(Path(QStringLiteral("out"))), QStringList());
    // The conversions that ran were stopped, and their temporary files went.
    for (const QString &name : EntriesOf(Path(QStringLiteral("cache"))))
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestConvertCopy)
#include "tst_convertcopy.moc"
