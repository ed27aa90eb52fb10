// The dynamic batch on the recording GL: what joins it, what breaks it, the
// no-flush option, and the batch drawn in world space at flush. Then 2D
// drawing, which always goes through the batch: corner colours, vertex
// alpha, clipping, rows of images and lines.
#include "GLDrawTestSupport.h"

using namespace gldrawtest;

namespace
{

// The three floats have no padding, so the hook below can copy 12 bytes of a vertex straight into
// one. Exact equality works because the tests shift whole-number positions by whole numbers.
struct Position
{
    f32 x, y, z;
    bool operator==(const Position& o) const { return x == o.x && y == o.y && z == o.z; }
};

std::ostream& operator<<(std::ostream& out, const Position& p)
{
    return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

class GLBatch : public GLDrawFixture
{
protected:
    // Batching is switched on before the frame begins, since the batch has storage only inside a
    // frame. The list repeats 0 to 299, so its 900 entries stay within the 400 vertices. The
    // recorder is emptied last, so a test sees just the calls it causes.
    void SetUp() override
    {
        startDriver();
        driver->setOption(EVDO_BATCHING, true);
        driver->beginScene();
        driver->setMaterial(plainMaterial());
        vertices = rowOfVertices(400);
        for (u16 i = 0; i < 900; ++i)
            indices.push_back(static_cast<u16>(i % 300));
        rec.clear();
    }
    // A test that ends the frame itself has to begin another before it returns, so that this call
    // has a frame to end.
    void TearDown() override { driver->endScene(); }

    // Reads from the front of the index list each time, so draws of one triangle share vertices 0,
    // 1 and 2. vertexCount ends the vertex range and has to cover the indices used: a strip of two
    // triangles reads 0 to 3 and needs 4.
    void drawTriangles(u32 count, u32 vertexCount = 3,
                       scene::E_PRIMITIVE_TYPE type = scene::EPT_TRIANGLES)
    {
        driver->drawVertexPrimitiveList(vertices.data(), indices.data(), 0, vertexCount, count, EVT_STANDARD, type,
                                        EIT_16BIT, nullptr);
    }

    // Journals the draws, with the positions of the vertices each one read
    // through the vertex pointer of the moment.
    void journalDrawnPositions()
    {
        // The vertices are read while glDrawElements runs, because the flush that makes the call
        // also empties the batch. Stride and pointer are the third and fourth arguments of
        // glVertexPointer, count and list the second and fourth of glDrawElements. The indices are
        // taken as 16 bits wide.
        rec.setHook([this](const test::GLCall& c) {
            if (c.name == "glVertexPointer")
            {
                vertexPointer = static_cast<const u8*>(c.args[3].pointer);
                vertexStride = static_cast<u32>(c.args[2].integer);
            }
            else if (c.name == "glDrawElements")
            {
                draws.push_back(c.text());
                const u16* list = static_cast<const u16*>(c.args[3].pointer);
                for (long long i = 0; i < c.args[1].integer; ++i)
                {
                    Position p;
                    std::memcpy(&p, vertexPointer + static_cast<std::size_t>(list[i]) * vertexStride, 12);
                    drawn.push_back(p);
                }
            }
            else if (c.name == "glLoadMatrixf")
            {
                modelViews.push_back(c.text());
            }
        });
    }

    std::vector<S3DVertex> vertices;
    std::vector<u16> indices;
    const u8* vertexPointer = nullptr;
    u32 vertexStride = 0;
    std::vector<Position> drawn;
    std::vector<std::string> modelViews;
};

// A new world matrix between two draws leaves the batch pending, because vertices are transformed
// as they join it. The row starts with (0,0,0), (1,1,0) and (2,0,0), so the first offset gives x
// of 10, 11 and 12, and the second gives y of 20, 21 and 20.
TEST_F(GLBatch, DrawsWithDifferentWorldMatricesBecomeOneGLDraw)
{
    journalDrawnPositions();
    core::matrix4 world;
    world.setTranslation(core::vector3df(10.0f, 0.0f, 0.0f));
    driver->setTransform(ETS_WORLD, world);
    drawTriangles(1);
    world.setTranslation(core::vector3df(0.0f, 20.0f, 0.0f));
    driver->setTransform(ETS_WORLD, world);
    drawTriangles(1);
    EXPECT_TRUE(draws.empty());

    driver->flush();
    ASSERT_EQ(draws.size(), 1u);
    // The address of vertices only fills the pointer argument: any address in memory is written
    // the same way, so mode, count and type are what is compared.
    EXPECT_EQ(draws[0], f("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, (const void*)&vertices));
    // Each triangle moved into world space by the world matrix of its draw.
    EXPECT_EQ(drawn, (std::vector<Position>{{10, 0, 0}, {11, 1, 0}, {12, 0, 0}, {0, 20, 0}, {1, 21, 0}, {2, 20, 0}}));
    // The batch is drawn under the view alone.
    const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Had the second world matrix been left in the last one loaded, element 13 would be 20 and the
    // vertices would be moved twice.
    ASSERT_FALSE(modelViews.empty());
    EXPECT_EQ(modelViews.back(), f("glLoadMatrixf", identity));
    EXPECT_EQ(driver->getDynamicBatch()->getIndexCount(), 0u);
    EXPECT_EQ(draw->DrawCalls, 1u);
    EXPECT_EQ(draw->PrimitivesDrawn, 2u);
}

// Each shape of two triangles reads four indices and joins as 2 * 3 = 6 list indices, so both
// together make one draw of 12.
TEST_F(GLBatch, StripsAndFansJoinAsTriangleLists)
{
    journalDrawnPositions();
    drawTriangles(2, 4, scene::EPT_TRIANGLE_STRIP);
    drawTriangles(2, 4, scene::EPT_TRIANGLE_FAN);
    driver->flush();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(drawn.size(), 12u);
}

// The second draw spans 300 vertices, above the limit of 256, so it bypasses the batch. The
// waiting triangle is sent first to keep the drawing order, without a call to flush.
TEST_F(GLBatch, ALargeDrawGoesDirectlyAfterThePendingBatch)
{
    std::vector<long long> counts;
    rec.setHook([&](const test::GLCall& c) {
        if (c.name == "glDrawElements")
            counts.push_back(c.args[1].integer);
    });
    drawTriangles(1);
    ASSERT_EQ(driver->getMaxBatchedVertexCount(), 256u);
    drawTriangles(100, 300);
    EXPECT_EQ(counts, (std::vector<long long>{3, 300}));
}

// By default a draw that cannot be batched sends the pending batch ahead of itself. With the
// option on, the lines overtake the triangle, which waits in the batch until flush is called.
TEST_F(GLBatch, LinesFlushThePendingBatchUnlessTheNoFlushOptionIsOn)
{
    std::vector<std::string> kinds;
    rec.setHook([&](const test::GLCall& c) {
        if (c.name == "glDrawElements")
            kinds.push_back(c.args[0].integer == GL_LINES ? "lines" : "batch");
    });
    drawTriangles(1);
    drawTriangles(1, 3, scene::EPT_LINES);
    EXPECT_EQ(kinds, (std::vector<std::string>{"batch", "lines"}));

    kinds.clear();
    driver->setOption(EVDO_NO_FLUSH_BEFORE_UNBATCHABLE, true);
    drawTriangles(1);
    drawTriangles(1, 3, scene::EPT_LINES);
    EXPECT_EQ(kinds, (std::vector<std::string>{"lines"}));
    driver->flush();
    EXPECT_EQ(kinds, (std::vector<std::string>{"lines", "batch"}));
}

TEST_F(GLBatch, AFullBatchIsDrawnBeforeTheDrawThatDoesNotFit)
{
    // The sizes are changed between two frames, so that beginScene sets up the batch with them.
    // The second one is in bytes, and an index takes two.
    driver->endScene();
    driver->setDynamicBatchCapatity(0x20000, 12); // six indices: two triangles
    driver->beginScene();
    journalDraws();
    drawTriangles(1);
    drawTriangles(1);
    EXPECT_TRUE(draws.empty());
    // Nine indices would be needed and six fit, so the first two triangles go out as one draw and
    // the third waits in the emptied batch.
    drawTriangles(1);
    EXPECT_EQ(draws.size(), 1u);
    // Three triangles never fit: drawn directly.
    drawTriangles(3, 9);
    // Two more calls: the waiting third triangle, then the nine indices that are too many even for
    // an empty batch.
    EXPECT_EQ(draws.size(), 3u);
    driver->setDynamicBatchCapatity(0x20000, 0x4000);
}

TEST_F(GLBatch, AMaterialThatCannotJoinFlushes)
{
    journalDraws();
    drawTriangles(1);
    SMaterial same = plainMaterial();
    same.setDiffuseColor(SColor(255, 1, 2, 3)); // unlit: the diffuse colour travels in the vertices
    driver->setMaterial(same);
    drawTriangles(1);
    EXPECT_TRUE(draws.empty());
    // The batch goes out at the change of material itself, before anything is drawn with the new
    // one.
    driver->setMaterial(plainMaterial(EMT_TRANSPARENT_ADD_COLOR));
    EXPECT_EQ(draws.size(), 1u);
}

TEST_F(GLBatch, FlushOfAnEmptyBatchSendsNothing)
{
    driver->flush();
    EXPECT_TRUE(rec.calls().empty());
}

// The batching option is still on here, but with no storage to join the triangle is sent at once.
// The closing beginScene gives TearDown a frame to end.
TEST_F(GLBatch, WithoutStorageOutsideAFrameDrawsGoDirectly)
{
    driver->endScene();
    journalDraws();
    drawTriangles(1);
    EXPECT_EQ(draws.size(), 1u);
    driver->beginScene();
}

// ---- 2D ----

class GL2D : public GLBatch
{
protected:
    // Batching is off when 2D begins, yet the tests find their quads in the batch: 2D drawing
    // switches it on for itself.
    void SetUp() override
    {
        GLBatch::SetUp();
        driver->setOption(EVDO_BATCHING, false);
        driver->beginScene2D();
        rec.clear();
    }
    void TearDown() override
    {
        driver->endScene2D();
        GLBatch::TearDown();
    }

    struct Corner
    {
        s32 x, y;
        u32 colour;
        f32 u, v;
    };
    // The vertices of the pending batch.
    std::vector<Corner> batchVertices() const
    {
        // Has to run before a flush, which empties the batch. Each component is stepped by its own
        // byte stride, and one the batch does not carry stays 0 in the result. Positions are cut
        // to integers, which loses nothing for the whole-pixel corners used here.
        std::vector<Corner> out;
        const scene::CBatchBuffer* b = driver->getDynamicBatch();
        const S3DVertexComponentArrays& a = b->getComponents();
        for (u32 i = 0; i < b->getVertexCount(); ++i)
        {
            const f32* p = reinterpret_cast<const f32*>(static_cast<const u8*>(a.Position.Data) + i * a.Position.Stride);
            Corner c{static_cast<s32>(p[0]), static_cast<s32>(p[1]), 0, 0.0f, 0.0f};
            if (b->getComponentFlags() & EVA_COLOR)
                std::memcpy(&c.colour, static_cast<const u8*>(a.Color0.Data) + i * a.Color0.Stride, 4);
            if (b->getComponentFlags() & EVA_TCOORD0)
            {
                const f32* t = reinterpret_cast<const f32*>(static_cast<const u8*>(a.TexCoord[0].Stream.Data) +
                                                            i * a.TexCoord[0].Stream.Stride);
                c.u = t[0];
                c.v = t[1];
            }
            out.push_back(c);
        }
        return out;
    }
    // Gives the colour of the first vertex at that spot, so of two quads sharing a corner the
    // earlier one answers. Without a match it returns a value none of the tests expects, so a
    // missing corner fails the comparison.
    u32 colourAt(s32 x, s32 y) const
    {
        for (const Corner& c : batchVertices())
            if (c.x == x && c.y == y)
                return c.colour;
        return 0xDEADBEEF;
    }
};

TEST_F(GL2D, CornerColoursOfTheFourColourRectangle)
{
    const SColor c0(255, 1, 0, 0), c1(255, 2, 0, 0), c2(255, 3, 0, 0), c3(255, 4, 0, 0);
    driver->draw2DRectangle(core::rect<s32>(10, 20, 30, 40), c0, c1, c2, c3);
    ASSERT_EQ(driver->getDynamicBatch()->getVertexCount(), 4u);
    EXPECT_EQ(colourAt(10, 20), c0.color); // upper left
    EXPECT_EQ(colourAt(10, 40), c1.color); // lower left
    EXPECT_EQ(colourAt(30, 20), c2.color); // upper right
    EXPECT_EQ(colourAt(30, 40), c3.color); // lower right
    EXPECT_FALSE(driver->getCurrentMaterial().getFlag(EMF_2D_USE_VERTEX_ALPHA));

    // A single corner with alpha 254 is enough to switch the whole rectangle to vertex alpha.
    driver->draw2DRectangle(core::rect<s32>(10, 20, 30, 40), c0, c1, SColor(254, 3, 0, 0), c3);
    EXPECT_TRUE(driver->getCurrentMaterial().getFlag(EMF_2D_USE_VERTEX_ALPHA));
    EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), static_cast<u32>(EMT_2D_ALPHA));
}

TEST_F(GL2D, ImageColourAlphaSwitchesVertexAlpha)
{
    TestGLTexture* t = new TestGLTexture(driver, 9, 64, 32);
    driver->draw2DImage(t, core::position2d<s32>(0, 0), core::rect<s32>(0, 0, 8, 8), nullptr, SColor(255, 9, 9, 9));
    EXPECT_FALSE(driver->getCurrentMaterial().getFlag(EMF_2D_USE_VERTEX_ALPHA));
    EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), static_cast<u32>(EMT_SOLID));
    EXPECT_EQ(driver->getCurrentMaterial().getTexture(0), t);

