/*
 * Exercises the sphere scene node in a scene over the fake driver: what it draws and in which
 * pass, when changed attributes make it build a new mesh, and who owns its clones. Spheres from
 * addSphere belong to the scene manager, so a test drops just the references it took or kept
 * itself. drawFrame clears the earlier draw records, runs one frame and leaves that frame's
 * records for drawsOf to filter.
 */
#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSphereSceneNode.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::scene;
using testsupport::FakeVideoDriver;

namespace
{

class SphereSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    // Returns a borrowed pointer: attach hands the node to the manager and gives up the creation
    // reference. The position 40 units along +z puts the sphere in front of the fixture's camera.
    CSphereSceneNode* addSphere(f32 radius, u32 x, u32 y)
    {
        return attach(new CSphereSceneNode(radius, x, y, nullptr, nullptr, 2, core::vector3df(0, 0, 40)));
    }
};

} // namespace

TEST_F(SphereSceneNodeTest, DrawsBufferZeroWithItsMaterial)
{
    CSphereSceneNode* sphere = addSphere(5.0f, 16, 16);
    EXPECT_EQ(ESNT_SPHERE, sphere->getType());
    EXPECT_EQ(core::aabbox3d<f32>(-5, -5, -5, 5, 5, 5), sphere->getBoundingBox());
    drawFrame();
    const std::vector<FakeVideoDriver::DrawRecord> drawn = drawsOf("drawMeshBuffer");
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(sphere->getMesh()->getMeshBuffer(0), drawn[0].buffer);
    EXPECT_EQ(core::vector3df(0, 0, 40), drawn[0].world.getTranslation());

    // Made transparent through material 0, it moves to the transparent pass.
    sphere->getMaterial(0).setMaterialType(TransparentType);
    drawFrame();
    // The parameter reads 0 although the driver recorded one draw, so it leaves the transparent
    // pass out.
    EXPECT_EQ(0, Manager->getParameters()->getAttributeAsInt("drawn"));
    EXPECT_EQ(1u, drawsOf("drawMeshBuffer").size());

    // Material 1 is the base's, not the mesh's.
    EXPECT_NE(&sphere->getMaterial(0), &sphere->getMaterial(1));

    // Without render data: the transformation only.
    Driver->clearDraws();
    sphere->render(nullptr);
    EXPECT_TRUE(Driver->draws().empty());
}

TEST_F(SphereSceneNodeTest, AttributesRebuildOnlyOnRealChanges)
{
    struct Case
    {
        const char* name;
        f32 radius;
        s32 x, y, both;
        bool rebuilt;
        f32 storedRadius;
        u32 storedX, storedY;
    };
    // The radius has a floor: 0.00005 is stored as 0.0001. Where PolyCount is 12 and both single
    // counts are 0, 12 serves for both; where PolyCount is 0, the single counts hold.
    const Case cases[] = {
        {"same", 5.0f, 16, 16, 0, false, 5.0f, 16, 16},
        {"a hair more radius", 5.0000005f, 16, 16, 0, false, 5.0000005f, 16, 16},
        {"one count for both", 5.0f, 0, 0, 12, true, 5.0f, 12, 12},
        {"tiny radius", 0.00005f, 16, 16, 0, true, 0.0001f, 16, 16},
        {"other count", 5.0f, 16, 8, 0, true, 5.0f, 16, 8},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        CSphereSceneNode* sphere = addSphere(5.0f, 16, 16);
        // Held, so a rebuilt mesh cannot take the freed one's address.
        const IMesh* before = sphere->getMesh();
        before->grab();
        io::CAttributes attributes(nullptr);
        // Written out first, so that the set is complete and the lines below change just the
        // values under test.
        sphere->serializeAttributes(&attributes);
        attributes.setAttribute("Radius", k.radius);
        attributes.setAttribute("PolyCountX", k.x);
        attributes.setAttribute("PolyCountY", k.y);
        attributes.addInt("PolyCount", k.both);
        sphere->deserializeAttributes(&attributes);
        EXPECT_EQ(k.rebuilt, before != sphere->getMesh());
        EXPECT_FLOAT_EQ(k.storedRadius, sphere->getRadius());
        EXPECT_EQ(k.storedX, sphere->getPolyCountX());
        EXPECT_EQ(k.storedY, sphere->getPolyCountY());
        before->drop();
        sphere->remove();
    }
}

TEST_F(SphereSceneNodeTest, ClonesJoinTheParentOrComeUnattached)
{
    CEmptySceneNode* group = attach(new CEmptySceneNode(9));
    CSphereSceneNode* inGroup = new CSphereSceneNode(3.0f, 8, 6, nullptr, nullptr, 4, core::vector3df(1, 1, 1));
    group->addChild(inGroup);
    inGroup->drop();
    inGroup->getMaterial(0).setMaterialType(6);

    ISceneNode* sibling = inGroup->clone(nullptr, nullptr);
    ASSERT_NE(nullptr, sibling);
    EXPECT_EQ(group, sibling->getParent());
    // The one reference is the parent's, so this clone must not be dropped here; the unattached
    // copy below has one too, but that is the test's to drop.
    EXPECT_EQ(1, sibling->getReferenceCount());
    EXPECT_EQ(6u, sibling->getMaterial(0).getMaterialType());
    EXPECT_FLOAT_EQ(3.0f, static_cast<CSphereSceneNode*>(sibling)->getRadius());
    EXPECT_EQ(2u, group->getChildren().size());

    CSphereSceneNode* alone = new CSphereSceneNode(3.0f, 8, 6, nullptr, nullptr, 4);
    ISceneNode* copy = alone->clone(nullptr, nullptr);
    EXPECT_EQ(nullptr, copy->getParent());
    EXPECT_EQ(1, copy->getReferenceCount());
    copy->drop();
    alone->drop();
}
