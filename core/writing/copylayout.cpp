// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/copylayout.h"

#include "core/writing/devicefit.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

// Shortens text to at most length units without splitting a surrogate pair.
QString Cut(const QString &text, qsizetype length) {
    if (length <= 0)
        return {};
    if (text.size() <= length)
        return text;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

QString ExtensionOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot) : QString();
}

// A tag as a part of a path: without the blanks around it, "/" and control characters; empty
// when nothing that can name a file is left.
QString PathPart(const QString &tag) {
    QString part = tag.trimmed();
    for (QChar &c : part) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == u'/')
            c = u'_';
    }
    if (part == u"." || part == u"..")
        return {};
    return part;
}

QString FirstOf(const QString &first, const QString &second) {
    const QString part = PathPart(first);
    return part.isEmpty() ? PathPart(second) : part;
}

struct TNamed {
    QStringList Folders;
    QString Name;
};

// The folders and the name that the naming gives a file, before its number and the limits.
TNamed NamedAsAsked(const TCopyNameSource &file, TDeviceNaming naming) {
    const TNamed asInSource{{}, file.Name};
    if (naming == TDeviceNaming::Source || !file.Tags)
        return asInSource;
    const TTagRecord &tags = *file.Tags;
    const QString title = PathPart(tags.Title);
    const QString extension = ExtensionOf(file.Name);
    if (naming == TDeviceNaming::ArtistTitle) {
        const QString artist = FirstOf(tags.Artist, tags.AlbumArtist);
        if (artist.isEmpty() || title.isEmpty())
            return asInSource;
        return {{}, artist + QStringLiteral(" - ") + title + extension};
    }
    // An album is one folder even when its songs have artists of their own.
    const QString artist = FirstOf(tags.AlbumArtist, tags.Artist);
    const QString album = PathPart(tags.Album);
    if (artist.isEmpty() || album.isEmpty() || title.isEmpty())
        return asInSource;
    QString name = title + extension;
    if (tags.Track > 0)
        name = QString::number(tags.Track).rightJustified(2, u'0') + u' ' + name;
    return {{artist, album}, name};
}

// A stem cut short may end in a blank or a dot, which would stand before the extension.
void ChopTrailingBlanks(QString &text) {
    while (text.endsWith(u' ') || text.endsWith(u'.'))
        text.chop(1);
}

// A file's name of at most length units (0: any), its extension kept where it leaves room.
QString ShortenedName(const QString &name, int length) {
    if (length <= 0 || name.size() <= length)
        return name;
    const QString extension = ExtensionOf(name);
    if (extension.size() >= length)
        return Cut(name, length);
    QString stem = Cut(name.left(name.size() - extension.size()), length - extension.size());
    ChopTrailingBlanks(stem);
    return (stem.isEmpty() ? QStringLiteral("_") : stem) + extension;
}

// A part of a path as the file system and the player take it.
QString FittedPart(const QString &part, const TCopyLayoutOptions &options, bool isFile) {
    QString fitted = options.DosNames ? DosFileName(part) : part;
    const int length = options.Layout.MaxNameLength;
    if (length > 0 && fitted.size() > length) {
        fitted = isFile ? ShortenedName(fitted, length) : Cut(fitted, length);
        // A cut may end a name in a dot or a blank again.
        if (options.DosNames)
            fitted = DosFileName(fitted);
    }
    return fitted;
}

QString Folded(const QString &text) {
    return text.toCaseFolded();
}

} // namespace

QString WithNameWithin(const QString &path, int length) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.left(slash + 1) + ShortenedName(path.mid(slash + 1), length);
}

QString SubFolderName(int index) {
    return QString::number(index + 1).rightJustified(2, u'0');
}

