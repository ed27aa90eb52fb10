// Writes the characters' scene files for the city generator, the tests
// and the benchmarks:
//
// - the shared clip library ("anim_ingame.bcol"): kCharacterClipCount clips
//   numbered as the game numbers them, each kClipLength ms long and
//   kClipSpacing ms apart, with one position track on the root bone
//   "Bip01-node". The root stands kRootHeight above the origin; walks move
//   it 100 units forward (local -y) over a clip, runs 300, the two strafes
//   (148 left, 149 right) 100 sideways, every other clip not at all. The
//   last clip (kZeroLengthClip) starts where it ends.
// - a pedestrian model: the root bone with the two hand nodes under it, a
//   box skinned to the root bone (a COLLADA skinned mesh, the model's first
//   mesh) and a "shadow-node" holding a flat square; the police model is
//   the same body in the uniform's colour.
// - the blood scenes ("blood_puddle.bcol", "p_blood_00.bcol"), each a small
//   mesh with one 300 ms clip.
// - a weapon model with its muzzle-flash and rocket dummies, the flash
//   scene, the rocket's scene and the shared explosion effect
//   ("p_explosion_00.bcol", one 1000 ms clip).
//
//     writeCharacterScenes(folder);   // the clip library, ped, blood scenes
//     writeWeaponScenes(folder);      // weapon, flash, rocket and explosion scenes
//     writePlayerScenes(folder);      // the player's city and jail models
#pragma once

#include "content/BcolBuilder.h"
#include "content/ObjectRecordWriter.h"

#include <string>

namespace content
{

extern const char* const kClipLibraryFile;
extern const char* const kPedestrianScene;
extern const char* const kPoliceScene;
extern const char* const kBloodPuddleScene;
extern const char* const kBloodSplashScene;
extern const char* const kPlayerScene;
extern const char* const kPlayerJailScene;
extern const char* const kWeaponScene;
extern const char* const kWeaponFlashScene;
extern const char* const kRocketScene;
extern const char* const kExplosionScene;

const int kCharacterClipCount = 214;
const int kZeroLengthClip = 213;
const int kClipLength = 1000;
const int kClipSpacing = 2000;
const float kRootHeight = 90.0f;

//! Where clip i starts on the library's timeline.
inline int characterClipStart(int clip) { return clip * kClipSpacing; }
//! The root bone's travel over a whole clip, in the model's own axes.
void characterClipTravel(int clip, float out[3]);

BcolDocument clipLibraryDocument();
//! The police uniform's colour.
const std::uint32_t kPoliceSkin = 0xFF203060u;

//! The body cut into slices boxes stacked up (8 vertices each).
BcolDocument pedestrianDocument(int slices = 1, std::uint32_t skinColor = 0xFF40C0FFu);
BcolDocument bloodSceneDocument(const std::string& name, std::uint32_t color);
BcolDocument weaponDocument();
BcolDocument weaponFlashDocument();
BcolDocument rocketDocument();
BcolDocument explosionDocument();

//! A weapon record of the type over kWeaponScene (its flash kWeaponFlashScene):
//! clip 10, range 3000, cone 30, damage 20, 4 shots a second, 2 dry clicks.
WeaponDesc characterWeaponDesc(const std::string& name, int type);
//! A rocket record over kRocketScene: damage 100, radius 500, body radius
//! 20, launch delay 300, speed 20.
RocketDesc characterRocketDesc(const std::string& name);

//! A character record over scene (attackable and pooled: flags 0x207, two
//! instances at least) of the AI kind and faction; the other values are
//! NpcDesc's.
NpcDesc characterNpcDesc(const std::string& name, const std::string& scene, int aiKind = 0, int faction = 0);

bool writeCharacterScenes(const std::string& folder, int slices = 1);
bool writeWeaponScenes(const std::string& folder);
//! The player's two models (the city's and the jail's), each a pedestrian.
bool writePlayerScenes(const std::string& folder);

} // namespace content
