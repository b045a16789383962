// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/convertestimate.h"

#include "core/convert/audioprobe.h"

#include <QString>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <utility>

namespace {

struct TFormatGuess {
    const char *Format;
    bool Lossless;
};

// Above this an MP4 box holds ALAC: AAC stays well below it, ALAC of CD sound well above.
constexpr qint64 AlacFromBitRate = 512000;

// The format a file of this name most likely holds, as a probe names it, and whether it is
// lossless; no format for a kind of file that holds no sound, nothing for a name of a kind not
// known here. A file in an MP4 box is told by
// its bit rate (bit/s, 0 when unknown).
std::optional<TFormatGuess> GuessFormat(QStringView fileName, qint64 bitRate) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QStringView extension = fileName.mid(dot + 1);
    static const std::array<std::pair<const char *, TFormatGuess>, 13> Extensions = {{
        {"flac", {"flac", true}},
        {"wav", {"wav", true}},
        {"aif", {"pcm", true}},
        {"aiff", {"pcm", true}},
        {"ape", {"ape", true}},
        {"wv", {"wavpack", true}},
        {"mp3", {"mp3", false}},
        {"ogg", {"vorbis", false}},
        {"oga", {"vorbis", false}},
        {"opus", {"opus", false}},
        {"wma", {"wma", false}},
        {"aac", {"aac", false}},
        {"mp2", {"mp2", false}},
    }};
    for (const auto &[name, guess] : Extensions) {
        if (extension.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return guess;
    }
    // What lies beside the music in its folders holds no sound: no format.
    static const std::array<const char *, 14> NoSound = {"jpg", "jpeg", "png", "gif", "bmp",
                                                         "txt", "pdf",  "cue", "log", "nfo",
                                                         "m3u", "m3u8", "pls", "sfv"};
    for (const char *name : NoSound) {
        if (extension.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return TFormatGuess{"", false};
    }
    if (extension.compare(QLatin1String("m4a"), Qt::CaseInsensitive) == 0 ||
        extension.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0)
        return bitRate > AlacFromBitRate ? TFormatGuess{"alac", true} : TFormatGuess{"aac", false};
    return std::nullopt;
}

// What the texts of a record take in a converted file at least: the texts without their keys.
qint64 TagBytesOf(const TTagTable &tags, TFileId file) {
    qint64 bytes = 0;
    for (const QStringView text : {tags.Artist(file), tags.AlbumArtist(file), tags.Album(file),
                                   tags.Title(file), tags.Genre(file)}) {
        if (!text.isEmpty())
            bytes += text.toUtf8().size();
    }
    for (const int number : {tags.Track(file), tags.Disc(file), tags.Year(file)}) {
        if (number != 0)
            bytes += 1;
    }
    return bytes;
}

} // namespace

TConvertEstimates::TConvertEstimates(TConvertRule rule, std::shared_ptr<const TFileStore> store,
                                     std::shared_ptr<const TTagTable> tags)
    : m_rule(std::move(rule))
    , m_store(std::move(store))
    , m_tags(std::move(tags))
    , m_probed(m_store ? size_t(m_store->FileCount()) : 0, -1) {
    // A table of another store tells nothing of these files.
    if (m_tags && m_store && m_tags->FileCount() != m_store->FileCount())
        m_tags.reset();
}

std::optional<TAudioProbe> TConvertEstimates::Guess(TFileId file) const {
    const qint64 bytes = m_store->BytesOf(file);
    const qint64 lengthMs = m_tags && m_tags->IsRead(file) ? m_tags->LengthMs(file) : 0;
    const qint64 bitRate = lengthMs > 0 ? bytes * 8 * 1000 / lengthMs : 0;
    const std::optional<TFormatGuess> format = GuessFormat(m_store->NameOf(file), bitRate);
    if (!format)
        return std::nullopt;
    TAudioProbe guess;
    guess.Format = QString::fromLatin1(format->Format);
    guess.Lossless = format->Lossless;
    guess.DurationMs = lengthMs;
    guess.BitRate = bitRate;
    if (lengthMs > 0)
        guess.TagBytes = TagBytesOf(*m_tags, file);
    return guess;
}

bool TConvertEstimates::SurelyKept(const TAudioProbe &guess) const {
    // A file that holds no sound is copied as it is, or skipped when the rule would convert
    // it whatever it is: it counts as its size.
    if (guess.Format.isEmpty())
        return true;
    switch (m_rule.When) {
    case TConvertWhen::Never:
        return true;
    case TConvertWhen::Lossless:
        // Only an MP4 box may hold either.
        return !guess.Lossless && guess.Format != QLatin1String("aac");
    case TConvertWhen::AboveBitRate:
        // The bit rate from the file's size counts its tags and cover too: the sound's own is
        // not higher.
        return guess.BitRate > 0 && guess.BitRate <= qint64(m_rule.AboveKbps) * 1000;
    case TConvertWhen::Unsupported:
        return guess.Format != QLatin1String("aac") && guess.Format != QLatin1String("alac") &&
               guess.Format != QLatin1String("vorbis") &&
               m_rule.DevicePlays.contains(guess.Format, Qt::CaseInsensitive);
    case TConvertWhen::Always:
        return false;
    }
    return false;
}

qint64 TConvertEstimates::LeastBytesOf(TFileId file) const {
    const qint64 bytes = m_store->BytesOf(file);
    if (!m_rule.IsActive())
        return bytes;
    const std::optional<TAudioProbe> guess = Guess(file);
    // A file of a format not known here may still be sound the libraries read.
    if (!guess)
        return 0;
    if (SurelyKept(*guess))
        return bytes;
    // Without its length nothing tells how small it may come out.
    if (guess->DurationMs <= 0)
        return 0;
    // Whether it is converted may rest on its headers; the cover is not known without them and
    // can only add. The lengths of the tags and of the headers may differ by a few
    // milliseconds, and the tags' entries by their keys: a hundredth less keeps below.
    return std::min(bytes, EstimateConvertedSize(*guess, m_rule.Target) * 99 / 100);
}

qint64 TConvertEstimates::BytesOf(TFileId file) const {
    const qint64 bytes = m_store->BytesOf(file);
    if (!m_rule.IsActive())
        return bytes;
    if (const std::optional<TAudioProbe> guess = Guess(file); guess && SurelyKept(*guess))
        return bytes;
    {
        const std::lock_guard lock(m_mutex);
        if (const qint64 probed = m_probed[file]; probed >= 0)
            return probed;
    }
    // A file the libraries cannot read is copied as it is, or skipped: it counts as its size.
    qint64 estimate = bytes;
    if (const TResult<TAudioProbe> probe = ProbeAudio(m_store->PathOf(file));
        probe && ShouldConvert(m_rule, *probe))
        estimate = EstimateConvertedSize(*probe, m_rule.Target);
    const std::lock_guard lock(m_mutex);
    m_probed[file] = estimate;
    return estimate;
}

bool TConvertEstimates::ProbeAhead(const std::vector<TFileId> &files,
                                   const std::function<bool()> &keepOn) const {
    if (files.empty())
        return true;
    const int threads =
        std::min(std::max(1, QThread::idealThreadCount()), static_cast<int>(files.size()));
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    int running = threads;
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            for (size_t at = next++; at < files.size() && !stop; at = next++)
                BytesOf(files[at]);
            const std::lock_guard lock(doneMutex);
            --running;
            doneChanged.notify_all();
        });
    }
    bool goOn = true;
    {
        std::unique_lock lock(doneMutex);
        while (!doneChanged.wait_for(lock, std::chrono::milliseconds(40),
                                     [&] { return running == 0; })) {
            lock.unlock();
            goOn = goOn && keepOn();
            if (!goOn)
                stop = true;
            lock.lock();
        }
    }
    for (std::thread &worker : workers)
        worker.join();
    return goOn;
}

std::shared_ptr<const TConvertRoom> ConvertRoomOf(const TFileList &fullList,
                                                  const std::vector<qint32> &order,
                                                  const QString &limitText,
                                                  const TDrawOptions &options) {
    if (!options.Bytes || !fullList.Store() || order.empty())
        return nullptr;
    auto room = std::make_shared<TConvertRoom>();
    room->Store = fullList.Store();
    room->RoomBytes = DrawRoomBytes(limitText, options);
    room->Counting = options;
    if (options.Fill) {
        room->Order = TFileList(fullList.Store());
        room->Order.Reserve(static_cast<int>(order.size()));
        for (const qint32 row : order)
            room->Order.Append(fullList.Id(row - 1));
    }
    return room;
}
