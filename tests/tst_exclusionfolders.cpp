// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exclusionfolders.h"
#include "app/filelistmodel.h"
#include "app/inputs.h"
#include "app/tree/selectedtreeview.h"
#include "core/lists/foldermarks.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

bool WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A settings file that lists these folders as unmarked.
QByteArray ExclusionSection(const QStringList &folders, int rowCount = -1) {
    QByteArray text = "[ExclusionFolders]\n";
    for (qsizetype i = 0; i < folders.size(); ++i)
        text += QByteArray::number(i + 1) + '=' + folders[i].toUtf8() + '\n';
    text += "RowCount=" + QByteArray::number(rowCount < 0 ? folders.size() : rowCount) + '\n';
    return text;
}

const char *StateName(TSelectionState state) {
    switch (state) {
    case TSelectionState::Unmarked:
        return "unmarked";
    case TSelectionState::PartlyMarked:
        return "partly";
    case TSelectionState::Marked:
        return "marked";
    }
    return "?";
}

} // namespace

// The folders that the user unmarked, written to the settings file from the tree and put back
// into a tree built anew, loading it as deep as they lie.
class TestExclusionFolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void unmarkedFoldersAreWrittenInPreOrder();
    void restoring_data();
    void restoring();
    void restoredNodesStayCollapsed();
    void expandButtonsOfRestoredFolders();
    void startUpOrder();
    void userMarkBeforeRestoreWins_data();
    void userMarkBeforeRestoreWins();
    void restartBringsBackDeepUnmarkedFolders();

private:
    TSelectableTree *Tree(TTestWindow &w) const {
        return w.Find<TSelectableTree>(QStringLiteral("ST"));
    }
    // The node of a folder below the source folder ("" for the root), or null.
    TSelectableNode *Node(TTestWindow &w, const QString &relative) const {
        TSelectableNode *node = Tree(w)->GetFirstNode();
        if (relative.isEmpty())
            return node;
        for (const QString &caption : relative.split(u'/')) {
            TSelectableNode *child = nullptr;
            for (int i = 0; node && i < node->Count() && !child; ++i)
                if (node->Item(i)->Text() == caption)
                    child = node->Item(i);
            node = child;
        }
        return node;
    }
    // The marks of the listed folders, as "name=state" words.
    QString Marks(TTestWindow &w, const QStringList &relatives) const {
        QStringList words;
        for (const QString &relative : relatives) {
            const TSelectableNode *node = Node(w, relative);
            words << (relative.isEmpty() ? QStringLiteral("root") : relative) + u'=' +
                         QString::fromLatin1(node ? StateName(node->SelectionState()) : "none");
        }
        return words.join(u' ');
    }
    int NodeCount(TTestWindow &w) const {
        int count = 0;
        for (const TSelectableNode *node = Tree(w)->GetFirstNode(); node; node = node->GetNext())
            ++count;
        return count;
    }
    void OpenSource(TTestWindow &w) const {
        w.dialogs->FolderAnswers.enqueue(m_source);
        w->ButDirInClick();
    }
    QString Source(const QString &relative) const { return m_source + u'/' + relative; }

    std::unique_ptr<TTempCurrentDir> m_dir;
    QString m_source;
};

void TestExclusionFolders::init() {
    m_dir = std::make_unique<TTempCurrentDir>();
    m_source = m_dir->FilePath(QStringLiteral("Музыка; a=b"));
    for (const char *folder :
         {"A/A1/A1a", "A/A1/A1b", "A/A2", "B/B1", "C", ".hidden/H1", "St*r/Deep/Deeper"})
        QVERIFY(MakeDir(Source(QString::fromUtf8(folder))));
    // Beside the source folder: a name as long as its name, and one that begins with it.
    for (const char *folder : {"Музыка; a=c/A", "Музыка; a=b2/A"})
        QVERIFY(MakeDir(m_dir->FilePath(QString::fromUtf8(folder))));
}

void TestExclusionFolders::cleanup() {
    m_dir.reset();
}

