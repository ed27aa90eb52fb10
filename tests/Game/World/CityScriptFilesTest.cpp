// The scripts tools/citygen writes beside the city: the game's loader reads
// them; the opening starts by itself and plays its cut-scene over the scene
// camera the city places; the failure screen's cut-scenes are where it
// starts them; every line the speakers say is in the text packs.
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/SceneCamera.h"
#include "States/GSFailure.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/SpawnPoint.h"
#include "World/World.h"
#include "citygen/CityScripts.h"
#include "support/CityParts.h"
#include "support/ScriptBuilder.h"
#include "scriptasm/ScriptAsm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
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
    // The story's nineteen, then the patrols'.
    ASSERT_EQ(19, citygen::cityPatrolsScript());
    ASSERT_EQ(20, manager->getScriptCount());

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

    // Only the opening, the demo mission and the patrols start by
    // themselves; the placeholders (no chapter's, no role's) hold nothing.
    std::vector<bool> told(static_cast<std::size_t>(manager->getScriptCount()), false);
    for (const citygen::StoryChapter& chapter : citygen::storyChapters())
        for (int s : chapter.scripts)
            told.at(static_cast<std::size_t>(s)) = true;
    for (int s = 1; s < manager->getScriptCount(); ++s)
    {
        EXPECT_EQ(s == citygen::DEMO_SCRIPT || s == citygen::cityPatrolsScript() ? Script::Running : Script::Stopped,
                  manager->findScript(s)->getState())
            << "script " << s;
        if (s < citygen::ARREST_SCRIPT && !told[static_cast<std::size_t>(s)])
        {
            EXPECT_EQ(0, manager->findScript(s)->getCommandCount()) << "script " << s;
        }
    }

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
    testsupport::addCityParts();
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

namespace
{

// The story's scripts with the city loaded: every object they name is
// looked up as the commands look it up.
class StoryScripts : public CityScriptFiles
{
protected:
    void SetUp() override
    {
        CityScriptFiles::SetUp();
        if (IsSkipped())
            return;
        LevelObject::setup();
        GameObjectManager::Setup();
        testsupport::addCityParts();
        ASSERT_TRUE(ScriptManager::getInstance()->loadScript("./allscripts.gmap", false));
    }
    void TearDown() override
    {
        GameObjectManager::Clear();
        SpawnPoint::ClearAllSpawnInstances();
        World::ResetInstance();
        LevelObject::setup();
        CityScriptFiles::TearDown();
    }

    // The opcodes of every command of every script of the story (the
    // patrols' script after them is the city's, not the story's).
    static std::set<int> opcodesUsed()
    {
        std::set<int> used;
        ScriptManager* manager = ScriptManager::getInstance();
        for (int s = 0; s < manager->getScriptCount() && s < citygen::cityPatrolsScript(); ++s)
        {
            const Script* script = manager->findScript(s);
            for (int k = 0; script && k < script->getCommandCount(); ++k)
                used.insert(script->peekCommand(k)->opcode);
        }
        return used;
    }
};

} // namespace

TEST_F(StoryScripts, theStoryAssemblesAndNamesOnlyObjectsTheCityHolds)
{
    scriptasm::Assembly assembly;
    std::vector<scriptasm::LineError> errors;
    EXPECT_TRUE(scriptasm::assemble(citygen::cityScriptText(), assembly, errors))
        << (errors.empty() ? std::string() : std::to_string(errors[0].line) + ": " + errors[0].message);

    // Every name argument is an object of the city ("Player" is the
    // player's own name); animation names are not objects.
    ScriptManager* manager = ScriptManager::getInstance();
    int named = 0;
    for (int s = 0; s < manager->getScriptCount(); ++s)
    {
        const Script* script = manager->findScript(s);
        for (int k = 0; k < script->getCommandCount(); ++k)
        {
            const Structs::ScriptCommand* c = script->peekCommand(k);
            if (c->opcode == scriptop::PlayAnimation || c->opcode == scriptop::PlayAnimationThen)
                continue;
            const char* layout = testsupport::ScriptBuilder::layout(c->opcode);
            for (int a = 0; layout && layout[a]; ++a)
            {
                if (layout[a] != 'N' || std::string(c->name(a)) == "Player")
                    continue;
                ++named;
                EXPECT_NE(nullptr, manager->findObject(c->name(a), false))
                    << "script " << s << ", command " << k << " (" << testsupport::ScriptBuilder::name(c->opcode)
                    << "): no object " << c->name(a);
            }
        }
    }
    EXPECT_GT(named, 10);
}

