// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "app/tagcolumns.h"
#include "cli/clioptions.h"
#include "core/jobs/job.h"
#include "core/lists/foldermarks.h"
#include "core/lists/folderscan.h"
#include "core/lists/randomlist.h"
#include "core/lists/tagorder.h"
#include "core/platform/filestamp.h"
#include "core/platform/pathcodec.h"
#include "core/run/runjobs.h"
#include "core/settings/profile.h"
#include "core/tags/selectionsettings.h"
#include "core/tags/tagfilter.h"
#include "core/tags/tagjob.h"
#include "core/tags/tagpreload.h"
#include "core/tags/tagreader.h"
#include "core/tags/tagrecord.h"
#include "core/tags/tagtable.h"
#include "tests/support/filelists.h"
#include "tests/support/taggedfiles.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>

namespace {

// Track and rating default to 1 and 0, so a test names just the fields it cares about. The length
// stays unset, because the file's sound decides it; a record read back is compared through
// WithoutLength. Artist and album artist hold the same text.
TTagRecord SongTags(const QString &title, int track = 1, int rating = 0) {
    TTagRecord tags;
    tags.Artist = QStringLiteral("Кино");
    tags.AlbumArtist = QStringLiteral("Кино");
    tags.Album = QStringLiteral("Группа крови");
    tags.Title = title;
    tags.Genre = QStringLiteral("Rock");
    tags.Track = track;
    tags.Disc = 1;
    tags.Year = 1988;
    tags.Rating = rating;
    return tags;
}

// The tags of a file as they were read, without the length, which the file gives.
TTagRecord WithoutLength(TTagRecord record) {
    // The record came by value, so clearing the length here leaves the caller's own record, and
    // the length in it, untouched.
    record.LengthMs = 0;
    return record;
}

// Reads on the test's own thread, with no tags known beforehand and a context that nobody cancels.
// Two calls therefore share nothing but the cache file, and that is what lets a test judge the
// cache by the FilesOpened of the second call.
TTagReadResult ReadTags(const TFileList &list, const QString &cacheFile,
                        const std::shared_ptr<TTagPreload> &preload = nullptr) {
    TJobContext context;
    return ReadListTags(list, cacheFile, nullptr, context, preload);
}

// Moves a file's modification time on, so that a change is seen even within the file
// system's time granularity.
void Touch(const QString &path, int seconds) {
    // The new time counts from the present moment, not from the time the file had, so seconds must
    // be positive to land after a time just written. QVERIFY returns from this helper alone: when
    // it fails, the test is marked as failed but its caller runs on.
    QFile file(path);
    // ReadWrite opens the file without emptying it, and setFileTime needs an open file. WriteOnly
    // would cut the song to nothing.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                             QFileDevice::FileModificationTime));
}

} // namespace

// Qt Test stores the cells of a data table by meta type, so addColumn<TTagFilter> and QFETCH need
// this. The macro has to stand at global scope, which is why the unnamed namespace is closed
// before it and opened again after.
Q_DECLARE_METATYPE(TTagFilter)

namespace {

// Six files of one store with the tags below; the last is not read.
struct TFilterFixture {
    TFileList List;
    std::shared_ptr<TTagTable> Tags;
};

// Two files have no tag values for different reasons. bare.mp3 is set with an empty record, so it
// counts as read; unread.mp3 is never set. A condition such as "genre does not contain rock" tells
// them apart: the first passes, the second does not.
TFilterFixture FilterFixture() {
    TFilterFixture fixture;
    fixture.List = MakeFileList({{QStringLiteral("/m/rock.mp3"), 1'000'000},
                                 {QStringLiteral("/m/hardrock.mp3"), 2'000'000},
                                 {QStringLiteral("/m/jazz.mp3"), 3'000'000},
                                 {QStringLiteral("/m/bare.mp3"), 4'000'000},
                                 {QStringLiteral("/m/jingle.mp3"), 5'000'000},
                                 {QStringLiteral("/m/unread.mp3"), 6'000'000}});
    // The table has room for six files although five are set, so number 5 is valid to ask about
    // and answers as not read.
    fixture.Tags = std::make_shared<TTagTable>(6);
    struct TRow {
        const char16_t *Genre;
        int Year;
        int Seconds;
        int Rating;
    };
    // The values sit on the edges the filter tests ask about: 20 seconds against 19 for a minimum
    // of 20, the years 1988 and 1990 for a range with both ends included, and "rock" in three
    // spellings. Year 0 and an empty genre stand for a tag the file does not have.
    const TRow rows[] = {{u"Rock", 1988, 240, 5},
                         {u"Hard Rock", 1999, 20, 4},
                         {u"Jazz", 1990, 300, 3},
                         {u"", 0, 0, 0},
                         {u"rock jingle", 2000, 19, 1}};
    // The rows are set under the numbers 0 to 4 directly, which counts on MakeFileList numbering
    // the files in the order given. A row added in the middle of one list needs its partner at the
    // same place in the other.
    for (TFileId file = 0; file < 5; ++file) {
        TTagRecord record;
        record.Genre = QString::fromUtf16(rows[file].Genre);
        record.Year = rows[file].Year;
        // The table keeps milliseconds while the filter asks in seconds: the 19 of the jingle
        // becomes 19000 and fails a minimum of 20 seconds, the 20 of the second row becomes 20000
        // and passes.
        record.LengthMs = rows[file].Seconds * 1000;
        record.Rating = rows[file].Rating;
        fixture.Tags->Set(file, record);
    }
    return fixture;
}

// A list of files /m/<artist>/<n>.mp3 with tags read: each row gives the artist, the title and
// the rating.
struct TMusicFixture {
    TFileList List;
    std::shared_ptr<TTagTable> Tags;
};

// The index in the name keeps paths apart when an artist repeats, as in /m/A/0.mp3 and /m/A/1.mp3.
// A song with no artist goes into a folder named "-", but its record keeps the empty artist, which
// the draw treats differently from a real one. All files have the same size, so size cannot
// influence an order.
TMusicFixture MusicFixture(const QList<std::tuple<QString, QString, int>> &songs) {
    std::vector<TTestFile> files;
    for (int i = 0; i < songs.size(); ++i)
        files.emplace_back(
            QStringLiteral("/m/%1/%2.mp3")
                .arg(std::get<0>(songs[i]).isEmpty() ? QStringLiteral("-") : std::get<0>(songs[i]))
                .arg(i),
            1000);
    // The table is sized by the number of songs and filled under the list's own ids, so the row at
    // place i of the argument and the file at place i of the list are the same song.
    TMusicFixture fixture{MakeFileList(files), std::make_shared<TTagTable>(songs.size())};
    for (int i = 0; i < songs.size(); ++i) {
        TTagRecord record;
        record.Artist = std::get<0>(songs[i]);
        record.Title = std::get<1>(songs[i]);
        record.Rating = std::get<2>(songs[i]);
        fixture.Tags->Set(fixture.List.Id(i), record);
    }
    return fixture;
}

// Gives a shuffled order of row numbers that start at 1, so users subtract one before asking the
// list for an id. The shuffle is passed the last index, not the count: PlainOrder(12) passes 11
// and yields 12 rows. The result depends on the seed, so SetRandomSeed has to come right before it
// when a test wants a repeatable order.
std::vector<qint32> PlainOrder(int count) {
    std::vector<qint32> order;
    ShuffleIndexesFromCurrentSeed(order, count - 1);
    return order;
}

// Names come in the order of the list. Tests of a filter compare them as they are, which checks
// that order too; tests of a draw sort them first, because a draw comes in random order.
QStringList NamesOf(const TFileList &list) {
    QStringList names;
    for (int at = 0; at < list.Count(); ++at)
        names << list.Name(at).toString();
    return names;
}

} // namespace

