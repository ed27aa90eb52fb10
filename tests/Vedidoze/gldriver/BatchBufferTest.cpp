// The batch buffer: its interleaved layout per attribute mask, storage that
// it owns or borrows, index runs renumbered into a triangle list, vertices
// converted through the driver's world and texture matrices, owning copies,
// compaction and the transfer into a hardware buffer.
#include "scene/CBatchBuffer.h"

#include "device/CDuzFactory.h"
#include "os/os.h"
#include "support/FakeTexture.h"
#include "video/CNullDriver.h"
#include "video/IMaterialRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace
{

// Checks a buffer that gathers vertices and index runs of several formats into one interleaved
// vertex block and one 16-bit triangle list. The fixture pairs it with a null driver that serves
// the matrices and journals material and draw calls. Most tests lend the batch the fixture's
// vectors, append to it and then read the raw bytes back from those vectors. The attribute mask
// fixes the record layout, so it is set before the vertex block is attached. Other tests cover
// owned blocks, copies, swapped index arrays, quantised storage and the handover to a hardware
// buffer.
typedef S3DVertexComponentArrays SArrays;

// Asks for whatever mask the test sets.
class MaskRenderer : public IMaterialRenderer
{
public:
    explicit MaskRenderer(u32 mask) : Mask(mask) {}
    // The mask is a set of bits, as the layout table below shows: 0x01 position, 0x02 normal, 0x04
    // colour, 0x10 and 0x20 the two sets of texture coordinates.
    u32 getVertexAttributeMask() const override { return Mask; }
    u32 Mask;
};

// A driver with one matrix per transformation state and a journal of what a
// hardware transfer asks of it.
class BatchTestDriver : public CNullDriver
{
public:
    BatchTestDriver() : CNullDriver(nullptr, core::dimension2d<s32>(480, 320))
    {
        // 0x37 asks for all five attributes, so a test can see which of them the material makes
        // the batch leave out.
        Renderer = new MaskRenderer(0x37);
        addMaterialRenderer(Renderer, "mask");
        // Gives up the creator's reference. The Renderer member is then a borrowed pointer, good
        // only while the driver holds the renderer.
        Renderer->drop();
    }

    // The state is used as an index without a check, so it must be below ETS_COUNT. Several tests
    // write Matrices directly instead of calling this.
    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& mat) override { Matrices[state] = mat; }
    const core::matrix4& getTransform(E_TRANSFORMATION_STATE state) const override { return Matrices[state]; }

    void setMaterial(const SMaterial& material) override
    {
        // The suffix records whether batching was on at the moment of the call, which the transfer
        // test uses to see that it was switched off for the draw.
        Journal.push_back("setMaterial type " + std::to_string(material.getMaterialType()) +
                          (getOption(EVDO_BATCHING) ? " batching" : ""));
    }
    void drawMeshBuffer(const IMeshBuffer* mb) override
    {
        // Only the vertex count is noted and nothing is drawn; the mesh buffer's data is not read.
        Journal.push_back(std::string("draw ") + std::to_string(mb->getVertexCount()) +
                          (getOption(EVDO_BATCHING) ? " batching" : ""));
    }

    core::matrix4 Matrices[ETS_COUNT];
    MaskRenderer* Renderer;
    std::vector<std::string> Journal;
};

class BatchBufferTest : public ::testing::Test
{
protected:
    BatchBufferTest()
    {
        // The factory is reset before the driver is made and again after it has gone, so that no
        // test sees state left by another.
        CDuzFactory::reset();
        driver = new BatchTestDriver;
        batch = new CBatchBuffer(driver);
    }
    ~BatchBufferTest() override
    {
        // The batch goes before the driver it was built with. The lent vectors are members and
        // outlive this body, so the batch never holds a dead block while it is being dropped.
        batch->drop();
        texture->drop();
        driver->drop();
        CDuzFactory::reset();
    }

    // Lends the batch a vertex block of n bytes filled with 0xCD and lays
    // the mask out on it.
    void lendVertices(u32 flags, u32 bytes = 4096)
    {
        // The fill value marks bytes that nobody has written. The assign may move the storage, so
        // a pointer the batch kept from an earlier call is stale until setVertexBuffer below
        // replaces it.
        storage.assign(bytes, 0xCD);
        // The mask has to come first, because setVertexBuffer places the streams according to it.
        batch->commitMaterialChanges(flags);
        // The first flag hands over ownership and the second keeps the used part. With both false
        // the batch borrows the block and starts empty.
        batch->setVertexBuffer(storage.data(), bytes, false, false);
    }
    void lendIndices(u32 count = 256)
    {
        indexStorage.assign(count, 0xEEEE);
        // The size is given in bytes, two for each index.
        batch->setIndexBuffer(indexStorage.data(), count * 2, false, false);
    }
    // The batch's indices as a list.
    std::vector<u16> indices() const
    {
        // Copies only the indices in use, not the whole capacity.
        const u16* p = static_cast<const u16*>(batch->getIndices());
        return std::vector<u16>(p, p + batch->getIndexCount());
    }
    const f32* vertexFloats(u32 vertex, u32 byteOffset) const
    {
        // Reads the lent vector, not the batch's own pointer, so it fits only tests whose batch
        // still writes to storage. The stride is the current one, and the offset counts bytes
        // within the record.
        return reinterpret_cast<const f32*>(storage.data() + vertex * batch->getVertexStride() + byteOffset);
    }
    // Pretends n vertices were appended already.
    void skipVertices(u32 n) { batch->getBuffers().VertexEnd += n * batch->getVertexStride(); }

    BatchTestDriver* driver;
    CBatchBuffer* batch;
    testsupport::FakeTexture* texture = new testsupport::FakeTexture;
    std::vector<u8> storage;
    std::vector<u16> indexStorage;
};

// A null pointer gives -1, the value that marks an absent stream in the layout table.
s64 offsetOf(const void* base, const void* p)
{
    return p ? static_cast<const u8*>(p) - static_cast<const u8*>(base) : -1;
}

