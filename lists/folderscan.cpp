#include "lists/folderscan.h"

#include "lists/filetables.h"
#include "lists/formatmb.h"
#include "lists/stringgrid.h"
#include "lists/workingstate.h"
#include "platform/direnum.h"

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
    TScanVisitor(TStringGrid &fileGrid, TWorkingState &state, const TExtensionRules &rules,
                 const TFolderMarks &marks)
        : m_fileGrid(fileGrid)
        , m_state(state)
        , m_rules(rules)
        , m_marks(marks) {}

    void Start(const QString &path, TFolderMarks::TFolder mark) {
        m_folders.push_back({path, mark, TakesFiles(mark)});
    }

    void EnterFolder(const TDirEntry &folder) override {
        const TFolder &parent = m_folders.back();
        // A folder has a mark of its own only below a folder that has one; otherwise it is
        // judged by the mark of its nearest ancestor, like its parent.
        const TFolderMarks::TFolder own =
            parent.OwnMark ? m_marks.Child(parent.OwnMark, folder.Name()) : nullptr;
        TFolder child{parent.Path + u'/' + folder.Name(), own,
                      own ? TakesFiles(own) : parent.TakeFiles};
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
        m_fileGrid.SetCell(ColNumber, row, QString::number(row));
        m_fileGrid.SetCell(ColName, row, folder.Path + u'/' + file.Name());
        m_fileGrid.SetCell(ColSize, row, FormatMB(megabytes));
        m_fileGrid.SetRowBytes(row, size);
        m_state.FullListMB += megabytes;
    }

private:
    bool TakesFiles(TFolderMarks::TFolder mark) const {
        return mark != nullptr && !m_marks.IsLeftOut(mark);
    }

    struct TFolder {
        QString Path;                  // without a trailing "/"
        TFolderMarks::TFolder OwnMark; // null when the folder has no mark of its own
        bool TakeFiles;                // decided once, before its first entry
    };

    TStringGrid &m_fileGrid;
    TWorkingState &m_state;
    const TExtensionRules &m_rules;
    const TFolderMarks &m_marks;
    std::vector<TFolder> m_folders;
};

} // namespace

TFolderScan::TFolderScan(TStringGrid &fileGrid, TWorkingState &state, TExtensionRules rules,
                         const TFolderMarks &marks)
    : m_fileGrid(fileGrid)
    , m_state(state)
    , m_rules(std::move(rules))
    , m_marks(marks) {}

void TFolderScan::ScanFolder(const QString &path, TFolderMarks::TFolder folder) {
    TScanVisitor visitor(m_fileGrid, m_state, m_rules, m_marks);
    visitor.Start(path, folder);
    // A batch: the views hear of the new rows once, at the end.
    const TStringGrid::TAppendBatch batch(m_fileGrid);
    // The folder path ends with "/", so that the root caption of "/" reads the top folder.
    WalkFolderTree(path + u'/', visitor);
}

void ScanSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                      const TExtensionRules &rules, TStringGrid &fileGrid, TWorkingState &state) {
    const QString rootCaption = RootCaption(sourceDir);
    TFolderScan(fileGrid, state, rules, marks).ScanFolder(rootCaption, marks.Root(rootCaption));
}
