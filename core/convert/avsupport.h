// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few pieces of FFmpeg's libraries that the probe and the conversion share: owners that free
// what the libraries allocate, and the libraries' error texts. Only core/convert includes it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

#include <QString>

#include <functional>
#include <memory>

struct TAvInputCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using TAvInput = std::unique_ptr<AVFormatContext, TAvInputCloser>;

struct TAvCodecFreer {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
using TAvCodec = std::unique_ptr<AVCodecContext, TAvCodecFreer>;

struct TAvFrameFreer {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using TAvFrame = std::unique_ptr<AVFrame, TAvFrameFreer>;

struct TAvPacketFreer {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using TAvPacket = std::unique_ptr<AVPacket, TAvPacketFreer>;

struct TSwrFreer {
    void operator()(SwrContext *context) const { swr_free(&context); }
};
using TSwr = std::unique_ptr<SwrContext, TSwrFreer>;

struct TAudioFifoFreer {
    void operator()(AVAudioFifo *fifo) const { av_audio_fifo_free(fifo); }
};
using TAudioFifo = std::unique_ptr<AVAudioFifo, TAudioFifoFreer>;

struct TAvDictFreer {
    void operator()(AVDictionary *dictionary) const { av_dict_free(&dictionary); }
};

// The libraries' text for one of their error numbers.
QString AvErrorText(int error);

// Opens a source for reading, only as a local file; with a cancel check, a read waiting on the
// disk gives up when it says so. The reason, in the libraries' words, when it cannot be opened.
struct TAvOpenResult {
    TAvInput Input;
    QString Reason;
};
TAvOpenResult OpenAvInput(const QString &path, const std::function<bool()> *cancelled = nullptr);

// The audio stream that a conversion takes (the best one by the libraries' judgement), or -1.
int BestAudioStream(AVFormatContext *input);
// The stream of the front cover (an attached picture), or -1.
int CoverStream(AVFormatContext *input);

// The tags of the source: the container's and the audio stream's, without the entries that
// describe the old encoding (its encoder, its brand).
AVDictionary *SourceTags(AVFormatContext *input, int audioStream);
