// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/randomlist.h"

#include "core/lists/formatmb.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

quint32 Seed = 0;

// A whole number of megabytes for the progress bar, held within its 32-bit range.
qint32 ToGaugeValue(double value) {
    constexpr double Highest = std::numeric_limits<qint32>::max();
    if (!(value > 0.0))
        return 0;
    return value >= Highest ? std::numeric_limits<qint32>::max() : static_cast<qint32>(value);
}

} // namespace

quint32 RandomSeed() {
    return Seed;
}

void SetRandomSeed(quint32 seed) {
    Seed = seed;
}

void Randomize() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    Seed = static_cast<quint32>(static_cast<quint64>(ticks));
}

qint32 RandomBelow(qint32 range) {
    Seed = Seed * 134775813u + 1u;
    if (range <= 0)
        return 0;
    return static_cast<qint32>((static_cast<quint64>(range) * Seed) >> 32);
}

void ShuffleIndexesFromCurrentSeed(std::vector<qint32> &indexes, qint32 highest) {
    if (highest < 0)
        return;
    indexes.resize(static_cast<size_t>(highest) + 1);
    for (qint32 i = 0; i <= highest; ++i)
        indexes[static_cast<size_t>(i)] = i + 1;
    // One uniform Fisher-Yates pass: every order is equally likely.
    for (qint32 j = highest; j >= 1; --j) {
        const qint32 k = RandomBelow(j + 1);
        std::swap(indexes[static_cast<size_t>(k)], indexes[static_cast<size_t>(j)]);
    }
}

void ShuffleIndexes(std::vector<qint32> &indexes, qint32 highest) {
    Randomize();
    ShuffleIndexesFromCurrentSeed(indexes, highest);
}

