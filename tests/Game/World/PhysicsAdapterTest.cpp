// The physics plane against Box2D used directly: the same bodies stepped
// at 1/60 s in both must move alike, and the adapter must keep the rules
// the game relies on (mass, polygon order, contact points, refusals).
#include "World/Physics/World.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Both worlds step by this same float. The comparisons in the first test are exact, so a step that
// differed even in its last bit could make them fail.
const float kStep = 1.0f / 60;

// The square spans 200 units a side about the origin, and the bodies these tests make start well
// inside it: the widest spread is the crowd of the last test, within 30 by 20 of the centre.
phys::AABB adapterBounds()
{
    phys::AABB box;
    box.lowerBound.Set(-100, -100);
    box.upperBound.Set(100, 100);
    return box;
}

// One world of each kind with the same ball flying at a wall.
struct AdapterTwins
{
    // Gravity is zero in both worlds, so a ball keeps its velocity until something touches it.
    // That is what makes the distances in the tests simple products of speed and time.
    phys::World world{adapterBounds(), phys::Vec2(0, 0), true};
    b2World direct{b2Vec2(0, 0)};
    // Both pointers stay null until addBall runs. The worlds own the bodies, so after
    // DestroyBody(ball) the pointer dangles and must not be used.
    phys::Body* ball = nullptr;
    b2Body* directBall = nullptr;

    // Puts a static wall 0.5 thick and 6 high at x in both worlds. The near face lies at x - 0.25,
    // so for x = 4 it is at 3.75, and a ball of radius 0.5 should come to rest with its centre
    // near 3.25. No mass is given on the adapter's side, and b2BodyDef is static by default on the
    // other.
    void addWall(float x)
    {
        phys::BodyDef bd;
        bd.position.Set(x, 0);
        phys::Body* wall = world.CreateBody(&bd);
        phys::PolygonDef box;
        box.SetAsBox(0.25f, 3);
        wall->CreateShape(&box);

        b2BodyDef dbd;
        dbd.position.Set(x, 0);
        b2Body* dwall = direct.CreateBody(&dbd);
        b2PolygonShape dbox;
        dbox.SetAsBox(0.25f, 3);
        dwall->CreateFixture(&dbox, 0);
    }
    // Puts the ball at the origin of both worlds with the same radius, density and velocity. Box2D
    // works out the mass of a dynamic body as the fixture is added; the adapter needs the separate
    // SetMassFromShapes call.
    void addBall(const phys::Vec2& velocity)
    {
        phys::BodyDef bd;
        ball = world.CreateBody(&bd);
        phys::CircleDef circle;
        circle.radius = 0.5f;
        circle.density = 1;
        ball->CreateShape(&circle);
        // This has to come before the velocity is set: until it has mass the body is static, and a
        // static body does not move however it is pushed.
        ball->SetMassFromShapes();
        ball->SetLinearVelocity(velocity);

        b2BodyDef dbd;
        dbd.type = b2_dynamicBody;
        directBall = direct.CreateBody(&dbd);
        b2CircleShape dcircle;
        dcircle.m_radius = 0.5f;
        directBall->CreateFixture(&dcircle, 1);
        directBall->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
    }
    // The adapter takes one iteration count where Box2D takes one for velocities and one for
    // positions, so 10 is passed for each to keep the solvers alike. Tests that look only at the
    // adapter call world.Step themselves and leave the direct world behind.
    void step()
    {
        world.Step(kStep, 10);
        direct.Step(kStep, 10, 10);
    }
};

// Notes every call of the listener, reading the user data of both bodies.
struct AdapterJournal : phys::ContactListener
{
    // Names and normal are held by value, so an event can still be read after its contact point,
    // or even the body it names, is gone.
    struct Event
    {
        char kind;
        std::string body1, body2;
        phys::Vec2 normal;
    };
    // The cast from the untyped user data is unchecked: a body seen by this listener must carry
    // either a std::string or null. The lookup happens during the callback, so a Remove shows
    // whether the body's data can still be reached at that moment.
    static std::string name(const phys::Shape* s)
    {
        const auto* text = static_cast<const std::string*>(s->GetBody()->GetUserData());
        return text ? *text : "(none)";
    }
    void note(char kind, const phys::ContactPoint* cp) { events.push_back({kind, name(cp->shape1), name(cp->shape2), cp->normal}); }
    void Add(const phys::ContactPoint* cp) override { note('A', cp); }
    void Persist(const phys::ContactPoint* cp) override { note('P', cp); }
    void Remove(const phys::ContactPoint* cp) override { note('R', cp); }
    int count(char kind) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == kind;
        return n;
    }
    std::vector<Event> events;
};

} // namespace

