// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagjob.h"

#include "core/platform/filestamp.h"
#include "core/platform/pathcodec.h"
#include "core/platform/threadpriority.h"
#include "core/tags/tagcache.h"
#include "core/tags/tagreader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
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

class TTagReading {
public:
    TTagReading(const TFileList &list, const QString &cacheFile, TTagTable &table,
                TJobContext &context)
        : m_store(*list.Store())
        , m_cacheFile(cacheFile)
        , m_table(table)
        , m_context(context)
        , m_work(GroupByFolder(list, table)) {
        for (const TFolderWork &folder : m_work)
            m_total += static_cast<qint64>(folder.Files.size());
    }

    // Reads on worker threads until every folder is done or the user cancels.
    void Run() {
        m_context.SetProgress(0, m_total);
        // The files are read a few kilobytes each: the threads mostly wait for the disk, and
        // one more than the cores keeps them busy while one waits.
        const int threads = std::clamp(QThread::idealThreadCount() + 1, 2, 8);
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([this] { Work(); });
        for (std::thread &worker : workers)
            worker.join();
        // The workers' last words may have come in another order than their counts.
        m_context.SetProgress(m_done.load(), m_total);
    }

    bool CacheFailed() const { return m_cacheFailed; }
    int FilesOpened() const { return m_opened; }
    int FromCache() const { return m_fromCache; }
    bool AllDone() const { return m_done.load() == m_total; }
    const std::vector<TFreshFile> &FreshFiles() const { return m_fresh; }

private:
    // The records a worker has read go into the table this many at a time: taken for each
    // folder, the lock kept the workers waiting for one another.
    static constexpr size_t RecordsPerHandOver = 256;

    void Work() {
        YieldToInteractiveThreads();
        TTagCache cache(m_cacheFile);
        std::vector<std::pair<TFileId, TTagRecord>> records;
        std::vector<TFreshFile> fresh;
        int opened = 0;
        const auto handOver = [&] {
            const QMutexLocker lock(&m_mutex);
            for (const auto &[file, record] : records)
                m_table.Set(file, record);
            m_fresh.insert(m_fresh.end(), fresh.begin(), fresh.end());
            m_opened += opened;
            m_fromCache += static_cast<int>(records.size()) - opened;
            records.clear();
            fresh.clear();
            opened = 0;
        };
        const QString words = QCoreApplication::translate("Tags", "Прочитано тегов: %1 из %2");
        for (;;) {
            const size_t at = m_next.fetch_add(1);
            if (at >= m_work.size() || m_context.CancelRequested())
                break;
            const TFolderWork &folder = m_work[at];
            const QString &folderPath = m_store.FolderPath(folder.Folder);
            const QHash<QByteArray, TCachedTags> cached =
                cache.FolderEntries(ToNativeName(folderPath));
            const TFolderStamps stamps(folderPath);
            qint64 looked = 0;
            for (const TFileId file : folder.Files) {
                if (m_context.CancelRequested())
                    break;
                ++looked;
                const QStringView name = m_store.NameOf(file);
                if (!HasTagFormat(name)) {
                    records.emplace_back(file, TTagRecord());
                    continue;
                }
                const QByteArray nativeName = ToNativeName(name);
                const std::optional<TFileStamp> stamp = stamps.Of(nativeName);
                if (stamp) {
                    const auto hit = cached.constFind(nativeName);
                    if (hit != cached.cend() && hit->Stamp == *stamp) {
                        records.emplace_back(file, hit->Record);
                        continue;
                    }
                }
                const QString path = m_store.PathOf(file);
                ++opened;
                records.emplace_back(file, ReadFileTags(path).value_or(TTagRecord()));
                if (stamp)
                    fresh.push_back({file, *stamp});
            }
            if (records.size() >= RecordsPerHandOver)
                handOver();
            const qint64 done = m_done.fetch_add(looked) + looked;
            m_context.SetProgress(done, m_total);
            m_context.SetWords(words.arg(done).arg(m_total));
        }
        handOver();
        if (cache.HasFailed())
            m_cacheFailed = true;
    }

    const TFileStore &m_store;
    const QString m_cacheFile;
    TTagTable &m_table;
    TJobContext &m_context;
    const std::vector<TFolderWork> m_work;
    qint64 m_total = 0;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_cacheFailed{false};

    std::atomic<qint64> m_done{0};
    // What the workers hand over, under the mutex.
    QMutex m_mutex;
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

    result.CacheRebuilt = TTagCache::Prepare(cacheFile);
    TTagReading reading(list, cacheFile, *table, context);
    reading.Run();

    std::vector<TFreshFile> fresh = reading.FreshFiles();
    if (reading.CacheFailed()) {
        // A cache that fails once it is open is damaged in a way its header did not show: it is
        // made anew, with what this reading found.
        TTagCache::SetAside(cacheFile);
        TTagCache::Prepare(cacheFile);
        result.CacheRebuilt = true;
    }
    {
        TTagCache cache(cacheFile);
        cache.Store(EntriesOf(store, *table, fresh));
    }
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
