// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/audioconvert.h"

#include "core/convert/audioprobe.h"
#include "core/convert/avsupport.h"
#include "core/platform/filecopy.h"
#include "core/platform/filedescriptor.h"
#include "core/platform/fileops.h"
#include "core/platform/pathcodec.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <QByteArray>
#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// The converted file as the muxer writes it: straight into the temporary file's descriptor.
struct TOutputFile {
    // Borrowed: nothing here closes it. It stays -1 until OpenOutput stores the descriptor that
    // ConvertAudioFile owns.
    int Fd = -1;
    int Error = 0; // the system's first error of a write or a seek
};

// The muxer's write callback. The system error is kept in the file as well as returned, because a
// write made by avio_flush has no return value to carry it; Run and Failure read it from there.
// WriteAllToFile gives 0 or an error, so a partial count is never returned.
int WriteToFile(void *opaque, uint8_t *data, int size) {
    auto *file = static_cast<TOutputFile *>(opaque);
    if (const int error = WriteAllToFile(file->Fd, reinterpret_cast<const char *>(data), size)) {
        file->Error = error;
        return AVERROR(error);
    }
    return size;
}

// The muxer's seek callback, needed because some containers go back to fill in sizes or tables
// once the audio is written.
int64_t SeekInFile(void *opaque, int64_t offset, int whence) {
    auto *file = static_cast<TOutputFile *>(opaque);
    // AVSEEK_SIZE asks for the file's length and must not move the position.
    if (whence & AVSEEK_SIZE) {
        const qint64 bytes = SizeOfOpenFile(file->Fd);
        return bytes >= 0 ? int64_t(bytes) : AVERROR(errno);
    }
    // AVSEEK_FORCE is a hint from the library and not part of the system's whence, so it is masked
    // out before the call.
    const qint64 position = SeekInOpenFile(file->Fd, offset, whence & ~AVSEEK_FORCE);
    if (position < 0) {
        file->Error = errno;
        return AVERROR(errno);
    }
    return position;
}

// avformat_free_context does not release a custom pb, so the I/O context goes first. The buffer is
// freed through the context, not through the pointer first allocated, since the library may have
// replaced it.
struct TOutputFreer {
    void operator()(AVFormatContext *context) const {
        if (!context)
            return;
        if (context->pb) {
            av_freep(&context->pb->buffer);
            avio_context_free(&context->pb);
        }
        avformat_free_context(context);
    }
};
using TAvOutput = std::unique_ptr<AVFormatContext, TOutputFreer>;

// The container for each format; "ipod" is FFmpeg's name for its M4A muxer.
const char *MuxerName(TConvertFormat format) {
    switch (format) {
    case TConvertFormat::Opus:
        return "opus";
    case TConvertFormat::Mp3:
        return "mp3";
    case TConvertFormat::Aac:
        return "ipod";
    }
    return nullptr;
}

// Encoders are picked by name because FFmpeg can hold several for one codec, and OpenEncoder's
// options suit these. A build without the named one ends in OpenEncoder's "no encoder" reason.
const char *EncoderName(TConvertFormat format) {
    switch (format) {
    case TConvertFormat::Opus:
        return "libopus";
    case TConvertFormat::Mp3:
        return "libmp3lame";
    case TConvertFormat::Aac:
        return "aac";
    }
    return nullptr;
}

// The source's rate when the encoder takes it, else the nearest rate above it that it takes, else
// its highest.
int SampleRateFor(const AVCodec *encoder, int sourceRate) {
    // No list means that the encoder states no limits, so the source's rate is kept, or 44100 when
    // it is unknown.
    if (!encoder->supported_samplerates)
        return sourceRate > 0 ? sourceRate : 44100;
    // With a list of 24000 and 48000, a source at 22050 gets 24000, one at 44100 gets 48000, and
    // one at 96000, above them all, gets 48000. Going up first avoids cutting off high
    // frequencies.
    int best = 0;
    int highest = 0;
    for (const int *rate = encoder->supported_samplerates; *rate != 0; ++rate) {
        if (*rate == sourceRate)
            return sourceRate;
        highest = std::max(highest, *rate);
        if (*rate > sourceRate && (best == 0 || *rate < best))
            best = *rate;
    }
    return best != 0 ? best : highest;
}

