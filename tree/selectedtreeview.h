#pragma once

#include <QTreeView>

// Placeholder of the selectable tree until the tree control lands.
class TSelectableTree : public QTreeView {
    Q_OBJECT

public:
    explicit TSelectableTree(QWidget *parent = nullptr)
        : QTreeView(parent) {}
};
