#include "scene/CSceneManager.h"

#include "core/DuzAlloc.h"
#include "gui/ICursorControl.h"
#include "gui/IGUIEnvironment.h"
#include "io/IFileSystem.h"
#include "scene/CMeshCache.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace scene
{

CSceneManager::CSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs, gui::ICursorControl* cursorControl,
                             IMeshCache* cache, gui::IGUIEnvironment* guiEnvironment)
    : Driver(driver), FileSystem(fs), GUIEnvironment(guiEnvironment), CursorControl(cursorControl),
      MeshCache(cache)
{
    if (Driver)
        Driver->grab();
    if (FileSystem)
        FileSystem->grab();
    if (CursorControl)
        CursorControl->grab();
    if (GUIEnvironment)
        GUIEnvironment->grab();

    if (MeshCache)
        MeshCache->grab();
    else
        MeshCache = DUZ_NEW CMeshCache();
}

CSceneManager::~CSceneManager()
{
    if (FileSystem)
        FileSystem->drop();
    if (CursorControl)
        CursorControl->drop();
    if (GUIEnvironment)
        GUIEnvironment->drop();
    if (MeshCache)
        MeshCache->drop();
    if (Driver)
        Driver->drop();
}

IMeshCache* CSceneManager::getMeshCache()
{
    return MeshCache;
}

video::IVideoDriver* CSceneManager::getVideoDriver()
{
    return Driver;
}

gui::IGUIEnvironment* CSceneManager::getGUIEnvironment()
{
    return GUIEnvironment;
}

bool CSceneManager::postEventFromUser(const SEvent& /*event*/)
{
    // Events go to the active camera; no camera can be made active yet, so
    // nothing here absorbs an event.
    return false;
}

} // namespace scene
} // namespace duz
