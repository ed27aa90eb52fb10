// The template quad a billboard system copies once per particle: four UVs
// and the presence of its streams are all the copying reads.
#pragma once

#include "core/array.h"
#include "scene/IMeshBuffer.h"
#include "video/S3DVertexComponentArrays.h"

namespace duz
{
namespace ps
{

// Fills the mesh buffer interface with fixed answers around one four-corner quad. Vertices holds
// pointers into this same object, so the object must stay in place while they are used: a copy's
// streams would still point at the source's members. Appending, dirty marks and box updates do
// nothing.
class CPSQuadMeshBuffer : public scene::IMeshBuffer
{
public:
    // Has to be set before getMaterial is called, which dereferences it; this class does not
    // delete it.
    video::SMaterial* Material = nullptr;
    video::S3DVertexComponentArrays Vertices;
    core::array<u16> Indices;
    core::aabbox3d<f32> BoundingBox = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
    core::vector3df Zero = core::vector3df(0, 0, 0);
    video::SColor ZeroColor = video::SColor(0u);
    // The corners run round the edge of the unit square, so 0 and 2 are opposite, and triangles
    // 0,1,2 and 0,2,3 would cover it.
    core::vector2df UVs[4] = {core::vector2df(0, 0), core::vector2df(0, 1), core::vector2df(1, 1), core::vector2df(1, 0)};

    CPSQuadMeshBuffer()
    {
        typedef video::S3DVertexComponentArrays A;
        // Position and Normal share one zero vector and Color0 has a single colour, so a non-null
        // pointer here marks the stream as present; there are not four entries to step through.
        Vertices.Position = {A::ECT_FLOAT, &Zero, 12};
        Vertices.Normal = {A::ECT_FLOAT, &Zero, 12};
        Vertices.TexCoord[0].Stream = {A::ECT_FLOAT, UVs, 8};
        Vertices.TexCoord[1].Stream = {A::ECT_FLOAT, nullptr, 8};
        Vertices.Color0 = {A::ECT_UNSIGNED_BYTE, &ZeroColor, 4};
        Vertices.Color1 = {A::ECT_UNSIGNED_BYTE, nullptr, 4};
    }

    scene::E_PRIMITIVE_TYPE getPrimitiveType() const override { return scene::EPT_TRIANGLES; }
    video::SMaterial& getMaterial() override { return *Material; }
    const video::SMaterial& getMaterial() const override { return *Material; }
    video::E_VERTEX_TYPE getVertexType() const override { return video::EVT_COMPONENT_ARRAYS; }
    // Hands out the stream table, not vertex data, in keeping with EVT_COMPONENT_ARRAYS.
    const void* getVertices() const override { return &Vertices; }
    void* getVertices() override { return &Vertices; }
    u32 getVertexCount() const override { return 4; }
    video::E_INDEX_TYPE getIndexType() const override { return video::EIT_16BIT; }
    const void* getIndices() const override { return Indices.const_pointer(); }
    void* getIndices() override { return Indices.pointer(); }
    u32 getIndexCount() const override { return Indices.size(); }
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>&) override {}
    void recalculateBoundingBox() override {}
    const core::vector3d<f32>& getPosition(u32) const override { return Zero; }
    // Writing through this reference changes the zero that the position and normal streams share.
    core::vector3d<f32>& getPosition(u32) override { return Zero; }
    const core::vector3d<f32>& getNormal(u32) const override { return Zero; }
    core::vector3d<f32>& getNormal(u32) override { return Zero; }
    const core::vector2d<f32>& getTCoords(u32, u32) const override { return UVs[0]; }
    core::vector2d<f32>& getTCoords(u32, u32) override { return UVs[0]; }
    u32 append(const void*, u32, const u16*, u32) override { return 0; }
    u32 append(const IMeshBuffer*) override { return 0; }
    scene::E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return scene::EHM_STREAM; }
    scene::E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return scene::EHM_STREAM; }
    void setHardwareMappingHint(scene::E_HARDWARE_MAPPING, scene::E_BUFFER_TYPE) override {}
    void setDirty(scene::E_BUFFER_TYPE) override {}
    // Constant, so a caller comparing IDs sees no change even after Indices is refilled.
    u32 getChangedID_Vertex() const override { return 0; }
    u32 getChangedID_Index() const override { return 0; }
};

} // namespace ps
} // namespace duz
