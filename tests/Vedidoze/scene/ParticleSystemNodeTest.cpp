/*
 * Tests a particle system node from emission to drawn quads, and its saving and cloning, with a
 * driver that records what is drawn. Most tests step a node by hand through doParticleSystem with
 * made-up times; on a new node the first step just starts its clock, so particles come from the
 * second step on. Results are read from the node's particle list or, after Manager->drawAll, from
 * the copied vertices, indices and world matrix. The manager keeps the nodes alive, while the
 * random generator, statistics and timer are global and are reset around a test.
 */
#include "io/CAttributes.h"
#include "os/os.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CParticleBoxEmitter.h"
#include "scene/CParticleFadeOutAffector.h"
#include "scene/CParticleGravityAffector.h"
#include "scene/CParticleRotationAffector.h"
#include "scene/CParticleSizeAffector.h"
#include "scene/CParticleSpinAffector.h"
#include "scene/CParticleSphereEmitter.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CSceneManager.h"
#include "support/FakeVideoDriver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

// Keeps a copy of every vertex list drawn, with its counts and the world
// transformation in force.
class ParticleDrawRecordingDriver : public testsupport::FakeVideoDriver
{
public:
    // One recorded draw call. vertexEnd is the end index the caller passed, not a count, so it
    // equals the number of vertices when drawing starts at vertex 0. The tests use the recorded
    // indices directly on the recorded vertices, which relies on that start as well.
    struct Draw
    {
        std::vector<video::S3DVertex> vertices;
        std::vector<u16> indices;
        u32 vertexEnd;
        u32 primitives;
        core::matrix4 world;
    };
    void drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 firstVertex, u32 endVertex,
                                 u32 primitiveCount, video::E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType,
                                 video::E_INDEX_TYPE iType, video::IDriverBinding** binding) override
    {
        Draw d;
        // The type arguments are not looked at: vertices are read as S3DVertex and indices as u16,
        // three to a primitive. A draw with another vertex type, 32-bit indices or strips would be
        // misread here.
        const auto* v = static_cast<const video::S3DVertex*>(vertices);
        // Copied by value, since the pointers belong to the caller and the tests compare the data
        // after the call has returned.
        d.vertices.assign(v + firstVertex, v + endVertex);
        const auto* i = static_cast<const u16*>(indexList);
        d.indices.assign(i, i + primitiveCount * 3);
        d.vertexEnd = endVertex;
        d.primitives = primitiveCount;
        // The draw call does not carry the world matrix, so the last one set is stored with it; a
        // later setTransform cannot change what was recorded.
        d.world = World;
        Draws.push_back(d);
        FakeVideoDriver::drawVertexPrimitiveList(vertices, indexList, firstVertex, endVertex, primitiveCount, vType,
                                                 pType, iType, binding);
    }
    void setTransform(video::E_TRANSFORMATION_STATE state, const core::matrix4& mat) override
    {
        // Other states, such as view and projection, are just passed on; the test that needs those
        // reads them from the camera's frustum.
        if (state == video::ETS_WORLD)
            World = mat;
        FakeVideoDriver::setTransform(state, mat);
    }
    std::vector<Draw> Draws;
    core::matrix4 World;
};

class ParticleSystemNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Restarts the random sequence, so that a test's particles do not depend on the tests that
        // ran before it.
        os::Randomizer::reset();
        CSceneManager::resetStats();
        Driver = new ParticleDrawRecordingDriver();
        Manager = new CSceneManager(Driver, nullptr, nullptr);
        Camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        Manager->addChild(Camera);
        Manager->setActiveCamera(Camera);
        // The manager holds the camera since addChild, so the creator's reference can go. The
        // Camera pointer stays usable until TearDown drops the manager.
        Camera->drop();
    }
    void TearDown() override
    {
        // The manager goes before the driver it was built with.
        Manager->drop();
        Driver->drop();
        CSceneManager::resetStats();
        // The timer is global and a test may have set its time, which the next test must not
        // inherit.
        os::Timer::reset();
        os::Randomizer::reset();
    }

    // A node under the root with a still point emitter: one particle per
    // step at the node's origin, living lifeMs.
    CParticleSystemSceneNode* addStillNode(const core::vector3df& position, u32 lifeMs = 10000)
    {
        // The false leaves out the default emitter, so the node emits nothing until setEmitter
        // below.
        auto* node =
            static_cast<CParticleSystemSceneNode*>(Manager->addParticleSystemSceneNode(false, nullptr, -1, position));
        // Minimum and maximum are equal for rate, colour and lifetime, which leaves nothing to
        // chance. At 100 per second a particle is due after 10 ms, so the 100 ms steps of the
        // tests are long enough to emit, and a particle emitted at 1100 with lifeMs 500 ends at
        // exactly 1600.
        IParticleEmitter* e = node->createPointEmitter(core::vector3df(0, 0, 0), 100, 100, video::SColor(0xff102030u),
                                                       video::SColor(0xff102030u), lifeMs, lifeMs, 0);
        node->setEmitter(e);
        // The node keeps its own reference to the emitter, so the one from creation is given back.
        e->drop();
        // The tests step the node without a scene update, so the absolute position is brought up
        // to date here. Global particles start from it.
        node->updateAbsolutePosition();
        return node;
    }

    ParticleDrawRecordingDriver* Driver = nullptr;
    CSceneManager* Manager = nullptr;
    CCameraSceneNode* Camera = nullptr;
};

