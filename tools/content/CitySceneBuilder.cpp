#include "content/CitySceneBuilder.h"

#include "content/MeshMaker.h"
#include "content/TexFileBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace content
{

const char* const kCityGroundTexture = "city_ground.tga";
const char* const kCityRoadTexture = "city_road.tga";
const char* const kCitySidewalkTexture = "city_sidewalk.tga";
const char* const kCityWaterTexture = "city_water.tga";
const char* const kCityWallTexture = "city_wall.tga";
const char* const kCityPropsTexture = "props_alpha.tga";
const char* const kCityWallTextures[5] = {kCityWallTexture, "city_wall_brick.tga", "city_wall_glass.tga",
                                          "city_wall_shed.tga", "city_wall_stone.tga"};
const char* const kCityDoorTexture = "city_door.tga";
const char* const kCitySignTextures[8] = {"sign_hospital.tga", "sign_police.tga", "sign_rental.tga",
                                          "sign_repair.tga",   "sign_weapons.tga", "sign_depot.tga",
                                          "sign_landmark.tga", "sign_jail.tga"};
const char* const kSkyTexture = "backgroundTex.tga";
const char* const kSunTexture = "add-sun.tga";
const char* const kGlowTexture = "add-glow.tga";
const char* const kImpactEffectScene = "pistol_flash.bcol";
const char* const kImpactClip = "flash";
const char* const kWallScene = "wall.bcol";
const char* const kKerbScene = "kerb.bcol";
const char* const kRampScene = "ramp.bcol";
const char* const kTreeScene = "tree.bcol";
const char* const kLampScene = "lamp.bcol";
const char* const kTreeTexture = "tree_crown.tga";
const char* const kLockScene = "sfx_lock.bcol";
const char* const kLockTexture = "sfx_lock.tga";

namespace
{

// A small deterministic generator, so that a seed gives the same city on
// every machine.
class CityRandom
{
public:
    explicit CityRandom(std::uint32_t seed) : m_state(seed ? seed : 1u) {}
    float unit()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / 16777216.0f;
    }

private:
    std::uint32_t m_state;
};


BcolMaterialDesc texturedMaterial(const std::string& id, std::int32_t image, bool alpha)
{
    BcolMaterialDesc m;
    m.id = id;
    m.effect = -1;
    m.image0 = image;
    m.transparent = alpha ? 1 : 0;
    // The city's solid surfaces are seen from outside only.
    m.backFaceCulling = alpha ? 0 : 1;
    return m;
}

// A part's images and materials, each added the first time a mesh uses it.
class PartMaterials
{
public:
    explicit PartMaterials(BcolDocument& doc) : m_doc(doc) {}

    std::int32_t use(const std::string& id, const std::string& texture, bool alpha)
    {
        for (std::size_t i = 0; i < m_doc.materials.size(); ++i)
            if (m_doc.materials[i].id == id)
                return static_cast<std::int32_t>(i);
        m_doc.images.push_back({id, texture, 0, {}, {}});
        m_doc.materials.push_back(texturedMaterial(id, static_cast<std::int32_t>(m_doc.images.size() - 1), alpha));
        return static_cast<std::int32_t>(m_doc.materials.size() - 1);
    }

private:
    BcolDocument& m_doc;
};

struct SurfaceLook
{
    CitySurface surface;
    const char* mesh;
    const char* material;
    const char* texture;
};

// In the order the ground's nodes come in a scene.
const SurfaceLook kSurfaces[] = {{CitySurface::Grass, "ground", "ground", kCityGroundTexture},
                                 {CitySurface::Road, "roads", "road", kCityRoadTexture},
                                 {CitySurface::Sidewalk, "sidewalks", "sidewalk", kCitySidewalkTexture},
                                 {CitySurface::Water, "water", "water", kCityWaterTexture}};

std::vector<CityBuilding> partBuildings(const CityPartOptions& part)
{
    CityRandom random(part.seed);
    std::vector<CityBuilding> out;
    const int n = part.blocks > 0 ? part.blocks : 1;
    const float pitch = part.size / static_cast<float>(n);
    const float road = pitch * 0.2f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            const float x0 = part.originX + static_cast<float>(i) * pitch + road / 2.0f;
            const float y0 = part.originY + static_cast<float>(j) * pitch + road / 2.0f;
            const float side = pitch - road;
            const float height = pitch * (0.4f + 1.2f * random.unit());
            out.push_back({{x0, y0, 0.0f}, {x0 + side, y0 + side, height}, random.unit() < 0.5f});
        }
    return out;
}

// The quad a, b, c, d (in order around it) as two ground triangles, with
// the texture's u from 0 to u at b and v from v to 0 at c.
void groundQuad(std::vector<CityGroundTriangle>& out, CitySurface surface, Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u,
                float v)
{
    const Vec3 corners[4] = {a, b, c, d};
    const float uv[4][2] = {{0, v}, {u, v}, {u, 0}, {0, 0}};
    static const int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& corner : kTriangles)
    {
        CityGroundTriangle t;
        t.surface = surface;
        for (int i = 0; i < 3; ++i)
        {
            const Vec3& p = corners[corner[i]];
            t.position[i][0] = p.x;
            t.position[i][1] = p.y;
            t.position[i][2] = p.z;
            t.uv[i][0] = uv[corner[i]][0];
            t.uv[i][1] = uv[corner[i]][1];
        }
        out.push_back(t);
    }
}


bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The models the options ask a part to place by reference (see the header).
std::vector<CityPlacedModel> optionModels(const CityPartOptions& part, const std::vector<CityBuilding>& blocks)
{
    std::vector<CityPlacedModel> out;
    const float x0 = part.originX, y0 = part.originY, x1 = part.originX + part.size, y1 = part.originY + part.size;
    const int n = part.blocks > 0 ? part.blocks : 1;
    const float pitch = part.size / static_cast<float>(n);
    const auto place = [&](const char* file, float x, float y, float z, float degrees) {
        out.push_back({file, {x, y, z}, degrees});
    };
    if (part.collision)
    {
        // Walls just inside the part's edges, their long side along them.
        for (float a = 200; a + 200 <= part.size; a += 400)
        {
            place(kWallScene, x0 + a, y0 + 20, 0, 0);
            place(kWallScene, x0 + a, y1 - 20, 0, 180);
            place(kWallScene, x0 + 20, y0 + a, 0, 90);
            place(kWallScene, x1 - 20, y0 + a, 0, 270);
        }
        // Kerbs along each block's four sides, just outside it.
        for (const CityBuilding& b : blocks)
            for (float a = b.lo[0] + 200; a + 200 <= b.hi[0] + 0.5f; a += 400)
            {
                place(kKerbScene, a, b.lo[1] - 15, 2, 0);
                place(kKerbScene, a, b.hi[1] + 15, 2, 180);
            }
        for (const CityBuilding& b : blocks)
            for (float a = b.lo[1] + 200; a + 200 <= b.hi[1] + 0.5f; a += 400)
            {
                place(kKerbScene, b.lo[0] - 15, a, 2, 90);
                place(kKerbScene, b.hi[0] + 15, a, 2, 270);
            }
        // Across the first street along y, rising along +y.
        if (n > 1)
            place(kRampScene, x0 + pitch, y0 + pitch / 2, 2, 0);
    }
    // Trees along the part's -y edge, between its wall and the blocks.
    for (int i = 0; i < part.trees; ++i)
        place(kTreeScene, x0 + 250 + 500 * static_cast<float>(i), y0 + 60, 2, 0);
    // A lamp at the first crossing.
    if (part.lamp)
        place(kLampScene, x0 + (n > 1 ? pitch : part.size / 2) + 70, y0 + (n > 1 ? pitch : part.size / 2) + 70, 2, 0);
    return out;
}

