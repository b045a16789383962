// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exclusionfolders.h"

#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"
#include "core/platform/pathcodec.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"

#include <QHash>
#include <QObject>
#include <QStringView>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

// The sub-folders of folders by their node paths, as ReadChildFolders gives them unprobed.
using TFoldersRead = QHash<QString, std::optional<std::vector<TChildFolder>>>;

// Finds nodes by their captions from the root down. The children of each node are looked
// up through an index kept for the whole restoring, so that many folders of one large folder
// cost time in proportion to their number.
//
// Loading the way down reads the sub-folders unprobed (from read, where it holds them) and
// adds the folders it loaded to unprobed; a finder that only walks needs neither.
class TNodeFinder {
public:
    TNodeFinder(TSelectableTree &tree, TUnprobedFolders *unprobed = nullptr,
                const TFoldersRead *read = nullptr)
        : m_tree(tree)
        , m_unprobed(unprobed)
        , m_read(read) {}

    // Follows the captions down the nodes there are: the last node reached and how many
    // captions it took (the root's included); null when no root has the first caption.
    std::pair<TSelectableNode *, qsizetype> Walk(const QStringList &captions) {
        TSelectableNode *node = FindRootNode(m_tree, captions.front());
        if (!node)
            return {nullptr, 0};
        qsizetype taken = 1;
        for (; taken < captions.size(); ++taken) {
            TSelectableNode *child = Child(node, captions[taken]);
            if (!child)
                break;
            node = child;
        }
        return {node, taken};
    }

    // Goes on down from a node reached by Walk that has no child node yet, loading the
    // sub-folders of each node on the way: the node of the captions, or null when one of
    // them is not found even then.
    TSelectableNode *LoadTheWay(TSelectableNode *node, const QStringList &captions,
                                qsizetype taken) {
        for (; node && taken < captions.size(); ++taken) {
            if (node->Count() > 0)
                return nullptr;
            Load(node, captions.first(taken));
            node = Child(node, captions[taken]);
        }
        return node;
    }

    // Whether this finder loaded the node's sub-folders.
    bool Loaded(const TSelectableNode *node) const { return m_loaded.count(node) != 0; }

private:
    void Load(TSelectableNode *node, const QStringList &captions) {
        if (const auto folders = ReadUnprobed(node); !folders) {
            node->SetHasChildren(false);
        } else if (!folders->empty()) {
            AddChildFolders(m_tree, node, *folders);
            if (m_unprobed)
                m_unprobed->append(captions);
        }
        m_loaded.insert(node);
        m_lookups.erase(node);
    }

    std::optional<std::vector<TChildFolder>> ReadUnprobed(const TSelectableNode *node) const {
        const QString path = NodePath(node);
        if (m_read) {
            const auto read = m_read->constFind(path);
            if (read != m_read->cend())
                return *read;
        }
        return ReadChildFolders(path, false);
    }

    TSelectableNode *Child(TSelectableNode *parent, const QString &caption) {
        std::unique_ptr<TChildLookup> &lookup = m_lookups[parent];
        if (!lookup)
            lookup = std::make_unique<TChildLookup>(parent);
        const TSelectableNode *child = lookup->Find(caption);
        return child ? parent->Item(child->Index()) : nullptr;
    }

    TSelectableTree &m_tree;
    TUnprobedFolders *m_unprobed;
    const TFoldersRead *m_read;
    std::unordered_map<const TSelectableNode *, std::unique_ptr<TChildLookup>> m_lookups;
    std::unordered_set<const TSelectableNode *> m_loaded;
};

} // namespace

QStringList UnmarkedFolderPaths(const TSelectableTree &tree) {
    QStringList paths;
    for (const TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext()) {
        // Below an unmarked folder every folder is unmarked: restoring the folder unmarks
        // them all, so the file names it alone.
        const TSelectableNode *parent = node->Parent();
        if (IsUnmarkedNode(node) && !(parent && IsUnmarkedNode(parent)))
            paths << NodePath(node);
    }
    return paths;
}

namespace {

void RestoreWith(TSelectableTree &tree, const QStringList &folders, TUnprobedFolders &unprobed,
                 const TFoldersRead &read) {
    const TSelectableNode *root = tree.GetFirstNode();
    if (!root || folders.isEmpty())
        return;
    tree.BeginUpdate();
    TNodeFinder finder(tree, &unprobed, &read);
    // All loading comes first, while the tree is still all marked.
    std::vector<TSelectableNode *> found;
    for (const QString &folder : folders) {
        const std::optional<QStringList> captions = CaptionsOf(folder, root->Text());
        if (!captions)
            continue;
        auto [node, taken] = finder.Walk(*captions);
        if (!node)
            continue;
        if (taken < captions->size()) {
            // Only a folder still on the disk is worth loading the way to.
            if (node->Count() > 0 || !IsExistingFolder(folder))
                continue;
            node = finder.LoadTheWay(node, *captions, taken);
        } else if (!finder.Loaded(node->Parent()) && !IsExistingFolder(folder)) {
            // A node loaded just now stands for a folder that is there; an older one may
            // stand for a folder deleted since.
            continue;
        }
        if (node)
            found.push_back(node);
    }
    for (TSelectableNode *node : found)
        node->SetSelectionState(TSelectionState::Unmarked);
    tree.EndUpdate();
}

} // namespace

