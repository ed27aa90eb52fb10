/*
 * Declares the operations of a height-map terrain node: loading heights from a file, reading and
 * steering the level of detail of its patches, and handing out its geometry or the height at a
 * point. Apart from the constructor, which only passes the placement on to the scene node base,
 * the work is left to the implementing class.
 */
#pragma once

#include "core/array.h"
#include "scene/ETerrainElements.h"
#include "scene/ISceneNode.h"
#include "video/SColor.h"

namespace duz
{
namespace io
{
class IReadFile;
}
namespace scene
{

class IDynamicMeshBuffer;
class IMesh;

// A square height-map terrain drawn as patches whose level of detail follows
// the distance to the active camera.
class ITerrainSceneNode : public ISceneNode
{
public:
    // Takes no parent or scene manager, so the node has to be attached afterwards, for example
    // with addChild on its future parent.
    ITerrainSceneNode(s32 id, const core::vector3df& position, const core::quaternion& rotation,
                      const core::vector3df& scale)
        : ISceneNode(id, position, rotation, scale)
    {
    }

    using ISceneNode::getBoundingBox;
    // The box of patch (patchX, patchZ): patch row, patch column.
    virtual const core::aabbox3d<f32>& getBoundingBox(s32 patchX, s32 patchZ) const = 0;
    virtual u32 getIndexCount() const = 0;
    virtual IMesh* getMesh() = 0;
    virtual IDynamicMeshBuffer* getRenderBuffer() = 0;
    // The caller supplies the buffer, and the terrain itself stays unchanged because the method is
    // const.
    virtual void getMeshBufferForLOD(IDynamicMeshBuffer& mb, s32 LOD = 0) const = 0;
    virtual s32 getIndicesForPatch(core::array<u32>& indices, s32 patchX, s32 patchZ, s32 LOD = 0) = 0;
    virtual s32 getCurrentLODOfPatches(core::array<s32>& LODs) const = 0;
    virtual void setLODOfPatch(s32 patchX, s32 patchZ, s32 LOD = 0) = 0;
    virtual const core::vector3df& getTerrainCenter() const = 0;
    virtual f32 getHeight(f32 x, f32 z) const = 0;
    virtual void setCameraMovementDelta(f32 delta) = 0;
    virtual void setCameraRotationDelta(f32 delta) = 0;
    virtual void setDynamicSelectorUpdate(bool bVal) = 0;
    virtual bool overrideLODDistance(s32 LOD, f64 newDistance) = 0;
    virtual void scaleTexture(f32 scale = 1.0f, f32 scale2 = 0.0f) = 0;
    // Default arguments are chosen by the static type of the pointer, so an override should repeat
    // these same values or calls through the two types will differ.
    virtual bool loadHeightMap(io::IReadFile* file, video::SColor vertexColor = video::SColor(255, 255, 255, 255),
                               s32 smoothFactor = 0) = 0;
    virtual bool loadHeightMapRAW(io::IReadFile* file, s32 bitsPerPixel = 16,
                                  video::SColor vertexColor = video::SColor(255, 255, 255, 255),
                                  s32 smoothFactor = 0) = 0;
};

} // namespace scene
} // namespace duz
