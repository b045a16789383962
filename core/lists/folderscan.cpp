// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/folderscan.h"

#include "core/lists/formatmb.h"
#include "core/lists/nameorder.h"
#include "core/platform/direnum.h"
#include "core/platform/threadpriority.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

QStringView FileExtension(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || fileName.lastIndexOf(u'/') > dot)
        return {};
    return fileName.mid(dot);
}

bool IsExtensionAllowed(const QString &fileName, const TExtensionRules &rules) {
    const QStringView extension = FileExtension(fileName);
    for (const QString &row : rules.ListRows) {
        if (extension.compare(row, Qt::CaseInsensitive) == 0)
            return true;
    }
    return rules.AllowAll;
}

namespace {

// The walk's view of the folders on the way down.
class TScanVisitor final : public TFolderVisitor {
public:
    TScanVisitor(TScanOutput &output, const TExtensionRules &rules, const TFolderMarks &marks)
        : m_output(output)
        , m_rules(rules)
        , m_marks(marks) {}

    void Start(const QString &path, TFolderMarks::TFolder mark) {
        m_folders.push_back({path, mark, TakesFiles(mark), {}, {}});
        m_output.FolderEntered(path);
    }

    void EnterFolder(const TDirEntry &folder) override {
        const TFolder &parent = m_folders.back();
        // A folder has a mark of its own only below a folder that has one; otherwise it is
        // judged by the mark of its nearest ancestor, like its parent.
        const TFolderMarks::TFolder own =
            parent.OwnMark ? m_marks.Child(parent.OwnMark, folder.Name()) : nullptr;
        TFolder child{parent.Path + u'/' + folder.Name(),
                      own,
                      own ? TakesFiles(own) : parent.TakeFiles,
                      {},
                      {}};
        m_folders.push_back(std::move(child));
        m_output.FolderEntered(m_folders.back().Path);
    }

    void LeaveFolder() override {
        HandOnFiles(m_folders.back());
        m_folders.pop_back();
    }

    // Keeps the sub-folders and the files that are listed, each group in name order: only
    // what is listed is put in order.
    void OrderEntries(std::vector<TDirEntry> &entries) override {
        const bool takeFiles = m_folders.back().TakeFiles;
        std::size_t folders = 0;
        std::size_t kept = 0;
        for (std::size_t at = 0; at < entries.size(); ++at) {
            TDirEntry &entry = entries[at];
            if (!entry.IsDirectory() && !(takeFiles && IsListed(entry)))
                continue;
            if (kept != at)
                entries[kept] = std::move(entry);
            if (entries[kept].IsDirectory()) {
                if (folders != kept)
                    std::swap(entries[folders], entries[kept]);
                ++folders;
            }
            ++kept;
        }
        entries.resize(kept);
        const auto nameOf = [](const TDirEntry &entry) -> const QString & { return entry.Name(); };
        m_order.Sort(entries.begin(), entries.begin() + folders, nameOf);
        m_order.Sort(entries.begin() + folders, entries.end(), nameOf);
    }

    // A folder's files come after the trees of its sub-folders: they are handed on in batches,
    // sizes still unread, the last when the folder is left.
    void VisitFile(const TDirEntry &file) override {
        TFolder &folder = m_folders.back();
        folder.Files.Add(file);
        folder.Names.push_back(file.Name());
        if (folder.Names.size() >= FilesPerBatch)
            HandOnFiles(folder);
    }

    // The start folder's own files, after the walk.
    void Finish() {
        if (!m_folders.empty())
            HandOnFiles(m_folders.front());
    }

    bool Stopped() const override { return m_output.Stopped(); }

private:
    bool TakesFiles(TFolderMarks::TFolder mark) const {
        return mark != nullptr && !m_marks.IsLeftOut(mark);
    }

    bool IsListed(const TDirEntry &file) const {
        const quint32 attributes = file.Attributes();
        if (attributes == (FileAttribute::Hidden | FileAttribute::Archive) ||
            attributes == FileAttribute::Hidden)
            return false;
        return IsExtensionAllowed(file.Name(), m_rules);
    }

