// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "app/tagcolumns.h"
#include "cli/clioptions.h"
#include "core/lists/albumorder.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/run/runflow.h"
#include "core/settings/profile.h"
#include "core/tags/playlistinfo.h"
#include "core/tags/selectionsettings.h"
#include "core/writing/devicefit.h"
#include "core/writing/writer.h"
#include "tests/support/filelists.h"
#include "tests/support/taggedfiles.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>
#include <optional>

namespace {

// Tests the draw of whole albums, the rating weights and the info lines of playlists. The album
// tests turn a fixture of a file list and its tag table into a plan, draw from it, and split the
// outcome back into whole albums and single files. The seed of the random generator is shared by
// the whole program, so a test that draws either sets it first or works it back from what the
// window left. Tests that need real files use a temporary folder made anew for each run of a test
// function.
constexpr qint64 MB = 1'000'000;

// One file of a fixture: where it lies, and its tags (none read when album is null).
struct TSong {
    const char16_t *Path;
    const char16_t *AlbumArtist;
    // Null means that no tags were read, and the other texts are then not looked at. An empty
    // string means tags that were read and say nothing, as for "/m/F/x.mp3".
    const char16_t *Album;
    const char16_t *Artist;
    const char16_t *Title;
    // 0 stands for no number, for the disc and the track alike.
    int Disc;
    int Track;
};

// Six albums of files of 1 MB, listed out of track order: "Alpha" over two discs, "Beta"
// without disc numbers, a folder whose files have no tags read, a compilation "Hits" without an
// album artist and another "Hits" in another folder that shares a song with it, and a file
// whose tags say nothing.
const TSong Songs[] = {
    {u"/m/A/3.mp3", u"X", u"Alpha", u"X", u"a3", 1, 3},
    {u"/m/A/1.mp3", u"X", u"Alpha", u"X", u"a1", 1, 1},
    {u"/m/A/d2.mp3", u"X", u"alpha", u"X", u"a4", 2, 1},
    {u"/m/A/2.mp3", u"X", u"Alpha", u"X", u"a2", 1, 2},
    {u"/m/B/2.mp3", u"Y", u"Beta", u"Y", u"b2", 0, 2},
    {u"/m/B/1.mp3", u"Y", u"Beta", u"Y", u"b1", 0, 1},
    {u"/m/C/b.mp3", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {u"/m/C/a.mp3", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {u"/m/D/1.mp3", u"", u"Hits", u"P", u"Hit", 0, 1},
    {u"/m/D/2.mp3", u"", u"Hits", u"Q", u"q", 0, 2},
    {u"/m/E/1.mp3", u"", u"Hits", u"P", u"hit!", 0, 1},
    {u"/m/F/x.mp3", u"", u"", u"", u"", 0, 0},
};

// The albums of the fixture, each in track order.
const QList<QStringList> Albums = {
    {QStringLiteral("/m/A/1.mp3"), QStringLiteral("/m/A/2.mp3"), QStringLiteral("/m/A/3.mp3"),
     QStringLiteral("/m/A/d2.mp3")},
    {QStringLiteral("/m/B/1.mp3"), QStringLiteral("/m/B/2.mp3")},
    {QStringLiteral("/m/C/a.mp3"), QStringLiteral("/m/C/b.mp3")},
    {QStringLiteral("/m/D/1.mp3"), QStringLiteral("/m/D/2.mp3")},
    {QStringLiteral("/m/E/1.mp3")},
    {QStringLiteral("/m/F/x.mp3")},
};

// The table is filled by the ids of this very list, so the two belong together. It is shared
// because a draw plan holds it as well.
struct TAlbumFixture {
    TFileList List;
    std::shared_ptr<TTagTable> Tags;
};

TAlbumFixture AlbumFixture() {
    std::vector<TTestFile> files;
    // Each file has exactly 1 MB, so a limit in MB is also the number of files that fit.
    for (const TSong &song : Songs)
        files.emplace_back(QString::fromUtf16(song.Path), MB);
    TAlbumFixture fixture{MakeFileList(files), std::make_shared<TTagTable>(std::size(Songs))};
    for (int at = 0; at < fixture.List.Count(); ++at) {
        // Relies on the list keeping the order of Songs; the tests also name files by their
        // position in that array.
        const TSong &song = Songs[at];
        // The slot stays unset, which is how a file whose tags were not read looks to the draw.
        if (song.Album == nullptr)
            continue;
        TTagRecord record;
        record.AlbumArtist = QString::fromUtf16(song.AlbumArtist);
        record.Album = QString::fromUtf16(song.Album);
        record.Artist = QString::fromUtf16(song.Artist);
        record.Title = QString::fromUtf16(song.Title);
        record.Disc = song.Disc;
        record.Track = song.Track;
        fixture.Tags->Set(fixture.List.Id(at), record);
    }
    return fixture;
}

// The album of a path of the fixture.
int AlbumOf(const QString &path) {
    for (int album = 0; album < Albums.size(); ++album) {
        if (Albums[album].contains(path))
            return album;
    }
    // SplitDraw uses the result as an index without a check, so it may be given only paths of the
    // fixture.
    return -1;
}

// What a draw took: the albums it took whole, in their order, and the single files after them.
struct TAlbumDraw {
    // Positions in Albums, in the order drawn, so that two draws can be compared by their album
    // order.
    QList<int> Whole;
    QStringList Singles;
};

// Splits a drawn list into whole albums in track order and the single files that follow;
// nothing when an album stands in it in pieces before the single files begin.
std::optional<TAlbumDraw> SplitDraw(const QStringList &drawn) {
    TAlbumDraw draw;
    qsizetype at = 0;
    while (at < drawn.size()) {
        const int album = AlbumOf(drawn[at]);
        const QStringList &files = Albums[album];
        // Near the end mid() gives fewer files, so an album that was cut off does not match. For
        // B/1, B/2, C/a, C/b, A/3 the albums 1 and 2 are whole and A/3 is the only single. An
        // album of one file counts as whole here even when the top-up brought it.
        if (drawn.mid(at, files.size()) != files)
            break;
        draw.Whole << album;
        at += files.size();
    }
    draw.Singles = drawn.mid(at);
    for (const QString &single : draw.Singles) {
        // A file of an album already taken whole was drawn twice, or its album stands in pieces.
        if (draw.Whole.contains(AlbumOf(single)))
            return std::nullopt;
    }
    return draw;
}

// The limit goes in as text, as a user would type it, and what is not set here keeps the defaults
// of the plan.
TDrawPlan AlbumPlan(const TAlbumFixture &fixture, int limitMB, bool fill) {
    TDrawPlan plan;
    plan.LimitText = QString::number(limitMB);
    plan.Fill = fill;
    plan.Tags = fixture.Tags;
    plan.Music.Albums = true;
    return plan;
}

// A plan that yields no options gives an empty list and no failure of its own, so a test should
// also check what it expects to be drawn.
QStringList Draw(const TFileList &list, const TDrawPlan &plan) {
    TFileList drawn;
    const std::optional<TDrawOptions> options = DrawOptionsOf(plan);
    if (!options)
        return {};
    DrawFromPlan(list, plan, *options, drawn,
                 [](const QString &, const QString &, qint32, qint32, qint32) { return true; });
    return drawn.Paths();
}

// The program's generator is a linear congruential sequence with an odd multiplier, so its
// steps can be taken back: the seed that many steps before a seed.
quint32 SeedBefore(quint32 seed, int steps) {
    // The probing below overwrites the program's seed, so it is kept and put back before the real
    // work.
    const quint32 kept = RandomSeed();
    // One step turns a seed s into s * multiplier + increment. From 0 that leaves the increment,
    // and from 1 the sum of both, so the two constants are found without being repeated here.
    SetRandomSeed(0);
    RandomBelow(1);
    const quint32 increment = RandomSeed();
    SetRandomSeed(1);
    RandomBelow(1);
    const quint32 multiplier = RandomSeed() - increment;
    SetRandomSeed(kept);
    // Finds the inverse modulo 2^32 by Newton's method. An odd number is its own inverse modulo 8,
    // so 3 bits are right at the start and each round doubles them: 6, 12, 24, 48. For 5: 5 * 5 =
    // 25 is 1 modulo 8, and after one round 5 * -115 = -575 is 1 modulo 64.
    quint32 inverse = multiplier;
    for (int step = 0; step < 5; ++step)
        inverse *= 2u - multiplier * inverse;
    // Undoes one step at a time: first the increment is taken off, then the multiplication is
    // reversed. With 0 steps the seed comes back unchanged.
    for (int step = 0; step < steps; ++step)
        seed = (seed - increment) * inverse;
    return seed;
}

// A file that cannot be read gives no bytes, which then fails the comparison with the expected
// content.
QByteArray Content(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs init() and cleanup() around each test slot, and again for each row of its "_data"
// slot, so no files in the folder pass from one row to the next.
class TestAlbums : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString Path(const QString &name) const { return m_dir->filePath(name); }

    // Runs the command line in the temporary folder, with a cache of its own there.
    QProcess *RunCli(QProcess &cli, const QStringList &arguments) {
        // Starts from the system's environment, so the program still finds what it needs to run,
        // and moves just the cache and state folders away from the user's own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("xdg")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), Path(QStringLiteral("state")));
        cli.setProcessEnvironment(environment);
        cli.setWorkingDirectory(m_dir->path());
        cli.start(QStringLiteral(VEDALIR_CLI_PATH), arguments);
        // Waits a minute at most and does not look at the outcome; the callers check the exit code
        // and the output.
        cli.waitForFinished(60000);
        return &cli;
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // When this fails, Qt Test does not run the test itself.
        QVERIFY(m_dir->isValid());
    }
    // Deletes the folder with all that the test left in it. The test's own windows and processes
    // are gone by then, being local to it.
    void cleanup() { m_dir.reset(); }

    void albumKeys() {
        const TAlbumFixture fixture = AlbumFixture();
        // Takes a position in Songs: 0 is "/m/A/3.mp3" of "Alpha", disc 1, and 2 is "/m/A/d2.mp3"
        // of "alpha", disc 2.
        const auto key = [&](int at) { return AlbumKeyOf(fixture.List, *fixture.Tags, at); };
        // One album over two discs, letter case aside.
        QCOMPARE(key(2), key(0));
        // Files without tags count by their folder, and so does a file without an album.
        QCOMPARE(key(6), key(7));
        // Both lack an album, yet they lie in the folders C and F and must not fall together.
        QVERIFY(key(6) != key(11));
        // Two albums of one name without an album artist stay apart by their folders.
        QCOMPARE(key(8), key(9));
        // "Hits" in folder D against "Hits" in folder E.
        QVERIFY(key(8) != key(10));
    }

    // The fixture has 12 files in six albums of 4, 2, 2, 2, 1 and 1 files. A limit of 100 leaves
    // room for all of them, so what is missing there was left out by a rule and not for want of
    // room.
    void wholeAlbumsInTrackOrder_data() {
        QTest::addColumn<int>("limitMB");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<int>("perArtist");
        QTest::addColumn<bool>("songOnce");
        QTest::newRow("room for every album") << 100 << false << 0 << false;
        QTest::newRow("whole albums until one does not fit") << 5 << false << 0 << false;
        QTest::newRow("fill tops up with single songs") << 5 << true << 0 << false;
        QTest::newRow("room for no album of two files") << 1 << false << 0 << false;
        QTest::newRow("the cap counts songs: an album beyond it is passed over")
            << 100 << true << 3 << false;
        QTest::newRow("a song on two albums once") << 100 << false << 0 << true;
    }
    // Draws with 40 seeds and checks rules that must hold for any order of the albums, so no
    // expected list is tied to one seed.
    void wholeAlbumsInTrackOrder() {
        QFETCH(int, limitMB);
        QFETCH(bool, fill);
        QFETCH(int, perArtist);
        QFETCH(bool, songOnce);
        const TAlbumFixture fixture = AlbumFixture();
        TDrawPlan plan = AlbumPlan(fixture, limitMB, fill);
        plan.Music.PerArtist = perArtist;
        plan.Music.SongOnce = songOnce;
        // Collects the different album orders; more than five of them show that the albums are
        // shuffled. The limit of 1 MB is spared that check, since without fill it can give only
        // three: nothing, E alone or F alone.
        QSet<QList<int>> orders;
        for (quint32 seed = 1; seed <= 40; ++seed) {
            // Set before each draw, because the draw moves the shared seed on.
            SetRandomSeed(seed);
            const QStringList drawn = Draw(fixture.List, plan);
            const std::optional<TAlbumDraw> draw = SplitDraw(drawn);
            QVERIFY2(draw, qPrintable(drawn.join(u'|')));
            orders.insert(draw->Whole);
            // Holds because each file is 1 MB: at a limit of 5 no more than five paths may come
            // back.
            QVERIFY(drawn.size() <= limitMB);
            // A set drops repeats, so equal sizes mean that no file was drawn twice.
            QCOMPARE(QSet<QString>(drawn.begin(), drawn.end()).size(), drawn.size());
            if (!fill)
                QVERIFY2(draw->Singles.isEmpty(), qPrintable(drawn.join(u'|')));
            // With the top-up and no cap the room is used up exactly: 5 files at a limit of 5. The
            // row with a cap is left out, as the cap may leave room unused.
            if (fill && perArtist == 0)
                QCOMPARE(drawn.size(), qMin<qsizetype>(limitMB, std::size(Songs)));
            // The row that takes a song once is left out, as one of the two "Hits" albums must
            // then be missing.
            if (limitMB >= 100 && perArtist == 0 && !songOnce)
                QCOMPARE(draw->Whole.size(), Albums.size());
            if (perArtist > 0) {
                // "Alpha" has four songs of X: never whole, and X no more than three times.
                QVERIFY(!draw->Whole.contains(0));
                // The album is passed over as a whole, but the top-up may still take single songs
                // of it up to the cap, and with room to spare it takes exactly three.
                QCOMPARE(draw->Singles.filter(QStringLiteral("/m/A/")).size(), 3);
            }
            // "Hit" and "hit!" by the same artist count as one song. As this row has no top-up and
            // allows no singles, the "Hits" album in folder D must come whole or not at all.
            if (songOnce)
                QVERIFY(!(drawn.contains(QStringLiteral("/m/D/1.mp3")) &&
                          drawn.contains(QStringLiteral("/m/E/1.mp3"))));
            // The same seed draws the same list.
            SetRandomSeed(seed);
            // Works only with the seed set again just before, since the first draw has moved it
            // on.
            QCOMPARE(Draw(fixture.List, plan), drawn);
        }
        // The albums come in a random order.
        if (limitMB > 1)
            QVERIFY(orders.size() > 5);
    }

    // With a device's counting (allocation units, the room of each entry and name, room kept
    // back) the albums chosen are exactly what the draw then takes.
    void albumsCountAsTheDrawCounts() {
        const TAlbumFixture fixture = AlbumFixture();
        for (const bool fill : {false, true}) {
            // The options are filled in by hand below and not taken from the plan's text, so the
            // limit is LimitBytes and not this 0.
            TDrawPlan plan = AlbumPlan(fixture, 0, fill);
            TDrawOptions options;
            options.Fill = fill;
            // A file of 1,000,000 bytes takes four units, 1,200,000 bytes. The cost of entry and
            // name comes on top of that.
            options.AllocationUnit = 300'000;
            options.BytesPerFile = 1000;
            options.BytesPerNameUnit = 3;
            // Of the limit, 5,450,000 bytes are left for files. Four need a little over 4,800,000
            // and a fifth would pass 6,000,000, while five plain sizes of 1 MB would fit. A step
            // that counted plain sizes would be found out here.
            options.ReservedBytes = 50'000;
            // Each file takes 1.2 MB and a little: room for four of them and a half.
            options.LimitBytes = 5'500'000;
            for (quint32 seed = 1; seed <= 30; ++seed) {
                SetRandomSeed(seed);
                TFileList drawn;
                DrawFromPlan(
                    fixture.List, plan, options, drawn,
                    [](const QString &, const QString &, qint32, qint32, qint32) { return true; });
                // If the albums were chosen by another count than the draw's, an album could be
                // cut short at the limit and show up in pieces or as singles.
                const std::optional<TAlbumDraw> draw = SplitDraw(drawn.Paths());
                QVERIFY2(draw, qPrintable(drawn.Paths().join(u'|')));
                QVERIFY(drawn.Count() <= 4);
                if (fill)
                    QCOMPARE(drawn.Count(), 4);
                else
                    QVERIFY(draw->Singles.isEmpty());
            }
        }
    }

    void albumsOfTheSelectionOnly() {
        // An album is the files of it that pass: the selection takes Beta's second song out.
        TAlbumFixture fixture = AlbumFixture();
        // Position 4 is "/m/B/2.mp3". Its record is read, changed and set again, so its album and
        // track stay as they were.
        TTagRecord record = fixture.Tags->Record(fixture.List.Id(4));
        record.Genre = QStringLiteral("Jingle");
        fixture.Tags->Set(fixture.List.Id(4), record);
        TDrawPlan plan = AlbumPlan(fixture, 100, false);
        // Written in lower case while the tag says "Jingle", so the match must not depend on
        // letter case.
        plan.Selection.GenreNotContains = QStringLiteral("jingle");
        SetRandomSeed(3);
        const QStringList drawn = Draw(fixture.List, plan);
        // Twelve files less the one taken out and the two in folder C without tags read leave
        // nine. "/m/F/x.mp3" stays in, since its tags were read even though they are empty.
        QVERIFY(!drawn.contains(QStringLiteral("/m/B/2.mp3")));
        // Files without tags read do not pass a selection.
        QCOMPARE(drawn.size(), 9);
        // What is left of "Beta" is still drawn as an album of one song.
        const qsizetype beta = drawn.indexOf(QStringLiteral("/m/B/1.mp3"));
        QVERIFY(beta >= 0);
    }

    void windowAndCommandLineDrawTheSameAlbums_data() {
        QTest::addColumn<bool>("fill");
        QTest::newRow("whole albums") << false;
        QTest::newRow("with the top-up") << true;
    }
    // Draws in the window, works out the seed it started from, and gives that seed and the same
    // settings to the command line. Both must then name the same files in the same order.
    void windowAndCommandLineDrawTheSameAlbums() {
        QFETCH(bool, fill);
        // Three albums of tagged files, written out of track order, and a folder of files
        // without tags.
        const QString music = Path(QStringLiteral("music"));
        QVERIFY(QDir().mkpath(music + QStringLiteral("/A")));
        QVERIFY(QDir().mkpath(music + QStringLiteral("/B")));
        QVERIFY(QDir().mkpath(music + QStringLiteral("/C")));
        QVERIFY(QDir().mkpath(music + QStringLiteral("/D")));
        for (int track = 1; track <= 4; ++track) {
            TTagRecord tags;
            tags.AlbumArtist = tags.Artist = QStringLiteral("Кино");
            tags.Album = QStringLiteral("Группа крови");
            tags.Title = QStringLiteral("Песня %1").arg(track);
            tags.Track = track;
            // Track 1 becomes "4.mp3" and track 4 becomes "1.mp3", so an album put in order by
            // file name could not pass for one in track order.
            QVERIFY(WriteTaggedFile(music + QStringLiteral("/A/%1.mp3").arg(5 - track), tags));
        }
        for (int track = 1; track <= 3; ++track) {
            TTagRecord tags;
            tags.AlbumArtist = tags.Artist = QStringLiteral("Ария");
            tags.Album = QStringLiteral("Герой асфальта");
            tags.Title = QStringLiteral("Трек %1").arg(track);
            tags.Track = track;
            QVERIFY(WriteTaggedFile(music + QStringLiteral("/B/t%1.mp3").arg(track), tags));
        }
        for (int track = 1; track <= 2; ++track) {
            TTagRecord tags;
            // No album artist is set, so this album is told from others by its folder as well.
            tags.Artist = QStringLiteral("Разные");
            tags.Album = QStringLiteral("Сборник");
            tags.Title = QStringLiteral("Номер %1").arg(track);
            tags.Track = track;
            QVERIFY(WriteTaggedFile(music + QStringLiteral("/C/%1.mp3").arg(track), tags));
        }
        // Written with no tags at all, and "b" before "a", so that the order on disk does not
        // help.
        QVERIFY(WriteAudioFile(music + QStringLiteral("/D/b.mp3"), 1));
        QVERIFY(WriteAudioFile(music + QStringLiteral("/D/a.mp3"), 1));
        // Adds up the sizes after tagging. Half of the sum, in MB with three decimals, is then the
        // limit given to both programs.
        qint64 total = 0;
        for (const char16_t *folder : {u"A", u"B", u"C", u"D"}) {
            for (const QFileInfo &file : QDir(music + u'/' + QString::fromUtf16(folder))
                                             .entryInfoList(QDir::Files, QDir::Name))
                total += file.size();
        }
        // Room for about half of the files.
        const QString limit = QString::number(static_cast<double>(total / 2) / 1e6, 'f', 3);

        // Stands before the window so that it goes away after it; the window lives entirely inside
        // the temporary current directory.
        const TTempCurrentDir current;
        TTestWindow w;
        w->State().SourceDir = music;
        w->BuildSourceTree();
        // The window gets a cache file of its own, apart from the command line's, so each of them
        // has to read the tags itself.
        w->findChild<TTagColumns *>(QStringLiteral("TagColumns"))
            ->SetCacheFile(Path(QStringLiteral("window/tags.sqlite")));
        w.Find<QAbstractButton>(QStringLiteral("ButList"))->click();
        QVERIFY(w.WaitIdle());
        // 4 + 3 + 2 + 2 files. The number is needed again below, as the shuffle takes one step
        // fewer than there are files.
        const int files = w->FileGridModel().FileCount();
        QCOMPARE(files, 11);
        // Fresh files and balance are turned off, as "--no-fresh" and "--no-balance" do below; the
        // two draws agree only with like settings.
        w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(false);
        w.Find<QCheckBox>(QStringLiteral("CheckBalance"))->setChecked(false);
        w.Find<QCheckBox>(QStringLiteral("CheckFill"))->setChecked(fill);
        w.Find<QCheckBox>(QStringLiteral("CheckAlbums"))->setChecked(true);
        // The field expects the decimal sign of the locale, while the command line below is given
        // the text with a point.
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(SizeTextForLocale(limit));
        w.Find<QAbstractButton>(QStringLiteral("ButTrelik"))->click();
        QVERIFY(w.WaitIdle());
        // No random number may be drawn from here until the seed is read below. With 11 files the
        // seed is taken back 10 steps, and one more draw in between would give another start.
        const QStringList drawn = w->CopyGridModel().List().Paths();
        QVERIFY(!drawn.isEmpty());
        // The album of the tracks 4 to 1 in the names comes in track order when drawn.
        const qsizetype first = drawn.indexOf(music + QStringLiteral("/A/4.mp3"));
        // With the top-up, songs of this album may come one by one and in any order, so the check
        // is made only without it.
        if (first >= 0 && !fill)
            QCOMPARE(drawn.mid(first, 4), (QStringList{music + QStringLiteral("/A/4.mp3"),
                                                       music + QStringLiteral("/A/3.mp3"),
                                                       music + QStringLiteral("/A/2.mp3"),
                                                       music + QStringLiteral("/A/1.mp3")}));
        // Only the shuffle of the full list draws numbers: its seed is that many steps back.
        const quint32 seed = SeedBefore(RandomSeed(), files - 1);

        // An empty settings file, so that the draw follows from the arguments below and not from
        // settings saved elsewhere.
        QFile none(Path(QStringLiteral("none.ini")));
        QVERIFY(none.open(QIODevice::WriteOnly));
        none.close();
        QStringList arguments{QStringLiteral("--settings"),   none.fileName(),
                              QStringLiteral("--source"),     music,
                              QStringLiteral("--size"),       limit,
                              QStringLiteral("--seed"),       QString::number(seed),
                              QStringLiteral("--albums"),     QStringLiteral("--no-fresh"),
                              QStringLiteral("--no-balance"), QStringLiteral("--dry-run"),
                              QStringLiteral("--quiet")};
        if (fill)
            arguments << QStringLiteral("--fill");
        QProcess cli;
        RunCli(cli, arguments);
        // On failure the message shows what the program wrote to its error output.
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        // The dry run prints one path a line, and the comparison covers the order as well as the
        // names.
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 drawn);
    }

    // The text names the weights from five stars down to the unrated files, so the first number is
    // expected as fiveStars and the last as unrated. In the rows that are not valid both numbers
    // are 0 and are not looked at.
    void ratingWeightsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("fiveStars");
        QTest::addColumn<int>("unrated");
        QTest::newRow("the defaults") << "20:18:15:13:11:10" << true << 20 << 10;
        QTest::newRow("blanks around") << " 5 : 0:0:0:0 : 1 " << true << 5 << 1;
        // A single weight above 0 is enough for the text to be valid.
        QTest::newRow("only the unrated") << "0:0:0:0:0:1" << true << 0 << 1;
        // 1000 is still accepted and 1001, further below, is not, which fixes the upper end of the
        // range.
        QTest::newRow("the highest weight") << "1000:0:0:0:0:0" << true << 1000 << 0;
        QTest::newRow("all 0") << "0:0:0:0:0:0" << false << 0 << 0;
        QTest::newRow("five weights") << "20:18:15:13:11" << false << 0 << 0;
        QTest::newRow("seven weights") << "20:18:15:13:11:10:1" << false << 0 << 0;
        QTest::newRow("a negative weight") << "20:18:15:13:11:-1" << false << 0 << 0;
        QTest::newRow("a sign") << "+20:18:15:13:11:10" << false << 0 << 0;
        QTest::newRow("a fraction") << "2.5:18:15:13:11:10" << false << 0 << 0;
        QTest::newRow("beyond the highest") << "1001:18:15:13:11:10" << false << 0 << 0;
        QTest::newRow("an empty weight") << "20::15:13:11:10" << false << 0 << 0;
        QTest::newRow("commas") << "20,18,15,13,11,10" << false << 0 << 0;
        QTest::newRow("nothing") << "" << false << 0 << 0;
    }
    void ratingWeightsText() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, fiveStars);
        QFETCH(int, unrated);
        const std::optional<std::array<int, 6>> weights = ParseRatingWeights(text);
        QCOMPARE(weights.has_value(), valid);
        // The first argument is the program's name, as in a real call, so the option starts at the
        // second.
        const TCliCommand command = ParseCliArguments(
            {QStringLiteral("vedalir-cli"), QStringLiteral("--rating-weights"), text});
        // The same text goes through the whole command line, so both ways must agree on what is
        // valid.
        QCOMPARE(command.Kind == TCliCommand::Run, valid);
        if (!valid) {
            QVERIFY2(command.Text.contains(QStringLiteral("--rating-weights")),
                     qPrintable(command.Text));
            // There are no weights to look at past this point; the checks below take the value out
            // of the optional.
            return;
        }
        // The array is indexed by stars, the reverse of the text: "20:18:15:13:11:10" puts 20 at 5
        // and 10 at 0.
        QCOMPARE((*weights)[5], fiveStars);
        QCOMPARE((*weights)[0], unrated);
        QCOMPARE(command.Options.RatingWeights, weights);
        // The weights draw by rating.
        QVERIFY(command.Options.PreferRated);
        // Writing the weights and reading them again must change nothing, even where the first
        // text had blanks in it.
        QCOMPARE(ParseRatingWeights(RatingWeightsText(*weights)), weights);
    }

    void commandLineRefusesBadWeights() {
        QProcess cli;
        // Weights of the right number but all 0, run through the real program: it must end with
        // code 2 and name the option in its message.
        RunCli(cli, {QStringLiteral("--source"), m_dir->path(), QStringLiteral("--dry-run"),
                     QStringLiteral("--rating-weights"), QStringLiteral("0:0:0:0:0:0")});
        QCOMPARE(cli.exitCode(), 2);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError())
                    .contains(QStringLiteral("неверное значение --rating-weights")));
    }

    void optionsInTheSettingsFile() {
        TProfile untouched;
        WriteTagDrawOptions(untouched, TTagDrawOptions());
        // Nothing is written for options never set.
        QVERIFY(untouched.Keys(QStringLiteral("Selection")).isEmpty());

        TTagDrawOptions options;
        options.Albums = true;
        // Given by stars from 0 to 5, so the text in the file runs the other way, from 60 down to
        // 1.
        options.RatingWeights = {1, 2, 3, 4, 5, 60};
        TProfile profile;
        WriteTagDrawOptions(profile, options);
        QCOMPARE(profile.ReadString(QStringLiteral("Selection"), QStringLiteral("RatingWeights"),
                                    QString()),
                 QStringLiteral("60:5:4:3:2:1"));
        // Reads back all options, so one that is written but not read, or the reverse, shows up
        // here.
        QCOMPARE(ReadTagDrawOptions(profile), options);
        // Once set, turned off again is written too.
        WriteTagDrawOptions(profile, TTagDrawOptions());
        // The defaults must replace what was stored. If they were left out, as for a profile never
        // set, the old weights would come back.
        QCOMPARE(ReadTagDrawOptions(profile), TTagDrawOptions());
        // A malformed value reads as the defaults.
        profile.WriteString(QStringLiteral("Selection"), QStringLiteral("RatingWeights"),
                            QStringLiteral("1:2:3"));
        // Three weights of six are not taken in part: the whole set falls back to the defaults.
        QCOMPARE(ReadTagDrawOptions(profile).RatingWeights, DefaultRatingWeights);
    }

    void windowKeepsAlbumsAndWeights() {
        const TTempCurrentDir current;
        const QString settings = Path(QStringLiteral("data.ini"));
        {
            // The first window is gone before the second one is made, so the second can know the
            // values only through the settings file.
            TTestWindow w;
            auto *unrated = w.Find<QSpinBox>(QStringLiteral("RatingWeight0"));
            auto *five = w.Find<QSpinBox>(QStringLiteral("RatingWeight5"));
            QVERIFY(unrated != nullptr && five != nullptr);
            // The defaults, 20 for five stars and 10 for the unrated.
            QCOMPARE(five->value(), 20);
            QCOMPARE(unrated->value(), 10);
            // The weights count only when the draw prefers the rated files.
            QVERIFY(!five->isEnabled());
            w.Find<QCheckBox>(QStringLiteral("CheckPreferRated"))->setChecked(true);
            QVERIFY(five->isEnabled());
            five->setValue(50);
            // 0 is a valid weight as long as another one is above it.
            unrated->setValue(0);
            w.Find<QCheckBox>(QStringLiteral("CheckAlbums"))->setChecked(true);
            w->SaveSettings(settings);
        }
        TTestWindow again;
        again->LoadSettings(settings);
        QCOMPARE(again.Find<QSpinBox>(QStringLiteral("RatingWeight5"))->value(), 50);
        QCOMPARE(again.Find<QSpinBox>(QStringLiteral("RatingWeight0"))->value(), 0);
        // Never touched above, so it must come back as its default, the third number of
        // "20:18:15:13:11:10".
        QCOMPARE(again.Find<QSpinBox>(QStringLiteral("RatingWeight3"))->value(), 15);
        QVERIFY(again.Find<QCheckBox>(QStringLiteral("CheckAlbums"))->isChecked());
    }

    void playlistBytes_data() {
        // Chooses the tag table the test makes: below 0 none, 0 an empty one for five files that
        // does not fit the list of four, and above 0 one that fits.
        QTest::addColumn<int>("tagsRead");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("device");
        // Without tags the playlist holds just the paths, each ended by CR and LF, and the
        // device's list holds the bare names.
        const QByteArray plain = "/m/a.mp3\r\n/m/b.flac\r\n/m/c.ogg\r\n/m/d.mp3\r\n";
        const QByteArray plainNames = "a.mp3\r\nb.flac\r\nc.ogg\r\nd.mp3\r\n";
        QTest::newRow("no tags read: the playlist as it always was") << -1 << plain << plainNames;
        QTest::newRow("tags of another store, or of none of the files") << 0 << plain << plainNames;
        QTest::newRow("tags read: extended")
            << 4
            << QByteArray("#EXTM3U\r\n#EXTINF:245,Kino - Zvezda\r\n/m/a.mp3\r\n"
                          "#EXTINF:-1,b\r\n/m/b.flac\r\n#EXTINF:-1,c\r\n/m/c.ogg\r\n"
                          "#EXTINF:2,Solo\r\n/m/d.mp3\r\n")
            << QByteArray("#EXTM3U\r\n#EXTINF:245,Кино - Звезда\r\na.mp3\r\n"
                          "#EXTINF:-1,b\r\nb.flac\r\n#EXTINF:-1,c\r\nc.ogg\r\n"
                          "#EXTINF:2,Solo\r\nd.mp3\r\n");
    }
    void playlistBytes() {
        QFETCH(int, tagsRead);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, device);
        const TFileList list = MakeFileList({{QStringLiteral("/m/a.mp3"), 1},
                                             {QStringLiteral("/m/b.flac"), 1},
                                             {QStringLiteral("/m/c.ogg"), 1},
                                             {QStringLiteral("/m/d.mp3"), 1}});
        // The chosen playlist is in the system's encoding: its texts are ASCII here.
        const auto tagsWith = [&](const QString &artist, const QString &title) {
            // Stays null for the row without tags.
            std::shared_ptr<TTagTable> tags;
            if (tagsRead < 0)
                return tags;
            // Five slots against four files is how the table of another store is played here.
            tags = std::make_shared<TTagTable>(tagsRead == 0 ? 5 : 4);
            if (tagsRead == 0)
                return tags;
            TTagRecord song;
            song.Artist = artist;
            song.Title = title;
            // Written as whole seconds: 245,400 ms give 245.
            song.LengthMs = 245'400;
            tags->Set(0, song);
            tags->Set(1, TTagRecord()); // read, and no tags: the name without its extension
            TTagRecord solo;
            // A line break inside a title would split the info line in two, so "Solo" alone must
            // be left of it.
            solo.Title = QStringLiteral("Solo\r\n");
            // Rounded to the nearest second, as 1500 ms give 2. Slot 2 is never set, so "c.ogg"
            // gets its bare name and -1 for an unknown length.
            solo.LengthMs = 1500;
            tags->Set(3, solo);
            return tags;
        };
        const QString file = Path(QStringLiteral("list.m3u"));
        WritePlaylist(
            list, file,
            [](const QString &, const QString &, qint32, qint32, qint32) { return true; },
            tagsWith(QStringLiteral("Kino"), QStringLiteral("Zvezda")));
        QCOMPARE(Content(file), chosen);

        // The device's playlist, as a copy run writes it beside the copies.
        std::vector<TTestFile> sources;
        // The same names in the same order as in the list above, so the tag slots 0 to 3 fit this
        // list too.
        for (const char16_t *name : {u"a.mp3", u"b.flac", u"c.ogg", u"d.mp3"}) {
            const QString path = Path(QStringLiteral("src/") + QString::fromUtf16(name));
            // The files must exist, with the size given in the list, as this part really copies
            // them.
            QVERIFY(MakeFile(path, 10));
            sources.emplace_back(path, 10);
        }
        const TFileList copyList = MakeFileList(sources);
        QVERIFY(QDir().mkpath(Path(QStringLiteral("out"))));
        TCopyOptions options;
        options.DevicePlaylist = true;
        // Cyrillic is possible here because the device's playlist is expected in UTF-8.
        options.Tags = tagsWith(QStringLiteral("Кино"), QStringLiteral("Звезда"));
        const TCopyRunResult result = CopyListedFiles(
            copyList, Path(QStringLiteral("out")), false,
            [](const QString &, const QString &, qint32, qint32, qint32) { return true; }, options);
        QCOMPARE(result.Copied, 4);
        // The names stand without a folder, since the playlist lies beside the copies.
        QCOMPARE(Content(Path(QStringLiteral("out/playlist.m3u8"))), device);
    }

    void infoLinesOfRecordedSources() {
        // The refresh of a device names its files by their sources: those of the store get their
        // tags, another one its name.
        const TFileList list =
            MakeFileList({{QStringLiteral("/m/a.mp3"), 1}, {QStringLiteral("/m/b.mp3"), 1}});
        // Only slot 1 is set, so "a.mp3" belongs to the store but has no tags read.
        auto tags = std::make_shared<TTagTable>(2);
        TTagRecord song;
        song.Artist = QStringLiteral("Кино");
        song.Title = QStringLiteral("Звезда");
        song.LengthMs = 61'000;
        tags->Set(1, song);
        const TPlaylistTags info(list.Store(), tags);
        // The lines come in the order asked for, not that of the list. A path the store does not
        // know and a file without tags read both fall back to the name without its extension and a
        // length of -1.
        QCOMPARE(info.InfoLinesOf({QStringLiteral("/m/b.mp3"), QStringLiteral("/old/x y.mp3"),
                                   QStringLiteral("/m/a.mp3")}),
                 (QStringList{QStringLiteral("#EXTINF:61,Кино - Звезда"),
                              QStringLiteral("#EXTINF:-1,x y"), QStringLiteral("#EXTINF:-1,a")}));
        // None of them with tags read: a plain playlist.
        QVERIFY(info.InfoLinesOf({QStringLiteral("/m/a.mp3")}).isEmpty());
        // Without a table the result is empty even for a file of the store.
        QVERIFY(TPlaylistTags(list.Store(), nullptr)
                    .InfoLinesOf({QStringLiteral("/m/b.mp3")})
                    .isEmpty());
        // A long text is cut, and never takes more room than the draw keeps for it.
        song.Title = QString(500, u'я');
        // Each of these letters takes two bytes in UTF-8, so the title alone has 1000 bytes.
        tags->Set(0, song);
        const QString line = TPlaylistTags(list.Store(), tags).InfoLine(0);
        // The 2 stands for the CR and LF that end the line in the file.
        QVERIFY(line.toUtf8().size() + 2 <= MaxInfoLineBytes);
        // The cut must fall between letters and leave no half of one at the end.
        QVERIFY(line.endsWith(u'я'));
    }
};

// Makes the program's main function, with the Qt application object the window tests need. The
// ".moc" file is included below because the test class is declared in this source file and not in
// a header.
QTEST_MAIN(TestAlbums)
#include "tst_albums.moc"
