/*
 * Computes the vertices and indices of basic shapes and packs them into meshes. Apart from the
 * arrow, a builder first limits or rejects sizes whose vertices 16-bit indices cannot reach, then
 * stores vertices, joins them through addCreatorTriangle and hands the buffer to a mesh. The
 * single-buffer shapes end in finishCreatorMesh; the terrain adds its blocks to the mesh itself,
 * and the arrow puts the cone's buffer into the cylinder's mesh. The index arithmetic depends on
 * the order in which the vertices were stored, so the two have to change together. The builders
 * keep no state between calls.
 */
#include "scene/CGeometryCreator.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/SMesh.h"
#include "scene/meshTriangles.h"
#include "video/CImage.h"
#include "video/IVideoDriver.h"
#include "video/ITexture.h"

#include <cmath>
#include <cstdio>

namespace duz
{
namespace scene
{

namespace
{

typedef CMeshBuffer<video::S3DVertex> CreatorBuffer;

const f32 kCreatorPi = 3.1415927f;
const f32 kCreatorTwoPi = 6.2831855f;
const f64 kCreatorReciprocalPi64 = 0.3183098861837907;
// 16-bit indices reach this many vertices of one buffer.
const u64 kCreatorMaxVertices = 65536;

// Box of the buffer, buffer into a new mesh, box of the mesh; the mesh is
// the buffer's only owner afterwards.
SMesh* finishCreatorMesh(CreatorBuffer* buffer, bool recalculateBufferBox = true)
{
    // The sphere passes false because it has set a wider box than its vertices would give.
    if (recalculateBufferBox)
        buffer->recalculateBoundingBox();
    SMesh* mesh = DUZ_NEW SMesh();
    mesh->addMeshBuffer(buffer);
    mesh->recalculateBoundingBox();
    buffer->drop();
    return mesh;
}

// Every triangle's face normal into its three vertices, in index order.
void setCreatorFaceNormals(CreatorBuffer* buffer)
{
    // Nothing is averaged: a vertex shared by several triangles ends with the normal of the last
    // one that uses it, so the order of the triangles affects the shading.
    meshtri::forEachTriangle(buffer, [buffer](u32 i0, u32 i1, u32 i2) {
        const core::vector3df n =
            meshtri::faceNormal(buffer->Vertices[i0].Pos, buffer->Vertices[i1].Pos, buffer->Vertices[i2].Pos);
        buffer->Vertices[i0].Normal = n;
        buffer->Vertices[i1].Normal = n;
        buffer->Vertices[i2].Normal = n;
    });
}

// Triangles turn clockwise seen from the outside (from above for the
// terrain and the hill plane): the driver's front face.
void addCreatorTriangle(CreatorBuffer* buffer, u32 a, u32 b, u32 c)
{
    // The cast drops the high bits, so a builder has to bound its vertex count before it gets
    // here.
    buffer->Indices.push_back(static_cast<u16>(a));
    buffer->Indices.push_back(static_cast<u16>(b));
    buffer->Indices.push_back(static_cast<u16>(c));
}

// Takes the count in 64 bits so that callers can multiply u32 sizes without wrapping before the
// test.
bool creatorVertexCountFits(u64 count, const char* what)
{
    // The limit itself is allowed: 65536 vertices have 65535 as their highest index, the largest a
    // u16 holds.
    if (count <= kCreatorMaxVertices)
        return true;
    char text[160];
    snprintf(text, sizeof(text), "Could not create %s mesh: %llu vertices do not fit 16-bit indices", what,
             static_cast<unsigned long long>(count));
    os::Printer::log(text, ELL_ERROR);
    return false;
}

} // namespace

// Stores Y rings of X + 1 vertices, then the top and the bottom pole. With 4 columns and 3 rings
// the pitch is 5, the rings take vertices 0 to 14, and the poles are 15 and 16.
IMesh* CGeometryCreator::createSphereMesh(f32 radius, u32 polyCountX, u32 polyCountY)
{
    u64 countX = polyCountX < 2 ? 2 : polyCountX;
    u64 countY = polyCountY < 2 ? 2 : polyCountY;
    // Shrinks the larger of the two counts, the rings on a tie. A request for 200 by 200 is 40000,
    // so the rings become 32767 / 201 = 163 and the columns stay at 200.
    if (countX * countY > 32767)
    {
        if (countY >= countX)
            countY = 32767 / (countX + 1);
        else
            countX = 32767 / countY > 0 ? 32767 / countY - 1 : 0;
    }
    // Extreme requests can leave a count below 2 after the limit, or too
    // many vertices for 16-bit indices: keep both usable and the vertices
    // within reach.
    if (countX < 2)
        countX = 2;
    if (countY < 2)
        countY = 2;
    // Raising a count to 2 can pass the limit again. 40000 by 40000 first gets 0 rings, raised to
    // 2, which would need 80004 vertices; the columns then drop to 65534 / 2 - 1 = 32766, giving
    // exactly 65536.
    if ((countX + 1) * countY + 2 > kCreatorMaxVertices)
    {
        if (countX >= countY)
            countX = (kCreatorMaxVertices - 2) / countY - 1;
        else
            countY = (kCreatorMaxVertices - 2) / (countX + 1);
    }
    const u32 X = static_cast<u32>(countX);
    const u32 Y = static_cast<u32>(countY);
    const u32 pitch = X + 1;

    CreatorBuffer* buffer = DUZ_NEW CreatorBuffer();
    buffer->Vertices.set_used(pitch * Y + 2);
    // Y - 1 bands of 2 * X triangles and two caps of X triangles make 2 * X * Y triangles, or 6 *
    // X * Y indices.
    buffer->Indices.reallocate(X * Y * 6);

    const video::SColor color(100, 255, 255, 255);

    // Rings from the top down; each ring's last vertex repeats its first
    // with u = 1, closing the texture seam.
    const f32 angleX = kCreatorTwoPi / static_cast<f32>(X);
    // The angle is stepped before a ring is placed, so 4 rings stand at 45, 90, 135 and 180
    // degrees from the top. The last ring therefore closes in on the bottom pole.
    const f32 angleY = kCreatorPi / static_cast<f32>(Y);
    f64 ay = 0.0;
    u32 i = 0;
    for (u32 k = 1; k <= Y; ++k)
    {
        ay += angleY;
        const f64 sinay = std::sin(ay);
        f64 ax = 0.0;
        for (u32 j = 0; j < X; ++j)
        {
            const core::vector3df pos(static_cast<f32>(radius * std::cos(ax) * sinay),
                                      static_cast<f32>(radius * std::cos(ay)),
                                      static_cast<f32>(radius * std::sin(ax) * sinay));
            // The sphere is centred on the origin, so the direction to a vertex is also its
            // normal.
            core::vector3df normal(pos);
            normal.normalize();

            f32 u;
            // Just the first ring works out u; the others copy it from the ring above, which keeps
            // the texture columns straight from top to bottom.
            if (k == 1)
            {
                // A normal straight up or down has no longitude to derive u from, so it takes the
                // middle of the texture.
                if (normal.Y == 1.0f || normal.Y == -1.0f)
                {
                    u = 0.5f;
                }
                else
                {
                    // Dividing by the ring's sine leaves the cosine of the longitude. Rounding can
                    // push it just past 1 or -1, where acos would return NaN, hence the clamps.
                    f64 c = normal.X / sinay;
                    if (c < -1.0)
                        c = -1.0;
                    if (c > 1.0)
                        c = 1.0;
                    u = static_cast<f32>(std::acos(c) * 0.5 * kCreatorReciprocalPi64);
                }
                // acos covers half a turn, giving u from 0 to 0.5; negative Z marks the other
                // half. At 270 degrees the cosine is 0, u starts as 0.25 and becomes 0.75.
                if (normal.Z < 0.0f)
                    u = 1.0f - u;
            }
            else
            {
                u = buffer->Vertices[i - pitch].TCoords.X;
            }

            buffer->Vertices[i] = video::S3DVertex(pos.X, pos.Y, pos.Z, normal.X, normal.Y, normal.Z, color, u,
                                                   static_cast<f32>(ay / kCreatorPi));
            ++i;
            ax += angleX;
        }
        // i now stands X past the start of the ring, so i - X is the ring's first vertex.
        buffer->Vertices[i] = buffer->Vertices[i - X];
        buffer->Vertices[i].TCoords.X = 1.0f;
        ++i;
    }

    const u32 top = pitch * Y;
    const u32 bottom = top + 1;
    buffer->Vertices[top] = video::S3DVertex(0.0f, radius, 0.0f, 0.0f, 1.0f, 0.0f, color, 0.5f, 0.0f);
    buffer->Vertices[bottom] = video::S3DVertex(0.0f, -radius, 0.0f, 0.0f, -1.0f, 0.0f, color, 0.5f, 1.0f);

    for (u32 band = 0; band + 1 < Y; ++band)
    {
        // Adding pitch to an index reaches the vertex below it on the next ring.
        const u32 level = pitch * band;
        for (u32 j = 0; j + 1 < X; ++j)
        {
            const u32 curr = level + j;
            addCreatorTriangle(buffer, curr + pitch, curr, curr + 1);
            addCreatorTriangle(buffer, curr + pitch, curr + 1, curr + 1 + pitch);
        }
        // The band's last quad ends on the repeated vertex at level + X, not on the ring's first
        // one, so u runs on to 1 instead of falling back to 0.
        addCreatorTriangle(buffer, level + X - 1 + pitch, level + X - 1, level + X);
        addCreatorTriangle(buffer, level + X - 1 + pitch, level + X, level + X + pitch);
    }
    const u32 last = (Y - 1) * pitch;
    // Each cap is a fan around its pole. The two list the ring in opposite directions, because one
    // is seen from above and the other from below.
    for (u32 j = 0; j + 1 < X; ++j)
    {
        addCreatorTriangle(buffer, top, j + 1, j);
        addCreatorTriangle(buffer, last + j, last + j + 1, bottom);
    }
    addCreatorTriangle(buffer, top, X, X - 1);
    // The bottom fan closes on the ring's first vertex, while the top one closes on the repeated
    // vertex; both pairs share their positions.
    addCreatorTriangle(buffer, last + X - 1, last, bottom);

    // The poles and the equator's four extremes, not the vertices.
    buffer->BoundingBox.reset(buffer->Vertices[bottom].Pos);
    buffer->BoundingBox.addInternalPoint(buffer->Vertices[top].Pos);
    buffer->BoundingBox.addInternalPoint(radius, 0.0f, 0.0f);
    buffer->BoundingBox.addInternalPoint(-radius, 0.0f, 0.0f);
    buffer->BoundingBox.addInternalPoint(0.0f, 0.0f, radius);
    buffer->BoundingBox.addInternalPoint(0.0f, 0.0f, -radius);
    // Recalculating from the vertices could shrink the box: with 3 columns no vertex lies below
    // -0.5 * radius on X.
    return finishCreatorMesh(buffer, false);
}

// Walks the height map block by block, row after row. A height-map pixel becomes one vertex, and a
// block's texture piece is cut from the matching area of the texture image.
IMesh* CGeometryCreator::createTerrainMesh(video::IImage* texture, video::IImage* heightmap,
                                           const core::dimension2d<f32>& stretchSize, f32 maxHeight,
                                           video::IVideoDriver* driver,
                                           const core::dimension2d<s32>& defaultVertexBlockSize, bool debugBorders)
{
    if (!texture || !heightmap)
        return nullptr;

    // With 1, neighbouring blocks repeat the pixels along their common edge and meet without a
    // gap: 64-wide blocks start at 0, 63 and 126. With 0 they start at 0, 64 and 128, and the
    // strip between pixels 63 and 64 stays open, which shows the borders.
    const s32 borderSkip = debugBorders ? 0 : 1;
    // Blocks advance by their size less the shared border: a smaller block
    // would never move on.
    if (defaultVertexBlockSize.Width - borderSkip < 1 || defaultVertexBlockSize.Height - borderSkip < 1)
    {
        char text[128];
        snprintf(text, sizeof(text), "Could not create terrain mesh: vertex blocks of %dx%d are too small",
                 defaultVertexBlockSize.Width, defaultVertexBlockSize.Height);
        os::Printer::log(text, ELL_ERROR);
        return nullptr;
    }
    // Has to follow the size check, since a negative size cast to u64 would turn into a huge one.
    if (!creatorVertexCountFits(static_cast<u64>(defaultVertexBlockSize.Width) *
                                    static_cast<u64>(defaultVertexBlockSize.Height),
                                "terrain"))
        return nullptr;

    const u32 tm = os::Timer::getRealTime() / 1000;
    const core::dimension2d<s32> hMapSize = heightmap->getDimension();
    const core::dimension2d<s32> tMapSize = texture->getDimension();
    // Texels per height-map pixel. A 1024-wide texture over a 256-wide map gives 4, so a 64-wide
    // block at pixel 63 takes 256 texels from texel 252 on.
    const core::dimension2d<f32> thRel(static_cast<f32>(tMapSize.Width) / static_cast<f32>(hMapSize.Width),
                                       static_cast<f32>(tMapSize.Height) / static_cast<f32>(hMapSize.Height));
    const f32 heightStep = maxHeight / 255.0f;

    SMesh* mesh = DUZ_NEW SMesh();
    core::position2d<s32> processed(0, 0);
    while (processed.Y < hMapSize.Height)
    {
        while (processed.X < hMapSize.Width)
        {
            core::dimension2d<s32> blockSize = defaultVertexBlockSize;
            // Blocks at the right and lower edges are cut to the pixels that remain.
            if (processed.X + blockSize.Width > hMapSize.Width)
                blockSize.Width = hMapSize.Width - processed.X;
            if (processed.Y + blockSize.Height > hMapSize.Height)
                blockSize.Height = hMapSize.Height - processed.Y;
            const s32 width = blockSize.Width;
            const s32 height = blockSize.Height;

            CreatorBuffer* buffer = DUZ_NEW CreatorBuffer();
            buffer->setHardwareMappingHint(EHM_STATIC, EBT_VERTEX_AND_INDEX);
            buffer->Vertices.reallocate(static_cast<u32>(width * height));

            core::vector3df pos(0.0f, 0.0f, processed.Y * stretchSize.Height);
            // Coordinates start half a step in and so fall on the middle of each vertex's share: a
            // width of 4 gives 0.125, 0.375, 0.625 and 0.875.
            core::vector2df tc(0.0f, 0.5f / height);
            for (s32 y = 0; y < height; ++y)
            {
                tc.X = 0.5f / width;
                pos.X = processed.X * stretchSize.Width;
                for (s32 x = 0; x < width; ++x)
                {
                    const video::SColor c = heightmap->getPixel(static_cast<u32>(processed.X + x),
                                                                static_cast<u32>(processed.Y + y));
                    // The mean of the three channels is the height: red 200, green 100 and blue 30
                    // give 110, which at a maxHeight of 51 (a step of 0.2) is 22.
                    pos.Y = static_cast<f32>((c.getRed() + c.getGreen() + c.getBlue()) / 3) * heightStep;
                    buffer->Vertices.push_back(
                        video::S3DVertex(pos, core::vector3df(0, 0, 0), video::SColor(255, 255, 255, 255), tc));
                    pos.X += stretchSize.Width;
                    tc.X += 1.0f / width;
                }
                pos.Z += stretchSize.Height;
                tc.Y += 1.0f / height;
            }

            // A block cut to one pixel in width or height reserves nothing here and skips the
            // loops below: it has vertices but no triangles.
            buffer->Indices.reallocate(static_cast<u32>((height - 1) * (width - 1) * 6));
            for (s32 y = 0; y < height - 1; ++y)
            {
                for (s32 x = 0; x < width - 1; ++x)
                {
                    // Vertices lie row by row, so c + 1 is the next along X and c + width the next
                    // along Z.
                    const u32 c = static_cast<u32>(y * width + x);
                    addCreatorTriangle(buffer, c, c + width, c + 1);
                    addCreatorTriangle(buffer, c + 1, c + width, c + 1 + width);
                }
            }
            setCreatorFaceNormals(buffer);

            if (buffer->getVertexCount())
            {
                char textureName[64];
                // The buffer is not in the mesh yet, so the count is this block's number, starting
                // at 0.
                snprintf(textureName, sizeof(textureName), "terrain%u_%u", tm, mesh->getMeshBufferCount());
                const core::position2d<s32> piecePos(static_cast<s32>(std::floor(processed.X * thRel.Width)),
                                                     static_cast<s32>(std::floor(processed.Y * thRel.Height)));
                const core::dimension2d<s32> pieceSize(static_cast<s32>(std::floor(width * thRel.Width)),
                                                       static_cast<s32>(std::floor(height * thRel.Height)));
                // A texture smaller than the height map can give a block no
                // texels at all: no texture for it.
                video::IImage* piece = (pieceSize.Width > 0 && pieceSize.Height > 0)
                                           ? DUZ_NEW video::CImage(texture, piecePos, pieceSize)
                                           : nullptr;
                // Without a driver or a piece the block keeps a null texture and the failure is
                // logged, but its geometry still goes into the mesh.
                video::ITexture* made = (driver && piece) ? driver->addTexture(textureName, piece) : nullptr;
                buffer->Material.setTexture(0, made);
                if (made)
                {
                    char text[128];
                    snprintf(text, sizeof(text), "Generated terrain texture (%dx%d): %s", made->getSize().Width,
                             made->getSize().Height, textureName);
                    os::Printer::log(text, ELL_INFORMATION);
                }
                else
                {
                    os::Printer::log("Could not create terrain texture.", textureName, ELL_ERROR);
                }
                // Releases the reference from creating the piece, whether or not a texture was
                // made from it.
                if (piece)
                    piece->drop();
            }

            buffer->recalculateBoundingBox();
            mesh->addMeshBuffer(buffer);
            // The mesh holds its own reference by now.
            buffer->drop();

            // Steps by the default size, not by the cut one: a last block one pixel wide would
            // otherwise advance by 0 and the loop would not end.
            processed.X += defaultVertexBlockSize.Width - borderSkip;
        }
        processed.X = 0;
        processed.Y += defaultVertexBlockSize.Height - borderSkip;
    }

    mesh->recalculateBoundingBox();
    return mesh;
}

// Lays the vertices out flat around the origin, lifts them by the hill pattern, and takes the
// normals from the finished triangles.
IMesh* CGeometryCreator::createHillPlaneMesh(const core::dimension2d<f32>& tileSize,
                                             const core::dimension2d<u32>& tileCount, video::SMaterial* material,
                                             f32 hillHeight, const core::dimension2d<f32>& countHills,
                                             const core::dimension2d<f32>& textureRepeatCount)
{
    // A side has one vertex more than it has tiles. 255 by 255 tiles need 65536 vertices and just
    // fit; 256 by 255 need 65792 and are refused.
    if (!creatorVertexCountFits((static_cast<u64>(tileCount.Width) + 1) * (static_cast<u64>(tileCount.Height) + 1),
                                "hill plane"))
        return nullptr;

    // Hill counts under 0.01, negative ones included, count as one hill.
    core::dimension2d<f32> hills = countHills;
    if (hills.Width < 0.01f)
        hills.Width = 1.0f;
    if (hills.Height < 0.01f)
        hills.Height = 1.0f;
    // Half the plane's size: subtracted to centre the grid, and the scale of the hill pattern
    // below.
    const core::vector2df centre(tileSize.Width * tileCount.Width * 0.5f, tileSize.Height * tileCount.Height * 0.5f);
    const core::dimension2d<f32> tx(textureRepeatCount.Width / tileCount.Width,
                                    textureRepeatCount.Height / tileCount.Height);

    CreatorBuffer* buffer = DUZ_NEW CreatorBuffer();
    buffer->Vertices.reallocate((tileCount.Width + 1) * (tileCount.Height + 1));
    f32 sx = 0.0f, tsx = 0.0f;
    for (u32 x = 0; x <= tileCount.Width; ++x)
    {
        f32 sy = 0.0f, tsy = 0.0f;
        for (u32 y = 0; y <= tileCount.Height; ++y)
        {
            video::S3DVertex v(sx - centre.X, 0.0f, sy - centre.Y, 0.0f, 0.0f, 0.0f,
                               video::SColor(255, 255, 255, 255), tsx, 1.0f - tsy);
            // X / centre.X runs from -1 to 1, so the sine passes through hills.Width full waves
            // across the plane. With one hill and a centre of 10, the point X = 5, Z = 0 rises to
            // hillHeight and X = -5 sinks to -hillHeight.
            if (hillHeight != 0.0f)
                v.Pos.Y = sinf(hills.Width * v.Pos.X * kCreatorPi / centre.X) *
                          cosf(v.Pos.Z * hills.Height * kCreatorPi / centre.Y) * hillHeight;
            buffer->Vertices.push_back(v);
            sy += tileSize.Height;
            tsy += tx.Height;
        }
        sx += tileSize.Width;
        tsx += tx.Width;
    }

    const u32 h = tileCount.Height + 1;
    buffer->Indices.reallocate(tileCount.Width * tileCount.Height * 6);
    for (u32 x = 0; x < tileCount.Width; ++x)
    {
        for (u32 y = 0; y < tileCount.Height; ++y)
        {
            // Vertices lie column by column, h to a column, so + 1 steps along Z and + h along X.
            // With 2 tiles along Z, h is 3 and tile (1, 1) has the corners 4, 5, 7 and 8.
            const u32 current = x * h + y;
            addCreatorTriangle(buffer, current, current + 1, current + h);
            addCreatorTriangle(buffer, current + 1, current + 1 + h, current + h);
        }
    }
    // Needs the final heights and the complete index list, so it comes after both loops.
    setCreatorFaceNormals(buffer);
    if (material)
        buffer->Material = *material;
    return finishCreatorMesh(buffer);
}

// Places two vertical edges per segment, joins them into the side, then closes the bottom and, on
// request, the top with fans. oblique shifts the upper rim along X and so slants the body.
IMesh* CGeometryCreator::createCylinderMesh(f32 radius, f32 length, u32 tesselation, const video::SColor& color,
                                            bool closeTop, f32 oblique)
{
    // Zero segments would make the reciprocal infinite and let 4 * n - 2 wrap around.
    if (tesselation == 0)
    {
        os::Printer::log("Could not create cylinder mesh: no tesselation", ELL_ERROR);
        return nullptr;
    }
    const u64 t = tesselation;
    // Four rim vertices per segment plus one or two centres: 8 segments with a closed top need 34.
    if (!creatorVertexCountFits(4 * t + (closeTop ? 2 : 1), "cylinder"))
        return nullptr;
    const u32 n = tesselation;

    CreatorBuffer* buffer = DUZ_NEW CreatorBuffer();
    buffer->Vertices.reallocate(4 * n + (closeTop ? 2 : 1));
    // The side takes 12 indices per segment and each cap 6, so 18 in total with an open top and 24
    // with a closed one.
    buffer->Indices.reallocate(n * 2 * (closeTop ? 12 : 9));

    const f32 recTesselation = 1.0f / static_cast<f32>(n);
    f32 tcx = 0.0f;
    for (u32 i = 0; i < n; ++i)
    {
        const f32 angle = recTesselation * kCreatorTwoPi * static_cast<f32>(i);
        const f32 half = angle + recTesselation * kCreatorTwoPi * 0.5f;
        const f32 sa = sinf(angle), ca = cosf(angle), sh = sinf(half), ch = cosf(half);
        // The order bottom, top, bottom, top puts the lower rim on even indices and the upper rim
        // on odd ones. The index loops below rely on it.
        const core::vector3df corners[4] = {core::vector3df(radius * ca, 0.0f, radius * sa),
                                            core::vector3df(radius * ca + oblique, length, radius * sa),
                                            core::vector3df(radius * ch, 0.0f, radius * sh),
                                            core::vector3df(radius * ch + oblique, length, radius * sh)};
        const core::vector2df tcs[4] = {core::vector2df(tcx, 0.0f), core::vector2df(tcx, 1.0f),
                                        core::vector2df(tcx + 0.5f * recTesselation, 0.0f),
                                        core::vector2df(tcx + 0.5f * recTesselation, 1.0f)};
        for (u32 c = 0; c < 4; ++c)
        {
            // The normal is the direction from the origin to the corner: level on the lower rim,
            // leaning upward on the upper one when length is positive.
            core::vector3df normal(corners[c]);
            normal.normalize();
            buffer->Vertices.push_back(video::S3DVertex(corners[c], normal, color, tcs[c]));
        }
        tcx += recTesselation;
    }

    // The lower vertex of the last edge. With 3 segments it is 10: the loop joins edges 0 to 10 in
    // steps of 2, and the two triangles after it join 10 and 11 back to 0 and 1.
    const u32 nonWrapped = 4 * n - 2;
    for (u32 i = 0; i != nonWrapped; i += 2)
    {
        addCreatorTriangle(buffer, i + 2, i, i + 1);
        addCreatorTriangle(buffer, i + 2, i + 1, i + 3);
    }
    addCreatorTriangle(buffer, 0, nonWrapped, nonWrapped + 1);
    addCreatorTriangle(buffer, 0, nonWrapped + 1, 1);

    // The centre is pushed right after the 4 * n rim vertices, which gives it this index; the fan
    // around it uses the even ones.
    const u32 bottomCentre = 4 * n;
    buffer->Vertices.push_back(video::S3DVertex(0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, color, 1.0f, 1.0f));
    for (u32 i = 0; i != nonWrapped; i += 2)
        addCreatorTriangle(buffer, bottomCentre, i, i + 2);
    addCreatorTriangle(buffer, bottomCentre, nonWrapped, 0);

    if (closeTop)
    {
        // Follows the bottom centre, hence the 1; this fan runs over the odd indices of the upper
        // rim.
        const u32 topCentre = 4 * n + 1;
        buffer->Vertices.push_back(video::S3DVertex(oblique, length, 0.0f, 0.0f, 1.0f, 0.0f, color, 0.0f, 0.0f));
        for (u32 i = 0; i != nonWrapped; i += 2)
            addCreatorTriangle(buffer, i + 1, topCentre, i + 3);
        addCreatorTriangle(buffer, nonWrapped + 1, topCentre, 1);
    }
    return finishCreatorMesh(buffer);
}

// Makes one rim that the side and the base share, then a fan up to the apex and another to the
// base centre. oblique moves the apex along X, off the middle of the base.
IMesh* CGeometryCreator::createConeMesh(f32 radius, f32 length, u32 tesselation, const video::SColor& colorTop,
                                        const video::SColor& colorBottom, f32 oblique)
{
    if (tesselation == 0)
    {
        os::Printer::log("Could not create cone mesh: no tesselation", ELL_ERROR);
        return nullptr;
    }
    // Two rim vertices per segment, the apex and the base centre.
    if (!creatorVertexCountFits(2 * static_cast<u64>(tesselation) + 2, "cone"))
        return nullptr;
    const u32 t = tesselation;

    CreatorBuffer* buffer = DUZ_NEW CreatorBuffer();
    buffer->Vertices.reallocate(2 * t + 2);
    buffer->Indices.reallocate(12 * t);

    const f32 angleStep = kCreatorTwoPi / static_cast<f32>(t);
    for (u32 i = 0; i < t; ++i)
    {
        // A segment has a point at its start and one at its middle, so 3 segments give a rim of 6
        // points, 60 degrees apart.
        const f32 angles[2] = {angleStep * i, angleStep * i + angleStep * 0.5f};
        for (f32 a : angles)
        {
            const core::vector3df pos(radius * cosf(a), 0.0f, radius * sinf(a));
            core::vector3df normal(pos);
            normal.normalize();
            // The rim has colorTop for the base as well, so the underside blends from colorTop at
            // its edge to colorBottom at its centre.
            buffer->Vertices.push_back(video::S3DVertex(pos, normal, colorTop, core::vector2df(0.0f, 0.0f)));
        }
    }
    const u32 last = 2 * t - 1;

    // Must match the push order: with 3 segments the rim is 0 to 5, the apex 6 and the base centre
    // 7.
    const u32 apex = 2 * t;
    buffer->Vertices.push_back(video::S3DVertex(oblique, length, 0.0f, 0.0f, 1.0f, 0.0f, colorTop, 0.0f, 0.0f));
    for (u32 i = 0; i != last; ++i)
        addCreatorTriangle(buffer, i, apex, i + 1);
    // The loop stops before the last rim point; this triangle closes the ring back to point 0.
    addCreatorTriangle(buffer, last, apex, 0);

    const u32 base = 2 * t + 1;
    buffer->Vertices.push_back(video::S3DVertex(0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, colorBottom, 0.0f, 0.0f));
    for (u32 i = 0; i != last; ++i)
        addCreatorTriangle(buffer, base, i, i + 1);
    addCreatorTriangle(buffer, base, last, 0);

    return finishCreatorMesh(buffer);
}

// Builds the two parts separately, lifts the cone onto the cylinder and moves its buffer over, so
// the arrow has one buffer per part.
IMesh* CGeometryCreator::createArrowMesh(u32 tesselationCylinder, u32 tesselationCone, f32 height, f32 cylinderHeight,
                                         f32 width0, f32 width1, video::SColor vtxColor0, video::SColor vtxColor1)
{
    // The cast holds because the cylinder comes from finishCreatorMesh, which creates an SMesh; a
    // null result passes through to the check. The top stays open, as the cone's base sits there.
    SMesh* mesh = static_cast<SMesh*>(
        createCylinderMesh(width0, cylinderHeight, tesselationCylinder, vtxColor0, false, 0.0f));
    if (!mesh)
        return nullptr;
    // The cone gets the remaining height: with height 4 and a cylinder of 2.4 it is 1.6 long, and
    // lifting it by 2.4 puts the apex at 4.
    IMesh* cone = createConeMesh(width1, height - cylinderHeight, tesselationCone, vtxColor1, vtxColor0, 0.0f);
    if (!cone)
    {
        // The cylinder is already built and would leak without this.
        mesh->drop();
        return nullptr;
    }
    for (u32 b = 0; b < cone->getMeshBufferCount(); ++b)
    {
        IMeshBuffer* buffer = cone->getMeshBuffer(b);
        for (u32 i = 0; i < buffer->getVertexCount(); ++i)
            buffer->getPosition(i).Y += cylinderHeight;
        // The box still describes the cone before it was lifted, and the mesh's box is to be
        // renewed after it.
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
    }
    // Frees the cone's mesh; its buffer lives on through the reference the arrow's mesh took.
    cone->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

} // namespace scene
} // namespace duz
