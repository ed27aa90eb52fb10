// Drawing through the OpenGL ES driver on Mesa: a scene of many small meshes
// drawn through the dynamic batch gives exactly the pixels of the same scene
// drawn mesh by mesh; buffer objects, converted 32-bit index lists and
// 16-bit positions give the pixels of plain client arrays; 2D rectangles put
// their corner colours where they belong.
#include "support/GLTestSupport.h"
#include "support/TestMeshBuffer.h"

#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "video/CEGLContext.h"
#include "video/CImage.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{

// Renders small scenes offscreen through the OpenGL ES driver and compares the bytes read back.
// The fixture opens a context and a driver for each test, sets identity transforms and adds a
// small checker texture. drawScene and drawMesh each render one whole frame and return its pixels,
// which the tests compare byte by byte or sample at single points. Both set the batching option,
// the clear colour, the world matrix and the material themselves, so frames can follow each other
// in one test without inheriting that state.
const int kSize = 64;

class BatchPixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        IVideoDriver* made = nullptr;
        // The helper fills a reference to an IVideoDriver pointer, which cannot bind to the
        // derived member, hence the local. A fatal failure inside the helper ends SetUp here,
        // before the null pointer is used.
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(context, kSize, kSize, made));
        driver = static_cast<COpenGLESDriver*>(made);
        const core::matrix4 identity;
        // With all three matrices at identity, vertex coordinates are clip coordinates: -1 to 1
        // spans the 64 pixels, so 0.25 is 8 pixels.
        driver->setTransform(ETS_PROJECTION, identity);
        driver->setTransform(ETS_VIEW, identity);
        driver->setTransform(ETS_WORLD, identity);

        // A checker texture, so texture coordinates show in the pixels.
        std::vector<u32> texels(16);
        // The sum of row and column picks the colour: texel 1 (row 0, column 1) is odd and orange,
        // texel 5 (row 1, column 1) is even and blue.
        for (u32 i = 0; i < 16; ++i)
            texels[i] = ((i / 4 + i % 4) & 1) ? 0xFFFFC040u : 0xFF3080FFu;
        CImage* image = DUZ_NEW CImage(ECF_A8R8G8B8, core::dimension2d<s32>(4, 4), texels.data(), false, false);
        texture = driver->addTexture("checker", image);
        image->drop();
        ASSERT_NE(texture, nullptr);
    }

    void TearDown() override { testsupport::closeOffscreenGLDriver(context, driver); }

    // Lighting is off so that the vertex colours reach the pixels unchanged, and culling is off so
    // that the winding of a triangle cannot decide whether it shows.
    static SMaterial material(bool textured, ITexture* texture)
    {
        SMaterial m;
        m.setFlag(EMF_LIGHTING, false);
        m.setFlag(EMF_ZBUFFER, false);
        m.setFlag(EMF_BACK_FACE_CULLING, false);
        if (textured)
            m.setTexture(0, texture);
        return m;
    }

    std::vector<u8> readPixels()
    {
        return testsupport::readOffscreenPixels(kSize, kSize);
    }

    // Counts differing bytes, not pixels: a pixel wrong in red and green adds 2. Unequal sizes
    // return the sum of both, which cannot be 0, so a short read never passes as equal.
    static u32 differences(const std::vector<u8>& a, const std::vector<u8>& b)
    {
        if (a.size() != b.size())
            return static_cast<u32>(a.size() + b.size());
        u32 n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }

    // Pixel (x, y) counted from the top row.
    static u32 pixel(const std::vector<u8>& p, int x, int y)
    {
        // The rows are stored bottom first, four bytes to a pixel, so y = 0 reads from row 63, at
        // byte 63 * 64 * 4 = 16128. Alpha is left out of the result.
        const u8* q = &p[((kSize - 1 - y) * kSize + x) * 4];
        return static_cast<u32>(q[0]) << 16 | static_cast<u32>(q[1]) << 8 | q[2];
    }

    // Sixty-four small quads on a grid, each placed by its own world
    // matrix; every fourth row textured, so the material changes on the way.
    std::vector<u8> drawScene(bool batching)
    {
        driver->setOption(EVDO_BATCHING, batching);
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(1);
        // Exactly representable coordinates: the CPU and the GL transform alike.
        const S3DVertex quad[4] = {
            S3DVertex(-0.09375f, -0.09375f, 0, 0, 0, 1, SColor(255, 255, 0, 0), 0, 0),
            S3DVertex(0.09375f, -0.09375f, 0, 0, 0, 1, SColor(255, 0, 255, 0), 1, 0),
            S3DVertex(-0.09375f, 0.09375f, 0, 0, 0, 1, SColor(255, 0, 0, 255), 0, 1),
            S3DVertex(0.09375f, 0.09375f, 0, 0, 0, 1, SColor(255, 255, 255, 255), 1, 1)};
        const u16 list[6] = {0, 1, 2, 2, 1, 3};
        const u16 strip[4] = {0, 1, 2, 3};
        for (int row = 0; row < 8; ++row)
        {
            // Rows 3 and 7 are textured, which splits the scene into four runs of equal material:
            // rows 0 to 2, row 3, rows 4 to 6 and row 7.
            driver->setMaterial(material(row % 4 == 3, texture));
            for (int col = 0; col < 8; ++col)
            {
                core::matrix4 world;
                // Centres lie 8 pixels apart, the first at pixel 4. A half width of 0.09375 is 3
                // pixels, so the first quad covers 1 to 7 and a gap of 2 pixels separates
                // neighbours.
                world.setTranslation(core::vector3df(-0.875f + 0.25f * col, -0.875f + 0.25f * row, 0.0f));
                driver->setTransform(ETS_WORLD, world);
                // Strips and lists alternate within a row, so a batch has to merge both kinds.
                // They describe the same two triangles, 0 1 2 and 2 1 3.
                if (col % 2)
                    driver->drawVertexPrimitiveList(quad, strip, 0, 4, 2, EVT_STANDARD, scene::EPT_TRIANGLE_STRIP,
                                                    EIT_16BIT, nullptr);
                else
                    driver->drawVertexPrimitiveList(quad, list, 0, 4, 2, EVT_STANDARD, scene::EPT_TRIANGLES,
                                                    EIT_16BIT, nullptr);
            }
        }
        driver->endScene();
        // Read after endScene, so that a batch submitted as late as the end of the scene is
        // counted too.
        drawCalls = driver->getDrawCallCount();
        return readPixels();
    }

    // The same two triangles over the whole surface, from the mesh buffer.
    std::vector<u8> drawMesh(testsupport::TestMeshBuffer& mesh)
    {
        driver->setOption(EVDO_BATCHING, false);
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(1);
        // drawScene leaves the world matrix of its last quad behind, so the mesh needs identity
        // set again.
        driver->setTransform(ETS_WORLD, core::matrix4());
        driver->setMaterial(material(true, texture));
        driver->drawMeshBuffer(&mesh);
        driver->endScene();
        return readPixels();
    }

    static std::vector<S3DVertex> fullQuad()
    {
        // Corners at 0.75 are multiples of 0.25, which lets the 16-bit test store them as whole
        // numbers without rounding.
        return {S3DVertex(-0.75f, -0.75f, 0, 0, 0, 1, SColor(255, 255, 0, 0), 0, 0),
                S3DVertex(0.75f, -0.75f, 0, 0, 0, 1, SColor(255, 0, 255, 0), 1, 0),
                S3DVertex(-0.75f, 0.75f, 0, 0, 0, 1, SColor(255, 0, 0, 255), 0, 1),
                S3DVertex(0.75f, 0.75f, 0, 0, 0, 1, SColor(255, 255, 255, 255), 1, 1)};
    }

    CEGLContext context;
    COpenGLESDriver* driver = nullptr;
    ITexture* texture = nullptr;
    u32 drawCalls = 0;
};

