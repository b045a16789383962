// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertrule.h"

#include <QString>
#include <QtGlobal>

// 5 GB.
constexpr qint64 DefaultConvertCacheLimit = qint64(5) * 1024 * 1024 * 1024;

// What a copy run converts, and where the converted files are kept.
struct TConvertOptions {
    TConvertRule Rule;
    QString CacheFolder; // empty: DefaultConvertCacheFolder()
    qint64 CacheLimit = DefaultConvertCacheLimit;
    int Workers = 0; // conversions at once; 0: one per core

    bool IsActive() const { return Rule.IsActive(); }
};
