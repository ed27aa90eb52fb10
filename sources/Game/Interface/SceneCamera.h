// A fixed viewpoint the level designers placed in the city for cut-scenes:
// a world object (found by name like any marker) that is also a camera
// kind. Its position is the object's, its look-at point the record's; the
// object's rotation plays no part, and nothing moves it after loading.
#pragma once

#include "Interface/Camera.h"
#include "World/Transformation.h"

namespace Structs
{
struct SceneCamera;
}

class SceneCamera : public Camera, public Transformation
{
public:
    explicit SceneCamera(int kind) : Transformation(kind) {}
    ~SceneCamera() override = default;

    //! The object from the record's head (scene from the game's factory),
    //! then the viewpoint: the object's position, looking at the record's
    //! point.
    void Load(const Structs::SceneCamera& record);

    void init(LevelObject*, int) override {}
    void update(float) override {}
    void debug(duz::video::IVideoDriver*) override {}

    using Camera::getPosition;
    using Camera::setPosition;
};
