// Writes the city's scene files for the city generator, the tests and the
// benchmarks: a city part's visual scene (ground, roads and buildings with
// solid and alpha-textured materials, the "sun_dummy-node" and a light), its
// low-resolution scene, the bullet impact effect (a mesh and one clip) and
// the textures they name (raw texture files, so "x.tga" is "x.tga.tex").
//
// On request a part also places models by external reference (COLLADA
// nodes whose instance names another ".bcol" file): walls around the part
// and kerbs along the blocks, each with a "Plane" collision quad under its
// visible mesh, a jump ramp ("Jump" quad) across a street, tree billboard
// groups ("billboard=1") and a street lamp with two levels of detail
// ("lod", "lodmax"). Those models are scenes of their own, written beside
// the part.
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
//     writeImpactEffect(folder);        // pistol_flash.bcol
//     writeLockMarker(folder);          // sfx_lock.bcol, sfx_lock.tga.tex
//
// A part need not be the square grid of CityPartOptions: a CityPartLayout
// lists its ground triangles, each with its surface and texture
// coordinates, its buildings and the models it places by reference
// (tools/citygen lays the test city's parts out on its map this way).
#pragma once

#include "content/BcolBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

extern const char* const kCityWallTexture;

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
    //! Walls along the part's edges, kerbs along each block, a ramp across
    //! the first street along y (placed by reference).
    bool collision = false;
    //! Trees along the part's -y edge (placed by reference).
    int trees = 0;
    //! A street lamp with two levels of detail at the first crossing.
    bool lamp = false;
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

//! How a building looks beyond its box: its walls wear wallTexture (one of
//! kCityWallTextures), its roof edge is roofEdge times the usual cornice
//! and parapet (0: a plain roof line). A building with a door (its side:
//! 0 facing -y, 1 +y, 2 -x, 3 +x, as the sides of a map cell) shows a dark
//! doorway in the middle of that wall and, above it, a board in
//! doorSign's texture (one of kCitySignTextures) that a passer-by reads
//! from the street.
struct CityBuildingLook
{
    std::string wallTexture = kCityWallTexture;
    float roofEdge = 1.0f;
    int door = -1;
    std::string doorSign;
};

//! A model placed by external reference: the scene file it names (one of
//! the referenced models below), where its origin stands and its turn about
//! z in degrees (local +x toward +y).
struct CityPlacedModel
{
    const char* file;
    float position[3];
    float degrees;
};

//! Everything a part's two scenes are made of.
struct CityPartLayout
{
    std::string name = "part_0_0";
    std::vector<CityGroundTriangle> ground;
    std::vector<CityBuilding> buildings;
    //! The buildings' looks, by the same index; a building past its end
    //! looks plain (CityBuildingLook's defaults).
    std::vector<CityBuildingLook> looks;
    //! Under "<name>_references", as nodes "<name>_ref_<i>".
    std::vector<CityPlacedModel> models;
    //! Whether the part holds the city's "sun_dummy-node" (a city has one),
    //! and where it stands.
    bool sun = true;
    float sunPosition[3] = {2400, 3600, 2000};
    //! The part's light.
    float lightPosition[3] = {2000, 2000, 4000};
    //! Daylight: the part holding the sun lights the whole city with a
    //! directional sun shining from where the sun stands and an ambient
    //! light, so that every face shows the same shade wherever the camera
    //! looks from; the other parts carry no light. Without it, each part
    //! has a point light at lightPosition.
    bool daylight = false;
};

//! Texture file names the part's materials use (as the scene names them).
extern const char* const kCityGroundTexture;
extern const char* const kCityRoadTexture;
extern const char* const kCitySidewalkTexture;
extern const char* const kCityWaterTexture;
extern const char* const kCityPropsTexture;
//! The walls' looks (the first is kCityWallTexture: plaster with windows),
//! then brick, glass and steel, corrugated sheds, stone; the doorway; the
//! signs over doors: hospital, police, car rental, garage, weapons, depot,
//! landmark, jail.
extern const char* const kCityWallTextures[5];
extern const char* const kCityDoorTexture;
extern const char* const kCitySignTextures[8];
//! The sky's background, the sun sprite and the sun's glow, as the game
//! opens them.
extern const char* const kSkyTexture;
extern const char* const kSunTexture;
extern const char* const kGlowTexture;
//! The impact effect's scene and its clip.
extern const char* const kImpactEffectScene;
extern const char* const kImpactClip;

//! The referenced models' scene files and the texture the trees use.
extern const char* const kWallScene;
extern const char* const kKerbScene;
extern const char* const kRampScene;
extern const char* const kTreeScene;
extern const char* const kLampScene;
extern const char* const kTreeTexture;

