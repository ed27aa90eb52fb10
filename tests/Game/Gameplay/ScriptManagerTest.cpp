// What the world reads of the script manager before the scripts exist: the
// tutorials switch, on at first, and no cut-scene running.
#include "Gameplay/ScriptManager.h"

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
