/*
 * Keeps a node from passing through the triangles of a world while gravity pulls on it. Each frame
 * takes the way the node moved since the last one as its velocity, adds a gravity force and lets
 * the scene's collision manager turn both into an allowed position, which goes back to the node.
 * That position is where the next frame starts measuring. Exchanging the node or the world
 * restarts the fall clock.
 */
#include "scene/CSceneNodeAnimatorCollisionResponse.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "os/os.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "scene/ISceneManager.h"
#include "scene/ITriangleSelector.h"

namespace duz
{
namespace scene
{

CSceneNodeAnimatorCollisionResponse::CSceneNodeAnimatorCollisionResponse(
    ISceneManager* scenemanager, ITriangleSelector* world, ISceneNode* object, const core::vector3df& ellipsoidRadius,
    const core::vector3df& gravityPerSecond, const core::vector3df& ellipsoidTranslation, f32 slidingSpeed)
    : Radius(ellipsoidRadius), Gravity(gravityPerSecond * 0.001f), Translation(ellipsoidTranslation), World(world),
      Object(object), SceneManager(scenemanager), SlidingSpeed(slidingSpeed),
      RefTriangle(core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(0, 0, 0))
{
    if (World)
        World->grab();
    if (Object)
    {
        LastPosition = Object->getPosition();
        IsCamera = Object->getType() == ESNT_CAMERA;
    }
    LastTime = os::Timer::getTime();
    FallStartTime = LastTime;
}

CSceneNodeAnimatorCollisionResponse::~CSceneNodeAnimatorCollisionResponse()
{
    if (World)
        World->drop();
}

void CSceneNodeAnimatorCollisionResponse::setWorld(ITriangleSelector* newWorld)
{
    Falling = false;
    LastTime = os::Timer::getTime();
    FallStartTime = LastTime;
    // The new world is grabbed before the old one is dropped, so setting the same world again
    // cannot free it in between.
    if (newWorld)
        newWorld->grab();
    if (World)
        World->drop();
    World = newWorld;
}

void CSceneNodeAnimatorCollisionResponse::setNode(ISceneNode* node)
{
    // The node is held without a reference. Its present position becomes the start, so the first
    // frame does not take the gap between the old and the new node for movement.
    Object = node;
    if (Object)
    {
        LastPosition = Object->getPosition();
        IsCamera = Object->getType() == ESNT_CAMERA;
    }
    LastTime = os::Timer::getTime();
    FallStartTime = LastTime;
}

void CSceneNodeAnimatorCollisionResponse::animateNode(ISceneNode* node, u32 timeMs)
{
    // A call with another node only adopts it; collision begins with the call after that.
    if (node != Object)
    {
        setNode(node);
        return;
    }
    if (!World || !Object)
        return;

    const u32 previousTime = LastTime;
    LastTime = timeMs;

    const core::vector3df pos = Object->getPosition();
    const core::vector3df velocity = pos - LastPosition;
    // While falling, the pull grows with the frame time times the time fallen: 20 ms after the
    // last frame and 100 ms into the fall, the factor is 20 * 100 = 2000. Otherwise it is 1, one
    // plain Gravity step per frame.
    const f32 factor = Falling ? static_cast<f32>((timeMs - previousTime) * (timeMs - FallStartTime)) : 1.0f;
    const core::vector3df force = Gravity * factor;

    const core::vector3df total = velocity + force;
    const bool still = total.X > -0.000001f && total.X < 0.000001f && total.Y > -0.000001f &&
                       total.Y < 0.000001f && total.Z > -0.000001f && total.Z < 0.000001f;
    ISceneCollisionManager* collision = SceneManager ? SceneManager->getSceneCollisionManager() : nullptr;
    if (!still && collision)
    {
        bool falling = false;
        // The query works on the ellipsoid, so Translation is taken off before and added back
        // after. It starts from the last frame's position, because the present one may already lie
        // behind a wall.
        const core::vector3df moved =
            collision->getCollisionResultPosition(World, LastPosition - Translation, Radius, velocity, RefTriangle,
                                                  falling, SlidingSpeed, force) +
            Translation;
        if (falling)
        {
            // Only the first falling frame sets the start; later ones must keep it, or the pull
            // would never grow.
            if (!Falling)
                FallStartTime = timeMs;
            Falling = true;
        }
        else
            Falling = false;
        Object->setPosition(moved);
    }

    if (AnimateCameraTarget && IsCamera)
    {
        // What the collision changed, without the node's own movement: moved from X 0 to 10 but
        // stopped at 6, the correction is 6 - 10 = -4, and the target shifts by that to keep the
        // view direction.
        const core::vector3df correction = (Object->getPosition() - LastPosition) - velocity;
        ICameraSceneNode* camera = static_cast<ICameraSceneNode*>(Object);
        camera->setTarget(camera->getTarget() + correction);
    }
    LastPosition = Object->getPosition();
}

ISceneNodeAnimator* CSceneNodeAnimatorCollisionResponse::createClone()
{
    CSceneNodeAnimatorCollisionResponse* copy = DUZ_NEW CSceneNodeAnimatorCollisionResponse(
        SceneManager, World, Object, Radius, Gravity * 1000.0f, Translation, SlidingSpeed);
    // The same stored value, whatever the rounding of × 1000 × 0.001.
    copy->Gravity = Gravity;
    return copy;
}

void CSceneNodeAnimatorCollisionResponse::serializeAttributes(io::IAttributes* out,
                                                              io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("Radius", Radius);
    // Written per millisecond as stored, and read back without scaling.
    out->addVector3d("Gravity", Gravity);
    out->addVector3d("Translation", Translation);
    out->addBool("AnimateCameraTarget", AnimateCameraTarget);
}

void CSceneNodeAnimatorCollisionResponse::deserializeAttributes(io::IAttributes* in,
                                                                io::SAttributeReadWriteOptions*)
{
    Radius = in->getAttributeAsVector3d("Radius");
    Gravity = in->getAttributeAsVector3d("Gravity");
    Translation = in->getAttributeAsVector3d("Translation");
    AnimateCameraTarget = in->getAttributeAsBool("AnimateCameraTarget");
}

} // namespace scene
} // namespace duz