// The ball covers 0.05 in x per step and so meets the wall after about 65 of the 180 steps. The
// rest compares the two worlds while it slides up the wall at up to 0.5 a second, well short of
// the wall's end at y = 3.
TEST(PhysicsAdapter, aBallFliesAndStopsAtAWallAsInBox2D)
{
    AdapterTwins t;
    t.addWall(4);
    t.addBall(phys::Vec2(3, 0.5f));
    float closest = 0;
    for (int i = 0; i < 180; ++i)
    {
        t.step();
        const phys::Vec2 p = t.ball->GetPosition();
        // Equality is exact on purpose. A different order of creation, mass or iteration count
        // would show here as a small drift that a tolerance could hide.
        ASSERT_EQ(p.x, t.directBall->GetPosition().x) << "step " << i;
        ASSERT_EQ(p.y, t.directBall->GetPosition().y) << "step " << i;
        ASSERT_EQ(t.ball->GetAngle(), t.directBall->GetAngle());
        // The largest x is kept rather than the last one, so a ball that went into the wall and
        // was pushed back out would still be noticed.
        closest = p.x > closest ? p.x : closest;
    }
    EXPECT_GT(closest, 3.2f) << "it reached the wall";
    // The wall's face at 3.75 less the radius 0.5 gives 3.25; the bound leaves 0.01 for the
    // solver's tolerance.
    EXPECT_LT(closest, 3.26f) << "and did not pass it";
    EXPECT_FLOAT_EQ(3.14159274f * 0.25f, t.ball->GetMass());
}

// Follows one body through its kinds of mass: none, mass from its shapes, mass given outright, and
// none again. The steps build on each other, so their order matters.
TEST(PhysicsAdapter, aBodyIsStaticUntilItHasMass)
{
    phys::World world(adapterBounds(), phys::Vec2(0, 0), true);
    phys::BodyDef bd;
    phys::Body* body = world.CreateBody(&bd);
    phys::PolygonDef box;
    // The arguments are half sizes, so the box is 2 by 1 with area 2, and density 2 gives the mass
    // of 4 expected below. Its inertia about the centre is 4 * (2 * 2 + 1 * 1) / 12, about 1.67.
    box.SetAsBox(1, 0.5f);
    box.density = 2;
    body->CreateShape(&box);
    EXPECT_TRUE(body->IsStatic()) << "a shape gives no mass by itself";
    body->SetLinearVelocity(phys::Vec2(1, 0));
    world.Step(kStep, 10);
    EXPECT_EQ(0, body->GetPosition().x);

    body->SetMassFromShapes();
    EXPECT_TRUE(body->IsDynamic());
    EXPECT_FLOAT_EQ(4, body->GetMass());
    EXPECT_FLOAT_EQ(4 * (4 + 1) / 12.0f, body->GetInertia()) << "about the centre";

    // Given mass: centre and inertia about that centre; another shape keeps it.
    phys::MassData given;
    given.mass = 2;
    given.center.Set(0.5f, 0);
    given.I = 0.3f;
    body->SetMass(&given);
    phys::CircleDef more;
    more.radius = 0.2f;
    more.density = 5;
    // The new circle has a density of its own, yet mass, inertia and centre must stay as given:
    // adding a shape does not recompute them.
    body->CreateShape(&more);
    EXPECT_FLOAT_EQ(2, body->GetMass());
    EXPECT_FLOAT_EQ(0.3f, body->GetInertia());
    EXPECT_EQ(phys::Vec2(0.5f, 0), body->GetLocalCenter());

    // The same push spins it as Box2D spins a body whose inertia is given
    // about its origin.
    b2World direct(b2Vec2(0, 0));
    b2BodyDef dbd;
    dbd.type = b2_dynamicBody;
    b2Body* twin = direct.CreateBody(&dbd);
    b2MassData md;
    md.mass = 2;
    md.center.Set(0.5f, 0);
    // Box2D wants the inertia about the body's origin, while the adapter takes it about the centre
    // of mass. The parallel axis term is mass 2 times the squared distance 0.5 * 0.5, so 0.3
    // becomes 0.8 for the twin.
    md.I = 0.3f + 2 * 0.25f;
    twin->SetMassData(&md);
    // The impulse acts at x = 1.5 and the centre of mass is at 0.5, so the arm is 1 and the spin
    // gained is 1 / 0.3. Measuring the arm from the body's origin would give 1.5 / 0.3 instead.
    body->ApplyImpulse(phys::Vec2(0, 1), phys::Vec2(1.5f, 0));
    twin->ApplyLinearImpulse(b2Vec2(0, 1), b2Vec2(1.5f, 0), true);
    EXPECT_FLOAT_EQ(1 / 0.3f, body->GetAngularVelocity()) << "an impulse 1 at 1 from the centre";
    EXPECT_EQ(twin->GetAngularVelocity(), body->GetAngularVelocity());
    EXPECT_EQ(twin->GetLinearVelocity().y, body->GetLinearVelocity().y);

    // Mass data left at its defaults takes the mass away: the body turns static again and loses
    // the spin it has just been given.
    phys::MassData none;
    body->SetMass(&none);
    EXPECT_TRUE(body->IsStatic());
    EXPECT_EQ(0, body->GetAngularVelocity());

    phys::BodyDef massive;
    // Mass in the definition makes the body dynamic from the start, with no shape and no later
    // SetMass.
    massive.massData = given;
    EXPECT_TRUE(world.CreateBody(&massive)->IsDynamic()) << "a definition with mass";
    phys::PolygonDef light;
    // The density is left at its default here, so the shapes add up to no mass and
    // SetMassFromShapes must leave the body static.
    light.SetAsBox(1, 1);
    phys::Body* weightless = world.CreateBody(&bd);
    weightless->CreateShape(&light);
    weightless->SetMassFromShapes();
    EXPECT_TRUE(weightless->IsStatic()) << "shapes of density 0";
}

