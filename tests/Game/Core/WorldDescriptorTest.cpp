/*
 * Writes small binary records into a scratch folder, builds a WorldDescriptor from each and
 * compares its public fields. Fields are read in the order they were written: flags, three texts,
 * a signed value, a last text. The cases separate two outcomes: a source that runs out gives empty
 * texts and zeros, while an impossible length or an unread record gives null.
 */
#include "Core/WorldDescriptor.h"
#include "support/DataTableWriter.h"
#include "support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::DataTableWriter;

namespace
{
class WorldDescriptorTest : public testsupport::ScratchFolderTest
{
};

// Keeps null and "" apart in the comparisons, and avoids building a std::string from null, which
// is undefined.
std::string worldDescriptorText(const char* text)
{
    return text ? text : "<null>";
}
} // namespace

TEST_F(WorldDescriptorTest, ReadsItsFields)
{
    DataTableWriter t;
    t.i32(0x15).str("objects.gmap").str("part.bcol").str("part_low.bcol").i32(-3).str("extra.array");
    put("part1.gmap", t.str());
    WorldDescriptor d("./part1.gmap");
    EXPECT_EQ(d.flags, 0x15);
    EXPECT_EQ(worldDescriptorText(d.objectsFile), "objects.gmap");
    EXPECT_EQ(worldDescriptorText(d.sceneFile), "part.bcol");
    EXPECT_EQ(worldDescriptorText(d.lowDetailSceneFile), "part_low.bcol");
    EXPECT_EQ(d.value, -3);
    EXPECT_EQ(worldDescriptorText(d.extraFile), "extra.array");
}

TEST_F(WorldDescriptorTest, ShortAndEmptySourcesGiveEmptyFields)
{
    DataTableWriter t;
    // Four bytes in all: flags gets 9, and every later field starts at the end of the data.
    t.i32(9);
    put("short.gmap", t.str());
    WorldDescriptor shortFile("./short.gmap");
    EXPECT_EQ(shortFile.flags, 9);
    EXPECT_EQ(worldDescriptorText(shortFile.objectsFile), "");
    EXPECT_EQ(worldDescriptorText(shortFile.sceneFile), "");
    EXPECT_EQ(worldDescriptorText(shortFile.lowDetailSceneFile), "");
    EXPECT_EQ(shortFile.value, 0);
    EXPECT_EQ(worldDescriptorText(shortFile.extraFile), "");

    // The 7 must not turn up in flags, which reads 0.
    WorldDescriptor empty(7);
    EXPECT_EQ(empty.flags, 0);
    EXPECT_EQ(worldDescriptorText(empty.extraFile), "");

    WorldDescriptor missing("./missing.gmap");
    EXPECT_EQ(worldDescriptorText(missing.sceneFile), "");

    // Unset texts are null, so destroying an unread record frees nothing.
    WorldDescriptor unset;
    EXPECT_EQ(unset.objectsFile, nullptr);
    EXPECT_EQ(unset.extraFile, nullptr);
}

TEST_F(WorldDescriptorTest, LyingLengthsGiveNullTexts)
{
    DataTableWriter t;
    // The second text claims 1 << 30 (1073741824) bytes but has five, the third claims -1. The
    // intact "ok" before them must survive.
    t.i32(1).str("ok").str(1 << 30, "scene").str(-1, "");
    put("lying.gmap", t.str());
    testing::internal::CaptureStdout();
    WorldDescriptor d("./lying.gmap");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(worldDescriptorText(d.objectsFile), "ok");
    EXPECT_EQ(d.sceneFile, nullptr);
}
