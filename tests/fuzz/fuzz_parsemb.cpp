// SPDX-License-Identifier: GPL-3.0-or-later
// The size field's parser on any text: a number or the conversion error, nothing else.
#include "core/lists/formatmb.h"
#include "core/platform/errors.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        (void)ParseMB(text);
    } catch (const EConvertError &) {
    }
    return 0;
}