TEST_F(BatchBufferTest, StartsEmptyWithPositionsOnly)
{
    EXPECT_EQ(batch->getComponentFlags(), 1u);
    EXPECT_EQ(batch->getVertexStride(), 12u);
    EXPECT_EQ(batch->getVertexCount(), 0u);
    EXPECT_EQ(batch->getIndexCount(), 0u);
    EXPECT_EQ(batch->getVertexType(), EVT_COMPONENT_ARRAYS);
    EXPECT_EQ(batch->getPrimitiveType(), EPT_TRIANGLES);
    EXPECT_EQ(batch->getIndexType(), EIT_16BIT);
    EXPECT_EQ(batch->getHardwareMappingHint_Vertex(), EHM_NEVER);
    EXPECT_EQ(batch->getBoundingBox(), core::aabbox3df(-1, -1, -1, 1, 1, 1));
    EXPECT_EQ(batch->getMaterial().getMaterialType(), 0u);
    const SArrays& c = batch->getComponents();
    EXPECT_EQ(c.Position.Data, nullptr);
    EXPECT_EQ(c.Color0.Type, SArrays::ECT_UNSIGNED_BYTE);
    // The texture stream has the stride of two packed floats even though the mask holds no
    // coordinates and no block is attached yet.
    EXPECT_EQ(c.TexCoord[0].Stream.Stride, 8);
}

TEST_F(BatchBufferTest, LayoutPerAttributeMask)
{
    struct Case
    {
        u32 mask;
        s32 stride;
        s64 normal, color, tex0, tex1; // byte offsets, -1 absent
    };
    // Present attributes follow each other in a fixed order without gaps: position 12 bytes,
    // normal 12, colour 4 and each coordinate pair 8. Mask 0x37 gives 12 + 12 + 4 + 8 + 8 = 44,
    // and 0x21 puts the second pair straight after the position, at 12.
    const Case cases[] = {
        {0x01, 12, -1, -1, -1, -1},  {0x03, 24, 12, -1, -1, -1}, {0x05, 16, -1, 12, -1, -1},
        {0x15, 24, -1, 12, 16, -1},  {0x35, 32, -1, 12, 16, 24}, {0x37, 44, 12, 24, 28, 36},
        {0x17, 36, 12, 24, 28, -1},  {0x21, 20, -1, -1, -1, 12}, {0x33, 40, 12, -1, 24, 32},
    };
    for (const Case& k : cases)
    {
        lendVertices(k.mask);
        const SArrays& c = batch->getComponents();
        const u8* base = storage.data();
        EXPECT_EQ(batch->getComponentFlags(), k.mask);
        EXPECT_EQ(batch->getVertexStride(), static_cast<u32>(k.stride)) << std::hex << k.mask;
        EXPECT_EQ(c.Position.Data, base);
        // Normal and coordinate offsets are compared only when present. The colour is compared in
        // every case, so its pointer must be null when the mask leaves it out.
        if (k.normal >= 0)
        {
            EXPECT_EQ(offsetOf(base, c.Normal.Data), k.normal) << std::hex << k.mask;
        }
        EXPECT_EQ(offsetOf(base, c.Color0.Data), k.color) << std::hex << k.mask;
        if (k.tex0 >= 0)
        {
            EXPECT_EQ(offsetOf(base, c.TexCoord[0].Stream.Data), k.tex0) << std::hex << k.mask;
        }
        if (k.tex1 >= 0)
        {
            EXPECT_EQ(offsetOf(base, c.TexCoord[1].Stream.Data), k.tex1) << std::hex << k.mask;
        }
        // Every stream steps by the record size.
        for (s32 stride : {c.Position.Stride, c.Normal.Stride, c.Color0.Stride, c.TexCoord[0].Stream.Stride,
                           c.TexCoord[1].Stream.Stride})
            EXPECT_EQ(stride, k.stride) << std::hex << k.mask;
    }
}

TEST_F(BatchBufferTest, IndexRunsBecomeRenumberedTriangleLists)
{
    struct Case
    {
        const char* what;
        E_PRIMITIVE_TYPE type;
        u32 verticesPresent;
        u16 firstVertex;
        std::vector<u16> source;
        u32 primitives;
        std::vector<u16> expected;
    };
    // Each index becomes source - firstVertex + verticesPresent, kept to 16 bits. In the wrapping
    // case 65535 - 65535 + 1 gives 1, and 0 - 65535 + 1 wraps to 2. Every second triangle of a
    // strip is written with its first two corners exchanged, so b c d becomes c b d.
    const Case cases[] = {
        {"list at the vertex count is copied", EPT_TRIANGLES, 4, 4, {4, 5, 6, 6, 5, 7}, 2, {4, 5, 6, 6, 5, 7}},
        {"list shifted by the difference", EPT_TRIANGLES, 5, 2, {2, 3, 4}, 1, {5, 6, 7}},
        {"shift wraps at 16 bits", EPT_TRIANGLES, 1, 65535, {65535, 0, 1}, 1, {1, 2, 3}},
        {"fan a b c d", EPT_TRIANGLE_FAN, 0, 0, {10, 11, 12, 13}, 2, {10, 11, 12, 10, 12, 13}},
        {"strip a b c d keeps its facing", EPT_TRIANGLE_STRIP, 0, 0, {10, 11, 12, 13}, 2, {10, 11, 12, 12, 11, 13}},
        {"strip of three, shifted", EPT_TRIANGLE_STRIP, 3, 1, {1, 2, 3, 4, 5}, 3, {3, 4, 5, 5, 4, 6, 5, 6, 7}},
    };
    for (const Case& k : cases)
    {
        // Lending the blocks again empties the batch, so each case starts from zero.
        lendVertices(0x01);
        lendIndices();
        skipVertices(k.verticesPresent);
        // Indices already present stay; the run starts after them.
        const u16 before[3] = {0, 0, 0};
        // Here firstVertex equals the number of vertices present, so the shift is 0 and three
        // zeros are stored.
        batch->append(before, static_cast<u16>(k.verticesPresent), 1, EPT_TRIANGLES);
        // The result is the index count before the run, which is where the run starts: 3 in every
        // case.
        const u32 start = batch->append(k.source.data(), k.firstVertex, k.primitives, k.type);
        EXPECT_EQ(start, 3u) << k.what;
        std::vector<u16> got = indices();
        got.erase(got.begin(), got.begin() + 3);
        EXPECT_EQ(got, k.expected) << k.what;
    }
}

