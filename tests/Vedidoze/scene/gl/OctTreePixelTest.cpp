// The oct-tree node on Mesa: a hilly, many-coloured grid drawn through the
// tree gives the very picture a mesh node of the same mesh gives, from
// several viewpoints, while sending fewer triangles once part of the grid
// lies out of view.
#include "support/GLTestSupport.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/SMesh.h"
#include "video/EMaterialFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace duz;
using namespace duz::scene;

const int kOctTreeSceneWidth = 160;
const int kOctTreeSceneHeight = 120;
const u32 kOctTreeGridCells = 40;

class OctTreePixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kOctTreeSceneWidth, kOctTreeSceneHeight); }

    // A 40 by 40 grid of cell size 5 over x and z, hills in y, every vertex
    // its own colour; unlit, so only geometry and colours decide.
    static SMesh* hillyGrid()
    {
        CMeshBuffer<video::S3DVertex>* b = new CMeshBuffer<video::S3DVertex>();
        const u32 n = kOctTreeGridCells;
        for (u32 z = 0; z <= n; ++z)
            for (u32 x = 0; x <= n; ++x)
            {
                const f32 height = 6.0f * std::sin(0.35f * static_cast<f32>(x)) * std::cos(0.27f * static_cast<f32>(z));
                const video::SColor colour(255, (x * 37) & 255, (z * 53) & 255, ((x + z) * 29) & 255);
                b->Vertices.push_back(video::S3DVertex(5.0f * static_cast<f32>(x) - 100.0f, height,
                                                       5.0f * static_cast<f32>(z) - 100.0f, 0, 1, 0, colour, 0, 0));
            }
        for (u32 z = 0; z < n; ++z)
            for (u32 x = 0; x < n; ++x)
            {
                const u16 a = static_cast<u16>(z * (n + 1) + x);
                const u16 idx[6] = {a, static_cast<u16>(a + n + 1), static_cast<u16>(a + 1),
                                    static_cast<u16>(a + 1), static_cast<u16>(a + n + 1),
                                    static_cast<u16>(a + n + 2)};
                for (u16 i : idx)
                    b->Indices.push_back(i);
            }
        b->Material.setFlag(video::EMF_LIGHTING, false);
        b->Material.setFlag(video::EMF_BACK_FACE_CULLING, false);
        b->recalculateBoundingBox();
        SMesh* mesh = new SMesh();
        mesh->addMeshBuffer(b);
        b->drop();
        mesh->recalculateBoundingBox();
        return mesh;
    }

    struct Picture
    {
        std::vector<u8> pixels;
        u32 primitives;
    };
    Picture shoot()
    {
        drawFrame(3);
        return Picture{pixels, driver->getPrimitiveCountDrawn(0)};
    }
};

TEST_F(OctTreePixelTest, SamePictureAsAMeshNodeWithFewerTrianglesOutOfView)
{
    SMesh* mesh = hillyGrid();
    ISceneNode* plain = manager->addMeshSceneNode(mesh);
    ISceneNode* tree = manager->addOctTreeSceneNode(mesh, nullptr, -1, 64);
    mesh->drop();
    // Placed away from the origin, turned and scaled, so the frustum really
    // has to be carried into the node's space.
    for (ISceneNode* node : {plain, tree})
    {
        node->setPosition(core::vector3df(10, -20, 40));
        node->setRotation(core::quaternion(core::vector3df(0, 0.4f, 0)));
        node->setScale(core::vector3df(1.5f, 1.0f, 1.5f));
    }
    const u32 total = kOctTreeGridCells * kOctTreeGridCells * 2;

    struct View
    {
        core::vector3df at, target;
        bool partlyOutOfView;
    };
    const View views[] = {
        {{0, 300, -50}, {10, -20, 40}, false},  // high above: all of it in view
        {{10, 20, 40}, {200, -20, 60}, true},   // inside, looking out over one side
        {{-150, 40, -150}, {0, -20, 0}, true},  // a corner, looking across
        {{60, 5, 60}, {60, -20, 200}, true},    // low, towards one edge
    };
    for (const View& v : views)
    {
        camera->setPosition(v.at);
        camera->setTarget(v.target);
        camera->updateAbsolutePosition();

        plain->setVisible(true);
        tree->setVisible(false);
        const Picture expected = shoot();
        plain->setVisible(false);
        tree->setVisible(true);
        const Picture actual = shoot();

        EXPECT_EQ(total, expected.primitives);
        if (v.partlyOutOfView)
            EXPECT_LT(actual.primitives, total) << v.at.X << "," << v.at.Z;
        else
            EXPECT_EQ(total, actual.primitives);
        u32 lit = 0, differing = 0;
        for (size_t i = 0; i < expected.pixels.size(); i += 4)
        {
            lit += expected.pixels[i] | expected.pixels[i + 1] | expected.pixels[i + 2] ? 1 : 0;
            for (size_t c = 0; c < 3; ++c)
                if (expected.pixels[i + c] != actual.pixels[i + c])
                {
                    ++differing;
                    break;
                }
        }
        EXPECT_GT(lit, 1000u) << v.at.X << "," << v.at.Z;
        EXPECT_EQ(0u, differing) << v.at.X << "," << v.at.Z;
    }
}

} // namespace