BcolMaterialDesc plainMaterial(const std::string& id)
{
    BcolMaterialDesc m;
    m.id = id;
    m.effect = -1;
    m.backFaceCulling = 1;
    return m;
}

BcolDocument modelDocument(BcolDocument doc, const std::string& name, std::vector<BcolNodeDesc> nodes)
{
    // The visual scene's name differs from its nodes' so that a search by
    // name finds the nodes.
    doc.visualScenes.push_back({name + "-scene", name + "-scene", std::move(nodes)});
    doc.scene = {{6, "#" + name + "-scene"}};
    return doc;
}

} // namespace

void zRotation(float degrees, float out[4])
{
    // The engine's quaternion (0, 0, z, w) sends local +x to
    // (1 - 2z^2, -2zw): the turn toward +y takes a negative z.
    const float half = degrees * 3.14159265f / 360.0f;
    out[0] = 0;
    out[1] = 0;
    out[2] = -std::sin(half);
    out[3] = std::cos(half);
}

BcolNodeDesc collisionQuadNode(BcolDocument& doc, const CollisionQuadDesc& quad, const float position[3],
                               float degrees)
{
    std::vector<float> positions;
    for (const auto& c : quad.corners)
        positions.insert(positions.end(), {c[0], c[1], c[2]});
    if (quad.extraVertex)
        positions.insert(positions.end(), {quad.corners[0][0], quad.corners[0][1] - 10, quad.corners[0][2]});
    BcolGeometryDesc g;
    g.id = quad.id;
    g.sources.push_back({6, static_cast<std::int32_t>(positions.size()), bcolFloatBytes(positions)});
    BcolMeshBufferDesc b;
    b.indices = quad.crossed ? std::vector<std::uint16_t>{0, 1, 2, 1, 3, 2}
                             : std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3};
    if (quad.extraVertex)
        b.indices.insert(b.indices.end(), {0, 3, 4});
    b.minIndex = 0;
    b.maxIndex = static_cast<std::uint16_t>(positions.size() / 3 - 1);
    float box[6] = {positions[0], positions[1], positions[2], positions[0], positions[1], positions[2]};
    for (std::size_t i = 0; i < positions.size(); i += 3)
        for (int k = 0; k < 3; ++k)
        {
            box[k] = std::min(box[k], positions[i + k]);
            box[3 + k] = std::max(box[3 + k], positions[i + k]);
        }
    for (int k = 0; k < 6; ++k)
        b.box[k] = g.box[k] = box[k];
    g.buffers.push_back(b);
    doc.geometries.push_back(g);
    BcolNodeDesc node = meshNode(quad.id + "-node", quad.id, {});
    if (position)
        for (int k = 0; k < 3; ++k)
            node.position[k] = position[k];
    zRotation(degrees, node.rotation);
    return node;
}

BcolNodeDesc boxMeshNode(BcolDocument& doc, const std::string& id, const float lo[3], const float hi[3],
                         std::uint32_t color)
{
    if (doc.materials.empty())
        doc.materials.push_back(plainMaterial("plain"));
    MeshMaker mesh;
    mesh.box(0, {lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}, color);
    doc.geometries.push_back(mesh.geometry(id, true));
    return meshNode(id + "-node", id, {0});
}

BcolNodeDesc propertyNode(const std::string& id, const std::string& property, std::vector<BcolNodeDesc> children)
{
    BcolNodeDesc node;
    node.id = id;
    node.name = id;
    node.hasUserProperty = true;
    node.userProperty = property;
    node.children = std::move(children);
    return node;
}

BcolNodeDesc externalSceneNode(const std::string& id, const std::string& file, const float position[3],
                               float degrees)
{
    BcolNodeDesc node;
    node.id = id;
    node.name = id;
    for (int k = 0; k < 3; ++k)
        node.position[k] = position[k];
    zRotation(degrees, node.rotation);
    BcolInstanceDesc instance;
    instance.type = 3;
    instance.url = file;
    node.instances.push_back(instance);
    return node;
}

BcolNodeDesc pivotNode(const std::string& name, std::vector<BcolNodeDesc> children)
{
    BcolNodeDesc node;
    node.id = name;
    node.name = name;
    node.children = std::move(children);
    return node;
}

BcolDocument wallScene()
{
    BcolDocument doc;
    const float lo[3] = {-200, -20, 0}, hi[3] = {200, 20, 150};
    BcolNodeDesc wall = boxMeshNode(doc, "wall", lo, hi, 0xFF9A8F80u);
    CollisionQuadDesc quad;
    quad.id = "wall_Plane";
    const float corners[4][3] = {{-200, -20, 0}, {200, -20, 0}, {200, 20, 0}, {-200, 20, 0}};
    std::copy(&corners[0][0], &corners[0][0] + 12, &quad.corners[0][0]);
    BcolNodeDesc collision = collisionQuadNode(doc, quad);
    return modelDocument(doc, "wall", {wall, collision});
}

BcolDocument kerbScene()
{
    // The kerb is a step a car mounts and leaves either way, and a walker
    // steps over: it has no collision quad. As a wall 30 units thin it
    // stopped nothing for good: a car at speed went through it at an angle
    // and was then held on the sidewalk (its body over the quad, neither
    // pedal moved it), and it fenced walkers onto the roads and off the
    // doors of a car parked along it.
    BcolDocument doc;
    const float lo[3] = {-200, -15, 0}, hi[3] = {200, 15, 15};
    BcolNodeDesc kerb = boxMeshNode(doc, "kerb", lo, hi, 0xFFC8C8C8u);
    return modelDocument(doc, "kerb", {kerb});
}

