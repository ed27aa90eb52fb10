// The Quake 3 shader node with shaders written in code, on the fake driver
// and the test clock: texture loading per stage, animated maps, tcmods
// composing in script order, deformations, colour and texture-coordinate
// generation, culling, pass choice and depth writes.
#include "StockNodeScene.h"

#include "core/DuzAlloc.h"
#include "scene/CMeshBuffer.h"
#include "scene/CQuake3ShaderSceneNode.h"
#include "scene/IQ3Shader.h"
#include "support/FakeTexture.h"
#include "support/MemoryFileSystem.h"
#include "video/EMaterialFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace duz;
using namespace duz::scene;
// The variables of one shader group as name and value. A list of pairs and not a map, because a
// name such as tcmod may occur twice and the order counts.
typedef std::vector<std::pair<const char*, const char*>> Q3NodeGroup;
// The level vertex type with two sets of texture coordinates; the node accepts no buffer of plain
// S3DVertex.
typedef CMeshBuffer<video::S3DVertex2TCoords> Q3NodeBuffer;

class Q3NodeFileSystem : public testsupport::MemoryFileSystem
{
public:
    // The null test has to come first, since the lookup needs a string to compare with the stored
    // names.
    bool existFile(const c8* filename) const override { return filename && Files.count(filename) != 0; }
    bool existFile(const core::stringc& filename) const override { return existFile(filename.c_str()); }
};

