/*
 * Exercises the base device through TestDevice: what construction builds, how input events are
 * routed, how an installed logger is adopted and in what order teardown lets things go. The
 * journal classes append short names to vectors the test owns, so a whole sequence is checked by
 * comparing one list. A JournalFactory registers itself when constructed, so it must exist before
 * the device, which then builds its file system, GUI and scene manager through it. The vectors are
 * held by reference or pointer and must outlive the device, whose drop() still writes to them.
 */
#include "support/TestDevice.h"

#include "collada/CResFileManager.h"
#include "device/IEventReceiver.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUISkin.h"
#include "io/CFileSystem.h"
#include "os/CLogger.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshCache.h"
#include "support/CapturingLogger.h"
#include "support/GUITestSupport.h"
#include "support/StubGUIEnvironment.h"

using namespace testsupport;
using namespace duz;

namespace
{

// Records in a shared journal what it was asked and answers as told.
class JournalReceiver : public IEventReceiver
{
public:
    // The journal is held by reference, so several receivers and services can write to one list
    // and their relative order is kept.
    JournalReceiver(std::vector<std::string>& journal, bool absorb) : Journal(journal), Absorb(absorb) {}
    bool OnEvent(const SEvent&) override
    {
        Journal.push_back("user");
        return Absorb;
    }
    std::vector<std::string>& Journal;
    bool Absorb;
};

// A GUI that absorbs events only when told to and remembers the receiver it was last handed. Its
// name goes to the journal when it is offered an event and to the deaths list when it is
// destroyed.
class JournalGUI : public testsupport::StubGUIEnvironment
{
public:
    JournalGUI(std::vector<std::string>& journal, std::vector<std::string>* deaths)
        : Journal(journal), Deaths(deaths)
    {
    }
    ~JournalGUI() override
    {
        // Tests that look only at event routing pass no deaths list, so a null pointer must be
        // tolerated here.
        if (Deaths)
            Deaths->push_back("gui");
    }
    bool postEventFromUser(const SEvent&) override
    {
        Journal.push_back("gui");
        return Absorb;
    }
    // Keeping the pointer lets a test see that a receiver set on the device, at creation or later,
    // is passed on to the GUI.
    void setUserEventReceiver(IEventReceiver* receiver) override { Receiver = receiver; }

    std::vector<std::string>& Journal;
    std::vector<std::string>* Deaths;
    // The device builds the GUI in its own constructor, so a test changes this afterwards through
    // the factory's GUI pointer. While it is false the event goes on to a scene manager.
    bool Absorb = false;
    IEventReceiver* Receiver = nullptr;
};

// A scene manager over no services (so it grabs nothing) that journals the
// events it is offered and its death.
class JournalScene : public scene::CSceneManager
{
public:
    // The name tells two managers apart in the same list: the factory's is "scene", and one that a
    // test installs for input is "input".
    JournalScene(std::vector<std::string>& journal, const char* name, std::vector<std::string>* deaths)
        : CSceneManager(nullptr, nullptr, nullptr), Journal(journal), Name(name), Deaths(deaths)
    {
    }
    ~JournalScene() override
    {
        if (Deaths)
            Deaths->push_back(Name);
    }
    scene::IMeshCache* getMeshCache() override { return nullptr; }
    video::IVideoDriver* getVideoDriver() override { return nullptr; }
    gui::IGUIEnvironment* getGUIEnvironment() override { return nullptr; }
    bool postEventFromUser(const SEvent&) override
    {
        // Written before answering, so a manager that declines an event still shows that it was
        // asked.
        Journal.push_back(Name);
        return Absorb;
    }

    std::vector<std::string>& Journal;
    std::string Name;
    std::vector<std::string>* Deaths;
    bool Absorb = false;
};

// Everything but the destructor is inherited, so the device gets the engine's ordinary file system
// with a death notice added.
class JournalFileSystem : public io::CFileSystem
{
public:
    explicit JournalFileSystem(std::vector<std::string>* deaths) : Deaths(deaths) {}
    ~JournalFileSystem() override
    {
        if (Deaths)
            Deaths->push_back("filesystem");
    }
    std::vector<std::string>* Deaths;
};

// Builds services that grab nothing, so each dies exactly when the device
// drops it.
class JournalFactory : public CDuzFactory
{
public:
    // Constructing the base registers this object as the current factory, and its destruction does
    // not undo that. CDuzFactory::reset() must forget it before anything asks for a factory again.
    explicit JournalFactory(std::vector<std::string>& journal, std::vector<std::string>* deaths = nullptr)
        : Journal(journal), Deaths(deaths)
    {
    }