// Floating point where the encoder takes it, so that no precision is lost on the way.
AVSampleFormat SampleFormatFor(const AVCodec *encoder) {
    if (!encoder->sample_fmts)
        return AV_SAMPLE_FMT_FLTP;
    // Packed and planar float are equally good here, so the first one listed wins; the resampler
    // and the FIFO are set up from whichever is chosen.
    for (const AVSampleFormat *format = encoder->sample_fmts; *format != AV_SAMPLE_FMT_NONE;
         ++format)
        if (*format == AV_SAMPLE_FMT_FLT || *format == AV_SAMPLE_FMT_FLTP)
            return *format;
    // An encoder without float gets its own first choice, and the resampler converts to that.
    return encoder->sample_fmts[0];
}

// The FLAC picture block that Ogg files carry in their METADATA_BLOCK_PICTURE comment.
QByteArray PictureBlock(const AVStream *cover) {
    // Anything that is not PNG is labelled as JPEG.
    const QByteArray mime = cover->codecpar->codec_id == AV_CODEC_ID_PNG
                                ? QByteArrayLiteral("image/png")
                                : QByteArrayLiteral("image/jpeg");
    QByteArray block;
    // Numbers in the block are 32-bit and big-endian whatever the machine: 3 becomes the bytes 00
    // 00 00 03. The order of the calls below is the layout itself, so none may be moved or left
    // out. With "image/jpeg" the eight numbers and the type text take 8 * 4 + 10 = 42 bytes before
    // the image.
    const auto put = [&block](quint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        block.append(bytes, 4);
    };
    put(3); // the front cover
    put(quint32(mime.size()));
    block.append(mime);
    put(0); // no description
    put(quint32(cover->codecpar->width));
    put(quint32(cover->codecpar->height));
    put(0); // colour depth and palette size: unknown
    put(0);
    put(quint32(cover->attached_pic.size));
    block.append(reinterpret_cast<const char *>(cover->attached_pic.data),
                 cover->attached_pic.size);
    return block;
}

// All texts of this file share the "Convert" translation context.
QString Translated(const char *text) {
    return QCoreApplication::translate("Convert", text);
}

// One conversion of one file, used for a single Run. Packets go from the demuxer through Decode,
// Resample, the FIFO and Encode to the muxer. The FIFO stands between because decoders and
// encoders seldom agree on a frame's length. The object must stay where it is while it works:
// m_interrupt captures this, and the output context holds the address of m_file.
class TConversion {
public:
    // The path and the cancel check are kept by reference, so the caller's objects must outlive
    // the conversion.
    TConversion(const QString &source, const TConvertTarget &format, const TCancelCheck &cancelled)
        : m_source(source)
        , m_format(format)
        , m_cancelled(cancelled) {}

    // Converts into the open file; an empty text on success, else the reason (empty with
    // m_wasCancelled set when cancelled).
    QString Run(int fd);
    bool WasCancelled() const { return m_wasCancelled; }

private:
    // The answer latches: once the check has said yes it is not asked again, so WasCancelled
    // agrees with the point at which Run stopped. An empty check means that the work cannot be
    // cancelled.
    bool Cancelled() {
        if (!m_wasCancelled && m_cancelled && m_cancelled())
            m_wasCancelled = true;
        return m_wasCancelled;
    }
    QString OpenSource();
    QString OpenOutput(int fd);
    QString OpenEncoder();
    void CarryTagsAndCover();
    int Decode(const AVPacket *packet);
    int Resample(const AVFrame *frame);
    int EncodeFromFifo(bool flush);
    int Encode(AVFrame *frame);
    QString Failure(int error) const;

    const QString &m_source;
    const TConvertTarget m_format;
    const TCancelCheck &m_cancelled;
    // Handed to the input by address, so that a blocked read can be cancelled too. It is declared
    // before m_input and therefore destroyed after it.
    std::function<bool()> m_interrupt = [this] { return Cancelled(); };
    bool m_wasCancelled = false;