// Fixture that builds shaders and level buffers in code and owns what the nodes merely point to.
// Tests either call evaluate to look at one stage at a chosen time, or materialsOfFrame to see
// what a whole frame sends to the driver.
class Quake3ShaderSceneNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Driver = new testsupport::FakeVideoDriver();
        FileSystem = new Q3NodeFileSystem();
        Manager = DUZ_NEW CSceneManager(Driver, FileSystem, nullptr);
        Camera = DUZ_NEW CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        Manager->addChild(Camera);
        Manager->setActiveCamera(Camera);
        Camera->drop();
        // Animating and rendering the camera once gives it valid view matrices. evaluate works
        // without drawing a frame, and sprites and environment mapping read the camera.
        Camera->OnAnimate(0);
        Camera->render(nullptr);
        Lightmap = DUZ_NEW testsupport::FakeTexture("lightmap", core::dimension2d<s32>(8, 8));
    }
    void TearDown() override
    {
        // The nodes go first, with the manager, because they were built from the shaders and lists
        // released below. The driver goes last, after its users.
        Manager->drop();
        for (quake3::SVarGroupList* list : Lists)
            list->drop();
        for (quake3::SShader* s : Shaders)
            delete s;
        Lightmap->drop();
        FileSystem->drop();
        Driver->drop();
    }

    // A texture file the file system has and the driver loads.
    void textureFile(const std::string& name)
    {
        // Both are needed: the file system must report the file and the driver must agree to load
        // it. The content is a dummy, as the fake driver goes by the name.
        FileSystem->put(name, "x");
        Driver->addLoadableName(name);
    }

    // Turns groups into a shader the fixture keeps until TearDown. The position of a group has a
    // meaning: tests leave group 0 empty, put settings for the whole shader such as cull and
    // surfaceparm into group 1, and start the drawn stages at group 2.
    const quake3::SShader* shader(const std::vector<Q3NodeGroup>& groups)
    {
        quake3::SVarGroupList* list = DUZ_NEW quake3::SVarGroupList();
        for (const Q3NodeGroup& g : groups)
        {
            quake3::SVarGroup group;
            for (const auto& v : g)
                group.set(v.first, v.second);
            list->VariableGroup.push_back(group);
        }
        quake3::SShader* s = new quake3::SShader();
        s->name = "test";
        s->VarGroup = list;
        // Kept for TearDown, as the node gets a bare pointer and a test may create several
        // shaders.
        Lists.push_back(list);
        Shaders.push_back(s);
        return s;
    }

    // A level buffer of the given corners (normals -z, first coordinates
    // from the corner index, lightmap coordinates a quarter of them).
    Q3NodeBuffer* levelBuffer(const std::vector<core::vector3df>& corners)
    {
        Q3NodeBuffer* b = DUZ_NEW Q3NodeBuffer();
        for (u32 i = 0; i < corners.size(); ++i)
        {
            // The two low bits of the index give the corner of the unit square: 0 is (0, 0), 1 is
            // (1, 0), 2 is (0, 1), 3 is (1, 1), and 4 starts again at (0, 0). Red is ten times the
            // index, so a colour tells which vertex it came from.
            const f32 u = static_cast<f32>(i & 1), v = static_cast<f32>((i >> 1) & 1);
            b->Vertices.push_back(video::S3DVertex2TCoords(corners[i], core::vector3df(0, 0, -1),
                                                           video::SColor(255, 10 * i, 20, 30),
                                                           core::vector2df(u, v),
                                                           core::vector2df(u * 0.25f, v * 0.25f)));
        }
        // Two triangles for four corners. With three corners the index 3 is dropped, which leaves
        // five indices: one whole triangle and a partial one that the node has to discard. A fifth
        // corner is in no triangle.
        for (u16 i : {0, 1, 2, 2, 1, 3})
            if (i < corners.size())
                b->Indices.push_back(i);
        // Texture slot 1 is where a "$lightmap" stage takes its texture from.
        b->Material.setTexture(1, Lightmap);
        b->recalculateBoundingBox();
        return b;
    }

    // Adds a node for the given shader over a square of edge 2 at z = 10, centred on (1, 1, 10).
    // The result is not checked for null, so this is for input the manager accepts.
    CQuake3ShaderSceneNode* node(const std::vector<Q3NodeGroup>& groups,
                                 std::vector<core::vector3df> corners = {{0, 0, 10}, {2, 0, 10}, {0, 2, 10},
                                                                         {2, 2, 10}})
    {
        Q3NodeBuffer* b = levelBuffer(corners);
        ISceneNode* n = Manager->addQuake3SceneNode(b, shader(groups));
        // The helper's own reference; from here on the tests use the node's draw buffer.
        b->drop();
        return static_cast<CQuake3ShaderSceneNode*>(n);
    }

    // Sets the node's time and then runs one stage, where stage is the group index. animate writes
    // vertices, colours and texture coordinates into the draw buffer and the texture matrix into
    // m, so a test may check either after this call.
    core::matrix4 evaluate(CQuake3ShaderSceneNode* n, u32 stage, u32 timeMs)
    {
        n->OnAnimate(timeMs);
        core::matrix4 m;
        n->animate(stage, m);
        return m;
    }

    std::vector<testsupport::FakeVideoDriver::DrawRecord> materialsOfFrame()
    {
        // Clears earlier records, then animates at time 0 and draws. The nodes set one material
        // per drawn stage, so the result lists the stages in drawing order, for all nodes in the
        // scene; loops over cases must remove their node first.
        Driver->clearDraws();
        Manager->update(0, false);
        Manager->drawAll();
        std::vector<testsupport::FakeVideoDriver::DrawRecord> out;
        for (const auto& r : Driver->draws())
            if (r.call == "setMaterial")
                out.push_back(r);
        return out;
    }

    testsupport::FakeVideoDriver* Driver = nullptr;
    Q3NodeFileSystem* FileSystem = nullptr;
    CSceneManager* Manager = nullptr;
    CCameraSceneNode* Camera = nullptr;
    testsupport::FakeTexture* Lightmap = nullptr;
    // The fixture owns the lists by reference count and the shaders by plain delete.
    std::vector<quake3::SVarGroupList*> Lists;
    std::vector<quake3::SShader*> Shaders;
};

// The refusals use a buffer and a shader that are accepted together further down, so that just the
// one bad argument can be the cause.
TEST_F(Quake3ShaderSceneNodeTest, AddRefusesWhatItCannotDraw)
{
    Q3NodeBuffer* good = levelBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const quake3::SShader* s = shader({{}, {}, {{"map", "$lightmap"}}});
    EXPECT_EQ(nullptr, Manager->addQuake3SceneNode(good, nullptr));
    EXPECT_EQ(nullptr, Manager->addQuake3SceneNode(nullptr, s));
    // Not empty, so it is refused for its vertex type and not for lack of vertices.
    CMeshBuffer<video::S3DVertex>* standard = DUZ_NEW CMeshBuffer<video::S3DVertex>();
    standard->Vertices.push_back(video::S3DVertex());
    EXPECT_EQ(nullptr, Manager->addQuake3SceneNode(standard, s));
    standard->drop();

    ISceneNode* n = Manager->addQuake3SceneNode(good, s, nullptr, 4);
    good->drop();
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(Manager->getRootSceneNode(), n->getParent());
    // Only the parent holds the node; the caller gets a pointer it must not drop.
    EXPECT_EQ(1, n->getReferenceCount());
    EXPECT_EQ(4, n->getID());
    EXPECT_EQ(ESNT_UNKNOWN, n->getType());
    EXPECT_EQ(EAC_BOX, n->getAutomaticCulling());
}

