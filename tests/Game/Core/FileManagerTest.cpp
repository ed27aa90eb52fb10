/*
 * Tests the resource index that FileManager reads from Res.array and the loading of the files it
 * lists. Tests write an index of path and name pairs, build a manager from it and address entries
 * by id, the position in the table counted from 0. Most use the shared instance through the
 * fixture, which destroys it after each test, while the damaged indexes are read by local
 * managers. The name helpers tested last need no manager and rewrite the caller's text in place.
 */
#include "Core/FileManager.h"
#include "support/DataTableWriter.h"
#include "support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using testsupport::DataTableWriter;

namespace
{

class FileManagerTest : public testsupport::ScratchFolderTest
{
protected:
    // The instance is static and would survive into the next test. This override replaces the
    // base's TearDown, so that one has to be called by hand.
    void TearDown() override
    {
        FileManager::Destroy();
        testsupport::ScratchFolderTest::TearDown();
    }

    // The order of entries decides their ids. The file must be written before Init, which builds
    // the manager from it, and the returned reference is good only until Destroy.
    FileManager& index(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        put("Res.array", DataTableWriter::resourceIndex(entries));
        FileManager::Init();
        return *FileManager::s_mgr;
    }
};

} // namespace

TEST_F(FileManagerTest, LooksUpByNameIgnoringCase)
{
    FileManager& m = index({{"click.wav", "click_wav"}, {"Music/m_city.ogg", "m_city_ogg"}, {"m_menu.wav", "m_menu_wav"}});
    ASSERT_EQ(m._GetNumMappings(), 3);
    EXPECT_EQ(m._Debug_GetMaxFileCount(), 3);
    EXPECT_STREQ(m._GetDvdName(1), "Music/m_city.ogg");
    EXPECT_STREQ(m._GetName(1), "m_city_ogg");
    EXPECT_STREQ(m._GetMapping(2)->dvdName, "m_menu.wav");

    EXPECT_EQ(m._GetId("CLICK_WAV"), 0);
    // The whole name must match; a beginning is not enough. The same holds for paths, where the
    // folder is part of the name.
    EXPECT_EQ(m._GetId("click"), -1);
    EXPECT_EQ(m._GetIdFromDvdName("music/M_CITY.OGG"), 1);
    EXPECT_EQ(m._GetIdFromDvdName("m_city.ogg"), -1);
    // Ids 1 and 2 both begin with "m_", and the lower one is given.
    EXPECT_EQ(m._GetFirstIdFromPrefix("M_"), 1);
    EXPECT_EQ(m._GetFirstIdFromPrefix("x"), -1);

    char names[4][256];
    EXPECT_EQ(m._GetNamesFromPrefix("m_", names, 4), 2);
    EXPECT_STREQ(names[0], "m_city_ogg");
    EXPECT_STREQ(names[1], "m_menu_wav");
    // The caller's slots bound the copy.
    std::memset(names, 'Z', sizeof names);
    EXPECT_EQ(m._GetNamesFromPrefix("m_", names, 1), 1);
    EXPECT_STREQ(names[0], "m_city_ogg");
    EXPECT_EQ(names[1][0], 'Z');

    // A failed lookup's -1, or any id outside the table, answers null or 0.
    for (int bad : {-1, 3, 1000})
    {
        EXPECT_EQ(m._GetDvdName(bad), nullptr);
        EXPECT_EQ(m._GetName(bad), nullptr);
        EXPECT_EQ(m._GetMapping(bad), nullptr);
        EXPECT_EQ(m._GetFileSize(bad), 0);
        EXPECT_EQ(m._Load(bad, nullptr), nullptr);
        m._Unload(bad);
    }
}

TEST_F(FileManagerTest, LongNamesAreCutToTheirSlot)
{
    const std::string longName(300, 'a');
    FileManager& m = index({{"a.wav", longName}});
    char names[2][256];
    std::memset(names, 'Z', sizeof names);
    // A slot holds 256 bytes, so 300 characters are cut to 255 and a terminator. A longer copy
    // would run into names[1] and destroy its filler.
    EXPECT_EQ(m._GetNamesFromPrefix("a", names, 1), 1);
    EXPECT_EQ(std::string(names[0]), longName.substr(0, 255));
    EXPECT_EQ(names[1][0], 'Z');
}

TEST_F(FileManagerTest, SelectsTheEntriesOfAFolder)
{
    FileManager& m = index({{"a.wav", "a_wav"},
                            {"b/c.wav", "c_wav"},
                            {"/d.wav", "d_wav"},
                            {"B/e/f.wav", "f_wav"},
                            {"bar.wav", "bar_wav"}});
    struct Case
    {
        const char* folder;
        std::vector<int> ids;
    };
    // The empty folder means the top level, and a leading slash still counts as top level, hence
    // id 2. Folder "b" gives only b/c.wav: bar.wav merely shares the letter, and B/e/f.wav lies
    // one folder deeper. Case and a slash at the end make no difference.
    const std::vector<Case> cases = {
        {"", {0, 2, 4}},
        {"b", {1}},
        {"b/", {1}},
        {"B/E", {3}},
        {"c", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("folder \"") + c.folder + "\"");
        // With no array and capacity 0 the call only counts, so a caller can size its array for
        // the second call.
        const int count = m._GetResIdsFromDvdFolder(c.folder, nullptr, 0);
        EXPECT_EQ(count, static_cast<int>(c.ids.size()));
        // The extra element keeps data() pointing at real storage for folder "c", which has no
        // entries.
        std::vector<int> ids(c.ids.size() + 1, -7);
        EXPECT_EQ(m._GetResIdsFromDvdFolder(c.folder, ids.data(), count), count);
        ids.resize(c.ids.size());
        EXPECT_EQ(ids, c.ids);
    }

    // A capacity below the count: only that many written, the full count
    // returned.
    int ids[3] = {-7, -7, -7};
    EXPECT_EQ(m._GetResIdsFromDvdFolder("", ids, 1), 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], -7);

    // Two entries at the top level over a.wav, b/c.wav, /d.wav.
    FileManager::Destroy();
    FileManager& plain = index({{"a.wav", "a_wav"}, {"b/c.wav", "c_wav"}, {"/d.wav", "d_wav"}});
    EXPECT_EQ(plain._GetResIdsFromDvdFolder("", nullptr, 0), 2);
}