TEST_F(BatchPixelTest, BatchedAndUnbatchedScenesGiveTheSamePixels)
{
    const std::vector<u8> direct = drawScene(false);
    // The next drawScene overwrites drawCalls, so the count is copied first.
    const u32 directCalls = drawCalls;
    const std::vector<u8> batched = drawScene(true);
    const u32 batchedCalls = drawCalls;

    EXPECT_EQ(directCalls, 64u);
    // One draw per run of rows sharing a material.
    EXPECT_EQ(batchedCalls, 4u);
    EXPECT_EQ(differences(direct, batched), 0u);

    // Something was drawn: the centre of the first quad, and the background between quads.
    EXPECT_NE(pixel(batched, 4, kSize - 5), 0u);
    // Pixel 8 lies in the gap between the first quad, ending at 7, and the second, starting at 9;
    // the same holds for the rows.
    EXPECT_EQ(pixel(batched, 8, 8), 0u);
}

TEST_F(BatchPixelTest, BufferObjectsAndConvertedIndicesDrawLikeClientArrays)
{
    testsupport::TestMeshBuffer plain(fullQuad(), {0, 1, 2, 2, 1, 3});
    const std::vector<u8> reference = drawMesh(plain);
    // Guards the comparisons below: two black frames would be equal as well.
    EXPECT_NE(pixel(reference, kSize / 2, kSize / 2), 0u);

    testsupport::TestMeshBuffer buffered(fullQuad(), {0, 1, 2, 2, 1, 3});
    buffered.setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
    EXPECT_EQ(differences(drawMesh(buffered), reference), 0u);
    // Drawn again from the buffer objects already made.
    EXPECT_EQ(differences(drawMesh(buffered), reference), 0u);

    // The 16-bit list stays empty, so the indices can come only from the 32-bit one.
    testsupport::TestMeshBuffer wide(fullQuad(), {});
    wide.setIndices32({0, 1, 2, 2, 1, 3});
    EXPECT_EQ(differences(drawMesh(wide), reference), 0u);

    testsupport::TestMeshBuffer strip(fullQuad(), {0, 1, 2, 3}, scene::EPT_TRIANGLE_STRIP);
    EXPECT_EQ(differences(drawMesh(strip), reference), 0u);

    // The driver lets the buffer objects go with itself.
    driver->removeAllHardwareBuffers();
}