    io::IFileSystem* createFileSystem() override { return DUZ_NEW JournalFileSystem(Deaths); }
    scene::ISceneManager* createSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                             gui::ICursorControl* cursor, gui::IGUIEnvironment* gui) override
    {
        // Stored in parameter order, so index 0 is the driver, 1 the file system, 2 the cursor and
        // 3 the GUI. The test compares by these positions.
        SceneArgs = {driver, fs, cursor, gui};
        Scene = DUZ_NEW JournalScene(Journal, "scene", Deaths);
        return Scene;
    }
    gui::IGUIEnvironment* createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver,
                                               IOSOperator* op) override
    {
        // The order differs from SceneArgs: the file system is at index 0 here and the driver at
        // index 1.
        GUIArgs = {fs, driver, op};
        GUI = DUZ_NEW JournalGUI(Journal, Deaths);
        return GUI;
    }

    std::vector<std::string>& Journal;
    std::vector<std::string>* Deaths;
    // Scene and GUI are borrowed pointers. The factory grabs no reference, so that the device's
    // drop is the one that destroys them, and they must not be used after that.
    JournalScene* Scene = nullptr;
    JournalGUI* GUI = nullptr;
    std::vector<const void*> SceneArgs;
    std::vector<const void*> GUIArgs;
};

} // namespace

class DeviceBase : public DeviceFixture
{
};

TEST_F(DeviceBase, ConstructionLogsTheVersionAndMakesTheServices)
{
    // Set up before the device, because the version line is logged while the device is being
    // constructed.
    testsupport::CapturingLogger log;
    TestDevice* device = DUZ_NEW TestDevice(nullParams());

    EXPECT_STREQ("1.4.2", device->getVersion());
    EXPECT_TRUE(log.contains("Vedidoze Engine version 1.4.2", ELL_INFORMATION));
    // nullParams() names the same version as the library, so the comparison finds no mismatch.
    EXPECT_FALSE(log.contains("Warning: The library version"));

    ASSERT_NE(nullptr, device->getFileSystem());
    ASSERT_NE(nullptr, device->getTimer());
    ASSERT_NE(nullptr, device->getVideoDriver());
    EXPECT_EQ(video::EDT_NULL, device->getVideoDriver()->getDriverType());
    // The casts check the concrete classes: with no test factory registered, the default factory
    // supplies the engine's own GUI and scene manager.
    EXPECT_NE(nullptr, dynamic_cast<gui::CGUIEnvironment*>(device->getGUIEnvironment()));
    EXPECT_NE(nullptr, dynamic_cast<scene::CSceneManager*>(device->getSceneManager()));
    EXPECT_NE(nullptr, device->getVideoModeList());
    // The mode list exists but is empty, so callers can ask it for a count without a null check on
    // this device.
    EXPECT_EQ(0, device->getVideoModeList()->getVideoModeCount());
    EXPECT_EQ(video::ECF_R5G6B5, device->getColorFormat());
    EXPECT_FALSE(device->isFullscreen());
    // A logger that is not the engine's stays installed and is not adopted.
    EXPECT_EQ(nullptr, device->getLogger());
    EXPECT_EQ(&log, os::Printer::Logger);

    // The resource-file manager is the process-wide one while the device
    // lives, and knows the device.
    ASSERT_NE(nullptr, collada::CResFileManager::s_Inst);
    EXPECT_EQ(device, collada::CResFileManager::s_Inst->getDevice());

    device->drop();
    // Dropping the device releases the last reference to the manager, and the global pointer must
    // be cleared with it or the next device would find a dangling one.
    EXPECT_EQ(nullptr, collada::CResFileManager::s_Inst);
}

