// The follow camera walking the test city's first street: past every tree
// of its two sidewalks, on every line across them a walker can take, in
// both directions, the player stays in view in every frame; and the
// tree's collision as a part's load makes it. The crown is
// the generated tree read back by the engine's loader; the camera is the
// game's own, trailing the walker frame by frame. A camera that ends
// inside a crown, or a crown between it and the player, hides him.
#include "GroundFixture.h"

#include "Interface/FollowCamera.h"
#include "World/Box2DUserInfo.h"
#include "World/Character.h"
#include "World/CollisionBodyDef.h"
#include "World/MeshCollision.h"
#include "World/Physics/World.h"
#include "World/ZA3DAdavi.h"
#include "citygen/CityGenerator.h"
#include "support/CitySceneBuilder.h"
#include "support/TestCityLayout.h"

#include "collada/CColladaDatabase.h"
#include "scene/IMesh.h"
#include "scene/IMeshSceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace worldtest;

namespace
{

// A character with only a scene node: where it stands, its root height and
// its camera offset are all the follow camera reads.
class SidewalkWalker : public Character
{
public:
    SidewalkWalker() : Character(1) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
};

class CityTreesCameraTest : public GroundFixture
{
};

} // namespace

TEST_F(CityTreesCameraTest, theFollowCameraKeepsThePlayerInViewPastEveryTreeOfTheFirstStreet)
{
    const char* folder = std::getenv("ROOKMERE_TEST_CITY");
    if (!folder)
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    std::vector<testsupport::CityPartLayout> parts;
    std::string error;
    ASSERT_TRUE(testsupport::layoutTestCity(parts, error)) << error;

    // The first street's lanes are rows 4 and 5 of the map (cells of 400
    // from -6400, -4400); its sidewalks rows 3 and 6, at ground level 100.
    const float cell = 400, originX = -6400, originY = -4400, ground = 100;
    struct Sidewalk
    {
        float y0, y1;
    };
    const Sidewalk sidewalks[2] = {{originY + 3 * cell, originY + 4 * cell}, {originY + 6 * cell, originY + 7 * cell}};
    std::vector<vector3df> trees;
    for (const testsupport::CityPartLayout& part : parts)
        for (const testsupport::CityPlacedModel& m : part.models)
            if (m.file == testsupport::kTreeScene)
                for (const Sidewalk& s : sidewalks)
                    if (m.position[1] > s.y0 && m.position[1] < s.y1)
                        trees.emplace_back(m.position[0], m.position[1], m.position[2]);
    ASSERT_GE(trees.size(), 12u) << "trees along both sidewalks";

    duz::scene::ISceneNode* tree = duz::collada::CColladaDatabase::constructScene(
        (std::string(folder) + "/" + testsupport::kTreeScene).c_str(), true,
        &duz::collada::CColladaDatabase::DefaultFactory);
    ASSERT_NE(tree, nullptr);
    // Its drawn mesh, the trunk and the crown (the other is the flat
    // collision square).
    duz::scene::IMeshSceneNode* crownNode = nullptr;
    std::vector<duz::scene::ISceneNode*> open = {tree};
    while (!open.empty())
    {
        duz::scene::ISceneNode* n = open.back();
        open.pop_back();
        auto* meshNode = dynamic_cast<duz::scene::IMeshSceneNode*>(n);
        if (meshNode && meshNode->getMesh() && meshNode->getMesh()->getBoundingBox().getExtent().Z > 100)
            crownNode = meshNode;
        for (duz::scene::ISceneNode* child : n->getChildren())
            open.push_back(child);
    }
    ASSERT_NE(crownNode, nullptr);
    ASSERT_NE(crownNode->getMesh(), nullptr);
    tree->updateAbsolutePosition();
    crownNode->updateAbsolutePosition();
    const MeshCollision crown(crownNode->getMesh(), crownNode);
    // The crown is met from above and from the side, the trunk below it.
    EXPECT_TRUE(crown.isRayCollideMesh(duz::core::line3df(vector3df(0, 0, 1000), vector3df(0, 0, 360))));
    EXPECT_TRUE(crown.isRayCollideMesh(duz::core::line3df(vector3df(-300, 0, 350), vector3df(300, 0, 350))));

    SidewalkWalker walker;
    duz::scene::ISceneNode* body = Smgr->addEmptySceneNode();
    walker.setSceneNode(body);
    walker.setRootHeight(90);
    // The points of the body the camera should see: feet to head, and a
    // shoulder's width either side of the line of sight.
    const float heights[3] = {40, 120, 170};
    const float sideways[3] = {-18, 0, 18};

    duz::u32 frames = 0, hidden = 0;
    std::ostringstream where;
    for (const Sidewalk& s : sidewalks)
        for (float across = 40; across <= cell - 40; across += 40)
        {
            const float y = s.y0 + across;
            // The trunk (its collision square and the walker's body) stands
            // in the way on the lines through it.
            bool blocked = false;
            for (const vector3df& t : trees)
                blocked = blocked || std::fabs(t.Y - y) < 40;
            if (blocked)
                continue;
            for (const float dir : {1.0f, -1.0f})
            {
                const float x0 = dir > 0 ? originX + 100 : originX + 32 * cell - 100;
                walker.SetPosition(vector3df(x0, y, ground + 90));
                FollowCamera follow(&walker);
                // As behind the game's walker, whose probe finds the ground
                // under him: the camera stands its start height over his
                // root (the clips' root, 90 over the feet) and keeps that
                // height over the ground; behind him as he walks.
                follow.update(0.033f);
                follow.setPosition(vector3df(x0 - dir * FollowCamera::Distance, y,
                                             ground + 90 + FollowCamera::StartHeight));
                walker.setCameraOffset(vector3df(-dir, 0, 0));
                // A walk's pace: 6 units a frame of 33 ms.
                for (float x = x0; dir > 0 ? x < originX + 32 * cell - 100 : x > originX + 100; x += dir * 6)
                {
                    walker.SetPosition(vector3df(x, y, ground + 90));
                    follow.update(0.033f);
                    const vector3df eye = follow.getPosition();
                    ASSERT_FLOAT_EQ(eye.Z, ground + 240) << "the camera's height over the street";
                    ++frames;
                    duz::u32 seen = 0;
                    for (float h : heights)
                        for (float side : sideways)
                        {
                            const vector3df point(x, y + side, ground + h);
                            bool clear = true;
                            for (const vector3df& t : trees)
                            {
                                // Only the trees near the line of sight.
                                const float lo = std::min(eye.X, point.X) - 120, hi = std::max(eye.X, point.X) + 120;
                                if (t.X < lo || t.X > hi || std::fabs(t.Y - y) > 300)
                                    continue;
                                clear = clear && !crown.isRayCollideMesh(duz::core::line3df(eye - t, point - t));
                            }
                            seen += clear;
                        }
                    // A trunk may cover a strip of him; a crown covers him.
                    if (seen < 5)
                    {
                        if (hidden < 5)
                            where << " (" << x << ", " << y << ") camera at (" << eye.X << ", " << eye.Y << ", "
                                  << eye.Z << ") sees " << seen << " of 9;";
                        ++hidden;
                    }
                }
            }
        }
    tree->drop();
    EXPECT_GT(frames, 10000u);
    EXPECT_EQ(hidden, 0u) << "frames with the player hidden:" << where.str();
}

