// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagcache.h"

#include "core/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>

namespace {

// Marks the file as a tag cache of this program ("Vdlr"), and the layout of its table.
constexpr qint64 CacheApplicationId = 0x56646c72;
constexpr int CacheLayoutVersion = 2;

// Qt keeps connections in one registry for the process, and adding a name twice replaces the first
// connection. A fresh number for each call avoids that, and the atomic counter lets worker threads
// ask at once.
QString NewConnectionName() {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("vedalir-tags-%1").arg(counter.fetch_add(1));
}

// The table of the cache: one row for each folder, its key, with the entries of its files in
// one value (see TFolderCoding). A folder's files are read and written together, and a row a
// file would cost the database's work for each of them and the folder's path in each key.
// The rows are kept by row number, their key in an index beside them: a folder's entries are
// too long for a table ordered by its key, which would spread them over pages of their own.
const char *const CreateTable = R"(CREATE TABLE IF NOT EXISTS folders (
    folder BLOB NOT NULL UNIQUE,
    entries BLOB NOT NULL))";

// The entries of a folder's files as the cache keeps them, back to back, numbers little-endian:
// the name (2 bytes of length, then its bytes), the size and the modification time (8 bytes
// each), the length in milliseconds (4 bytes), the year and the track (2 bytes each), the disc
// and the rating (1 byte each), then the artist, the album artist, the album, the title and the
// genre (each 2 bytes of length, then UTF-8). A text the same as the entry before's is kept as
// the length 0xffff alone. The entries are written in the order of their names' bytes, so that
// reading them needs no sorting; those of another order are read all the same.
class TFolderCoding {
public:
    static QByteArray Encode(const QHash<QByteArray, TCachedTags> &entries) {
        std::vector<QHash<QByteArray, TCachedTags>::const_iterator> byName;
        byName.reserve(static_cast<size_t>(entries.size()));
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
            byName.push_back(entry);
        std::sort(byName.begin(), byName.end(),
                  [](const auto &a, const auto &b) { return a.key() < b.key(); });
        QByteArray out;
        out.reserve(entries.size() * 96);
        std::array<QByteArray, TextCount> previous;
        for (const auto &entry : byName) {
            const TCachedTags &tags = entry.value();
            const TTagRecord &record = tags.Record;
            PutText(out, entry.key());
            Put<quint64>(out, static_cast<quint64>(tags.Stamp.Bytes));
            Put<quint64>(out, static_cast<quint64>(tags.Stamp.ModifiedNs));
            Put<quint32>(out,
                         static_cast<quint32>(std::clamp<qint64>(record.LengthMs, 0, 0xffffffff)));
            Put<quint16>(out, static_cast<quint16>(std::clamp(record.Year, 0, 0xffff)));
            Put<quint16>(out, static_cast<quint16>(std::clamp(record.Track, 0, 0xffff)));
            Put<quint8>(out, static_cast<quint8>(std::clamp(record.Disc, 0, 0xff)));
            Put<quint8>(out, static_cast<quint8>(std::clamp(record.Rating, 0, 0xff)));
            const std::array<const QString *, TextCount> texts = {
                &record.Artist, &record.AlbumArtist, &record.Album, &record.Title, &record.Genre};
            for (size_t at = 0; at < TextCount; ++at) {
                QByteArray text = texts[at]->toUtf8();
                if (!text.isEmpty() && text == previous[at]) {
                    Put<quint16>(out, SameAsBefore);
                    continue;
                }
                PutText(out, text);
                previous[at] = std::move(text);
            }
        }
        return out;
    }

