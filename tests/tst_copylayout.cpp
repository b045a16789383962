// SPDX-License-Identifier: GPL-3.0-or-later
// The copies on a device: where each goes (names from the tags, numbers, sub-folders, the
// player's limits), the check before a copy that will not fit, FAT's size limit, and the
// settings of the names and the limits.
#include "core/devices/devicerecord.h"
#include "core/devices/refresh.h"
#include "core/lists/formatmb.h"
#include "core/platform/filesystem.h"
#include "core/settings/profile.h"
#include "core/writing/copylayout.h"
#include "core/writing/devicefit.h"
#include "core/writing/writer.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/filelists.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <vector>

// Lets the enum travel through QTest::addColumn and QFETCH, which store values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TDeviceNaming)

namespace {

// Makes the parent folders first, so tests can write to "src/" or to a fresh disk without
// preparing it. False stands for a failed folder, open or write.
bool WriteAll(const QString &path, const QByteArray &bytes) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so a comparison with expected bytes fails instead
// of stopping the test.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the tables short and reads the literals as UTF-8, so the Cyrillic names arrive whole.
QStringList Texts(std::initializer_list<const char *> texts) {
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// A file of a table row: "name" alone, or "name|artist|title|album|album artist|track".
TCopyNameSource SourceOf(const QString &row) {
    // "1.mp3|A|T" gives artist A and title T. QStringList::value() returns an empty string past
    // the end, so the album stays empty and the track becomes 0, which stands for no track.
    const QStringList parts = row.split(u'|');
    // A row with the name alone keeps nullopt: no tags at all, which is not the same as tags with
    // empty fields.
    TCopyNameSource source{parts.value(0), std::nullopt};
    if (parts.size() > 1) {
        TTagRecord tags;
        tags.Artist = parts.value(1);
        tags.Title = parts.value(2);
        tags.Album = parts.value(3);
        tags.AlbumArtist = parts.value(4);
        tags.Track = parts.value(5).toInt();
        source.Tags = tags;
    }
    return source;
}

// The files below a folder, as paths from it, in name order, the record's folder left out.
QStringList FilesBelow(const QString &root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(root).relativeFilePath(it.next());
        // The slash belongs to the test: only what lies inside the record's folder is left out,
        // not a file whose name merely begins like it.
        if (!path.startsWith(DeviceRecordFolder() + u'/'))
            files << path;
    }
    files.sort();
    return files;
}

// The layout options of one table row. The defaults ask for source names, no numbers and no
// limits, so a row states only what it changes.
struct TLayoutRow {
    TDeviceNaming Naming = TDeviceNaming::Source;
    bool Numbered = false;
    int FirstNumber = 1;
    int Width = 1;
    TDeviceLayout Layout;
    bool Dos = false;
};

} // namespace

// Placed after the unnamed namespace closes, as the macro needs the global one, and before the
// first column of this type.
Q_DECLARE_METATYPE(TLayoutRow)

class TestCopyLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // FormatMB() and the expected texts go by the default locale; noFileFits() counts on the
    // decimal comma in "0,65".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Runs before each data row as well, so no row finds files of the one before it.
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() { m_dir.reset(); }

    void places_data();
    void places();
    void convertedNameWithinTheLimit_data();
    void convertedNameWithinTheLimit();
    void fatSizeLimit_data();
    void fatSizeLimit();
    void layoutSettingsRoundTrip_data();
    void layoutSettingsRoundTrip();
    void copyIntoSubFolders();
    void copyWithNamesFromTags();
    void convertedCopiesInPlayOrder();
    void fitBeforeTheCopy();
    void noFileFits();
    void refreshWithSubFolders();

private:
    QString Source(const QString &name) const {
        return m_dir->FilePath(QStringLiteral("src/") + name);
    }
    std::unique_ptr<TTempCurrentDir> m_dir;
};

