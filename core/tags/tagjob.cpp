// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagjob.h"

#include "core/platform/filestamp.h"
#include "core/platform/pathcodec.h"
#include "core/platform/threadpriority.h"
#include "core/tags/tagcache.h"
#include "core/tags/tagreader.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The files of a list to look at, by folder, in the order of the folders' first files: the
// files of a folder are looked up in the cache together.
struct TFolderWork {
    TFolderIndex Folder = 0;
    std::vector<TFileId> Files;
};

std::vector<TFolderWork> GroupByFolder(const TFileList &list, const TTagTable &table) {
    const TFileStore &store = *list.Store();
    std::vector<qint32> workOf(static_cast<size_t>(store.FolderCount()), -1);
    std::vector<TFolderWork> work;
    for (const TFileId file : list.Ids()) {
        if (table.IsRead(file))
            continue;
        const TFolderIndex folder = store.FolderOf(file);
        qint32 &at = workOf[folder];
        if (at < 0) {
            at = static_cast<qint32>(work.size());
            work.push_back({folder, {}});
        }
        work[static_cast<size_t>(at)].Files.push_back(file);
    }
    return work;
}

// A file read from the disk, to be kept in the cache.
struct TFreshFile {
    TFileId File = 0;
    TFileStamp Stamp;
};

// The stamp a scan read with a file's size, when the store has it.
std::optional<TFileStamp> ScannedStamp(const TFileStore &store, TFileId file) {
    const qint64 modified = store.ModifiedNsOf(file);
    if (modified == UnknownModifiedNs)
        return std::nullopt;
    return TFileStamp{store.BytesOf(file), modified};
}

class TTagReading {
public:
    TTagReading(const TFileList &list, TTagCache &cache, TTagTable &table, TJobContext &context)
        : m_store(*list.Store())
        , m_cache(cache)
        , m_table(table)
        , m_context(context)
        , m_work(GroupByFolder(list, table))
        , m_entries(m_work.size())
        , m_order(m_work.size()) {
        for (const TFolderWork &folder : m_work)
            m_total += static_cast<qint64>(folder.Files.size());
    }

    // Reads on worker threads until every folder is done or the user cancels. This thread
    // reads the cache meanwhile (its connection is this thread's) and hands each folder's
    // entries on as they come.
    void Run() {
        m_context.SetProgress(0, m_total);
        // The files are read a few kilobytes each: the threads mostly wait for the disk, and
        // one more than the cores keeps them busy while one waits.
        const int threads = std::clamp(QThread::idealThreadCount() + 1, 2, 8);
        std::vector<std::thread> workers;
        m_parts.resize(static_cast<size_t>(threads));
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([this, i] { Work(m_parts[static_cast<size_t>(i)]); });
        LoadEntries();
        for (std::thread &worker : workers)
            worker.join();
        // Merged here, one after the other: merged by the workers, each waited for the lock
        // while the one before merged.
        for (TWorkerPart &part : m_parts) {
            m_table.Merge(part.Tags);
            m_fresh.insert(m_fresh.end(), part.Fresh.begin(), part.Fresh.end());
            m_opened += part.Opened;
            m_fromCache += part.Looked - part.Opened;
        }
        m_parts.clear();
        // The workers' last words may have come in another order than their counts.
        m_context.SetProgress(m_done.load(), m_total);
    }

    bool CacheFailed() const { return m_cacheFailed; }
    int FilesOpened() const { return m_opened; }
    int FromCache() const { return m_fromCache; }
    bool AllDone() const { return m_done.load() == m_total; }
    const std::vector<TFreshFile> &FreshFiles() const { return m_fresh; }

private:
    // The folders handed on to the workers at a time while the cache is read.
    static constexpr size_t FoldersPerWakeUp = 32;
    // Set in m_ready when no more folders will be handed on.
    static constexpr size_t LoadEnded = size_t(1) << (sizeof(size_t) * 8 - 1);

