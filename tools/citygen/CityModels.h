// The people, cars and trees the generated city shows. The content
// library's scene builders write the same files as plain boxes that are easy to reason
// about; the city replaces them with models a player recognises, written
// with the same node names, bones and clips, so the game treats them alike.
//
// - People: a low-polygon figure (head and hair, torso, hips, two arms, two
//   legs and shoes; about 170 triangles), skinned to the root bone "Bip01"
//   and to a bone per limb ("Bip01-L-Thigh", "Bip01-R-Thigh",
//   "Bip01-L-UpperArm", "Bip01-R-UpperArm"). The clip library keeps its
//   root motion and adds the limbs' swings: the walks and runs swing legs
//   and arms, the strafes step, the attacks raise the right arm, entering
//   a car lifts a leg, dying folds the arms. The player wears a red jacket,
//   the police and guards a blue shirt and cap over navy trousers, the
//   pedestrians one of three looks.
// - Cars: the vehicle's own nodes (the morphing body skin, wheels, doors,
//   lights) with a cabin, glass, bumpers, head and tail lights and round
//   wheels added as child meshes, one scene per kind: "car.bcol" a sedan,
//   "car_taxi.bcol" (with its roof sign), "car_sport.bcol" (low, with a
//   spoiler), "car_police.bcol" (its light bar) and "car_van.bcol".
// - Trees: a trunk and a crown of three stacked cones, lifted so that a
//   walker and the follow camera behind him pass under the lowest leaves.
#pragma once

#include <cstdint>
#include <string>

namespace citygen
{

//! The character scene a metatype of kind 5 wears.
const char* cityCharacterScene(int metatype);
//! The car scene a metatype of kind 3 uses (cars.txt), "car.bcol" for
//! another.
const char* cityCarScene(int metatype);

//! The clip library and every character scene ("char_ped.bcol",
//! "char_ped_b.bcol", "char_ped_c.bcol", "char_police.bcol" and the
//! player's two). False when a file cannot be written.
bool writeCityPeople(const std::string& folder);
//! Every car scene of cityCarScene.
bool writeCityCars(const std::string& folder);
//! The body's paint (alpha, red, green, blue) of a car scene the city
//! writes, 0 for another file.
std::uint32_t cityCarPaint(const std::string& file);
//! The tree model (over the fixture's "tree.bcol").
bool writeCityTrees(const std::string& folder);
//! The kerb model (over the fixture's "kerb.bcol"): drawn, without a
//! collision quad.

} // namespace citygen
