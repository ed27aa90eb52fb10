/*
 * Keeps a square height grid in two forms: Mesh holds the source vertices, RenderBuffer the same
 * vertices already scaled, moved and rotated into the world. setPosition, setRotation and setScale
 * store their value in TerrainData and run applyTransformation, which places the vertices again
 * and then refreshes the patch boxes. Registration runs the level of detail and index
 * calculations, after which render draws the first IndicesToRender indices. getHeight goes the
 * other way, taking a world point back into the grid and interpolating the source heights.
 */
#include "scene/CTerrainSceneNode.h"

#include "core/DuzAlloc.h"
#include "core/IdentityMatrix.h"
#include "io/IFileSystem.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

// What getHeight answers outside the grid.
static const f32 kTerrainOutsideHeight = -999999.9f;

// CalcPatchSize counts the cells along a patch side, one fewer than its vertices: 17 vertices span
// 16 cells. The box starts inside out, so that the first point added sets both of its corners.
CTerrainSceneNode::STerrainData::STerrainData(s32 patchSize, s32 maxLOD, const core::vector3df& position,
                                              const core::quaternion& rotation, const core::vector3df& scale)
    : Position(position), Rotation(rotation), Scale(scale), PatchSize(patchSize), CalcPatchSize(patchSize - 1),
      MaxLOD(maxLOD),
      BoundingBox(core::vector3df(99999.9f, 99999.9f, 99999.9f), core::vector3df(-99999.9f, -99999.9f, -99999.9f))
{
}

CTerrainSceneNode::CTerrainSceneNode(io::IFileSystem* fs, s32 id, s32 maxLOD, E_TERRAIN_PATCH_SIZE patchSize,
                                     const core::vector3df& position, const core::quaternion& rotation,
                                     const core::vector3df& scale)
    : ITerrainSceneNode(id, position, rotation, scale),
      TerrainData(patchSize, maxLOD, position, rotation, scale),
      OldCameraPosition(-99999.9f, -99999.9f, -99999.9f), OldCameraRotation(-99999.9f, -99999.9f, -99999.9f),
      FileSystem(fs)
{
    RenderBuffer = DUZ_NEW CDynamicMeshBuffer(video::EVT_2TCOORDS, video::EIT_16BIT);
    if (FileSystem)
        FileSystem->grab();
    setAutomaticCulling(EAC_OFF);
}

CTerrainSceneNode::~CTerrainSceneNode()
{
    delete[] TerrainData.Patches;
    if (FileSystem)
        FileSystem->drop();
    if (RenderBuffer)
        RenderBuffer->drop();
}

// ---- patches ----

bool CTerrainSceneNode::validPatch(s32 patchX, s32 patchZ) const
{
    return TerrainData.Patches && patchX >= 0 && patchZ >= 0 && patchX < TerrainData.PatchCount &&
           patchZ < TerrainData.PatchCount;
}

const core::aabbox3d<f32>& CTerrainSceneNode::getBoundingBox(s32 patchX, s32 patchZ) const
{
    // A patch outside the grid has no box: the caller gets an empty one.
    static const core::aabbox3d<f32> noPatch(0, 0, 0, 0, 0, 0);
    if (!validPatch(patchX, patchZ))
        return noPatch;
    // patchX selects the row of patches and patchZ the place in it, the same order in which
    // calculatePatchData fills the array.
    return TerrainData.Patches[patchX * TerrainData.PatchCount + patchZ].BoundingBox;
}

void CTerrainSceneNode::createPatches()
{
    // Only whole patches count: a Size of 257 with 16 cells per patch gives 256 / 16 = 16 per
    // side. A grid without a whole patch gives 0.
    TerrainData.PatchCount = TerrainData.CalcPatchSize > 0 && TerrainData.Size > 0
                                 ? (TerrainData.Size - 1) / TerrainData.CalcPatchSize
                                 : 0;
    delete[] TerrainData.Patches;
    // With a count of 0 the pointer stays null, which validPatch relies on. The new patches have
    // no boxes or neighbours until calculatePatchData runs.
    TerrainData.Patches = nullptr;
    const s32 n = TerrainData.PatchCount * TerrainData.PatchCount;
    if (n > 0)
        TerrainData.Patches = DUZ_NEW STerrainPatch[n];
}

