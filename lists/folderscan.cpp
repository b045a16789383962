#include "lists/folderscan.h"

#include "app/workingstate.h"
#include "lists/formatmb.h"
#include "lists/stringgrid.h"
#include "platform/direnum.h"
#include "tree/sourcetree.h"

#include <memory>
#include <utility>
#include <vector>

QStringView FileExtension(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || fileName.lastIndexOf(u'/') > dot)
        return {};
    return fileName.mid(dot);
}

bool IsExtensionAllowed(const QString &fileName, const TExtensionRules &rules) {
    const QStringView extension = FileExtension(fileName);
    for (const QString &row : rules.ListRows) {
        if (extension.compare(row, Qt::CaseInsensitive) == 0)
            return true;
    }
    return rules.AllowAll;
}

namespace {

// The walk's view of the folders on the way down.
class TScanVisitor final : public TFolderVisitor {
public:
    TScanVisitor(TStringGrid &fileGrid, TWorkingState &state, const TExtensionRules &rules)
        : m_fileGrid(fileGrid)
        , m_state(state)
        , m_rules(rules) {}

    void Start(const QString &path, const TSelectableNode *node) {
        m_folders.push_back({path, node, node != nullptr, TakesFiles(node), nullptr});
    }

    void EnterFolder(const TDirEntry &folder) override {
        TFolder &parent = m_folders.back();
        // A folder has a node of its own only below a folder that has one; otherwise it is
        // judged by the node of its nearest ancestor, like its parent.
        const TSelectableNode *own = nullptr;
        if (parent.OwnNode) {
            if (!parent.Children)
                parent.Children = std::make_unique<TChildLookup>(parent.Node);
            own = parent.Children->Find(folder.Name());
        }
        TFolder child{parent.Path + u'/' + folder.Name(), own ? own : parent.Node, own != nullptr,
                      own ? TakesFiles(own) : parent.TakeFiles, nullptr};
        m_folders.push_back(std::move(child));
    }

    void LeaveFolder() override { m_folders.pop_back(); }

    void VisitFile(const TDirEntry &file) override {
        const TFolder &folder = m_folders.back();
        const quint32 attributes = file.Attributes();
        if (attributes == (FileAttribute::Hidden | FileAttribute::Archive) ||
            attributes == FileAttribute::Hidden)
            return;
        if (!folder.TakeFiles || !IsExtensionAllowed(file.Name(), m_rules))
            return;
        const qint64 size = file.Size();
        if (size < 0)
            return; // gone since the folder was read
        const double megabytes = static_cast<double>(size) / 1000000.0;
        const int row = ++m_state.FileCount;
        m_fileGrid.SetRowCount(row + 1);
        m_fileGrid.SetCell(0, row, QString::number(row));
        m_fileGrid.SetCell(1, row, folder.Path + u'/' + file.Name());
        m_fileGrid.SetCell(2, row, FormatMB(megabytes));
        m_state.FullListMB += megabytes;
    }

private:
    static bool TakesFiles(const TSelectableNode *node) {
        return node != nullptr && !IsUnmarkedNode(node);
    }

    struct TFolder {
        QString Path;                           // without a trailing "/"
        const TSelectableNode *Node;            // its own node, or its nearest ancestor's
        bool OwnNode;                           // whether Node is the folder's own
        bool TakeFiles;                         // decided once, before its first entry
        std::unique_ptr<TChildLookup> Children; // Node's children, once a sub-folder asks
    };

    TStringGrid &m_fileGrid;
    TWorkingState &m_state;
    const TExtensionRules &m_rules;
    std::vector<TFolder> m_folders;
};

} // namespace

TFolderScan::TFolderScan(TStringGrid &fileGrid, TWorkingState &state, TExtensionRules rules)
    : m_fileGrid(fileGrid)
    , m_state(state)
    , m_rules(std::move(rules)) {}

void TFolderScan::ScanFolder(const QString &path, const TSelectableNode *node) {
    TScanVisitor visitor(m_fileGrid, m_state, m_rules);
    visitor.Start(path, node);
    // A batch: the views hear of the new rows once, at the end.
    const TStringGrid::TAppendBatch batch(m_fileGrid);
    // The folder path ends with "/", so that the root caption of "/" reads the top folder.
    WalkFolderTree(path + u'/', visitor);
}

void ScanSourceFolder(const QString &sourceDir, const TSelectableTree &tree,
                      const TExtensionRules &rules, TStringGrid &fileGrid, TWorkingState &state) {
    const QString rootCaption = RootCaption(sourceDir);
    TFolderScan(fileGrid, state, rules).ScanFolder(rootCaption, FindRootNode(tree, rootCaption));
}