TEST_F(BatchBufferTest, EmptyOrUnsupportedIndexRunsWriteNothing)
{
    lendVertices(0x01);
    lendIndices();
    const u16 tri[3] = {0, 1, 2};
    batch->append(tri, 0, 1, EPT_TRIANGLES);
    // A run of no primitives returns the count as it stands, the same answer a real append would
    // give for its start.
    EXPECT_EQ(batch->append(tri, 0, 0, EPT_TRIANGLES), 3u);
    // Lines and points cannot become triangles; reading 3n indices of them
    // would run past their end.
    EXPECT_EQ(batch->append(tri, 0, 1, EPT_LINES), 3u);
    EXPECT_EQ(batch->append(tri, 0, 1, EPT_POINTS), 3u);
    EXPECT_EQ(batch->getIndexCount(), 3u);
    // The slot behind the last valid index still holds the fill value, so the refused runs wrote
    // nothing even past the count.
    EXPECT_EQ(indexStorage[3], 0xEEEE);
}

TEST_F(BatchBufferTest, FloatVerticesGoThroughTheWorldMatrix)
{
    lendVertices(0x37);
    const S3DVertex2TCoords src[3] = {
        S3DVertex2TCoords(1, 2, 3, 0, 0, 1, SColor(0x11223344), 0.25f, 0.5f, 0.75f, 1.0f),
        S3DVertex2TCoords(4, 5, 6, 1, 0, 0, SColor(0x55667788), 0.0f, 1.0f, 1.0f, 0.0f),
        S3DVertex2TCoords(7, 8, 9, 0, 1, 0, SColor(0x99AABBCC), 1.0f, 1.0f, 0.5f, 0.5f),
    };
    SArrays arrays;
    arrays.assign(src, EVT_2TCOORDS);
    // Without lighting the vertices' own colours are kept, and the colour check below depends on
    // that.
    batch->getMaterial().setFlag(EMF_LIGHTING, false);

    // Identity: copied as they are, starting from the second source vertex.
    EXPECT_EQ(batch->append(arrays, 1, 3), 0u);
    // The range is begin and end, with the end left out: 1 to 3 takes source vertices 1 and 2.
    EXPECT_EQ(batch->getVertexCount(), 2u);
    EXPECT_EQ(std::vector<f32>(vertexFloats(0, 0), vertexFloats(0, 0) + 3), (std::vector<f32>{4, 5, 6}));
    EXPECT_EQ(std::vector<f32>(vertexFloats(1, 12), vertexFloats(1, 12) + 3), (std::vector<f32>{0, 1, 0}));
    u32 color;
    // Record 1 starts at byte 44 and its colour lies 24 bytes in; it came from source vertex 2.
    std::memcpy(&color, storage.data() + 44 + 24, 4);
    EXPECT_EQ(color, 0x99AABBCCu);
    // The two coordinate pairs are adjacent at 28 and 36, so four floats read both at once.
    EXPECT_EQ(std::vector<f32>(vertexFloats(0, 28), vertexFloats(0, 28) + 4), (std::vector<f32>{0, 1, 1, 0}));

    // A rotation of 90 degrees about z and a translation: positions take
    // both, normals only the rotation; texture matrices move the coordinates.
    core::matrix4 world;
    world.setRotationDegrees(core::vector3df(0, 0, 90));
    world.setTranslation(core::vector3df(10, 20, 30));
    driver->Matrices[ETS_WORLD] = world;
    core::matrix4 tex1;
    // Texture matrices act on two coordinates, with elements 8 and 9 as the translation: u becomes
    // 0.75 * 2 = 1.5 and v becomes 1 + 0.5 = 1.5.
    tex1[0] = 2.0f;  // u scaled by 2
    tex1[9] = 0.5f;  // v moved by a half
    driver->Matrices[ETS_TEXTURE_1] = tex1;

    EXPECT_EQ(batch->append(arrays, 0, 1), 2u);
    const f32* p = vertexFloats(2, 0);
    // The rotation takes (1, 2, 3) to (-2, 1, 3), and the translation then gives (8, 21, 33).
    EXPECT_NEAR(p[0], 10 - 2, 1e-5f);
    EXPECT_NEAR(p[1], 20 + 1, 1e-5f);
    EXPECT_NEAR(p[2], 30 + 3, 1e-5f);
    const f32* n = vertexFloats(2, 12);
    // A normal along z is not changed by a turn about z. Had the translation been applied too, it
    // would show here.
    EXPECT_NEAR(n[0], 0, 1e-6f);
    EXPECT_NEAR(n[1], 0, 1e-6f);
    EXPECT_NEAR(n[2], 1, 1e-6f);
    const f32* t0 = vertexFloats(2, 28);
    // The first texture matrix is still identity, so this layer passes through exactly.
    EXPECT_EQ(t0[0], 0.25f);
    EXPECT_EQ(t0[1], 0.5f);
    const f32* t1 = vertexFloats(2, 36);
    EXPECT_FLOAT_EQ(t1[0], 1.5f);
    EXPECT_FLOAT_EQ(t1[1], 1.5f);

    // Nothing to append: the count comes back unchanged.
    EXPECT_EQ(batch->append(arrays, 2, 2), 3u);
    EXPECT_EQ(batch->getVertexCount(), 3u);
}