// Covers both ways to add a node: the typed method with its default arguments, and the type name.
// Both must give the same node type, parent and kind of emitter.
TEST_F(ParticleSystemNodeTest, AddedNodeHangsUnderTheRootWithTheDefaultBoxEmitter)
{
    IParticleSystemSceneNode* node = Manager->addParticleSystemSceneNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(Manager->getRootSceneNode(), node->getParent());
    EXPECT_EQ(ESNT_PARTICLE_SYSTEM, node->getType());
    ASSERT_NE(nullptr, node->getEmitter());
    ASSERT_EQ(EPET_BOX, node->getEmitter()->getType());
    EXPECT_EQ(core::aabbox3df(-10, 0, -10, 5, 30, 10),
              static_cast<IParticleBoxEmitter*>(node->getEmitter())->getBox());
    EXPECT_EQ(1u, node->getMaterialCount());
    // The node has a single material and answers an index past the end with that same one.
    EXPECT_EQ(&node->getMaterial(0), &node->getMaterial(7));

    // Scene files name it "particleSystem".
    ISceneNode* named = Manager->addSceneNode("particleSystem", nullptr);
    ASSERT_NE(nullptr, named);
    EXPECT_EQ(ESNT_PARTICLE_SYSTEM, named->getType());
    EXPECT_EQ(Manager->getRootSceneNode(), named->getParent());
    ASSERT_NE(nullptr, static_cast<IParticleSystemSceneNode*>(named)->getEmitter());
    EXPECT_EQ(EPET_BOX, static_cast<IParticleSystemSceneNode*>(named)->getEmitter()->getType());
}

// OnAnimate must take its time from os::Timer and not from its argument, which is why the calls
// pass 0 and 99999. The second half calls doParticleSystem directly to hit the end time to the
// millisecond.
TEST_F(ParticleSystemNodeTest, StepsFollowTheEngineTimerAndParticlesDieAfterTheirEnd)
{
    CParticleSystemSceneNode* node = addStillNode(core::vector3df(0, 0, 0), 500);
    os::Timer::setTime(1000);
    node->OnAnimate(0);
    EXPECT_EQ(0u, node->getNumberOfParticles()) << "the first step only starts the clock";
    os::Timer::setTime(1100);
    node->OnAnimate(99999);
    ASSERT_EQ(1u, node->getNumberOfParticles());
    // Emitted at 1100 with a life of 500 ms.
    EXPECT_EQ(1600u, node->getParticles()[0].endTime);

    os::Timer::stopTimer();
    node->OnAnimate(0);
    EXPECT_EQ(1u, node->getNumberOfParticles()) << "a stopped timer freezes the particles";
    os::Timer::startTimer();

    // Without an emitter the count can only fall, so the two steps below show the death of the one
    // particle. It is removed when the time is past its end: 1600 keeps it, 1601 does not.
    node->setEmitter(nullptr);
    node->doParticleSystem(1600);
    EXPECT_EQ(1u, node->getNumberOfParticles()) << "alive at its end time";
    node->doParticleSystem(1601);
    EXPECT_EQ(0u, node->getNumberOfParticles());
}

