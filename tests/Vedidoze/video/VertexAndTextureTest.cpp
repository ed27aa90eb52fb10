/*
 * Checks the byte layout and comparison of vertices, and how a texture tracks its name and pending
 * state. The vertex tests fix offsets and pitches, then change one field at a time to see how
 * strictly it is compared. The texture tests clear the dirty bits first, so that later bits can
 * only come from the setters under test.
 */
#include "video/ITexture.h"
#include "video/S3DVertex.h"

#include "support/FakeTexture.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace duz;
using namespace duz::video;

TEST(S3DVertex, LayoutMatchesTheDriverStrides)
{
    // The GL driver and the component arrays address fields by these offsets.
    EXPECT_EQ(offsetof(S3DVertex, Normal), 12u);
    // Position and normal take 12 bytes each, so the colour starts at 24; its 4 bytes put the
    // texture coordinates at 28, and their 8 bytes end the standard vertex at 36.
    EXPECT_EQ(offsetof(S3DVertex, Color), 24u);
    EXPECT_EQ(offsetof(S3DVertex, TCoords), 28u);
    const S3DVertex2TCoords v2;
    const S3DVertexTangents vt;
    const auto at = [](const void* base, const void* field) {
        return static_cast<size_t>(static_cast<const char*>(field) - static_cast<const char*>(base));
    };
    EXPECT_EQ(at(&v2, &v2.TCoords2), 36u);
    EXPECT_EQ(at(&vt, &vt.Tangent), 36u);
    EXPECT_EQ(at(&vt, &vt.Binormal), 48u);
    EXPECT_EQ(getVertexPitchFromType(EVT_STANDARD), 36u);
    EXPECT_EQ(getVertexPitchFromType(EVT_2TCOORDS), 44u);
    EXPECT_EQ(getVertexPitchFromType(EVT_TANGENTS), 60u);
    EXPECT_EQ(getVertexPitchFromType(EVT_COMPONENT_ARRAYS), 0u);
}

TEST(S3DVertex, EqualityToleratesRoundingInPositionsOnly)
{
    const S3DVertex a(1, 2, 3, 0, 1, 0, SColor(0xFF112233), 0.5f, 0.25f);
    S3DVertex b = a;
    // Near 1 this moves the float by about four representable steps, so the values really differ
    // and only a tolerance makes them equal.
    b.Pos.X += 0.0000005f;
    EXPECT_TRUE(a == b);
    b = a;
    b.TCoords.X += 0.0000005f;
    EXPECT_FALSE(a == b);
    b = a;
    b.Color = SColor(0xFF112234);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b); // equal positions and normals: ordered by colour word
    EXPECT_FALSE(b < a);
}

using testsupport::FakeTexture;

TEST(ITexture, NameIsLowerCasedOnlyAtConstruction)
{
    FakeTexture t("Tex/Car_\xC4.TGA");
    // Only the ASCII letters change; the byte 0xC4 passes through.
    EXPECT_STREQ(t.getName().c_str(), "tex/car_\xC4.tga");
    t.setName("New.TGA");
    EXPECT_STREQ(t.getName().c_str(), "New.TGA");
    FakeTexture unnamed(nullptr);
    EXPECT_STREQ(unnamed.getName().c_str(), "");
}

TEST(ITexture, SettersMarkDirtyOnlyOnChange)
{
    FakeTexture t("t");
    EXPECT_EQ(t.getStateFlags(), 0xFFu); // everything applied at the first bind
    EXPECT_EQ(t.getMinFilter(), ETF_LINEAR);
    EXPECT_EQ(t.getMagFilter(), ETF_LINEAR);
    EXPECT_EQ(t.getWrapS(), ETW_REPEAT);
    EXPECT_FLOAT_EQ(t.getMaxAnisotropy(), 1.0f);
    t.clearDirtyBits();
    EXPECT_EQ(t.getStateFlags(), 0u);

    t.setMinFilter(ETF_LINEAR);
    t.setWrapS(ETW_REPEAT);
    t.setMaxAnisotropy(1.0f);
    EXPECT_EQ(t.getDirtyBits(), 0u);

    t.setMinFilter(ETF_LINEAR_MIPMAP_LINEAR);
    t.setWrapT(ETW_MIRROR);
    t.setLODBias(-3.0f);
    EXPECT_EQ(t.getDirtyBits(), u32(ETSF_DIRTY_MIN_FILTER | ETSF_DIRTY_WRAP_T | ETSF_DIRTY_LOD_BIAS));

    t.setHasMipMaps(true);
    t.setIsRenderTarget(true);
    // Clears the dirty bits only: the mipmap and render target flags share the same word and must
    // survive.
    t.clearDirtyBits();
    EXPECT_EQ(t.getStateFlags(), u32(ETSF_HAS_MIP_MAPS | ETSF_RENDER_TARGET));
}