TEST_F(BatchBufferTest, QuantisedVerticesAreDequantisedOnTheWay)
{
    lendVertices(0x33);
    // Positions q * scale + offset; normals of 16 bits; texture coordinates of 16 bits.
    const s16 positions[2][3] = {{100, -200, 300}, {-1, 0, 1}};
    const s16 normals[2][3] = {{32767, 0, 0}, {0, -32767, 0}};
    const s16 uvs[2][2] = {{1000, 2000}, {0, -1000}};
    SArrays arrays;
    // The streams hold plain void pointers, so the const arrays need a cast; the batch only reads
    // them. A stride of 6 is three packed 16-bit values.
    arrays.Position = {SArrays::ECT_SHORT, const_cast<s16*>(positions[0]), 6};
    arrays.PositionScale = core::vector3df(0.5f, 0.25f, 2.0f);
    arrays.PositionOffset = core::vector3df(1, 2, 3);
    arrays.Normal = {SArrays::ECT_SHORT, const_cast<s16*>(normals[0]), 6};
    arrays.TexCoord[0].Stream = {SArrays::ECT_SHORT, const_cast<s16*>(uvs[0]), 4};
    arrays.TexCoord[0].Scale = core::vector3df(0.001f, 0.0005f, 0);
    arrays.TexCoord[0].Offset = core::vector3df(0.5f, 0.5f, 0);

    batch->append(arrays, 0, 2);
    const f32* p = vertexFloats(0, 0);
    // By hand: 1 + 50 = 51, 2 - 50 = -48 and 3 + 600 = 603.
    EXPECT_FLOAT_EQ(p[0], 1 + 100 * 0.5f);
    EXPECT_FLOAT_EQ(p[1], 2 - 200 * 0.25f);
    EXPECT_FLOAT_EQ(p[2], 3 + 300 * 2.0f);
    // 16-bit normals are divided by 32767, so -32767 becomes exactly -1.
    EXPECT_NEAR(vertexFloats(1, 12)[1], -1.0f, 1e-6f);
    EXPECT_NEAR(vertexFloats(0, 24)[0], 0.5f + 1.0f, 1e-6f);
    // The coordinate goes through its own scale and offset: -1000 * 0.0005 + 0.5 = 0.
    EXPECT_NEAR(vertexFloats(1, 24)[1], 0.5f - 0.5f, 1e-6f);

    // Under a world matrix the dequantisation is folded into it: the result
    // is W x (q * scale + offset).
    core::matrix4 world;
    world.setRotationDegrees(core::vector3df(0, 90, 0));
    world.setTranslation(core::vector3df(-5, 6, 7));
    driver->Matrices[ETS_WORLD] = world;
    core::matrix4 tex;
    tex[0] = 0.0f;
    tex[1] = 1.0f;
    tex[4] = 1.0f;
    tex[5] = 0.0f; // u and v swapped
    tex[8] = 0.25f;
    driver->Matrices[ETS_TEXTURE_0] = tex;
    // The same two source vertices are added again and land in records 2 and 3, behind the
    // untransformed pair.
    batch->append(arrays, 0, 2);
    for (u32 v = 0; v < 2; ++v)
    {
        // The expected value takes the long way, dequantising first and transforming afterwards,
        // to check the folded matrix against it. The tolerance is wider than for normals because
        // the coordinates run into the hundreds.
        core::vector3df expected(1 + positions[v][0] * 0.5f, 2 + positions[v][1] * 0.25f, 3 + positions[v][2] * 2.0f);
        world.transformVect(expected);
        const f32* q = vertexFloats(2 + v, 0);
        EXPECT_NEAR(q[0], expected.X, 1e-3f) << v;
        EXPECT_NEAR(q[1], expected.Y, 1e-3f) << v;
        EXPECT_NEAR(q[2], expected.Z, 1e-3f) << v;
        core::vector3df normal(normals[v][0] / 32767.0f, normals[v][1] / 32767.0f, normals[v][2] / 32767.0f);
        world.rotateVect(normal);
        const f32* n = vertexFloats(2 + v, 12);
        EXPECT_NEAR(n[0], normal.X, 1e-5f) << v;
        EXPECT_NEAR(n[1], normal.Y, 1e-5f) << v;
        EXPECT_NEAR(n[2], normal.Z, 1e-5f) << v;
        const f32 u = 0.5f + uvs[v][0] * 0.001f;
        const f32 w = 0.5f + uvs[v][1] * 0.0005f;
        const f32* t = vertexFloats(2 + v, 24);
        // The matrix swaps the pair and then moves the first one: the new u is the old v plus
        // 0.25, and the new v is the old u.
        EXPECT_NEAR(t[0], w + 0.25f, 1e-5f) << v;
        EXPECT_NEAR(t[1], u, 1e-5f) << v;
    }
}

TEST_F(BatchBufferTest, ByteNormalsAreScaledBy127)
{
    lendVertices(0x03);
    const f32 positions[3] = {0, 0, 0};
    const s8 normals[4] = {0, 127, -127, 0};
    SArrays arrays;
    arrays.Position = {SArrays::ECT_FLOAT, const_cast<f32*>(positions), 12};
    // Three signed bytes and one of padding make a stride of 4; 127 stands for 1 and -127 for -1.
    arrays.Normal = {SArrays::ECT_BYTE, const_cast<s8*>(normals), 4};
    batch->append(arrays, 0, 1);
    const f32* n = vertexFloats(0, 12);
    EXPECT_NEAR(n[0], 0.0f, 1e-6f);
    EXPECT_NEAR(n[1], 1.0f, 1e-6f);
    EXPECT_NEAR(n[2], -1.0f, 1e-6f);
}

TEST_F(BatchBufferTest, MissingStreamsLeaveTheirBytesAndColoursComeFromTheMaterial)
{
    lendVertices(0x37);
    const f32 positions[2][3] = {{1, 2, 3}, {4, 5, 6}};
    SArrays arrays;
    arrays.Position = {SArrays::ECT_FLOAT, const_cast<f32*>(positions[0]), 12};
    SMaterial& m = batch->getMaterial();
    m.setFlag(EMF_DIFFUSE_FROM_VERTEX, false); // on in a default material
    m.setFlag(EMF_LIGHTING, true);
    m.setAmbientColor(SColor(0xFF000000));
    m.setDiffuseColor(SColor(0xFF0080FF));
    // The material is lit, takes no diffuse from the vertices, and its diffuse differs from its
    // ambient colour. Without this starting state the change checked at the end would prove
    // nothing.
    ASSERT_FALSE(m.isDiffuseBatchable());
    m.getHashValue();
    // Bits left over from the setters above would hide the one that append is expected to raise.
    m.clearDirtyBits(0xF8);
    const u32 dirtyBefore = m.getDirtyBits();

    batch->append(arrays, 0, 2);
    for (u32 v = 0; v < 2; ++v)
    {
        // No normals, no texture coordinates in the source: bytes untouched.
        for (u32 b : {12u, 16u, 20u, 28u, 32u, 36u, 40u})
            EXPECT_EQ(storage[v * 44 + b], 0xCD) << v << " " << b;
        u32 color;
        std::memcpy(&color, storage.data() + v * 44 + 24, 4);
        EXPECT_EQ(color, 0xFF0080FFu);
    }
    // The diffuse colour now travels in the vertex colours.
    EXPECT_TRUE(m.getFlag(EMF_DIFFUSE_FROM_VERTEX));
    EXPECT_TRUE(m.isDiffuseBatchable());
    // The append changed the batchable state, so the material has to report its type and flags as
    // changed.
    EXPECT_EQ(m.getDirtyBits(), dirtyBefore | EMDB_TYPE_AND_FLAGS);
}

