// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertrule.h"

#include <QString>
#include <QtGlobal>

#include <memory>

struct TConvertRoom;

// 5 GB.
constexpr qint64 DefaultConvertCacheLimit = qint64(5) * 1024 * 1024 * 1024;

// What a copy run converts, and where the converted files are kept.
struct TConvertOptions {
    TConvertRule Rule;
    QString CacheFolder; // empty: DefaultConvertCacheFolder()
    qint64 CacheLimit = DefaultConvertCacheLimit;
    int Workers = 0; // conversions at once; 0: one per core
    // The room of the draw that made the list, which the copy keeps to with the converted
    // files' real sizes (and tops the list up from when the fill is on); none: no limit but the
    // device's free space.
    std::shared_ptr<const TConvertRoom> Room;

    bool IsActive() const { return Rule.IsActive(); }
};
