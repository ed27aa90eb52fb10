// The channel-library animator: channels bound by URI under the node it
// animates, one time for all channels, and clones that start unbound.
#include "scene/CChannelAnimator.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneNodeAnimatorChannelLibrary.h"
#include "scene/ITimelineController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

// An empty node that answers a unique id of its own.
class ChannelUidNode : public CEmptySceneNode
{
public:
    explicit ChannelUidNode(const c8* uid) : CEmptySceneNode(-1), Uid(uid) {}
    // The pointer leads into Uid, so it is valid only while the node lives and Uid is unchanged.
    const c8* getUID() const override { return Uid.c_str(); }
    std::string Uid;
};

// A channel that notes the times it is played at.
class TimeNotingChannel : public CChannelAnimator
{
public:
    TimeNotingChannel() : CChannelAnimator("") {}
    // Records the time instead of playing keys, which shows exactly what the library hands to its
    // channels.
    void animate(u32 timeMs) override { Times.push_back(timeMs); }
    s32 getLength() const override { return Length; }
    std::vector<u32> Times;
    s32 Length = 0;
};

// A controller whose time runs at half the scene's speed.
class HalfSpeedTimeline : public ITimelineController
{
public:
    // Integer division: 700 becomes 350. The clip methods below are stubs with fixed answers, as
    // the test depends on CurrentTime alone.
    void update(u32 timeMs) override { CurrentTime = static_cast<s32>(timeMs / 2); }
    s32 setClip(s32) override { return 0; }
    s32 setClip(const c8*) override { return -1; }
    s32 getClipIndex(const c8*) const override { return -1; }
    s32 getClipCount() const override { return 0; }
    s32 getClipStart(s32) const override { return 0; }
    s32 getClipEnd(s32) const override { return 0; }
    s32 getClipLength(s32) const override { return 0; }
    s32 getCurrentClipStart() const override { return 0; }
    s32 getCurrentClipEnd() const override { return 0; }
    s32 getCurrentClipLength() const override { return 0; }
    s32 getCurrentClipIndex() const override { return 0; }
    const c8* getClipName(s32) const override { return nullptr; }
    void setLoop(bool) override {}
    void setRange(s32, s32) override {}
};

// A small tree for URI lookups: a root with one child that answers "42" and one child without a
// unique id of its own. Only Root is owned by the fixture; the children are held by it and end
// with it.
class ChannelLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Root = new ChannelUidNode("root");
        Node42 = new ChannelUidNode("42");
        Plain = new CEmptySceneNode(-1);
        Root->addChild(Node42);
        Root->addChild(Plain);
        Node42->drop();
        Plain->drop();
    }
    void TearDown() override { Root->drop(); }

    ChannelUidNode* Root = nullptr;
    ChannelUidNode* Node42 = nullptr;
    CEmptySceneNode* Plain = nullptr;
};

} // namespace

