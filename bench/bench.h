// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// The benchmark's sections. Each lives in its own bench_<name>.cpp and registers itself
// with VEDALIR_BENCH_SECTION; `vedalir_bench <name>` runs one, `vedalir_bench all` (or no
// argument) runs them all in the order of their names.
struct TBenchSection {
    QString Name;
    QString Description;
    std::function<int()> Run; // 0 when the section ran
};

class TBenchRegistration {
public:
    TBenchRegistration(const char *name, const char *description, std::function<int()> run);
};

#define VEDALIR_BENCH_SECTION(name, description, function)                                         \
    static const TBenchRegistration benchRegistration_##function(name, description, function)

class QAbstractButton;
class TForm1;

// Clicks a button of the window and runs the event loop, as the program's own does, until the
// long operation that the click started (if any) has ended and the window shows its outcome.
void ClickAndWait(TForm1 &form, QAbstractButton *button);

// Seconds since a point in time.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of several runs of a piece of work, in seconds.
double BestSeconds(int runs, const std::function<void()> &work);

// The seconds of the best of several runs of a shell-free command with its output thrown
// away; a negative value when it could not run.
double BestCommandSeconds(int runs, const QString &program, const QStringList &arguments);

// The number of files the sections build their collections of: the --files option, or the
// section's own default.
int BenchFiles(int sectionDefault);

// Measures how long the event loop goes without running while an operation runs: a timer
// ticks every few milliseconds, and the longest time between two ticks (and from the start
// to the first, from the last to the end) is the gap.
class TGapMeter {
public:
    TGapMeter();
    ~TGapMeter();
    void Start();
    // The longest gap in milliseconds since Start.
    double Stop();

private:
    struct TImpl;
    TImpl *m_impl;
};

// Prints one line of figures: a name left, the value right.
void PrintFigure(const QString &name, const QString &value);
