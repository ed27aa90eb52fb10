/*
 * Checks parts of the video layer that need no driver: the layout of interleaved vertex records,
 * the sphere-map texture coordinates and the defaults of two small classes. In the layout tests
 * getStrides comes first: it turns a component mask into a record size and fills in the strides,
 * and assignPointers then places the streams from a base address and that size. The sphere-map
 * tests pass single normals or vertices through and compare with values worked out by hand. Their
 * outputs are filled beforehand with values out of the expected range, so a coordinate that was
 * not written can be told from a computed one.
 */
#include "video/CBatchListCompileData.h"
#include "video/CNullMaterialRenderer.h"
#include "video/VertexProcessing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{
// Turns a pointer into a number, so that offsets added to it count bytes whatever the stream's
// element type, and a failed comparison prints plain integers.
std::uintptr_t addr(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}
} // namespace

TEST(ProcessBufferLayout, RecordSizesAndOffsets)
{
    // The sizes follow from the mask bits: position 0x1 and normal 0x2 take 12 bytes, colour 0x4
    // takes 4, texture sets 0x10 and 0x20 take 8 each. Components are packed in that order and an
    // absent one leaves no gap: 0x35 is 12 + 4 + 8 + 8 = 32 bytes with colour at 12, set 0 at 16
    // and set 1 at 24.
    const struct
    {
        u32 mask;
        u32 size;
        // Offsets of normal, colour, set 0, set 1 (-1: absent).
        int normal, color, t0, t1;
    } cases[] = {
        {0x15, 24, -1, 12, 16, -1},
        {0x14, 12, -1, 0, 4, -1},
        {0x37, 44, 12, 24, 28, 36},
        {0x35, 32, -1, 12, 16, 24},
        {0x17, 36, 12, 24, 28, -1},
        {0x05, 16, -1, 12, -1, -1},
        {0x21, 20, -1, -1, -1, 12},
    };

    for (const auto& c : cases)
    {
        // A new object for each mask: the null checks below would fail on a pointer left over from
        // the mask before.
        S3DVertexComponentArrays a;
        EXPECT_EQ(c.size, detail::getStrides(c.mask, a)) << std::hex << c.mask;

        std::vector<u8> buffer(c.size * 4);
        u8* base = buffer.data();
        detail::assignPointers(base, c.size, c.mask, a);

        // Mask 0x14 has no position, so its record begins with the colour at offset 0.
        if (c.mask & EVA_POSITION)
        {
            EXPECT_EQ(addr(base), addr(a.Position.Data)) << std::hex << c.mask;
            EXPECT_EQ((s32)c.size, a.Position.Stride);
        }
        const struct
        {
            int offset;
            const S3DVertexComponentArrays::SStream& s;
        } streams[] = {{c.normal, a.Normal}, {c.color, a.Color0}, {c.t0, a.TexCoord[0].Stream}, {c.t1, a.TexCoord[1].Stream}};
        for (const auto& s : streams)
        {
            // The -1 has to be caught before the cast to u32 below, which would turn it into a
            // huge offset.
            if (s.offset < 0)
            {
                EXPECT_EQ(nullptr, s.s.Data) << std::hex << c.mask;
                continue;
            }
            EXPECT_EQ(addr(base) + (u32)s.offset, addr(s.s.Data)) << std::hex << c.mask;
            EXPECT_EQ((s32)c.size, s.s.Stride) << std::hex << c.mask;
        }
    }
}

TEST(ProcessBufferLayout, PositionAloneAndPositionWithNormal)
{
    // The strides are checked before assignPointers runs, which shows that getStrides alone fills
    // them in; the pointers come only with the second call.
    S3DVertexComponentArrays a;
    EXPECT_EQ(12u, detail::getStrides(0x1, a));
    EXPECT_EQ(12, a.Position.Stride);
    u8 buffer[48];
    detail::assignPointers(buffer, 12, 0x1, a);
    EXPECT_EQ(addr(buffer), addr(a.Position.Data));
    EXPECT_EQ(nullptr, a.Normal.Data);

    // A second object, because the first has to keep its null normal. With mask 0x3 both streams
    // share the stride 24 and the normal starts 12 bytes in.
    S3DVertexComponentArrays b;
    EXPECT_EQ(24u, detail::getStrides(0x3, b));
    EXPECT_EQ(24, b.Position.Stride);
    EXPECT_EQ(24, b.Normal.Stride);
    detail::assignPointers(buffer, 24, 0x3, b);
    EXPECT_EQ(addr(buffer), addr(b.Position.Data));
    EXPECT_EQ(addr(buffer) + 12, addr(b.Normal.Data));
    EXPECT_EQ(24, b.Normal.Stride);
}

