// SPDX-License-Identifier: GPL-3.0-or-later
// Where the copies of a large list go: 100,000 files placed by their tags in folders
// "Исполнитель/Альбом", numbered, with the limits of a simple player (files per folder, the
// length of names) on DOS-style names, and the same list as the source names it.
#include "bench/bench.h"
#include "core/writing/copylayout.h"

#include <QTextStream>

#include <vector>

namespace {

std::vector<TCopyNameSource> MakeSources(int files) {
    std::vector<TCopyNameSource> sources(static_cast<size_t>(files));
    for (int at = 0; at < files; ++at) {
        TCopyNameSource &source = sources[static_cast<size_t>(at)];
        source.Name =
            QStringLiteral("%1 - песня с довольно длинным названием.mp3").arg(at % 12 + 1);
        TTagRecord tags;
        tags.Artist = QStringLiteral("Исполнитель %1").arg(at / 120);
        tags.Album = QStringLiteral("Альбом %1").arg(at / 12);
        // Every tenth song twice in an album, so that names are kept apart.
        tags.Title = QStringLiteral("Песня %1: длинное название").arg(at % 10 == 9 ? at - 1 : at);
        tags.Track = at % 12 + 1;
        source.Tags = tags;
    }
    return sources;
}

int BenchLayout() {
    const int files = BenchFiles(100'000);
    const std::vector<TCopyNameSource> sources = MakeSources(files);
    TCopyLayoutOptions plain;
    plain.Numbered = true;
    plain.NumberWidth = static_cast<int>(QString::number(files + 1).size());
    TCopyLayoutOptions device = plain;
    device.Naming = TDeviceNaming::ArtistAlbum;
    device.Layout.MaxFilesPerFolder = 5;
    device.Layout.MaxNameLength = 24;
    device.DosNames = true;
    TCopyLayoutOptions flat = plain;
    flat.Layout.MaxFilesPerFolder = 255;
    flat.Layout.MaxFolders = 99;
    size_t placed = 0;
    const auto run = [&](const TCopyLayoutOptions &options) {
        return BestSeconds(3, [&] { placed = LayOutCopies(sources, options).size(); });
    };
    QTextStream out(stdout);
    out << "  " << files << " files as in the source, numbered: " << run(plain) * 1000 << " ms\n";
    out << "  sub-folders of 255 files, at most 99 folders: " << run(flat) * 1000 << " ms\n";
    out << "  Исполнитель/Альбом/NN Название, 5 files a folder, names of 24 characters, DOS: "
        << run(device) * 1000 << " ms\n";
    out.flush();
    return placed == sources.size() ? 0 : 1;
}

} // namespace

VEDALIR_BENCH_SECTION("layout",
                      "where the copies of 100,000 files go, by their tags and a player's limits",
                      BenchLayout);