TEST_F(DeviceBase, DefaultFactoryServicesAreBuiltOverTheDevicesParts)
{
    TestDevice* device = DUZ_NEW TestDevice(nullParams());

    // The comparisons below are by address: the GUI and the scene manager must share the device's
    // own objects rather than build a second driver or file system.
    gui::IGUIEnvironment* gui = device->getGUIEnvironment();
    EXPECT_EQ(device->getVideoDriver(), gui->getVideoDriver());
    EXPECT_EQ(device->getFileSystem(), gui->getFileSystem());
    EXPECT_EQ(device->getOSOperator(), gui->getOSOperator());

    scene::ISceneManager* smgr = device->getSceneManager();
    EXPECT_EQ(device->getVideoDriver(), smgr->getVideoDriver());
    EXPECT_EQ(gui, smgr->getGUIEnvironment());
    // The engine factory passes no mesh cache: the manager makes its own.
    EXPECT_NE(nullptr, smgr->getMeshCache());

    device->drop();
}

TEST_F(DeviceBase, VersionMismatchWarnsWithBothVersionsAndStillMakesTheDevice)
{
    testsupport::CapturingLogger log;
    SVedidozeCreationParameters p = nullParams();
    // Only the version string differs from a matching set of parameters, so the warning can have
    // no other cause.
    p.SDKVersion = "1.3.0";
    TestDevice* device = DUZ_NEW TestDevice(p);

    EXPECT_TRUE(log.contains("Warning: The library version of the Vedidoze Engine (1.4.2) does not match the "
                             "version the application was compiled with (1.3.0). This may cause problems.",
                             ELL_WARNING));
    ASSERT_NE(nullptr, device->getVideoDriver());

    // Forgets the warning from construction, so that the count below covers just the two direct
    // calls.
    log.clear();
    EXPECT_TRUE(device->checkVersion("1.4.2"));
    // "1.4.20" starts with "1.4.2", so a check that compared only the common prefix would wrongly
    // accept it. The whole string has to match.
    EXPECT_FALSE(device->checkVersion("1.4.20"));
    // One entry for two calls: the matching version logs nothing, the other logs once.
    EXPECT_EQ(1u, log.count("does not match"));

    device->drop();
}

// The copy constructor carries the settings over but puts the library's own version in SDKVersion.
// A version check must therefore read the caller's object, since a copy made inside the library
// would name 1.4.2 and match.
TEST_F(DeviceBase, CopiedParametersNameTheEnginesVersion)
{
    SVedidozeCreationParameters p = nullParams();
    p.SDKVersion = "0.9";
    p.Bits = 32;
    const SVedidozeCreationParameters copy(p);
    EXPECT_STREQ("1.4.2", copy.SDKVersion);
    EXPECT_EQ(32, copy.Bits);
    EXPECT_EQ(320, copy.WindowSize.Width);
}

TEST_F(DeviceBase, AdoptsAnInstalledLoggerAndHandsItTheUserReceiver)
{
    std::vector<std::string> journal;
    JournalReceiver receiver(journal, true);

    // The logger starts with one reference, the test's own, and is installed before the device so
    // that the constructor finds it.
    CLogger* logger = DUZ_NEW CLogger(nullptr);
    os::Printer::Logger = logger;

    TestDevice* device = DUZ_NEW TestDevice(nullParams(&receiver));
    EXPECT_EQ(logger, device->getLogger());
    // One reference is the test's and one the device's.
    EXPECT_EQ(2, logger->getReferenceCount());
    EXPECT_EQ(logger, os::Printer::Logger);

    // Messages now reach the user receiver, which absorbs them.
    journal.clear();
    // The logger turns the message into an event for the receiver. The journal was cleared first,
    // so that anything logged during construction does not count.
    os::Printer::log("hello", ELL_INFORMATION);
    EXPECT_EQ(std::vector<std::string>{"user"}, journal);

    // setEventReceiver hands the new receiver to the logger too.
    std::vector<std::string> journal2;
    JournalReceiver receiver2(journal2, true);
    device->setEventReceiver(&receiver2);
    os::Printer::log("again", ELL_INFORMATION);
    // Still the single entry from "hello": the first receiver no longer hears messages once it is
    // replaced.
    EXPECT_EQ(1u, journal.size());
    EXPECT_EQ(1u, journal2.size());

    // The caller still holds the logger: it survives and stays installed.
    device->drop();
    // The device gives up only its own reference. Uninstalling the logger here would silence a
    // caller who still owns it.
    EXPECT_EQ(1, logger->getReferenceCount());
    EXPECT_EQ(logger, os::Printer::Logger);
    logger->drop();
}

