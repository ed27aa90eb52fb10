// The geometry creator: sphere limits, counts and texture seam, terrain
// blocks with their textures and log lines, hill plane, cylinder, cone and
// arrow; and the winding of every builder: every triangle turns clockwise
// seen from outside (from above for the flat ones), so its face normal
// (p1 - p0) x (p2 - p0) points outward or up.
#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CGeometryCreator.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMesh.h"
#include "support/CapturingLogger.h"
#include "support/FakeVideoDriver.h"
#include "video/CImage.h"
#include "video/ITexture.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

const IMeshBuffer* creatorBuffer(const IMesh* m, u32 i = 0)
{
    return m->getMeshBuffer(i);
}

// The cast to u16 holds because the builders under test make 16-bit indices. There is no range
// check, so the caller keeps k below getIndexCount().
u32 creatorIndex(const IMeshBuffer* mb, u32 k)
{
    return static_cast<const u16*>(mb->getIndices())[k];
}

// k is a position in the index list, not a triangle number, so triangles start at 0, 3, 6 and so
// on. The length of the result is twice the triangle's area, and zero when two corners coincide.
core::vector3df creatorFaceNormal(const IMeshBuffer* mb, u32 k)
{
    const core::vector3df& p0 = mb->getPosition(creatorIndex(mb, k));
    const core::vector3df& p1 = mb->getPosition(creatorIndex(mb, k + 1));
    const core::vector3df& p2 = mb->getPosition(creatorIndex(mb, k + 2));
    return (p1 - p0).crossProduct(p2 - p0);
}

// Every triangle with an area faces away from the centre: its face normal
// and the way from the centre to its middle agree. Returns the count of
// triangles that face inward.
u32 inwardTriangles(const IMesh* mesh, const core::vector3df& centre)
{
    // The sum runs over every buffer, so a mesh of several parts is judged against one common
    // centre. That suits shapes whose surface can be seen whole from that point, such as a sphere,
    // cylinder or cone.
    u32 inward = 0;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const IMeshBuffer* mb = mesh->getMeshBuffer(b);
        // Writing k + 2 < count rather than k < count - 2 keeps an empty buffer from wrapping the
        // unsigned count, and leaves out an incomplete last triangle.
        for (u32 k = 0; k + 2 < mb->getIndexCount(); k += 3)
        {
            const core::vector3df n = creatorFaceNormal(mb, k);
            // A triangle without area has no direction. Its dot product would be about 0, and the
            // <= below would count it as inward.
            if (n.getLength() < 1e-6f)
                continue;
            const core::vector3df middle = (mb->getPosition(creatorIndex(mb, k)) +
                                            mb->getPosition(creatorIndex(mb, k + 1)) +
                                            mb->getPosition(creatorIndex(mb, k + 2))) /
                                           3.0f;
            // A triangle whose plane runs through the centre gives 0 and counts as inward too, so
            // the centre passed in has to lie strictly inside the shape.
            if (n.dotProduct(middle - centre) <= 0.0f)
                ++inward;
        }
    }
    return inward;
}

// Sphere grid read back from its counts: (X + 1) * Y + 2 vertices, 6XY indices.
struct SphereGrid
{
    u32 X, Y;
};

// Solves the two formulas for X and Y: indices / 6 is XY, and the vertices less 2 less XY leave Y.
// For 12 x 6 there are 432 indices and 80 vertices: 432 / 6 = 72, 80 - 2 - 72 = 6, 72 / 6 = 12. A
// Y of 0 gives X = 0 instead of a division by zero.
SphereGrid sphereGridOf(const IMeshBuffer* mb)
{
    const u32 xy = mb->getIndexCount() / 6;
    const u32 y = mb->getVertexCount() - 2 - xy;
    return SphereGrid{y ? xy / y : 0, y};
}

