// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/convertcache.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Checks the cache of converted files: what counts as the same conversion, what is evicted first,
// and what remains after a cancel, a failure or a killed run. Each test makes FLAC tones in a
// "music" folder and lets a TConvertCache fill a separate folder beside it, so the cache folder
// can be listed on its own. Several cache objects are opened on one folder in turn, which shows
// that the state lives on disk and not in the object. Most conversions share this one target, so
// that a miss comes from the source alone.
const TConvertTarget Opus = DefaultConvertTarget(TConvertFormat::Opus);

} // namespace

// Qt Test runs the private slots, with init and cleanup around each one, so every test begins with
// an empty cache.
class TestConvertCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_dir.reset(); }

    void secondRunTakesEveryFileFromTheCache();
    void changedSourceOrTargetIsConvertedAnew();
    void leastRecentlyUsedGoFirst();
    void cancelAndFailureLeaveNothing();
    void openRemovesWhatAKilledRunLeft();
    void defaultFolderFollowsXdgCacheHome();

private:
    // Makes a tone and returns its path, or an empty string on failure, which callers must check.
    // A repeated name means the same path, which the test of a changed source uses to write a.flac
    // again with another length.
    QString Source(const QString &name, double seconds = 1.0) {
        const QString path = m_dir->filePath(QStringLiteral("music/") + name);
        TToneFile tone;
        tone.Seconds = seconds;
        tone.Tags = {{QStringLiteral("title"), name}};
        return MakeToneFile(path, tone) ? path : QString();
    }
    // Not created by init: a test either opens a cache on it or makes it by hand.
    QString CacheFolder() const { return m_dir->filePath(QStringLiteral("cache/converted")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Only the folder for the sources is made here. A failed check in init makes Qt Test skip the test
// itself.
void TestConvertCache::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("music")));
}

void TestConvertCache::secondRunTakesEveryFileFromTheCache() {
    const QStringList sources = {Source(QStringLiteral("a.flac")),
                                 Source(QStringLiteral("b.flac"))};
    // Source returns an empty string on failure, so one search covers the whole list.
    QVERIFY(!sources.contains(QString()));
    TConvertCache cache(CacheFolder());
    QVERIFY(cache.Open());
    QStringList paths;
    for (const QString &source : sources) {
        // Find only looks: it gives an empty path for a file not converted yet and does not
        // convert it.
        QVERIFY(cache.Find(source, Opus).isEmpty());
        const TCachedConversion first = cache.Convert(source, Opus);
        QVERIFY2(first.Outcome == TConvertResult::Converted, qPrintable(first.Reason));
        QVERIFY(!first.FromCache);
        QVERIFY(first.Path.endsWith(QStringLiteral(".opus")));
        QCOMPARE(QFileInfo(first.Path).size(), first.Bytes);
        paths << first.Path;
    }
    QCOMPARE(cache.TotalBytes(), QFileInfo(paths[0]).size() + QFileInfo(paths[1]).size());

    // A later run, through another cache object as a new process has it.
    TConvertCache again(CacheFolder());
    QVERIFY(again.Open());
    for (int i = 0; i < sources.size(); ++i) {
        // Were the file written anew under the same name, its birth time would change, which the
        // path and size alone would not show.
        const QDateTime made = QFileInfo(paths[i]).birthTime();
        const TCachedConversion second = again.Convert(sources[i], Opus);
        QCOMPARE(second.Outcome, TConvertResult::Converted);
        QVERIFY(second.FromCache);
        QCOMPARE(second.Path, paths[i]);
        QCOMPARE(second.Bytes, QFileInfo(paths[i]).size());
        QCOMPARE(QFileInfo(paths[i]).birthTime(), made);
        QCOMPARE(again.Find(sources[i], Opus), paths[i]);
    }
    // The second run added nothing: one entry for each source.
    QCOMPARE(EntriesOf(CacheFolder()).size(), 2);
}

void TestConvertCache::changedSourceOrTargetIsConvertedAnew() {
    const QString source = Source(QStringLiteral("a.flac"));
    QVERIFY(!source.isEmpty());
    TConvertCache cache(CacheFolder());
    QVERIFY(cache.Open());
    const QString first = cache.Convert(source, Opus).Path;
    QVERIFY(!first.isEmpty());

    // Another target.
    const TCachedConversion aac = cache.Convert(source, DefaultConvertTarget(TConvertFormat::Aac));
    QVERIFY(!aac.FromCache);
    QVERIFY(aac.Path.endsWith(QStringLiteral(".m4a")));
    // The quality is part of what identifies an entry, not just the format. Both files end in
    // .opus, so their names must differ in something else.
    const TCachedConversion lower = cache.Convert(source, TConvertTarget{TConvertFormat::Opus, 96});
    QVERIFY(!lower.FromCache);
    QVERIFY(lower.Path != first);

    // The same file under another path.
    const QString copy = m_dir->filePath(QStringLiteral("music/copy.flac"));
    QVERIFY(QFile::copy(source, copy));
    // Equal content is not enough for a hit, as the path counts too.
    QVERIFY(!cache.Convert(copy, Opus).FromCache);

    // The source written anew: another modification time and size.
    QFile::remove(source);
    QVERIFY(!Source(QStringLiteral("a.flac"), 1.5).isEmpty());
    const TCachedConversion changed = cache.Convert(source, Opus);
    QVERIFY(!changed.FromCache);
    QVERIFY(changed.Path != first);
    // Five entries: Opus at the default rate, AAC, Opus 96, the copy and the rewritten source. The
    // entry made from the old a.flac is still among them; converting anew does not remove it.
    QCOMPARE(EntriesOf(CacheFolder()).size(), 5);
}

