/*
 * Builds the pickup and glow scenes in memory, writes them as four files and fills item records
 * that point at the pickup files. The badge flag selects names and colours, while the structure
 * stays the same. Records and files use the same name constants, so a renamed scene stays matched
 * on both sides.
 */
#include "content/PickupSceneBuilder.h"

#include "content/CitySceneBuilder.h"

#include <fstream>

namespace content
{

const char* const kPickupScene = "pickup.bcol";
const char* const kBadgePickupScene = "pickup_badge.bcol";
const char* const kCollectibleGlowScene = "collectible_glow.bcol";
const char* const kBadgeGlowScene = "badge_glow.bcol";

namespace
{

// Wraps the root in a single visual scene and points the document at it. The reference is "#" plus
// the scene's id, so both must be built from the same name.
BcolDocument pickupOneScene(const std::string& name, BcolNodeDesc root, BcolDocument doc)
{
    doc.visualScenes.push_back({name + "-scene", name + "-scene", {std::move(root)}});
    doc.scene = {{6, "#" + name + "-scene"}};
    return doc;
}

// The folder must already exist, since opening the stream doesn't create it; a failed open makes
// this return false.
bool pickupWrite(const std::string& folder, const std::string& name, const BcolDocument& doc)
{
    const std::vector<std::uint8_t> bytes = BcolBuilder::write(doc).bytes;
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

BcolDocument pickupScene(bool badge)
{
    const std::string name = badge ? "pickup_badge" : "pickup";
    BcolDocument doc;
    // The box is centred in x and y but stands on z = 0, so the node's origin is at its foot.
    const float lo[3] = {-15, -15, 0}, hi[3] = {15, 15, 30};
    BcolNodeDesc box = boxMeshNode(doc, name + "_box", lo, hi, badge ? 0xFF2040C0u : 0xFF40C040u);
    // This node has a name, a height and a scale but no mesh of its own.
    BcolNodeDesc dummy;
    dummy.id = dummy.name = badge ? "badge_glow_dummy-node" : "collectible_glow_dummy-node";
    dummy.position[2] = kGlowDummyHeight;
    dummy.scale[0] = dummy.scale[1] = dummy.scale[2] = kGlowDummyScale;
    BcolNodeDesc root;
    root.id = root.name = name + "-node";
    root.children = {box, dummy};
    BcolAnimationDesc bob;
    bob.id = name + "_bob";
    // Must match the box node's id, so renaming the box above means changing this too.
    bob.target = name + "_box-node";
    bob.type = 1; // position
    bob.times = {0, 500, 1000};
    // Three x, y, z keys, one per time: z goes 0, 10, 0. First and last are equal, so a repeat has
    // no jump. The clip below covers the same 0 to 1000.
    bob.values = {0, 0, 0, 0, 0, 10, 0, 0, 0};
    doc.animations.push_back(bob);
    doc.clips = {{"spin", 0, 1000}};
    return pickupOneScene(name, root, doc);
}

BcolDocument glowScene(bool badge)
{
    const std::string name = badge ? "badge_glow" : "collectible_glow";
    BcolDocument doc;
    // An upright panel, 2 units thick in y and centred on the origin, so half of it lies below the
    // node.
    const float lo[3] = {-kGlowHalfSize, -1, -kGlowHalfSize}, hi[3] = {kGlowHalfSize, 1, kGlowHalfSize};
    BcolNodeDesc panel = boxMeshNode(doc, name + "_panel", lo, hi, badge ? kBadgeGlowColor : kCollectibleGlowColor);
    return pickupOneScene(name, panel, doc);
}

ItemDesc pickupRecord(const std::string& name, std::int32_t kind, std::int32_t value, std::int32_t respawnDelay,
                      float x, float y, float z)
{
    ItemDesc d;
    d.marker.head.type = 15;
    d.marker.head.name = name;
    // Kind 3 gets the badge scene; any other value falls back to the common one.
    d.marker.head.file = std::string("./") + (kind == 3 ? kBadgePickupScene : kPickupScene);
    // Pooled, enabled, and one the player picks up by walking over it
    // (0x8): the placed ones, the scripts' and the victims' drops alike.
    d.marker.head.flags = 0x200 | 0x1 | 0x8;
    d.marker.head.list = 1;
    d.marker.head.poolMinimum = 2;
    // The casts cut toward zero: 12.9 becomes 12 and -12.9 becomes -12.
    d.marker.head.position[0] = static_cast<std::int32_t>(x);
    d.marker.head.position[1] = static_cast<std::int32_t>(y);
    d.marker.head.position[2] = static_cast<std::int32_t>(z);
    d.itemKind = kind;
    d.value = value;
    d.respawnDelay = respawnDelay;
    return d;
}

// Each write stands to the left of "&& ok", so a failure doesn't keep the later files from being
// tried; the result is true only if all four succeeded.
bool writePickupScenes(const std::string& folder)
{
    bool ok = pickupWrite(folder, kPickupScene, pickupScene(false));
    ok = pickupWrite(folder, kBadgePickupScene, pickupScene(true)) && ok;
    ok = pickupWrite(folder, kCollectibleGlowScene, glowScene(false)) && ok;
    return pickupWrite(folder, kBadgeGlowScene, glowScene(true)) && ok;
}

} // namespace content
