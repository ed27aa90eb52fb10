/*
 * Gives the engine the game's own file system and scene manager: each override allocates a new
 * object and returns it through the engine's interface type.
 */
#include "Core/CCustomDuzFactory.h"

#include "Core/CCustomFileSystem.h"
#include "World/CCustomSceneManager.h"

#include "core/DuzAlloc.h"

CCustomDuzFactor customFactory;

duz::io::IFileSystem* CCustomDuzFactor::createFileSystem()
{
    return DUZ_NEW CCustomFileSystem();
}

duz::scene::ISceneManager* CCustomDuzFactor::createSceneManager(duz::video::IVideoDriver* driver,
                                                                duz::io::IFileSystem* fs,
                                                                duz::gui::ICursorControl* cursorControl,
                                                                duz::gui::IGUIEnvironment* guiEnvironment)
{
    // The null argument passes in no shared mesh cache.
    return DUZ_NEW CCustomSceneManager(driver, fs, cursorControl, nullptr, guiEnvironment);
}
