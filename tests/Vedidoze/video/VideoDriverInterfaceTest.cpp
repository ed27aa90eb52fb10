#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

using namespace duz::video;

// The interface header stands on its own (everything it names is declared)
// and its small records start out empty.
TEST(IVideoDriver, ExposedDataStartsNullAndCompileTargetsAreImplementable)
{
    const SExposedVideoData data;
    EXPECT_EQ(data.Display, nullptr);
    EXPECT_EQ(data.Window, nullptr);
    EXPECT_EQ(data.Context, nullptr);

    struct Batches : IVideoDriver::ICompileData
    {
        duz::s32 getType() const override { return 0; }
    };
    IVideoDriver::ICompileData* target = new Batches;
    EXPECT_EQ(target->getType(), 0);
    delete target;
}