TEST_F(StoryScripts, eachChapterOpensItsMissionsInTurnAndReachesEndChapter)
{
    // A chapter's scripts: each one mission (the Missions page finds it by
    // the script's mission), the first opened by the previous chapter's
    // last script (the first chapter's starts by itself), each opening the
    // next once its mission ended; the last ends the chapter after its
    // mission, and nothing before blocks for good (no stop of itself).
    ScriptManager* manager = ScriptManager::getInstance();
    const std::vector<citygen::StoryChapter>& chapters = citygen::storyChapters();
    ASSERT_FALSE(chapters.empty());
    std::set<int> missions;
    int opener = -1;
    for (const citygen::StoryChapter& chapter : chapters)
    {
        ASSERT_GE(chapter.scripts.size(), 2u) << "chapter " << chapter.number;
        for (std::size_t i = 0; i < chapter.scripts.size(); ++i)
        {
            const int index = chapter.scripts[i];
            const Script* script = manager->findScript(index);
            ASSERT_NE(nullptr, script) << "script " << index;
            int starts = 0, endMission = -1, endChapter = -1, opens = -1;
            for (int k = 0; k < script->getCommandCount(); ++k)
            {
                const Structs::ScriptCommand* c = script->peekCommand(k);
                if (c->opcode == scriptop::StartMission)
                    ++starts;
                if (c->opcode == scriptop::EndMission)
                    endMission = k;
                if (c->opcode == scriptop::EndChapter)
                    endChapter = k;
                if (c->opcode == scriptop::ResumeScript)
                    opens = c->value(0);
                EXPECT_FALSE(c->opcode == scriptop::StopScript && c->value(0) == index) << "script " << index;
            }
            EXPECT_EQ(1, starts) << "script " << index;
            EXPECT_TRUE(missions.insert(script->getMissionId()).second) << "script " << index << " repeats a mission";
            if (opener == -1)
            {
                EXPECT_EQ(Script::Running, script->getState()) << "the story's first script starts by itself";
            }
            else
            {
                EXPECT_EQ(index, opener) << "chapter " << chapter.number;
            }
            const bool last = i + 1 == chapter.scripts.size();
            if (last)
            {
                EXPECT_GT(endChapter, endMission) << "chapter " << chapter.number << " ends after its last mission";
            }
            else
            {
                EXPECT_EQ(-1, endChapter) << "script " << index;
            }
            EXPECT_GT(endMission, -1) << "script " << index;
            opener = opens;
        }
    }
}

TEST_F(StoryScripts, theDocumentedOpcodeListingIsTheStorysOwn)
{
    // docs/story.md lists the opcodes the story uses (the line "Used by the
    // story:" and the names in backquotes after it, to a blank line) and
    // each other named opcode in a table row of its own ("| `Name` | why |").
    const std::filesystem::path doc =
        std::filesystem::path(ROOKMERE_TEST_CITY_TEXT).parent_path().parent_path().parent_path() / "docs/story.md";
    std::ifstream in(doc);
    ASSERT_TRUE(in) << doc;
    std::set<std::string> listedUsed, listedUnused;
    std::string line;
    bool inUsed = false;
    const auto names = [](const std::string& text, std::set<std::string>& into, bool firstOnly) {
        std::size_t at = 0;
        while ((at = text.find('`', at)) != std::string::npos)
        {
            const std::size_t end = text.find('`', at + 1);
            if (end == std::string::npos)
                break;
            into.insert(text.substr(at + 1, end - at - 1));
            at = end + 1;
            if (firstOnly)
                break;
        }
    };
    while (std::getline(in, line))
    {
        if (line.rfind("Used by the story:", 0) == 0)
            inUsed = true;
        else if (line.empty())
            inUsed = false;
        if (inUsed)
            names(line, listedUsed, false);
        else if (line.rfind("| `", 0) == 0)
            names(line, listedUnused, true);
    }
    std::set<std::string> used, unused;
    const std::set<int> codes = opcodesUsed();
    for (int op = 0; op < scriptop::Count; ++op)
    {
        if (!testsupport::ScriptBuilder::layout(op))
            continue;
        (codes.count(op) ? used : unused).insert(testsupport::ScriptBuilder::name(op));
    }
    EXPECT_EQ(used, listedUsed);
    EXPECT_EQ(unused, listedUnused);
}
