// The engine's scene manager.
#pragma once

#include "scene/ISceneManager.h"

namespace duz
{
namespace io
{
class IFileSystem;
}
namespace gui
{
class ICursorControl;
}

namespace scene
{

class CSceneManager : public ISceneManager
{
public:
    // Any of the five may be null. The manager grabs what it is given and
    // makes a mesh cache of its own when none is given.
    CSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs, gui::ICursorControl* cursorControl,
                  IMeshCache* cache = nullptr, gui::IGUIEnvironment* guiEnvironment = nullptr);
    ~CSceneManager() override;

    IMeshCache* getMeshCache() override;
    video::IVideoDriver* getVideoDriver() override;
    gui::IGUIEnvironment* getGUIEnvironment() override;

    bool postEventFromUser(const SEvent& event) override;
    void notifyHierarchyChanged() override { HierarchyChanged = true; }

protected:
    video::IVideoDriver* Driver;
    io::IFileSystem* FileSystem;
    gui::IGUIEnvironment* GUIEnvironment;
    gui::ICursorControl* CursorControl;
    IMeshCache* MeshCache;
    // The flat node lists must be rebuilt.
    bool HierarchyChanged = true;
};

} // namespace scene
} // namespace duz
