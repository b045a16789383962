#include "lists/folderscan.h"

#include "lists/filetables.h"
#include "lists/formatmb.h"
#include "lists/nameorder.h"
#include "lists/stringgrid.h"
#include "lists/workingstate.h"
#include "platform/direnum.h"

#include <QDir>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
        m_folders.push_back({path, mark, TakesFiles(mark)});
        m_output.FolderEntered(path);
    }

    void EnterFolder(const TDirEntry &folder) override {
        const TFolder &parent = m_folders.back();
        // A folder has a mark of its own only below a folder that has one; otherwise it is
        // judged by the mark of its nearest ancestor, like its parent.
        const TFolderMarks::TFolder own =
            parent.OwnMark ? m_marks.Child(parent.OwnMark, folder.Name()) : nullptr;
        TFolder child{parent.Path + u'/' + folder.Name(), own,
                      own ? TakesFiles(own) : parent.TakeFiles};
        m_folders.push_back(std::move(child));
        m_output.FolderEntered(m_folders.back().Path);
    }

    void LeaveFolder() override { m_folders.pop_back(); }

    // Keeps the sub-folders and the files that are listed, each group in name order: only
    // what is listed costs a comparison by the locale.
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
        const auto byName = [this](const TDirEntry &a, const TDirEntry &b) {
            return m_order(a.Name(), b.Name());
        };
        std::sort(entries.begin(), entries.begin() + folders, byName);
        std::sort(entries.begin() + folders, entries.end(), byName);
    }

    void VisitFile(const TDirEntry &file) override {
        const qint64 size = file.Size();
        if (size < 0)
            return; // gone since the folder was read
        TScanRow row;
        row.Path = m_folders.back().Path + u'/' + file.Name();
        row.Megabytes = static_cast<double>(size) / 1000000.0;
        row.SizeText = SizeText(row.Megabytes);
        row.Bytes = size;
        m_output.Row(std::move(row));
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

    // Equal size texts share one text: a large list holds far fewer texts than rows.
    QString SizeText(double megabytes) {
        const QString text = FormatMB(megabytes);
        const auto known = m_sizeTexts.constFind(text);
        if (known != m_sizeTexts.cend())
            return *known;
        if (m_sizeTexts.size() < MaxSharedSizeTexts)
            m_sizeTexts.insert(text);
        return text;
    }
    static constexpr qsizetype MaxSharedSizeTexts = 100000;

    struct TFolder {
        QString Path;                  // without a trailing "/"
        TFolderMarks::TFolder OwnMark; // null when the folder has no mark of its own
        bool TakeFiles;                // decided once, before its first entry
    };

    TScanOutput &m_output;
    const TExtensionRules &m_rules;
    const TFolderMarks &m_marks;
    const TNameOrder m_order;
    std::vector<TFolder> m_folders;
    QSet<QString> m_sizeTexts;
};

// Puts the rows of a scan straight into the full list.
class TGridOutput final : public TScanOutput {
public:
    TGridOutput(TStringGrid &fileGrid, TWorkingState &state)
        : m_fileGrid(fileGrid)
        , m_state(state) {}

    void Row(TScanRow &&row) override { AppendScanRow(m_fileGrid, m_state, row); }

private:
    TStringGrid &m_fileGrid;
    TWorkingState &m_state;
};

void WalkFolder(const QString &path, TFolderMarks::TFolder folder, const TExtensionRules &rules,
                const TFolderMarks &marks, TScanOutput &output) {
    TScanVisitor visitor(output, rules, marks);
    visitor.Start(path, folder);
    // The folder path ends with "/", so that the root caption of "/" reads the top folder.
    WalkFolderTree(path + u'/', visitor);
}

} // namespace

void AppendScanRow(TStringGrid &fileGrid, TWorkingState &state, const TScanRow &row) {
    const int number = ++state.FileCount;
    fileGrid.SetRowCount(number + 1);
    fileGrid.SetCell(ColNumber, number, QString::number(number));
    fileGrid.SetCell(ColName, number, row.Path);
    fileGrid.SetCell(ColSize, number, row.SizeText);
    fileGrid.SetRowBytes(number, row.Bytes);
    state.FullListMB += row.Megabytes;
}

TFolderScan::TFolderScan(TStringGrid &fileGrid, TWorkingState &state, TExtensionRules rules,
                         const TFolderMarks &marks)
    : m_fileGrid(fileGrid)
    , m_state(state)
    , m_rules(std::move(rules))
    , m_marks(marks) {}

void TFolderScan::ScanFolder(const QString &path, TFolderMarks::TFolder folder) {
    // A batch: the views hear of the new rows once, at the end.
    const TStringGrid::TAppendBatch batch(m_fileGrid);
    TGridOutput output(m_fileGrid, m_state);
    WalkFolder(path, folder, m_rules, m_marks, output);
}

void WalkSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                      const TExtensionRules &rules, TScanOutput &output) {
    const QString rootCaption = RootCaption(sourceDir);
    WalkFolder(rootCaption, marks.Root(rootCaption), rules, marks, output);
}

void ScanSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                      const TExtensionRules &rules, TStringGrid &fileGrid, TWorkingState &state) {
    const QString rootCaption = RootCaption(sourceDir);
    TFolderScan(fileGrid, state, rules, marks).ScanFolder(rootCaption, marks.Root(rootCaption));
}

QString ScanOperationText() {
    return QStringLiteral("поиск файлов в исходной папке.");
}

namespace {

using TClock = std::chrono::steady_clock;

// How often the walk hands its rows over, and how often the filling thread reports.
constexpr auto HandOverEvery = std::chrono::milliseconds(20);
constexpr std::size_t HandOverRows = 4096;
constexpr auto StepEvery = std::chrono::milliseconds(30);
// The longest stretch of filling between two steps.
constexpr auto FillSlice = std::chrono::milliseconds(25);

// The rows and the news that the walk's thread hands to the filling thread.
class TBackgroundOutput final : public TScanOutput {
public:
    void Row(TScanRow &&row) override {
        m_pending.push_back(std::move(row));
        // The clock is read only now and then: it costs more than a row.
        if (m_pending.size() >= HandOverRows ||
            ((m_pending.size() & 63) == 0 && TClock::now() - m_lastHandOver >= HandOverEvery))
            HandOver();
    }

    void FolderEntered(const QString &path) override {
        const std::lock_guard lock(m_mutex);
        m_folder = path;
    }

    bool Stopped() const override { return m_stop.load(std::memory_order_relaxed); }

    // Walk's thread: hands over what is left and tells that the walk has ended.
    void Finish() {
        HandOver();
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
    }

    void Stop() { m_stop.store(true, std::memory_order_relaxed); }

    // Filling thread: waits a little for rows, then takes all there are. True when the walk
    // has ended and nothing more will come.
    bool Take(std::vector<TScanRow> &rows, QString &folder, std::chrono::milliseconds wait) {
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, wait, [this] { return m_done || !m_handedOver.empty(); });
        if (rows.empty())
            rows.swap(m_handedOver);
        else {
            std::move(m_handedOver.begin(), m_handedOver.end(), std::back_inserter(rows));
            m_handedOver.clear();
        }
        folder = m_folder;
        return m_done;
    }

private:
    void HandOver() {
        m_lastHandOver = TClock::now();
        if (m_pending.empty())
            return;
        {
            const std::lock_guard lock(m_mutex);
            if (m_handedOver.empty())
                m_handedOver.swap(m_pending);
            else
                std::move(m_pending.begin(), m_pending.end(), std::back_inserter(m_handedOver));
        }
        m_pending.clear();
        m_ready.notify_one();
    }

    // The walk's thread only.
    std::vector<TScanRow> m_pending;
    TClock::time_point m_lastHandOver = TClock::now();
    // Shared.
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<TScanRow> m_handedOver;
    QString m_folder;
    bool m_done = false;
    std::atomic<bool> m_stop{false};
};

QString ScanWords(int found, const QString &folder) {
    return QStringLiteral("Найдено файлов: %1\nПапка: %2")
        .arg(found)
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace

bool ScanSourceFolderInBackground(const QString &sourceDir, const TFolderMarks &marks,
                                  const TExtensionRules &rules, TStringGrid &fileGrid,
                                  TWorkingState &state, const TProgressFunction &progress,
                                  const TProgressWordsFunction &words) {
    const QString operationText = ScanOperationText();
    const QString start = ProgressStart();
    TBackgroundOutput output;
    const auto step = [&](const QString &folder) {
        if (words)
            words(ScanWords(state.FileCount, folder), true);
        return progress(start, operationText, 0, 0, 0);
    };
    if (!step(RootCaption(sourceDir)))
        return false;

    const TStringGrid::TAppendBatch batch(fileGrid);
    std::thread walk([&] {
        WalkSourceFolder(sourceDir, marks, rules, output);
        output.Finish();
    });
    // Whatever ends this function, the walk ends before what it reads goes away.
    const auto endWalk = qScopeGuard([&] {
        output.Stop();
        if (walk.joinable())
            walk.join();
    });
    bool cancelled = false;
    std::vector<TScanRow> rows;
    std::size_t next = 0;
    QString folder;
    auto lastStep = TClock::now();
    for (;;) {
        bool done = false;
        if (next == rows.size()) {
            rows.clear();
            next = 0;
            done = output.Take(rows, folder, std::chrono::milliseconds(10));
        }
        const auto sliceEnd = TClock::now() + FillSlice;
        while (next < rows.size()) {
            AppendScanRow(fileGrid, state, rows[next]);
            rows[next++] = TScanRow();
            if ((next & 255) == 0 && TClock::now() >= sliceEnd)
                break;
        }
        if (done && next == rows.size())
            break;
        if (TClock::now() - lastStep >= StepEvery) {
            if (!step(folder)) {
                cancelled = true;
                output.Stop();
                break;
            }
            lastStep = TClock::now();
        }
    }
    walk.join();
    if (cancelled)
        return false;
    progress(ProgressStop(), QString(), 0, 0, 0);
    return true;
}
