// Builders of ready meshes from a few numbers: sphere, terrain cut into
// textured blocks, tiled hill plane, cylinder, cone and an arrow of the last
// two. Every builder returns a new mesh (the caller drops it) of standard
// vertices with 16-bit indices in triangle lists, wound so that the outside
// (or the top) faces the viewer: its face normals by the engine's rule
// (p2 - p0) x (p1 - p0) point outward (or up).
#pragma once

#include "core/dimension2d.h"
#include "core/duzTypes.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class IImage;
class IVideoDriver;
class SMaterial;
} // namespace video

namespace scene
{

class IMesh;

class CGeometryCreator
{
public:
    CGeometryCreator() = delete;

    //! polyCountX columns by polyCountY rings, both at least 2, with at most
    //! 65536 vertices.
    static IMesh* createSphereMesh(f32 radius, u32 polyCountX, u32 polyCountY);

    //! One buffer per block of the height map, each with its own piece of the
    //! texture image (named "terrain<time>_<block>" by the driver). Null when
    //! an image is missing or the block size is unusable.
    static IMesh* createTerrainMesh(video::IImage* texture, video::IImage* heightmap,
                                    const core::dimension2d<f32>& stretchSize, f32 maxHeight,
                                    video::IVideoDriver* driver, const core::dimension2d<s32>& defaultVertexBlockSize,
                                    bool debugBorders = false);

    //! A grid of tiles in the XZ plane centred on the origin, raised into
    //! hills by a sine-cosine pattern. The material (may be null) is copied.
    static IMesh* createHillPlaneMesh(const core::dimension2d<f32>& tileSize, const core::dimension2d<u32>& tileCount,
                                      video::SMaterial* material, f32 hillHeight,
                                      const core::dimension2d<f32>& countHills,
                                      const core::dimension2d<f32>& textureRepeatCount);

    //! Standing on the origin along +Y; null for no tesselation.
    static IMesh* createCylinderMesh(f32 radius, f32 length, u32 tesselation, const video::SColor& color,
                                     bool closeTop, f32 oblique = 0.0f);

    //! Its base on the origin, its apex up +Y; null for no tesselation.
    static IMesh* createConeMesh(f32 radius, f32 length, u32 tesselation, const video::SColor& colorTop,
                                 const video::SColor& colorBottom, f32 oblique = 0.0f);

    //! A cylinder with a cone on top, from the origin up to height.
    static IMesh* createArrowMesh(u32 tesselationCylinder, u32 tesselationCone, f32 height, f32 cylinderHeight,
                                  f32 width0, f32 width1, video::SColor vtxColor0, video::SColor vtxColor1);
};

} // namespace scene
} // namespace duz
