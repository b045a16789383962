/*
 * Sets up one collator at construction, consults it first in each comparison, and breaks ties by
 * plain QString order.
 */
#include "lists/nameorder.h"

TNameOrder::TNameOrder() {
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setIgnorePunctuation(false);
}

bool TNameOrder::operator()(const QString &a, const QString &b) const {
    const int order = m_collator.compare(a, b);
    if (order != 0)
        return order < 0;
    return a < b;
}