    TAvInput m_input;
    int m_audio = -1;
    // Stays negative when the source has no cover; m_audio, by contrast, must be valid before the
    // decoder is opened.
    int m_cover = -1;
    TAvCodec m_decoder;
    TAvOutput m_output;
    TOutputFile m_file;
    TAvCodec m_encoder;
    AVStream *m_outAudio = nullptr;
    AVStream *m_outCover = nullptr;
    TSwr m_resampler;
    TAudioFifo m_fifo;
    TAvFrame m_decoded{av_frame_alloc()};
    TAvFrame m_resampled{av_frame_alloc()};
    TAvPacket m_packet{av_packet_alloc()};  // read from the source
    TAvPacket m_encoded{av_packet_alloc()}; // made by the encoder
    // The timestamp of the next encoder frame, counted in samples at the output rate.
    int64_t m_nextPts = 0;
    // Samples decoded so far, at the source's rate; Run uses it only to tell a file that gave no
    // sound at all.
    int64_t m_samplesIn = 0;
};

QString TConversion::Failure(int error) const {
    // The system's error names the real cause, such as a full disk, where the library's code may
    // be more general or come from a later step.
    if (m_file.Error != 0)
        return qt_error_string(m_file.Error);
    return AvErrorText(error);
}

QString TConversion::OpenSource() {
    TAvOpenResult opened = OpenAvInput(m_source, &m_interrupt);
    if (!opened.Input)
        return opened.Reason;
    m_input = std::move(opened.Input);
    if (const int error = avformat_find_stream_info(m_input.get(), nullptr); error < 0)
        return AvErrorText(error);
    m_audio = BestAudioStream(m_input.get());
    if (m_audio < 0)
        return NoAudioReason();
    m_cover = CoverStream(m_input.get());
    const AVStream *stream = m_input->streams[m_audio];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return Translated("формат звука не поддерживается");
    m_decoder.reset(avcodec_alloc_context3(decoder));
    if (!m_decoder)
        return AvErrorText(AVERROR(ENOMEM));
    if (const int error = avcodec_parameters_to_context(m_decoder.get(), stream->codecpar);
        error < 0)
        return AvErrorText(error);
    // Packet timestamps are in the stream's units; the decoder needs to know them when it has to
    // adjust times, as when it trims samples.
    m_decoder->pkt_timebase = stream->time_base;
    if (const int error = avcodec_open2(m_decoder.get(), decoder, nullptr); error < 0)
        return AvErrorText(error);
    return {};
}

QString TConversion::OpenOutput(int fd) {
    AVFormatContext *output = nullptr;
    const int error =
        avformat_alloc_output_context2(&output, nullptr, MuxerName(m_format.Format), nullptr);
    if (error < 0)
        return AvErrorText(error);
    // Owned from here on, so every later return frees the context through TOutputFreer.
    m_output.reset(output);
    constexpr int BufferSize = 1 << 16;
    auto *buffer = static_cast<unsigned char *>(av_malloc(BufferSize));
    if (!buffer)
        return AvErrorText(AVERROR(ENOMEM));
    m_file.Fd = fd;
    // The 1 opens the context for writing, hence no read callback. On success the buffer belongs
    // to the context; on failure it is still ours, which is why it is freed just below.
    m_output->pb =
        avio_alloc_context(buffer, BufferSize, 1, &m_file, nullptr, WriteToFile, SeekInFile);
    if (!m_output->pb) {
        av_free(buffer);
        return AvErrorText(AVERROR(ENOMEM));
    }
    // Tells the library that pb was supplied by the caller and is not its own to close.
    m_output->flags |= AVFMT_FLAG_CUSTOM_IO;
    return {};
}

