// SPDX-License-Identifier: GPL-3.0-or-later
// Tags on a collection of --files small tagged files (10,000 by default: MP3, FLAC and Ogg in
// turn, 20 to a folder), made here: the first reading through the tag job beside a plain
// single-threaded TagLib loop over the same files, the listing again with the cache beside the
// listing without tags, and the bytes the cache keeps for each file beyond its path.
#include "bench/bench.h"
#include "core/jobs/job.h"
#include "core/lists/foldermarks.h"
#include "core/lists/folderscan.h"
#include "core/platform/pathcodec.h"
#include "core/run/runjobs.h"
#include "core/tags/tagjob.h"
#include "core/tags/tagpreload.h"
#include "tests/support/taggedfiles.h"

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr int FilesPerFolder = 20;

bool BuildCollection(const QString &root, int files) {
    static const QStringList Extensions = {QStringLiteral("mp3"), QStringLiteral("flac"),
                                           QStringLiteral("ogg")};
    for (int file = 0; file < files; ++file) {
        const int folder = file / FilesPerFolder;
        const int artist = folder / 10;
        const QString album = root + QStringLiteral("/Artist %1/Album %2").arg(artist).arg(folder);
        if (file % FilesPerFolder == 0 && !QDir().mkpath(album))
            return false;
        TTagRecord tags;
        tags.Artist = tags.AlbumArtist = QStringLiteral("Artist %1").arg(artist);
        tags.Album = QStringLiteral("Album %1").arg(folder);
        tags.Title = QStringLiteral("Song number %1").arg(file);
        tags.Genre = QStringLiteral("Rock");
        tags.Track = file % FilesPerFolder + 1;
        tags.Disc = 1;
        tags.Year = 1970 + folder % 50;
        tags.Rating = file % 6;
        const QString path = album + QStringLiteral("/%1 Song number %2.%3")
                                         .arg(tags.Track, 2, 10, QChar(u'0'))
                                         .arg(file)
                                         .arg(Extensions[file % 3]);
        if (!WriteTaggedFile(path, tags))
            return false;
    }
    return true;
}

std::optional<TFileList> List(const QString &root) {
    TExtensionRules rules;
    rules.AllowAll = true;
    const std::unique_ptr<TScanJob> scan = MakeScanJob(
        root, std::make_shared<TExclusionListMarks>(RootCaption(root), QStringList()), rules);
    scan->Start();
    scan->Wait();
    return scan->Result();
}

TTagReadResult ReadTags(const TFileList &list, const QString &cacheFile,
                        std::shared_ptr<TTagPreload> preload = {}) {
    const std::unique_ptr<TTagJob> job = MakeTagJob(list, cacheFile, {}, std::move(preload));
    job->Start();
    job->Wait();
    return job->TakeResult();
}

// What a program that reads tags the simplest way does: one file after the other, its tags,
// its properties and its length.
qint64 PlainTagLibLoop(const TFileList &list) {
    qint64 lengths = 0;
    for (int at = 0; at < list.Count(); ++at) {
        const QByteArray name = ToNativeName(list.Path(at));
        const TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Fast);
        if (file.isNull())
            continue;
        const TagLib::PropertyMap properties = file.file()->properties();
        lengths += properties.size();
        if (file.audioProperties() != nullptr)
            lengths += file.audioProperties()->lengthInMilliseconds();
    }
    return lengths;
}

QString Seconds(double seconds) {
    return QString::number(seconds, 'f', 3) + QStringLiteral(" s");
}

QString Verdict(double value, double target) {
    return QString::number(value, 'f', 2) + (value <= target
                                                 ? QStringLiteral(" (target ≤ %1: met)")
                                                 : QStringLiteral(" (target ≤ %1: MISSED)"))
                                                .arg(target);
}

