#include "scene/CSceneCollisionManager.h"

#include "video/IVideoDriver.h"

namespace duz
{
namespace scene
{

CSceneCollisionManager::CSceneCollisionManager(ISceneManager* manager, video::IVideoDriver* driver)
    : SceneManager(manager), Driver(driver)
{
    if (Driver)
        Driver->grab();
}

CSceneCollisionManager::~CSceneCollisionManager()
{
    if (Driver)
        Driver->drop();
}

} // namespace scene
} // namespace duz