    struct TFolder {
        QString Path;                  // without a trailing "/"
        TFolderMarks::TFolder OwnMark; // null when the folder has no mark of its own
        bool TakeFiles;                // decided once, before its first entry
        std::vector<QString> Names;    // the files not handed on yet
        TFolderFiles Files;
    };

    void HandOnFiles(TFolder &folder) {
        if (folder.Names.empty())
            return;
        m_output.Files(folder.Path, std::move(folder.Names), std::move(folder.Files));
        folder.Names = {};
        folder.Files = TFolderFiles();
    }

    // Files are handed on in batches of at most this many, so that the sizes of one large
    // folder can be read on several threads.
    static constexpr std::size_t FilesPerBatch = 256;

    TScanOutput &m_output;
    const TExtensionRules &m_rules;
    const TFolderMarks &m_marks;
    const TNameOrder m_order;
    std::vector<TFolder> m_folders;
};

void WalkFolder(const QString &path, TFolderMarks::TFolder folder, const TExtensionRules &rules,
                const TFolderMarks &marks, TScanOutput &output) {
    TScanVisitor visitor(output, rules, marks);
    visitor.Start(path, folder);
    // The folder path ends with "/", so that the root caption of "/" reads the top folder.
    WalkFolderTree(path + u'/', visitor);
    visitor.Finish();
}

} // namespace

TScannedFolder ReadScannedFolder(const QString &folderPath, std::vector<QString> &&names,
                                 TFolderFiles &&files) {
    files.ReadSizes();
    TScannedFolder folder{folderPath, std::move(names), {}, {}};
    folder.Bytes.reserve(folder.Names.size());
    folder.ModifiedNs.reserve(folder.Names.size());
    std::size_t kept = 0;
    for (std::size_t at = 0; at < folder.Names.size(); ++at) {
        const qint64 size = files.Size(at);
        if (size < 0)
            continue; // gone since the folder was read
        if (kept != at)
            folder.Names[kept] = std::move(folder.Names[at]);
        folder.Bytes.push_back(size);
        folder.ModifiedNs.push_back(files.ModifiedNs(at));
        ++kept;
    }
    folder.Names.resize(kept);
    return folder;
}

void TScanOutput::Files(const QString &folderPath, std::vector<QString> &&names,
                        TFolderFiles &&files) {
    Found(ReadScannedFolder(folderPath, std::move(names), std::move(files)));
}

void TStoreFiller::Add(TScannedFolder &folder) {
    if (folder.Names.empty())
        return;
    // The parts of one large folder come one after the other.
    if (!m_any || folder.Path != m_lastPath) {
        m_lastFolder = m_store.AddFolder(folder.Path);
        m_lastPath = folder.Path;
        m_any = true;
    }
    for (std::size_t at = 0; at < folder.Names.size(); ++at)
        m_store.AddFile(m_lastFolder, folder.Names[at], folder.Bytes[at], folder.ModifiedNs[at]);
    folder = TScannedFolder();
}

void WalkSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                      const TExtensionRules &rules, TScanOutput &output) {
    const QString rootCaption = RootCaption(sourceDir);
    WalkFolder(rootCaption, marks.Root(rootCaption), rules, marks, output);
}

namespace {

// Puts what a walk finds straight into a store.
class TStoreOutput final : public TScanOutput {
public:
    explicit TStoreOutput(TFileStore &store)
        : m_filler(store) {}
    void Found(TScannedFolder &&folder) override { m_filler.Add(folder); }

private:
    TStoreFiller m_filler;
};

} // namespace

TFileList ScanSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                           const TExtensionRules &rules) {
    auto store = std::make_shared<TFileStore>();
    TStoreOutput output(*store);
    WalkSourceFolder(sourceDir, marks, rules, output);
    return TFileList::AllOf(std::move(store));
}

QString ScanOperationText() {
    return QCoreApplication::translate("FileLists", "поиск файлов в исходной папке.");
}