TEST_F(ChannelLibraryTest, ChannelsAreBoundByTheirUris)
{
    // Its address marks a target that binding did not touch, which tells such a channel from one
    // whose target was cleared to null.
    int sentinel = 0;
    // A component channel points straight at a float inside the node's position, so the test needs
    // the address of the stored vector itself, not of a copy.
    core::vector3df& position42 = const_cast<core::vector3df&>(Node42->getPosition());
    struct Case
    {
        const char* uri;
        void* target;
        s32 flag; // -1: not set
    };
    // The node is looked up first: if it is not found, the target becomes null. A plain transform
    // binds the whole node with flag 1. Row 3 with index 0, 1 or 2 binds X, Y or Z with flag 0,
    // and empty brackets count as index 0. Another row or index 7 sets the flag but keeps the old
    // target, and an unknown property such as scale changes neither.
    const Case cases[] = {
        {"42/transform", Node42, 1},
        {"42/transform(3)(0)", &position42.X, 0},
        {"42/transform(3)(1)", &position42.Y, 0},
        {"42/transform(3)(2)", &position42.Z, 0},
        {"42/transform(3)(7)", &sentinel, 0},
        {"42/transform(2)(1)", &sentinel, 0},
        {"42/transform(3)()", &position42.X, 0},
        {"42/scale", &sentinel, -1},
        {"nothere/scale", nullptr, -1},
        {"nothere/transform", nullptr, -1},
        {"transform", nullptr, -1},
        {"", nullptr, -1},
        {"/transform", Plain, 1},
    };

    CSceneNodeAnimatorChannelLibrary* library = new CSceneNodeAnimatorChannelLibrary();
    for (const Case& k : cases)
    {
        CChannelAnimator* channel = new CChannelAnimator(k.uri);
        // Neither 0 nor 1, so an untouched flag can be recognised.
        channel->TransformBinding = -1;
        library->addChannel(channel);
        channel->drop();
    }
    ASSERT_EQ(13u, library->getChannelAnimatorsCount());
    // Gives every channel a known target before the library is bound by URI.
    for (u32 i = 0; i < library->getChannelAnimatorsCount(); ++i)
        library->BindChannel(static_cast<s32>(i), &sentinel);
    EXPECT_STREQ("42/transform(3)(1)", library->getChannelBindURI(2).c_str());

    // Adding the library to a node binds its channels there.
    Root->addAnimator(library);
    EXPECT_EQ(Root, library->getBoundNode());
    for (u32 i = 0; i < 13; ++i)
    {
        SCOPED_TRACE(cases[i].uri);
        EXPECT_EQ(cases[i].target, library->getChannel(i)->getTarget());
        EXPECT_EQ(cases[i].flag, library->getChannel(i)->TransformBinding);
    }
    // A whole-node binding marks all three flags, a component only the
    // translation's.
    for (ESCENE_NODE_ANIMATION_FLAG flag : {ESNAF_REBUILD_MATRIX_A, ESNAF_REBUILD_MATRIX_B, ESNAF_REWRITE_TRANSLATION})
        EXPECT_TRUE(Plain->isAnimated(flag));
    // A fresh library and node are needed, because "42" above was bound both as a whole and by
    // component, so its flags could not tell the two apart.
    CSceneNodeAnimatorChannelLibrary* single = new CSceneNodeAnimatorChannelLibrary();
    CChannelAnimator* component = new CChannelAnimator("7/transform(3)(1)");
    single->addChannel(component);
    component->drop();
    ChannelUidNode* node7 = new ChannelUidNode("7");
    Root->addChild(node7);
    node7->drop();
    // Binding can also be done directly, without adding the library to the node.
    single->OnBind(Root);
    EXPECT_FALSE(node7->isAnimated(ESNAF_REBUILD_MATRIX_A));
    EXPECT_FALSE(node7->isAnimated(ESNAF_REBUILD_MATRIX_B));
    EXPECT_TRUE(node7->isAnimated(ESNAF_REWRITE_TRANSLATION));
    single->drop();

    // Taking the library off the node also clears its bound node. The library itself survives
    // through the test's own reference.
    Root->removeAnimator(library);
    EXPECT_EQ(nullptr, library->getBoundNode());
    library->drop();
}

