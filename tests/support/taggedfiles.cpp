// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/taggedfiles.h"

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <memory>

namespace {

// Builds small audio files byte by byte, then tags them through TagLib. A builder for each format
// returns the whole file as one byte array, and WriteAudioFile picks the builder by the
// lower-cased extension. The tagging functions open the file again by that extension, change
// properties and rating in memory, and reach the disk with save() alone. The file must therefore
// exist and be valid before it is tagged.
void PutLE(QByteArray &out, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Highest byte first: PutBE(out, 34, 3) appends 00 00 22. Bits above the given number of bytes are
// dropped without notice.
void PutBE(QByteArray &out, quint64 value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz, 417 bytes and 1152 samples each.
QByteArray Mp3(int seconds) {
    // The division rounds down, so one more frame keeps the file from being too short: 1 second
    // gives 38 + 1 = 39 frames, 44928 samples or 1.02 s.
    const int frames = seconds * 44100 / 1152 + 1;
    QByteArray frame(417, '\0');
    // The header announces 128 kbit/s at 44.1 kHz without padding, for which a frame takes 144 *
    // 128000 / 44100 = 417 bytes, rounded down. Bit rate and array size must change together, or
    // the next header is not where a reader looks for it.
    frame[0] = '\xff';
    frame[1] = '\xfb';
    frame[2] = '\x90';
    frame[3] = '\x44';
    return frame.repeated(frames);
}

// No audio frames are written: the length comes from the sample count in the STREAMINFO block
// alone.
QByteArray Flac(int seconds) {
    constexpr quint64 Rate = 8000;
    QByteArray out("fLaC");
    out.append('\x80'); // the last metadata block, STREAMINFO
    // The length of the block must match what follows up to the 16 zero bytes: 2 + 2 + 3 + 3 + 8 +
    // 16 = 34.
    PutBE(out, 34, 3);
    PutBE(out, 4096, 2);
    PutBE(out, 4096, 2);
    // A smallest and a largest frame size of 0 mean "unknown" in FLAC.
    PutBE(out, 0, 3);
    PutBE(out, 0, 3);
    // 20 bits rate, 3 bits channels - 1, 5 bits bits per sample - 1, 36 bits samples.
    const quint64 packed = (Rate << 44) | (0ULL << 41) | (15ULL << 36) | (Rate * seconds);
    // The fields fill 20 + 3 + 5 + 36 = 64 bits. For 3 seconds the sample field holds 24000, which
    // at 8000 Hz reads as 3 s.
    PutBE(out, packed, 8);
    out.append(QByteArray(16, '\0'));
    out.append(QByteArray(64, '\0'));
    return out;
}

// The samples are really there, as silence, so the file grows by 16000 bytes a second.
QByteArray Wav(int seconds) {
    constexpr quint32 Rate = 8000;
    const quint32 dataBytes = Rate * 2 * static_cast<quint32>(seconds);
    QByteArray out("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36. One second gives 16036 in a file of 16044 bytes.
    PutLE(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    PutLE(out, 16, 4);
    PutLE(out, 1, 2); // PCM
    PutLE(out, 1, 2); // mono
    PutLE(out, Rate, 4);
    PutLE(out, Rate * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    out.append("data");
    PutLE(out, dataBytes, 4);
    out.append(QByteArray(static_cast<qsizetype>(dataBytes), '\0'));
    return out;
}

// The checksum as Ogg defines it: it starts from 0, takes the highest bit first and has no final
// inversion, so a common CRC-32 routine gives other values.
quint32 OggCrc(const QByteArray &page) {
    quint32 crc = 0;
    for (const char byte : page) {
        crc ^= static_cast<quint32>(static_cast<quint8>(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ 0x04c11db7U : crc << 1;
    }
    return crc;
}

// One Ogg page that holds whole packets.
QByteArray OggPage(const QList<QByteArray> &packets, int flags, quint64 granule, quint32 sequence) {
    QByteArray segments;
    QByteArray body;
    for (const QByteArray &packet : packets) {
        // A packet is laced as values of 255 and one smaller value that ends it: 300 bytes become
        // 255, 45. A packet of exactly 255 bytes needs 255, 0, so the last value is appended even
        // when nothing is left.
        qsizetype left = packet.size();
        while (left >= 255) {
            segments.append('\xff');
            left -= 255;
        }
        segments.append(static_cast<char>(left));
        body.append(packet);
    }
    QByteArray page("OggS");
    page.append('\0');
    page.append(static_cast<char>(flags));
    PutLE(page, granule, 8);
    // The serial number is the same on each page, which ties the pages into one stream.
    PutLE(page, 0x5eda11, 4);
    PutLE(page, sequence, 4);
    // Room for the checksum, which is computed with these four bytes at 0 and then written over
    // them. They begin at 4 + 1 + 1 + 8 + 4 + 4 = 22.
    PutLE(page, 0, 4);
    // The number of segments is one byte, so the packets of a page may not need more than 255
    // lacing values.
    page.append(static_cast<char>(segments.size()));
    page.append(segments);
    page.append(body);
    const quint32 crc = OggCrc(page);
    qToLittleEndian(crc, page.data() + 22);
    return page;
}

// Bits of the page's header type: the first page of a stream and the last one. The page between
// them passes 0.
constexpr int OggFirst = 2;
constexpr int OggLast = 4;

// The identification header stands alone on the first page, as Ogg Vorbis demands. The length
// comes from the granule position of the last page, counted in samples: 132300 for 3 seconds.
QByteArray OggVorbis(int seconds) {
    constexpr quint32 Rate = 44100;
    QByteArray identification("\x01vorbis");
    PutLE(identification, 0, 4);
    identification.append('\x01');
    PutLE(identification, Rate, 4);
    PutLE(identification, 0, 4);
    PutLE(identification, 128000, 4);
    PutLE(identification, 0, 4);
    identification.append('\xb8');
    identification.append('\x01');
    QByteArray comment("\x03vorbis");
    PutLE(comment, 4, 4);
    comment.append("test");
    PutLE(comment, 0, 4);
    comment.append('\x01');
    QByteArray setup("\x05vorbis");
    setup.append(QByteArray(32, '\0'));
    return OggPage({identification}, OggFirst, 0, 0) + OggPage({comment, setup}, 0, 0, 1) +
           OggPage({QByteArray(64, '\0')}, OggLast, quint64(Rate) * quint64(seconds), 2);
}

// Opus counts granules at 48 kHz whatever the input rate, less the pre-skip, which is 0 here: 2
// seconds are 96000.
QByteArray Opus(int seconds) {
    QByteArray head("OpusHead");
    head.append('\x01');
    head.append('\x01');
    PutLE(head, 0, 2);
    PutLE(head, 48000, 4);
    PutLE(head, 0, 2);
    head.append('\0');
    QByteArray tags("OpusTags");
    PutLE(tags, 4, 4);
    tags.append("test");
    PutLE(tags, 0, 4);
    return OggPage({head}, OggFirst, 0, 0) + OggPage({tags}, 0, 0, 1) +
           OggPage({QByteArray(64, '\0')}, OggLast, 48000ULL * quint64(seconds), 2);
}

// The size of an atom includes its 8 bytes of size and type, so 64 bytes of content are written as
// 72. The type must have at least four characters.
QByteArray Atom(const char *type, const QByteArray &content) {
    QByteArray out;
    PutBE(out, static_cast<quint64>(content.size()) + 8, 4);
    out.append(type, 4);
    out.append(content);
    return out;
}

// An MP4 file with one sound track whose media header gives its length; no samples.
QByteArray M4a(int seconds) {
    // Durations are given in units of 1/1000 s, so 3 seconds are written as 3000.
    constexpr quint32 Scale = 1000;
    QByteArray ftyp("M4A ");
    PutBE(ftyp, 0, 4);
    ftyp.append("M4A mp42isom");
    QByteArray mvhd;
    mvhd.append(QByteArray(12, '\0'));
    PutBE(mvhd, Scale, 4);
    PutBE(mvhd, Scale * static_cast<quint32>(seconds), 4);
    PutBE(mvhd, 0x00010000, 4);
    PutBE(mvhd, 0x0100, 2);
    mvhd.append(QByteArray(10, '\0'));
    // The identity matrix that the movie header must carry; its last entry has 30 fraction bits,
    // the others that are 1 have 16.
    for (const quint32 value : {0x00010000U, 0U, 0U, 0U, 0x00010000U, 0U, 0U, 0U, 0x40000000U})
        PutBE(mvhd, value, 4);
    mvhd.append(QByteArray(24, '\0'));
    PutBE(mvhd, 2, 4);
    QByteArray mdhd;
    mdhd.append(QByteArray(12, '\0'));
    PutBE(mdhd, Scale, 4);
    PutBE(mdhd, Scale * static_cast<quint32>(seconds), 4);
    PutBE(mdhd, 0, 4);
    QByteArray hdlr;
    // Eight bytes come before the handler type, and "soun" must stand right behind them to mark
    // the track as sound.
    hdlr.append(QByteArray(8, '\0'));
    hdlr.append("soun");
    hdlr.append(QByteArray(12, '\0'));
    hdlr.append('\0');
    const QByteArray trak = Atom("trak", Atom("mdia", Atom("mdhd", mdhd) + Atom("hdlr", hdlr)));
    // No table points into "mdat", so "moov" may grow when tags are written without any offset to
    // correct.
    return Atom("ftyp", ftyp) + Atom("moov", Atom("mvhd", mvhd) + trak) +
           Atom("mdat", QByteArray(64, '\0'));
}

// Lower case lets "A.MP3" match too; a name without a suffix gives an empty text, which matches no
// format.
QString Extension(const QString &path) {
    return QFileInfo(path).suffix().toLower();
}

// Goes through UTF-8 and says so, since TagLib takes a std::string as Latin-1 by default and
// Cyrillic would be garbled.
TagLib::String Text(const QString &text) {
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

// Null means an unknown extension. A missing or broken file still gives an object, so callers ask
// isValid() as well. The class made here decides later how the rating is kept.
std::unique_ptr<TagLib::File> Open(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    const QString extension = Extension(path);
    if (extension == u"mp3")
        return std::make_unique<TagLib::MPEG::File>(name.constData());
    if (extension == u"flac")
        return std::make_unique<TagLib::FLAC::File>(name.constData());
    if (extension == u"ogg")
        return std::make_unique<TagLib::Ogg::Vorbis::File>(name.constData());
    if (extension == u"opus")
        return std::make_unique<TagLib::Ogg::Opus::File>(name.constData());
    if (extension == u"m4a")
        return std::make_unique<TagLib::MP4::File>(name.constData());
    if (extension == u"wav")
        return std::make_unique<TagLib::RIFF::WAV::File>(name.constData());
    return nullptr;
}

// Tells the formats rated through ID3v2 from the others, for which it gives null. An MP3 without
// such a tag gets one in memory. The tag belongs to the file.
TagLib::ID3v2::Tag *Id3v2Of(TagLib::File &file) {
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(&file))
        return mpeg->ID3v2Tag(true);
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(&file))
        return wav->ID3v2Tag();
    return nullptr;
}

// Sets the rating of an open file; false when its kind keeps none this way.
bool SetRating(TagLib::File &file, const QString &key, const QString &value) {
    if (TagLib::ID3v2::Tag *id3 = Id3v2Of(file)) {
        // Old rating frames go first, so that a second call replaces the rating instead of adding
        // another.
        id3->removeFrames("POPM");
        auto frame = std::make_unique<TagLib::ID3v2::PopularimeterFrame>();
        frame->setEmail("test@example.org");
        frame->setRating(value.toInt());
        // The tag takes over the frame, hence release().
        id3->addFrame(frame.release());
        return true;
    }
    if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(&file)) {
        mp4->tag()->setItem("rate", TagLib::MP4::Item(TagLib::StringList(Text(value))));
        return true;
    }
    // setProperties replaces the whole set, so the present properties are read first and just the
    // one key is changed.
    TagLib::PropertyMap properties = file.properties();
    properties.replace(Text(key), TagLib::StringList(Text(value)));
    file.setProperties(properties);
    return true;
}

// The raw rating that a number of stars is written as.
QString RawRating(TagLib::File &file, int stars) {
    if (Id3v2Of(file) != nullptr) {
        // The number of stars indexes the table unchecked and must be 0 to 5; 3 stars give "128".
        static const int steps[] = {0, 1, 64, 128, 196, 255};
        return QString::number(steps[stars]);
    }
    if (dynamic_cast<TagLib::MP4::File *>(&file) != nullptr)
        return QString::number(stars * 20);
    // Dividing by 5.0 keeps the fraction: 4 stars give "0.8", where whole numbers would give 0.
    return QString::number(stars / 5.0, 'f', 1);
}

} // namespace

// The content is built before the file is opened, so an unknown extension leaves an existing file
// untouched.
bool WriteAudioFile(const QString &path, int seconds) {
    const QString extension = Extension(path);
    QByteArray content;
    if (extension == u"mp3")
        content = Mp3(seconds);
    else if (extension == u"flac")
        content = Flac(seconds);
    else if (extension == u"ogg")
        content = OggVorbis(seconds);
    else if (extension == u"opus")
        content = Opus(seconds);
    else if (extension == u"m4a")
        content = M4a(seconds);
    else if (extension == u"wav")
        content = Wav(seconds);
    else
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

bool WriteAudioTags(const QString &path, const TTagRecord &tags) {
    std::unique_ptr<TagLib::File> file = Open(path);
    if (file == nullptr || !file->isValid())
        return false;
    TagLib::PropertyMap properties = file->properties();
    // An empty value leaves the tag as it is; it does not remove one already there.
    const auto set = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            properties.replace(key, TagLib::StringList(Text(value)));
    };
    const auto number = [](int value) { return value == 0 ? QString() : QString::number(value); };
    set("ARTIST", tags.Artist);
    set("ALBUMARTIST", tags.AlbumArtist);
    set("ALBUM", tags.Album);
    set("TITLE", tags.Title);
    set("GENRE", tags.Genre);
    set("TRACKNUMBER", number(tags.Track));
    set("DISCNUMBER", number(tags.Disc));
    set("DATE", number(tags.Year));
    // Must come before SetRating: for FLAC, Ogg and Opus the rating is itself a property, and this
    // older set would wipe it out.
    file->setProperties(properties);
    if (tags.Rating != 0 &&
        !SetRating(*file, QStringLiteral("FMPS_RATING"), RawRating(*file, tags.Rating)))
        return false;
    return file->save();
}

// The value is written without conversion from stars, and save() is reached only when each step
// before it held.
bool WriteRawRating(const QString &path, const QString &key, const QString &value) {
    std::unique_ptr<TagLib::File> file = Open(path);
    return file != nullptr && file->isValid() && SetRating(*file, key, value) && file->save();
}

// The file is written anew, so tags of an earlier one at this path are gone.
bool WriteTaggedFile(const QString &path, const TTagRecord &tags, int seconds) {
    return WriteAudioFile(path, seconds) && WriteAudioTags(path, tags);
}

std::vector<TTestFile> WriteTaggedAlbums(const QString &folder, int albums, int tracks,
                                         int seconds) {
    std::vector<TTestFile> files;
    // Counting from 1 makes the odd albums "Джаз" and the even ones "Рок".
    for (int album = 1; album <= albums; ++album) {
        const QString genre = album % 2 == 0 ? QStringLiteral("Рок") : QStringLiteral("Джаз");
        for (int track = 1; track <= tracks; ++track) {
            TTagRecord tags;
            tags.Artist = QStringLiteral("Исполнитель %1").arg(album);
            tags.Album = QStringLiteral("Альбом %1").arg(album);
            tags.Title = QStringLiteral("Песня %1").arg(track);
            tags.Track = track;
            tags.Genre = genre;
            const QString path =
                folder + QStringLiteral("/%1 %2/%3.mp3").arg(genre).arg(album).arg(track);
            // WriteAudioFile makes no folders, so the album's folder is made first. With seconds
            // at 0, album 1 track 1 lasts 6 + 8 = 14 s and album 2 track 1 lasts 6 + 11 % 10 = 7
            // s.
            if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
                !WriteTaggedFile(path, tags,
                                 seconds > 0 ? seconds : 6 + (album * 3 + track * 5) % 10))
                return {};
            // The size is taken after tagging, which can change it.
            files.emplace_back(path, QFileInfo(path).size());
        }
    }
    return files;
}