    // False when the bytes are not entries of this layout: the file is then damaged.
    static bool Decode(QByteArrayView bytes, std::vector<TFolderEntries::TEntry> &entries) {
        entries.clear();
        const char *at = bytes.data();
        const char *const end = at + bytes.size();
        std::array<QByteArrayView, TextCount> previous;
        bool byName = true;
        while (at < end) {
            TFolderEntries::TEntry &entry = entries.emplace_back();
            TTagRecordUtf8 &record = entry.Record;
            quint16 year = 0;
            quint16 track = 0;
            quint8 disc = 0;
            quint8 rating = 0;
            quint32 length = 0;
            quint64 size = 0;
            quint64 modified = 0;
            if (!TakeText(at, end, entry.Name) || !Take(at, end, size) ||
                !Take(at, end, modified) || !Take(at, end, length) || !Take(at, end, year) ||
                !Take(at, end, track) || !Take(at, end, disc) || !Take(at, end, rating))
                return false;
            entry.Stamp.Bytes = static_cast<qint64>(size);
            entry.Stamp.ModifiedNs = static_cast<qint64>(modified);
            record.LengthMs = length;
            record.Year = year;
            record.Track = track;
            record.Disc = disc;
            record.Rating = rating;
            const std::array<QByteArrayView *, TextCount> texts = {
                &record.Artist, &record.AlbumArtist, &record.Album, &record.Title, &record.Genre};
            for (size_t field = 0; field < TextCount; ++field) {
                quint16 units = 0;
                if (!Take(at, end, units))
                    return false;
                if (units == SameAsBefore) {
                    *texts[field] = previous[field];
                    continue;
                }
                if (end - at < units)
                    return false;
                *texts[field] = previous[field] = QByteArrayView(at, units);
                at += units;
            }
            if (entries.size() > 1 && !(entries[entries.size() - 2].Name < entry.Name))
                byName = false;
        }
        if (!byName) {
            // Of an earlier version, which wrote them in no order. A name kept twice (never
            // written so) is found as it was read last.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto &a, const auto &b) { return a.Name < b.Name; });
            const auto last =
                std::unique(entries.rbegin(), entries.rend(),
                            [](const auto &a, const auto &b) { return a.Name == b.Name; });
            entries.erase(entries.begin(), last.base());
        }
        return true;
    }

private:
    static constexpr size_t TextCount = 5;
    static constexpr quint16 SameAsBefore = 0xffff;
    // Longer texts are cut: no tag worth showing is near that long.
    static constexpr qsizetype MaxTextBytes = 0xfffe;

    template <typename T>
    static void Put(QByteArray &out, T value) {
        const T little = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&little), sizeof little);
    }
    static void PutText(QByteArray &out, const QByteArray &text) {
        const qsizetype size = std::min(text.size(), MaxTextBytes);
        Put<quint16>(out, static_cast<quint16>(size));
        out.append(text.constData(), size);
    }

    template <typename T>
    static bool Take(const char *&at, const char *end, T &value) {
        if (end - at < static_cast<qsizetype>(sizeof value))
            return false;
        std::memcpy(&value, at, sizeof value);
        value = qFromLittleEndian(value);
        at += sizeof value;
        return true;
    }
    static bool TakeText(const char *&at, const char *end, QByteArrayView &text) {
        quint16 size = 0;
        if (!Take(at, end, size) || size == SameAsBefore || end - at < size)
            return false;
        text = QByteArrayView(at, size);
        at += size;
        return true;
    }
};

QSqlDatabase OpenConnection(const QString &connection, const QString &fileName) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(fileName);
    // Another process (the window beside the command line) may be writing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // The result is left to the callers, who ask isOpen(). SQLite makes a missing file here and
    // does not yet read an existing one, so success says little about the contents.
    db.open();
    return db;
}

bool Exec(QSqlDatabase &db, const QString &statement) {
    QSqlQuery query(db);
    return query.exec(statement);
}

// Whether an open file is a usable cache, making its table in a file that is new (empty).
bool CheckOrLayOut(QSqlDatabase &db) {
    if (!db.isOpen())
        return false;
    // The first read of the file's header, in one statement: a file that is no database fails
    // here.
    qint64 application = 0;
    qint64 layout = 0;
    qint64 tables = 0;
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT (SELECT application_id FROM pragma_application_id),"
                                       " (SELECT user_version FROM pragma_user_version),"
                                       " (SELECT count(*) FROM sqlite_master)")) ||
            !query.next())
            return false;
        application = query.value(0).toLongLong();
        layout = query.value(1).toLongLong();
        tables = query.value(2).toLongLong();
    }
    // The rows are read from the file mapped into memory rather than a system call a page.
    Exec(db, QStringLiteral("PRAGMA mmap_size=268435456"));
    if (tables == 0 && application == 0) {
        return Exec(db, QStringLiteral("PRAGMA journal_mode=WAL")) &&
               Exec(db, QStringLiteral("PRAGMA application_id=%1").arg(CacheApplicationId)) &&
               Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(CacheLayoutVersion)) &&
               Exec(db, QString::fromLatin1(CreateTable));
    }
    return application == CacheApplicationId && layout == CacheLayoutVersion &&
           Exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
}

} // namespace