// The node moves to the centre of the buffer's box and stores the vertices relative to it: corner
// (0, 0, 10) minus (1, 1, 10) is (-1, -1, 0). Rotation and culling then work around the geometry.
TEST_F(Quake3ShaderSceneNodeTest, BufferIsCentredOnTheNode)
{
    CQuake3ShaderSceneNode* n = node({{}, {}, {{"map", "$lightmap"}}});
    EXPECT_EQ(core::vector3df(1, 1, 10), n->getPosition());
    const auto& vertices = n->getDrawBuffer()->Vertices;
    ASSERT_EQ(4u, vertices.size());
    EXPECT_EQ(core::vector3df(-1, -1, 0), vertices[0].Pos);
    EXPECT_EQ(core::vector3df(1, 1, 0), vertices[3].Pos);
    // White, although the level buffer gave this vertex a colour of its own; that one is used when
    // a stage asks for it.
    EXPECT_EQ(video::SColor(0xFFFFFFFF), vertices[1].Color);
    EXPECT_EQ(core::aabbox3df(-1, -1, 0, 1, 1, 0), n->getBoundingBox());
    // One per group, counting the two empty ones.
    EXPECT_EQ(3u, n->getMaterialCount());
    EXPECT_EQ(6u, n->getDrawBuffer()->Indices.size());

    // Triangles naming a vertex past the end, and a partial one, are left out.
    Q3NodeBuffer* bad = levelBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    bad->Indices.clear();
    // Read in threes: 0, 1, 9 names a vertex the buffer lacks, 2, 1, 0 is good, and the last 1 is
    // a partial triangle. Just the middle one stays.
    for (u16 i : {0, 1, 9, 2, 1, 0, 1})
        bad->Indices.push_back(i);
    CQuake3ShaderSceneNode* kept =
        static_cast<CQuake3ShaderSceneNode*>(Manager->addQuake3SceneNode(bad, shader({{}, {}, {{"map", "x"}}})));
    bad->drop();
    const auto& indices = kept->getDrawBuffer()->Indices;
    ASSERT_EQ(3u, indices.size());
    EXPECT_EQ(2u, indices[0]);
}

// Names are given without an extension and must be found as .jpg or .tga. The table has one entry
// per group, so an index below is the position of the group in the shader.
TEST_F(Quake3ShaderSceneNodeTest, StageTexturesFromMapAnimmapAndClampmap)
{
    textureFile("textures/a.jpg");
    textureFile("textures/b.tga");
    CQuake3ShaderSceneNode* n = node({{},
                                      {{"cull", "none"}},
                                      {{"map", "textures/a"}},
                                      {{"map", "$lightmap"}},
                                      {{"animmap", "2 textures/a textures/b textures/c"}},
                                      {{"animmap", "0 textures/a textures/b"}},
                                      {{"clampmap", "textures/b"}},
                                      {{"animmap", "5"}},
                                      {{"map", "textures/a"}, {"clampmap", "textures/b"}}});
    const auto& stages = n->getStageTextures();
    ASSERT_EQ(9u, stages.size());
    EXPECT_EQ(0u, stages[0].textures.size());
    EXPECT_EQ(0u, stages[1].textures.size());
    ASSERT_EQ(1u, stages[2].textures.size());
    ASSERT_NE(nullptr, stages[2].textures[0]);
    EXPECT_STREQ("textures/a.jpg", stages[2].textures[0]->getName().c_str());
    ASSERT_EQ(1u, stages[3].textures.size());
    EXPECT_EQ(Lightmap, stages[3].textures[0]);
    // The missing third file keeps its place, so the timing of the other frames does not shift.
    ASSERT_EQ(3u, stages[4].textures.size());
    EXPECT_EQ(2.0f, stages[4].framesPerSecond);
    EXPECT_EQ(nullptr, stages[4].textures[2]); // no file: a null frame
    // A rate of 0 is replaced by a tiny one, which in practice stands still on the first frame.
    EXPECT_FLOAT_EQ(0.0001f, stages[5].framesPerSecond);
    EXPECT_EQ(1u, stages[6].addressMode);
    // A rate without names gives no frames.
    EXPECT_EQ(0u, stages[7].textures.size());
    EXPECT_EQ(0u, stages[8].addressMode); // the map won; clampmap unread
}

