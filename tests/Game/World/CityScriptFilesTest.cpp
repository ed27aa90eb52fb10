// The scripts tools/citygen writes beside the city: the game's loader reads
// them; the opening starts by itself and plays its cut-scene over the scene
// camera the city places; the failure screen's cut-scenes are where it
// starts them; every line the speakers say is in the text packs.
#include "Core/WorldDescriptor.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/SceneCamera.h"
#include "States/GSFailure.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/SpawnPoint.h"
#include "World/World.h"
#include "World/ZA3DAdavi.h"
#include "citygen/CityScripts.h"
#include "support/ScriptBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

class CityScriptFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("ROOKMERE_TEST_CITY"))
            GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(std::getenv("ROOKMERE_TEST_CITY"));
    }
    void TearDown() override
    {
        ScriptManager::tearDown();
        if (!m_cwd.empty())
            std::filesystem::current_path(m_cwd);
    }

    // A script's commands as "Name a b c" lines.
    static std::vector<std::string> commandsOf(const Script* script)
    {
        std::vector<std::string> lines;
        for (int k = 0; script && k < script->getCommandCount(); ++k)
        {
            const Structs::ScriptCommand* c = script->peekCommand(k);
            const char* layout = testsupport::ScriptBuilder::layout(c->opcode);
            std::string line = testsupport::ScriptBuilder::name(c->opcode);
            for (int a = 0; layout && layout[a]; ++a)
                line += " " + (layout[a] == 'I' ? std::to_string(c->value(a)) : std::string(c->name(a)));
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path m_cwd;
};

} // namespace

TEST_F(CityScriptFiles, TheOpeningStartsByItselfAndTheCutScenesAreWhereTheFailureScreenLooks)
{
    ScriptManager* manager = ScriptManager::getInstance();
    ASSERT_TRUE(manager->loadScript("./allscripts.gmap", false));
    ASSERT_EQ(11, manager->getScriptCount());

    using Lines = std::vector<std::string>;
    const std::string camera = citygen::cityOpeningCamera().head.name;
    // The player put on the first street, bars in, the street through the
    // scene camera, the contact's line waiting for a tap, back to the
    // player, bars out, the city fading in.
    EXPECT_EQ((Lines{"AutoStart", "MoveToObject marker_player_start Player", "BeginCinematic", "StartSceneCamera " + camera + " 0",
                     "SayLine 0 0 " + std::to_string(+citygen::OPENING_LINE_TEXT), "EndSceneCamera 0", "EndCinematic",
                     "FadeIn 1000"}),
              commandsOf(manager->findScript(citygen::OPENING_SCRIPT)));
    EXPECT_EQ(Script::Running, manager->findScript(0)->getState());

    // Only the opening and the demo mission start by themselves; the
    // placeholders hold nothing.
    for (int s = 1; s < manager->getScriptCount(); ++s)
        EXPECT_EQ(s == citygen::DEMO_SCRIPT ? Script::Running : Script::Stopped, manager->findScript(s)->getState())
            << "script " << s;
    for (int s = citygen::DEMO_SCRIPT + 1; s < citygen::ARREST_SCRIPT; ++s)
        EXPECT_EQ(0, manager->findScript(s)->getCommandCount()) << "script " << s;

    // The failure screen's cut-scenes: each a timed line between the bars,
    // so that the respawn waiting for it goes on by itself.
    struct CutScene
    {
        int script;
        int text;
    };
    const CutScene cutScenes[] = {{GSFailure::SCRIPT_BUSTED, citygen::ARREST_LINE_TEXT},
                                  {GSFailure::SCRIPT_DIE, citygen::DEATH_LINE_TEXT},
                                  {GSFailure::SCRIPT_MISSION_FAILED, citygen::FAILED_LINE_TEXT}};
    for (const CutScene& c : cutScenes)
    {
        const Lines lines = commandsOf(manager->findScript(c.script));
        ASSERT_GE(lines.size(), 3u) << "script " << c.script;
        EXPECT_EQ("BeginCinematic", lines.front()) << "script " << c.script;
        EXPECT_EQ("EndCinematic", lines.back()) << "script " << c.script;
        bool said = false;
        for (const std::string& line : lines)
            said = said || (line.rfind("SayLine 2500 ", 0) == 0 &&
                            line.substr(line.rfind(' ') + 1) == std::to_string(c.text));
        EXPECT_TRUE(said) << "script " << c.script;
    }

    // Every line said is a text of the packs, in every language.
    for (const citygen::GameText& t : citygen::cityScriptTexts())
        for (int language = 0; language < 6; ++language)
            EXPECT_FALSE(citygen::cityText(t.id, language).empty()) << t.id;
}

TEST_F(CityScriptFiles, TheSceneCameraTheScriptsNameStandsInTheCity)
{
    LevelObject::setup();
    GameObjectManager::Setup();
    char** names = nullptr;
    const int parts = ZA3DAdavi::loadCityDesc("./cityparts.array", names);
    for (int i = 0; i < parts; ++i)
    {
        WorldDescriptor descriptor(names[i]);
        World::GetInstance()->AddFromDescriptor(&descriptor, false);
    }
    ZA3DAdavi::freeCityDesc(names, parts);
    // Found by name as the scripts' StartSceneCamera finds it.
    const testsupport::SceneCameraDesc desc = citygen::cityOpeningCamera();
    auto* camera =
        dynamic_cast<SceneCamera*>(ScriptManager::getInstance()->findObject(desc.head.name.c_str(), false));
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(+citygen::SCENE_CAMERA_METATYPE, camera->GetMetatype());
    EXPECT_EQ(duz::core::vector3df(-6200, -2900, 700), camera->getPosition());
    // It looks east, down the street, from above it.
    const duz::core::vector3df view = camera->getLookAt() - camera->getPosition();
    EXPECT_GT(view.X, 0);
    EXPECT_LT(view.Z, 0);
    GameObjectManager::Clear();
    SpawnPoint::ClearAllSpawnInstances();
    World::ResetInstance();
    LevelObject::setup();
}
