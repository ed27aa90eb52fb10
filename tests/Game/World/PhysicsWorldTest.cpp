// The game's side of the physics: the contact filter's cases, the pool of
// collision groups, and the edge walls a probe raises along a cliff.
#include "GroundFixture.h"

#include "World/Box2DUserInfo.h"
#include "World/Character.h"
#include "World/ContactFilter.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "scene/CEmptySceneNode.h"
#include "support/SceneTestNodes.h"

#include <memory>

using namespace worldtest;

namespace
{

// These serve both as metatypes and as places in LevelObject::s_type, where SetUp stores the same
// number under each, so metatype and type agree in these tests.
enum : std::uint8_t
{
    VehicleType = 3,
    NpcType = 5,
    RocketType = 12
};

//! A character that fights with nothing and takes no damage.
class PhysicsTestCharacter : public Character
{
public:
    PhysicsTestCharacter() : Character(5) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
};

class PhysicsWorldTest : public GroundFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the type table and the physics world. The helpers
        // below make their bodies in that world, so no test body may run without it.
        GroundFixture::SetUp();
        LevelObject::s_type[VehicleType] = 3;
        LevelObject::s_type[NpcType] = 5;
        LevelObject::s_type[RocketType] = 12;
        PhysicAttributes::InitWorld();
    }
    void TearDown() override
    {
        // Objects go first, while the scene nodes and user infos they are tied to still exist, and
        // the base fixture comes down last.
        Objects.clear();
        Infos.clear();
        GroundFixture::TearDown();
    }

    //! A character (or the player) standing with its feet at z.
    Character* character(float footZ, bool player = false)
    {
        std::unique_ptr<Character> c(player ? static_cast<Character*>(new PlayerTest()) : new PhysicsTestCharacter());
        if (!player)
            c->setMetatype(NpcType);
        auto* node = new duz::scene::CEmptySceneNode(-1);
        // The node stands for the character's root, which is 40 above the feet: footZ = 300 puts
        // the node at 340, and the root height of 40 set below leads back to 300.
        node->setPosition(vector3df(0, 0, footZ + 40));
        node->updateAbsolutePosition();
        // The deleter drops the node instead of deleting it, since scene nodes are reference
        // counted. The fixture's own hold lasts until after the objects are cleared.
        Nodes.emplace_back(node, [](duz::scene::ISceneNode* n) { n->drop(); });
        c->setSceneNode(node);
        c->setRootHeight(40);
        c->setPhysicAttributes(new PhysicAttributes(1, nullptr));
        Character* raw = c.get();
        Objects.push_back(std::move(c));
        return raw;
    }
    //! A vehicle whose body's box spans z in [lo, hi].
    LevelObject* vehicle(float lo, float hi)
    {
        std::unique_ptr<LevelObject> v(new LevelObject(3));
        v->setMetatype(VehicleType);
        auto* node = new testsupport::JournalSceneNode("car");
        // The node is left at the origin, so lo and hi are world heights as well.
        node->Box = duz::core::aabbox3d<duz::f32>(-100, -200, lo, 100, 200, hi);
        node->updateAbsolutePosition();
        Nodes.emplace_back(node, [](duz::scene::ISceneNode* n) { n->drop(); });
        v->setSceneNode(node);
        v->setPhysicAttributes(new PhysicAttributes(5, nullptr));
        LevelObject* raw = v.get();
        Objects.push_back(std::move(v));
        return raw;
    }
    // The shift by one keeps group 0 free for shapes without an owner, such as the city walls
    // below: slot 0 becomes group 1, and an object without a slot (-1) falls to group 0.
    static std::int16_t group(LevelObject* o) { return static_cast<std::int16_t>(o->getPhysicAttributes()->m_poolId + 1); }

    //! A body at (x, y) with one shape and the given filter and user info.
    phys::Shape* shape(std::uint16_t category, std::uint16_t mask, std::int16_t groupIndex, Box2DUserInfo* info,
                       float x = 0, float y = 0, bool circle = true)
    {
        phys::BodyDef bd;
        bd.position.Set(x, y);
        bd.userData = info;
        // The body gets no mass here, so it is static. Tests that want it to move call
        // SetMassFromShapes first, for which the density of 1 is set below.
        phys::Body* body = PhysicAttributes::s_world->CreateBody(&bd);
        phys::CircleDef c;
        c.radius = 0.5f;
        phys::PolygonDef p;
        p.SetAsBox(0.5f, 0.5f);
        // The reference binds to the common base of whichever definition was chosen, so the filter
        // is filled in once and CreateShape still receives the full circle or box behind it.
        phys::ShapeDef& def = circle ? static_cast<phys::ShapeDef&>(c) : p;
        def.filter.categoryBits = category;
        def.filter.maskBits = mask;
        def.filter.groupIndex = groupIndex;
        def.density = 1;
        return body->CreateShape(&def);
    }
    Box2DUserInfo* info(LevelObject* o)
    {
        // The list holds pointers to separately allocated infos, so the address handed out stays
        // valid while the list grows. A null object is allowed and leaves the node null too.
        Infos.emplace_back(new Box2DUserInfo());
        Infos.back()->m_object = o;
        Infos.back()->m_node = o ? o->getSceneNode() : nullptr;
        return Infos.back().get();
    }
    Box2DUserInfo* staticInfo(float lo, float hi)
    {
        Infos.emplace_back(new Box2DUserInfo());
        // The first height is the bottom and the second the top. No object is set, which is how
        // these tests describe a piece of scenery.
        Infos.back()->m_height[0] = lo;
        Infos.back()->m_height[1] = hi;
        return Infos.back().get();
    }
    bool collide(phys::Shape* a, phys::Shape* b)
    {
        // The filter is asked twice, once in each order, because the physics may present a pair
        // either way round. Anything the filter writes to an object, such as the jump state, is
        // therefore written by up to two calls.
        const bool ab = Filter.ShouldCollide(a, b), ba = Filter.ShouldCollide(b, a);
        EXPECT_EQ(ab, ba) << "either order";
        return ab;
    }

    ContactFilter Filter;
    std::vector<std::unique_ptr<duz::scene::ISceneNode, void (*)(duz::scene::ISceneNode*)>> Nodes;
    std::vector<std::unique_ptr<Box2DUserInfo>> Infos;
    // Declared last and so destroyed first, which keeps nodes and infos alive for the objects even
    // without TearDown.
    std::vector<std::unique_ptr<LevelObject>> Objects;
};

} // namespace

