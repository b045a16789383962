// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/avsupport.h"

#include "core/platform/pathcodec.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <QByteArray>

#include <array>
#include <mutex>

namespace {

// The libraries write their complaints to standard error; the program reports its own.
void QuietLibraries() {
    // The log level belongs to the whole process, and sources may be opened from several threads
    // at once, so call_once sets it a single time and makes the others wait until it is set.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg calls this during blocking reads, and a non-zero answer aborts them. An empty function
// counts as "go on", since calling it would throw.
int InterruptWhenCancelled(void *opaque) {
    const auto *cancelled = static_cast<const std::function<bool()> *>(opaque);
    return *cancelled && (*cancelled)() ? 1 : 0;
}

// Compares whole names without regard to case: "ENCODER" matches, "encoder_settings" does not.
bool IsEncodingEntry(const char *key) {
    static const std::array<const char *, 8> Keys = {
        "encoder",           "encoded_by",   "major_brand", "minor_version",
        "compatible_brands", "handler_name", "vendor_id",   "iTunSMPB"};
    for (const char *entry : Keys)
        if (av_strcasecmp(key, entry) == 0)
            return true;
    return false;
}

// An entry already in the target stays, so whichever dictionary is copied first wins. Keys and
// values are duplicated, which leaves the result independent of the source's lifetime.
void CopyTags(AVDictionary **into, const AVDictionary *from) {
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(from, "", entry, AV_DICT_IGNORE_SUFFIX)))
        if (!IsEncodingEntry(entry->key))
            av_dict_set(into, entry->key, entry->value, AV_DICT_DONT_OVERWRITE);
}

} // namespace

QString AvErrorText(int error) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(error, text.data(), text.size());
    return QString::fromUtf8(text.data());
}

// Input is null exactly when opening failed, and Reason is filled only then. The context keeps the
// pointer to the cancel check, so the function must outlive the returned Input.
TAvOpenResult OpenAvInput(const QString &path, const std::function<bool()> *cancelled) {
    QuietLibraries();
    TAvOpenResult result;
    AVFormatContext *context = avformat_alloc_context();
    if (!context) {
        result.Reason = AvErrorText(AVERROR(ENOMEM));
        return result;
    }
    // The callback has to be in place before avformat_open_input, which already reads from the
    // file; that is why the context is allocated by hand.
    if (cancelled) {
        context->interrupt_callback.callback = InterruptWhenCancelled;
        context->interrupt_callback.opaque = const_cast<std::function<bool()> *>(cancelled);
    }
    // "file:" keeps a name with a colon from reading as another protocol; nothing but local
    // files may be opened, not even through a playlist-like source.
    const QByteArray url = QByteArrayLiteral("file:") + ToNativeName(path);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int error = avformat_open_input(&context, url.constData(), nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (error < 0) {
        result.Reason = AvErrorText(error);
        return result; // avformat_open_input frees the context on failure
    }
    result.Input.reset(context);
    return result;
}

// Folds the library's various negative error codes into -1.
int BestAudioStream(AVFormatContext *input) {
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return index >= 0 ? index : -1;
}

int CoverStream(AVFormatContext *input) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        // The disposition separates a cover from a real video track. Empty pictures and those in
        // other formats are passed over, and the first match is taken; JPEG pictures carry the
        // MJPEG codec.
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.size > 0 &&
            (stream->codecpar->codec_id == AV_CODEC_ID_MJPEG ||
             stream->codecpar->codec_id == AV_CODEC_ID_PNG))
            return int(i);
    }
    return -1;
}

// The container's tags go in first and so win: a container title "A" and a stream title "B" give
// "A". The caller frees the result, which is null when no tag was kept.
AVDictionary *SourceTags(AVFormatContext *input, int audioStream) {
    AVDictionary *tags = nullptr;
    CopyTags(&tags, input->metadata);
    if (audioStream >= 0)
        CopyTags(&tags, input->streams[audioStream]->metadata);
    return tags;
}
