// Static collision sets: collision quads of builder scenes turned into body
// and polygon definitions (outline order, angle, ramp corners and heights,
// ids), what makes nothing, the sets' counts, and their bodies in a world
// stepped at the game's fixed rate.
#include "SceneUtilityFixture.h"

#include "World/Box2DUserInfo.h"
#include "World/CollisionBodyDef.h"
#include "World/LevelObject.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"

#include <cmath>

using namespace scenetest;
using namespace duz;
using namespace duz::scene;
using testsupport::BcolDocument;
using testsupport::BcolNodeDesc;
using testsupport::CollisionQuadDesc;

namespace
{

// Corners are taken in the order listed, one inner list for each corner with its x, y and z in
// scene units. That order matters, because the tests check the vertex order that comes out.
CollisionQuadDesc setQuad(const std::string& id, std::initializer_list<std::initializer_list<float>> corners,
                          bool crossed = false)
{
    CollisionQuadDesc q;
    q.id = id;
    int i = 0;
    for (const auto& c : corners)
    {
        int k = 0;
        for (float v : c)
            q.corners[i][k++] = v;
        ++i;
    }
    // Tells the builder that the corners are listed zigzag, not around the edge. With it, (0,0),
    // (100,0), (0,100), (100,100) has to give the same square outline as an uncrossed list.
    q.crossed = crossed;
    return q;
}

// The fixture keeps each scene it loads until TearDown, while set() looks only at the newest
// model. A test that builds several models must therefore read set() again after each one.
class CollisionSetTest : public SceneUtilityTest
{
protected:
    void TearDown() override
    {
        for (ISceneNode* scene : Scenes)
        {
            // The collision set hangs on a node inside the scene, so it has to be released while
            // the scene still stands. After the drop, nothing would lead to it.
            ZA3DAdavi::freeGameData(scene);
            scene->drop();
        }
        Scenes.clear();
        SceneUtilityTest::TearDown();
    }

    //! A model: its visible box "model" (0..100 square, 250 high, at
    //! modelAt) and the quads, each at its place and turn; built, its
    //! collision made with the box as holder and reference.
    ISceneNode* model(const std::vector<std::pair<CollisionQuadDesc, std::pair<core::vector3df, float>>>& quads,
                      const core::vector3df& modelAt = core::vector3df(0, 0, 0), float modelTurn = 0)
    {
        BcolDocument doc;
        const float lo[3] = {0, 0, 0}, hi[3] = {100, 100, 250};
        BcolNodeDesc box = testsupport::boxMeshNode(doc, "model", lo, hi);
        box.position[0] = modelAt.X, box.position[1] = modelAt.Y, box.position[2] = modelAt.Z;
        // The turn and place given for the model apply to the box alone, since the quads are
        // separate nodes beside it. A test that wants the whole model turned or moved passes the
        // same values for the quad too.
        testsupport::zRotation(modelTurn, box.rotation);
        std::vector<BcolNodeDesc> nodes = {box};
        for (const auto& q : quads)
        {
            const float at[3] = {q.second.first.X, q.second.first.Y, q.second.first.Z};
            nodes.push_back(testsupport::collisionQuadNode(doc, q.first, at, q.second.second));
        }
        // Numbered by the scenes already loaded, so a second model in the same test gets a file of
        // its own and does not overwrite the first.
        const std::string name = "model" + std::to_string(Scenes.size()) + ".bcol";
        write(name, sceneOf(nodes, doc));
        ISceneNode* scene = load(name);
        EXPECT_NE(nullptr, scene);
        Scenes.push_back(scene);
        ISceneNode* mesh = ZA3DAdavi::FindAMesh(scene);
        EXPECT_NE(nullptr, mesh);
        ZA3DAdavi::CreateStaticBodies(scene, mesh, mesh, nullptr);
        // From here on set() answers for this model. Sets of earlier models stay on their own
        // nodes until TearDown.
        Holder = mesh;
        return scene;
    }
    // Null when no quad of the newest model gave a definition, which the degenerate cases rely on.
    // The pointer is borrowed: the node keeps its count unless the caller grabs one.
    CollisionBodyDef* set() const { return static_cast<CollisionBodyDef*>(Holder->getGameData()); }
    // Body definitions, shape definitions and user data run in step: index i means the same quad
    // in each, in the order the quads were given.
    static Box2DUserInfo* info(CollisionBodyDef* s, u32 i) { return static_cast<Box2DUserInfo*>(s->m_bodyDefs[i]->userData); }