QString TConversion::OpenEncoder() {
    const AVCodec *encoder = avcodec_find_encoder_by_name(EncoderName(m_format.Format));
    if (!encoder)
        return Translated("нет кодировщика");
    m_encoder.reset(avcodec_alloc_context3(encoder));
    if (!m_encoder)
        return AvErrorText(AVERROR(ENOMEM));
    AVCodecContext *context = m_encoder.get();
    // More than two channels are mixed down to stereo and mono stays mono: 6 gives 2, 1 gives 1.
    // An unknown count of 0 is raised to 1 on the next line.
    const int channels = std::min(m_decoder->ch_layout.nb_channels, 2);
    av_channel_layout_default(&context->ch_layout, std::max(channels, 1));
    context->sample_rate = SampleRateFor(encoder, m_decoder->sample_rate);
    context->sample_fmt = SampleFormatFor(encoder);
    // One tick is one sample, which lets EncodeFromFifo use a plain sample count as the timestamp.
    context->time_base = AVRational{1, context->sample_rate};
    // One thread each: the run converts several files at once instead.
    context->thread_count = 1;
    if (m_format.Format == TConvertFormat::Mp3) {
        // For MP3 Quality is a variable-bitrate quality level, scaled to the library's lambda
        // units: 2 becomes 2 * 118 = 236. For the other formats it is kilobits per second, so 128
        // becomes 128000.
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = m_format.Quality * FF_QP2LAMBDA;
    } else {
        context->bit_rate = int64_t(m_format.Quality) * 1000;
    }
    // Containers with this flag keep the codec's setup data in their header. It must be set before
    // the encoder is opened, which is why OpenOutput has to run before this method.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *options = nullptr;
    // Constrained VBR keeps the average at the target on any music, so that the draw's
    // estimate holds; free VBR strays by a tenth either way.
    if (m_format.Format == TConvertFormat::Opus)
        av_dict_set(&options, "vbr", "constrained", 0);
    const int opened = avcodec_open2(context, encoder, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (opened < 0)
        return AvErrorText(opened);

    m_outAudio = avformat_new_stream(m_output.get(), nullptr);
    if (!m_outAudio)
        return AvErrorText(AVERROR(ENOMEM));
    m_outAudio->time_base = context->time_base;
    // Only an opened encoder has its final parameters and setup data, so the copy cannot be made
    // earlier.
    if (const int error = avcodec_parameters_from_context(m_outAudio->codecpar, context); error < 0)
        return AvErrorText(error);

    // 4096 samples is just the starting size; the FIFO grows when more is written.
    m_fifo.reset(av_audio_fifo_alloc(context->sample_fmt, context->ch_layout.nb_channels, 4096));
    if (!m_fifo)
        return AvErrorText(AVERROR(ENOMEM));
    return {};
}

// Must run after OpenEncoder, which creates m_outAudio, and before the header is written, as tags
// and streams added later would not be in it. A tag that cannot be set does not stop the
// conversion.
void TConversion::CarryTagsAndCover() {
    AVDictionary *tags = SourceTags(m_input.get(), m_audio);
    // Ogg keeps its comments with the stream; the other containers with the file.
    const bool ogg = m_format.Format == TConvertFormat::Opus;
    if (m_cover >= 0 && ogg) {
        // A comment holds text, so the binary block travels as base64, which makes it a third
        // larger.
        const QByteArray picture = PictureBlock(m_input->streams[m_cover]).toBase64();
        av_dict_set(&tags, "METADATA_BLOCK_PICTURE", picture.constData(), 0);
    }
    av_dict_copy(ogg ? &m_outAudio->metadata : &m_output->metadata, tags, 0);
    av_dict_free(&tags);

    // Other containers take the cover as a picture stream of its own, whose single packet Run
    // writes after the header.
    if (m_cover >= 0 && !ogg) {
        const AVStream *cover = m_input->streams[m_cover];
        m_outCover = avformat_new_stream(m_output.get(), nullptr);
        if (m_outCover && avcodec_parameters_copy(m_outCover->codecpar, cover->codecpar) >= 0) {
            // The tag belongs to the source's container; 0 lets the new muxer choose its own.
            m_outCover->codecpar->codec_tag = 0;
            m_outCover->disposition = AV_DISPOSITION_ATTACHED_PIC;
            m_outCover->time_base = cover->time_base;
        }
    }
}

// Converts one decoded frame to the encoder's rate, layout and sample format and appends it to the
// FIFO. A null frame pushes out the tail that the resampler still holds; Run passes it only once
// m_resampler exists, since creating it reads the frame.
int TConversion::Resample(const AVFrame *frame) {
    // Created from the first decoded frame, whose format is the one actually delivered. A layout
    // that gives only a channel count is replaced by the default one for that count.
    if (!m_resampler) {
        AVChannelLayout inLayout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
        else if (const int error = av_channel_layout_copy(&inLayout, &frame->ch_layout); error < 0)
            return error;
        SwrContext *resampler = nullptr;
        int error = swr_alloc_set_opts2(
            &resampler, &m_encoder->ch_layout, m_encoder->sample_fmt, m_encoder->sample_rate,
            &inLayout, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        // Handed over before the error is looked at, so that a failed swr_init leaks nothing.
        m_resampler.reset(resampler);
        if (error >= 0)
            error = swr_init(resampler);
        if (error < 0)
            return error;
    }
    // An upper bound that includes samples held back from earlier calls: 1152 samples going from
    // 44100 to 48000 need about 1254 places, and a few more for the delay. The true count is what
    // swr_convert returns.
    const int room = swr_get_out_samples(m_resampler.get(), frame ? frame->nb_samples : 0);
    if (room <= 0)
        return 0;
    // Here nb_samples is the buffer's capacity, not the count last converted. A buffer made for
    // 1300 serves a later need of 1200; a need of 1400 replaces it.
    if (m_resampled->nb_samples < room) {
        av_frame_unref(m_resampled.get());
        m_resampled->format = m_encoder->sample_fmt;
        m_resampled->sample_rate = m_encoder->sample_rate;
        m_resampled->nb_samples = room;
        if (const int error =
                av_channel_layout_copy(&m_resampled->ch_layout, &m_encoder->ch_layout);
            error < 0)
            return error;
        if (const int error = av_frame_get_buffer(m_resampled.get(), 0); error < 0)
            return error;
    }
    const int converted =
        swr_convert(m_resampler.get(), m_resampled->extended_data, room,
                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                    frame ? frame->nb_samples : 0);
    if (converted < 0)
        return converted;
    if (converted > 0 &&
        av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(m_resampled->extended_data),
                            converted) < converted)
        return AVERROR(ENOMEM);
    return 0;
}

// Sends one frame and writes out every packet that is ready. A null frame tells the encoder that
// the input has ended, so that it gives up what it has delayed; after that it takes no more
// frames.
int TConversion::Encode(AVFrame *frame) {
    int error = avcodec_send_frame(m_encoder.get(), frame);
    if (error < 0)
        return error;
    for (;;) {
        error = avcodec_receive_packet(m_encoder.get(), m_encoded.get());
        // EAGAIN means that the encoder wants another frame, EOF that it is fully drained; both
        // end this call normally.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return 0;
        if (error < 0)
            return error;
        // The muxer may have changed the stream's time base when the header was written. With a
        // base of 1/1000, a timestamp of 48000 at 48 kHz has to become 1000.
        av_packet_rescale_ts(m_encoded.get(), m_encoder->time_base, m_outAudio->time_base);
        m_encoded->stream_index = m_outAudio->index;
        // Takes the packet's data and leaves it blank.
        error = av_interleaved_write_frame(m_output.get(), m_encoded.get());
        if (error < 0)
            return error;
    }
}

// Cuts the FIFO into frames of the length the encoder demands. With a frame size of 1024 and 2500
// samples waiting, two frames go out and 452 samples stay for the next call. With flush those go
// out too, as a short frame if the encoder allows one, else padded with 572 samples of silence.
int TConversion::EncodeFromFifo(bool flush) {
    // A frame size of 0 means that the encoder takes any length, so a convenient one is used.
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 4096;
    const bool smallLast = m_encoder->codec->capabilities &
                           (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize ||
           (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int available = std::min(av_audio_fifo_size(m_fifo.get()), frameSize);
        // A fresh frame each time, because the encoder may keep a reference to the one it was
        // sent.
        TAvFrame frame(av_frame_alloc());
        if (!frame)
            return AVERROR(ENOMEM);
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        frame->nb_samples = smallLast ? available : frameSize;
        if (int error = av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
            error < 0 || (error = av_frame_get_buffer(frame.get(), 0)) < 0)
            return error;
        if (available < frame->nb_samples)
            av_samples_set_silence(frame->extended_data, available, frame->nb_samples - available,
                                   frame->ch_layout.nb_channels, m_encoder->sample_fmt);
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(frame->extended_data),
                               available) < available)
            return AVERROR(EIO);
        frame->pts = m_nextPts;
        // Advances by the full frame, padding included: frames of 1024 start at 0, 1024, 2048.
        // Timestamps come from this count and not from the source, so a skipped damaged packet
        // leaves no gap in them.
        m_nextPts += frame->nb_samples;
        if (const int error = Encode(frame.get()); error < 0)
            return error;
    }
    return 0;
}

