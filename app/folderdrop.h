// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class QMimeData;

// The local folder that dragged data names: its first address, when that is a folder on
// this machine; empty for anything else.
QString DroppedFolder(const QMimeData *data);

// Lets a folder dragged from a file manager be dropped onto a folder field: the field takes
// the folder's path as if it had been typed, and then `left` runs as when the focus leaves
// the field. Dragged files and other addresses are refused; dragged text drops as usual.
// Lives as long as the field.
class TFolderDrop : public QObject {
public:
    TFolderDrop(QLineEdit *edit, std::function<void()> left);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    std::function<void()> m_left;
};