TEST_F(FileManagerTest, LoadsWithReferenceCounts)
{
    put("sfx/boom.wav", "BOOM");
    FileManager& m = index({{"sfx/boom.wav", "boom_wav"}, {"gone.wav", "gone_wav"}});
    // The size is known only once the file has been loaded; before that it reads 0.
    EXPECT_EQ(m._GetFileSize(0), 0);
    EXPECT_EQ(m._Debug_GetLoadedRessourcesCount(), 0);

    int size = 0;
    void* first = m._Load(0, &size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::string(static_cast<char*>(first), 4), "BOOM");
    // A second load returns the same bytes and adds a holder, making two.
    EXPECT_EQ(m._Load(0, &size), first);
    EXPECT_EQ(m._GetFileSize(0), 4);

    // The literal 0 is an int, so this picks the overload that takes an id, not an address. One
    // holder is left.
    m._Unload(0);
    EXPECT_EQ(m._Load(0, nullptr), first); // still held: the same bytes
    m._Unload(first);
    // The load above made it two holders again, and these two unloads by address bring it to none.
    m._Unload(first);
    // Now freed: a further unload does nothing, and foreign bytes are ignored.
    m._Unload(0);
    int foreign = 0;
    m._Unload(&foreign);
    m._Unload(static_cast<void*>(nullptr));

    // A file that cannot be read gives null and counts nothing.
    EXPECT_EQ(m._Load(1, &size), nullptr);
    // size still held 4 from the earlier load, so a failed load must reset it.
    EXPECT_EQ(size, 0);

    int ids[2] = {};
    // Entry 0 is listed although its bytes were freed: this records what has been loaded and lasts
    // until it is cleared. The failed entry 1 is not in it.
    EXPECT_EQ(m._Debug_GetLoadedRessources(ids), 1);
    EXPECT_EQ(ids[0], 0);
    m._Debug_ClearLoadedRessources();
    EXPECT_EQ(m._Debug_GetLoadedRessourcesCount(), 0);
}

TEST_F(FileManagerTest, UnreadableIndexesAreEmpty)
{
    DataTableWriter cut;
    // Announces two entries but ends inside the second. The first is complete, yet it must not be
    // found either.
    cut.count(2).str("a.wav").str("a_wav").str("b.wav");
    DataTableWriter lyingCount;
    // Claims 268435456 entries where one is present.
    lyingCount.count(1 << 28).str("a.wav").str("a_wav");
    DataTableWriter lyingLength;
    lyingLength.count(1).str("a.wav").str(1 << 30, "a_wav");
    DataTableWriter negativeCount;
    negativeCount.count(-4);
    const std::string whole = DataTableWriter::resourceIndex({{"a.wav", "a_wav"}, {"b/c.wav", "c_wav"}});

    struct Case
    {
        const char* name;
        std::string bytes; // empty: no file
    };
    std::vector<Case> cases = {{"missing", ""},
                               {"cut after an entry", cut.str()},
                               {"lying count", lyingCount.str()},
                               {"lying string length", lyingLength.str()},
                               {"negative count", negativeCount.str()}};
    // Each proper prefix of a good index, from one byte up to all but the last.
    for (size_t n = 1; n < whole.size(); ++n)
        cases.push_back({"prefix", whole.substr(0, n)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous pass, so that an empty case really has none.
        std::remove("Res.array");
        if (!c.bytes.empty())
            put("Res.array", c.bytes);
        // Captured and thrown away, since what is printed about a bad index is not under test.
        testing::internal::CaptureStdout();
        FileManager m(false);
        testing::internal::GetCapturedStdout();
        // A cut after the count reads zero entries: a valid empty index.
        EXPECT_EQ(m._GetNumMappings(), 0);
        EXPECT_EQ(m._GetId("a_wav"), -1);
        EXPECT_EQ(m._GetResIdsFromDvdFolder("", nullptr, 0), 0);
    }
}

TEST(FileManagerNamesTest, ShortAndBaseNames)
{
    struct Case
    {
        const char* in;
        int size; // 0: the whole string
        const char* shortName;
    };
    const std::vector<Case> cases = {
        {"Music.OGG", 0, "music_ogg"},
        {"A.B.C", 0, "a_b_c"},
        {"ABC.D", 3, "abC.D"}, // only the first size - 1 characters
        {"", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        // A writable copy, because the function edits its argument and returns the same pointer.
        char text[32];
        std::strcpy(text, c.in);
        char* result = c.size ? FileManager::StringToShortName(text, c.size) : FileManager::StringToShortName(text);
        EXPECT_EQ(result, text);
        EXPECT_STREQ(text, c.shortName);
    }
    char base[] = "m_city_ogg";
    // Cut at the first underscore, so "city" goes as well.
    EXPECT_STREQ(FileManager::StringToBaseName(base), "m");
    char within[] = "radio_x";
    // The underscore is at index 5, beyond the given size of 3, so the text stays whole.
    EXPECT_STREQ(FileManager::StringToBaseName(within, 3), "radio_x");
}
