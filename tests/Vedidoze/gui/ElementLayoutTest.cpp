// The element base's rectangle model: alignments, size limits, repair,
// clipping and hit testing, and the tree operations around them.
#include "GUITestFixtures.h"

#include "io/CAttributes.h"

namespace guitest
{
namespace
{

using core::rect;

class ElementLayoutTest : public GUIEnvironmentTest
{
};

struct LayoutCase
{
    const char* what;
    rect<s32> parentStart;
    rect<s32> child;
    // Applied after both are placed and before the parent's change.
    std::function<void(ProbeElement* child)> setUp;
    rect<s32> parentEnd;
    // Relative to the parent, while wantClipping is in absolute coordinates: a child at 50 in a
    // parent at 100 starts its clipping rectangle at 150.
    rect<s32> wantRelative;
    rect<s32> wantClipping;
};

void alignAllEdges(ProbeElement* e, EGUI_ALIGNMENT a)
{
    e->setAlignment(a, a, a, a);
}

TEST_F(ElementLayoutTest, RecomputationFollowsAlignmentsLimitsAndClipping)
{
    // Center moves an edge by half the parent's change, rounded toward zero: growing by 5 turns 10
    // into 12, shrinking by 5 turns it into 8. LowerRight moves by the full 5. Scale keeps
    // fractions, so 10 of 100 becomes 20 of 200. A start width of 0 gives 0 for both edges, which
    // the smallest width of 1 then turns into 0 to 1. The huge case would be 2000000000 times 100
    // and stops at 2147483647. An inverted rectangle keeps its left edge 50 and ends at 50 + 20 =
    // 70.
    const LayoutCase cases[] = {
        {"center, parent grows by 5", {0, 0, 100, 100}, {10, 10, 50, 50},
         [](ProbeElement* c) { alignAllEdges(c, EGUIA_CENTER); }, {0, 0, 105, 105}, {12, 12, 52, 52},
         {12, 12, 52, 52}},
        {"lowerRight, parent grows by 5", {0, 0, 100, 100}, {10, 10, 50, 50},
         [](ProbeElement* c) { alignAllEdges(c, EGUIA_LOWERRIGHT); }, {0, 0, 105, 105}, {15, 15, 55, 55},
         {15, 15, 55, 55}},
        {"center, parent shrinks by 5", {0, 0, 100, 100}, {10, 10, 50, 50},
         [](ProbeElement* c) { alignAllEdges(c, EGUIA_CENTER); }, {0, 0, 95, 95}, {8, 8, 48, 48}, {8, 8, 48, 48}},
        {"lowerRight, parent shrinks by 5", {0, 0, 100, 100}, {10, 10, 50, 50},
         [](ProbeElement* c) { alignAllEdges(c, EGUIA_LOWERRIGHT); }, {0, 0, 95, 95}, {5, 5, 45, 45}, {5, 5, 45, 45}},
        {"upperLeft keeps its place", {0, 0, 100, 100}, {10, 10, 50, 50},
         [](ProbeElement* c) { alignAllEdges(c, EGUIA_UPPERLEFT); }, {0, 0, 200, 200}, {10, 10, 50, 50},
         {10, 10, 50, 50}},
        {"scale keeps proportions", {0, 0, 100, 100}, {10, 20, 50, 60},
         [](ProbeElement* c) { alignAllEdges(c, EGUIA_SCALE); }, {0, 0, 200, 50}, {20, 10, 100, 30},
         {20, 10, 100, 30}},
        {"scale under a parent of width 0 gives fraction 0", {0, 0, 0, 100}, {10, 10, 50, 50},
         [](ProbeElement* c) { alignAllEdges(c, EGUIA_SCALE); }, {0, 0, 100, 100}, {0, 10, 1, 50}, {0, 10, 1, 50}},
        {"scale far beyond the parent saturates", {0, 0, 1, 1}, {0, 0, 2000000000, 2000000000},
         [](ProbeElement* c) { alignAllEdges(c, EGUIA_SCALE); }, {0, 0, 100, 100}, {0, 0, 2147483647, 2147483647},
         {0, 0, 100, 100}},
        {"inverted rectangle comes out MinSize wide", {0, 0, 100, 100}, {50, 10, 10, 50},
         [](ProbeElement* c) { c->setMinSize(core::dimension2d<s32>(20, 1)); }, {0, 0, 100, 100},
         {50, 10, 70, 50}, {50, 10, 70, 50}},
        {"MinSize below 1 counts as 1", {0, 0, 100, 100}, {50, 10, 10, 50},
         [](ProbeElement* c) { c->setMinSize(core::dimension2d<s32>(0, -3)); }, {0, 0, 100, 100},
         {50, 10, 51, 50}, {50, 10, 51, 50}},
        {"MaxSize set", {0, 0, 100, 100}, {10, 10, 50, 50},
         [](ProbeElement* c) { c->setMaxSize(core::dimension2d<s32>(20, 25)); }, {0, 0, 100, 100},
         {10, 10, 30, 35}, {10, 10, 30, 35}},
        {"MaxSize lifted brings the request back", {0, 0, 100, 100}, {10, 10, 50, 50},
         [](ProbeElement* c) {
             // Cuts the child to 20 by 25 first, so the next call has something to undo; 0 means
             // no limit. The result must come from the stored request, as the limited rectangle no
             // longer holds the edge at 50.
             c->setMaxSize(core::dimension2d<s32>(20, 25));
             c->setMaxSize(core::dimension2d<s32>(0, 0));
         },
         {0, 0, 100, 100}, {10, 10, 50, 50}, {10, 10, 50, 50}},
        {"clipped to the parent", {100, 100, 200, 200}, {50, 50, 500, 500}, [](ProbeElement*) {},
         {100, 100, 200, 200}, {50, 50, 500, 500}, {150, 150, 200, 200}},
        {"NoClip clips to the root only", {100, 100, 200, 200}, {50, 50, 500, 500},
         [](ProbeElement* c) { c->setNoClip(true); }, {100, 100, 200, 200}, {50, 50, 500, 500},
         {150, 150, 480, 320}},
        {"IgnoreAllClipping clips nothing", {100, 100, 200, 200}, {50, 50, 500, 500},
         [](ProbeElement* c) {
             // The expected right edge is 100 + 500 = 600, past the root's 480 that still bounds
             // the row with NoClip alone.
             c->setNoClip(true);
             c->setIgnoreAllClipping(true);
         },
         {100, 100, 200, 200}, {50, 50, 500, 500}, {150, 150, 600, 600}},
        {"wholly outside collapses onto the border", {0, 0, 100, 100}, {150, 150, 170, 170}, [](ProbeElement*) {},
         {0, 0, 100, 100}, {150, 150, 170, 170}, {100, 100, 100, 100}},
    };

    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbeElement* parent = probe("p", c.parentStart);
        ProbeElement* child = probe("c", c.child, parent);
        // Runs while the parent still has its start size, which gives the scale rows their
        // fractions, such as 10 / 100.
        c.setUp(child);
        // Only the parent is touched; the child's rectangles must follow from this call. Rows
        // about limits or clipping pass the start rectangle again.
        parent->setRelativePosition(c.parentEnd);
        EXPECT_EQ(testsupport::guiRectText(c.wantRelative), testsupport::guiRectText(child->getRelativePosition()));
        EXPECT_EQ(testsupport::guiRectText(c.wantClipping),
                  testsupport::guiRectText(child->getAbsoluteClippingRect()));
        parent->remove();
    }
}

TEST_F(ElementLayoutTest, DesiredRectangleSurvivesATemporaryLimit)
{
    ProbeElement* e = probe("e", rect<s32>(10, 10, 15, 50));
    e->setMinSize(core::dimension2d<s32>(30, 1));
    // The minimum width of 30 pushes the right edge to 10 + 30 = 40, but DesiredRect keeps the
    // requested 15.
    EXPECT_EQ(rect<s32>(10, 10, 40, 50), e->getRelativePosition());
    EXPECT_EQ(rect<s32>(10, 10, 15, 50), e->DesiredRect);
    // Lowering the limit recomputes from DesiredRect, so the right edge returns to 15 instead of
    // staying at 40.
    e->setMinSize(core::dimension2d<s32>(1, 1));
    EXPECT_EQ(rect<s32>(10, 10, 15, 50), e->getRelativePosition());
}

TEST_F(ElementLayoutTest, HitTestingIsInclusiveTopmostAndSkipsHiddenSubtrees)
{
    ProbeElement* a = probe("a", rect<s32>(10, 10, 110, 110));
    ProbeElement* inner = probe("inner", rect<s32>(10, 10, 50, 50), a);
    ProbeElement* over = probe("over", rect<s32>(100, 100, 200, 200));
    IGUIElement* root = Env->getRootGUIElement();

    // (110, 50) and (200, 200) lie on far edges and still hit. (105, 105) lies in both a and over,
    // and the later sibling wins. (480, 320) is the root's own last point; one step further right,
    // 481, finds nothing.
    const struct
    {
        core::position2d<s32> at;
        IGUIElement* want;
    } hits[] = {
        {{10, 10}, a},        {{110, 50}, a},  {{20, 20}, inner}, {{60, 60}, inner},
        {{105, 105}, over},   {{200, 200}, over}, {{201, 201}, root}, {{480, 320}, root},
        {{481, 10}, nullptr},
    };
    for (const auto& h : hits)
        EXPECT_EQ(h.want, root->getElementFromPoint(h.at)) << h.at.X << "," << h.at.Y;

    // The point lies in inner, which was not hidden itself, but hiding a takes its subtree out of
    // the search and leaves the root.
    a->setVisible(false);
    EXPECT_EQ(root, root->getElementFromPoint(core::position2d<s32>(20, 20)));
    root->setVisible(false);
    EXPECT_EQ(nullptr, root->getElementFromPoint(core::position2d<s32>(300, 300)));
}

TEST_F(ElementLayoutTest, ChildKeepsItsRelativeRectangleWhenMovedToAnotherParent)
{
    ProbeElement* a = probe("a", rect<s32>(10, 10, 110, 110));
    ProbeElement* b = probe("b", rect<s32>(200, 0, 300, 100));
    ProbeElement* c = probe("c", rect<s32>(5, 5, 15, 15), a);
    // The arguments are left, right, top and bottom. The left and right edges follow the parent's
    // right border, while top and bottom stay put.
    c->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    b->addChild(c);
    EXPECT_EQ(b, c->getParent());
    EXPECT_TRUE(a->getChildren().empty());
    c->updateAbsolutePosition();
    // The new parent's rectangle was recorded: no size change is seen.
    EXPECT_EQ(rect<s32>(5, 5, 15, 15), c->getRelativePosition());
    EXPECT_EQ(rect<s32>(205, 5, 215, 15), c->getAbsolutePosition());
    // b grows 10 wider, so the x edges go from 5 and 15 to 15 and 25, while the y edges keep 5 and
    // 15.
    b->setRelativePosition(rect<s32>(200, 0, 310, 100));
    EXPECT_EQ(rect<s32>(15, 5, 25, 15), c->getRelativePosition());
}

TEST_F(ElementLayoutTest, TreeLookupsAndOrdering)
{
    ProbeElement* a = probe("a", rect<s32>(0, 0, 10, 10));
    ProbeElement* a1 = probe("a1", rect<s32>(0, 0, 5, 5), a);
    ProbeElement* b = probe("b", rect<s32>(0, 0, 10, 10));
    a->setID(7);
    a1->setID(9);
    b->setID(9);
    IGUIElement* root = Env->getRootGUIElement();
    root->setID(3);

    // Depth-first: a's subtree comes before b.
    EXPECT_EQ(a1, root->getElementFromId(9, true));
    // Without the descent only direct children are compared, so the nested a1 is passed over
    // although it has the same ID.
    EXPECT_EQ(b, root->getElementFromId(9, false));
    // The search covers descendants only: neither the root with ID 3 nor a1 with ID 9 finds
    // itself.
    EXPECT_EQ(nullptr, root->getElementFromId(3, true));
    EXPECT_EQ(nullptr, a1->getElementFromId(9, true));

    // Only a direct child can be raised, and a1 is a grandchild. Raising a moves it to the end of
    // the child list, which is the front.
    EXPECT_FALSE(root->bringToFront(a1));
    EXPECT_TRUE(root->bringToFront(a));
    std::vector<IGUIElement*> order;
    for (IGUIElement* child : root->getChildren())
        order.push_back(child);
    EXPECT_EQ((std::vector<IGUIElement*>{b, a}), order);

    EXPECT_STREQ("inOutFader", GUIElementTypeNames[EGUIET_IN_OUT_FADER]);
    EXPECT_EQ(nullptr, root->getTypeName());
}

TEST_F(ElementLayoutTest, BaseAttributesRoundTrip)
{
    ProbeElement* parent = probe("p", rect<s32>(0, 0, 200, 200));
    ProbeElement* e = probe("e", rect<s32>(10, 20, 60, 80), parent);
    e->setID(42);
    e->setText(L"Caption \u00e9");
    e->setMinSize(core::dimension2d<s32>(3, 4));
    e->setMaxSize(core::dimension2d<s32>(150, 160));
    e->setNoClip(true);
    // The four edges get four different values, so two of them swapped in writing or reading would
    // show.
    e->setAlignment(EGUIA_LOWERRIGHT, EGUIA_SCALE, EGUIA_CENTER, EGUIA_UPPERLEFT);
    e->setEnabled(false);
    e->setTabStop(true);
    e->setTabGroup(true);
    e->setTabOrder(5);

    io::CAttributes* out = DUZ_NEW io::CAttributes();
    e->serializeAttributes(out);
    EXPECT_EQ(16u, out->getAttributeCount());
    EXPECT_STREQ("scale", out->getAttributeAsEnumeration("RightAlign"));

    ProbeElement* copy = probe("copy", rect<s32>(0, 0, 1, 1), parent);
    copy->deserializeAttributes(out);
    io::CAttributes* again = DUZ_NEW io::CAttributes();
    copy->serializeAttributes(again);
    for (u32 i = 0; i < out->getAttributeCount(); ++i)
    {
        SCOPED_TRACE(out->getAttributeName(static_cast<s32>(i)));
        // Compares by index, so the order of the attributes has to stay the same as well as their
        // names and values.
        EXPECT_STREQ(out->getAttributeName(static_cast<s32>(i)), again->getAttributeName(static_cast<s32>(i)));
        EXPECT_EQ(out->getAttributeAsStringW(static_cast<s32>(i)), again->getAttributeAsStringW(static_cast<s32>(i)));
    }
    EXPECT_EQ(rect<s32>(10, 20, 60, 80), copy->getRelativePosition());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(5, copy->getTabOrder());
    out->drop();
    again->drop();

    // Nothing stored: a missing bool reads as false, so the element hides.
    io::CAttributes* empty = DUZ_NEW io::CAttributes();
    copy->deserializeAttributes(empty);
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(0, copy->getID());
    // A missing rectangle reads as all zeros, and the smallest allowed size then makes it 1 by 1.
    EXPECT_EQ(rect<s32>(0, 0, 1, 1), copy->getRelativePosition());
    empty->drop();
}

} // namespace
} // namespace guitest
