// The scene manager's collision manager: picking through the scene's
// active camera and video driver.
#pragma once

#include "scene/ISceneCollisionManager.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}

namespace scene
{

class ISceneManager;

class CSceneCollisionManager : public ISceneCollisionManager
{
public:
    // Keeps both; only the driver is grabbed (the manager owns this object).
    CSceneCollisionManager(ISceneManager* manager, video::IVideoDriver* driver);
    ~CSceneCollisionManager() override;

private:
    ISceneManager* SceneManager;
    video::IVideoDriver* Driver;
};

} // namespace scene
} // namespace duz
