// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/selectabletreemodel.h"
#include "app/tree/selectedtreeview.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The sample tree used by most tests:
//   A ─┬─ A1 ─┬─ A11
//      │      └─ A12
//      └─ A2 ─┬─ A21
//             └─ A22
//   B
void BuildSample(TCustomSelectableTree &tree) {
    // Siblings are appended, so the order of these calls fixes both Index() and the pre-order A A1
    // A11 A12 A2 A21 A22 B. The expected strings in the tests are written in that order; adding a
    // node here changes all of them.
    TSelectableNode *a = tree.AddRoot(u"A"_s);
    TSelectableNode *a1 = tree.AddChild(a, u"A1"_s);
    tree.AddChild(a1, u"A11"_s);
    tree.AddChild(a1, u"A12"_s);
    TSelectableNode *a2 = tree.AddChild(a, u"A2"_s);
    tree.AddChild(a2, u"A21"_s);
    tree.AddChild(a2, u"A22"_s);
    tree.AddRoot(u"B"_s);
}

// Scans the tree in pre-order and returns the first node with this caption, or null if there is
// none. Captions therefore have to be unique among the nodes a test looks up, and a lookup after
// SetText needs the new caption.
TSelectableNode *Node(const TCustomSelectableTree &tree, const QString &caption) {
    for (TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext()) {
        if (node->Text() == caption)
            return node;
    }
    return nullptr;
}

// The enum value is the position in the string: Unmarked is 0, PartlyMarked 1 and Marked 2.
// Reordering TSelectionState breaks this, as it does the StateIndex comparisons, which expect the
// same value plus one.
QChar Letter(TSelectionState state) {
    return u"UPM"_s.at(static_cast<int>(state));
}

// The reported marks in pre-order, as "A=P A1=M ...".
QString Marks(const TCustomSelectableTree &tree) {
    // Reads SelectionState and not StateIndex, so the result is also usable while MultiSelect is
    // off, when StateIndex is -1 for the nodes.
    QStringList parts;
    for (TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext())
        parts << node->Text() + u'=' + Letter(node->SelectionState());
    return parts.join(u' ');
}

// "+X" marks node X, "-X" unmarks it.
void Apply(TCustomSelectableTree &tree, const QStringList &steps) {
    // Steps run one after another, each on the marks left by the one before. The first character
    // is the sign and mid(1) the caption; a step without a plus sign unmarks.
    for (const QString &step : steps) {
        TSelectableNode *node = Node(tree, step.mid(1));
        // For an unknown caption the failure is recorded here and the remaining steps are not run.
        QVERIFY2(node, qPrintable(step));
        node->SetSelectionState(step.startsWith(u'+') ? TSelectionState::Marked
                                                      : TSelectionState::Unmarked);
    }
}

// Captions of the nodes for which ChangeSelection was raised, in order.
struct TChanges {
    QStringList nodes;
    explicit TChanges(TCustomSelectableTree &tree) {
        // The lambda keeps the address of this object, so a TChanges must stay where it was built
        // and must exist as long as the tree can raise the signal. Build it after the preparing
        // steps to leave them out of the list, or before them to count them.
        QObject::connect(&tree, &TCustomSelectableTree::ChangeSelection, &tree,
                         [this](TSelectableNode *node) { nodes << node->Text(); });
    }
};

// A double click as a widget receives it: press, release, double click, release.
// (QTest::mouseDClick alone sends only the double-click event.)
void DoubleClick(QWidget *widget, const QPoint &pos) {
    // On a state picture the first press and the double-click event each count as a press, which
    // is why one double click yields two toggles. On a caption the sequence expands or collapses
    // the node.
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

// A single plain colour lets IconCentre find the picture by comparing pixels, and a separately
// built icon has its own cacheKey, by which the tests tell pictures apart.
QIcon FilledIcon(Qt::GlobalColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// A tree with the sample loaded, marks shown, every node expanded, shown offscreen.
struct TShownTree {
    TSelectableTree tree;
    TShownTree() {
        tree.SetMultiSelect(true);
        // Picture 0 is yellow and picture 1 blue; the loop below gives each node 0 as its usual
        // picture and 1 for when it is the current node.
        tree.SetImageList({FilledIcon(Qt::yellow), FilledIcon(Qt::blue)});
        BuildSample(tree);
        for (TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext()) {
            node->SetImageIndex(0);
            node->SetSelectedIndex(1);
        }
        // Must come after BuildSample, because it opens the nodes that exist now. Nodes that a
        // test adds later start closed, which the expansion tests rely on.
        tree.expandAll();
        // The tests press at viewport coordinates taken from visualRect, so the rows they use,
        // including one or two added roots, have to fit into this height.
        tree.resize(320, 260);
        tree.show();
    }
    // Has to succeed before a test reads rectangles, grabs pixels or sends presses, so the tests
    // check it first.
    bool Exposed() { return QTest::qWaitForWindowExposed(&tree); }
    QWidget *Viewport() { return tree.viewport(); }
    // The rectangle is in viewport coordinates and starts after the indentation. That is why the
    // expand button is found at left() minus half an indentation, outside this rectangle.
    QRect Item(const QString &caption) { return tree.visualRect(tree.IndexOfNode(N(caption))); }
    QRect Picture(const QString &caption) { return tree.StatePictureRect(N(caption)); }
    TSelectableNode *N(const QString &caption) { return Node(tree, caption); }
};

// The centre of the node picture as drawn (the sample's pictures are plain yellow squares).
QPoint IconCentre(TShownTree &shown, const QString &caption) {
    // Grabbing just the row keeps the yellow pictures of other rows out of the search. The node
    // must not be the current one, since its picture would then be blue.
    const QRect row = shown.Item(caption);
    const QImage image = shown.Viewport()->grab(row).toImage();
    QRect icon;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The match is exact, and the rectangle grows by union from an empty one: matches at
            // (20,3) and (35,18) give a rectangle spanning x 20 to 35 and y 3 to 18.
            if (QColor(image.pixel(x, y)) == QColor(Qt::yellow))
                icon |= QRect(x, y, 1, 1);
        }
    }
    // Image coordinates count from the corner of the grabbed row, so that corner is added back to
    // get a viewport position. A null point tells the caller that no yellow pixel was found.
    return icon.isEmpty() ? QPoint() : icon.center() + row.topLeft();
}

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a slot ending in _data
// first to fill the rows for the test of the same name. Each test builds its own tree or model, so
// they share no state and can be run singly. Q_OBJECT in a source file is why the .moc file is
// included at the end.
class TestSelectableTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nodeNavigation();
    void marks_data();
    void marks();
    void hasChildrenFlagDecidesReportedMark();
    void ancestorsFollowTheirChildren();
    void addChildrenAtOnce();
    void pressOnStatePicture_data();
    void pressOnStatePicture();
    void pressOnPartlyMarkedNode();
    void doubleClickTogglesTwice();
    void pictureIsDrawnWherePressesLand();
    void spaceTogglesTheCurrentNode();
    void menuKeyOpensThePopupMenu();
    void popupEnabling_data();
    void popupEnabling();
    void menuItemsMarkAndUnmarkAll();
    void popupMenuAttachment();
    void multiSelectSwitching();
    void propertiesSetByAForm();
    void checkStateThroughModel_data();
    void checkStateThroughModel();
    void currentNodePicture();
    void batchUpdateGathersNotices();
    void subtreeMarkSendsOneNoticePerSiblingRun();
    void expandingLoadsChildren_data();
    void expandingLoadsChildren();
    void expandingLeavesNoChildren_data();
    void expandingLeavesNoChildren();
    void expandingFiresOnEveryExpansion();
    void modelPassesTester();
    void modelWorksWithoutAView();
    void manyChangesAskForALaterLayout();
};