TEST_F(PhysicsWorldTest, theFilterWeighsCategoriesGroupsAndHeights)
{
    Character* walker = character(0);
    Character* high = character(300);
    Character* near = character(100);
    Character* player = character(0, true);
    LevelObject* car = vehicle(0, 150);
    const auto walkerShape = shape(4, 0xFFFF, group(walker), info(walker));
    // A category of 0 matches no mask, since 0 & 0xFFFF is 0. That the owner still collides with
    // this wall must come from the shared group, and others must be let through.
    const auto wallOfWalker = shape(0, 0xFFFF, group(walker), staticInfo(0, 300), 0, 0, false);
    const struct
    {
        const char* what;
        phys::Shape *a, *b;
        bool collide;
    } cases[] = {
        {"characters 300 apart", walkerShape, shape(2, 0xFFFF, group(high), info(high)), false},
        {"characters 100 apart", walkerShape, shape(4, 0xFFFF, group(near), info(near)), true},
        {"the player at the same height", walkerShape, shape(2, 0xFFFF, group(player), info(player)), true},
        {"an edge wall and its owner", wallOfWalker, walkerShape, true},
        {"an edge wall and another character", wallOfWalker, shape(4, 0xFFFF, group(near), info(near)), false},
        {"an edge wall and a car", wallOfWalker, shape(8, 0xFFFF, group(car), info(car)), false},
        {"an edge wall and a rocket", wallOfWalker, shape(2, 0xFFFF, 40, info(nullptr)), false},
        {"a zeroed shape and a group-0 wall", shape(0, 0, 0, info(walker)), shape(0, 0xFFFF, 0, staticInfo(0, 300)),
         false},
        {"two shapes of one group still ask their masks", shape(4, 0xFFFF, 7, nullptr), shape(4, 0xFFFB, 7, nullptr),
         false},
        {"shapes without user info", shape(4, 0xFFFF, 7, nullptr), shape(1, 0xFFFF, 0, nullptr), true},
        {"a car over a wall whose top is below it", shape(8, 0xFFFF, group(car), info(car)),
         shape(1, 0xFFFF, 0, staticInfo(-300, -10)), false},
        {"a car and a wall reaching up into its box", shape(8, 0xFFFF, group(car), info(car)),
         shape(1, 0xFFFF, 0, staticInfo(5000, 20)), true},
    };
    // In the pair of group 7, the mask 0xFFFB lacks bit 4, so 4 & 0xFFFB is 0 and the pair passes
    // despite its common group. The wall from 5000 to 20 has its bottom above its top: the car's
    // box starts at 0, below the top of 20, and that is enough for a collision.
    for (const auto& c : cases)
        EXPECT_EQ(c.collide, collide(c.a, c.b)) << c.what;
}

