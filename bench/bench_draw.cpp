// SPDX-License-Identifier: GPL-3.0-or-later
// "Создать список" at the scale of a large collection: 100,000 files and a limit that takes
// them all. The draw's own work is timed apart from the event processing that the progress
// window does at every step, and then the whole click.
#include "app/filelistmodel.h"
#include "app/main.h"
#include "bench/bench.h"
#include "core/lists/draworder.h"
#include "core/lists/filelist.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <vector>

namespace {

constexpr int Folders = 5'000;

// A full list as a scan makes it: folders of twelve songs, or the files spread over
// Folders folders when spread is on.
TFileList MakeFullList(int Files, bool spread) {
    auto store = std::make_shared<TFileStore>();
    store->Reserve(Files, qsizetype(Files) * 16);
    if (!spread) {
        for (int row = 1; row <= Files; ++row) {
            if (row == 1 || row % 12 == 0)
                store->AddFolder(QStringLiteral("/music/Исполнитель %1/Альбом").arg(row / 12));
            const qint64 bytes = 3'000'000 + (row % 97) * 50'000 + row % 1000;
            store->AddFile(static_cast<TFolderIndex>(store->FolderCount() - 1),
                           QStringLiteral("%1 - песня.mp3").arg(row % 12 + 1), bytes);
        }
    } else {
        for (int folder = 0; folder < Folders; ++folder)
            store->AddFolder(QStringLiteral("/music/Исполнитель %1").arg(folder));
        for (int row = 1; row <= Files; ++row) {
            const qint64 bytes = 3'000'000 + (row % 97) * 50'000 + row % 1000;
            store->AddFile(static_cast<TFolderIndex>(row % Folders),
                           QStringLiteral("%1 - песня.mp3").arg(row), bytes);
        }
    }
    return TFileList::AllOf(std::move(store));
}

int BenchDraw() {
    const int Files = BenchFiles(100'000);
    // Every file is below 8 MB: a limit of 10 MB a file takes them all.
    const QString Limit = QString::number(qint64(Files) * 10);
    // About half of the full list's megabytes (5.4 MB a file on average).
    const QString HalfLimit = QString::number(qint64(Files) * 27 / 10);
    TForm1 form;
    form.show();
    form.FileGridModel().SetList(MakeFullList(Files, false));
    form.findChild<QLineEdit *>(QStringLiteral("NeedSize"))->setText(Limit);

    std::vector<qint32> permutation;
    const double shuffle = BestSeconds(3, [&] { ShuffleIndexes(permutation, Files - 1); });

    const auto noProgress = [](const QString &, const QString &, qint32, qint32, qint32) {
        return true;
    };
    TFileList drawnList;
    const double work = BestSeconds(3, [&] {
        ShuffleIndexes(permutation, Files - 1);
        DrawCopyList(form.FileGridModel().List(), drawnList, Limit, permutation, noProgress);
    });

    // The options' orders over 100,000 files in 5,000 folders, beside the plain shuffle; and
    // the fresh picks with a history of five runs of 10,000 files each.
    const TFileList spread = MakeFullList(Files, true);
    TRunHistory history;
    for (int run = 0; run < 5; ++run) {
        QStringList paths;
        for (int row = 1 + run * 10'000; row <= std::min((run + 1) * 10'000, Files); ++row)
            paths << spread.Path(row - 1);
        history.push_back(paths);
    }
    std::vector<qint32> order;
    const double plainOrder =
        BestSeconds(3, [&] { order = BuildDrawOrder(spread, false, TRecentFiles()); });
    const double balancedOrder =
        BestSeconds(3, [&] { order = BuildDrawOrder(spread, true, TRecentFiles()); });
    TRecentFiles recent;
    const double freshOrder = BestSeconds(3, [&] {
        recent = RecentFiles(history, 5);
        order = BuildDrawOrder(spread, false, recent);
    });
    const double bothOrder = BestSeconds(3, [&] { order = BuildDrawOrder(spread, true, recent); });
    const double balancedDraw = BestSeconds(3, [&] {
        Randomize();
        DrawCopyList(spread, drawnList, Limit, BuildDrawOrder(spread, true, TRecentFiles()),
                     noProgress);
    });

    auto *button = form.findChild<QAbstractButton *>(QStringLiteral("ButTrelik"));
    button->setEnabled(true);
    TGapMeter gaps;
    double longestGap = 0;
    const double click = BestSeconds(3, [&] {
        gaps.Start();
        ClickAndWait(form, button);
        longestGap = std::max(longestGap, gaps.Stop());
    });

    const int drawn = form.CopyGridModel().FileCount();

    // With a limit that holds about half the files, the draw without fill ends at the first
    // file that does not fit; with fill it goes on until no file left would fit.
    const auto timeHalf = [&](bool fill, int &taken) {
        TDrawOptions options;
        options.Fill = fill;
        const double seconds = BestSeconds(3, [&] {
            // One order for both, so that the files taken compare.
            SetRandomSeed(20261216);
            ShuffleIndexesFromCurrentSeed(permutation, Files - 1);
            DrawCopyList(form.FileGridModel().List(), drawnList, HalfLimit, permutation, noProgress,
                         options);
        });
        taken = drawnList.Count();
        return seconds;
    };
    int takenOff = 0;
    int takenOn = 0;
    const double halfOff = timeHalf(false, takenOff);
    const double halfOn = timeHalf(true, takenOn);
    form.findChild<QCheckBox *>(QStringLiteral("CheckFill"))->setChecked(true);
    form.findChild<QLineEdit *>(QStringLiteral("NeedSize"))->setText(HalfLimit);
    const double clickFill = BestSeconds(3, [&] { ClickAndWait(form, button); });

    PrintFigure(QStringLiteral("files drawn"), QString::number(drawn));
    PrintFigure(QStringLiteral("shuffle"), QStringLiteral("%1 s").arg(shuffle, 0, 'f', 3));
    PrintFigure(QStringLiteral("draw without event processing"),
                QStringLiteral("%1 s (target: well under 1 s)").arg(work, 0, 'f', 3));
    PrintFigure(QStringLiteral("click, progress window included"),
                QStringLiteral("%1 s (target: at most %2)")
                    .arg(click, 0, 'f', 3)
                    .arg(Files > 100'000 ? 0.1 : 0.01, 0, 'f', 2));
    PrintFigure(QStringLiteral("longest event-loop gap"),
                QStringLiteral("%1 ms (target: at most 20)").arg(longestGap, 0, 'f', 0));
    PrintFigure(QStringLiteral("half limit, fill off: files, draw"),
                QStringLiteral("%1, %2 s").arg(takenOff).arg(halfOff, 0, 'f', 3));
    PrintFigure(
        QStringLiteral("half limit, fill on: files, draw"),
        QStringLiteral("%1, %2 s (target: well under 1 s)").arg(takenOn).arg(halfOn, 0, 'f', 3));
    PrintFigure(QStringLiteral("half limit, fill on: click, progress window included"),
                QStringLiteral("%1 s").arg(clickFill, 0, 'f', 3));
    PrintFigure(QStringLiteral("order, plain (5,000 folders)"),
                QStringLiteral("%1 s").arg(plainOrder, 0, 'f', 3));
    PrintFigure(
        QStringLiteral("order, balance"),
        QStringLiteral("%1 s (target: linear, well under 1 s)").arg(balancedOrder, 0, 'f', 3));
    PrintFigure(QStringLiteral("order, fresh (history of 5 x 10,000 files)"),
                QStringLiteral("%1 s").arg(freshOrder, 0, 'f', 3));
    PrintFigure(QStringLiteral("order, fresh and balance"),
                QStringLiteral("%1 s").arg(bothOrder, 0, 'f', 3));
    PrintFigure(QStringLiteral("draw with balance, without event processing"),
                QStringLiteral("%1 s (target: well under 1 s)").arg(balancedDraw, 0, 'f', 3));
    return drawn == Files ? 0 : 1;
}

} // namespace

VEDALIR_BENCH_SECTION("draw",
                      "\"Создать список\" over --files files (100,000): a limit that takes all, "
                      "half with fill off and on, and the orders of balance and fresh picks",
                      BenchDraw);
