// What the world reads of the script manager before the scripts exist: the
// tutorials switch, on at first, and no cut-scene running.
#include "Core/Logs.h"
#include "Gameplay/ScriptManager.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"

#include <gtest/gtest.h>

namespace
{

TEST(ScriptManagerSettings, TutorialsOnAndNoCutSceneAtFirst)
{
    ScriptManager::tearDown();
    ScriptManager* scripts = ScriptManager::getInstance();
    EXPECT_EQ(scripts, ScriptManager::getInstance()) << "one manager";
    EXPECT_TRUE(scripts->areTutorialsEnabled());
    EXPECT_FALSE(scripts->isInCinematic());
    scripts->setTutorialsEnabled(false);
    EXPECT_FALSE(ScriptManager::getInstance()->areTutorialsEnabled());
    ScriptManager::tearDown();
    EXPECT_TRUE(ScriptManager::getInstance()->areTutorialsEnabled()) << "a new manager starts afresh";
    ScriptManager::tearDown();
}

} // namespace

namespace
{

// The names the scripts use for objects: the player, the last SetMe and the
// world's own names, a missing one answered with null and a warning.
TEST(ScriptManagerWorld, FindsObjectsByScriptName)
{
    static const unsigned char noMetatypes[4] = {0, 0, 0, 0};
    GameObjectManager::s_gom = new GameObjectManager(noMetatypes, sizeof noMetatypes);
    auto* crate = new LevelObject();
    crate->SetName("crate_a");
    GameObjectManager::s_gom->Add(crate, 0);
    LevelObject me;
    ScriptManager::s_me = &me;
    ScriptManager* scripts = ScriptManager::getInstance();

    EXPECT_EQ(nullptr, scripts->findObject("Player", false)) << "no player loaded";
    EXPECT_EQ(&me, scripts->findObject("Me", false));
    EXPECT_EQ(crate, scripts->findObject("crate_a", false));
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, scripts->findObject("crate_b", false));
    EXPECT_EQ(nullptr, scripts->findObject(nullptr, false));
    EXPECT_EQ("!!! WARNING: Object does not exist: crate_b !!!\n", testing::internal::GetCapturedStdout());
    // Quiet, as a player runs the game, the question stays in the log.
    Logs::setVerbose(false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, scripts->findObject("crate_b", false));
    const std::string quiet = testing::internal::GetCapturedStdout();
    Logs::setVerbose(true);
    EXPECT_EQ("", quiet);

    ScriptManager::s_me = nullptr;
    GameObjectManager::Clear();
    ScriptManager::tearDown();
}

// The minimap bit keeps an object from being registered twice; hiding clears
// it, with or without a HUD to show the map.
TEST(ScriptManagerWorld, MinimapMarkIsSetOnceAndCleared)
{
    LevelObject target;
    ScriptManager* scripts = ScriptManager::getInstance();
    scripts->displayOnMinimap(&target, true, true);
    EXPECT_TRUE(target.getFlags() & LevelObject::FLAG_ON_MINIMAP);
    scripts->displayOnMinimap(&target, true, false);
    EXPECT_TRUE(target.getFlags() & LevelObject::FLAG_ON_MINIMAP);
    scripts->displayOnMinimap(&target, false, false);
    EXPECT_FALSE(target.getFlags() & LevelObject::FLAG_ON_MINIMAP);
    scripts->displayOnMinimap(nullptr, true, false);
    ScriptManager::tearDown();
}

} // namespace
