#include "citygen/CityMarkers.h"

#include "content/CitySceneBuilder.h"
#include "content/MeshMaker.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace citygen
{

// Named, not anonymous: the unity build compiles the generator's sources
// together, and their helpers must not meet.
namespace markers
{

using content::BcolDocument;
using content::BcolNodeDesc;
using content::MeshMaker;
using content::meshNode;
using content::Vec3;

const float kPi = 3.14159265f;
const int kSides = 8;

// The corner i of a ring of kSides about (0, 0) at height z.
Vec3 ringPoint(int i, float radius, float z)
{
    const float a = 2 * kPi * static_cast<float>(i % kSides) / kSides;
    return {radius * std::cos(a), radius * std::sin(a), z};
}

// The outward normal of the ring's side i.
Vec3 sideNormal(int i)
{
    const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / kSides;
    return {std::cos(a), std::sin(a), 0};
}

// An eight-sided prism about z from z0 to z1, with its top closed.
void addPrism(MeshMaker& m, std::size_t buffer, float radius, float z0, float z1, std::uint32_t side,
              std::uint32_t top)
{
    for (int i = 0; i < kSides; ++i)
    {
        const Vec3 a0 = ringPoint(i, radius, z0), a1 = ringPoint(i + 1, radius, z0);
        const Vec3 b0 = ringPoint(i, radius, z1), b1 = ringPoint(i + 1, radius, z1);
        m.quad(buffer, a0, a1, b1, b0, sideNormal(i), side);
        m.triangle(buffer, {0, 0, z1}, b0, b1, {0, 0, 1}, top);
    }
}

// An eight-sided double cone: a ring of radius at z, tips at z - below and
// z + above; alternate faces a shade apart so that its turn reads.
void addGem(MeshMaker& m, std::size_t buffer, float radius, float z, float below, float above, std::uint32_t light,
            std::uint32_t dark)
{
    for (int i = 0; i < kSides; ++i)
    {
        const Vec3 p0 = ringPoint(i, radius, z), p1 = ringPoint(i + 1, radius, z);
        const Vec3 n = sideNormal(i);
        const std::uint32_t shade = (i % 2) ? light : dark;
        m.triangle(buffer, p0, p1, {0, 0, z + above}, {n.x * above, n.y * above, radius}, shade);
        m.triangle(buffer, p0, p1, {0, 0, z - below}, {n.x * below, n.y * below, -radius}, shade);
    }
}

// A lit material coloured by the vertices that also shines by itself
// (effect effect of doc, a grey emission added on top of the light), so
// that the side away from the sun stays bright.
content::BcolMaterialDesc shiningMaterial(BcolDocument& doc, const std::string& id, float emission)
{
    content::BcolEffectDesc effect;
    effect.id = id + "-effect";
    effect.emission = emission;
    doc.effects.push_back(effect);
    content::BcolMaterialDesc m = content::vertexColourMaterial(id);
    m.effect = static_cast<std::int32_t>(doc.effects.size() - 1);
    return m;
}

// A material that adds its vertices' colour to what lies behind.
content::BcolMaterialDesc glowMaterial(const std::string& id)
{
    content::BcolMaterialDesc m = content::vertexColourMaterial(id);
    m.additive = 1;
    m.color = 0xFFFFFFFFu;
    return m;
}

// A clip 0 of a second in which the node rises by lift and comes down.
void addBob(BcolDocument& doc, const std::string& node, float lift)
{
    content::BcolAnimationDesc bob;
    bob.id = node + "_bob";
    bob.target = node;
    bob.type = 1; // position
    bob.times = {0, 500, 1000};
    bob.values = {0, 0, 0, 0, 0, lift, 0, 0, 0};
    doc.animations.push_back(bob);
    doc.clips = {{"bob", 0, 1000}};
}

BcolDocument oneScene(BcolDocument doc, const std::string& name, std::vector<BcolNodeDesc> children)
{
    BcolNodeDesc root;
    root.id = root.name = name + "-node";
    root.children = std::move(children);
    doc.visualScenes.push_back({name + "-scene", name + "-scene", {std::move(root)}});
    doc.scene = {{6, "#" + name + "-scene"}};
    return doc;
}

} // namespace markers

content::BcolDocument cityCheckpointScene(bool beacon)
{
    using namespace markers;
    BcolDocument doc;
    doc.materials = {glowMaterial("beacon_glow"), shiningMaterial(doc, "beacon_solid", 0.3f)};
    // The glow: a disc over most of the trigger's reach, a brighter ring at
    // its rim, and a halo round the column; their colours are what they
    // add.
    MeshMaker glow;
    const float disc = 250, halo = 130, core = 45, top = 1900;
    for (int i = 0; i < kSides; ++i)
    {
        glow.triangle(0, {0, 0, 4}, ringPoint(i, disc - 40, 4), ringPoint(i + 1, disc - 40, 4), {0, 0, 1},
                      0xFF302000u);
        glow.quad(0, ringPoint(i, disc - 40, 4), ringPoint(i + 1, disc - 40, 4), ringPoint(i + 1, disc, 4),
                  ringPoint(i, disc, 4), {0, 0, 1}, 0xFF806010u);
    }
    if (!beacon)
    {
        doc.materials.pop_back();
        doc.effects.clear();
        doc.geometries.push_back(glow.geometry("beacon_glow", true));
        return oneScene(doc, "checkpoint_ring", {meshNode("beacon_glow-node", "beacon_glow", {0})});
    }
    addPrism(glow, 0, halo, 4, top, 0xFF603008u, 0xFF603008u);
    doc.geometries.push_back(glow.geometry("beacon_glow", true));
    // The solid core, a deep orange that stands apart from a pale sky.
    MeshMaker solid;
    addPrism(solid, 0, core, 4, top, 0xFFF04010u, 0xFFF04010u);
    doc.geometries.push_back(solid.geometry("beacon_core", true));
    // The gem on top, bobbing.
    MeshMaker gem;
    addGem(gem, 0, 110, top + 180, 140, 140, 0xFFFF9020u, 0xFFE05810u);
    doc.geometries.push_back(gem.geometry("beacon_gem", true));
    addBob(doc, "beacon_gem-node", 80);
    return oneScene(doc, "checkpoint_beacon",
                    {meshNode("beacon_core-node", "beacon_core", {1}), meshNode("beacon_glow-node", "beacon_glow", {0}),
                     meshNode("beacon_gem-node", "beacon_gem", {1})});
}

content::BcolDocument cityHighlightScene(int which)
{
    using namespace markers;
    BcolDocument doc;
    doc.materials = {shiningMaterial(doc, "highlight", 0.2f)};
    MeshMaker m;
    if (which == 0)
    {
        // A flat ring round a person's feet.
        for (int i = 0; i < kSides; ++i)
            m.quad(0, ringPoint(i, 50, 3), ringPoint(i + 1, 50, 3), ringPoint(i + 1, 70, 3), ringPoint(i, 70, 3),
                   {0, 0, 1}, 0xFF30C0FFu);
        doc.geometries.push_back(m.geometry("highlight_ring", true));
        return oneScene(doc, "highlight_ring", {meshNode("highlight_ring_mesh-node", "highlight_ring", {0})});
    }
    // An arrow above the car pointing down at it: a four-sided head, its
    // tip over the roof, and a square shaft; alternate faces a shade apart.
    const float tip = 230, base = 340, half = 75, shaft = 30, end = 500;
    const std::uint32_t bright = 0xFFFFC010u, deep = 0xFFF8A810u;
    const Vec3 corners[4] = {{-half, -half, base}, {half, -half, base}, {half, half, base}, {-half, half, base}};
    for (int k = 0; k < 4; ++k)
    {
        const Vec3 a = corners[k], b = corners[(k + 1) % 4];
        const Vec3 out{(a.x + b.x) / 2, (a.y + b.y) / 2, -(base - tip) / 2};
        m.triangle(0, a, b, {0, 0, tip}, out, (k % 2) ? bright : deep);
    }
    m.quad(0, corners[0], corners[1], corners[2], corners[3], {0, 0, 1}, deep);
    m.box(0, {-shaft, -shaft, base}, {shaft, shaft, end}, bright);
    doc.geometries.push_back(m.geometry("highlight_arrow", true));
    addBob(doc, "highlight_arrow_mesh-node", 50);
    return oneScene(doc, "highlight_arrow", {meshNode("highlight_arrow_mesh-node", "highlight_arrow", {0})});
}

} // namespace citygen