//! The square part of the options laid out: a grass ground, roads between
//! its blocks (a little above the ground, those along x above those along
//! y), one building a block and the models the options ask for.
CityPartLayout cityPartLayout(const CityPartOptions& part);

//! The part's full-detail scene: a mesh node for each surface the ground
//! has ("<name>_ground-node", "_roads-node", "_sidewalks-node",
//! "_water-node"), the buildings under "<name>_buildings", the sun's node
//! when the part has it, a light and the placed models' reference nodes.
BcolDocument cityPartScene(const CityPartLayout& part);
BcolDocument cityPartScene(const CityPartOptions& part);

//! A flat collision quad (or, with extraVertex, a five-vertex mesh that is
//! none) in the local x-y plane: corners in order, indexed 0-1-2 0-2-3, or
//! 0-1-2 1-3-2 when crossed. Its geometry id is id; the mesh node answers
//! it as its UID ("Plane" in it: a wall, "Jump": a ramp).
struct CollisionQuadDesc
{
    std::string id;
    float corners[4][3] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    bool crossed = false;
    bool extraVertex = false;
};
//! Adds the quad's geometry to doc and answers the node that instances it
//! (id + "-node"), at position and turned by degrees about z.
BcolNodeDesc collisionQuadNode(BcolDocument& doc, const CollisionQuadDesc& quad, const float position[3] = nullptr,
                               float degrees = 0);
//! A box from lo to hi (its four walls and roof) as a geometry of doc, and
//! the node that instances it with material 0 of doc (added when doc has
//! none).
BcolNodeDesc boxMeshNode(BcolDocument& doc, const std::string& id, const float lo[3], const float hi[3],
                         std::uint32_t color = 0xFFB0B0B0u);
//! A node whose user-property text is property.
BcolNodeDesc propertyNode(const std::string& id, const std::string& property, std::vector<BcolNodeDesc> children = {});
//! A node whose instance names the scene file (an external reference),
//! at position, turned by degrees about z.
BcolNodeDesc externalSceneNode(const std::string& id, const std::string& file, const float position[3],
                               float degrees = 0);
//! An empty pivot node ("..._PIVOT") with the given children.
BcolNodeDesc pivotNode(const std::string& name, std::vector<BcolNodeDesc> children = {});
//! The node records' quaternion of a turn about z by degrees, local +x
//! toward +y (90: local +x along world +y).
void zRotation(float degrees, float out[4]);

//! The referenced models: a wall 400 long (x), 40 deep, 150 high; a kerb
//! 400 long, 30 deep, 15 high; a ramp 200 wide rising 60 over 300 along +y
//! (its "Jump" quad the slope itself); a tree billboard group 300 high whose
//! crown quad faces -y; a street lamp whose first level ("lod=0;lodmax=80")
//! is a post and lamp box and whose second ("lod=30") a plain post. Each has
//! its collision quad beside its visible mesh.
BcolDocument wallScene();
BcolDocument kerbScene();
BcolDocument rampScene();
BcolDocument treeScene();
BcolDocument lampScene();
//! A tree's crown texture: its left half (as seen from the front) green,
//! its right half yellow.
std::string treeTextureFile(int size = 16);
//! The part's low-resolution scene: each building's walls and roof in the
//! full scene's textures, in meshes of twelve buildings of one wall texture.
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

//! The lock-on marker's scene and texture file names.
extern const char* const kLockScene;
extern const char* const kLockTexture;
//! The lock-on marker: one quad, 60 x 60, from 180 to 240 above its root,
//! facing -y (the side a billboard shows the camera), textured with a white
//! ring on a transparent ground so that the tint decides its colour.
BcolDocument lockMarkerScene();
std::string lockTextureFile(int size = 16);

//! Writes the part's two scenes and the textures they name into folder,
//! and the referenced models when the part places any. False when a file
//! cannot be written.
bool writeCityPart(const std::string& folder, const CityPartLayout& part);
bool writeCityPart(const std::string& folder, const CityPartOptions& part);
//! The sky's background, the sun and its glow.
bool writeSkyTextures(const std::string& folder);
bool writeImpactEffect(const std::string& folder);
//! The lock-on marker's scene and its texture.
bool writeLockMarker(const std::string& folder);
//! The referenced models and the tree texture.
bool writeReferencedModels(const std::string& folder);

//! The visual and low-resolution scene file names of a part.
std::string cityPartFile(const std::string& name);
std::string cityPartLowResFile(const std::string& name);
std::string cityPartFile(const CityPartOptions& part);
std::string cityPartLowResFile(const CityPartOptions& part);

} // namespace content
