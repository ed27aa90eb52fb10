// The game's engine factory: one static object of it, constructed before
// the entry point runs, makes every device the program creates build the
// game's scene manager and file system.
#pragma once

#include "device/CDuzFactory.h"

class CCustomDuzFactor : public duz::CDuzFactory
{
public:
    //! A CCustomFileSystem.
    duz::io::IFileSystem* createFileSystem() override;
    //! A CCustomSceneManager over the device's parts, with its own mesh cache.
    duz::scene::ISceneManager* createSceneManager(duz::video::IVideoDriver* driver, duz::io::IFileSystem* fs,
                                                  duz::gui::ICursorControl* cursorControl,
                                                  duz::gui::IGUIEnvironment* guiEnvironment) override;
};

//! The game's factory; the program and the tests that need it name it, so
//! that the linker keeps it.
extern CCustomDuzFactor customFactory;