void CTerrainSceneNode::calculatePatchData()
{
    TerrainData.BoundingBox = core::aabbox3df(core::vector3df(999999.9f, 999999.9f, 999999.9f),
                                              core::vector3df(-999999.9f, -999999.9f, -999999.9f));
    const s32 count = TerrainData.PatchCount;
    const s32 s = TerrainData.CalcPatchSize;
    const s32 size = TerrainData.Size;
    const auto* vertices = static_cast<const video::S3DVertex2TCoords*>(RenderBuffer->getVertices());
    // The loops below index the full size · size grid, so a smaller render buffer must not be
    // read.
    const bool haveVertices = RenderBuffer->getVertexCount() >= static_cast<u32>(size * size);
    for (s32 r = 0; r < count; ++r)
        for (s32 c = 0; c < count; ++c)
        {
            STerrainPatch& p = TerrainData.Patches[r * count + c];
            p.CurrentLOD = 0;
            p.BoundingBox = core::aabbox3df(core::vector3df(999999.9f, 999999.9f, 999999.9f),
                                            core::vector3df(-999999.9f, -999999.9f, -999999.9f));
            // Both end rows and columns are included, since neighbouring patches share their edge
            // vertices: with s = 16, patch row 0 covers rows 0 to 16 and patch row 1 rows 16 to
            // 32.
            if (haveVertices)
                for (s32 row = r * s; row <= (r + 1) * s; ++row)
                    for (s32 column = c * s; column <= (c + 1) * s; ++column)
                        p.BoundingBox.addInternalPoint(vertices[row * size + column].Pos);
            TerrainData.BoundingBox.addInternalBox(p.BoundingBox);
            p.Center = p.BoundingBox.getCenter();
            // Neighbours are null at the grid's edge. They point into the Patches array, so they
            // die with it when createPatches replaces it.
            p.Top = r > 0 ? &TerrainData.Patches[(r - 1) * count + c] : nullptr;
            p.Bottom = r < count - 1 ? &TerrainData.Patches[(r + 1) * count + c] : nullptr;
            p.Left = c > 0 ? &TerrainData.Patches[r * count + c - 1] : nullptr;
            p.Right = c < count - 1 ? &TerrainData.Patches[r * count + c + 1] : nullptr;
        }
    TerrainData.Center = TerrainData.BoundingBox.getCenter();
    if (UseDefaultRotationPivot)
        TerrainData.RotationPivot = TerrainData.Center;
}

// ---- placement ----

void CTerrainSceneNode::setPosition(const core::vector3df& newpos)
{
    TerrainData.Position = newpos;
    applyTransformation();
    ForceRecalculation = true;
}

void CTerrainSceneNode::setRotation(const core::quaternion& rotation)
{
    TerrainData.Rotation = rotation;
    applyTransformation();
    ForceRecalculation = true;
}

void CTerrainSceneNode::setScale(const core::vector3df& scale)
{
    TerrainData.Scale = scale;
    applyTransformation();
    ForceRecalculation = true;
}

void CTerrainSceneNode::setRotationPivot(const core::vector3df& pivot)
{
    // From now on calculatePatchData no longer moves the pivot to the terrain's centre. The
    // vertices take up the new pivot the next time applyTransformation runs.
    UseDefaultRotationPivot = false;
    TerrainData.RotationPivot = pivot;
}

void CTerrainSceneNode::applyTransformation()
{
    if (!Mesh.getMeshBufferCount())
        return;
    const core::matrix4 rotation = TerrainData.Rotation.getMatrix();
    IDynamicMeshBuffer* mb = static_cast<IDynamicMeshBuffer*>(Mesh.getMeshBuffer(0));
    // Always starting from the untouched source vertices keeps repeated calls from adding one
    // placement onto another.
    const auto* source = static_cast<const video::S3DVertex2TCoords*>(mb->getVertices());
    auto* target = static_cast<video::S3DVertex2TCoords*>(RenderBuffer->getVertices());
    const u32 n = mb->getVertexCount() < RenderBuffer->getVertexCount() ? mb->getVertexCount()
                                                                         : RenderBuffer->getVertexCount();
    const core::vector3df& s = TerrainData.Scale;
    const core::vector3df& t = TerrainData.Position;
    const core::vector3df& pivot = TerrainData.RotationPivot;
    for (u32 i = 0; i < n; ++i)
    {
        const core::vector3df& q = source[i].Pos;
        // Scale and position come first, so the pivot is a point in the world, not in the grid.
        // For example X = 2, scale 10 and position 5 give 25; a half turn about the Y axis with
        // the pivot at 20 makes that 15.
        core::vector3df p(q.X * s.X + t.X, q.Y * s.Y + t.Y, q.Z * s.Z + t.Z);
        p -= pivot;
        rotation.rotateVect(p);
        p += pivot;
        target[i].Pos = p;
    }
    calculateDistanceThresholds(true);
    // Must follow the loop, because the patch boxes are measured from the placed vertices.
    calculatePatchData();
    RenderBuffer->setDirty(EBT_VERTEX);
}