TEST(PhysicsAdapter, aRevoluteJointMeasuresItsAngle)
{
    phys::World world(adapterBounds(), phys::Vec2(0, 0), true);
    phys::BodyDef bd;
    // Mass and inertia come with the definition, so both bodies are dynamic without shapes. The
    // second body reuses the definition with a new position and angle.
    bd.massData.mass = 1;
    bd.massData.I = 1;
    phys::Body* a = world.CreateBody(&bd);
    bd.position.Set(1, 0);
    bd.angle = 0.25f;
    phys::Body* b = world.CreateBody(&bd);
    phys::RevoluteJointDef jd;
    // Initialize records the angle between the bodies as they stand now, 0.25 - 0, as the
    // reference. Both must therefore be placed before this call.
    jd.Initialize(a, b, phys::Vec2(1, 0));
    auto* joint = static_cast<phys::RevoluteJoint*>(world.CreateJoint(&jd));
    ASSERT_NE(nullptr, joint);
    EXPECT_FLOAT_EQ(0.25f, jd.referenceAngle);
    EXPECT_FLOAT_EQ(0, joint->GetJointAngle());
    // The joint angle is the difference of the body angles less the reference: 0.75 - 0 - 0.25 =
    // 0.5.
    b->SetXForm(b->GetPosition(), 0.75f);
    EXPECT_FLOAT_EQ(0.5f, joint->GetJointAngle());
    // The joint pointer is dead from here on. The remaining count of 1 is body b, which must
    // survive the loss of its partner.
    world.DestroyBody(a); // takes the joint with it
    EXPECT_EQ(1, world.GetBodyCount());
}

