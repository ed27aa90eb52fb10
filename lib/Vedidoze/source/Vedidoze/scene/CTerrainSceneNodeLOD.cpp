// The terrain's level of detail: distance thresholds, the per-frame choice
// of each patch's detail and the index list that stitches patches of
// different detail without cracks.
#include "scene/CTerrainSceneNode.h"

#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/SViewFrustum.h"

#include <cmath>

namespace duz
{
namespace scene
{

// Thresholds are squared distances, since preRenderLODCalculations compares them with
// getDistanceFromSQ. Once overrideLODDistance has been called the list is left alone, so a later
// load keeps the caller's distances.
void CTerrainSceneNode::calculateDistanceThresholds(bool)
{
    if (OverrideDistanceThreshold)
        return;
    TerrainData.LODDistanceThreshold.clear();
    const f64 unit = static_cast<f64>(static_cast<f32>(TerrainData.PatchSize * TerrainData.PatchSize) *
                                      TerrainData.Scale.X * TerrainData.Scale.Z);
    for (s32 i = 0; i < TerrainData.MaxLOD; ++i)
    {
        // Integer division makes k run 1, 2, 4, 5, 7. With PatchSize 17 and scale 1 the unit is
        // 289, so the list starts 289, 1156, 4624, 7225.
        const f64 k = static_cast<f64>(i + 1 + i / 2);
        TerrainData.LODDistanceThreshold.push_back(k * k * unit);
    }
}

bool CTerrainSceneNode::overrideLODDistance(s32 LOD, f64 newDistance)
{
    OverrideDistanceThreshold = true;
    if (LOD < 0 || LOD >= TerrainData.MaxLOD || static_cast<u32>(LOD) >= TerrainData.LODDistanceThreshold.size())
        return false;
    // Squared to match the other entries: a distance of 50 is stored as 2500.
    TerrainData.LODDistanceThreshold[LOD] = newDistance * newDistance;
    return true;
}

// Direction angles in degrees brought into [0, 360).
static f32 terrainWrapDegrees(f64 angle)
{
    // One added turn is enough, because the atan2 results passed in lie between -180 and 180
    // degrees.
    f32 a = static_cast<f32>(angle);
    if (a < 0.0f)
        a += 360.0f;
    // A tiny negative angle such as -0.000001 rounds to exactly 360 as a float once the turn is
    // added; this brings it back to 0.
    if (a >= 360.0f)
        a -= 360.0f;
    return a;
}

void CTerrainSceneNode::preRenderLODCalculations()
{
    if (!Mesh.getMeshBufferCount() || !SceneManager)
        return;
    // Registered before the camera tests below, so the terrain is still drawn in frames where the
    // patch levels are kept as they are.
    SceneManager->registerNodeForRendering(this, &Mesh.getMeshBuffer(0)->getMaterial(), reinterpret_cast<void*>(1),
                                           ESNRP_AUTOMATIC);
    ICameraSceneNode* camera = SceneManager->getActiveCamera();
    if (!camera)
        return;

    const core::vector3df P = camera->getAbsolutePosition();
    const core::vector3df D = camera->getTarget() - P;
    const f32 fov = camera->getFOV();
    const f64 dx = D.X, dy = D.Y, dz = D.Z;
    // Yaw is 0 looking along +Z and 90 along +X. Pitch is 0 when level, 90 straight down and 270
    // straight up.
    const f32 yaw = terrainWrapDegrees(std::atan2(dx, dz) * 57.29577951308232);
    const f32 pitch = terrainWrapDegrees(std::atan2(std::sqrt(dx * dx + dz * dz), dy) * 57.29577951308232 - 90.0);

    // The levels are kept only while all six differences stay below their deltas. Angles are
    // compared without wrapping, so turning from 359.9 to 0.1 degrees counts as a large change and
    // merely costs one recalculation.
    if (!ForceRecalculation && std::fabs(pitch - OldCameraRotation.X) < CameraRotationDelta &&
        std::fabs(yaw - OldCameraRotation.Y) < CameraRotationDelta &&
        std::fabs(P.X - OldCameraPosition.X) < CameraMovementDelta &&
        std::fabs(P.Y - OldCameraPosition.Y) < CameraMovementDelta &&
        std::fabs(P.Z - OldCameraPosition.Z) < CameraMovementDelta && std::fabs(fov - OldCameraFOV) < CameraFOVDelta)
        return;

    // Stored only when the levels are recalculated. A slow drift therefore adds up against the old
    // position until it passes the delta, instead of being forgotten frame by frame.
    OldCameraPosition = P;
    OldCameraRotation.set(pitch, yaw, 0.0f);
    OldCameraFOV = fov;

    const core::aabbox3df& view = camera->getViewFrustum()->boundingBox;
    const s32 n = TerrainData.PatchCount * TerrainData.PatchCount;
    for (s32 j = 0; j < n; ++j)
    {
        STerrainPatch& patch = TerrainData.Patches[j];
        const core::aabbox3df& box = patch.BoundingBox;
        // Box against box, with touching counted as overlap. This is coarser than the frustum
        // itself: a patch in a corner of the view box but outside the frustum keeps a level and is
        // drawn.
        const bool overlaps = view.MinEdge.X <= box.MaxEdge.X && view.MinEdge.Y <= box.MaxEdge.Y &&
                              view.MinEdge.Z <= box.MaxEdge.Z && view.MaxEdge.X >= box.MinEdge.X &&
                              view.MaxEdge.Y >= box.MinEdge.Y && view.MaxEdge.Z >= box.MinEdge.Z;
        if (!overlaps)
        {
            // -1 marks a patch that is not drawn. It also never exceeds a neighbour's level, so
            // getIndex does no stitching towards it.
            patch.CurrentLOD = -1;
            continue;
        }
        // The search runs from the coarsest level down to 1 and stops at the first threshold
        // reached; threshold 0 is not consulted. With PatchSize 17 and scale 1, a centre 40 units
        // away gives 1600, below 4624 but above 1156, hence level 1.
        const f32 distance = P.getDistanceFromSQ(patch.Center);
        patch.CurrentLOD = 0;
        for (s32 i = TerrainData.MaxLOD - 1; i > 0; --i)
            if (static_cast<u32>(i) < TerrainData.LODDistanceThreshold.size() &&
                static_cast<f64>(distance) >= TerrainData.LODDistanceThreshold[i])
            {
                patch.CurrentLOD = i;
                break;
            }
    }
}

s32 CTerrainSceneNode::getIndex(s32 PatchX, s32 PatchZ, s32 PatchIndex, u32 vX, u32 vZ) const
{
    // PatchX is the patch column and PatchZ the patch row here; vX runs
    // along grid columns and vZ along grid rows.
    const u32 s = static_cast<u32>(TerrainData.CalcPatchSize);
    const STerrainPatch& patch = TerrainData.Patches[PatchIndex];
    const s32 lod = patch.CurrentLOD;
    // Rounds down to a vertex the coarser neighbour also uses. Beside a level 2 neighbour, offsets
    // 1, 2 and 3 become 0 and 5 becomes 4; the triangles in between collapse to no area and the
    // shared border has no cracks.
    auto snap = [](u32 value, s32 neighbourLOD) { return value - (value % (1u << neighbourLOD)); };
    if (vZ == 0)
    {
        if (patch.Top && patch.Top->CurrentLOD > lod)
            vX = snap(vX, patch.Top->CurrentLOD);
    }
    else if (vZ == s)
    {
        if (patch.Bottom && patch.Bottom->CurrentLOD > lod)
            vX = snap(vX, patch.Bottom->CurrentLOD);
    }
    if (vX == 0)
    {
        if (patch.Left && patch.Left->CurrentLOD > lod)
            vZ = snap(vZ, patch.Left->CurrentLOD);
    }
    else if (vX == s)
    {
        if (patch.Right && patch.Right->CurrentLOD > lod)
            vZ = snap(vZ, patch.Right->CurrentLOD);
    }
    // Offsets beyond the patch's last line are pulled back to s, so a step cannot reach into the
    // next patch.
    if (vX >= static_cast<u32>(TerrainData.PatchSize))
        vX = s;
    if (vZ >= static_cast<u32>(TerrainData.PatchSize))
        vZ = s;
    // Patches start s vertices apart and so share their border lines. With s 16 and Size 33,
    // PatchX 1, PatchZ 0, vX 0 and vZ 2 give 2 * 33 + 16 = 82.
    return static_cast<s32>((vZ + static_cast<u32>(PatchZ) * s) * static_cast<u32>(TerrainData.Size) +
                            (vX + static_cast<u32>(PatchX) * s));
}

// LOD must not be negative, as it is a shift count. It sets the step alone; stitching in getIndex
// goes by the CurrentLOD stored in the patches. With s 16, level 2 steps by 4 and sends 16 cells
// of 6 indices, 96 in all, collapsed triangles included.
template <class Sink>
void CTerrainSceneNode::emitPatchTriangles(s32 row, s32 column, s32 LOD, Sink& sink) const
{
    const s32 index = row * TerrainData.PatchCount + column;
    const u32 step = 1u << LOD;
    const u32 s = static_cast<u32>(TerrainData.CalcPatchSize);
    for (u32 v = 0; v < s; v += step)
        for (u32 u = 0; u < s; u += step)
        {
            const s32 i11 = getIndex(column, row, index, u, v);
            const s32 i21 = getIndex(column, row, index, u + step, v);
            const s32 i12 = getIndex(column, row, index, u, v + step);
            const s32 i22 = getIndex(column, row, index, u + step, v + step);
            // Clockwise seen from above: the top is the front face.
            sink(i12);
            sink(i11);
            sink(i22);
            sink(i22);
            sink(i11);
            sink(i21);
        }
}

template <class INDEX>
void CTerrainSceneNode::preRenderIndicesCalculationsDirect(INDEX* indices)
{
    // Rebuilds the whole list from the front; the buffer keeps its full size and IndicesToRender
    // tells how much of it is valid.
    IndicesToRender = 0;
    u32 written = 0;
    auto sink = [&](s32 i) {
        // The list holds every patch at full detail; coarser ones need less.
        if (written < FullIndexCount)
            indices[written++] = static_cast<INDEX>(i);
    };
    for (s32 row = 0; row < TerrainData.PatchCount; ++row)
        for (s32 column = 0; column < TerrainData.PatchCount; ++column)
        {
            const s32 lod = TerrainData.Patches[row * TerrainData.PatchCount + column].CurrentLOD;
            if (lod < 0)
                continue;
            emitPatchTriangles(row, column, lod, sink);
        }
    IndicesToRender = written;
    RenderBuffer->setDirty(EBT_INDEX);
}

void CTerrainSceneNode::preRenderIndicesCalculations()
{
    IIndexBuffer& list = RenderBuffer->getIndexBuffer();
    // A list shorter than FullIndexCount would be written past its end, since the sink checks
    // against that count and not the buffer's size.
    if (!Mesh.getMeshBufferCount() || list.size() < FullIndexCount)
        return;
    switch (list.getType())
    {
    case video::EIT_16BIT:
        preRenderIndicesCalculationsDirect(static_cast<u16*>(list.getData()));
        break;
    case video::EIT_32BIT:
        preRenderIndicesCalculationsDirect(static_cast<u32*>(list.getData()));
        break;
    default:
        break;
    }
}

// Returns the number of indices, -1 for a bad patch or level, or -2 if the patch is currently not
// drawn. LOD -1 means the patch's current level.
s32 CTerrainSceneNode::getIndicesForPatch(core::array<u32>& indices, s32 patchX, s32 patchZ, s32 LOD)
{
    if (!validPatch(patchX, patchZ) || !validLOD(LOD))
        return -1;

    core::array<s32> saved;
    const bool temporary = LOD != -1;
    if (temporary)
    {
        // The level goes on all patches, not just this one: with equal neighbours getIndex snaps
        // nothing and the patch comes out unstitched.
        getCurrentLODOfPatches(saved);
        setCurrentLODOfPatches(LOD);
    }
    // patchX is the patch row here, whereas getIndex takes the column as PatchX.
    const s32 lod = TerrainData.Patches[patchX * TerrainData.PatchCount + patchZ].CurrentLOD;
    s32 count = -2;
    if (lod >= 0)
    {
        const u32 needed = static_cast<u32>(TerrainData.PatchSize * TerrainData.PatchSize * 6);
        // The array is sized generously and keeps that size. PatchSize 17 reserves 1734 entries,
        // while level 0 with s 16 fills 1536; read no further than the returned count.
        indices.set_used(needed);
        u32 written = 0;
        auto sink = [&](s32 i) { indices[written++] = static_cast<u32>(i); };
        emitPatchTriangles(patchX, patchZ, lod, sink);
        count = static_cast<s32>(written);
    }
    // The saved list may hold -1, which validLOD accepts, so patches that were not drawn become so
    // again.
    if (temporary)
        setCurrentLODOfPatches(saved);
    return count;
}

void CTerrainSceneNode::getMeshBufferForLOD(IDynamicMeshBuffer& mb, s32 LOD) const
{
    if (!Mesh.getMeshBufferCount())
        return;
    if (LOD < 0)
        LOD = 0;
    if (LOD > TerrainData.MaxLOD - 1)
        LOD = TerrainData.MaxLOD - 1;
    // Reached with -1 when MaxLOD is 0, where no level exists.
    if (LOD < 0)
        return;

    const IMeshBuffer* source = Mesh.getMeshBuffer(0);
    const u32 n = source->getVertexCount();
    IVertexBuffer& vertices = mb.getVertexBuffer();
    const u32 first = vertices.size();
    vertices.reallocate(first + n);
    const auto* v = static_cast<const video::S3DVertex2TCoords*>(source->getVertices());
    for (u32 i = 0; i < n; ++i)
        vertices.push_back(v[i]);

    IIndexBuffer& indices = mb.getIndexBuffer();
    // The same index width as the terrain's own list, so the highest vertex number of the grid
    // fits.
    indices.setType(RenderBuffer->getIndexType());
    auto sink = [&](s32 i) { indices.push_back(static_cast<u32>(i)); };
    for (s32 row = 0; row < TerrainData.PatchCount; ++row)
        for (s32 column = 0; column < TerrainData.PatchCount; ++column)
            emitPatchTriangles(row, column, LOD, sink);
}

// Entries are in row * PatchCount + column order, the order the array form of
// setCurrentLODOfPatches expects.
s32 CTerrainSceneNode::getCurrentLODOfPatches(core::array<s32>& LODs) const
{
    LODs.clear();
    const s32 n = TerrainData.PatchCount * TerrainData.PatchCount;
    for (s32 i = 0; i < n; ++i)
        LODs.push_back(TerrainData.Patches[i].CurrentLOD);
    return static_cast<s32>(LODs.size());
}

// The level lasts until preRenderLODCalculations next recalculates; bad arguments are ignored.
void CTerrainSceneNode::setLODOfPatch(s32 patchX, s32 patchZ, s32 LOD)
{
    if (!validPatch(patchX, patchZ) || !validLOD(LOD))
        return;
    TerrainData.Patches[patchX * TerrainData.PatchCount + patchZ].CurrentLOD = LOD;
}

void CTerrainSceneNode::setCurrentLODOfPatches(s32 LOD)
{
    if (!validLOD(LOD))
        return;
    const s32 n = TerrainData.PatchCount * TerrainData.PatchCount;
    for (s32 i = 0; i < n; ++i)
        TerrainData.Patches[i].CurrentLOD = LOD;
}

// A short list leaves the remaining patches unchanged, and an invalid entry leaves its own patch
// unchanged.
void CTerrainSceneNode::setCurrentLODOfPatches(const core::array<s32>& lodarray)
{
    const u32 n = static_cast<u32>(TerrainData.PatchCount * TerrainData.PatchCount);
    for (u32 i = 0; i < n && i < lodarray.size(); ++i)
        if (validLOD(lodarray[i]))
            TerrainData.Patches[i].CurrentLOD = lodarray[i];
}

} // namespace scene
} // namespace duz
