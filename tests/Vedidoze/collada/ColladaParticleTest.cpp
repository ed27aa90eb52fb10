// Particle nodes and force nodes built from resource images: emitter
// records become system parameters, bound materials are shared through the
// root, force nodes bind through the nodes an instance names, and the node
// steps and draws with the scene.
#include "ColladaBuildFixture.h"

#include "collada/CForceSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/CParticleSystemSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/IRootSceneNode.h"
#include "io/CAttributes.h"
#include "ps/CPSQuadMeshBuffer.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "support/ColladaTestRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolDocument;
using testsupport::BcolEmitterDesc;
using testsupport::BcolForceDesc;
using testsupport::BcolNodeDesc;

namespace
{

// The shared starting record, a box emitter that the tests then adjust. Its numbers make particle
// counts predictable: 100 births a second give 20 particles after 200 ms and 30 after 300 ms,
// until the maximum of 50 stops them. A life of 10 outlasts the tests that count particles, so no
// deaths disturb the sums.
BcolEmitterDesc particleEmitter(const char* id)
{
    BcolEmitterDesc e;
    e.id = id;
    e.emitterType = 0;
    // For the box these are length (z), width (x) and height (y), in that order.
    e.shapeParams = {4, 2, 3};
    e.maxParticles = 50;
    e.birthRate = 100;
    e.life = 10;
    return e;
}

// Effect "fx" and materials over it: 0 "alpha" (alpha channel), 1 "add"
// (additive).
void addParticleMaterials(BcolDocument& doc)
{
    testsupport::BcolEffectDesc fx;
    fx.id = "fx";
    fx.diffuse.color = 0xFF3264C8;
    doc.effects.push_back(fx);
    testsupport::BcolMaterialDesc alpha;
    alpha.id = "alpha";
    alpha.effectUrl = "#fx";
    alpha.transparent = 1;
    // A copy, so both materials use the same effect and an animation of "fx" concerns both.
    testsupport::BcolMaterialDesc add = alpha;
    add.id = "add";
    add.transparent = 0;
    add.additive = 1;
    // The order matters: instances bind materials by index, 0 for "alpha" and 1 for "add".
    doc.materials = {alpha, add};
}

// Reads the current value of a system parameter by name. The system hands out an untyped address,
// so T has to be the type stored there; nothing checks it. An unknown name fails the test and
// yields a default value instead of dereferencing null.
template <class T>
T particleParam(CParticleSystemSceneNode* node, const char* name)
{
    void* p = node->getParticleSystem()->getParameter(name);
    EXPECT_NE(nullptr, p) << name;
    return p ? *static_cast<T*>(p) : T();
}

// Notes the pass each draw happens in.
class ParticleJournalNode : public CParticleSystemSceneNode
{
public:
    using CParticleSystemSceneNode::CParticleSystemSceneNode;
    // Asks the scene manager for the pass before handing on to the real render, so an entry is
    // written even when that draws nothing.
    void render(void* data) override
    {
        Passes.push_back(SceneManager->getSceneNodeRenderPass());
        CParticleSystemSceneNode::render(data);
    }
    // One entry for each call of render(); empty means the node was never drawn.
    std::vector<scene::E_SCENE_NODE_RENDER_PASS> Passes;
};

// Offers two ways to get particle nodes: emitterNode() builds one emitter under a bare test root,
// buildScene() constructs the whole scene of a document. Nodes come back as plain pointers owned
// by Root or Scene, and TearDown drops both.
class ColladaParticleFixture : public colladatest::ColladaBuildFixture
{
protected:
    void SetUp() override
    {
        ColladaBuildFixture::SetUp();
        Smgr = Device->getSceneManager();
    }
    // Nodes go before the base fixture takes down what they were built from. Both pointers may be
    // null, since a test uses one, the other or neither.
    void TearDown() override
    {
        if (Scene)
            Scene->drop();
        if (Root)
            Root->drop();
        ColladaBuildFixture::TearDown();
    }
    //! The emitter i of the loaded file, built under a test root.
    CParticleSystemSceneNode* emitterNode(s32 i = 0)
    {
        // Made on first use and then shared, so several emitters of one file end up under the same
        // root. A test that loads another file has to drop Root and set it to null first.
        if (!Root)
            Root = new testsupport::ColladaTestRoot(Db);
        scene::ISceneNode* node = Db.constructEmitter(Db.getEmitter(i), nullptr, Root);
        auto* particles = dynamic_cast<CParticleSystemSceneNode*>(node);
        EXPECT_NE(nullptr, particles);
        // The root's list keeps it alive.
        if (node)
            node->drop();
        // The caller gets no reference of its own; the pointer lasts as long as Root.
        return particles;
    }
    IRootSceneNode* buildScene(const BcolDocument& doc)
    {
        // The previous scene holds its file: it goes before the new one loads.
        if (Scene)
            Scene->drop();
        // Cleared before the load, so a load that ends the test early doesn't leave TearDown a
        // dropped scene to drop again.
        Scene = nullptr;
        load(doc);
        Scene = Db.constructScene();
        return dynamic_cast<IRootSceneNode*>(Scene);
    }
    // Walks to entry i of the root's particle systems, which stand in the order of their nodes in
    // the document. There is no range check, so i must be below the size of the list.
    static CParticleSystemSceneNode* particles(IRootSceneNode* root, u32 i)
    {
        auto it = root->ParticleSystems.begin();
        for (u32 k = 0; k < i; ++k)
            ++it;
        return dynamic_cast<CParticleSystemSceneNode*>(*it);
    }

