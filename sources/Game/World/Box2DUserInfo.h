// What the game hangs on every physics body it makes: the owning object
// and scene node (null for city shapes and edge walls) and the heights at
// which the body's shapes exist. Made by the body's creator; whoever
// destroys the body clears the body's user data, frees this and only then
// destroys the body, so that the contact ends reported meanwhile see no
// object rather than a freed one.
#pragma once

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
}
} // namespace duz

class LevelObject;

struct Box2DUserInfo
{
    LevelObject* m_object = nullptr;
    //! Set for moving objects: the filter takes their heights from it.
    duz::scene::ISceneNode* m_node = nullptr;
    //! A plain static shape: [0] lowest and [1] highest world z. A jump
    //! ramp: the world height of each corner, in the polygon's order.
    float m_height[4] = {0, 0, 0, 0};
    bool m_isJump = false;
    //! A shape only the camera's sight line meets (a tree's crown): a
    //! sensor that meets no body and that every other question passes
    //! through; [0] and [1] are its heights as for a plain shape.
    bool m_sightOnly = false;
    std::uint8_t m_jumpId = 0;
};