std::vector<TCopyPlace> LayOutCopies(const std::vector<TCopyNameSource> &files,
                                     const TCopyLayoutOptions &options) {
    const size_t count = files.size();
    std::vector<TCopyPlace> places(count);
    // The folders and names before the spread over sub-folders, and how many files each folder
    // would take.
    std::vector<QStringList> folders(count);
    std::vector<QString> names(count);
    std::vector<QString> folderKeys(count);
    QHash<QString, int> folderFiles;
    for (size_t at = 0; at < count; ++at) {
        TNamed named = NamedAsAsked(files[at], options.Naming);
        if (options.Numbered)
            named.Name = QString::number(options.FirstNumber + static_cast<int>(at))
                             .rightJustified(options.NumberWidth, u'0') +
                         u' ' + named.Name;
        for (QString &folder : named.Folders) {
            folder = FittedPart(folder, options, false);
            if (folder.isEmpty() || folder == u"." || folder == u"..")
                folder = QStringLiteral("_");
        }
        names[at] = FittedPart(named.Name, options, true);
        places[at].Renamed = names[at] != named.Name;
        folderKeys[at] = Folded(named.Folders.join(u'/'));
        folders[at] = std::move(named.Folders);
        ++folderFiles[folderKeys[at]];
    }

    const int perFolder = options.Layout.MaxFilesPerFolder;
    const int maxFolders = options.Layout.MaxFolders;
    // Names made for the device are kept apart; names as in the source are the user's own.
    const bool unique = options.Naming != TDeviceNaming::Source || options.Layout.MaxNameLength > 0;
    QHash<QString, int> placed;       // files placed so far in each folder before the spread
    QHash<QString, QString> spelling; // each folder as its first file spelled it, folded
    QSet<QString> foldersUsed;        // folded, "" for the target itself
    QSet<QString> taken;              // folded "folder/name"
    QHash<QString, int> nextSuffix;   // the next " (N)" to try for a folded "folder/name"
    for (size_t at = 0; at < count; ++at) {
        QStringList folder = folders[at];
        const QString &key = folderKeys[at];
        const int index = placed[key]++;
        // The files without a folder of their own follow the numbers of a device's earlier runs.
        const int offset = key.isEmpty() ? std::max(0, options.FirstNumber - 1) : 0;
        if (perFolder > 0 && offset + folderFiles.value(key) > perFolder)
            folder << SubFolderName((offset + index) / perFolder);

        // The folders it needs: every one on the way, or the target itself, each spelled as
        // the first file that went there spelled it.
        QStringList needed;
        QStringList spelled;
        QString path;
        for (const QString &part : std::as_const(folder)) {
            const QString joined = path.isEmpty() ? part : path + u'/' + part;
            needed << Folded(joined);
            path = spelling.value(needed.constLast(), joined);
            spelled << path;
        }
        if (needed.isEmpty())
            needed << QString();
        qsizetype added = 0;
        for (const QString &need : std::as_const(needed))
            if (!foldersUsed.contains(need))
                ++added;
        if (maxFolders > 0 && foldersUsed.size() + added > maxFolders) {
            places[at].OverFolderLimit = true;
            places[at].Renamed = false;
            continue;
        }
        for (qsizetype part = 0; part < spelled.size(); ++part) {
            if (!spelling.contains(needed[part]))
                spelling.insert(needed[part], spelled[part]);
        }
        for (const QString &need : std::as_const(needed))
            foldersUsed.insert(need);
        const QString folderKey = needed.constLast();
        const QString &folderPath = path;

        QString name = names[at];
        if (unique) {
            const QString base = folderKey + u'/' + Folded(name);
            if (taken.contains(base)) {
                const QString extension = ExtensionOf(name);
                const QString stem = name.left(name.size() - extension.size());
                const int length = options.Layout.MaxNameLength;
                for (int suffix = std::max(2, nextSuffix.value(base));; ++suffix) {
                    const QString tail = QStringLiteral(" (%1)").arg(suffix) + extension;
                    QString candidate = length > 0 && stem.size() + tail.size() > length
                                            ? Cut(stem, length - tail.size())
                                            : stem;
                    ChopTrailingBlanks(candidate);
                    candidate += tail;
                    if (!taken.contains(folderKey + u'/' + Folded(candidate))) {
                        nextSuffix.insert(base, suffix + 1);
                        name = candidate;
                        places[at].Renamed = true;
                        break;
                    }
                }
            }
            taken.insert(folderKey + u'/' + Folded(name));
        }
        places[at].Path = folderPath.isEmpty() ? name : folderPath + u'/' + name;
    }
    return places;
}
