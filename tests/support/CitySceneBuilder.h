// Writes the city's scene files for tests, benchmarks and the test-city
// generator: a city part's visual scene (ground, roads and buildings with
// solid and alpha-textured materials, the "sun_dummy-node" and a light), its
// low-resolution scene, the bullet impact effect (a mesh and one clip) and
// the textures they name (raw texture files, so "x.tga" is "x.tga.tex").
//
// The world is z up. Every face is wound so that the camera outside sees its
// front: with the camera's convention (x right, y up, z into the screen,
// clockwise front faces) the cross product (b - a) x (c - a) of a front
// face points at the viewer.
//
//     CityPartOptions part;
//     part.name = "part_0_0";
//     writeCityPart(folder, part);      // part_0_0.bcol, part_0_0_lo.bcol, textures
//     writeSkyTextures(folder);         // backgroundTex.tga.tex, add-sun.tga.tex, add-glow.tga.tex
//     writeImpactEffect(folder);        // beretta_flash.bcol
//
// A part need not be the square grid of CityPartOptions: a CityPartLayout
// lists its ground triangles, each with its surface and texture
// coordinates, and its buildings (tools/citygen lays the test city's parts
// out on its map this way).
#pragma once

#include "support/BcolBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

struct CityPartOptions
{
    //! Base name of the part's files.
    std::string name = "part_0_0";
    //! Corner of the part with the smallest x and y, world units.
    float originX = 0.0f;
    float originY = 0.0f;
    //! Side of the square part.
    float size = 4000.0f;
    //! Blocks along each side; each block holds one building.
    int blocks = 4;
    //! Seeds the building heights and the signs.
    std::uint32_t seed = 1;
};

//! What a stretch of ground is covered with; each has its material.
enum class CitySurface
{
    Grass,
    Road,
    Sidewalk,
    Water
};

//! A ground triangle, world positions and texture coordinates per corner;
//! its front is the side its (b - a) x (c - a) points to or, when that is
//! down, the other (the ground is seen from above).
struct CityGroundTriangle
{
    float position[3][3];
    float uv[3][2];
    CitySurface surface;
};

//! A building: a box from lo to hi (walls and roof); with a sign, a cut-out
//! board stands off the wall that faces -y.
struct CityBuilding
{
    float lo[3];
    float hi[3];
    bool sign;
};

//! Everything a part's two scenes are made of.
struct CityPartLayout
{
    std::string name = "part_0_0";
    std::vector<CityGroundTriangle> ground;
    std::vector<CityBuilding> buildings;
    //! Whether the part holds the city's "sun_dummy-node" (a city has one),
    //! and where it stands.
    bool sun = true;
    float sunPosition[3] = {2400, 3600, 2000};
    //! The part's light.
    float lightPosition[3] = {2000, 2000, 4000};
};

//! Texture file names the part's materials use (as the scene names them).
extern const char* const kCityGroundTexture;
extern const char* const kCityRoadTexture;
extern const char* const kCitySidewalkTexture;
extern const char* const kCityWaterTexture;
extern const char* const kCityWallTexture;
extern const char* const kCityPropsTexture;
//! The sky's background, the sun sprite and the sun's glow, as the game
//! opens them.
extern const char* const kSkyTexture;
extern const char* const kSunTexture;
extern const char* const kGlowTexture;
//! The impact effect's scene and its clip.
extern const char* const kImpactEffectScene;
extern const char* const kImpactClip;

//! The square part of the options laid out: a grass ground, roads between
//! its blocks (a little above the ground, those along x above those along
//! y) and one building a block.
CityPartLayout cityPartLayout(const CityPartOptions& part);

//! The part's full-detail scene: a mesh node for each surface the ground
//! has ("<name>_ground-node", "_roads-node", "_sidewalks-node",
//! "_water-node"), the buildings under "<name>_buildings", the sun's node
//! when the part has it and a light.
BcolDocument cityPartScene(const CityPartLayout& part);
BcolDocument cityPartScene(const CityPartOptions& part);
//! The part's low-resolution scene: the buildings as plain coloured boxes in
//! one mesh.
BcolDocument cityPartLowResScene(const CityPartLayout& part);
BcolDocument cityPartLowResScene(const CityPartOptions& part);
//! A small flash quad that grows over its one clip of 300 ms.
BcolDocument impactEffectScene();

//! Raw texture files (RGBA 8888) of the part's materials, by the name the
//! scene uses: a texture whose name ends ".tga" reads from that name with
//! ".tex" appended.
std::string cityTextureFile(const std::string& name);
//! The sky's background: a skyline band, opaque, below a transparent top,
//! so that the box's gradient shows above the skyline.
std::string skyTextureFile(int width = 64, int height = 64);
//! A round sun, its alpha falling off from the centre.
std::string sunTextureFile(int size = 32);
//! The sun's glow: a wide, faint halo.
std::string glowTextureFile(int size = 32);

//! Writes the part's two scenes and the textures they name into folder.
//! False when a file cannot be written.
bool writeCityPart(const std::string& folder, const CityPartLayout& part);
bool writeCityPart(const std::string& folder, const CityPartOptions& part);
//! The sky's background, the sun and its glow.
bool writeSkyTextures(const std::string& folder);
bool writeImpactEffect(const std::string& folder);

//! The visual and low-resolution scene file names of a part.
std::string cityPartFile(const std::string& name);
std::string cityPartLowResFile(const std::string& name);
std::string cityPartFile(const CityPartOptions& part);
std::string cityPartLowResFile(const CityPartOptions& part);

} // namespace testsupport