BcolDocument rampScene()
{
    BcolDocument doc;
    doc.materials.push_back(plainMaterial("plain"));
    MeshMaker mesh;
    const Vec3 a = {-100, 0, 0}, b = {100, 0, 0}, c = {100, 300, 60}, d = {-100, 300, 60};
    mesh.quad(0, a, b, c, d, {0, -0.2f, 1}, 0xFFD07030u);
    // Its sides and back, so it stands as a wedge.
    mesh.quad(0, {-100, 300, 0}, {100, 300, 0}, c, d, {0, 1, 0}, 0xFF905020u);
    mesh.quad(0, a, {-100, 300, 0}, d, d, {-1, 0, 0}, 0xFF905020u);
    mesh.quad(0, b, {100, 300, 0}, c, c, {1, 0, 0}, 0xFF905020u);
    doc.geometries.push_back(mesh.geometry("ramp", true));
    BcolNodeDesc ramp = meshNode("ramp-node", "ramp", {0});
    CollisionQuadDesc quad;
    quad.id = "ramp_Jump";
    const float corners[4][3] = {{-100, 0, 0}, {100, 0, 0}, {100, 300, 60}, {-100, 300, 60}};
    std::copy(&corners[0][0], &corners[0][0] + 12, &quad.corners[0][0]);
    BcolNodeDesc collision = collisionQuadNode(doc, quad);
    return modelDocument(doc, "ramp", {ramp, collision});
}

BcolDocument treeScene()
{
    BcolDocument doc;
    doc.images = {{"crown", kTreeTexture, 0, {}, {}}};
    BcolMaterialDesc crown = texturedMaterial("crown", 0, false);
    doc.materials = {crown, plainMaterial("trunk")};
    // The crown faces -y (the viewer's side); its texture's left edge is
    // at +x, which is the left as seen from the front.
    MeshMaker leaves;
    leaves.quad(0, {100, 0, 100}, {-100, 0, 100}, {-100, 0, 300}, {100, 0, 300}, {0, -1, 0});
    doc.geometries.push_back(leaves.geometry("tree_crown", false));
    const float lo[3] = {-15, -15, 0}, hi[3] = {15, 15, 100};
    BcolNodeDesc trunk = boxMeshNode(doc, "tree_trunk", lo, hi, 0xFF5A3A20u);
    trunk.instances[0].bindings[0].index = 1;
    CollisionQuadDesc quad;
    quad.id = "tree_Plane";
    const float corners[4][3] = {{-15, -15, 0}, {15, -15, 0}, {15, 15, 0}, {-15, 15, 0}};
    std::copy(&corners[0][0], &corners[0][0] + 12, &quad.corners[0][0]);
    BcolNodeDesc collision = collisionQuadNode(doc, quad);
    BcolNodeDesc group = propertyNode("tree", "billboard=1\nlod=0;lodmax=60",
                                      {meshNode("tree_crown-node", "tree_crown", {0}), trunk});
    return modelDocument(doc, "tree", {group, collision});
}

BcolDocument lampScene()
{
    BcolDocument doc;
    const float postLo[3] = {-8, -8, 0}, postHi[3] = {8, 8, 320};
    const float headLo[3] = {-30, -30, 320}, headHi[3] = {30, 30, 360};
    BcolNodeDesc near = propertyNode("lamp", "lod=0;lodmax=80",
                                     {boxMeshNode(doc, "lamp_post", postLo, postHi, 0xFF404850u),
                                      boxMeshNode(doc, "lamp_head", headLo, headHi, 0xFFFFF0B0u)});
    BcolNodeDesc far =
        propertyNode("lamp_lo", "lod=30", {boxMeshNode(doc, "lamp_post_lo", postLo, postHi, 0xFF404850u)});
    CollisionQuadDesc quad;
    quad.id = "lamp_Plane";
    const float corners[4][3] = {{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}};
    std::copy(&corners[0][0], &corners[0][0] + 12, &quad.corners[0][0]);
    BcolNodeDesc collision = collisionQuadNode(doc, quad);
    return modelDocument(doc, "lamp", {near, far, collision});
}

std::string treeTextureFile(int size)
{
    TexFileBuilder tex(TexFileBuilder::RGBA8888, size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            if (x < size / 2)
                tex.pixel(x, y, 30, 160, 40);
            else
                tex.pixel(x, y, 230, 210, 40);
        }
    return tex.build();
}

std::string cityPartFile(const std::string& name)
{
    return name + ".bcol";
}

std::string cityPartLowResFile(const std::string& name)
{
    return name + "_lo.bcol";
}

std::string cityPartFile(const CityPartOptions& part)
{
    return cityPartFile(part.name);
}

std::string cityPartLowResFile(const CityPartOptions& part)
{
    return cityPartLowResFile(part.name);
}

CityPartLayout cityPartLayout(const CityPartOptions& part)
{
    CityPartLayout layout;
    layout.name = part.name;
    const float x0 = part.originX, y0 = part.originY, x1 = part.originX + part.size, y1 = part.originY + part.size;
    groundQuad(layout.ground, CitySurface::Grass, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0},
               part.size / 1000.0f, part.size / 1000.0f);
    // Roads between the blocks: those along x a little above those along y,
    // so that a crossing is never a tie for the depth test.
    const int n = part.blocks > 0 ? part.blocks : 1;
    const float pitch = part.size / static_cast<float>(n);
    const float half = pitch * 0.1f;
    for (int k = 0; k <= n; ++k)
    {
        const float c = static_cast<float>(k) * pitch;
        const float ya = std::max(y0, y0 + c - half), yb = std::min(y1, y0 + c + half);
        groundQuad(layout.ground, CitySurface::Road, {x0, ya, 2}, {x1, ya, 2}, {x1, yb, 2}, {x0, yb, 2},
                   part.size / 200.0f, 1);
        const float xa = std::max(x0, x0 + c - half), xb = std::min(x1, x0 + c + half);
        groundQuad(layout.ground, CitySurface::Road, {xa, y0, 1}, {xb, y0, 1}, {xb, y1, 1}, {xa, y1, 1}, 1,
                   part.size / 200.0f);
    }
    layout.buildings = partBuildings(part);
    layout.models = optionModels(part, layout.buildings);
    layout.sunPosition[0] = part.size * 0.6f;
    layout.sunPosition[1] = part.size * 0.9f;
    layout.sunPosition[2] = part.size * 0.5f;
    layout.lightPosition[0] = x0 + part.size / 2;
    layout.lightPosition[1] = y0 + part.size / 2;
    layout.lightPosition[2] = part.size;
    return layout;
}