TEST_F(PhysicsWorldTest, cityWallsReachDownWithoutLimitOutsideOnePartOfTheCity)
{
    // The wall spans heights 100 to 200 in each case. Feet at 300 are above it and pass; feet at
    // -2000 are far below it and are still stopped, except at (-430, -500). At x = -405 the
    // character is stopped again, so the limit itself does not belong to the exempt part.
    const struct
    {
        const char* what;
        float wallX, wallY, foot;
        bool collide;
    } cases[] = {
        {"elsewhere, feet above the top", 0, 0, 300, false},
        {"elsewhere, feet far below", 0, 0, -2000, true},
        {"elsewhere, feet inside", 0, 0, 120, true},
        {"inside the part, feet far below", -430, -500, -2000, false},
        {"inside the part, feet inside", -430, -500, 120, true},
        {"on the part's edge counts as elsewhere", -405, -500, -2000, true},
    };
    for (const auto& c : cases)
    {
        Character* who = character(c.foot);
        // A fresh character and wall are made for each case, and the filter is called directly
        // without a step, so bodies left from earlier cases have no influence.
        phys::Shape* wall = shape(1, 0xFFFF, 0, staticInfo(100, 200), c.wallX, c.wallY, false);
        EXPECT_EQ(c.collide, collide(wall, shape(4, 0xFFFF, group(who), info(who)))) << c.what;
    }
}

TEST_F(PhysicsWorldTest, aRampMetFromItsFrontBecomesTheCurrentJump)
{
    Box2DUserInfo* rampInfo = staticInfo(0, 0);
    // Two corners of the ramp are at 0 and two at 100, so it rises along its length. They replace
    // the two zero heights set by staticInfo.
    const float heights[4] = {0, 0, 100, 100};
    std::copy(heights, heights + 4, rampInfo->m_height);
    rampInfo->m_isJump = true;
    rampInfo->m_jumpId = 3;
    phys::Shape* ramp = shape(1, 0xFFFF, 0, rampInfo, 0, 0, false);
    LevelObject* car = vehicle(0, 150);
    phys::Shape* chassis = shape(8, 0xFFFF, group(car), info(car));
    PhysicAttributes* attrs = car->getPhysicAttributes();

    // Without mass the chassis is static and could not hold the velocities set below, which are
    // what tells the filter the direction of approach.
    chassis->GetBody()->SetMassFromShapes();
    chassis->GetBody()->SetLinearVelocity(phys::Vec2(0, -2));
    EXPECT_TRUE(collide(ramp, chassis)) << "from behind: solid where the heights meet";
    EXPECT_FALSE(attrs->m_jumpActive);

    // The sign of y alone changes the verdict: at -2 the ramp is solid, at 2 it lets the car
    // through and records its id 3 as the current jump. The small sideways part shows that the
    // approach need not be straight.
    chassis->GetBody()->SetLinearVelocity(phys::Vec2(0.5f, 2));
    EXPECT_FALSE(collide(ramp, chassis)) << "from the front it passes";
    EXPECT_TRUE(attrs->m_jumpActive);
    EXPECT_EQ(3, attrs->m_jumpId);

    // A car with probes on its ramp passes over every static shape, not
    // over other cars.
    attrs->m_probesOnJump = 2;
    // This wall reaches from 0 to 500 and the car's box from 0 to 150, so by height alone they
    // would collide. The probes on the jump are what lets the car pass.
    EXPECT_FALSE(collide(chassis, shape(1, 0xFFFF, 0, staticInfo(0, 500), 0, 0, false)));
    LevelObject* other = vehicle(0, 150);
    EXPECT_TRUE(collide(chassis, shape(8, 0xFFFF, group(other), info(other))));
}