// Hiding a node must stop the emitter alone. Affectors, movement and the removal of old particles
// go on, so that a node shown again does not continue with stale particles.
TEST_F(ParticleSystemNodeTest, HiddenNodeEmitsNothingButItsParticlesLiveOn)
{
    CParticleSystemSceneNode* node = addStillNode(core::vector3df(0, 0, 0), 500);
    IParticleAffector* g = node->createGravityAffector(core::vector3df(0, 1, 0), 0);
    node->addAffector(g);
    g->drop();
    node->doParticleSystem(1000);
    node->doParticleSystem(1100);
    node->setVisible(false);
    // A visible node would emit a second particle in this step; the count of 1 shows that the
    // hidden one did not.
    node->doParticleSystem(1200);
    ASSERT_EQ(1u, node->getNumberOfParticles());
    // The affector gives a speed of 1 unit per ms, so 200 is two steps of 100 ms: the one at 1100,
    // which also moves the particle it emitted, and the hidden one at 1200.
    EXPECT_EQ(core::vector3df(0, 200, 0), node->getParticles()[0].pos) << "still affected and moved";
    node->doParticleSystem(1601);
    EXPECT_EQ(0u, node->getNumberOfParticles());
}

TEST_F(ParticleSystemNodeTest, NodeHoldsAtMostItsLimit)
{
    auto* node = static_cast<CParticleSystemSceneNode*>(Manager->addParticleSystemSceneNode(false));
    // At 100000 particles per second the step of 999 ms is due about 99900, and a life of 100000
    // ms means that none dies during the test. The limit is therefore what stops the growth.
    IParticleEmitter* e = node->createBoxEmitter(core::aabbox3df(0, 0, 0, 1, 1, 1), core::vector3df(0, 0, 0), 100000,
                                                 100000, video::SColor(0xffffffffu), video::SColor(0xffffffffu),
                                                 100000, 100000, 0);
    node->setEmitter(e);
    e->drop();
    node->doParticleSystem(1);
    node->doParticleSystem(1000);
    EXPECT_EQ(CParticleSystemSceneNode::MaxParticles, node->getNumberOfParticles());
    // A second step on a full node must neither add to the count nor run past the storage.
    node->doParticleSystem(2000);
    EXPECT_EQ(CParticleSystemSceneNode::MaxParticles, node->getNumberOfParticles());
}

// Runs the same node with global and with local particles. The stored position differs by the
// node's own position, but the bounding box is given in node space both times, because culling
// places it with the node's transformation.
TEST_F(ParticleSystemNodeTest, GlobalParticlesLiveInWorldSpaceAndTheBoxStaysInNodeSpace)
{
    for (bool global : {true, false})
    {
        SCOPED_TRACE(global);
        CParticleSystemSceneNode* node = addStillNode(core::vector3df(10, 0, 0));
        node->setParticlesAreGlobal(global);
        node->setParticleSize(core::dimension2d<f32>(2.0f, 4.0f));
        node->doParticleSystem(1000);
        node->doParticleSystem(1100);
        ASSERT_EQ(1u, node->getNumberOfParticles());
        EXPECT_EQ(global ? core::vector3df(10, 0, 0) : core::vector3df(0, 0, 0), node->getParticles()[0].pos);
        // The box reaches half the longer particle side in every direction: with a size of 2 by 4
        // that is 2, also along x, where the particle is just 2 wide. This leaves room for a quad
        // turned any way.
        EXPECT_EQ(core::aabbox3df(-2, -2, -2, 2, 2, 2), node->getBoundingBox());
        node->remove();
    }
}