namespace
{

// A building's side: its outward normal and its corners along it, left to
// right seen from outside, and its length.
struct BuildingSide
{
    Vec3 normal;
    float ax, ay, bx, by, length;
};

std::array<BuildingSide, 4> buildingSides(Vec3 lo, Vec3 hi)
{
    const float w = hi.x - lo.x, d = hi.y - lo.y;
    return {{{{0, -1, 0}, lo.x, lo.y, hi.x, lo.y, w},
             {{0, 1, 0}, hi.x, hi.y, lo.x, hi.y, w},
             {{1, 0, 0}, hi.x, lo.y, hi.x, hi.y, d},
             {{-1, 0, 0}, lo.x, hi.y, lo.x, lo.y, d}}};
}

// A building from lo to hi: its four walls (in `walls`), and in `roof` its
// flat roof with the edge round it: a cornice standing out from the walls
// below the roof line, rising into a parapet above it, capped on top and
// faced on its inner side, so that the skyline shows where each building
// ends. A wall's texture runs 800 units a repeat, its top at the roof line.
void buildingWithRoofEdge(MeshMaker& mesh, std::size_t walls, std::size_t roof, Vec3 lo, Vec3 hi, float edge = 1.0f)
{
    // A plain roof line keeps a sliver of edge, so that the roof's own
    // quads stay where they are.
    const float scale = edge > 0.05f ? edge : 0.05f;
    const float out = 14.0f * scale, in = 18.0f, below = 36.0f * scale, above = 44.0f * scale, repeat = 800.0f;
    const float w = hi.x - lo.x, d = hi.y - lo.y, h = hi.z - lo.z;
    const std::array<BuildingSide, 4> sides = buildingSides(lo, hi);
    const float top = hi.z + above, band = hi.z - below;
    for (const BuildingSide& s : sides)
    {
        const float ox = s.normal.x * out, oy = s.normal.y * out;
        const float ix = -s.normal.x * in, iy = -s.normal.y * in;
        // Along the side, the cornice reaches past the corners by its
        // overhang, the inner face stops short by the parapet's depth.
        const float ux = (s.bx - s.ax) / s.length, uy = (s.by - s.ay) / s.length;
        mesh.quad(walls, {s.ax, s.ay, lo.z}, {s.bx, s.by, lo.z}, {s.bx, s.by, hi.z}, {s.ax, s.ay, hi.z}, s.normal,
                  0xFFFFFFFFu, s.length / repeat, h / repeat);
        const Vec3 a0{s.ax + ox - ux * out, s.ay + oy - uy * out, 0}, b0{s.bx + ox + ux * out, s.by + oy + uy * out, 0};
        const Vec3 a1{s.ax + ix + ux * in, s.ay + iy + uy * in, 0}, b1{s.bx + ix - ux * in, s.by + iy - uy * in, 0};
        const float edge = (s.length + 2 * out) / repeat;
        // The cornice's face, its underside over the wall, its cap and the
        // parapet's inner face.
        mesh.quad(roof, {a0.x, a0.y, band}, {b0.x, b0.y, band}, {b0.x, b0.y, top}, {a0.x, a0.y, top}, s.normal,
                  0xFFFFFFFFu, edge, (top - band) / repeat);
        mesh.quad(roof, {s.ax, s.ay, band}, {s.bx, s.by, band}, {b0.x, b0.y, band}, {a0.x, a0.y, band}, {0, 0, -1},
                  0xFFFFFFFFu, edge, out / repeat);
        mesh.quad(roof, {a0.x, a0.y, top}, {b0.x, b0.y, top}, {b1.x, b1.y, top}, {a1.x, a1.y, top}, {0, 0, 1},
                  0xFFFFFFFFu, edge, (out + in) / repeat);
        mesh.quad(roof, {a1.x, a1.y, hi.z}, {b1.x, b1.y, hi.z}, {b1.x, b1.y, top}, {a1.x, a1.y, top},
                  {-s.normal.x, -s.normal.y, 0}, 0xFFFFFFFFu, (s.length - 2 * in) / repeat, above / repeat);
    }
    mesh.quad(roof, {lo.x + in, lo.y + in, hi.z}, {hi.x - in, lo.y + in, hi.z}, {hi.x - in, hi.y - in, hi.z},
              {lo.x + in, hi.y - in, hi.z}, {0, 0, 1}, 0xFFFFFFFFu, w / repeat, d / repeat);
}

} // namespace

// The same building seen from afar: its walls, on the full building's
// places and texture coordinates, up to the cornice's top, and the roof
// there; the cornice itself is a few pixels high from that far.
void buildingFromAfar(MeshMaker& mesh, std::size_t walls, std::size_t roof, Vec3 lo, Vec3 hi, float edge = 1.0f)
{
    const float scale = edge > 0.05f ? edge : 0.05f;
    const float above = 44.0f * scale, repeat = 800.0f;
    const float w = hi.x - lo.x, d = hi.y - lo.y, top = hi.z + above, h = top - lo.z;
    const std::array<BuildingSide, 4> sides = buildingSides(lo, hi);
    for (const BuildingSide& s : sides)
        mesh.quad(walls, {s.ax, s.ay, lo.z}, {s.bx, s.by, lo.z}, {s.bx, s.by, top}, {s.ax, s.ay, top}, s.normal,
                  0xFFFFFFFFu, s.length / repeat, h / repeat);
    mesh.quad(roof, {lo.x, lo.y, top}, {hi.x, lo.y, top}, {hi.x, hi.y, top}, {lo.x, hi.y, top}, {0, 0, 1}, 0xFFFFFFFFu,
              w / repeat, d / repeat);
}

