// The three interleaved vertex layouts. Each begins with the standard part:
// position, normal, colour and first texture coordinates, so that any vertex
// can be read through an S3DVertex. Sizes (36, 44, 60 bytes) are part of the
// GL driver's contract: it hands the arrays to the GL with these strides.
#pragma once

#include "core/vector2d.h"
#include "core/vector3d.h"
#include "video/EVertexTypes.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{

struct S3DVertex
{
    S3DVertex() = default;
    S3DVertex(f32 x, f32 y, f32 z, f32 nx, f32 ny, f32 nz, SColor c, f32 tu, f32 tv)
        : Pos(x, y, z), Normal(nx, ny, nz), Color(c), TCoords(tu, tv)
    {
    }
    S3DVertex(const core::vector3df& pos, const core::vector3df& normal, SColor color,
              const core::vector2df& tcoords)
        : Pos(pos), Normal(normal), Color(color), TCoords(tcoords)
    {
    }

    core::vector3df Pos;
    core::vector3df Normal;
    SColor Color;
    core::vector2df TCoords;

    // Positions and normals within the vectors' rounding tolerance, the colour
    // and the texture coordinates exactly.
    bool operator==(const S3DVertex& o) const
    {
        return Pos == o.Pos && Normal == o.Normal && Color == o.Color && TCoords.X == o.TCoords.X &&
               TCoords.Y == o.TCoords.Y;
    }
    bool operator!=(const S3DVertex& o) const { return !(*this == o); }

    bool operator<(const S3DVertex& o) const
    {
        return (Pos < o.Pos) || ((Pos == o.Pos) && (Normal < o.Normal)) ||
               ((Pos == o.Pos) && (Normal == o.Normal) && (Color < o.Color)) ||
               ((Pos == o.Pos) && (Normal == o.Normal) && (Color == o.Color) && (TCoords < o.TCoords));
    }

    E_VERTEX_TYPE getType() const { return EVT_STANDARD; }
};

// A vertex with a second set of texture coordinates (lightmaps).
struct S3DVertex2TCoords : public S3DVertex
{
    S3DVertex2TCoords() = default;
    S3DVertex2TCoords(f32 x, f32 y, f32 z, f32 nx, f32 ny, f32 nz, SColor c, f32 tu, f32 tv, f32 tu2,
                      f32 tv2)
        : S3DVertex(x, y, z, nx, ny, nz, c, tu, tv), TCoords2(tu2, tv2)
    {
    }
    S3DVertex2TCoords(const core::vector3df& pos, const core::vector3df& normal, SColor color,
                      const core::vector2df& tcoords, const core::vector2df& tcoords2)
        : S3DVertex(pos, normal, color, tcoords), TCoords2(tcoords2)
    {
    }
    // The standard part of o with the second coordinates cleared.
    explicit S3DVertex2TCoords(const S3DVertex& o) : S3DVertex(o) {}

    core::vector2df TCoords2;

    bool operator==(const S3DVertex2TCoords& o) const
    {
        return S3DVertex::operator==(o) && TCoords2.X == o.TCoords2.X && TCoords2.Y == o.TCoords2.Y;
    }
    bool operator!=(const S3DVertex2TCoords& o) const { return !(*this == o); }

    E_VERTEX_TYPE getType() const { return EVT_2TCOORDS; }
};

// A vertex with a tangent and a binormal (normal and parallax mapping).
struct S3DVertexTangents : public S3DVertex
{
    S3DVertexTangents() = default;
    S3DVertexTangents(f32 x, f32 y, f32 z, f32 nx = 0.0f, f32 ny = 0.0f, f32 nz = 0.0f,
                      SColor c = SColor(0xFFFFFFFF), f32 tu = 0.0f, f32 tv = 0.0f, f32 tanx = 0.0f,
                      f32 tany = 0.0f, f32 tanz = 0.0f, f32 bx = 0.0f, f32 by = 0.0f, f32 bz = 0.0f)
        : S3DVertex(x, y, z, nx, ny, nz, c, tu, tv), Tangent(tanx, tany, tanz), Binormal(bx, by, bz)
    {
    }
    S3DVertexTangents(const core::vector3df& pos, const core::vector3df& normal, SColor color,
                      const core::vector2df& tcoords,
                      const core::vector3df& tangent = core::vector3df(),
                      const core::vector3df& binormal = core::vector3df())
        : S3DVertex(pos, normal, color, tcoords), Tangent(tangent), Binormal(binormal)
    {
    }

    core::vector3df Tangent;
    core::vector3df Binormal;

    bool operator==(const S3DVertexTangents& o) const
    {
        return S3DVertex::operator==(o) && Tangent == o.Tangent && Binormal == o.Binormal;
    }
    bool operator!=(const S3DVertexTangents& o) const { return !(*this == o); }

    E_VERTEX_TYPE getType() const { return EVT_TANGENTS; }
};

static_assert(sizeof(S3DVertex) == 36, "standard vertex is 36 bytes");
static_assert(sizeof(S3DVertex2TCoords) == 44, "two-coordinate vertex is 44 bytes");
static_assert(sizeof(S3DVertexTangents) == 60, "tangent vertex is 60 bytes");

// Bytes per vertex of an interleaved vertex type; 0 for component arrays.
inline unsigned int getVertexPitchFromType(E_VERTEX_TYPE vertexType)
{
    switch (vertexType)
    {
    case EVT_STANDARD:
        return sizeof(S3DVertex);
    case EVT_2TCOORDS:
        return sizeof(S3DVertex2TCoords);
    case EVT_TANGENTS:
        return sizeof(S3DVertexTangents);
    default:
        return 0;
    }
}

} // namespace video
} // namespace duz
