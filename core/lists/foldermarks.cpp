// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/foldermarks.h"

// Answers whether a folder is left out, through two trees that are walked alike: Root gives a
// handle, Child steps down by name, IsLeftOut reads the mark. One tree is built at once from a
// list of excluded paths, the other grows call by call through SetRoot and AddChild. In both,
// m_nodes owns the nodes with the root in front, and a handle is a plain pointer to a node, valid
// only as long as the tree keeps that node.
QString RootCaption(const QString &sourceDir) {
    return sourceDir.endsWith(u'/') ? sourceDir.chopped(1) : sourceDir;
}

TExclusionListMarks::TExclusionListMarks(const QString &rootCaption,
                                         const QStringList &excludedFolders)
    : m_rootCaption(rootCaption) {
    m_nodes.push_back(std::make_unique<TNode>());
    const QString prefix = rootCaption + u'/';
    for (const QString &folder : excludedFolders) {
        // The start folder itself listed leaves out everything.
        if (folder == rootCaption || folder == prefix) {
            m_nodes.front()->LeftOut = true;
            continue;
        }
        // The prefix ends in "/", so with the root "/a/b" a folder "/a/bc" is not taken for one
        // below it.
        if (!folder.startsWith(prefix))
            continue;
        TNode *node = m_nodes.front().get();
        for (const QStringView name : QStringView(folder).mid(prefix.size()).split(u'/')) {
            // Doubled and trailing slashes give empty parts, which are skipped: below the root
            // "/a", "/a/b//c/" leads to b, then c.
            if (!name.isEmpty())
                node = Add(node, name.toString());
        }
        // Only the last folder of the path is marked; "/a/b/c" leaves b unmarked. A path with
        // nothing but slashes after the root stays at the root and marks nothing.
        if (node != m_nodes.front().get())
            node->LeftOut = true;
    }
    // A folder below a left-out one is left out too, whichever was listed first.
    for (const std::unique_ptr<TNode> &node : m_nodes) {
        // This pass needs the finished tree, since a later path can add children below a folder
        // marked earlier.
        if (node->LeftOut) {
            std::vector<TNode *> below(node->Children.cbegin(), node->Children.cend());
            while (!below.empty()) {
                TNode *child = below.back();
                below.pop_back();
                child->LeftOut = true;
                below.insert(below.end(), child->Children.cbegin(), child->Children.cend());
            }
        }
    }
}

TExclusionListMarks::~TExclusionListMarks() = default;

TExclusionListMarks::TNode *TExclusionListMarks::Add(TNode *parent, const QString &name) {
    // An unknown name gets a null entry here, which is then filled through the reference. Growing
    // m_nodes moves only the owning pointers, so parent and the reference stay good.
    TNode *&child = parent->Children[name];
    if (!child) {
        m_nodes.push_back(std::make_unique<TNode>());
        child = m_nodes.back().get();
    }
    return child;
}

TFolderMarks::TFolder TExclusionListMarks::Root(const QString &rootCaption) const {
    return rootCaption == m_rootCaption ? m_nodes.front().get() : nullptr;
}

TFolderMarks::TFolder TExclusionListMarks::Child(TFolder parent, const QString &name) const {
    // Null for a name that no listed path runs through, even when the parent itself is left out.
    return static_cast<const TNode *>(parent)->Children.value(name, nullptr);
}

bool TExclusionListMarks::IsLeftOut(TFolder folder) const {
    // The handle is dereferenced unchecked, so a null from Root or Child must not be passed on.
    return static_cast<const TNode *>(folder)->LeftOut;
}

TFolderMarkTree::TFolderMarkTree() = default;
TFolderMarkTree::~TFolderMarkTree() = default;

TFolderMarks::TFolder TFolderMarkTree::SetRoot(const QString &rootCaption, bool leftOut) {
    // Frees all nodes of the former tree; handles taken from it must not be used afterwards.
    m_nodes.clear();
    m_rootCaption = rootCaption;
    m_nodes.push_back(std::make_unique<TNode>());
    m_nodes.front()->LeftOut = leftOut;
    return m_nodes.front().get();
}

TFolderMarks::TFolder TFolderMarkTree::AddChild(TFolder parent, const QString &name, bool leftOut) {
    auto *node = const_cast<TNode *>(static_cast<const TNode *>(parent));
    // A name already present keeps its first node and mark, and the caller gets null instead of
    // that node.
    if (node->Children.contains(name))
        return nullptr;
    m_nodes.push_back(std::make_unique<TNode>());
    TNode *child = m_nodes.back().get();
    // The mark is stored as given: nothing is inherited from the parent, unlike in the tree built
    // from a list.
    child->LeftOut = leftOut;
    node->Children.insert(name, child);
    return child;
}

TFolderMarks::TFolder TFolderMarkTree::Root(const QString &rootCaption) const {
    return !m_nodes.empty() && rootCaption == m_rootCaption ? m_nodes.front().get() : nullptr;
}

TFolderMarks::TFolder TFolderMarkTree::Child(TFolder parent, const QString &name) const {
    return static_cast<const TNode *>(parent)->Children.value(name, nullptr);
}

bool TFolderMarkTree::IsLeftOut(TFolder folder) const {
    return static_cast<const TNode *>(folder)->LeftOut;
}
