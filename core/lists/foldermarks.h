// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The caption of a scan's start folder: the path without one trailing "/" ("/" gives "").
QString RootCaption(const QString &sourceDir);

// What the folder scan asks about the folders it walks: is this folder left out. A folder may
// carry a mark of its own (a node of the window's tree, a listed exclusion); one that does not
// is judged by its nearest ancestor that does.
class TFolderMarks {
public:
    // A folder that carries a mark of its own, as the implementation knows it; null for none.
    using TFolder = const void *;

    virtual ~TFolderMarks() = default;
    // The scan's start folder (its root caption), or null when it carries no mark, so that
    // nothing below it is taken.
    virtual TFolder Root(const QString &rootCaption) const = 0;
    // The sub-folder of a folder with a mark, by its exact name; null when it has none of its
    // own. Called for every sub-folder of a folder, so it must not cost in proportion to the
    // number of the folder's sub-folders.
    virtual TFolder Child(TFolder parent, const QString &name) const = 0;
    // Whether the files of a folder with this mark are left out.
    virtual bool IsLeftOut(TFolder folder) const = 0;
};

// The marks of a list of left-out folders below a start folder, as the command line and the
// settings file give them: a listed folder is left out with everything below it, every other
// folder is taken. The start folder itself listed leaves out everything (the window writes it
// so when every folder is unmarked); a listed folder outside the start folder is passed over.
class TExclusionListMarks final : public TFolderMarks {
public:
    TExclusionListMarks(const QString &rootCaption, const QStringList &excludedFolders);
    ~TExclusionListMarks() override;

    TFolder Root(const QString &rootCaption) const override;
    TFolder Child(TFolder parent, const QString &name) const override;
    bool IsLeftOut(TFolder folder) const override;

private:
    struct TNode {
        bool LeftOut = false;
        QHash<QString, TNode *> Children;
    };
    TNode *Add(TNode *parent, const QString &name);

    QString m_rootCaption;
    std::vector<std::unique_ptr<TNode>> m_nodes; // m_nodes[0] is the start folder
};

// Marks kept in plain memory, independent of where they came from: a copy of the window's
// tree that a scan on another thread can read while the tree stays free to repaint. A folder
// added is left out or taken by its own mark; one without a node follows its ancestor.
class TFolderMarkTree final : public TFolderMarks {
public:
    TFolderMarkTree();
    ~TFolderMarkTree() override;

    // The start folder; replaces any earlier one.
    TFolder SetRoot(const QString &rootCaption, bool leftOut);
    // A sub-folder of a folder added before. Of two with the same name, the first is kept
    // and the second gives null.
    TFolder AddChild(TFolder parent, const QString &name, bool leftOut);

    TFolder Root(const QString &rootCaption) const override;
    TFolder Child(TFolder parent, const QString &name) const override;
    bool IsLeftOut(TFolder folder) const override;

private:
    struct TNode {
        bool LeftOut = false;
        QHash<QString, TNode *> Children;
    };
    QString m_rootCaption;
    std::vector<std::unique_ptr<TNode>> m_nodes; // m_nodes[0] is the start folder, if any
};