// Draws the same node empty, with two camera-facing particles and then with up-facing ones, and
// checks the exact geometry sent to the driver.
TEST_F(ParticleSystemNodeTest, OnlyANodeWithParticlesIsDrawnInOneCallOfItsQuads)
{
    CParticleSystemSceneNode* node = addStillNode(core::vector3df(0, 0, 50));
    Manager->drawAll();
    EXPECT_TRUE(Driver->Draws.empty()) << "an empty node is not registered";

    node->doParticleSystem(1000);
    node->doParticleSystem(1100);
    // The first step started the clock, so three steps give two particles.
    node->doParticleSystem(1200);
    ASSERT_EQ(2u, node->getNumberOfParticles());
    Manager->drawAll();
    ASSERT_EQ(1u, Driver->Draws.size());
    const auto& d = Driver->Draws[0];
    EXPECT_EQ(8u, d.vertexEnd);
    EXPECT_EQ(4u, d.primitives);
    // Each quad is two triangles over its own four vertices; the second quad repeats the first
    // pattern with 4 added. The order 0, 2, 1 runs top left, bottom right, bottom left, which is
    // clockwise on screen.
    const std::vector<u16> indices = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    EXPECT_EQ(indices, d.indices);
    EXPECT_TRUE(d.world.isIdentity()) << "global particles are drawn in world space";
    // Camera at the origin looking along +z with up +y: its view x axis is
    // +x, its y axis +y, so the quad's corners in order (top left, bottom
    // left, bottom right, top right on screen) are:
    const core::vector3df corners[] = {{-2.5f, 2.5f, 50}, {-2.5f, -2.5f, 50}, {2.5f, -2.5f, 50}, {2.5f, 2.5f, 50}};
    const core::vector2df uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(corners[i].X, d.vertices[i].Pos.X, 1e-4f) << i;
        EXPECT_NEAR(corners[i].Y, d.vertices[i].Pos.Y, 1e-4f) << i;
        EXPECT_NEAR(corners[i].Z, d.vertices[i].Pos.Z, 1e-4f) << i;
        EXPECT_EQ(uv[i], d.vertices[i].TCoords);
        EXPECT_EQ(0xff102030u, d.vertices[i].Color.color);
    }

    // Up-facing quads lie across the camera's up vector, their first corner
    // on the right and towards the camera.
    Driver->Draws.clear();
    node->setBillboardType(EPBT_UP_FACING);
    Manager->drawAll();
    ASSERT_EQ(1u, Driver->Draws.size());
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(0.0f, Driver->Draws[0].vertices[i].Pos.Y, 1e-4f) << i;
    // Half an edge to the right, x = 2.5, and half an edge nearer to the camera, z = 50 - 2.5 =
    // 47.5.
    EXPECT_NEAR(0.0f, (Driver->Draws[0].vertices[0].Pos - core::vector3df(2.5f, 0, 47.5f)).getLength(), 1e-4f);
}

