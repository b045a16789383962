// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/randomlist.h"

#include "core/lists/filetables.h"
#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "core/lists/workingstate.h"

#include <QLocale>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

quint32 Seed = 0;

// A whole number of megabytes for the progress bar, held within its 32-bit range.
qint32 ToGaugeValue(double value) {
    constexpr double Highest = std::numeric_limits<qint32>::max();
    if (!(value > 0.0))
        return 0;
    return value >= Highest ? std::numeric_limits<qint32>::max() : static_cast<qint32>(value);
}

} // namespace

quint32 RandomSeed() {
    return Seed;
}

void SetRandomSeed(quint32 seed) {
    Seed = seed;
}

void Randomize() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    Seed = static_cast<quint32>(static_cast<quint64>(ticks));
}

qint32 RandomBelow(qint32 range) {
    Seed = Seed * 134775813u + 1u;
    if (range <= 0)
        return 0;
    return static_cast<qint32>((static_cast<quint64>(range) * Seed) >> 32);
}

void ShuffleIndexesFromCurrentSeed(std::vector<qint32> &indexes, qint32 highest) {
    if (highest < 0)
        return;
    indexes.resize(static_cast<size_t>(highest) + 1);
    for (qint32 i = 0; i <= highest; ++i)
        indexes[static_cast<size_t>(i)] = i + 1;
    // One uniform Fisher-Yates pass: every order is equally likely.
    for (qint32 j = highest; j >= 1; --j) {
        const qint32 k = RandomBelow(j + 1);
        std::swap(indexes[static_cast<size_t>(k)], indexes[static_cast<size_t>(j)]);
    }
}

void ShuffleIndexes(std::vector<qint32> &indexes, qint32 highest) {
    Randomize();
    ShuffleIndexesFromCurrentSeed(indexes, highest);
}

