#include "citygen/CityModels.h"
#include "citygen/CityTables.h"

#include "content/BcolBuilder.h"
#include "content/CarSceneBuilder.h"
#include "content/CharacterSceneBuilder.h"
#include "content/CitySceneBuilder.h"
#include "content/MeshMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace citygen
{

// Named, not anonymous: the unity build compiles the generator's sources
// together, and their helpers must not meet.
namespace models
{

const float kPi = 3.14159265f;

using content::MeshMaker;
using content::Vec3;

Vec3 unit(Vec3 v)
{
    const float l = std::sqrt(content::dot(v, v));
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

// A round wheel: an eight-sided prism along x, centred at the origin, its
// tyre dark and its hub lighter.
void addWheel(MeshMaker& m, float radius, float halfWidth, std::uint32_t tyre, std::uint32_t hub)
{
    const int sides = 8;
    for (int i = 0; i < sides; ++i)
    {
        const float a0 = 2 * kPi * static_cast<float>(i) / sides;
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / sides;
        const Vec3 p0{0, radius * std::cos(a0), radius * std::sin(a0)};
        const Vec3 p1{0, radius * std::cos(a1), radius * std::sin(a1)};
        const Vec3 mid = unit({0, p0.y + p1.y, p0.z + p1.z});
        m.quad(0, {-halfWidth, p0.y, p0.z}, {halfWidth, p0.y, p0.z}, {halfWidth, p1.y, p1.z},
               {-halfWidth, p1.y, p1.z}, mid, tyre);
        for (float side : {-1.0f, 1.0f})
        {
            const float x = side * halfWidth;
            m.triangle(0, {x, 0, 0}, {x, p0.y, p0.z}, {x, p1.y, p1.z}, {side, 0, 0}, hub);
        }
    }
}

// A cone about z from a ring of radius at z0 to its tip at z1, with the
// ring's underside closed (it is seen from below).
void addCone(MeshMaker& m, float x, float y, float z0, float z1, float radius, std::uint32_t side,
             std::uint32_t under)
{
    const int sides = 8;
    const Vec3 tip{x, y, z1}, centre{x, y, z0};
    for (int i = 0; i < sides; ++i)
    {
        const float a0 = 2 * kPi * static_cast<float>(i) / sides;
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / sides;
        const Vec3 p0{x + radius * std::cos(a0), y + radius * std::sin(a0), z0};
        const Vec3 p1{x + radius * std::cos(a1), y + radius * std::sin(a1), z0};
        const float am = 0.5f * (a0 + a1);
        const Vec3 out = unit({std::cos(am) * (z1 - z0), std::sin(am) * (z1 - z0), radius});
        // Alternate faces a shade apart, so that the crown reads as leaves
        // rather than a smooth cone.
        const std::uint32_t shade =
            (i % 2) ? side : ((side & 0xFF000000u) | ((side >> 1) & 0x7F7F7Fu)) + ((side >> 2) & 0x3F3F3Fu);
        m.triangle(0, p0, p1, tip, out, shade);
        m.triangle(0, centre, p1, p0, {0, 0, -1}, under);
    }
}

// An upright eight-sided prism (a trunk or a post).
void addPost(MeshMaker& m, float x, float y, float z0, float z1, float radius, std::uint32_t argb)
{
    const int sides = 8;
    for (int i = 0; i < sides; ++i)
    {
        const float a0 = 2 * kPi * static_cast<float>(i) / sides;
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / sides;
        const float am = 0.5f * (a0 + a1);
        const Vec3 p0{x + radius * std::cos(a0), y + radius * std::sin(a0), z0};
        const Vec3 p1{x + radius * std::cos(a1), y + radius * std::sin(a1), z0};
        m.quad(0, p0, p1, {p1.x, p1.y, z1}, {p0.x, p0.y, z1}, {std::cos(am), std::sin(am), 0}, argb);
    }
}

content::BcolNodeDesc plainNode(const std::string& id, float x = 0, float y = 0, float z = 0)
{
    content::BcolNodeDesc node;
    node.id = id;
    node.name = id;
    node.position[0] = x;
    node.position[1] = y;
    node.position[2] = z;
    return node;
}

content::BcolNodeDesc colourMeshNode(content::BcolDocument& doc, const std::string& id, const MeshMaker& mesh,
                                         std::int32_t material)
{
    doc.geometries.push_back(mesh.geometry(id, true));
    return content::meshNode(id + "-node", id, {material});
}

bool writeDocument(const std::string& folder, const std::string& name, const content::BcolDocument& doc)
{
    const std::vector<std::uint8_t> bytes = content::BcolBuilder::write(doc).bytes;
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// ---- people ----

// The skeleton: the root (the hips) and one bone per limb, each hanging
// from its joint; places in the model's space (z up, the face toward -y,
// the figure's right toward +x).
enum Bone : std::uint16_t
{
    BONE_ROOT,
    BONE_LEFT_LEG,
    BONE_RIGHT_LEG,
    BONE_LEFT_ARM,
    BONE_RIGHT_ARM,
    BONES
};
const char* const kBoneNames[BONES] = {"Bip01", "Bip01-L-Thigh", "Bip01-R-Thigh", "Bip01-L-UpperArm",
                                       "Bip01-R-UpperArm"};
const Vec3 kBoneAt[BONES] = {{0, 0, content::kRootHeight}, {-11, 0, 88}, {11, 0, 88}, {-25, 0, 144}, {25, 0, 144}};

struct Look
{
    std::uint32_t skin, hair, top, sleeves, legs, shoes;
    bool cap;
};

MeshMaker figureMesh(const Look& look)
{
    MeshMaker m;
    const std::uint32_t eyes = 0xFF3A302Au;
    for (int side : {-1, 1})
    {
        const float s = static_cast<float>(side);
        const std::uint16_t leg = side < 0 ? BONE_LEFT_LEG : BONE_RIGHT_LEG;
        const std::uint16_t arm = side < 0 ? BONE_LEFT_ARM : BONE_RIGHT_ARM;
        const float lx0 = std::min(s * 5, s * 17), lx1 = std::max(s * 5, s * 17);
        m.setBone(leg);
        m.box(0, {lx0, -14, 0}, {lx1, 8, 9}, look.shoes);
        m.box(0, {lx0 + 0.5f, -7, 9}, {lx1 - 0.5f, 7, 90}, look.legs);
        const float ax0 = std::min(s * 20, s * 30), ax1 = std::max(s * 20, s * 30);
        m.setBone(arm);
        m.box(0, {ax0, -6, 112}, {ax1, 6, 147}, look.sleeves);
        m.box(0, {ax0 + 1, -5, 90}, {ax1 - 1, 5, 112}, look.sleeves == look.top ? look.top : look.skin);
        m.box(0, {ax0 + 1.5f, -5, 80}, {ax1 - 1.5f, 5, 90}, look.skin);
        m.setBone(BONE_ROOT);
        // The eyes: two dark marks on the face.
        const float ex0 = std::min(s * 3, s * 7), ex1 = std::max(s * 3, s * 7);
        m.box(0, {ex0, -12, 164}, {ex1, -10.5f, 168}, eyes);
    }
    m.box(0, {-19, -10, 84}, {19, 10, 102}, look.legs);
    m.box(0, {-20, -11, 100}, {20, 11, 148}, look.top);
    m.box(0, {-5, -5, 147}, {5, 5, 153}, look.skin);
    m.box(0, {-10, -11, 152}, {10, 10, 176}, look.skin);
    if (look.cap)
    {
        m.box(0, {-11.5f, -11.5f, 174}, {11.5f, 11.5f, 184}, look.top);
        m.box(0, {-11, -19, 174}, {11, -11.5f, 177}, look.top);
    }
    else
    {
        m.box(0, {-11, -9, 172}, {11, 12, 182}, look.hair);
        m.box(0, {-11, 5, 150}, {11, 12, 172}, look.hair);
    }
    return m;
}

content::BcolDocument figureDocument(const Look& look)
{
    using namespace content;
    BcolDocument doc;
    doc.materials.push_back(content::vertexColourMaterial("figure"));
    const MeshMaker mesh = figureMesh(look);
    doc.geometries.push_back(mesh.geometry("body", true));

    BcolControllerDesc skin;
    skin.id = "body-skin";
    skin.type = 0;
    skin.skin.source = "#body";
    // Joint boxes in each bone's own space: the root's holds the whole
    // figure, which shots and the view test use.
    const float limbBox[BONES][6] = {{-32, -20, -content::kRootHeight, 32, 20, 94},
                                     {-7, -14, -88, 7, 8, 2},
                                     {-7, -14, -88, 7, 8, 2},
                                     {-6, -6, -64, 6, 6, 3},
                                     {-6, -6, -64, 6, 6, 3}};
    for (int b = 0; b < BONES; ++b)
    {
        skin.skin.joints.push_back(kBoneNames[b]);
        const float inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -kBoneAt[b].x, -kBoneAt[b].y, -kBoneAt[b].z, 1};
        skin.skin.inverseBindMatrices.insert(skin.skin.inverseBindMatrices.end(), inverse, inverse + 16);
        skin.skin.jointBoxes.insert(skin.skin.jointBoxes.end(), limbBox[b], limbBox[b] + 6);
    }
    skin.skin.weights = {1.0f};
    skin.skin.influenceCounts = std::vector<std::uint8_t>(mesh.vertexCount(), 1);
    for (std::uint16_t bone : mesh.bones())
        skin.skin.influences.insert(skin.skin.influences.end(), {bone, 0});
    doc.controllers.push_back(skin);

    BcolNodeDesc root = plainNode("Bip01-node", kBoneAt[BONE_ROOT].x, kBoneAt[BONE_ROOT].y, kBoneAt[BONE_ROOT].z);
    root.scopeId = kBoneNames[BONE_ROOT];
    for (int b = BONE_LEFT_LEG; b < BONES; ++b)
    {
        BcolNodeDesc limb = plainNode(std::string(kBoneNames[b]) + "-node", kBoneAt[b].x - kBoneAt[BONE_ROOT].x,
                                      kBoneAt[b].y - kBoneAt[BONE_ROOT].y, kBoneAt[b].z - kBoneAt[BONE_ROOT].z);
        limb.scopeId = kBoneNames[b];
        root.children.push_back(limb);
    }
    // The hands that hold the weapons, where the fixture's figure has them.
    root.children.push_back(plainNode("r_h_weapon-node", 25, 0, 40));
    root.children.push_back(plainNode("l_h_weapon-node", -25, 0, 40));

    BcolNodeDesc skinned = plainNode("ped_body-node");
    BcolInstanceDesc instance;
    instance.type = 2;
    instance.url = "#body-skin";
    instance.bindings.push_back({"", "", 0});
    skinned.instances.push_back(instance);

    const float shadowLo[3] = {-30, -30, 0}, shadowHi[3] = {30, 30, 1};
    BcolNodeDesc shadow = plainNode("shadow-node");
    shadow.children = {boxMeshNode(doc, "shadow_square", shadowLo, shadowHi, 0xFF202020u)};
    doc.visualScenes.push_back({"ped-scene", "ped-scene", {root, skinned, shadow}});
    doc.scene = {{6, "#ped-scene"}};
    return doc;
}

// How a clip moves the limbs.
enum class Motion
{
    Still,
    Walk,
    Run,
    Aim,
    Strike,
    Step,
    Wave,
    Fall
};

Motion clipMotion(int clip)
{
    switch (clip)
    {
    case 202: case 203: case 206: case 40: case 48: case 180: case 168: case 171: case 38: case 43: case 200:
    case 191: case 194: case 212: case 204: case 207: case 41: case 49: case 150: case 154: case 155: case 148:
    case 149: case 201:
        return Motion::Walk;
    case 188: case 189: case 192: case 39: case 44: case 179: case 167: case 170: case 0: case 205: case 208:
    case 198: case 190: case 193: case 156: case 173:
        return Motion::Run;
    case 81: case 82:
        return Motion::Strike;
    // The firearms' combat stances.
    case 50: case 55: case 59: case 64: case 73:
        return Motion::Aim;
    case 22: case 23: case 32:
        return Motion::Step;
    case 181:
        return Motion::Wave;
    case 162: case 163: case 164: case 175: case 86:
        return Motion::Fall;
    default:
        return Motion::Still;
    }
}

// How a clip carries the body: its pace (units of travel per clip length,
// along the model's front, -y; negative backward) at its start and at its
// end. The loops keep one pace; a start clip speeds up from standing to the
// pace of the loop it leads into, a change of pace goes from one loop's
// pace to the other's, and a stop slows from the loop's pace to standing,
// standing still over its last eighth so that the body rests when the idle
// clip (which does not move the body) follows. Every clip the stick or a
// key starts thus moves the body from its first frame, and a tap that
// starts and at once stops a walk or a run still carries the player a
// step.
struct ClipPace
{
    bool known;
    float from, to;
    bool stop;
};

const float kWalkPace = 100, kRunPace = 300;

ClipPace clipPace(int clip)
{
    const float w = kWalkPace, r = kRunPace;
    // The backward loops, 148 and 149, carry the body 100 a clip (sideways
    // in the model's axes; a strafing clip moves along the stick's
    // direction, only the length counts).
    const float back = 100;
    switch (clip)
    {
    // Walk starts (by weapon: none or one-handed, two-handed, launcher,
    // the two character sets).
    case 180: case 168: case 171: case 38: case 43:
        return {true, 0, w, false};
    // Run starts.
    case 179: case 167: case 170:
        return {true, 0, r, false};
    // From a run down to a walk.
    case 200: case 191: case 194:
        return {true, r, w, false};
    // From a walk up to a run.
    case 0: case 205: case 208:
        return {true, w, r, false};
    // Walk stops.
    case 212: case 204: case 207: case 41: case 49:
        return {true, w, 0, true};
    // Run stops.
    case 198: case 190: case 193:
        return {true, r, 0, true};
    // Backward: the walk's start and its loops, the run's starts (from a
    // walk, from standing).
    case 150:
        return {true, 0, -w, false};
    case 154: case 155:
        return {true, -w, -w, false};
    case 156:
        return {true, -w, -back, false};
    case 173:
        return {true, 0, -back, false};
    default:
        return {false, 0, 0, false};
    }
}

// The distance along the front a clip of the pace has carried the body at
// the fraction t (0-1) of the clip: the pace changes evenly over the clip
// (a stop's over its first seven eighths).
float paceTravel(const ClipPace& p, float t)
{
    const float span = p.stop ? 0.875f : 1.0f;
    const float u = std::min(t, span);
    return p.from * u + (p.to - p.from) * u * u / (2 * span);
}

// A limb's swing forward (positive: the hand or foot toward -y) by degrees
// as the track's quaternion (x, y, z, w).
void swing(std::vector<float>& values, float degrees)
{
    const float half = degrees * kPi / 360.0f;
    values.insert(values.end(), {std::sin(half), 0.0f, 0.0f, std::cos(half)});
}

// The limbs' angles at a fraction t (0-1) of a clip of the motion.
void limbAngles(Motion motion, float t, float out[BONES])
{
    std::fill(out, out + BONES, 0.0f);
    const float wave = std::sin(2 * kPi * t);
    switch (motion)
    {
    case Motion::Walk:
        out[BONE_RIGHT_LEG] = 28 * wave;
        out[BONE_LEFT_LEG] = -28 * wave;
        out[BONE_RIGHT_ARM] = -22 * wave;
        out[BONE_LEFT_ARM] = 22 * wave;
        break;
    case Motion::Run:
    {
        const float fast = std::sin(4 * kPi * t);
        out[BONE_RIGHT_LEG] = 42 * fast;
        out[BONE_LEFT_LEG] = -42 * fast;
        out[BONE_RIGHT_ARM] = -40 * fast;
        out[BONE_LEFT_ARM] = 40 * fast;
        break;
    }
    case Motion::Aim:
        out[BONE_RIGHT_ARM] = 85;
        break;
    case Motion::Strike:
        out[BONE_RIGHT_ARM] = 95 * std::sin(kPi * t);
        out[BONE_LEFT_ARM] = 30;
        break;
    case Motion::Step:
        out[BONE_LEFT_LEG] = 45 * std::sin(kPi * t);
        out[BONE_RIGHT_ARM] = 30 * std::sin(kPi * t);
        break;
    case Motion::Wave:
        out[BONE_RIGHT_ARM] = 150 + 15 * std::sin(4 * kPi * t);
        break;
    case Motion::Fall:
        out[BONE_RIGHT_ARM] = 60 * t;
        out[BONE_LEFT_ARM] = 70 * t;
        out[BONE_RIGHT_LEG] = 25 * t;
        out[BONE_LEFT_LEG] = -15 * t;
        break;
    case Motion::Still:
        out[BONE_RIGHT_ARM] = 3 * wave;
        out[BONE_LEFT_ARM] = -3 * wave;
        break;
    }
}

content::BcolDocument cityClipLibrary()
{
    using namespace content;
    BcolDocument doc = clipLibraryDocument();
    const int keys = 8;
    // The root's travel: the fixtures' (linear, the loops') except for the
    // clips whose pace changes, sampled at the limbs' keys.
    for (BcolAnimationDesc& root : doc.animations)
    {
        if (root.target != "Bip01-node" || root.type != 1)
            continue;
        root.times.clear();
        root.values.clear();
        for (int clip = 0; clip < kCharacterClipCount; ++clip)
        {
            const int start = characterClipStart(clip);
            const int steps = clip == kZeroLengthClip ? 0 : keys;
            float travel[3];
            characterClipTravel(clip, travel);
            const ClipPace pace = clipPace(clip);
            for (int k = 0; k <= steps; ++k)
            {
                const float t = steps ? static_cast<float>(k) / steps : 0.0f;
                root.times.push_back(start + (steps ? kClipLength * k / steps : 0));
                if (pace.known)
                    root.values.insert(root.values.end(), {0.0f, -paceTravel(pace, t), kRootHeight});
                else
                    root.values.insert(root.values.end(),
                                       {travel[0] * t, travel[1] * t, kRootHeight + travel[2] * t});
            }
        }
    }
    for (int b = BONE_LEFT_LEG; b < BONES; ++b)
    {
        BcolAnimationDesc track;
        track.id = std::string(kBoneNames[b]) + "-swing";
        track.target = std::string(kBoneNames[b]) + "-node";
        track.type = 5; // rotation
        for (int clip = 0; clip < kCharacterClipCount; ++clip)
        {
            const int start = characterClipStart(clip);
            const int steps = clip == kZeroLengthClip ? 0 : keys;
            for (int k = 0; k <= steps; ++k)
            {
                float angles[BONES];
                const float t = steps ? static_cast<float>(k) / steps : 0.0f;
                limbAngles(clipMotion(clip), t, angles);
                track.times.push_back(start + (steps ? kClipLength * k / steps : 0));
                swing(track.values, angles[b]);
            }
        }
        doc.animations.push_back(track);
    }
    return doc;
}

// ---- cars ----

struct CarKind
{
    const char* file;
    std::uint32_t body, roof;
    // The top of the lower body and of the cabin.
    float beltline, roofline;
    enum Extra
    {
        NONE,
        TAXI_SIGN,
        LIGHT_BAR,
        SPOILER,
        VAN,
        STRIPE
    } extra;
};

const CarKind kCarKinds[] = {
    {"car.bcol", 0xFF3A6EA5u, 0xFF3A6EA5u, 88, 136, CarKind::NONE},
    {"car_taxi.bcol", 0xFFF2C230u, 0xFFF2C230u, 88, 136, CarKind::TAXI_SIGN},
    {"car_sport.bcol", 0xFFD03A20u, 0xFF404040u, 78, 118, CarKind::SPOILER},
    {"car_police.bcol", 0xFFF0F0F0u, 0xFF1E2A44u, 88, 136, CarKind::LIGHT_BAR},
    {"car_van.bcol", 0xFF6E7F5Au, 0xFF6E7F5Au, 150, 150, CarKind::VAN},
    {"car_ambulance.bcol", 0xFFF4F4F4u, 0xFFF4F4F4u, 150, 150, CarKind::STRIPE},
};

// Reshapes the body skin's box (and its crush targets) so that its top
// stands at the beltline: the cabin above it is a mesh of its own.
void lowerBody(content::BcolDocument& doc, float beltline)
{
    const float top = content::CarSceneSize::bodyHigh;
    for (content::BcolGeometryDesc& g : doc.geometries)
    {
        if (g.id.rfind("car_body-", 0) != 0 || g.sources.empty())
            continue;
        std::vector<std::uint8_t>& bytes = g.sources[0].data;
        for (std::size_t at = 8; at + 4 <= bytes.size(); at += 12)
        {
            float z;
            std::memcpy(&z, &bytes[at], 4);
            if (z == top)
                std::memcpy(&bytes[at], &beltline, 4);
        }
        g.box[5] = beltline;
        for (content::BcolMeshBufferDesc& b : g.buffers)
            b.box[5] = beltline;
    }
}

// Gives the body skin (and its crush targets) the paint in its vertices:
// the game draws every object's diffuse colour from its vertices, so a
// paint held only by the material left the body white.
void paintBody(content::BcolDocument& doc, std::uint32_t paint)
{
    for (content::BcolGeometryDesc& g : doc.geometries)
    {
        if (g.id.rfind("car_body-", 0) != 0 || g.sources.empty())
            continue;
        const std::size_t vertices = static_cast<std::size_t>(g.sources[0].count) / 3;
        std::vector<std::uint8_t> colours;
        colours.reserve(4 * vertices);
        for (std::size_t v = 0; v < vertices; ++v)
            // Colour sources hold red, green, blue and alpha bytes.
            for (int shift : {16, 8, 0, 24})
                colours.push_back(static_cast<std::uint8_t>(paint >> shift));
        const auto source = static_cast<std::int8_t>(g.sources.size());
        g.sources.push_back({1, static_cast<std::int32_t>(colours.size()), colours});
        for (content::BcolMeshBufferDesc& b : g.buffers)
            b.color = source;
    }
}

MeshMaker carShell(const CarKind& kind)
{
    using S = content::CarSceneSize;
    const std::uint32_t glass = 0xFF2C3A4Au, dark = 0xFF2A2A2Au, head = 0xFFFFF4C0u, tail = 0xFFC81E1Eu;
    const float w = S::halfWidth, l = S::halfLength;
    MeshMaker m;
    if (kind.extra == CarKind::VAN || kind.extra == CarKind::STRIPE)
    {
        // A van: the body is the box; the windscreen and side windows are
        // glass set into it.
        m.box(0, {-w + 6, -l - 1, 100}, {w - 6, -l + 4, 142}, glass);
        m.box(0, {-w - 1, -l + 10, 100}, {w + 1, -l + 110, 140}, glass);
        if (kind.extra == CarKind::STRIPE)
        {
            m.box(0, {-w - 1.5f, -l + 120, 80}, {w + 1.5f, l - 10, 96}, 0xFFC81E1Eu);
            m.box(0, {-15, -5, kind.roofline}, {15, 25, kind.roofline + 10}, 0xFF3060E0u);
        }
    }
    else
    {
        const float front = kind.extra == CarKind::SPOILER ? -50.0f : -60.0f;
        const float back = kind.extra == CarKind::SPOILER ? 90.0f : 110.0f;
        // The cabin: glass all round under a roof in the body's colour.
        m.box(0, {-w + 12, front, kind.beltline}, {w - 12, back, kind.roofline - 6}, glass);
        m.box(0, {-w + 10, front + 8, kind.roofline - 6}, {w - 10, back - 8, kind.roofline}, kind.roof);
        // The pillars between the windows.
        for (float x : {-w + 10, w - 14})
            for (float y : {front + 8, back - 12})
                m.box(0, {x, y, kind.beltline}, {x + 4, y + 4, kind.roofline - 6}, kind.roof);
    }
    // Bumpers, grille and lamps.
    m.box(0, {-w - 2, -l - 6, 30}, {w + 2, -l + 8, 48}, dark);
    m.box(0, {-w - 2, l - 8, 30}, {w + 2, l + 6, 48}, dark);
    m.box(0, {-40, -l - 2, 50}, {40, -l + 2, 68}, dark);
    for (float side : {-1.0f, 1.0f})
    {
        const float x0 = side < 0 ? -w + 8 : w - 38, x1 = x0 + 30;
        m.box(0, {x0, -l - 3, 56}, {x1, -l + 2, 72}, head);
        m.box(0, {x0, l - 2, 56}, {x1, l + 3, 72}, tail);
    }
    switch (kind.extra)
    {
    case CarKind::TAXI_SIGN:
        m.box(0, {-25, 0, kind.roofline}, {25, 24, kind.roofline + 16}, 0xFFFFF8E0u);
        break;
    case CarKind::LIGHT_BAR:
        m.box(0, {-55, 0, kind.roofline}, {-4, 20, kind.roofline + 10}, 0xFF2050F0u);
        m.box(0, {4, 0, kind.roofline}, {55, 20, kind.roofline + 10}, 0xFFE02020u);
        // The doors' dark panels of a patrol car.
        m.box(0, {-w - 1, -60, 50}, {w + 1, 60, kind.beltline - 6}, 0xFF1E2A44u);
        break;
    case CarKind::SPOILER:
        m.box(0, {-w + 6, l - 30, kind.beltline + 18}, {w - 6, l - 4, kind.beltline + 24}, 0xFF404040u);
        for (float x : {-50.0f, 46.0f})
            m.box(0, {x, l - 22, kind.beltline}, {x + 4, l - 14, kind.beltline + 18}, 0xFF404040u);
        break;
    default:
        break;
    }
    return m;
}

content::BcolDocument cityCarDocument(const CarKind& kind)
{
    using namespace content;
    CarSceneOptions options;
    options.bodyColor = kind.body;
    BcolDocument doc = carScene(options);
    lowerBody(doc, kind.beltline);
    paintBody(doc, kind.body);
    // The body, the shell and the wheels carry their colours in their
    // vertices; the shell and the wheels over a white material of their
    // own.
    const auto white = static_cast<std::int32_t>(doc.materials.size());
    doc.materials.push_back(content::vertexColourMaterial("car_shell"));
    MeshMaker wheel;
    addWheel(wheel, CarSceneSize::wheelRadius, 12, 0xFF303030u, 0xFFB8B8B8u);
    const content::BcolGeometryDesc round = wheel.geometry("wheel", true);
    for (BcolGeometryDesc& g : doc.geometries)
        if (g.id.rfind("wheel_", 0) == 0)
        {
            const std::string id = g.id;
            g = round;
            g.id = id;
        }
    for (BcolVisualSceneDesc& scene : doc.visualScenes)
    {
        for (BcolNodeDesc& node : scene.nodes)
            if (node.id.rfind("wheel_", 0) == 0)
                for (BcolInstanceDesc& instance : node.instances)
                    for (BcolMaterialBindingDesc& binding : instance.bindings)
                        binding.index = white;
        scene.nodes.push_back(colourMeshNode(doc, "car_shell", carShell(kind), white));
    }
    return doc;
}

// ---- trees ----

content::BcolDocument cityTreeDocument()
{
    using namespace content;
    BcolDocument doc;
    doc.materials.push_back(content::vertexColourMaterial("tree"));
    MeshMaker tree;
    addPost(tree, 0, 0, 0, 330, 11, 0xFF6B4A2Bu);
    // The crown starts above the follow camera (240 over the ground behind
    // a walker), so that walking under a tree the camera passes below the
    // leaves and sees the walker under them, and stays narrow enough that
    // the street beside it is clear.
    addCone(tree, 0, 0, 300, 420, 95, 0xFF2F7A32u, 0xFF1F4F22u);
    addCone(tree, 0, 0, 375, 485, 75, 0xFF3C8C3Au, 0xFF24582Au);
    addCone(tree, 0, 0, 440, 540, 50, 0xFF4FA046u, 0xFF2C6A30u);
    CollisionQuadDesc quad;
    quad.id = "tree_Plane";
    const float corners[4][3] = {{-15, -15, 0}, {15, -15, 0}, {15, 15, 0}, {-15, 15, 0}};
    std::copy(&corners[0][0], &corners[0][0] + 12, &quad.corners[0][0]);
    BcolNodeDesc collision = collisionQuadNode(doc, quad);
    // The leaves' square, flat where they start: the camera's sight line
    // stops at it from there up, and everything else passes under it. The
    // square inside the lowest cone's foot.
    CollisionQuadDesc leaves;
    leaves.id = "tree_CrownPlane";
    const float crown[4][3] = {{-67, -67, 300}, {67, -67, 300}, {67, 67, 300}, {-67, 67, 300}};
    std::copy(&crown[0][0], &crown[0][0] + 12, &leaves.corners[0][0]);
    BcolNodeDesc crownCollision = collisionQuadNode(doc, leaves);
    BcolNodeDesc group = propertyNode("tree", "lod=0;lodmax=60", {colourMeshNode(doc, "tree_crown", tree, 0)});
    doc.visualScenes.push_back({"tree-scene", "tree-scene", {group, collision, crownCollision}});
    doc.scene = {{6, "#tree-scene"}};
    return doc;
}

} // namespace models

using namespace models;

const char* cityCharacterScene(int metatype)
{
    switch (metatype)
    {
    case 48:
    case 161:
        return content::kPoliceScene;
    default:
        break;
    }
    static const char* const looks[3] = {content::kPedestrianScene, "char_ped_b.bcol", "char_ped_c.bcol"};
    return looks[metatype % 3];
}

const char* cityCarScene(int metatype)
{
    const CityCar* car = cityCar(metatype);
    return car ? car->scene.c_str() : "car.bcol";
}

bool writeCityPeople(const std::string& folder)
{
    // Skin, hair, top, sleeves, legs, shoes. Dark cloth and hair stay above
    // a fifth of full brightness, so that their faces in the shade read as
    // dark colours, not as black holes.
    const Look player{0xFFE0B090u, 0xFF3C2A1Cu, 0xFFB02020u, 0xFFB02020u, 0xFF2A3F66u, 0xFF383838u, false};
    const Look police{0xFFD8A880u, 0xFF3C2C20u, 0xFF34538Au, 0xFF34538Au, 0xFF1C2848u, 0xFF363636u, true};
    const Look walkers[3] = {
        {0xFFE8C0A0u, 0xFF5A3A20u, 0xFF4F86C6u, 0xFFE8C0A0u, 0xFFB59A6Au, 0xFF5A3A22u, false},
        {0xFF8D5A3Cu, 0xFF383028u, 0xFF3F8F4Fu, 0xFF3F8F4Fu, 0xFF333333u, 0xFFEEEEEEu, false},
        {0xFFF0CDB0u, 0xFFE0C060u, 0xFFE8C040u, 0xFFF0CDB0u, 0xFF6A6A78u, 0xFF7A2A2Au, false},
    };
    bool ok = writeDocument(folder, content::kClipLibraryFile, cityClipLibrary());
    ok = writeDocument(folder, content::kPlayerScene, figureDocument(player)) && ok;
    ok = writeDocument(folder, content::kPlayerJailScene, figureDocument({player.skin, player.hair, 0xFFE07020u,
                                                                              0xFFE07020u, 0xFFE07020u, 0xFF383838u,
                                                                              false})) &&
         ok;
    ok = writeDocument(folder, content::kPoliceScene, figureDocument(police)) && ok;
    ok = writeDocument(folder, content::kPedestrianScene, figureDocument(walkers[0])) && ok;
    ok = writeDocument(folder, "char_ped_b.bcol", figureDocument(walkers[1])) && ok;
    ok = writeDocument(folder, "char_ped_c.bcol", figureDocument(walkers[2])) && ok;
    return ok;
}

std::uint32_t cityCarPaint(const std::string& file)
{
    for (const CarKind& kind : kCarKinds)
        if (file == kind.file)
            return kind.body;
    return 0;
}

bool writeCityCars(const std::string& folder)
{
    bool ok = true;
    for (const CarKind& kind : kCarKinds)
        ok = writeDocument(folder, kind.file, cityCarDocument(kind)) && ok;
    return ok;
}

bool writeCityTrees(const std::string& folder)
{
    return writeDocument(folder, content::kTreeScene, cityTreeDocument());
}

} // namespace citygen
