/*
 * Captures standard output around a run of log calls: debug, trace and newPointer add nothing, and
 * a null info text prints an empty line.
 */
#include "Core/Logs.h"

#include <gtest/gtest.h>

TEST(LogsTest, LevelsThatPrintAndThoseThatDoNot)
{
    int anything = 0;
    testing::internal::CaptureStdout();
    Logs::error("x");
    Logs::warning("x");
    Logs::info("x");
    Logs::debug("x");
    Logs::trace("context", "x");
    Logs::newPointer(&anything, "int", __FILE__, __LINE__);
    Logs::info(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: x\nWARNING: x\nx\n\n");
}