// The generated tree as a part's load makes its collision: the trunk's
// square blocks at every height of the tree, and the leaves' square is a
// shape for the camera's sight alone (a sensor meeting no body) from where
// the leaves start to the tree's top, wide enough to hold the crown's
// middle and inside its lowest cone's foot.
TEST_F(CityTreesCameraTest, theGeneratedTreesLeavesStopTheSightAloneFromWhereTheyStart)
{
    const char* folder = std::getenv("ROOKMERE_TEST_CITY");
    if (!folder)
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    duz::scene::ISceneNode* tree = duz::collada::CColladaDatabase::constructScene(
        (std::string(folder) + "/" + testsupport::kTreeScene).c_str(), true,
        &duz::collada::CColladaDatabase::DefaultFactory);
    ASSERT_NE(tree, nullptr);
    tree->updateAbsolutePosition();
    duz::scene::ISceneNode* mesh = ZA3DAdavi::FindAMesh(tree);
    ASSERT_NE(mesh, nullptr);
    ZA3DAdavi::CreateStaticBodies(tree, mesh, mesh, nullptr);
    auto* set = static_cast<CollisionBodyDef*>(mesh->getGameData());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_bodyDefs.size(), 2u) << "the trunk's square and the leaves'";
    int leaves = 0;
    for (std::size_t i = 0; i < set->m_bodyDefs.size(); ++i)
    {
        const auto* info = static_cast<const Box2DUserInfo*>(set->m_bodyDefs[i]->userData);
        const phys::PolygonDef* shape = set->m_shapeDefs[i];
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_sightOnly, shape->isSensor);
        if (!info->m_sightOnly)
        {
            EXPECT_FLOAT_EQ(info->m_height[0], 0) << "the trunk from the ground";
            EXPECT_EQ(shape->filter.categoryBits, 1);
            continue;
        }
        ++leaves;
        EXPECT_EQ(shape->filter.categoryBits, 0);
        EXPECT_EQ(shape->filter.maskBits, 0);
        EXPECT_FLOAT_EQ(info->m_height[0], 300) << "where the leaves start";
        EXPECT_FLOAT_EQ(info->m_height[1], mesh->getTransformedBoundingBox().MaxEdge.Z) << "the crown's top";
        float reach = 0;
        for (int v = 0; v < shape->vertexCount; ++v)
            reach = std::max(reach, std::max(std::fabs(shape->vertices[v].x), std::fabs(shape->vertices[v].y)));
        // Physics units of 100.
        EXPECT_GT(reach, 0.5f);
        EXPECT_LT(reach, 0.95f);
    }
    EXPECT_EQ(leaves, 1);
    ZA3DAdavi::freeGameData(tree);
    tree->drop();
}
