// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tagcolumns.h"

#include "app/main.h"
#include "core/tags/tagcache.h"
#include "core/tags/tagjob.h"
#include "core/tags/tagpreload.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTimer>

// Brings every cause for reading tags (a column switched on, a new list, the timer, the end of a
// window operation) to ReadMissingTags. That routine first shares tags between tables that list
// one store, then starts a job for the first table still lacking some. The finished job hands its
// tags to the tables of that store and queues another round, so tables with separate stores are
// served one after the other. While the window is busy the request is parked in m_waiting and
// m_then until OperationEnded.
TTagColumns::TTagColumns(TForm1 &window, QList<TTable> tables, TRunJob runJob)
    : QObject(&window)
    , m_window(window)
    , m_tables(std::move(tables))
    , m_runJob(std::move(runJob))
    , m_cacheFile(DefaultTagCacheFile())
    , m_soon(new QTimer(this)) {
    setObjectName(QStringLiteral("TagColumns"));
    m_soon->setSingleShot(true);
    m_soon->setInterval(1000);
    // Wanted() is asked when the timer fires, not when it is started, so a reading that is no
    // longer wanted by then does not begin.
    connect(m_soon, &QTimer::timeout, this, [this] {
        if (Wanted())
            m_window.Guarded([this] { ReadMissingTags(); });
    });
    for (const TTable &table : m_tables) {
        QHeaderView *header = table.View->horizontalHeader();
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QHeaderView::customContextMenuRequested, this,
                [this, header](const QPoint &at) { ShowHeaderMenu(*header, at); });
        // A new list (a scan, a draw) may bring files whose tags are not known: they are
        // read once the operation that brought them has ended.
        connect(table.Model, &QAbstractItemModel::modelReset, this, [this] {
            // Done before asking which model lacks tags, so that a list from a store the other
            // table has tags for need not start a job.
            AdoptKnownTags();
            if (Wanted() && ModelLackingTags() != nullptr)
                QTimer::singleShot(0, this, [this] { ReadMissingTags(); });
        });
    }
    // The reading is queued, so it starts after the handlers of this signal have returned. If the
    // window is busy again by then, ReadMissingTags parks it once more, along with its
    // continuation.
    connect(&m_window, &TForm1::OperationEnded, this, [this] {
        if (m_waiting)
            QTimer::singleShot(0, this, [this] { ReadMissingTags(std::exchange(m_then, {})); });
    });
}

void TTagColumns::PreloadFor(const QString &sourceDir) {
    // Rows of an earlier folder go even when tags are not wanted now, so the next reading is not
    // given rows of the wrong folder.
    m_preload.reset();
    if (Wanted())
        m_preload = std::make_shared<TTagPreload>(m_cacheFile, sourceDir);
}

void TTagColumns::DropPreload() {
    m_preload.reset();
}

void TTagColumns::ReadMissingTagsSoon() {
    // Starting a running timer begins its interval again: calls at 0, 400 and 900 ms lead to one
    // reading at about 1900 ms.
    m_soon->start();
}

bool TTagColumns::IsShown(TTagColumn column) const {
    // The first table answers for all of them, because SetShown gives every table the same
    // setting.
    return !m_tables.isEmpty() && m_tables.front().Model->IsTagColumnShown(column);
}

bool TTagColumns::AnyShown() const {
    return std::any_of(AllTagColumns.begin(), AllTagColumns.end(),
                       [this](TTagColumn column) { return IsShown(column); });
}

void TTagColumns::SetShown(TTagColumn column, bool shown) {
    for (const TTable &table : m_tables)
        table.Model->SetTagColumnShown(column, shown);
    if (shown)
        ReadMissingTags();
}

void TTagColumns::ShowHeaderMenu(QHeaderView &header, const QPoint &at) {
    // popup() returns at once, so the menu lives on the heap and deletes itself when it closes.
    auto *menu = new QMenu(&header);
    menu->setObjectName(QStringLiteral("TagColumnsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const TTagColumn column : AllTagColumns) {
        QAction *action = menu->addAction(TagColumnTitle(column));
        action->setCheckable(true);
        action->setChecked(IsShown(column));
        // Connected after setChecked(), whose toggled signal would otherwise call SetShown for
        // columns that are already shown.
        connect(action, &QAction::toggled, this,
                [this, column](bool on) { m_window.Guarded([&] { SetShown(column, on); }); });
    }
    // Not exec(): the menu must not run an event loop of its own.
    menu->popup(header.viewport()->mapToGlobal(at));
}

void TTagColumns::AdoptKnownTags() {
    for (const TTable &table : m_tables) {
        for (const TTable &other : m_tables) {
            // Only a table with no tags object at all takes one over; a table whose tags are
            // merely incomplete keeps its own and is left to the job.
            if (other.Model != table.Model && other.Model->Tags() != nullptr &&
                table.Model->Tags() == nullptr &&
                other.Model->List().Store() == table.Model->List().Store())
                table.Model->SetTags(other.Model->Tags());
        }
    }
}

TFileListModel *TTagColumns::ModelLackingTags() const {
    for (const TTable &table : m_tables) {
        if (!table.Model->HasAllTags())
            return table.Model;
    }
    return nullptr;
}

void TTagColumns::ReadMissingTags(std::function<void()> then) {
    AdoptKnownTags();
    TFileListModel *model = ModelLackingTags();
    if (model == nullptr) {
        m_waiting = false;
        if (then)
            then();
        return;
    }
    if (m_window.Busy()) {
        m_waiting = true;
        m_then = std::move(then);
        return;
    }
    m_waiting = false;
    // The rows read ahead are moved into this job, so a following round starts without them.
    m_runJob(MakeTagJob(model->List(), m_cacheFile, model->Tags(), std::exchange(m_preload, {})),
             TagReadOperationText(), [this, model, then = std::move(then)](TJob &job) mutable {
                 auto &tagJob = static_cast<TTagJob &>(job);
                 const TTagReadResult &result = tagJob.Result();
                 for (const TTable &table : m_tables) {
                     if (table.Model->List().Store() == model->List().Store())
                         table.Model->SetTags(result.Tags);
                 }
                 Q_EMIT TagsRead();
                 // Even after a cancel the tables have been given the result's tags and TagsRead
                 // has been raised; only the next round and the continuation are dropped.
                 if (result.Cancelled)
                     return;
                 // The other table may still lack tags of a store of its own.
                 QTimer::singleShot(0, this, [this, then = std::move(then)]() mutable {
                     // The continuation is handed from round to round until one finds nothing
                     // missing and calls it.
                     ReadMissingTags(std::move(then));
                 });
             });
}
