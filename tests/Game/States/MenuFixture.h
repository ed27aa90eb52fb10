// The menu manager set up over the project's own menu movie (tools/menumovie),
// written into a scratch folder with its tables, packs, glyph lists, fonts
// and the menu sounds, for the tests of the manager and of its screens:
// touches are posted to the touch screen as the device posts them and the
// sounds are read back from the sound manager on SDL's dummy driver.
#pragma once

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/CSound.h"
#include "Core/FileManager.h"
#include "Core/FileSystemWin32.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/Mission.h"
#include "Gameplay/ScriptManager.h"
#include "States/GSLoading.h"
#include "States/MenuManager.h"
#include "States/MenuState.h"
#include "States/MenuWidget.h"
#include "States/StateMachine.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "menumovie/MenuMovie.h"
#include "support/DataTableWriter.h"
#include "support/FakeVideoDriver.h"
#include "support/ImageFileBuilders.h"
#include "support/MissionTableBuilder.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"
#include "support/WavWriter.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

duz::video::ITexture* SwfTextureLoader(const char* name, int, int);

namespace menutest
{


using namespace testsupport;
using Strings = std::vector<std::string>;

// A text of the built English pack.
inline std::string english(int id)
{
    return menumovie::textOf(id, 0);
}

const int kMenuSoundLastId = 200;
// The sounds the menus play.
const int kMenuSounds[] = {183, 185, 186, 187, 188, 190, 191, 192, 193, 195};

// A screen of the test's own: its widget slots, and every event and
// command it receives noted.
class TestScreen : public MenuState
{
public:
    TestScreen(const char* name, std::initializer_list<int> slots = {}) : MenuState(name)
    {
        for (int slot : slots)
            AddWidget(slot);
    }
    void OnEvent(ZevezeRO::Event& e) override { events.push_back(std::to_string(e.type) + " " + e.name); }
    void OnFSCommand(const char* command, const char* arguments) override
    {
        commands.push_back(std::string(command) + " " + arguments);
    }
    void UpdateLocalization() override
    {
        ++localizations;
        MenuState::UpdateLocalization();
    }

    Strings events;
    Strings commands;
    int localizations = 0;
};

class MenuFixture : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(menumovie::writeMenuFiles(Folder, menumovie::defaultFontFile(), &error)) << error;
        Manager = MenuManager::getInstance();
        ResPath = Folder + "/";
        _DUZ_REAL_RES_PATH_ = &ResPath[0];
        _DUZ_REAL_RES_SIZE_ = static_cast<int>(ResPath.size());
        writeSounds();