TEST(ProcessBufferLayout, FirstVertexLandsAtTheStartOfTheAllocation)
{
    // The driver points the arrays at the allocation minus first * size, so
    // that vertex number first is the first record.
    S3DVertexComponentArrays a;
    const u32 size = detail::getStrides(0x15, a);
    std::vector<u8> buffer(size * 3);
    const u32 first = 5;
    // With 24-byte records and first = 5 the base lies 5 * 24 = 120 bytes before the buffer.
    // Adding 120 to the position pointer gives the buffer's first byte, and the colour follows 12
    // bytes later.
    detail::assignPointers(buffer.data() - first * size, size, 0x15, a);
    EXPECT_EQ(addr(buffer.data()), addr(a.Position.Data) + first * size);
    EXPECT_EQ(addr(buffer.data()) + 12, addr(a.Color0.Data) + first * size);
}

namespace
{
// A record of six floats, 24 bytes, with the normal 12 bytes in. The literal strides of 24 in the
// tests below depend on this size.
struct Vertex
{
    f32 pos[3];
    f32 normal[3];
};

// Maps one normal, index range 0 to 1, with a normal stride of 12 bytes and an output stride of 8.
// The result starts at -7, which would take a normal component of -15, so a caller can see when
// nothing was written.
core::vector2d<f32> simple(f32 nx, f32 ny, f32 nz, s32 orientation, bool normalize = false,
                           const core::CMatrix4<f32>& m = core::CMatrix4<f32>())
{
    const f32 n[3] = {nx, ny, nz};
    core::vector2d<f32> out(-7.0f, -7.0f);
    computeSimpleSphereMapTexCoords(m, 0, 1, n, 12, &out, 8, normalize, orientation);
    return out;
}
} // namespace

TEST(SphereMap, SimpleCoordinatesPerOrientation)
{
    for (s32 o = 0; o < 4; ++o)
    {
        const core::vector2d<f32> t = simple(0, 0, 1, o);
        EXPECT_FLOAT_EQ(0.5f, t.X) << o;
        EXPECT_FLOAT_EQ(0.5f, t.Y) << o;
    }

    // The normal (1, 0, 0) shows where each orientation sends x: 0 and 2 give u = 0.5 + 0.5 * 1 =
    // 1, orientation 1 gives v = 0.5 - 0.5 = 0 and orientation 3 gives v = 0.5 + 0.5 = 1.
    const struct
    {
        s32 o;
        f32 u, v;
    } cases[] = {{0, 1.0f, 0.5f}, {1, 0.5f, 0.0f}, {2, 1.0f, 0.5f}, {3, 0.5f, 1.0f}};
    for (const auto& c : cases)
    {
        const core::vector2d<f32> t = simple(1, 0, 0, c.o);
        EXPECT_FLOAT_EQ(c.u, t.X) << c.o;
        EXPECT_FLOAT_EQ(c.v, t.Y) << c.o;
    }

    // An unknown orientation writes nothing.
    const core::vector2d<f32> t = simple(1, 0, 0, 4);
    EXPECT_EQ(-7.0f, t.X);
    EXPECT_EQ(-7.0f, t.Y);
}

