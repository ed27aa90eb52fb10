// A list of mesh buffers with a bounding box.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/aabbox3d.h"
#include "core/string.h"
#include "video/SMaterial.h"

namespace duz
{
namespace scene
{

// Declared only, as the interface passes buffers by pointer; code that calls into a buffer has to
// include its header.
class IMeshBuffer;

class IMesh : public virtual IReferenceCounted
{
public:
    virtual u32 getMeshBufferCount() const = 0;
    virtual IMeshBuffer* getMeshBuffer(u32 nr) const = 0;
    virtual IMeshBuffer* getMeshBuffer(const video::SMaterial& material) const = 0;
    virtual const core::aabbox3d<f32>& getBoundingBox() const = 0;
    virtual void setBoundingBox(const core::aabbox3d<f32>& box) = 0;
    virtual void setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue) = 0;
    // Optional to override: the default answers an empty string, returned by value so the caller
    // holds its own copy.
    virtual core::string<c8> getUserProperty() const { return core::string<c8>(); }
    ~IMesh() override = default;
};

} // namespace scene
} // namespace duz