TEST(PhysicsAdapter, polygonsKeepTheirOrderAndNormalsMatchTheSegmentTest)
{
    phys::World world(adapterBounds(), phys::Vec2(0, 0), true);
    phys::BodyDef bd;
    phys::Body* body = world.CreateBody(&bd);
    // The corners run clockwise, against the order Box2D uses for its polygons. The shape must
    // still report them as given, because code that holds an edge index relies on vertex i and
    // normal i belonging together.
    const phys::Vec2 cw[4] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}};
    phys::PolygonDef quad;
    quad.vertexCount = 4;
    for (int i = 0; i < 4; ++i)
        quad.vertices[i] = cw[i];
    phys::Shape* shape = body->CreateShape(&quad);
    ASSERT_NE(nullptr, shape);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cw[i], shape->GetVertices()[i]) << "vertex " << i;
    const phys::XForm xf = body->GetXForm();
    const phys::Vec2 centre(1, 0.5f);
    for (int i = 0; i < 4; ++i)
    {
        // From outside through the middle of edge i toward the centre.
        const phys::Vec2 mid = 0.5f * (cw[i] + cw[(i + 1) % 4]);
        phys::Segment s;
        // The segment starts three times the centre-to-edge distance outside the edge and ends at
        // the centre, so the edge is hit at 3/4 of its length. For edge 0 it runs from x = -3 to x
        // = 1 and crosses x = 0 at 0.75.
        s.p1 = mid + 3.0f * (mid - centre);
        s.p2 = centre;
        float lambda = 0;
        phys::Vec2 normal;
        ASSERT_TRUE(shape->TestSegment(xf, &lambda, &normal, s, 1)) << "edge " << i;
        // Edge i joins vertex i to the next one, so the normal found by the hit has to be the one
        // stored under the same index, not merely one of the four.
        EXPECT_EQ(normal, shape->GetNormals()[i]) << "edge " << i;
        EXPECT_FLOAT_EQ(0.75f, lambda);
        EXPECT_GT(phys::Dot(normal, mid - centre), 0) << "outward";
    }

    // A clockwise box stops a ball as the counter-clockwise one does.
    AdapterTwins t;
    t.addBall(phys::Vec2(3, 0));
    phys::Body* wall = t.world.CreateBody(&bd);
    phys::PolygonDef clockwise;
    clockwise.vertexCount = 4;
    // The body sits at the origin, so these corners are world positions as well, and they cover
    // the same area as the box of addWall(4).
    const phys::Vec2 wallCw[4] = {{3.75f, -3}, {3.75f, 3}, {4.25f, 3}, {4.25f, -3}};
    for (int i = 0; i < 4; ++i)
        clockwise.vertices[i] = wallCw[i];
    ASSERT_NE(nullptr, wall->CreateShape(&clockwise));
    t.addWall(4);
    for (int i = 0; i < 120; ++i)
        t.world.Step(kStep, 10);
    EXPECT_LT(t.ball->GetPosition().x, 3.26f);
}

TEST(PhysicsAdapter, polygonsBox2DWouldChangeAreRefused)
{
    // Each row is a polygon that Box2D would weld, reorder, reduce or reject. The adapter has to
    // refuse such input, since a quietly altered polygon would break the match between the
    // caller's vertices and the shape's. The last triangle has an area of about 0.00000005.
    const struct
    {
        const char* what;
        std::vector<phys::Vec2> points;
    } cases[] = {
        {"two points closer than the slop", {{0, 0}, {1, 0}, {1.001f, 0}, {0, 1}}},
        {"three points on a line", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},
        {"a dart (not convex)", {{0, 0}, {2, 1}, {0, 2}, {0.5f, 1}}},
        {"crossed edges", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}},
        {"two points", {{0, 0}, {1, 0}}},
        {"nine points", {{0, 0}, {1, 0}, {2, 0.1f}, {3, 0.3f}, {4, 0.6f}, {5, 1}, {5, 2}, {4, 3}, {0, 3}}},
        {"no area to speak of", {{0, 0}, {0.01f, 0}, {0.01f, 0.00001f}}},
    };
    phys::World world(adapterBounds(), phys::Vec2(0, 0), true);
    phys::BodyDef bd;
    phys::Body* body = world.CreateBody(&bd);
    for (const auto& c : cases)
    {
        phys::PolygonDef def;
        def.vertexCount = static_cast<int>(c.points.size());
        // The definition has room for maxPolygonVertices points, so the copy stops there. The
        // count stays at nine for the longest case, and that count is what CreateShape has to
        // refuse.
        for (std::size_t i = 0; i < c.points.size() && i < phys::maxPolygonVertices; ++i)
            def.vertices[i] = c.points[i];
        // Output is captured around one call at a time, so an error printed for an earlier case
        // cannot satisfy a later one.
        testing::internal::CaptureStdout();
        EXPECT_EQ(nullptr, body->CreateShape(&def)) << c.what;
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("ERROR: Physics")) << c.what;
    }
    // All cases share one body, so an empty list here shows that no refused shape was left half
    // attached.
    EXPECT_EQ(nullptr, body->GetShapeList());
}