// The rows are names and tags only; nothing is read from or written to a disk. Expected paths
// stand in the order of the files, one for each.
void TestCopyLayout::places_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<TLayoutRow>("options");
    QTest::addColumn<QStringList>("expected"); // "-": not written, over the folder limit

    // The arguments are files per folder, number of folders and name length, and 0 means no limit.
    const auto layout = [](int perFolder, int folders, int length) {
        TDeviceLayout limits;
        limits.MaxFilesPerFolder = perFolder;
        limits.MaxFolders = folders;
        limits.MaxNameLength = length;
        return limits;
    };
    const auto row = [&](TDeviceNaming naming, TDeviceLayout limits = {}) {
        TLayoutRow options;
        options.Naming = naming;
        options.Layout = limits;
        return options;
    };
    // Takes the options by value and returns the changed copy, so the helpers nest, as in
    // numbered(row(source), 1, 2).
    const auto numbered = [](TLayoutRow options, int first, int width) {
        options.Numbered = true;
        options.FirstNumber = first;
        options.Width = width;
        return options;
    };
    const auto dos = [](TLayoutRow options) {
        options.Dos = true;
        return options;
    };
    const TDeviceNaming source = TDeviceNaming::Source;
    const TDeviceNaming artistTitle = TDeviceNaming::ArtistTitle;
    const TDeviceNaming artistAlbum = TDeviceNaming::ArtistAlbum;
    const QStringList five = Texts({"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"});

    QTest::newRow("as in the source")
        << Texts({"a.mp3", "Песня.flac"}) << row(source) << Texts({"a.mp3", "Песня.flac"});
    // Numbers start at 1 and are padded to two digits, which gives "01 " and "02 ".
    QTest::newRow("numbered") << Texts({"a.mp3", "b.mp3"}) << numbered(row(source), 1, 2)
                              << Texts({"01 a.mp3", "02 b.mp3"});
    QTest::newRow("source names are the user's: a second of one name is not renamed")
        << Texts({"song.mp3", "song.mp3"}) << row(source) << Texts({"song.mp3", "song.mp3"});
    // Two go to a folder: files 1 and 2 to 01, files 3 and 4 to 02, and the fifth opens 03.
    QTest::newRow("files per folder spread over 01, 02, ...")
        << five << row(source, layout(2, 0, 0))
        << Texts({"01/a.mp3", "01/b.mp3", "02/c.mp3", "02/d.mp3", "03/e.mp3"});
    // The limit is two and there are two files, so no sub-folder is needed. Compare the row above,
    // where five files exceed it.
    QTest::newRow("files within the limit stay in the folder")
        << Texts({"a.mp3", "b.mp3"}) << row(source, layout(2, 0, 0)) << Texts({"a.mp3", "b.mp3"});
    // The folder comes from the number, not from the place in this list. With three to a folder,
    // 01 is for numbers 1 to 3, so 3 still goes there while 4 and 5 go to 02.
    QTest::newRow("sub-folders follow the numbers of a device's earlier files")
        << Texts({"a.mp3", "b.mp3", "c.mp3"}) << numbered(row(source, layout(3, 0, 0)), 3, 2)
        << Texts({"01/03 a.mp3", "02/04 b.mp3", "02/05 c.mp3"});
    // The fifth file would need a folder 03 where two are allowed, so it gets no place.
    QTest::newRow("folder cap: the files beyond are not written")
        << five << row(source, layout(2, 2, 0))
        << Texts({"01/a.mp3", "01/b.mp3", "02/c.mp3", "02/d.mp3", "-"});
    // A and A/X use up the two folders. A/Y would be a third, and so would the target itself,
    // where 4.mp3 would lie, having no tags. In the row above nothing lies in the target directly,
    // and it is not counted.
    QTest::newRow("folder cap counts the folders on the way and the target")
        << Texts({"1.mp3|A|T1|X", "2.mp3|A|T2|X", "3.mp3|A|T3|Y", "4.mp3"})
        << row(artistAlbum, layout(0, 2, 0)) << Texts({"A/X/T1.mp3", "A/X/T2.mp3", "-", "-"});
    // Ten characters less four for ".mp3" leave six: "Очень" and a blank. The blank at the end is
    // dropped, so the name comes out shorter than the limit.
    QTest::newRow("name length keeps the extension")
        << Texts({"Очень длинное имя.mp3", "short.mp3"}) << row(source, layout(0, 0, 10))
        << Texts({"Очень.mp3", "short.mp3"});
    // Twelve less five for ".flac" leaves seven letters. In UTF-8 these take fourteen bytes, so a
    // limit counted in bytes would cut far earlier.
    QTest::newRow("Cyrillic names are cut by characters")
        << Texts({"Подмосковные вечера.flac"}) << row(source, layout(0, 0, 12))
        << Texts({"Подмоск.flac"});
    // Eight characters are left beside ".mp3", and all three names are cut to the same eight,
    // letter case aside. The mark " (2)" has to fit in the limit too, so the stem shrinks to four.
    // The third gets (3), as "ABCD (2)" would match "abcd (2)" on a file system that ignores case.
    QTest::newRow("names cut alike are kept apart")
        << Texts({"abcdefgh1.mp3", "abcdefgh2.mp3", "ABCDEFGH3.mp3"})
        << row(source, layout(0, 0, 12)) << Texts({"abcdefgh.mp3", "abcd (2).mp3", "ABCD (3).mp3"});
    // Eleven less ".mp3" leaves seven, of which "007 " takes four, so three letters of the name
    // remain. The number itself is not cut.
    QTest::newRow("a numbered name is cut after its number")
        << Texts({"Длинное название.mp3"}) << numbered(row(source, layout(0, 0, 11)), 7, 3)
        << Texts({"007 Дли.mp3"});
    // An empty artist falls back to the album artist, as in the fourth file. Where neither is
    // there, as in the third, the source name is used although a title is known.
    QTest::newRow("artist - title, and the source name without the tags")
        << Texts({"1.mp3|Кино|Группа крови", "2.mp3", "3.mp3||Без исполнителя",
                  "4.mp3||Other|Album|Album Artist"})
        << row(artistTitle)
        << Texts({"Кино - Группа крови.mp3", "2.mp3", "3.mp3", "Album Artist - Other.mp3"});
    // A track of 0 gives no number. The third file has no album, so it keeps its source name and
    // lies outside the artist's folder.
    QTest::newRow("artist/album/NN title, no number without a track")
        << Texts({"x.flac|Artist|Title|Album||3", "y.flac|Artist|Other|Album", "z.flac|A|T"})
        << row(artistAlbum)
        << Texts({"Artist/Album/03 Title.flac", "Artist/Album/Other.flac", "z.flac"});
    // The two songs have different artists, yet both go below Various, because the album artist
    // comes first for the folder.
    QTest::newRow("the album artist keeps a compilation together")
        << Texts({"1.mp3|One|Song|Hits|Various|1", "2.mp3|Two|Tune|Hits|Various|2"})
        << row(artistAlbum) << Texts({"Various/Hits/01 Song.mp3", "Various/Hits/02 Tune.mp3"});
    // The run's number and the track both appear: "1" from the run, then "05" from the tags. The
    // second file has no album, so its number stands before the source name.
    QTest::newRow("numbers go before the name from the tags")
        << Texts({"1.mp3|A|T|Al||5", "2.mp3|B|U"}) << numbered(row(artistAlbum), 1, 1)
        << Texts({"A/Al/1 05 T.mp3", "2 2.mp3"});
    // Names are compared with the extension and without regard to case: "a - t" collides with the
    // first two and becomes (3), while the .ogg does not collide at all.
    QTest::newRow("the same song twice, and in another letter case")
        << Texts({"1.mp3|A|T", "2.mp3|A|T", "3.mp3|a|t", "4.ogg|A|T"}) << row(artistTitle)
        << Texts({"A - T.mp3", "A - T (2).mp3", "a - t (3).mp3", "A - T.ogg"});
    // A slash would split the name into folders, so it becomes "_", as does the line break. An
    // artist or title that is only ".." is no usable name, and the source name stands in.
    QTest::newRow("slashes and control characters leave the tags")
        << Texts({"1.mp3|AC/DC|Line\nbreak", "2.mp3|  ..  |x", "3.mp3|A|..|B"}) << row(artistTitle)
        << Texts({"AC_DC - Line_break.mp3", "2.mp3", "3.mp3"});
    // The cleaning reaches the source name, both folders and the title, and each forbidden
    // character becomes one "_".
    QTest::newRow("DOS names: each part cleaned")
        << Texts({"what?.mp3", "1.mp3|Who: me|Why?|Best of: \"x\"|"}) << dos(row(artistAlbum))
        << Texts({"what_.mp3", "Who_ me/Best of_ _x_/Why_.mp3"});
    // Seven less ".mp3" leaves "ab.", and the dot at the end goes too.
    QTest::newRow("DOS names: a cut that ends in a dot")
        << Texts({"ab. cdefg.mp3"}) << dos(row(source, layout(0, 0, 7))) << Texts({"ab.mp3"});
    // The second artist differs only in case, which on FAT is the same folder. The path therefore
    // repeats "ABBA" as first written.
    QTest::newRow("a folder keeps the letter case its first file gave it")
        << Texts({"1.mp3|ABBA|Waterloo|Waterloo", "2.mp3|Abba|Fernando|Arrival"})
        << row(artistAlbum) << Texts({"ABBA/Waterloo/Waterloo.mp3", "ABBA/Arrival/Fernando.mp3"});
    // The limit counts within one album folder: three songs in A/X are split over 01 and 02 there,
    // while B/Y holds a single song and needs no split.
    QTest::newRow("album folders spread over sub-folders of their own")
        << Texts({"1.mp3|A|T1|X||1", "2.mp3|A|T2|X||2", "3.mp3|A|T3|X||3", "4.mp3|B|U|Y"})
        << row(artistAlbum, layout(2, 0, 0))
        << Texts({"A/X/01/01 T1.mp3", "A/X/01/02 T2.mp3", "A/X/02/03 T3.mp3", "B/Y/U.mp3"});
}

