// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/nameorder.h"

// Sets up the collator whose sort keys Sort compares before exact text.
TNameOrder::TNameOrder() {
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setIgnorePunctuation(false);
}