BcolDocument cityPartScene(const CityPartLayout& part)
{
    BcolDocument doc;
    PartMaterials materials(doc);
    std::vector<BcolNodeDesc> nodes;

    for (const SurfaceLook& look : kSurfaces)
    {
        // One mesh a surface, in sub-meshes of at most 0xFFFF vertices.
        const std::string id = part.name + "_" + look.mesh;
        MeshMaker mesh(1);
        std::vector<MeshMaker> meshes;
        for (const CityGroundTriangle& t : part.ground)
        {
            if (t.surface != look.surface)
                continue;
            if (mesh.vertexCount() + 3 > 0xFFFF)
            {
                meshes.push_back(mesh);
                mesh = MeshMaker(1);
            }
            mesh.triangle(0, t);
        }
        if (!mesh.empty(0))
            meshes.push_back(mesh);
        for (std::size_t i = 0; i < meshes.size(); ++i)
        {
            const std::string name = i ? id + "_" + std::to_string(i) : id;
            doc.geometries.push_back(meshes[i].geometry(name, false));
            nodes.push_back(meshNode(name + "-node", name, {materials.use(look.material, look.texture, false)}));
        }
    }

    BcolNodeDesc buildings;
    buildings.id = part.name + "_buildings";
    buildings.name = buildings.id;
    for (std::size_t i = 0; i < part.buildings.size(); ++i)
    {
        const CityBuilding& b = part.buildings[i];
        const Vec3 lo = {b.lo[0], b.lo[1], b.lo[2]}, hi = {b.hi[0], b.hi[1], b.hi[2]};
        static const CityBuildingLook plain;
        const CityBuildingLook& look = i < part.looks.size() ? part.looks[i] : plain;
        const bool door = look.door >= 0 && look.door < 4;
        MeshMaker mesh(door ? 5 : 3);
        buildingWithRoofEdge(mesh, 0, 2, lo, hi, look.roofEdge);
        const std::string wall = look.wallTexture.empty() ? std::string(kCityWallTexture) : look.wallTexture;
        // A material's id is its texture's name without the extension, so
        // that no id reads as a file name.
        const auto stem = [](const std::string& file) { return file.substr(0, file.rfind('.')); };
        std::vector<std::int32_t> used = {materials.use(wall == kCityWallTexture ? "wall" : stem(wall), wall, false)};
        if (door)
        {
            // The doorway in the middle of its wall, standing a hand off it,
            // and the board above it: 240 wide and 260 high, the board 120
            // high and 360 wide, 300 up from the street.
            const float off = 3.0f, half = 120.0f, top = 260.0f, boardLo = 300.0f, boardHi = 420.0f, boardHalf = 180.0f;
            const float z0 = lo.z, z1 = lo.z + top, b0 = lo.z + boardLo, b1 = lo.z + std::min(boardHi, hi.z - lo.z - 10.0f);
            const float mx = (lo.x + hi.x) / 2, my = (lo.y + hi.y) / 2;
            const auto face = [&](std::size_t buf, float h, float zLo, float zHi) {
                switch (look.door)
                {
                case 0:
                    mesh.quad(buf, {mx - h, lo.y - off, zLo}, {mx + h, lo.y - off, zLo}, {mx + h, lo.y - off, zHi},
                              {mx - h, lo.y - off, zHi}, {0, -1, 0});
                    break;
                case 1:
                    mesh.quad(buf, {mx + h, hi.y + off, zLo}, {mx - h, hi.y + off, zLo}, {mx - h, hi.y + off, zHi},
                              {mx + h, hi.y + off, zHi}, {0, 1, 0});
                    break;
                case 2:
                    mesh.quad(buf, {lo.x - off, my + h, zLo}, {lo.x - off, my - h, zLo}, {lo.x - off, my - h, zHi},
                              {lo.x - off, my + h, zHi}, {-1, 0, 0});
                    break;
                default:
                    mesh.quad(buf, {hi.x + off, my - h, zLo}, {hi.x + off, my + h, zLo}, {hi.x + off, my + h, zHi},
                              {hi.x + off, my - h, zHi}, {1, 0, 0});
                    break;
                }
            };
            face(3, half, z0, z1);
            face(4, boardHalf, b0, b1);
        }
        if (b.sign)
        {
            // A sign standing off the wall that faces -y, cut out by the
            // texture's alpha.
            const float w = hi.x - lo.x, h = hi.z - lo.z;
            const float sx0 = lo.x + 0.25f * w, sx1 = lo.x + 0.75f * w;
            const float sz0 = lo.z + 0.55f * h, sz1 = lo.z + 0.75f * h, y = lo.y - 4.0f;
            mesh.quad(1, {sx0, y, sz0}, {sx1, y, sz0}, {sx1, y, sz1}, {sx0, y, sz1}, {0, -1, 0});
            used.push_back(materials.use("props", kCityPropsTexture, true));
        }
        // The roof and its edge in the sidewalk's concrete, after the wall's
        // and the sign's sub-meshes.
        used.push_back(materials.use("sidewalk", kCitySidewalkTexture, false));
        if (door)
        {
            used.push_back(materials.use("door", kCityDoorTexture, false));
            const std::string sign = look.doorSign.empty() ? std::string(kCitySignTextures[6]) : look.doorSign;
            used.push_back(materials.use(stem(sign), sign, false));
        }
        const std::string id = part.name + "_building_" + std::to_string(i);
        doc.geometries.push_back(mesh.geometry(id, false));
        buildings.children.push_back(meshNode(id + "-node", id, used));
    }
    if (!buildings.children.empty())
        nodes.push_back(buildings);

    if (part.sun)
    {
        BcolNodeDesc sun;
        sun.id = "sun_dummy-node";
        sun.name = sun.id;
        for (int k = 0; k < 3; ++k)
            sun.position[k] = part.sunPosition[k];
        nodes.push_back(sun);
    }

    const auto addLight = [&](const BcolLightDesc& light, const float position[3], const float rotation[4]) {
        doc.lights.push_back(light);
        BcolNodeDesc lightNode;
        lightNode.id = light.id == part.name + "_sunlight" ? part.name + "_light" : light.id + "-node";
        lightNode.name = lightNode.id;
        for (int k = 0; k < 3; ++k)
            lightNode.position[k] = position[k];
        for (int k = 0; k < 4; ++k)
            lightNode.rotation[k] = rotation[k];
        BcolInstanceDesc lightInstance;
        lightInstance.type = 4;
        lightInstance.url = "#" + light.id;
        lightNode.instances.push_back(lightInstance);
        nodes.push_back(lightNode);
    };
    const float noTurn[4] = {0, 0, 0, 1};
    if (!part.daylight)
    {
        BcolLightDesc light;
        light.id = part.name + "_sunlight";
        light.color[0] = 40;
        light.color[1] = 38;
        light.color[2] = 34;
        // A sun: no falloff with distance (a point light's attenuation of all
        // zeros would divide by zero and light nothing).
        light.parameters = {1.0f, 0.0f, 0.0f};
        addLight(light, part.lightPosition, noTurn);
    }
    else if (part.sun)
    {
        // The directional light shines along its node's z axis turned
        // toward the sun; the node's quaternion turns z by the inverse of
        // the usual right-handed turn (see zRotation).
        const float* s = part.sunPosition;
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        const float d[3] = {s[0] / length, s[1] / length, s[2] / length};
        // The axis z x d and the angle between them.
        float axis[3] = {-d[1], d[0], 0};
        const float axisLength = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
        float turn[4] = {0, 0, 0, 1};
        if (axisLength > 0)
        {
            const float half = 0.5f * std::acos(std::max(-1.0f, std::min(1.0f, d[2])));
            for (int k = 0; k < 2; ++k)
                turn[k] = -axis[k] / axisLength * std::sin(half);
            turn[3] = std::cos(half);
        }
        BcolLightDesc sun;
        sun.id = part.name + "_daylight";
        sun.type = 3; // directional
        sun.color[0] = 205;
        sun.color[1] = 198;
        sun.color[2] = 184;
        sun.intensity = 1;
        addLight(sun, part.sunPosition, turn);
        BcolLightDesc sky;
        sky.id = part.name + "_skylight";
        sky.type = 0; // ambient
        sky.color[0] = 112;
        sky.color[1] = 116;
        sky.color[2] = 128;
        sky.intensity = 1;
        addLight(sky, part.sunPosition, noTurn);
    }

    if (!part.models.empty())
    {
        BcolNodeDesc placed;
        placed.id = part.name + "_references";
        placed.name = placed.id;
        for (std::size_t i = 0; i < part.models.size(); ++i)
        {
            const CityPlacedModel& model = part.models[i];
            placed.children.push_back(externalSceneNode(part.name + "_ref_" + std::to_string(i), model.file,
                                                        model.position, model.degrees));
        }
        nodes.push_back(placed);
    }

    doc.visualScenes.push_back({part.name, part.name, nodes});
    doc.scene = {{6, "#" + part.name}};
    return doc;
}