// Sends one packet and passes each resulting frame on as far as the encoder, so the FIFO never
// holds more than a part of a frame between calls. A null packet drains the frames that the
// decoder still holds.
int TConversion::Decode(const AVPacket *packet) {
    int error = avcodec_send_packet(m_decoder.get(), packet);
    // A damaged packet is passed over, as players do; the rest of the file still converts.
    if (error == AVERROR_INVALIDDATA)
        return 0;
    if (error < 0)
        return error;
    for (;;) {
        error = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return 0;
        if (error == AVERROR_INVALIDDATA)
            continue;
        if (error < 0)
            return error;
        m_samplesIn += m_decoded->nb_samples;
        error = Resample(m_decoded.get());
        av_frame_unref(m_decoded.get());
        if (error < 0 || (error = EncodeFromFifo(false)) < 0)
            return error;
    }
}

// The order of the steps is fixed: the encoder needs the decoder's rate and channels and the
// container's flags, and the header needs the finished streams and tags. An empty result means
// success or a cancel, and the caller must ask WasCancelled to tell them apart.
QString TConversion::Run(int fd) {
    if (QString reason = OpenSource(); !reason.isEmpty() || Cancelled())
        return reason;
    if (QString reason = OpenOutput(fd); !reason.isEmpty())
        return reason;
    if (QString reason = OpenEncoder(); !reason.isEmpty())
        return reason;
    CarryTagsAndCover();
    if (const int error = avformat_write_header(m_output.get(), nullptr); error < 0)
        return Failure(error);
    if (m_outCover) {
        // A clone, so that the index, times and flags set below do not alter the packet that
        // belongs to the input.
        AVPacket *picture = av_packet_clone(&m_input->streams[m_cover]->attached_pic);
        if (!picture)
            return AvErrorText(AVERROR(ENOMEM));
        picture->stream_index = m_outCover->index;
        picture->pts = picture->dts = 0;
        picture->flags |= AV_PKT_FLAG_KEY;
        const int error = av_interleaved_write_frame(m_output.get(), picture);
        av_packet_free(&picture);
        if (error < 0)
            return Failure(error);
    }

    for (;;) {
        if (Cancelled())
            return {};
        int error = av_read_frame(m_input.get(), m_packet.get());
        if (error == AVERROR_EOF)
            break;
        // A cancel interrupts a blocked read, which then returns an error; that is reported as a
        // cancel and not as a failure.
        if (error < 0)
            return Cancelled() ? QString() : Failure(error);
        // Packets of other streams, such as the cover or a second audio track, are dropped.
        if (m_packet->stream_index == m_audio)
            error = Decode(m_packet.get());
        av_packet_unref(m_packet.get());
        if (error < 0)
            return Failure(error);
    }
    if (Cancelled())
        return {};
    // The end of the input is passed down stage by stage: decoder, resampler, FIFO, encoder. Each
    // may still hold samples that the next one needs, so a different order would cut off the end
    // of the music. Without a single decoded frame there is no resampler to drain.
    int error = Decode(nullptr);
    if (error >= 0 && m_resampler)
        error = Resample(nullptr);
    if (error >= 0)
        error = EncodeFromFifo(true);
    if (error >= 0)
        error = Encode(nullptr);
    if (error < 0)
        return Failure(error);
    // Without this check a source in which every packet was damaged would end as a successful but
    // silent file.
    if (m_samplesIn == 0)
        return Translated("не удалось прочесть ни одного звука");
    if (const int trailer = av_write_trailer(m_output.get()); trailer < 0)
        return Failure(trailer);
    // The trailer's last bytes may still be in the buffer, and the flush returns nothing, so its
    // failure shows only in m_file.Error.
    avio_flush(m_output->pb);
    if (m_file.Error != 0)
        return qt_error_string(m_file.Error);
    return {};
}