TEST_F(DeviceBase, ReleasingTheLastReferenceToTheLoggerUninstallsIt)
{
    CLogger* logger = DUZ_NEW CLogger(nullptr);
    os::Printer::Logger = logger;

    TestDevice* device = DUZ_NEW TestDevice(nullParams());
    logger->drop(); // the device holds the only reference now
    EXPECT_EQ(1, logger->getReferenceCount());

    device->drop();
    // This drop destroys the logger, so the global pointer has to be cleared too, or the next
    // message would go through a dangling pointer.
    EXPECT_EQ(nullptr, os::Printer::Logger);
}

TEST_F(DeviceBase, WithoutAnInstalledLoggerMessagesStayDropped)
{
    TestDevice* device = DUZ_NEW TestDevice(nullParams());
    EXPECT_EQ(nullptr, device->getLogger());
    EXPECT_EQ(nullptr, os::Printer::Logger);
    // With no logger installed the level reads as ELL_NONE instead of reaching through a null
    // pointer.
    EXPECT_EQ(ELL_NONE, os::Printer::getLogLevel());
    device->drop();
}

TEST_F(DeviceBase, EventsGoToTheUserThenTheGUIThenTheSceneManager)
{
    // The first three flags say who would absorb the event, expected is the device's answer and
    // asked is who was reached. In the second row the user declines and the GUI absorbs, so the
    // list ends at "gui" although the scene manager would have absorbed too.
    struct Case
    {
        bool user, gui, scene;
        bool expected;
        std::vector<std::string> asked;
    } cases[] = {
        {true, true, true, true, {"user"}},
        {false, true, true, true, {"user", "gui"}},
        {false, false, true, true, {"user", "gui", "scene"}},
        {false, false, false, false, {"user", "gui", "scene"}},
    };

    for (const Case& c : cases)
    {
        // A fresh journal for each case, so that entries from an earlier row cannot leak into the
        // comparison.
        std::vector<std::string> journal;
        JournalFactory factory(journal);
        JournalReceiver receiver(journal, c.user);
        TestDevice* device = DUZ_NEW TestDevice(nullParams(&receiver));
        // Possible only now, since the factory's pointers are filled in while the device is
        // constructed.
        factory.GUI->Absorb = c.gui;
        factory.Scene->Absorb = c.scene;

        SEvent e;
        // The type alone is enough, because none of the journal classes looks inside the event.
        e.EventType = EET_KEY_INPUT_EVENT;
        EXPECT_EQ(c.expected, device->postEventFromUser(e));
        EXPECT_EQ(c.asked, journal);

        device->drop();
        // The factory is a local that ends with this pass but would stay registered, so it is
        // forgotten while it is still alive.
        CDuzFactory::reset();
    }
}

TEST_F(DeviceBase, AnInputReceivingSceneManagerTakesTheMainOnesPlace)
{
    std::vector<std::string> journal;
    JournalFactory factory(journal);
    // No user receiver is given, so the routing starts at the GUI.
    TestDevice* device = DUZ_NEW TestDevice(nullParams());

    JournalScene* input = DUZ_NEW JournalScene(journal, "input", nullptr);
    device->setInputReceivingSceneManager(input);
    // One reference belongs to the test and one to the device.
    EXPECT_EQ(2, input->getReferenceCount());
    // Setting the one already kept keeps it alive.
    device->setInputReceivingSceneManager(input);
    EXPECT_EQ(2, input->getReferenceCount());

    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    // Nobody is set to absorb, so the event travels the whole chain and the journal shows every
    // stop.
    EXPECT_FALSE(device->postEventFromUser(e));
    // "scene" is absent: the input manager is asked instead of the main one, not in addition to
    // it.
    EXPECT_EQ((std::vector<std::string>{"gui", "input"}), journal);

    // Null releases the device's reference and sends events to the main scene manager again.
    device->setInputReceivingSceneManager(nullptr);
    EXPECT_EQ(1, input->getReferenceCount());
    journal.clear();
    device->postEventFromUser(e);
    EXPECT_EQ((std::vector<std::string>{"gui", "scene"}), journal);

    input->drop();
    device->drop();
}