// A clock that stands still, in milliseconds, makes the terrain texture names predictable: 1234567
// appears in them as 1234, the whole seconds.
u32 creatorFakeRealTime()
{
    return 1234567;
}

// The timer is reset in the destructor because the terrain test puts its own time source into it;
// this runs even when an ASSERT leaves a test early, so later tests do not inherit the fake clock.
class GeometryCreatorTest : public ::testing::Test
{
protected:
    ~GeometryCreatorTest() override { os::Timer::reset(); }
    testsupport::CapturingLogger log;
};

} // namespace

TEST_F(GeometryCreatorTest, SphereCountsAfterItsLimits)
{
    struct Case
    {
        u32 x, y;
        // Left at 0 where the exact split between X and Y is not pinned down and the general rules
        // in the loop are enough.
        u32 wantX, wantY; // 0: only the limits are checked
    };
    // Counts below 2 are raised to 2. Large ones are cut until the vertices fit: 200 x 200 keeps X
    // and ends at 201 * 163 + 2 = 32765, while 300 x 150 keeps Y and ends at 218 * 150 + 2 =
    // 32702. The UINT_MAX rows matter because x + 1 wraps to 0 there, so a limit worked out in
    // plain 32-bit arithmetic would let them through.
    const Case cases[] = {
        {0, 0, 2, 2},       {1, 7, 2, 7},       {16, 8, 16, 8},   {200, 200, 200, 163}, {300, 150, 217, 150},
        {40000, 40000, 0, 0}, {100000, 2, 0, 0}, {2, 100000, 0, 0}, {UINT_MAX, UINT_MAX, 0, 0},
        {UINT_MAX, 3, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
        IMesh* mesh = CGeometryCreator::createSphereMesh(2.0f, c.x, c.y);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        const IMeshBuffer* mb = creatorBuffer(mesh);
        const SphereGrid g = sphereGridOf(mb);
        // g was derived from these same counts, but with integer divisions. Both equations hold
        // together only if nothing was lost in rounding, which shows that the counts belong to a
        // whole grid.
        EXPECT_EQ(mb->getVertexCount(), (g.X + 1) * g.Y + 2);
        EXPECT_EQ(mb->getIndexCount(), 6 * g.X * g.Y);
        EXPECT_GE(g.X, 2u);
        EXPECT_GE(g.Y, 2u);
        // 65536 vertices are the most that 16-bit indices can name, the highest being 65535.
        EXPECT_LE(mb->getVertexCount(), 65536u);
        if (c.wantX)
        {
            EXPECT_EQ(g.X, c.wantX);
            EXPECT_EQ(g.Y, c.wantY);
        }
        // Every index names a vertex.
        u32 highest = 0;
        for (u32 k = 0; k < mb->getIndexCount(); ++k)
            highest = std::max(highest, creatorIndex(mb, k));
        EXPECT_LT(highest, mb->getVertexCount());
        mesh->drop();
    }
}

TEST_F(GeometryCreatorTest, SphereVerticesSeamAndFacing)
{
    const f32 r = 3.0f;
    IMesh* mesh = CGeometryCreator::createSphereMesh(r, 12, 6);
    const IMeshBuffer* mb = creatorBuffer(mesh);
    // Twelve columns take 13 vertices a ring: the last repeats the first one's place so that the
    // texture can end at 1 there instead of running back to 0.
    const u32 pitch = 13;
    for (u32 i = 0; i < mb->getVertexCount(); ++i)
    {
        EXPECT_NEAR(mb->getPosition(i).getLength(), r, 1e-5f) << i;
        EXPECT_NEAR(mb->getNormal(i).getLength(), 1.0f, 1e-5f) << i;
    }
    // The cast relies on the buffer holding plain S3DVertex data; it gives access to colour and
    // texture coordinates in one go.
    const video::S3DVertex* v = static_cast<const video::S3DVertex*>(mb->getVertices());
    for (u32 ring = 0; ring < 6; ++ring)
    {
        SCOPED_TRACE(ring);
        // The seam vertex has U = 1 but exactly the position of the ring's first vertex. The
        // comparison is exact because even a rounding difference would open a crack in the
        // surface.
        EXPECT_EQ(v[ring * pitch + 12].TCoords.X, 1.0f);
        EXPECT_EQ(v[ring * pitch + 12].Pos, v[ring * pitch].Pos);
        for (u32 j = 0; j < 12; ++j)
            EXPECT_EQ(v[ring * pitch + j].TCoords.X, v[j].TCoords.X) << j;
        // V grows by a sixth per ring, from 1/6 on the first to 1 on the sixth.
        EXPECT_NEAR(v[ring * pitch].TCoords.Y, (ring + 1) / 6.0f, 1e-6f);
    }
    // The two poles follow the 6 * 13 = 78 ring vertices: the top one is vertex 78, the bottom one
    // 79.
    EXPECT_EQ(v[pitch * 6].Pos, core::vector3df(0, r, 0));
    EXPECT_EQ(v[pitch * 6].TCoords, core::vector2df(0.5f, 0));
    EXPECT_EQ(v[pitch * 6 + 1].Pos, core::vector3df(0, -r, 0));
    EXPECT_EQ(v[0].Color, video::SColor(100, 255, 255, 255));
    EXPECT_EQ(mb->getBoundingBox(), core::aabbox3df(-r, -r, -r, r, r, r));
    EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(-r, -r, -r, r, r, r));
    EXPECT_EQ(inwardTriangles(mesh, core::vector3df(0, 0, 0)), 0u);
    mesh->drop();
}