TEST_F(Quake3ShaderSceneNodeTest, AnimatedMapFramesAndGetMaterial)
{
    textureFile("textures/a.jpg");
    textureFile("textures/b.jpg");
    textureFile("textures/c.jpg");
    CQuake3ShaderSceneNode* n =
        node({{}, {}, {{"animmap", "2 textures/a textures/b textures/c"}}, {{"animmap", "5"}}});
    const struct
    {
        u32 ms;
        u32 frame;
    } times[] = {{0, 0}, {1600, 0}, {2100, 1}, {2600, 2}};
    // Two frames per second over three frames: 1600 ms is 3.2 steps, and 3 modulo 3 is frame 0;
    // 2100 ms gives 4 and frame 1; 2600 ms gives 5 and frame 2.
    for (const auto& t : times)
    {
        evaluate(n, 2, t.ms);
        EXPECT_EQ(t.frame, n->getStageTextures()[2].frameIndex) << t.ms;
    }
    EXPECT_EQ(n->getStageTextures()[2].textures[2], n->getMaterial(2).getTexture(0));
    evaluate(n, 2, 1600);
    EXPECT_EQ(nullptr, n->getMaterial(2).getTexture(0));
    // No frames: not animated, nothing drawn.
    evaluate(n, 3, 12345);
    EXPECT_EQ(0u, n->getStageTextures()[3].frameIndex);
    // With four groups, index 4 is past the end and gets a different material object.
    EXPECT_NE(&n->getMaterial(0), &n->getMaterial(4));
}

