// The source-mesh skinner: blending by influences, the bind-shape matrix,
// the copy it hands out, and the skins that name what is not there.
#include "core/DuzAlloc.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSkin.h"
#include "scene/CSkinnedMesh2.h"
#include "scene/SMesh.h"
#include "support/SceneTestNodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;

namespace
{

// A scene node whose scope id is its name, so the skinner finds it.
class SkinnerJointNode : public testsupport::JournalSceneNode
{
public:
    using JournalSceneNode::JournalSceneNode;
    const c8* getScopeID() const override { return getName(); }
};

class SourceMeshSkinnerTest : public ::testing::Test
{
protected:
    SourceMeshSkinnerTest()
    {
        auto* buffer = DUZ_NEW scene::CMeshBuffer<video::S3DVertex2TCoords>();
        for (const core::vector3df& p : {core::vector3df(1, 0, 0), core::vector3df(0, 2, 0), core::vector3df(0, 0, 3)})
            buffer->Vertices.push_back(video::S3DVertex2TCoords(p, core::vector3df(0, 0, 1), video::SColor(255, 1, 2, 3),
                                                                core::vector2df(0, 0), core::vector2df(0, 0)));
        buffer->Indices.push_back(0);
        buffer->Indices.push_back(1);
        buffer->Indices.push_back(2);
        buffer->recalculateBoundingBox();
        source->addMeshBuffer(buffer);
        buffer->drop();

        // Joint "up" moves by +10 in Y, joint "right" by +10 in X.
        skeleton->setName("skeleton");
        up->setPosition(core::vector3df(0, 10, 0));
        right->setPosition(core::vector3df(10, 0, 0));
        up->updateAbsolutePosition(false);
        right->updateAbsolutePosition(false);

        skin->JointNames.push_back("up");
        skin->JointNames.push_back("right");
        skin->JointNames.push_back("nowhere");
        for (int i = 0; i < 3; ++i)
            skin->InverseBindMatrices.push_back(core::matrix4());
        skin->Weights.push_back(1.0f);
        skin->Weights.push_back(0.5f);
        skin->Weights.push_back(0.25f);
        skin->Weights.push_back(0.0f);
    }
    ~SourceMeshSkinnerTest() override
    {
        skinner->drop();
        skin->drop();
        up->drop();
        right->drop();
        skeleton->drop();
        source->drop();
    }

    void influences(std::vector<u8> counts, std::vector<u8> pairs)
    {
        skin->InfluenceCounts.clear();
        skin->Influences.clear();
        for (u8 c : counts)
            skin->InfluenceCounts.push_back(c);
        for (u8 p : pairs)
            skin->Influences.push_back(p);
    }
    const core::vector3df& skinned(u32 v) { return skinner->getMeshBuffer(0)->getPosition(v); }

    scene::SMesh* source = DUZ_NEW scene::SMesh();
    SkinnerJointNode* skeleton = new SkinnerJointNode("skeleton");
    SkinnerJointNode* up = new SkinnerJointNode("up", nullptr, skeleton);
    SkinnerJointNode* right = new SkinnerJointNode("right", nullptr, skeleton);
    scene::CSkin* skin = new scene::CSkin();
    scene::CSkinnedMesh2* skinner = new scene::CSkinnedMesh2();
};

} // namespace

TEST_F(SourceMeshSkinnerTest, BlendsByInfluences)
{
    // Vertex 0: "up" at 1. Vertex 1: "up" at 0.5 and "right" at 0.25,
    // divided by 0.75. Vertex 2: "right" at 0 (not counted) and "up" at 1.
    influences({1, 2, 2}, {0, 0, 0, 1, 1, 2, 1, 3, 0, 0});
    skin->BindShapeMatrix.setTranslation(core::vector3df(0, 0, 1));
    skinner->setSkin(skin);
    skinner->setSkeleton(skeleton);
    skinner->setSource(source);
    EXPECT_EQ(skinner->getMesh(0), skinner);
    EXPECT_EQ(skinned(0), core::vector3df(1, 10, 1));
    const core::vector3df bind1(0, 2, 1);
    const core::vector3df want1 = ((bind1 + core::vector3df(0, 10, 0)) * 0.5f + (bind1 + core::vector3df(10, 0, 0)) * 0.25f) / 0.75f;
    EXPECT_NEAR(skinned(1).X, want1.X, 1e-4f);
    EXPECT_NEAR(skinned(1).Y, want1.Y, 1e-4f);
    EXPECT_EQ(skinned(2), core::vector3df(0, 10, 4));
    // Offset from vertex 0: the source box moved by it.
    EXPECT_EQ(skinner->getBoundingBox().MinEdge, core::vector3df(0, 10, 1));
    // The copy keeps the source's vertex type and what skinning leaves.
    scene::IMeshBuffer* copy = skinner->getMeshBuffer(7);
    EXPECT_EQ(copy, skinner->getMeshBuffer(0));
    EXPECT_EQ(copy->getVertexType(), video::EVT_2TCOORDS);
    EXPECT_EQ(copy->getIndexCount(), 3u);
    EXPECT_EQ(static_cast<video::S3DVertex2TCoords*>(copy->getVertices())[1].Color, video::SColor(255, 1, 2, 3));
    EXPECT_EQ(skinner->getMeshBufferCount(), 1u);
    EXPECT_EQ(skinner->getFrameCount(), 1u);
}

TEST_F(SourceMeshSkinnerTest, SkinsThatNameWhatIsNotThereMoveNothingOutside)
{
    // Vertex 0: the joint without a node. Vertex 1: a joint index and a
    // weight index past their tables. Vertex 2: influences past the list.
    influences({1, 2, 4}, {2, 0, 9, 0, 0, 9, 0, 0});
    skinner->setSkin(skin);
    skinner->setSkeleton(skeleton);
    skinner->setSource(source);
    skinner->OnAnimate(0);
    // No influence counted: the bind-shape position (identity here).
    EXPECT_EQ(skinned(0), core::vector3df(1, 0, 0));
    EXPECT_EQ(skinned(1), core::vector3df(0, 2, 0));
    // Its first pair lies in the list ("up" at 1), the rest past it.
    EXPECT_EQ(skinned(2), core::vector3df(0, 10, 3));

    // No skeleton at all, and a source without vertices.
    skinner->setSkeleton(nullptr);
    skinner->skin();
    EXPECT_EQ(skinned(2), core::vector3df(0, 0, 3));
    scene::SMesh* empty = DUZ_NEW scene::SMesh();
    auto* none = DUZ_NEW scene::CMeshBuffer<video::S3DVertex>();
    empty->addMeshBuffer(none);
    none->drop();
    skinner->setSource(empty);
    empty->drop();
    skinner->skin();
    EXPECT_EQ(skinner->getMeshBuffer(0)->getVertexCount(), 0u);
}
