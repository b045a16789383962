// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The seed that the program's generator stood at steps calls before it came to after: its steps
// (a linear congruential sequence with an odd multiplier) taken back.
inline quint32 SeedBefore(quint32 after, int steps) {
    constexpr quint32 Multiplier = 134775813u;
    quint32 inverse = Multiplier; // Newton's steps double the bits that are right
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - Multiplier * inverse;
    quint32 seed = after;
    for (int i = 0; i < steps; ++i)
        seed = (seed - 1u) * inverse;
    return seed;
}