TEST_F(PhysicsWorldTest, fiftyPoolSlotsThenNone)
{
    std::vector<std::unique_ptr<PhysicAttributes>> all;
    for (int i = 0; i < 50; ++i)
    {
        // Slots are handed out from 0 upward, and each is held for as long as its PhysicAttributes
        // lives.
        all.emplace_back(new PhysicAttributes(1, nullptr));
        EXPECT_EQ(i, all.back()->m_poolId);
    }
    {
        // The inner scope ends this object before slot 7 is freed. Its destructor runs with id -1
        // and must not give back a slot that it never had.
        PhysicAttributes extra(1, nullptr);
        EXPECT_EQ(-1, extra.m_poolId);
    }
    all[7].reset();
    PhysicAttributes again(1, nullptr);
    // Slot 7 is the single free one now, so getting it shows both that destruction returns a slot
    // and that the pool searches for gaps.
    EXPECT_EQ(7, again.m_poolId) << "the 51st took no slot away when it went";
}

namespace
{
// Park (z 0), a cliff row rising to 300, park on top; cells of size.
NavMeshDesc wallCliff(float size)
{
    // Rows run along y. Heights are 0 for r below 2 and 300 from there on, so the middle row of
    // cells climbs from 0 to 300 between the two flat rows of park.
    return gridGround(
        3, 3, size, [](int, int r) { return r == 1 ? NavSet::Cliff : NavSet::Park; },
        [](int, int r) { return r >= 2 ? 300.0f : 0.0f; });
}

// Picks out edge walls by their category of 0 and stores their user data as a bare pointer. It is
// not read through, because the info behind it may be on its way out when the contact ends.
struct WallRecorder : phys::ContactListener
{
    void Remove(const phys::ContactPoint* cp) override
    {
        for (const phys::Shape* s : {cp->shape1, cp->shape2})
            if (s->GetFilterData().categoryBits == 0)
                wallInfos.push_back(s->GetBody()->GetUserData());
    }
    std::vector<void*> wallInfos;
};
} // namespace

TEST_F(PhysicsWorldTest, aProbeBeforeACliffRaisesWallsThatStopOnlyItsOwner)
{
    NavMeshBuilder b(wallCliff(100));
    ASSERT_TRUE(load(b));
    Character* walker = character(0);
    PhysicAttributes* pa = walker->getPhysicAttributes();
    pa->Init(NavSet::Park, 9, vector3df(150, 80, 0)); // cell (1, 0), upper half
    PhysicInfo& probe = pa->m_probes[0];
    std::vector<phys::Vec2> at;
    // Unused slots in the array are null, so the walls made are gathered before their places are
    // compared.
    for (phys::Body* wall : probe.m_edgeBodies)
        if (wall)
            at.push_back(wall->GetPosition());
    // One physics unit is 100 world units here, so the foot of the cliff at y = 100 is y = 1. The
    // three walls belong to the three cells along it.
    EXPECT_EQ((std::vector<phys::Vec2>{{2, 1}, {3, 1}, {1, 1}}), at) << "along the cliff's foot, nothing on top";
    phys::Body* wall = probe.m_edgeBodies[0];
    const auto* wallInfo = static_cast<const Box2DUserInfo*>(wall->GetUserData());
    EXPECT_EQ(0, wallInfo->m_height[0]);
    EXPECT_EQ(300, wallInfo->m_height[1]);
    const phys::FilterData f = wall->GetShapeList()->GetFilterData();
    // Category 0 with the owner's group is the combination that the filter lets collide with the
    // owner alone among characters.
    EXPECT_EQ(0, f.categoryBits);
    EXPECT_EQ(group(walker), f.groupIndex);
    // Relative to the body at (2, 1) this corner is at (1, 1.1): the wall runs back one cell along
    // x and is 0.1 deep in y, so it does not take ground from the walker's side.
    EXPECT_EQ(phys::Vec2(-1, 0.1f), wall->GetShapeList()->GetVertices()[2]) << "10 thick, into the cliff";

    // The owner walks into them; another character walks on.
    Character* other = character(0);
    const auto walk = [&](LevelObject* who) {
        // Both circles start at y = 0.4 with radius 0.5, which leaves 0.1 before the wall at y =
        // 1. The owner should stop near 0.5, while 90 steps at speed 1 would take a free body to
        // 1.9.
        phys::Shape* s = shape(4, 0xFFFF, group(who), info(who), 1.5f, 0.4f);
        s->GetBody()->SetMassFromShapes();
        s->GetBody()->SetLinearVelocity(phys::Vec2(0, 1));
        return s->GetBody();
    };
    phys::Body* mine = walk(walker);
    phys::Body* theirs = walk(other);
    WallRecorder recorder;
    PhysicAttributes::s_world->SetContactListener(&recorder);
    for (int i = 0; i < 90; ++i)
    {
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        // The wall takes away the owner's speed, so it is set again after each step. This keeps
        // the owner pressed against the wall and the contact alive for the rebuild below.
        mine->SetLinearVelocity(phys::Vec2(0, 1));
    }
    EXPECT_LT(mine->GetPosition().y, 0.51f);
    EXPECT_GT(theirs->GetPosition().y, 1.5f);

    // Rebuilt walls go while the owner still touches one: the end of the
    // contact finds no user data rather than a freed one.
    recorder.wallInfos.clear();
    // Rebuilding takes down the old walls, which ends the contact and calls the recorder at once.
    // The user data has to be cleared before the body is destroyed, or the listener would receive
    // a pointer to a freed info.
    pa->UpdateEdgesCollisions(0);
    ASSERT_FALSE(recorder.wallInfos.empty());
    for (void* data : recorder.wallInfos)
        EXPECT_EQ(nullptr, data);
    // The world lives on until TearDown, but the recorder ends with this test, so the world must
    // let go of it here.
    PhysicAttributes::s_world->SetContactListener(nullptr);
}

