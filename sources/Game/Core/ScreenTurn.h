// Left and right as the player sees them, and the one place where they
// become the world's turns.
//
// Every control that turns something speaks in screen terms, positive to
// the right: the walking stick's angle (clockwise from straight up, a push
// to the right +pi/2), the side keys (D and the right arrow +1, A and the
// left arrow -1), the steering wheel and the left-right slider (to the
// right), the tilt (the phone's right side lowered: x > 0), the scope's
// keys and the look drag (the finger moved to the right). Each of them
// turns the view, the walker or the car to the screen's right.
//
// The world is left-handed with z up and drawn that way: seen from above it
// is the mirror of a map (looking north, east is on the left). So a turn to
// the screen's right is counter-clockwise in the world's x-y plane (x east,
// y north): a positive angle for the walker's move. The engine's rotations
// about the vertical (a node's quaternion about +z, the cameras' yaw) count
// clockwise in that plane, and so does the car's steering input, whose
// "right" (direction 1, positive held or tilt steering) swings its heading
// clockwise: each takes the opposite sign. The controls call these and
// nothing else decides a sign.
#pragma once

namespace screenturn
{

//! The walker's move (radians, counter-clockwise in the x-y plane) for an
//! angle to the screen's right.
inline float walkerTurn(float screenRight) { return screenRight; }

//! A node's turn about +z (radians, as a rotation quaternion about the
//! vertical takes it: the scope's turn) for a turn to the screen's right.
inline float nodeYaw(float screenRight) { return -screenRight; }

//! The cameras' yaw (their rotation about the vertical) for a look to the
//! screen's right.
inline float cameraYaw(float screenRight) { return -screenRight; }

//! The car's steering input (held, tilt or per-frame amount, -1..1) for a
//! steer to the screen's right (-1..1).
inline float vehicleSteering(float screenRight) { return -screenRight; }

//! The car's steering direction (Vehicle::turn) for a steer to the
//! screen's right (true) or left (false).
inline bool vehicleTurnsRight(bool screenRight) { return !screenRight; }

} // namespace screenturn
