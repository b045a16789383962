// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagreader.h"

#include "core/platform/pathcodec.h"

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

#include <QByteArray>

#include <memory>

namespace {

// Picks a TagLib class from the file name's extension, opens the file with it and gathers its tags
// into one TTagRecord. Texts and numbers come from TagLib's property map, which looks alike for
// every format, while RatingOf goes to the format's own tag for ID3v2 and MP4. The TFormat value
// travels beside the open file and must name its class, because RatingOf casts by it without a
// check.
enum class TFormat { None, Mpeg, Flac, OggVorbis, Opus, Mp4, Wav };

// Compares what follows the last dot, in any letter case: "a.b.MP3" is Mpeg, while a name with no
// dot or nothing after it is None. A whole path works too: in "/x.y/song" the text compared is
// "y/song", which matches nothing.
TFormat FormatOf(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return TFormat::None;
    const QStringView extension = fileName.mid(dot + 1);
    const auto is = [&](QStringView known) {
        return extension.compare(known, Qt::CaseInsensitive) == 0;
    };
    if (is(u"mp3"))
        return TFormat::Mpeg;
    if (is(u"flac"))
        return TFormat::Flac;
    if (is(u"ogg") || is(u"oga"))
        return TFormat::OggVorbis;
    if (is(u"opus"))
        return TFormat::Opus;
    if (is(u"m4a") || is(u"m4b") || is(u"mp4"))
        return TFormat::Mp4;
    if (is(u"wav"))
        return TFormat::Wav;
    return TFormat::None;
}

QString TextOf(const TagLib::String &text) {
    // The buffer of toCString belongs to the TagLib string; fromUtf8 copies it at once, so the
    // result does not depend on text living on.
    return QString::fromUtf8(text.toCString(true)).trimmed();
}

// Takes the first of several values. A missing key and an empty list both give an empty text,
// which LeadingNumber turns into 0.
QString FirstValue(const TagLib::PropertyMap &properties, const char *key) {
    const auto found = properties.find(key);
    if (found == properties.end() || found->second.isEmpty())
        return {};
    return TextOf(found->second.front());
}

// The leading number of a text such as "3/12" or "1999-05-01"; 0 when there is none.
int LeadingNumber(const QString &text) {
    qsizetype end = 0;
    // Nine digits at most keep the number within an int: 999999999 fits, while ten digits might
    // not.
    while (end < text.size() && end < 9 && text[end].isDigit())
        ++end;
    return end == 0 ? 0 : text.left(end).toInt();
}

int RatingOfId3v2(TagLib::ID3v2::Tag *tag) {
    if (tag == nullptr)
        return 0;
    // A tag may hold several POPM frames. Those rated 0 are passed over, so 0 followed by 196
    // gives 4 stars.
    for (TagLib::ID3v2::Frame *frame : tag->frameListMap()["POPM"]) {
        const auto *popularimeter = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frame);
        if (popularimeter != nullptr && popularimeter->rating() > 0)
            return StarsFromPopularimeter(popularimeter->rating());
    }
    return 0;
}

int RatingOfXiph(const TagLib::PropertyMap &properties) {
    const QString fmps = FirstValue(properties, "FMPS_RATING");
    // An FMPS_RATING that is there decides alone, even when it makes no sense: "2.0" gives 0 stars
    // and RATING is not looked at.
    if (!fmps.isEmpty())
        return StarsFromFmpsRating(fmps);
    return StarsFromVorbisRating(FirstValue(properties, "RATING"));
}

int RatingOfMp4(TagLib::MP4::Tag *tag) {
    if (tag == nullptr || !tag->contains("rate"))
        return 0;
    const TagLib::MP4::Item item = tag->item("rate");
    const TagLib::StringList texts = item.toStringList();
    // The item may hold text or a number. Its text list is empty when it holds a number, which is
    // then read below; the text "80" gives 4 stars and a text that is no number gives 0.
    if (!texts.isEmpty()) {
        bool ok = false;
        const int percent = TextOf(texts.front()).toInt(&ok);
        return ok ? StarsFromPercent(percent) : 0;
    }
    return StarsFromPercent(item.toInt());
}

