// Quake 3 level files (".bsp", version 46) for tests: textures, effects,
// vertices, mesh vertices, faces (polygons, meshes, patches, billboards),
// 128 x 128 lightmaps and the entity text, each lump written from the
// records given unless a test overrides its directory entry.
//
//     BspBuilder bsp;
//     bsp.textures = {"textures/base/wall"};
//     bsp.addQuad(0, -1, 0.0f);
//     std::vector<uint8_t> bytes = bsp.build();
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

class BspBuilder
{
public:
    struct Vertex
    {
        std::array<float, 3> pos{{0, 0, 0}};
        std::array<float, 2> tc{{0, 0}}, lc{{0, 0}};
        std::array<float, 3> normal{{0, 0, 1}};
        std::array<std::uint8_t, 4> color{{255, 255, 255, 255}};
    };
    struct Face
    {
        std::int32_t texture = -1, effect = -1, type = 1;
        std::int32_t firstVertex = 0, numVerts = 0, firstMeshVert = 0, numMeshVerts = 0;
        std::int32_t lightmap = -1;
        std::int32_t width = 0, height = 0;
    };

    //! A quad in the file's plane z = height (file axes), corners (0,0),
    //! (10,0), (10,10), (0,10), as two triangles of mesh vertices; type 1.
    Face& addQuad(std::int32_t texture, std::int32_t lightmap, float height, int type = 1);
    //! A patch of w x h control points on a flat grid 10 units apart.
    Face& addPatch(std::int32_t texture, std::int32_t lightmap, std::int32_t w, std::int32_t h);
    //! A billboard (type 4) without vertices.
    Face& addBillboard(std::int32_t texture);
    //! A lightmap whose every pixel is (r, g, b).
    void addLightmap(std::uint8_t r, std::uint8_t g, std::uint8_t b);

    std::vector<std::uint8_t> build() const;

    std::uint32_t magic = 0x50534249; // "IBSP"
    std::int32_t version = 46;
    std::vector<std::string> textures;
    std::vector<std::string> effects;
    std::vector<Vertex> vertices;
    std::vector<std::int32_t> meshVerts;
    std::vector<Face> faces;
    std::vector<std::vector<std::uint8_t>> lightmaps;
    std::string entities;
    //! Directory entries written instead of the true ones: lump -> (offset, length).
    std::map<int, std::pair<std::int32_t, std::int32_t>> lumpOverride;
};

//! The fixture level of the tests: 2 textures ("textures/base/floor",
//! "textures/base/sky"), 1 lightmap, a polygon, a mesh face, 3 x 3 and
//! 5 x 3 patches, a billboard and two entities.
BspBuilder sampleBspLevel();

//! A level shaped like the public ones: `shaders` texture names spread over
//! as many shader-script folders ("textures/set<k>/wall<k>"), an effect
//! for every tenth, a polygon or a mesh face per texture, `patches` 3 x 3
//! and 5 x 3 patches, `entities` entities of a few keys each and a lightmap.
BspBuilder largeBspLevel(int shaders, int patches, int entities);

} // namespace testsupport