TEST_F(DeviceBase, WithNobodyToAskAnEventIsNotAbsorbed)
{
    DeviceHooks hooks;
    // Leaves both services out, so the device's pointers to them stay null and event routing has
    // to skip each one.
    hooks.createGUIAndScene = false;
    TestDevice* device = DUZ_NEW TestDevice(nullParams(), hooks);
    EXPECT_EQ(nullptr, device->getGUIEnvironment());
    EXPECT_EQ(nullptr, device->getSceneManager());

    SEvent e;
    e.EventType = EET_GUI_EVENT;
    EXPECT_FALSE(device->postEventFromUser(e));

    // Without a receiver and a GUI the scene manager is asked directly.
    std::vector<std::string> journal;
    JournalScene* input = DUZ_NEW JournalScene(journal, "input", nullptr);
    // With the receiver and the GUI both null, a true answer can come only from this manager.
    input->Absorb = true;
    device->setInputReceivingSceneManager(input);
    EXPECT_TRUE(device->postEventFromUser(e));
    EXPECT_EQ(std::vector<std::string>{"input"}, journal);

    input->drop();
    device->drop();
}

TEST_F(DeviceBase, GUIAndSceneAreMadeOverTheDevicesPartsAndHearTheReceiver)
{
    std::vector<std::string> journal;
    JournalFactory factory(journal);
    JournalReceiver receiver(journal, false);
    TestDevice* device = DUZ_NEW TestDevice(nullParams(&receiver));

    // Asserted before indexing: had the factory not been called, the vector would be empty and the
    // reads below out of range.
    ASSERT_EQ(3u, factory.GUIArgs.size());
    EXPECT_EQ(device->getFileSystem(), factory.GUIArgs[0]);
    EXPECT_EQ(device->getVideoDriver(), factory.GUIArgs[1]);
    EXPECT_EQ(device->getOSOperator(), factory.GUIArgs[2]);
    ASSERT_EQ(4u, factory.SceneArgs.size());
    EXPECT_EQ(device->getVideoDriver(), factory.SceneArgs[0]);
    EXPECT_EQ(device->getFileSystem(), factory.SceneArgs[1]);
    EXPECT_EQ(device->getCursorControl(), factory.SceneArgs[2]);
    EXPECT_EQ(device->getGUIEnvironment(), factory.SceneArgs[3]);

    // The factory call does not carry the receiver, so the device must hand it over separately
    // once the GUI exists.
    EXPECT_EQ(&receiver, factory.GUI->Receiver);
    EXPECT_EQ(&receiver, device->getEventReceiver());
    // Null is passed on like any other receiver, so the GUI does not keep a pointer to one the
    // caller is about to destroy.
    device->setEventReceiver(nullptr);
    EXPECT_EQ(nullptr, factory.GUI->Receiver);

    device->drop();
}

namespace
{
// Built without a file system, so it holds no reference that would delay the file system's death
// entry. Unlike the GUI and scene classes, this one and the three below need a non-null deaths
// list.
class JournalDriver : public video::CNullDriver
{
public:
    JournalDriver(std::vector<std::string>* deaths, const core::dimension2d<s32>& size)
        : CNullDriver(nullptr, size), Deaths(deaths)
    {
    }
    ~JournalDriver() override { Deaths->push_back("driver"); }
    std::vector<std::string>* Deaths;
};

class JournalCursor : public TestCursorControl
{
public:
    explicit JournalCursor(std::vector<std::string>* deaths) : Deaths(deaths) {}
    ~JournalCursor() override { Deaths->push_back("cursor"); }
    std::vector<std::string>* Deaths;
};

class JournalOperator : public COSOperator
{
public:
    explicit JournalOperator(std::vector<std::string>* deaths) : COSOperator("test"), Deaths(deaths) {}
    ~JournalOperator() override { Deaths->push_back("operator"); }
    std::vector<std::string>* Deaths;
};

// Besides its own death it records whether the resource-file manager still exists at that moment,
// which fixes the order of the last two steps of teardown.
class JournalLogger : public CLogger
{
public:
    explicit JournalLogger(std::vector<std::string>* deaths) : CLogger(nullptr), Deaths(deaths) {}
    ~JournalLogger() override
    {
        Deaths->push_back("logger");
        // The resource-file manager is dropped after the logger.
        Deaths->push_back(collada::CResFileManager::s_Inst ? "resfiles alive" : "resfiles gone");
    }
    std::vector<std::string>* Deaths;
};
} // namespace