TEST(PhysicsAdapter, contactPointsBeginLastAndEndAlsoWhenTheBodyGoes)
{
    AdapterJournal journal;
    AdapterTwins t;
    t.world.SetContactListener(&journal);
    std::string wallName = "wall", ballName = "ball";
    t.addWall(4);
    t.addBall(phys::Vec2(3, 0));
    t.ball->SetUserData(&ballName);
    // The wall is the other body: its shape's user data names it.
    phys::Shape* found[4];
    phys::AABB around;
    // addWall does not hand back its body, so a small box inside the wall finds it. The ball is
    // still at the origin and reaches no further than x = 0.5, hence exactly one result.
    around.lowerBound.Set(3.9f, -0.1f);
    around.upperBound.Set(4.1f, 0.1f);
    ASSERT_EQ(1, t.world.Query(around, found, 4));
    found[0]->GetBody()->SetUserData(&wallName);

    int firstTouch = -1;
    for (int i = 0; i < 90; ++i)
    {
        // Contact comes after about 65 steps, which leaves some 25 steps of touching to produce
        // Persist calls.
        t.world.Step(kStep, 10);
        if (firstTouch < 0 && journal.count('A'))
            firstTouch = i;
    }
    ASSERT_GE(firstTouch, 0);
    EXPECT_EQ(1, journal.count('A')) << "a circle meets a side at one point";
    EXPECT_GT(journal.count('P'), 0);
    EXPECT_EQ(0, journal.count('R'));
    const AdapterJournal::Event& add = journal.events.front();
    // Which body comes first is left open; the normal has to agree with whatever order was used.
    // With the wall first it points to the ball, toward negative x.
    const bool wallFirst = add.body1 == "wall";
    EXPECT_EQ(wallFirst ? "ball" : "wall", add.body2);
    EXPECT_FLOAT_EQ(wallFirst ? -1.0f : 1.0f, add.normal.x) << "from shape 1 to shape 2";

    // Leaving: one Remove for the point.
    t.ball->SetLinearVelocity(phys::Vec2(-3, 0));
    // Half a second at speed 3 takes the ball about 1.5 away from the wall, so the next approach
    // is a new contact with an Add of its own.
    for (int i = 0; i < 30; ++i)
        t.world.Step(kStep, 10);
    EXPECT_EQ(1, journal.count('R'));

    // Back again, then destroyed while touching: the Remove still sees it.
    t.ball->SetLinearVelocity(phys::Vec2(5, 0));
    for (int i = 0; i < 60; ++i)
        t.world.Step(kStep, 10);
    ASSERT_EQ(2, journal.count('A'));
    // Clearing the journal leaves just what DestroyBody itself reports, with no step in between.
    journal.events.clear();
    t.world.DestroyBody(t.ball);
    ASSERT_EQ(1u, journal.events.size());
    EXPECT_EQ('R', journal.events[0].kind);
    // The name can be read only if the Remove is sent while the dying body still has its user
    // data.
    EXPECT_TRUE(journal.events[0].body1 == "ball" || journal.events[0].body2 == "ball");
    EXPECT_EQ(1, t.world.GetBodyCount());
}

TEST(PhysicsAdapter, aSensorIsOneAddAndOneRemove)
{
    AdapterJournal journal;
    AdapterTwins t;
    t.world.SetContactListener(&journal);
    phys::BodyDef bd;
    // The gate spans x from 1.5 to 2.5, so the ball overlaps it while its centre goes from 1 to 3,
    // about 40 steps. A sensor reports no Persist for that time, and after 90 steps the unhindered
    // ball is near 4.5.
    bd.position.Set(2, 0);
    phys::Body* gate = t.world.CreateBody(&bd);
    phys::PolygonDef box;
    box.SetAsBox(0.5f, 2);
    box.isSensor = true;
    gate->CreateShape(&box);
    t.addBall(phys::Vec2(3, 0));
    for (int i = 0; i < 90; ++i)
        t.world.Step(kStep, 10);
    EXPECT_GT(t.ball->GetPosition().x, 4) << "it passed through";
    EXPECT_EQ(1, journal.count('A'));
    EXPECT_EQ(0, journal.count('P'));
    EXPECT_EQ(1, journal.count('R'));
}

