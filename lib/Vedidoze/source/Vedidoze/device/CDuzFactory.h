// The engine factory: the hook through which the program makes the engine
// build its own file system, scene manager, GUI environment or texture
// manager. The last factory constructed is the one used.
#pragma once

namespace duz
{
namespace io
{
class IFileSystem;
}
namespace gui
{
class IGUIEnvironment;
class ICursorControl;
}
namespace scene
{
class ISceneManager;
}
namespace video
{
class IVideoDriver;
class CNullDriver;
class CTextureManager;
}
class IOSOperator;

class CDuzFactory
{
public:
    // Registers this factory, whatever was registered before.
    CDuzFactory();
    // Leaves the registration alone: a factory must outlive every device.
    virtual ~CDuzFactory();

    // Each returns a new object with one reference, which the caller owns.
    virtual io::IFileSystem* createFileSystem();
    virtual scene::ISceneManager* createSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                                     gui::ICursorControl* cursorControl,
                                                     gui::IGUIEnvironment* guiEnvironment);
    virtual gui::IGUIEnvironment* createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver,
                                                       IOSOperator* op);
    virtual video::CTextureManager* createTextureManager(video::CNullDriver* driver);

    // The registered factory, or the default one made on first need.
    static CDuzFactory* getInstance();

    // Forgets the registered factory, so the next getInstance answers the
    // default one; for test fixtures whose factories are gone.
    static void reset();

    static CDuzFactory* s_instance;
};

} // namespace duz
