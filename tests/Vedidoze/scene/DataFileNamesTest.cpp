// Which file names read from files may reach the file system: those that
// stay at or below the folder they are resolved against.
#include "scene/dataFileNames.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

using namespace duz;

TEST(DataFileNames, OnlyNamesBelowTheirFolderPass)
{
    const struct
    {
        const char* name;
        bool stays;
        const char* base;
    } cases[] = {
        {"wall.png", true, "wall.png"},
        {"tex/wall.png", true, "wall.png"},
        {"tex\\wall.png", true, "wall.png"},
        {"./wall.png", true, "wall.png"},
        {"a..b.png", true, "a..b.png"},
        {"..wall", true, "..wall"},
        {"tex/../wall.png", false, "wall.png"},
        {"..\\wall.png", false, "wall.png"},
        {"..", false, ""},
        {"tex/..", false, ""},
        {"/etc/passwd", false, "passwd"},
        {"\\\\server\\share\\wall.png", false, "wall.png"},
        {"c:\\art\\wall.png", false, "wall.png"},
        {"C:wall.png", false, "C:wall.png"},
        {"", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stays, scene::dataNameStaysInFolder(c.name));
        EXPECT_EQ(core::stringc(c.base), scene::dataBaseName(c.name));
        testsupport::CapturingLogger log;
        EXPECT_EQ(c.stays, scene::acceptDataName(c.name, "Test name"));
        // Refusals say so, except for the empty name, which names nothing.
        EXPECT_EQ(!c.stays && c.name[0] != 0, log.contains("Test name leaves its folder", ELL_ERROR));
    }
}