    std::vector<ISceneNode*> Scenes;
    // Not counted: it points into the newest entry of Scenes and is good only while that scene
    // lives.
    ISceneNode* Holder = nullptr;
};

const core::vector3df kOrigin(0, 0, 0);

} // namespace

// Two walls with the same square, one listed around its edge and one crossed, must come out with
// identical vertices in a single set held by the model's mesh.
TEST_F(CollisionSetTest, wallQuadsFollowTheirOutlineAndShareTheHoldersSet)
{
    ISceneNode* scene = model({{setQuad("a_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}), {kOrigin, 0}},
                               {setQuad("b_Plane", {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}}, true),
                                {core::vector3df(300, -200, 10), 0}}});
    CollisionBodyDef* s = set();
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(2u, s->m_bodyDefs.size());
    ASSERT_EQ(2u, s->m_shapeDefs.size());
    // One keeper, the holder node, however many quads went in. The count belongs to the set, not
    // to its definitions.
    EXPECT_EQ(1, s->m_count);
    // Loading makes definitions only. Bodies need a world and are added later, as makeBodies does
    // for the world tests.
    EXPECT_FALSE(s->m_bodiesCreated);
    EXPECT_TRUE(s->m_bodies.empty());
    // Physics units are scene units divided by 100, so a corner at 100 becomes 1.
    const phys::Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (u32 i = 0; i < 2; ++i)
    {
        const phys::PolygonDef* p = s->m_shapeDefs[i];
        ASSERT_EQ(4, p->vertexCount);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(square[v], p->vertices[v]) << "quad " << i << " vertex " << v;
        EXPECT_FLOAT_EQ(0.2f, p->friction);
        EXPECT_FLOAT_EQ(1.0f, p->density);
        EXPECT_EQ(0x0001, p->filter.categoryBits);
        EXPECT_EQ(0xFFFF, p->filter.maskBits);
        EXPECT_FALSE(info(s, i)->m_isJump);
        // A wall takes its height range from the reference box, not from its quad: the second quad
        // lies at z = 10, yet its range is still 0 to 250.
        EXPECT_FLOAT_EQ(0, info(s, i)->m_height[0]) << "the reference's box";
        EXPECT_FLOAT_EQ(250, info(s, i)->m_height[1]);
        EXPECT_TRUE(s->m_bodyDefs[i]->allowSleep);
    }
    // The quad's place goes into the body, (300, -200) giving (3, -2), while the vertices stay
    // relative to it. That is why both quads could be compared with the same square above.
    EXPECT_EQ(phys::Vec2(3, -2), s->m_bodyDefs[1]->position);
    EXPECT_EQ(nullptr, scene->getSceneNodeFromUID("a_Plane")) << "quads leave the scene";
    EXPECT_EQ(nullptr, scene->getSceneNodeFromName("b_Plane-node")) << "with the parents they empty";
}

// A crown's quad lies flat where the leaves start: a sensor that meets no
// body, for the camera's sight alone, from its own height (the model's
// place and the quad's) to the top of the model's box.
TEST_F(CollisionSetTest, crownQuadsStopOnlyTheSightFromTheirHeightUp)
{
    model({{setQuad("a_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}), {kOrigin, 0}},
           {setQuad("a_CrownPlane", {{-50, -50, 120}, {150, -50, 120}, {150, 150, 120}, {-50, 150, 120}}),
            {core::vector3df(0, 0, 30), 0}}},
          core::vector3df(0, 0, 30));
    CollisionBodyDef* s = set();
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(2u, s->m_shapeDefs.size());
    EXPECT_FALSE(s->m_shapeDefs[0]->isSensor);
    EXPECT_FALSE(info(s, 0)->m_sightOnly);
    const phys::PolygonDef* crown = s->m_shapeDefs[1];
    EXPECT_TRUE(crown->isSensor);
    // With no category and an empty mask, Box2D's filter lets no pair through. The group must be 0
    // as well, because two shapes sharing a positive group collide whatever their masks say.
    EXPECT_EQ(0, crown->filter.categoryBits);
    EXPECT_EQ(0, crown->filter.maskBits);
    EXPECT_EQ(0, crown->filter.groupIndex);
    EXPECT_TRUE(info(s, 1)->m_sightOnly);
    // The quad's corners at 120 raised by 30 give 150, and the box's top at 250 raised by 30 gives
    // 280.
    EXPECT_FLOAT_EQ(150, info(s, 1)->m_height[0]);
    EXPECT_FLOAT_EQ(280, info(s, 1)->m_height[1]);
    EXPECT_EQ(phys::Vec2(-0.5f, -0.5f), crown->vertices[0]);
}

TEST_F(CollisionSetTest, theBodyAngleIsTheQuadsTurnAboutZFromZeroTo360)
{
    // Negative turns come back a full circle higher: -30 gives 330 degrees, about 5.7596 radians,
    // and -90 gives 270.
    const struct
    {
        float turn, degrees;
    } cases[] = {{0, 0}, {90, 90}, {-30, 330}, {180, 180}, {-90, 270}};
    for (const auto& c : cases)
    {
        model({{setQuad("q_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}), {kOrigin, c.turn}}});
        ASSERT_NE(nullptr, set());
        EXPECT_NEAR(c.degrees * 0.017453292f, set()->m_bodyDefs[0]->angle, 1e-4f) << c.turn;
    }
}

TEST_F(CollisionSetTest, rampsStartAtTheirNearLeftCornerWithTheirCornerHeights)
{
    // The id counter is shared by the whole process, so ramps made by earlier tests would shift
    // the ids expected below.
    ZA3DAdavi::resetJumpIds();
    // Vertex 1 is the first with x < 0 and y < 50: the corners run 1, 2, 3, 0.
    model({{setQuad("r_Jump", {{100, 0, 0}, {-100, 0, 0}, {-100, 300, 60}, {100, 300, 60}}), {kOrigin, 0}}},
          core::vector3df(0, 0, 5));
    CollisionBodyDef* s = set();
    ASSERT_NE(nullptr, s);
    Box2DUserInfo* ramp = info(s, 0);
    EXPECT_TRUE(ramp->m_isJump);
    EXPECT_EQ(0, ramp->m_jumpId);
    // A ramp has a height for each corner, in the same order as its vertices. The quad itself
    // stands at z = 0, so the 5 is the model's own height: corners 1, 2, 3, 0 have z 0, 60, 60, 0
    // and give 5, 65, 65, 5.
    const float heights[4] = {5, 65, 65, 5};
    const phys::Vec2 corners[4] = {{-1, 0}, {-1, 3}, {1, 3}, {1, 0}};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_FLOAT_EQ(heights[j], ramp->m_height[j]) << j;
        EXPECT_NEAR(corners[j].x, s->m_shapeDefs[0]->vertices[j].x, 1e-5f) << j;
        EXPECT_NEAR(corners[j].y, s->m_shapeDefs[0]->vertices[j].y, 1e-5f) << j;
    }

    // All corners at x >= 0: vertex 0 starts. A model turned with its quad
    // keeps the ramp's shape in the body's frame. "Jump" wins over "Plane".
    model({{setQuad("r_Jump_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 300, 60}, {0, 300, 60}}), {kOrigin, 90}}},
          kOrigin, 90);
    // The second model has become the holder, so the set must be fetched again. The old pointer
    // still shows the first ramp.
    s = set();
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(info(s, 0)->m_isJump);
    EXPECT_EQ(1, info(s, 0)->m_jumpId) << "ids count up";
    // The turn of 90 is left to the body's angle, so the vertices read as if the ramp had never
    // been turned.
    const phys::Vec2 turned[4] = {{0, 0}, {1, 0}, {1, 3}, {0, 3}};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_NEAR(turned[j].x, s->m_shapeDefs[0]->vertices[j].x, 1e-5f) << j;
        EXPECT_NEAR(turned[j].y, s->m_shapeDefs[0]->vertices[j].y, 1e-5f) << j;
    }
    EXPECT_EQ(2, ZA3DAdavi::getNextJumpId());
}

TEST_F(CollisionSetTest, rampIdsWrapAfter256)
{
    ZA3DAdavi::resetJumpIds();
    std::vector<std::pair<CollisionQuadDesc, std::pair<core::vector3df, float>>> ramps;
    // Placed 1000 apart, ten times a ramp's width, so the sixteen quads stay clear of each other.
    for (int i = 0; i < 16; ++i)
        ramps.push_back({setQuad("r" + std::to_string(i) + "_Jump", {{0, 0, 0}, {100, 0, 0}, {100, 300, 60}, {0, 300, 60}}),
                         {core::vector3df(static_cast<float>(i) * 1000, 0, 0), 0}});
    // 16 models of 16 ramps use up ids 0 to 255. The last ramp of the last model is number 15 * 16
    // + 15 = 255, and the next one starts again at 0.
    for (int round = 0; round < 16; ++round)
        model(ramps);
    EXPECT_EQ(255, info(set(), 15)->m_jumpId);
    model({ramps[0]});
    EXPECT_EQ(0, info(set(), 0)->m_jumpId) << "the 257th ramp";
}

TEST_F(CollisionSetTest, quadsThatAreNoneOrDegenerateAreHiddenAndMakeNothing)
{
    CollisionQuadDesc five = setQuad("five_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
    // A quad that is turned down stays in the scene but hidden, whereas one that is used gets
    // removed from it.
    five.extraVertex = true;
    ISceneNode* scene = model({{five, {kOrigin, 0}}});
    EXPECT_EQ(nullptr, set());
    ISceneNode* quad = scene->getSceneNodeFromUID("five_Plane");
    ASSERT_NE(nullptr, quad) << "it stays in the scene";
    EXPECT_FALSE(quad->isVisible());

    // Each outline fails as seen from above. The upright wall shrinks to a line once z is left
    // out, and the welded corners are 0.1 scene units apart, which is 0.001 in physics units and
    // below Box2D's slop of 0.005.
    const struct
    {
        const char* what;
        CollisionQuadDesc quad;
    } cases[] = {
        {"a repeated corner", setQuad("rep_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {0, 100, 0}})},
        {"collinear corners", setQuad("line_Plane", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}})},
        {"corners Box2D would weld", setQuad("weld_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {100.1f, 100, 0}})},
        {"a wall standing upright", setQuad("up_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}})},
        {"a bow tie", setQuad("tie_Plane", {{0, 0, 0}, {100, 100, 0}, {100, 0, 0}, {0, 100, 0}})},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases)
    {
        ISceneNode* s = model({{c.quad, {kOrigin, 0}}});
        EXPECT_EQ(nullptr, set()) << c.what;
        ISceneNode* q = s->getSceneNodeFromUID(c.quad.id.c_str());
        ASSERT_NE(nullptr, q) << c.what;
        EXPECT_FALSE(q->isVisible()) << c.what;
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, said.find("WARNING: collision quad tie_Plane: degenerate")) << said;
}

TEST_F(CollisionSetTest, aSetIsFreedWhenItsLastKeeperLetsGo)
{
    ISceneNode* scene = model({{setQuad("a_Plane", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}), {kOrigin, 0}}});
    CollisionBodyDef* held = set();
    ASSERT_NE(nullptr, held);
    // A second keeper (the octree's entry) takes a count.
    held->grab();
    // Gives back only the holder's count: the grab made it 2, this leaves 1, and the definitions
    // must survive for the other keeper.
    ZA3DAdavi::freeGameData(scene);
    EXPECT_EQ(nullptr, Holder->getGameData());
    EXPECT_EQ(1, held->m_count) << "still kept";
    EXPECT_EQ(1u, held->m_bodyDefs.size());
    // SafeDelete clears the variable it is given, so a copy is handed over to see that happen.
    // This was the last count, so held must not be read afterwards.
    CollisionBodyDef* copy = held;
    SafeDelete(copy);
    EXPECT_EQ(nullptr, copy);
    CollisionBodyDef* none = nullptr;
    SafeDelete(none);
}

// ---- the bodies in a world ----

namespace
{

// Adds a physics world and a single driven car to the collision sets. Positions and speeds here
// are in physics units, while the quads are still written in scene units.
class CollisionWorldTest : public CollisionSetTest
{
protected:
    void SetUp() override
    {
        CollisionSetTest::SetUp();
        PhysicAttributes::reset();
        LevelObject::setup();
        LevelObject::s_type[3] = 3;
        PhysicAttributes::InitWorld();
    }
    void TearDown() override
    {
        // The sets go before the world that holds their bodies.
        CollisionSetTest::TearDown();
        // The car goes before its node and before the world's state is reset, so nothing it uses
        // has disappeared when it is destroyed.
        Car.reset();
        if (CarNode)
            CarNode->drop();
        PhysicAttributes::reset();
    }

    //! The set's bodies, as the visibility walk makes them.
    static void makeBodies(CollisionBodyDef* s)
    {
        // No mass is set on these bodies, and in this Box2D a body without mass is static. The
        // shapes' density of 1 therefore doesn't make the walls movable.
        for (u32 i = 0; i < s->m_bodyDefs.size(); ++i)
        {
            phys::Body* body = PhysicAttributes::s_world->CreateBody(s->m_bodyDefs[i]);
            ASSERT_NE(nullptr, body);
            ASSERT_NE(nullptr, body->CreateShape(s->m_shapeDefs[i]));
            s->m_bodies.push_back(body);
        }
        s->m_bodiesCreated = true;
    }

    //! A car's round chassis at (x, y) (physics units), 150 high, moving.
    phys::Body* car(float x, float y, const phys::Vec2& velocity)
    {
        // Replaces the previous car's object and node but not its body, which would go on pointing
        // at the shared CarInfo. A test that wants a second car destroys the first body
        // beforehand.
        Car.reset(new LevelObject(3));
        if (CarNode)
            CarNode->drop();
        Car->setMetatype(3);
        auto* node = new testsupport::JournalSceneNode("car");
        // Half the box's width, 50, matches the chassis radius of 0.5 in physics units.
        node->Box = core::aabbox3d<f32>(-50, -50, 0, 50, 50, 150);
        node->updateAbsolutePosition();
        CarNode = node;
        Car->setSceneNode(node);
        Car->setPhysicAttributes(new PhysicAttributes(1, nullptr));
        CarInfo.m_object = Car.get();
        CarInfo.m_node = node;
        phys::BodyDef bd;
        bd.position.Set(x, y);
        bd.userData = &CarInfo;
        phys::Body* body = PhysicAttributes::s_world->CreateBody(&bd);
        phys::CircleDef c;
        c.radius = 0.5f;
        c.density = 1;
        c.filter.categoryBits = 8;
        // Box2D reads group 0 as no group, so adding 1 keeps a car with pool id 0 in a group of
        // its own.
        c.filter.groupIndex = static_cast<std::int16_t>(Car->getPhysicAttributes()->m_poolId + 1);
        body->CreateShape(&c);
        // Must follow CreateShape, since the mass comes from the shapes. Without it the body would
        // count as static and never move.
        body->SetMassFromShapes();
        body->SetLinearVelocity(velocity);
        return body;
    }
    // Runs n steps of a sixtieth of a second, so 120 steps are two seconds. Contacts take speed
    // away, and setting it anew before each step makes the car press on against whatever stops it.
    static void steps(phys::Body* body, const phys::Vec2& velocity, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Driven: it keeps pushing at its speed.
            body->SetLinearVelocity(velocity);
            PhysicAttributes::s_world->Step(1.0f / 60.0f, 10);
        }
    }

    std::unique_ptr<LevelObject> Car;
    ISceneNode* CarNode = nullptr;
    // A member, not a local of car(), because the body keeps its address as user data for as long
    // as it lives.
    Box2DUserInfo CarInfo;
};

} // namespace

TEST_F(CollisionWorldTest, aWallStopsACar)
{
    // A wall 40 deep across x = 10 (physics), 10 long.
    model({{setQuad("w_Plane", {{-20, -500, 0}, {20, -500, 0}, {20, 500, 0}, {-20, 500, 0}}),
            {core::vector3df(1000, 0, 0), 0}}});
    ASSERT_NE(nullptr, set());
    makeBodies(set());
    const phys::Vec2 push(5, 0);
    phys::Body* body = car(7, 0, push);
    // Unhindered, two seconds at speed 5 would take the car from 7 to 17. The wall's near face is
    // at 9.8, so a radius of 0.5 stops the centre near 9.3, and the upper bound leaves 0.05 for
    // the solver.
    steps(body, push, 120);
    EXPECT_GT(body->GetPosition().x, 8.5f) << "it drove up to the wall";
    EXPECT_LT(body->GetPosition().x, 9.35f) << "and no further";
}

TEST_F(CollisionWorldTest, aRampLetsACarOnFromItsFrontAndStopsItFromBehind)
{
    ZA3DAdavi::resetJumpIds();
    // Rising along +y from y = 10 to 13 (physics), 2 wide.
    model({{setQuad("r_Jump", {{-100, 0, 0}, {100, 0, 0}, {100, 300, 60}, {-100, 300, 60}}),
            {core::vector3df(0, 1000, 0), 0}}});
    ASSERT_NE(nullptr, set());
    makeBodies(set());
    const u8 id = static_cast<Box2DUserInfo*>(set()->m_bodyDefs[0]->userData)->m_jumpId;

    const phys::Vec2 up(0, 5);
    phys::Body* front = car(0, 8.5f, up);
    // 90 steps at speed 5 cover 7.5, from 8.5 to 16 if nothing stops the car. Passing 14 puts its
    // whole circle beyond the ramp's end at 13.
    steps(front, up, 90);
    EXPECT_GT(front->GetPosition().y, 14.0f) << "it passed over the ramp";
    EXPECT_TRUE(Car->getPhysicAttributes()->m_jumpActive) << "the ramp is its current jump";
    EXPECT_EQ(id, Car->getPhysicAttributes()->m_jumpId);
    PhysicAttributes::s_world->DestroyBody(front);

    const phys::Vec2 down(0, -5);
    phys::Body* behind = car(0, 14.5f, down);
    // Coming down from 14.5 it would reach 7 on a free road. Its edge meets the high end at 13, so
    // the centre stays near 13.5. The car has new attributes, so an active jump could not be left
    // over from the first run.
    steps(behind, down, 90);
    EXPECT_GT(behind->GetPosition().y, 13.3f) << "stopped at the ramp's high end";
    EXPECT_FALSE(Car->getPhysicAttributes()->m_jumpActive);
}