// Compares the whole texture matrix. Elements 0, 1, 4 and 5 hold scale and rotation and 8 and 9
// the offset, so u becomes u * m[0] + v * m[4] + m[8].
TEST_F(Quake3ShaderSceneNodeTest, TcmodsComposeInScriptOrder)
{
    struct Case
    {
        const char* name;
        Q3NodeGroup stage;
        u32 ms;
        std::vector<std::pair<u32, f32>> elements; // the rest as the identity
    };
    // Rotation and stretch work about the texture's centre: a quarter turn maps u to 1 - v, and a
    // stretch value of 2 scales by 0.5 with offset 0.5 - 0.5 * 0.5 = 0.25. A stretch value of 0
    // has no inverse and gives the identity. Scroll then scale yields 2u + 0.5, scale then scroll
    // 2(u + 0.5) = 2u + 1, so the order shows in element 8.
    const Case cases[] = {
        {"scroll", {{"tcmod", "scroll 0.5 0"}}, 2000, {{8, 1.0f}}},
        {"scale by 1", {{"tcmod", "scale 1 1"}}, 1000, {}},
        {"scale", {{"tcmod", "scale 2 3"}}, 1000, {{0, 2}, {5, 3}}},
        {"rotate", {{"tcmod", "rotate 90"}}, 1000, {{0, 0}, {1, 1}, {4, -1}, {5, 0}, {8, 1}, {9, 0}}},
        {"stretch", {{"tcmod", "stretch sin 2 0 0 1"}}, 1000, {{0, 0.5f}, {5, 0.5f}, {8, 0.25f}, {9, 0.25f}}},
        {"stretch at 0", {{"tcmod", "stretch sin 0 1 0 1"}}, 0, {}},
        {"turb", {{"tcmod", "turb 0 0.25 0 1"}}, 700, {}},
        {"scroll then scale", {{"tcmod", "scroll 0.5 0"}, {"tcmod", "scale 2 2"}}, 1000,
         {{0, 2}, {5, 2}, {8, 0.5f}}},
        {"scale then scroll", {{"tcmod", "scale 2 2"}, {"tcmod", "scroll 0.5 0"}}, 1000,
         {{0, 2}, {5, 2}, {8, 1.0f}}},
        {"not a tcmod", {{"rgbgen", "scale 2 2"}}, 1000, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<Q3NodeGroup> groups = {{}, {}, c.stage};
        // The map goes in front, which leaves the tcmods in their listed order.
        groups[2].insert(groups[2].begin(), {"map", "$lightmap"});
        CQuake3ShaderSceneNode* n = node(groups);
        const core::matrix4 m = evaluate(n, 2, c.ms);
        core::matrix4 expected;
        for (const auto& e : c.elements)
            expected[e.first] = e.second;
        for (u32 i = 0; i < 16; ++i)
            EXPECT_NEAR(expected[i], m[i], 1e-5f) << c.name << " [" << i << "]";
        n->remove();
    }
}

// The normals point to -z, so a positive offset lowers z. Expected values are computed from the
// undeformed corners in node space, and each deformation has its own node, as animate changes the
// node's draw buffer.
TEST_F(Quake3ShaderSceneNodeTest, VertexDeformations)
{
    // Wave: along the normal by 2 sin(2 pi frac(t + (x + y + z) / 100)).
    CQuake3ShaderSceneNode* wave = node({{}, {}, {{"map", "$lightmap"}, {"deformvertexes", "wave 100 sin 0 2 0 1"}}});
    evaluate(wave, 2, 100);
    const video::S3DVertex* v = wave->getDrawBuffer()->Vertices.const_pointer();
    const core::vector3df corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    for (u32 i = 0; i < 4; ++i)
    {
        const f32 s = corners[i].X + corners[i].Y + corners[i].Z;
        // At 100 ms with speed 1 the phase is 0.1. Corner 3 has the sum 2, so x = 0.12, and 2 *
        // sin(2 pi * 0.12) is about 1.37, which puts it at z = -1.37.
        const f32 x = 0.1f + s / 100.0f;
        const f32 offset = 2.0f * std::sin(6.2831853f * (x - std::floor(x)));
        EXPECT_NEAR(corners[i].Z - offset, v[i].Pos.Z, 1e-4f) << i;
        EXPECT_EQ(corners[i].X, v[i].Pos.X);
    }

    // Bulge: base + sin(2 pi frac((0.1 s t + u / w) s)) h along the normal.
    CQuake3ShaderSceneNode* bulge = node({{}, {}, {{"map", "$lightmap"}, {"deformvertexes", "bulge 2 3 1"}}});
    evaluate(bulge, 2, 500);
    v = bulge->getDrawBuffer()->Vertices.const_pointer();
    for (u32 i = 0; i < 4; ++i)
    {
        // The first texture coordinate of the level buffer and not the quartered lightmap one,
        // although the map is "$lightmap".
        const f32 u = static_cast<f32>(i & 1);
        const f32 x = 0.05f + u / 2.0f;
        // For u = 0 the phase is 0.05 and the value about 2.93; for u = 1 it is 0.55 and the value
        // about 1.07.
        const f32 value = 2.0f + std::sin(6.2831853f * (x - std::floor(x))) * 3.0f;
        EXPECT_NEAR(corners[i].Z - value, v[i].Pos.Z, 1e-4f) << i;
    }

    // Numbers that would divide by zero leave the geometry alone.
    for (const char* text : {"wave 0 sin 0 2 0 1", "bulge 0 3 1"})
    {
        // The divisors are the wave's 100 and the bulge's width 2 from above, here set to 0.
        CQuake3ShaderSceneNode* n = node({{}, {}, {{"map", "$lightmap"}, {"deformvertexes", text}}});
        evaluate(n, 2, 300);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(corners[i], n->getDrawBuffer()->Vertices[i].Pos) << text;
    }

    // Sprite: each four corners rebuilt facing the camera (at the origin
    // looking along +z: right +x, up +y), sized by the box's y and z.
    CQuake3ShaderSceneNode* sprite =
        node({{}, {}, {{"map", "$lightmap"}, {"deformvertexes", "autosprite"}}},
             {{0, 0, 10}, {0, 2, 10}, {0, 0, 12}, {0, 2, 12}, {5, 5, 5}});
    evaluate(sprite, 2, 0);
    v = sprite->getDrawBuffer()->Vertices.const_pointer();
    // The node sits at the box centre (2.5, 2.5, 8.5); the quad's own centre
    // is (0, 1, 11), that is (-2.5, -1.5, 2.5) in node space.
    const core::vector3df c(-2.5f, -1.5f, 2.5f);
    // Half the edge of 2 to either side of the quad's centre. The source corners lie in the plane
    // x = 0, edge-on to the camera; the rebuilt ones lie in the plane facing it.
    EXPECT_EQ(c + core::vector3df(1, 1, 0), v[0].Pos);
    EXPECT_EQ(c + core::vector3df(-1, -1, 0), v[1].Pos);
    EXPECT_EQ(c + core::vector3df(1, -1, 0), v[2].Pos);
    EXPECT_EQ(c + core::vector3df(-1, 1, 0), v[3].Pos);
    EXPECT_EQ(core::vector3df(0, 0, -1), v[0].Normal);
    EXPECT_EQ(core::vector3df(2.5f, 2.5f, -3.5f), v[4].Pos); // the fifth stays

    // An unknown deformation changes nothing.
    CQuake3ShaderSceneNode* other = node({{}, {}, {{"map", "$lightmap"}, {"deformvertexes", "autosprite2"}}});
    evaluate(other, 2, 0);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], other->getDrawBuffer()->Vertices[i].Pos);
}

