// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/tags/selectionsettings.h"
#include "core/tags/tagtable.h"

#include <QString>
#include <QtGlobal>

// Whether a file whose tags have been read passes the filter; a file whose tags are not known
// passes only a filter that is not active.
bool PassesTagFilter(const TTagFilter &filter, const TTagTable *tags, TFileId file);

// The files of a list that pass, in list order (the same list when the filter is not active).
TFileList FilesPassingFilter(const TFileList &list, const TTagTable *tags,
                             const TTagFilter &filter);

// How many files of a list pass, and their bytes.
struct TFilterTotals {
    int Files = 0;
    qint64 Bytes = 0;
};
TFilterTotals CountPassingFiles(const TFileList &list, const TTagTable *tags,
                                const TTagFilter &filter);
