// Per-component vertex arrays: pointing at interleaved layouts, copying,
// typed accessors and the scale and offset of 16-bit streams.
#include "video/IDriverBinding.h"
#include "video/S3DVertexComponentArrays.h"

#include <gtest/gtest.h>


using namespace duz;
using namespace duz::video;

namespace
{

typedef S3DVertexComponentArrays CA;

// Expected type tag and position of one stream, with the position counted in bytes from the start
// of the vertex array rather than as an address.
struct StreamExpect
{
    s32 type;
    s32 byteOffset; // -1: absent
};

// Type and stride are compared before the absent case is looked at, so a stream with null data
// must still carry the right tag and stride.
void expectStream(const CA::SStream& s, const void* base, StreamExpect e, s32 stride, const char* what)
{
    EXPECT_EQ(s.Type, e.type) << what;
    EXPECT_EQ(s.Stride, stride) << what;
    if (e.byteOffset < 0)
        EXPECT_EQ(s.Data, nullptr) << what;
    else
        EXPECT_EQ(s.Data, static_cast<const u8*>(base) + e.byteOffset) << what;
}

// The layouts share their first 36 bytes: position at 0, normal at 12 after three floats, colour
// at 24, first texture coordinates at 28. Only the stride and the second texture coordinates
// differ, so only these are parameters; -1 for texCoord1Offset means the layout has none.
template <class V>
void expectLayout(const CA& a, const V* base, s32 stride, s32 texCoord1Offset)
{
    expectStream(a.Position, base, {CA::ECT_FLOAT, 0}, stride, "position");
    expectStream(a.Normal, base, {CA::ECT_FLOAT, 12}, stride, "normal");
    expectStream(a.TexCoord[0].Stream, base, {CA::ECT_FLOAT, 28}, stride, "texcoord 0");
    expectStream(a.TexCoord[1].Stream, base, {CA::ECT_FLOAT, texCoord1Offset}, stride, "texcoord 1");
    expectStream(a.Color0, base, {CA::ECT_UNSIGNED_BYTE, 24}, stride, "colour 0");
    expectStream(a.Color1, base, {CA::ECT_UNSIGNED_BYTE, -1}, stride, "colour 1");
}

void expectSameStream(const CA::SStream& a, const CA::SStream& b)
{
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.Data, b.Data);
    EXPECT_EQ(a.Stride, b.Stride);
}

// Data pointers are compared, not the vertices behind them, so a copy passes only if it refers to
// the same memory as its source.
void expectSameArrays(const CA& a, const CA& b)
{
    expectSameStream(a.Position, b.Position);
    expectSameStream(a.Normal, b.Normal);
    for (u32 i = 0; i < 2; ++i)
    {
        expectSameStream(a.TexCoord[i].Stream, b.TexCoord[i].Stream);
        EXPECT_EQ(a.TexCoord[i].Scale, b.TexCoord[i].Scale);
        EXPECT_EQ(a.TexCoord[i].Offset, b.TexCoord[i].Offset);
    }
    expectSameStream(a.Color0, b.Color0);
    expectSameStream(a.Color1, b.Color1);
    EXPECT_EQ(a.PositionScale, b.PositionScale);
    EXPECT_EQ(a.PositionOffset, b.PositionOffset);
}

// Scales and offsets that assignment must leave alone.
void setMarkers(CA& a)
{
    // The values differ from the neutral scale of 1 and offset of 0, so an assignment that reset
    // them would show in expectMarkers.
    a.PositionScale.set(2, 3, 4);
    a.PositionOffset.set(-1, -2, -3);
    a.TexCoord[0].Scale.set(0.5f, 0.25f, 1);
    a.TexCoord[1].Offset.set(7, 8, 9);
}

void expectMarkers(const CA& a)
{
    EXPECT_EQ(a.PositionScale, core::vector3df(2, 3, 4));
    EXPECT_EQ(a.PositionOffset, core::vector3df(-1, -2, -3));
    EXPECT_EQ(a.TexCoord[0].Scale, core::vector3df(0.5f, 0.25f, 1));
    EXPECT_EQ(a.TexCoord[1].Offset, core::vector3df(7, 8, 9));
}

