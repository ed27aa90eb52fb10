// The player's own zlib data inflation (raw inflation, header and checksum
// checked by the player), proved call by call against zlib's inflate.
#include "base/zlib_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

typedef std::vector<std::uint8_t> ZlibBytes;

// In each stretch of 300 bytes the first 120 are random and the other 180 follow a slow ramp, so
// the packed form has both literals and matches. Byte 400 (400 % 300 = 100) is random; byte 500 is
// 500 / 7 = 71. The fixed seed gives the same bytes on each run.
ZlibBytes zlibDataSample()
{
    ZlibBytes data(70000);
    std::mt19937 random(151);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>((i % 300) < 120 ? random() : (i / 7) & 0xFF);
    return data;
}

// compress2 takes the capacity in size and leaves the written length there, so out is cut to it
// afterwards.
ZlibBytes zlibPacked(const ZlibBytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    ZlibBytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

// What one side answered, call by call, and where it left the streams.
struct InflationTrace
{
    // One entry longer than the two totals: the extra call made after the loop records its result
    // only.
    std::vector<int> results;
    std::vector<uLong> totals_in;
    std::vector<uLong> totals_out;
    // Stays at the full room, zero-filled beforehand, so the comparison also covers bytes neither
    // side should have touched.
    ZlibBytes out;

    bool operator==(const InflationTrace& o) const
    {
        return results == o.results && totals_in == o.totals_in && totals_out == o.totals_out && out == o.out;
    }
};

// Feeds input in pieces of `piece` bytes into an output of `room` bytes,
// calling until the data ends, fails, or input and room are spent.
template <class Inflate>
InflationTrace trace(z_stream& z, Inflate inflateOnce, const ZlibBytes& input, size_t piece, size_t room)
{
    // The stream must arrive initialised with avail_in 0, or the first piece would not be loaded.
    InflationTrace t;
    t.out.assign(room, 0);
    z.next_out = t.out.data();
    z.avail_out = static_cast<uInt>(room);
    size_t fed = 0;
    // Running out of input or room answers Z_BUF_ERROR, which leaves the loop like any other
    // result but Z_OK. The count only stops a side that keeps saying Z_OK; it must stay above the
    // packed length, since one-byte pieces need a call per byte.
    for (int calls = 0; calls < 200000; ++calls)
    {
        if (z.avail_in == 0 && fed < input.size())
        {
            // The last piece may be short: 10 bytes in pieces of 4 go in as 4, 4 and 2.
            const size_t n = input.size() - fed < piece ? input.size() - fed : piece;
            z.next_in = const_cast<Bytef*>(input.data() + fed);
            z.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        const int result = inflateOnce(Z_SYNC_FLUSH);
        t.results.push_back(result);
        t.totals_in.push_back(z.total_in);
        t.totals_out.push_back(z.total_out);
        if (result != Z_OK)
            break;
    }
    // One more call after the end or a failure: both keep their answer.
    t.results.push_back(inflateOnce(Z_SYNC_FLUSH));
    return t;
}

InflationTrace zlibTrace(const ZlibBytes& input, size_t piece, size_t room)
{
    // Zeroed allocator fields make inflateInit use zlib's own allocation.
    z_stream z = {};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    InflationTrace t = trace(z, [&](int flush) { return inflate(&z, flush); }, input, piece, room);
    inflateEnd(&z);
    return t;
}

InflationTrace playerTrace(const ZlibBytes& input, size_t piece, size_t room)
{
    swf::zlib_data_inflater inflater;
    EXPECT_EQ(inflater.init_result(), Z_OK);
    return trace(inflater.stream, [&](int flush) { return inflater.inflate(flush); }, input, piece, room);
}

} // namespace

// Lengths sit on and beside 16, 2048 and 5552; the longest, 299990, plus offset 7 still ends
// inside the 300000 bytes. Bytes of 0xFF make the sums grow fastest, and a start with 65520 in
// both halves is the largest value left after reduction modulo 65521.
TEST(ZlibData, Adler32MatchesZlibAtEveryLengthAndAlignment)
{
    std::mt19937 random(7);
    ZlibBytes bytes(300000);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    const ZlibBytes ones(300000, 0xFF);
    const ZlibBytes* samples[] = {&bytes, &ones};
    for (const ZlibBytes* data : samples)
        for (size_t length : {0u, 1u, 15u, 16u, 17u, 2047u, 2048u, 2049u, 5552u, 5553u, 100000u, 299990u})
            for (size_t offset : {0u, 1u, 7u})
                for (std::uint32_t start : {1u, 0x12345678u, (65520u << 16) | 65520u})
                    EXPECT_EQ(adler32(start, data->data() + offset, static_cast<uInt>(length)),
                              swf::adler32_update(start, data->data() + offset, length))
                        << length << " " << offset << " " << start;
}

TEST(ZlibData, AnswersLikeZlibOnGoodAndDamagedData)
{
    const ZlibBytes data = zlibDataSample();
    const ZlibBytes packed = zlibPacked(data);
    auto changed = [&](size_t at, std::uint8_t value) {
        ZlibBytes p = packed;
        p[at] = value;
        return p;
    };
    auto cut = [&](size_t keep) { return ZlibBytes(packed.begin(), packed.begin() + static_cast<long>(keep)); };
    ZlibBytes trailing = packed;
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
    // A header asking for a preset dictionary, with its id.
    ZlibBytes dictionary = {0x78, 0xBB, 0, 0, 0, 1};
    // The deflate body and checksum follow, without packed's own two header bytes.
    dictionary.insert(dictionary.end(), packed.begin() + 2, packed.end());
    // The hand-written headers are multiples of 31, so only the named field can be refused: 0x7918
    // is 31 * 1000 but has method 9, and 0x881C asks for a 16-bit window. 0x1819 is valid with 9
    // bits, followed by an empty block and the checksum 1 of no data.
    const struct
    {
        const char* name;
        ZlibBytes input;
    } cases[] = {
        {"whole", packed},
        {"trailing bytes", trailing},
        {"header check", changed(1, static_cast<std::uint8_t>(packed[1] ^ 1))},
        {"method", {0x79, 0x18, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {"window over 32 KiB", {0x88, 0x1C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {"small window", {0x18, 0x19, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {"dictionary", dictionary},
        {"body", changed(packed.size() / 2, static_cast<std::uint8_t>(packed[packed.size() / 2] ^ 0x5A))},
        {"checksum", changed(packed.size() - 1, static_cast<std::uint8_t>(packed.back() ^ 1))},
        {"cut in the header", cut(1)},
        {"cut in the body", cut(packed.size() / 3)},
        {"cut in the checksum", cut(packed.size() - 2)},
        {"empty", {}},
    };
    // A piece of size() + 1 hands over everything at once and is never 0, even for the empty
    // input. Room 1000 fills up early, data.size() fits the sample exactly, and 10 more leaves
    // space over.
    for (const auto& c : cases)
        for (size_t piece : {size_t(1), size_t(3), size_t(4096), c.input.size() + 1})
            for (size_t room : {size_t(1000), data.size(), data.size() + 10})
            {
                const InflationTrace expected = zlibTrace(c.input, piece, room);
                EXPECT_TRUE(expected == playerTrace(c.input, piece, room))
                    << c.name << ", pieces of " << piece << ", room " << room;
            }
}

TEST(ZlibData, ResetStartsNewData)
{
    const ZlibBytes data = zlibDataSample();
    const ZlibBytes packed = zlibPacked(data);
    swf::zlib_data_inflater inflater;
    for (int round = 0; round < 2; ++round)
    {
        ZlibBytes out(data.size());
        inflater.stream.next_in = const_cast<Bytef*>(packed.data());
        inflater.stream.avail_in = static_cast<uInt>(packed.size() / 2);
        inflater.stream.next_out = out.data();
        inflater.stream.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(inflater.inflate(Z_SYNC_FLUSH), Z_OK);
        // next_in is not set again: the first call used up its half and left the pointer at the
        // second.
        inflater.stream.avail_in = static_cast<uInt>(packed.size() - packed.size() / 2);
        EXPECT_EQ(inflater.inflate(Z_SYNC_FLUSH), Z_STREAM_END);
        EXPECT_EQ(out, data);
        // Without the reset the second round would still stand at the end of the first round's
        // data.
        EXPECT_EQ(inflater.reset(), Z_OK);
    }
}