// The driver keeps triangles that turn clockwise on screen (the GL's front
// face is set so) and culls the rest under the default material: every
// particle quad must show its front to the camera, whichever way the camera
// looks and for both billboard types, or a particle system draws nothing.
TEST_F(ParticleSystemNodeTest, QuadsTurnTheirFrontToTheCamera)
{
    // A position off the origin on all three axes, so that a mix-up of axes or a missing offset
    // would show.
    CParticleSystemSceneNode* node = addStillNode(core::vector3df(3, 4, 5));
    node->doParticleSystem(1000);
    node->doParticleSystem(1100);
    ASSERT_EQ(1u, node->getNumberOfParticles());
    // Without culling the turning direction would not matter, and the checks below would prove
    // nothing about visibility.
    EXPECT_TRUE(node->getMaterial(0).getFlag(video::EMF_BACK_FACE_CULLING));

    struct View
    {
        core::vector3df position;
        core::vector3df up;
    };
    // Around the particle at (3, 4, 5), the up-facing ones from above.
    const View views[] = {{{3, 4, -50}, {0, 1, 0}},  {{60, 4, 5}, {0, 1, 0}},    {{3, 4, 80}, {0, 1, 0}},
                          {{-40, 30, -20}, {0, 1, 0}}, {{3, 4, -50}, {1, 1, 0}}, {{3, 60, 0}, {0, 1, 0}},
                          {{40, 50, 30}, {0, 1, 0}}};
    for (E_PARTICLE_BILLBOARD_TYPE type : {EPBT_CAMERA_FACING, EPBT_UP_FACING})
        for (const View& view : views)
        {
            if (type == EPBT_UP_FACING && view.position.Y <= 4)
                continue; // a flat quad at eye height shows no face
            SCOPED_TRACE(testing::Message() << "type " << type << " from " << view.position.X << ", "
                                            << view.position.Y << ", " << view.position.Z);
            node->setBillboardType(type);
            Camera->setPosition(view.position);
            Camera->setTarget(core::vector3df(3, 4, 5));
            Camera->setUpVector(view.up);
            // The camera was moved outside a scene update, so its absolute position has to be
            // refreshed before the frame is drawn.
            Camera->updateAbsolutePosition();
            Driver->Draws.clear();
            Manager->drawAll();
            ASSERT_EQ(1u, Driver->Draws.size());
            const auto& d = Driver->Draws[0];
            // Read after drawAll, so that the matrices belong to the frame just recorded and not
            // to the previous view.
            const SViewFrustum* frustum = Camera->getViewFrustum();
            const core::matrix4& V = frustum->Matrices[SViewFrustum::ETS_VIEW_SLOT];
            const core::matrix4& P = frustum->Matrices[SViewFrustum::ETS_PROJECTION_SLOT];
            // Screen position of a corner, y up, as the GL computes it.
            auto screen = [&](const core::vector3df& p) {
                // Points are row vectors here, with the translation in elements 12 to 14. No world
                // matrix is applied, as global particles are recorded in world space.
                const f32 e[3] = {p.X * V[0] + p.Y * V[4] + p.Z * V[8] + V[12],
                                  p.X * V[1] + p.Y * V[5] + p.Z * V[9] + V[13],
                                  p.X * V[2] + p.Y * V[6] + p.Z * V[10] + V[14]};
                const f32 x = e[0] * P[0] + e[1] * P[4] + e[2] * P[8] + P[12];
                const f32 y = e[0] * P[1] + e[1] * P[5] + e[2] * P[9] + P[13];
                const f32 w = e[0] * P[3] + e[1] * P[7] + e[2] * P[11] + P[15];
                // Dividing by w gives the perspective. The particle lies in front of the camera in
                // all views, so w does not change the turning direction.
                return core::vector2df(x / w, y / w);
            };
            for (u32 t = 0; t < 2; ++t)
            {
                const core::vector2df a = screen(d.vertices[d.indices[3 * t]].Pos);
                const core::vector2df b = screen(d.vertices[d.indices[3 * t + 1]].Pos);
                const core::vector2df c = screen(d.vertices[d.indices[3 * t + 2]].Pos);
                // Twice the signed area of the triangle, negative for a clockwise turn with y up.
                // For a = (-1, 1), b = (1, -1), c = (-1, -1) it is 2 * -2 - (-2 * 0) = -4.
                const f32 turn = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
                EXPECT_LT(turn, 0.0f) << "triangle " << t << " turns counter-clockwise";
            }
            // Up-facing quads start at a different corner, so top and bottom are compared for
            // camera-facing ones alone.
            if (type == EPBT_CAMERA_FACING)
            {
                // The texture's first row (v = 0) is the top edge.
                const core::vector2df top = screen(d.vertices[0].Pos);
                const core::vector2df bottom = screen(d.vertices[1].Pos);
                EXPECT_EQ(0.0f, d.vertices[0].TCoords.Y);
                EXPECT_GT(top.Y, bottom.Y);
            }
        }
}

// Size, spin and transparency must reach the drawn vertices while the stored particle keeps its
// colour. Local particles make the expected corners simple, because the node's position is then in
// the world matrix and not in the vertices.
TEST_F(ParticleSystemNodeTest, SizeSpinAndTransparencyShapeTheDrawnQuadOnly)
{
    CParticleSystemSceneNode* node = addStillNode(core::vector3df(0, 0, 50));
    node->setParticlesAreGlobal(false);
    IParticleAffector* size = node->createSizeAffector(2.0f, 0.0f, 0, 0);
    IParticleAffector* spin = node->createSpinAffector(1000, 0.0f);
    // The fade time is 1 ms and the particle lives 10000 ms, so at 1350 the affector has not faded
    // it yet. Its target colour is what the node's transparency blends towards.
    IParticleAffector* fade = node->createFadeOutParticleAffector(video::SColor(0x00000000u), 1);
    node->addAffector(size);
    node->addAffector(spin);
    node->addAffector(fade);
    size->drop();
    spin->drop();
    fade->drop();
    node->doParticleSystem(1000);
    node->doParticleSystem(1100);
    // The particle emitted at 1100 is now 250 ms old, a quarter of the 1000 ms turn. This step
    // emits another one, so the checks look at the first quad and the first particle.
    node->doParticleSystem(1350);
    node->setTransparency(0.5f);
    Manager->drawAll();
    // Drawn twice on purpose. If the blend were written back to the particle, the second draw
    // would start from the halved colour and come out darker still.
    Manager->drawAll();
    ASSERT_EQ(2u, Driver->Draws.size());
    const auto& d = Driver->Draws[1];
    EXPECT_EQ(core::vector3df(0, 0, 50), d.world.getTranslation()) << "local particles move with the node";
    // Edge 2, a quarter turn after 250 ms: the first corner, the top left
    // (-1, 1), turns about the view vector to (-1, -1).
    EXPECT_NEAR(-1.0f, d.vertices[0].Pos.X, 1e-4f);
    EXPECT_NEAR(-1.0f, d.vertices[0].Pos.Y, 1e-4f);
    EXPECT_NEAR(0.0f, d.vertices[0].Pos.Z, 1e-4f);
    // Half way to the fade target on every render, not compounding.
    EXPECT_EQ(0x7f081018u, d.vertices[0].Color.color);
    // The stored colour is still the emitter's: drawing halves 0xff, 0x10, 0x20 and 0x30 to 0x7f,
    // 0x08, 0x10 and 0x18 in the vertices alone.
    EXPECT_EQ(0xff102030u, node->getParticles()[0].color.color);
}