TEST_F(DeviceBase, TeardownDropsInItsFixedOrder)
{
    std::vector<std::string> journal;
    std::vector<std::string> deaths;
    JournalFactory factory(journal, &deaths);

    // Installed before the device is made, so that the device adopts it and later drops it as one
    // of its parts.
    JournalLogger* logger = DUZ_NEW JournalLogger(&deaths);
    os::Printer::Logger = logger;

    DeviceHooks hooks;
    // A driver without the file system, so that each part dies when the
    // device drops it.
    hooks.makeDriver = [&](io::IFileSystem*, const core::dimension2d<s32>& size) -> video::IVideoDriver* {
        return DUZ_NEW JournalDriver(&deaths, size);
    };
    hooks.makeCursor = [&]() -> gui::ICursorControl* { return DUZ_NEW JournalCursor(&deaths); };
    hooks.makeOperator = [&]() -> IOSOperator* { return DUZ_NEW JournalOperator(&deaths); };
    TestDevice* device = DUZ_NEW TestDevice(nullParams(), hooks);
    // From here the device holds the only reference, so the logger dies at the device's drop and
    // not at the end of the test.
    logger->drop();

    JournalScene* input = DUZ_NEW JournalScene(journal, "input", &deaths);
    device->setInputReceivingSceneManager(input);
    // Likewise handed over entirely: the device's reference is the last one.
    input->drop();

    device->drop();
    // The list is the order of the drops only because no part holds another. If the GUI kept a
    // reference to the file system, for example, "filesystem" would appear after "gui" even with
    // the same teardown.
    EXPECT_EQ((std::vector<std::string>{"filesystem", "gui", "driver", "scene", "input", "cursor", "operator",
                                        "logger", "resfiles alive"}),
              deaths);
    EXPECT_EQ(nullptr, collada::CResFileManager::s_Inst);
}

TEST_F(DeviceBase, EveryLiveDeviceKeepsTheScratchArena)
{
    // With no device alive there is no arena, and the allocation answers null.
    EXPECT_EQ(nullptr, allocProcessBuffer(16));

    TestDevice* a = DUZ_NEW TestDevice(nullParams());
    TestDevice* b = DUZ_NEW TestDevice(nullParams());
    void* block = allocProcessBuffer(16);
    EXPECT_NE(nullptr, block);
    releaseProcessBuffer(block);

    // The first device goes first on purpose: the arena must survive until the last device is
    // gone, whichever one was made first.
    a->drop();
    block = allocProcessBuffer(16);
    EXPECT_NE(nullptr, block);
    releaseProcessBuffer(block);

    b->drop();
    // The last device took the arena with it, so allocation is back to where the test started.
    EXPECT_EQ(nullptr, allocProcessBuffer(16));
}

TEST_F(DeviceBase, FactoryRegistrationTheLastConstructedWins)
{
    // With nothing registered, getInstance() supplies a default factory, and asking twice gives
    // the same object.
    CDuzFactory* def = CDuzFactory::getInstance();
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(def, CDuzFactory::getInstance());

    {
        std::vector<std::string> journal;
        JournalFactory first(journal);
        JournalFactory second(journal);
        // Each constructor overwrites the registration, so the later of two live factories is the
        // one in use.
        EXPECT_EQ(&second, CDuzFactory::getInstance());
        EXPECT_EQ(&second, CDuzFactory::s_instance);
    }
    // A destroyed factory stays registered; the fixture's reset forgets it,
    // and the default instance comes back, the same as before.
    CDuzFactory::reset();
    // The default factory is not rebuilt: its address is the same before and after others were
    // registered.
    EXPECT_EQ(def, CDuzFactory::getInstance());
}

