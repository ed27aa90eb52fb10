// Radio stations read from their two files, and draws without repetition
// from per-station bags; files whose counts promise more than they hold.
#include "Core/RadioStationController.h"

#include "os/os.h"
#include "support/DataTableWriter.h"
#include "support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using testsupport::DataTableWriter;

namespace
{

// One station record of the test file; further is the number stored after the songs, which the
// controller keeps.
struct RadioStationDesc
{
    std::vector<int> jingles;
    std::vector<int> songs;
    int further;
    std::string extra; // bytes after the fields, inside the record
};

// The field order is the file format: jingle count and ids, song count and ids, further, then any
// surplus bytes, all inside one record with a stated length.
std::string radioStationFile(const std::vector<RadioStationDesc>& stations)
{
    DataTableWriter t;
    t.count(static_cast<int>(stations.size()));
    for (const RadioStationDesc& s : stations)
    {
        t.beginRecord();
        t.count(static_cast<int>(s.jingles.size()));
        for (int id : s.jingles)
            t.i32(id);
        t.count(static_cast<int>(s.songs.size()));
        for (int id : s.songs)
            t.i32(id);
        t.i32(s.further).raw(s.extra);
        t.endRecord();
    }
    return t.str();
}

class RadioStationTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        duz::os::Randomizer::reset();
    }

    // The result is a multiset because the order of draws is random while the tracks drawn and
    // their counts are not. The member pointer lets songs and jingles share the loop;
    // advertisements take no station and so do not fit its signature.
    std::multiset<int> draw(int times, int (RadioStationController::*select)(int), RadioStationController& radio,
                            int station)
    {
        std::multiset<int> got;
        for (int i = 0; i < times; ++i)
            got.insert((radio.*select)(station));
        return got;
    }
};

TEST_F(RadioStationTest, EveryEntryOnceBeforeAnyAgain)
{
    // The controller's constructor reads both files, so they have to be in place before radio is
    // declared.
    put("./RadioStation.gmap", radioStationFile({{{40, 41}, {5, 6, 7}, 0, ""}}));
    put("./RadioAds.array", DataTableWriter::intArray({90, 91, 92, 93}));
    RadioStationController radio;
    ASSERT_EQ(radio.getNumStations(), 1);

    // Three songs, two jingles and four advertisements are drawn in a round, just the size of each
    // bag, so a round ends with the bags empty and the next must fill them again. A repeat within
    // a round, such as 5, 5, 7, fails the comparison.
    for (int round = 0; round < 4; ++round)
    {
        EXPECT_EQ(draw(3, &RadioStationController::selectRandomSong, radio, 0), (std::multiset<int>{5, 6, 7}))
            << "round " << round;
        EXPECT_EQ(draw(2, &RadioStationController::selectRandomJingle, radio, 0), (std::multiset<int>{40, 41}));
        std::multiset<int> ads;
        for (int i = 0; i < 4; ++i)
            ads.insert(radio.selectRandomAd());
        EXPECT_EQ(ads, (std::multiset<int>{90, 91, 92, 93}));
    }
}

TEST_F(RadioStationTest, EachStationKeepsItsOwnBags)
{
    put("./RadioStation.gmap", radioStationFile({{{1}, {5, 6, 7}, 0, ""}, {{2}, {15, 16, 17}, 0, ""}}));
    put("./RadioAds.array", DataTableWriter::intArray({90}));
    RadioStationController radio;
    ASSERT_EQ(radio.getNumStations(), 2);

    // If first is 6, station 0's bag still holds 5 and 7; emptying station 1's bag in between must
    // not put the 6 back.
    const int first = radio.selectRandomSong(0);
    EXPECT_EQ(draw(3, &RadioStationController::selectRandomSong, radio, 1), (std::multiset<int>{15, 16, 17}));
    std::multiset<int> rest = draw(2, &RadioStationController::selectRandomSong, radio, 0);
    rest.insert(first);
    EXPECT_EQ(rest, (std::multiset<int>{5, 6, 7})) << "switching stations left station 0's bag where it was";
    EXPECT_EQ(radio.selectRandomJingle(1), 2);
}