// Saves a node, loads it into a second one and saves that again; equal lists show that nothing was
// lost, including affector values. Then it loads a list whose emitter cannot be read and one with
// settings missing.
TEST_F(ParticleSystemNodeTest, AttributesRoundTripAndAffectorsSurviveAnUnreadableEmitter)
{
    IParticleSystemSceneNode* node = Manager->addParticleSystemSceneNode(false);
    IParticleEmitter* e = node->createBoxEmitter(core::aabbox3df(4, -2, -3, 6, 2, 3), core::vector3df(0, 0.5f, 0), 7,
                                                 9, video::SColor(0xff000000u), video::SColor(0xffffffffu), 100, 200,
                                                 5);
    node->setEmitter(e);
    e->drop();
    node->setBillboardType(EPBT_UP_FACING);
    node->setTransparency(0.25f);
    IParticleAffector* affectors[] = {node->createGravityAffector(core::vector3df(0, -2, 0), 300),
                                      node->createFadeOutParticleAffector(video::SColor(0x10203040u), 400),
                                      node->createSizeAffector(3.0f, 1.0f, 50, 60),
                                      node->createSpinAffector(700, 2.0f)};
    for (IParticleAffector* a : affectors)
    {
        node->addAffector(a);
        a->drop();
    }
    io::CAttributes* attrs = new io::CAttributes();
    node->serializeAttributes(attrs);

    auto* back = static_cast<CParticleSystemSceneNode*>(Manager->addParticleSystemSceneNode(false));
    back->deserializeAttributes(attrs);
    ASSERT_NE(nullptr, back->getEmitter());
    EXPECT_EQ(EPET_BOX, back->getEmitter()->getType());
    EXPECT_EQ(9u, back->getEmitter()->getMaxParticlesPerSecond());
    EXPECT_EQ(core::aabbox3df(4, -2, -3, 6, 2, 3), static_cast<IParticleBoxEmitter*>(back->getEmitter())->getBox());
    EXPECT_EQ(static_cast<s32>(EPBT_UP_FACING), attrs->getAttributeAsInt("BillboardType"));
    EXPECT_EQ(0.25f, attrs->getAttributeAsFloat("Transparency"));
    io::CAttributes* again = new io::CAttributes();
    back->serializeAttributes(again);
    EXPECT_EQ(attrs->getAttributeCount(), again->getAttributeCount());
    // Compared by index, so the order has to match too. It matters because names such as
    // "Affector" occur once per affector and a reader must know which settings follow which.
    for (u32 i = 0; i < attrs->getAttributeCount(); ++i)
    {
        EXPECT_STREQ(attrs->getAttributeName(i), again->getAttributeName(i));
        EXPECT_EQ(attrs->getAttributeAsString(i), again->getAttributeAsString(i)) << attrs->getAttributeName(i);
    }

    // A sphere emitter cannot be read back; the gravity affector still is.
    IParticleSystemSceneNode* sphere = Manager->addParticleSystemSceneNode(false);
    IParticleSphereEmitter* round = sphere->createSphereEmitter(core::vector3df(), 1.0f, core::vector3df(0, 1, 0), 1,
                                                                2, video::SColor(0xffffffffu),
                                                                video::SColor(0xffffffffu), 1, 2, 0);
    sphere->setEmitter(round);
    round->drop();
    IParticleAffector* g = sphere->createGravityAffector(core::vector3df(0, -5, 0), 250);
    sphere->addAffector(g);
    g->drop();
    io::CAttributes* sphereAttrs = new io::CAttributes();
    sphere->serializeAttributes(sphereAttrs);
    // Read into a node that already has a box emitter and four affectors, so the checks also show
    // that old content is replaced: gravity was (0, -2, 0) with 300 before.
    back->deserializeAttributes(sphereAttrs);
    EXPECT_EQ(nullptr, back->getEmitter());
    io::CAttributes* read = new io::CAttributes();
    back->serializeAttributes(read);
    EXPECT_EQ(static_cast<s32>(EPAT_GRAVITY), read->getAttributeAsEnumeration("Affector", ParticleAffectorTypeNames));
    EXPECT_EQ(core::vector3df(0, -5, 0), read->getAttributeAsVector3d("Gravity"));
    EXPECT_EQ(250.0f, read->getAttributeAsFloat("TimeForceLost"));

    // A box emitter missing its last setting keeps the affectors too; an
    // older file without billboard type and transparency leaves the node's.
    io::CAttributes* partial = new io::CAttributes();
    partial->addEnum("Emitter", "Box", ParticleEmitterTypeNames);
    partial->addVector3d("Box", core::vector3df(1, 1, 1));
    partial->addEnum("Affector", "Spin", ParticleAffectorTypeNames);
    partial->addFloat("SpinTime", 321.0f);
    partial->addFloat("Variation", 0.0f);
    IParticleSystemSceneNode* older = Manager->addParticleSystemSceneNode(false);
    older->deserializeAttributes(partial);
    ASSERT_NE(nullptr, older->getEmitter());
    io::CAttributes* spun = new io::CAttributes();
    older->serializeAttributes(spun);
    EXPECT_EQ(321.0f, spun->getAttributeAsFloat("SpinTime"));
    EXPECT_EQ(static_cast<s32>(EPBT_CAMERA_FACING), spun->getAttributeAsInt("BillboardType"));
    EXPECT_EQ(1.0f, spun->getAttributeAsFloat("Transparency"));
    // With "Box" as the sole placement setting, (1, 1, 1) is read as half the size around the
    // origin.
    EXPECT_EQ(core::aabbox3df(-1, -1, -1, 1, 1, 1), static_cast<IParticleBoxEmitter*>(older->getEmitter())->getBox());
    spun->drop();
    partial->drop();

    read->drop();
    sphereAttrs->drop();
    again->drop();
    attrs->drop();
}

