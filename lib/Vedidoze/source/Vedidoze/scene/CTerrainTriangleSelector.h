#pragma once

#include "core/array.h"
#include "scene/ITriangleSelector.h"

namespace duz
{
namespace scene
{

class ITerrainSceneNode;

// The triangles of a terrain, copied patch by patch at one level of detail
// in the terrain's world placement; queries hand out whole patches whose
// boxes meet the box or line asked about.
class CTerrainTriangleSelector : public ITriangleSelector
{
public:
    // node must not be null (the scene manager refuses a null one).
    CTerrainTriangleSelector(ITerrainSceneNode* node, s32 LOD);
    ~CTerrainTriangleSelector() override;

    s32 getTriangleCount() const override { return TrianglePatches.TotalTriangles; }
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::matrix4* transform = nullptr) const override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::aabbox3d<f32>& box, const core::matrix4* transform = nullptr) const override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::line3d<f32>& line, const core::matrix4* transform = nullptr) const override;

    // Copies the triangles again: LOD -1 takes each patch's current detail,
    // 0 to the terrain's maximum - 1 that detail for every patch.
    virtual void setTriangleData(ITerrainSceneNode* node, s32 LOD);

    struct SGeoMipMapTrianglePatch
    {
        core::array<core::triangle3df> Triangles;
        s32 NumTriangles = 0;
        core::aabbox3df Box = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    };
    struct SGeoMipMapTrianglePatches
    {
        core::array<SGeoMipMapTrianglePatch> TrianglePatchArray;
        s32 NumPatches = 0;
        s32 TotalTriangles = 0;
    };
    const SGeoMipMapTrianglePatches& getPatches() const { return TrianglePatches; }

private:
    // Writes every patch the test accepts that fits whole.
    template <class Accept>
    void writePatches(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::matrix4* transform, const Accept& accept) const;

    ITerrainSceneNode* SceneNode;
    SGeoMipMapTrianglePatches TrianglePatches;
};

} // namespace scene
} // namespace duz
