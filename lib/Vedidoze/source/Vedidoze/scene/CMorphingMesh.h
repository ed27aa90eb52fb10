// Blends buffer 0 of weighted target meshes with buffer 0 of a source mesh
// into an output buffer that starts as a copy of the source's. The source
// takes the weight the targets leave over, so the weights sum to 1.
//
// Use: setSource, addTargets per target (reserveTargets first if wanted),
// init to make the output, then prepare whenever a blend was asked for with
// setNeedsBlending.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/array.h"

namespace duz
{
namespace scene
{

class IMesh;
class IMeshBuffer;

//! Adds the weighted standard part of buffer 0's first vertexCount vertices
//! of each mesh to out. Meshes of weight exactly 0 add nothing; a colour
//! channel adds its weighted value truncated to 0-255 and saturates at 255.
//! A mesh without a buffer 0 of layout T holding vertexCount vertices is
//! skipped with a warning.
template <class T>
void AddWeightedVertexArrays(T* out, IMesh* const* meshes, const f32* weights, u32 vertexCount, u32 meshCount);

class CMorphingMesh : public virtual IReferenceCounted
{
public:
    CMorphingMesh() = default;
    ~CMorphingMesh() override;

    //! Replaces the source (the last mesh); the first source gets weight 1.
    void setSource(IMesh* source);
    //! Puts the target before the source and gives it weight; the source
    //! keeps what is left. Needs a source first; otherwise nothing happens.
    void addTargets(IMesh* target, f32 weight);
    //! Room for count targets and the source.
    void reserveTargets(u32 count);
    //! Makes the output buffer anew from buffer 0 of the source.
    void init();
    //! The blend, when one was asked for since the last one.
    void prepare();

    void setNeedsBlending() { NeedsBlending = true; }
    bool needsBlending() const { return NeedsBlending; }

    //! Null before init (or when the source has no usable buffer 0).
    IMeshBuffer* getOutputBuffer() const { return Output; }
    IMesh* getSource() const { return Source; }
    //! The targets in the order they were added, then the source.
    const core::array<IMesh*>& getMeshes() const { return Meshes; }
    //! One per mesh, in the same order.
    const core::array<f32>& getWeights() const { return Weights; }

private:
    bool NeedsBlending = false;
    IMeshBuffer* Output = nullptr;
    IMesh* Source = nullptr;
    core::array<IMesh*> Meshes;
    core::array<f32> Weights;
};

} // namespace scene
} // namespace duz
