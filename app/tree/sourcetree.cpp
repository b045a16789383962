// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/sourcetree.h"

#include "app/tree/selectedtreeview.h"
#include "core/lists/nameorder.h"
#include "core/platform/direnum.h"
#include "core/platform/pathcodec.h"

#include <QCoreApplication>

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// Node pictures of the tree's image list.
constexpr int ClosedFolderPicture = 0;
constexpr int OpenFolderPicture = 1;

// Folders the tree shows: not hidden ones.
bool IsVisibleFolder(const TDirEntry &entry) {
    return entry.IsDirectory() && (entry.Attributes() & FileAttribute::Hidden) == 0;
}

// The folder of a node as a path to read from the disk: its node path followed by "/".
QString FolderPath(const TSelectableNode *node) {
    return NodePath(node) + u'/';
}

// Whether a folder holds a visible sub-folder; reads only up to the first one.
bool HasVisibleSubFolder(const TDirReader &parent, const TDirEntry &folder) {
    TDirReader probe(parent, folder);
    TDirEntry entry;
    while (probe.Next(entry)) {
        if (IsVisibleFolder(entry))
            return true;
    }
    return false;
}

// Adds a child for a folder, with its picture, the mark given and its expand button when it
// holds a visible sub-folder.
void AddFolderNode(TSelectableTree &tree, TSelectableNode *node, const QString &name, bool marked,
                   bool hasSubFolder) {
    TSelectableNode *child = tree.AddChild(node, name);
    child->SetImageIndex(ClosedFolderPicture);
    child->SetSelectedIndex(OpenFolderPicture);
    // A new node starts unmarked, so it is marked first for the unmarking to be a change.
    child->SetSelectionState(TSelectionState::Marked);
    if (!marked)
        child->SetSelectionState(TSelectionState::Unmarked);
    child->SetHasChildren(hasSubFolder);
}

// Brings the children of a loaded node in line with its folder on the disk.
void RefreshChildFolders(TSelectableTree &tree, TSelectableNode *node) {
    TDirReader reader(FolderPath(node));
    if (!reader.IsOpen())
        return;
    // What the scan did with a folder not in the tree: taken unless its parent is unmarked.
    const bool newMarked = node->SelectionState() != TSelectionState::Unmarked;
    QHash<QString, TSelectableNode *> byCaption;
    byCaption.reserve(node->Count());
    for (int at = node->Count() - 1; at >= 0; --at)
        byCaption.insert(node->Item(at)->Text(), node->Item(at));
    std::vector<bool> kept(static_cast<size_t>(node->Count()), false);
    QStringList added;
    QList<bool> addedHasSubFolder;
    TDirEntry entry;
    while (reader.Next(entry)) {
        if (!IsVisibleFolder(entry))
            continue;
        TSelectableNode *child = byCaption.value(entry.Name(), nullptr);
        if (!child) {
            added << entry.Name();
            addedHasSubFolder << HasVisibleSubFolder(reader, entry);
            continue;
        }
        kept[static_cast<size_t>(child->Index())] = true;
        // A loaded node is brought up to date by itself; one not loaded yet only needs its
        // expand button.
        if (child->Count() == 0)
            child->SetHasChildren(HasVisibleSubFolder(reader, entry));
    }
    tree.RemoveChildren(node, [&kept](const TSelectableNode *child) {
        return !kept[static_cast<size_t>(child->Index())];
    });
    for (qsizetype at = 0; at < added.size(); ++at)
        AddFolderNode(tree, node, added[at], newMarked, addedHasSubFolder[at]);
    if (node->Count() == 0)
        node->SetHasChildren(false);
    if (!added.isEmpty()) {
        // The new folders take their places among the others, in name order as on loading.
        std::vector<int> order(static_cast<size_t>(node->Count()));
        std::iota(order.begin(), order.end(), 0);
        TNameOrder().Sort(order.begin(), order.end(),
                          [node](int at) -> const QString & { return node->Item(at)->Text(); });
        tree.OrderChildren(node, order);
    }
}

// Shows whether a root's folder is there: a missing one is greyed, says so and has no expand
// button. True when it is there.
bool ShowRootFolderState(TSelectableNode *root) {
    const bool exists = IsExistingFolder(FolderPath(root));
    root->SetUnavailableReason(
        exists ? QString() : QCoreApplication::translate("SourceTree", "Папка не существует"));
    if (!exists && root->Count() == 0)
        root->SetHasChildren(false);
    return exists;
}

// Children with this many or fewer are found by going through them.
constexpr int FewChildren = 16;

} // namespace

void BuildSourceTree(TSelectableTree &tree, const QString &sourceDir) {
    tree.Clear();
    tree.BeginUpdate();
    TSelectableNode *root = tree.AddRoot(RootCaption(sourceDir));
    root->SetImageIndex(ClosedFolderPicture);
    root->SetSelectedIndex(root->ImageIndex());
    if (ShowRootFolderState(root)) {
        root->SetHasChildren(true);
        // Expanding raises the tree's Expanding, whose handler (STExpanding) loads the root's
        // sub-folders and makes it the current node before it opens.
        root->SetExpanded(true);
    }
    tree.SelectAll();
    tree.EndUpdate();
}

void STExpanding(TSelectableTree &tree, TSelectableNode *node) {
    if (!node || node->Count() > 0)
        return;
    tree.BeginUpdate();
    node->DeleteChildren();
    node->SetHasChildren(false);
    LoadChildFolders(tree, node);
    tree.SetCurrentNode(node);
    tree.EndUpdate();
}

