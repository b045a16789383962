// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

namespace {

// Lists the direct children only. The captions come back sorted, so a comparison says which
// children exist whatever order the tree holds them in, and the expected list has to be sorted
// too.
QStringList ChildCaptions(const TSelectableNode *node) {
    QStringList captions;
    for (int at = 0; at < node->Count(); ++at)
        captions.append(node->Item(at)->Text());
    captions.sort();
    return captions;
}

// Splits at each single space, so "A1 A2 A3" gives three names; two spaces in a row would add an
// empty one.
QStringList Names(const char *text) {
    return QString::fromLatin1(text).split(u' ');
}

// The lookup object is a temporary that ends with this statement; only the node pointer goes back.
// Callers use the result without a null check, so the caption has to be present. It is const
// because the lookup works on a const node, hence the const_cast wherever a test expands or marks
// what it found.
const TSelectableNode *Child(const TSelectableNode *node, const QString &caption) {
    return TChildLookup(node).Find(caption);
}

} // namespace

// Tests the folder tree against real folders. A test makes folders under "src" in a temporary
// directory, opens a window, builds the tree through BuildFor() and then compares nodes, marks and
// expand buttons with what is on the disk. Several tests change the disk after the build, because
// the tree reads a folder only when it is built, first expanded or refreshed. Path conversions
// between folder paths and tree paths are tested here as well.
class TestFolderTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test and before each data row, so rows that make the same
    // folders start from an empty directory.
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    // Runs after a failed check too. The windows are locals of the test functions, so they are
    // gone before the directory is.
    void cleanup() { m_dir.reset(); }

    void buildShowsVisibleSubFoldersMarked_data();
    void buildShowsVisibleSubFoldersMarked();
    void rootWithoutSubFolders_data();
    void rootWithoutSubFolders();
    void expandingLoadsChildrenWithTheParentsMark_data();
    void expandingLoadsChildrenWithTheParentsMark();
    void expandingAFolderThatLostItsSubFolders();
    void findNodeByTreePath_data();
    void findNodeByTreePath();
    void nodePathLeadsBackToTheNode();
    void toTreePath_data();
    void toTreePath();
    void separatorPositions_data();
    void separatorPositions();
    void sourceAtTheTopOfTheDisk();
    void treeControlSetUp();
    void refreshKeepsMarks();
    void refreshLeavesAFolderWithoutSubFolders();

private:
    // Only puts a path together and creates nothing; the "missing source folder" row depends on
    // that. With no argument the result has no separator at the end, which is the form the root
    // caption is compared with. Source("A/A1") gives the same path followed by "/A/A1".
    QString Source(const QString &relative = QString()) const {
        return m_dir->FilePath(QStringLiteral("src")) +
               (relative.isEmpty() ? QString() : u'/' + relative);
    }
    TSelectableTree *Tree(TTestWindow &w) { return w.Find<TSelectableTree>(QStringLiteral("ST")); }
    // The source folder has to be in the state before the build, since the root is made from it.
    // Returns the root node, which the tests expect even for a folder that does not exist.
    TSelectableNode *BuildFor(TTestWindow &w, const QString &sourceDir) {
        w->State().SourceDir = sourceDir;
        w->BuildSourceTree();
        return Tree(w)->GetFirstNode();
    }

    // Set only between init() and cleanup(). Qt Test calls a _data function before init(), so
    // Source() must not be used there: this pointer would still be null.
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestFolderTree::buildShowsVisibleSubFoldersMarked_data() {
    QTest::addColumn<bool>("trailingSeparator");
    QTest::newRow("source folder as it is") << false;
    QTest::newRow("source folder with a trailing separator") << true;
}

