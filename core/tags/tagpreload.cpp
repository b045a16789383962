// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagpreload.h"

#include "core/lists/foldermarks.h"
#include "core/platform/pathcodec.h"
#include "core/platform/threadpriority.h"
#include "core/tags/tagcache.h"

#include <algorithm>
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
    const bool whole =
        cache.ReadRange(m_prefix, MaxPreloadRows, [this](QByteArray folder, QByteArray entries) {
            m_rows.insert(std::move(folder), std::move(entries));
            return !m_stop.load(std::memory_order_relaxed);
        });
    m_complete = whole && !cache.HasFailed();
}

bool TTagPreload::Take(const QString &cacheFile, const std::vector<QByteArray> &folders,
                       std::vector<QByteArray> &rows, bool &setAside) {
    Wait();
    const std::lock_guard lock(m_joining);
    if (std::exchange(m_taken, true) || !m_complete || cacheFile != m_cacheFile)
        return false;
    const bool below = std::all_of(folders.begin(), folders.end(), [this](const QByteArray &key) {
        return key.startsWith(m_prefix);
    });
    if (!below)
        return false;
    rows.clear();
    rows.reserve(folders.size());
    for (const QByteArray &folder : folders)
        rows.push_back(m_rows.take(folder));
    m_rows.clear();
    setAside = m_setAside;
    return true;
}
