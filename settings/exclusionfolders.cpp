#include "settings/exclusionfolders.h"

#include "tree/selectedtreeview.h"
#include "tree/sourcetree.h"

#include <QStringView>

#include <memory>
#include <optional>
#include <unordered_map>

namespace {

const QChar Separator = u'/';

// The captions of the nodes from the root down to a stored folder: the root caption, then
// the rest of the path split at "/" (a "/" at the very end adds no empty caption). Nothing
// when the folder does not lie in the root's folder.
//
// The captions are compared one by one rather than as one text joined by "*", since here a
// folder's name may hold a "*" too.
std::optional<QStringList> CaptionsOf(const QString &folder, const QString &rootCaption) {
    if (!folder.startsWith(rootCaption))
        return std::nullopt;
    QStringView rest = QStringView(folder).mid(rootCaption.size());
    QStringList captions{rootCaption};
    if (rest.isEmpty())
        return captions;
    if (rest.front() != Separator)
        return std::nullopt; // "/a/bc" does not lie in "/a/b"
    rest = rest.mid(1);
    if (rest.isEmpty())
        return captions;
    if (rest.endsWith(Separator))
        rest.chop(1);
    for (const QStringView caption : rest.split(Separator))
        captions << caption.toString();
    return captions;
}

// Finds nodes by their captions from the root down. The children of each node are looked
// up through an index kept for the whole restoring, so that many folders of one large folder
// cost time in proportion to their number.
class TNodeFinder {
public:
    explicit TNodeFinder(TSelectableTree &tree)
        : m_tree(tree) {}

    // The node of the captions, or null. With load, a node on the way that has no child
    // node yet loads its sub-folders when the next caption is not found below it.
    TSelectableNode *Find(const QStringList &captions, bool load) {
        TSelectableNode *node = FindRootNode(m_tree, captions.front());
        for (qsizetype i = 1; node && i < captions.size(); ++i) {
            TSelectableNode *child = Child(node, captions[i]);
            if (!child && load && node->Count() == 0) {
                LoadChildFolders(m_tree, node);
                m_lookups.erase(node);
                child = Child(node, captions[i]);
            }
            node = child;
        }
        return node;
    }

private:
    TSelectableNode *Child(TSelectableNode *parent, const QString &caption) {
        std::unique_ptr<TChildLookup> &lookup = m_lookups[parent];
        if (!lookup)
            lookup = std::make_unique<TChildLookup>(parent);
        const TSelectableNode *child = lookup->Find(caption);
        return child ? parent->Item(child->Index()) : nullptr;
    }

    TSelectableTree &m_tree;
    std::unordered_map<const TSelectableNode *, std::unique_ptr<TChildLookup>> m_lookups;
};

} // namespace

QStringList UnmarkedFolderPaths(const TSelectableTree &tree) {
    QStringList paths;
    for (const TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext())
        if (IsUnmarkedNode(node))
            paths << NodePath(node);
    return paths;
}

void RestoreUnmarkedFolders(TSelectableTree &tree, const QStringList &folders) {
    const TSelectableNode *root = tree.GetFirstNode();
    if (!root || folders.isEmpty())
        return;
    QList<QStringList> listed;
    for (const QString &folder : folders)
        if (std::optional<QStringList> captions = CaptionsOf(folder, root->Text()))
            listed << std::move(*captions);

    tree.BeginUpdate();
    TNodeFinder finder(tree);
    // All loading comes first, while the tree is still all marked.
    for (const QStringList &captions : std::as_const(listed))
        finder.Find(captions, true);
    for (const QStringList &captions : std::as_const(listed))
        if (TSelectableNode *node = finder.Find(captions, false))
            node->SetSelectionState(TSelectionState::Unmarked);
    tree.EndUpdate();
}