TEST_F(Quake3ShaderSceneNodeTest, ColoursAndTextureCoordinates)
{
    struct Case
    {
        const char* text;
        u32 ms;
        video::SColor expected;
    };
    // The wave is 0.5 + 0.5 * sin(2 pi t): at 250 ms it is 1 and at 750 ms it is 0. The value goes
    // into alpha as well as into the three colours.
    const Case cases[] = {
        {"wave sin 0.5 0.5 0 1", 250, video::SColor(255, 255, 255, 255)},
        {"wave sin 0.5 0.5 0 1", 750, video::SColor(0, 0, 0, 0)},
        {"identity", 0, video::SColor(0xFFFFFFFF)},
    };
    for (const Case& c : cases)
    {
        CQuake3ShaderSceneNode* n = node({{}, {}, {{"map", "$lightmap"}, {"rgbgen", c.text}}});
        evaluate(n, 2, c.ms);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected, n->getDrawBuffer()->Vertices[i].Color) << c.text << " at " << c.ms;
        n->remove();
    }
    CQuake3ShaderSceneNode* vertex = node({{}, {}, {{"map", "textures/x"}, {"rgbgen", "vertex"}, {"tcgen", "lightmap"}}});
    evaluate(vertex, 2, 0);
    // The level colour of corner 3, with red 10 * 3.
    EXPECT_EQ(video::SColor(255, 30, 20, 30), vertex->getDrawBuffer()->Vertices[3].Color);
    // tcgen overrides the choice by map: this is a plain map, yet the lightmap coordinates are
    // used.
    EXPECT_EQ(core::vector2df(0.25f, 0.25f), vertex->getDrawBuffer()->Vertices[3].TCoords);

    // "$lightmap" as the map reads the lightmap coordinates; a plain map the
    // first ones.
    CQuake3ShaderSceneNode* lightmap = node({{}, {}, {{"map", "$lightmap"}}});
    evaluate(lightmap, 2, 0);
    EXPECT_EQ(core::vector2df(0.25f, 0), lightmap->getDrawBuffer()->Vertices[1].TCoords);
    CQuake3ShaderSceneNode* plain = node({{}, {}, {{"map", "textures/x"}}});
    evaluate(plain, 2, 0);
    EXPECT_EQ(core::vector2df(1, 0), plain->getDrawBuffer()->Vertices[1].TCoords);

    // Environment mapping with identity view matrices (the camera at the
    // origin looking along +z); the geometry's box is centred on the origin.
    CQuake3ShaderSceneNode* env = node({{}, {}, {{"map", "$lightmap"}, {"tcgen", "environment"}}},
                                       {{0, 0, 5}, {3, 0, 0}, {-3, 0, -5}});
    // Stops here if the centre moved, since the values below hold for positions measured from the
    // origin.
    ASSERT_EQ(core::vector3df(0, 0, 0), env->getPosition());
    evaluate(env, 2, 0);
    EXPECT_NEAR(0.5f, env->getDrawBuffer()->Vertices[0].TCoords.X, 1e-6f);
    EXPECT_NEAR(0.5f, env->getDrawBuffer()->Vertices[0].TCoords.Y, 1e-6f);
    // The direction to the vertex is brought to length 1 and mapped from -1..1 to 0..1: (3, 0, 0)
    // becomes (1, 0, 0) and gives 0.5 + 0.5 * 1 = 1. The vertex straight ahead has no sideways
    // part and gives 0.5.
    EXPECT_NEAR(1.0f, env->getDrawBuffer()->Vertices[1].TCoords.X, 1e-6f);
    EXPECT_NEAR(0.5f, env->getDrawBuffer()->Vertices[1].TCoords.Y, 1e-6f);
}

