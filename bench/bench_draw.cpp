// The random draw at the scale of a large collection: 100,000 files, a limit that takes them
// all. Measures the draw's own work apart from the event processing that the progress window
// does at every step, and then the whole click on "Создать список".
#include "bench/bench_writer.h"

#include "app/main.h"
#include "lists/formatmb.h"
#include "lists/randomlist.h"
#include "lists/stringgrid.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

namespace {

constexpr int Files = 100'000;

double Seconds(const QElapsedTimer &timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void FillFullList(TForm1 &form) {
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

} // namespace

int BenchDraw(const QStringList &arguments) {
    Q_UNUSED(arguments);
    QTextStream out(stdout);
    QTemporaryDir home; // the window reads and writes its "data.ini" here
    const QString previous = QDir::currentPath();
    QDir::setCurrent(home.path());
    {
        TForm1 form;
        form.show();
        FillFullList(form);
        form.findChild<QLineEdit *>(QStringLiteral("NeedSize"))->setText(QStringLiteral("1000000"));

        QElapsedTimer timer;
        timer.start();
        std::vector<qint32> permutation;
        ShuffleIndexes(permutation, Files - 1);
        const double shuffle = Seconds(timer);

        form.ClearCopyList();
        timer.start();
        ShuffleIndexes(permutation, Files - 1);
        DrawCopyList(form.FileGridModel(), form.CopyGridModel(), form.State(),
                     QStringLiteral("1000000"), permutation,
                     [](const QString &, const QString &, qint32, qint32, qint32) { return true; });
        const double work = Seconds(timer);

        auto *button = form.findChild<QAbstractButton *>(QStringLiteral("ButTrelik"));
        button->setEnabled(true);
        timer.start();
        button->click();
        const double click = Seconds(timer);

        out << "draw of " << Files << " files, " << form.CopyGridModel().RowCount() - 1
            << " drawn\n";
        out << "  shuffle alone:                          " << shuffle << " s\n";
        out << "  draw without event processing:          " << work
            << " s   (target: well under 1 s)\n";
        out << "  click on \"Создать список\", with the progress window: " << click << " s\n";
    }
    QDir::setCurrent(previous);
    return 0;
}