// Most tests here write small real audio files into a temporary folder, read their tags through
// the library, and judge the path taken by the counters of the result: FilesOpened for files
// really opened, FromCache for those that needed no opening, CacheRebuilt for a cache set aside. A
// second reading with the same cache file then shows what was stored. Other tests use made-up
// paths and a filled table where no file is needed, or drive the main window and the command line
// program as a whole.
class TestTags : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can make a new folder and cleanup can delete it around each
    // test and each data row. No file and no cache entry passes from one row to the next.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString Path(const QString &name) const { return m_dir->filePath(name); }
    // Lies beside the music folder and not in it, so a scan of the music does not list the cache
    // itself. The cache folder does not exist at first: the first reading makes it, and a test
    // that puts a file there beforehand has to make the folder itself.
    QString CacheFile() const { return Path(QStringLiteral("cache/tags.sqlite")); }

    // Three songs and a picture in one folder, and a song in a folder below.
    TFileList MakeCollection() {
        // Making the lower folder makes music as well. The order of the songs fixes the ids that
        // tests rely on: place 0 is 01.mp3, place 3 is the song in sub, and the picture follows at
        // place 4.
        QDir().mkpath(Path(QStringLiteral("music/sub")));
        const QStringList songs = {QStringLiteral("music/01.mp3"), QStringLiteral("music/02.flac"),
                                   QStringLiteral("music/03.ogg"),
                                   QStringLiteral("music/sub/04.m4a")};
        std::vector<TTestFile> files;
        int track = 0;
        for (const QString &song : songs) {
            // Counted up before use, so the song at place 0 has track 1 and the title "Песня 1". A
            // test that asks for the title of Id(2) therefore expects "Песня 3".
            ++track;
            // A failure is reported by an empty list, because QVERIFY returns without a value and
            // cannot stand in a function that returns one. Callers check the count or IsEmpty
            // where an empty list would make their other checks meaningless.
            if (!WriteTaggedFile(Path(song),
                                 SongTags(QStringLiteral("Песня %1").arg(track), track)))
                return {};
            files.emplace_back(Path(song), QFileInfo(Path(song)).size());
        }
        // The picture is in the collection to show what happens to a file of no tag format: it
        // counts as read, with an empty record, but is not opened. That is why tests expect 4
        // files opened and a ReadCount of 5.
        QFile picture(Path(QStringLiteral("music/cover.jpg")));
        if (!picture.open(QIODevice::WriteOnly) || picture.write("not a song") != 10)
            return {};
        // The size is given as the 10 bytes just written, not asked from the disk: QFile may still
        // hold them in its buffer until it closes at the end of this method.
        files.emplace_back(picture.fileName(), 10);
        return MakeFileList(files);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each of its data rows. When the folder
    // cannot be made, the check fails and the test itself is not run, so no test works on a path
    // without a folder.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    // Runs after a failed test too, so the folder is deleted whatever the outcome.
    void cleanup() { m_dir.reset(); }

    // One table covers four scales, and the form column picks the function under test. All of them
    // lead to 0 to 5 stars, with 0 for unrated, and a value out of its scale's range gives 0, not
    // the nearest star.
    void ratingOfEachTagForm_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("stars");

        QTest::newRow("POPM 0 is unrated") << "popm"
                                           << "0" << 0;
        QTest::newRow("POPM 1 is one star") << "popm"
                                            << "1" << 1;
        // The pairs 1 and 63, 196 and 254 pin where a star's range begins or ends. A POPM value is
        // not divided evenly: one star covers 1 to 63, while five stars are just 255.
        QTest::newRow("POPM 63 is still one") << "popm"
                                              << "63" << 1;
        QTest::newRow("POPM 64 is two") << "popm"
                                        << "64" << 2;
        QTest::newRow("POPM 128 is three") << "popm"
                                           << "128" << 3;
        QTest::newRow("POPM 196 is four") << "popm"
                                          << "196" << 4;
        QTest::newRow("POPM 254 is still four") << "popm"
                                                << "254" << 4;
        QTest::newRow("POPM 255 is five") << "popm"
                                          << "255" << 5;
        QTest::newRow("POPM beyond a byte is unrated") << "popm"
                                                       << "256" << 0;
        QTest::newRow("FMPS 0.0 is unrated") << "fmps"
                                             << "0.0" << 0;
        // Five stars times 0.05 is 0.25, which rounding alone would turn into 0 and so into
        // unrated. A rating above zero has to keep at least one star.
        QTest::newRow("FMPS 0.05 is one star at least") << "fmps"
                                                        << "0.05" << 1;
        QTest::newRow("FMPS 0.6 is three") << "fmps"
                                           << "0.6" << 3;
        QTest::newRow("FMPS 1.0 is five") << "fmps"
                                          << "1.0" << 5;
        QTest::newRow("FMPS above 1 is unrated") << "fmps"
                                                 << "1.5" << 0;
        // The number is read with a decimal point whatever the user's locale, so "0,6" is not
        // taken as 0.6, which would give 3.
        QTest::newRow("FMPS with a comma is no number") << "fmps"
                                                        << "0,6" << 0;
        QTest::newRow("FMPS of words is unrated") << "fmps"
                                                  << "good" << 0;
        // The same RATING key is used for two scales. A small number such as 3 or 5 is a count of
        // stars, a larger one up to 100 is a percentage: 60 becomes 3 because a star is worth 20.
        QTest::newRow("RATING 3 is stars") << "vorbis"
                                           << "3" << 3;
        QTest::newRow("RATING 5 is five stars") << "vorbis"
                                                << "5" << 5;
        QTest::newRow("RATING 60 is a percentage") << "vorbis"
                                                   << "60" << 3;
        QTest::newRow("RATING 100 is five") << "vorbis"
                                            << "100" << 5;
        QTest::newRow("RATING above 100 is unrated") << "vorbis"
                                                     << "200" << 0;
        QTest::newRow("rate 0 is unrated") << "percent"
                                           << "0" << 0;
        QTest::newRow("rate 20 is one star") << "percent"
                                             << "20" << 1;
        // 9 is less than half of the 20 that make a star, so plain rounding would give 0; the
        // lowest rating above zero still counts as one star.
        QTest::newRow("rate 9 is one star at least") << "percent"
                                                     << "9" << 1;
        QTest::newRow("rate 80 is four") << "percent"
                                         << "80" << 4;
        QTest::newRow("rate 100 is five") << "percent"
                                          << "100" << 5;
        QTest::newRow("rate 101 is unrated") << "percent"
                                             << "101" << 0;
    }
    // The value column is text because FMPS and Vorbis ratings are read from text, while the other
    // two functions take a number. The last branch takes any form not named before it, so a new
    // form needs its own branch or it is tested as a percentage.
    void ratingOfEachTagForm() {
        QFETCH(QString, form);
        QFETCH(QString, value);
        QFETCH(int, stars);
        if (form == u"popm")
            QCOMPARE(StarsFromPopularimeter(value.toInt()), stars);
        else if (form == u"fmps")
            QCOMPARE(StarsFromFmpsRating(value), stars);
        else if (form == u"vorbis")
            QCOMPARE(StarsFromVorbisRating(value), stars);
        else
            QCOMPARE(StarsFromPercent(value.toInt()), stars);
    }

    void readsEachFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("MP3") << QStringLiteral("song.mp3");
        QTest::newRow("FLAC") << QStringLiteral("song.flac");
        QTest::newRow("Ogg Vorbis") << QStringLiteral("song.ogg");
        QTest::newRow("Opus") << "song.opus";
        QTest::newRow("M4A") << QStringLiteral("song.m4a");
        QTest::newRow("WAV") << "song.wav";
        // The extension in capitals has to be understood when the file is written and again when
        // it is read.
        QTest::newRow("extension in capitals") << "SONG.MP3";
    }
    void readsEachFormat() {
        QFETCH(QString, name);
        // Track 7 and rating 4 differ from the defaults of SongTags, so a format that loses one of
        // them does not pass by chance. The rating also makes a round trip through the format's
        // own scale and has to come back as the same 4 stars.
        const TTagRecord written = SongTags(QStringLiteral("Кукушка"), 7, 4);
        QVERIFY(WriteTaggedFile(Path(name), written, 3));
        QVERIFY(HasTagFormat(name));

        // The optional is empty when the file could not be read as audio. The check that follows
        // leaves the test in that case, so the record is taken out of it just when there is one.
        const std::optional<TTagRecord> read = ReadFileTags(Path(name));
        QVERIFY(read.has_value());
        QCOMPARE(WithoutLength(*read), written);
        // The file was written with 3 seconds of sound. Formats store sound in blocks, so the
        // length may miss 3000 a little: 100 ms below and 200 ms above are accepted.
        QVERIFY2(read->LengthMs >= 2900 && read->LengthMs <= 3200,
                 qPrintable(QString::number(read->LengthMs)));
    }

    // Here the rating is written under a raw key in the form another program may leave, not
    // through the record. It checks that ReadFileTags finds the key of each format and passes its
    // value to the right scale: 80 under RATING is a percentage and gives 4, 3 under the same key
    // is 3 stars.
    void ratingAsTheFileKeepsIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("stars");
        QTest::newRow("MP3 POPM 196") << QStringLiteral("a.mp3") << "POPM"
                                      << "196" << 4;
        QTest::newRow("MP3 POPM 1") << QStringLiteral("a.mp3") << "POPM"
                                    << "1" << 1;
        QTest::newRow("WAV POPM 255") << "a.wav"
                                      << "POPM"
                                      << "255" << 5;
        QTest::newRow("FLAC FMPS_RATING 0.4") << QStringLiteral("a.flac") << "FMPS_RATING"
                                              << "0.4" << 2;
        QTest::newRow("FLAC RATING 80") << QStringLiteral("a.flac") << "RATING"
                                        << "80" << 4;
        QTest::newRow("Ogg RATING 3") << QStringLiteral("a.ogg") << "RATING"
                                      << "3" << 3;
        QTest::newRow("Opus FMPS_RATING 1.0") << "a.opus"
                                              << "FMPS_RATING"
                                              << "1.0" << 5;
        QTest::newRow("M4A rate 60") << QStringLiteral("a.m4a") << "rate"
                                     << "60" << 3;
        QTest::newRow("M4A rate 0") << QStringLiteral("a.m4a") << "rate"
                                    << "0" << 0;
    }
    void ratingAsTheFileKeepsIt() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, stars);
        // The file is first written with a rating of 0 and the raw value is added after it, so the
        // stars read back can come from the raw value alone.
        QVERIFY(WriteTaggedFile(Path(name), SongTags(QStringLiteral("Звезда"))));
        QVERIFY(WriteRawRating(Path(name), key, value));
        const std::optional<TTagRecord> read = ReadFileTags(Path(name));
        QVERIFY(read.has_value());
        QCOMPARE(read->Rating, stars);
    }

    // Which names the tags are read of: by the extension alone, in any case.
    void tagFormatByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        // The rows around the edges show how the extension is found: the text after the last dot
        // counts, so "a.b.c.ogg" is known and "song.mp3.bak" is not, and it has to match as a
        // whole, so "song.mp" and "song.flac2" fail.
        QTest::newRow("mp3") << "01 Song.mp3" << true;
        QTest::newRow("upper case") << "SONG.FLAC" << true;
        QTest::newRow("mixed case") << "song.Opus" << true;
        QTest::newRow("each kind") << "a.oga" << true;
        QTest::newRow("m4b") << "book.m4b" << true;
        QTest::newRow("wav") << "take.WAV" << true;
        QTest::newRow("only the extension") << ".mp3" << true;
        QTest::newRow("dots before") << "a.b.c.ogg" << true;
        QTest::newRow("another extension last") << "song.mp3.bak" << false;
        QTest::newRow("longer extension") << "song.flac2" << false;
        QTest::newRow("shorter extension") << "song.mp" << false;
        QTest::newRow("no dot") << "mp3" << false;
        QTest::newRow("ending with a dot") << "song." << false;
        QTest::newRow("a letter not ASCII") << QStringLiteral("song.mр3") << false; // Cyrillic р
        QTest::newRow("empty") << "" << false;
    }
    // None of these names belongs to a file on the disk; the answer comes from the text alone. A
    // true answer thus promises nothing about the content, as the files that merely carry an audio
    // extension show.
    void tagFormatByName() {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QCOMPARE(HasTagFormat(name), known);
    }

    // The rows fail for two reasons. The first two names have no tag format; the last two do, but
    // their content is no audio, so the reader has to give up after opening them instead of
    // returning an empty record.
    void fileOfNoKnownKindIsNotRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a picture") << "cover.jpg" << QByteArray("\xff\xd8\xff\xe0");
        QTest::newRow("no extension") << "README" << QByteArray("text");
        QTest::newRow("text named .mp3")
            << QStringLiteral("fake.mp3") << QByteArray("not a song at all");
        QTest::newRow("empty .flac") << QStringLiteral("empty.flac") << QByteArray();
    }
    void fileOfNoKnownKindIsNotRead() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        // Closing puts the buffered bytes on the disk before ReadFileTags opens the file by
        // itself. For the empty content, opening alone has made the file.
        file.close();
        QVERIFY(!ReadFileTags(Path(name)).has_value());
    }

    // A name copied from an old disk is no UTF-8: the file is opened by its bytes.
    void fileWhoseNameIsNoUtf8() {
        // The song is written under a plain name and then renamed by its bytes, because the
        // writing helper takes a QString.
        const QString plain = Path(QStringLiteral("plain.mp3"));
        QVERIFY(WriteTaggedFile(plain, SongTags(QStringLiteral("Восьмиклассница"))));
        // The byte e9 is a letter in Latin-1, but in UTF-8 it announces two more bytes of the same
        // character, and a dot follows instead. The escape ends at that dot, which is not a
        // hexadecimal digit.
        const QByteArray raw = QFile::encodeName(m_dir->path()) + QByteArray("/caf\xe9.mp3");
        QCOMPARE(std::rename(QFile::encodeName(plain).constData(), raw.constData()), 0);

        // FromNativeName has to carry the byte inside a QString in a form that can be turned back,
        // or ReadFileTags would ask the system for a file that does not exist.
        const std::optional<TTagRecord> read = ReadFileTags(FromNativeName(raw));
        QVERIFY(read.has_value());
        QCOMPARE(read->Title, QStringLiteral("Восьмиклассница"));
        // The temporary folder cannot remove a name that is no UTF-8.
        QCOMPARE(std::remove(raw.constData()), 0);
    }

    void tableKeepsRepeatedTextsOnce() {
        // The three texts and the track repeat with different periods: 3 artists, 7 albums, 12
        // tracks. File 4 therefore has artist 4 % 3 = 1, album 4 % 7 = 4 and track 4 % 12 + 1 = 5.
        // The titles are empty and so add one text in all.
        TTagTable table(1000);
        for (TFileId file = 0; file < 1000; ++file) {
            TTagRecord record = SongTags(QString(), static_cast<int>(file % 12) + 1);
            record.Artist = QStringLiteral("Artist %1").arg(file % 3);
            record.Album = QStringLiteral("Album %1").arg(file % 7);
            table.Set(file, record);
        }
        QCOMPARE(table.ReadCount(), 1000);
        // The empty text, 3 artists, 1 album artist, 7 albums, 1 genre.
        QCOMPARE(table.TextCount(), 13);
        QCOMPARE(table.Artist(4), QStringLiteral("Artist 1"));
        QCOMPARE(table.Album(4), QStringLiteral("Album 4"));
        QCOMPARE(table.Track(4), 5);
        // A table starts with no file read, and asking about such a file is allowed.
        QVERIFY(!TTagTable(3).IsRead(1));
    }

    // Parts filled on their own (as the workers of a tag job do) give the table the records
    // that setting each file on the table itself gives.
    void partsMergeAsIfSetOneByOne() {
        // The record depends on the number alone, so two tables filled in different ways can be
        // compared file by file. Every fifth title and every fourth album is empty, which puts the
        // empty text among the merged ones as well.
        const auto recordOf = [](TFileId file) {
            TTagRecord record =
                SongTags(file % 5 == 0 ? QString() : QStringLiteral("T%1").arg(file),
                         static_cast<int>(file % 12) + 1, static_cast<int>(file % 6));
            record.Artist = QStringLiteral("Artist %1").arg(file % 3);
            record.Album = file % 4 == 0 ? QString() : QStringLiteral("Album %1").arg(file % 7);
            return record;
        };
        TTagTable bySet(300);
        TTagTable byParts(300);
        // One file is set on the table before the parts are merged, so the table already has texts
        // of its own and the texts of a part cannot simply keep the places they had in it.
        byParts.Set(299, recordOf(299));
        // Files are dealt out in turn: part 0 gets 0, 3, 6 and so on. As the artist also follows
        // file % 3, each part knows one artist, while the albums occur in all three parts and have
        // to be joined into one text each.
        std::vector<TTagTable::TPart> parts(3);
        for (TFileId file = 0; file < 299; ++file)
            parts[file % 3].Set(file, recordOf(file));
        for (TFileId file = 0; file < 300; ++file)
            bySet.Set(file, recordOf(file));
        // Merge takes the part by a reference that can be changed and leaves it with no files, so
        // a part can be merged once.
        for (TTagTable::TPart &part : parts)
            byParts.Merge(part);
        QCOMPARE(parts[0].FileCount(), 0);
        QCOMPARE(byParts.ReadCount(), 300);
        for (TFileId file = 0; file < 300; ++file)
            QCOMPARE(byParts.Record(file), bySet.Record(file));
        // Files set after the merge find the texts of the parts.
        const qsizetype texts = byParts.TextCount();
        // File 7 has the artist "Artist 1" and the album "Album 0", both known from the parts.
        // With the title emptied the record has no new text, so a TextCount that grows would mean
        // the merged texts are not found again.
        TTagRecord again = recordOf(7);
        again.Title.clear();
        byParts.Set(7, again);
        QCOMPARE(byParts.TextCount(), texts);
        QCOMPARE(byParts.Album(7), QStringLiteral("Album 0"));
    }

    // Rows set under the numbers of a cache's entries (as a preload sets them) and adopted for
    // the files found among them give the table the records that setting each file gives, in
    // a table of no texts yet (which takes the part's texts as they are) or of some.
    void adoptedRowsAsIfSetOneByOne_data() {
        QTest::addColumn<bool>("textsBefore");
        QTest::newRow("into a table of no texts") << false;
        QTest::newRow("into a table of some texts") << true;
    }
    // Six cache entries serve four files of a table for five. This follows the order the preload
    // path needs: fill the part, hand its texts to the table, set the rows, and report the number
    // of new files.
    void adoptedRowsAsIfSetOneByOne() {
        QFETCH(bool, textsBefore);
        const auto recordOf = [](TFileId number) {
            TTagRecord record =
                SongTags(QStringLiteral("T%1").arg(number), static_cast<int>(number) + 1);
            record.Artist = QStringLiteral("Artist %1").arg(number % 2);
            return record;
        };
        // The part is filled under the numbers of entries, not of files. Album artist, genre,
        // disc, year, length and rating are left unset, and the expected records are cleared to
        // match further down.
        TTagTable::TPart entries;
        for (TFileId number = 0; number < 6; ++number) {
            const QByteArray title = recordOf(number).Title.toUtf8();
            const QByteArray artist = recordOf(number).Artist.toUtf8();
            const QByteArray album = recordOf(number).Album.toUtf8();
            TTagRecordUtf8 utf8;
            utf8.Artist = artist;
            utf8.Album = album;
            utf8.Title = title;
            utf8.Track = recordOf(number).Track;
            entries.Set(number, utf8);
        }
        // Both tables start alike. File 4 belongs to no entry: it stays unread in one data row and
        // holds the record set before the adoption in the other, where adopting must not disturb
        // it.
        TTagTable table(5);
        TTagTable expected(5);
        if (textsBefore) {
            table.Set(4, SongTags(QStringLiteral("Before")));
            expected.Set(4, SongTags(QStringLiteral("Before")));
        }
        // Files 0 to 3 are the entries 5, 3, 1 and 0; entries 2 and 4 are no file's.
        const std::vector<std::pair<TFileId, TFileId>> rows = {{0, 5}, {1, 3}, {2, 1}, {3, 0}};
        // The texts are taken over once for the whole part, and the adoption then ties a file to
        // an entry's row. It is constant and does not count the files it sets; each Set tells
        // whether the file was new, and the caller adds that up.
        const TTagTable::TAdoption adoption = table.AdoptTexts(entries);
        qsizetype fresh = 0;
        for (const auto &[file, number] : rows)
            fresh += adoption.Set(file, number) ? 1 : 0;
        // Until this call the table's ReadCount knows nothing of the adopted rows. With the four
        // rows reported it gives 4, or 5 together with the file set before.
        table.CountAdopted(fresh);
        for (const auto &[file, number] : rows) {
            // recordOf fills all the fields of SongTags, but the entries were given artist, album,
            // title and track alone. The rest is cleared so that the expected table holds what the
            // entries really had.
            TTagRecord record = recordOf(number);
            record.AlbumArtist.clear();
            record.Genre.clear();
            record.Disc = record.Year = record.Rating = 0;
            expected.Set(file, record);
        }
        QCOMPARE(table.ReadCount(), textsBefore ? 5 : 4);
        for (TFileId file = 0; file < 5; ++file)
            QCOMPARE(table.Record(file), expected.Record(file));
        // Files set after find the texts taken over.
        const qsizetype texts = table.TextCount();
        // Artist and album of this record came in with entry 0, and the three emptied fields share
        // the empty text, so setting it must add no text to the table.
        TTagRecord again = recordOf(0);
        again.Title.clear();
        again.AlbumArtist.clear();
        again.Genre.clear();
        table.Set(0, again);
        QCOMPARE(table.TextCount(), texts);
    }

    // A record given as the cache keeps it, its texts in UTF-8, is the record decoded: bytes
    // that are no UTF-8 too, and a text the file before had is kept once.
    void recordFromUtf8IsItsTexts_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << QByteArray("Song");
        QTest::newRow("Cyrillic") << QByteArray("Песня");
        QTest::newRow("a byte that does not decode") << QByteArray("Caf\xe9");
        QTest::newRow("a sequence cut off") << QByteArray("\xd0");
        QTest::newRow("a byte order mark first") << QByteArray("\xef\xbb\xbfSong");
        QTest::newRow("beyond the first plane") << QByteArray("\xf0\x9f\x8e\xb5");
    }
    // QString::fromUtf8 is the measure here: whatever it makes of the bytes, replacement
    // characters for a damaged sequence included, is what the table has to give back. A shortcut
    // that compares raw bytes must not lead to another result.
    void recordFromUtf8IsItsTexts() {
        QFETCH(QByteArray, bytes);
        const QByteArray album = "Альбом";
        TTagRecordUtf8 utf8;
        // Four fields hold the same bytes and the album another text, so the record tests both a
        // text met for the first time and one repeated within a record.
        utf8.Artist = utf8.AlbumArtist = utf8.Title = utf8.Genre = bytes;
        utf8.Album = album;
        utf8.Track = 3;
        utf8.LengthMs = 1234;
        TTagTable fromBytes(3);
        TTagTable fromTexts(3);
        // The same record is set for three files. The first adds its texts; the second and third
        // have to find them, which is the path where a text is recognised without storing it
        // again.
        for (TFileId file = 0; file < 3; ++file) {
            fromBytes.Set(file, utf8);
            fromTexts.Set(file, utf8.Decoded());
        }
        for (TFileId file = 0; file < 3; ++file)
            QCOMPARE(fromBytes.Record(file), fromTexts.Record(file));
        QCOMPARE(fromBytes.Title(0), QString::fromUtf8(bytes));
        // Equal counts show that bytes which do not decode are also found again, instead of adding
        // a new text with each file.
        QCOMPARE(fromBytes.TextCount(), fromTexts.TextCount());
    }

    // A copy of a table (as a tag job starts from the tags known) keeps its texts when the table
    // it was copied from is gone, and both take new files without touching the other's.
    void copiedTableKeepsItsTexts() {
        // Held by pointer so that the original can be destroyed while the copy is still in use.
        auto original = std::make_unique<TTagTable>(4);
        original->Set(0, SongTags(QStringLiteral("Первая")));
        // The copy is made between the first two files: it has file 0 from the original but not
        // file 1, which is set on the original afterwards. File 2 goes the other way and must not
        // appear in the original.
        TTagTable copy(*original);
        original->Set(1, SongTags(QStringLiteral("Вторая")));
        copy.Set(2, SongTags(QStringLiteral("Третья")));
        QCOMPARE(original->Title(1), QStringLiteral("Вторая"));
        QVERIFY(!original->IsRead(2));
        // From here on the copy is read with its source gone, so a text that merely pointed into
        // the source's storage would no longer be there.
        original.reset();
        QCOMPARE(copy.Title(0), QStringLiteral("Первая"));
        QCOMPARE(copy.Album(0), QStringLiteral("Группа крови"));
        QCOMPARE(copy.Title(2), QStringLiteral("Третья"));
        QVERIFY(!copy.IsRead(1));
    }

    void secondReadingOpensNoUnchangedFile() {
        const TFileList list = MakeCollection();
        QCOMPARE(list.Count(), 5);

        // The first reading finds no cache file. That is a normal start and not a damaged cache,
        // so CacheRebuilt stays false; the four songs are opened and the picture is not.
        const TTagReadResult first = ReadTags(list, CacheFile());
        QVERIFY(!first.Cancelled);
        QVERIFY(!first.CacheRebuilt);
        QCOMPARE(first.FilesOpened, 4);
        QCOMPARE(first.Tags->ReadCount(), 5);

        const TTagReadResult second = ReadTags(list, CacheFile());
        QCOMPARE(second.FilesOpened, 0);
        // All five files are counted, the picture included, so a file without tags also costs no
        // opening the second time.
        QCOMPARE(second.FromCache, 5);
        for (int at = 0; at < list.Count(); ++at)
            QCOMPARE(second.Tags->Record(list.Id(at)), first.Tags->Record(list.Id(at)));
        QCOMPARE(second.Tags->Title(list.Id(2)), QStringLiteral("Песня 3"));
        QCOMPARE(second.Tags->Title(list.Id(4)), QString());
    }

    void fileChangedOnDiskIsReadAgain() {
        const TFileList list = MakeCollection();
        QCOMPARE(ReadTags(list, CacheFile()).FilesOpened, 4);

        const QString changed = Path(QStringLiteral("music/02.flac"));
        QVERIFY(WriteAudioTags(changed, SongTags(QStringLiteral("Новое название"), 2, 5)));
        // The time is moved 10 seconds ahead because the tags may have been rewritten within the
        // same tick of the file system's clock as the first writing, which would leave the time
        // unchanged.
        Touch(changed, 10);

        // The list is still the one made before the change, with the old size in it, so the change
        // has to be noticed from the file on the disk.
        const TTagReadResult again = ReadTags(list, CacheFile());
        QCOMPARE(again.FilesOpened, 1);
        QCOMPARE(again.Tags->Title(list.Id(1)), QStringLiteral("Новое название"));
        QCOMPARE(again.Tags->Rating(list.Id(1)), 5);
        // The new tags were stored together with the new time, otherwise the song would be opened
        // at each reading from now on.
        QCOMPARE(ReadTags(list, CacheFile()).FilesOpened, 0);
    }

    // A listing that follows a change: the tags are read again from what the scan found, by
    // the size or by the time alone.
    void fileChangedBeforeTheListingIsReadAgain_data() {
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("a new size and a new time") << false;
        QTest::newRow("the same size and a new time") << true;
    }
    void fileChangedBeforeTheListingIsReadAgain() {
        QFETCH(bool, sameSize);
        // Just the files on the disk are wanted here; the lists come from real scans. The check
        // makes sure the files were written.
        QVERIFY(!MakeCollection().IsEmpty());
        const QString root = Path(QStringLiteral("music"));
        // A scan makes a new list with its own ids, so nothing but paths and the cache connects
        // two of its results. With all extensions allowed and nothing excluded, it finds the four
        // songs and the picture.
        const auto scan = [&] {
            TExtensionRules rules;
            rules.AllowAll = true;
            return ScanSourceFolder(root, TExclusionListMarks(RootCaption(root), {}), rules);
        };
        const TFileList first = scan();
        QCOMPARE(first.Count(), 5);
        QCOMPARE(ReadTags(first, CacheFile()).FilesOpened, 4);
        QCOMPARE(ReadTags(scan(), CacheFile()).FilesOpened, 0);

        const QString changed = Path(QStringLiteral("music/02.flac"));
        const qint64 size = QFileInfo(changed).size();
        if (sameSize) {
            // The title changed in place, one letter for another: not a byte more.
            QFile file(changed);
            // The file object ends with this block, so its bytes reach the disk before Touch sets
            // the time. A write that came later would replace the time again.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const QByteArray before = QStringLiteral("Песня 2").toUtf8();
            // The title has to occur once in the file: then the replacement changes the title and
            // no other part of the file. The digits 2 and 9 take one byte each, so the length
            // stays the same.
            QCOMPARE(bytes.count(before), 1);
            bytes.replace(before, QStringLiteral("Песня 9").toUtf8());
            // readAll left the position at the end; without going back, the changed bytes would be
            // appended and the size would grow.
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(bytes), bytes.size());
        } else {
            // Two seconds of sound instead of one.
            QVERIFY(WriteTaggedFile(changed, SongTags(QStringLiteral("Новое название"), 2, 5), 2));
        }
        Touch(changed, 10);
        // Checks the test's own preparation: the size must be unchanged in one data row and
        // different in the other, or the row would not test what its name says.
        QCOMPARE(QFileInfo(changed).size() == size, sameSize);

        const TFileList again = scan();
        const TTagReadResult read = ReadTags(again, CacheFile());
        // One song is opened and four files come without opening, the three other songs and the
        // picture.
        QCOMPARE(read.FilesOpened, 1);
        QCOMPARE(read.FromCache, 4);
        // The place is looked up by path, because the order in which a scan lists the files is not
        // assumed.
        const int at = static_cast<int>(again.Paths().indexOf(changed));
        QCOMPARE(read.Tags->Title(again.Id(at)),
                 sameSize ? QStringLiteral("Песня 9") : QStringLiteral("Новое название"));
        const int other =
            static_cast<int>(again.Paths().indexOf(Path(QStringLiteral("music/01.mp3"))));
        QCOMPARE(read.Tags->Title(again.Id(other)), QStringLiteral("Песня 1"));
        QCOMPARE(ReadTags(scan(), CacheFile()).FilesOpened, 0);
    }

    // A file the scan listed that cannot be read when its tags are (its disk taken away) is not
    // kept in the cache as a file without tags: it is read once it is back.
    void fileGoneAfterTheListingIsNotKept() {
        QVERIFY(!MakeCollection().IsEmpty());
        const QString root = Path(QStringLiteral("music"));
        TExtensionRules rules;
        rules.AllowAll = true;
        const TFileList list =
            ScanSourceFolder(root, TExclusionListMarks(RootCaption(root), {}), rules);
        QCOMPARE(list.Count(), 5);
        const QString song = Path(QStringLiteral("music/02.flac"));
        const TFileId file = list.Id(static_cast<int>(list.Paths().indexOf(song)));
        const QString away = Path(QStringLiteral("02.flac"));
        // The song is moved out of the scanned folder and later moved back. Renaming keeps its
        // size and modification time, so on its return it matches what the list recorded.
        QVERIFY(QFile::rename(song, away));
        const TTagReadResult gone = ReadTags(list, CacheFile());
        // The vain attempt to open the missing song is counted as well: three songs read and one
        // tried make 4. Its title is empty in this result, but that must not reach the cache.
        QCOMPARE(gone.FilesOpened, 4);
        QCOMPARE(gone.Tags->Title(file), QString());

        // Back as it was, with the size and the time the list has.
        QVERIFY(QFile::rename(away, song));
        const TTagReadResult back = ReadTags(list, CacheFile());
        // One file is opened: the song that came back. Had the failed attempt been stored as a
        // file without tags, the count would be 0 and the title empty.
        QCOMPARE(back.FilesOpened, 1);
        QCOMPARE(back.Tags->Title(file), QStringLiteral("Песня 2"));
    }

    // The cache's rows are read in one pass over those of the folder that holds the list's
    // folders, or one by one when it holds many more than the list needs.
    void cacheFindsTheFoldersOfAnyList_data() {
        QTest::addColumn<int>("folders");
        QTest::newRow("every folder: one pass") << 80;
        QTest::newRow("two folders of many: one by one") << 2;
    }
    void cacheFindsTheFoldersOfAnyList() {
        QFETCH(int, folders);
        std::vector<TTestFile> all;
        std::vector<TTestFile> some;
        // Folders f10 to f89, 80 in all, hold one song each. For 2 folders the first two multiples
        // of 7 are taken, f14 and f21. For 80 the multiples of 7 go through the first branch and
        // the others through the second, so each folder is taken once.
        for (int folder = 10; folder < 90; ++folder) {
            const QString song = Path(QStringLiteral("music/f%1/song.mp3").arg(folder));
            QVERIFY(QDir().mkpath(QFileInfo(song).absolutePath()));
            QVERIFY(WriteTaggedFile(song, SongTags(QStringLiteral("Песня %1").arg(folder))));
            all.emplace_back(song, QFileInfo(song).size());
            if (static_cast<int>(some.size()) < folders && folder % 7 == 0)
                some.emplace_back(song, QFileInfo(song).size());
            else if (folders == 80)
                some.emplace_back(song, QFileInfo(song).size());
        }
        QCOMPARE(static_cast<int>(some.size()), folders);
        // The cache is filled from all 80 folders in both data rows, so the second reading meets a
        // cache that is either as large as the list or forty times larger.
        QCOMPARE(ReadTags(MakeFileList(all), CacheFile()).FilesOpened, 80);

        const TFileList list = MakeFileList(some);
        const TTagReadResult read = ReadTags(list, CacheFile());
        QCOMPARE(read.FilesOpened, 0);
        QCOMPARE(read.FromCache, folders);
        QVERIFY(!read.CacheRebuilt);
        // The folder name gives the expected title: mid(1) drops the letter f, so f14 leads to
        // "Песня 14". This catches rows handed to the wrong folder, which the counters would not
        // show.
        for (int at = 0; at < list.Count(); ++at)
            QCOMPARE(
                read.Tags->Title(list.Id(at)),
                QStringLiteral("Песня %1").arg(QFileInfo(list.Path(at)).dir().dirName().mid(1)));
    }

    // Read by the tag job, or while the list is scanned (see TTagPreload).
    void unusableCacheIsSetAsideAndRebuilt_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("preloaded");
        const std::pair<const char *, const char *> kinds[] = {
            {"bytes that are no database", "garbage"},
            {"another program's database", "foreign"},
            {"a cache whose pages are damaged", "damaged"},
            {"entries of a folder that make no sense", "entries"},
            {"a cache of an earlier layout", "layout"}};
        // Every kind of damage is tried along both ways of reading, which makes ten rows. The
        // damage may be met by the tag job itself or by the preload, and both have to end in the
        // same rebuilt cache.
        for (const bool preloaded : {false, true}) {
            for (const auto &[name, kind] : kinds) {
                QTest::newRow(
                    qPrintable(QString::fromLatin1(name) +
                               (preloaded ? QStringLiteral(", read during the scan") : QString())))
                    << QString::fromLatin1(kind) << preloaded;
            }
        }
    }
    void unusableCacheIsSetAsideAndRebuilt() {
        QFETCH(QString, kind);
        QFETCH(bool, preloaded);
        const TFileList list = MakeCollection();
        // Two of the kinds put a file in the cache's place before any reading has made its folder.
        QVERIFY(QDir().mkpath(QFileInfo(CacheFile()).absolutePath()));
        if (kind == u"garbage") {
            QFile file(CacheFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(8192, 'x')) == 8192);
        } else if (kind == u"foreign") {
            {
                // The inner block ends the life of the query and the database object before
                // removeDatabase is called; Qt warns of a connection still in use while one of
                // them exists.
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                db.setDatabaseName(CacheFile());
                QVERIFY(db.open());
                QSqlQuery query(db);
                QVERIFY(query.exec(QStringLiteral("CREATE TABLE notes (text TEXT)")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else if (kind == u"entries" || kind == u"layout") {
            // A good cache is made first and then spoiled at one point, so the file opens as a
            // database of the right kind and the trouble shows up later.
            QCOMPARE(ReadTags(list, CacheFile()).FilesOpened, 4);
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("change"));
                db.setDatabaseName(CacheFile());
                QVERIFY(db.open());
                QSqlQuery query(db);
                // An entry cut off after its name, or the number of the layout before.
                QVERIFY(query.exec(kind == u"entries"
                                       ? QStringLiteral("UPDATE folders SET entries = x'020041'")
                                       : QStringLiteral("PRAGMA user_version=1")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("change"));
        } else {
            QCOMPARE(ReadTags(list, CacheFile()).FilesOpened, 4);
            // Overwrite everything past the header: the file still opens, its tables do not.
            QFile file(CacheFile());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 100);
            // The first 100 bytes of an SQLite file are its header. They are kept so that the file
            // still passes as a database.
            QVERIFY(file.seek(100));
            QVERIFY(file.write(QByteArray(static_cast<int>(file.size()) - 100, '\x5a')) > 0);
            // SQLite could take good pages from a write-ahead log left beside the file, which
            // would hide the damage.
            QFile::remove(CacheFile() + QStringLiteral("-wal"));
            QFile::remove(CacheFile() + QStringLiteral("-shm"));
        }

        // The preload is handed over at once, without waiting for it, so it may still be at work
        // when the reading begins. Without a preload the job reads the cache itself.
        const TTagReadResult read = ReadTags(
            list, CacheFile(),
            preloaded ? std::make_shared<TTagPreload>(CacheFile(), Path(QStringLiteral("music")))
                      : nullptr);
        QVERIFY(read.CacheRebuilt);
        // Nothing from the unusable file is used: the four songs are opened as at a first reading,
        // and the titles come from them.
        QCOMPARE(read.FilesOpened, 4);
        QCOMPARE(read.Tags->Title(list.Id(0)), QStringLiteral("Песня 1"));
        // The old file is kept under another name instead of being deleted, which matters most
        // when it belongs to another program.
        QVERIFY(QFileInfo::exists(CacheFile() + QStringLiteral(".damaged")));

        // The cache written during the rebuild must serve the next reading completely, with no
        // second rebuild.
        const TTagReadResult again = ReadTags(list, CacheFile());
        QVERIFY(!again.CacheRebuilt);
        QCOMPARE(again.FilesOpened, 0);
    }

    // The rows read while the list was scanned stand for the cache only when they were read
    // from it for a folder that holds the list; a file changed since is read again all the same.
    void rowsReadDuringTheScanStandForTheCache_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("otherCache");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the list's folder") << "music" << false << false << true;
        QTest::newRow("the folder, a song changed since") << "music" << false << true << true;
        QTest::newRow("the folder, ended with a slash") << "music/" << false << false << true;
        QTest::newRow("a folder below the list's") << "music/sub" << false << false << false;
        QTest::newRow("a folder beside the list's") << "musi" << false << false << true;
        QTest::newRow("another folder") << "other" << false << false << false;
        QTest::newRow("another cache file") << "music" << true << false << false;
    }
    void rowsReadDuringTheScanStandForTheCache() {
        QFETCH(QString, folder);
        QFETCH(bool, otherCache);
        QFETCH(bool, changed);
        // This column decides two counts. When the rows are taken, the first reading opens no
        // song, or the one changed. The cache then holds just what was read from files, so a
        // second reading opens 4, or 3 with the changed song stored. When they are not taken, the
        // first reading opens 4 and stores them, and the second opens none.
        QFETCH(bool, taken);
        const TFileList list = MakeCollection();
        QCOMPARE(ReadTags(list, CacheFile()).FilesOpened, 4);
        // Made while the cache still exists, and with the other cache path when the row asks for
        // it, where no file is.
        auto preload = std::make_shared<TTagPreload>(
            otherCache ? Path(QStringLiteral("other/tags.sqlite")) : CacheFile(), Path(folder));
        // The rows must be in memory before the cache file is removed below. Without the wait the
        // preload could find the file already gone.
        preload->Wait();
        const QString song = Path(QStringLiteral("music/02.flac"));
        if (changed) {
            QVERIFY(WriteAudioTags(song, SongTags(QStringLiteral("Новое название"), 2, 5)));
            Touch(song, 10);
        }
        // What the cache holds now is not what was read before: rows taken are told by the
        // files not opened although the cache is gone.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(CacheFile() + suffix);

        const TTagReadResult read = ReadTags(list, CacheFile(), preload);
        // A cache that is simply missing counts as a fresh start, not as one set aside.
        QVERIFY(!read.CacheRebuilt);
        QCOMPARE(read.FilesOpened, taken ? (changed ? 1 : 0) : 4);
        QCOMPARE(read.Tags->Title(list.Id(0)), QStringLiteral("Песня 1"));
        QCOMPARE(read.Tags->Title(list.Id(1)),
                 changed ? QStringLiteral("Новое название") : QStringLiteral("Песня 2"));
        QCOMPARE(read.Tags->Title(list.Id(3)), QStringLiteral("Песня 4"));
        // Taken once: a second reading goes to the cache, which kept what was read from files.
        QCOMPARE(ReadTags(list, CacheFile(), preload).FilesOpened, taken ? (changed ? 3 : 4) : 0);
    }

    // The cache's rows written by the version before list a folder's files in no order: each
    // is found all the same.
    void entriesInNoOrderAreFound() {
        const TFileList list = MakeCollection();
        QCOMPARE(ReadTags(list, CacheFile()).FilesOpened, 4);
        const QString folder = Path(QStringLiteral("music"));
        // Size and time are taken from the files as they are now. An entry whose stamp did not
        // match would count as out of date, and the song would be opened instead of its row being
        // used.
        const TFolderStamps stamps(folder);
        QByteArray row;
        // Appends a number in little-endian order with as many bytes as its type has. The type at
        // the call is therefore part of the layout: quint16(7) adds two bytes, quint8(1) adds one.
        const auto put = [&row](auto value) {
            const auto little = qToLittleEndian(value);
            row.append(reinterpret_cast<const char *>(&little), sizeof little);
        };
        // A text is stored as a 16-bit length followed by its bytes. An empty text still takes its
        // two bytes of length.
        const auto putText = [&](const QByteArray &text) {
            put(static_cast<quint16>(text.size()));
            row.append(text);
        };
        // The third song comes first, which is neither the order of names nor of the list. The
        // picture is left out of the row; it needs no opening, so the count of opened files can
        // still be 0. The song in sub has a row of its own, which stays as it was.
        for (const char *name : {"03.ogg", "01.mp3", "02.flac"}) {
            const std::optional<TFileStamp> stamp = stamps.Of(name);
            QVERIFY(stamp.has_value());
            putText(name);
            put(static_cast<quint64>(stamp->Bytes));
            put(static_cast<quint64>(stamp->ModifiedNs));
            put(quint32(1000));
            put(quint16(2001));
            // This number is checked as the track at the end of the test, and the fourth of the
            // five texts as the title. The order and width of the values must follow the cache's
            // own layout.
            put(quint16(7));
            put(quint8(1));
            put(quint8(3));
            for (const QByteArray &text : {QByteArray("Artist"), QByteArray(), QByteArray(),
                                           QByteArray(QByteArray("Old ") + name), QByteArray()})
                putText(text);
        }
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            db.setDatabaseName(CacheFile());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(
                query.prepare(QStringLiteral("UPDATE folders SET entries = ? WHERE folder = ?")));
            query.addBindValue(row);
            query.addBindValue(ToNativeName(folder));
            QVERIFY(query.exec());
            // One changed row proves that the folder was found under its name in native bytes.
            // With none changed, the reading would just use the rows already there.
            QCOMPARE(query.numRowsAffected(), 1);
            // Ends the statement so that it does not keep the database busy when it is closed.
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));

        const TTagReadResult read = ReadTags(list, CacheFile());
        QCOMPARE(read.FilesOpened, 0);
        QVERIFY(!read.CacheRebuilt);
        // The files themselves carry "Песня 1" and so on. The word "Old" exists in the handwritten
        // row alone, so these titles show that the row was used.
        QCOMPARE(read.Tags->Title(list.Id(0)), QStringLiteral("Old 01.mp3"));
        QCOMPARE(read.Tags->Title(list.Id(1)), QStringLiteral("Old 02.flac"));
        QCOMPARE(read.Tags->Title(list.Id(2)), QStringLiteral("Old 03.ogg"));
        QCOMPARE(read.Tags->Track(list.Id(2)), 7);
        QCOMPARE(read.Tags->Title(list.Id(3)), QStringLiteral("Песня 4"));
    }

    void cacheThatCannotBeMadeOnlyCostsTime() {
        const TFileList list = MakeCollection();
        // An ordinary file takes the name that the cache's path needs for a folder, so the folder
        // cannot be made, whatever rights the user has.
        QFile blocker(Path(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The cache's folder would have to be inside a file.
        const QString impossible = Path(QStringLiteral("file/cache/tags.sqlite"));
        const TTagReadResult read = ReadTags(list, impossible);
        // With no cache to read or write, the reading still delivers all five records from the
        // files and does not fail.
        QCOMPARE(read.Tags->ReadCount(), 5);
        QCOMPARE(read.Tags->Album(list.Id(3)), QStringLiteral("Группа крови"));
    }

    void knownTagsAreNotReadAgain() {
        const TFileList list = MakeCollection();
        // Built on the same store as the full list, so an id means the same file in both, and tags
        // read for one can serve the other.
        TFileList firstTwo(list.Store());
        firstTwo.Append(list.Id(0));
        firstTwo.Append(list.Id(1));
        TJobContext context;
        const TTagReadResult part = ReadListTags(firstTwo, CacheFile(), nullptr, context);
        QCOMPARE(part.Tags->ReadCount(), 2);
        // The tags of the first reading are passed in as known. Three files are left: two songs
        // are opened, and the picture, which needs no opening, is counted in FromCache. The two
        // known songs appear in neither counter, though the cache has them too.
        const TTagReadResult whole = ReadListTags(list, CacheFile(), part.Tags, context);
        QCOMPARE(whole.Tags->ReadCount(), 5);
        QCOMPARE(whole.FilesOpened, 2);
        QCOMPARE(whole.FromCache, 1);
    }

    // The cache keeps a folder's files together: files of a folder read in another listing stay
    // beside those read before.
    void folderKeepsTheTagsOfItsOtherFiles() {
        const TFileList list = MakeCollection();
        TFileList firstTwo(list.Store());
        TFileList others(list.Store());
        for (int at = 0; at < list.Count(); ++at)
            (at < 2 ? firstTwo : others).Append(list.Id(at));
        // Both readings touch the folder music: the first stores two of its songs, the second adds
        // a third and the picture. The second must extend the folder's entries and not replace
        // them.
        QCOMPARE(ReadTags(firstTwo, CacheFile()).FilesOpened, 2);
        QCOMPARE(ReadTags(others, CacheFile()).FilesOpened, 2);
        const TTagReadResult whole = ReadTags(list, CacheFile());
        QCOMPARE(whole.FilesOpened, 0);
        QCOMPARE(whole.Tags->Title(list.Id(0)), QStringLiteral("Песня 1"));
        QCOMPARE(whole.Tags->Title(list.Id(3)), QStringLiteral("Песня 4"));
    }

    void cancelledReadingKeepsWhatItRead() {
        const TFileList list = MakeCollection();
        TJobContext context;
        // Requested before the reading starts, so it is seen at the first check. The result still
        // has a table for all five files, with none of them read, and a caller can use it without
        // a special case.
        context.RequestCancel();
        const TTagReadResult read = ReadListTags(list, CacheFile(), nullptr, context);
        QVERIFY(read.Cancelled);
        QCOMPARE(read.Tags->ReadCount(), 0);
        QCOMPARE(read.Tags->FileCount(), 5);
    }

    void jobReadsOnItsWorkerWithProgress() {
        const TFileList list = MakeCollection();
        std::unique_ptr<TTagJob> job = MakeTagJob(list, CacheFile());
        job->Start();
        // Wait blocks until the worker is done, so the result and the progress below are final.
        // The progress counts files, and the picture is among the 5.
        job->Wait();
        QVERIFY(job->HasResult());
        QCOMPARE(job->Result().Tags->ReadCount(), 5);
        QCOMPARE(job->Progress().Done, 5);
        QCOMPARE(job->Progress().Total, 5);
    }

    void selectionAtItsEdges_data() {
        QTest::addColumn<TTagFilter>("filter");
        QTest::addColumn<QStringList>("passing");
        // Each row starts from an empty filter and sets just the conditions it is about, so the
        // others are known to be off.
        const auto filter = [](auto set) {
            TTagFilter made;
            set(made);
            return made;
        };
        const QStringList all = {QStringLiteral("rock.mp3"),   QStringLiteral("hardrock.mp3"),
                                 QStringLiteral("jazz.mp3"),   QStringLiteral("bare.mp3"),
                                 QStringLiteral("jingle.mp3"), QStringLiteral("unread.mp3")};
        QTest::newRow("no condition takes every file, unread too") << TTagFilter() << all;
        QTest::newRow("genre contains, letter case aside")
            << filter([](TTagFilter &f) { f.GenreContains = QStringLiteral("ROCK"); })
            << QStringList{QStringLiteral("rock.mp3"), QStringLiteral("hardrock.mp3"),
                           QStringLiteral("jingle.mp3")};
        // A file without a genre does not contain the word and passes. The file that was not read
        // is left out, since nothing is known of its genre.
        QTest::newRow("genre does not contain; no genre passes")
            << filter([](TTagFilter &f) { f.GenreNotContains = QStringLiteral("rock"); })
            << QStringList{QStringLiteral("jazz.mp3"), QStringLiteral("bare.mp3")};
        QTest::newRow("both genre conditions") << filter([](TTagFilter &f) {
            f.GenreContains = QStringLiteral("rock");
            f.GenreNotContains = QStringLiteral("jingle");
        }) << QStringList{QStringLiteral("rock.mp3"), QStringLiteral("hardrock.mp3")};
        QTest::newRow("years from and to, both included") << filter([](TTagFilter &f) {
            f.YearFrom = 1988;
            f.YearTo = 1990;
        }) << QStringList{QStringLiteral("rock.mp3"), QStringLiteral("jazz.mp3")};
        QTest::newRow("year from alone; no year fails")
            << filter([](TTagFilter &f) { f.YearFrom = 1999; })
            << QStringList{QStringLiteral("hardrock.mp3"), QStringLiteral("jingle.mp3")};
        // Year 0 is below 1989, yet bare.mp3 does not pass: a missing year fails a condition on
        // the year instead of being compared as a number.
        QTest::newRow("year to alone") << filter([](TTagFilter &f) { f.YearTo = 1989; })
                                       << QStringList{QStringLiteral("rock.mp3")};
        QTest::newRow("length of exactly the minimum passes")
            << filter([](TTagFilter &f) { f.MinLengthSeconds = 20; })
            << QStringList{QStringLiteral("rock.mp3"), QStringLiteral("hardrock.mp3"),
                           QStringLiteral("jazz.mp3")};
        QTest::newRow("rating at least four stars")
            << filter([](TTagFilter &f) { f.MinRating = 4; })
            << QStringList{QStringLiteral("rock.mp3"), QStringLiteral("hardrock.mp3")};
        QTest::newRow("rating at least one leaves the unrated")
            << filter([](TTagFilter &f) { f.MinRating = 1; })
            << QStringList{QStringLiteral("rock.mp3"), QStringLiteral("hardrock.mp3"),
                           QStringLiteral("jazz.mp3"), QStringLiteral("jingle.mp3")};
        // hardrock.mp3 meets the first four conditions, with 1999 and exactly 20 seconds, and
        // fails by its rating of 4 alone.
        QTest::newRow("every condition at once") << filter([](TTagFilter &f) {
            f.GenreContains = QStringLiteral("rock");
            f.YearFrom = 1980;
            f.YearTo = 2000;
            f.MinLengthSeconds = 20;
            f.MinRating = 5;
        }) << QStringList{QStringLiteral("rock.mp3")};
    }
    void selectionAtItsEdges() {
        QFETCH(TTagFilter, filter);
        QFETCH(QStringList, passing);
        const TFilterFixture fixture = FilterFixture();
        // The names are compared without sorting, so the filter also has to keep the order of the
        // list.
        const TFileList passed = FilesPassingFilter(fixture.List, fixture.Tags.get(), filter);
        QCOMPARE(NamesOf(passed), passing);
        // The counting function works without building a list. Its number of files and bytes has
        // to agree with the list the filter gives for the same condition.
        const TFilterTotals totals = CountPassingFiles(fixture.List, fixture.Tags.get(), filter);
        QCOMPARE(totals.Files, passing.size());
        QCOMPARE(totals.Bytes, passed.TotalBytes());
    }

    void selectionInTheSettingsFile() {
        TProfile profile;
        // A filter with no conditions adds nothing to a profile that has no such section yet.
        WriteTagFilter(profile, TTagFilter());
        QVERIFY(profile.Keys(QStringLiteral("Selection")).isEmpty());

        TTagFilter filter;
        // The comma and the Cyrillic letters check that a text comes back whole and is not split
        // or recoded on the way.
        filter.GenreContains = QStringLiteral("Рок, поп");
        filter.GenreNotContains = QStringLiteral("Live");
        filter.YearFrom = 1970;
        filter.YearTo = 1989;
        filter.MinLengthSeconds = 45;
        filter.MinRating = 3;
        WriteTagFilter(profile, filter);
        QCOMPARE(ReadTagFilter(profile), filter);
        // Once there, an emptied filter is written as such.
        WriteTagFilter(profile, TTagFilter());
        QCOMPARE(ReadTagFilter(profile), TTagFilter());

        // Values edited by hand may be nonsense. A rating beyond five stars and a year that is no
        // number are both read as 0, which means no condition, so a spoiled file does not hide all
        // the songs.
        profile.WriteString(QStringLiteral("Selection"), QStringLiteral("MinRating"),
                            QStringLiteral("9"));
        profile.WriteString(QStringLiteral("Selection"), QStringLiteral("YearFrom"),
                            QStringLiteral("x"));
        QCOMPARE(ReadTagFilter(profile).MinRating, 0);
        QCOMPARE(ReadTagFilter(profile).YearFrom, 0);
    }

    void drawJobReadsTagsForTheSelection() {
        QDir().mkpath(Path(QStringLiteral("music")));
        std::vector<TTestFile> files;
        for (int i = 0; i < 8; ++i) {
            const QString path = Path(QStringLiteral("music/%1.mp3").arg(i));
            TTagRecord tags = SongTags(QStringLiteral("Song %1").arg(i), i + 1);
            // Songs with an even index are Rock and the others Pop, so four of the eight pass.
            tags.Genre = i % 2 == 0 ? QStringLiteral("Rock") : QStringLiteral("Pop");
            QVERIFY(WriteTaggedFile(path, tags));
            files.emplace_back(path, QFileInfo(path).size());
        }
        const TFileList list = MakeFileList(files);
        TDrawPlan plan;
        // The limit leaves room for all the files, so the selection alone decides which are drawn.
        plan.LimitText = QStringLiteral("1000");
        plan.Selection.GenreContains = QStringLiteral("rock");
        plan.TagCacheFile = CacheFile();
        // Fixes the random order of the draw. The names are sorted below all the same, because the
        // test is about which files are drawn and not in what order.
        SetRandomSeed(7);
        const std::unique_ptr<TDrawJob> job = MakeDrawJob(list, plan, TDrawOptions());
        job->Start();
        job->Wait();
        const TDrawJobResult &result = job->Result();
        QVERIFY(result.Outcome.Finished);
        QVERIFY(result.Tags != nullptr);
        // Tags are read for the four files that fail as well, since the filter can judge a file
        // just after reading it.
        QCOMPARE(result.Tags->ReadCount(), 8);
        QStringList drawn = NamesOf(result.Drawn);
        drawn.sort();
        QCOMPARE(drawn, (QStringList{QStringLiteral("0.mp3"), QStringLiteral("2.mp3"),
                                     QStringLiteral("4.mp3"), QStringLiteral("6.mp3")}));
    }

    void windowSelectionShowsWhatPassesAndDrawsIt() {
        // Declared before the windows and so destroyed after them: they live their whole life in
        // the temporary current folder.
        const TTempCurrentDir current;
        TTestWindow w;
        const TFileList list = MakeCollection();
        // The genre of the third song is changed on the disk after the collection is made. A
        // lambda called on the spot builds the record, so just the genre differs from the other
        // songs.
        QVERIFY(WriteAudioTags(Path(QStringLiteral("music/03.ogg")), [] {
            TTagRecord tags = SongTags(QStringLiteral("Песня 3"), 3);
            tags.Genre = QStringLiteral("Jazz");
            return tags;
        }()));
        w->FileGridModel().SetList(list);
        auto *columns = w->findChild<TTagColumns *>(QStringLiteral("TagColumns"));
        // Set before anything reads tags, so the window works with the cache of this test.
        columns->SetCacheFile(CacheFile());
        QVERIFY(w.Find<QGroupBox>(QStringLiteral("GroupBoxSelection")) != nullptr);
        auto *genre = w.Find<QLineEdit>(QStringLiteral("GenreContains"));
        QVERIFY(genre != nullptr);

        // The draw reads the tags it needs and takes only the files that pass.
        genre->setText(QStringLiteral("rock"));
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("5000"));
        auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
        // The list was put into the model directly and not made by the window's own listing. The
        // button is enabled by hand, since a click on a disabled button does nothing.
        draw->setEnabled(true);
        draw->click();
        // The click merely starts the work; the drawn list is complete once the window is idle
        // again.
        QVERIFY(w.WaitIdle());
        QStringList drawn = NamesOf(w->CopyGridModel().List());
        drawn.sort();
        QCOMPARE(drawn, (QStringList{QStringLiteral("01.mp3"), QStringLiteral("02.flac"),
                                     QStringLiteral("04.m4a")}));

        w.Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(0);
        // The label counts the files passing the selection, and its size is compared with the
        // drawn files. They agree because the limit let all passing files be drawn.
        QCOMPARE(w.Find<QLabel>(QStringLiteral("LFileCount"))->text(),
                 QStringLiteral("Файлов: 5, в отборе: 3 (%1 МБ)")
                     .arg(FileSizeText(w->CopyGridModel().TotalBytes())));
        // No song of the collection has a rating, so one star as the minimum leaves nothing. The
        // label follows at once, with no wait, because the tags have been read already.
        w.Find<QSpinBox>(QStringLiteral("MinRating"))->setValue(1);
        QCOMPARE(w.Find<QLabel>(QStringLiteral("LFileCount"))->text(),
                 QStringLiteral("Файлов: 5, в отборе: 0 (%1 МБ)").arg(FileSizeText(0)));

        // The settings file keeps the selection.
        const QString settings = Path(QStringLiteral("data.ini"));
        w->SaveSettings(settings);
        TTestWindow again;
        again->LoadSettings(settings);
        QCOMPARE(again.Find<QLineEdit>(QStringLiteral("GenreContains"))->text(),
                 QStringLiteral("rock"));
        QCOMPARE(again.Find<QSpinBox>(QStringLiteral("MinRating"))->value(), 1);
    }

    void windowDrawCapsEachArtist() {
        const TTempCurrentDir current;
        TTestWindow w;
        w->FileGridModel().SetList(MakeCollection());
        w->findChild<TTagColumns *>(QStringLiteral("TagColumns"))->SetCacheFile(CacheFile());
        w.Find<QSpinBox>(QStringLiteral("PerArtist"))->setValue(1);
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("5000"));
        auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
        draw->setEnabled(true);
        draw->click();
        QVERIFY(w.WaitIdle());
        // One song of the one artist, and the picture, which has none.
        QStringList drawn = NamesOf(w->CopyGridModel().List());
        // Which of the four songs is drawn is left to chance, so the test checks the number of
        // files and the picture, and not the song's name.
        QCOMPARE(drawn.size(), 2);
        QVERIFY(drawn.contains(QStringLiteral("cover.jpg")));

        // One box is set and the other left alone, so the second window shows that the two
        // settings are stored apart from each other.
        w.Find<QCheckBox>(QStringLiteral("CheckPreferRated"))->setChecked(true);
        const QString settings = Path(QStringLiteral("data.ini"));
        w->SaveSettings(settings);
        TTestWindow again;
        again->LoadSettings(settings);
        QCOMPARE(again.Find<QSpinBox>(QStringLiteral("PerArtist"))->value(), 1);
        QVERIFY(again.Find<QCheckBox>(QStringLiteral("CheckPreferRated"))->isChecked());
        QVERIFY(!again.Find<QCheckBox>(QStringLiteral("CheckBalanceByArtist"))->isChecked());
    }

    void yearRangeOfTheCommandLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("valid");
        // An open end is expressed by 0: "2000-" gives the years 2000 and 0. A single year sets
        // both ends to the same value. In the rows marked as not valid the two numbers are
        // placeholders and are not compared.
        QTest::newRow("from and to") << "1990-1999" << 1990 << 1999 << true;
        QTest::newRow("one year") << "1988" << 1988 << 1988 << true;
        QTest::newRow("from only") << "2000-" << 2000 << 0 << true;
        QTest::newRow("to only") << "-1979" << 0 << 1979 << true;
        QTest::newRow("the same year twice") << "1990-1990" << 1990 << 1990 << true;
        QTest::newRow("from after to") << "1999-1990" << 0 << 0 << false;
        QTest::newRow("a dash alone") << "-" << 0 << 0 << false;
        QTest::newRow("words") << "nineties" << 0 << 0 << false;
        QTest::newRow("year 0") << "0" << 0 << 0 << false;
        QTest::newRow("a sign") << "+1990" << 0 << 0 << false;
    }
    void yearRangeOfTheCommandLine() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, valid);
        // The arguments are parsed inside the test without starting a program. The first item
        // stands for the program's name, as in the arguments of main.
        const TCliCommand command =
            ParseCliArguments({QStringLiteral("vedalir-cli"), QStringLiteral("--year"), text});
        QCOMPARE(command.Kind == TCliCommand::Run, valid);
        if (valid) {
            QCOMPARE(command.Options.YearFrom, std::optional<int>(from));
            QCOMPARE(command.Options.YearTo, std::optional<int>(to));
        }
    }

    void commandLineDrawsOnlyTheSelection() {
        const TFileList list = MakeCollection();
        QVERIFY(!list.IsEmpty());
        // An empty settings file is passed explicitly, so the settings of the user who runs the
        // tests have no influence on the draw.
        QFile settings(Path(QStringLiteral("none.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.close();
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends the program's cache into the temporary folder, so the user's real cache is neither
        // read nor changed. The file expected there further down shows that the variable was
        // followed.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("xdg")));
        cli.setProcessEnvironment(environment);
        cli.setWorkingDirectory(m_dir->path());
        // All extensions are allowed, so the picture is listed too, and it is the genre that keeps
        // it out. ROCK against the stored Rock checks the letter case, and a minimum of 1 second
        // is exactly the length of the test songs.
        cli.start(QStringLiteral(VEDALIR_CLI_PATH),
                  {QStringLiteral("--settings"), Path(QStringLiteral("none.ini")),
                   QStringLiteral("--source"), Path(QStringLiteral("music")),
                   QStringLiteral("--ext"), QStringLiteral("*"), QStringLiteral("--size"),
                   QStringLiteral("1000"), QStringLiteral("--dry-run"), QStringLiteral("--quiet"),
                   QStringLiteral("--genre"), QStringLiteral("ROCK"), QStringLiteral("--year"),
                   QStringLiteral("1980-1990"), QStringLiteral("--min-length"),
                   QStringLiteral("1")});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        // The program prints one path per line. Skipping empty parts removes the piece after the
        // last line break, and sorting removes the random order of the draw.
        QStringList drawn =
            QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        drawn.sort();
        QCOMPARE(drawn, (QStringList{Path(QStringLiteral("music/01.mp3")),
                                     Path(QStringLiteral("music/02.flac")),
                                     Path(QStringLiteral("music/03.ogg")),
                                     Path(QStringLiteral("music/sub/04.m4a"))}));
        QVERIFY(
            QFileInfo::exists(Path(QStringLiteral("xdg/io.github.vedalir.Vedalir/tags.sqlite"))));

        // The same process object is started again after the first run has ended and keeps its
        // environment and folder. A minimum of 6 stars cannot be met, and the program has to
        // refuse it with an error code.
        cli.start(QStringLiteral(VEDALIR_CLI_PATH),
                  {QStringLiteral("--settings"), Path(QStringLiteral("none.ini")),
                   QStringLiteral("--source"), Path(QStringLiteral("music")),
                   QStringLiteral("--size"), QStringLiteral("1000"), QStringLiteral("--dry-run"),
                   QStringLiteral("--min-rating"), QStringLiteral("6")});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY(cli.exitCode() != 0);
    }

    void songKeyIgnoresCaseSpacesAndPunctuation_data() {
        QTest::addColumn<QString>("artist1");
        QTest::addColumn<QString>("title1");
        QTest::addColumn<QString>("artist2");
        QTest::addColumn<QString>("title2");
        QTest::addColumn<bool>("same");
        QTest::newRow("letter case") << "Кино"
                                     << "Кукушка"
                                     << "КИНО"
                                     << "кукушка" << true;
        // The slash in "AC/DC" and the space in "AC DC" count for nothing, and neither does the
        // exclamation mark in the title.
        QTest::newRow("spaces and punctuation") << "AC/DC"
                                                << "Back in Black"
                                                << "AC DC"
                                                << "Back In Black!" << true;
        QTest::newRow("another title") << "Кино"
                                       << "Кукушка"
                                       << "Кино"
                                       << "Звезда" << false;
        QTest::newRow("another artist") << "Кино"
                                        << "Кукушка"
                                        << "Ария"
                                        << "Кукушка" << false;
        // Both sides are equal here and still do not count as the same song. Otherwise all
        // untitled files of an artist would be taken for one.
        QTest::newRow("no title is no song") << "Кино"
                                             << ""
                                             << "Кино"
                                             << "" << false;
    }
    void songKeyIgnoresCaseSpacesAndPunctuation() {
        QFETCH(QString, artist1);
        QFETCH(QString, title1);
        QFETCH(QString, artist2);
        QFETCH(QString, title2);
        QFETCH(bool, same);
        const QString first = SongKey(artist1, title1);
        // An empty key means that the file cannot be told as a song, so equal keys count just when
        // they are not empty.
        QCOMPARE(!first.isEmpty() && first == SongKey(artist2, title2), same);
    }

    void capPerArtistAndSongsOnce_data() {
        QTest::addColumn<int>("perArtist");
        QTest::addColumn<bool>("songOnce");
        QTest::addColumn<int>("kept");
        // The fixture has 5 songs of A, 4 of B in two spellings, 1 of C and 2 without an artist. A
        // cap of 2 keeps 2 + 2 + 1 + 2 = 7. "Hit" and "hit!" are one song, so the rule of songs
        // once drops 1 of the 12. With a cap of 1 the repeated hit is gone already, which is why
        // both rules together keep 5.
        QTest::newRow("no cap keeps every file") << 0 << false << 12;
        QTest::newRow("two per artist; no artist is never capped") << 2 << false << 2 + 2 + 1 + 2;
        QTest::newRow("one per artist") << 1 << false << 1 + 1 + 1 + 2;
        QTest::newRow("a song on two compilations once") << 0 << true << 11;
        QTest::newRow("both") << 1 << true << 1 + 1 + 1 + 2;
    }
    void capPerArtistAndSongsOnce() {
        QFETCH(int, perArtist);
        QFETCH(bool, songOnce);
        QFETCH(int, kept);
        const TMusicFixture fixture =
            MusicFixture({{QStringLiteral("A"), QStringLiteral("a1"), 0},
                          {QStringLiteral("A"), QStringLiteral("a2"), 0},
                          {QStringLiteral("A"), QStringLiteral("a3"), 0},
                          {QStringLiteral("A"), QStringLiteral("a4"), 0},
                          {QStringLiteral("A"), QStringLiteral("a5"), 0},
                          {QStringLiteral("B"), QStringLiteral("Hit"), 0},
                          {QStringLiteral("b"), QStringLiteral("hit!"), 0},
                          {QStringLiteral("B"), QStringLiteral("b3"), 0},
                          {QStringLiteral("C"), QStringLiteral("c1"), 0},
                          {QString(), QStringLiteral("x1"), 0},
                          {QString(), QStringLiteral("x2"), 0},
                          {QStringLiteral("B"), QStringLiteral("b4"), 0}});
        TTagDrawOptions options;
        options.PerArtist = perArtist;
        options.SongOnce = songOnce;
        // Which files are kept depends on the shuffle, but how many does not, so the count is
        // checked for twenty different orders.
        for (quint32 seed = 1; seed <= 20; ++seed) {
            SetRandomSeed(seed);
            const std::vector<qint32> order =
                ApplyTagDrawOrder(fixture.List, *fixture.Tags, options, PlainOrder(12));
            QCOMPARE(static_cast<int>(order.size()), kept);
            QHash<QString, int> perArtistSeen;
            QSet<QString> songs;
            for (const qint32 row : order) {
                // The order holds row numbers that start at 1, while the list counts from 0.
                const TFileId file = fixture.List.Id(row - 1);
                // The letter case is folded before counting, so that B and b share one cap here as
                // they do in the draw.
                const QString artist = fixture.Tags->Artist(file).toString().toCaseFolded();
                if (!artist.isEmpty() && perArtist > 0)
                    QVERIFY(++perArtistSeen[artist] <= perArtist);
                if (songOnce) {
                    const QString key = SongKey(artist, fixture.Tags->Title(file));
                    QVERIFY(!songs.contains(key));
                    songs.insert(key);
                }
            }
        }
    }

    // Over many seeded draws each file comes first about as often as its rating's weight says,
    // within 0.015 of its share (over 4 standard deviations at 20,000 draws).
    void ratingWeightsOverManySeededDraws() {
        // One file for each rating, in order of the stars, so a row number less one is the file's
        // rating. All have the same artist, which keeps the artist out of the result.
        const TMusicFixture fixture = MusicFixture({{QStringLiteral("A"), QStringLiteral("0"), 0},
                                                    {QStringLiteral("A"), QStringLiteral("1"), 1},
                                                    {QStringLiteral("A"), QStringLiteral("2"), 2},
                                                    {QStringLiteral("A"), QStringLiteral("3"), 3},
                                                    {QStringLiteral("A"), QStringLiteral("4"), 4},
                                                    {QStringLiteral("A"), QStringLiteral("5"), 5}});
        TTagDrawOptions options;
        options.PreferRated = true;
        constexpr int Draws = 20'000;
        std::array<int, 6> first{};
        for (quint32 seed = 0; seed < Draws; ++seed) {
            // The product wraps around in 32 bits and spreads neighbouring seeds over the whole
            // range. The multiplier is odd, so no two values of seed lead to the same product.
            SetRandomSeed(seed * 2654435761U);
            const std::vector<qint32> order =
                ApplyTagDrawOrder(fixture.List, *fixture.Tags, options, PlainOrder(6));
            // The weights change the order but drop no file.
            QCOMPARE(order.size(), size_t(6));
            ++first[static_cast<size_t>(order.front() - 1)];
        }
        // Repeats the sum of the default RatingWeights, 87, so a change of a weight has to be made
        // here too. Five stars should come first in 20 of 87 draws, about 0.230, and an unrated
        // file in 10 of 87, about 0.115.
        const double total = 10 + 11 + 13 + 15 + 18 + 20;
        for (size_t stars = 0; stars < 6; ++stars) {
            const double share = first[stars] / double(Draws);
            const double expected = options.RatingWeights[stars] / total;
            // The seeds are fixed, so the shares come out the same at each run: the check does not
            // fail by bad luck now and then.
            QVERIFY2(std::abs(share - expected) < 0.015,
                     qPrintable(QStringLiteral("%1 stars: %2, expected %3")
                                    .arg(stars)
                                    .arg(share)
                                    .arg(expected)));
        }
        // The same seed gives the same order.
        SetRandomSeed(42);
        // PlainOrder is an argument and so runs before the call, taking its random numbers first.
        // The seed is set again before the second pair of calls, so both go through the same
        // sequence.
        const auto once = ApplyTagDrawOrder(fixture.List, *fixture.Tags, options, PlainOrder(6));
        SetRandomSeed(42);
        QCOMPARE(ApplyTagDrawOrder(fixture.List, *fixture.Tags, options, PlainOrder(6)), once);
    }

    void balanceGivesEachArtistTheSameChance() {
        QList<std::tuple<QString, QString, int>> songs;
        for (int i = 0; i < 10; ++i)
            songs.append({QStringLiteral("Prolific"), QStringLiteral("p%1").arg(i), 0});
        // Added after the ten songs of the other artist, so it is row 11, the number looked for at
        // the front of each order.
        songs.append({QStringLiteral("Rare"), QStringLiteral("r"), 0});
        const TMusicFixture fixture = MusicFixture(songs);
        TTagDrawOptions options;
        options.BalanceByArtist = true;
        constexpr int Draws = 4000;
        int rareFirst = 0;
        for (quint32 seed = 0; seed < Draws; ++seed) {
            SetRandomSeed(seed * 2654435761U);
            const std::vector<qint32> order =
                ApplyTagDrawOrder(fixture.List, *fixture.Tags, options, PlainOrder(11));
            QCOMPARE(order.size(), size_t(11));
            // With balance the single song should lead about 2000 of the 4000 draws. Without it
            // the share would be 1 in 11, about 0.09, far outside the 0.04 allowed around one
            // half.
            if (order.front() == 11)
                ++rareFirst;
        }
        // One chance in two, not one in eleven.
        QVERIFY2(std::abs(rareFirst / double(Draws) - 0.5) < 0.04,
                 qPrintable(QString::number(rareFirst)));
    }

    void commandLineCapsEachArtist() {
        const TFileList list = MakeCollection();
        QVERIFY(!list.IsEmpty());
        QFile settings(Path(QStringLiteral("none.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.close();
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("xdg")));
        cli.setProcessEnvironment(environment);
        // Shared by both runs. The extensions name the audio formats alone, so the picture is not
        // listed; that is why one file is expected below, where a draw with the picture in the
        // list would give two.
        const QStringList common = {
            QStringLiteral("--settings"), Path(QStringLiteral("none.ini")),
            QStringLiteral("--source"),   Path(QStringLiteral("music")),
            QStringLiteral("--ext"),      QStringLiteral(".mp3,.flac,.ogg,.m4a"),
            QStringLiteral("--size"),     QStringLiteral("1000"),
            QStringLiteral("--dry-run"),  QStringLiteral("--quiet")};
        // All the options for the draw are given together. The four songs have one artist, so the
        // cap of 1 leaves a single line of output whatever the other two options do.
        cli.start(QStringLiteral(VEDALIR_CLI_PATH),
                  common + QStringList{QStringLiteral("--per-artist"), QStringLiteral("1"),
                                       QStringLiteral("--balance-by"), QStringLiteral("artist"),
                                       QStringLiteral("--prefer-rated")});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        QCOMPARE(
            QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size(),
            1);

        // Balancing by anything but the artist is shown here to be refused: the program ends with
        // an error code and does not ignore the option.
        cli.start(QStringLiteral(VEDALIR_CLI_PATH),
                  common + QStringList{QStringLiteral("--balance-by"), QStringLiteral("album")});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY(cli.exitCode() != 0);
    }

    void lengthText_data() {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        // Zero means that the length is not known and gives an empty text, while 400 ms is a real
        // length and gives 0:00. The literals are made 64-bit because Qt Test requires the type
        // put into a row to match the type of its column.
        QTest::newRow("no length") << Q_INT64_C(0) << QString();
        QTest::newRow("under half a second") << Q_INT64_C(400) << "0:00";
        // 59.5 seconds round to 60, which has to carry into the minutes and not show as 0:60.
        QTest::newRow("rounded to the second") << Q_INT64_C(59'500) << "1:00";
        QTest::newRow("minutes and seconds") << Q_INT64_C(225'000) << "3:45";
        QTest::newRow("just under an hour") << Q_INT64_C(3'599'000) << "59:59";
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Once hours are shown the minutes get
        // two digits, unlike the 3 in 3:45.
        QTest::newRow("an hour and more") << Q_INT64_C(3'725'000) << "1:02:05";
    }
    void lengthText() {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(LengthText(milliseconds), text);
    }

    void tagColumnsAreOffAndComeInTheirOrder() {
        const TFileList list =
            MakeFileList({{QStringLiteral("/m/a.mp3"), 1000}, {QStringLiteral("/m/b.mp3"), 2000}});
        TFileListModel model;
        // Watches the model through the whole test and reports a failure when a change is not
        // announced properly, such as a column that appears without the matching signals. Declared
        // after the model, it goes before it.
        const QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetList(list);
        // Three columns are there without any tags, so the first tag column is number 3 in the
        // checks below.
        QCOMPARE(model.columnCount(), 3);

        auto tags = std::make_shared<TTagTable>(2);
        TTagRecord record = SongTags(QStringLiteral("Звезда по имени Солнце"));
        record.LengthMs = 225'000;
        tags->Set(list.Id(1), record);
        model.SetTags(tags);

        // Length is turned on before the title, yet the title takes column 3 and the length column
        // 4. The place follows a fixed order of the columns, not the order in which they were
        // turned on.
        model.SetTagColumnShown(TTagColumn::Length, true);
        model.SetTagColumnShown(TTagColumn::Title, true);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Длительность"));
        QCOMPARE(model.CellText(3, 1), QStringLiteral("Звезда по имени Солнце"));
        QCOMPARE(model.CellText(4, 1), QStringLiteral("3:45"));
        // A file whose tags were not read shows empty cells.
        QCOMPARE(model.CellText(3, 0), QString());
        QVERIFY(!model.HasAllTags());

        // The artist comes before the title and pushes it from column 3 to column 4. Turning the
        // title off then moves the length back to 4.
        model.SetTagColumnShown(TTagColumn::Artist, true);
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Исполнитель"));
        QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("Кино"));
        QCOMPARE(model.CellText(4, 1), QStringLiteral("Звезда по имени Солнце"));
        model.SetTagColumnShown(TTagColumn::Title, false);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.CellText(4, 1), QStringLiteral("3:45"));

        // The list of another scan does not show these tags.
        model.SetList(
            MakeFileList({{QStringLiteral("/m/a.mp3"), 1000}, {QStringLiteral("/m/b.mp3"), 2000}}));
        // The new list has the same paths but a store of its own, so its ids have no connection
        // with the old table. The tags are dropped, while the columns stay shown and are empty.
        QVERIFY(model.Tags() == nullptr);
        QCOMPARE(model.CellText(3, 1), QString());
    }

    // With a tag column shown, "Общий список" brings the list with its tags: the first time
    // read from the files, the next from the cache's entries read during the scan.
    void windowListsWithTheTagsOfAShownColumn() {
        QVERIFY(MakeCollection().Count() == 5);
        const TTempCurrentDir current;
        TTestWindow w;
        // Source folder and tree are set up by hand, in place of a user choosing a folder in the
        // window.
        w->State().SourceDir = Path(QStringLiteral("music"));
        w->BuildSourceTree();
        auto *columns = w->findChild<TTagColumns *>(QStringLiteral("TagColumns"));
        QVERIFY(columns != nullptr);
        columns->SetCacheFile(CacheFile());
        // Turned on before there is a list, so the tags have to come with the listing itself.
        columns->SetShown(TTagColumn::Title, true);
        w.Find<QRadioButton>(QStringLiteral("ExtAll"))->setChecked(true);
        const TFileListModel &full = w->FileGridModel();
        for (int listing = 0; listing < 2; ++listing) {
            w.Find<QAbstractButton>(QStringLiteral("ButList"))->click();
            QVERIFY(w.WaitIdle());
            QCOMPARE(full.FileCount(), 5);
            // The list may be shown before its tags are complete. Waiting for both conditions
            // keeps the test from reading half-filled cells.
            QVERIFY(QTest::qWaitFor([&] { return full.HasAllTags() && !w->Busy(); }));
            QStringList titles;
            for (int row = 0; row < full.FileCount(); ++row)
                titles << full.CellText(3, row);
            // Rows are sorted because the order of a scan is not assumed. The picture has an empty
            // title and so comes first.
            titles.sort();
            QCOMPARE(titles,
                     (QStringList{QString(), QStringLiteral("Песня 1"), QStringLiteral("Песня 2"),
                                  QStringLiteral("Песня 3"), QStringLiteral("Песня 4")}));
        }
    }

    void windowReadsTagsWhenAColumnIsTurnedOn() {
        const TTempCurrentDir current;
        TTestWindow w;
        const TFileList list = MakeCollection();
        w->FileGridModel().SetList(list);
        auto *columns = w->findChild<TTagColumns *>(QStringLiteral("TagColumns"));
        QVERIFY(columns != nullptr);
        columns->SetCacheFile(CacheFile());
        auto *fileGrid = w.Find<QTableView>(QStringLiteral("FileGrid"));
        QCOMPARE(fileGrid->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(w->FileGridModel().columnCount(), 3);
        QCOMPARE(w->CopyGridModel().columnCount(), 3);

        // Turning a column on starts the reading by itself, and the window is busy at once. Both
        // grids get the column, although just the full list has files so far.
        columns->SetShown(TTagColumn::Artist, true);
        QVERIFY(w->Busy());
        QVERIFY(w.WaitIdle());
        const TFileListModel &full = w->FileGridModel();
        QCOMPARE(full.columnCount(), 4);
        QCOMPARE(w->CopyGridModel().columnCount(), 4);
        QCOMPARE(full.CellText(3, 0), QStringLiteral("Кино"));
        QCOMPARE(full.CellText(3, 4), QString()); // the picture
        QVERIFY(full.HasAllTags());

        // A second column needs nothing read.
        columns->SetShown(TTagColumn::Album, true);
        // The first reading stored whole records, so the album is known already and no work is
        // started.
        QVERIFY(!w->Busy());
        QCOMPARE(full.CellText(4, 3), QStringLiteral("Группа крови"));

        // The drawn files show the tags read for the full list, without reading again.
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("5000"));
        auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
        draw->setEnabled(true);
        draw->click();
        QVERIFY(w.WaitIdle());
        const TFileListModel &copy = w->CopyGridModel();
        QCOMPARE(copy.FileCount(), 5);
        QVERIFY(copy.HasAllTags());
        // The same table object, not an equal one: the drawn list is made from the same store, so
        // the ids in the full list's table fit it as well.
        QVERIFY(copy.Tags() == full.Tags());
        QVERIFY(!w->Busy());

        // A new full list is read when it comes.
        QVERIFY(WriteTaggedFile(Path(QStringLiteral("other.mp3")), SongTags(QStringLiteral("X"))));
        w->FileGridModel().SetList(MakeFileList({{Path(QStringLiteral("other.mp3")), 1000}}));
        // The reading of a new list is started later, from the event loop. The test first waits
        // for the work to begin; WaitIdle alone could return before it had started.
        QVERIFY(QTest::qWaitFor([&] { return w->Busy(); }));
        QVERIFY(w.WaitIdle());
        // The reference still names the model of the full grid, which now holds the new list, so
        // row 0 is other.mp3 and its tags came from a new reading.
        QCOMPARE(full.CellText(3, 0), QStringLiteral("Кино"));
        QVERIFY(full.HasAllTags());
    }
};

// The window tests need a widget application object, which this macro makes in a program built
// with Qt Widgets. The moc output is included after it because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_MAIN(TestTags)
#include "tst_tags.moc"