// A shader is transparent through surfaceparm trans or a blended first stage. The first stage of
// an opaque shader writes depth, later stages just with depthwrite, and a transparent shader
// writes none without it.
TEST_F(Quake3ShaderSceneNodeTest, CullingPassAndDepthWrites)
{
    struct Case
    {
        const char* name;
        std::vector<Q3NodeGroup> groups;
        bool transparent;
        bool culling;
        std::vector<bool> depthWrites; // per drawn stage
    };
    // In the last case a lone group is drawn as the stage itself. Its cull setting has no effect,
    // as cull is read from group 1.
    const Case cases[] = {
        {"opaque", {{}, {}, {{"map", "$lightmap"}}, {{"map", "$lightmap"}, {"blendfunc", "filter"}}}, false, true,
         {true, false}},
        {"depthwrite", {{}, {{"cull", "back"}}, {{"map", "$lightmap"}}, {{"map", "$lightmap"}, {"depthwrite", ""}}},
         false, true, {true, true}},
        {"cull none", {{}, {{"cull", "none"}}, {{"map", "$lightmap"}}}, false, false, {true}},
        {"trans", {{}, {{"surfaceparm", "trans"}}, {{"map", "$lightmap"}}, {{"map", "$lightmap"}, {"depthwrite", ""}}},
         true, true, {false, true}},
        {"blended first stage", {{}, {}, {{"map", "$lightmap"}, {"blendfunc", "blend"}}}, true, true, {false}},
        {"one group", {{{"map", "$lightmap"}, {"cull", "none"}}}, false, true, {true}},
    };
    for (const Case& c : cases)
    {
        CQuake3ShaderSceneNode* n = node(c.groups);
        EXPECT_EQ(c.transparent, n->isTransparent()) << c.name;
        const auto materials = materialsOfFrame();
        // An assertion, because the loop below uses the index on both lists.
        ASSERT_EQ(c.depthWrites.size(), materials.size()) << c.name;
        for (size_t i = 0; i < materials.size(); ++i)
        {
            const video::SMaterial& m = materials[i].material;
            EXPECT_EQ(c.depthWrites[i], m.getFlag(video::EMF_ZWRITE_ENABLE)) << c.name << " " << i;
            EXPECT_EQ(c.culling, m.getFlag(video::EMF_BACK_FACE_CULLING)) << c.name;
            EXPECT_FALSE(m.getFlag(video::EMF_LIGHTING));
            EXPECT_EQ(Lightmap, m.getTexture(0));
        }
        // Otherwise the next frame would list this node's stages too.
        n->remove();
    }
}

TEST_F(Quake3ShaderSceneNodeTest, BlendAndDepthFunctionPerStage)
{
    // The returned node is not needed; the manager draws it in materialsOfFrame.
    node({{},
                                      {},
                                      {{"map", "$lightmap"}, {"depthfunc", "equal"}},
                                      {{"map", "$lightmap"}, {"blendfunc", "gl_one gl_one"}},
                                      {{"map", "$lightmap"}, {"blendfunc", "gl_one"}}});
    const auto materials = materialsOfFrame();
    ASSERT_EQ(3u, materials.size());
    EXPECT_EQ(2u, materials[0].material.getZBufferFunc());
    EXPECT_EQ(3u, materials[1].material.getZBufferFunc());
    quake3::SBlendFunc add(4);
    // The expected values come from the engine's own parser, so this checks that its result
    // reaches the material, not which numbers it chooses.
    quake3::getBlendFunc("gl_one gl_one", add);
    EXPECT_EQ(static_cast<u32>(add.materialType), materials[1].material.getMaterialType());
    EXPECT_EQ(add.materialParam, materials[1].material.getParam(0));
    // One factor word: the blend stays solid.
    EXPECT_EQ(static_cast<u32>(video::EMT_SOLID), materials[2].material.getMaterialType());
    // A stage without tcmod leaves the texture matrix as the identity.
    EXPECT_TRUE(materials[2].material.getTextureMatrix(0).isIdentity());
}

} // namespace