void TestFolderTree::buildShowsVisibleSubFoldersMarked() {
    QFETCH(bool, trailingSeparator);
    // One case per folder: A has a visible sub-folder, B will hold only a file, C holds only a
    // hidden folder, and .H is hidden itself although X inside it is not.
    for (const char *folder : {"A/A1", "B", "C/.hidden", ".H/X"})
        QVERIFY(MakeDir(Source(QString::fromLatin1(folder))));
    QVERIFY(MakeFile(Source(QStringLiteral("B/file.txt"))));
    QVERIFY(MakeFile(Source(QStringLiteral("file.txt"))));

    TTestWindow w;
    // Both rows expect the caption Source(), so a separator at the end of the setting must not
    // reach the caption.
    TSelectableNode *root = BuildFor(w, Source() + (trailingSeparator ? u"/" : u""));
    QVERIFY(root);
    QCOMPARE(Tree(w)->RootCount(), 1);
    QCOMPARE(root->Text(), Source());
    QVERIFY(root->Expanded());
    QCOMPARE(Tree(w)->CurrentNode(), root);
    QCOMPARE(root->ImageIndex(), 0);
    QCOMPARE(root->SelectedIndex(), 0);
    // Neither .H nor file.txt may get a node.
    QCOMPARE(ChildCaptions(root),
             QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // An expand button exactly for a visible sub-folder.
    QVERIFY(Child(root, QStringLiteral("A"))->HasChildren());
    QVERIFY(!Child(root, QStringLiteral("B"))->HasChildren());
    QVERIFY(!Child(root, QStringLiteral("C"))->HasChildren());
    // Only the root's children are loaded at this point. A has an expand button, yet its Count()
    // is 0 until it is expanded: HasChildren() and Count() answer different questions.
    for (TSelectableNode *node = root; node; node = node->GetNext()) {
        QCOMPARE(node->SelectionState(), TSelectionState::Marked);
        QCOMPARE(node->Count(), node == root ? 3 : 0);
        if (node != root) {
            // Other nodes change from picture 0 to picture 1 when selected, while the root keeps
            // picture 0 for both.
            QCOMPARE(node->ImageIndex(), 0);
            QCOMPARE(node->SelectedIndex(), 1);
        }
    }
}

void TestFolderTree::rootWithoutSubFolders_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("source folder without sub-folders") << true;
    QTest::newRow("missing source folder") << false;
}

void TestFolderTree::rootWithoutSubFolders() {
    QFETCH(bool, exists);
    // Without this file "src" is never made, which is the missing folder case. Both rows still
    // expect a marked root, without children or an expand button.
    if (exists)
        QVERIFY(MakeFile(Source(QStringLiteral("only.mp3"))));
    TTestWindow w;
    TSelectableNode *root = BuildFor(w, Source());
    QCOMPARE(root->Count(), 0);
    QVERIFY(!root->HasChildren());
    QCOMPARE(root->SelectionState(), TSelectionState::Marked);
    QCOMPARE(root->StateIndex(), 3);
}

// The rows cross both marks with both ways to expand, because a click in the view and a call from
// the program must load the same children.
void TestFolderTree::expandingLoadsChildrenWithTheParentsMark_data() {
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("throughTheView");
    QTest::newRow("marked, expanded in the view") << true << true;
    QTest::newRow("unmarked, expanded in the view") << false << true;
    QTest::newRow("marked, expanded by the program") << true << false;
    QTest::newRow("unmarked, expanded by the program") << false << false;
}

void TestFolderTree::expandingLoadsChildrenWithTheParentsMark() {
    QFETCH(bool, marked);
    QFETCH(bool, throughTheView);
    // X has a sub-folder and Y has none, which tells their expand buttons apart. B stays marked,
    // so unmarking A leaves the root with children of both kinds.
    for (const char *folder : {"A/X/x1", "A/Y", "B"})
        QVERIFY(MakeDir(Source(QString::fromLatin1(folder))));
    TTestWindow w;
    TSelectableTree *tree = Tree(w);
    TSelectableNode *root = BuildFor(w, Source());
    auto *a = const_cast<TSelectableNode *>(Child(root, QStringLiteral("A")));
    if (!marked)
        a->SetSelectionState(TSelectionState::Unmarked);
    const TSelectionState mark = marked ? TSelectionState::Marked : TSelectionState::Unmarked;
    // Taken after A's mark is set and before A is expanded, so the later comparison shows whether
    // loading children alone disturbs the root.
    const TSelectionState rootMark = root->SelectionState();

    // The view's own expand() takes a model index and the node's SetExpanded() does not;
    // everything checked below is the same for both.
    if (throughTheView)
        tree->expand(tree->IndexOfNode(a));
    else
        a->SetExpanded(true);

    QVERIFY(a->Expanded());
    QCOMPARE(tree->CurrentNode(), a);
    QCOMPARE(ChildCaptions(a), QStringList({QStringLiteral("X"), QStringLiteral("Y")}));
    QCOMPARE(a->SelectionState(), mark);
    QCOMPARE(root->SelectionState(), rootMark);
    QCOMPARE(Child(a, QStringLiteral("X"))->SelectionState(), mark);
    QCOMPARE(Child(a, QStringLiteral("Y"))->SelectionState(), mark);
    QVERIFY(Child(a, QStringLiteral("X"))->HasChildren());
    QVERIFY(!Child(a, QStringLiteral("Y"))->HasChildren());

    // Collapsing keeps the children; expanding again reads nothing from the disk.
    QVERIFY(MakeDir(Source(QStringLiteral("A/Z"))));
    a->SetExpanded(false);
    a->SetExpanded(true);
    // A/Z is on the disk by now, so a second read would give 3. Picking up later folders is the
    // work of a refresh, not of expanding.
    QCOMPARE(a->Count(), 2);
}