void TestSelectableTree::nodeNavigation() {
    TSelectableTree tree;
    QVERIFY(!tree.GetFirstNode());
    BuildSample(tree);

    QStringList order;
    for (TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext())
        order << node->Text();
    // GetNext goes into children before moving to the next sibling, and from the last node of a
    // subtree up to the next branch: after A12 comes A2, after A22 comes B.
    QCOMPARE(order, QStringList({u"A"_s, u"A1"_s, u"A11"_s, u"A12"_s, u"A2"_s, u"A21"_s, u"A22"_s,
                                 u"B"_s}));

    TSelectableNode *a = Node(tree, u"A"_s);
    TSelectableNode *a1 = Node(tree, u"A1"_s);
    TSelectableNode *a12 = Node(tree, u"A12"_s);
    TSelectableNode *b = Node(tree, u"B"_s);
    QCOMPARE(tree.RootCount(), 2);
    // Unlike GetNext, which would lead from A to A1, GetNextSibling stays on the same level.
    QCOMPARE(a->GetNextSibling(), b);
    QVERIFY(!b->GetNextSibling());
    QVERIFY(!a->Parent());
    QCOMPARE(a12->Parent(), a1);
    // Roots are level 0, so A12 under A1 under A is level 2.
    QCOMPARE(a12->Level(), 2);
    QCOMPARE(a12->Index(), 1);
    QCOMPARE(a->Count(), 2);
    QCOMPARE(a->GetFirstChild(), a1);
    QCOMPARE(a1->Item(1), a12);

    // LiesBelow holds for ancestors at whatever distance but not for the node itself. The subtree
    // walk in ancestorsFollowTheirChildren depends on it to know where to stop.
    QVERIFY(a12->LiesBelow(a1));
    QVERIFY(a12->LiesBelow(a));
    QVERIFY(!a12->LiesBelow(a12));
    QVERIFY(!a->LiesBelow(a12));
    QVERIFY(!a12->LiesBelow(b));

    // Adding a child turns the flag on; deleting the children leaves it as it is.
    QVERIFY(a1->HasChildren());
    QVERIFY(!a12->HasChildren());
    // A12 goes with the children of A1, so the pointer a12 must not be used from here on.
    a1->DeleteChildren();
    QCOMPARE(a1->Count(), 0);
    QVERIFY(a1->HasChildren());
    // The model answers hasChildren from the flag, not from the row count. This is what lets a
    // view offer expansion for a node whose children are not loaded yet.
    QVERIFY(tree.model()->hasChildren(tree.IndexOfNode(a1)));
    a1->SetHasChildren(false);
    QVERIFY(!tree.model()->hasChildren(tree.IndexOfNode(a1)));

    tree.Clear();
    QVERIFY(!tree.GetFirstNode());
    QCOMPARE(tree.model()->rowCount(), 0);
}

// The changes column holds the nodes named in the steps, where their mark really changed. Nodes
// that merely follow are not announced: marking A1 also alters A, A11 and A12, yet the list is
// just A1.
void TestSelectableTree::marks_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("marking a node marks its loaded subtree")
        << QStringList{u"+A1"_s} << u"A=P A1=M A11=M A12=M A2=U A21=U A22=U B=U"_s
        << QStringList{u"A1"_s};
    // After +A11 node A1 has one marked child of two and is partly marked. After +A12 both are
    // marked, so A1 becomes Marked, while A stays partly marked because A2 is unmarked.
    QTest::newRow("marking the last unmarked child makes the parent Marked")
        << QStringList{u"+A11"_s, u"+A12"_s} << u"A=P A1=M A11=M A12=M A2=U A21=U A22=U B=U"_s
        << QStringList{u"A11"_s, u"A12"_s};
    // The change climbs two levels: A1 now has U and M below it and becomes P, and A, with P and M
    // below it, becomes P as well.
    QTest::newRow("unmarking one child of a fully marked parent")
        << QStringList{u"+A"_s, u"-A11"_s} << u"A=P A1=P A11=U A12=M A2=M A21=M A22=M B=U"_s
        << QStringList{u"A"_s, u"A11"_s};
    QTest::newRow("one partly marked child, the rest unmarked")
        << QStringList{u"+A11"_s} << u"A=P A1=P A11=M A12=U A2=U A21=U A22=U B=U"_s
        << QStringList{u"A11"_s};
    // A11 is listed twice because it changed twice, although the marks end where they began.
    QTest::newRow("unmarking the last marked child unmarks the ancestors")
        << QStringList{u"+A11"_s, u"-A11"_s} << u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s
        << QStringList{u"A11"_s, u"A11"_s};
    // After the first +A the other three steps ask for what the nodes already report, A1 having
    // been marked through A and B never having been marked, so one change is raised.
    QTest::newRow("setting the reported mark again does nothing")
        << QStringList{u"+A"_s, u"+A"_s, u"+A1"_s, u"-B"_s}
        << u"A=M A1=M A11=M A12=M A2=M A21=M A22=M B=U"_s << QStringList{u"A"_s};
    QTest::newRow("marking a partly marked node marks its subtree")
        << QStringList{u"+A11"_s, u"+A1"_s} << u"A=P A1=M A11=M A12=M A2=U A21=U A22=U B=U"_s
        << QStringList{u"A11"_s, u"A1"_s};
    // The unmarking reaches A21, two levels below A, and stops at A: the separate root B keeps its
    // mark.
    QTest::newRow("unmarking a partly marked root unmarks its subtree")
        << QStringList{u"+A21"_s, u"+B"_s, u"-A"_s}
        << u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=M"_s << QStringList{u"A21"_s, u"B"_s, u"A"_s};
}

void TestSelectableTree::marks() {
    QFETCH(QStringList, steps);
    QFETCH(QString, marks);
    QFETCH(QStringList, changes);

    TSelectableTree tree;
    // Needed for the picture check at the end, because StateIndex is -1 while MultiSelect is off.
    tree.SetMultiSelect(true);
    BuildSample(tree);
    // Connected before the steps run, so the expected changes include every step of the row that
    // has an effect.
    TChanges events(tree);
    Apply(tree, steps);

    QCOMPARE(Marks(tree), marks);
    QCOMPARE(events.nodes, changes);
    // Every node here has children or is a leaf that was never partly marked, so the state
    // picture shows the reported mark.
    for (TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext())
        QCOMPARE(node->StateIndex(), static_cast<int>(node->SelectionState()) + 1);
}

void TestSelectableTree::hasChildrenFlagDecidesReportedMark() {
    TSelectableTree tree;
    tree.SetMultiSelect(true);
    BuildSample(tree);
    TSelectableNode *a = Node(tree, u"A"_s);
    TSelectableNode *a1 = Node(tree, u"A1"_s);
    TSelectableNode *a2 = Node(tree, u"A2"_s);
    // A1 has one marked child of two and is stored as PartlyMarked; with A2 marked beside it, A is
    // partly marked too. The rest of the test starts from these stored marks.
    Apply(tree, {u"+A11"_s, u"+A2"_s});
    QCOMPARE(a1->SelectionState(), TSelectionState::PartlyMarked);

    // Declared to have children but none loaded: the stored mark stands.
    a1->DeleteChildren();
    QVERIFY(a1->HasChildren());
    QCOMPARE(a1->SelectionState(), TSelectionState::PartlyMarked);

    // Without the flag the stored PartlyMarked reads as Marked; the picture keeps the stored one.
    a1->SetHasChildren(false);
    QCOMPARE(a1->SelectionState(), TSelectionState::Marked);
    // The value 2 is the stored PartlyMarked (1) plus one; the reported Marked would give 3.
    QCOMPARE(a1->StateIndex(), 2);

    // The parent counts the reported mark: with A2 marked, A becomes Marked on its next recount.
    TChanges events(tree);
    // The comparison is made with the reported mark, so this call returns without effect and the
    // stored PartlyMarked stays. The check after the flag is turned on again depends on that.
    a1->SetSelectionState(TSelectionState::Marked); // already reported
    QCOMPARE(events.nodes, QStringList());
    // Unmarking and marking A2 makes A count its children again. A1 reports Marked without the
    // flag and A2 is marked, two of two, so A becomes Marked.
    a2->SetSelectionState(TSelectionState::Unmarked);
    a2->SetSelectionState(TSelectionState::Marked);
    QCOMPARE(a->SelectionState(), TSelectionState::Marked);

    a1->SetHasChildren(true);
    // With the flag back on, A1 reports its stored PartlyMarked again. The explicit recount
    // carries this up to A, and it raises no ChangeSelection, as the event list below shows.
    a->RecountFromChildren();
    QCOMPARE(a->SelectionState(), TSelectionState::PartlyMarked);

    a1->SetSelectionState(TSelectionState::Unmarked);
    QCOMPARE(a1->SelectionState(), TSelectionState::Unmarked);
    // A2 appears for its unmarking and its marking, then A1 for the last step. The ignored call on
    // A1 and the recount of A add nothing.
    QCOMPARE(events.nodes, QStringList({u"A2"_s, u"A2"_s, u"A1"_s}));
}