// The copy takes over settings and position but no particles, and must have an emitter and
// affectors of its own. The shared-state check needs both nodes to be stepped at the same times.
TEST_F(ParticleSystemNodeTest, CloneHasItsOwnEmitterAndAffectorsWithTheSameValues)
{
    CParticleSystemSceneNode* node = addStillNode(core::vector3df(1, 2, 3));
    IParticleAffector* turn = node->createRotationAffector(core::vector3df(0, 90, 0), core::vector3df(0, 0, 0));
    node->addAffector(turn);
    turn->drop();
    node->doParticleSystem(1000);
    node->doParticleSystem(1100);

    auto* copy = static_cast<CParticleSystemSceneNode*>(node->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(0u, copy->getNumberOfParticles());
    EXPECT_EQ(core::vector3df(1, 2, 3), copy->getPosition());
    ASSERT_NE(nullptr, copy->getEmitter());
    EXPECT_NE(node->getEmitter(), copy->getEmitter());
    EXPECT_EQ(EPET_POINT, copy->getEmitter()->getType());
    EXPECT_EQ(100u, copy->getEmitter()->getMaxParticlesPerSecond());

    // Both nodes turn their particles in the same frame: with an affector
    // shared, the second node's call would see no time pass.
    copy->updateAbsolutePosition();
    copy->doParticleSystem(1200);
    node->doParticleSystem(1200);
    // One step was enough for the copy to emit, unlike on a new node, so it took over the source's
    // running clock.
    ASSERT_EQ(1u, copy->getNumberOfParticles());
    // The node goes first this time: had the two shared an affector, it would have used up the
    // 1000 ms before the copy's turn.
    node->doParticleSystem(2200);
    copy->doParticleSystem(2200);
    const core::vector3df b = copy->getParticles()[0].pos;
    // 90 degrees per second over 1000 ms take (x, z) = (1, 3) to (-3, 1).
    EXPECT_NEAR(-3.0f, b.X, 1e-4f) << "a quarter turn about the origin";
    EXPECT_NEAR(1.0f, b.Z, 1e-4f);
    // clone gives the caller a reference, which is released here.
    copy->drop();
}

} // namespace