// Turns a table row into the options of LayOutCopies() and writes the places back as plain
// strings, with "-" for a file that gets none.
void TestCopyLayout::places() {
    QFETCH(QStringList, files);
    QFETCH(TLayoutRow, options);
    QFETCH(QStringList, expected);
    std::vector<TCopyNameSource> sources;
    for (const QString &file : files)
        sources.push_back(SourceOf(file));
    TCopyLayoutOptions layout;
    layout.Naming = options.Naming;
    layout.Layout = options.Layout;
    layout.Numbered = options.Numbered;
    layout.FirstNumber = options.FirstNumber;
    layout.NumberWidth = options.Width;
    layout.DosNames = options.Dos;
    const std::vector<TCopyPlace> places = LayOutCopies(sources, layout);
    QStringList paths;
    for (const TCopyPlace &place : places) {
        // The flag and an empty path must go together, so code that looks at either one reaches
        // the same answer.
        QCOMPARE(place.OverFolderLimit, place.Path.isEmpty());
        paths << (place.OverFolderLimit ? QStringLiteral("-") : place.Path);
    }
    QCOMPARE(paths, expected);
}

// Conversion can change the extension after the layout was made, for instance to the longer
// ".opus", so the name has to be fitted to the limit once more.
void TestCopyLayout::convertedNameWithinTheLimit_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no limit") << "01/Долгое имя.opus" << 0 << "01/Долгое имя.opus";
    QTest::newRow("within it") << "01/abc.opus" << 8 << "01/abc.opus";
    // Eleven less five for ".opus" leaves "05 Tit". The folders A and B do not count towards the
    // length.
    QTest::newRow("a longer extension cuts the name")
        << "A/B/05 Title.opus" << 11 << "A/B/05 Tit.opus";
    // Nine less five leaves "abc" and a blank, and the blank is dropped.
    QTest::newRow("a blank left before the extension goes") << "abc d.opus" << 9 << "abc.opus";
}

