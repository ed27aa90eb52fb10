#include "scene/CSceneNodeAnimatorDelete.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneManager.h"

namespace duz
{
namespace scene
{

CSceneNodeAnimatorDelete::CSceneNodeAnimatorDelete(ISceneManager* manager, u32 deleteTime)
    : DeleteTime(deleteTime), SceneManager(manager)
{
}

void CSceneNodeAnimatorDelete::animateNode(ISceneNode* node, u32 timeMs)
{
    if (!node || timeMs <= DeleteTime || !SceneManager)
        return;
    // An editor shows the scene as it was made, nodes about to go included.
    io::IAttributes* parameters = SceneManager->getParameters();
    if (parameters && parameters->getAttributeAsBool("DUZ_Editor"))
        return;
    SceneManager->addToDeletionQueue(node);
}

ISceneNodeAnimator* CSceneNodeAnimatorDelete::createClone()
{
    return DUZ_NEW CSceneNodeAnimatorDelete(SceneManager, DeleteTime);
}

} // namespace scene
} // namespace duz