// After any sequence of marks, every ancestor of the node last set shows what its children
// report, also after has-children flags changed on the way.
void TestSelectableTree::ancestorsFollowTheirChildren() {
    TSelectableTree tree;
    // The fixed seed gives the same tree and the same steps in each run, so a failure can be
    // repeated. Adding or removing a draw changes everything after it.
    QRandomGenerator random(20240611);
    QList<TSelectableNode *> nodes;
    for (int r = 0; r < 3; ++r)
        nodes << tree.AddRoot(u"r%1"_s.arg(r));
    for (int i = 0; i < 80; ++i) {
        // The parent is drawn from all nodes made so far, so the tree grows to varying depth. It
        // ends with 3 roots and 80 children, 83 nodes.
        TSelectableNode *parent = nodes.at(random.bounded(static_cast<int>(nodes.size())));
        nodes << tree.AddChild(parent, u"n%1"_s.arg(i));
    }
    // Computes separately what a parent should show, from the marks its direct children report.
    // Three children M, M and P give marked 2 and unmarked 0, hence PartlyMarked.
    const auto expected = [](const TSelectableNode *node) {
        int marked = 0;
        int unmarked = 0;
        for (TSelectableNode *child = node->GetFirstChild(); child;
             child = child->GetNextSibling()) {
            marked += child->SelectionState() == TSelectionState::Marked;
            unmarked += child->SelectionState() == TSelectionState::Unmarked;
        }
        // For a node without children 0 equals 0 and the answer would be Marked, so this is meant
        // for nodes with at least one child. The caller passes ancestors, which have one.
        if (marked == node->Count())
            return TSelectionState::Marked;
        return unmarked == node->Count() ? TSelectionState::Unmarked
                                         : TSelectionState::PartlyMarked;
    };
    tree.SetMultiSelect(true);

    for (int step = 0; step < 600; ++step) {
        TSelectableNode *node = nodes.at(random.bounded(static_cast<int>(nodes.size())));
        // About one step in five flips the flag of a node with loaded children. If the draw hits a
        // leaf, the step goes on and sets a mark instead.
        if (random.bounded(5) == 0 && node->Count() > 0) {
            node->SetHasChildren(!node->HasChildren());
            // Nothing is compared after a flip. It can change what the node reports, and the
            // ancestors are compared once a later mark has made them recount.
            continue;
        }
        const TSelectionState value =
            random.bounded(2) ? TSelectionState::Marked : TSelectionState::Unmarked;
        // Has to be read before the mark is set, since afterwards the two are equal.
        const bool changes = node->SelectionState() != value;
        node->SetSelectionState(value);
        // A mark that was already reported triggers no recount, so ancestors may still lag behind
        // an earlier flip and cannot be compared here.
        if (!changes)
            continue;
        // The pre-order walk would run on into the next branch after the last descendant;
        // LiesBelow ends it there. StateIndex minus one is the stored mark, which is compared
        // because the reported one also depends on the flag.
        for (TSelectableNode *below = node->GetFirstChild(); below && below->LiesBelow(node);
             below = below->GetNext())
            QCOMPARE(below->StateIndex() - 1, static_cast<int>(value));
        // Goes up to the root, because a change in one node can alter what each level above it
        // should show.
        for (TSelectableNode *up = node->Parent(); up; up = up->Parent())
            QCOMPARE(up->StateIndex() - 1, static_cast<int>(expected(up)));
    }
}

// Children added at once are the children AddChild would add one by one, announced by one
// insertion; the marks set on them afterwards come out the same.
void TestSelectableTree::addChildrenAtOnce() {
    TSelectableTree oneByOne;
    TSelectableTree atOnce;
    // Watches the model that receives the bulk insertion and reports broken signals or indexes as
    // test failures. It is attached before the sample is built, so that is checked too.
    QAbstractItemModelTester tester(atOnce.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList texts{u"A3"_s, u"A4"_s, u"A5"_s};
    for (TCustomSelectableTree *tree : {&oneByOne, &atOnce}) {
        tree->SetMultiSelect(true);
        BuildSample(*tree);
        // Leaves A partly marked, with A1 unmarked and A2 marked, so the new children arrive under
        // a parent in a mixed state. The step -B has no effect.
        Apply(*tree, {u"+A"_s, u"-A1"_s, u"-B"_s});
    }
    for (const QString &text : texts)
        oneByOne.AddChild(Node(oneByOne, u"A"_s), text);
    // Created after the sample is built, so the count covers the two AddChildren calls that
    // follow.
    QSignalSpy inserted(atOnce.model(), &QAbstractItemModel::rowsInserted);
    atOnce.AddChildren(Node(atOnce, u"A"_s), texts);
    // An empty list must announce no insertion and must not turn on the has-children flag of B,
    // which is checked further down.
    atOnce.AddChildren(Node(atOnce, u"B"_s), {});
    QCOMPARE(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. A already has A1 and A2 in
    // rows 0 and 1, so three new children take rows 2 to 4.
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(inserted.at(0).at(2).toInt(), 4);
    QCOMPARE(Marks(atOnce), Marks(oneByOne));
    for (TCustomSelectableTree *tree : {&oneByOne, &atOnce}) {
        QCOMPARE(Node(*tree, u"A5"_s)->Index(), 4);
        QVERIFY(!Node(*tree, u"B"_s)->HasChildren());
        Apply(*tree, {u"+A3"_s, u"+A4"_s});
    }
    QCOMPARE(Marks(atOnce), Marks(oneByOne));
    Apply(atOnce, {u"+A5"_s});
    // A2, A3, A4 and A5 are marked now, but A1 is still unmarked, so A stays partly marked until
    // the next step marks A1.
    QCOMPARE(Node(atOnce, u"A"_s)->SelectionState(), TSelectionState::PartlyMarked);
    Apply(atOnce, {u"+A1"_s});
    QCOMPARE(Node(atOnce, u"A"_s)->SelectionState(), TSelectionState::Marked);
}

// The where column names a spot that the test turns into a point once the tree is shown, because
// the rectangles do not exist yet when the rows are made.
void TestSelectableTree::pressOnStatePicture_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("toggles");

    QTest::newRow("left, picture centre") << Qt::LeftButton << u"centre"_s << true;
    QTest::newRow("right, picture centre") << Qt::RightButton << u"centre"_s << true;
    QTest::newRow("middle, picture centre") << Qt::MiddleButton << u"centre"_s << true;
    // QRect corners are pixels inside the rectangle, so the two corner rows test the last pixels
    // that toggle, while "left of" and "right of" test the first ones beyond the edge.
    QTest::newRow("left, picture top left") << Qt::LeftButton << u"top left"_s << true;
    QTest::newRow("left, picture bottom right") << Qt::LeftButton << u"bottom right"_s << true;
    QTest::newRow("left of the picture") << Qt::LeftButton << u"left of"_s << false;
    QTest::newRow("right of the picture") << Qt::LeftButton << u"right of"_s << false;
    QTest::newRow("node picture") << Qt::LeftButton << u"icon"_s << false;
    QTest::newRow("caption") << Qt::LeftButton << u"caption"_s << false;
    QTest::newRow("right, caption") << Qt::RightButton << u"caption"_s << false;
    // This press may collapse A1, but it must leave the marks alone.
    QTest::newRow("expand button") << Qt::LeftButton << u"expand button"_s << false;
}

void TestSelectableTree::pressOnStatePicture() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, where);
    QFETCH(bool, toggles);

    TShownTree shown;
    QVERIFY(shown.Exposed());
    const QString caption = u"A1"_s;
    const QRect picture = shown.Picture(caption);
    const QRect item = shown.Item(caption);
    QVERIFY(!picture.isEmpty());
    // The picture is part of the item's rectangle, so pressing elsewhere in the same item has to
    // be told apart by position.
    QVERIFY(item.contains(picture));

    // The last branch serves "expand button" and also catches a name not listed before it, so a
    // new spot needs its own branch above.
    QPoint pos;
    if (where == u"centre")
        pos = picture.center();
    else if (where == u"top left")
        pos = picture.topLeft();
    else if (where == u"bottom right")
        pos = picture.bottomRight();
    else if (where == u"left of")
        pos = QPoint(picture.left() - 1, picture.center().y());
    else if (where == u"right of")
        pos = QPoint(picture.right() + 1, picture.center().y());
    else if (where == u"icon")
        pos = IconCentre(shown, caption);
    else if (where == u"caption")
        pos = QPoint(item.right() - 4, item.center().y());
    else
        pos = QPoint(item.left() - shown.tree.indentation() / 2, item.center().y());

    // Catches the case where IconCentre found no yellow pixel; a press at the null point would
    // land elsewhere and prove nothing.
    QVERIFY(!pos.isNull());
    TChanges events(shown.tree);
    QTest::mousePress(shown.Viewport(), button, {}, pos);
    QTest::mouseRelease(shown.Viewport(), button, {}, pos);

    if (toggles) {
        // A press on A1 marks its two children with it, and A becomes partly marked because A2 is
        // not marked.
        QCOMPARE(Marks(shown.tree), u"A=P A1=M A11=M A12=M A2=U A21=U A22=U B=U"_s);
        QCOMPARE(events.nodes, QStringList{caption});
    } else {
        QCOMPARE(Marks(shown.tree), u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s);
        QCOMPARE(events.nodes, QStringList());
    }
}

