// SPDX-License-Identifier: GPL-3.0-or-later
// Expanding a folder with 5,000 sub-folders in the folder tree, each probed for a sub-folder
// of its own.
#include "app/main.h"
#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"
#include "bench/bench.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

constexpr int SubFolders = 5000;

int RunExpand() {
    QTemporaryDir temp;
    const QString big = temp.filePath(QStringLiteral("Music/All albums"));
    QDir dir;
    for (int folder = 1; folder <= SubFolders; ++folder) {
        // Every other one holds a sub-folder, so that half of the probes find one.
        const QString path = big + QStringLiteral("/Album %1").arg(folder) +
                             (folder % 2 == 0 ? QStringLiteral("/CD 1") : QString());
        if (!dir.mkpath(path)) {
            PrintFigure(QStringLiteral("building the tree"), QStringLiteral("FAILED"));
            return 1;
        }
    }

    auto form = std::make_unique<TForm1>();
    auto *tree = form->findChild<TSelectableTree *>(QStringLiteral("ST"));
    form->State().SourceDir = temp.filePath(QStringLiteral("Music"));
    int loaded = 0;
    int withButton = 0;
    double seconds = -1;
    for (int run = 0; run < 5; ++run) {
        form->BuildSourceTree(); // the big folder is loaded, not expanded
        TSelectableNode *node = tree->GetFirstNode()->GetFirstChild();
        const auto start = std::chrono::steady_clock::now();
        node->SetExpanded(true);
        const double once = SecondsSince(start);
        seconds = seconds < 0 ? once : std::min(seconds, once);
        loaded = node->Count();
        withButton = 0;
        for (int at = 0; at < node->Count(); ++at)
            withButton += node->Item(at)->HasChildren() ? 1 : 0;
    }
    PrintFigure(QStringLiteral("sub-folders loaded"),
                QStringLiteral("%1, %2 with an expand button").arg(loaded).arg(withButton));
    PrintFigure(QStringLiteral("expanding it, best of 5 (target well under 1 s)"),
                QStringLiteral("%1 s").arg(seconds, 0, 'f', 3));
    return loaded == SubFolders && withButton == SubFolders / 2 ? 0 : 1;
}

} // namespace

VEDALIR_BENCH_SECTION("expand", "expanding a folder of 5,000 sub-folders in the tree", RunExpand);