TEST_F(BatchBufferTest, LitMaterialsTakeTheDiffuseColourOverTheVertexColours)
{
    lendVertices(0x05);
    const S3DVertex src(1, 2, 3, 0, 0, 1, SColor(0x11223344), 0, 0);
    SArrays arrays;
    arrays.assign(&src, EVT_STANDARD);
    SMaterial& m = batch->getMaterial();
    // With the vertex colours switched off as the diffuse source, the append has to take the
    // material's colour.
    m.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
    // Lit, with the diffuse colour equal to the ambient one: batchable,
    // while key bit 0 is clear.
    m.setDiffuseColor(SColor(0xFFABCDEF));
    m.setAmbientColor(SColor(0xFFABCDEF));
    ASSERT_TRUE(m.isDiffuseBatchable());
    ASSERT_FALSE(m.getFlag(EMF_DIFFUSE_FROM_VERTEX));
    m.clearDirtyBits(0xF8);
    m.getHashValue();
    const u32 dirtyBefore = m.getDirtyBits();
    // This append also sets the flag for diffuse from vertices, which is why the second append
    // below behaves differently with the same source.
    batch->append(arrays, 0, 1);
    u32 color;
    std::memcpy(&color, storage.data() + 12, 4);
    EXPECT_EQ(color, 0xFFABCDEFu);
    EXPECT_TRUE(m.getFlag(EMF_DIFFUSE_FROM_VERTEX));
    // The batchable flag was already set: no dirty bit.
    EXPECT_EQ(m.getDirtyBits(), dirtyBefore);

    // Key bit 0 set: the vertices' own colours are kept even when lit.
    batch->append(arrays, 0, 1);
    // The record is 16 bytes with the colour at 12, so the second colour lies at byte 28.
    std::memcpy(&color, storage.data() + 16 + 12, 4);
    EXPECT_EQ(color, 0x11223344u);
}

TEST_F(BatchBufferTest, CopiesOwnTightBlocksOfTheSameBytes)
{
    // The mask the driver gives this material: the renderer's 0x37, with
    // the coordinates of the empty second layer dropped.
    SMaterial& m = batch->getMaterial();
    m.setFlag(EMF_LIGHTING, false);
    m.setTexture(0, texture);
    m.setDiffuseColor(SColor(0xFF102030));
    // The second layer has no texture, so bit 0x20 falls out of 0x37 and 0x17 remains.
    const u32 flags = CBatchBuffer::getComponentFlagsForMaterial(driver, m);
    ASSERT_EQ(flags, 0x17u);
    lendVertices(flags);
    lendIndices();
    const S3DVertex src[3] = {S3DVertex(1, 2, 3, 0, 0, 1, SColor(0xFF0000FF), 0.5f, 0.25f),
                              S3DVertex(4, 5, 6, 0, 1, 0, SColor(0xFF00FF00), 1, 0),
                              S3DVertex(7, 8, 9, 1, 0, 0, SColor(0xFFFF0000), 0, 1)};
    SArrays arrays;
    arrays.assign(src, EVT_STANDARD);
    const u16 strip[4] = {0, 1, 2, 1};
    // The indices go in before their vertices. The run is shifted by the vertices already present,
    // so appending the three vertices first would move it by 3.
    batch->append(strip, 0, 2, EPT_TRIANGLE_STRIP);
    batch->append(arrays, 0, 3);
    batch->setBoundingBox(core::aabbox3df(1, 2, 3, 7, 8, 9));
    // An extra reference held by the test, given back on its last line, so the counts compared in
    // between cannot reach zero.
    texture->grab();
    const s32 textureRefs = texture->getReferenceCount();

    CBatchBuffer* copy = new CBatchBuffer(batch);
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getComponentFlags(), 0x17u);
    EXPECT_EQ(copy->getVertexStride(), 36u);
    ASSERT_EQ(copy->getVertexCount(), 3u);
    ASSERT_EQ(copy->getIndexCount(), 6u);
    const CBatchBuffer::CBuffers& b = copy->getBuffers();
    EXPECT_TRUE(b.OwnsVertices);
    EXPECT_TRUE(b.OwnsIndices);
    // The copy is sized to what is in use, 108 bytes and 6 indices, and not to the 4096 bytes lent
    // to the original.
    EXPECT_EQ(copy->getVertexCapacityBytes(), 3u * 36u);
    EXPECT_EQ(copy->getIndexCapacity(), 6u);
    EXPECT_NE(static_cast<const void*>(b.VertexBegin), static_cast<const void*>(storage.data()));
    EXPECT_EQ(std::memcmp(b.VertexBegin, storage.data(), 3 * 36), 0);
    EXPECT_EQ(std::memcmp(b.IndexBegin, indexStorage.data(), 12), 0);
    // The streams must point into the copy's own block; pointers taken over from the original
    // would read its storage.
    EXPECT_EQ(copy->getComponents().Color0.Data, b.VertexBegin + 24);
    EXPECT_EQ(copy->getBoundingBox(), core::aabbox3df(1, 2, 3, 7, 8, 9));
    EXPECT_EQ(copy->getMaterial().getTexture(0), texture);
    // The copied material holds one more reference on the texture, and dropping the copy releases
    // it.
    EXPECT_EQ(texture->getReferenceCount(), textureRefs + 1);
    EXPECT_EQ(copy->getHardwareMappingHint_Vertex(), EHM_NEVER);
    copy->drop();
    EXPECT_EQ(texture->getReferenceCount(), textureRefs);
    texture->drop();
}

TEST_F(BatchBufferTest, CopyOfAnEmptyBufferHasNoBlocks)
{
    CBatchBuffer* copy = new CBatchBuffer(batch);
    EXPECT_EQ(copy->getVertexCount(), 0u);
    EXPECT_EQ(copy->getIndexCount(), 0u);
    // With nothing in use no block is allocated, so both pointers stay null.
    EXPECT_EQ(copy->getBuffers().IndexBegin, nullptr);
    EXPECT_EQ(copy->getBuffers().VertexBegin, nullptr);
    copy->drop();
}

