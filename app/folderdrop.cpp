// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/folderdrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

// Turns dragged data into an absolute folder path or an empty text, and lets an event filter on
// the edit act on that answer. Entering, moving and dropping get the same check, so a drag is
// refused before the button is released. Only the drop itself changes the text, and it does so
// before the callback runs.
QString DroppedFolder(const QMimeData *data) {
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return {};
    const QFileInfo folder(urls.constFirst().toLocalFile());
    if (!folder.isDir())
        return {};
    return folder.absoluteFilePath();
}

TFolderDrop::TFolderDrop(QLineEdit *edit, std::function<void()> left)
    : QObject(edit)
    , m_edit(edit)
    , m_left(std::move(left)) {
    edit->setAcceptDrops(true);
    edit->installEventFilter(this);
}

bool TFolderDrop::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_edit)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag enter and drag move events derive from QDropEvent, so one cast serves all three
        // cases.
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            return false; // plain text drops into the field as the edit does it
        const QString folder = DroppedFolder(drop->mimeData());
        if (folder.isEmpty()) {
            drop->ignore();
            return true;
        }
        // Reported as a copy whatever the source proposed, since a source told of a move may
        // remove its folder.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop) {
            m_edit->setText(folder);
            m_left();
        }
        return true;
    }
    default:
        return false;
    }
}