// ---- height ----

f32 CTerrainSceneNode::getHeight(f32 x, f32 z) const
{
    if (!Mesh.getMeshBufferCount())
        return 0.0f;

    // The exact inverse of the vertex placement: about the pivot, back
    // through the rotation, then the position and the scale.
    const core::vector3df& s = TerrainData.Scale;
    // X and Z are divided by their scales below; the Y scale only multiplies, so it may be 0.
    if (s.X == 0.0f || s.Z == 0.0f)
        return kTerrainOutsideHeight;
    core::matrix4 inverse;
    if (!TerrainData.Rotation.getMatrix().getInverse(inverse))
        return kTerrainOutsideHeight;
    core::vector3df pos(x, 0.0f, z);
    pos -= TerrainData.RotationPivot;
    inverse.rotateVect(pos);
    pos += TerrainData.RotationPivot;
    pos -= TerrainData.Position;
    pos.X /= s.X;
    pos.Z /= s.Z;

    // Compared as floats, so a point beyond the integer range is outside too.
    const f32 fx = std::floor(pos.X);
    const f32 fz = std::floor(pos.Z);
    const s32 size = TerrainData.Size;
    // The negated form also turns away NaN, which fails every comparison. The limit is size - 2
    // because the corners at X + 1 and Z + 1 are read too: with a size of 257 the last cell starts
    // at 255, and a point at exactly 256 is outside.
    if (!(fx >= 0.0f && fz >= 0.0f && fx <= static_cast<f32>(size - 2) && fz <= static_cast<f32>(size - 2)))
        return kTerrainOutsideHeight;
    const s32 X = static_cast<s32>(fx);
    const s32 Z = static_cast<s32>(fz);

    const IMeshBuffer* mb = Mesh.getMeshBuffer(0);
    const auto* v = static_cast<const video::S3DVertex2TCoords*>(mb->getVertices());
    const f32 a = v[X * size + Z].Pos.Y;
    const f32 b = v[(X + 1) * size + Z].Pos.Y;
    const f32 c = v[X * size + Z + 1].Pos.Y;
    const f32 d = v[(X + 1) * size + Z + 1].Pos.Y;
    const f32 dx = pos.X - fx;
    const f32 dz = pos.Z - fz;
    // The cell is split along the diagonal from a to d, and each half is a flat triangle. With a =
    // 10, b = 14, d = 20, dx = 0.75 and dz = 0.25 the height is 10 + 1.5 + 3 = 14.5. On the
    // diagonal both formulas agree, so there is no step.
    const f32 height = dx > dz ? a + (d - b) * dz + (b - a) * dx : a + (d - c) * dx + (c - a) * dz;
    return height * s.Y + TerrainData.Position.Y;
}

// ---- frame ----

video::SMaterial& CTerrainSceneNode::getMaterial(u32 i)
{
    // An index out of range gets a spare material that render does not use, so changes to it have
    // no visible effect.
    if (i < Mesh.getMeshBufferCount())
        return Mesh.getMeshBuffer(i)->getMaterial();
    return SpareMaterial;
}

void CTerrainSceneNode::OnRegisterSceneNode()
{
    if (!IsVisible || !SceneManager || !SceneManager->getActiveCamera())
        return;
    preRenderLODCalculations();
    preRenderIndicesCalculations();
    ISceneNode::OnRegisterSceneNode();
    // Cleared only after both calculations. While the node is hidden or has no camera, the early
    // return leaves the flag set for a later frame.
    ForceRecalculation = false;
}

void CTerrainSceneNode::render(void* renderData)
{
    if (!IsVisible || !SceneManager || !SceneManager->getActiveCamera() || !Mesh.getMeshBufferCount())
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    if (!driver)
        return;
    // The vertices in RenderBuffer are already in world space; the node's own transformation would
    // place them a second time.
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    if (!renderData)
        return;
    driver->setMaterial(Mesh.getMeshBuffer(0)->getMaterial());
    IIndexBuffer& indices = RenderBuffer->getIndexBuffer();
    const u32 full = indices.size();
    // Shortens the buffer for this one draw and then gives back its full size: with 1536 indices
    // and 600 to render, 600 are drawn and the size returns to 1536.
    indices.set_used(IndicesToRender);
    driver->drawMeshBuffer(RenderBuffer);
    indices.set_used(full);
}

} // namespace scene
} // namespace duz