TEST_F(BatchBufferTest, OwnedVertexStorageIsReusedKeptOrReplaced)
{
    batch->commitMaterialChanges(0x05);
    // A null block together with ownership makes the batch allocate: 160 bytes, or ten records of
    // 16.
    batch->setVertexBuffer(nullptr, 160, true, false);
    u8* block = batch->getBuffers().VertexBegin;
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(batch->getBuffers().OwnsVertices);
    EXPECT_EQ(batch->getVertexCapacityBytes(), 160u);
    // Same size: the owned block is kept.
    batch->setVertexBuffer(nullptr, 160, true, false);
    EXPECT_EQ(batch->getBuffers().VertexBegin, block);

    // Keep: the used part and the streams move to the new block; nothing is copied.
    const f32 positions[3][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    SArrays arrays;
    arrays.Position = {SArrays::ECT_FLOAT, const_cast<f32*>(positions[0]), 12};
    batch->append(arrays, 0, 3);
    std::vector<u8> other(32, 0);
    batch->setVertexBuffer(other.data(), 32, false, true);
    EXPECT_EQ(batch->getBuffers().VertexBegin, other.data());
    // Three vertices used 48 bytes and the new block holds 32, so the used part is cut to two
    // whole records.
    EXPECT_EQ(batch->getVertexUsedBytes(), 32u); // at most the new block
    EXPECT_EQ(batch->getVertexCount(), 2u);
    EXPECT_EQ(batch->getComponents().Color0.Data, other.data() + 12);
    EXPECT_FALSE(batch->getBuffers().OwnsVertices);

    // No block, kept: the streams become byte offsets, as for a bound hardware buffer.
    batch->setVertexBuffer(nullptr, 32, false, true);
    EXPECT_EQ(batch->getBuffers().VertexBegin, nullptr);
    EXPECT_EQ(batch->getVertexCount(), 2u);
    // Without a base address the colour stream is the bare offset 12, the form a GL call expects
    // while a vertex buffer object is bound.
    EXPECT_EQ(batch->getComponents().Color0.Data, reinterpret_cast<void*>(12));
    // An offset is not readable memory, so the float accessor answers null.
    EXPECT_EQ(batch->getPositionPointer(0), nullptr);

    // Not kept: empty, laid out anew.
    batch->setVertexBuffer(other.data(), 32, false, false);
    EXPECT_EQ(batch->getVertexCount(), 0u);
    EXPECT_EQ(batch->getComponents().Color0.Data, other.data() + 12);
    // Detaches the batch from the local vector, which ends with this test while the batch lives on
    // until the fixture is destroyed.
    batch->setVertexBuffer(nullptr, 0, false, false);
}

TEST_F(BatchBufferTest, IndexStorageCountsWholeIndices)
{
    // 7 bytes give room for 4 indices.
    batch->setIndexBuffer(nullptr, 7, true, false);
    // An odd size is rounded up to whole indices: 7 bytes give (7 + 1) / 2 = 4.
    EXPECT_EQ(batch->getIndexCapacity(), 4u);
    EXPECT_TRUE(batch->getBuffers().OwnsIndices);
    u16* block = batch->getBuffers().IndexBegin;
    batch->setIndexBuffer(nullptr, 8, true, false); // same capacity: reused
    EXPECT_EQ(batch->getBuffers().IndexBegin, block);

    lendVertices(0x01);
    const u16 tri[3] = {0, 1, 2};
    batch->append(tri, 0, 1, EPT_TRIANGLES);
    // Kept into a smaller block: the used part never passes the capacity.
    u16 small[2] = {0, 0};
    batch->setIndexBuffer(small, 4, false, true);
    // Three indices were in use and 4 bytes hold two, so the count drops to 2.
    EXPECT_EQ(batch->getIndexCount(), 2u);
    EXPECT_EQ(batch->getIndexCapacity(), 2u);
    // Lets go of the array on the stack before it ends.
    batch->setIndexBuffer(nullptr, 0, false, false);
    EXPECT_EQ(batch->getIndexCount(), 0u);
    EXPECT_EQ(batch->getIndices(), nullptr);
}

TEST_F(BatchBufferTest, SwappingIndexArraysTwiceRestoresBoth)
{
    lendVertices(0x01);
    lendIndices(12);
    const u16 tri[6] = {0, 1, 2, 2, 1, 3};
    batch->append(tri, 0, 2, EPT_TRIANGLES);

    u16 culled[3] = {7, 8, 9};
    void* data = culled;
    u32 bytes = 7; // rounded down to 6
    bool own = false;
    // All three arguments are exchanged in place: the batch takes the caller's array and the
    // caller receives the old pointer, its used size in bytes and its ownership.
    batch->swapIndexBuffer(data, bytes, own);
    EXPECT_EQ(batch->getIndices(), culled);
    EXPECT_EQ(batch->getIndexCount(), 3u);
    // Capacity still describes the first array here, so it must not be taken as the size of the
    // one swapped in.
    EXPECT_EQ(batch->getIndexCapacity(), 12u); // the capacity stays
    EXPECT_EQ(data, indexStorage.data());
    EXPECT_EQ(bytes, 12u);
    EXPECT_FALSE(own);

    // Passing the same variables back restores the original 12 bytes, or six indices. It also
    // takes the stack array out of the batch before it ends.
    batch->swapIndexBuffer(data, bytes, own);
    EXPECT_EQ(batch->getIndices(), indexStorage.data());
    EXPECT_EQ(batch->getIndexCount(), 6u);
    EXPECT_EQ(data, culled);
    // The caller gets back 6 and not the 7 first passed, because only whole indices are kept.
    EXPECT_EQ(bytes, 6u);
}

TEST_F(BatchBufferTest, QuantisationPacksAndReadsBack)
{
    SMaterial& m = batch->getMaterial();
    m.setFlag(EMF_LIGHTING, false);
    lendVertices(0x17);
    const S3DVertex src[3] = {S3DVertex(-10, 0, 5, 0, 0, 1, SColor(0xFF0000FF), 0.5f, 0.0f),
                              S3DVertex(10, 4, 5, 0, 1, 0, SColor(0xFF00FF00), 0.5f, 1.0f),
                              S3DVertex(0, 2, 5, 1, 0, 0, SColor(0xFFFF0000), 0.5f, 0.5f)};
    SArrays arrays;
    arrays.assign(src, EVT_STANDARD);
    batch->append(arrays, 0, 3);
    // A float position can be pointed at before packing; the same call answers null afterwards.
    ASSERT_NE(batch->getPositionPointer(0), nullptr);

    batch->quantizeComponents(false, true);
    const SArrays& c = batch->getComponents();
    // 6 position + 4 normal + 4 colour + 4 texture bytes.
    EXPECT_EQ(batch->getVertexStride(), 18u);
    EXPECT_EQ(batch->getVertexCount(), 3u);
    // The packed records live in a block the batch allocated, so from here on the data is read
    // through its streams and not through storage.
    EXPECT_TRUE(batch->getBuffers().OwnsVertices);
    EXPECT_EQ(c.Position.Type, SArrays::ECT_SHORT);
    EXPECT_EQ(c.Normal.Type, SArrays::ECT_BYTE);
    EXPECT_EQ(c.TexCoord[0].Stream.Type, SArrays::ECT_SHORT);
    // The constant axis and the constant coordinate: scale 0, stored 0,
    // read back exactly.
    EXPECT_EQ(c.PositionScale.Z, 0.0f);
    EXPECT_EQ(c.PositionOffset.Z, 5.0f);
    EXPECT_EQ(c.TexCoord[0].Scale.X, 0.0f);
    EXPECT_EQ(c.TexCoord[0].Offset.X, 0.5f);
    SArrays::SAccessorEx<s16> pos;
    // The accessor must report 0 before pos is used.
    ASSERT_EQ(c.getPositionAccessor(pos), 0);
    for (u32 v = 0; v < 3; ++v)
    {
        const core::vector3df p = pos.getVector3(v);
        // x spans 20 units, and one step of 16 bits over that is about 0.0003, so a tolerance of
        // 1e-3 leaves room for rounding.
        EXPECT_NEAR(p.X, src[v].Pos.X, 1e-3f) << v;
        EXPECT_NEAR(p.Y, src[v].Pos.Y, 1e-3f) << v;
        EXPECT_EQ(p.Z, 5.0f) << v;
        // Each stream starts at its own offset in the first record and advances by the new stride
        // of 18.
        const s8* n = reinterpret_cast<const s8*>(static_cast<const u8*>(c.Normal.Data) + 18 * v);
        EXPECT_EQ(n[0], static_cast<s8>(src[v].Normal.X * 127)) << v;
        EXPECT_EQ(n[2], static_cast<s8>(src[v].Normal.Z * 127)) << v;
        u32 color;
        std::memcpy(&color, static_cast<const u8*>(c.Color0.Data) + 18 * v, 4);
        EXPECT_EQ(color, src[v].Color.color) << v;
    }
    // No float stream is left to point at.
    EXPECT_EQ(batch->getPositionPointer(0), nullptr);
    EXPECT_EQ(batch->getNormalPointer(0), nullptr);
    EXPECT_EQ(batch->getTCoordsPointer(0, 0), nullptr);
    // The interface's reference forms hand out a zero value instead.
    EXPECT_EQ(batch->getPosition(1), core::vector3df(0, 0, 0));

    // Boxes of 16-bit positions: read back through the scale and offset.
    core::aabbox3df box;
    batch->getBoundingBox(0, 3, box);
    EXPECT_NEAR(box.MinEdge.X, -10, 1e-3f);
    EXPECT_NEAR(box.MaxEdge.X, 10, 1e-3f);
    EXPECT_NEAR(box.MaxEdge.Y, 4, 1e-3f);
    batch->getBoundingBox(1, 1, box);
    // An empty range on packed positions collapses to the offset, unlike float positions, where
    // the next test expects a box of zeros.
    EXPECT_EQ(box.MinEdge, c.PositionOffset);
    EXPECT_EQ(box.MaxEdge, c.PositionOffset);
}

TEST_F(BatchBufferTest, FloatBoxesAndRangesPastTheEnd)
{
    lendVertices(0x01);
    const f32 positions[3][3] = {{1, -2, 3}, {-4, 5, 0}, {2, 2, 9}};
    SArrays arrays;
    arrays.Position = {SArrays::ECT_FLOAT, const_cast<f32*>(positions[0]), 12};
    batch->append(arrays, 0, 3);
    core::aabbox3df box;
    batch->getBoundingBox(2, 2, box);
    // Begin equals end, so no vertex is read and the box is reset to zero.
    EXPECT_EQ(box, core::aabbox3df(0, 0, 0, 0, 0, 0));
    batch->getBoundingBox(0, 2, box);
    // Only the first two vertices count: x from -4 to 1, y from -2 to 5, z from 0 to 3.
    EXPECT_EQ(box, core::aabbox3df(-4, -2, 0, 1, 5, 3));
    // A range past the vertices present reads only those.
    batch->getBoundingBox(1, 100, box);
    // The end of 100 is cut to the three vertices present, which leaves vertices 1 and 2.
    EXPECT_EQ(box, core::aabbox3df(-4, 2, 0, 2, 5, 9));
    batch->recalculateBoundingBox();
    EXPECT_EQ(batch->getBoundingBox(), core::aabbox3df(-4, -2, 0, 2, 5, 9));
    EXPECT_EQ(batch->getPosition(2), core::vector3df(2, 2, 9));
}

TEST_F(BatchBufferTest, TransferDrawsOnceUnbatchedThenDropsTheBlock)
{
    lendVertices(0x01);
    const f32 positions[4][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    SArrays arrays;
    arrays.Position = {SArrays::ECT_FLOAT, const_cast<f32*>(positions[0]), 12};
    batch->append(arrays, 0, 4);
    batch->getMaterial().setMaterialType(3);

    batch->transferToHardwareBuffer(EHM_NEVER);
    // With the hint set to never, the transfer is refused: no driver call is made and the lent
    // block stays attached.
    EXPECT_TRUE(driver->Journal.empty());
    EXPECT_EQ(batch->getBuffers().VertexBegin, storage.data());

    // Batching is switched on so that the journal can show it off during the transfer's draw, and
    // the option can be seen restored afterwards.
    driver->setOption(EVDO_BATCHING, true);
    batch->setDirty(EBT_INDEX);
    batch->setDirty(EBT_VERTEX_AND_INDEX);
    // Marking the indices alone does not move the vertex counter; only the second call raised it.
    EXPECT_EQ(batch->getChangedID_Vertex(), 1u);
    batch->transferToHardwareBuffer(EHM_STATIC);
    // Neither entry carries the batching suffix: the draw has to reach the hardware path directly
    // and not be collected into a batch again. The material is set before the draw.
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"setMaterial type 3", "draw 4"}));
    EXPECT_TRUE(driver->getOption(EVDO_BATCHING));
    EXPECT_EQ(batch->getHardwareMappingHint_Vertex(), EHM_STATIC);
    EXPECT_EQ(batch->getHardwareMappingHint_Index(), EHM_NEVER);
    // The pointer is gone but the used size stays, so the vertex count is still 4 for later draws.
    EXPECT_EQ(batch->getBuffers().VertexBegin, nullptr);
    EXPECT_EQ(batch->getVertexCount(), 4u);
    // The vertices live only in the hardware buffer now: boxes, copies and
    // compaction cannot read them.
    core::aabbox3df box(7, 7, 7, 8, 8, 8);
    batch->getBoundingBox(0, 4, box);
    // The box keeps the values it came with, so a caller cannot tell from it alone that nothing
    // was read.
    EXPECT_EQ(box, core::aabbox3df(7, 7, 7, 8, 8, 8));
    batch->quantizeComponents(true, true);
    // The positions stay floats: packing needs readable vertices and leaves the layout alone
    // without them.
    EXPECT_EQ(batch->getComponents().Position.Type, S3DVertexComponentArrays::ECT_FLOAT);
    CBatchBuffer* copy = new CBatchBuffer(batch);
    // The copy reports no vertices although the original still counts four, because there are no
    // bytes to copy.
    EXPECT_EQ(copy->getVertexCount(), 0u);
    copy->drop();
}