void TestSelectableTree::pressOnPartlyMarkedNode() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    // Done before TChanges is built, so the list below starts with the first click.
    Apply(shown.tree, {u"+A11"_s});
    TChanges events(shown.tree);

    // A press on a partly marked node marks it; it takes a further press to unmark it.
    QTest::mouseClick(shown.Viewport(), Qt::LeftButton, {}, shown.Picture(u"A1"_s).center());
    QCOMPARE(Marks(shown.tree), u"A=P A1=M A11=M A12=M A2=U A21=U A22=U B=U"_s);
    QCOMPARE(events.nodes, QStringList{u"A1"_s});

    // A marked node toggles to unmarked, its subtree with it.
    QTest::mouseClick(shown.Viewport(), Qt::LeftButton, {}, shown.Picture(u"A"_s).center());
    // A was partly marked with A1 marked and A2 not, so this click completes it, and the next one,
    // on a fully marked A, clears the subtree.
    QCOMPARE(Marks(shown.tree), u"A=M A1=M A11=M A12=M A2=M A21=M A22=M B=U"_s);
    QTest::mouseClick(shown.Viewport(), Qt::LeftButton, {}, shown.Picture(u"A"_s).center());
    QCOMPARE(Marks(shown.tree), u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s);
    QCOMPARE(events.nodes, QStringList({u"A1"_s, u"A"_s, u"A"_s}));
}

void TestSelectableTree::doubleClickTogglesTwice() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    Apply(shown.tree, {u"+A11"_s});
    TChanges events(shown.tree);
    TSelectableNode *a1 = shown.N(u"A1"_s);
    // The node has to start open, otherwise the check at the end could not show that the double
    // click did not collapse it.
    QVERIFY(a1->Expanded());

    DoubleClick(shown.Viewport(), shown.Picture(u"A1"_s).center());
    // The first press turns the partly marked A1 to Marked and the double-click event turns it to
    // Unmarked. That also clears A11, so A has nothing marked below it.
    QCOMPARE(Marks(shown.tree), u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s);
    QCOMPARE(events.nodes, QStringList({u"A1"_s, u"A1"_s}));
    // A double click on the picture is taken by the picture: the node does not collapse.
    QVERIFY(a1->Expanded());
}

// The state picture is the style's check indicator: marking a node changes pixels of its row
// only inside the rectangle that presses are tested against.
void TestSelectableTree::pictureIsDrawnWherePressesLand() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    const QString caption = u"A12"_s;
    const QRect row = shown.Item(caption);
    const QRect picture = shown.Picture(caption);

    // Handles pending events first so that the new mark is painted. The strip covers the whole
    // viewport width, so a change in the indentation or at the far right would be noticed too.
    const auto rowImage = [&] {
        QApplication::processEvents();
        return shown.Viewport()
            ->grab(QRect(0, row.top(), shown.Viewport()->width(), row.height()))
            .toImage();
    };
    const QImage unmarked = rowImage();
    // A1 and A also change, as they become partly marked, but their rows lie outside the grabbed
    // strip.
    shown.N(caption)->SetSelectionState(TSelectionState::Marked);
    const QImage marked = rowImage();
    QCOMPARE(marked.size(), unmarked.size());

    QRect changed;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            // The strip starts at x 0 of the viewport, so x needs no shift, while y gets row.top()
            // to be comparable with the picture rectangle.
            if (marked.pixel(x, y) != unmarked.pixel(x, y))
                changed |= QRect(x, y + row.top(), 1, 1);
        }
    }
    // Checked on its own, so that a mark which is not drawn at all is reported differently from
    // one drawn in the wrong place.
    QVERIFY(!changed.isEmpty());
    QVERIFY2(picture.contains(changed),
             qPrintable(u"changed %1,%2 %3x%4 outside the picture %5,%6 %7x%8"_s.arg(changed.x())
                            .arg(changed.y())
                            .arg(changed.width())
                            .arg(changed.height())
                            .arg(picture.x())
                            .arg(picture.y())
                            .arg(picture.width())
                            .arg(picture.height())));
}

// Space does to the current node what a press on its state picture does; no other key
// changes a mark, and nothing is toggled while the pictures are not shown.
void TestSelectableTree::spaceTogglesTheCurrentNode() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    TSelectableTree &tree = shown.tree;
    tree.setFocus();
    TChanges events(tree);
    tree.SetCurrentNode(shown.N(u"A12"_s));
    QTest::keyClick(&tree, Qt::Key_Space);
    // One of the two children of A1 is marked, which makes A1 and then A partly marked.
    QCOMPARE(Marks(tree), u"A=P A1=P A11=U A12=M A2=U A21=U A22=U B=U"_s);
    tree.SetCurrentNode(shown.N(u"A1"_s)); // partly marked: marked, as by a press
    QTest::keyClick(&tree, Qt::Key_Space);
    QCOMPARE(Marks(tree), u"A=P A1=M A11=M A12=M A2=U A21=U A22=U B=U"_s);
    QTest::keyClick(&tree, Qt::Key_Space);
    QCOMPARE(Marks(tree), u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s);
    QCOMPARE(events.nodes, QStringList({u"A12"_s, u"A1"_s, u"A1"_s}));
    QVERIFY(tree.isExpanded(tree.IndexOfNode(shown.N(u"A1"_s)))); // and nothing else

    // Neither key may toggle. A1 is still the current node, so a toggle would show up as a fourth
    // event.
    QTest::keyClick(&tree, Qt::Key_Select);
    QTest::keyClick(&tree, Qt::Key_Return);
    // With the pictures hidden Space must leave the marks alone as well, so the three events from
    // before remain the total.
    tree.SetMultiSelect(false);
    QTest::keyClick(&tree, Qt::Key_Space);
    QCOMPARE(events.nodes.size(), 3);
    QCOMPARE(Marks(tree), u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s);
}