    // Owned by the device, so it is never dropped here.
    scene::ISceneManager* Smgr = nullptr;
    // Owned by the fixture through the reference from new.
    testsupport::ColladaTestRoot* Root = nullptr;
    // Owned by the fixture; a test that drops it itself has to set it to null.
    scene::ISceneNode* Scene = nullptr;
};

// A scene: "fxnode" carries the emitter (bound to material 0, forces named
// by forceUrls); "forces" carries a gravity and a deflector.
BcolDocument particleScene(const std::vector<std::string>& forceUrls, s32 material = 0)
{
    BcolDocument doc;
    addParticleMaterials(doc);
    doc.emitters.push_back(particleEmitter("smoke"));
    // Strength 10, no decay, not spherical: 100 ms of it adds a speed of 1 along the node's z
    // axis.
    doc.forces.push_back(BcolForceDesc::gravity("grav", 10, 0, 0));
    // A bounce of 1 sends a particle back at full speed, the four zeros switch off the other
    // effects, and the plate measures 4 by 4.
    doc.forces.push_back(BcolForceDesc::deflector("defl", 1, 0, 0, 0, 0, 4, 4));
    BcolNodeDesc fx;
    fx.id = "fxnode";
    // Instance type 9 is an emitter. The material is found by its index, so the URL "#m" may name
    // nothing; 3 is the rendering layer, and the last entry lists the nodes whose forces act on
    // the system.
    fx.instances.push_back({9, "#smoke", "", {{"", "#m", material}}, 3, forceUrls});
    BcolNodeDesc forces;
    forces.id = "forces";
    // Type 10 is a force. The deflector comes before gravity on purpose: a test below relies on
    // gravity acting first despite this order.
    forces.instances.push_back({10, "#defl", "", {}, 0, {}});
    forces.instances.push_back({10, "#grav", "", {}, 0, {}});
    doc.visualScenes.push_back({"vs", "VS", {fx, forces}});
    doc.scene.push_back({6, "#vs"});
    return doc;
}

} // namespace

TEST_F(ColladaParticleFixture, anEmitterRecordBecomesTheSystemsParameters)
{
    BcolDocument doc;
    BcolEmitterDesc e = particleEmitter("smoke");
    e.lifeVariation = 0.5f;
    // Without speed the particles stay where they are born, so their positions measure the
    // emission box.
    e.speed = 0;
    e.directionType = 1;
    // With direction type 1 the first three values are the direction and the fourth is its
    // variation.
    e.directionParams = {0, 1, 0, 0.25f};
    e.animKeyMappingType = 1;
    e.animLength = 2;
    e.animScaleMultiplierVariation = 0.125f;
    doc.emitters.push_back(e);
    load(doc);
    CParticleSystemSceneNode* node = emitterNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(0, particleParam<s32>(node, "EmitterType"));
    EXPECT_EQ(4.f, particleParam<f32>(node, "RadiusLength"));
    EXPECT_EQ(2.f, particleParam<f32>(node, "Width"));
    EXPECT_EQ(3.f, particleParam<f32>(node, "Height"));
    EXPECT_EQ(50, particleParam<s32>(node, "MaxParticles"));
    EXPECT_EQ(100.f, particleParam<f32>(node, "BirthRate"));
    EXPECT_EQ(0.5f, particleParam<f32>(node, "LifeVariation"));
    EXPECT_EQ(core::vector3df(0, 1, 0), particleParam<core::vector3df>(node, "Direction"));
    EXPECT_EQ(0.25f, particleParam<f32>(node, "DirectionVariation"));
    EXPECT_EQ(1, particleParam<s32>(node, "AnimKeyMappingType"));
    EXPECT_EQ(2.f, particleParam<f32>(node, "AnimLength"));
    EXPECT_EQ(0.125f, particleParam<f32>(node, "AnimScaleMultiplierVariation"));

    EXPECT_EQ(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'p'), static_cast<u32>(node->getType()));
    EXPECT_STREQ("smoke", node->getUID());
    EXPECT_EQ(nullptr, node->clone());
    EXPECT_EQ(0u, node->getMaterialCount());
    // Building the node entered it in the root's list, which is also what keeps it alive here.
    EXPECT_EQ(1u, Root->ParticleSystems.size());

    // The box: 2 wide (x), 3 high (y), 4 long (z) around the node, wherever
    // the node's fixed box says it is.
    node->setPosition(core::vector3df(10, 20, 30));
    // Particles are born in world coordinates, so the node's absolute transform must be current
    // before the first step.
    node->updateAbsolutePosition();
    node->OnAnimate(0);
    // The first call only starts the clock; this one covers 1000 ms. The rate alone would give 100
    // particles, but the maximum stops at 50.
    node->OnAnimate(1000);
    ASSERT_EQ(50, node->getParticleCount());
    // Started from the first particle, so the box encloses nothing but real positions.
    core::aabbox3d<f32> spread(node->getParticleSystem()->Particles[0].Pos);
    for (const ps::SParticle& p : node->getParticleSystem()->Particles)
        spread.addInternalPoint(p.Pos);
    // The node stands at (10,20,30), so half the width gives 9 to 11 in x, half the height 18.5 to
    // 21.5 in y and half the length 28 to 32 in z.
    EXPECT_LE(9.f, spread.MinEdge.X);
    EXPECT_GE(11.f, spread.MaxEdge.X);
    EXPECT_LE(18.5f, spread.MinEdge.Y);
    EXPECT_GE(21.5f, spread.MaxEdge.Y);
    EXPECT_LE(28.f, spread.MinEdge.Z);
    EXPECT_GE(32.f, spread.MaxEdge.Z);
    // The default length of 2 could never spread the particles by more than 2.
    EXPECT_LT(3.f, spread.MaxEdge.Z - spread.MinEdge.Z) << "the box's length, not the default";
    // The node's own box is fixed at one unit around its origin and doesn't grow with the
    // particles.
    EXPECT_EQ(core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1), node->getBoundingBox());
    EXPECT_EQ(1000u, node->getLastTimeMs());
}

