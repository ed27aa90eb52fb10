/*
 * Turns an animator type or name into a new animator with fixed default settings and attaches it
 * to the given node. Creation by name looks up the type and then takes the same path as creation
 * by type. The scene manager makes the animators, except the two camera ones, which are
 * constructed here with the shared cursor control. Names and types are tied together by position
 * in one table.
 */
#include "scene/CDefaultSceneNodeAnimatorFactory.h"

#include "gui/ICursorControl.h"
#include "core/DuzAlloc.h"
#include "scene/CSceneNodeAnimatorCameraFPS.h"
#include "scene/CSceneNodeAnimatorCameraMaya.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimatorCollisionResponse.h"

#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// A name's position is its enum value, so "followSpline" at position 2 stands for the type with
// value 2. Reordering the enum or this table alone would pair names with the wrong types. The
// lookups are bounded by ESNAT_COUNT, not by the closing null, so each value below that count
// needs a name here.
const c8* const kAnimatorTypeNames[] = {"flyCircle", "flyStraight",       "followSpline",
                                        "rotation",  "texture",           "deletion",
                                        "collisionResponse", "cameraFPS", "cameraMaya",
                                        nullptr};

} // namespace

CDefaultSceneNodeAnimatorFactory::CDefaultSceneNodeAnimatorFactory(ISceneManager* manager,
                                                                   gui::ICursorControl* cursorControl)
    : Manager(manager), CursorControl(cursorControl)
{
    // The reference keeps the cursor control alive for camera animators created later; the
    // destructor gives it back.
    if (CursorControl)
        CursorControl->grab();
}

CDefaultSceneNodeAnimatorFactory::~CDefaultSceneNodeAnimatorFactory()
{
    if (CursorControl)
        CursorControl->drop();
}

// The animator is returned without a drop, even after it was attached, so the reference it was
// created with passes to the caller. With a null target it comes back unattached.
ISceneNodeAnimator* CDefaultSceneNodeAnimatorFactory::createSceneNodeAnimator(ESCENE_NODE_ANIMATOR_TYPE type,
                                                                             ISceneNode* target)
{
    ISceneNodeAnimator* animator = nullptr;
    switch (type)
    {
    case ESNAT_FLY_CIRCLE:
        animator = Manager ? Manager->createFlyCircleAnimator(core::vector3df(0, 0, 0), 10.0f, 0.001f,
                                                              core::vector3df(0, 1, 0))
                           : nullptr;
        break;
    case ESNAT_FLY_STRAIGHT:
        animator = Manager ? Manager->createFlyStraightAnimator(core::vector3df(0, 0, 0),
                                                                core::vector3df(100, 100, 100), 10000, true)
                           : nullptr;
        break;
    case ESNAT_FOLLOW_SPLINE:
        if (Manager)
        {
            core::array<core::vector3df> points;
            points.push_back(core::vector3df(0, 0, 0));
            points.push_back(core::vector3df(10, 5, 10));
            animator = Manager->createFollowSplineAnimator(0, points, 1.0f, 0.5f);
        }
        break;
    case ESNAT_ROTATION:
        animator = Manager ? Manager->createRotationAnimator(core::vector3df(0.3f, 0, 0)) : nullptr;
        break;
    case ESNAT_TEXTURE:
        if (Manager)
        {
            // The factory has no textures to choose from, so the animator is created with an empty
            // list.
            core::array<video::ITexture*> textures;
            animator = Manager->createTextureAnimator(textures, 250, true);
        }
        break;
    case ESNAT_DELETION:
        animator = Manager ? Manager->createDeleteAnimator(5000) : nullptr;
        break;
    case ESNAT_CAMERA_FPS:
        // The camera cases do not use the manager, so unlike the others they still work when it is
        // null.
        animator = DUZ_NEW CSceneNodeAnimatorCameraFPS(CursorControl, 100.0f, 500.0f, 0.0f, nullptr, 0, false);
        break;
    case ESNAT_CAMERA_MAYA:
        animator = DUZ_NEW CSceneNodeAnimatorCameraMaya(CursorControl, -1500.0f, 200.0f, 1500.0f);
        break;
    case ESNAT_COLLISION_RESPONSE:
        // The target is used twice: here as the node the animator is created for, and below as the
        // node it is attached to.
        if (Manager)
            animator = Manager->createCollisionResponseAnimator(nullptr, target, core::vector3df(30, 60, 30),
                                                                core::vector3df(0, -100.0f, 0),
                                                                core::vector3df(0, 0, 0), 0.0005f);
        break;
    default:
        break;
    }
    // The animator is null here for an unhandled type or when a case needed a manager and had
    // none.
    if (animator && target)
        target->addAnimator(animator);
    return animator;
}

ISceneNodeAnimator* CDefaultSceneNodeAnimatorFactory::createSceneNodeAnimator(const c8* typeName, ISceneNode* target)
{
    return createSceneNodeAnimator(getTypeFromName(typeName), target);
}

ESCENE_NODE_ANIMATOR_TYPE CDefaultSceneNodeAnimatorFactory::getCreateableSceneNodeAnimatorType(u32 index) const
{
    // The index is itself the enum value, so no search is needed.
    return index < ESNAT_COUNT ? static_cast<ESCENE_NODE_ANIMATOR_TYPE>(index) : ESNAT_UNKNOWN;
}

const c8* CDefaultSceneNodeAnimatorFactory::getCreateableSceneNodeAnimatorTypeName(u32 index) const
{
    return index < ESNAT_COUNT ? kAnimatorTypeNames[index] : nullptr;
}

const c8* CDefaultSceneNodeAnimatorFactory::getCreateableSceneNodeAnimatorTypeName(
    ESCENE_NODE_ANIMATOR_TYPE type) const
{
    // The cast turns a negative value into a very large one, so a single comparison rejects both
    // ends of the range.
    return static_cast<u32>(type) < ESNAT_COUNT ? kAnimatorTypeNames[type] : nullptr;
}

ESCENE_NODE_ANIMATOR_TYPE CDefaultSceneNodeAnimatorFactory::getTypeFromName(const c8* name) const
{
    // strcmp must not be given a null pointer, so this test has to come before the loop.
    if (!name)
        return ESNAT_UNKNOWN;
    for (u32 i = 0; i < ESNAT_COUNT; ++i)
        if (std::strcmp(kAnimatorTypeNames[i], name) == 0)
            return static_cast<ESCENE_NODE_ANIMATOR_TYPE>(i);
    return ESNAT_UNKNOWN;
}

} // namespace scene
} // namespace duz