// The expand button shows what the disk held at build time. When the folder is expanded after its
// sub-folder has gone, nothing is loaded, so the button has to go and the node must not count as
// expanded.
void TestFolderTree::expandingAFolderThatLostItsSubFolders() {
    QVERIFY(MakeDir(Source(QStringLiteral("A/A1"))));
    TTestWindow w;
    TSelectableNode *root = BuildFor(w, Source());
    auto *a = const_cast<TSelectableNode *>(Child(root, QStringLiteral("A")));
    QVERIFY(a->HasChildren());
    QVERIFY(QDir(Source(QStringLiteral("A/A1"))).removeRecursively());
    a->SetExpanded(true);
    QCOMPARE(a->Count(), 0);
    QVERIFY(!a->HasChildren());
    QVERIFY(!a->Expanded());
}

// The root caption holds the temporary directory, which does not exist yet when the rows are made.
// The rows write R, and the test puts the caption in its place.
void TestFolderTree::findNodeByTreePath_data() {
    QTest::addColumn<QString>("path"); // "R" stands for the root caption
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("found"); // the node's path below the source folder, or "-"

    const QChar star = u'*';
    // An empty result stands for the root itself, as Source() with no argument does.
    QTest::newRow("root by its caption") << QStringLiteral("R") << star << QString();
    QTest::newRow("child") << QStringLiteral("R*A") << star << QStringLiteral("A");
    QTest::newRow("grandchild") << QStringLiteral("R*A*A1") << star << QStringLiteral("A/A1");
    QTest::newRow("letter case differs") << QStringLiteral("R*a") << star << QStringLiteral("-");
    // B1 is on the disk, but the test expands only A. The search looks at loaded nodes and must
    // not load B to find it.
    QTest::newRow("parent not loaded") << QStringLiteral("R*B*B1") << star << QStringLiteral("-");
    QTest::newRow("not below the root") << QStringLiteral("A") << star << QStringLiteral("-");
    QTest::newRow("empty path") << QString() << star << QStringLiteral("-");
    // One separator at the end is ignored, whereas the empty component between two separators in
    // the next row matches no node.
    QTest::newRow("separator at the end") << QStringLiteral("R*A*") << star << QStringLiteral("A");
    QTest::newRow("empty component") << QStringLiteral("R**A") << star << QStringLiteral("-");
    QTest::newRow("other separator")
        << QStringLiteral("R|A|A1") << QChar(u'|') << QStringLiteral("A/A1");
    // A null character is not accepted as a separator: even the exact root caption finds nothing.
    QTest::newRow("NUL separator") << QStringLiteral("R") << QChar() << QStringLiteral("-");
}

void TestFolderTree::findNodeByTreePath() {
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, found);
    for (const char *folder : {"A/A1", "B/B1"})
        QVERIFY(MakeDir(Source(QString::fromLatin1(folder))));
    TTestWindow w;
    TSelectableNode *root = BuildFor(w, Source());
    const_cast<TSelectableNode *>(Child(root, QStringLiteral("A")))->SetExpanded(true);
    // Replaces just the first character. The row "A" and the empty path do not begin with R and go
    // to the search unchanged.
    if (path.startsWith(u'R'))
        path.replace(0, 1, root->Text());

    const TSelectableNode *node = FindNodeByTreePath(path, separator, Tree(w));
    if (found == QStringLiteral("-"))
        QCOMPARE(node, nullptr);
    else
        QCOMPARE(NodePath(node), found.isEmpty() ? Source() : Source(found));
    // A null tree gives a null node, even with a caption that exists.
    QCOMPARE(FindNodeByTreePath(root->Text(), u'*', nullptr), nullptr);
}