void TestCopyLayout::convertedNameWithinTheLimit() {
    QFETCH(QString, path);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(WithNameWithin(path, length), expected);
}

// The types are names as the system reports them for a mount, so the FUSE drivers have rows of
// their own.
void TestCopyLayout::fatSizeLimit_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("fat");
    QTest::newRow("vfat") << "vfat" << true;
    QTest::newRow("msdos") << "msdos" << true;
    QTest::newRow("FAT through FUSE") << "fuse.fusefat" << true;
    QTest::newRow("exFAT") << "exfat" << false;
    QTest::newRow("exFAT through FUSE") << "fuseblk" << false;
    QTest::newRow("ext4") << "ext4" << false;
}

void TestCopyLayout::fatSizeLimit() {
    QFETCH(QString, type);
    QFETCH(bool, fat);
    QCOMPARE(IsFatType(type), fat);
    // 4 GiB less one byte is the largest file FAT holds.
    QVERIFY(!TooLargeForFat(4LL * 1024 * 1024 * 1024 - 1));
    // The LL suffix keeps the product in 64 bits: 4 GiB is 4,294,967,296, more than a 32-bit int
    // can hold.
    QVERIFY(TooLargeForFat(4LL * 1024 * 1024 * 1024));
    // A temporary folder of the tests is no FAT.
    QVERIFY(!HasFatFileSizeLimit(m_dir->Path()));
}

void TestCopyLayout::layoutSettingsRoundTrip_data() {
    QTest::addColumn<TDeviceNaming>("naming");
    QTest::addColumn<int>("perFolder");
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("length");
    QTest::newRow("the defaults") << TDeviceNaming::Source << 0 << 0 << 0;
    QTest::newRow("artist - title") << TDeviceNaming::ArtistTitle << 0 << 0 << 64;
    // The three limits differ from one another, so two keys mixed up in the file would be noticed.
    QTest::newRow("album folders and every limit") << TDeviceNaming::ArtistAlbum << 99 << 255 << 32;
}

// Writes through one profile, saves, and reads with a second one, so the values have really been
// through the file.
void TestCopyLayout::layoutSettingsRoundTrip() {
    QFETCH(TDeviceNaming, naming);
    QFETCH(int, perFolder);
    QFETCH(int, folders);
    QFETCH(int, length);
    TDeviceLayoutSettings settings;
    settings.Naming = naming;
    settings.Layout.MaxFilesPerFolder = perFolder;
    settings.Layout.MaxFolders = folders;
    settings.Layout.MaxNameLength = length;
    const QString file = m_dir->FilePath(QStringLiteral("data.ini"));
    {
        TProfile profile = TProfile::ForUpdate(file);
        // An unrelated entry, so that the file has something in it even in the row where the
        // layout section stays out.
        profile.WriteString(QStringLiteral("Path"), QStringLiteral("DirIn"), QStringLiteral("x"));
        WriteDeviceLayoutSettings(profile, DeviceLayoutSection(), settings);
        profile.SaveToFile(file);
    }
    const TProfile read = TProfile::FromFile(file);
    QCOMPARE(ReadDeviceLayoutSettings(read, DeviceLayoutSection()), settings);
    // Defaults never asked for leave the file without the section.
    QCOMPARE(read.Keys(DeviceLayoutSection()).isEmpty(), settings == TDeviceLayoutSettings());
    // The text form of a naming must parse back to the same naming.
    QCOMPARE(ParseDeviceNaming(DeviceNamingText(naming)), std::optional<TDeviceNaming>(naming));
}

