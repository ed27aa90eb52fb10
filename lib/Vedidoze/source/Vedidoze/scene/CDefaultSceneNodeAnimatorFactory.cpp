#include "scene/CDefaultSceneNodeAnimatorFactory.h"

#include "gui/ICursorControl.h"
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

const c8* const kAnimatorTypeNames[] = {"flyCircle", "flyStraight",       "followSpline",
                                        "rotation",  "texture",           "deletion",
                                        "collisionResponse", "cameraFPS", "cameraMaya",
                                        nullptr};

} // namespace

CDefaultSceneNodeAnimatorFactory::CDefaultSceneNodeAnimatorFactory(ISceneManager* manager,
                                                                   gui::ICursorControl* cursorControl)
    : Manager(manager), CursorControl(cursorControl)
{
    if (CursorControl)
        CursorControl->grab();
}

CDefaultSceneNodeAnimatorFactory::~CDefaultSceneNodeAnimatorFactory()
{
    if (CursorControl)
        CursorControl->drop();
}

ISceneNodeAnimator* CDefaultSceneNodeAnimatorFactory::createSceneNodeAnimator(ESCENE_NODE_ANIMATOR_TYPE type,
                                                                             ISceneNode* target)
{
    ISceneNodeAnimator* animator = nullptr;
    switch (type)
    {
    case ESNAT_COLLISION_RESPONSE:
        if (Manager)
            animator = Manager->createCollisionResponseAnimator(nullptr, target, core::vector3df(30, 60, 30),
                                                                core::vector3df(0, -100.0f, 0),
                                                                core::vector3df(0, 0, 0), 0.0005f);
        break;
    // The fly, spline, rotation, texture, deletion and camera animators are
    // made here once their classes exist.
    default:
        break;
    }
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
    return index < ESNAT_COUNT ? static_cast<ESCENE_NODE_ANIMATOR_TYPE>(index) : ESNAT_UNKNOWN;
}

const c8* CDefaultSceneNodeAnimatorFactory::getCreateableSceneNodeAnimatorTypeName(u32 index) const
{
    return index < ESNAT_COUNT ? kAnimatorTypeNames[index] : nullptr;
}

const c8* CDefaultSceneNodeAnimatorFactory::getCreateableSceneNodeAnimatorTypeName(
    ESCENE_NODE_ANIMATOR_TYPE type) const
{
    return static_cast<u32>(type) < ESNAT_COUNT ? kAnimatorTypeNames[type] : nullptr;
}

ESCENE_NODE_ANIMATOR_TYPE CDefaultSceneNodeAnimatorFactory::getTypeFromName(const c8* name) const
{
    if (!name)
        return ESNAT_UNKNOWN;
    for (u32 i = 0; i < ESNAT_COUNT; ++i)
        if (std::strcmp(kAnimatorTypeNames[i], name) == 0)
            return static_cast<ESCENE_NODE_ANIMATOR_TYPE>(i);
    return ESNAT_UNKNOWN;
}

} // namespace scene
} // namespace duz