TEST_F(ColladaParticleFixture, directionTypesAndShapes)
{
    // What has to be in the system's parameters for one pair of emitter type and direction type.
    struct Case
    {
        s32 emitterType;
        s32 directionType;
        core::vector3df direction;
        f32 variation;
        f32 radius, width, height;
    };
    // Defaults where nothing is written: direction 0, spread 0, shape 2.
    const Case cases[] = {
        {0, 0, {0, 0, 0}, 0, 4, 2, 3},
        {1, 1, {0.5f, 0.75f, 0}, 0.4f, 4, 2, 2},
        {2, 2, {0, 0, 0}, 0.75f, 4, 2, 2},
        {7, 9, {0, 0, 0}, 0, 2, 2, 2},
    };
    BcolDocument doc;
    for (const Case& c : cases)
    {
        BcolEmitterDesc e = particleEmitter("e");
        e.emitterType = c.emitterType;
        e.directionType = c.directionType;
        // The same four values for all cases, so differences come from the direction type alone.
        e.directionParams = {0.5f, 0.75f, 0, 0.4f};
        doc.emitters.push_back(e);
    }
    load(doc);
    // All four records share the id "e"; they are told apart by index.
    for (s32 i = 0; i < 4; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        CParticleSystemSceneNode* node = emitterNode(i);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.direction, particleParam<core::vector3df>(node, "Direction"));
        EXPECT_EQ(c.variation, particleParam<f32>(node, "DirectionVariation"));
        EXPECT_EQ(c.radius, particleParam<f32>(node, "RadiusLength"));
        EXPECT_EQ(c.width, particleParam<f32>(node, "Width"));
        // The cylinder's second value is its height.
        EXPECT_EQ(c.emitterType == 2 ? 2.f : c.height, particleParam<f32>(node, "Height"));
    }
}

TEST_F(ColladaParticleFixture, missingAndShortParameterArraysWriteOnlyWhatIsThere)
{
    BcolDocument doc;
    BcolEmitterDesc none = particleEmitter("none");
    // An emptied list rather than zeros: the defaults have to survive when the record has no shape
    // values. The direction type below likewise asks for values that aren't given.
    none.shapeParams.clear();
    none.directionType = 1;
    doc.emitters.push_back(none);
    load(doc);
    CParticleSystemSceneNode* node = emitterNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(2.f, particleParam<f32>(node, "RadiusLength"));
    EXPECT_EQ(2.f, particleParam<f32>(node, "Width"));
    EXPECT_EQ(core::vector3df(0, 0, 0), particleParam<core::vector3df>(node, "Direction"));
    // The nodes were built over the old database, so they go before it is replaced. Setting Root
    // to null makes emitterNode() create a new root over the new one.
    Root->drop();
    Root = nullptr;

    // The shape values are the image's last bytes; cut the last two off.
    BcolDocument shortDoc;
    shortDoc.emitters.push_back(particleEmitter("short"));
    std::vector<uint8_t> bytes = testsupport::BcolBuilder::write(shortDoc).bytes;
    // Eight bytes are two floats. Of the shape 4, 2, 3 only the 4 is left.
    bytes.resize(bytes.size() - 8);
    Db = CColladaDatabase();
    Db = CColladaDatabase(Dir.write("short.bcol", bytes).c_str(), nullptr);
    node = emitterNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(4.f, particleParam<f32>(node, "RadiusLength"));
    EXPECT_EQ(2.f, particleParam<f32>(node, "Width")) << "not in the image: left as it was";
    // The record had 3, which was cut off, so this is the default.
    EXPECT_EQ(2.f, particleParam<f32>(node, "Height"));
}

TEST_F(ColladaParticleFixture, boundMaterialsAndTheirAnimations)
{
    // Node 0 binds "alpha", node 1 "add"; the effect has a diffuse-alpha
    // and a texture-transform animation.
    BcolDocument doc = particleScene({}, 0);
    BcolNodeDesc second;
    second.id = "other";
    // Index 1 binds "add" while the first node binds "alpha", so one emitter record serves two
    // nodes with different materials.
    second.instances.push_back({9, "#smoke", "", {{"", "#add", 1}}, 0, {}});
    doc.visualScenes[0].nodes.push_back(second);
    testsupport::BcolAnimationDesc alpha;
    alpha.id = "fade";
    alpha.target = "fx";
    alpha.type = 25;
    alpha.subIndex = 255;
    alpha.times = {0, 1000};
    alpha.values = {1, 0};
    testsupport::BcolAnimationDesc scroll = alpha;
    scroll.id = "scroll";
    scroll.type = 257;
    doc.animations = {alpha, scroll};
    IRootSceneNode* root = buildScene(doc);
    ASSERT_NE(nullptr, root);
    // Two nodes over one emitter give two separate systems, listed in node order.
    ASSERT_EQ(2u, root->ParticleSystems.size());
    CParticleSystemSceneNode* alphaNode = particles(root, 0);
    CParticleSystemSceneNode* addNode = particles(root, 1);
    ASSERT_EQ(1u, alphaNode->getMaterialCount());
    EXPECT_EQ(3, alphaNode->getRenderingLayer());
    EXPECT_EQ(video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA, alphaNode->getMaterial(0).getMaterialType());
    EXPECT_FALSE(alphaNode->getMaterial(0).getFlag(video::EMF_LIGHTING));
    // Both kinds of particle material are unlit. The vertex-alpha one must also allow batching
    // although its diffuse colour varies.
    EXPECT_TRUE(alphaNode->getMaterial(0).isDiffuseBatchable());
    EXPECT_EQ(video::EMT_TRANSPARENT_ADD_COLOR, addNode->getMaterial(0).getMaterialType());
    EXPECT_FALSE(addNode->getMaterial(0).getFlag(video::EMF_LIGHTING));
    // One entry for each distinct material bound under this root.
    EXPECT_EQ(2u, root->Materials.size());

    // The parameter's value is itself a pointer to the animation, so the address from
    // getParameter() has to be dereferenced once to reach the track.
    auto* track = static_cast<SAnimation*>(
        *static_cast<SAnimation**>(alphaNode->getParticleSystem()->getParameter("DiffuseColorTrack")));
    ASSERT_NE(nullptr, track);
    EXPECT_STREQ("fade", track->getId()) << "alpha (25) without a whole-colour track (21)";
    auto* transform =
        *static_cast<SAnimation**>(alphaNode->getParticleSystem()->getParameter("TextureTransformTrack"));
    ASSERT_NE(nullptr, transform);
    EXPECT_STREQ("scroll", transform->getId());
    EXPECT_TRUE(alphaNode->hasTextureTransform());

    // A whole-colour track is preferred.
    testsupport::BcolAnimationDesc colour = alpha;
    colour.id = "tint";
    colour.type = 21;
    // Four values for each key: from all zeros at 0 ms to all ones at 1000 ms.
    colour.values = {0, 0, 0, 0, 1, 1, 1, 1};
    // The alpha track is listed first, so the preference can't come from the order in the
    // document.
    doc.animations = {alpha, colour};
    // Drops the first scene, after which alphaNode, addNode and the earlier tracks must not be
    // used. root and track are set again for the new one.
    root = buildScene(doc);
    track = *static_cast<SAnimation**>(particles(root, 0)->getParticleSystem()->getParameter("DiffuseColorTrack"));
    ASSERT_NE(nullptr, track);
    EXPECT_STREQ("tint", track->getId());
    // The second document has no texture-transform animation, so the slot is null and the node
    // reports no transform.
    EXPECT_EQ(nullptr,
              *static_cast<SAnimation**>(particles(root, 0)->getParticleSystem()->getParameter("TextureTransformTrack")));
    EXPECT_FALSE(particles(root, 0)->hasTextureTransform());
}