    // The cache's entries of each folder, handed on to the workers in the order they come.
    void LoadEntries() {
        std::vector<QByteArray> folders;
        folders.reserve(m_work.size());
        for (const TFolderWork &folder : m_work)
            folders.push_back(ToNativeName(m_store.FolderPath(folder.Folder)));
        size_t ready = 0;
        m_cache.ReadFolders(folders, [&](size_t at, QByteArray entries) {
            m_entries[at] = std::move(entries);
            m_order[ready++] = at;
            // Waking the workers for each folder would cost more than the folder.
            if (ready % FoldersPerWakeUp == 0) {
                m_ready.store(ready, std::memory_order_release);
                m_ready.notify_all();
            }
            return !m_context.CancelRequested();
        });
        m_ready.store(ready | LoadEnded, std::memory_order_release);
        m_ready.notify_all();
    }

    // The next folder handed on that no worker has taken; false when there is none left.
    bool NextFolder(size_t &at) {
        const size_t place = m_next.fetch_add(1);
        for (;;) {
            const size_t ready = m_ready.load(std::memory_order_acquire);
            if (place < (ready & ~LoadEnded)) {
                at = m_order[place];
                return true;
            }
            if ((ready & LoadEnded) != 0)
                return false;
            m_ready.wait(ready, std::memory_order_acquire);
        }
    }

    // What a worker found, merged into the table and the counts when all workers are done.
    struct TWorkerPart {
        TTagTable::TPart Tags;
        std::vector<TFreshFile> Fresh;
        int Opened = 0;
        int Looked = 0;
    };

    void Work(TWorkerPart &part) {
        YieldToInteractiveThreads();
        std::vector<TFreshFile> &fresh = part.Fresh;
        int &opened = part.Opened;
        const QString words = QCoreApplication::translate("Tags", "Прочитано тегов: %1 из %2");
        size_t at = 0;
        while (!m_context.CancelRequested() && NextFolder(at)) {
            const TFolderWork &folder = m_work[at];
            std::optional<QHash<QByteArray, TCachedTags>> cached =
                DecodeFolderEntries(std::exchange(m_entries[at], QByteArray()));
            if (!cached) {
                m_cacheFailed = true;
                cached.emplace();
            }
            const QString &folderPath = m_store.FolderPath(folder.Folder);
            // Only for the files of a store that no scan filled.
            std::optional<TFolderStamps> stamps;
            const auto stampOnDisk = [&](const QByteArray &nativeName) {
                if (!stamps)
                    stamps.emplace(folderPath);
                return stamps->Of(nativeName);
            };
            qint64 looked = 0;
            for (const TFileId file : folder.Files) {
                if (m_context.CancelRequested())
                    break;
                ++looked;
                const QStringView name = m_store.NameOf(file);
                if (!HasTagFormat(name)) {
                    part.Tags.Set(file, TTagRecord());
                    continue;
                }
                const QByteArray nativeName = ToNativeName(name);
                // The scan read the stamp with the size: the file as it was listed.
                const std::optional<TFileStamp> scanned = ScannedStamp(m_store, file);
                std::optional<TFileStamp> stamp = scanned ? scanned : stampOnDisk(nativeName);
                if (stamp) {
                    const auto hit = cached->constFind(nativeName);
                    if (hit != cached->cend() && hit->Stamp == *stamp) {
                        part.Tags.Set(file, hit->Record);
                        continue;
                    }
                }
                ++opened;
                std::optional<TTagRecord> read = ReadFileTags(m_store.PathOf(file));
                // A file that cannot be read may have gone since the scan (a disk taken
                // away): it is kept only when it is still there.
                if (!read && scanned)
                    stamp = stampOnDisk(nativeName);
                part.Tags.Set(file, read.value_or(TTagRecord()));
                if (stamp)
                    fresh.push_back({file, *stamp});
            }
            const qint64 done = m_done.fetch_add(looked) + looked;
            m_context.SetProgress(done, m_total);
            m_context.SetWords(words.arg(done).arg(m_total));
        }
        part.Looked = static_cast<int>(part.Tags.FileCount());
    }

