// One entry of a camera controller's key map: which key code (the engine's
// key codes) performs which action.
#pragma once

#include "core/duzTypes.h"

namespace duz
{

// The actions of a first-person camera's keys.
enum EKEY_ACTION
{
    EKA_MOVE_FORWARD = 0,
    EKA_MOVE_BACKWARD,
    EKA_STRAFE_LEFT,
    EKA_STRAFE_RIGHT,
    EKA_JUMP_UP,
    EKA_COUNT
};

struct SKeyMap
{
    s32 Action;
    s32 KeyCode;
};

} // namespace duz