void TestConvertCache::leastRecentlyUsedGoFirst() {
    const QStringList sources = {Source(QStringLiteral("a.flac")), Source(QStringLiteral("b.flac")),
                                 Source(QStringLiteral("c.flac"))};
    QVERIFY(!sources.contains(QString()));
    // A limit of 2^40 bytes is far above three short tones, so Trim has nothing to delete. The
    // cast comes first because shifting a plain int by 40 is undefined.
    TConvertCache filling(CacheFolder(), qint64(1) << 40);
    QVERIFY(filling.Open());
    QStringList paths;
    for (const QString &source : sources)
        paths << filling.Convert(source, Opus).Path;
    QCOMPARE(filling.Trim(), 0);
    // a is used again after b and c were made: b is now the one used longest ago.
    QCOMPARE(filling.Find(sources[0], Opus), paths[0]);

    const qint64 total = filling.TotalBytes();
    // One byte less than the total forces exactly one eviction, since removing any one file is
    // enough. The new object must learn the order of use from the folder, as it made none of the
    // files.
    TConvertCache small(CacheFolder(), total - 1);
    QCOMPARE(small.Trim(), 1);
    QVERIFY(!QFileInfo::exists(paths[1]));
    QVERIFY(QFileInfo::exists(paths[0]));
    QVERIFY(QFileInfo::exists(paths[2]));
    QVERIFY(small.TotalBytes() <= total - 1);

    // Files that are not the cache's own are never touched, whatever the limit.
    QFile other(CacheFolder() + QStringLiteral("/notes.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("mine");
    other.close();
    TConvertCache none(CacheFolder(), 0);
    // A limit of zero removes the two conversions left, a and c, and the count does not include
    // notes.txt.
    QCOMPARE(none.Trim(), 2);
    QCOMPARE(EntriesOf(CacheFolder()), QStringList{QStringLiteral("notes.txt")});
}

void TestConvertCache::cancelAndFailureLeaveNothing() {
    const QString source = Source(QStringLiteral("long.flac"), 10.0);
    QVERIFY(!source.isEmpty());
    TConvertCache cache(CacheFolder());
    QVERIFY(cache.Open());
    int asked = 0;
    // Answers false 20 times and true at the 21st call, so the cancel comes when the conversion is
    // already under way.
    const TCachedConversion cancelled = cache.Convert(source, Opus, [&] { return ++asked > 20; });
    QCOMPARE(cancelled.Outcome, TConvertResult::Cancelled);
    QVERIFY(cancelled.Path.isEmpty());

    const QString broken = m_dir->filePath(QStringLiteral("music/broken.mp3"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const TCachedConversion failed = cache.Convert(broken, Opus);
    QCOMPARE(failed.Outcome, TConvertResult::Failed);
    QVERIFY(!failed.Reason.isEmpty());

    // A source that does not exist is reported like any other failure, with a reason.
    const TCachedConversion missing =
        cache.Convert(m_dir->filePath(QStringLiteral("music/gone.flac")), Opus);
    QCOMPARE(missing.Outcome, TConvertResult::Failed);
    QVERIFY(!missing.Reason.isEmpty());

    // Looked at once after all three attempts, so neither an output nor a temporary file of any of
    // them may remain.
    QCOMPARE(EntriesOf(CacheFolder()), QStringList());
}

void TestConvertCache::openRemovesWhatAKilledRunLeft() {
    // The folder has to exist before the leftover can be put in it, since Open has not run yet.
    QVERIFY(QDir().mkpath(CacheFolder()));
    QFile left(CacheFolder() + QStringLiteral("/.vedalir-3k9x.part"));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.write("half a file");
    left.close();
    TConvertCache cache(CacheFolder());
    // Cleaning up is part of Open; constructing the object is not what the test relies on.
    QVERIFY(cache.Open());
    QCOMPARE(EntriesOf(CacheFolder()), QStringList());
}

void TestConvertCache::defaultFolderFollowsXdgCacheHome() {
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", m_dir->filePath(QStringLiteral("xdg")).toUtf8());
    const QString folder = DefaultConvertCacheFolder();
    // The variable is restored before the comparison, because a failed QCOMPARE returns at once
    // and would leave the changed value to the rest of the process. A null array means it was not
    // set, which differs from set but empty.
    if (before.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", before);
    QCOMPARE(folder, m_dir->filePath(QStringLiteral("xdg/io.github.vedalir.Vedalir/converted")));
}

QTEST_GUILESS_MAIN(TestConvertCache)
#include "tst_convertcache.moc"
