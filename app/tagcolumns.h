// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/filelistmodel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QHeaderView;
class QTimer;
class QTableView;
class TForm1;
class TJob;
class TTagPreload;

// The tag columns of the window's two file tables: the header's context menu turns each on and
// off in both, and while one is shown the tags of the listed files are read (by the tag job,
// with the progress window) whenever a table gets files whose tags are not known yet.
class TTagColumns : public QObject {
    Q_OBJECT

public:
    // How the window runs a job: with its progress window, one at a time.
    using TRunJob = std::function<void(std::unique_ptr<TJob> job, const QString &operationText,
                                       std::function<void(TJob &job)> done)>;
    struct TTable {
        QTableView *View = nullptr;
        TFileListModel *Model = nullptr;
    };

    TTagColumns(TForm1 &window, QList<TTable> tables, TRunJob runJob);

    // Shows or hides a tag column in both tables; showing one reads the tags that are missing.
    void SetShown(TTagColumn column, bool shown);
    bool IsShown(TTagColumn column) const;

    // Tags are also wanted, for new lists as for shown columns, while this says so.
    void SetAlsoWanted(std::function<bool()> wanted) { m_alsoWanted = std::move(wanted); }

    // The cache file of the tags (DefaultTagCacheFile() unless set).
    void SetCacheFile(const QString &fileName) { m_cacheFile = fileName; }
    QString CacheFile() const { return m_cacheFile; }

    // Starts reading the cache's rows of a source folder while it is scanned, when the tags of
    // the list it brings will be read: the next reading takes them (see TTagPreload).
    void PreloadFor(const QString &sourceDir);
    // Drops the rows read ahead: the scan they were read for brought no list.
    void DropPreload();

    // Reads the tags that the tables lack, now or, while the window runs another job, once it
    // has ended; then calls then (also when nothing was missing, not when the user cancelled).
    void ReadMissingTags(std::function<void()> then = {});

Q_SIGNALS:
    // A table got tags read for it.
    void TagsRead();

public:
    // The same a moment after the last call, while tags are wanted: for a condition being
    // typed.
    void ReadMissingTagsSoon();

private:
    void ShowHeaderMenu(QHeaderView &header, const QPoint &at);
    // Gives a table without tags those of the other table when both list files of one store.
    void AdoptKnownTags();
    // The table whose files lack tags, or none.
    TFileListModel *ModelLackingTags() const;
    bool AnyShown() const;
    bool Wanted() const { return AnyShown() || (m_alsoWanted && m_alsoWanted()); }

    TForm1 &m_window;
    QList<TTable> m_tables;
    TRunJob m_runJob;
    QString m_cacheFile;
    bool m_waiting = false; // a reading waits for the window's job to end
    std::function<void()> m_then;
    std::function<bool()> m_alsoWanted;
    QTimer *m_soon;
    std::shared_ptr<TTagPreload> m_preload;
};