TConvertResult Failed(const QString &reason) {
    return {TConvertResult::Failed, reason, 0};
}

} // namespace

// Writes to a locked temporary file in the target's own folder and gives it the final name only
// after a complete conversion, so a half-made file never appears under the target's name. Each way
// out after the temporary file is made must either rename it or remove it.
TConvertResult ConvertAudioFile(const QString &source, const QString &target,
                                const TConvertTarget &format, const TCancelCheck &cancelled) {
    // "a/b.mp3" splits into "a" and "b.mp3", "/b.mp3" into "/" and "b.mp3", and a bare "b.mp3" is
    // taken to be in the current folder. A target that ends in a slash has an empty name and is
    // refused below.
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString folder =
        slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : target.left(slash));
    const QByteArray name = ToNativeName(slash < 0 ? target : target.mid(slash + 1));
    if (name.isEmpty() || name == "." || name == "..")
        return Failed(qt_error_string(EINVAL));
    TFd dir(OpenFolder(folder));
    if (!dir.IsOpen())
        return Failed(qt_error_string(errno));
    // A name that is taken is left alone before any work; the move at the end refuses to
    // replace as well, should the name be taken meanwhile.
    if (NameIsTakenIn(dir.Get(), name))
        return {TConvertResult::TargetExists, {}, 0};

    QByteArray temporaryName;
    TFd out(CreateLockedTemporaryFile(dir.Get(), temporaryName));
    if (!out.IsOpen())
        return Failed(qt_error_string(errno));
    // Holds the lock until the file has its final name, so that no clean-up takes it.
    TFd lock(DuplicateDescriptor(out.Get()));
    const auto removeTemporary = [&] { RemoveNameIn(dir.Get(), temporaryName); };

    TConversion conversion(source, format, cancelled);
    QString reason = conversion.Run(out.Get());
    // Measured before the close, as it needs the open descriptor.
    const qint64 written = SizeOfOpenFile(out.Get());
    // Some file systems report a failed write only at the close, so its result counts as well. An
    // earlier reason is kept, being nearer to the cause.
    if (const int closeError = out.Close(); closeError != 0 && reason.isEmpty())
        reason = qt_error_string(closeError);
    // Tested before the reason: a cancelled run may return an empty text, which would otherwise
    // pass for success, or the error of an interrupted read.
    if (conversion.WasCancelled()) {
        removeTemporary();
        return {TConvertResult::Cancelled, {}, 0};
    }
    if (!reason.isEmpty()) {
        removeTemporary();
        return Failed(reason);
    }
    const qint64 bytes = written >= 0 ? written : 0;

    int error = 0;
    // Once the name is taken the temporary one is gone, so that case alone has nothing to remove.
    switch (TakeNameNoReplace(dir.Get(), temporaryName, name, error)) {
    case TNameTaking::Taken:
        return {TConvertResult::Converted, {}, bytes};
    case TNameTaking::NameExists:
        removeTemporary();
        return {TConvertResult::TargetExists, {}, 0};
    case TNameTaking::Failed:
        break;
    case TNameTaking::Unsupported: {
        // A file system that neither moves without replacing nor links: the copy knows how to
        // take a name there.
        const QString temporaryPath = folder + QLatin1Char('/') + FromNativeName(temporaryName);
        const TFileCopyResult copied = CopyFileNoReplace(temporaryPath, target);
        // The copy leaves its source in place, so the temporary file is removed whatever the
        // outcome.
        removeTemporary();
        switch (copied.outcome) {
        case TFileCopyResult::Copied:
            return {TConvertResult::Converted, {}, bytes};
        case TFileCopyResult::TargetExists:
            return {TConvertResult::TargetExists, {}, 0};
        case TFileCopyResult::Cancelled:
            return {TConvertResult::Cancelled, {}, 0};
        case TFileCopyResult::Failed:
            return Failed(copied.Reason);
        }
        break;
    }
    }
    // Reached when the name could not be taken for a system error, which TakeNameNoReplace left in
    // error.
    removeTemporary();
    return Failed(qt_error_string(error));
}