namespace {

using TClock = std::chrono::steady_clock;

// How often the filling thread reports, and the longest stretch of filling between two steps.
constexpr auto StepEvery = std::chrono::milliseconds(30);
constexpr auto FillSlice = std::chrono::milliseconds(25);
// The walk hands its files on in batches of at least this many files, or this many folders
// (each keeps its folder open until its sizes are read); and it waits while the batches handed
// on and not taken by a reader yet hold this many folders. Handing on in batches keeps the
// threads from waking each other for every folder.
constexpr std::size_t FilesPerHandOver = 256;
constexpr std::size_t FoldersPerHandOver = 32;
constexpr std::size_t MaxUnreadFolders = 256;

// The files a scan makes room for before it starts, two million, with a name of 64 characters on
// average each.
constexpr qsizetype ReservedScanFiles = qsizetype(1) << 21;
constexpr qsizetype ReservedNameUnits = ReservedScanFiles * 64;

// The threads that read the sizes: most of a scan's time goes to the file system's answers
// about each file, and several can be asked at once. Twice as many as the cores: a reader
// spends much of its time in the kernel, and on a disk that is not in the cache it waits for
// the disk, which then has several reads to serve at once.
int SizeReaderCount() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(2 * cores, 4, 8);
}

// The walk's thread hands on the files folder by folder, in list order; reader threads read
// their sizes, several batches at once; the filling thread takes the files in list order.
class TBackgroundOutput final : public TScanOutput {
public:
    explicit TBackgroundOutput(int readers) {
        for (int i = 0; i < readers; ++i)
            m_readers.emplace_back([this] {
                YieldToInteractiveThreads();
                ReadBatches();
            });
    }

    ~TBackgroundOutput() override {
        Stop();
        for (std::thread &reader : m_readers)
            reader.join();
    }

    TBackgroundOutput(const TBackgroundOutput &) = delete;
    TBackgroundOutput &operator=(const TBackgroundOutput &) = delete;

    void Files(const QString &folderPath, std::vector<QString> &&names,
               TFolderFiles &&files) override {
        m_pendingFiles += names.size();
        m_pending.Folders.push_back({folderPath, std::move(names), std::move(files)});
        if (m_pendingFiles >= FilesPerHandOver || m_pending.Folders.size() >= FoldersPerHandOver)
            HandOver();
    }

    void Found(TScannedFolder &&) override {} // files come in batches only

    void FolderEntered(const QString &path) override {
        const std::lock_guard lock(m_mutex);
        m_folder = path;
    }

    bool Stopped() const override { return m_stop.load(std::memory_order_relaxed); }

    // Walk's thread: hands on what is left; no more batches will come.
    void Finish() {
        HandOver();
        const std::lock_guard lock(m_mutex);
        m_walkDone = true;
        m_work.notify_all();
        m_ready.notify_all();
    }

    void Stop() {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_work.notify_all();
        m_space.notify_all();
        m_ready.notify_all();
    }

    // Filling thread: waits a little for files, then takes the files of every batch that is
    // ready at the front, in list order. True when the walk has ended and every file is taken.
    bool Take(std::vector<TScannedFolder> &folders, QString &folder,
              std::chrono::milliseconds wait) {
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, wait, [this] {
            return m_stop || (!m_batches.empty() && m_batches.front().Ready) ||
                   (m_walkDone && m_batches.empty());
        });
        while (!m_batches.empty() && m_batches.front().Ready) {
            for (TScannedFolder &found : m_batches.front().Found)
                folders.push_back(std::move(found));
            m_batches.pop_front();
            --m_unread;
        }
        folder = m_folder;
        return m_walkDone && m_batches.empty();
    }

