// SPDX-License-Identifier: GPL-3.0-or-later
// Converting while copying: 40 FLAC files of 30 s converted into Opus 128 kbit/s, one
// conversion per core, beside `ffmpeg -i F -c:a libopus -b:a 128k` run over the same files as
// many at once (`xargs -P <cores>`); the error of the size estimate of the whole list; and the
// refresh of the same list with the cache, which must convert nothing again.
#include "bench/bench.h"
#include "core/convert/audioprobe.h"
#include "core/convert/convertahead.h"
#include "core/run/runflow.h"
#include "core/tags/tagtable.h"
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

// The draw of a list of 100,000 files (the FLAC files above, each many times over) with their
// lengths from the tags, a tenth of them MP3 by name, into a limit of 7,500 MB: by sizes, and by
// estimates (a probe for each file the draw may take).
constexpr int DrawFiles = 100'000;

void BenchDrawWithEstimates(QTextStream &out, const QStringList &sources) {
    auto store = std::make_shared<TFileStore>();
    const QFileInfo first(sources.constFirst());
    const TFolderIndex folder = store->AddFolder(first.absolutePath());
    for (int i = 0; i < DrawFiles; ++i) {
        const QFileInfo source(sources[i % sources.size()]);
        // An MP3 of that name is not there: by its name the rule leaves it as it is.
        const QString name =
            i % 10 == 9 ? source.completeBaseName() + QStringLiteral(".mp3") : source.fileName();
        store->AddFile(folder, name, source.size());
    }
    auto tags = std::make_shared<TTagTable>(store->FileCount());
    TTagRecord record;
    record.LengthMs = qint64(FileSeconds * 1000);
    for (TFileId file = 0; file < TFileId(store->FileCount()); ++file)
        tags->Set(file, record);
    const TFileList list = TFileList::AllOf(store);
    const TProgressFunction goOn = [](const QString &, const QString &, qint32, qint32, qint32) {
        return true;
    };
    for (const bool fill : {false, true}) {
        for (const bool estimates : {false, true}) {
            TDrawPlan plan;
            plan.LimitText = QStringLiteral("7500");
            plan.Fill = fill;
            plan.Tags = tags;
            if (estimates)
                plan.Convert.When = TConvertWhen::Lossless;
            TFileList drawn;
            TDrawOutcome outcome;
            const double seconds = BestSeconds(Rounds, [&] {
                SetRandomSeed(1);
                outcome = DrawFromPlan(list, plan, *DrawOptionsOf(plan), drawn, goOn);
            });
            out << "convert: draw of " << DrawFiles << " files into 7500 MB"
                << (fill ? " with the fill" : "")
                << (estimates ? ", by estimates: " : ", by sizes: ")
                << QString::number(seconds, 'f', 3) << " s, " << drawn.Count() << " files, "
                << QString::number(double(outcome.EstimatedBytes) / 1e6, 'f', 1) << " MB"
                << Qt::endl;
        }
    }
}

int BenchConvert() {
    QTextStream out(stdout);
    const int cores = std::max(1, QThread::idealThreadCount());
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("music"));
    QDir().mkpath(music);
    out << "convert: making " << Files << " FLAC files of " << FileSeconds << " s..." << Qt::endl;
    QStringList sources;
    for (int i = 0; i < Files; ++i) {
        TToneFile tone;
        tone.Seconds = FileSeconds;
        tone.Tags = {{QStringLiteral("title"), QStringLiteral("Track %1").arg(i + 1)}};
        const QString path = music + QStringLiteral("/%1.flac").arg(i + 1, 2, 10, QChar(u'0'));
        if (!MakeToneFile(path, tone)) {
            out << "convert: the FLAC files could not be made" << Qt::endl;
            return 1;
        }
        sources << path;
    }

    // The estimate, from the probes of the headers, against the real sizes.
    qint64 estimate = 0;
    for (const QString &source : sources)
        if (const TResult<TAudioProbe> probe = ProbeAudio(source))
            estimate += EstimateConvertedSize(*probe, DefaultConvertTarget(TConvertFormat::Opus));
    constexpr int ProbeRounds = 25;
    const double probeSeconds = BestSeconds(Rounds, [&] {
        for (int round = 0; round < ProbeRounds; ++round)
            for (const QString &source : sources)
                (void)ProbeAudio(source);
    });
    out << "convert: probe of a FLAC file's headers: "
        << QString::number(probeSeconds / (ProbeRounds * Files) * 1e3, 'f', 3) << " ms" << Qt::endl;
    BenchDrawWithEstimates(out, sources);

    double best = -1;
    TRun first;
    for (int round = 0; round < Rounds; ++round) {
        const QString cache = dir.filePath(QStringLiteral("cache%1").arg(round));
        const TRun run = ConvertAll(sources, cache);
        if (round == 0)
            first = run;
        best = best < 0 ? run.Seconds : std::min(best, run.Seconds);
    }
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

    const double error = double(estimate - first.Bytes) / double(first.Bytes) * 100.0;
    out << "convert: estimate " << estimate << " bytes, real " << first.Bytes << " bytes, error "
        << QString::number(error, 'f', 2) << " % (target: within 5 %)" << Qt::endl;
    out << "convert: refresh with the cache: " << QString::number(refresh.Seconds, 'f', 2)
        << " s, files converted again: " << refresh.Converted << " of " << Files << " (target: 0)"
        << Qt::endl;
    return 0;
}

} // namespace

VEDALIR_BENCH_SECTION("convert", "converting 40 FLAC files of 30 s into Opus beside ffmpeg",
                      BenchConvert);