TEST_F(ColladaParticleFixture, drawsItsQuadsInTheTransparentPassInWorldCoordinates)
{
    BcolDocument doc;
    addParticleMaterials(doc);
    doc.emitters.push_back(particleEmitter("smoke"));
    load(doc);
    Root = new testsupport::ColladaTestRoot(Db);
    // Built by hand, since constructEmitter() would not create the journal class. The set-up steps
    // are therefore taken here: create the system, add the material reference, then prepare the
    // material from it.
    auto* node = new ParticleJournalNode(Db, Db.getEmitter(0), nullptr, Root);
    node->initParticleSystem();
    node->MaterialRefs.push_back(Db.getMaterial(1));
    node->prepareMaterial();
    node->setPosition(core::vector3df(0, 0, 20));
    Smgr->getRootSceneNode()->addChild(node);
    node->drop();
    // Has to come before the first step, so that the particles are born around z = 20 in the
    // world.
    Smgr->getRootSceneNode()->updateAbsolutePosition(true);
    node->OnAnimate(0);
    node->OnAnimate(200);
    const u32 n = static_cast<u32>(node->getParticleCount());
    ASSERT_EQ(20u, n);

    // Without a camera the quads face along the world axes.
    auto* view = static_cast<core::CMatrix4<f32>*>(node->getParticleSystem()->getParameter("ViewMatrix"));
    *view = core::CMatrix4<f32>(core::CMatrix4<f32>::EM4CONST_NOTHING);
    Smgr->drawAll();
    EXPECT_TRUE(view->isIdentity());
    // Exactly one entry: drawn once, and in no other pass.
    ASSERT_EQ(std::vector<scene::E_SCENE_NODE_RENDER_PASS>{scene::ESNRP_TRANSPARENT}, node->Passes);
    const testsupport::FakeVideoDriver::DrawRecord* draw = nullptr;
    // Leaves the last matching record. The pointer goes into the driver's list and must not be
    // used after clearDraws().
    for (const auto& d : Driver->draws())
        if (d.call == "drawVertexPrimitiveList")
            draw = &d;
    ASSERT_NE(nullptr, draw);
    // Each particle is a quad of two triangles over four vertices: 20 particles make 40 triangles
    // and 80 vertices.
    EXPECT_EQ(2 * n, draw->primitiveCount);
    EXPECT_EQ(4 * n, draw->vertexCount);
    EXPECT_EQ(static_cast<u32>(video::EVT_COMPONENT_ARRAYS), draw->vertexType);
    EXPECT_EQ(static_cast<u32>(scene::EPT_TRIANGLES), draw->primitiveType);
    EXPECT_EQ(static_cast<u32>(video::EIT_16BIT), draw->indexType);
    EXPECT_TRUE(draw->world.isIdentity()) << "the particles are already in world coordinates";
    EXPECT_EQ(video::EMT_TRANSPARENT_ADD_COLOR, draw->material.getMaterialType());

    // With a camera its view.
    scene::ICameraSceneNode* camera =
        Smgr->addCameraSceneNode(nullptr, core::vector3df(5, 3, 0), core::vector3df(0, 0, 20));
    Driver->clearDraws();
    Smgr->drawAll();
    // The address taken earlier is still good: the system keeps the matrix in place and refills it
    // for each draw.
    EXPECT_EQ(camera->getViewMatrix(), *view);
    EXPECT_FALSE(view->isIdentity());
}