    driver->draw2DImage(t, core::position2d<s32>(0, 0), core::rect<s32>(0, 0, 8, 8), nullptr, SColor(254, 9, 9, 9));
    EXPECT_TRUE(driver->getCurrentMaterial().getFlag(EMF_2D_USE_VERTEX_ALPHA));
    EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), static_cast<u32>(EMT_2D_ALPHA));
    // The pending quads need the texture, so they are drawn first. Then the 2D state lets go of
    // it, and the test gives up its own reference last.
    driver->flush();
    driver->set2DTexture(nullptr, false);
    t->drop();
}

// On the 64 by 32 texture the source gives u from 16/64 = 0.25 to 48/64 = 0.75, and v from 8/32 =
// 0.25 to 24/32 = 0.75. The image is not scaled: 32 by 16 pixels placed at (100, 50) end at (132,
// 66).
TEST_F(GL2D, TextureCoordinatesComeFromTheSourceOverTheOriginalSize)
{
    TestGLTexture* t = new TestGLTexture(driver, 9, 64, 32);
    driver->draw2DImage(t, core::position2d<s32>(100, 50), core::rect<s32>(16, 8, 48, 24));
    std::vector<Corner> v = batchVertices();
    ASSERT_EQ(v.size(), 4u);
    for (const Corner& c : v)
    {
        EXPECT_FLOAT_EQ(c.u, c.x == 100 ? 0.25f : 0.75f);
        EXPECT_FLOAT_EQ(c.v, c.y == 50 ? 0.25f : 0.75f);
        EXPECT_TRUE(c.x == 100 || c.x == 132);
        EXPECT_TRUE(c.y == 50 || c.y == 66);
    }
    // A render target is upside down: v runs the other way.
    driver->flush();
    // The flush just before leaves the batch empty, so the vertices read next belong to the second
    // image alone.
    t->setIsRenderTarget(true);
    driver->draw2DImage(t, core::position2d<s32>(100, 50), core::rect<s32>(16, 8, 48, 24));
    for (const Corner& c : batchVertices())
        EXPECT_FLOAT_EQ(c.v, c.y == 50 ? 0.75f : 0.25f);
    driver->flush();
    driver->set2DTexture(nullptr, false);
    t->drop();
}

