// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark program: builds large folder trees in a temporary folder and times the
// program's own code on them. Usage: vedalir_bench [all|<section>...]
#include "bench/bench.h"

#include "app/main.h"

#include <QAbstractButton>
#include <QEventLoop>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// 0 means that --files was not given; main refuses numbers below 100, so BenchFiles can test for a
// value above zero.
int FilesOption = 0;

// The map is a local static, built at the first call, so a TBenchRegistration made before main
// finds it ready whatever order the statics of the source files are set up in. Its keys are
// sorted, which gives the order of the usage text and of "all".
std::map<QString, TBenchSection> &Sections() {
    static std::map<QString, TBenchSection> sections;
    return sections;
}

void PrintUsage() {
    QTextStream out(stdout);
    out << "Usage: vedalir_bench [--files N] [all|<section>...]\n"
           "  --files N  the size of the collections that scan and draw build\nSections:\n";
    for (const auto &[name, section] : Sections())
        out << "  " << name << "  " << section.Description << '\n';
}

} // namespace

// A second registration under the same name replaces the first, as the map holds one section for
// each key.
TBenchRegistration::TBenchRegistration(const char *name, const char *description,
                                       std::function<int()> run) {
    const QString key = QString::fromUtf8(name);
    Sections()[key] = {key, QString::fromUtf8(description), std::move(run)};
}

// The shortest run is the one least disturbed by the rest of the system: 0.9, 0.7 and 0.8 s give
// 0.7. -1 marks that nothing has been timed yet, and it is also the result when runs is zero.
double BestSeconds(int runs, const std::function<void()> &work) {
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = SecondsSince(start);
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// The time covers starting the process as well as its work. One failed start or crash ends the
// measurement with -1, even when earlier runs succeeded.
double BestCommandSeconds(int runs, const QString &program, const QStringList &arguments) {
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

int BenchFiles(int sectionDefault) {
    return FilesOption > 0 ? FilesOption : sectionDefault;
}

// Each tick measures the time since the one before, in milliseconds, and keeps the longest. A
// handler that blocks the loop for 80 ms delays the next tick, which then records about 80; an
// idle loop still shows about 2, the timer's interval.
struct TGapMeter::TImpl {
    QTimer Timer;
    std::chrono::steady_clock::time_point Last;
    double Longest = 0;
    void Tick() {
        const auto now = std::chrono::steady_clock::now();
        Longest = std::max(Longest, std::chrono::duration<double, std::milli>(now - Last).count());
        Last = now;
    }
};

TGapMeter::TGapMeter()
    : m_impl(new TImpl) {
    m_impl->Timer.setInterval(2);
    m_impl->Timer.setTimerType(Qt::PreciseTimer);
    // The lambda holds the TImpl pointer, and the timer that calls it is a member of that TImpl,
    // so no tick can come after the destructor has deleted it.
    QObject::connect(&m_impl->Timer, &QTimer::timeout, [impl = m_impl] { impl->Tick(); });
}

TGapMeter::~TGapMeter() {
    delete m_impl;
}

void TGapMeter::Start() {
    m_impl->Longest = 0;
    m_impl->Last = std::chrono::steady_clock::now();
    m_impl->Timer.start();
}

double TGapMeter::Stop() {
    // The last tick counts the stretch still open: with the timer's last tick at 100 ms and Stop
    // called at 160, those 60 ms would otherwise be lost.
    m_impl->Tick();
    m_impl->Timer.stop();
    return m_impl->Longest;
}

// The connection is made before the click, so an end signalled at any later moment is caught. An
// operation that finishes inside click() leaves the form not busy, and the loop is then skipped,
// since a quit() sent before exec() would not end it.
void ClickAndWait(TForm1 &form, QAbstractButton *button) {
    QEventLoop loop;
    QObject::connect(&form, &TForm1::OperationEnded, &loop, &QEventLoop::quit);
    button->click();
    if (form.Busy())
        loop.exec();
}

void PrintFigure(const QString &name, const QString &value) {
    QTextStream(stdout) << "  " << name.leftJustified(50, u'.') << ' ' << value << Qt::endl;
}

int main(int argc, char **argv) {
    // The program's windows are made but never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication picks its platform plugin while it is constructed, so the variable has to be
    // set before this line.
    QApplication app(argc, argv);

    QStringList wanted = QApplication::arguments().mid(1);
    const qsizetype filesAt = wanted.indexOf(QStringLiteral("--files"));
    if (filesAt >= 0) {
        bool ok = false;
        // With "--files" as the last word ok stays false, and the usage text is shown.
        FilesOption = filesAt + 1 < wanted.size() ? wanted[filesAt + 1].toInt(&ok) : 0;
        if (!ok || FilesOption < 100) {
            PrintUsage();
            return 2;
        }
        wanted.remove(filesAt, 2);
    }
    if (wanted.isEmpty() || wanted.contains(QStringLiteral("all"))) {
        wanted.clear();
        for (const auto &[name, section] : Sections())
            wanted.append(name);
    }
    // All names are checked before the first section runs, so a mistyped one does not surface
    // after minutes of work.
    for (const QString &name : wanted) {
        if (Sections().count(name) == 0) {
            PrintUsage();
            return 2;
        }
    }

    // The windows read and write "data.ini" in the current folder: never the user's.
    QTemporaryDir workDir;
    if (!workDir.isValid() || !QDir::setCurrent(workDir.path())) {
        std::fprintf(stderr, "Cannot make a temporary folder\n");
        return 1;
    }
    int result = 0;
    for (const QString &name : wanted) {
        QTextStream(stdout) << "[" << name << "] " << Sections()[name].Description << Qt::endl;
        // A failed section sets the exit code, but the ones after it still run.
        if (Sections()[name].Run() != 0)
            result = 1;
    }
    // Leaves the temporary folder before workDir's destructor removes it; some systems refuse to
    // delete a current folder.
    QDir::setCurrent(QDir::tempPath());
    return result;
}