// The context-menu key reaches the tree as a keyboard menu request: the popup menu opens.
void TestSelectableTree::menuKeyOpensThePopupMenu() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    TSelectableTree &tree = shown.tree;
    // Attaches the selection menu to the tree; without it a menu request opens nothing, as
    // popupMenuAttachment shows.
    tree.SetDefaultPopup(true);
    tree.SetCurrentNode(shown.N(u"A2"_s));
    const QPoint pos = tree.visualRect(tree.IndexOfNode(shown.N(u"A2"_s))).center();
    // A keyboard request is sent to the tree itself, whereas the mouse request in
    // popupMenuAttachment goes to the viewport. Both ways have to lead to the menu.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, tree.mapToGlobal(pos));
    QApplication::sendEvent(&tree, &event);
    QMenu *menu = tree.SelectionMenu();
    QVERIFY(menu->isVisible());
    // Action 0 marks everything. It is enabled because no root is marked yet.
    QVERIFY(menu->actions().at(0)->isEnabled());
    menu->hide();
}

// The expected values follow one rule: marking is offered if some root is not Marked, unmarking if
// some root is not Unmarked. A partly marked root satisfies both, and an empty tree neither.
void TestSelectableTree::popupEnabling_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<bool>("unSelectAll");

    QTest::newRow("empty tree") << false << QStringList() << false << false;
    QTest::newRow("all roots unmarked") << true << QStringList() << true << false;
    QTest::newRow("one partly marked root, the other unmarked")
        << true << QStringList{u"+A11"_s} << true << true;
    QTest::newRow("one partly marked root, the other marked")
        << true << QStringList{u"+A11"_s, u"+B"_s} << true << true;
    QTest::newRow("all roots marked") << true << QStringList{u"+A"_s, u"+B"_s} << false << true;
    // Clearing and marking A11 again brings A back to Marked, so the roots end as in the row
    // before and the answers are the same.
    QTest::newRow("only roots are consulted")
        << true << QStringList{u"+A"_s, u"+B"_s, u"-A11"_s, u"+A11"_s} << false << true;
}

void TestSelectableTree::popupEnabling() {
    QFETCH(bool, loaded);
    QFETCH(QStringList, steps);
    QFETCH(bool, selectAll);
    QFETCH(bool, unSelectAll);

    // MultiSelect stays off here, since the marks behind the menu do not depend on the pictures
    // being shown.
    TSelectableTree tree;
    if (loaded)
        BuildSample(tree);
    Apply(tree, steps);
    QMenu *menu = tree.SelectionMenu();
    // The actions are found by object name, so renaming them breaks this lookup even if the texts
    // stay the same.
    auto *select = menu->findChild<QAction *>(u"SelectAllMenuItem"_s);
    auto *unselect = menu->findChild<QAction *>(u"UnSelectAllMenuItem"_s);
    QVERIFY(select && unselect);
    // The order matters to other tests, which take actions().at(0) for marking and at(1) for
    // unmarking.
    QCOMPARE(menu->actions(), QList<QAction *>({select, unselect}));
    QCOMPARE(select->text(), u"Отметить все"_s);
    QCOMPARE(unselect->text(), u"Снять все пометки"_s);

    // Brings the enabled states up to date with the current marks of the roots; without this call
    // they need not match the steps just applied.
    tree.PopupMenuPopup();
    QCOMPARE(select->isEnabled(), selectAll);
    QCOMPARE(unselect->isEnabled(), unSelectAll);
}

void TestSelectableTree::menuItemsMarkAndUnmarkAll() {
    TSelectableTree tree;
    TChanges events(tree);
    auto *select = tree.SelectionMenu()->findChild<QAction *>(u"SelectAllMenuItem"_s);
    auto *unselect = tree.SelectionMenu()->findChild<QAction *>(u"UnSelectAllMenuItem"_s);
    // With no roots there is nothing to mark, so neither action may raise a change.
    select->trigger();
    unselect->trigger();
    QCOMPARE(events.nodes, QStringList());

    BuildSample(tree);
    Apply(tree, {u"+A11"_s});
    select->trigger();
    QCOMPARE(Marks(tree), u"A=M A1=M A11=M A12=M A2=M A21=M A22=M B=M"_s);
    unselect->trigger();
    QCOMPARE(Marks(tree), u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s);
    // Each action raises one change per root and none for the nodes below: A11 comes from the
    // preparing step, then A and B for marking and again for unmarking.
    QCOMPARE(events.nodes, QStringList({u"A11"_s, u"A"_s, u"B"_s, u"A"_s, u"B"_s}));
}

void TestSelectableTree::popupMenuAttachment() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    TSelectableTree &tree = shown.tree;
    QMenu *menu = tree.SelectionMenu();
    const QPoint pos = shown.Picture(u"A12"_s).center();
    // Sends the request to the viewport, where mouse requests arrive. sendEvent delivers at once,
    // so the event can live on the stack and the result can be checked straight after.
    const auto requestMenu = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, shown.Viewport()->mapToGlobal(pos));
        QApplication::sendEvent(shown.Viewport(), &event);
    };

    QVERIFY(!tree.DefaultPopup());
    QVERIFY(!tree.PopupMenu());
    requestMenu();
    QVERIFY(!menu->isVisible());

    tree.SetDefaultPopup(true);
    QCOMPARE(tree.PopupMenu(), menu);
    // Turning the property off changes the flag but does not detach the menu, so PopupMenu() still
    // returns it.
    tree.SetDefaultPopup(false);
    QVERIFY(!tree.DefaultPopup());
    QCOMPARE(tree.PopupMenu(), menu);

    // A right press on a picture toggles, and the menu request that follows it still opens
    // the menu, enabled for the marks as they are then.
    QTest::mousePress(shown.Viewport(), Qt::RightButton, {}, pos);
    QCOMPARE(shown.N(u"A12"_s)->SelectionState(), TSelectionState::Marked);
    requestMenu();
    QTest::mouseRelease(shown.Viewport(), Qt::RightButton, {}, pos);
    QVERIFY(menu->isVisible());
    // With A12 marked A is partly marked and B unmarked, so some root is not Marked and some root
    // is not Unmarked, and both actions are enabled.
    QVERIFY(menu->actions().at(0)->isEnabled());
    QVERIFY(menu->actions().at(1)->isEnabled());
    menu->hide();
}

void TestSelectableTree::multiSelectSwitching() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    TSelectableTree &tree = shown.tree;
    Apply(tree, {u"+A11"_s, u"+B"_s});
    const QAbstractItemModel *model = tree.model();
    const auto checkState = [&](const QString &caption) {
        return model->data(tree.IndexOfNode(shown.N(caption)), Qt::CheckStateRole);
    };
    const auto stateIndexes = [&] {
        QList<int> result;
        for (TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext())
            result << node->StateIndex();
        return result;
    };
    // In pre-order: A and A1 partly marked (2), A11 marked (3), A12, A2, A21 and A22 unmarked (1),
    // B marked (3).
    const QList<int> shownIndexes{2, 2, 3, 1, 1, 1, 1, 3};
    QCOMPARE(stateIndexes(), shownIndexes);
    QCOMPARE(checkState(u"A"_s).toInt(), static_cast<int>(Qt::PartiallyChecked));
    QCOMPARE(checkState(u"A11"_s).toInt(), static_cast<int>(Qt::Checked));
    QCOMPARE(checkState(u"A12"_s).toInt(), static_cast<int>(Qt::Unchecked));
    QVERIFY(model->flags(tree.IndexOfNode(shown.N(u"A"_s))) & Qt::ItemIsUserCheckable);

    QSignalSpy notices(model, &QAbstractItemModel::dataChanged);
    // MultiSelect is already on, so setting it again must not send notices to the view.
    tree.SetMultiSelect(true);
    QCOMPARE(notices.count(), 0);

    // Taken while the pictures are shown; afterwards StatePictureRect is empty and would give no
    // place to click.
    const QPoint pos = shown.Picture(u"A12"_s).center();
    tree.SetMultiSelect(false);
    QVERIFY(notices.count() > 0);
    // With MultiSelect off, -1 stands for no picture. The marks themselves are kept, as the
    // comparisons after the click and after switching back show.
    QCOMPARE(stateIndexes(), QList<int>(shownIndexes.size(), -1));
    QVERIFY(!checkState(u"A"_s).isValid());
    QVERIFY(!(model->flags(tree.IndexOfNode(shown.N(u"A"_s))) & Qt::ItemIsUserCheckable));
    QVERIFY(tree.StatePictureRect(shown.N(u"A12"_s)).isEmpty());
    QTest::mouseClick(shown.Viewport(), Qt::LeftButton, {}, pos);
    QCOMPARE(Marks(tree), u"A=P A1=P A11=M A12=U A2=U A21=U A22=U B=M"_s);

    tree.SetMultiSelect(true);
    QCOMPARE(stateIndexes(), shownIndexes);
    QVERIFY(!tree.StatePictureRect(shown.N(u"A12"_s)).isEmpty());
}

