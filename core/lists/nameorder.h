// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

// The order of names within one folder, as people expect it from a file manager: by the
// user's locale, letter case ignored, numbers compared by their value ("Track 2" before
// "Track 10"). Names that this order holds equal ("apple" and "Apple") keep a fixed order
// by their exact text, so that a folder lists the same on every disk.
class TNameOrder {
public:
    TNameOrder();

    // Puts the items from first to last in the order of their names; nameOf(item) gives an
    // item's name. Each name is turned into a sort key once, so that sorting many names costs
    // one key each and cheap comparisons of keys.
    template <typename Iterator, typename NameOf>
    void Sort(Iterator first, Iterator last, NameOf nameOf) const {
        const std::size_t count = static_cast<std::size_t>(last - first);
        if (count < 2)
            return;
        std::vector<QCollatorSortKey> keys;
        keys.reserve(count);
        for (Iterator item = first; item != last; ++item)
            keys.push_back(m_collator.sortKey(nameOf(*item)));
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int byKey = keys[a].compare(keys[b]);
            if (byKey != 0)
                return byKey < 0;
            return nameOf(first[a]) < nameOf(first[b]);
        });
        std::vector<typename std::iterator_traits<Iterator>::value_type> sorted;
        sorted.reserve(count);
        for (const std::size_t i : order)
            sorted.push_back(std::move(first[i]));
        std::move(sorted.begin(), sorted.end(), first);
    }

private:
    QCollator m_collator;
};