// Goes the whole way round: node to folder path, folder path to tree path, tree path to node. The
// end must be the very same node, not just one with an equal caption.
void TestFolderTree::nodePathLeadsBackToTheNode() {
    QVERIFY(MakeDir(Source(QStringLiteral("Rock/Old"))));
    TTestWindow w;
    TSelectableNode *root = BuildFor(w, Source());
    auto *rock = const_cast<TSelectableNode *>(Child(root, QStringLiteral("Rock")));
    // Old has no node until its parent is expanded, so this has to come before the lookup.
    rock->SetExpanded(true);
    const TSelectableNode *old = Child(rock, QStringLiteral("Old"));
    QCOMPARE(NodePath(root), Source());
    QCOMPARE(NodePath(old), Source(QStringLiteral("Rock/Old")));
    QVERIFY(QFileInfo(NodePath(old)).isDir());
    // With a root caption of "/tmp/src", the path "/tmp/src/Rock/Old" becomes "/tmp/src*Rock*Old".
    // The separators inside the caption stay, so it remains one component.
    QCOMPARE(FindNodeByTreePath(ToTreePath(NodePath(old), root->Text()), u'*', Tree(w)), old);
    QCOMPARE(FindNodeByTreePath(ToTreePath(NodePath(root), root->Text()), u'*', Tree(w)), root);
}

void TestFolderTree::toTreePath_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("rootCaption");
    QTest::addColumn<QString>("treePath");
    QTest::newRow("folder below the root")
        << QStringLiteral("/music/Rock/Old") << QStringLiteral("/music")
        << QStringLiteral("/music*Rock*Old");
    QTest::newRow("the root itself")
        << QStringLiteral("/music") << QStringLiteral("/music") << QStringLiteral("/music");
    // An empty caption leaves nothing in front: the first "/" already turns into "*".
    QTest::newRow("root at the top of the disk")
        << QStringLiteral("/Rock") << QString() << QStringLiteral("*Rock");
    // Only the length of the caption counts. "/other" and "/music" both have six characters, so
    // "/Rock" is what remains, and the caption goes in front of it. A caller has to make sure that
    // the stored path lies under this root.
    QTest::newRow("the front is not compared")
        << QStringLiteral("/other/Rock") << QStringLiteral("/music")
        << QStringLiteral("/music*Rock");
}

void TestFolderTree::toTreePath() {
    QFETCH(QString, stored);
    QFETCH(QString, rootCaption);
    QFETCH(QString, treePath);
    QCOMPARE(ToTreePath(stored, rootCaption), treePath);
}

void TestFolderTree::separatorPositions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QList<int>>("positions");
    // Positions count from 1: in "a*b**c" the stars are characters 2, 4 and 5. Neighbouring
    // separators are each reported.
    QTest::newRow("several") << QStringLiteral("a*b**c") << QStringLiteral("*")
                             << QList<int>{2, 4, 5};
    QTest::newRow("only one character")
        << QStringLiteral("*") << QStringLiteral("*") << QList<int>{1};
    QTest::newRow("none") << QStringLiteral("abc") << QStringLiteral("*") << QList<int>{};
    QTest::newRow("empty text") << QString() << QStringLiteral("*") << QList<int>{};
}

void TestFolderTree::separatorPositions() {
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QList<int>, positions);
    QCOMPARE(SeparatorPositions(text, separator), positions);
}

void TestFolderTree::sourceAtTheTopOfTheDisk() {
    // The caption drops the separator at the end, which leaves nothing of "/". A child path is
    // caption, "/" and child name, so an empty caption gives "/name" and not "//name".
    QCOMPARE(RootCaption(QStringLiteral("/")), QString());
    QCOMPARE(RootCaption(QStringLiteral("/music/")), QStringLiteral("/music"));
    QCOMPARE(RootCaption(QStringLiteral("/music")), QStringLiteral("/music"));

    // The top folder: an empty root caption whose folder is "/".
    TTestWindow w;
    // Reads the real top folder of the machine, not the temporary directory, so it needs at least
    // one visible folder there.
    TSelectableNode *root = BuildFor(w, QStringLiteral("/"));
    QCOMPARE(root->Text(), QString());
    QVERIFY(root->Count() > 0);
    const TSelectableNode *first = root->GetFirstChild();
    QCOMPARE(NodePath(first), u'/' + first->Text());
    QVERIFY(QFileInfo(NodePath(first)).isDir());
    // The tree path is "*name" here. Its first component is empty and has to match the root's
    // empty caption.
    QCOMPARE(FindNodeByTreePath(ToTreePath(NodePath(first), QString()), u'*', Tree(w)), first);
}