TEST_F(ColladaParticleFixture, withoutMaterialNothingRegistersOrDraws)
{
    BcolDocument doc;
    doc.emitters.push_back(particleEmitter("smoke"));
    load(doc);
    Root = new testsupport::ColladaTestRoot(Db);
    auto* node = new ParticleJournalNode(Db, Db.getEmitter(0), nullptr, Root);
    node->initParticleSystem();
    // There are no material references, so this leaves the node without a material to draw with.
    node->prepareMaterial();
    Smgr->getRootSceneNode()->addChild(node);
    node->drop();
    node->OnAnimate(0);
    node->OnAnimate(500);
    // Stepping doesn't depend on a material; only registering and drawing do.
    EXPECT_LT(0, node->getParticleCount());
    Smgr->drawAll();
    // Checked before the direct call below, which adds an entry of its own.
    EXPECT_TRUE(node->Passes.empty());
    // Called past the scene manager: even then render() has to notice the missing material and
    // issue no draw.
    node->render(nullptr);
    for (const auto& d : Driver->draws())
        EXPECT_NE("drawVertexPrimitiveList", d.call);
}

TEST_F(ColladaParticleFixture, aClockGoingBackReplaysTheSameParticles)
{
    BcolDocument doc;
    BcolEmitterDesc e = particleEmitter("smoke");
    // Speed, speed variation and life variation bring random numbers into play, so equal particles
    // afterwards mean the random sequence was repeated too.
    e.speed = 3;
    e.speedVariation = 0.5f;
    e.lifeVariation = 2;
    doc.emitters.push_back(e);
    load(doc);
    CParticleSystemSceneNode* node = emitterNode();
    ASSERT_NE(nullptr, node);
    node->OnAnimate(0);
    node->OnAnimate(250);
    // A copy, because the system's own list changes with the next step.
    const std::vector<ps::SParticle> first = node->getParticleSystem()->Particles;
    node->OnAnimate(900);
    // Makes sure the system really moved on: 250 ms give 25 particles, while 900 ms reach the
    // maximum of 50.
    EXPECT_NE(first.size(), node->getParticleSystem()->Particles.size());
    // Earlier than the last time. The system has to arrive at the state it had at 250 ms, not
    // carry on from the one at 900 ms.
    node->OnAnimate(250);
    const std::vector<ps::SParticle>& again = node->getParticleSystem()->Particles;
    ASSERT_EQ(first.size(), again.size());
    ASSERT_FALSE(first.empty());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i].Pos, again[i].Pos);
        EXPECT_EQ(first[i].Vel, again[i].Vel);
        EXPECT_EQ(first[i].LifeSpan, again[i].LifeSpan);
    }
}

TEST_F(ColladaParticleFixture, attachBindsTheForceChildrenOfTheNamedNodes)
{
    struct Case
    {
        std::vector<std::string> urls;
        size_t forces;
    };
    // The "forces" node has two force children, and naming it twice binds them twice, giving 4. A
    // URL that finds no node, or a node without forces, adds nothing and doesn't stop the build.
    const Case cases[] = {
        {{"#forces"}, 2},
        {{"#FORCES"}, 2}, // node UIDs are found whatever their case
        {{"#nowhere", "#fxnode"}, 0},
        {{}, 0},
        {{"#forces", "#forces"}, 4},
    };
    for (const Case& c : cases)
    {
        IRootSceneNode* root = buildScene(particleScene(c.urls));
        ASSERT_NE(nullptr, root);
        // The force list belongs to the forces model, not to the system's general interface, hence
        // the cast.
        auto* forces = dynamic_cast<ps::PForcesModel<ps::SParticle>*>(particles(root, 0)->getParticleSystem());
        ASSERT_NE(nullptr, forces);
        EXPECT_EQ(c.forces, forces->Forces.size()) << (c.urls.empty() ? "" : c.urls[0]);
    }
}

TEST_F(ColladaParticleFixture, gravityActsBeforeTheDeflectorAndForceNodesMayGoFirst)
{
    // The emitter sits at the origin; a deflector under it faces up and
    // gravity pulls down (the force node's z axis turned to -y).
    BcolDocument doc = particleScene({"#forces"});
    // The high rate brings out a particle at once and the maximum of 1 keeps it the only one. With
    // an empty shape it is born exactly at the origin.
    doc.emitters[0].birthRate = 1000;
    doc.emitters[0].maxParticles = 1;
    doc.emitters[0].shapeParams = {0, 0, 0};
    doc.emitters[0].life = 100;
    IRootSceneNode* root = buildScene(doc);
    CParticleSystemSceneNode* node = particles(root, 0);
    core::array<scene::ISceneNode*> forceNodes;
    Scene->getSceneNodesFromType(scene::ESNT_COLLADA_FORCE, forceNodes);
    // They come back in instance order, deflector first, and the casts below rely on it.
    ASSERT_EQ(2u, forceNodes.size());
    auto* deflector = dynamic_cast<particle_system::CDeflectorForceSceneNode*>(forceNodes[0]);
    auto* gravity = dynamic_cast<particle_system::CGravityForceSceneNode*>(forceNodes[1]);
    ASSERT_NE(nullptr, deflector);
    ASSERT_NE(nullptr, gravity);
    // Deflector facing +y at y = -0.05; gravity's z axis pointing down.
    deflector->setRotation(core::quaternion(1.5707964f, 0, 0));
    deflector->setPosition(core::vector3df(0, -0.05f, 0));
    gravity->setRotation(core::quaternion(-1.5707964f, 0, 0));
    // The forces work from absolute transforms, so the new positions and rotations count only
    // after this.
    Scene->updateAbsolutePosition(true);
    node->OnAnimate(0);
    node->OnAnimate(100);
    ASSERT_EQ(1, node->getParticleCount());
    // Gravity first gave it (0, -1, 0) and the deflector sent it back up.
    const ps::SParticle& p = node->getParticleSystem()->Particles[0];
    // Gravity of strength 10 over 0.1 s gives -1 in y, and the bounce of 1 turns that into +1.
    EXPECT_NEAR(1.f, p.Vel.Y, 1e-4f);
    // The plane lies at -0.05, the particle is set 0.3 off it and then moves 1 * 0.1 with its new
    // speed, ending at 0.35.
    EXPECT_NEAR(-0.05f + 0.3f + 0.1f, p.Pos.Y, 1e-4f) << "put off the plane, then moved by the step";

    // The forces hold their nodes: dropping the scene's copy of them first
    // leaves the system stepping safely.
    for (u32 i = 0; i < forceNodes.size(); ++i)
        forceNodes[i]->grab();
    forceNodes[0]->getParent()->removeAll();
    // One reference is the test's, the other belongs to the force bound to the system.
    EXPECT_EQ(2, forceNodes[0]->getReferenceCount());
    // From here the system's forces alone keep the nodes alive, and the two steps below still read
    // their transforms.
    for (u32 i = 0; i < forceNodes.size(); ++i)
        forceNodes[i]->drop();
    node->OnAnimate(200);
    node->OnAnimate(300);
    EXPECT_EQ(1, node->getParticleCount());
}