// A form sets MultiSelect and DefaultPopup by name, through the properties.
void TestSelectableTree::propertiesSetByAForm() {
    TSelectableTree tree;
    BuildSample(tree);
    // setProperty returns false for a name that the class does not declare as a property, so this
    // also checks the spelling a form would use.
    QVERIFY(tree.setProperty("MultiSelect", true));
    QVERIFY(tree.setProperty("DefaultPopup", true));
    QVERIFY(tree.MultiSelect());
    QCOMPARE(tree.GetFirstNode()->StateIndex(), 1);
    QCOMPARE(tree.PopupMenu(), tree.SelectionMenu());
    QCOMPARE(tree.property("DefaultPopup").toBool(), true);
}

void TestSelectableTree::checkStateThroughModel_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("Checked marks an unmarked node and its subtree")
        << QStringList() << static_cast<int>(Qt::Checked) << true
        << u"A=P A1=M A11=M A12=M A2=U A21=U A22=U B=U"_s << QStringList{u"A1"_s};
    // Unlike a press, which marks a partly marked node, the model does exactly what the value
    // asks, so A1 and its subtree are unmarked in one go.
    QTest::newRow("Unchecked unmarks a partly marked node")
        << QStringList{u"+A11"_s} << static_cast<int>(Qt::Unchecked) << true
        << u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s << QStringList{u"A11"_s, u"A1"_s};
    // setData still returns true, because the node already has the wanted state. The A1 in the
    // changes comes from the preparing step.
    QTest::newRow("Checked on a marked node changes nothing")
        << QStringList{u"+A1"_s} << static_cast<int>(Qt::Checked) << true
        << u"A=P A1=M A11=M A12=M A2=U A21=U A22=U B=U"_s << QStringList{u"A1"_s};
    // The mixed state results from the children and cannot be set from outside, so setData returns
    // false and leaves the marks alone.
    QTest::newRow("PartiallyChecked is refused")
        << QStringList() << static_cast<int>(Qt::PartiallyChecked) << false
        << u"A=U A1=U A11=U A12=U A2=U A21=U A22=U B=U"_s << QStringList();
}

void TestSelectableTree::checkStateThroughModel() {
    QFETCH(QStringList, steps);
    QFETCH(int, value);
    QFETCH(bool, accepted);
    QFETCH(QString, marks);
    QFETCH(QStringList, changes);

    TSelectableTree tree;
    tree.SetMultiSelect(true);
    BuildSample(tree);
    TChanges events(tree);
    Apply(tree, steps);
    const QModelIndex index = tree.IndexOfNode(Node(tree, u"A1"_s));
    QCOMPARE(tree.model()->setData(index, value, Qt::CheckStateRole), accepted);
    QCOMPARE(Marks(tree), marks);
    QCOMPARE(events.nodes, changes);
}

void TestSelectableTree::currentNodePicture() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    TSelectableTree &tree = shown.tree;
    TSelectableNode *node = shown.N(u"A2"_s);
    const QModelIndex index = tree.IndexOfNode(node);
    // QIcon has no equality operator, so pictures are compared by cacheKey, which copies of the
    // same icon share.
    const auto picture = [&] {
        return tree.model()->data(index, Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    QCOMPARE(picture(), tree.ImageList().at(0).cacheKey());

    QSignalSpy notices(tree.model(), &QAbstractItemModel::dataChanged);
    tree.SetCurrentNode(node);
    QCOMPARE(tree.CurrentNode(), node);
    QCOMPARE(picture(), tree.ImageList().at(1).cacheKey());
    // Looks for the node's index among the notices instead of expecting a fixed number, as making
    // a node current may notify about other rows too.
    QVERIFY(std::any_of(notices.cbegin(), notices.cend(),
                        [&](const QList<QVariant> &args) { return args.at(0) == index; }));

    tree.SetCurrentNode(shown.N(u"B"_s));
    // The node that stops being current has to fall back to its usual picture.
    QCOMPARE(picture(), tree.ImageList().at(0).cacheKey());
}

void TestSelectableTree::batchUpdateGathersNotices() {
    TSelectableTree tree;
    tree.SetMultiSelect(true);
    BuildSample(tree);
    QSignalSpy notices(tree.model(), &QAbstractItemModel::dataChanged);

    tree.BeginUpdate();
    // Calls nest: two BeginUpdate calls need two EndUpdate calls, and the notices go out with the
    // outer one.
    tree.BeginUpdate();
    QVERIFY(!tree.updatesEnabled());
    // The marks are set at once and only the notices wait. A is affected by more than one step,
    // yet it is covered by a single notice at the end.
    Apply(tree, {u"+A11"_s, u"+A12"_s, u"+A2"_s});
    QCOMPARE(notices.count(), 0);
    tree.EndUpdate();
    QCOMPARE(notices.count(), 0);
    QVERIFY(!tree.updatesEnabled());
    tree.EndUpdate();
    QVERIFY(tree.updatesEnabled());
    // A; A1 and A2; A11 and A12; A21 and A22 (marked with A2): one notice per run of siblings.
    QCOMPARE(notices.count(), 4);
    QCOMPARE(Marks(tree), u"A=M A1=M A11=M A12=M A2=M A21=M A22=M B=U"_s);
}

void TestSelectableTree::subtreeMarkSendsOneNoticePerSiblingRun() {
    TSelectableTree tree;
    tree.SetMultiSelect(true);
    TSelectableNode *root = tree.AddRoot(u"root"_s);
    for (int i = 0; i < 10; ++i) {
        TSelectableNode *child = tree.AddChild(root, u"c%1"_s.arg(i));
        for (int j = 0; j < 10; ++j)
            tree.AddChild(child, u"g%1"_s.arg(j));
    }
    // Created after the tree is built, so the count holds just what the marking sends.
    QSignalSpy notices(tree.model(), &QAbstractItemModel::dataChanged);
    // Changes 1 + 10 + 100 = 111 nodes, announced in 1 + 1 + 10 = 12 notices. Sending one per node
    // would make large trees slow to mark.
    root->SetSelectionState(TSelectionState::Marked);
    // The root, its ten children, and the ten runs of grandchildren.
    QCOMPARE(notices.count(), 12);
}

void TestSelectableTree::expandingLoadsChildren_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("stale"); // the node starts with children that the handler replaces

    // Six routes, each with and without old children, make twelve rows. The names are matched
    // literally in ExpandBy.
    const QStringList routes{u"program"_s, u"expand button"_s, u"double click"_s,
                             u"right"_s,   u"plus"_s,          u"asterisk"_s};
    for (const QString &route : routes) {
        QTest::addRow("%s, not loaded", qPrintable(route)) << route << false;
        QTest::addRow("%s, children replaced", qPrintable(route)) << route << true;
    }
}