// An image wholly outside the clip adds no vertices. The one from 40 to 60 is cut at 50, so it has
// a corner there, in opaque white because no colour was given.
TEST_F(GL2D, ClippingTexturedAndUntexturedRectangles)
{
    const core::rect<s32> clip(0, 0, 50, 50);
    TestGLTexture* t = new TestGLTexture(driver, 9, 64, 32);
    driver->draw2DImage(t, core::position2d<s32>(100, 100), core::rect<s32>(0, 0, 8, 8), &clip);
    EXPECT_EQ(driver->getDynamicBatch()->getVertexCount(), 0u);
    driver->draw2DImage(t, core::position2d<s32>(40, 40), core::rect<s32>(0, 0, 20, 20), &clip);
    EXPECT_EQ(colourAt(50, 50), 0xFFFFFFFFu);
    driver->flush();
    driver->set2DTexture(nullptr, false);
    t->drop();

    // Without a texture a rectangle that misses shrinks to nothing, and is drawn.
    driver->draw2DRectangle(SColor(255, 0, 0, 255), core::rect<s32>(100, 100, 120, 120), &clip);
    // Both edges, 100 and 120, are pulled to 50 in x and in y. The image was flushed earlier, so
    // these four vertices are the rectangle's.
    std::vector<Corner> v = batchVertices();
    ASSERT_EQ(v.size(), 4u);
    for (const Corner& c : v)
    {
        EXPECT_EQ(c.x, 50);
        EXPECT_EQ(c.y, 50);
    }
}