// Five files against two folders of two: four find a place, and the fifth must be reported by
// name, kept out of the playlist and left out again on a second run.
void TestCopyLayout::copyIntoSubFolders() {
    TSmallTmpfs disk(QStringLiteral("4m"));
    REQUIRE_MOUNTED(disk);
    QStringList paths;
    for (int at = 1; at <= 5; ++at) {
        paths << Source(QStringLiteral("Песня %1.mp3").arg(at));
        // Size and fill letter both depend on the number, so a copy under the wrong name would not
        // match its source.
        QVERIFY(WriteAll(paths.constLast(), QByteArray(1000 + at, char('a' + at))));
    }
    TCopyOptions options;
    options.DevicePlaylist = true;
    options.Layout.MaxFilesPerFolder = 2;
    options.Layout.MaxFolders = 2;
    // The third argument asks for numbered copies. The callback returns true throughout, so the
    // run is not stopped early.
    const TCopyRunResult result = CopyListedFiles(
        MakeFileList(paths, 2000), disk.Path(), true,
        [](const QString &, const QString &, qint32, qint32, qint32) { return true; }, options);
    QCOMPARE(result.Copied, 4);
    QCOMPARE(result.OverFolderLimit, 1);
    // The reason names the limit, 2, beside the path of the file that was left out.
    QCOMPARE(result.NotWrittenLines,
             QStringList{paths.constLast() +
                         QStringLiteral(": нужна папка сверх предела устройства (2)")});
    QCOMPARE(FilesBelow(disk.Path()),
             (Texts({"01/1 Песня 1.mp3", "01/2 Песня 2.mp3", "02/3 Песня 3.mp3", "02/4 Песня 4.mp3",
                     "playlist.m3u8"})));
    // Comparing the bytes shows that the name "4" also carries the fourth file's content.
    QCOMPARE(ReadAll(disk.FilePath(QStringLiteral("02/4 Песня 4.mp3"))), ReadAll(paths[3]));
    QCOMPARE(ReadAll(disk.FilePath(QStringLiteral("playlist.m3u8"))),
             QStringLiteral("01/1 Песня 1.mp3\r\n01/2 Песня 2.mp3\r\n02/3 Песня 3.mp3\r\n"
                            "02/4 Песня 4.mp3\r\n")
                 .toUtf8());
    // WrittenTargets holds full paths in the order of writing, unlike the playlist, whose entries
    // are relative to the target.
    QCOMPARE(result.WrittenTargets.constFirst(), disk.FilePath(QStringLiteral("01/1 Песня 1.mp3")));
    const QString words = CopyClosingMessage(result);
    QVERIFY2(words.contains(QStringLiteral("Не записано (сверх предела папок устройства): 1\n") +
                            paths.constLast()),
             qPrintable(words));

    // The same list again: every file is there already, and the one beyond the folders still
    // finds none.
    const TCopyRunResult again = CopyListedFiles(
        MakeFileList(paths, 2000), disk.Path(), true,
        [](const QString &, const QString &, qint32, qint32, qint32) { return true; }, options);
    QCOMPARE(again.Copied, 0);
    // The layout gives the same numbers and folders as before, so the four copies are recognised
    // and passed over.
    QCOMPARE(again.Skipped, 4);
    QCOMPARE(again.OverFolderLimit, 1);
}