void TestFolderTree::treeControlSetUp() {
    QVERIFY(MakeDir(Source(QStringLiteral("A"))));
    QVERIFY(MakeDir(Source(QStringLiteral("B"))));
    TTestWindow w;
    TSelectableTree *tree = Tree(w);
    TSelectableNode *root = BuildFor(w, Source());
    QVERIFY(tree->MultiSelect());
    QVERIFY(tree->DefaultPopup());
    QCOMPARE(tree->PopupMenu(), tree->SelectionMenu());
    QCOMPARE(tree->indentation(), 19);
    QCOMPARE(tree->ImageList().size(), 2);
    QVERIFY(!tree->ImageList().constFirst().isNull());

    // A right press on a node makes it the current node.
    w->show();
    // The row's rectangle and the mouse events below depend on a window that is laid out and on
    // the screen.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    TSelectableNode *b = root->Item(1);
    const QRect rect = tree->visualRect(tree->IndexOfNode(b));
    // visualRect() gives viewport coordinates, so the press goes to the viewport. The point is
    // near the right end of the row, away from the pictures in front of the caption.
    QTest::mousePress(tree->viewport(), Qt::RightButton, {},
                      QPoint(rect.right() - 2, rect.center().y()));
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {},
                        QPoint(rect.right() - 2, rect.center().y()));
    QCOMPARE(tree->CurrentNode(), b);
    QCOMPARE(b->SelectionState(), TSelectionState::Marked); // no press on the state picture
}

// F5 in the tree: folders made since their parent was loaded appear with the parent's mark,
// folders gone disappear, and every mark the user set stays.
void TestFolderTree::refreshKeepsMarks() {
    // A will be loaded, with a gap between A1 and A3 for a new folder. B stays unloaded, C will be
    // removed, and D should come through unchanged.
    for (const char *folder : {"A/A1/deep", "A/A3", "B", "C/C1", "D"})
        QVERIFY(MakeDir(Source(QString::fromLatin1(folder))));
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    TSelectableTree *tree = Tree(w);
    TSelectableNode *root = BuildFor(w, Source());
    auto *a = const_cast<TSelectableNode *>(Child(root, QStringLiteral("A")));
    a->SetExpanded(true);
    auto *a1 = const_cast<TSelectableNode *>(Child(a, QStringLiteral("A1")));
    a1->SetSelectionState(TSelectionState::Unmarked);
    // B is unmarked while its children are not loaded, so the refresh cannot work its mark out
    // from child nodes and has to keep it.
    const_cast<TSelectableNode *>(Child(root, QStringLiteral("B")))
        ->SetSelectionState(TSelectionState::Unmarked);
    QCOMPARE(a->SelectionState(), TSelectionState::PartlyMarked);
    // The current node lies inside a folder that the refresh changes; it must still be current
    // afterwards.
    tree->SetCurrentNode(a1);

    QVERIFY(MakeDir(Source(QStringLiteral("A/A2"))));               // under a partly marked folder
    QVERIFY(MakeDir(Source(QStringLiteral("B/B1"))));               // in a folder not loaded yet
    QVERIFY(MakeDir(Source(QStringLiteral("E"))));                  // beside the others
    QVERIFY(MakeDir(Source(QStringLiteral("A0"))));                 // between two of them
    QVERIFY(QDir(Source(QStringLiteral("C"))).removeRecursively()); // with its sub-folder
    QVERIFY(QDir(Source(QStringLiteral("A/A1/deep"))).removeRecursively());
    QVERIFY(MakeDir(Source(QStringLiteral(".hidden"))));

    QTest::keyClick(tree, Qt::Key_F5);

    // New folders take their places in name order.
    QCOMPARE(ChildCaptions(root), (Names("A A0 B D E")));
    QCOMPARE(ChildCaptions(a), (Names("A1 A2 A3")));
    QCOMPARE(Child(a, QStringLiteral("A1")), a1); // the same node, with its mark
    QCOMPARE(a1->SelectionState(), TSelectionState::Unmarked);
    QVERIFY(!a1->HasChildren()); // its only sub-folder went
    // A2 is new under a partly marked parent. It has no children that could differ, so it comes
    // out fully marked.
    QCOMPARE(Child(a, QStringLiteral("A2"))->SelectionState(), TSelectionState::Marked);
    QCOMPARE(a->SelectionState(), TSelectionState::PartlyMarked);
    QVERIFY(a->Expanded());
    const TSelectableNode *b = Child(root, QStringLiteral("B"));
    QCOMPARE(b->SelectionState(), TSelectionState::Unmarked);
    // B gained its first sub-folder: the refresh gives it an expand button, and B1 is checked once
    // B is expanded further down.
    QVERIFY(b->HasChildren());
    QCOMPARE(Child(root, QStringLiteral("E"))->SelectionState(), TSelectionState::Marked);
    QCOMPARE(root->SelectionState(), TSelectionState::PartlyMarked);
    QCOMPARE(tree->CurrentNode(), a1);
    // Every node stands where the view finds it.
    for (const TSelectableNode *parent :
         {static_cast<const TSelectableNode *>(root), static_cast<const TSelectableNode *>(a)}) {
        // Added folders such as A0 and removed ones such as C shift their siblings, so the node's
        // own index and the model's row must be checked against each other for each child.
        for (int at = 0; at < parent->Count(); ++at) {
            QCOMPARE(parent->Item(at)->Index(), at);
            QCOMPARE(tree->NodeOfIndex(tree->model()->index(at, 0, tree->IndexOfNode(parent))),
                     parent->Item(at));
        }
    }

    // Expanding the folder that gained a sub-folder loads it with the folder's mark.
    const_cast<TSelectableNode *>(b)->SetExpanded(true);
    QCOMPARE(ChildCaptions(b), Names("B1"));
    QCOMPARE(b->Item(0)->SelectionState(), TSelectionState::Unmarked);

    // A new folder under an unmarked one is unmarked too.
    QVERIFY(MakeDir(Source(QStringLiteral("B/B2"))));
    // Calls the key handler directly. B is loaded by now, so this refresh has to add a node for B2
    // instead of just a button.
    w->STKeyDown(Qt::Key_F5);
    QCOMPARE(Child(b, QStringLiteral("B2"))->SelectionState(), TSelectionState::Unmarked);
    QCOMPARE(b->SelectionState(), TSelectionState::Unmarked);
}

