// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/audiofixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace {

// Encodes a synthetic stereo tone to FLAC, WAV or MP3 with FFmpeg, and decodes files back to
// report length, tags and cover. MakeToneFile sets up muxer and encoder, writes the header, then
// the cover, then the sound; Drain moves finished packets from encoder to muxer after each frame
// and once more at the final flush. TCleanup owns the FFmpeg objects of that run, so an early
// return releases them. DecodeFile keeps its own objects and frees them through a lambda. SmallPng
// draws a picture of the size the cover stream declares.
struct TCleanup {
    AVFormatContext *Output = nullptr;
    AVCodecContext *Encoder = nullptr;
    AVFrame *Frame = nullptr;
    AVPacket *Packet = nullptr;
    ~TCleanup() {
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        avcodec_free_context(&Encoder);
        // avformat_free_context does not close the file, so it is closed first, while Output still
        // leads to it. The free calls accept null, which covers a run that stopped halfway.
        if (Output && Output->pb)
            avio_closep(&Output->pb);
        avformat_free_context(Output);
    }
};

// Takes packets until the encoder asks for more input (EAGAIN) or has been flushed to its end
// (EOF); both count as success, any other error as failure.
bool Drain(TCleanup &c, AVStream *stream) {
    for (;;) {
        const int error = avcodec_receive_packet(c.Encoder, c.Packet);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return false;
        // avformat_write_header may have changed the stream's time base, so timestamps are
        // converted: with a base of 1/1000, a pts of 44100 samples becomes 1000.
        av_packet_rescale_ts(c.Packet, c.Encoder->time_base, stream->time_base);
        c.Packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the loop reuses
        // it without an unref.
        if (av_interleaved_write_frame(c.Output, c.Packet) < 0)
            return false;
    }
}

} // namespace

