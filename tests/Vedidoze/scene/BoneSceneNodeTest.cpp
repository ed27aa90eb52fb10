// Bone nodes: their start values, the animation pass that runs only while
// visible, the parents-first update of a chain, and their attributes.
#include "core/DuzAlloc.h"
#include "io/CAttributes.h"
#include "scene/CBoneSceneNode.h"
#include "support/SceneTestNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;

namespace
{

// A bone that notes each update of its absolute transformation.
class JournalBoneNode : public scene::CBoneSceneNode
{
public:
    JournalBoneNode(const char* name, testsupport::SceneJournal* journal, ISceneNode* parent = nullptr)
        : CBoneSceneNode(parent, nullptr, 0, 0, name), Journal(journal)
    {
    }
    // The entry is written before the base class does its work, so the journal's order is the
    // order in which the updates start. The text is the bone's name plus " update", and the tests
    // below compare it letter for letter.
    void updateAbsolutePosition(bool recursive) override
    {
        Journal->push_back(std::string(getName()) + " update");
        CBoneSceneNode::updateAbsolutePosition(recursive);
    }
    // Not owned. Each test keeps the journal on its stack, declared ahead of the nodes, and drops
    // the nodes before it goes out of scope.
    testsupport::SceneJournal* Journal;
};

} // namespace

TEST(BoneSceneNodeTest, StartsUnhintedAutomaticWithTheFixedBox)
{
    // The id (3) and the bone index (7) differ, so arguments taken in the wrong order would show
    // in the checks below.
    scene::CBoneSceneNode* bone = DUZ_NEW scene::CBoneSceneNode(nullptr, nullptr, 3, 7, "elbow");
    EXPECT_EQ(bone->positionHint, -1);
    EXPECT_EQ(bone->scaleHint, -1);
    EXPECT_EQ(bone->rotationHint, -1);
    EXPECT_EQ(bone->getAnimationMode(), scene::EBAM_AUTOMATIC);
    EXPECT_EQ(bone->getSkinningSpace(), scene::EBSS_LOCAL);
    EXPECT_EQ(bone->getBoundingBox().MinEdge, core::vector3df(-1, -1, -1));
    EXPECT_EQ(bone->getBoundingBox().MaxEdge, core::vector3df(1, 1, 1));
    EXPECT_STREQ(bone->getBoneName(), "elbow");
    EXPECT_EQ(bone->getBoneIndex(), 7u);
    EXPECT_EQ(bone->getID(), 3);
    EXPECT_TRUE(bone->setAnimationMode(scene::EBAM_UNANIMATED));
    EXPECT_EQ(bone->getAnimationMode(), scene::EBAM_UNANIMATED);
    bone->drop();
}

TEST(BoneSceneNodeTest, AnimatesOnlyWhileVisibleAndLeavesItsOwnTransformation)
{
    testsupport::SceneJournal journal;
    JournalBoneNode* bone = new JournalBoneNode("bone", &journal);
    testsupport::JournalSceneNode* child = new testsupport::JournalSceneNode("child", &journal, bone);
    testsupport::JournalAnimator* animator = new testsupport::JournalAnimator("a", &journal);
    bone->addAnimator(animator);
    animator->drop();
    // Drops whatever the setup may have logged, so that the first entry can only come from
    // OnAnimate.
    journal.clear();

    bone->OnAnimate(40);
    // The animator, then the child (which updates itself); the bone's own
    // transformation waits for updateAbsolutePositionOfAllChildren.
    ASSERT_FALSE(journal.empty());
    // The entry joins the animator's name, the node it was run on and the time passed to
    // OnAnimate.
    EXPECT_EQ(journal.front(), "a animate bone 40");
    for (const std::string& line : journal)
        EXPECT_NE(line, "bone update");

    journal.clear();
    // Only the bone is hidden. The empty journal shows that its animator is skipped and that the
    // pass doesn't go down to the child either.
    bone->setVisible(false);
    bone->OnAnimate(80);
    EXPECT_TRUE(journal.empty());
    child->drop();
    bone->drop();
}

TEST(BoneSceneNodeTest, UpdatesAChainParentsFirst)
{
    testsupport::SceneJournal journal;
    JournalBoneNode* top = new JournalBoneNode("top", &journal);
    JournalBoneNode* middle = new JournalBoneNode("middle", &journal, top);
    JournalBoneNode* lower = new JournalBoneNode("lower", &journal, middle);
    JournalBoneNode* tip = new JournalBoneNode("tip", &journal, lower);
    // Each offset has its own axis and lower gets none, so the absolute positions add up as (1, 0,
    // 0), (1, 1, 0), (1, 1, 0) and (1, 1, 1). A bone updated ahead of its parent would build on an
    // outdated transformation and miss part of that sum.
    top->setPosition(core::vector3df(1, 0, 0));
    middle->setPosition(core::vector3df(0, 1, 0));
    tip->setPosition(core::vector3df(0, 0, 1));
    journal.clear();
    top->updateAbsolutePositionOfAllChildren();
    // Comparing the whole list also proves that one call updates each bone exactly once.
    EXPECT_EQ(journal, (testsupport::SceneJournal{"top update", "middle update", "lower update", "tip update"}));
    EXPECT_EQ(tip->getAbsolutePosition(), core::vector3df(1, 1, 1));
    for (scene::ISceneNode* n : {static_cast<scene::ISceneNode*>(tip), static_cast<scene::ISceneNode*>(lower),
                                 static_cast<scene::ISceneNode*>(middle)})
        n->drop();
    top->drop();
}

TEST(BoneSceneNodeTest, Attributes)
{
    scene::CBoneSceneNode* bone = DUZ_NEW scene::CBoneSceneNode(nullptr, nullptr, 0, 4, "knee");
    bone->setAnimationMode(scene::EBAM_ANIMATED);
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    bone->serializeAttributes(out);
    EXPECT_EQ(out->getAttributeAsInt("BoneIndex"), 4);
    EXPECT_STREQ(out->getAttributeAsEnumeration("AnimationMode"), "animated");
    EXPECT_EQ(out->getAttributeAsString("Name"), "knee");
    out->drop();

    // The base's "Name" is read last and replaces the bone name; without
    // one the name ends empty.
    const struct
    {
        const char* name; // null: no "Name" attribute
        const char* want;
    } cases[] = {{"shin", "shin"}, {nullptr, ""}};
    // Both rounds load into the same bone. The second starts with the name "shin" left by the
    // first, so its empty result shows that a missing "Name" clears the old name instead of
    // keeping it.
    for (const auto& c : cases)
    {
        io::CAttributes* in = DUZ_NEW io::CAttributes();
        in->addInt("BoneIndex", 9);
        in->addEnum("AnimationMode", "unanimated", scene::BoneAnimationModeNames);
        // "thigh" is expected in neither round: it ends as "shin" in the first and as an empty
        // name in the second.
        in->addString("BoneName", "thigh");
        if (c.name)
            in->addString("Name", c.name);
        bone->deserializeAttributes(in);
        EXPECT_EQ(bone->getBoneIndex(), 9u);
        EXPECT_EQ(bone->getAnimationMode(), scene::EBAM_UNANIMATED);
        EXPECT_STREQ(bone->getBoneName(), c.want);
        in->drop();
    }
    bone->drop();
}