TEST(SphereMap, SimpleCoordinatesNormaliseOnRequest)
{
    // A normal of length 2 along y: without normalising x, y run past 1.
    core::vector2d<f32> t = simple(0, 2, 0, 0, false);
    // 0.5 + 0.5 * 2 = 1.5; with normalising the y of 2 becomes 1 and the result 1.0.
    EXPECT_FLOAT_EQ(1.5f, t.Y);
    t = simple(0, 2, 0, 0, true);
    EXPECT_FLOAT_EQ(1.0f, t.Y);
    // The length includes z: (0, 3, 4) has length 5.
    t = simple(0, 3, 4, 0, true);
    EXPECT_FLOAT_EQ(0.5f + 0.5f * 0.6f, t.Y);
    // A zero normal stays zero.
    t = simple(0, 0, 0, 0, true);
    // A division by the zero length would give NaN here, which compares equal to nothing.
    EXPECT_FLOAT_EQ(0.5f, t.X);

    // The normal turns with the matrix, without its translation.
    core::CMatrix4<f32> m;
    m.setRotationDegrees(core::vector3d<f32>(0, 0, 90));
    m.setTranslation(core::vector3d<f32>(100, 100, 100));
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0), hence u = 0.5 and v = 1. Had the
    // translation of 100 been added, both would be near 50.
    t = simple(1, 0, 0, 0, false, m);
    EXPECT_NEAR(0.5f, t.X, 1e-6f);
    EXPECT_NEAR(1.0f, t.Y, 1e-6f);
}

TEST(SphereMap, StridesAndCountsAreHonoured)
{
    Vertex v[3] = {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}}};
    core::vector2d<f32> out[6];
    for (auto& o : out)
        o.set(-1, -1);

    // Normals read with the vertex stride; outputs every other pair.
    computeSimpleSphereMapTexCoords(core::CMatrix4<f32>(), 4, 7, v[0].normal, sizeof(Vertex), out, 16, false, 0);
    // Indices 4 to 6 make three results. The pointers already stand at the first index, so index 4
    // reads v[0]. The output stride of 16 bytes is two pairs, so the results land in out[0],
    // out[2] and out[4], and the odd entries keep their -1.
    EXPECT_FLOAT_EQ(1.0f, out[0].X);
    EXPECT_FLOAT_EQ(-1.0f, out[1].X);
    EXPECT_FLOAT_EQ(1.0f, out[2].Y);
    EXPECT_FLOAT_EQ(0.5f, out[4].X);
    EXPECT_FLOAT_EQ(-1.0f, out[5].X);

    // First index equal to end index writes nothing.
    core::vector2d<f32> none(-1, -1);
    computeSimpleSphereMapTexCoords(core::CMatrix4<f32>(), 3, 3, v[0].normal, sizeof(Vertex), &none, 8, false, 0);
    computeSphereMapTexCoords(core::CMatrix4<f32>(), nullptr, 3, 3, v[0].pos, sizeof(Vertex), v[0].normal,
                              sizeof(Vertex), &none, 8, 0);
    // An end below the first index counts as an empty range too. Taken as an unsigned 32-bit
    // count, 2 - 5 would be more than four billion vertices.
    computeSphereMapTexCoords(core::CMatrix4<f32>(), nullptr, 5, 2, v[0].pos, sizeof(Vertex), v[0].normal,
                              sizeof(Vertex), &none, 8, 0);
    EXPECT_EQ(-1.0f, none.X);
}

