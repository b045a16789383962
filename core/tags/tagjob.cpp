// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagjob.h"

#include "core/jobs/workerthreads.h"
#include "core/platform/filestamp.h"
#include "core/platform/pathcodec.h"
#include "core/tags/tagcache.h"
#include "core/tags/tagpreload.h"
#include "core/tags/tagreader.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The files of a list to look at, by folder, in the order of the folders' first files: the
// files of a folder are looked up in the cache together. Each folder's files are a range of
// Files, in the order of the list.
struct TFolderWork {
    struct TFolder {
        TFolderIndex Folder = 0;
        size_t Begin = 0;
        size_t End = 0;
    };
    std::vector<TFolder> Folders;
    std::vector<TFileId> Files;
};

TFolderWork GroupByFolder(const TFileList &list, const TTagTable &table) {
    const TFileStore &store = *list.Store();
    std::vector<qint32> workOf(static_cast<size_t>(store.FolderCount()), -1);
    TFolderWork work;
    // Counted first, then placed: one array for all files instead of one a folder.
    for (const TFileId file : list.Ids()) {
        if (table.IsRead(file))
            continue;
        const TFolderIndex folder = store.FolderOf(file);
        qint32 &at = workOf[folder];
        if (at < 0) {
            at = static_cast<qint32>(work.Folders.size());
            work.Folders.push_back({folder, 0, 0});
        }
        ++work.Folders[static_cast<size_t>(at)].End;
    }
    size_t begin = 0;
    for (TFolderWork::TFolder &folder : work.Folders) {
        folder.Begin = begin;
        begin += folder.End;
        folder.End = folder.Begin;
    }
    work.Files.resize(begin);
    for (const TFileId file : list.Ids()) {
        if (table.IsRead(file))
            continue;
        TFolderWork::TFolder &folder =
            work.Folders[static_cast<size_t>(workOf[store.FolderOf(file)])];
        work.Files[folder.End++] = file;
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
    TTagReading(const TFileList &list, TTagTable &table, TJobContext &context)
        : m_store(*list.Store())
        , m_table(table)
        , m_context(context)
        , m_work(GroupByFolder(list, table))
        , m_total(static_cast<qint64>(m_work.Files.size()))
        , m_entries(m_work.Folders.size())
        , m_order(m_work.Folders.size()) {
        m_folders.reserve(m_work.Folders.size());
        for (const TFolderWork::TFolder &folder : m_work.Folders)
            m_folders.push_back(ToNativeName(m_store.FolderPath(folder.Folder)));
    }

    // The folders whose files are looked at (full paths as bytes), as the cache knows them.
    const std::vector<QByteArray> &Folders() const { return m_folders; }

    // Reads with the entries of each folder of Folders() that a preload read and decoded
    // during the scan, their tags set in tags under their numbers: the table takes their texts
    // first (a table of none yet as they are), and each worker gives its files their rows.
    void Run(std::vector<const TTagPreload::TFolder *> entries, TTagTable::TPart tags) {
        m_preloaded = std::move(entries);
        const TTagTable::TAdoption adoption = m_table.AdoptTexts(tags);
        m_adoption = &adoption;
        RunWorkers([&] {
            for (size_t at = 0; at < m_order.size(); ++at)
                m_order[at] = at;
            HandOn(m_order.size(), true);
        });
        m_adoption = nullptr;
        m_preloaded.clear();
    }

    // Reads with the entries read from the cache meanwhile (its connection is this thread's),
    // each folder's handed on as it comes.
    void Run(TTagCache &cache) {
        RunWorkers([&] {
            size_t ready = 0;
            cache.ReadFolders(m_folders, [&](size_t at, QByteArray entries) {
                m_entries[at] = std::move(entries);
                m_order[ready++] = at;
                // Waking the workers for each folder would cost more than the folder.
                if (ready % FoldersPerWakeUp == 0)
                    HandOn(ready, false);
                return !m_context.CancelRequested();
            });
            HandOn(ready, true);
        });
    }

    bool CacheFailed() const { return m_cacheFailed; }
    int FilesOpened() const { return m_opened; }
    int FromCache() const { return m_fromCache; }
    bool AllDone() const { return m_done.load() == m_total; }
    const std::vector<TFreshFile> &FreshFiles() const { return m_fresh; }

private:
    // The folders handed on to the workers at a time while the cache is read.
    static constexpr size_t FoldersPerWakeUp = 32;
    // The files found in the cache that a worker looks at before it tells its progress.
    static constexpr qint64 FilesPerProgress = 512;
    // Set in m_ready when no more folders will be handed on.
    static constexpr size_t LoadEnded = size_t(1) << (sizeof(size_t) * 8 - 1);

    // Reads on worker threads until every folder is done or the user cancels, while load hands
    // the folders' entries on (see HandOn).
    template <typename TLoad>
    void RunWorkers(TLoad load) {
        m_context.SetProgress(0, m_total);
        // The files are read a few kilobytes each: the threads mostly wait for the disk, and
        // one more than the cores keeps them busy while one waits.
        const int threads = std::clamp(QThread::idealThreadCount() + 1, 2, 8);
        m_parts.resize(static_cast<size_t>(threads));
        RunOnWorkerThreads(
            threads,
            [this](int i) {
                // Filled where no other worker writes: parts side by side would share the
                // processor's cache lines, and each file would wait for the others'.
                TWorkerPart part;
                Work(part);
                m_parts[static_cast<size_t>(i)] = std::move(part);
            },
            // The workers take the folders as this thread hands them on.
            [&] {
                try {
                    load();
                } catch (...) {
                    // The workers must not wait for folders that will not come.
                    HandOn(m_ready.load() & ~LoadEnded, true);
                    throw;
                }
            });
        // Merged here, one after the other: merged by the workers, each waited for the lock
        // while the one before merged.
        qsizetype adopted = 0;
        for (const TWorkerPart &part : m_parts)
            adopted += part.Adopted;
        m_table.CountAdopted(adopted);
        std::vector<TTagTable::TPart> tags;
        for (TWorkerPart &part : m_parts)
            tags.push_back(std::move(part.Tags));
        m_table.Merge(tags);
        for (TWorkerPart &part : m_parts) {
            m_fresh.insert(m_fresh.end(), part.Fresh.begin(), part.Fresh.end());
            m_opened += part.Opened;
            m_fromCache += part.Looked - part.Opened;
        }
        m_parts.clear();
        // The workers' last words may have come in another order than their counts.
        TellProgress(m_done.load());
    }

    // Hands the folders m_order[0] to m_order[ready - 1] on to the workers; last when no more
    // will come.
    void HandOn(size_t ready, bool last) {
        m_ready.store(last ? ready | LoadEnded : ready, std::memory_order_release);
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

    void TellProgress(qint64 done) {
        m_context.SetProgress(done, m_total);
        m_context.SetWords(QCoreApplication::translate("Tags", "Прочитано тегов: %1 из %2")
                               .arg(done)
                               .arg(m_total));
    }

    // What a worker found, merged into the table and the counts when all workers are done.
    struct TWorkerPart {
        TTagTable::TPart Tags;
        // The files found among the preload's entries, given their rows, and of those the
        // files that had not been read.
        qsizetype Preloaded = 0;
        qsizetype Adopted = 0;
        std::vector<TFreshFile> Fresh;
        int Opened = 0;
        int Looked = 0;
    };

    void Work(TWorkerPart &part) {
        // Files looked at since the progress was told last.
        qint64 untold = 0;
        const auto tell = [&] {
            const qint64 done = m_done.fetch_add(untold) + untold;
            untold = 0;
            TellProgress(done);
        };
        // Reused from folder to folder and file to file: a file found in the cache costs no
        // allocation but its title's.
        TFolderEntries cached;
        QByteArray nativeName;
        size_t at = 0;
        while (!m_context.CancelRequested() && NextFolder(at)) {
            const TFolderWork::TFolder &folder = m_work.Folders[at];
            const int openedBefore = part.Opened;
            // The entries stay where they are until the reading ends: freed here, they would
            // go back to the memory of the thread that read them, which all workers would
            // wait for in turn.
            const TTagPreload::TFolder *preloaded = nullptr;
            if (!m_preloaded.empty())
                preloaded = m_preloaded[at];
            else if (!cached.Read(m_entries[at]))
                m_cacheFailed = true;
            const QString &folderPath = m_store.FolderPath(folder.Folder);
            // Only for the files of a store that no scan filled.
            std::optional<TFolderStamps> stamps;
            const auto stampOnDisk = [&](const QByteArray &name) {
                if (!stamps)
                    stamps.emplace(folderPath);
                return stamps->Of(name);
            };
            qint64 looked = 0;
            size_t hint = 0;
            for (size_t place = folder.Begin; place < folder.End; ++place) {
                const TFileId file = m_work.Files[place];
                if (m_context.CancelRequested())
                    break;
                ++looked;
                const QStringView name = m_store.NameOf(file);
                if (!HasTagFormat(name)) {
                    part.Tags.Set(file, TTagRecord());
                    continue;
                }
                nativeName.resize(0);
                AppendNativeName(nativeName, name);
                // The scan read the stamp with the size: the file as it was listed.
                const std::optional<TFileStamp> scanned = ScannedStamp(m_store, file);
                std::optional<TFileStamp> stamp = scanned ? scanned : stampOnDisk(nativeName);
                if (stamp && !m_preloaded.empty()) {
                    const TTagPreload::TEntry *hit =
                        preloaded != nullptr ? FindByName(*preloaded, nativeName, hint) : nullptr;
                    if (hit != nullptr && hit->Stamp == *stamp) {
                        // Each file is one folder's, whose files are all this worker's.
                        ++part.Preloaded;
                        if (m_adoption->Set(file, hit->Tags))
                            ++part.Adopted;
                        continue;
                    }
                } else if (stamp) {
                    const TFolderEntries::TEntry *hit = cached.Find(nativeName, hint);
                    if (hit != nullptr && hit->Stamp == *stamp) {
                        part.Tags.Set(file, hit->Record);
                        continue;
                    }
                }
                ++part.Opened;
                std::optional<TTagRecord> read = ReadFileTags(m_store.PathOf(file));
                // A file that cannot be read may have gone since the scan (a disk taken
                // away): it is kept only when it is still there.
                if (!read && scanned)
                    stamp = stampOnDisk(nativeName);
                part.Tags.Set(file, read.value_or(TTagRecord()));
                if (stamp)
                    part.Fresh.push_back({file, *stamp});
            }
            // Told after each file opened, which takes its time; files found in the cache
            // take so little that telling them after each folder would cost more than they.
            untold += looked;
            if (part.Opened > openedBefore || untold >= FilesPerProgress)
                tell();
        }
        if (untold > 0)
            tell();
        part.Looked = static_cast<int>(part.Tags.FileCount() + part.Preloaded);
    }

    const TFileStore &m_store;
    TTagTable &m_table;
    TJobContext &m_context;
    const TFolderWork m_work;
    const qint64 m_total;
    std::vector<QByteArray> m_folders;
    std::atomic<bool> m_cacheFailed{false};

    // The cache's entries of each folder of m_work, and the folders in the order they were
    // handed on: m_order[0] to m_order[ready - 1] are written before ready is.
    std::vector<QByteArray> m_entries;
    std::vector<size_t> m_order;
    // Or those a preload decoded, with their tags.
    std::vector<const TTagPreload::TFolder *> m_preloaded;
    const TTagTable::TAdoption *m_adoption = nullptr;
    std::atomic<size_t> m_ready{0};
    std::atomic<size_t> m_next{0};

    std::atomic<qint64> m_done{0};
    std::vector<TWorkerPart> m_parts;
    std::vector<TFreshFile> m_fresh;
    int m_opened = 0;
    int m_fromCache = 0;
};

// Takes each record from the table by file id, so TFreshFile carries only the id and the stamp.
// The table must already hold the workers' results.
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
    // An empty list needs no tags, so even a null table will do.
    if (list.IsEmpty())
        return true;
    // File ids index the table, so a table with a different file count cannot belong to this
    // store.
    if (tags == nullptr || tags->FileCount() != list.Store()->FileCount())
        return false;
    // A fully read table answers without a walk over the list.
    if (tags->ReadCount() == tags->FileCount())
        return true;
    return std::all_of(list.Ids().begin(), list.Ids().end(),
                       [tags](TFileId file) { return tags->IsRead(file); });
}

QString TagReadOperationText() {
    return QCoreApplication::translate("Tags", "Чтение тегов");
}

TTagReadResult ReadListTags(const TFileList &list, const QString &cacheFile,
                            const std::shared_ptr<const TTagTable> &known, TJobContext &context,
                            const std::shared_ptr<TTagPreload> &preload) {
    TTagReadResult result;
    if (list.Store() == nullptr) {
        result.Tags = std::make_shared<const TTagTable>();
        return result;
    }
    const TFileStore &store = *list.Store();
    auto table = known != nullptr && known->FileCount() == store.FileCount()
                     ? std::make_shared<TTagTable>(*known)
                     : std::make_shared<TTagTable>(store.FileCount());

    TTagReading reading(list, *table, context);
    // The cache is opened only when the rows read during the scan cannot stand for it, or to
    // keep what was read from files.
    std::unique_ptr<TTagCache> cache;
    const auto openCache = [&] {
        cache = std::make_unique<TTagCache>(cacheFile);
        result.CacheRebuilt = result.CacheRebuilt || cache->WasSetAside();
    };
    std::vector<const TTagPreload::TFolder *> preloaded;
    TTagTable::TPart preloadedTags;
    bool setAside = false;
    if (preload != nullptr &&
        preload->Take(cacheFile, reading.Folders(), preloaded, preloadedTags, setAside)) {
        result.CacheRebuilt = setAside;
        reading.Run(std::move(preloaded), std::move(preloadedTags));
    } else {
        openCache();
        reading.Run(*cache);
    }
    if (preload != nullptr)
        preload->Release();

    if (reading.CacheFailed() || (cache != nullptr && cache->HasFailed())) {
        // A cache that fails once it is open is damaged in a way its header did not show: it is
        // made anew, with what this reading found.
        cache.reset();
        TTagCache::SetAside(cacheFile);
        openCache();
        result.CacheRebuilt = true;
    }
    if (!reading.FreshFiles().empty()) {
        if (cache == nullptr)
            openCache();
        cache->Store(EntriesOf(store, *table, reading.FreshFiles()));
    }
    cache.reset();
    result.Tags = std::move(table);
    result.Cancelled = !reading.AllDone();
    result.FilesOpened = reading.FilesOpened();
    result.FromCache = reading.FromCache();
    return result;
}

std::unique_ptr<TTagJob> MakeTagJob(TFileList list, const QString &cacheFile,
                                    std::shared_ptr<const TTagTable> known,
                                    std::shared_ptr<TTagPreload> preload) {
    return std::make_unique<TTagJob>([list = std::move(list), cacheFile, known = std::move(known),
                                      preload = std::move(preload)](TJobContext &context) {
        return ReadListTags(list, cacheFile, known, context, preload);
    });
}
