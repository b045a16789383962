// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/audioconvert.h"
#include "core/convert/convertoptions.h"
#include "core/convert/convertrule.h"
#include "core/platform/ioresult.h"

#include <QString>

// The converted files of earlier runs, so that no file is converted twice: each is kept under a
// name made from its source's path, size and modification time and the target, so that a
// changed source or another target makes a new one. The least recently used go first once the
// files together pass the limit. Several threads may convert into one cache at once, and so may
// several processes: a file is there whole or not at all.

// $XDG_CACHE_HOME/<application id>/converted (~/.cache when the variable is not set).
QString DefaultConvertCacheFolder();

// A source as a converted file of the cache.
struct TCachedConversion {
    // Converted: Path holds the converted file (made now or found); otherwise as a conversion's.
    TConvertResult::TOutcome Outcome = TConvertResult::Failed;
    QString Reason;
    QString Path;
    qint64 Bytes = 0;
    bool FromCache = false; // it was there before: nothing was converted
};

class TConvertCache {
public:
    explicit TConvertCache(QString folder, qint64 limitBytes = DefaultConvertCacheLimit);

    const QString &Folder() const { return m_folder; }
    qint64 LimitBytes() const { return m_limit; }

    // Makes the folder when it is missing, and removes the temporary files that a run killed
    // part-way left there.
    TResult<void> Open();

    // The converted file of the source, made when the cache does not hold it yet. A file found
    // counts as used now.
    TCachedConversion Convert(const QString &source, const TConvertTarget &target,
                              const TCancelCheck &cancelled = {});
    // The converted file of the source when the cache holds it (then it counts as used now);
    // empty otherwise.
    QString Find(const QString &source, const TConvertTarget &target);

    // Removes the least recently used files until the rest stay within the limit. Returns how
    // many went. A run calls it once it has copied what it converted.
    int Trim();
    // The bytes that the cache's files take together.
    qint64 TotalBytes() const;

private:
    // The cache's path for the source under the target; empty with the reason when the source
    // cannot be read.
    QString EntryPath(const QString &source, const TConvertTarget &target, QString &reason) const;

    QString m_folder;
    qint64 m_limit;
};