TEST(SphereMap, ReflectionOfTheEyeVector)
{
    // A point straight ahead (0, 0, -5) looked at along -z, with a normal
    // facing the viewer: r = (0, 0, 1) reflects back and maps to the middle.
    Vertex v = {{0, 0, -5}, {0, 0, 1}};
    const core::CMatrix4<f32> id;

    const s32 orientations[] = {0, 1, 2, 3};
    for (s32 o : orientations)
    {
        core::vector2d<f32> t(-1, -1);
        // The eye vector is the normalised position, e = (0, 0, -1), and r = e - 2 (n.e) n = (0,
        // 0, 1). Its x and y are zero, so each orientation gives the middle.
        computeSphereMapTexCoords(id, nullptr, 0, 1, v.pos, 24, v.normal, 24, &t, 8, o);
        EXPECT_FLOAT_EQ(0.5f, t.X) << o;
        EXPECT_FLOAT_EQ(0.5f, t.Y) << o;
    }

    // Eye (1, 0, 0) off a normal (0, 0, 1): r = e = (1, 0, 0); k = 0.5 / sqrt(2).
    Vertex side = {{3, 0, 0}, {0, 0, 1}};
    // The position (3, 0, 0) is normalised to (1, 0, 0) first, and its dot product with the normal
    // is 0, so nothing is reflected. k is 0.5 / sqrt(1 + (0 + 1)^2), about 0.354, which makes s
    // about 0.854.
    const f32 s = 0.5f + 0.5f / std::sqrt(2.0f);
    const struct
    {
        s32 o;
        f32 u, v;
    } cases[] = {{0, s, 0.5f}, {1, 0.5f, 1.0f - s}, {2, s, 0.5f}, {3, 0.5f, s}};
    for (const auto& c : cases)
    {
        core::vector2d<f32> t(-1, -1);
        computeSphereMapTexCoords(id, nullptr, 0, 1, side.pos, 24, side.normal, 24, &t, 8, c.o);
        EXPECT_NEAR(c.u, t.X, 1e-6f) << c.o;
        EXPECT_NEAR(c.v, t.Y, 1e-6f) << c.o;
    }

    core::vector2d<f32> t(-1, -1);
    // Orientation 9 is unknown and leaves the output as it was, like orientation 4 in the simple
    // variant.
    computeSphereMapTexCoords(id, nullptr, 0, 1, side.pos, 24, side.normal, 24, &t, 8, 9);
    EXPECT_EQ(-1.0f, t.X);
}

TEST(SphereMap, NormalMatrixNormalisesTheModelViewDoesNot)
{
    // Eye (1, 0, 0); a normal of length 2 along x.
    Vertex v = {{1, 0, 0}, {2, 0, 0}};
    const core::CMatrix4<f32> id;

    // With the modelview the normal stays long: r = e - 2 * 2 * 2 n = (1 - 8, 0, 0)... r.x = 1 - 2*(2)*2 = -7.
    core::vector2d<f32> a(-1, -1);
    computeSphereMapTexCoords(id, nullptr, 0, 1, v.pos, 24, v.normal, 24, &a, 8, 0);
    const f32 ka = 0.5f / std::sqrt(49.0f + 1.0f);
    EXPECT_NEAR(0.5f - 7.0f * ka, a.X, 1e-6f);

    // With a normal matrix it is normalised first: r = (1 - 2, 0, 0) = (-1, 0, 0).
    core::vector2d<f32> b(-1, -1);
    // The normal matrix holds the same values as the modelview, so the different result comes from
    // passing the pointer at all: u is about 0.146 here against about 0.005 above.
    computeSphereMapTexCoords(id, &id, 0, 1, v.pos, 24, v.normal, 24, &b, 8, 0);
    const f32 kb = 0.5f / std::sqrt(1.0f + 1.0f);
    EXPECT_NEAR(0.5f - kb, b.X, 1e-6f);
    EXPECT_NEAR(0.5f, b.Y, 1e-6f);
}

TEST(MaterialRendererDefaults, ARendererThatOverridesNothing)
{
    // Pins what a subclass inherits when it overrides nothing: onRender returns true even with
    // null services, and the attribute mask is empty.
    CNullMaterialRenderer r;
    EXPECT_TRUE(r.onRender(nullptr, EVT_STANDARD));
    EXPECT_FALSE(r.isTransparent());
    EXPECT_EQ(0, r.getRenderCapability());
    EXPECT_EQ(0u, r.getVertexAttributeMask());
    r.onUnsetMaterial();
}

TEST(CompileData, BatchListIsTheOnlyKind)
{
    // The two sizes differ, so swapping them in the constructor would show. The type is asked
    // through the interface, as by a caller that knows only ICompileData.
    CBatchListCompileData data(nullptr, 4096, 1024);
    const IVideoDriver::ICompileData& base = data;
    EXPECT_EQ(0, base.getType());
    EXPECT_EQ(nullptr, data.BatchList);
    EXPECT_EQ(4096u, data.VertexBufferSize);
    EXPECT_EQ(1024u, data.IndexBufferSize);
}