TEST_F(ColladaParticleFixture, forceNodesCopyTheirRecordsAndExchangeAttributes)
{
    BcolDocument doc;
    doc.forces.push_back(BcolForceDesc::gravity("g", 9.5f, 0.25f, 1));
    // The record's order is strength, decay, kind, turbulence, frequency, scale, so the kind is
    // the third value although the parameters keep it last.
    doc.forces.push_back(BcolForceDesc::wind("w", 1, 2, 7, 3, 4, 5));
    doc.forces.push_back(BcolForceDesc::deflector("d", 1, 2, 3, 4, 5, 6, 7));
    // Type 1 is wind, here without any parameters; type 3 in the next record is no known kind and
    // yields no node.
    doc.forces.push_back({"nothing", 1, {}});
    doc.forces.push_back({"unknown", 3, {0, 0, 0}});
    load(doc);
    // Each call returns a new node with one reference for the test, which is why all seven are
    // dropped at the end.
    auto build = [this](s32 i) { return Db.constructForce(Db.getForce(i), nullptr); };
    scene::ISceneNode* g = build(0);
    scene::ISceneNode* w = build(1);
    scene::ISceneNode* d = build(2);
    scene::ISceneNode* empty = build(3);
    EXPECT_EQ(nullptr, build(4));
    ASSERT_TRUE(g && w && d && empty);
    EXPECT_EQ(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'f'), static_cast<u32>(g->getType()));
    EXPECT_STREQ("", g->getUID());
    EXPECT_EQ(-1, g->getID());
    EXPECT_EQ(core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1), d->getBoundingBox());

    const ps::SGravityParams& gp = static_cast<particle_system::CGravityForceSceneNode*>(g)->getParams();
    EXPECT_EQ(9.5f, gp.Strength);
    EXPECT_EQ(0.25f, gp.Decay);
    EXPECT_EQ(1, gp.Spherical);
    // The force refers to the node's own matrix instead of a copy, so moving the node moves the
    // force.
    EXPECT_EQ(&g->getAbsoluteTransformation(), gp.Transform);
    const ps::SWindParams& wp = static_cast<particle_system::CWindForceSceneNode*>(w)->getParams();
    EXPECT_EQ(1.f, wp.Strength);
    EXPECT_EQ(2.f, wp.Decay);
    EXPECT_EQ(7, wp.Spherical) << "word 2 is the kind, stored last";
    EXPECT_EQ(3.f, wp.Turbulence);
    EXPECT_EQ(4.f, wp.Frequency);
    EXPECT_EQ(5.f, wp.Scale);
    const ps::SDeflectorParams& dp = static_cast<particle_system::CDeflectorForceSceneNode*>(d)->getParams();
    EXPECT_EQ((std::vector<f32>{1, 2, 3, 4, 5, 6, 7}),
              (std::vector<f32>{dp.Bounce, dp.Variation, dp.Chaos, dp.Friction, dp.InheritVelocity, dp.Width, dp.Length}));
    const ps::SWindParams& none = static_cast<particle_system::CWindForceSceneNode*>(empty)->getParams();
    EXPECT_EQ(0.f, none.Strength) << "no parameter block: nothing read";
    EXPECT_EQ(0, none.Spherical);

    // Attributes: written, then read into another node of the kind.
    struct Exchange
    {
        scene::ISceneNode* from;
        scene::ISceneNode* to;
        std::vector<const char*> names;
    };
    scene::ISceneNode* g2 = build(0);
    // Built from the record without parameters, so all its values start at zero. Together with the
    // gravity reset and the cleared friction below, this means the values checked later can only
    // have come through the attributes.
    scene::ISceneNode* w2 = build(3);
    scene::ISceneNode* d2 = build(2);
    static_cast<particle_system::CGravityForceSceneNode*>(g2)->getParams() = ps::SGravityParams();
    static_cast<particle_system::CDeflectorForceSceneNode*>(d2)->getParams().Friction = 0;
    const Exchange exchanges[] = {
        {g, g2, {"decay", "strength", "type"}},
        {w, w2, {"strength", "decay", "turbulence", "frequency", "scale"}},
        {d, d2, {"bounce", "variation", "chaos", "friction", "inheritVelocity", "width", "length"}},
    };
    // Each pair gets a fresh attribute set, so no name can be left over from another kind of
    // force.
    for (const Exchange& x : exchanges)
    {
        io::CAttributes* attributes = DUZ_NEW io::CAttributes();
        x.from->serializeAttributes(attributes);
        for (const char* name : x.names)
            EXPECT_TRUE(attributes->existsAttribute(name)) << name;
        x.to->deserializeAttributes(attributes);
        attributes->drop();
    }
    const ps::SGravityParams& back = static_cast<particle_system::CGravityForceSceneNode*>(g2)->getParams();
    EXPECT_EQ(9.5f, back.Strength);
    EXPECT_EQ(0.25f, back.Decay);
    EXPECT_EQ(1, back.Spherical) << "the kind is read back";
    EXPECT_EQ(3.f, static_cast<particle_system::CWindForceSceneNode*>(w2)->getParams().Turbulence);
    EXPECT_EQ(5.f, static_cast<particle_system::CWindForceSceneNode*>(w2)->getParams().Scale);
    // Friction was set to 0 before the exchange, so the 4 came from the first deflector.
    EXPECT_EQ(4.f, static_cast<particle_system::CDeflectorForceSceneNode*>(d2)->getParams().Friction);
    for (scene::ISceneNode* n : {g, w, d, empty, g2, w2, d2})
        n->drop();
}