QByteArray SmallPng() {
    QImage image(16, 16, QImage::Format_RGB32);
    // The largest coordinate gives 15 * 16 = 240, so the colour values stay within 0 to 255.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, qRgb(x * 16, y * 16, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A failure after avio_open leaves the partly written file at the path.
bool MakeToneFile(const QString &path, const TToneFile &tone) {
    const char *muxer = tone.Format == TToneFormat::Flac  ? "flac"
                        : tone.Format == TToneFormat::Wav ? "wav"
                                                          : "mp3";
    const char *encoderName = tone.Format == TToneFormat::Flac  ? "flac"
                              : tone.Format == TToneFormat::Wav ? "pcm_s16le"
                                                                : "libmp3lame";
    av_log_set_level(AV_LOG_QUIET);
    TCleanup c;
    // The muxer is chosen by name and no file name is passed, so the extension of the path has no
    // say in the format.
    if (avformat_alloc_output_context2(&c.Output, nullptr, muxer, nullptr) < 0)
        return false;
    // An FFmpeg built without this encoder yields null here, and the function returns false.
    const AVCodec *encoder = avcodec_find_encoder_by_name(encoderName);
    if (!encoder || !(c.Encoder = avcodec_alloc_context3(encoder)))
        return false;
    constexpr int Rate = 44100;
    c.Encoder->sample_rate = Rate;
    // Takes the first format the encoder lists, which is why the sample loop below handles several
    // widths, packed and planar.
    c.Encoder->sample_fmt = encoder->sample_fmts[0];
    av_channel_layout_default(&c.Encoder->ch_layout, 2);
    // One tick per sample, so a frame's pts is simply the number of samples before it.
    c.Encoder->time_base = AVRational{1, Rate};
    if (tone.Format == TToneFormat::Mp3)
        c.Encoder->bit_rate = 128000;
    if (avcodec_open2(c.Encoder, encoder, nullptr) < 0)
        return false;
    AVStream *stream = avformat_new_stream(c.Output, nullptr);
    // Copied only after avcodec_open2, because opening the encoder fills in data that the
    // container header needs.
    if (!stream || avcodec_parameters_from_context(stream->codecpar, c.Encoder) < 0)
        return false;
    stream->time_base = c.Encoder->time_base;
    // Tags have to be in place before the header is written. av_dict_set copies both strings with
    // flags 0, so the temporaries may die at once.
    for (auto it = tone.Tags.begin(); it != tone.Tags.end(); ++it)
        av_dict_set(&c.Output->metadata, it.key().toUtf8().constData(),
                    it.value().toUtf8().constData(), 0);
    AVStream *cover = nullptr;
    if (!tone.Cover.isEmpty()) {
        cover = avformat_new_stream(c.Output, nullptr);
        cover->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        cover->codecpar->codec_id = AV_CODEC_ID_PNG;
        cover->codecpar->width = 16;
        cover->codecpar->height = 16;
        // Marks the stream as a still picture belonging to the file rather than as a video track.
        cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
        cover->time_base = AVRational{1, 90000};
    }
    if (avio_open(&c.Output->pb, path.toLocal8Bit().constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(c.Output, nullptr) < 0)
        return false;
    c.Packet = av_packet_alloc();
    if (cover) {
        if (av_new_packet(c.Packet, int(tone.Cover.size())) < 0)
            return false;
        std::copy(tone.Cover.begin(), tone.Cover.end(), c.Packet->data);
        c.Packet->stream_index = cover->index;
        c.Packet->flags |= AV_PKT_FLAG_KEY;
        c.Packet->pts = c.Packet->dts = 0;
        if (av_interleaved_write_frame(c.Output, c.Packet) < 0)
            return false;
    }

    // PCM encoders report a frame size of 0 because they take any length; 1024 is used then.
    const int frameSize = c.Encoder->frame_size > 0 ? c.Encoder->frame_size : 1024;
    const qint64 total = qint64(std::llround(tone.Seconds * Rate));
    c.Frame = av_frame_alloc();
    // The fixed seed gives the same noise on each run, so the input to the encoder is repeatable.
    QRandomGenerator noise(7);
    for (qint64 done = 0; done < total;) {
        // The last frame may be shorter: 2 s are 88200 samples, which in frames of 1152 make 76
        // full ones and a last one of 648.
        const int n = int(std::min<qint64>(frameSize, total - done));
        // The encoder may still hold the previous buffer, so each round drops this reference and
        // allocates anew. The unref also resets the fields, so format, rate, count and layout are
        // set again before av_frame_get_buffer, which sizes the buffer by them.
        av_frame_unref(c.Frame);
        c.Frame->format = c.Encoder->sample_fmt;
        c.Frame->sample_rate = Rate;
        c.Frame->nb_samples = n;
        av_channel_layout_copy(&c.Frame->ch_layout, &c.Encoder->ch_layout);
        if (av_frame_get_buffer(c.Frame, 0) < 0)
            return false;
        const bool planar = av_sample_fmt_is_planar(c.Encoder->sample_fmt);
        for (int i = 0; i < n; ++i) {
            const double t = double(done + i) / Rate;
            for (int ch = 0; ch < 2; ++ch) {
                const double hz = ch == 0 ? 440.0 : 660.0;
                // The peak is at most 0.4 + 0.025 = 0.425 of full scale, so the integer
                // conversions below cannot overflow.
                const double value = 0.4 * std::sin(2 * std::numbers::pi * hz * t) +
                                     0.05 * (noise.generateDouble() - 0.5);
                // Planar formats keep a plane per channel, indexed by i; packed ones interleave in
                // plane 0, so sample 3 lands at 6 (left) and 7 (right).
                const int index = planar ? i : i * 2 + ch;
                switch (c.Encoder->sample_fmt) {
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<int16_t *>(c.Frame->data[planar ? ch : 0])[index] =
                        int16_t(value * 32767);
                    break;
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_S32P:
                    reinterpret_cast<int32_t *>(c.Frame->data[planar ? ch : 0])[index] =
                        int32_t(value * 2147483647.0);
                    break;
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float *>(c.Frame->data[planar ? ch : 0])[index] = float(value);
                    break;
                default:
                    return false;
                }
            }
        }
        c.Frame->pts = done;
        done += n;
        if (avcodec_send_frame(c.Encoder, c.Frame) < 0 || !Drain(c, stream))
            return false;
    }
    // A null frame flushes the encoder; without it, the samples it still holds back would be
    // missing from the end.
    if (avcodec_send_frame(c.Encoder, nullptr) < 0 || !Drain(c, stream))
        return false;
    return av_write_trailer(c.Output) >= 0;
}

// Tags, cover and codec name are filled in before decoding starts, so they may be present even
// when DurationMs stays -1.
TDecodedFile DecodeFile(const QString &path) {
    TDecodedFile result;
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext *input = nullptr;
    // On failure avformat_open_input leaves nothing to free, hence the plain return.
    if (avformat_open_input(&input, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return result;
    AVCodecContext *decoder = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const auto finish = [&] {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
        return result;
    };
    if (avformat_find_stream_info(input, nullptr) < 0)
        return finish();
    const int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0)
        return finish();
    // The stream's tags come second, so they replace container tags with the same lower-case key.
    for (const AVDictionary *tags : {input->metadata, input->streams[audio]->metadata}) {
        const AVDictionaryEntry *entry = nullptr;
        // An empty key with IGNORE_SUFFIX matches any entry; passing the last one back steps to
        // the next until null.
        while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX)))
            result.Tags.insert(QString::fromUtf8(entry->key).toLower(),
                               QString::fromUtf8(entry->value));
    }
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)
            result.HasCover = true;
    const AVCodec *codec = avcodec_find_decoder(input->streams[audio]->codecpar->codec_id);
    result.Codec = QString::fromUtf8(avcodec_get_name(input->streams[audio]->codecpar->codec_id));
    if (!codec || !(decoder = avcodec_alloc_context3(codec)) ||
        avcodec_parameters_to_context(decoder, input->streams[audio]->codecpar) < 0)
        return finish();
    decoder->pkt_timebase = input->streams[audio]->time_base;
    if (avcodec_open2(decoder, codec, nullptr) < 0)
        return finish();
    qint64 samples = 0;
    int rate = 0;
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            samples += frame->nb_samples;
            rate = frame->sample_rate;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == audio && avcodec_send_packet(decoder, packet) >= 0)
            receive();
        av_packet_unref(packet);
    }
    // A null packet makes the decoder give up the frames it still holds, so that they are counted
    // too.
    avcodec_send_packet(decoder, nullptr);
    receive();
    // The rate stays 0 when no frame was decoded, which keeps -1 and avoids dividing by zero.
    // Example: 88200 * 1000 / 44100 = 2000 ms.
    if (rate > 0)
        result.DurationMs = samples * 1000 / rate;
    return finish();
}