namespace {

qint64 SaturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 SaturatingSubtract(qint64 a, qint64 b) {
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// What one file takes of the limit, in bytes.
class TFileCharge {
public:
    TFileCharge(const TFileStore &store, const TDrawOptions &options)
        : m_store(store)
        , m_options(options) {}

    qint64 operator()(TFileId file) const {
        return Of(m_options.Bytes ? m_options.Bytes->BytesOf(file) : m_store.BytesOf(file), file);
    }
    // At most what the file takes, without reading it.
    qint64 Least(TFileId file) const {
        return Of(m_options.Bytes ? m_options.Bytes->LeastBytesOf(file) : m_store.BytesOf(file),
                  file);
    }

private:
    qint64 Of(qint64 bytes, TFileId file) const {
        return DrawChargeOf(
            bytes, m_options.BytesPerNameUnit != 0 ? m_store.NameOf(file).size() : 0, m_options);
    }

    const TFileStore &m_store;
    const TDrawOptions &m_options;
};

} // namespace

qint64 DrawChargeOf(qint64 bytes, qsizetype nameUnits, const TDrawOptions &options) {
    const qint64 unit = options.AllocationUnit;
    if (unit > 1 && bytes > 0) {
        const qint64 rest = bytes % unit;
        if (rest != 0)
            bytes = SaturatingAdd(bytes, unit - rest);
    }
    qint64 beside = options.BytesPerFile;
    if (options.BytesPerNameUnit != 0)
        beside += options.BytesPerNameUnit * nameUnits;
    return SaturatingAdd(bytes, beside);
}

qint64 DrawRoomBytes(const QString &limitText, const TDrawOptions &options) {
    // The limit L MB is L × 1,000,000 bytes; a fraction of a byte cannot hold a byte, so it is
    // rounded down.
    const qint64 limit = options.LimitBytes ? *options.LimitBytes : MBTextToBytes(limitText);
    return SaturatingSubtract(limit, options.ReservedBytes);
}

QString DrawOperationText() {
    return QCoreApplication::translate("Draw", "формирование случайного списка.");
}

bool DrawCopyList(const TFileList &fullList, TFileList &copyList, const QString &limitText,
                  const std::vector<qint32> &permutation, const TProgressFunction &progress,
                  const TDrawOptions &options) {
    const QString operationText = DrawOperationText();
    const QString start = ProgressStart();
    copyList = TFileList(fullList.Store());
    const int count = static_cast<int>(permutation.size());
    if (count == 0 || !fullList.Store()) {
        progress(ProgressStop(), QString(), 0, 0, 0);
        return true;
    }
    const TFileStore &store = *fullList.Store();
    const TFileCharge charge(store, options);
    // The room left: the limit in bytes less what the files taken so far take. It is read only
    // when there is a file to check.
    const qint64 limitBytes = DrawRoomBytes(limitText, options);
    qint64 room = limitBytes;
    const qint32 gaugeMax =
        options.LimitBytes
            ? ToGaugeValue(std::nearbyint(static_cast<double>(*options.LimitBytes) / 1e6))
            : ToGaugeValue(std::nearbyint(ParseMB(limitText))); // halves to the even neighbour

    // The files in the order of the draw: the full list's rows looked up once.
    std::vector<TFileId> files(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        files[static_cast<size_t>(i)] = fullList.Id(permutation[static_cast<size_t>(i)] - 1);
    // The files come in random order, each most likely far from the last in memory: what is
    // read of a file is fetched this many files ahead.
    constexpr int Ahead = 16;
    const bool namesCount = options.BytesPerNameUnit != 0;
    const auto prefetch = [&](int position) {
        if (position < 0 || position >= count)
            return;
        const TFileId file = files[static_cast<size_t>(position)];
        store.PrefetchBytes(file);
        if (namesCount)
            store.PrefetchName(file);
    };
    // While filling, leastAhead[i] is the smallest charge of the files from position i on, so
    // that the draw ends as soon as no file left would fit.
    std::vector<qint64> leastAhead;
    if (options.Fill) {
        leastAhead.resize(static_cast<size_t>(count) + 1, std::numeric_limits<qint64>::max());
        for (int k = count; k-- > 0;) {
            prefetch(k - Ahead);
            const size_t at = static_cast<size_t>(k);
            leastAhead[at] = std::min(leastAhead[at + 1], charge.Least(files[at]));
        }
    }
    copyList.Reserve(count);
    for (int i = 0; i < count; ++i) {
        if (options.Fill && room < leastAhead[static_cast<size_t>(i)])
            break; // nothing left would fit
        // With estimates the bar shows what the files taken count as, not their sizes.
        const qint64 taken =
            options.Bytes ? SaturatingSubtract(limitBytes, room) : copyList.TotalBytes();
        if (!progress(start, operationText, 0, gaugeMax,
                      ToGaugeValue(static_cast<double>(taken) / 1e6)))
            return false;
        prefetch(i + Ahead);
        const TFileId file = files[static_cast<size_t>(i)];
        // A file that does not fit by what it takes at least is not read.
        const qint64 bytes =
            options.Bytes && charge.Least(file) > room ? charge.Least(file) : charge(file);
        // A file that fills the room exactly still fits.
        if (bytes > room) {
            if (options.Fill)
                continue; // passed over: a later, smaller file may still fit
            break;        // the first file that does not fit ends the draw
        }
        room = SaturatingSubtract(room, bytes);
        copyList.Append(file);
    }
    progress(ProgressStop(), QString(), 0, 0, 0);
    return true;
}

std::optional<QString> AddRandomFile(const TFileList &fullList, TFileList &copyList) {
    if (copyList.Count() == fullList.Count())
        return std::nullopt;

    QSet<QString> listed;
    listed.reserve(copyList.Count());
    for (int at = 0; at < copyList.Count(); ++at)
        listed.insert(copyList.Path(at).toCaseFolded());

    // Drawing among the files not listed yet gives each of them the same chance as drawing
    // among all files until one is not listed, and it ends even when none is left.
    std::vector<int> candidates;
    for (int at = 0; at < fullList.Count(); ++at) {
        if (!listed.contains(fullList.Path(at).toCaseFolded()))
            candidates.push_back(at);
    }
    if (candidates.empty())
        return std::nullopt;
    Randomize();
    const int source =
        candidates[static_cast<size_t>(RandomBelow(static_cast<qint32>(candidates.size())))];

    // A copy list drawn before the full list was made again holds files of another scan: it
    // takes its own files along into a store that can hold the new one too.
    if (copyList.Store() != fullList.Store()) {
        if (copyList.IsEmpty()) {
            copyList = TFileList(fullList.Store());
        } else {
            const std::shared_ptr<TFileStore> store = CopyFiles(copyList);
            const TFileStore &from = *fullList.Store();
            const TFileId file = fullList.Id(source);
            // A store holds each folder once.
            const QString &folderPath = from.FolderPath(from.FolderOf(file));
            TFolderIndex folder = 0;
            while (folder < static_cast<TFolderIndex>(store->FolderCount()) &&
                   store->FolderPath(folder) != folderPath)
                ++folder;
            if (folder == static_cast<TFolderIndex>(store->FolderCount()))
                folder = store->AddFolder(folderPath);
            store->AddFile(folder, from.NameOf(file), from.BytesOf(file));
            copyList = TFileList::AllOf(store);
            return copyList.Path(copyList.Count() - 1);
        }
    }
    copyList.Append(fullList.Id(source));
    return copyList.Path(copyList.Count() - 1);
}