TEST_F(ColladaParticleFixture, anEffectFileReplaysExactly)
{
    // Emitter, gravity, material and a diffuse-alpha animation, N frames,
    // twice: the same positions and colours.
    BcolDocument doc = particleScene({"#forces"});
    doc.emitters[0].speed = 2;
    doc.emitters[0].speedVariation = 0.5f;
    doc.emitters[0].life = 1.5f;
    doc.emitters[0].lifeVariation = 0.5f;
    doc.emitters[0].animLength = 1;
    doc.emitters[0].directionType = 0;
    // Removes the deflector's record, which was added last. The scene's last instance, "#grav",
    // goes as well, and the remaining one is turned from the deflector to gravity, leaving a
    // single force.
    doc.forces.pop_back();
    doc.visualScenes[0].nodes[1].instances.pop_back();
    doc.visualScenes[0].nodes[1].instances[0].url = "#grav";
    testsupport::BcolAnimationDesc fade;
    fade.id = "fade";
    fade.target = "fx";
    fade.type = 25;
    fade.subIndex = 255;
    fade.times = {0, 500, 1000};
    fade.values = {1, 0.25f, 0};
    doc.animations = {fade};
    load(doc);
    std::vector<std::vector<ps::SParticle>> runs;
    // Both runs use the same database but a newly constructed scene, so nothing may be carried
    // over from the first run through the shared records.
    for (int run = 0; run < 2; ++run)
    {
        scene::ISceneNode* scene = Db.constructScene();
        ASSERT_NE(nullptr, scene);
        CParticleSystemSceneNode* node = particles(dynamic_cast<IRootSceneNode*>(scene), 0);
        // 51 calls, from 0 to 2000 ms. With a life of about 1.5 some particles die on the way, so
        // deaths are replayed as well as births.
        for (u32 t = 0; t <= 2000; t += 40)
            scene->OnAnimate(t);
        // Copied before the scene is dropped, since the list goes with it.
        runs.push_back(node->getParticleSystem()->Particles);
        scene->drop();
    }
    ASSERT_FALSE(runs[0].empty());
    ASSERT_EQ(runs[0].size(), runs[1].size());
    bool faded = false;
    for (size_t i = 0; i < runs[0].size(); ++i)
    {
        EXPECT_EQ(runs[0][i].Pos, runs[1][i].Pos);
        // Compared exactly, without a tolerance: a replay has to give the same bits.
        EXPECT_EQ(runs[0][i].Color.color, runs[1][i].Color.color);
        faded = faded || runs[0][i].Color.getAlpha() != 255;
    }
    EXPECT_TRUE(faded) << "the alpha track reached the particles";
}

TEST_F(ColladaParticleFixture, aForceNodeAboveItsParticleNodeDoesNotKeepTheSceneAlive)
{
    // With single-instance nodes built as their instance, the force node
    // itself carries the particle node that binds it.
    CColladaDatabase::OptimizeSceneNodes = true;
    BcolDocument doc = particleScene({});
    BcolNodeDesc particle;
    particle.id = "p";
    // Binds the forces found under "carrier", an ancestor of this very node. That closes the loop:
    // the force node owns the particle node as its child, and the particle node's system refers
    // back to the force node.
    particle.instances.push_back({9, "#smoke", "", {{"", "#alpha", 0}}, 0, {"#carrier"}});
    BcolNodeDesc force;
    force.id = "f";
    force.instances.push_back({10, "#grav", "", {}, 0, {}});
    // The child is copied into the list, so it has to be complete before this line.
    force.children.push_back(particle);
    BcolNodeDesc carrier;
    carrier.id = "carrier";
    carrier.children.push_back(force);
    doc.visualScenes[0].nodes = {carrier};
    IRootSceneNode* root = buildScene(doc);
    ASSERT_NE(nullptr, root);
    CParticleSystemSceneNode* node = particles(root, 0);
    ASSERT_NE(nullptr, node);
    // Confirms that the loop exists: the parent is the force node itself, not a plain node wrapped
    // around it.
    ASSERT_EQ(scene::ESNT_COLLADA_FORCE, node->getParent()->getType());
    EXPECT_EQ(1u, dynamic_cast<ps::PForcesModel<ps::SParticle>*>(node->getParticleSystem())->Forces.size());
    // Keeps the node past the end of the scene, so its count can be read afterwards.
    node->grab();
    Scene->drop();
    Scene = nullptr;
    // If the bound force held a counted reference to its ancestor, the two would keep each other
    // alive and the count would stay above 1.
    EXPECT_EQ(1, node->getReferenceCount()) << "only this test's";
    // Written as a number for the macro: 0 means the node still has its system after the scene is
    // gone.
    EXPECT_EQ(0, node->getParticleSystem() ? 0 : 1);
    node->drop();
}