// An interleaved buffer of standard vertices with a triangle list.
class PlainMeshBuffer : public IMeshBuffer
{
public:
    // Answers strip, while the test appends the indices as a list. With three indices both
    // readings give the same single triangle.
    E_PRIMITIVE_TYPE getPrimitiveType() const override { return EPT_TRIANGLE_STRIP; }
    SMaterial& getMaterial() override { return Material; }
    const SMaterial& getMaterial() const override { return Material; }
    E_VERTEX_TYPE getVertexType() const override { return EVT_STANDARD; }
    // The pointer follows the vector, so it changes when the test fills or resizes Vertices.
    const void* getVertices() const override { return Vertices.data(); }
    void* getVertices() override { return Vertices.data(); }
    u32 getVertexCount() const override { return static_cast<u32>(Vertices.size()); }
    E_INDEX_TYPE getIndexType() const override { return EIT_16BIT; }
    const void* getIndices() const override { return Indices.data(); }
    void* getIndices() override { return Indices.data(); }
    u32 getIndexCount() const override { return static_cast<u32>(Indices.size()); }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3df& box) override { Box = box; }
    void recalculateBoundingBox() override {}
    // No range check is made here or in the accessors below; the index must be below the vertex
    // count.
    const core::vector3df& getPosition(u32 i) const override { return Vertices[i].Pos; }
    core::vector3df& getPosition(u32 i) override { return Vertices[i].Pos; }
    const core::vector3df& getNormal(u32 i) const override { return Vertices[i].Normal; }
    core::vector3df& getNormal(u32 i) override { return Vertices[i].Normal; }
    // A standard vertex has one pair of coordinates, so the layer number is ignored.
    const core::vector2df& getTCoords(u32 i, u32) const override { return Vertices[i].TCoords; }
    core::vector2df& getTCoords(u32 i, u32) override { return Vertices[i].TCoords; }
    // This class serves only as a source: both appends add nothing and return the current count.
    u32 append(const void*, u32, const u16*, u32) override { return getVertexCount(); }
    u32 append(const IMeshBuffer*) override { return getVertexCount(); }
    E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return EHM_NEVER; }
    E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return EHM_NEVER; }
    void setHardwareMappingHint(E_HARDWARE_MAPPING, E_BUFFER_TYPE) override {}
    void setDirty(E_BUFFER_TYPE) override {}
    u32 getChangedID_Vertex() const override { return 0; }
    u32 getChangedID_Index() const override { return 0; }

    SMaterial Material;
    std::vector<S3DVertex> Vertices;
    std::vector<u16> Indices;
    core::aabbox3df Box;
};

