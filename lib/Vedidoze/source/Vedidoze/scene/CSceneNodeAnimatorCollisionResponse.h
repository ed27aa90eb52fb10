/*
 * Collision and gravity for one node, with the state carried from frame to frame. Changed settings
 * take effect at the next animateNode, which compares the node's position with the last one and
 * updates the fall state. The world is held by reference count, while the node and the scene
 * manager are plain pointers that must stay valid as long as they are set here.
 */
#pragma once

#include "core/triangle3d.h"
#include "scene/ISceneNodeAnimatorCollisionResponse.h"

namespace duz
{
namespace scene
{

class ISceneManager;

class CSceneNodeAnimatorCollisionResponse : public ISceneNodeAnimatorCollisionResponse
{
public:
    // Gravity is given per second and kept per millisecond.
    CSceneNodeAnimatorCollisionResponse(ISceneManager* scenemanager, ITriangleSelector* world, ISceneNode* object,
                                        const core::vector3df& ellipsoidRadius = core::vector3df(30, 60, 30),
                                        const core::vector3df& gravityPerSecond = core::vector3df(0, -100.0f, 0),
                                        const core::vector3df& ellipsoidTranslation = core::vector3df(0, 0, 0),
                                        f32 slidingSpeed = 0.0005f);
    ~CSceneNodeAnimatorCollisionResponse() override;

    bool isFalling() const override { return Falling; }
    void setEllipsoidRadius(const core::vector3df& radius) override { Radius = radius; }
    core::vector3df getEllipsoidRadius() const override { return Radius; }
    // Stores the value unscaled, so it is per millisecond, unlike the constructor's: -100 there
    // equals -0.1 here.
    void setGravity(const core::vector3df& gravity) override { Gravity = gravity; }
    core::vector3df getGravity() const override { return Gravity; }
    void setEllipsoidTranslation(const core::vector3df& translation) override { Translation = translation; }
    core::vector3df getEllipsoidTranslation() const override { return Translation; }
    void setWorld(ITriangleSelector* newWorld) override;
    ITriangleSelector* getWorld() const override { return World; }

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_COLLISION_RESPONSE; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    void setNode(ISceneNode* node);

private:
    // The node's position after the last frame; the next movement is measured from it.
    core::vector3df LastPosition;
    core::vector3df Radius;
    core::vector3df Gravity;
    // Subtracted from the node's position to get the one used for the ellipsoid.
    core::vector3df Translation;
    ITriangleSelector* World = nullptr;
    ISceneNode* Object = nullptr;
    ISceneManager* SceneManager = nullptr;
    u32 LastTime = 0;
    // Start of the current fall, which the strength of the pull depends on.
    u32 FallStartTime = 0;
    f32 SlidingSpeed;
    bool Falling = false;
    // Follows the type of the node last set; only when true may Object be cast to a camera.
    bool IsCamera = false;
    bool AnimateCameraTarget = true;
    core::triangle3df RefTriangle;
};

} // namespace scene
} // namespace duz
