// The light-map run-length coder: the decoder's vectors, the encoder's
// packets, and round trips over runs at the packet limits.
#include "core/rle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;

namespace
{

// Encodes into a buffer of outLen bytes and cuts the result to the count returned. The 0xEE filler
// makes a byte that was counted but not written show up in the comparison.
std::vector<u8> rleEncoded(const std::vector<u8>& in, int outLen = 1024)
{
    std::vector<u8> out(static_cast<size_t>(outLen), 0xEE);
    const int n = core::rle_encode(in.data(), static_cast<int>(in.size()), out.data(), outLen);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The coder keeps its counters and buffers in variables shared by all calls, so they are cleared
// before and after each test.
class RleCoder : public ::testing::Test
{
protected:
    void SetUp() override { core::rle_reset(); }
    void TearDown() override { core::rle_reset(); }
};

} // namespace

TEST_F(RleCoder, DecodesRunsAndLiteralsCountingWhatDoesNotFit)
{
    // A header with the high bit set is a run, otherwise literals follow; the low seven bits hold
    // the count less one. 0x82 repeats 0x41 three times, and 0x01 is followed by two literals.
    const std::vector<u8> coded = {0x82, 0x41, 0x01, 0x42, 0x43};
    u8 out[8] = {};
    EXPECT_EQ(core::rle_decode(coded.data(), 5, out, 8), 5);
    EXPECT_EQ(std::vector<u8>(out, out + 5), (std::vector<u8>{0x41, 0x41, 0x41, 0x42, 0x43}));
    EXPECT_EQ(core::nReadedBytes, 5);
    EXPECT_EQ(core::nDecodedBytes, 5);

    u8 small[4] = {0, 0, 0x77, 0x77};
    // The result is the full decoded length, 5, although only 2 bytes fit. A caller must compare
    // it with its buffer size before reading that many bytes.
    EXPECT_EQ(core::rle_decode(coded.data(), 5, small, 2), 5);
    EXPECT_EQ(small[0], 0x41);
    EXPECT_EQ(small[1], 0x41);
    EXPECT_EQ(small[2], 0x77) << "nothing written past the output";

    const u8 lone = 0x85;
    // A run header without its value byte yields nothing.
    EXPECT_EQ(core::rle_decode(&lone, 1, out, 8), 0);
    // A literal cut short by the end of the input stops there.
    const u8 cut[] = {0x05, 0x10, 0x11};
    // The header 0x05 announces six literals, but only two are there, and those two are still
    // delivered.
    EXPECT_EQ(core::rle_decode(cut, 3, out, 8), 2);
}

TEST_F(RleCoder, EncodesPacketsAsSpecified)
{
    EXPECT_EQ(rleEncoded({0x41, 0x42, 0x43}), (std::vector<u8>{0x02, 0x41, 0x42, 0x43}));
    // A packet holds at most 128 bytes, so 130 equal ones split into a run of 128 and a rest of 2.
    // That rest is too short for a run and goes out as literals.
    EXPECT_EQ(rleEncoded(std::vector<u8>(130, 0x41)), (std::vector<u8>{0xFF, 0x41, 0x01, 0x41, 0x41}));
    // Two equal bytes do not break up a literal packet; a run begins at three.
    EXPECT_EQ(rleEncoded({0x41, 0x41, 0x42}), (std::vector<u8>{0x02, 0x41, 0x41, 0x42}));
    // Bytes beyond the output size are dropped and not counted.
    EXPECT_EQ(rleEncoded({0x41, 0x42, 0x43}, 2), (std::vector<u8>{0x02, 0x41}));
}

TEST_F(RleCoder, RoundTripsRunsAndLiteralsAtThePacketLimits)
{
    struct Case
    {
        const char* what;
        std::vector<u8> data;
    };
    // Neighbours differ by 7 modulo 256, so no run can form and the data stays purely literal.
    std::vector<u8> literals(128);
    for (size_t i = 0; i < literals.size(); ++i)
        literals[i] = static_cast<u8>(i * 7 + 1);
    std::vector<u8> mixed;
    // The value of each run is the total length after it, modulo 256: 1, 3, 6, 134, 7, 8, 11, 13.
    // Adjacent runs never share a value, so they cannot join into a longer one.
    for (int run : {1, 2, 3, 128, 129, 1, 3, 2})
        mixed.insert(mixed.end(), static_cast<size_t>(run), static_cast<u8>((mixed.size() + static_cast<size_t>(run)) & 0xFF));
    const Case cases[] = {
        {"one byte", {9}},
        {"two equal", {9, 9}},
        {"three equal", {9, 9, 9}},
        {"run of 128", std::vector<u8>(128, 5)},
        {"run of 129", std::vector<u8>(129, 5)},
        {"128 literals", literals},
        {"129 literals", [&] { auto v = literals; v.push_back(200); return v; }()},
        {"mixed runs", mixed},
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> coded = rleEncoded(c.data, 4096);
        // The spare bytes give a decoder that produces too much room to do so, and the comparison
        // then fails on the length.
        std::vector<u8> back(c.data.size() + 16, 0);
        const int n = core::rle_decode(coded.data(), static_cast<int>(coded.size()), back.data(),
                                       static_cast<int>(back.size()));
        back.resize(static_cast<size_t>(n));
        EXPECT_EQ(back, c.data) << c.what;
    }
}

TEST_F(RleCoder, StepsWorkOnTheSharedState)
{
    u8 out[300] = {};
    // 128 pending literals go out at once as one packet.
    for (int i = 0; i < 128; ++i)
        core::process_uncomp(static_cast<u8>(i), out, 300);
    // One header and 128 literals. The header is 127, the count less one, and the pending buffer
    // is empty again.
    EXPECT_EQ(core::nCodedBytes, 129);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(core::outbuf_cnt, 0);

    // At the end of the input get_byte hands the window on as literals.
    core::rle_reset();
    const u8 in[] = {1};
    u8 ch = 0;
    EXPECT_EQ(core::get_byte(&ch, in, 1, out, 300), 0);
    EXPECT_EQ(ch, 1);
    // One byte is placed in the window by hand. The window is filled from index 1, as the literal
    // 7 written out below shows.
    core::tmpbuf[1] = 7;
    core::tmpbuf_cnt = 1;
    EXPECT_EQ(core::get_byte(&ch, in, 1, out, 300), core::RLE_END_OF_INPUT);
    // The read counter is 0 once the end has been reported, so it cannot serve as the input length
    // afterwards.
    EXPECT_EQ(core::nReadedBytes, 0);
    EXPECT_EQ(core::outbuf_cnt, 1);
    // Reaching the end only moves the window to the pending literals. They reach the output with
    // this flush, under header 0 for a single byte.
    core::flush_outbuf(out, 300);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 7);
}