// Gives nullptr for None alone, so a caller that rules out None may use the result without a null
// check. The audio properties are read as well, since the track length comes from them.
std::unique_ptr<TagLib::File> OpenFile(TFormat format, const QByteArray &name) {
    constexpr bool properties = true;
    constexpr auto style = TagLib::AudioProperties::Fast;
    switch (format) {
    case TFormat::Mpeg:
        return std::make_unique<TagLib::MPEG::File>(name.constData(), properties, style);
    case TFormat::Flac:
        return std::make_unique<TagLib::FLAC::File>(name.constData(), properties, style);
    case TFormat::OggVorbis:
        return std::make_unique<TagLib::Ogg::Vorbis::File>(name.constData(), properties, style);
    case TFormat::Opus:
        return std::make_unique<TagLib::Ogg::Opus::File>(name.constData(), properties, style);
    case TFormat::Mp4:
        return std::make_unique<TagLib::MP4::File>(name.constData(), properties, style);
    case TFormat::Wav:
        return std::make_unique<TagLib::RIFF::WAV::File>(name.constData(), properties, style);
    case TFormat::None:
        break;
    }
    return nullptr;
}

int RatingOf(TFormat format, TagLib::File &file, const TagLib::PropertyMap &properties) {
    switch (format) {
    case TFormat::Mpeg:
        return RatingOfId3v2(static_cast<TagLib::MPEG::File &>(file).ID3v2Tag());
    case TFormat::Wav:
        return RatingOfId3v2(static_cast<TagLib::RIFF::WAV::File &>(file).ID3v2Tag());
    case TFormat::Mp4:
        return RatingOfMp4(static_cast<TagLib::MP4::File &>(file).tag());
    case TFormat::Flac:
    case TFormat::OggVorbis:
    case TFormat::Opus:
        // These three formats keep their rating in comments that the property map already holds,
        // so the file needs no cast.
        return RatingOfXiph(properties);
    case TFormat::None:
        break;
    }
    return 0;
}

} // namespace

bool HasTagFormat(QStringView fileName) {
    return FormatOf(fileName) != TFormat::None;
}

std::optional<TTagRecord> ReadFileTags(const QString &path) {
    TFormat format = FormatOf(path);
    if (format == TFormat::None)
        return std::nullopt;
    const QByteArray name = ToNativeName(path);
    // Not null, since None has returned above; a file that could not be opened or parsed shows
    // itself through isValid instead.
    std::unique_ptr<TagLib::File> file = OpenFile(format, name);
    // An .ogg file may hold Opus as well.
    if (format == TFormat::OggVorbis && !file->isValid()) {
        // The format changes together with the file, so that it still names the class of the
        // object. If the second try fails too, the check below ends the read.
        format = TFormat::Opus;
        file = OpenFile(format, name);
    }
    if (!file->isValid())
        return std::nullopt;
    // TagLib takes any file for MP3 whose tags it can make sense of; one without a single MPEG
    // frame is something else under that name.
    if (format == TFormat::Mpeg && static_cast<TagLib::MPEG::File &>(*file).firstFrameOffset() < 0)
        return std::nullopt;
    // A missing key leaves its field empty or 0, so a valid file without tags still gives a record
    // and not nullopt.
    const TagLib::PropertyMap properties = file->properties();
    TTagRecord record;
    record.Artist = FirstValue(properties, "ARTIST");
    record.AlbumArtist = FirstValue(properties, "ALBUMARTIST");
    record.Album = FirstValue(properties, "ALBUM");
    record.Title = FirstValue(properties, "TITLE");
    record.Genre = FirstValue(properties, "GENRE");
    record.Track = LeadingNumber(FirstValue(properties, "TRACKNUMBER"));
    record.Disc = LeadingNumber(FirstValue(properties, "DISCNUMBER"));
    record.Year = LeadingNumber(FirstValue(properties, "DATE"));
    if (const TagLib::AudioProperties *audio = file->audioProperties())
        record.LengthMs = audio->lengthInMilliseconds();
    record.Rating = RatingOf(format, *file, properties);
    return record;
}
