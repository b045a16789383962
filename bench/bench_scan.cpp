// SPDX-License-Identifier: GPL-3.0-or-later
// "Общий список" on a collection of --files files (100,000 in 5,000 folders by default;
// 1,000,000 lie in 20,000), beside `find` on the same tree, warm and with the page cache
// dropped, with the longest event-loop gap and the memory the list holds.
#include "app/filelistmodel.h"
#include "app/main.h"
#include "bench/bench.h"
#include "core/platform/processinfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

constexpr int Artists = 50;

// The shape of a collection of a given number of files: 50 artists, each with albums; every
// folder holds the same number of files. 100,000 files lie in 5,000 folders, 1,000,000 in
// 20,000.
struct TShape {
    int AlbumsPerArtist;
    int FilesPerFolder;
    int Folders() const { return Artists * (1 + AlbumsPerArtist); }
};

TShape ShapeOf(int files) {
    const int folders = std::max(Artists, files / (files > 100'000 ? 50 : 20));
    TShape shape{folders / Artists - 1, 0};
    shape.FilesPerFolder = std::max(1, files / shape.Folders());
    return shape;
}

// Files of a few megabytes each, made sparse so that the tree is quick to build.
bool MakeTrack(const QString &path, int number) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.resize(2'000'000 + (qint64(number) * 7919) % 9'000'000);
}

bool BuildCollection(const QString &root, const TShape &shape, int &files) {
    files = 0;
    QDir dir;
    for (int artist = 1; artist <= Artists; ++artist) {
        const QString artistPath =
            root + QStringLiteral("/Artist %1 - The Band").arg(artist, 2, 10, QChar(u'0'));
        if (!dir.mkpath(artistPath))
            return false;
        for (int track = 1; track <= shape.FilesPerFolder; ++track) {
            if (!MakeTrack(artistPath + QStringLiteral("/Single %1.mp3").arg(track), ++files))
                return false;
        }
        for (int album = 1; album <= shape.AlbumsPerArtist; ++album) {
            const QString albumPath =
                artistPath + QStringLiteral("/%1 - Album Title %2").arg(1970 + album).arg(album);
            if (!dir.mkpath(albumPath))
                return false;
            for (int track = 1; track <= shape.FilesPerFolder; ++track) {
                const QString name = QStringLiteral("/%1 - Song Name Number %2.mp3")
                                         .arg(track, 2, 10, QChar(u'0'))
                                         .arg(track);
                if (!MakeTrack(albumPath + name, ++files))
                    return false;
            }
        }
    }
    return true;
}

// Empties the page cache, so that the next reads come from the disk; false when not allowed.
bool DropCaches() {
    QProcess::execute(QStringLiteral("sync"), {});
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

QString Ratio(double ours, double theirs, double target) {
    if (theirs <= 0)
        return QStringLiteral("find did not run");
    return QStringLiteral("%1 (target: at most %2)")
        .arg(ours / theirs, 0, 'f', 2)
        .arg(target, 0, 'f', 1);
}

int RunScan() {
    const int wantedFiles = BenchFiles(100'000);
    const TShape shape = ShapeOf(wantedFiles);
    QTemporaryDir temp;
    // VEDALIR_BENCH_TREES names a folder that keeps the trees between runs: building the
    // tree of a million files takes longer than scanning it.
    const QString keep = qEnvironmentVariable("VEDALIR_BENCH_TREES");
    const QString root = keep.isEmpty()
                             ? temp.filePath(QStringLiteral("Music"))
                             : QDir(keep).filePath(QStringLiteral("Music-%1").arg(wantedFiles));
    int files = 0;
    const auto buildStart = std::chrono::steady_clock::now();
    const bool kept = !keep.isEmpty() && QFile::exists(root + QStringLiteral("/.complete"));
    if (kept)
        files = shape.Folders() * shape.FilesPerFolder;
    else if (!temp.isValid() || !BuildCollection(root, shape, files) ||
             (!keep.isEmpty() &&
              !QFile(root + QStringLiteral("/.complete")).open(QIODevice::WriteOnly))) {
        PrintFigure(QStringLiteral("building the tree"), QStringLiteral("FAILED"));
        return 1;
    }
    PrintFigure(QStringLiteral("tree built"), QStringLiteral("%1 files, %2 folders, %3 s")
                                                  .arg(files)
                                                  .arg(shape.Folders())
                                                  .arg(SecondsSince(buildStart), 0, 'f', 1));
    const double ratioTarget = files > 100'000 ? 0.7 : 0.8;
    const int runs = files > 100'000 ? 3 : 5;

    const QStringList findArguments{root, QStringLiteral("-type"), QStringLiteral("f"),
                                    QStringLiteral("-printf"), QStringLiteral("%s %p\n")};
    BestCommandSeconds(1, QStringLiteral("find"), findArguments); // warms the disk cache

    auto form = std::make_unique<TForm1>();
    form->show();
    form->State().SourceDir = root;
    form->BuildSourceTree();
    auto *button = form->findChild<QPushButton *>(QStringLiteral("ButList"));
    const TFileListModel &fullList = form->FileGridModel();

    // The memory the full list holds, from the first scan of a fresh window.
    const qint64 heapBefore = HeapBytesInUse();
    const qint64 residentBefore = ResidentBytes();
    ClickAndWait(*form, button);
    const qint64 heapAfter = HeapBytesInUse();
    const qint64 residentAfter = ResidentBytes();
    const int listed = fullList.FileCount();
    // The characters the list cannot do without: each name once and each folder's path once.
    // The full paths, were each kept whole, would take pathBytes.
    qint64 nameBytes = 0;
    qint64 pathBytes = 0;
    if (const std::shared_ptr<const TFileStore> &store = fullList.List().Store()) {
        for (TFolderIndex folder = 0; folder < TFolderIndex(store->FolderCount()); ++folder)
            nameBytes += store->FolderPath(folder).size() * qint64(sizeof(QChar));
        for (int at = 0; at < listed; ++at) {
            const TFileId file = fullList.List().Id(at);
            nameBytes += store->NameOf(file).size() * qint64(sizeof(QChar));
            pathBytes +=
                (store->FolderPath(store->FolderOf(file)).size() + 1 + store->NameOf(file).size()) *
                qint64(sizeof(QChar));
        }
    }

    // find and the scan take turns, so that both see the same load of the machine.
    TGapMeter gaps;
    double findSeconds = -1;
    double scanSeconds = -1;
    double longestGap = 0;
    // The processor time of each, all threads: on a machine with few cores and other work,
    // the time of a scan that spreads over several threads depends on it.
    double findCpu = -1;
    double scanCpu = -1;
    for (int run = 0; run < runs; ++run) {
        const double childrenBefore = ChildrenCpuSeconds();
        const double find = BestCommandSeconds(1, QStringLiteral("find"), findArguments);
        const double findRunCpu = ChildrenCpuSeconds() - childrenBefore;
        findSeconds = findSeconds < 0 ? find : std::min(findSeconds, find);
        findCpu = findCpu < 0 ? findRunCpu : std::min(findCpu, findRunCpu);
        const double cpuBefore = ProcessCpuSeconds();
        gaps.Start();
        const double scan = BestSeconds(1, [&form, button] { ClickAndWait(*form, button); });
        longestGap = std::max(longestGap, gaps.Stop());
        const double scanRunCpu = ProcessCpuSeconds() - cpuBefore;
        scanSeconds = scanSeconds < 0 ? scan : std::min(scanSeconds, scan);
        scanCpu = scanCpu < 0 ? scanRunCpu : std::min(scanCpu, scanRunCpu);
    }

    PrintFigure(QStringLiteral("files listed"), QString::number(listed));
    PrintFigure(QStringLiteral("find -printf '%s %p\\n', warm, best of %1").arg(runs),
                QStringLiteral("%1 s").arg(findSeconds, 0, 'f', 3));
    PrintFigure(QStringLiteral("\"Общий список\", warm, best of %1").arg(runs),
                QStringLiteral("%1 s, %2 files/s")
                    .arg(scanSeconds, 0, 'f', 3)
                    .arg(listed / scanSeconds, 0, 'f', 0));
    PrintFigure(QStringLiteral("ratio to find, warm"),
                Ratio(scanSeconds, findSeconds, ratioTarget));
    PrintFigure(QStringLiteral("processor time, warm: scan, find (least of %1)").arg(runs),
                QStringLiteral("%1 s, %2 s").arg(scanCpu, 0, 'f', 3).arg(findCpu, 0, 'f', 3));
    PrintFigure(QStringLiteral("longest event-loop gap, warm"),
                QStringLiteral("%1 ms (target: at most 20)").arg(longestGap, 0, 'f', 0));

    // Cold: the page cache emptied before each run (root only).
    if (DropCaches()) {
        const double find = BestCommandSeconds(1, QStringLiteral("find"), findArguments);
        DropCaches();
        gaps.Start();
        const double scan = BestSeconds(1, [&form, button] { ClickAndWait(*form, button); });
        const double coldGap = gaps.Stop();
        PrintFigure(QStringLiteral("find, cold"), QStringLiteral("%1 s").arg(find, 0, 'f', 3));
        PrintFigure(QStringLiteral("\"Общий список\", cold"),
                    QStringLiteral("%1 s").arg(scan, 0, 'f', 3));
        PrintFigure(QStringLiteral("ratio to find, cold"),
                    Ratio(scan, find, files > 100'000 ? 0.7 : 1.0));
        PrintFigure(QStringLiteral("longest event-loop gap, cold"),
                    QStringLiteral("%1 ms (target: at most 20)").arg(coldGap, 0, 'f', 0));
    } else {
        PrintFigure(QStringLiteral("cold run"),
                    QStringLiteral("skipped: the page cache can be dropped by root only"));
    }

    // The memory the list holds is what it takes of RAM: the store keeps room for more files
    // as address space, which takes none until files fill it.
    if (residentBefore >= 0 && listed > 0) {
        const double perFile = double(residentAfter - residentBefore - nameBytes) / listed;
        PrintFigure(QStringLiteral("held in RAM beyond the names and folder paths"),
                    QStringLiteral("%1 bytes per file (target: at most 64; names and folders %2 "
                                   "MB, full paths %3 MB, all %4 MB)")
                        .arg(perFile, 0, 'f', 0)
                        .arg(double(nameBytes) / 1e6, 0, 'f', 1)
                        .arg(double(pathBytes) / 1e6, 0, 'f', 1)
                        .arg(double(residentAfter - residentBefore) / 1e6, 0, 'f', 1));
    }
    if (heapBefore >= 0 && listed > 0) {
        PrintFigure(
            QStringLiteral("heap allocated beyond the names and folder paths, room included"),
            QStringLiteral("%1 bytes per file")
                .arg(double(heapAfter - heapBefore - nameBytes) / listed, 0, 'f', 0));
    }
    PrintFigure(QStringLiteral("peak resident memory"),
                QStringLiteral("%1 MB").arg(double(PeakResidentBytes()) / 1e6, 0, 'f', 1));
    return listed == files ? 0 : 1;
}

} // namespace

VEDALIR_BENCH_SECTION("scan", "full list of --files files (100,000 in 5,000 folders by default)",
                      RunScan);
