// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagcache.h"

#include "core/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>

namespace {

// Marks the file as a tag cache of this program ("Vdlr"), and the layout of its table.
constexpr qint64 CacheApplicationId = 0x56646c72;
// A change to the table's columns needs a new number here. Files with another number are set aside
// by Prepare, not converted.
constexpr int CacheLayoutVersion = 1;

// Qt keeps connections in one registry for the process, and adding a name twice replaces the first
// connection. A fresh number for each call avoids that, and the atomic counter lets worker threads
// ask at once.
QString NewConnectionName() {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("vedalir-tags-%1").arg(counter.fetch_add(1));
}

// The tables of the cache. The file's folder and name are its key and the table is ordered by
// them, so that the files of one folder lie together and are found by one range lookup; the
// key is the table's only index.
const char *const CreateTable = R"(CREATE TABLE IF NOT EXISTS tags (
    folder BLOB NOT NULL,
    name BLOB NOT NULL,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    artist TEXT,
    album_artist TEXT,
    album TEXT,
    title TEXT,
    genre TEXT,
    track INTEGER,
    disc INTEGER,
    year INTEGER,
    length_ms INTEGER,
    rating INTEGER,
    PRIMARY KEY (folder, name)) WITHOUT ROWID)";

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

std::optional<qint64> PragmaValue(QSqlDatabase &db, const QString &name) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA ") + name) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// Whether an open file is a usable cache, making its table in a file that is new (empty).
bool CheckOrLayOut(QSqlDatabase &db) {
    if (!db.isOpen())
        return false;
    // The first read of the file's header: a file that is no database fails here.
    const std::optional<qint64> application = PragmaValue(db, QStringLiteral("application_id"));
    const std::optional<qint64> layout = PragmaValue(db, QStringLiteral("user_version"));
    const std::optional<qint64> tables = [&]() -> std::optional<qint64> {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
            return std::nullopt;
        return query.value(0).toLongLong();
    }();
    if (!application || !layout || !tables)
        return false;
    // No tables and no id mean a new or zero-length file, which may be laid out. A database with
    // tables but id 0 belongs to something else: it falls through to the comparison below and is
    // refused, so nothing is written into it.
    if (*tables == 0 && *application == 0) {
        // The steps stop at the first failure. CREATE TABLE IF NOT EXISTS lets two processes that
        // both found the file empty get through the last step.
        return Exec(db, QStringLiteral("PRAGMA journal_mode=WAL")) &&
               Exec(db, QStringLiteral("PRAGMA application_id=%1").arg(CacheApplicationId)) &&
               Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(CacheLayoutVersion)) &&
               Exec(db, QString::fromLatin1(CreateTable));
    }
    return *application == CacheApplicationId && *layout == CacheLayoutVersion &&
           Exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
}

// Empty text is stored as NULL, which toString() in FolderEntries turns back into an empty string.
QVariant TextOrNull(const QString &text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Zero is stored as NULL and reads back as 0, so absent numbers survive the round trip.
QVariant NumberOrNull(qint64 number) {
    return number == 0 ? QVariant() : QVariant(number);
}

} // namespace

QString DefaultTagCacheFile() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache + u'/' + ApplicationId() + QStringLiteral("/tags.sqlite");
}

// The two statements are prepared once for the connection and used again at each call. They hold
// on to the connection, so they must go before it does.
struct TTagCache::TQueries {
    QSqlQuery Folder;
    QSqlQuery Insert;
};