TEST_F(RadioStationTest, RecordsAreReadToTheirStatedEnd)
{
    // The string is built with its length, 8, because it starts with zero bytes. These surplus
    // bytes sit inside the first record; station 1 comes out right only if reading resumes at the
    // record's stated end and not right after further.
    put("./RadioStation.gmap",
        radioStationFile({{{1, 2}, {5}, 77, std::string("\x00\x00\x00\x09junk", 8)}, {{3}, {6, 8}, 78, ""}}));
    put("./RadioAds.array", DataTableWriter::intArray({90}));
    RadioStationController radio;
    ASSERT_EQ(radio.getNumStations(), 2);
    EXPECT_EQ(radio.getStation(0)->further, 77);
    EXPECT_EQ(radio.getStation(1)->jingles, (std::vector<int>{3}));
    EXPECT_EQ(radio.getStation(1)->songs, (std::vector<int>{6, 8}));
    EXPECT_EQ(radio.getStation(1)->further, 78);
}

TEST_F(RadioStationTest, NothingToDrawAnswersNoTrack)
{
    put("./RadioStation.gmap", radioStationFile({{{}, {}, 0, ""}, {{4}, {9}, 0, ""}}));
    put("./RadioAds.array", DataTableWriter::intArray({}));
    RadioStationController radio;
    struct Case
    {
        const char* what;
        int result;
    };
    // There are two stations, so 2 is the first index past the end. The draws run while the array
    // is filled, in the order of the rows.
    const Case cases[] = {
        {"a station without songs", radio.selectRandomSong(0)},
        {"a station without jingles", radio.selectRandomJingle(0)},
        {"no advertisements", radio.selectRandomAd()},
        {"a station past the count", radio.selectRandomSong(2)},
        {"a negative station", radio.selectRandomJingle(-1)},
        {"a station far past the count", radio.selectRandomSong(1000000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, -1) << c.what;
    EXPECT_EQ(radio.selectRandomSong(1), 9);
    EXPECT_EQ(radio.selectRandomSong(1), 9) << "a bag of one refills at every draw";
}

TEST_F(RadioStationTest, CountsBeyondTheBytesAreRefused)
{
    struct Case
    {
        const char* what;
        std::string stations;
        std::string ads;
        int stationCount;
        int ad;
    };
    // Stations are kept up to the first bad record: lyingSongs fails in its first record and
    // leaves none, lyingLength fails in its second and leaves one. In shortRecord the stated 8
    // bytes are too few, since the four i32 values alone take 16.
    DataTableWriter lyingSongs;
    lyingSongs.count(2).beginRecord().count(1).i32(4).count(1000000).i32(5).i32(0).endRecord();
    DataTableWriter lyingLength;
    lyingLength.count(2);
    lyingLength.beginRecord().count(1).i32(4).count(1).i32(5).i32(0).endRecord();
    lyingLength.beginRecord().count(1).i32(4).count(1).i32(5).i32(0).endRecord(100000);
    DataTableWriter shortRecord;
    shortRecord.count(1).beginRecord().count(1).i32(4).count(2).i32(5).i32(6).i32(0).endRecord(8);
    DataTableWriter lyingAds;
    lyingAds.count(500).i32(90);
    DataTableWriter negative;
    negative.count(-3);
    // The two files are judged apart: a refused station file still leaves advertisement 90, while
    // a refused advertisement count drops the whole list and not just the part that is absent.
    const Case cases[] = {
        {"a song count past the file", lyingSongs.str(), DataTableWriter::intArray({90}), 0, 90},
        {"a record length past the file", lyingLength.str(), DataTableWriter::intArray({90}), 1, 90},
        {"fields longer than their record", shortRecord.str(), DataTableWriter::intArray({90}), 0, 90},
        {"a station count past the file", DataTableWriter::intArray({2000000000}), lyingAds.str(), 0, -1},
        {"negative counts", negative.str(), negative.str(), 0, -1},
        {"empty files", "", "", 0, -1},
    };
    for (const Case& c : cases)
    {
        put("./RadioStation.gmap", c.stations);
        put("./RadioAds.array", c.ads);
        RadioStationController radio;
        EXPECT_EQ(radio.getNumStations(), c.stationCount) << c.what;
        EXPECT_EQ(radio.selectRandomAd(), c.ad) << c.what;
        if (c.stationCount > 0)
        {
            EXPECT_EQ(radio.selectRandomSong(0), 5) << c.what;
        }
    }
}

// Construction must work without files and give the same answers as with empty ones.
TEST_F(RadioStationTest, MissingFilesGiveNoStations)
{
    RadioStationController radio;
    EXPECT_EQ(radio.getNumStations(), 0);
    EXPECT_EQ(radio.selectRandomSong(0), -1);
    EXPECT_EQ(radio.selectRandomAd(), -1);
}

} // namespace
