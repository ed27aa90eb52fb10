/*
 * Builds the characters' clip library, pedestrian and weapon models and effect scenes as in-memory
 * documents, fills in the records that refer to them, and saves the scenes in three groups. The
 * animation library and the pedestrian model are separate files that meet only through the root
 * bone's node id and kRootHeight, so both sides must agree on them. Most scene functions follow
 * one path: make a box mesh, give it a clip with oneClip, and wrap it with characterScene. The
 * file name constants are shared by the writers and the records, which keeps the two in step.
 */
#include "content/CharacterSceneBuilder.h"

#include "content/CitySceneBuilder.h"

#include <fstream>

namespace content
{

// Namespace-scope constants are private to their source file by default; the extern declarations
// in the header make these visible to other files, so the header has to stay included here.
const char* const kClipLibraryFile = "anim_ingame.bcol";
const char* const kPedestrianScene = "char_ped.bcol";
const char* const kPoliceScene = "char_police.bcol";
const char* const kBloodPuddleScene = "blood_puddle.bcol";
const char* const kBloodSplashScene = "p_blood_00.bcol";
const char* const kPlayerScene = "char_pthug.bcol";
const char* const kPlayerJailScene = "char_pthug_jail.bcol";
const char* const kWeaponScene = "weapon_gun.bcol";
const char* const kWeaponFlashScene = "weapon_flash.bcol";
const char* const kRocketScene = "weapon_rocket.bcol";
const char* const kExplosionScene = "p_explosion_00.bcol";

namespace
{

// Joins folder and name with exactly one slash, or uses the bare name when folder is empty. The
// folder must exist; a failed open makes the result false.
bool writeCharacterFile(const std::string& folder, const std::string& name, const BcolDocument& doc)
{
    const std::string path = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    const std::vector<std::uint8_t> bytes = BcolBuilder::write(doc).bytes;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

BcolMaterialDesc characterMaterial(const std::string& id, std::uint32_t color)
{
    BcolMaterialDesc m;
    m.id = id;
    m.effect = -1;
    m.color = color;
    return m;
}

// Works on its own copy of doc and returns it, so the caller's document is not changed. The scene
// entry finds the visual scene through its id, so the two strings must stay equal apart from the
// leading #.
BcolDocument characterScene(BcolDocument doc, const std::string& name, std::vector<BcolNodeDesc> nodes)
{
    doc.visualScenes.push_back({name + "-scene", name + "-scene", std::move(nodes)});
    doc.scene = {{6, "#" + name + "-scene"}};
    return doc;
}

BcolNodeDesc emptyNode(const std::string& id, float x = 0, float y = 0, float z = 0)
{
    BcolNodeDesc node;
    node.id = id;
    node.name = id;
    node.position[0] = x;
    node.position[1] = y;
    node.position[2] = z;
    return node;
}

// A scale track on node over one clip of ms.
void oneClip(BcolDocument& doc, const std::string& node, int ms)
{
    BcolAnimationDesc grow;
    grow.id = node + "-grow";
    grow.target = node;
    grow.type = 10;
    grow.times = {0, ms};
    // One x, y, z triple per time: the node grows from its own size to double over the clip.
    grow.values = {1, 1, 1, 2, 2, 2};
    doc.animations.push_back(grow);
    // Assigns rather than appends, so a document keeps just the clip from the last call.
    doc.clips = {{"play", 0, ms}};
}

} // namespace

void characterClipTravel(int clip, float out[3])
{
    // Clearing first covers both the clips not listed and the axes a case leaves alone. Clip 39,
    // for example, gives {0, -300, 0}, and the z travel is 0 throughout.
    out[0] = out[1] = out[2] = 0;
    switch (clip)
    {
    case 202:
    case 203:
    case 206:
    case 40:
    case 48:
        out[1] = -100;
        break;
    case 188:
    case 189:
    case 192:
    case 39:
    case 44:
        out[1] = -300;
        break;
    case 148:
        out[0] = 100;
        break;
    case 149:
        out[0] = -100;
        break;
    default:
        break;
    }
}

BcolDocument clipLibraryDocument()
{
    BcolDocument doc;
    BcolAnimationDesc root;
    root.id = "root-motion";
    // The id of the root bone node in pedestrianDocument; the clips move that model only while the
    // two are the same.
    root.target = "Bip01-node";
    root.type = 1; // position
    // All clips share one track, so key times must rise from clip to clip. They do as long as
    // kClipSpacing exceeds kClipLength. Clip 202 runs from 404000 to 405000 ms, and its root goes
    // from (0, 0, 90) to (0, -100, 90). The jump back to the start falls in the unused second
    // before the next clip.
    for (int clip = 0; clip < kCharacterClipCount; ++clip)
    {
        const int start = characterClipStart(clip);
        const int length = clip == kZeroLengthClip ? 0 : kClipLength;
        doc.clips.push_back({"clip" + std::to_string(clip), start, start + length});
        float travel[3];
        characterClipTravel(clip, travel);
        root.times.push_back(start);
        root.values.insert(root.values.end(), {0, 0, kRootHeight});
        // The zero-length clip, 213 at 426000 ms, gets a single key; a second would repeat the
        // same time.
        if (length > 0)
        {
            root.times.push_back(start + length);
            root.values.insert(root.values.end(), {travel[0], travel[1], kRootHeight + travel[2]});
        }
    }
    doc.animations.push_back(root);
    return doc;
}

// Values of slices below 1 count as 1. Vertex numbers are 16 bits wide, so slices may go up to
// 8191, which makes 65528 vertices.
BcolDocument pedestrianDocument(int slices, std::uint32_t skinColor)
{
    BcolDocument doc;
    doc.materials.push_back(characterMaterial("skin", skinColor));
    // The body: a box 40 wide, 20 deep and 180 high, cut into slices
    // stacked up (8 vertices each), all of it on the root bone.
    if (slices < 1)
        slices = 1;
    const float lo[3] = {-20, -10, 0}, hi[3] = {20, 10, 180};
    std::vector<float> positions;
    BcolMeshBufferDesc buffer;
    buffer.position = 0;
    // Twelve triangles over eight corners. A corner's number is made of bits: 1 for high x, 2 for
    // high y, 4 for the upper z. Corner 5 is therefore (20, -10, z1). The vertex loop below must
    // keep this numbering.
    const std::uint16_t box[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    for (int s = 0; s < slices; ++s)
    {
        // Three slices give 0 to 60, 60 to 120 and 120 to 180. The top of one slice and the bottom
        // of the next come from the same formula, so they meet without a gap.
        const float z0 = lo[2] + (hi[2] - lo[2]) * static_cast<float>(s) / static_cast<float>(slices);
        const float z1 = lo[2] + (hi[2] - lo[2]) * static_cast<float>(s + 1) / static_cast<float>(slices);
        // Number of the slice's first vertex, added to each box index: 0 for the first slice, 8
        // for the second. Slices do not share vertices.
        const auto first = static_cast<std::uint16_t>(positions.size() / 3);
        for (int i = 0; i < 8; ++i)
            positions.insert(positions.end(), {(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? z1 : z0});
        for (std::uint16_t index : box)
            buffer.indices.push_back(static_cast<std::uint16_t>(first + index));
    }
    const auto vertices = static_cast<std::uint16_t>(positions.size() / 3);
    BcolGeometryDesc body;
    body.id = "body";
    body.sources.push_back({6, static_cast<std::int32_t>(positions.size()), bcolFloatBytes(positions)});
    buffer.minIndex = 0;
    buffer.maxIndex = static_cast<std::uint16_t>(vertices - 1);
    for (int k = 0; k < 3; ++k)
    {
        buffer.box[k] = body.box[k] = lo[k];
        buffer.box[3 + k] = body.box[3 + k] = hi[k];
    }
    body.buffers.push_back(buffer);
    doc.geometries.push_back(body);

    BcolControllerDesc skin;
    skin.id = "body-skin";
    skin.type = 0;
    skin.skin.source = "#body";
    skin.skin.joints = {"Bip01"};
    // Moves vertices down by kRootHeight into the bone's space, undoing the height at which the
    // bone node is placed. A vertex at z = 180 becomes 90 and returns to 180 at rest. Without it
    // the body would float 90 units too high.
    skin.skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -kRootHeight, 1};
    skin.skin.weights = {1.0f};
    skin.skin.influenceCounts = std::vector<std::uint8_t>(vertices, 1);
    // A joint index and a weight index for each vertex, all 0: the only joint, with the only
    // weight.
    skin.skin.influences = std::vector<std::uint16_t>(2u * vertices, 0);
    // The box about the root bone that shots and the view test.
    skin.skin.jointBoxes = {lo[0], lo[1], lo[2] - kRootHeight, hi[0], hi[1], hi[2] - kRootHeight};
    doc.controllers.push_back(skin);

    BcolNodeDesc rootBone = emptyNode("Bip01-node", 0, 0, kRootHeight);
    rootBone.scopeId = "Bip01";
    // Hand positions are relative to the root bone, so z = 40 means 130 above the ground. At x =
    // 25 and -25 they lie just outside the body, which ends at 20. As children of the bone they
    // follow its movement.
    rootBone.children = {emptyNode("r_h_weapon-node", 25, 0, 40), emptyNode("l_h_weapon-node", -25, 0, 40)};
    BcolNodeDesc skinned = emptyNode("ped_body-node");
    BcolInstanceDesc instance;
    instance.type = 2;
    instance.url = "#body-skin";
    instance.bindings.push_back({"", "", 0});
    skinned.instances.push_back(instance);
    const float shadowLo[3] = {-30, -30, 0}, shadowHi[3] = {30, 30, 1};
    // Kept beside the root bone rather than under it, so the library's root track does not carry
    // the shadow along.
    BcolNodeDesc shadow = emptyNode("shadow-node");
    shadow.children = {boxMeshNode(doc, "shadow_square", shadowLo, shadowHi, 0xFF202020u)};
    return characterScene(doc, "ped", {rootBone, skinned, shadow});
}

BcolDocument bloodSceneDocument(const std::string& name, std::uint32_t color)
{
    BcolDocument doc;
    const float lo[3] = {-15, -15, 0}, hi[3] = {15, 15, 1};
    BcolNodeDesc mesh = boxMeshNode(doc, name, lo, hi, color);
    oneClip(doc, mesh.id, 300);
    return characterScene(doc, name, {mesh});
}

BcolDocument weaponDocument()
{
    BcolDocument doc;
    const float lo[3] = {-3, -30, -3}, hi[3] = {3, 0, 3};
    BcolNodeDesc gun = boxMeshNode(doc, "gun", lo, hi, 0xFF303030u);
    // The barrel ends at y = -30, so the flash dummy sits 2 units in front of it; the rocket dummy
    // sits 2 units above the gun's top at z = 3.
    gun.children = {emptyNode("flash_dummy_gun-node", 0, -32, 0), emptyNode("rocket_dummy_gun-node", 0, -10, 5)};
    oneClip(doc, gun.id, 100);
    return characterScene(doc, "gun", {gun});
}

BcolDocument weaponFlashDocument()
{
    BcolDocument doc;
    // Extends from the origin towards -y, the way the barrel points, so a flash placed at the
    // gun's dummy spreads away from the gun.
    const float lo[3] = {-4, -8, -4}, hi[3] = {4, 0, 4};
    BcolNodeDesc flash = boxMeshNode(doc, "muzzle", lo, hi, 0xFFFFE060u);
    oneClip(doc, flash.id, 100);
    return characterScene(doc, "muzzle", {flash});
}

BcolDocument rocketDocument()
{
    BcolDocument doc;
    const float lo[3] = {0, -3, -3}, hi[3] = {30, 3, 3};
    return characterScene(doc, "rocket", {boxMeshNode(doc, "rocket", lo, hi, 0xFF808080u)});
}

BcolDocument explosionDocument()
{
    BcolDocument doc;
    const float lo[3] = {-100, -100, 0}, hi[3] = {100, 100, 200};
    BcolNodeDesc burst = boxMeshNode(doc, "explosion", lo, hi, 0xFFFF8020u);
    oneClip(doc, burst.id, 1000);
    return characterScene(doc, "explosion", {burst});
}

WeaponDesc characterWeaponDesc(const std::string& name, int type)
{
    WeaponDesc d;
    d.head.type = 4;
    d.head.name = name;
    d.head.file = std::string("./") + kWeaponScene;
    d.head.flags = 0x3;
    // Integer division pairs the types: 1 and 2 give 0, 3 and 4 give 1, 5 and 6 give 2. Type 7
    // gives 4, and anything else, 0 and 8 included, gives 5.
    d.ammoType = type >= 1 && type <= 6 ? (type + 1) / 2 - 1 : type == 7 ? 4 : 5;
    d.clipSize = type == 7 ? 1 : 10;
    d.cone = 30;
    d.damage = 20;
    d.dryShootFrequency = 2;
    d.flash = std::string("./") + kWeaponFlashScene;
    d.isDouble = type == 2 || type == 6;
    d.twoHanded = type == 3 || type == 4 || type == 8;
    d.range = type == 0 ? 100 : 3000;
    d.shootFrequency = 4;
    d.weaponType = type;
    return d;
}

RocketDesc characterRocketDesc(const std::string& name)
{
    RocketDesc d;
    d.head.type = 12;
    d.head.name = name;
    d.head.file = std::string("./") + kRocketScene;
    d.head.flags = 0x3;
    // Filled in by position, so the order matters: the last five are the damage, radius, body
    // radius, launch delay and speed named in the header.
    const std::int32_t values[6] = {1, 100, 500, 20, 300, 20};
    for (int i = 0; i < 6; ++i)
        d.values[i] = values[i];
    return d;
}

bool writeCharacterScenes(const std::string& folder, int slices)
{
    // The chain stops at the first file that fails, leaving the later ones unwritten. Files saved
    // before that stay on disk.
    return writeCharacterFile(folder, kClipLibraryFile, clipLibraryDocument()) &&
           writeCharacterFile(folder, kPedestrianScene, pedestrianDocument(slices)) &&
           writeCharacterFile(folder, kPoliceScene, pedestrianDocument(slices, kPoliceSkin)) &&
           writeCharacterFile(folder, kBloodPuddleScene, bloodSceneDocument("blood_puddle", 0xFF800000u)) &&
           writeCharacterFile(folder, kBloodSplashScene, bloodSceneDocument("blood_splash", 0xFFC00000u));
}

NpcDesc characterNpcDesc(const std::string& name, const std::string& scene, int aiKind, int faction)
{
    NpcDesc d;
    d.head.type = 5;
    d.head.name = name;
    d.head.file = "./" + scene;
    d.head.flags = 0x207;
    d.head.poolMinimum = 2;
    d.values[0] = aiKind;
    d.values[4] = faction;
    return d;
}

bool writeWeaponScenes(const std::string& folder)
{
    return writeCharacterFile(folder, kWeaponScene, weaponDocument()) &&
           writeCharacterFile(folder, kWeaponFlashScene, weaponFlashDocument()) &&
           writeCharacterFile(folder, kRocketScene, rocketDocument()) &&
           writeCharacterFile(folder, kExplosionScene, explosionDocument());
}

bool writePlayerScenes(const std::string& folder)
{
    // Both files hold the same default pedestrian and differ only in name.
    return writeCharacterFile(folder, kPlayerScene, pedestrianDocument()) &&
           writeCharacterFile(folder, kPlayerJailScene, pedestrianDocument());
}

} // namespace content