// The unmarked folders whose parents are not unmarked, in pre-order: the folders below an
// unmarked one follow it. Partly marked ones are not written.
void TestExclusionFolders::unmarkedFoldersAreWrittenInPreOrder() {
    TTestWindow w;
    OpenSource(w);
    Node(w, QStringLiteral("A"))->SetExpanded(true);
    Node(w, QStringLiteral("A/A1"))->SetExpanded(true);
    Node(w, QStringLiteral("A"))->SetSelectionState(TSelectionState::Unmarked);
    Node(w, QStringLiteral("C"))->SetSelectionState(TSelectionState::Unmarked);
    const QString file = m_dir->FilePath(QStringLiteral("saved.ini"));
    const auto written = [&] {
        w->SaveSettings(file);
        return ReadExclusionFolders(TProfile::FromFile(file));
    };

    // Sub-folders stand in the order the disk lists them.
    QStringList sorted = written();
    sorted.sort();
    QCOMPARE(sorted, (QStringList{Source(QStringLiteral("A")), Source(QStringLiteral("C"))}));

    // Restored, the folders below the unmarked one are unmarked again.
    {
        TTestWindow again;
        OpenSource(again);
        again->LoadExclusionFolders(file);
        Node(again, QStringLiteral("A"))->SetExpanded(true);
        Node(again, QStringLiteral("A/A1"))->SetExpanded(true);
        for (const QString &folder :
             {QStringLiteral("A"), QStringLiteral("A/A1"), QStringLiteral("A/A1/A1a"),
              QStringLiteral("A/A2"), QStringLiteral("C")}) {
            TSelectableNode *node = Node(again, folder);
            QVERIFY2(node, qPrintable(folder));
            QCOMPARE(node->SelectionState(), TSelectionState::Unmarked);
        }
        QCOMPARE(Node(again, QStringLiteral("B"))->SelectionState(), TSelectionState::Marked);
    }

    // Partly marked folders are not written.
    Node(w, QStringLiteral("A/A1/A1b"))->SetSelectionState(TSelectionState::Marked);
    sorted = written();
    sorted.sort();
    QCOMPARE(sorted, (QStringList{Source(QStringLiteral("A/A1/A1a")),
                                  Source(QStringLiteral("A/A2")), Source(QStringLiteral("C"))}));

    // Nothing unmarked: the count alone, 0.
    w->BuildSourceTree();
    QVERIFY(written().isEmpty());
    const TProfile profile = TProfile::FromFile(file);
    QCOMPARE(profile.Keys(QStringLiteral("ExclusionFolders")),
             QStringList{QStringLiteral("RowCount")});
    QCOMPARE(
        profile.ReadInteger(QStringLiteral("ExclusionFolders"), QStringLiteral("RowCount"), -1), 0);
}

void TestExclusionFolders::restoring_data() {
    // Below the source folder ("" is the source itself, "../" goes up out of it).
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("rowCount"); // -1: as many as listed
    QTest::addColumn<QString>("marks");
    QTest::newRow("two levels below an unloaded folder")
        << QStringList{QStringLiteral("A/A1/A1a")} << -1
        << QStringLiteral("root=partly A=partly A/A1=partly A/A1/A1a=unmarked "
                          "A/A1/A1b=marked A/A2=marked B=marked C=marked");
    QTest::newRow("all children unmarked unmark their parent")
        << QStringList{QStringLiteral("A/A1/A1a"), QStringLiteral("A/A1/A1b")} << -1
        << QStringLiteral("root=partly A=partly A/A1=unmarked A/A1/A1a=unmarked "
                          "A/A1/A1b=unmarked A/A2=marked B=marked C=marked");
    QTest::newRow("deleted folder skipped, the others restored")
        << QStringList{QStringLiteral("gone/away"), QStringLiteral("C"), QStringLiteral("A/A2")}
        << -1
        << QStringLiteral("root=partly A=partly A/A1=marked A/A1/A1a=none "
                          "A/A1/A1b=none A/A2=unmarked B=marked C=unmarked");
    QTest::newRow("hidden folder unreachable, the others restored")
        << QStringList{QStringLiteral(".hidden/H1"), QStringLiteral("B")} << -1
        << QStringLiteral("root=partly A=marked A/A1=none A/A1/A1a=none A/A1/A1b=none "
                          "A/A2=none B=unmarked C=marked");
    QTest::newRow("count 0 with numbered keys")
        << QStringList{QStringLiteral("B"), QStringLiteral("C")} << 0
        << QStringLiteral("root=marked A=marked A/A1=none A/A1/A1a=none A/A1/A1b=none "
                          "A/A2=none B=marked C=marked");
    QTest::newRow("count below the keys")
        << QStringList{QStringLiteral("B"), QStringLiteral("C")} << 1
        << QStringLiteral("root=partly A=marked A/A1=none A/A1/A1a=none "
                          "A/A1/A1b=none A/A2=none B=unmarked C=marked");
    QTest::newRow("a star in a folder's name")
        << QStringList{QStringLiteral("St*r/Deep/Deeper")} << -1
        << QStringLiteral("root=partly A=marked A/A1=none A/A1/A1a=none A/A1/A1b=none "
                          "A/A2=none B=marked C=marked St*r=unmarked St*r/Deep=unmarked");
    QTest::newRow("outside the source folder")
        << QStringList{QStringLiteral("../Музыка; a=c/A"), QStringLiteral("../Музыка; a=b2/A")}
        << -1
        << QStringLiteral("root=marked A=marked A/A1=none A/A1/A1a=none A/A1/A1b=none "
                          "A/A2=none B=marked C=marked St*r=marked St*r/Deep=none");
    // The listed folder itself is not loaded, only the folders on the way to it.
    QTest::newRow("the source folder itself")
        << QStringList{QString(), QStringLiteral("A/A1")} << -1
        << QStringLiteral("root=unmarked A=unmarked A/A1=unmarked A/A1/A1a=none "
                          "A/A1/A1b=none A/A2=unmarked B=unmarked C=unmarked");
}

