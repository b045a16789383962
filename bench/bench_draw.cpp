// "Создать список" at the scale of a large collection: 100,000 files and a limit that takes
// them all. The draw's own work is timed apart from the event processing that the progress
// window does at every step, and then the whole click.
#include "app/main.h"
#include "bench/bench.h"
#include "lists/formatmb.h"
#include "lists/randomlist.h"
#include "lists/stringgrid.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <vector>

namespace {

void FillFullList(TForm1 &form, int Files) {
    TStringGrid &grid = form.FileGridModel();
    grid.SetRowCount(Files + 1);
    for (int row = 1; row <= Files; ++row) {
        grid.SetCell(0, row, QString::number(row));
        grid.SetCell(1, row,
                     QStringLiteral("/music/Исполнитель %1/Альбом/%2 - песня.mp3")
                         .arg(row / 12)
                         .arg(row % 12 + 1));
        grid.SetCell(2, row, FormatMB(3.0 + (row % 97) * 0.05));
    }
    form.State().FileCount = Files;
}

int BenchDraw() {
    const int Files = BenchFiles(100'000);
    // Every file is below 8 MB: a limit of 10 MB a file takes them all.
    const QString Limit = QString::number(qint64(Files) * 10);
    TForm1 form;
    form.show();
    FillFullList(form, Files);
    form.findChild<QLineEdit *>(QStringLiteral("NeedSize"))->setText(Limit);

    std::vector<qint32> permutation;
    const double shuffle = BestSeconds(3, [&] { ShuffleIndexes(permutation, Files - 1); });

    const auto noProgress = [](const QString &, const QString &, qint32, qint32, qint32) {
        return true;
    };
    const double work = BestSeconds(3, [&] {
        form.ClearCopyList();
        ShuffleIndexes(permutation, Files - 1);
        DrawCopyList(form.FileGridModel(), form.CopyGridModel(), form.State(), Limit, permutation,
                     noProgress);
    });

    auto *button = form.findChild<QAbstractButton *>(QStringLiteral("ButTrelik"));
    button->setEnabled(true);
    TGapMeter gaps;
    double longestGap = 0;
    const double click = BestSeconds(3, [&] {
        gaps.Start();
        button->click();
        longestGap = std::max(longestGap, gaps.Stop());
    });

    const int drawn = form.CopyGridModel().RowCount() - 1;
    PrintFigure(QStringLiteral("files drawn"), QString::number(drawn));
    PrintFigure(QStringLiteral("shuffle"), QStringLiteral("%1 s").arg(shuffle, 0, 'f', 3));
    PrintFigure(QStringLiteral("draw without event processing"),
                QStringLiteral("%1 s (target: well under 1 s)").arg(work, 0, 'f', 3));
    PrintFigure(QStringLiteral("click, progress window included"),
                QStringLiteral("%1 s (target: at most %2)")
                    .arg(click, 0, 'f', 3)
                    .arg(Files > 100'000 ? 0.5 : 0.1, 0, 'f', 1));
    PrintFigure(QStringLiteral("longest event-loop gap"),
                QStringLiteral("%1 ms (target: at most 100)").arg(longestGap, 0, 'f', 0));
    return drawn == Files ? 0 : 1;
}

} // namespace

VEDALIR_BENCH_SECTION("draw",
                      "\"Создать список\" over --files files (100,000), a limit that takes all",
                      BenchDraw);