struct TPendingUnmarkedFolders::TImpl {
    explicit TImpl(TProfile profile)
        : Profile(std::move(profile)) {}

    TProfile Profile;
    bool Read = false;
    QStringList Folders;
    TFoldersRead Children;
};

TPendingUnmarkedFolders::TPendingUnmarkedFolders(TProfile profile)
    : m_impl(std::make_unique<TImpl>(std::move(profile))) {}

TPendingUnmarkedFolders::~TPendingUnmarkedFolders() = default;

void TPendingUnmarkedFolders::Read(const QString &rootCaption) {
    if (m_impl->Read)
        return;
    m_impl->Read = true;
    m_impl->Folders = ReadExclusionFolders(m_impl->Profile);
    for (const QString &folder : std::as_const(m_impl->Folders)) {
        const std::optional<QStringList> captions = CaptionsOf(folder, rootCaption);
        if (!captions)
            continue;
        // The root's sub-folders come with the tree; the way below them is read here, each
        // folder once, down to the first one that cannot be read (one that is gone).
        for (qsizetype depth = 2; depth < captions->size(); ++depth) {
            const QString path = captions->first(depth).join(Separator);
            auto read = m_impl->Children.find(path);
            if (read == m_impl->Children.end())
                read = m_impl->Children.insert(path, ReadChildFolders(path, false));
            if (!*read)
                break;
        }
    }
}

bool TPendingUnmarkedFolders::IsRead() const {
    return m_impl->Read;
}

void TPendingUnmarkedFolders::Apply(TSelectableTree &tree, TUnprobedFolders &unprobed) {
    if (!m_impl->Read)
        m_impl->Folders = ReadExclusionFolders(m_impl->Profile);
    RestoreWith(tree, m_impl->Folders, unprobed, m_impl->Children);
}

struct TSubFolderProbes::TImpl {
    using TRead = std::vector<std::optional<std::vector<TChildFolder>>>;

    TImpl(TSelectableTree &tree, TUnprobedFolders folders)
        : Tree(tree)
        , Folders(std::move(folders)) {}

    // Sets the expand buttons from what the thread read.
    void Apply(const TRead &read) {
        Done = true;
        Tree.BeginUpdate();
        TNodeFinder finder(Tree);
        QHash<QString, bool> hasSubFolder;
        for (qsizetype at = 0; at < Folders.size(); ++at) {
            if (!read[static_cast<size_t>(at)])
                continue; // cannot be read now: expanding tells
            const auto [node, taken] = finder.Walk(Folders[at]);
            if (!node || taken < Folders[at].size())
                continue;
            hasSubFolder.clear();
            for (const TChildFolder &folder : *read[static_cast<size_t>(at)])
                hasSubFolder.insert(folder.Name, folder.HasSubFolder);
            for (int child = 0; child < node->Count(); ++child) {
                TSelectableNode *item = node->Item(child);
                const auto known = hasSubFolder.constFind(item->Text());
                if (item->Count() == 0 && known != hasSubFolder.cend())
                    item->SetHasChildren(*known);
            }
        }
        Tree.EndUpdate();
    }

    TSelectableTree &Tree;
    const TUnprobedFolders Folders;
    QObject Receiver; // lives on the tree's thread, which runs Apply through it
    std::atomic<bool> Stop = false;
    bool Done = false;
    std::thread Reader;
};

TSubFolderProbes::TSubFolderProbes(TSelectableTree &tree, TUnprobedFolders folders)
    : m_impl(std::make_unique<TImpl>(tree, std::move(folders))) {
    if (m_impl->Folders.isEmpty()) {
        m_impl->Done = true;
        return;
    }
    QStringList paths;
    for (const QStringList &captions : m_impl->Folders)
        paths << captions.join(Separator);
    m_impl->Reader = std::thread([impl = m_impl.get(), paths] {
        auto read = std::make_shared<TImpl::TRead>();
        for (const QString &path : paths) {
            if (impl->Stop)
                return;
            read->push_back(ReadChildFolders(path));
        }
        QMetaObject::invokeMethod(
            &impl->Receiver, [impl, read] { impl->Apply(*read); }, Qt::QueuedConnection);
    });
}

TSubFolderProbes::~TSubFolderProbes() {
    if (m_impl->Reader.joinable()) {
        m_impl->Stop = true;
        m_impl->Reader.join();
    }
}

bool TSubFolderProbes::Done() const {
    return m_impl->Done;
}
