// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/audioprobe.h"

#include "core/convert/avsupport.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// Opens a sound file and gathers its format, losslessness, length, rate, channels, tag and cover
// sizes and bit rate. ProbeAudio opens the source through OpenAvInput, chooses a stream with
// BestAudioStream and reads packets only while codec, sample rate or length is unknown. The
// helpers before it turn the library's codec numbers, dictionaries and time bases into plain
// values and keep no state. The bit rate comes last, because its estimate needs the length, tag
// bytes and cover bytes found before it.
bool IsLossless(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_APE:
    case AV_CODEC_ID_WAVPACK:
    case AV_CODEC_ID_TTA:
    case AV_CODEC_ID_TAK:
    case AV_CODEC_ID_MLP:
    case AV_CODEC_ID_TRUEHD:
        return true;
    default:
        // Every PCM codec lies between the first audio codec and the first ADPCM one.
        return codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT;
    }
}

// PCM is named after its container, since the codec alone doesn't tell: PCM in a WAV file gives
// "wav", while PCM in an AIFF file, or with a null container, gives "pcm". Codecs outside the list
// keep the library's own name.
QString FormatNameOf(AVCodecID codec, const AVInputFormat *container) {
    switch (codec) {
    case AV_CODEC_ID_MP3:
        return QStringLiteral("mp3");
    case AV_CODEC_ID_AAC:
        return QStringLiteral("aac");
    case AV_CODEC_ID_OPUS:
        return QStringLiteral("opus");
    case AV_CODEC_ID_VORBIS:
        return QStringLiteral("vorbis");
    case AV_CODEC_ID_FLAC:
        return QStringLiteral("flac");
    case AV_CODEC_ID_ALAC:
        return QStringLiteral("alac");
    case AV_CODEC_ID_APE:
        return QStringLiteral("ape");
    case AV_CODEC_ID_WAVPACK:
        return QStringLiteral("wavpack");
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
        return QStringLiteral("wma");
    default:
        break;
    }
    if (codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT)
        return container && std::strstr(container->name, "wav") ? QStringLiteral("wav")
                                                                : QStringLiteral("pcm");
    return QString::fromUtf8(avcodec_get_name(codec));
}

// Sums the UTF-8 bytes of each key and value plus two per entry, so title=Song counts 5 + 4 + 2 =
// 11. It approximates what the tags take in the file; a null dictionary gives 0.
qint64 TagBytesOf(const AVDictionary *tags) {
    qint64 bytes = 0;
    const AVDictionaryEntry *entry = nullptr;
    // The empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the last entry
    // back in moves the walk on.
    while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX)))
        bytes += qint64(std::strlen(entry->key) + std::strlen(entry->value) + 2);
    return bytes;
}

// The stream's own length wins over the container's, and 0 means that neither is known. With a
// time base of 1/44100, a duration of 441000 becomes 10000 ms.
qint64 DurationMsOf(const AVFormatContext *input, const AVStream *stream) {
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    // The container counts in AV_TIME_BASE units, microseconds, so 10000000 becomes 10000 ms.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        return av_rescale(input->duration, 1000, AV_TIME_BASE);
    return 0;
}

} // namespace

QString NoAudioReason() {
    return QCoreApplication::translate("Convert", "нет звуковой дорожки");
}

TResult<TAudioProbe> ProbeAudio(const QString &path) {
    TAvOpenResult opened = OpenAvInput(path);
    if (!opened.Input)
        return TIoError{path, opened.Reason};
    AVFormatContext *input = opened.Input.get();

    int audio = BestAudioStream(input);
    // Tests the index before using it, since BestAudioStream gives -1 when there is no audio
    // stream.
    const auto known = [&] {
        if (audio < 0)
            return false;
        const AVStream *stream = input->streams[audio];
        return stream->codecpar->codec_id != AV_CODEC_ID_NONE &&
               stream->codecpar->sample_rate > 0 && DurationMsOf(input, stream) > 0;
    };
    // The headers of some formats (an MP3 without an information frame, raw AAC) leave the
    // length or the codec open: then a few packets tell them.
    if (!known()) {
        if (const int error = avformat_find_stream_info(input, nullptr); error < 0)
            return TIoError{path, AvErrorText(error)};
        // Reading packets can add streams or fill in the parameters the choice rests on, so the
        // earlier index may no longer be the best one.
        audio = BestAudioStream(input);
    }
    // A missing length or sample rate is no failure here: such a file still yields a probe, with
    // DurationMs at 0.
    if (audio < 0 || input->streams[audio]->codecpar->codec_id == AV_CODEC_ID_NONE)
        return TIoError{path, NoAudioReason()};

    const AVStream *stream = input->streams[audio];
    const AVCodecParameters *parameters = stream->codecpar;
    TAudioProbe probe;
    probe.Format = FormatNameOf(parameters->codec_id, input->iformat);
    probe.Lossless = IsLossless(parameters->codec_id);
    probe.DurationMs = DurationMsOf(input, stream);
    probe.SampleRate = parameters->sample_rate;
    probe.Channels = parameters->ch_layout.nb_channels;
    // SourceTags hands over a dictionary that the caller owns, so it is freed once measured.
    AVDictionary *tags = SourceTags(input, audio);
    probe.TagBytes = TagBytesOf(tags);
    av_dict_free(&tags);
    if (const int cover = CoverStream(input); cover >= 0)
        probe.CoverBytes = input->streams[cover]->attached_pic.size;

    probe.BitRate = parameters->bit_rate;
    // The length test also keeps the division below from dividing by zero.
    if (probe.BitRate <= 0 && probe.DurationMs > 0) {
        // From the file's size, without what the tags and the cover take.
        const qint64 size = input->pb ? avio_size(input->pb) : -1;
        const qint64 sound = size - probe.CoverBytes - probe.TagBytes;
        // A failed avio_size is negative and ends here, leaving the bit rate as it was. For
        // 4100000 bytes with a 90000-byte cover and 10000 bytes of tags, 4000000 remain; over
        // 200000 ms that gives 160000 bits per second.
        if (sound > 0)
            probe.BitRate = sound * 8 * 1000 / probe.DurationMs;
    }
    return probe;
}