TEST(PhysicsAdapter, changesFromInsideACallbackAreRefusedAndTheStepGoesOn)
{
    struct Meddler : phys::ContactListener
    {
        void Add(const phys::ContactPoint* cp) override
        {
            // Every call below would change the world while it is being stepped. Each must be
            // turned down without disturbing the contact in hand, as the lines after it go on
            // using the same contact point.
            phys::BodyDef bd;
            made = world->CreateBody(&bd);
            world->DestroyBody(cp->shape1->GetBody());
            moved = cp->shape2->GetBody()->SetXForm(phys::Vec2(9, 9), 0);
            phys::MassData heavy;
            heavy.mass = 50;
            cp->shape2->GetBody()->SetMass(&heavy);
            phys::CircleDef c;
            shape = cp->shape2->GetBody()->CreateShape(&c);
            world->Step(kStep, 10);
            // Counted last, so a count of 1 also shows that the callback ran through to its end
            // after the nested step was refused.
            ++adds;
        }
        phys::World* world = nullptr;
        phys::Body* made = nullptr;
        phys::Shape* shape = nullptr;
        // Starts as true so that the false expected later can come only from the refused SetXForm.
        bool moved = true;
        int adds = 0;
    } meddler;
    AdapterTwins t;
    // The listener is declared before the twins and therefore outlives the world that points to
    // it.
    meddler.world = &t.world;
    t.world.SetContactListener(&meddler);
    t.addWall(4);
    t.addBall(phys::Vec2(3, 0));
    const float mass = t.ball->GetMass();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 90; ++i)
        t.world.Step(kStep, 10);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(1, meddler.adds);
    EXPECT_EQ(nullptr, meddler.made);
    EXPECT_EQ(nullptr, meddler.shape);
    EXPECT_FALSE(meddler.moved);
    EXPECT_EQ(2, t.world.GetBodyCount());
    EXPECT_EQ(mass, t.ball->GetMass());
    EXPECT_LT(t.ball->GetPosition().x, 3.26f) << "the wall still stands";
    // The null results alone would look the same had the calls not been reached; the log proves
    // that each one was refused by name.
    for (const char* refused : {"a body made", "a body destroyed", "a body moved", "a body given mass", "a shape made",
                                "a step inside a step"})
        EXPECT_NE(std::string::npos, log.find(refused)) << refused;
}

TEST(PhysicsAdapter, aQueryFindsShapesWhoseOwnBoxMeetsTheBox)
{
    AdapterTwins t;
    t.addBall(phys::Vec2(0, 0));
    t.addWall(4);
    const struct
    {
        float x0, y0, x1, y1;
        int found;
    } cases[] = {
        {0.55f, 0.55f, 1, 1, 0},   // inside Box2D's fattened box, outside the circle's own
        {0.5f, -0.1f, 1, 0.1f, 1}, // touching the circle's side
        {-1, -1, 5, 1, 2},
        {3.5f, 2.9f, 3.8f, 3.5f, 1}, // the wall's corner
    };
    // The circle's own box ends at 0.5, while Box2D's tree keeps a box widened by a margin. The
    // query from 0.55 therefore tells whether the adapter checks the shape's own box afterwards.
    // Touching at exactly 0.5 counts as meeting.
    for (const auto& c : cases)
    {
        phys::AABB box;
        box.lowerBound.Set(c.x0, c.y0);
        box.upperBound.Set(c.x1, c.y1);
        phys::Shape* found[4] = {};
        EXPECT_EQ(c.found, t.world.Query(box, found, 4)) << c.x0 << "," << c.y0;
        // The result is the number of pointers stored, not of shapes that matched: the box that
        // holds both shapes returns 1 here.
        EXPECT_EQ(c.found ? 1 : 0, t.world.Query(box, found, 1)) << "at most maxCount";
    }
}