BcolDocument cityPartScene(const CityPartOptions& part)
{
    return cityPartScene(cityPartLayout(part));
}

BcolDocument cityPartLowResScene(const CityPartLayout& part)
{
    // What the full scene's buildings show from afar, in the same textures
    // and on the same places, so that the change from one to the other is
    // hard to see: the walls and the roof (10 triangles against the full
    // building's 42 and more). The buildings of one wall texture share
    // meshes of twelve, whose sub-meshes stay within the 256 vertices a
    // segment of the compiled batch holds (a larger one is left out of it).
    BcolDocument doc;
    PartMaterials materials(doc);
    const auto stem = [](const std::string& file) { return file.substr(0, file.rfind('.')); };
    const std::string id = part.name + "_lo";
    const std::size_t perMesh = 12;
    struct Group
    {
        std::string wall;
        MeshMaker mesh{2};
        std::size_t count = 0;
    };
    std::vector<Group> groups;
    std::vector<BcolNodeDesc> nodes;
    const auto flush = [&](Group& g) {
        if (g.count == 0)
            return;
        const std::string name = id + "_" + std::to_string(nodes.size());
        const std::vector<std::int32_t> used = {
            materials.use(g.wall == kCityWallTexture ? "wall" : stem(g.wall), g.wall, false),
            materials.use("sidewalk", kCitySidewalkTexture, false)};
        doc.geometries.push_back(g.mesh.geometry(name, false));
        nodes.push_back(meshNode(name + "-node", name, used));
        g.mesh = MeshMaker(2);
        g.count = 0;
    };
    for (std::size_t i = 0; i < part.buildings.size(); ++i)
    {
        const CityBuilding& b = part.buildings[i];
        static const CityBuildingLook plain;
        const CityBuildingLook& look = i < part.looks.size() ? part.looks[i] : plain;
        const std::string wall = look.wallTexture.empty() ? std::string(kCityWallTexture) : look.wallTexture;
        std::size_t g = 0;
        while (g < groups.size() && groups[g].wall != wall)
            ++g;
        if (g == groups.size())
        {
            groups.emplace_back();
            groups.back().wall = wall;
        }
        buildingFromAfar(groups[g].mesh, 0, 1, {b.lo[0], b.lo[1], b.lo[2]}, {b.hi[0], b.hi[1], b.hi[2]},
                         look.roofEdge);
        if (++groups[g].count == perMesh)
            flush(groups[g]);
    }
    for (Group& g : groups)
        flush(g);
    // The street's trees as one narrow four-sided cone each, a little inside
    // the full tree's three, twenty to a mesh (12 vertices a tree).
    std::int32_t treeMaterial = -1;
    MeshMaker trees(1);
    std::size_t treeCount = 0;
    const auto flushTrees = [&]() {
        if (treeCount == 0)
            return;
        if (treeMaterial < 0)
        {
            doc.materials.push_back(vertexColourMaterial("tree"));
            treeMaterial = static_cast<std::int32_t>(doc.materials.size() - 1);
        }
        const std::string name = id + "_" + std::to_string(nodes.size());
        doc.geometries.push_back(trees.geometry(name, true));
        nodes.push_back(meshNode(name + "-node", name, {treeMaterial}));
        trees = MeshMaker(1);
        treeCount = 0;
    };
    for (const CityPlacedModel& model : part.models)
    {
        if (std::strcmp(model.file, kTreeScene) != 0)
            continue;
        const float x = model.position[0], y = model.position[1], z0 = model.position[2] + 300.0f,
                    z1 = model.position[2] + 530.0f, radius = 85.0f;
        const int sides = 4;
        const float turn = 6.2831853f;
        for (int i = 0; i < sides; ++i)
        {
            const float a0 = turn * static_cast<float>(i) / sides, a1 = turn * static_cast<float>(i + 1) / sides;
            const float am = 0.5f * (a0 + a1);
            trees.triangle(0, {x + radius * std::cos(a0), y + radius * std::sin(a0), z0},
                           {x + radius * std::cos(a1), y + radius * std::sin(a1), z0}, {x, y, z1},
                           {std::cos(am), std::sin(am), 0.5f}, (i % 2) ? 0xFF2F7A32u : 0xFF3C8C3Au);
        }
        if (++treeCount == 20)
            flushTrees();
    }
    flushTrees();
    doc.visualScenes.push_back({id, id, nodes});
    doc.scene = {{6, "#" + id}};
    return doc;
}

BcolDocument cityPartLowResScene(const CityPartOptions& part)
{
    return cityPartLowResScene(cityPartLayout(part));
}

BcolDocument impactEffectScene()
{
    BcolDocument doc;
    // A 20 x 20 flash in the local y-z plane facing +x: the effect is turned
    // so that its +x follows the surface normal.
    MeshMaker mesh;
    mesh.quad(0, {0, -10, -10}, {0, 10, -10}, {0, 10, 10}, {0, -10, 10}, {1, 0, 0}, 0xFFFFE080u);
    doc.geometries.push_back(mesh.geometry("flash_quad", true));
    BcolMaterialDesc flash;
    flash.id = "flash";
    flash.effect = -1;
    flash.additive = 1;
    flash.color = 0xFFFFFFFFu;
    doc.materials = {flash};
    BcolAnimationDesc grow;
    grow.id = "grow";
    grow.target = "flash-node";
    grow.type = 10; // scale
    grow.times = {0, 300};
    grow.values = {1, 1, 1, 3, 3, 3};
    doc.animations.push_back(grow);
    doc.clips = {{kImpactClip, 0, 300}};
    doc.visualScenes.push_back({"impact", "impact", {meshNode("flash-node", "flash_quad", {0})}});
    doc.scene = {{6, "#impact"}};
    return doc;
}

BcolDocument lockMarkerScene()
{
    BcolDocument doc;
    doc.images = {{"lock", kLockTexture, 0, {}, {}}};
    doc.materials = {texturedMaterial("lock", 0, true)};
    MeshMaker mesh;
    mesh.quad(0, {-30, 0, 180}, {30, 0, 180}, {30, 0, 240}, {-30, 0, 240}, {0, -1, 0});
    doc.geometries.push_back(mesh.geometry("lock_quad", false));
    return modelDocument(doc, "lock", {meshNode("lock-node", "lock_quad", {0})});
}