// Drives one way of expanding node in a shown tree.
static void ExpandBy(TShownTree &shown, TSelectableNode *node, const QString &route) {
    TSelectableTree &tree = shown.tree;
    // The node's row has to be laid out inside the viewport, since the mouse routes press at
    // positions derived from this rectangle.
    const QRect item = tree.visualRect(tree.IndexOfNode(node));
    if (route == u"program") {
        node->SetExpanded(true);
    } else if (route == u"expand button") {
        // The button toggles, so on an open node this route collapses it;
        // expandingFiresOnEveryExpansion uses it both ways.
        QTest::mouseClick(shown.Viewport(), Qt::LeftButton, {},
                          QPoint(item.left() - tree.indentation() / 2, item.center().y()));
    } else if (route == u"double click") {
        // Near the right end the double click misses the state picture, which would take it for
        // two toggles.
        DoubleClick(shown.Viewport(), QPoint(item.right() - 4, item.center().y()));
    } else {
        // The keys act on the current node, so it has to be set before the key is sent. A route
        // not named above ends up as the asterisk key.
        tree.SetCurrentNode(node);
        tree.setFocus();
        const Qt::Key key = route == u"right"  ? Qt::Key_Right
                            : route == u"plus" ? Qt::Key_Plus
                                               : Qt::Key_Asterisk;
        QTest::keyClick(&tree, key);
    }
}

void TestSelectableTree::expandingLoadsChildren() {
    QFETCH(QString, route);
    QFETCH(bool, stale);

    TShownTree shown;
    QVERIFY(shown.Exposed());
    TSelectableTree &tree = shown.tree;
    TSelectableNode *lazy = tree.AddRoot(u"lazy"_s);
    // Declares children without loading them. In the stale case AddChild would turn the flag on as
    // well.
    lazy->SetHasChildren(true);
    if (stale) {
        tree.AddChild(lazy, u"stale 1"_s);
        tree.AddChild(lazy, u"stale 2"_s);
    }
    QVERIFY(tree.model()->hasChildren(tree.IndexOfNode(lazy)));

    QStringList raised;
    bool openBeforeHandler = false;
    connect(&tree, &TCustomSelectableTree::Expanding, &tree, [&](TSelectableNode *node) {
        raised << node->Text();
        // Must be read before the handler calls SetExpanded itself, otherwise it would not tell
        // how the node stood when the signal came.
        openBeforeHandler = node->Expanded();
        node->SetExpanded(true); // asks for the expansion under way: no second signal
        // Leaves children alone that were already loaded, so that a repeated signal would show up
        // in raised without loading them again.
        if (node->Count() > 0 && !node->GetFirstChild()->Text().startsWith(u"stale"))
            return;
        tree.BeginUpdate();
        node->DeleteChildren();
        // Takes back the promise of children first; the AddChild calls below turn the flag on
        // again. A handler that adds none leaves the node without an expand button.
        node->SetHasChildren(false);
        for (int i = 1; i <= 3; ++i)
            tree.AddChild(node, u"child %1"_s.arg(i));
        tree.EndUpdate();
    });
    // Whoever listens to the view's own signal finds the children already there.
    int childrenSeenByView = -1;
    // The count starts at -1, so a signal that does not come at all can be told from one that
    // comes while the node is still empty.
    connect(&tree, &QTreeView::expanded, &tree,
            [&](const QModelIndex &index) { childrenSeenByView = tree.model()->rowCount(index); });

    ExpandBy(shown, lazy, route);

    QCOMPARE(raised, QStringList{u"lazy"_s});
    QVERIFY(lazy->Expanded());
    QCOMPARE(lazy->Count(), 3);
    QCOMPARE(lazy->Item(2)->Text(), u"child 3"_s);
    QCOMPARE(childrenSeenByView, 3);
    // Checked for the program route alone; for the other routes the test leaves open whether the
    // node already counts as expanded when the handler runs.
    if (route == u"program")
        QVERIFY(!openBeforeHandler);
    const QRect child = tree.visualRect(tree.IndexOfNode(lazy->Item(2)));
    QVERIFY(child.isValid());
    // The new rows must have been placed below their parent without the test asking for a layout.
    QVERIFY(child.top() > tree.visualRect(tree.IndexOfNode(lazy)).top());
    QApplication::processEvents(); // the view lays out and paints what the handler left
    // Turns the position back into an index, which fails if the view still works with the rows
    // from before the handler ran.
    QCOMPARE(tree.indexAt(child.center()), tree.IndexOfNode(lazy->Item(2)));
}

void TestSelectableTree::expandingLeavesNoChildren_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("program") << u"program"_s;
    QTest::newRow("expand button") << u"expand button"_s;
    QTest::newRow("Right key") << u"right"_s;
}

void TestSelectableTree::expandingLeavesNoChildren() {
    QFETCH(QString, route);

    TShownTree shown;
    QVERIFY(shown.Exposed());
    TSelectableTree &tree = shown.tree;
    TSelectableNode *empty = tree.AddRoot(u"empty"_s);
    empty->SetHasChildren(true);
    int raised = 0;
    connect(&tree, &TCustomSelectableTree::Expanding, &tree, [&](TSelectableNode *node) {
        ++raised;
        // The handler finds nothing to load and withdraws the flag. The node then has to end up
        // closed, even though its expansion was under way.
        node->SetHasChildren(false);
    });

    ExpandBy(shown, empty, route);

    QCOMPARE(raised, 1);
    QVERIFY(!empty->Expanded());
    QVERIFY(!tree.model()->hasChildren(tree.IndexOfNode(empty)));
}

void TestSelectableTree::expandingFiresOnEveryExpansion() {
    TShownTree shown;
    QVERIFY(shown.Exposed());
    TSelectableTree &tree = shown.tree;
    TSelectableNode *a2 = shown.N(u"A2"_s);
    QStringList raised;
    connect(&tree, &TCustomSelectableTree::Expanding, &tree,
            [&](TSelectableNode *node) { raised << node->Text(); });

    // The node starts open through expandAll. Collapsing raises no Expanding, here and at the
    // second press of the button.
    a2->SetExpanded(false);
    QVERIFY(!a2->Expanded());
    ExpandBy(shown, a2, u"expand button"_s);
    QVERIFY(a2->Expanded());
    ExpandBy(shown, a2, u"expand button"_s); // collapses
    QVERIFY(!a2->Expanded());
    a2->SetExpanded(true);
    a2->SetExpanded(true); // already open
    // One entry for opening by the button and one for opening by the program. The children were
    // loaded throughout, so the signal does not depend on them being absent.
    QCOMPARE(raised, QStringList({u"A2"_s, u"A2"_s}));
}