TEST_F(ColladaParticleFixture, hostileNumbersStayWithinTheLiveParticleCap)
{
    BcolDocument doc;
    BcolEmitterDesc flood = particleEmitter("flood");
    flood.birthRate = 1e30f;
    // The largest 32-bit count. Multiplied by the size of a quad it would overflow, so the cap has
    // to be applied before any buffer size is worked out.
    flood.maxParticles = 0x7FFFFFFF;
    BcolEmitterDesc nan = particleEmitter("nan");
    // Comparisons with NaN are false, so a simple upper limit wouldn't catch this rate.
    nan.birthRate = std::numeric_limits<float>::quiet_NaN();
    doc.emitters = {flood, nan};
    load(doc);
    CParticleSystemSceneNode* many = emitterNode(0);
    ASSERT_NE(nullptr, many);
    // Four vertices of 36 bytes for each particle up to the cap.
    EXPECT_EQ(ps::PS_MAX_LIVE_PARTICLES * 4u * 36u, many->getParticleSystem()->getRenderBufferSizeNeeded())
        << "a quad buffer for the cap, not for the file's count";
    many->OnAnimate(0);
    many->OnAnimate(1000);
    EXPECT_EQ(ps::PS_MAX_LIVE_PARTICLES, many->getParticleCount());
    CParticleSystemSceneNode* none = emitterNode(1);
    ASSERT_NE(nullptr, none);
    none->OnAnimate(0);
    none->OnAnimate(1000);
    // A rate that isn't a number gives no births at all, not a full system.
    EXPECT_EQ(0, none->getParticleCount());
}

TEST_F(ColladaParticleFixture, cutShortForceParametersAndHiddenParticleNodes)
{
    // The deflector's seven words are the image's last bytes: keep three.
    BcolDocument doc;
    doc.forces.push_back(BcolForceDesc::deflector("cut", 1, 2, 3, 4, 5, 6, 7));
    std::vector<uint8_t> bytes = testsupport::BcolBuilder::write(doc).bytes;
    // Sixteen bytes are four of the seven words, which leaves bounce, variation and chaos.
    bytes.resize(bytes.size() - 16);
    Db = CColladaDatabase(Dir.write("cut.bcol", bytes).c_str(), nullptr);
    scene::ISceneNode* node = Db.constructForce(Db.getForce(0), nullptr);
    ASSERT_NE(nullptr, node);
    const ps::SDeflectorParams& p = static_cast<particle_system::CDeflectorForceSceneNode*>(node)->getParams();
    // The words that are gone read as zero, and the three that remain are still used.
    EXPECT_EQ((std::vector<f32>{1, 2, 3, 0, 0, 0, 0}),
              (std::vector<f32>{p.Bounce, p.Variation, p.Chaos, p.Friction, p.InheritVelocity, p.Width, p.Length}));
    node->drop();

    // A hidden particle node steps but is not drawn.
    BcolDocument scene;
    addParticleMaterials(scene);
    scene.emitters.push_back(particleEmitter("smoke"));
    load(scene);
    Root = new testsupport::ColladaTestRoot(Db);
    // Made by hand like the other journal nodes, with a valid material, so being hidden is the
    // only reason left for not drawing.
    auto* hidden = new ParticleJournalNode(Db, Db.getEmitter(0), nullptr, Root);
    hidden->initParticleSystem();
    hidden->MaterialRefs.push_back(Db.getMaterial(0));
    hidden->prepareMaterial();
    Smgr->getRootSceneNode()->addChild(hidden);
    hidden->drop();
    hidden->setVisible(false);
    hidden->OnAnimate(0);
    hidden->OnAnimate(300);
    // 300 ms at 100 a second: the clock runs on while the node is hidden, so it doesn't have to
    // catch up when shown again.
    EXPECT_EQ(30, hidden->getParticleCount());
    Smgr->drawAll();
    EXPECT_TRUE(hidden->Passes.empty());
}

TEST_F(ColladaParticleFixture, anAnimatedBirthRateChangesTheBirths)
{
    BcolDocument doc = particleScene({});
    testsupport::BcolAnimationDesc birth;
    birth.id = "birth";
    birth.target = "SMOKE"; // particle nodes are found whatever the case
    birth.type = SChannel::CT_PS_BIRTH_RATE;
    birth.times = {0, 1000};
    // The same value at both keys, so the rate is 40 at any time and the count below is easy to
    // predict.
    birth.values = {40, 40};
    testsupport::BcolAnimationDesc spin = birth;
    spin.id = "spin";
    // A channel whose parameter the system doesn't know. It keeps its place among the bindings but
    // has no target.
    spin.type = SChannel::CT_PS_SPIN_AXIS_VARIATION;
    spin.values = {1, 1};
    doc.animations = {birth, spin};
    const std::string path = put("births.bcol", doc);
    // Constructs straight from a path, with animations, instead of going through the fixture's
    // database. TearDown drops the result.
    Scene = CColladaDatabase::constructScene(path.c_str(), true, nullptr);
    ASSERT_NE(nullptr, Scene);
    // Both channels are handled by one animator on the scene node.
    ASSERT_EQ(1u, Scene->getAnimators().size());
    auto* animator = dynamic_cast<CSceneNodeAnimator*>(*Scene->getAnimators().begin());
    ASSERT_NE(nullptr, animator);
    CParticleSystemSceneNode* node = particles(dynamic_cast<IRootSceneNode*>(Scene), 0);
    // The channel writes directly into the system's parameter, so both addresses must be the same.
    EXPECT_EQ(node->getParticleSystem()->getParameter("BirthRate"), animator->getBinding(0).Target);
    EXPECT_EQ(nullptr, animator->getBinding(1).Target) << "a parameter the system does not have";
    Scene->OnAnimate(0);
    Scene->OnAnimate(500);
    EXPECT_EQ(40.f, particleParam<f32>(node, "BirthRate"));
    // 40 * 0.5 s = 20. The record's rate would have given 50.
    EXPECT_EQ(20, node->getParticleCount()) << "40 a second, not the record's 100";
}
