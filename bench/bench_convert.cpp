// SPDX-License-Identifier: GPL-3.0-or-later
// Converting while copying: 40 FLAC files of 30 s converted into Opus 128 kbit/s, one
// conversion per core, beside `ffmpeg -i F -c:a libopus -b:a 128k` run over the same files as
// many at once (`xargs -P <cores>`); the error of the size estimate of the whole list; and the
// refresh of the same list with the cache, which must convert nothing again.
#include "bench/bench.h"
#include "core/convert/audioprobe.h"
#include "core/convert/convertahead.h"
#include "tests/support/audiofixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

namespace {

// Makes a set of FLAC tone files in a temporary folder and times their conversion to Opus against
// ffmpeg run over the same files. Each timed round converts into a cache folder of its own, and a
// last run goes back to the first of those folders to time a refresh. The first round also
// supplies the real sizes that the estimate is checked against, so it must come before both the
// refresh and the report.
constexpr int Files = 40;
constexpr double FileSeconds = 30.0;
constexpr int Rounds = 3;

struct TRun {
    double Seconds = 0;
    qint64 Bytes = 0;
    // A file taken from the cache still adds to Bytes, but not to this count.
    int Converted = 0; // made now, not taken from the cache
    int Failed = 0;
};

// The clock covers building the converter, taking every file in list order and Finish. Any kind
// other than Converted counts as failed and adds no bytes.
TRun ConvertAll(const QStringList &sources, const QString &cacheFolder) {
    TConvertOptions options;
    options.Rule.When = TConvertWhen::Always;
    options.CacheFolder = cacheFolder;
    TRun run;
    const auto start = std::chrono::steady_clock::now();
    TConvertAhead ahead(sources, options);
    ahead.Start();
    for (int i = 0; i < sources.size(); ++i) {
        const TPreparedSource prepared = ahead.Take(i, {});
        if (prepared.Kind != TPreparedSource::Converted) {
            ++run.Failed;
            continue;
        }
        run.Bytes += prepared.Bytes;
        if (!prepared.FromCache)
            ++run.Converted;
    }
    ahead.Finish();
    run.Seconds = SecondsSince(start);
    return run;
}

int BenchConvert() {
    QTextStream out(stdout);
    // Sets how many ffmpeg processes xargs runs at once; ConvertAll is not given it.
    const int cores = std::max(1, QThread::idealThreadCount());
    // Removed with all it holds, sources, caches and ffmpeg output, when the function returns.
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("music"));
    QDir().mkpath(music);
    out << "convert: making " << Files << " FLAC files of " << FileSeconds << " s..." << Qt::endl;
    QStringList sources;
    for (int i = 0; i < Files; ++i) {
        TToneFile tone;
        tone.Seconds = FileSeconds;
        tone.Tags = {{QStringLiteral("title"), QStringLiteral("Track %1").arg(i + 1)}};
        // Numbers are padded to two digits: i = 0 gives 01.flac, i = 39 gives 40.flac.
        const QString path = music + QStringLiteral("/%1.flac").arg(i + 1, 2, 10, QChar(u'0'));
        if (!MakeToneFile(path, tone)) {
            out << "convert: the FLAC files could not be made" << Qt::endl;
            return 1;
        }
        sources << path;
    }

    // The estimate, from the probes of the headers, against the real sizes.
    qint64 estimate = 0;
    // A source whose probe fails adds nothing, which lowers the estimate.
    for (const QString &source : sources)
        if (const TResult<TAudioProbe> probe = ProbeAudio(source))
            estimate += EstimateConvertedSize(*probe, DefaultConvertTarget(TConvertFormat::Opus));

    // -1 means no round has been timed yet, so the first time replaces it and later ones only
    // lower it.
    double best = -1;
    TRun first;
    for (int round = 0; round < Rounds; ++round) {
        // A fresh folder for each round, since a shared one would let later rounds take files from
        // the cache.
        const QString cache = dir.filePath(QStringLiteral("cache%1").arg(round));
        const TRun run = ConvertAll(sources, cache);
        if (round == 0)
            first = run;
        best = best < 0 ? run.Seconds : std::min(best, run.Seconds);
    }
    // cache0 was filled by round 0 from the same sources and options.
    const TRun refresh = ConvertAll(sources, dir.filePath(QStringLiteral("cache0")));

    out << "convert: " << Files << " FLAC files of " << FileSeconds << " s into Opus 128 kbit/s, "
        << cores << " at once: " << QString::number(best, 'f', 2) << " s (best of " << Rounds
        << "), " << first.Failed << " failed" << Qt::endl;

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        out << "convert: ffmpeg is not installed: the comparison is left out" << Qt::endl;
    } else {
        const QString outDir = dir.filePath(QStringLiteral("ffmpeg"));
        QDir().mkpath(outDir);
        // xargs -I{} starts one ffmpeg for each name, so 01.flac becomes 01.flac.opus. With -y,
        // later rounds overwrite the earlier output instead of stopping at it.
        const QString script =
            QStringLiteral("cd '%1' && ls *.flac | xargs -P %2 -I{} '%3' -nostdin -loglevel error "
                           "-y -i {} -c:a libopus -b:a 128k '%4'/{}.opus")
                .arg(music)
                .arg(cores)
                .arg(ffmpeg, outDir);
        const double theirs =
            BestCommandSeconds(Rounds, QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        out << "convert: ffmpeg -c:a libopus -b:a 128k with xargs -P " << cores << ": "
            << QString::number(theirs, 'f', 2) << " s; ratio "
            << QString::number(best / theirs, 'f', 2) << " (target: at most 1.10)" << Qt::endl;
    }

    // Signed: an estimate of 103 bytes against 100 real ones gives 3.00, and a negative figure
    // means the estimate was too low.
    const double error = double(estimate - first.Bytes) / double(first.Bytes) * 100.0;
    out << "convert: estimate " << estimate << " bytes, real " << first.Bytes << " bytes, error "
        << QString::number(error, 'f', 2) << " % (target: within 5 %)" << Qt::endl;
    out << "convert: refresh with the cache: " << QString::number(refresh.Seconds, 'f', 2)
        << " s, files converted again: " << refresh.Converted << " of " << Files << " (target: 0)"
        << Qt::endl;
    // Missed targets show only in the printed figures and do not change the result.
    return 0;
}

} // namespace

VEDALIR_BENCH_SECTION("convert", "converting 40 FLAC files of 30 s into Opus beside ffmpeg",
                      BenchConvert);