TEST_F(BatchPixelTest, SixteenBitPositionsDrawLikeFloats)
{
    testsupport::TestMeshBuffer plain(fullQuad(), {0, 1, 2, 2, 1, 3});
    const std::vector<u8> reference = drawMesh(plain);

    struct V
    {
        s16 x, y, z, pad;
        SColor c;
        f32 u, v;
    };
    std::vector<S3DVertex> q = fullQuad();
    std::vector<V> packed;
    for (const S3DVertex& s : q)
        packed.push_back({static_cast<s16>(s.Pos.X * 4), static_cast<s16>(s.Pos.Y * 4), 0, 0, s.Color, s.TCoords.X,
                          s.TCoords.Y});
    // The streams point into packed, so they are taken after the last push_back, which may move
    // the storage.
    S3DVertexComponentArrays a;
    a.Position = {S3DVertexComponentArrays::ECT_SHORT, &packed[0].x, sizeof(V)};
    // Undoes the factor of 4 used in packing: -0.75 is stored as -3, and -3 * 0.25 gives -0.75
    // again.
    a.PositionScale = core::vector3df(0.25f, 0.25f, 1.0f);
    a.Color0 = {S3DVertexComponentArrays::ECT_UNSIGNED_BYTE, &packed[0].c, sizeof(V)};
    a.TexCoord[0].Stream = {S3DVertexComponentArrays::ECT_FLOAT, &packed[0].u, sizeof(V)};
    testsupport::TestMeshBuffer compact(q, {0, 1, 2, 2, 1, 3});
    compact.setComponents(a, 4);
    EXPECT_EQ(differences(drawMesh(compact), reference), 0u);
}

TEST_F(BatchPixelTest, TwoDimensionalRectanglesPutTheirCornerColoursInPlace)
{
    driver->setOrthoOrientation(EOO_0);
    driver->setClearColor(SColor(255, 0, 0, 0));
    driver->beginScene();
    driver->clearBuffers(1);
    driver->beginScene2D();
    // Upper-left red, lower-left green, upper-right blue, lower-right white.
    driver->draw2DRectangle(core::rect<s32>(0, 0, kSize, kSize), SColor(255, 255, 0, 0), SColor(255, 0, 255, 0),
                            SColor(255, 0, 0, 255), SColor(255, 255, 255, 255));
    driver->endScene2D();
    driver->endScene();
    const std::vector<u8> p = readPixels();

    // Compares each of the three colour bytes with a tolerance of 12. Pixel centres lie half a
    // pixel inside the corners, and a channel running from 0 to 255 over 64 pixels changes by
    // about 4 per pixel, so exact corner colours cannot be expected.
    auto near = [](u32 got, u32 want) {
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int a = (got >> shift) & 0xFF;
            const int b = (want >> shift) & 0xFF;
            if (a - b > 12 || b - a > 12)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(near(pixel(p, 0, 0), 0xFF0000)) << std::hex << pixel(p, 0, 0);
    EXPECT_TRUE(near(pixel(p, 0, kSize - 1), 0x00FF00)) << std::hex << pixel(p, 0, kSize - 1);
    EXPECT_TRUE(near(pixel(p, kSize - 1, 0), 0x0000FF)) << std::hex << pixel(p, kSize - 1, 0);
    EXPECT_TRUE(near(pixel(p, kSize - 1, kSize - 1), 0xFFFFFF)) << std::hex << pixel(p, kSize - 1, kSize - 1);
}

} // namespace
