// The end-of-clip callback of the weapons' one-shot effects (muzzle flashes,
// bullet impacts): the effect hides itself when its clip ends.
#pragma once

namespace duz
{
namespace scene
{
class ITimelineController;
}
} // namespace duz

//! Hides the scene node given as the user data (nothing for null).
void WepaonAnimCallback(duz::scene::ITimelineController* controller, void* userData);