TEST_F(BatchBufferTest, AppendingAnotherBufferTakesItsIndicesAsAListThenItsVertices)
{
    lendVertices(0x01);
    lendIndices();
    // Made on the heap because it is reference counted, and released by the drop at the end of the
    // test.
    PlainMeshBuffer* other = new PlainMeshBuffer;
    other->Vertices = {S3DVertex(1, 0, 0, 0, 0, 1, SColor(0xFFFFFFFF), 0, 0),
                       S3DVertex(0, 1, 0, 0, 0, 1, SColor(0xFFFFFFFF), 0, 0),
                       S3DVertex(0, 0, 1, 0, 0, 1, SColor(0xFFFFFFFF), 0, 0)};
    other->Indices = {0, 1, 2};
    // Through the interface, as any holder of a mesh buffer appends; each
    // append answers where its first vertex landed.
    IMeshBuffer* target = batch;
    EXPECT_EQ(target->append(other), 0u);
    // The second run is shifted by the three vertices already present, so 0 1 2 becomes 3 4 5.
    // This works because the indices are added before the vertices of the same buffer.
    EXPECT_EQ(target->append(other), 3u); // the second copy is renumbered after the first
    EXPECT_EQ(indices(), (std::vector<u16>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(batch->getVertexCount(), 6u);
    // Vertex 4 is the second vertex of the second copy.
    EXPECT_EQ(batch->getPosition(4), core::vector3df(0, 1, 0));

    // The component-array form of the interface.
    SArrays arrays;
    arrays.assign(other->Vertices.data(), EVT_STANDARD);
    // The first vertex lands at 6, the count before the call, and the last index becomes 2 + 6 =
    // 8.
    EXPECT_EQ(target->append(&arrays, 3, other->Indices.data(), 3), 6u);
    EXPECT_EQ(batch->getVertexCount(), 9u);
    EXPECT_EQ(batch->getIndexCount(), 9u);
    EXPECT_EQ(indices()[8], 8);

    // Nothing to append: the count as it stands, nothing changed.
    EXPECT_EQ(target->append(static_cast<const IMeshBuffer*>(nullptr)), 9u);
    // Null vertices stop the whole append even though the indices are valid; adding the indices
    // alone would leave them pointing at vertices that do not exist.
    EXPECT_EQ(target->append(nullptr, 3, other->Indices.data(), 3), 9u);
    EXPECT_EQ(batch->getIndexCount(), 9u);
    other->drop();
}

} // namespace