// Names from a tag table given to the copy; the files themselves hold no tags, only their own path
// as text.
void TestCopyLayout::copyWithNamesFromTags() {
    const QString target = m_dir->FilePath(QStringLiteral("out"));
    QVERIFY(MakeDir(target));
    const QStringList paths{Source(QStringLiteral("a.mp3")), Source(QStringLiteral("b.mp3"))};
    for (const QString &path : paths)
        QVERIFY(WriteAll(path, path.toUtf8()));
    const TFileList list = MakeFileList(paths, 100);
    // The table is sized by the list's store and filled by file id, so the list has to be made
    // first.
    auto tags = std::make_shared<TTagTable>(list.Store()->FileCount());
    TTagRecord record;
    record.Artist = QStringLiteral("Кино");
    record.Title = QStringLiteral("Звезда по имени Солнце");
    record.Album = QStringLiteral("Звезда");
    record.Track = 1;
    tags->Set(list.Id(0), record);
    tags->Set(list.Id(1), TTagRecord()); // read, and no tags
    TCopyOptions options;
    options.Naming = TDeviceNaming::ArtistAlbum;
    options.Tags = tags;
    // Numbers are off here: the "01" in the expected name is the track from the tags.
    const TCopyRunResult result = CopyListedFiles(
        list, target, false,
        [](const QString &, const QString &, qint32, qint32, qint32) { return true; }, options);
    QCOMPARE(result.Copied, 2);
    QCOMPARE(result.Renamed, 0); // named as asked, nothing changed for the file system
    QCOMPARE(FilesBelow(target),
             (QStringList{QStringLiteral("b.mp3"),
                          QStringLiteral("Кино/Звезда/01 Звезда по имени Солнце.mp3")}));
    // The file's content is its source path, which proves that the tagged name went to a.mp3 and
    // not to b.mp3.
    QCOMPARE(ReadAll(target + QStringLiteral("/Кино/Звезда/01 Звезда по имени Солнце.mp3")),
             paths[0].toUtf8());
}

// Covers conversion and layout together: the final extension is known only after the conversion,
// while numbers and sub-folders must still follow the list.
void TestCopyLayout::convertedCopiesInPlayOrder() {
    // Lossless files converted ahead of the copy, a lossy one between them as it is.
    const QList<std::pair<QString, TToneFormat>> tones{
        {QStringLiteral("a.flac"), TToneFormat::Flac},
        {QStringLiteral("b.wav"), TToneFormat::Wav},
        {QStringLiteral("c.mp3"), TToneFormat::Mp3},
        {QStringLiteral("d.flac"), TToneFormat::Flac}};
    std::vector<TTestFile> files;
    // With an empty name Source() gives the "src/" folder itself, which has to exist before the
    // tones are made in it.
    QVERIFY(MakeDir(Source(QString())));
    for (const auto &[name, format] : tones) {
        TToneFile tone;
        tone.Format = format;
        tone.Seconds = 0.5;
        QVERIFY(MakeToneFile(Source(name), tone));
        // The size is read back from the finished file, as it depends on the encoder.
        files.emplace_back(Source(name), QFileInfo(Source(name)).size());
    }
    const QString target = m_dir->FilePath(QStringLiteral("out"));
    QVERIFY(MakeDir(target));
    TCopyOptions options;
    // Only the lossless files are converted: c.mp3 keeps its extension, the other three come out
    // as .opus.
    options.Convert.Rule.When = TConvertWhen::Lossless;
    options.Convert.CacheFolder = m_dir->FilePath(QStringLiteral("cache"));
    // Several workers can finish out of order, for instance the last file before the first. The
    // copies must be written in list order all the same.
    options.Convert.Workers = 3;
    options.Layout.MaxFilesPerFolder = 2;
    const TCopyRunResult result = CopyListedFiles(
        MakeFileList(files), target, true,
        [](const QString &, const QString &, qint32, qint32, qint32) { return true; }, options);
    QCOMPARE(result.Failed, 0);
    // Made one after another in the list's order, the order a FAT folder lists them in.
    const QStringList expected = Texts({"01/1 a.opus", "01/2 b.opus", "02/3 c.mp3", "02/4 d.opus"});
    QStringList made;
    for (const QString &path : result.WrittenTargets)
        made << QDir(target).relativeFilePath(path);
    // This checks the order of writing; the next line checks the sorted content of the disk, which
    // would not reveal a wrong order.
    QCOMPARE(made, expected);
    QCOMPARE(FilesBelow(target), expected);
    // Equal times are allowed, since two small files can be made within one step of the clock.
    for (qsizetype at = 1; at < made.size(); ++at)
        QVERIFY(QFileInfo(result.WrittenTargets[at - 1]).metadataChangeTime() <=
                QFileInfo(result.WrittenTargets[at]).metadataChangeTime());
}

