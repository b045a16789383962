#include "lists/randomlist.h"

#include "lists/filetables.h"
#include "lists/formatmb.h"
#include "lists/stringgrid.h"
#include "lists/workingstate.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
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

bool DrawCopyList(const TStringGrid &fileGrid, TStringGrid &copyGrid, TWorkingState &state,
                  const QString &limitText, const std::vector<qint32> &permutation,
                  const TProgressFunction &progress) {
    const QString operationText = QStringLiteral("формирование случайного списка.");
    const QString start = ProgressStart();
    double runningSum = 0.0;
    // The limit is read when the first row is looked at: with no file there is nothing to
    // check. The main window is disabled during the draw, so the text cannot change.
    bool limitRead = false;
    double limit = 0.0;
    qint32 gaugeMax = 0;

    // The views hear of the rows taken once, when the draw ends or is cancelled.
    const TStringGrid::TAppendBatch batch(copyGrid);
    const int count = static_cast<int>(permutation.size());
    for (int i = 1; i <= count; ++i) {
        if (!limitRead) {
            limit = ParseMB(limitText);
            gaugeMax = ToGaugeValue(std::nearbyint(limit)); // halves to the even neighbour
            limitRead = true;
        }
        if (!progress(start, operationText, 0, gaugeMax, ToGaugeValue(state.CopyListMB)))
            return false;
        const int row = permutation[static_cast<size_t>(i - 1)];
        const QString &sizeText = fileGrid.Cell(ColSize, row);
        const double size = ParseMB(sizeText);
        runningSum += size;
        // The first file that does not fit ends the draw; a total equal to the limit fits.
        if (limit < runningSum)
            break;
        copyGrid.SetRowCount(i + 1);
        copyGrid.SetCell(ColNumber, i, QString::number(i));
        copyGrid.SetCell(ColName, i, fileGrid.Cell(ColName, row));
        copyGrid.SetCell(ColSize, i, sizeText);
        copyGrid.SetRowBytes(i, fileGrid.RowBytes(row));
        state.CopyListMB += size;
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