QString DefaultTagCacheFile() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache + u'/' + ApplicationId() + QStringLiteral("/tags.sqlite");
}

bool TFolderEntries::Read(QByteArrayView bytes) {
    if (TFolderCoding::Decode(bytes, m_entries))
        return true;
    m_entries.clear();
    return false;
}

namespace {

// The first key past every key that begins with the prefix; empty when there is none (the
// prefix is empty or all 0xff).
QByteArray PastPrefix(QByteArray prefix) {
    while (!prefix.isEmpty() && static_cast<uchar>(prefix.back()) == 0xff)
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix.back() = static_cast<char>(static_cast<uchar>(prefix.back()) + 1);
    return prefix;
}

QByteArray CommonPrefix(const std::vector<QByteArray> &keys) {
    if (keys.empty())
        return {};
    qsizetype length = keys.front().size();
    for (const QByteArray &key : keys) {
        length = std::min(length, key.size());
        qsizetype same = 0;
        while (same < length && key[same] == keys.front()[same])
            ++same;
        length = same;
    }
    return keys.front().left(length);
}

// A pass over the rows of a range costs a small part of a lookup for each: it reads at most
// this many rows for each folder asked for, and a few more.
constexpr qint64 RangeRowsPerFolder = 3;
constexpr qint64 RangeRowsBeyond = 64;

} // namespace

// The two statements are prepared once for the connection and used again at each call. They hold
// on to the connection, so they must go before it does.
struct TTagCache::TQueries {
    QSqlQuery Folder;
    QSqlQuery Insert;
};

TTagCache::TTagCache(const QString &fileName)
    : m_connection(NewConnectionName()) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (Connect(fileName))
        return;
    Disconnect();
    SetAside(fileName);
    m_setAside = true;
    m_open = Connect(fileName);
}

TTagCache::~TTagCache() {
    Disconnect();
}

bool TTagCache::Connect(const QString &fileName) {
    QSqlDatabase db = OpenConnection(m_connection, fileName);
    if (!CheckOrLayOut(db))
        return false;
    m_queries = std::make_unique<TQueries>(TQueries{QSqlQuery(db), QSqlQuery(db)});
    m_queries->Folder.setForwardOnly(true);
    m_open =
        m_queries->Folder.prepare(QStringLiteral("SELECT entries FROM folders WHERE folder = ?")) &&
        m_queries->Insert.prepare(
            QStringLiteral("INSERT OR REPLACE INTO folders (folder, entries) VALUES (?, ?)"));
    return m_open;
}

void TTagCache::Disconnect() {
    m_queries.reset();
    m_open = false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void TTagCache::SetAside(const QString &fileName) {
    const QString aside = fileName + QStringLiteral(".damaged");
    // The journal files belong to the file set aside: a new file must not take them up.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // QFile::rename does not overwrite, so an older file goes first. For tags.sqlite the three
        // rounds end in tags.sqlite.damaged, tags.sqlite.damaged-wal and tags.sqlite.damaged-shm.
        // A file that cannot be renamed is deleted, since its name has to be free.
        QFile::remove(aside + suffix);
        if (QFileInfo::exists(fileName + suffix) &&
            !QFile::rename(fileName + suffix, aside + suffix))
            QFile::remove(fileName + suffix);
    }
}

QByteArray TTagCache::FolderRow(const QByteArray &folder) {
    if (!m_open)
        return {};
    QSqlQuery &query = m_queries->Folder;
    query.addBindValue(folder);
    if (!query.exec()) {
        m_failed = true;
        return {};
    }
    QByteArray entries;
    if (query.next())
        entries = query.value(0).toByteArray();
    if (query.lastError().isValid())
        m_failed = true;
    query.finish();
    return entries;
}

QHash<QByteArray, TCachedTags> TTagCache::FolderEntries(const QByteArray &folder) {
    const QByteArray row = FolderRow(folder);
    TFolderEntries read;
    if (!read.Read(row))
        m_failed = true;
    QHash<QByteArray, TCachedTags> entries;
    entries.reserve(static_cast<qsizetype>(read.All().size()));
    for (const TFolderEntries::TEntry &entry : read.All())
        entries.insert(entry.Name.toByteArray(), {entry.Stamp, entry.Record.Decoded()});
    return entries;
}