TEST(VertexComponentArrays, AssignmentFromTheThreeInterleavedLayouts)
{
    S3DVertex standard[2];
    S3DVertex2TCoords two[2];
    S3DVertexTangents tangents[2];

    {
        // Both routes must agree: the assignment operator picks the layout from the static type of
        // the array, while assign takes it from the vertex type passed beside the pointer.
        CA a, b;
        setMarkers(a);
        setMarkers(b);
        a = standard;
        b.assign(standard, EVT_STANDARD);
        expectLayout(a, standard, 36, -1);
        expectLayout(b, standard, 36, -1);
        expectMarkers(a);
        expectMarkers(b);
    }
    {
        CA a, b;
        setMarkers(a);
        a = two;
        b.assign(two, EVT_2TCOORDS);
        // 44 is the shared 36 bytes plus two more floats, and those floats begin at 36.
        expectLayout(a, two, 44, 36);
        expectLayout(b, two, 44, 36);
        expectMarkers(a);
    }
    {
        CA a, b;
        setMarkers(a);
        a = tangents;
        b.assign(tangents, EVT_TANGENTS);
        // The stride grows to 60 for the 24 extra bytes of a tangent vertex, but no stream points
        // at them and the second texture coordinates stay absent.
        expectLayout(a, tangents, 60, -1);
        expectLayout(b, tangents, 60, -1);
        expectMarkers(a);
    }
}

TEST(VertexComponentArrays, AccessorsReadInterleavedVertices)
{
    S3DVertex2TCoords v[3];
    for (u32 i = 0; i < 3; ++i)
        v[i] = S3DVertex2TCoords(core::vector3df(1.0f + i, 2.0f + i, 3.0f + i), core::vector3df(0, 1, 0),
                                 SColor(0xFF, 10 * i, 20, 30), core::vector2df(0.5f * i, 0.25f),
                                 core::vector2df(9.0f, 1.0f * i));
    CA a;
    a = v;

    CA::SAccessorEx<f32> pos;
    ASSERT_EQ(a.getPositionAccessor(pos), 0);
    EXPECT_EQ(pos.Type, CA::ECT_FLOAT);
    EXPECT_EQ(pos.Stride, 44);
    // No scale or offset was set on these arrays, so the accessor reports the neutral pair and
    // getVector3 returns the stored floats.
    EXPECT_EQ(pos.Scale, core::vector3df(1, 1, 1));
    EXPECT_EQ(pos.Offset, core::vector3df(0, 0, 0));
    // The first index steps by the stride to a vertex, the second picks a component: vertex 2 has
    // Y = 2 + 2 = 4.
    EXPECT_EQ(pos[2][1], 4.0f);
    EXPECT_EQ(pos.getVector3(1), core::vector3df(2, 3, 4));

    CA::SAccessorEx<f32> normal;
    ASSERT_EQ(a.getNormalAccessor(normal), 0);
    EXPECT_EQ(normal.getVector3(2), core::vector3df(0, 1, 0));

    CA::SAccessorEx<f32> tc0, tc1;
    ASSERT_EQ(a.getTexCoordAccessor(0, tc0), 0);
    ASSERT_EQ(a.getTexCoordAccessor(1, tc1), 0);
    EXPECT_EQ(tc0.getVector2(2), core::vector2df(1.0f, 0.25f));
    EXPECT_EQ(tc1.getVector2(2), core::vector2df(9.0f, 2.0f));

    CA::SAccessor col;
    ASSERT_EQ(a.getColor0Accessor(col), 0);
    EXPECT_EQ(col.Type, CA::ECT_UNSIGNED_BYTE);
    EXPECT_EQ(col[1].getRed(), 10u);
    EXPECT_EQ(col[2].getBlue(), 30u);
    // Writing through an accessor reaches the vertex.
    col[0] = SColor(0x11223344u);
    EXPECT_EQ(v[0].Color.color, 0x11223344u);
}

