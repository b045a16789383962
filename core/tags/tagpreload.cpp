// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagpreload.h"

#include "core/lists/foldermarks.h"
#include "core/platform/pathcodec.h"
#include "core/platform/threadpriority.h"
#include "core/tags/tagcache.h"

#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The rows read at most: the folders of a collection of some millions of files. A range that
// holds more is read as the tag job reads it without rows read before.
constexpr qint64 MaxPreloadRows = 200'000;

} // namespace

TTagPreload::TTagPreload(const QString &cacheFile, const QString &sourceDir)
    : m_cacheFile(cacheFile)
    , m_prefix(ToNativeName(RootCaption(sourceDir))) {
    m_thread = std::thread([this] { Read(); });
}

TTagPreload::~TTagPreload() {
    m_stop.store(true);
    Wait();
}

void TTagPreload::Wait() {
    const std::lock_guard lock(m_joining);
    if (m_thread.joinable())
        m_thread.join();
}

void TTagPreload::Read() {
    YieldToInteractiveThreads();
    // The connection is this thread's: it is made and closed here.
    TTagCache cache(m_cacheFile);
    m_setAside = cache.WasSetAside();
    TFolderEntries read;
    TFileId next = 0;
    bool decoded = true;
    const bool whole =
        cache.ReadRange(m_prefix, MaxPreloadRows, [&](QByteArray folder, QByteArray entries) {
            if (!read.Read(entries)) {
                decoded = false;
                return false;
            }
            // Only the names are kept of the row, back to back: its texts are in m_tags now.
            qsizetype bytes = 0;
            for (const TFolderEntries::TEntry &entry : read.All())
                bytes += entry.Name.size();
            QByteArray &names = m_names.emplace_back();
            names.reserve(bytes);
            TFolder &kept = m_folders[std::move(folder)];
            kept.reserve(read.All().size());
            for (const TFolderEntries::TEntry &entry : read.All()) {
                m_tags.Set(next, entry.Record);
                const qsizetype at = names.size();
                names.append(entry.Name);
                // The room was reserved: the names stay where they are.
                kept.push_back({QByteArrayView(names.constData() + at, entry.Name.size()),
                                entry.Stamp, next++});
            }
            return !m_stop.load(std::memory_order_relaxed);
        });
    m_complete = whole && decoded && !cache.HasFailed();
}

void TTagPreload::Release() {
    Wait();
    const std::lock_guard lock(m_joining);
    if (m_names.empty() && m_folders.isEmpty() && m_tags.FileCount() == 0)
        return;
    struct TKept {
        std::vector<QByteArray> Names;
        QHash<QByteArray, TFolder> Folders;
        TTagTable::TPart Tags;
    };
    auto kept = std::make_shared<TKept>(
        TKept{std::exchange(m_names, {}), std::exchange(m_folders, {}), std::exchange(m_tags, {})});
    QThreadPool::globalInstance()->start([kept]() mutable { kept.reset(); });
}

bool TTagPreload::Take(const QString &cacheFile, const std::vector<QByteArray> &folders,
                       std::vector<const TFolder *> &entries, TTagTable::TPart &tags,
                       bool &setAside) {
    Wait();
    const std::lock_guard lock(m_joining);
    if (std::exchange(m_taken, true) || !m_complete || cacheFile != m_cacheFile)
        return false;
    const bool below = std::all_of(folders.begin(), folders.end(), [this](const QByteArray &key) {
        return key.startsWith(m_prefix);
    });
    if (!below)
        return false;
    entries.clear();
    entries.reserve(folders.size());
    for (const QByteArray &folder : folders) {
        const auto found = m_folders.constFind(folder);
        entries.push_back(found == m_folders.cend() ? nullptr : &*found);
    }
    tags = std::move(m_tags);
    setAside = m_setAside;
    return true;
}
