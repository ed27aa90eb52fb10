// The inflating stream, proved against zlib itself.
#include "base/zlib_adapter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

typedef std::vector<std::uint8_t> InflaterBytes;

InflaterBytes deflateWith(const InflaterBytes& data, int level, int strategy)
{
    z_stream z = {};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    InflaterBytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

InflaterBytes uncompressWithZlib(const InflaterBytes& packed, size_t expected_size)
{
    InflaterBytes out(expected_size + 1);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    out.resize(size);
    return out;
}

InflaterBytes inflaterSamples(int which)
{
    InflaterBytes data;
    if (which == 0)
    {
        std::mt19937 random(77);
        data.resize(20000);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(random());
    }
    else if (which == 1)
    {
        std::string text;
        testsupport::readFile("/usr/share/common-licenses/GPL-3", text);
        if (text.empty())
            text.assign(30000, 'g');
        data.assign(text.begin(), text.end());
    }
    else
    {
        // Rows of an image: smooth gradients with a little noise, the kind
        // of data the filtered strategy is for.
        std::mt19937 random(5);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
            {
                data.push_back(static_cast<std::uint8_t>(x * 2));
                data.push_back(static_cast<std::uint8_t>(y * 4 + (random() & 3)));
                data.push_back(static_cast<std::uint8_t>(x + y));
                data.push_back(255);
            }
    }
    return data;
}

struct InflaterSource
{
    InflaterBytes bytes;
    size_t packed_begin = 0;
    size_t packed_end = 0;
};

// Eight header bytes, the zlib stream, then bytes that belong to no stream.
InflaterSource wrapPacked(const InflaterBytes& packed)
{
    InflaterSource s;
    const char header[] = "CWS\x0A\x01\x02\x03\x04";
    s.bytes.assign(header, header + 8);
    s.packed_begin = s.bytes.size();
    s.bytes.insert(s.bytes.end(), packed.begin(), packed.end());
    s.packed_end = s.bytes.size();
    for (int i = 0; i < 5000; ++i)
        s.bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    return s;
}

TEST(SwfInflater, EveryByteEqualsZlibsOwnUncompress)
{
    const int levels[] = {0, 1, 6, 9};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    // 0: read sizes in turn from a list that crosses the stream's buffered
    // block at every offset, small reads served from the block mixed with
    // reads that drain it and large ones that bypass it.
    const int chunks[] = {1, 3, 64, 4096, 10000, 0};
    const int mixed[] = {1, 2, 4, 64, 4095, 3, 5000, 1, 4097, 2};
    for (int sample = 0; sample < 3; ++sample)
    {
        const InflaterBytes data = inflaterSamples(sample);
        for (int level : levels)
            for (int strategy : strategies)
            {
                const InflaterBytes packed = deflateWith(data, level, strategy);
                const InflaterBytes reference = uncompressWithZlib(packed, data.size());
                ASSERT_EQ(reference, data);
                InflaterSource src = wrapPacked(packed);
                for (int chunk : chunks)
                {
                    SCOPED_TRACE(testing::Message() << "sample " << sample << " level " << level << " strategy "
                                                    << strategy << " chunk " << chunk);
                    swf::ev_file source(swf::ev_file::memory_buffer, static_cast<int>(src.bytes.size()),
                                        src.bytes.data());
                    ASSERT_EQ(source.set_position(8), 0);
                    swf::ev_file* in = swf::zlib_adapter::make_inflater(&source);
                    const int total = static_cast<int>(reference.size());

                    // Forward through the first half, back to a third, then to the end.
                    InflaterBytes got(reference.size());
                    int pos = 0;
                    size_t turn = 0;
                    const int stops[] = {total / 2, total / 3, total};
                    for (int stop : stops)
                    {
                        if (stop < pos)
                        {
                            ASSERT_EQ(in->set_position(stop), 0);
                            pos = stop;
                        }
                        while (pos < stop)
                        {
                            const int size = chunk > 0 ? chunk : mixed[turn++ % (sizeof mixed / sizeof mixed[0])];
                            const int ask = std::min(size, stop - pos);
                            const int n = in->read_bytes(got.data() + pos, ask);
                            ASSERT_EQ(n, ask) << "at " << pos;
                            pos += n;
                            ASSERT_EQ(in->tell(), pos);
                        }
                    }
                    ASSERT_EQ(got, reference);
                    std::uint8_t extra = 0;
                    EXPECT_EQ(in->read_bytes(&extra, 1), 0);
                    EXPECT_TRUE(in->get_eof());
                    EXPECT_EQ(swf::zlib_adapter::inflater_error(in), 0);

                    // A forward seek skips, a seek past the end stops at the length.
                    ASSERT_EQ(in->set_position(total / 4), 0);
                    ASSERT_EQ(in->set_position(total / 2 + 1), 0);
                    if (total / 2 + 1 < total)
                    {
                        ASSERT_EQ(in->read_bytes(&extra, 1), 1);
                        EXPECT_EQ(extra, reference[total / 2 + 1]);
                    }
                    EXPECT_EQ(in->set_position(total + 10), 4);
                    EXPECT_EQ(in->tell(), total);

                    delete in;
                    // The source stands just after the deflated data.
                    EXPECT_EQ(source.tell(), static_cast<int>(src.packed_end));
                }
            }
    }
}

// A cursor over the stream's read window gives the bytes the stream's own
// reads give, across refills of the window and reads that bypass it, and
// hands its position back when it ends: the stream's tell, a seek back and
// a second cursor go on from there. A stream without a window (memory)
// sends every read of a cursor to its back end.
TEST(SwfInflater, ACursorReadsWhatTheStreamReadsAndHandsBackItsPosition)
{
    const InflaterBytes data = inflaterSamples(1);
    const InflaterBytes packed = deflateWith(data, 6, Z_DEFAULT_STRATEGY);
    const int total = static_cast<int>(data.size());
    const int mixed[] = {1, 2, 4, 1, 64, 4095, 3, 5000, 1, 4097, 2, 1, 1, 33000};
    InflaterSource src = wrapPacked(packed);
    for (const bool inflated : {true, false})
    {
        SCOPED_TRACE(inflated ? "inflating stream" : "memory stream");
        swf::ev_file source(swf::ev_file::memory_buffer, static_cast<int>(src.bytes.size()), src.bytes.data());
        swf::ev_file plain(swf::ev_file::memory_buffer, total, const_cast<std::uint8_t*>(data.data()));
        ASSERT_EQ(source.set_position(8), 0);
        swf::ev_file* in = inflated ? swf::zlib_adapter::make_inflater(&source) : &plain;
        InflaterBytes got(data.size());
        int pos = 0;
        size_t turn = 0;
        // A cursor to a third, back to a quarter, a cursor to the end.
        const int stops[] = {total / 3, total / 4, total};
        for (int stop : stops)
        {
            if (stop < pos)
            {
                ASSERT_EQ(in->set_position(stop), 0);
                pos = stop;
            }
            {
                swf::ev_file::window_cursor cursor(in);
                while (pos < stop)
                {
                    const int ask = std::min(mixed[turn++ % (sizeof mixed / sizeof mixed[0])], stop - pos);
                    ASSERT_EQ(cursor.read_bytes(got.data() + pos, ask), ask) << "at " << pos;
                    pos += ask;
                }
                if (stop == total)
                {
                    std::uint8_t extra = 0;
                    EXPECT_EQ(cursor.read_bytes(&extra, 1), 0);
                }
            }
            ASSERT_EQ(in->tell(), pos);
        }
        EXPECT_EQ(got, data);
        EXPECT_TRUE(in->get_eof());
        if (inflated)
        {
            EXPECT_EQ(swf::zlib_adapter::inflater_error(in), 0);
            delete in;
        }
    }
}

TEST(SwfInflater, CloseHandsBackUnreadInputMidBlock)
{
    const InflaterBytes data = inflaterSamples(1);
    const InflaterBytes packed = deflateWith(data, 9, Z_DEFAULT_STRATEGY);
    InflaterSource src = wrapPacked(packed);
    ASSERT_NE((src.packed_end - 8) % 4096, 0u) << "the stream must end inside an input block";
    swf::ev_file source(swf::ev_file::memory_buffer, static_cast<int>(src.bytes.size()), src.bytes.data());
    source.set_position(8);
    swf::ev_file* in = swf::zlib_adapter::make_inflater(&source);
    EXPECT_EQ(in->go_to_end(), 0);
    EXPECT_EQ(in->tell(), static_cast<int>(data.size()));
    delete in;
    EXPECT_EQ(source.tell(), static_cast<int>(src.packed_end));
    // The bytes behind the stream are readable from there.
    EXPECT_EQ(source.read_byte(), src.bytes[src.packed_end]);
}

TEST(SwfInflater, TruncatedOrCorruptInputEndsWithAnError)
{
    const InflaterBytes data = inflaterSamples(1);
    const InflaterBytes packed = deflateWith(data, 6, Z_DEFAULT_STRATEGY);
    const struct
    {
        const char* name;
        size_t keep;
        int flip_at;
    } cases[] = {{"cut in half", packed.size() / 2, -1},
                 {"header only", 2, -1},
                 {"nothing", 0, -1},
                 {"corrupt header", packed.size(), 0},
                 {"corrupt body", packed.size(), static_cast<int>(packed.size() / 2)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        InflaterBytes bytes(packed.begin(), packed.begin() + static_cast<long>(c.keep));
        if (c.flip_at >= 0)
            bytes[static_cast<size_t>(c.flip_at)] ^= 0x5A;
        swf::ev_file source(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
        swf::ev_file* in = swf::zlib_adapter::make_inflater(&source);

        // copy_to ends although the stream never reaches its end.
        swf::membuf out;
        in->copy_to(&out);
        EXPECT_LE(out.size(), static_cast<int>(data.size()));
        EXPECT_FALSE(in->get_eof());
        EXPECT_EQ(swf::zlib_adapter::inflater_error(in), 1);
        std::uint8_t byte;
        EXPECT_EQ(in->read_bytes(&byte, 1), 0);
        EXPECT_EQ(in->go_to_end(), 4);
        EXPECT_EQ(in->set_position(static_cast<int>(data.size())), 4);

        // A cut stream delivers a true beginning of the data.
        if (c.flip_at < 0)
        {
            EXPECT_LT(out.size(), static_cast<int>(data.size()));
            for (int i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], data[static_cast<size_t>(i)]) << i;
        }

        // A memory stream copying from it stops too.
        swf::ev_file sink(swf::ev_file::memory_buffer);
        sink.copy_from(in);
        delete in;
    }
    swf::ev_file plain(swf::ev_file::memory_buffer);
    EXPECT_EQ(swf::zlib_adapter::inflater_error(&plain), -1);
}

} // namespace