void TTagCache::ReadFolders(const std::vector<QByteArray> &folders,
                            const std::function<bool(size_t, QByteArray)> &take) {
    std::vector<bool> given(folders.size(), false);
    const auto giveRest = [&] {
        for (size_t at = 0; at < folders.size(); ++at) {
            if (!given[at] && !take(at, QByteArray()))
                return;
        }
    };
    if (!m_open || folders.empty()) {
        giveRest();
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // One read transaction for all the rows: one look at the journal instead of one a row.
    const bool transaction = db.transaction();
    const auto end = qScopeGuard([&] {
        if (transaction)
            db.commit();
    });

    // The folders of a list mostly lie below one folder, and the cache mostly keeps few other
    // rows there: then one pass over that range reads them all. At most this many rows of the
    // range are read; when it holds more, the folders not found in them are looked up one by
    // one.
    const qint64 limit = RangeRowsPerFolder * static_cast<qint64>(folders.size()) + RangeRowsBeyond;
    QHash<QByteArray, size_t> indexOf;
    indexOf.reserve(static_cast<qsizetype>(folders.size()));
    for (size_t at = 0; at < folders.size(); ++at)
        indexOf.insert(folders[at], at);
    bool stopped = false;
    const bool whole =
        ReadRange(CommonPrefix(folders), limit, [&](QByteArray folder, QByteArray entries) {
            const auto found = indexOf.constFind(folder);
            if (found == indexOf.cend() || given[*found])
                return true;
            given[*found] = true;
            stopped = !take(*found, std::move(entries));
            return !stopped;
        });
    if (stopped)
        return;
    if (!whole && !m_failed) {
        for (size_t at = 0; at < folders.size(); ++at) {
            if (given[at])
                continue;
            given[at] = true;
            if (!take(at, FolderRow(folders[at])))
                return;
        }
    }
    giveRest();
}

bool TTagCache::ReadRange(const QByteArray &prefix, qint64 limit,
                          const std::function<bool(QByteArray, QByteArray)> &take) {
    if (!m_open)
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const bool transaction = db.transaction();
    const auto end = qScopeGuard([&] {
        if (transaction)
            db.commit();
    });
    const QByteArray past = PastPrefix(prefix);
    QSqlQuery pass(db);
    pass.setForwardOnly(true);
    // One row past the limit tells whether the range holds more.
    if (!pass.prepare(QStringLiteral("SELECT folder, entries FROM folders") +
                      (past.isEmpty() ? QStringLiteral(" WHERE folder >= ?")
                                      : QStringLiteral(" WHERE folder >= ? AND folder < ?")) +
                      QStringLiteral(" LIMIT ?"))) {
        m_failed = true;
        return false;
    }
    pass.addBindValue(prefix);
    if (!past.isEmpty())
        pass.addBindValue(past);
    pass.addBindValue(limit + 1);
    if (!pass.exec()) {
        m_failed = true;
        return false;
    }
    qint64 rows = 0;
    while (pass.next()) {
        if (++rows > limit)
            return false;
        if (!take(pass.value(0).toByteArray(), pass.value(1).toByteArray()))
            return false;
    }
    if (pass.lastError().isValid()) {
        m_failed = true;
        return false;
    }
    return true;
}

bool TTagCache::Store(const std::vector<TEntry> &entries) {
    if (!m_open || entries.empty())
        return m_open;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_failed = true;
        return false;
    }
    // Each folder's row in place of the one it had, with the entries it had for other files.
    QHash<QByteArray, std::vector<const TEntry *>> byFolder;
    for (const TEntry &entry : entries)
        byFolder[entry.Folder].push_back(&entry);
    QSqlQuery &insert = m_queries->Insert;
    for (auto folder = byFolder.cbegin(); folder != byFolder.cend(); ++folder) {
        QHash<QByteArray, TCachedTags> kept = FolderEntries(folder.key());
        if (m_failed) {
            db.rollback();
            return false;
        }
        for (const TEntry *entry : folder.value())
            kept.insert(entry->Name, entry->Tags);
        insert.addBindValue(folder.key());
        insert.addBindValue(TFolderCoding::Encode(kept));
        if (!insert.exec()) {
            m_failed = true;
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        m_failed = true;
        db.rollback();
        return false;
    }
    return true;
}
