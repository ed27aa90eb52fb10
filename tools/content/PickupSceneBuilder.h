// Pickup scenes for the city generator and the tests: a cash (or
// any non-badge) pickup and a badge, each a small box with the glow dummy a
// pickup looks for ("collectible_glow_dummy-node" or
// "badge_glow_dummy-node", 60 above the root, scaled 1.5) and a one-second
// bobbing clip, and the two glow scenes the glows are pooled from: one
// flat panel, 60 wide (x) and 60 high (z) round its root, 2 deep, facing
// -y, yellow for the collectibles and blue for the badge.
//
//     writePickupScenes(folder);
//     pickupRecord("cash_01", kind 0, value 500, respawn 30000) ...
#pragma once

#include "content/BcolBuilder.h"
#include "content/ObjectRecordWriter.h"

#include <string>

namespace content
{

extern const char* const kPickupScene;
extern const char* const kBadgePickupScene;
extern const char* const kCollectibleGlowScene;
extern const char* const kBadgeGlowScene;

const float kGlowDummyHeight = 60.0f;
const float kGlowDummyScale = 1.5f;
const float kGlowHalfSize = 30.0f;
const std::uint32_t kCollectibleGlowColor = 0xFFFFE040u;
const std::uint32_t kBadgeGlowColor = 0xFF4080FFu;

BcolDocument pickupScene(bool badge);
BcolDocument glowScene(bool badge);

//! A pickup record over the pickup scene (the badge's for kind 3): pooled
//! (flags 0x200 with enabled), list 1, pool minimum 2.
ItemDesc pickupRecord(const std::string& name, std::int32_t kind, std::int32_t value, std::int32_t respawnDelay,
                      float x = 0, float y = 0, float z = 0);

//! The two pickup scenes and the two glow scenes into folder; false when a
//! file cannot be written.
bool writePickupScenes(const std::string& folder);

} // namespace content
