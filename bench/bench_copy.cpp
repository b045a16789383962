// Copying the copy list at the scale of a player's card: 200 files of 5 MB into a folder on
// the same disk, "Готово" included (so the final flush of the file system too), beside `cp`
// of the same files followed by `sync`.
#include "bench/bench_writer.h"

#include "app/dialogs.h"
#include "app/main.h"
#include "lists/formatmb.h"
#include "lists/stringgrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {

constexpr int Files = 200;
constexpr int FileSize = 5'000'000;
constexpr int Rounds = 4;

// Dialogs that keep the messages and answer nothing.
class TBenchDialogs final : public TDialogs {
public:
    QStringList Messages;
    void ShowMessage(QWidget *, const QString &text) override { Messages << text; }
    void ShowError(QWidget *, const QString &text) override { Messages << text; }
    bool Confirm(QWidget *, const QString &) override { return false; }
    QString BrowseForFolder(QWidget *, const QString &, const QString &) override { return {}; }
    bool ExecuteOpen(QWidget *, TFileDialogState &) override { return false; }
    bool ExecuteSave(QWidget *, TFileDialogState &) override { return false; }
};

double Seconds(const QElapsedTimer &timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void Sync() {
    QProcess::execute(QStringLiteral("sync"), {});
}

double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int BenchCopy(const QStringList &arguments) {
    QTextStream out(stdout);
    // The folder for the files: the first argument, or the system's temporary folder.
    const QString base = arguments.value(0, QDir::tempPath());
    QTemporaryDir work(base + QStringLiteral("/vedalir-bench-XXXXXX"));
    if (!work.isValid()) {
        out << "cannot make a folder in " << base << "\n";
        return 1;
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());

    QDir(work.path()).mkpath(QStringLiteral("src"));
    QStringList sources;
    QByteArray data(FileSize, Qt::Uninitialized);
    for (int i = 1; i <= Files; ++i) {
        QRandomGenerator(static_cast<quint32>(i))
            .fillRange(reinterpret_cast<quint32 *>(data.data()), FileSize / 4);
        sources << work.filePath(QStringLiteral("src/Песня %1.mp3").arg(i));
        QFile file(sources.constLast());
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            out << "cannot write " << sources.constLast() << "\n";
            return 1;
        }
    }
    Sync();

    QList<double> ours, cp;
    int result = 0;
    for (int round = 1; round <= Rounds; ++round) {
        const QString oursDir = work.filePath(QStringLiteral("ours%1").arg(round));
        const QString cpDir = work.filePath(QStringLiteral("cp%1").arg(round));
        QDir().mkpath(oursDir);
        QDir().mkpath(cpDir);
        // The disk may write faster at first than when it has been busy for a while: the
        // order alternates from round to round.
        const auto runOurs = [&] {
            TForm1 form;
            auto dialogs = std::make_unique<TBenchDialogs>();
            TBenchDialogs *shown = dialogs.get();
            form.SetDialogs(std::move(dialogs));
            form.State().TargetDir = oursDir;
            TStringGrid &grid = form.CopyGridModel();
            grid.SetRowCount(Files + 1);
            for (int row = 1; row <= Files; ++row) {
                grid.SetCell(0, row, QString::number(row));
                grid.SetCell(1, row, sources[row - 1]);
                grid.SetCell(2, row, FormatMB(FileSize / 1e6));
            }
            form.findChild<QCheckBox *>(QStringLiteral("CheckName"))->setChecked(true);
            form.findChild<QCheckBox *>(QStringLiteral("CheckWinAmp"))->setChecked(false);
            auto *button = form.findChild<QAbstractButton *>(QStringLiteral("ButCopy"));
            button->setEnabled(true);
            Sync();
            QElapsedTimer timer;
            timer.start();
            button->click();
            ours << Seconds(timer);
            if (shown->Messages != QStringList{QStringLiteral("Готово")}) {
                out << "unexpected message: " << shown->Messages.join(u'|') << "\n";
                result = 1;
            }
        };
        const auto runCp = [&] {
            Sync();
            QElapsedTimer timer;
            timer.start();
            QProcess::execute(QStringLiteral("cp"), QStringList(sources) << cpDir);
            Sync();
            cp << Seconds(timer);
        };
        if (round % 2 == 1) {
            runOurs();
            runCp();
        } else {
            runCp();
            runOurs();
        }

        QDir(oursDir).removeRecursively();
        QDir(cpDir).removeRecursively();
        Sync();
    }
    QDir::setCurrent(previous);

    const double oursTime = Median(ours);
    const double cpTime = Median(cp);
    out << "copy of " << Files << " files of " << FileSize / 1'000'000 << " MB, median of "
        << Rounds << " rounds\n";
    const auto list = [](const QList<double> &values) {
        QStringList texts;
        for (double value : values)
            texts << QString::number(value, 'f', 2);
        return texts.join(QStringLiteral(", "));
    };
    out << "  \"Записать!\" up to \"Готово\": " << oursTime << " s (rounds: " << list(ours)
        << ")\n";
    out << "  cp, then sync:             " << cpTime << " s (rounds: " << list(cp) << ")\n";
    out << "  ratio: " << oursTime / cpTime << "   (target: at most 1.15)\n";
    return result;
}