// Widths 10, 6 and 10 place the images at x 5, 15 and 21, ending at 31. The fourth entry names the
// source whose left is 20 and right is 18, and the row ends there: the fifth entry is valid but
// not drawn, which leaves 3 * 4 = 12 vertices.
TEST_F(GL2D, ARowOfImagesStopsAtTheFirstInvertedSource)
{
    TestGLTexture* t = new TestGLTexture(driver, 9, 64, 32);
    core::array<core::rect<s32>> sources;
    sources.push_back(core::rect<s32>(0, 0, 10, 8));
    sources.push_back(core::rect<s32>(10, 0, 16, 8));
    sources.push_back(core::rect<s32>(20, 0, 18, 8)); // inverted
    core::array<s32> order;
    for (s32 k : {0, 1, 0, 2, 1})
        order.push_back(k);
    driver->draw2DImage(t, core::position2d<s32>(5, 7), sources, order, nullptr, SColor(0xFFFFFFFF), false);
    std::vector<Corner> v = batchVertices();
    ASSERT_EQ(v.size(), 12u);
    // Each image starts where the one before ended.
    EXPECT_EQ(v[3].x, 5);
    EXPECT_EQ(v[0].x, 15);
    EXPECT_EQ(v[7].x, 15);
    EXPECT_EQ(v[4].x, 21);
    EXPECT_EQ(v[11].x, 21);
    EXPECT_EQ(v[8].x, 31);
    driver->flush();
    driver->set2DTexture(nullptr, false);
    t->drop();
}