int RunTags() {
    const int files = BenchFiles(10'000);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("music"));
    const auto built = std::chrono::steady_clock::now();
    if (!dir.isValid() || !BuildCollection(root, files)) {
        PrintFigure(QStringLiteral("building the collection"), QStringLiteral("FAILED"));
        return 1;
    }
    PrintFigure(QStringLiteral("collection made"),
                QStringLiteral("%1 files, %2").arg(files).arg(Seconds(SecondsSince(built))));
    const std::optional<TFileList> list = List(root);
    if (!list || list->Count() != files) {
        PrintFigure(QStringLiteral("listing the collection"), QStringLiteral("FAILED"));
        return 1;
    }

    // The first reading: each run with a cache of its own, new.
    constexpr int Runs = 3;
    int cacheNumber = 0;
    QString cacheFile;
    TTagReadResult read;
    const double job = BestSeconds(Runs, [&] {
        cacheFile = dir.filePath(QStringLiteral("cache%1/tags.sqlite").arg(++cacheNumber));
        read = ReadTags(*list, cacheFile);
    });
    qint64 sink = 0;
    const double plain = BestSeconds(Runs, [&] { sink += PlainTagLibLoop(*list); });
    if (read.FilesOpened != files || sink == 0) {
        PrintFigure(QStringLiteral("first reading"), QStringLiteral("FAILED"));
        return 1;
    }
    PrintFigure(QStringLiteral("plain TagLib loop, one thread, best of %1").arg(Runs),
                Seconds(plain));
    PrintFigure(QStringLiteral("first reading, tag job and cache, best of %1").arg(Runs),
                Seconds(job));
    PrintFigure(QStringLiteral("ratio to the plain loop"), Verdict(job / plain, 0.6));

    // The listing again: the scan alone, and the scan with the tags from the cache. The two are
    // taken in turn, so that a machine busier for a while weighs on both alike.
    constexpr int ListRuns = 15;
    double bare = -1;
    double cached = -1;
    int fromCache = 0;
    for (int run = 0; run < ListRuns; ++run) {
        const double alone = BestSeconds(1, [&] { (void)List(root); });
        // As "Общий список" with the tag columns on: the cache's entries read while the folder
        // is scanned, then the tag job.
        const double withTags = BestSeconds(1, [&] {
            auto preload = std::make_shared<TTagPreload>(cacheFile, root);
            const std::optional<TFileList> again = List(root);
            fromCache = ReadTags(*again, cacheFile, std::move(preload)).FromCache;
        });
        bare = run == 0 ? alone : std::min(bare, alone);
        cached = run == 0 ? withTags : std::min(cached, withTags);
    }
    if (fromCache != files) {
        PrintFigure(QStringLiteral("listing with the cache"), QStringLiteral("FAILED"));
        return 1;
    }
    PrintFigure(QStringLiteral("listing without tags, best of %1").arg(ListRuns), Seconds(bare));
    PrintFigure(QStringLiteral("listing with the tags from the cache, best of %1").arg(ListRuns),
                Seconds(cached));
    PrintFigure(QStringLiteral("ratio to the listing without tags"), Verdict(cached / bare, 1.15));

    // The cache file against the paths it keeps.
    qint64 pathBytes = 0;
    for (int at = 0; at < list->Count(); ++at) {
        const TFileStore &store = *list->Store();
        const TFileId file = list->Id(at);
        pathBytes += ToNativeName(store.FolderPath(store.FolderOf(file))).size() +
                     ToNativeName(store.NameOf(file)).size();
    }
    qint64 cacheBytes = 0;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        cacheBytes += QFileInfo(cacheFile + suffix).size();
    PrintFigure(QStringLiteral("cache file"),
                QStringLiteral("%1 bytes, paths %2 bytes").arg(cacheBytes).arg(pathBytes));
    PrintFigure(QStringLiteral("cache bytes a file beyond its path"),
                Verdict(static_cast<double>(cacheBytes - pathBytes) / files, 200));
    return 0;
}

} // namespace

VEDALIR_BENCH_SECTION("tags", "first reading of tags, the listing with the cache, cache size",
                      RunTags);