// A sight line asks only the shapes along it: of the shapes its box
// finds, exactly those the segment touches, in the same order, on a crowd
// of 240 circles and 30 boxes and 3,000 segments between crowd members
// and points around (some tangent to a circle, along a box's side, of no
// length, or crossing no shape).
TEST(PhysicsAdapter, aSegmentQueryFindsWhatItsBoxFindsAndTheSegmentTouchesInTheSameOrder)
{
    phys::World world(adapterBounds(), phys::Vec2(0, 0), true);
    std::vector<phys::Vec2> at;
    std::uint32_t seed = 12345;
    const auto next = [&seed](float lo, float hi) {
        // A fixed seed and unsigned arithmetic that wraps at 32 bits make the sequence repeatable.
        // The top 24 bits are used, which a float holds exactly, and scaled from lo toward hi.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 270; ++i)
    {
        phys::BodyDef bd;
        bd.position.Set(next(-30, 30), next(-20, 20));
        bd.angle = i < 240 ? 0.0f : next(0, 3);
        phys::Body* b = world.CreateBody(&bd);
        if (i < 240)
        {
            phys::CircleDef c;
            c.radius = 0.3f;
            c.density = 1;
            b->CreateShape(&c);
            b->SetMassFromShapes();
        }
        else
        {
            phys::PolygonDef p;
            p.SetAsBox(next(0.2f, 3), next(0.2f, 3));
            b->CreateShape(&p);
        }
        // These are the places before the step, so segments drawn between them may miss the
        // centres slightly once the circles have moved.
        at.push_back(bd.position);
    }
    // The circles moved a little by one step, so the tree's boxes are not
    // the shapes' own.
    world.Step(kStep, 10);

    std::vector<std::pair<phys::Vec2, phys::Vec2>> segments;
    // Both indices stay below 240, so these segments run between circles. They cannot have the
    // same circle at both ends, because the indices differ by 6i + 3, which is odd, while 240 is
    // even.
    for (int i = 0; i < 2000; ++i)
        segments.push_back({at[static_cast<size_t>(i % 240)], at[static_cast<size_t>((i * 7 + 3) % 240)]});
    for (int i = 0; i < 900; ++i)
        segments.push_back({phys::Vec2(next(-35, 35), next(-25, 25)), phys::Vec2(next(-35, 35), next(-25, 25))});
    // Tangent to circle 0 (as it stood) from above, steep past its side,
    // of no length, and through open ground.
    const phys::Vec2 c0 = at[0];
    segments.push_back({phys::Vec2(c0.x - 5, c0.y + 0.3f), phys::Vec2(c0.x + 5, c0.y + 0.3f)});
    segments.push_back({phys::Vec2(c0.x, c0.y - 5), phys::Vec2(c0.x + 0.3f, c0.y + 5)});
    segments.push_back({c0, c0});
    segments.push_back({phys::Vec2(-40, 40), phys::Vec2(40, 40)});
    for (int i = 0; i < 97; ++i)
        segments.push_back({phys::Vec2(next(-35, 35), 22), phys::Vec2(next(-35, 35), 24)});

    int touched = 0;
    for (const auto& s : segments)
    {
        phys::AABB box;
        box.lowerBound.Set(std::min(s.first.x, s.second.x), std::min(s.first.y, s.second.y));
        // The small margin keeps the box from having no width or height when the segment is level,
        // upright or a single point.
        box.upperBound.Set(std::max(s.first.x, s.second.x) + 0.01f, std::max(s.first.y, s.second.y) + 0.01f);
        phys::Segment segment;
        segment.p1 = s.first;
        segment.p2 = s.second;
        // Reduces a query's result to the shapes the segment really touches, each with its hit
        // fraction, in the order returned. Comparing two such lists checks identity, distance and
        // order at once.
        const auto hits = [&segment](phys::Shape** shapes, int count) {
            std::vector<std::pair<const phys::Shape*, float>> out;
            for (int i = 0; i < count; ++i)
            {
                float lambda = 1;
                phys::Vec2 normal;
                if (shapes[i]->TestSegment(shapes[i]->GetBody()->GetXForm(), &lambda, &normal, segment, 1))
                    out.push_back({shapes[i], lambda});
            }
            return out;
        };
        std::vector<phys::Shape*> inBox(300), along(300);
        const int boxCount = world.Query(box, inBox.data(), 300);
        // A full buffer could mean that results were cut off, which would make the comparison
        // meaningless. With 270 shapes in the world, 300 places are enough.
        ASSERT_LT(boxCount, 300);
        const int alongCount = world.QuerySegment(s.first, s.second, box, along.data(), 300);
        // QuerySegment may return shapes that the segment misses, so the raw lists need not match;
        // it just must not return more than the box does.
        EXPECT_LE(alongCount, boxCount);
        const auto expected = hits(inBox.data(), boxCount);
        EXPECT_EQ(expected, hits(along.data(), alongCount)) << s.first.x << "," << s.first.y;
        touched += expected.empty() ? 0 : 1;
        // At most maxCount, the first of them.
        phys::Shape* first[1] = {};
        EXPECT_EQ(alongCount > 0 ? 1 : 0, world.QuerySegment(s.first, s.second, box, first, 1));
        if (alongCount > 0)
        {
            EXPECT_EQ(along[0], first[0]);
        }
    }
    // Guards against a test that passes by comparing empty lists.
    EXPECT_GT(touched, 1000) << "most segments cross the crowd";
}
