// What leads a player to the mission: the checkpoints' beacon and the
// highlights hung on the objects a mission points at, seen from the street
// in daylight.
//
// - The beacon ("checkpoint_beacon.bcol", the scene of the checkpoints a
//   mission or a side job leads to): a disc on the ground over the
//   trigger's reach and a column rising from it, about two thousand units
//   high, so that from the next intersection it stands above the parked
//   cars, the trees and the low roofs. The disc and a halo round the column
//   glow (drawn additively: they brighten whatever lies behind and read as
//   light); the column's core is a solid deep orange and a solid orange gem
//   bobs on its top, which stand out against a pale sky where a glow does
//   not; both shine by themselves a little, so that the side away from the
//   sun stays bright.
// - The ring ("checkpoint_ring.bcol", the other checkpoints): the glowing
//   disc alone.
// - The highlights ("highlight_ring.bcol" for people, "highlight_arrow.bcol"
//   for cars; the game lights them and takes their colour from the
//   vertices): a ring on the ground round a person, and above a car a big
//   yellow arrow pointing down at it, bobbing, its faces in two shades and
//   shining a little by itself.
//
// Each is a few dozen triangles.
#pragma once

#include "content/BcolBuilder.h"

#include <string>

namespace citygen
{

//! The beacon, or (beacon false) the ring alone.
content::BcolDocument cityCheckpointScene(bool beacon);
//! The highlight effects: 0 the person's ring, 1 the car's arrow.
content::BcolDocument cityHighlightScene(int which);

} // namespace citygen
