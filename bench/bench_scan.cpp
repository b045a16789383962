// "Общий список" on a collection of 100,000 files in 5,000 folders, beside `find` on the
// same tree.
#include "app/main.h"
#include "bench/bench.h"
#include "lists/stringgrid.h"
#include "platform/processinfo.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int Artists = 50;
constexpr int AlbumsPerArtist = 99; // 50 + 50 × 99 = 5,000 folders
constexpr int FilesPerAlbum = 20;   // 99,000 files in the albums
constexpr int FilesPerArtist = 20;  // and 1,000 beside them: 100,000

// Files of a few megabytes each, made sparse so that the tree is quick to build.
bool MakeTrack(const QString &path, int number) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(2'000'000 + (number * 7919) % 9'000'000);
}

bool BuildCollection(const QString &root, int &files) {
    files = 0;
    QDir dir;
    for (int artist = 1; artist <= Artists; ++artist) {
        const QString artistPath =
            root + QStringLiteral("/Artist %1 - The Band").arg(artist, 2, 10, QChar(u'0'));
        if (!dir.mkpath(artistPath))
            return false;
        for (int track = 1; track <= FilesPerArtist; ++track) {
            if (!MakeTrack(artistPath + QStringLiteral("/Single %1.mp3").arg(track), ++files))
                return false;
        }
        for (int album = 1; album <= AlbumsPerArtist; ++album) {
            const QString albumPath =
                artistPath + QStringLiteral("/%1 - Album Title %2").arg(1970 + album).arg(album);
            if (!dir.mkpath(albumPath))
                return false;
            for (int track = 1; track <= FilesPerAlbum; ++track) {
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

int RunScan() {
    QTemporaryDir temp;
    const QString root = temp.filePath(QStringLiteral("Music"));
    int files = 0;
    const auto buildStart = std::chrono::steady_clock::now();
    if (!temp.isValid() || !BuildCollection(root, files)) {
        PrintFigure(QStringLiteral("building the tree"), QStringLiteral("FAILED"));
        return 1;
    }
    PrintFigure(QStringLiteral("tree built"), QStringLiteral("%1 files, %2 folders, %3 s")
                                                  .arg(files)
                                                  .arg(Artists * (1 + AlbumsPerArtist))
                                                  .arg(SecondsSince(buildStart), 0, 'f', 1));

    const QStringList findArguments{root, QStringLiteral("-type"), QStringLiteral("f"),
                                    QStringLiteral("-printf"), QStringLiteral("%s %p\n")};
    BestCommandSeconds(1, QStringLiteral("find"), findArguments); // warms the disk cache
    const double findSeconds = BestCommandSeconds(5, QStringLiteral("find"), findArguments);

    auto form = std::make_unique<TForm1>();
    form->State().SourceDir = root;
    form->BuildSourceTree();
    auto *button = form->findChild<QPushButton *>(QStringLiteral("ButList"));
    TStringGrid &grid = form->FileGridModel();

    // The memory the full list holds, from the first scan of a fresh window.
    const qint64 heapBefore = HeapBytesInUse();
    button->click();
    const qint64 heapAfter = HeapBytesInUse();
    const int listed = form->State().FileCount;
    qint64 pathBytes = 0;
    for (int row = 1; row < grid.RowCount(); ++row)
        pathBytes += grid.Cell(1, row).size() * qint64(sizeof(QChar));

    const double scanSeconds = BestSeconds(5, [button] { button->click(); });

    PrintFigure(QStringLiteral("files listed"), QString::number(listed));
    PrintFigure(QStringLiteral("find -printf '%s %p\\n', best of 5"),
                QStringLiteral("%1 s").arg(findSeconds, 0, 'f', 3));
    PrintFigure(QStringLiteral("\"Общий список\", best of 5"),
                QStringLiteral("%1 s, %2 files/s")
                    .arg(scanSeconds, 0, 'f', 3)
                    .arg(listed / scanSeconds, 0, 'f', 0));
    PrintFigure(QStringLiteral("ratio to find (target at most 1.5)"),
                findSeconds > 0 ? QString::number(scanSeconds / findSeconds, 'f', 2)
                                : QStringLiteral("find did not run"));
    if (heapBefore >= 0 && listed > 0) {
        const double perFile = double(heapAfter - heapBefore - pathBytes) / listed;
        PrintFigure(QStringLiteral("held beyond the path texts (target < 400)"),
                    QStringLiteral("%1 bytes per file (paths %2 MB, all %3 MB)")
                        .arg(perFile, 0, 'f', 0)
                        .arg(double(pathBytes) / 1e6, 0, 'f', 1)
                        .arg(double(heapAfter - heapBefore) / 1e6, 0, 'f', 1));
    }
    PrintFigure(QStringLiteral("peak resident memory"),
                QStringLiteral("%1 MB").arg(double(PeakResidentBytes()) / 1e6, 0, 'f', 1));
    return listed == files ? 0 : 1;
}

} // namespace

VEDALIR_BENCH_SECTION("scan", "full list of 100,000 files in 5,000 folders", RunScan);