TEST_F(GeometryCreatorTest, CylinderConeAndArrowCountsBoxesAndFacing)
{
    struct Case
    {
        const char* what;
        IMesh* mesh;
        u32 vertices, indices;
        core::aabbox3df box;
    };
    const video::SColor red(255, 255, 0, 0), blue(255, 0, 0, 255);
    // With n steps a rim has 2n points. The open cylinder has 4n + 1 vertices and 18n indices (33
    // and 144 for 8); closing it adds one vertex and 6n indices (34 and 192). The cone has 2n + 2
    // vertices and 12n indices. Three steps put six points on the rim, 60 degrees apart, so X
    // reaches 1 but Z only sin 60 = 0.866.
    const Case cases[] = {
        {"open cylinder", CGeometryCreator::createCylinderMesh(1, 4, 8, red, false), 33, 144,
         core::aabbox3df(-1, 0, -1, 1, 4, 1)},
        {"closed cylinder", CGeometryCreator::createCylinderMesh(1, 4, 8, red, true), 34, 192,
         core::aabbox3df(-1, 0, -1, 1, 4, 1)},
        {"cylinder of three", CGeometryCreator::createCylinderMesh(1, 4, 3, red, true), 14, 72,
         core::aabbox3df(-1, 0, -0.8660254f, 1, 4, 0.8660254f)},
        {"cone", CGeometryCreator::createConeMesh(2, 3, 6, red, blue), 14, 72, core::aabbox3df(-2, 0, -2, 2, 3, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.mesh, nullptr);
        const IMeshBuffer* mb = creatorBuffer(c.mesh);
        EXPECT_EQ(mb->getVertexCount(), c.vertices);
        EXPECT_EQ(mb->getIndexCount(), c.indices);
        EXPECT_TRUE(c.mesh->getBoundingBox().MinEdge.equals(c.box.MinEdge, 1e-5f));
        EXPECT_TRUE(c.mesh->getBoundingBox().MaxEdge.equals(c.box.MaxEdge, 1e-5f));
        // The box centre lies inside each of these convex shapes, which is what inwardTriangles
        // needs. The origin would not do, since it lies in the base plane.
        EXPECT_EQ(inwardTriangles(c.mesh, c.mesh->getBoundingBox().getCenter()), 0u);
        c.mesh->drop();
    }

    // Four steps for the shaft and eight for the head, 10 high in all with the shaft taking 6, so
    // the head, buffer 1, starts at Y = 6.
    IMesh* arrow = CGeometryCreator::createArrowMesh(4, 8, 10, 6, 0.5f, 1, red, blue);
    ASSERT_EQ(arrow->getMeshBufferCount(), 2u);
    EXPECT_NEAR(arrow->getBoundingBox().MinEdge.Y, 0.0f, 1e-6f);
    EXPECT_NEAR(arrow->getBoundingBox().MaxEdge.Y, 10.0f, 1e-6f);
    EXPECT_NEAR(creatorBuffer(arrow, 1)->getBoundingBox().MinEdge.Y, 6.0f, 1e-6f);
    // A count of 1 means that the arrow mesh is the sole owner of each part, so dropping the arrow
    // also frees its buffers.
    EXPECT_EQ(creatorBuffer(arrow, 0)->getReferenceCount(), 1);
    EXPECT_EQ(creatorBuffer(arrow, 1)->getReferenceCount(), 1);
    // The cone's apex has colour 1, its base centre colour 0.
    const video::S3DVertex* cone = static_cast<const video::S3DVertex*>(creatorBuffer(arrow, 1)->getVertices());
    // Eight steps give 16 rim vertices, 0 to 15, so the apex is vertex 16 and the base centre 17.
    EXPECT_EQ(cone[16].Color, blue);
    EXPECT_EQ(cone[17].Color, red);
    arrow->drop();
}

TEST_F(GeometryCreatorTest, BuildersRefuseWhatTheyCannotFinishOrIndex)
{
    const video::SColor white(255, 255, 255, 255);
    // A builder that refuses returns null, so there is nothing to drop here; each of the four
    // calls has one step count of 0 and logs one message.
    EXPECT_EQ(CGeometryCreator::createCylinderMesh(1, 1, 0, white, false), nullptr);
    EXPECT_EQ(CGeometryCreator::createConeMesh(1, 1, 0, white, white), nullptr);
    EXPECT_EQ(CGeometryCreator::createArrowMesh(0, 4, 2, 1, 1, 1, white, white), nullptr);
    EXPECT_EQ(CGeometryCreator::createArrowMesh(4, 0, 2, 1, 1, 1, white, white), nullptr);
    EXPECT_EQ(log.count("no tesselation"), 4u);

    // Emptied so that the count below covers the size refusals alone.
    log.clear();
    // Each is just past 65536 vertices: the cylinder needs 4 * 16384 + 1 = 65537, the cone 2 *
    // 32768 + 2 = 65538, and the plane 257 * 256 = 65792, having one more vertex than tiles along
    // each side.
    EXPECT_EQ(CGeometryCreator::createCylinderMesh(1, 1, 16384, white, false), nullptr);
    EXPECT_EQ(CGeometryCreator::createConeMesh(1, 1, 32768, white, white), nullptr);
    EXPECT_EQ(CGeometryCreator::createHillPlaneMesh(core::dimension2df(1, 1), core::dimension2d<u32>(256, 255),
                                                    nullptr, 0, core::dimension2df(1, 1), core::dimension2df(1, 1)),
              nullptr);
    EXPECT_EQ(log.count("do not fit 16-bit indices"), 3u);
    EXPECT_TRUE(log.contains("65537 vertices", ELL_ERROR));

    // The largest that still fit.
    const video::SColor c(255, 1, 2, 3);
    // One step fewer fits: 4 * 16383 + 2 = 65534 for the closed cylinder, 2 * 32767 + 2 = 65536
    // for the cone and 256 * 256 = 65536 for the plane.
    const u32 fitting[] = {65534, 65536, 65536};
    IMesh* fits[] = {CGeometryCreator::createCylinderMesh(1, 1, 16383, c, true),
                     CGeometryCreator::createConeMesh(1, 1, 32767, c, c),
                     CGeometryCreator::createHillPlaneMesh(core::dimension2df(1, 1), core::dimension2d<u32>(255, 255),
                                                           nullptr, 0, core::dimension2df(1, 1),
                                                           core::dimension2df(1, 1))};
    for (u32 i = 0; i < 3; ++i)
    {
        ASSERT_NE(fits[i], nullptr);
        EXPECT_EQ(creatorBuffer(fits[i])->getVertexCount(), fitting[i]);
        fits[i]->drop();
    }
}

TEST_F(GeometryCreatorTest, HillPlaneGridHillsAndMaterial)
{
    const core::dimension2df tile(2, 3);
    const core::dimension2d<u32> count(4, 2);
    IMesh* flat = CGeometryCreator::createHillPlaneMesh(tile, count, nullptr, 0.0f, core::dimension2df(1, 1),
                                                        core::dimension2df(2, 1));
    const IMeshBuffer* mb = creatorBuffer(flat);
    // 4 x 2 tiles have 5 x 3 corners, and 8 tiles of two triangles take 48 indices.
    EXPECT_EQ(mb->getVertexCount(), 15u);
    EXPECT_EQ(mb->getIndexCount(), 48u);
    EXPECT_EQ(mb->getHardwareMappingHint_Vertex(), EHM_NEVER);
    // Vertex x * 3 + y, centred on the origin.
    EXPECT_EQ(mb->getPosition(0), core::vector3df(-4, 0, -3));
    // Vertex 5 is x = 1, y = 2: -4 + 1 * 2 = -2 across and -3 + 2 * 3 = 3 deep. Its U is 1/4 of
    // the way times 2 repeats = 0.5, and V runs backwards, from 1 at y = 0 to 0 at y = 2.
    EXPECT_EQ(mb->getPosition(5), core::vector3df(-2, 0, 3));
    EXPECT_EQ(mb->getTCoords(5, 0), core::vector2df(0.5f, 0.0f));
    EXPECT_EQ(mb->getTCoords(0, 0), core::vector2df(0.0f, 1.0f));
    for (u32 i = 0; i < mb->getVertexCount(); ++i)
        EXPECT_EQ(mb->getNormal(i), core::vector3df(0, 1, 0)) << i;
    EXPECT_EQ(flat->getBoundingBox(), core::aabbox3df(-4, 0, -3, 4, 0, 3));

    // A hill count of 0 is 1; the material is copied.
    video::SMaterial material;
    material.setShininess(7.0f);
    IMesh* hills0 = CGeometryCreator::createHillPlaneMesh(tile, count, &material, 2.0f, core::dimension2df(0, 0),
                                                          core::dimension2df(1, 1));
    IMesh* hills1 = CGeometryCreator::createHillPlaneMesh(tile, count, nullptr, 2.0f, core::dimension2df(1, 1),
                                                          core::dimension2df(1, 1));
    const IMeshBuffer* h0 = creatorBuffer(hills0);
    const IMeshBuffer* h1 = creatorBuffer(hills1);
    // Two flat planes would also match vertex by vertex, so at least one vertex has to be clearly
    // off the ground for the comparison to mean anything.
    bool raised = false;
    for (u32 i = 0; i < h0->getVertexCount(); ++i)
    {
        EXPECT_EQ(h0->getPosition(i), h1->getPosition(i)) << i;
        raised = raised || std::fabs(h0->getPosition(i).Y) > 0.5f;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(h0->getMaterial().getShininess(), 7.0f);
    // With a null material the buffer keeps its default one, whose shininess is 0 here.
    EXPECT_EQ(h1->getMaterial().getShininess(), 0.0f);
    flat->drop();
    hills0->drop();
    hills1->drop();
}

TEST_F(GeometryCreatorTest, TerrainBlocksAndTheirTextures)
{
    // Set before any mesh is built, because the time stamp goes into the texture names checked
    // below.
    os::Timer::setRealTimeSource(creatorFakeRealTime);
    testsupport::FakeVideoDriver driver;
    driver.makeTexturesFromImages(true);
    // All black apart from two pixels in the corner, so the heights of vertices 0 and 1 can be
    // told apart while the rest stays level. The texture is twice as large each way, which gives
    // every height pixel 2 x 2 texels.
    video::CImage* heights = DUZ_NEW video::CImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(256, 256));
    heights->fill(video::SColor(255, 0, 0, 0));
    heights->setPixel(0, 0, video::SColor(255, 255, 255, 255));
    heights->setPixel(1, 0, video::SColor(255, 255, 0, 0));
    video::CImage* texture = DUZ_NEW video::CImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(512, 512));
    texture->fill(video::SColor(255, 0, 128, 0));

    IMesh* mesh = CGeometryCreator::createTerrainMesh(texture, heights, core::dimension2df(2, 3), 51.0f, &driver,
                                                      core::dimension2d<s32>(64, 64), false);
    ASSERT_NE(mesh, nullptr);
    // Neighbouring blocks share a row of vertices, so a block of 64 advances by 63. Five starts
    // each way cover 256 pixels, which makes 25 blocks.
    ASSERT_EQ(mesh->getMeshBufferCount(), 25u);
    // Block starts 0, 63, 126, 189, 252: the last of a row is 4 wide.
    const IMeshBuffer* first = creatorBuffer(mesh, 0);
    EXPECT_EQ(first->getVertexCount(), 64u * 64u);
    EXPECT_EQ(first->getIndexCount(), 63u * 63u * 6u);
    EXPECT_EQ(first->getHardwareMappingHint_Vertex(), EHM_STATIC);
    EXPECT_EQ(first->getHardwareMappingHint_Index(), EHM_STATIC);
    // Blocks are numbered along X first: 4 ends the first row, 256 - 252 = 4 wide and 64 deep, and
    // 24 is the far corner, 4 x 4.
    EXPECT_EQ(creatorBuffer(mesh, 4)->getVertexCount(), 4u * 64u);
    EXPECT_EQ(creatorBuffer(mesh, 24)->getVertexCount(), 16u);
    // Positions are pixel numbers times the stretch, so block 1 starts at 63 * 2 in X and block 5,
    // the first of the second row, at 63 * 3 in Z.
    EXPECT_EQ(creatorBuffer(mesh, 1)->getPosition(0), core::vector3df(63 * 2, 0, 0));
    EXPECT_EQ(creatorBuffer(mesh, 5)->getPosition(0), core::vector3df(0, 0, 63 * 3));
    // White is the full height; one red channel is a third of it.
    EXPECT_EQ(first->getPosition(0).Y, 51.0f);
    EXPECT_EQ(first->getPosition(1).Y, 17.0f);
    // Half a pixel in from the edge of the block's own 64-pixel texture.
    EXPECT_EQ(first->getTCoords(0, 0), core::vector2df(0.5f / 64, 0.5f / 64));
    // The flat part faces up.
    EXPECT_EQ(creatorBuffer(mesh, 12)->getNormal(100), core::vector3df(0, 1, 0));
    // 256 pixels span 255 steps, hence 255 and not 256 in both directions.
    EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(0, 0, 0, 255 * 2, 51, 255 * 3));

    // One texture per block, named from the time stamp and the block number.
    ASSERT_EQ(driver.imageTextureNames().size(), 25u);
    EXPECT_EQ(driver.imageTextureNames()[0], "terrain1234_0");
    EXPECT_EQ(driver.imageTextureNames()[24], "terrain1234_24");
    const video::ITexture* t4 = creatorBuffer(mesh, 4)->getMaterial().getTexture(0);
    ASSERT_NE(t4, nullptr);
    EXPECT_EQ(t4->getName(), "terrain1234_4");
    // The block's 4 x 64 pixels times the 2 texels per pixel.
    EXPECT_EQ(t4->getSize(), core::dimension2d<s32>(8, 128));
    EXPECT_TRUE(log.contains("Generated terrain texture (128x128): terrain1234_0", ELL_INFORMATION));
    EXPECT_TRUE(log.contains("Generated terrain texture (8x128): terrain1234_4", ELL_INFORMATION));
    mesh->drop();

    // With debug borders blocks do not share their edges.
    driver.makeTexturesFromImages(false);
    log.clear();
    IMesh* bordered = CGeometryCreator::createTerrainMesh(texture, heights, core::dimension2df(1, 1), 1.0f, &driver,
                                                          core::dimension2d<s32>(64, 64), true);
    // Here the step is the full 64, so 256 / 64 = 4 blocks each way, all of full size, and block 1
    // starts at 64 instead of 63.
    ASSERT_EQ(bordered->getMeshBufferCount(), 16u);
    for (u32 b = 0; b < 16; ++b)
        EXPECT_EQ(creatorBuffer(bordered, b)->getVertexCount(), 64u * 64u) << b;
    EXPECT_EQ(creatorBuffer(bordered, 1)->getPosition(0).X, 64.0f);
    // A refused texture leaves the block without one, and says so.
    EXPECT_EQ(creatorBuffer(bordered, 0)->getMaterial().getTexture(0), nullptr);
    // One error per block: a missing texture does not stop the mesh from being built, so all 16
    // are tried, numbered 0 to 15.
    EXPECT_EQ(log.count("Could not create terrain texture.: terrain1234_"), 16u);
    EXPECT_TRUE(log.contains("Could not create terrain texture.: terrain1234_15", ELL_ERROR));
    bordered->drop();

    // The test still holds its own references to both images, which had to last through both
    // terrain calls.
    heights->drop();
    texture->drop();
}