std::optional<std::vector<TChildFolder>> ReadChildFolders(const QString &folder, bool probe) {
    TDirReader reader(folder.endsWith(u'/') ? folder : folder + u'/');
    if (!reader.IsOpen())
        return std::nullopt;
    std::vector<TChildFolder> found;
    TDirEntry entry;
    while (reader.Next(entry)) {
        if (IsVisibleFolder(entry))
            found.push_back({entry.Name(), !probe || HasVisibleSubFolder(reader, entry)});
    }
    // In name order, as a file manager shows them.
    TNameOrder().Sort(found.begin(), found.end(),
                      [](const TChildFolder &folder) -> const QString & { return folder.Name; });
    return found;
}

void AddChildFolders(TSelectableTree &tree, TSelectableNode *node,
                     const std::vector<TChildFolder> &folders) {
    if (folders.empty())
        return;
    tree.BeginUpdate();
    const int first = node->Count();
    QStringList names;
    names.reserve(static_cast<qsizetype>(folders.size()));
    for (const TChildFolder &folder : folders)
        names << folder.Name;
    tree.AddChildren(node, names);
    // The children take the parent's mark; a new node starts unmarked, so for an unmarked
    // parent each is marked first for the unmarking to be a change. The parent's mark is
    // read before any child is marked, since marking one recounts the parent.
    const bool parentMarked = node->SelectionState() == TSelectionState::Marked;
    for (size_t at = 0; at < folders.size(); ++at) {
        TSelectableNode *child = node->Item(first + static_cast<int>(at));
        child->SetImageIndex(ClosedFolderPicture);
        child->SetSelectedIndex(OpenFolderPicture);
        child->SetSelectionState(TSelectionState::Marked);
        if (!parentMarked)
            child->SetSelectionState(TSelectionState::Unmarked);
        child->SetHasChildren(folders[at].HasSubFolder);
    }
    tree.EndUpdate();
}

void LoadChildFolders(TSelectableTree &tree, TSelectableNode *node) {
    if (!node)
        return;
    const std::optional<std::vector<TChildFolder>> folders = ReadChildFolders(FolderPath(node));
    if (!folders) {
        node->SetHasChildren(false);
        return;
    }
    AddChildFolders(tree, node, *folders);
}

void RefreshSourceTree(TSelectableTree &tree) {
    tree.BeginUpdate();
    // The roots were loaded when the tree was built, even those that showed no sub-folder.
    std::vector<TSelectableNode *> pending;
    // A root whose folder has come since loads its sub-folders now; one whose folder has gone
    // keeps its nodes, greyed.
    for (TSelectableNode *root = tree.GetFirstNode(); root; root = root->GetNextSibling()) {
        ShowRootFolderState(root);
        pending.push_back(root);
    }
    while (!pending.empty()) {
        TSelectableNode *node = pending.back();
        pending.pop_back();
        RefreshChildFolders(tree, node);
        for (int at = 0; at < node->Count(); ++at) {
            if (node->Item(at)->Count() > 0)
                pending.push_back(node->Item(at));
        }
    }
    tree.EndUpdate();
}

TSelectableNode *FindNodeByTreePath(const QString &path, QChar separator,
                                    const TSelectableTree *tree) {
    if (!tree || !tree->GetFirstNode() || path.isEmpty() || separator.isNull())
        return nullptr;
    QStringList components = path.split(separator);
    if (components.size() > 1 && components.constLast().isEmpty())
        components.removeLast(); // a separator at the very end adds no component
    TSelectableNode *first = tree->GetFirstNode();
    TSelectableNode *match = nullptr;
    for (const QString &component : std::as_const(components)) {
        match = first;
        while (match && match->Text() != component)
            match = match->GetNextSibling();
        if (!match)
            return nullptr;
        first = match->GetFirstChild();
    }
    return match;
}

QString NodePath(const TSelectableNode *node) {
    if (!node)
        return {};
    QStringList captions;
    for (; node; node = node->Parent())
        captions.prepend(node->Text());
    return captions.join(u'/');
}

QString ToTreePath(const QString &nodePath, const QString &rootCaption) {
    QString rest = nodePath.mid(rootCaption.size());
    rest.replace(u'/', u'*');
    return rootCaption + rest;
}

QList<int> SeparatorPositions(const QString &text, const QString &separator) {
    QList<int> positions;
    if (separator.size() != 1)
        return positions;
    const QChar wanted = separator.front();
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == wanted)
            positions.append(static_cast<int>(at) + 1);
    }
    return positions;
}

TSelectableNode *FindRootNode(const TSelectableTree &tree, const QString &caption) {
    for (TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNextSibling()) {
        if (node->Text() == caption)
            return node;
    }
    return nullptr;
}

bool IsUnmarkedNode(const TSelectableNode *node) {
    return node->StateIndex() == static_cast<int>(TSelectionState::Unmarked) + 1;
}

TChildLookup::TChildLookup(const TSelectableNode *parent)
    : m_parent(parent) {
    if (!parent || parent->Count() <= FewChildren)
        return;
    m_index.reserve(parent->Count());
    // From the last to the first, so that of equal captions the first child stays.
    for (int at = parent->Count() - 1; at >= 0; --at)
        m_index.insert(parent->Item(at)->Text(), parent->Item(at));
}

const TSelectableNode *TChildLookup::Find(const QString &caption) const {
    if (!m_index.isEmpty())
        return m_index.value(caption, nullptr);
    if (!m_parent)
        return nullptr;
    for (int at = 0; at < m_parent->Count(); ++at) {
        if (m_parent->Item(at)->Text() == caption)
            return m_parent->Item(at);
    }
    return nullptr;
}
