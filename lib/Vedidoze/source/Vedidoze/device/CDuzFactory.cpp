/*
 * Makes the engine's standard objects and decides which factory is asked for them. Constructing a
 * factory makes it the current one, and since the create methods are virtual, a derived factory
 * can replace one product and inherit the rest. When none is registered, getInstance falls back to
 * a default.
 */
#include "device/CDuzFactory.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIEnvironment.h"
#include "io/CFileSystem.h"
#include "scene/CSceneManager.h"
#include "video/CTextureManager.h"

namespace duz
{

CDuzFactory* CDuzFactory::s_instance = nullptr;

namespace
{
// Kept apart from s_instance so that after reset the same default object is found again instead of
// a second one being made.
CDuzFactory* DefaultFactory = nullptr;
}

CDuzFactory::CDuzFactory()
{
    s_instance = this;
}

CDuzFactory::~CDuzFactory() = default;

io::IFileSystem* CDuzFactory::createFileSystem()
{
    return DUZ_NEW io::CFileSystem();
}

scene::ISceneManager* CDuzFactory::createSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                                      gui::ICursorControl* cursorControl,
                                                      gui::IGUIEnvironment* guiEnvironment)
{
    return DUZ_NEW scene::CSceneManager(driver, fs, cursorControl, nullptr, guiEnvironment);
}

gui::IGUIEnvironment* CDuzFactory::createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver,
                                                        IOSOperator* op)
{
    return DUZ_NEW gui::CGUIEnvironment(fs, driver, op);
}

video::CTextureManager* CDuzFactory::createTextureManager(video::CNullDriver* driver)
{
    return DUZ_NEW video::CTextureManager(driver);
}

CDuzFactory* CDuzFactory::getInstance()
{
    if (s_instance)
        return s_instance;

    // Made once; its constructor registers it. It lives as long as the
    // process.
    if (!DefaultFactory)
        DefaultFactory = DUZ_NEW CDuzFactory();
    // Needed after reset, when the default already exists and its constructor does not run again.
    s_instance = DefaultFactory;
    return DefaultFactory;
}

void CDuzFactory::reset()
{
    s_instance = nullptr;
}

} // namespace duz