TEST(VertexComponentArrays, AbsentStreamsAndStandardColours)
{
    S3DVertex v[2];
    CA a;
    a = v;

    CA::SAccessor col;
    // A marker no real layout would give, so any write to the accessor by a failing call can be
    // seen.
    col.Stride = -7;
    EXPECT_EQ(a.getColor1Accessor(col), -1);
    EXPECT_EQ(col.Stride, -7); // untouched on failure
    CA::SAccessorEx<f32> tc;
    tc.Stride = -7;
    EXPECT_EQ(a.getTexCoordAccessor(1, tc), -1);
    EXPECT_EQ(tc.Stride, -7);

    ASSERT_EQ(a.getColor0Accessor(col), 0);
    // The plain number pins the value of ECT_UNSIGNED_BYTE, the tag that standard colours carry.
    EXPECT_EQ(col.Type, 1);
    EXPECT_EQ(col.Stride, 36);
    EXPECT_EQ(col.Pointer, reinterpret_cast<u8*>(v) + 24);
}

// A compact mesh: 16-bit positions and texture coordinates, 8-bit normals, signed colours.
struct CompactMesh
{
    s16 positions[2][3] = {{100, -200, 300}, {-1, 0, 32767}};
    s16 texcoords[2][2] = {{10, 20}, {-30, 40}};
    s8 normals[2][3] = {{0, 127, 0}, {-127, 0, 0}};
    SColor colours[2] = {SColor(0xFF0000FFu), SColor(0xFF00FF00u)};

    // The result points into this object's own arrays, so the mesh must outlive the arrays and
    // every accessor taken from them.
    CA arrays()
    {
        CA a;
        // Strides are in bytes and the data is tightly packed: three s16 make 6, three s8 make 3
        // and two s16 make 4.
        a.Position = {CA::ECT_SHORT, positions, 6};
        a.PositionScale.set(0.5f, 2.0f, 0.001f);
        a.PositionOffset.set(10.0f, -1.0f, 0.0f);
        a.Normal = {CA::ECT_BYTE, normals, 3};
        a.TexCoord[0].Stream = {CA::ECT_SHORT, texcoords, 4};
        a.TexCoord[0].Scale.set(1.0f / 1024, 1.0f / 512, 1);
        a.TexCoord[0].Offset.set(0.5f, -0.5f, 0);
        a.Color0 = {CA::ECT_BYTE, colours, 4};
        a.Color1 = {CA::ECT_BYTE, colours, 4};
        return a;
    }
};

TEST(VertexComponentArrays, SixteenBitStreamsCarryScaleAndOffset)
{
    CompactMesh mesh;
    const CA a = mesh.arrays();

    CA::SAccessorEx<s16> pos;
    ASSERT_EQ(a.getPositionAccessor(pos), 0);
    EXPECT_EQ(pos.Type, CA::ECT_SHORT);
    EXPECT_EQ(pos.Stride, 6);
    EXPECT_EQ(pos.Scale, core::vector3df(0.5f, 2.0f, 0.001f));
    EXPECT_EQ(pos.Offset, core::vector3df(10.0f, -1.0f, 0.0f));
    // Indexing gives the raw stored number; scale and offset are applied only by the getVector
    // calls.
    EXPECT_EQ(pos[1][2], 32767);
    const core::vector3df p0 = pos.getVector3(0);
    // Scale comes first, then offset: 100 * 0.5 + 10 = 60, -200 * 2 - 1 = -401 and 300 * 0.001 + 0
    // = 0.3.
    EXPECT_FLOAT_EQ(p0.X, 60.0f);
    EXPECT_FLOAT_EQ(p0.Y, -401.0f);
    EXPECT_FLOAT_EQ(p0.Z, 0.3f);

    CA::SAccessorEx<s16> tc;
    ASSERT_EQ(a.getTexCoordAccessor(0, tc), 0);
    const core::vector2df t1 = tc.getVector2(1);
    EXPECT_FLOAT_EQ(t1.X, -30.0f / 1024 + 0.5f);
    EXPECT_FLOAT_EQ(t1.Y, 40.0f / 512 - 0.5f);

    // Wrong component types are refused and leave the accessor alone.
    CA::SAccessorEx<f32> fpos;
    fpos.Stride = 99;
    EXPECT_EQ(a.getPositionAccessor(fpos), -1);
    EXPECT_EQ(a.getTexCoordAccessor(0, fpos), -1);
    EXPECT_EQ(fpos.Stride, 99);

    S3DVertex floats[1];
    CA f;
    f = floats;
    CA::SAccessorEx<s16> spos;
    spos.Stride = 99;
    // The refusal works both ways: float streams are not converted for a 16-bit accessor either.
    EXPECT_EQ(f.getPositionAccessor(spos), -1);
    EXPECT_EQ(f.getTexCoordAccessor(0, spos), -1);
    EXPECT_EQ(spos.Stride, 99);
}