namespace {

qint64 SaturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 SaturatingSubtract(qint64 a, qint64 b) {
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Whether a text is the decimal digits of a positive number, as QString::number writes it.
bool ReadsNumber(const QString &text, int number) {
    char16_t digits[12];
    qsizetype first = std::size(digits);
    do {
        digits[--first] = static_cast<char16_t>(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    return QStringView(digits + first, std::ssize(digits) - first) == text;
}

// What one row of the full list takes of the limit, in bytes.
class TRowCharge {
public:
    TRowCharge(const TStringGrid &grid, const TDrawOptions &options)
        : m_grid(grid)
        , m_options(options) {}

    qint64 operator()(int row) const {
        qint64 bytes = m_grid.RowBytes(row);
        if (bytes < 0)
            bytes = MBTextToBytes(m_grid.Cell(ColSize, row));
        const qint64 unit = m_options.AllocationUnit;
        if (unit > 1 && bytes > 0) {
            const qint64 rest = bytes % unit;
            if (rest != 0)
                bytes = SaturatingAdd(bytes, unit - rest);
        }
        qint64 beside = m_options.BytesPerFile;
        if (m_options.BytesPerNameUnit != 0) {
            const QString &path = m_grid.Cell(ColName, row);
            const qsizetype nameLength = path.size() - (path.lastIndexOf(u'/') + 1);
            beside += m_options.BytesPerNameUnit * nameLength;
        }
        return SaturatingAdd(bytes, beside);
    }

private:
    const TStringGrid &m_grid;
    const TDrawOptions &m_options;
};

} // namespace

bool DrawCopyList(const TStringGrid &fileGrid, TStringGrid &copyGrid, TWorkingState &state,
                  const QString &limitText, const std::vector<qint32> &permutation,
                  const TProgressFunction &progress, const TDrawOptions &options) {
    const QString operationText = QStringLiteral("формирование случайного списка.");
    const QString start = ProgressStart();
    // The main window is disabled during the draw, so neither the limit text nor the locale
    // can change meanwhile.
    const QString decimalPoint = QLocale().decimalPoint();
    const TRowCharge charge(fileGrid, options);
    // The limit is read when the first row is looked at: with no file there is nothing to
    // check.
    bool limitRead = false;
    // The room left: the limit in bytes less what the rows taken so far take. The limit L MB
    // is L × 1,000,000 bytes; a fraction of a byte cannot hold a byte, so it is rounded down.
    qint64 room = 0;
    qint32 gaugeMax = 0;
    // While filling, leastAhead[i] is the smallest charge of the rows from position i on, so
    // that the draw ends as soon as no row left would fit.
    std::vector<qint64> leastAhead;

    // The views hear of the rows taken once, when the draw ends or is cancelled.
    const TStringGrid::TAppendBatch batch(copyGrid);
    const int count = static_cast<int>(permutation.size());
    // The rows come in random order, each most likely far from the last in memory: their
    // cells are fetched this many rows ahead, and then the texts that the cells point to.
    constexpr int CellsAhead = 16;
    constexpr int TextsAhead = 8;
    const auto prefetch = [&](int position) {
        if (position + CellsAhead < count) {
            const int row = permutation[static_cast<size_t>(position + CellsAhead)];
            fileGrid.PrefetchCells(row);
            fileGrid.PrefetchRowBytes(row);
        }
        if (position + TextsAhead < count) {
            const int row = permutation[static_cast<size_t>(position + TextsAhead)];
            fileGrid.PrefetchText(ColName, row);
            fileGrid.PrefetchText(ColSize, row);
        }
    };
    int taken = 0;
    for (int i = 1; i <= count; ++i) {
        if (!limitRead) {
            if (options.LimitBytes) {
                room = *options.LimitBytes;
                gaugeMax = ToGaugeValue(std::nearbyint(static_cast<double>(room) / 1e6));
            } else {
                const double limit = ParseMB(limitText);
                gaugeMax = ToGaugeValue(std::nearbyint(limit)); // halves to the even neighbour
                room = MBTextToBytes(limitText);
            }
            room = SaturatingSubtract(room, options.ReservedBytes);
            limitRead = true;
            if (options.Fill) {
                leastAhead.resize(static_cast<size_t>(count) + 1,
                                  std::numeric_limits<qint64>::max());
                // The same fetching ahead, from the end down.
                for (int k = count; k-- > 0;) {
                    if (k >= CellsAhead)
                        fileGrid.PrefetchRowBytes(permutation[static_cast<size_t>(k - CellsAhead)]);
                    if (options.BytesPerNameUnit != 0) {
                        if (k >= CellsAhead)
                            fileGrid.PrefetchCells(
                                permutation[static_cast<size_t>(k - CellsAhead)]);
                        if (k >= TextsAhead)
                            fileGrid.PrefetchText(ColName,
                                                  permutation[static_cast<size_t>(k - TextsAhead)]);
                    }
                    const size_t at = static_cast<size_t>(k);
                    leastAhead[at] = std::min(leastAhead[at + 1], charge(permutation[at]));
                }
            }
            // Room for every row that may be taken, so that the copy list never moves its
            // cells while it grows.
            copyGrid.ReserveRows(count + 1);
        }
        if (options.Fill && room < leastAhead[static_cast<size_t>(i - 1)])
            break; // nothing left would fit
        if (!progress(start, operationText, 0, gaugeMax, ToGaugeValue(state.CopyListMB)))
            return false;
        prefetch(i - 1);
        const int row = permutation[static_cast<size_t>(i - 1)];
        const qint64 bytes = charge(row);
        // A file that fills the room exactly still fits.
        if (bytes > room) {
            if (options.Fill)
                continue; // passed over: a later, smaller file may still fit
            break;        // the first file that does not fit ends the draw
        }
        room = SaturatingSubtract(room, bytes);
        ++taken;
        const QString &sizeText = fileGrid.Cell(ColSize, row);
        copyGrid.SetRowCount(taken + 1);
        // The full list is numbered from 1 as well: its text of the same number is shared
        // rather than written again.
        const QString &numberText = fileGrid.Cell(ColNumber, taken);
        if (ReadsNumber(numberText, taken))
            copyGrid.SetCell(ColNumber, taken, numberText);
        else
            copyGrid.SetCell(ColNumber, taken, QString::number(taken));
        copyGrid.SetCell(ColName, taken, fileGrid.Cell(ColName, row));
        copyGrid.SetCell(ColSize, taken, sizeText);
        copyGrid.SetRowBytes(taken, fileGrid.RowBytes(row));
        state.CopyListMB += ParseMB(sizeText, decimalPoint);
    }
    progress(ProgressStop(), QString(), 0, 0, 0);
    return true;
}

std::optional<QString> AddRandomFile(const TStringGrid &fileGrid, TStringGrid &copyGrid,
                                     TWorkingState &state) {
    if (copyGrid.RowCount() == fileGrid.RowCount())
        return std::nullopt;

    QSet<QString> listed;
    listed.reserve(copyGrid.RowCount());
    for (int row = 1; row < copyGrid.RowCount(); ++row)
        listed.insert(copyGrid.Cell(ColName, row).toCaseFolded());

    // Drawing among the files not listed yet gives each of them the same chance as drawing
    // among all files until one is not listed, and it ends even when none is left.
    std::vector<int> candidates;
    const int lastRow = std::min(state.FileCount, fileGrid.RowCount() - 1);
    for (int row = 1; row <= lastRow; ++row) {
        if (!IsPlaceholderRow(fileGrid, row) &&
            !listed.contains(fileGrid.Cell(ColName, row).toCaseFolded()))
            candidates.push_back(row);
    }
    if (candidates.empty())
        return std::nullopt;
    Randomize();
    const int source =
        candidates[static_cast<size_t>(RandomBelow(static_cast<qint32>(candidates.size())))];

    const int row = copyGrid.RowCount();
    copyGrid.SetRowCount(row + 1);
    copyGrid.SetCell(ColNumber, row, QString::number(row));
    copyGrid.SetCell(ColName, row, fileGrid.Cell(ColName, source));
    copyGrid.SetCell(ColSize, row, fileGrid.Cell(ColSize, source));
    copyGrid.SetRowBytes(row, fileGrid.RowBytes(source));
    RenumberRows(copyGrid);
    state.CopyListMB += ParseMB(copyGrid.Cell(ColSize, row));
    return copyGrid.Cell(ColName, row);
}
