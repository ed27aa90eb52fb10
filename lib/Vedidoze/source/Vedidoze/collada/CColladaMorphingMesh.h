// A morph controller at run time: a base mesh blended with target
// geometries by weights that the animator writes every frame. Its buffers
// share indices, materials and texture coordinates with the base's; the
// blended positions (and normals, for lit materials) go into process
// buffers the driver lends, just before a buffer is drawn.
#pragma once

#include "collada/CColladaMeshBufferRef.h"
#include "collada/IColladaMesh.h"

namespace duz
{
namespace collada
{

class CColladaMorphingMesh : public scene::IColladaMesh
{
public:
    struct STarget
    {
        //! One reference held; null when no mesh was built for the target.
        scene::IColladaMesh* Mesh = nullptr;
        f32 Weight = 0;
    };

    //! dynamicBuffers false asks driver at once for storage kept in each
    //! buffer's binding.
    CColladaMorphingMesh(const CColladaDatabase& database, const SController& controller, bool dynamicBuffers,
                         video::IVideoDriver* driver);
    ~CColladaMorphingMesh() override;

    E_TYPE getType() const override { return ET_MORPHING; }
    u32 getMeshBufferCount() const override { return MorphBuffers.size(); }
    //! Null outside the buffers.
    scene::IMeshBuffer* getMeshBuffer(u32 i) const override { return i < MorphBuffers.size() ? MorphBuffers[i] : nullptr; }
    scene::IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    //! The base's box, whatever the weights.
    const core::aabbox3d<f32>& getBoundingBox() const override;
    void setBoundingBox(const core::aabbox3d<f32>&) override {}
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    u32 onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver, u32 i) override;
    void releaseProcessBuffer(video::IVideoDriver* driver, u32 i) override;
    //! Blends buffer i into the streams its buffer points at now.
    void morph(u32 i);

    //! The number of morph targets.
    u32 getTargetCount() const { return Targets.size() > 0 ? Targets.size() - 1 : 0; }
    //! Where target n's weight lives (for the animator), null when there
    //! is no such target. Targets is never reallocated after construction.
    f32* getTargetWeight(s32 n) { return n >= 0 && static_cast<u32>(n) + 1 < Targets.size() ? &Targets[n + 1].Weight : nullptr; }
    const SMorph& getMorph() const { return Morph; }

    core::array<CMeshBufferProxy*> MorphBuffers;
    //! Entry 0 is the base, entries 1 .. T the targets.
    core::array<STarget> Targets;
    SMorph Morph;

private:
    //! Whether the base keeps vertices of its own to blend from (a
    //! geometry); a morph over a controller draws nothing.
    bool baseHoldsVertices() const;
    bool instanciateMesh();
    void prepareMorphBuffers(bool dynamicBuffers, video::IVideoDriver* driver);

    core::aabbox3d<f32> EmptyBox = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
};

} // namespace collada
} // namespace duz