TEST(VertexComponentArrays, NormalAndColourTypeRules)
{
    CompactMesh mesh;
    CA a = mesh.arrays();

    CA::SAccessorEx<s8> n8;
    CA::SAccessorEx<s16> n16;
    CA::SAccessorEx<f32> nf;
    ASSERT_EQ(a.getNormalAccessor(n8), 0);
    EXPECT_EQ(n8[1][0], -127);
    // The mesh scales its positions and texture coordinates, but none of that leaks into the
    // normals.
    EXPECT_EQ(n8.Scale, core::vector3df(1, 1, 1));
    EXPECT_EQ(a.getNormalAccessor(n16), -1);
    EXPECT_EQ(a.getNormalAccessor(nf), -1);
    // Only the tag changes; the data is still bytes with a stride of 3. The accessor is granted on
    // the tag alone, so n16 is not read here.
    a.Normal.Type = CA::ECT_SHORT;
    EXPECT_EQ(a.getNormalAccessor(n16), 0);

    // Colour 0 takes signed or unsigned bytes; colour 1 only signed ones.
    CA::SAccessor c;
    EXPECT_EQ(a.getColor0Accessor(c), 0);
    EXPECT_EQ(a.getColor1Accessor(c), 0);
    // The last successful call was for colour 1, which shares its array with colour 0, so c[1] is
    // the second colour of the mesh.
    EXPECT_EQ(c[1].color, 0xFF00FF00u);
    a.Color0.Type = CA::ECT_UNSIGNED_BYTE;
    a.Color1.Type = CA::ECT_UNSIGNED_BYTE;
    EXPECT_EQ(a.getColor0Accessor(c), 0);
    EXPECT_EQ(a.getColor1Accessor(c), -1);
    a.Color0.Type = CA::ECT_SHORT;
    EXPECT_EQ(a.getColor0Accessor(c), -1);
}

TEST(VertexComponentArrays, AssignCopiesOrIgnores)
{
    CompactMesh mesh;
    const CA source = mesh.arrays();

    CA copy;
    // With this type the untyped pointer is taken as another set of component arrays, not as
    // vertices, and scales and offsets are copied too.
    copy.assign(&source, EVT_COMPONENT_ARRAYS);
    expectSameArrays(copy, source);

    // Unknown vertex types and a missing source change nothing.
    S3DVertex v[1];
    CA kept = source;
    kept.assign(v, 4);
    kept.assign(v, 0xFFFFFFFFu);
    // Null is ignored for this type, whereas null with an interleaved type below clears the
    // streams.
    kept.assign(nullptr, EVT_COMPONENT_ARRAYS);
    expectSameArrays(kept, source);

    // A null interleaved array gives absent streams, not small addresses.
    CA none = source;
    none.assign(nullptr, EVT_STANDARD);
    CA::SAccessorEx<f32> pos;
    EXPECT_EQ(none.Position.Data, nullptr);
    // Adding the offsets to null would give 12 here and 24 for the colour. The position, at offset
    // 0, would not reveal the mistake.
    EXPECT_EQ(none.Normal.Data, nullptr);
    EXPECT_EQ(none.Color0.Data, nullptr);
    EXPECT_EQ(none.getPositionAccessor(pos), -1);
}

// A binding as a driver would make one.
class TestBinding : public IDriverBinding
{
public:
    // The counter belongs to the test and must outlive the binding, because the destructor writes
    // to it.
    explicit TestBinding(int* deleted) : Deleted(deleted) {}
    ~TestBinding() override { ++*Deleted; }
    E_DRIVER_TYPE getDriverType() const override { return EDT_OPENGL_ES1; }

private:
    int* Deleted;
};

TEST(DriverBinding, ReportsItsDriverAndDeletesThroughTheBase)
{
    int deleted = 0;
    IDriverBinding* b = new TestBinding(&deleted);
    EXPECT_EQ(b->getDriverType(), EDT_OPENGL_ES1);
    // The object must survive this call, since the test deletes it itself on the next line and
    // expects exactly one destruction.
    b->onDelete(); // the default hook does nothing
    delete b;
    EXPECT_EQ(deleted, 1);
}

} // namespace