    const TFileStore &m_store;
    TTagCache &m_cache;
    TTagTable &m_table;
    TJobContext &m_context;
    const std::vector<TFolderWork> m_work;
    qint64 m_total = 0;
    std::atomic<bool> m_cacheFailed{false};

    // The cache's entries of each folder of m_work, and the folders in the order they were
    // handed on: m_order[0] to m_order[ready - 1] are written before ready is.
    std::vector<QByteArray> m_entries;
    std::vector<size_t> m_order;
    std::atomic<size_t> m_ready{0};
    std::atomic<size_t> m_next{0};

    std::atomic<qint64> m_done{0};
    std::vector<TWorkerPart> m_parts;
    std::vector<TFreshFile> m_fresh;
    int m_opened = 0;
    int m_fromCache = 0;
};

std::vector<TTagCache::TEntry> EntriesOf(const TFileStore &store, const TTagTable &table,
                                         const std::vector<TFreshFile> &files) {
    std::vector<TTagCache::TEntry> entries;
    entries.reserve(files.size());
    for (const TFreshFile &fresh : files) {
        entries.push_back({ToNativeName(store.FolderPath(store.FolderOf(fresh.File))),
                           ToNativeName(store.NameOf(fresh.File)),
                           {fresh.Stamp, table.Record(fresh.File)}});
    }
    return entries;
}

} // namespace

bool HasTagsOf(const TTagTable *tags, const TFileList &list) {
    if (list.IsEmpty())
        return true;
    if (tags == nullptr || tags->FileCount() != list.Store()->FileCount())
        return false;
    if (tags->ReadCount() == tags->FileCount())
        return true;
    return std::all_of(list.Ids().begin(), list.Ids().end(),
                       [tags](TFileId file) { return tags->IsRead(file); });
}

QString TagReadOperationText() {
    return QCoreApplication::translate("Tags", "Чтение тегов");
}

TTagReadResult ReadListTags(const TFileList &list, const QString &cacheFile,
                            const std::shared_ptr<const TTagTable> &known, TJobContext &context) {
    TTagReadResult result;
    if (list.Store() == nullptr) {
        result.Tags = std::make_shared<const TTagTable>();
        return result;
    }
    const TFileStore &store = *list.Store();
    auto table = known != nullptr && known->FileCount() == store.FileCount()
                     ? std::make_shared<TTagTable>(*known)
                     : std::make_shared<TTagTable>(store.FileCount());

    auto cache = std::make_unique<TTagCache>(cacheFile);
    result.CacheRebuilt = cache->WasSetAside();
    TTagReading reading(list, *cache, *table, context);
    reading.Run();

    if (reading.CacheFailed() || cache->HasFailed()) {
        // A cache that fails once it is open is damaged in a way its header did not show: it is
        // made anew, with what this reading found.
        cache.reset();
        TTagCache::SetAside(cacheFile);
        cache = std::make_unique<TTagCache>(cacheFile);
        result.CacheRebuilt = true;
    }
    cache->Store(EntriesOf(store, *table, reading.FreshFiles()));
    cache.reset();
    result.Tags = std::move(table);
    result.Cancelled = !reading.AllDone();
    result.FilesOpened = reading.FilesOpened();
    result.FromCache = reading.FromCache();
    return result;
}

std::unique_ptr<TTagJob> MakeTagJob(TFileList list, const QString &cacheFile,
                                    std::shared_ptr<const TTagTable> known) {
    return std::make_unique<TTagJob>(
        [list = std::move(list), cacheFile, known = std::move(known)](TJobContext &context) {
            return ReadListTags(list, cacheFile, known, context);
        });
}