private:
    struct TFolderBatch {
        QString FolderPath;
        std::vector<QString> Names;
        TFolderFiles Files;
    };
    struct TBatch {
        std::vector<TFolderBatch> Folders;
        std::vector<TScannedFolder> Found;
        bool Ready = false;
    };

    // Walk's thread: puts the files kept so far in line for the readers.
    void HandOver() {
        if (m_pending.Folders.empty())
            return;
        TBatch batch = std::exchange(m_pending, TBatch());
        m_pendingFiles = 0;
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_stop || m_unreadFolders < MaxUnreadFolders; });
        if (m_stop)
            return;
        m_unreadFolders += batch.Folders.size();
        m_batches.push_back(std::move(batch));
        m_work.notify_one();
    }

    // A reader thread: takes the next batch in list order that nobody reads yet.
    void ReadBatches() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock,
                        [this] { return m_stop || m_unread < m_batches.size() || m_walkDone; });
            if (m_stop || m_unread == m_batches.size())
                return; // stopped, or the walk has ended and every batch is taken
            // A batch stays in place until it is ready and taken: the reference holds.
            TBatch &batch = m_batches[m_unread++];
            m_unreadFolders -= batch.Folders.size();
            m_space.notify_one();
            lock.unlock();
            batch.Found.reserve(batch.Folders.size());
            for (TFolderBatch &folder : batch.Folders)
                batch.Found.push_back(ReadScannedFolder(folder.FolderPath, std::move(folder.Names),
                                                        std::move(folder.Files)));
            std::vector<TFolderBatch>().swap(batch.Folders);
            lock.lock();
            batch.Ready = true;
            // While the walk goes on, the filling thread looks for files by itself every few
            // milliseconds; at the end it is told at once.
            if (m_walkDone && &batch == &m_batches.front())
                m_ready.notify_one();
        }
    }

    // The walk's thread only.
    TBatch m_pending;
    std::size_t m_pendingFiles = 0;
    // Shared.
    std::mutex m_mutex;
    std::condition_variable m_work;  // readers: a batch to read, or the end
    std::condition_variable m_space; // the walk: room for another batch
    std::condition_variable m_ready; // the filling thread: rows at the front, or the end
    std::deque<TBatch> m_batches;    // handed on and not taken yet, in list order
    std::size_t m_unread = 0;        // the first batch in m_batches that no reader has taken
    std::size_t m_unreadFolders = 0; // the folders of the batches from m_unread on
    bool m_walkDone = false;
    std::atomic<bool> m_stop{false};
    QString m_folder;
    std::vector<std::thread> m_readers;
};

QString ScanWords(int found, const QString &folder) {
    return QCoreApplication::translate("FileLists", "Найдено файлов: %1\nПапка: %2")
        .arg(found)
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace

std::optional<TFileList> ScanSourceFolderInBackground(const QString &sourceDir,
                                                      const TFolderMarks &marks,
                                                      const TExtensionRules &rules,
                                                      const TProgressFunction &progress,
                                                      const TProgressWordsFunction &words) {
    const QString operationText = ScanOperationText();
    const QString start = ProgressStart();
    auto store = std::make_shared<TFileStore>();
    TBackgroundOutput output(SizeReaderCount());
    const auto step = [&](const QString &folder) {
        if (words)
            words(ScanWords(static_cast<int>(store->FileCount()), folder), true);
        return progress(start, operationText, 0, 0, 0);
    };
    if (!step(RootCaption(sourceDir)))
        return std::nullopt;

    // Room for a very large collection, taken as address space only: memory comes as the
    // files fill it. Growing the store instead would stop this thread to move every file
    // listed so far, for a long moment at a million files.
    store->Reserve(ReservedScanFiles, ReservedNameUnits);
    TStoreFiller filler(*store);
    std::thread walk([&] {
        YieldToInteractiveThreads();
        WalkSourceFolder(sourceDir, marks, rules, output);
        output.Finish();
    });
    // Whatever ends this function, the walk ends before what it reads goes away.
    const auto endWalk = qScopeGuard([&] {
        output.Stop();
        if (walk.joinable())
            walk.join();
    });
    // The folders taken from the readers and not in the store yet: folders[next] on.
    std::vector<TScannedFolder> folders;
    std::size_t next = 0;
    bool walkDone = false;
    QString folder;
    auto lastStep = TClock::now();
    for (;;) {
        if (next == folders.size()) {
            folders.clear();
            next = 0;
            if (walkDone)
                break;
            walkDone = output.Take(folders, folder, std::chrono::milliseconds(10));
        }
        const auto sliceEnd = TClock::now() + FillSlice;
        while (next < folders.size()) {
            filler.Add(folders[next++]);
            if (TClock::now() >= sliceEnd)
                break;
        }
        if (TClock::now() - lastStep >= StepEvery) {
            if (!step(folder)) {
                output.Stop();
                return std::nullopt;
            }
            lastStep = TClock::now();
        }
    }
    walk.join();
    progress(ProgressStop(), QString(), 0, 0, 0);
    return TFileList::AllOf(std::move(store));
}