void TestExclusionFolders::restoring() {
    QFETCH(QStringList, listed);
    QFETCH(int, rowCount);
    QFETCH(QString, marks);
    QStringList folders;
    for (const QString &relative : listed)
        folders << (relative.isEmpty()            ? m_source
                    : relative.startsWith(u"../") ? m_dir->FilePath(relative.mid(3))
                                                  : Source(relative));
    const QString file = m_dir->FilePath(QStringLiteral("listed.ini"));
    QVERIFY(WriteBytes(file, ExclusionSection(folders, rowCount)));

    TTestWindow w;
    OpenSource(w);
    w->LoadExclusionFolders(file);
    QStringList watched = {QString(),
                           QStringLiteral("A"),
                           QStringLiteral("A/A1"),
                           QStringLiteral("A/A1/A1a"),
                           QStringLiteral("A/A1/A1b"),
                           QStringLiteral("A/A2"),
                           QStringLiteral("B"),
                           QStringLiteral("C")};
    if (marks.contains(QStringLiteral("St*r")))
        watched << QStringLiteral("St*r") << QStringLiteral("St*r/Deep");
    QCOMPARE(Marks(w, watched), marks);
    // Restoring again adds no node twice.
    const int nodes = NodeCount(w);
    w->LoadExclusionFolders(file);
    QCOMPARE(NodeCount(w), nodes);

    // In two steps, as at the start: the same marks and nodes, whether or not the reading
    // came first.
    for (const bool readFirst : {true, false}) {
        w->BuildSourceTree();
        TPendingUnmarkedFolders pending(TProfile::FromFile(file));
        if (readFirst)
            pending.Read(RootCaption(m_source));
        TUnprobedFolders unprobed;
        pending.Apply(*Tree(w), unprobed);
        QCOMPARE(Marks(w, watched), marks);
        QCOMPARE(NodeCount(w), nodes);
    }
}

void TestExclusionFolders::restoredNodesStayCollapsed() {
    const QString file = m_dir->FilePath(QStringLiteral("listed.ini"));
    QVERIFY(WriteBytes(file, ExclusionSection({Source(QStringLiteral("A/A1/A1b"))})));
    TTestWindow w;
    OpenSource(w);
    w->LoadExclusionFolders(file);
    QVERIFY(!Node(w, QStringLiteral("A"))->Expanded());
    QVERIFY(!Node(w, QStringLiteral("A/A1"))->Expanded());
    QCOMPARE(Tree(w)->CurrentNode(), Node(w, QString()));
}

// The marks are restored at once; the folders loaded for them show an expand button until
// their sub-folders have been looked into, then exactly those that hold a visible one.
void TestExclusionFolders::expandButtonsOfRestoredFolders() {
    QVERIFY(MakeDir(Source(QStringLiteral("A/A2/.hidden"))));
    const QString file = m_dir->FilePath(QStringLiteral("listed.ini"));
    QVERIFY(WriteBytes(file, ExclusionSection({Source(QStringLiteral("A/A2")),
                                               Source(QStringLiteral("St*r/Deep"))})));
    TTestWindow w;
    OpenSource(w);
    w->LoadExclusionFolders(file);
    QCOMPARE(Marks(w, {QStringLiteral("A"), QStringLiteral("A/A1"), QStringLiteral("A/A2"),
                       QStringLiteral("St*r/Deep")}),
             QStringLiteral("A=partly A/A1=marked A/A2=unmarked St*r/Deep=unmarked"));
    // A node expanded meanwhile keeps what it loaded.
    Node(w, QStringLiteral("St*r/Deep"))->SetExpanded(true);
    QCOMPARE(Node(w, QStringLiteral("St*r/Deep"))->Count(), 1);
    QTRY_VERIFY(!Node(w, QStringLiteral("A/A2"))->HasChildren());
    QVERIFY(Node(w, QStringLiteral("A/A1"))->HasChildren());
    QCOMPARE(Node(w, QStringLiteral("St*r/Deep"))->Count(), 1);
    QVERIFY(!Node(w, QStringLiteral("St*r/Deep/Deeper"))->HasChildren());
    QCOMPARE(Marks(w, {QStringLiteral("A"), QStringLiteral("A/A1"), QStringLiteral("A/A2"),
                       QStringLiteral("St*r/Deep")}),
             QStringLiteral("A=partly A/A1=marked A/A2=unmarked St*r/Deep=unmarked"));
}

