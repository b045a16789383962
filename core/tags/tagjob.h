// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/job.h"
#include "core/lists/filelist.h"
#include "core/tags/tagtable.h"

#include <QString>

#include <memory>

class TTagPreload;

// What reading the tags of a list came to.
struct TTagReadResult {
    // The tags of the list's store: every file of the list has been looked at, unless the user
    // cancelled (then those looked at so far).
    std::shared_ptr<const TTagTable> Tags;
    bool Cancelled = false;
    int FilesOpened = 0;       // files whose tags came from the file itself
    int FromCache = 0;         // files whose tags the cache kept
    bool CacheRebuilt = false; // the cache file was damaged and has been made anew
};

// Reads the tags of the files of a list on several worker threads: from the cache when it holds
// a file with the same size and modification time (those the scan read with the size: a file
// changed since it was listed is read again at the next listing; for a store that no scan
// filled, those the file has now), otherwise from the file, and keeps what was
// read from files in the cache (also when the user cancels). Files whose tags known holds (a
// table of the same store) are taken from it. Files of no audio kind get an empty record without
// being opened. Progress in files; a cancel is looked for at every file. The cache's entries
// are taken from preload when it can give them for the list's folders (see TTagPreload),
// otherwise read from the cache.
TTagReadResult ReadListTags(const TFileList &list, const QString &cacheFile,
                            const std::shared_ptr<const TTagTable> &known, TJobContext &context,
                            const std::shared_ptr<TTagPreload> &preload = nullptr);

// Whether the tags of every file of the list have been read into tags (a table of its store).
bool HasTagsOf(const TTagTable *tags, const TFileList &list);

// The same as a job, for the window and the command line alike.
using TTagJob = TJobOf<TTagReadResult>;
std::unique_ptr<TTagJob> MakeTagJob(TFileList list, const QString &cacheFile,
                                    std::shared_ptr<const TTagTable> known = {},
                                    std::shared_ptr<TTagPreload> preload = {});

// The operation text of the tag job.
QString TagReadOperationText();