// Follows one list through the whole check: the fit, its words, the files that would go in, the
// copy itself, and a second check with the copies already in place.
void TestCopyLayout::fitBeforeTheCopy() {
    TSmallTmpfs disk(QStringLiteral("1m"));
    REQUIRE_MOUNTED(disk);
    // 400 KB, 700 KB, 300 KB: the first and the last fit in 1 MB, the second does not.
    const QList<qint64> sizes{400'000, 700'000, 300'000};
    std::vector<TTestFile> files;
    for (int at = 0; at < sizes.size(); ++at) {
        files.emplace_back(Source(QStringLiteral("%1.mp3").arg(at + 1)), sizes[at]);
        QVERIFY(WriteAll(files.back().first, QByteArray(sizes[at], 'x')));
    }
    const TFileList list = MakeFileList(files);
    const std::optional<TCopyFit> fit = CopyFitOf(list, disk.Path(), false);
    QVERIFY(fit);
    QVERIFY(!fit->Fits());
    // At least the sum of the sizes; space taken up by whole blocks may add to it.
    QVERIFY(fit->NeededBytes >= 1'400'000);
    QCOMPARE(fit->FreeBytes, FreeSpaceOf(disk.Path())->FreeBytes);
    // Megabytes here are millions of bytes, as the division by 1e6 shows.
    QCOMPARE(CopyDoesNotFitText(*fit), QStringLiteral("Не поместится: нужно %1 МБ, свободно %2 МБ")
                                           .arg(FormatMB(double(fit->NeededBytes) / 1e6),
                                                FormatMB(double(fit->FreeBytes) / 1e6)));
    // Files are taken in list order and one that does not fit is passed over: 400,000 goes in,
    // 700,000 does not, 300,000 does.
    QCOMPARE(PathsOf(FilesThatFit(list, disk.Path(), false)),
             (QStringList{files[0].first, files[2].first}));
    // A list that fits is left whole.
    const TFileList first = MakeFileList({files[0]});
    QVERIFY(CopyFitOf(first, disk.Path(), true)->Fits());

    // What fits, in order, and the rest counted as not written: never a run of "no space".
    TCopyOptions options;
    // Lets the copy drop by itself what has no room; without it the whole list would be attempted.
    options.OnlyWhatFits = true;
    const TCopyRunResult result = CopyListedFiles(
        list, disk.Path(), true,
        [](const QString &, const QString &, qint32, qint32, qint32) { return true; }, options);
    QCOMPARE(result.Copied, 2);
    QCOMPARE(result.Failed, 0);
    QCOMPARE(result.NotFitting, 1);
    QCOMPARE(result.NotWrittenLines,
             QStringList{files[1].first + QStringLiteral(": не поместился в свободное место")});
    // The number counts copies, not list rows, so the third source becomes "2 3.mp3".
    QCOMPARE(FilesBelow(disk.Path()), (Texts({"1 1.mp3", "2 3.mp3"})));
    QVERIFY(CopyClosingMessage(result).contains(QStringLiteral("Не записано (не поместилось): 1")));

    // The same files once more: their copies are there and take no more room, so the check
    // lets them through to be passed over as they stand.
    const TFileList written = MakeFileList({files[0], files[2]});
    // About 700,000 bytes are taken by now. CopyFitOf() asks for the full size again and finds no
    // room, whereas CheckCopyFits() knows the names: numbered 1 and 2, these two files match the
    // copies on the disk.
    QVERIFY(!CopyFitOf(written, disk.Path(), false)->Fits());
    QVERIFY(CheckCopyFits(written, disk.Path(), true, TCopyOptions())->Fits());
    // Not so under other names: unnumbered, they would be new files.
    QVERIFY(!CheckCopyFits(written, disk.Path(), false, TCopyOptions())->Fits());
    // A list to convert is not checked before: its sizes are known only once converted.
    TCopyOptions converting;
    converting.Convert.Rule.When = TConvertWhen::Always;
    // The dereferenced results above hold a fit; here the optional itself is empty, which means
    // "not checked" and not "does not fit".
    QVERIFY(!CheckCopyFits(written, disk.Path(), true, converting));
}

void TestCopyLayout::noFileFits() {
    TSmallTmpfs disk(QStringLiteral("1m"));
    REQUIRE_MOUNTED(disk);
    // Leaves about 150,000 bytes of the disk, less than either file in the list but plenty for the
    // one of 1,000 bytes.
    QVERIFY(WriteAll(disk.FilePath(QStringLiteral("mine.bin")), QByteArray(900'000, 'u')));
    // These sources are not created: the check goes by the sizes in the list alone.
    const TFileList list = MakeFileList(
        {{Source(QStringLiteral("a.mp3")), 200'000}, {Source(QStringLiteral("b.mp3")), 300'000}});
    std::optional<TDrawOptions> options = DestinationDrawOptions(disk.Path(), false);
    QVERIFY(options);
    QVERIFY(!AnyFileFits(list, *options));
    QVERIFY(AnyFileFits(MakeFileList({{Source(QStringLiteral("c.mp3")), 1000}}), *options));
    QCOMPARE(NoFileFitsText(650'000),
             QStringLiteral("На устройстве свободно 0,65 МБ: ни один файл не помещается"));

    // The draw says so through its outcome.
    TDrawPlan plan;
    plan.FreeSpace = true;
    plan.Target = disk.Path();
    TFileList drawn;
    const TDrawOutcome outcome =
        DrawFromPlan(list, plan, *options, drawn,
                     [](const QString &, const QString &, qint32, qint32, qint32) { return true; });
    QVERIFY(drawn.IsEmpty());
    // The outcome carries the limit the draw worked with, the figure the message then shows as
    // free space.
    QCOMPARE(outcome.NoFileFits, options->LimitBytes);
}

// Two runs that add and one that replaces, on one device. After each stage the record, the files
// on the disk and the playlist are held against one list of names.
void TestCopyLayout::refreshWithSubFolders() {
    TSmallTmpfs disk(QStringLiteral("2m"));
    REQUIRE_MOUNTED(disk);
    std::vector<TTestFile> files;
    for (int at = 0; at < 5; ++at) {
        // Sizes from 20,000 to 20,004 and a letter for each file, so no two have the same size or
        // content.
        files.emplace_back(Source(QStringLiteral("Песня %1.mp3").arg(at)), 20'000 + at);
        QVERIFY(WriteAll(files.back().first, QByteArray(files.back().second, char('a' + at))));
    }
    TDeviceRunSettings settings;
    settings.Root = disk.Path();
    settings.SubFolder = QStringLiteral("Music");
    settings.Replace = false; // runs that only add
    settings.Playlist = true;
    settings.Layout.Layout.MaxFilesPerFolder = 2;
    settings.Draw.Fill = true;
    const auto noProgress = [](const QString &, const QString &, qint32, qint32, qint32) {
        return true;
    };
    // The first run takes three files, the second the other two.
    for (const auto &[from, to] : {std::pair{0, 3}, std::pair{3, 5}}) {
        std::vector<TTestFile> part(files.begin() + from, files.begin() + to);
        std::optional<TDevicePlan> plan = PlanDeviceRun(MakeFileList(part), settings, noProgress);
        QVERIFY(plan);
        // Fill is on and the disk has ample room, so the draw must take the whole part; only its
        // order is open.
        QCOMPARE(plan->Write.Count(), to - from);
        // In the list's order: the draw's order does not matter to the numbers.
        plan->Write = MakeFileList(part);
        // Numbers and folders are given when the plan is run, so the list put in its place above
        // decides the names.
        const TDeviceRunResult result = RunDevicePlan(*plan, noProgress);
        QCOMPARE(result.Copy.Copied, to - from);
    }
    const TDeviceRecord record = ReadDeviceRecord(disk.Path());
    QStringList recorded;
    for (const TRecordedFile &file : record.Files) {
        recorded << file.Path;
        // The record must still describe the files of the first run after the second one has
        // written it anew.
        QVERIFY2(IsAsWritten(disk.Path(), file), qPrintable(file.Path));
    }
    // The numbers go on over the runs, the sub-folders with them.
    const QStringList expected =
        Texts({"Music/01/01 Песня 0.mp3", "Music/01/02 Песня 1.mp3", "Music/02/03 Песня 2.mp3",
               "Music/02/04 Песня 3.mp3", "Music/03/05 Песня 4.mp3"});
    // With two to a folder, the first run ends at number 3, alone in 02. The second starts at 4,
    // which fills up 02, and 5 opens 03. Numbering from 1 again would have collided with the first
    // run.
    QCOMPARE(recorded, expected);
    QCOMPARE(FilesBelow(disk.Path()), expected + Texts({"Music/playlist.m3u8"}));
    // The playlist covers both runs, not just the last, and its entries are relative to Music,
    // where it lies.
    QCOMPARE(ReadAll(disk.FilePath(QStringLiteral("Music/playlist.m3u8"))),
             QStringLiteral("01/01 Песня 0.mp3\r\n01/02 Песня 1.mp3\r\n02/03 Песня 2.mp3\r\n"
                            "02/04 Песня 3.mp3\r\n03/05 Песня 4.mp3\r\n")
                 .toUtf8());

    // A refresh removes them all and writes them anew from 01: the record stays true.
    settings.Replace = true;
    // Planned again because Replace has changed: the files to remove belong to the plan.
    std::optional<TDevicePlan> plan = PlanDeviceRun(MakeFileList(files), settings, noProgress);
    QVERIFY(plan);
    plan->Write = MakeFileList(files);
    const TDeviceRunResult refreshed = RunDevicePlan(*plan, noProgress);
    // Five songs are counted as removed; the playlist is not among them, though it stands there as
    // well.
    QCOMPARE(refreshed.Removed, 5);
    QCOMPARE(refreshed.Copy.Copied, 5);
    QStringList again;
    for (const TRecordedFile &file : ReadDeviceRecord(disk.Path()).Files) {
        again << file.Path;
        QVERIFY(IsAsWritten(disk.Path(), file));
    }
    // The same names as before show that numbering began again at 1 after the removal and did not
    // go on from 6.
    QCOMPARE(again, expected);
    QCOMPARE(FilesBelow(disk.Path()), expected + Texts({"Music/playlist.m3u8"}));
}

// These tests open no window, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestCopyLayout)
#include "tst_copylayout.moc"