// m_open stays true only when the file opened and both statements were prepared. SQLite looks up
// the table while preparing, so a file without it is caught here and not at the first lookup. Such
// a cache finds and stores nothing, but HasFailed() stays false.
TTagCache::TTagCache(const QString &fileName)
    : m_connection(NewConnectionName()) {
    QSqlDatabase db = OpenConnection(m_connection, fileName);
    m_open = db.isOpen();
    if (!m_open)
        return;
    m_queries = std::make_unique<TQueries>(TQueries{QSqlQuery(db), QSqlQuery(db)});
    // The rows are read once from first to last, so Qt need not keep those already passed.
    m_queries->Folder.setForwardOnly(true);
    m_open = m_queries->Folder.prepare(QStringLiteral(
                 "SELECT name, size, mtime, artist, album_artist, album, title, genre, track, "
                 "disc, year, length_ms, rating FROM tags WHERE folder = ?")) &&
             m_queries->Insert.prepare(QStringLiteral(
                 "INSERT OR REPLACE INTO tags (folder, name, size, mtime, artist, album_artist, "
                 "album, title, genre, track, disc, year, length_ms, rating) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
}

TTagCache::~TTagCache() {
    // The order matters: the queries go first, then the local handle at the end of its block, and
    // the registered name last. Removing a connection that a query or handle still uses makes Qt
    // warn and leaves that query unusable.
    m_queries.reset();
    {
        // The false asks for the registered handle without opening the connection again if it is
        // closed.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool TTagCache::Prepare(const QString &fileName) {
    // SQLite makes a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const QString connection = NewConnectionName();
    bool usable = false;
    {
        QSqlDatabase db = OpenConnection(connection, fileName);
        usable = CheckOrLayOut(db);
        db.close();
    }
    // The connection must be closed and gone before SetAside renames the file, or it would go on
    // using the file under its new name.
    QSqlDatabase::removeDatabase(connection);
    if (usable)
        return false;
    SetAside(fileName);
    {
        QSqlDatabase db = OpenConnection(connection, fileName);
        // The result is not used: if the new file cannot be laid out either, a TTagCache opened on
        // it fails to prepare its statements and counts as not open.
        CheckOrLayOut(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return true;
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

// Stamps are returned, not checked: the caller must compare them with the file's present stamp.
// After an error midway the rows read so far are still returned, with m_failed set.
QHash<QByteArray, TCachedTags> TTagCache::FolderEntries(const QByteArray &folder) {
    QHash<QByteArray, TCachedTags> entries;
    if (!m_open)
        return entries;
    QSqlQuery &query = m_queries->Folder;
    // Values fill the placeholders by position, and exec() starts the count again, so the reused
    // statement takes exactly one value at each call.
    query.addBindValue(folder);
    if (!query.exec()) {
        m_failed = true;
        return entries;
    }
    while (query.next()) {
        TCachedTags tags;
        // The column numbers follow the SELECT in the constructor: name is 0, size 1, mtime 2, and
        // so on to rating, 12. A change to that list must be made here too.
        tags.Stamp.Bytes = query.value(1).toLongLong();
        tags.Stamp.ModifiedNs = query.value(2).toLongLong();
        TTagRecord &record = tags.Record;
        record.Artist = query.value(3).toString();
        record.AlbumArtist = query.value(4).toString();
        record.Album = query.value(5).toString();
        record.Title = query.value(6).toString();
        record.Genre = query.value(7).toString();
        record.Track = query.value(8).toInt();
        record.Disc = query.value(9).toInt();
        record.Year = query.value(10).toInt();
        record.LengthMs = query.value(11).toLongLong();
        record.Rating = query.value(12).toInt();
        entries.insert(query.value(0).toByteArray(), std::move(tags));
    }
    // next() returns false both after the last row and on an error; only lastError() tells them
    // apart.
    if (query.lastError().isValid())
        m_failed = true;
    // Resets the statement, so that no read stays open on the file between calls.
    query.finish();
    return entries;
}

// With nothing to store, an open cache reports success without starting a transaction. Otherwise
// it is all or nothing: one failed insert rolls back the whole batch.
bool TTagCache::Store(const std::vector<TEntry> &entries) {
    if (!m_open || entries.empty())
        return m_open;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Without a transaction around the batch SQLite would commit each insert by itself, which is
    // far slower.
    if (!db.transaction()) {
        m_failed = true;
        return false;
    }
    QSqlQuery &insert = m_queries->Insert;
    for (const TEntry &entry : entries) {
        const TTagRecord &record = entry.Tags.Record;
        // The fourteen values follow the column order of the INSERT. SQLite does not enforce the
        // declared column types, so two values swapped here would be stored without an error.
        insert.addBindValue(entry.Folder);
        insert.addBindValue(entry.Name);
        insert.addBindValue(entry.Tags.Stamp.Bytes);
        insert.addBindValue(entry.Tags.Stamp.ModifiedNs);
        insert.addBindValue(TextOrNull(record.Artist));
        insert.addBindValue(TextOrNull(record.AlbumArtist));
        insert.addBindValue(TextOrNull(record.Album));
        insert.addBindValue(TextOrNull(record.Title));
        insert.addBindValue(TextOrNull(record.Genre));
        insert.addBindValue(NumberOrNull(record.Track));
        insert.addBindValue(NumberOrNull(record.Disc));
        insert.addBindValue(NumberOrNull(record.Year));
        insert.addBindValue(NumberOrNull(record.LengthMs));
        insert.addBindValue(NumberOrNull(record.Rating));
        if (!insert.exec()) {
            m_failed = true;
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        m_failed = true;
        // A failed commit, for instance on a busy file, can leave the transaction open; the
        // rollback ends it so that the connection can start another.
        db.rollback();
        return false;
    }
    return true;
}