void TestSelectableTree::modelPassesTester() {
    TSelectableTree tree;
    // Attached before the first change and alive to the end of the test, so it checks the signals
    // of every step below as they happen.
    QAbstractItemModelTester tester(tree.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    tree.SetImageList({FilledIcon(Qt::yellow)});
    BuildSample(tree);
    tree.SetMultiSelect(true);
    Apply(tree, {u"+A11"_s, u"+A"_s, u"-A2"_s});
    TSelectableNode *a1 = Node(tree, u"A1"_s);
    a1->SetText(u"A1 renamed"_s);
    a1->SetImageIndex(0);
    tree.SetCurrentNode(Node(tree, u"A12"_s));
    // The current node A12 is among the children removed, so the model has to let go of it while
    // the rows disappear.
    a1->DeleteChildren();
    a1->SetHasChildren(true);
    tree.BeginUpdate();
    // Insertions and marks alternate inside the batch, so held-back notices must still name the
    // right rows when they are sent.
    for (int i = 0; i < 20; ++i)
        tree.AddChild(a1, u"new %1"_s.arg(i))->SetSelectionState(TSelectionState::Marked);
    tree.EndUpdate();
    QVERIFY(tree.model()->setData(tree.IndexOfNode(a1), static_cast<int>(Qt::Unchecked),
                                  Qt::CheckStateRole));
    // Scattered children go in runs; those left keep their nodes and stand where the model
    // says they are.
    TSelectableNode *kept = Node(tree, u"new 5"_s);
    // Gives a kept node a child, so that the parent lookup further down runs through a node whose
    // row has moved.
    tree.AddChild(kept, u"below"_s);
    tree.SetCurrentNode(Node(tree, u"new 3"_s));
    // The six captions form four runs: 0, 2 to 4, 9 and 19. Of the twenty children fourteen stay,
    // and "new 5" moves from row 5 to row 1, right after "new 1". The current node "new 3" goes
    // too.
    const QSet<QString> gone = {u"new 0"_s, u"new 2"_s, u"new 3"_s,
                                u"new 4"_s, u"new 9"_s, u"new 19"_s};
    tree.RemoveChildren(
        a1, [&gone](const TSelectableNode *child) { return gone.contains(child->Text()); });
    QCOMPARE(a1->Count(), 14);
    QCOMPARE(a1->Item(1), kept);
    for (int at = 0; at < a1->Count(); ++at) {
        QVERIFY(!gone.contains(a1->Item(at)->Text()));
        // Checks both directions, index to node and node to row, because a row number left over
        // from before the removal could break either.
        QCOMPARE(tree.NodeOfIndex(tree.model()->index(at, 0, tree.IndexOfNode(a1))), a1->Item(at));
        QCOMPARE(tree.IndexOfNode(a1->Item(at)).row(), at);
    }
    QCOMPARE(tree.NodeOfIndex(tree.model()->parent(tree.IndexOfNode(kept->Item(0)))), kept);
    tree.RemoveChildren(a1, [](const TSelectableNode *) { return true; });
    QCOMPARE(a1->Count(), 0);
    tree.SetMultiSelect(false);
    tree.Clear();
    BuildSample(tree);
}

// The model alone, with no view anywhere: it keeps what it shows (marks as check states, the
// pictures, the current node's picture) and passes the model tester throughout.
void TestSelectableTree::modelWorksWithoutAView() {
    TSelectableTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList changes;
    connect(&model, &TSelectableTreeModel::ChangeSelection, &model,
            [&changes](TSelectableNode *node) { changes << node->Text(); });
    const QIcon closed = FilledIcon(Qt::yellow);
    const QIcon open = FilledIcon(Qt::blue);
    model.SetImageList({closed, open});
    model.SetMultiSelect(true);

    // A null parent makes the node a root.
    TSelectableNode *a = model.AddChild(nullptr, u"A"_s);
    TSelectableNode *a1 = model.AddChild(a, u"A1"_s);
    model.AddChildren(a1, {u"A11"_s, u"A12"_s, u"A13"_s});
    TSelectableNode *b = model.AddChild(nullptr, u"B"_s);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowCount(model.IndexOf(a1)), 3);
    QVERIFY(a->HasChildren());
    QVERIFY(a1->HasChildren());
    QVERIFY(!b->HasChildren());
    QVERIFY(!a->TreeView());

    const auto checkState = [&model](const TSelectableNode *node) {
        return model.data(model.IndexOf(node), Qt::CheckStateRole);
    };
    a1->SetSelectionState(TSelectionState::Marked);
    // Unchecking A11 leaves two of the three children of A1 marked, so A1 and then A become partly
    // marked. The change is raised as it is for SetSelectionState.
    QVERIFY(model.setData(model.IndexOf(a1->Item(0)), static_cast<int>(Qt::Unchecked),
                          Qt::CheckStateRole));
    QCOMPARE(checkState(a).toInt(), static_cast<int>(Qt::PartiallyChecked));
    QCOMPARE(checkState(a1).toInt(), static_cast<int>(Qt::PartiallyChecked));
    QCOMPARE(checkState(a1->Item(1)).toInt(), static_cast<int>(Qt::Checked));
    QCOMPARE(checkState(b).toInt(), static_cast<int>(Qt::Unchecked));
    QCOMPARE(changes, QStringList({u"A1"_s, u"A11"_s}));

    const auto picture = [&model](const TSelectableNode *node) {
        return model.data(model.IndexOf(node), Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    a1->SetImageIndex(0);
    a1->SetSelectedIndex(1);
    QCOMPARE(picture(a1), closed.cacheKey());
    // Created after the pictures are set, so their notices do not count.
    QSignalSpy notices(&model, &QAbstractItemModel::dataChanged);
    model.SetCurrentNode(a1);
    QCOMPARE(model.CurrentNode(), a1);
    QCOMPARE(picture(a1), open.cacheKey());
    // There was no current node before, so one row changes its picture and one notice is enough.
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).value<QModelIndex>(), model.IndexOf(a1));

    // Expansion belongs to a view.
    a1->SetExpanded(true);
    QVERIFY(!a1->Expanded());

    model.SetMultiSelect(false);
    QVERIFY(!checkState(a).isValid());
    QVERIFY(!(model.flags(model.IndexOf(a)) & Qt::ItemIsUserCheckable));
    // Hidden marks cannot be set through the model, but the stored ones survive: A is still partly
    // marked and shows it again once MultiSelect is on.
    QVERIFY(!model.setData(model.IndexOf(b), static_cast<int>(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(a->SelectionState(), TSelectionState::PartlyMarked);
    model.SetMultiSelect(true);
    QCOMPARE(checkState(a).toInt(), static_cast<int>(Qt::PartiallyChecked));

    // Without the unmarked child the rest are marked, and so are the ancestors.
    model.RemoveChildrenIf(a1, [](const TSelectableNode *node) { return node->Text() == u"A11"; });
    QCOMPARE(a1->Count(), 2);
    QCOMPARE(checkState(a1).toInt(), static_cast<int>(Qt::Checked));
    QCOMPARE(checkState(a).toInt(), static_cast<int>(Qt::Checked));

    // The current node goes with its subtree.
    model.DeleteChildren(a);
    QVERIFY(!model.CurrentNode());
    QCOMPARE(model.rowCount(model.IndexOf(a)), 0);
    model.Clear();
    QCOMPARE(model.rowCount(), 0);
    // Still the two changes from the start: neither switching MultiSelect nor removing nodes
    // raises ChangeSelection, even where marks above were recounted.
    QCOMPARE(changes.size(), 2);
}

// Marking a subtree of many nodes asks a view to lay itself out again once, ahead of the
// change notices; a few changes do not.
void TestSelectableTree::manyChangesAskForALaterLayout() {
    TSelectableTreeModel model;
    model.SetMultiSelect(true);
    TSelectableNode *root = model.AddChild(nullptr, u"root"_s);
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << u"c%1"_s.arg(i);
    model.AddChildren(root, names);
    QStringList heard;
    connect(&model, &TSelectableTreeModel::ManyRowsChanging, &model,
            [&heard] { heard << u"layout"_s; });
    // Both signals write to the same list, so it records their order as well as their number.
    connect(&model, &QAbstractItemModel::dataChanged, &model, [&heard] { heard << u"notice"_s; });

    // Alters just two nodes, the child and the root, which becomes partly marked. That is too few
    // to ask for a new layout.
    root->Item(0)->SetSelectionState(TSelectionState::Marked);
    QVERIFY(!heard.isEmpty());
    QVERIFY(!heard.contains(u"layout"_s));

    heard.clear();
    // Alters 300 nodes: the root and the 299 children that were still unmarked.
    root->SetSelectionState(TSelectionState::Marked);
    QCOMPARE(heard.count(u"layout"_s), 1);
    // The request has to come before the first notice, otherwise the view would already have dealt
    // with changed rows one by one.
    QCOMPARE(heard.first(), u"layout"_s);
    QVERIFY(heard.count(u"notice"_s) > 0);
}

// Supplies main() with a QApplication, which the widgets and pixmaps in these tests need.
QTEST_MAIN(TestSelectableTree)
#include "tst_selectabletree.moc"