// Ten quads of six indices wait in the batch until 2D ends, then go out as one call of 60 that is
// counted apart from the 3D draws.
TEST_F(GL2D, QuadsOfOneMaterialBecomeOneTwoDimensionalDraw)
{
    std::vector<long long> counts;
    rec.setHook([&](const test::GLCall& c) {
        if (c.name == "glDrawElements")
            counts.push_back(c.args[1].integer);
    });
    for (s32 i = 0; i < 10; ++i)
        driver->draw2DRectangle(SColor(255, 0, 0, 255), core::rect<s32>(i, i, i + 5, i + 5));
    EXPECT_TRUE(counts.empty());
    driver->endScene2D();
    EXPECT_EQ(counts, (std::vector<long long>{60}));
    EXPECT_EQ(draw->DrawCalls2D, 1u);
    EXPECT_EQ(draw->DrawCalls, 0u);
    // Batching goes back to its state before 2D.
    EXPECT_FALSE(driver->getOption(EVDO_BATCHING));
    // TearDown ends 2D once more, so it has to be running again.
    driver->beginScene2D();
}

TEST_F(GL2D, LinesFlushAndDrawAtOnce)
{
    std::vector<std::string> seen;
    rec.setHook([&](const test::GLCall& c) {
        if (c.name == "glDrawElements" || c.name == "glDrawArrays" || c.name == "glColor4ub")
            seen.push_back(c.name);
    });
    driver->draw2DRectangle(SColor(255, 0, 0, 255), core::rect<s32>(0, 0, 5, 5));
    // SColor takes alpha first and glColor4ub takes it last, so this colour arrives as 10, 20, 30,
    // 128. Its alpha, below 255, also switches on vertex alpha, and as the colour is a constant
    // the position array is the one left enabled.
    driver->draw2DLine(core::position2d<s32>(1, 2), core::position2d<s32>(30, 40), SColor(128, 10, 20, 30));
    // The batch (with its colour array) first, then the line in its own colour.
    EXPECT_EQ(seen, (std::vector<std::string>{"glColor4ub", "glDrawElements", "glColor4ub", "glDrawArrays"}));
    EXPECT_EQ(calls("glColor4ub").back(), f("glColor4ub", 10, 20, 30, 128));
    EXPECT_EQ(calls("glDrawArrays").back(), f("glDrawArrays", GL_LINES, 0, 2));
    EXPECT_TRUE(driver->getCurrentMaterial().getFlag(EMF_2D_USE_VERTEX_ALPHA));
    EXPECT_EQ(driver->getCurrentVertexArrayMask(), static_cast<u32>(EVA_POSITION));
    EXPECT_EQ(draw->DrawCalls2D, 2u);
}

} // namespace