// At start the settings are read, the folders shown, the lists cleared, the tree built for
// the stored source folder, and then, once the window has shown, the unmarked folders
// restored in it.
void TestExclusionFolders::startUpOrder() {
    const QString source = m_source + u'/';
    QVERIFY(WriteBytes(QStringLiteral("data.ini"),
                       "[Path]\nDirIn=" + source.toUtf8() + "\n" +
                           ExclusionSection({Source(QStringLiteral("A/A1/A1a"))})));
    TTestWindow w;
    QCOMPARE(w->State().SourceDir, source);
    // Shown as held, its "/" included; the tree's root drops it.
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("LDirIn"))->text(), ShortenPath(source));
    QCOMPARE(Tree(w)->RootCount(), 1);
    QCOMPARE(Node(w, QString())->Text(), m_source);
    for (const TFileListModel *list : {&w->FileGridModel(), &w->CopyGridModel()}) {
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->FileCount(), 0);
        QVERIFY(!list->ShowsNoFilesFound());
    }
    QCOMPARE(Marks(w, {QString(), QStringLiteral("A"), QStringLiteral("A/A1")}),
             QStringLiteral("root=marked A=marked A/A1=none"));
    QTRY_COMPARE(Marks(w, {QString(), QStringLiteral("A/A1/A1a"), QStringLiteral("A/A1/A1b")}),
                 QStringLiteral("root=partly A/A1/A1a=unmarked A/A1/A1b=marked"));
}

void TestExclusionFolders::userMarkBeforeRestoreWins_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("marks");
    // The popup's "Отметить все" marks everything, the stored folders included.
    QTest::newRow("mark all") << "mark all"
                              << "root=marked A=marked A/A1/A1a=marked C=marked";
    // Space on A twice: A unmarked as the user saw it marked, then marked again, with all below.
    QTest::newRow("Space twice") << "space twice"
                                 << "root=partly A=marked A/A1/A1a=marked C=unmarked";
}

// A mark changed by the user before the stored marks are on the tree (they follow the window's
// showing) stays as the user set it: the stored marks go on first.
void TestExclusionFolders::userMarkBeforeRestoreWins() {
    QFETCH(QString, action);
    QFETCH(QString, marks);
    QVERIFY(WriteBytes(
        QStringLiteral("data.ini"),
        "[Path]\nDirIn=" + m_source.toUtf8() + "\n" +
            ExclusionSection({Source(QStringLiteral("A/A1/A1a")), Source(QStringLiteral("C"))})));
    TTestWindow w;
    TSelectableTree *tree = Tree(w);
    if (action == QStringLiteral("mark all")) {
        tree->SelectionMenu()->actions().constFirst()->trigger();
    } else {
        tree->SetCurrentNode(Node(w, QStringLiteral("A")));
        QTest::keyClick(tree, Qt::Key_Space);
        QTest::keyClick(tree, Qt::Key_Space);
    }
    QTest::qWait(100); // the restoring's later passes find nothing left to do
    QCOMPARE(
        Marks(w, {QString(), QStringLiteral("A"), QStringLiteral("A/A1/A1a"), QStringLiteral("C")}),
        marks);
}

// Starts of the program in one directory: what the first leaves in "data.ini" when its
// window is destroyed, the next finds, down to folders unmarked deep in the tree; a window
// closed before it had put them on its tree leaves them in the file all the same.
void TestExclusionFolders::restartBringsBackDeepUnmarkedFolders() {
    {
        TTestWindow w;
        OpenSource(w);
        Node(w, QStringLiteral("A"))->SetExpanded(true);
        Node(w, QStringLiteral("A/A1"))->SetExpanded(true);
        Node(w, QStringLiteral("A/A1/A1b"))->SetSelectionState(TSelectionState::Unmarked);
        Node(w, QStringLiteral("B"))->SetSelectionState(TSelectionState::Unmarked);
    }
    const auto written = [] {
        return ReadExclusionFolders(TProfile::FromFile(SettingsFileName()));
    };
    const QStringList unmarked = written();
    QCOMPARE(unmarked.size(), 2);
    { TTestWindow closedAtOnce; }
    QCOMPARE(written(), unmarked);
    TTestWindow w;
    QCOMPARE(w->State().SourceDir, m_source);
    QTRY_COMPARE(Marks(w, {QString(), QStringLiteral("A"), QStringLiteral("A/A1"),
                           QStringLiteral("A/A1/A1a"), QStringLiteral("A/A1/A1b"),
                           QStringLiteral("B"), QStringLiteral("B/B1"), QStringLiteral("C")}),
                 QStringLiteral("root=partly A=partly A/A1=partly A/A1/A1a=marked "
                                "A/A1/A1b=unmarked B=unmarked B/B1=none C=marked"));
}

QTEST_MAIN(TestExclusionFolders)
#include "tst_exclusionfolders.moc"