TEST_F(DeviceBase, TheRegisteredFactoryBuildsTheDevicesFileSystem)
{
    std::vector<std::string> journal;
    std::vector<std::string> deaths;
    JournalFactory factory(journal, &deaths);
    TestDevice* device = DUZ_NEW TestDevice(nullParams());
    // The factory keeps no pointer to the file system it makes, so the test recognises it by its
    // type.
    EXPECT_NE(nullptr, dynamic_cast<JournalFileSystem*>(device->getFileSystem()));
    device->drop();
    EXPECT_NE(deaths.end(), std::find(deaths.begin(), deaths.end(), "filesystem"));
}

TEST_F(DeviceBase, CreateDeviceFillsTheParametersAndWarnsOfNothing)
{
    testsupport::CapturingLogger log;
    // Goes through the public creation function instead of TestDevice, so the parameters are
    // filled in by the library and not by the test.
    VedidozeDevice* device = createDevice(video::EDT_NULL, core::dimension2d<s32>(320, 480), 16, false, false,
                                          false, nullptr);
    ASSERT_NE(nullptr, device);
    // The caller receives the only reference, and one drop() destroys the device.
    EXPECT_EQ(1, device->getReferenceCount());
    ASSERT_NE(nullptr, device->getVideoDriver());
    EXPECT_EQ(video::EDT_NULL, device->getVideoDriver()->getDriverType());
    EXPECT_EQ(320, device->getVideoDriver()->getScreenSize().Width);
    EXPECT_EQ(480, device->getVideoDriver()->getScreenSize().Height);
    EXPECT_FALSE(device->isFullscreen());
    EXPECT_STREQ("1.4.2", device->getVersion());
    EXPECT_TRUE(log.contains("Vedidoze Engine version 1.4.2"));
    // createDevice supplies a matching version itself, so its callers never meet the mismatch
    // warning.
    EXPECT_FALSE(log.contains("does not match"));
    EXPECT_NE(nullptr, device->getSceneManager());
    EXPECT_NE(nullptr, device->getGUIEnvironment());
    device->drop();
}

// The null driver makes no textures, yet its GUI has the built-in font:
// widgets measure their rows with it, so a click picks the row under it.
TEST_F(DeviceBase, TheNullDevicesGUIMeasuresWithTheBuiltInFont)
{
    testsupport::CapturingLogger log;
    VedidozeDevice* device = createDevice(video::EDT_NULL, core::dimension2d<s32>(480, 320), 16, false, false,
                                          false, nullptr);
    ASSERT_NE(nullptr, device);
    gui::IGUIEnvironment* env = device->getGUIEnvironment();
    ASSERT_NE(nullptr, env);
    EXPECT_FALSE(log.contains("Could not load built-in Font"));
    gui::IGUIFont* font = env->getBuiltInFont();
    ASSERT_NE(nullptr, font);
    // The skin's default font must be the same object, since that is the font widgets take their
    // row height from.
    EXPECT_EQ(font, env->getSkin()->getFont(gui::EGDF_DEFAULT));
    EXPECT_EQ(10, font->getDimension(L"Row").Height);

    // The list's top edge is at y = 10 and its rows begin one pixel lower, at 11. With rows 14
    // high, the third begins at 11 + 2 * 14 = 39.
    gui::IGUIListBox* list = env->addListBox(core::rect<s32>(10, 10, 210, 110));
    for (const wchar_t* item : {L"one", L"two", L"three"})
        list->addItem(item);
    // Rows of 10 + 4: the third spans 39 to 52.
    EXPECT_TRUE(testsupport::postGUIEvents(device, testsupport::guiClick(50, 45)));
    // The selection counts from zero. The click at y = 45 lies 34 below the first row's top, and
    // 34 / 14 gives 2, the third item.
    EXPECT_EQ(2, list->getSelected());
    device->drop();
}