std::string lockTextureFile(int size)
{
    TexFileBuilder tex(TexFileBuilder::RGBA8888, size, size);
    const float centre = (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = x - centre, dy = y - centre;
            const float r = std::sqrt(dx * dx + dy * dy) / (size / 2.0f);
            tex.pixel(x, y, 255, 255, 255, r > 0.6f && r <= 1.0f ? 255 : 0);
        }
    return tex.build();
}

namespace
{

// The walls' other looks, a repeat of 800 units each like the plaster's:
// 1 brick with small windows, 2 glass and steel (a tower's curtain wall),
// 3 corrugated sheds with a roller door's band, 4 stone with tall windows.
std::string wallLookFile(int look)
{
    const int size = 64;
    TexFileBuilder tex(TexFileBuilder::RGBA8888, size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int bx = x % 32, by = y % 32;
            if (look == 1)
            {
                const bool window = bx >= 10 && bx < 22 && by >= 10 && by < 24;
                const bool sill = bx >= 9 && bx < 23 && by == 24;
                const bool mortar = y % 4 == 0 || (x + (y / 4 % 2) * 4) % 8 == 0;
                if (window)
                    tex.pixel(x, y, 70, 86, 104);
                else if (sill)
                    tex.pixel(x, y, 200, 196, 186);
                else if (mortar)
                    tex.pixel(x, y, 150, 140, 128);
                else
                    tex.pixel(x, y, static_cast<std::uint8_t>(150 + (x * 7 + y * 13) % 20), 70, 52);
            }
            else if (look == 2)
            {
                const bool mullion = x % 16 < 2 || y % 16 < 2;
                if (mullion)
                    tex.pixel(x, y, 170, 176, 184);
                else
                    tex.pixel(x, y, static_cast<std::uint8_t>(60 + by), static_cast<std::uint8_t>(96 + by),
                              static_cast<std::uint8_t>(136 + by));
            }
            else if (look == 3)
            {
                const bool rib = x % 4 == 0;
                const bool band = by >= 28;
                if (band)
                    tex.pixel(x, y, 200, 160, 40);
                else
                    tex.pixel(x, y, rib ? 104 : 132, rib ? 116 : 146, rib ? 112 : 138);
            }
            else
            {
                const bool window = bx >= 12 && bx < 20 && by >= 6 && by < 28;
                const bool arch = bx >= 13 && bx < 19 && by == 5;
                const bool joint = y % 8 == 0 || (x + (y / 8 % 2) * 8) % 16 == 0;
                if (window || arch)
                    tex.pixel(x, y, 52, 60, 76);
                else if (joint)
                    tex.pixel(x, y, 150, 150, 144);
                else
                    tex.pixel(x, y, 196, 192, 180);
            }
        }
    return tex.build();
}

// The boards over the doors of the buildings with a purpose, each its own
// colours and a mark a player learns to tell from across the street: the
// hospital's red cross on white, the police's white star on blue, the car
// rental's car on yellow, the garage's crossed tools on orange, the weapon
// shop's crosshair on red, the depot's crate on grey, a landmark's gold
// band on green, the jail's bars on dark grey.
std::string signFile(int kind)
{
    const int size = 32;
    TexFileBuilder tex(TexFileBuilder::RGBA8888, size, size);
    static const std::uint8_t ground[8][3] = {{245, 245, 245}, {30, 60, 150}, {240, 200, 40}, {230, 120, 30},
                                              {190, 30, 30},   {120, 124, 128}, {30, 110, 60}, {60, 60, 64}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int dx = x - 16, dy = y - 16;
            bool mark = false;
            switch (kind)
            {
            case 0: mark = (std::abs(dx) < 3 && std::abs(dy) < 10) || (std::abs(dy) < 3 && std::abs(dx) < 10); break;
            case 1: mark = std::abs(dx) + std::abs(dy) < 9 || (std::abs(dx) < 2 && std::abs(dy) < 12) || (std::abs(dy) < 2 && std::abs(dx) < 12); break;
            case 2: mark = (dy > -2 && dy < 5 && std::abs(dx) < 12) || (dy > -7 && dy <= -2 && std::abs(dx) < 6) ||
                           ((dx + 7) * (dx + 7) + (dy - 6) * (dy - 6) < 9) || ((dx - 7) * (dx - 7) + (dy - 6) * (dy - 6) < 9); break;
            case 3: mark = std::abs(dx - dy) < 3 || std::abs(dx + dy) < 3; mark = mark && std::abs(dx) < 11; break;
            case 4: { const int r2 = dx * dx + dy * dy; mark = (r2 > 64 && r2 < 110) || (std::abs(dx) < 2 && std::abs(dy) < 13) || (std::abs(dy) < 2 && std::abs(dx) < 13); break; }
            case 5: mark = (std::abs(dx) < 10 && std::abs(dy) < 9) && (std::abs(dx) > 7 || std::abs(dy) > 6 || std::abs(dx - dy) < 2); break;
            case 6: mark = std::abs(dy) < 4; break;
            default: mark = x % 6 < 2; break;
            }
            const bool rim = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            const std::uint8_t* g = ground[kind];
            if (rim)
                tex.pixel(x, y, 20, 20, 20);
            else if (mark)
            {
                if (kind == 0)
                    tex.pixel(x, y, 210, 20, 30);
                else if (kind == 2 || kind == 6)
                    tex.pixel(x, y, kind == 2 ? 20 : 230, kind == 2 ? 20 : 190, kind == 2 ? 20 : 60);
                else
                    tex.pixel(x, y, 245, 245, 240);
            }
            else
                tex.pixel(x, y, g[0], g[1], g[2]);
        }
    return tex.build();
}

} // namespace