TEST_F(GeometryCreatorTest, TerrainRefusesMissingImagesAndUnusableBlocks)
{
    testsupport::FakeVideoDriver driver;
    video::CImage* img = DUZ_NEW video::CImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(8, 8));
    img->fill(video::SColor(255, 0, 0, 0));
    const core::dimension2df stretch(1, 1);
    EXPECT_EQ(CGeometryCreator::createTerrainMesh(nullptr, img, stretch, 1, &driver, core::dimension2d<s32>(4, 4)),
              nullptr);
    EXPECT_EQ(CGeometryCreator::createTerrainMesh(img, nullptr, stretch, 1, &driver, core::dimension2d<s32>(4, 4)),
              nullptr);
    struct Case
    {
        s32 w, h;
        bool borders;
        bool made;
    };
    // Without borders a block advances by its size less 1, so a size of 1 would not advance at
    // all, while 2 x 2 is enough. With borders it advances by its full size, so 1 x 1 works but 0
    // and -3 do not. 300 x 300 would mean 90000 vertices, too many for 16-bit indices, and is
    // refused although the image has just 8 x 8 pixels.
    const Case cases[] = {
        {1, 4, false, false}, {4, 1, false, false}, {0, 4, true, false},   {-3, 4, true, false},
        {300, 300, false, false}, {2, 2, false, true},  {1, 1, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.borders ? " with borders" : ""));
        // Cleared for each case, so that an error left by an earlier one cannot satisfy the check
        // below.
        log.clear();
        IMesh* mesh = CGeometryCreator::createTerrainMesh(img, img, stretch, 1, &driver,
                                                          core::dimension2d<s32>(c.w, c.h), c.borders);
        EXPECT_EQ(mesh != nullptr, c.made);
        if (!c.made)
        {
            EXPECT_TRUE(log.contains("Could not create terrain mesh", ELL_ERROR));
        }
        // Tests the pointer rather than c.made, so a mesh that was built against expectation is
        // released as well.
        if (mesh)
            mesh->drop();
    }
    img->drop();
}
