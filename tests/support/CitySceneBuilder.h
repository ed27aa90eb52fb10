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
//     writeSkyTextures(folder);         // backgroundTex.tga.tex, add-sun.tga.tex
//     writeImpactEffect(folder);        // beretta_flash.bcol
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

//! Texture file names the part's materials use (as the scene names them).
extern const char* const kCityGroundTexture;
extern const char* const kCityRoadTexture;
extern const char* const kCityWallTexture;
extern const char* const kCityPropsTexture;
//! The sky's background and the sun sprite, as the game opens them.
extern const char* const kSkyTexture;
extern const char* const kSunTexture;
//! The impact effect's scene and its clip.
extern const char* const kImpactEffectScene;
extern const char* const kImpactClip;

//! The part's full-detail scene.
BcolDocument cityPartScene(const CityPartOptions& part);
//! The part's low-resolution scene: the buildings as plain coloured boxes in
//! one mesh.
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

//! Writes the part's two scenes and the textures they name into folder.
//! False when a file cannot be written.
bool writeCityPart(const std::string& folder, const CityPartOptions& part);
bool writeSkyTextures(const std::string& folder);
bool writeImpactEffect(const std::string& folder);

//! The visual and low-resolution scene file names of a part.
std::string cityPartFile(const CityPartOptions& part);
std::string cityPartLowResFile(const CityPartOptions& part);

} // namespace testsupport
