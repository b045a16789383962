// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/playlistinfo.h"

#include "core/lists/tagorder.h"

#include <QHash>

#include <cmath>
#include <utility>
#include <vector>

namespace {

QStringView WithoutExtension(QStringView name) {
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // ".hidden" is all name.
    return dot > 0 ? name.first(dot) : name;
}

QString InfoLineOf(qint64 seconds, QStringView text) {
    QString clean = text.trimmed().toString();
    for (QChar &c : clean) {
        if (c == u'\n' || c == u'\r')
            c = u' ';
    }
    if (clean.size() > MaxInfoTextUnits) {
        qsizetype length = MaxInfoTextUnits;
        if (clean.at(length - 1).isHighSurrogate())
            --length;
        clean.truncate(length);
    }
    return QStringLiteral("#EXTINF:%1,").arg(seconds) + clean;
}

} // namespace

QString ExtendedPlaylistHeader() {
    return QStringLiteral("#EXTM3U");
}

QString BareInfoLine(QStringView fileName) {
    return InfoLineOf(-1, WithoutExtension(fileName));
}

TPlaylistTags::TPlaylistTags(std::shared_ptr<const TFileStore> store,
                             std::shared_ptr<const TTagTable> tags)
    : m_store(std::move(store))
    , m_tags(std::move(tags)) {
    if (!m_store || !m_tags || m_tags->FileCount() != m_store->FileCount()) {
        m_store.reset();
        m_tags.reset();
    }
}

bool TPlaylistTags::AnyRead(const std::vector<TFileId> &files) const {
    if (!m_tags || m_tags->ReadCount() == 0)
        return false;
    for (const TFileId file : files) {
        if (m_tags->IsRead(file))
            return true;
    }
    return false;
}

QString TPlaylistTags::InfoLine(TFileId file) const {
    const QStringView name = m_store->NameOf(file);
    if (!m_tags->IsRead(file))
        return BareInfoLine(name);
    const qint64 lengthMs = m_tags->LengthMs(file);
    const qint64 seconds = lengthMs > 0 ? std::llround(static_cast<double>(lengthMs) / 1000.0) : -1;
    const QStringView title = m_tags->Title(file);
    if (title.trimmed().isEmpty())
        return InfoLineOf(seconds, WithoutExtension(name));
    const QStringView artist = ArtistOf(*m_tags, file);
    if (artist.trimmed().isEmpty())
        return InfoLineOf(seconds, title);
    return InfoLineOf(seconds, QString(artist.trimmed() + QStringLiteral(" - ") + title.trimmed()));
}

QStringList TPlaylistTags::InfoLinesOf(const QStringList &paths) const {
    if (!m_tags || m_tags->ReadCount() == 0 || paths.isEmpty())
        return {};
    QMultiHash<QString, qsizetype> wanted;
    wanted.reserve(paths.size());
    for (qsizetype at = 0; at < paths.size(); ++at)
        wanted.insert(paths[at], at);
    std::vector<qint64> fileOf(static_cast<size_t>(paths.size()), -1);
    bool anyRead = false;
    const TFileId files = static_cast<TFileId>(m_store->FileCount());
    for (TFileId file = 0; file < files; ++file) {
        const auto [first, last] = wanted.equal_range(m_store->PathOf(file));
        for (auto found = first; found != last; ++found) {
            fileOf[static_cast<size_t>(*found)] = file;
            anyRead = anyRead || m_tags->IsRead(file);
        }
    }
    if (!anyRead)
        return {};
    QStringList lines;
    lines.reserve(paths.size());
    for (qsizetype at = 0; at < paths.size(); ++at) {
        const qint64 file = fileOf[static_cast<size_t>(at)];
        lines << (file < 0 ? BareInfoLine(paths[at]) : InfoLine(static_cast<TFileId>(file)));
    }
    return lines;
}