std::string cityTextureFile(const std::string& name)
{
    if (name == kCityWallTexture)
    {
        // Two storeys of two bays a repeat (a repeat is 800 units, so a
        // storey and a bay are 400): a window of glass in a light frame in
        // each, under a band where the floor's slab runs.
        const int size = 64;
        TexFileBuilder tex(TexFileBuilder::RGBA8888, size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const int bx = x % 32, by = y % 32;
                const bool glass = bx >= 8 && bx < 24 && by >= 9 && by < 27;
                const bool frame = !glass && bx >= 7 && bx < 25 && by >= 8 && by < 28;
                const bool slab = by < 3;
                if (glass) // the sky's reflection, lighter at the top
                    tex.pixel(x, y, static_cast<std::uint8_t>(96 - by), static_cast<std::uint8_t>(124 - by),
                              static_cast<std::uint8_t>(160 - by));
                else if (frame)
                    tex.pixel(x, y, 196, 194, 186);
                else if (slab)
                    tex.pixel(x, y, 150, 136, 120);
                else
                    tex.pixel(x, y, 192, 172, 146);
            }
        return tex.build();
    }
    for (int look = 1; look < 5; ++look)
        if (name == kCityWallTextures[look])
            return wallLookFile(look);
    if (name == kCityDoorTexture)
    {
        // A dark double door in a light frame, a glass pane in each leaf.
        TexFileBuilder tex(TexFileBuilder::RGBA8888, 16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool frame = x < 2 || x >= 14 || y < 2;
                const bool pane = (x >= 4 && x < 7) || (x >= 9 && x < 12) ? y >= 4 && y < 9 : false;
                if (frame)
                    tex.pixel(x, y, 210, 206, 196);
                else if (pane)
                    tex.pixel(x, y, 120, 150, 180);
                else
                    tex.pixel(x, y, x == 7 || x == 8 ? 30 : 60, x == 7 || x == 8 ? 24 : 44, x == 7 || x == 8 ? 20 : 36);
            }
        return tex.build();
    }
    for (int kind = 0; kind < 8; ++kind)
        if (name == kCitySignTextures[kind])
            return signFile(kind);
    const int size = 16;
    TexFileBuilder tex(TexFileBuilder::RGBA8888, size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool odd = ((x / 4) + (y / 4)) % 2 != 0;
            if (name == kCityGroundTexture)
                tex.pixel(x, y, odd ? 96 : 110, odd ? 120 : 132, 70);
            else if (name == kCityRoadTexture)
                tex.pixel(x, y, x == size / 2 ? 230 : 70, x == size / 2 ? 210 : 70, x == size / 2 ? 120 : 75);
            else if (name == kCitySidewalkTexture) // slabs with their joints
                tex.pixel(x, y, x % 8 && y % 8 ? 168 : 130, x % 8 && y % 8 ? 164 : 126, x % 8 && y % 8 ? 156 : 120);
            else if (name == kCityWaterTexture) // ripples
                tex.pixel(x, y, 40, (x + 2 * y) % 8 < 2 ? 100 : 80, (x + 2 * y) % 8 < 2 ? 150 : 125);
            else // the props: a red sign with a cut-out border
                tex.pixel(x, y, 230, 40, 40, x < 2 || y < 2 || x >= size - 2 || y >= size - 2 ? 0 : 255);
        }
    return tex.build();
}

std::string skyTextureFile(int width, int height)
{
    TexFileBuilder tex(TexFileBuilder::RGBA8888, width, height);
    // Each quarter of the texture's height is one wall (v grows downwards);
    // in each, a band of skyline along its lower half.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int band = height / 4 ? y % (height / 4) : 0;
            const int rows = height / 4 ? height / 4 : 1;
            const int skyline = rows / 2 + ((x * 7) % 5);
            // The strip's last row stays clear: the wall above samples it
            // where the strips meet.
            const bool building = band >= skyline && band < rows - 1;
            tex.pixel(x, y, 60, 70, 90, building ? 255 : 0);
        }
    return tex.build();
}

std::string glowTextureFile(int size)
{
    TexFileBuilder tex(TexFileBuilder::RGBA8888, size, size);
    const float c = static_cast<float>(size - 1) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
            const float a = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
            tex.pixel(x, y, 255, 220, 160, static_cast<std::uint8_t>(96.0f * a));
        }
    return tex.build();
}

std::string sunTextureFile(int size)
{
    TexFileBuilder tex(TexFileBuilder::RGBA8888, size, size);
    const float c = static_cast<float>(size - 1) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
            const float a = d >= 1.0f ? 0.0f : 1.0f - d;
            tex.pixel(x, y, 255, 240, 200, static_cast<std::uint8_t>(255.0f * a));
        }
    return tex.build();
}

bool writeCityPart(const std::string& folder, const CityPartLayout& part)
{
    bool ok = writeFile(inFolder(folder, cityPartFile(part.name)), BcolBuilder::write(cityPartScene(part)).bytes);
    ok = writeFile(inFolder(folder, cityPartLowResFile(part.name)),
                   BcolBuilder::write(cityPartLowResScene(part)).bytes) &&
         ok;
    for (const char* name : {kCityGroundTexture, kCityRoadTexture, kCitySidewalkTexture, kCityWaterTexture,
                             kCityWallTexture, kCityPropsTexture})
        ok = writeFile(inFolder(folder, std::string(name) + ".tex"), cityTextureFile(name)) && ok;
    // The other walls' looks, the doorway and the signs, for the parts whose
    // buildings wear them.
    bool others = false;
    for (const CityBuildingLook& look : part.looks)
        others = others || look.door >= 0 || (!look.wallTexture.empty() && look.wallTexture != kCityWallTexture);
    if (others)
    {
        for (int look = 1; look < 5; ++look)
            ok = writeFile(inFolder(folder, std::string(kCityWallTextures[look]) + ".tex"),
                           cityTextureFile(kCityWallTextures[look])) &&
                 ok;
        ok = writeFile(inFolder(folder, std::string(kCityDoorTexture) + ".tex"), cityTextureFile(kCityDoorTexture)) &&
             ok;
        for (const char* sign : kCitySignTextures)
            ok = writeFile(inFolder(folder, std::string(sign) + ".tex"), cityTextureFile(sign)) && ok;
    }
    if (!part.models.empty())
        ok = writeReferencedModels(folder) && ok;
    return ok;
}

bool writeCityPart(const std::string& folder, const CityPartOptions& part)
{
    return writeCityPart(folder, cityPartLayout(part));
}

bool writeSkyTextures(const std::string& folder)
{
    const bool sky = writeFile(inFolder(folder, std::string(kSkyTexture) + ".tex"), skyTextureFile());
    const bool sun = writeFile(inFolder(folder, std::string(kSunTexture) + ".tex"), sunTextureFile());
    const bool glow = writeFile(inFolder(folder, std::string(kGlowTexture) + ".tex"), glowTextureFile());
    return sky && sun && glow;
}

bool writeImpactEffect(const std::string& folder)
{
    return writeFile(inFolder(folder, kImpactEffectScene), BcolBuilder::write(impactEffectScene()).bytes);
}

bool writeLockMarker(const std::string& folder)
{
    return writeFile(inFolder(folder, kLockScene), BcolBuilder::write(lockMarkerScene()).bytes) &&
           writeFile(inFolder(folder, std::string(kLockTexture) + ".tex"), lockTextureFile());
}

bool writeReferencedModels(const std::string& folder)
{
    const struct
    {
        const char* name;
        BcolDocument doc;
    } models[] = {{kWallScene, wallScene()},
                  {kKerbScene, kerbScene()},
                  {kRampScene, rampScene()},
                  {kTreeScene, treeScene()},
                  {kLampScene, lampScene()}};
    bool ok = true;
    for (const auto& m : models)
        ok = writeFile(inFolder(folder, m.name), BcolBuilder::write(m.doc).bytes) && ok;
    return writeFile(inFolder(folder, std::string(kTreeTexture) + ".tex"), treeTextureFile()) && ok;
}

} // namespace content
