// One draw's worth of geometry: a material, vertices, indices and a box,
// with the slot in which the video driver keeps its own data for the buffer.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/aabbox3d.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "scene/EHardwareBufferFlags.h"
#include "scene/EPrimitiveTypes.h"
#include "video/EIndexTypes.h"
#include "video/IDriverBinding.h"
#include "video/EVertexTypes.h"
#include "video/SMaterial.h"

namespace duz
{
namespace scene
{

class IMeshBuffer : public virtual IReferenceCounted
{
public:
    // The buffer owns the binding the driver made for it.
    ~IMeshBuffer() override
    {
        delete DriverBinding;
        DriverBinding = nullptr;
    }

    // The binding learns of the last drop before anything is destroyed.
    void onDelete() override
    {
        if (DriverBinding)
            DriverBinding->onDelete();
    }

    virtual E_PRIMITIVE_TYPE getPrimitiveType() const = 0;
    virtual video::SMaterial& getMaterial() = 0;
    virtual const video::SMaterial& getMaterial() const = 0;
    virtual video::E_VERTEX_TYPE getVertexType() const = 0;
    virtual const void* getVertices() const = 0;
    virtual void* getVertices() = 0;
    virtual u32 getVertexCount() const = 0;
    virtual u32 getVertexIndexStart() const { return 0; }
    virtual u32 getVertexIndexEnd() const { return getVertexCount(); }
    virtual video::E_INDEX_TYPE getIndexType() const = 0;
    virtual const void* getIndices() const = 0;
    virtual void* getIndices() = 0;
    virtual u32 getIndexCount() const = 0;
    virtual const core::aabbox3d<f32>& getBoundingBox() const = 0;
    virtual void setBoundingBox(const core::aabbox3d<f32>& box) = 0;
    virtual void recalculateBoundingBox() = 0;
    virtual const core::vector3d<f32>& getPosition(u32 i) const = 0;
    virtual core::vector3d<f32>& getPosition(u32 i) = 0;
    virtual const core::vector3d<f32>& getNormal(u32 i) const = 0;
    virtual core::vector3d<f32>& getNormal(u32 i) = 0;
    virtual const core::vector2d<f32>& getTCoords(u32 i, u32 set) const = 0;
    virtual core::vector2d<f32>& getTCoords(u32 i, u32 set) = 0;
    // Both appends answer the number of the first appended vertex (the
    // vertex count before the call), so the caller can refer to the new
    // vertices.
    virtual u32 append(const void* vertices, u32 numVertices, const u16* indices, u32 numIndices) = 0;
    virtual u32 append(const IMeshBuffer* other) = 0;
    virtual E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const = 0;
    virtual E_HARDWARE_MAPPING getHardwareMappingHint_Index() const = 0;
    virtual void setHardwareMappingHint(E_HARDWARE_MAPPING newMappingHint, E_BUFFER_TYPE buffer) = 0;
    virtual void setDirty(E_BUFFER_TYPE buffer) = 0;
    virtual u32 getChangedID_Vertex() const = 0;
    virtual u32 getChangedID_Index() const = 0;

    // Where the driver creates its per-buffer data; owned by the buffer from
    // then on and not reference counted.
    video::IDriverBinding* DriverBinding = nullptr;
    // Set by meshes that rewrite the buffer's vertices every frame.
    bool IsDynamic = false;
    // Set by the COLLADA mesh node while it is registered unculled; the
    // batch nodes read both flags.
    bool IsVisible = false;
};

} // namespace scene
} // namespace duz
