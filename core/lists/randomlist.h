// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/lists/progress.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// The program's pseudo-random generator: a 32-bit linear congruential sequence.
quint32 RandomSeed();
void SetRandomSeed(quint32 seed);
// Takes a new seed from the clock's high-resolution counter.
void Randomize();
// An integer from 0 to range - 1, or 0 when range is 0 or less. Advances the seed.
qint32 RandomBelow(qint32 range);

// Fills indexes[0] .. indexes[highest] with the numbers 1 to highest + 1 in random order,
// after a new seed from the clock. Nothing but the reseeding happens when highest is below 0.
void ShuffleIndexes(std::vector<qint32> &indexes, qint32 highest);
// The same on the generator as it stands, without reseeding.
void ShuffleIndexesFromCurrentSeed(std::vector<qint32> &indexes, qint32 highest);

// What the files of a draw count as in place of their sizes: the size they will most likely take
// on the destination when that is not the size they have (a file converted on the way).
class TDrawBytes {
public:
    virtual ~TDrawBytes() = default;
    // The bytes the file counts as. May read the file: asked only of the files that the draw
    // looks at, one thread at a time.
    virtual qint64 BytesOf(TFileId file) const = 0;
    // At most what BytesOf gives, without reading the file: the fill asks it of every file, to
    // end as soon as no file left would fit, and passes over a file that does not fit by it.
    virtual qint64 LeastBytesOf(TFileId file) const = 0;
};

// How a draw counts and takes the files of its permutation.
struct TDrawOptions {
    // Pass over a file that does not fit and go on, taking every later file that still fits;
    // otherwise the first file that does not fit ends the draw.
    bool Fill = false;
    // The limit in bytes, in place of the limit text (the free space of the destination).
    std::optional<qint64> LimitBytes;
    // Each file counts as its size rounded up to a whole number of these (the space that it
    // takes on the destination); 1 counts the exact size.
    qint64 AllocationUnit = 1;
    // Room kept back from the limit, and room each file takes beside its data, in bytes: a fixed
    // part and a part for each UTF-16 unit of its name (its directory entry, its playlist line).
    qint64 ReservedBytes = 0;
    qint64 BytesPerFile = 0;
    qint64 BytesPerNameUnit = 0;
    // What each file counts as before the rounding and the room beside it; none: its size.
    std::shared_ptr<const TDrawBytes> Bytes;
};

// The room a draw has: the limit typed as limitText (or options.LimitBytes) in bytes, less the
// room kept back. Throws EConvertError when limitText is no number.
qint64 DrawRoomBytes(const QString &limitText, const TDrawOptions &options);
// What a file of the given size and name length takes of that room under the options: its size
// rounded up to the allocation units, and the room beside it (options.Bytes is not asked).
qint64 DrawChargeOf(qint64 bytes, qsizetype nameUnits, const TDrawOptions &options);

// The operation text of the draw in the progress protocol.
QString DrawOperationText();

// Fills the copy list anew from the full list, taking the full list's files in the order of
// permutation (row numbers from 1) while the running total stays within the limit typed as
// limitText (or options.LimitBytes). Sizes are counted in bytes. Without options.Fill the first
// file that goes beyond the limit ends the draw; with it the draw passes over such files and ends
// when no file left would fit. Returns false when the user cancelled (the files taken so far
// stay), true when the draw ran to its end. Throws EConvertError when limitText is no number.
bool DrawCopyList(const TFileList &fullList, TFileList &copyList, const QString &limitText,
                  const std::vector<qint32> &permutation, const TProgressFunction &progress,
                  const TDrawOptions &options = {});

// Appends to the copy list one file of the full list, drawn at random among those that it does
// not hold yet (paths compared ignoring case). Returns the path added, or nothing when no file is
// left to add (the copy list is then unchanged).
std::optional<QString> AddRandomFile(const TFileList &fullList, TFileList &copyList);