        Application::ResetInstance();
        Application* app = Application::GetInstance();
        duz::SVedidozeCreationParameters params = nullParams();
        params.WindowSize = duz::core::dimension2d<duz::s32>(480, 320);
        DeviceHooks hooks;
        hooks.makeDriver = [this](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&) {
            Driver = new FakeVideoDriver();
            Driver->makeTexturesFromImages(true);
            Driver->makeLockableTextures(true);
            for (const char* name : {"splash_final.tga", "other.tga", "big_splash_final_2.tga"})
                Driver->addLoadableName(name);
            return static_cast<duz::video::IVideoDriver*>(Driver);
        };
        app->setDevice(new TestDevice(params, hooks));
        app->setFileSystem(new FileSystemWin32());
        app->setTouchScreen(new TouchScreenWin32());
        strings = new StringManager();
        app->setStringManager(strings);
        ASSERT_EQ(0, strings->loadPack(0));
        ASSERT_TRUE(strings->switchPack(0));
        Manager->reset();
        Manager->setup();
        ASSERT_NE(nullptr, Manager->getMenuFX());
        ASSERT_NE(nullptr, Manager->getMenuFX()->GetRoot());
    }

    void TearDown() override
    {
        Manager->reset();
        SoundManager::clear();
        FileManager::Destroy();
        Application::ResetInstance();
        StateMachine::resetInstance();
        // A loading state left by a test marks the game loaded.
        GSLoading::setGameLoaded(false);
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CSound::ResetStatics();
        ScratchFolderTest::TearDown();
    }

    // The resource index names a sound for every id up to 200; the menu's
    // four are ten-second effects, so that each is still playing when read.
    void writeSounds()
    {
        std::vector<std::pair<std::string, std::string>> entries = {{"data/a.bin", "a_bin"}};
        for (int id = 1; id <= kMenuSoundLastId; ++id)
            entries.push_back({"s" + std::to_string(id) + ".wav", "s" + std::to_string(id) + "_wav"});
        put("Res.array", DataTableWriter::resourceIndex(entries));
        putSounds(kMenuSounds);
    }

    // Ten-second effects written as the sounds of `ids`.
    template <class Ids>
    void putSounds(const Ids& ids)
    {
        const std::string wav = WavWriter::pcm16(1, 22050, WavWriter::testSignal(22050 * 10, 1, 5));
        for (int id : ids)
            put("s" + std::to_string(id) + ".wav", wav);
    }
    void putSounds(std::initializer_list<int> ids) { putSounds<std::initializer_list<int>>(ids); }

    // The clips of the movie's widgets at its root hidden, so that those of
    // widgets no screen under test shows do not cover its buttons;
    // `keepBuilt` leaves the clips of the widgets the manager made alone.
    void hideWidgetClips(bool keepBuilt = false)
    {
        swf::character* root = Manager->getMenuFX()->GetFlashRoot();
        ZevezeRO::CharacterIterator& clips = Manager->getMenuFX()->FindCharacters(root, "widget", 0);
        for (int i = 0; i < clips.size(); ++i)
        {
            bool built = false;
            for (int slot = 0; keepBuilt && slot < MenuManager::WIDGET_SLOTS; ++slot)
                built = built || (Manager->getWidget(slot) && Manager->getWidget(slot)->GetClip() == clips[i]);
            if (clips[i]->get_parent() == root && !built)
                clips[i]->set_visible(false);
        }
    }

    void startSound()
    {
        FileManager::Init();
        testing::internal::CaptureStderr();
        SoundManager::getInstance()->init();
        testing::internal::GetCapturedStderr();
    }

    // The menu sounds now playing, stopped once read.
    std::vector<int> takeSounds()
    {
        std::vector<int> playing;
        SoundManager* sounds = SoundManager::s_soundManager;
        if (!sounds)
            return playing;
        for (int id : kMenuSounds)
        {
            if (sounds->isSoundPlaying(id))
                playing.push_back(id);
        }
        sounds->stopAllSounds();
        sounds->update(0);
        return playing;
    }

    TestScreen* screen(const char* name, std::initializer_list<int> slots = {})
    {
        auto* s = new TestScreen(name, slots);
        Manager->getMenuFX()->RegisterState(s, "dummy");
        return s;
    }

    // Mouse events as the device posts a touch's (the wheel carries its id).
    void post(duz::EMOUSE_INPUT_EVENT kind, int x, int y, int id)
    {
        duz::SEvent e;
        e.EventType = duz::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.X = x;
        e.MouseInput.Y = y;
        e.MouseInput.Wheel = static_cast<float>(id);
        e.MouseInput.Event = kind;
        Application::GetInstance()->getTouchScreen()->OnEvent(e);
    }
    void down(int x, int y, int id = 0) { post(duz::EMIE_LMOUSE_PRESSED_DOWN, x, y, id); }
    void move(int x, int y, int id = 0) { post(duz::EMIE_MOUSE_MOVED, x, y, id); }
    void up(int x, int y, int id = 0) { post(duz::EMIE_LMOUSE_LEFT_UP, x, y, id); }

    void frame(int ms = 34)
    {
        StateMachine* machine = StateMachine::getInstance();
        machine->update(ms);
        Manager->update(machine);
    }

    void frames(int n, int ms = 34)
    {
        for (int i = 0; i < n; ++i)
            frame(ms);
    }

    // A mission of the story running (state 4), with `objective` unless -1.
    void runMission(int objective = -1)
    {
        MissionTableBuilder b;
        MissionTableBuilder::MissionRecord r;
        r.objectiveTextId = 4146;
        b.mission(r);
        put("Missions.gmap", b.missions());
        ScriptManager::getInstance()->loadMissions("./Missions.gmap");
        Mission* m = ScriptManager::getInstance()->getMission();
        ASSERT_TRUE(m->start(0, -1));
        m->update(500);
        m->update(3000);
        m->update(1000);
        ASSERT_EQ(Mission::STATE_RUNNING, m->getState());
        if (objective != -1)
            m->objective(objective, true);
    }

    void tap(int x, int y)
    {
        down(x, y);
        frame();
        up(x, y);
        frame();
    }

    // A tap in the middle of a button of the built movie, by its path.
    void tapClip(const std::string& path)
    {
        const std::pair<int, int> at = menumovie::centreOf(path);
        ASSERT_GE(at.first, 0) << path;
        tap(at.first, at.second);
    }

    swf::character* find(const char* path) { return Manager->getMenuFX()->Find(path); }
    MenuWidget* widget(int slot) { return Manager->getWidget(slot); }
    const char* text(const char* path) { return Manager->getMenuFX()->GetText(path); }
    bool visible(const char* path) { return find(path)->get_visible(); }
    bool enabled(const char* path) { return static_cast<swf::sprite_instance*>(find(path))->m_enabled; }
    // The name of the screen in focus; empty without one.
    std::string top()
    {
        MenuFX::State* s = Manager->getMenuFX()->GetCurrentState();
        return s ? s->GetName() : "";
    }
    // The frame a label names, to compare with a clip's current frame.
    int labelFrame(const char* path, const char* label)
    {
        swf::character* ch = find(path);
        const int now = ch->get_current_frame();
        Manager->getMenuFX()->GotoFrame(ch, label, false);
        const int at = ch->get_current_frame();
        Manager->getMenuFX()->GotoFrame(ch, now, false);
        return at;
    }
    bool atLabel(const char* path, const char* label)
    {
        return find(path)->get_current_frame() == labelFrame(path, label);
    }

    std::string ResPath;
    FakeVideoDriver* Driver = nullptr;
    MenuManager* Manager = nullptr;
    StringManager* strings = nullptr;
};

} // namespace menutest