TEST_F(ChannelLibraryTest, OneTimeFromTheLengthOrTheTimeline)
{
    CSceneNodeAnimatorChannelLibrary* library = new CSceneNodeAnimatorChannelLibrary();
    CChannelAnimator* y = new CChannelAnimator("42/transform(3)(1)");
    // The keys are added in reverse order and still play correctly. A component channel reads the
    // X of its keys, whichever component it writes, so (10, 0, 0) drives Y here.
    y->addKey(1000, core::vector3df(10, 0, 0));
    y->addKey(0, core::vector3df(0, 0, 0));
    library->addChannel(y);
    y->drop();
    CChannelAnimator* whole = new CChannelAnimator("/transform");
    whole->addKey(0, core::vector3df(1, 2, 3));
    whole->addKey(400, core::vector3df(5, 6, 7));
    library->addChannel(whole);
    whole->drop();
    // The library's length is that of its longest channel: 1000, not 400.
    EXPECT_EQ(1000, library->GetLength());

    Root->addAnimator(library);
    // 1500 wraps to 500 of the 1000 ms length.
    library->animateNode(Root, 1500);
    EXPECT_FLOAT_EQ(5.0f, Node42->getPosition().Y);
    // All channels share the one wrapped time. 500 lies past this channel's last key at 400, so it
    // holds the last value instead of wrapping at its own length.
    EXPECT_EQ(core::vector3df(5, 6, 7), Plain->getPosition());
    library->animateNode(Root, 200);
    EXPECT_FLOAT_EQ(2.0f, Node42->getPosition().Y);
    // 200 is halfway between the keys at 0 and 400, so the result is the mean of (1, 2, 3) and (5,
    // 6, 7).
    EXPECT_EQ(core::vector3df(3, 4, 5), Plain->getPosition());
    // The node sees the component written behind its back.
    Root->updateAbsolutePosition(true);
    Node42->updateAbsolutePosition();
    EXPECT_FLOAT_EQ(2.0f, Node42->getAbsolutePosition().Y);

    // With a timeline controller its time counts: 700 / 2.
    HalfSpeedTimeline* timeline = new HalfSpeedTimeline();
    library->setTimelineCtrl(timeline);
    timeline->drop();
    library->animateNode(Root, 700);
    // 350 of 1000 ms gives 3.5; the scene's own 700 would have given 7.
    EXPECT_FLOAT_EQ(3.5f, Node42->getPosition().Y);
    Root->removeAnimator(library);
    library->drop();

    // Without a length the time is handed on as given.
    CSceneNodeAnimatorChannelLibrary* empty = new CSceneNodeAnimatorChannelLibrary();
    TimeNotingChannel* noting = new TimeNotingChannel();
    empty->addChannel(noting);
    // The only channel has length 0, so there is nothing to wrap by and 1234 arrives unchanged. No
    // node is needed to play the channels.
    empty->animateNode(nullptr, 1234);
    ASSERT_EQ(1u, noting->Times.size());
    EXPECT_EQ(1234u, noting->Times[0]);
    noting->drop();
    empty->drop();
}

// A clone takes over the channels with their keys, and so the length, but not the targets. A
// shared target would let two animated trees write to the same node.
TEST_F(ChannelLibraryTest, ClonesStartUnboundAndBindWhereTheyAreAdded)
{
    CSceneNodeAnimatorChannelLibrary* library = new CSceneNodeAnimatorChannelLibrary();
    CChannelAnimator* x = new CChannelAnimator("42/transform(3)(0)");
    x->addKey(0, core::vector3df(0, 0, 0));
    x->addKey(300, core::vector3df(30, 0, 0));
    library->addChannel(x);
    x->drop();
    Root->addAnimator(library);

    // The caller owns the clone and drops it at the end.
    CSceneNodeAnimatorChannelLibrary* clone = static_cast<CSceneNodeAnimatorChannelLibrary*>(library->createClone());
    ASSERT_EQ(1u, clone->getChannelAnimatorsCount());
    EXPECT_EQ(300, clone->GetLength());
    EXPECT_EQ(nullptr, clone->getBoundNode());
    EXPECT_EQ(nullptr, clone->getChannel(0)->getTarget());
    EXPECT_EQ(nullptr, clone->getTimelineCtrl());

    // Played unbound, it writes nowhere; the source's node keeps its place.
    clone->animateNode(nullptr, 100);
    EXPECT_FLOAT_EQ(0.0f, Node42->getPosition().X);

    // Bound in a tree of its own, it drives that tree only.
    ChannelUidNode* otherRoot = new ChannelUidNode("root");
    ChannelUidNode* other42 = new ChannelUidNode("42");
    otherRoot->addChild(other42);
    other42->drop();
    otherRoot->addAnimator(clone);
    clone->animateNode(otherRoot, 150);
    // 150 is half of the 300 ms, so X is half of 30. The source's node stays at 0.
    EXPECT_FLOAT_EQ(15.0f, other42->getPosition().X);
    EXPECT_FLOAT_EQ(0.0f, Node42->getPosition().X);
    // The tree goes first; the clone outlives it through the test's own reference.
    otherRoot->drop();
    clone->drop();
    Root->removeAnimators();
    library->drop();
}
