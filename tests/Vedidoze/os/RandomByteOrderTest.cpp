// The random generator, byte-order reversal and the OS operator.
#include "os/COSOperator.h"
#include "os/os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using duz::s32;
using duz::u32;

namespace
{

// Checks three helpers of the OS layer against values worked out independently. Randomizer keeps
// its seed in static state, so a test resets it before relying on the sequence. Byteswap is
// checked on integers by value and on floats by memory image. COSOperator reads its memory figures
// through a replaceable static sysconf function; the OSOperator fixture puts the real one back
// after each test so that a fake does not reach the next.
TEST(Randomizer, FirstValueAndSequence)
{
    duz::os::Randomizer::reset();
    EXPECT_EQ(duz::os::Randomizer::rand(), 632802407);

    // Schrage's steps must equal the plain 64-bit recurrence.
    duz::os::Randomizer::reset();
    // The seed that reset() restores. One step gives 252645135 * 40692 mod 2147483399 = 632802407,
    // the first value expected above.
    long long seed = 252645135;
    for (int i = 0; i < 10000; ++i)
    {
        // The product can reach about 8.7e13, which needs the 64-bit type.
        seed = (seed * 40692) % 2147483399;
        const s32 r = duz::os::Randomizer::rand();
        ASSERT_EQ(r, seed) << "step " << i;
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 2147483398);
    }

    duz::os::Randomizer::reset();
    EXPECT_EQ(duz::os::Randomizer::rand(), 632802407);
}

TEST(Byteswap, Integers)
{
    using duz::os::Byteswap;
    EXPECT_EQ(Byteswap::byteswap(static_cast<duz::u16>(0x1234)), 0x3412);
    // 0x00FF becomes 0xFF00, which is -256 as a signed 16-bit value.
    EXPECT_EQ(Byteswap::byteswap(static_cast<duz::s16>(0x00FF)), static_cast<duz::s16>(-256));
    EXPECT_EQ(Byteswap::byteswap(static_cast<duz::s16>(-2)), static_cast<duz::s16>(0xFEFF));
    EXPECT_EQ(Byteswap::byteswap(0x12345678u), 0x78563412u);
    EXPECT_EQ(Byteswap::byteswap(static_cast<s32>(0x000000FF)), static_cast<s32>(0xFF000000u));
    EXPECT_EQ(Byteswap::byteswap(static_cast<s32>(-2)), static_cast<s32>(0xFEFFFFFFu));
}

TEST(Byteswap, FloatReversesItsBytes)
{
    const float one = 1.0f;
    const float swapped = duz::os::Byteswap::byteswap(one);
    unsigned char a[4];
    unsigned char b[4];
    // Compared as raw bytes: 1.0f is 0x3F800000, and reversed it is 0x0000803F, a tiny denormal
    // rather than a useful number.
    std::memcpy(a, &one, 4);
    std::memcpy(b, &swapped, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b[i], a[3 - i]);
    EXPECT_NE(swapped, 1.0f);
    EXPECT_EQ(duz::os::Byteswap::byteswap(swapped), 1.0f);
}

// 0x300000 pages of 4096 bytes make 12 GiB, more than 32 bits can hold in bytes, so the total must
// be computed wider before it is cut to KiB.
long fakeSysconf(int name)
{
    switch (name)
    {
    case _SC_PAGESIZE:
        return 4096;
    case _SC_PHYS_PAGES:
        return 0x300000; // 12 GiB
    case _SC_AVPHYS_PAGES:
        return 1000;
    }
    return -1;
}

// Fails for the available pages alone, to show that one failed query fails the whole call.
long failingSysconf(int name)
{
    return name == _SC_AVPHYS_PAGES ? -1 : 4096;
}

class OSOperator : public ::testing::Test
{
protected:
    void TearDown() override { duz::COSOperator::setSysconf(nullptr); }
};

TEST_F(OSOperator, VersionClipboardAndProcessor)
{
    duz::COSOperator* op = new duz::COSOperator("SDL 1.2 \xE9");
    const wchar_t* version = op->getOperationSystemVersion();
    EXPECT_EQ(std::wcslen(version), 9u);
    // The byte 0xE9 is widened with its sign: 233 - 256 = -23.
    EXPECT_EQ(static_cast<s32>(version[8]), -23);
    op->copyToClipboard("ignored");
    EXPECT_EQ(op->getTextFromClipboard(), nullptr);
    // A marker value: a failed query must leave the output as it was.
    u32 mhz = 77;
    EXPECT_FALSE(op->getProcessorSpeedMHz(&mhz));
    EXPECT_EQ(mhz, 77u);
    EXPECT_TRUE(op->drop());

    duz::COSOperator none(nullptr);
    EXPECT_EQ(none.getOperationSystemVersion()[0], 0);
}

TEST_F(OSOperator, SystemMemory)
{
    duz::COSOperator op("x");
    duz::COSOperator::setSysconf(fakeSysconf);
    u32 total = 0;
    u32 avail = 0;
    EXPECT_TRUE(op.getSystemMemory(&total, &avail));
    EXPECT_EQ(total, 12u * 1024u * 1024u);
    // 1000 pages * 4096 / 1024 = 4000 KiB.
    EXPECT_EQ(avail, 4000u);

    // Either output pointer may be null when the caller wants one figure.
    u32 onlyAvail = 0;
    EXPECT_TRUE(op.getSystemMemory(nullptr, &onlyAvail));
    EXPECT_EQ(onlyAvail, 4000u);
    u32 onlyTotal = 0;
    EXPECT_TRUE(op.getSystemMemory(&onlyTotal, nullptr));
    EXPECT_EQ(onlyTotal, 12u * 1024u * 1024u);

    duz::COSOperator::setSysconf(failingSysconf);
    total = avail = 5;
    EXPECT_FALSE(op.getSystemMemory(&total, &avail));
    EXPECT_EQ(total, 5u);
    EXPECT_EQ(avail, 5u);

    // The real system answers.
    duz::COSOperator::setSysconf(nullptr);
    EXPECT_TRUE(op.getSystemMemory(&total, &avail));
    EXPECT_GT(total, 0u);
}

} // namespace