// A loaded folder whose sub-folders are all gone keeps its own mark, whatever its children's
// marks were, and loses its expand button.
void TestFolderTree::refreshLeavesAFolderWithoutSubFolders() {
    for (const char *folder : {"A/A1", "A/A2", "A/A3", "B"})
        QVERIFY(MakeDir(Source(QString::fromLatin1(folder))));
    TTestWindow w;
    TSelectableNode *root = BuildFor(w, Source());
    auto *a = const_cast<TSelectableNode *>(Child(root, QStringLiteral("A")));
    a->SetExpanded(true);
    // A partial mark below it, which the folder loses with its sub-folders.
    const_cast<TSelectableNode *>(Child(a, QStringLiteral("A2")))
        ->SetSelectionState(TSelectionState::Unmarked);
    // A1 and A3 are marked and A2 is not, so A starts from the mixed state.
    QCOMPARE(a->SelectionState(), TSelectionState::PartlyMarked);
    for (const char *folder : {"A/A1", "A/A2", "A/A3"})
        QVERIFY(QDir(Source(QString::fromLatin1(folder))).removeRecursively());

    RefreshSourceTree(*Tree(w));
    QCOMPARE(a->Count(), 0);
    QVERIFY(!a->HasChildren());
    QVERIFY(!a->Expanded());
    // Partly marked, its files were taken: it stays taken.
    QCOMPARE(a->SelectionState(), TSelectionState::Marked);
    // The root was mixed only through A. With A and B both marked, it is fully marked again.
    QCOMPARE(root->SelectionState(), TSelectionState::Marked);

    // An unmarked folder that loses its sub-folders stays unmarked.
    QVERIFY(MakeDir(Source(QStringLiteral("B/B1"))));
    auto *b = const_cast<TSelectableNode *>(Child(root, QStringLiteral("B")));
    // B was built without an expand button. This refresh finds B1 and gives it one, so that the
    // next line can load B.
    RefreshSourceTree(*Tree(w));
    b->SetExpanded(true);
    b->SetSelectionState(TSelectionState::Unmarked);
    QVERIFY(QDir(Source(QStringLiteral("B/B1"))).removeRecursively());
    RefreshSourceTree(*Tree(w));
    QCOMPARE(b->Count(), 0);
    QCOMPARE(b->SelectionState(), TSelectionState::Unmarked);
    // A is marked and B is not, which leaves the root mixed.
    QCOMPARE(root->SelectionState(), TSelectionState::PartlyMarked);
}

// The tests use widgets, so this main function has to create a full application object.
QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