TEST_F(PhysicsWorldTest, wallsAreMadeOnlyInFrontOfLongEnoughEdgesForProbesOnTheGround)
{
    NavMeshBuilder b(wallCliff(100));
    ASSERT_TRUE(load(b));
    const auto wallsOf = [](const PhysicInfo& p) {
        int n = 0;
        for (phys::Body* w : p.m_edgeBodies)
            n += w != nullptr;
        return n;
    };
    {
        PhysicAttributes above(1, nullptr);
        // The point lies in the top row at height 300. The cliff falls away from there instead of
        // rising, so there is nothing to be stopped by.
        above.Init(NavSet::Park, 12, vector3df(150, 220, 300)); // on top, behind the cliff
        EXPECT_EQ(0, wallsOf(above.m_probes[0]));

        // Off the ground, a probe keeps its walls when it moves on.
        PhysicAttributes flying(1, nullptr);
        flying.Init(NavSet::Park, 9, vector3df(150, 80, 0));
        phys::Body* kept = flying.m_probes[0].m_edgeBodies[0];
        // Without this call the move to (20, 20) would rebuild the walls. Comparing the pointer as
        // well as the count shows that they are the old walls and not three new ones.
        flying.SetIsOnGround(0, false);
        flying.Init(NavSet::Park, 0, vector3df(20, 20, 0));
        EXPECT_EQ(kept, flying.m_probes[0].m_edgeBodies[0]);
        EXPECT_EQ(3, wallsOf(flying.m_probes[0]));

        // Twelve slots: a full probe makes no more.
        PhysicAttributes full(1, nullptr);
        full.Init(NavSet::Park, 9, vector3df(150, 80, 0));
        EXPECT_EQ(3, wallsOf(full.m_probes[0]));
        full.ResetPhysicInfo();
        EXPECT_EQ(0, wallsOf(full.m_probes[0])) << "a reset takes them down";
        phys::BodyDef bd;
        // The loop takes each slot by reference and fills it with an empty body, so no null is
        // left in the array for a new wall.
        for (phys::Body*& slot : full.m_probes[0].m_edgeBodies)
            slot = PhysicAttributes::s_world->CreateBody(&bd);
        const int bodies = PhysicAttributes::s_world->GetBodyCount();
        // The position is put back by hand to the spot that raised three walls before, so the full
        // array is what keeps AddCollisionShapes from making more.
        full.m_probes[0].m_lastPos.set(150, 80, 0);
        full.AddCollisionShapes(0, 5);
        EXPECT_EQ(bodies, PhysicAttributes::s_world->GetBodyCount());
    }
    PhysicAttributes::reset();

    // Edges of 8 units are too short for a wall.
    NavMeshBuilder small(wallCliff(8));
    // The first world has been reset, and the inner scope has already ended the attributes that
    // had bodies in it. A new world must exist before tiny is made.
    PhysicAttributes::InitWorld();
    ASSERT_TRUE(load(small));
    PhysicAttributes tiny(1, nullptr);
    // This is about the same spot as before at 8/100 of the size: 150 becomes 12 and 80 becomes
    // about 6. The cell and the cliff ahead are the same, so the length of the edges is what
    // differs.
    tiny.Init(NavSet::Park, 9, vector3df(12, 6, 0));
    EXPECT_EQ(0, wallsOf(tiny.m_probes[0]));
}
