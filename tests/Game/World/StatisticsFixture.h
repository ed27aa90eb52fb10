// The achievements' statistics loaded for a test of the world's hooks: 49
// listed statistics and no rules while the object lives, the tables cleared
// when it goes.
//
//     statisticstest::LoadedStatistics stats;
//     player->subCash(300);
//     EXPECT_EQ(300, stats.value(10));
#pragma once

#include "Core/BufferStream.h"
#include "Gameplay/AchievementManager.h"
#include "support/MissionTableBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace statisticstest
{

class LoadedStatistics
{
public:
    LoadedStatistics()
    {
        testsupport::MissionTableBuilder table;
        table.standardStats();
        const std::string file = table.achievements();
        std::vector<unsigned char> bytes(file.begin(), file.end());
        BufferStream stream(0, static_cast<int>(bytes.size()), bytes.data());
        EXPECT_TRUE(AchievementManager::load(stream));
        AchievementManager::init();
    }
    ~LoadedStatistics() { AchievementManager::clear(); }
    LoadedStatistics(const LoadedStatistics&) = delete;
    LoadedStatistics& operator=(const LoadedStatistics&) = delete;

    //! Statistic n's value, -1 when there is none.
    int value(int n) const
    {
        const AchievementManager::Stat* s = AchievementManager::getStatFromID(n);
        return s ? s->getValue() : -1;
    }
    //! Every statistic's value, for "nothing else moved".
    std::vector<int> all() const
    {
        std::vector<int> out;
        for (int n = 0; n < AchievementManager::getStatCount(); ++n)
            out.push_back(value(n));
        return out;
    }
};

} // namespace statisticstest
