// Loaders of bitmap, name, class and scene records, run through whole
// movies with a render handler that keeps every bitmap's pixels.
#include "MovieTestSupport.h"

#include "base/smart_ptr.h"
#include "movie/definition_loaders.h"
#include "movie/sound_sample.h"
#include "movie/stream.h"
#include "support/RecordingRenderHandler.h"
#include "support/SwfWriter.h"
#include "text/font.h"

#include <zlib.h>

#include <algorithm>
#include <random>

using movietest::countLogLines;
using movietest::logLines;
using testsupport::RecordedBitmap;
using testsupport::SwfWriter;

namespace
{

typedef std::vector<std::uint8_t> LoaderBytes;

// Packs data as one zlib stream. compressBound gives the worst-case size for the buffer, compress
// then sets size to the bytes really written, and the vector is cut to that.
LoaderBytes deflatedLoaderData(const LoaderBytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    LoaderBytes out(size);
    compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

class DefinitionLoaders : public movietest::MovieLoadingTest
{
protected:
    // The loaders must be registered before a movie is read, and the render handler must be in
    // place by then too, because bitmaps are created during loading.
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
        swf::set_render_handler(&m_renderer);
        swf::register_texture_loader_callback(nullptr);
    }
    // Both callbacks are global and the handler is a member of this fixture, so they are cleared
    // before it is destroyed.
    void TearDown() override
    {
        swf::set_render_handler(nullptr);
        swf::register_texture_loader_callback(nullptr);
        movietest::MovieLoadingTest::TearDown();
    }

    // Wraps the records in a movie of one frame. The caller holds the reference and gives it back
    // with drop_ref.
    swf::movie_def_impl* loadRecords(const LoaderBytes& records)
    {
        return load(SwfWriter::movie(SwfWriter().raw(records).showFrame().end().bytes()));
    }

    // Null when the movie has no bitmap under the id. The cast holds only for bitmaps made by
    // m_renderer, so a test that removes the handler has to read the bitmap info directly.
    RecordedBitmap* bitmapOf(swf::movie_def_impl* m, int id)
    {
        swf::bitmap_character_def* def = m->get_bitmap_character(id);
        return def ? static_cast<RecordedBitmap*>(def->get_bitmap_info()) : nullptr;
    }

    testsupport::RecordingRenderHandler m_renderer;
};

// Builds a lossless bitmap record, always as character 1. Type 20 carries colours without alpha
// and type 36 with alpha; data is given unpacked and is deflated here.
LoaderBytes losslessRecord(int type, int format, int width, int height, int tableSize, const LoaderBytes& data)
{
    SwfWriter body;
    body.u16(1).u8(static_cast<std::uint8_t>(format)).u16(static_cast<std::uint16_t>(width));
    body.u16(static_cast<std::uint16_t>(height));
    // Format 3 alone has this byte, which holds the number of table colours less one: 1 stands for
    // two colours. In the other formats it would be taken for the start of the zlib data.
    if (format == 3)
        body.u8(static_cast<std::uint8_t>(tableSize));
    body.raw(deflatedLoaderData(data));
    return SwfWriter().record(type, body.bytes()).bytes();
}

TEST_F(DefinitionLoaders, LosslessPixels)
{
    struct PixelCase
    {
        const char* name;
        int type, format, width, height, tableSize;
        LoaderBytes data;
        // The label the recording handler puts on the bitmap: rgb for type 20 and rgba for type
        // 36, even when the format is unknown.
        const char* kind;
        LoaderBytes pixels;
    };
    // In the first case each row is three indices and a padding byte, so 0, 1, 0, 9 gives red,
    // blue, red and the 9 is skipped. The 15-bit values have their high byte first, and 0x7C00 is
    // red 31, shifted up by three to 248. Premultiplied colour is divided by alpha: 64 * 255 / 128
    // gives 127, and 200 over alpha 16 is held at 255. Alpha 0 drops the colour altogether.
    const PixelCase cases[] = {
        {"colour-mapped RGB, rows padded to 4", 20, 3, 3, 2, 1,
         {255, 0, 0, 0, 0, 255, /* rows */ 0, 1, 0, 9, 1, 1, 0, 9},
         "rgb",
         {255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0}},
        {"colour-mapped RGBA, index past the table is transparent black", 36, 3, 2, 1, 0,
         {10, 20, 30, 40, /* row */ 0, 7, 0, 0},
         "rgba",
         {10, 20, 30, 40, 0, 0, 0, 0}},
        {"15-bit rows of 8 bytes for width 3: red, green, blue", 20, 4, 3, 1, 0,
         {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0xEE, 0xEE},
         "rgb",
         {248, 0, 0, 0, 248, 0, 0, 0, 248}},
        {"15-bit with alpha", 36, 4, 1, 1, 0, {0x7C, 0x00, 0, 0}, "rgba", {248, 0, 0, 255}},
        {"32-bit XRGB", 20, 5, 2, 1, 0, {99, 1, 2, 3, 99, 4, 5, 6}, "rgb", {1, 2, 3, 4, 5, 6}},
        {"premultiplied ARGB", 36, 5, 3, 1, 0,
         {128, 64, 0, 128, /* alpha 0 */ 0, 9, 9, 9, /* colour above alpha */ 16, 200, 16, 8},
         "rgba",
         {127, 0, 255, 128, 0, 0, 0, 0, 255, 255, 127, 16}},
        {"unknown format leaves a cleared image", 36, 7, 1, 1, 0, {1, 2, 3, 4}, "rgba", {0, 0, 0, 0}},
    };
    for (const PixelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        swf::movie_def_impl* m = loadRecords(losslessRecord(c.type, c.format, c.width, c.height, c.tableSize, c.data));
        RecordedBitmap* bitmap = bitmapOf(m, 1);
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(c.kind, bitmap->kind);
        EXPECT_EQ(c.width, bitmap->get_width());
        EXPECT_EQ(c.pixels, bitmap->pixels);
        // One record makes one entry in the movie's bitmap list.
        EXPECT_EQ(1, m->get_bitmap_info_count());
        m->drop_ref();
    }
    // Error lines begin with E:, and none may appear, not even for the unknown format.
    EXPECT_EQ(0, countLogLines("E:"));
}

// Every premultiplied pair of alpha 1 to 255 and colour 0 to 255 turns back
// into c * 255 / alpha (saturated at 255), whatever way the loader divides;
// and a record whose zlib data is followed by bytes of its own, read from a
// compressed movie, leaves the next record whole.
TEST_F(DefinitionLoaders, LosslessStraightColourForEveryAlphaAndTrailingBytes)
{
    LoaderBytes data;
    LoaderBytes expected;
    // Starts at 1 because alpha 0 has no quotient; LosslessPixels covers it. Each alpha fills one
    // row of 256 pixels, which makes the image 256 by 255.
    for (int alpha = 1; alpha < 256; ++alpha)
        for (int c = 0; c < 256; ++c)
        {
            const std::uint8_t colour = static_cast<std::uint8_t>(c);
            data.insert(data.end(), {static_cast<std::uint8_t>(alpha), colour, colour, colour});
            // Integer division rounds down before the limit is applied: colour 1 over alpha 2
            // gives 127, and colour 3 over alpha 2 gives 382, held at 255.
            const int straight = std::min(255, c * 255 / alpha);
            for (int k = 0; k < 3; ++k)
                expected.push_back(static_cast<std::uint8_t>(straight));
            expected.push_back(static_cast<std::uint8_t>(alpha));
        }
    SwfWriter body;
    // The four extra bytes lie inside the record's length but after the end of its zlib stream.
    // The loader may take them in as input, yet reading has to go on at the end of the record.
    body.u16(1).u8(5).u16(256).u16(255).raw(deflatedLoaderData(data)).raw({0xDE, 0xAD, 0xBE, 0xEF});
    SwfWriter next;
    // A single pixel as a marker: it comes out as 7, 8, 9 only if the reader finds the exact start
    // of this record.
    next.u16(2).u8(5).u16(1).u16(1).raw(deflatedLoaderData({0, 7, 8, 9}));
    SwfWriter records;
    records.record(36, body.bytes()).record(20, next.bytes());
    SwfWriter::Movie header;
    // With this signature the movie body is itself deflated, so the bitmap's stream is read
    // through a second inflation.
    header.signature = "CWS";
    swf::movie_def_impl* m = load(SwfWriter::movie(records.showFrame().end().bytes(), header));
    ASSERT_NE(nullptr, m);
    RecordedBitmap* bitmap = bitmapOf(m, 1);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(expected, bitmap->pixels);
    ASSERT_NE(nullptr, bitmapOf(m, 2));
    EXPECT_EQ((LoaderBytes{7, 8, 9}), bitmapOf(m, 2)->pixels);
    EXPECT_EQ(0, countLogLines("E:"));
    m->drop_ref();
}

// An image of many rows against one zlib inflation of its data into a
// buffer of the image's size: the same pixels (zero where the data stops)
// and the same failure line, for data that is whole, too long, cut short
// or damaged.
TEST_F(DefinitionLoaders, LosslessDataWholeLongShortOrDamaged)
{
    const int width = 200;
    const int height = 100;
    // Four bytes a pixel make 80,000 bytes. The plain data is 5,000 longer, which serves the case
    // that overruns the image.
    const size_t size = static_cast<size_t>(width) * height * 4;
    // A fixed seed gives the same data on each run.
    std::mt19937 random(3);
    LoaderBytes plain(size + 5000);
    // One byte in seven is random and the rest change slowly, so the data packs well but still
    // leaves a stream long enough to cut or damage in the middle.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i % 7 == 0 ? random() : i / 13);
    const LoaderBytes whole = deflatedLoaderData(LoaderBytes(plain.begin(), plain.begin() + static_cast<long>(size)));
    // Returns a copy with one byte changed. XOR with a nonzero value always alters the byte,
    // whatever it held.
    auto damaged = [&](size_t at) {
        LoaderBytes d = whole;
        d[at] ^= 0x55;
        return d;
    };
    // Output that is full while input remains gives Z_BUF_ERROR. Input that merely runs out is no
    // failure, so the cut stream expects Z_OK and zeros for the missing part. The last byte
    // belongs to the checksum, so damage there is reported after all the pixels have come out.
    const struct
    {
        const char* name;
        LoaderBytes packed;
        int failure;
    } cases[] = {
        {"whole", whole, Z_OK},
        {"longer than the image", deflatedLoaderData(plain), Z_BUF_ERROR},
        {"cut short", LoaderBytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 3 / 5)), Z_OK},
        {"damaged body", damaged(whole.size() / 2), Z_DATA_ERROR},
        {"damaged checksum", damaged(whole.size() - 1), Z_DATA_ERROR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Zeroed first, so that the part inflate never reaches compares equal to the cleared rest
        // of the image.
        LoaderBytes unpacked(size, 0);
        z_stream z = {};
        ASSERT_EQ(Z_OK, inflateInit(&z));
        z.next_in = const_cast<Bytef*>(c.packed.data());
        z.avail_in = static_cast<uInt>(c.packed.size());
        z.next_out = unpacked.data();
        z.avail_out = static_cast<uInt>(size);
        int failure = Z_OK;
        // Stops when the input is used up, at the end of the stream or on the first error. A cut
        // stream leaves by the first way, with failure still Z_OK.
        while (z.avail_in > 0)
        {
            const int result = inflate(&z, Z_SYNC_FLUSH);
            if (result == Z_STREAM_END)
                break;
            if (result != Z_OK)
            {
                failure = result;
                break;
            }
        }
        inflateEnd(&z);
        // Checks the reference inflation itself before the loader is compared with it.
        EXPECT_EQ(c.failure, failure);
        LoaderBytes expected;
        // Type 20 with format 5 stores an unused byte ahead of red, green and blue; the expected
        // pixels leave it out.
        for (size_t i = 0; i < size; i += 4)
            expected.insert(expected.end(), {unpacked[i + 1], unpacked[i + 2], unpacked[i + 3]});

        SwfWriter body;
        body.u16(1).u8(5).u16(width).u16(height).raw(c.packed);
        swf::movie_def_impl* m = loadRecords(SwfWriter().record(20, body.bytes()).bytes());
        ASSERT_NE(nullptr, bitmapOf(m, 1));
        EXPECT_EQ(expected, bitmapOf(m, 1)->pixels);
        // The loader must log the same zlib code as the reference, once for the image and not once
        // for each row.
        if (failure == Z_OK)
            EXPECT_EQ(0, countLogLines("inflate_wrapper()"));
        else
            EXPECT_EQ(1, countLogLines("inflate_wrapper() inflate() returned " + std::to_string(failure) + "\n"));
        m->drop_ref();
        // The log runs on between cases, and the counts above hold only if each case starts with
        // an empty one.
        logLines().clear();
    }
}

TEST_F(DefinitionLoaders, LosslessWithoutDataOrTooLargeIsEmpty)
{
    // A record ending after its header.
    swf::movie_def_impl* m =
        loadRecords(SwfWriter().record(36, SwfWriter().u16(1).u8(5).u16(4).u16(4).bytes()).bytes());
    ASSERT_NE(nullptr, bitmapOf(m, 1));
    EXPECT_EQ("empty", bitmapOf(m, 1)->kind);
    m->drop_ref();

    // 65535 x 65535 pixels would overflow an int and exhaust memory.
    m = loadRecords(losslessRecord(36, 5, 65535, 65535, 0, {1, 2, 3, 4}));
    ASSERT_NE(nullptr, bitmapOf(m, 1));
    EXPECT_EQ("empty", bitmapOf(m, 1)->kind);
    EXPECT_EQ(1, countLogLines("is too large"));
    m->drop_ref();

    // A record claiming 128 KiB at the end of a movie that holds a few of
    // them: 39,424 x 1,024 pixels cannot come of the bytes present.
    SwfWriter head;
    head.recordHeader(36, 131080, true).u16(1).u8(5).u16(39424).u16(1024).raw({0x78, 0x9C, 0x03, 0x00});
    m = loadRecords(head.bytes());
    ASSERT_NE(nullptr, bitmapOf(m, 1));
    EXPECT_EQ("empty", bitmapOf(m, 1)->kind);
    // Two, because the log still holds the line from the image before.
    EXPECT_EQ(2, countLogLines("is too large"));
    m->drop_ref();
}

// Holds for a build without jpeglib: the images cannot be decoded, but their ids must still lead
// to a bitmap, so that shapes referring to them find one.
TEST_F(DefinitionLoaders, JpegRecordsGiveEmptyBitmaps)
{
    SwfWriter w;
    w.record(6, {1, 0, 0xFF, 0xD8});
    w.record(21, {2, 0, 0xFF, 0xD8});
    // The id 3, then a 32-bit count of 2 for the JPEG bytes before the alpha data; no alpha data
    // follows.
    w.record(35, {3, 0, 2, 0, 0, 0, 0xFF, 0xD8});
    // The shared JPEG tables have no id of their own, so this record defines no character.
    w.record(8, {0xFF, 0xD8});
    swf::movie_def_impl* m = loadRecords(w.bytes());
    for (int id : {1, 2, 3})
    {
        ASSERT_NE(nullptr, bitmapOf(m, id));
        EXPECT_EQ("empty", bitmapOf(m, id)->kind);
    }
    EXPECT_EQ(2, countLogLines("E:the SWF player is not linked to jpeglib -- can't load jpeg image data!\n"));
    EXPECT_EQ(1, countLogLines("E:the SWF player is not linked to jpeglib/zlib -- can't load jpeg/zipped image "
                               "data!\n"));
    // The messages above come from loaders that ran, not from record types nobody handles.
    EXPECT_EQ(0, countLogLines("no tag loader"));
    m->drop_ref();
}

TEST_F(DefinitionLoaders, WithoutRenderHandlerBitmapsArePlaceholders)
{
    // Takes away the handler that SetUp installed. It has to happen before loading, when the
    // bitmaps are made.
    swf::set_render_handler(nullptr);
    SwfWriter w;
    w.record(6, {1, 0});
    w.raw(losslessRecord(20, 5, 1, 1, 0, {0, 1, 2, 3}));
    swf::movie_def_impl* m = loadRecords(w.bytes());
    // Both records name character 1; each made its placeholder.
    ASSERT_NE(nullptr, m->get_bitmap_character(1));
    swf::bitmap_info* bi = m->get_bitmap_character(1)->get_bitmap_info();
    ASSERT_NE(nullptr, bi);
    // The placeholder ignores the 1 by 1 size in the record and has no pixels to lock, so callers
    // must allow for null.
    EXPECT_EQ(0, bi->get_width());
    EXPECT_EQ(nullptr, bi->lock());
    // The bitmap list grows with each record, whereas the dictionary has one place for id 1.
    EXPECT_EQ(2, m->get_bitmap_info_count());
    m->drop_ref();
}

// Builds a record of type 200: id, a size of 2 by 2, a packed flag, the declared byte count and
// the data. The declared count is passed separately from the data so that a test can make the two
// disagree.
LoaderBytes nativeRecord(int id, bool packed, std::uint32_t declared, const LoaderBytes& data)
{
    SwfWriter body;
    body.u16(static_cast<std::uint16_t>(id)).u16(2).u16(2).u8(packed ? 1 : 0).u32(declared);
    body.raw(packed ? deflatedLoaderData(data) : data);
    return SwfWriter().record(200, body.bytes()).bytes();
}

// Four pixels of four bytes make the 16 bytes used here. Raw and packed data must both reach the
// renderer unchanged, and a false count must give an empty bitmap and not a missing one.
TEST_F(DefinitionLoaders, NativeImagesGoToTheRendererUnread)
{
    LoaderBytes sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(static_cast<std::uint8_t>(i * 3));
    // One byte more than the record declares; the renderer must get the declared 16 and not this
    // one.
    LoaderBytes rawWithTail = sixteen;
    rawWithTail.push_back(0xAA);
    SwfWriter w;
    w.raw(nativeRecord(1, false, 16, rawWithTail));
    w.raw(nativeRecord(2, true, 16, sixteen));
    w.raw(nativeRecord(3, false, 17, sixteen));          // more than the record holds
    w.raw(nativeRecord(4, true, 0xFFFFFFF0u, sixteen)); // beyond any image
    swf::movie_def_impl* m = loadRecords(w.bytes());
    EXPECT_EQ("native", bitmapOf(m, 1)->kind);
    EXPECT_EQ(sixteen, bitmapOf(m, 1)->pixels);
    EXPECT_EQ(2, bitmapOf(m, 1)->get_width());
    EXPECT_EQ(sixteen, bitmapOf(m, 2)->pixels);
    EXPECT_EQ("empty", bitmapOf(m, 3)->kind);
    EXPECT_EQ("empty", bitmapOf(m, 4)->kind);
    EXPECT_EQ(1, countLogLines("image 3 claims 17 bytes; refused"));
    EXPECT_EQ(1, countLogLines("image 4 claims"));
    m->drop_ref();
}

TEST_F(DefinitionLoaders, ARawNativeImagePastTheFilesEndIsRefused)
{
    // The last record claims 64 MiB of raw pixels, and a length to match,
    // but the file ends 16 bytes in: refused without taking the memory.
    const std::uint32_t claimed = 64u << 20;
    SwfWriter body;
    body.u16(5).u16(4096).u16(4096).u8(0).u32(claimed);
    for (int i = 0; i < 16; ++i)
        body.u8(static_cast<std::uint8_t>(i));
    SwfWriter w;
    // Writes the record header by hand. The low six bits all set mean that a 32-bit length
    // follows. That length is the 11 bytes before the pixels plus the claimed pixels, 67,108,875
    // in all.
    w.u16(static_cast<std::uint16_t>(200 << 6 | 0x3F)).u32(static_cast<std::uint32_t>(body.bytes().size() - 16 + claimed));
    w.raw(body.bytes());
    // No frame or end record is added, because its bytes would count as pixel data and the log
    // would no longer say that the file holds 16.
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes()));
    EXPECT_EQ("empty", bitmapOf(m, 5)->kind);
    EXPECT_EQ(1, countLogLines("image 5 claims 67108864 bytes; the file holds 16; refused"));
    m->drop_ref();
}

// An address to compare and never to follow: nothing lies behind it.
duz::video::ITexture* const kFakeTexture = reinterpret_cast<duz::video::ITexture*>(0x1234);
// Global because the callback is a plain function with no place for a context. A test that reads
// it has to clear it first.
std::vector<std::string> g_textureRequests;
// Notes the request, then supplies a texture for the name hero alone, so that both the found and
// the not found outcome can be checked.
duz::video::ITexture* textureForHero(const char* name, int width, int height)
{
    g_textureRequests.push_back(std::string(name) + " " + std::to_string(width) + "x" + std::to_string(height));
    return std::string(name) == "hero" ? kFakeTexture : nullptr;
}

// Ids are shared on purpose to show which kind wins: 1 is a font and a character, 2 a character
// and a bitmap, 3 a bitmap and a sound. Ids 4 and 5 have one kind each, and 9 has none.
TEST_F(DefinitionLoaders, ExportsFollowFontCharacterBitmapSoundOrder)
{
    swf::movie_def_impl m(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    // The movie lives on the stack, so this reference keeps the count from falling to zero when
    // others are dropped.
    m.add_ref();
    swf::smart_ptr<swf::font> f = new swf::font(nullptr);
    swf::smart_ptr<swf::character_def> c = new swf::character_def(nullptr);
    swf::smart_ptr<swf::bitmap_info> image = new swf::bitmap_info(4, 2);
    swf::smart_ptr<swf::bitmap_info> other = new swf::bitmap_info(8, 8);
    swf::smart_ptr<swf::bitmap_character> b = new swf::bitmap_character(nullptr, image.get_ptr());
    swf::smart_ptr<swf::bitmap_character> b2 = new swf::bitmap_character(nullptr, other.get_ptr());
    swf::smart_ptr<swf::sound_sample> s = new swf::sound_sample(nullptr);
    m.add_font(1, f.get_ptr());
    m.add_character(1, c.get_ptr());
    m.add_character(2, c.get_ptr());
    m.add_bitmap_character(2, b.get_ptr());
    m.add_bitmap_character(3, b.get_ptr());
    m.add_sound_sample(3, s.get_ptr());
    m.add_bitmap_character(5, b2.get_ptr());
    m.add_sound_sample(4, s.get_ptr());

    g_textureRequests.clear();
    swf::register_texture_loader_callback(textureForHero);
    SwfWriter body;
    // The number of entries, which has to match the six id and name pairs that follow.
    body.u16(6);
    body.u16(1).stringz("a").u16(2).stringz("b").u16(3).stringz("hero").u16(4).stringz("d").u16(9).stringz("gone");
    body.u16(5).stringz("plain");
    LoaderBytes record = SwfWriter().record(56, body.bytes()).bytes();
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(record.size()), record.data());
    swf::stream in(&file);
    // Calling the loader directly takes the steps a movie load would: open_tag reads the header
    // and sets the record's end, and close_tag must pair with it.
    EXPECT_EQ(56, in.open_tag());
    swf::export_loader(&in, 56, &m);
    in.close_tag();

    // Exported as a small a and found by a capital: names are looked up without regard to case.
    EXPECT_EQ(f.get_ptr(), m.get_exported_resource("A"));
    EXPECT_EQ(c.get_ptr(), m.get_exported_resource("b"));
    EXPECT_EQ(b.get_ptr(), m.get_exported_resource("hero"));
    EXPECT_EQ(s.get_ptr(), m.get_exported_resource("d"));
    EXPECT_EQ(b2.get_ptr(), m.get_exported_resource("plain"));
    EXPECT_EQ(nullptr, m.get_exported_resource("gone"));
    EXPECT_EQ(1, countLogLines("E:export error: don't know how to export resource 'gone'\n"));
    // Textures are asked for bitmaps that are exported as bitmaps, with their pixel size and in
    // record order. Id 2 also has a bitmap, but the character won there, so b is missing from the
    // list.
    EXPECT_EQ((std::vector<std::string>{"hero 4x2", "plain 8x8"}), g_textureRequests);
    EXPECT_EQ(kFakeTexture, image->get_texture());
    // A null answer from the callback leaves the bitmap without a texture, and its export still
    // succeeds.
    EXPECT_EQ(nullptr, other->get_texture());
}

TEST_F(DefinitionLoaders, ExportsEndWithTheData)
{
    // An export record claiming 60,000 entries and 1,000 bytes, at the end
    // of data holding one entry: the entry is read, the rest are not
    // looked up (each logged an empty name before).
    swf::movie_def_impl m(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    m.add_ref();
    swf::smart_ptr<swf::character_def> c = new swf::character_def(nullptr);
    m.add_character(7, c.get_ptr());
    // Nine bytes stand behind a claimed length of 1,000, so the end of the file and not the end of
    // the record has to stop the loop.
    LoaderBytes record = SwfWriter().recordHeader(56, 1000).u16(60000).u16(7).stringz("last").bytes();
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(record.size()), record.data());
    swf::stream in(&file);
    EXPECT_EQ(56, in.open_tag());
    swf::export_loader(&in, 56, &m);
    in.close_tag();
    EXPECT_EQ(c.get_ptr(), m.get_exported_resource("last"));
    EXPECT_EQ(0, countLogLines("export error"));
}

TEST_F(DefinitionLoaders, NamesClassesScenesAndDroppedRecords)
{
    SwfWriter w;
    // Six bytes are the five letters and the closing zero. The label comes before the first frame
    // is shown, so it belongs to frame 0.
    w.recordHeader(43, 6).stringz("Intro");
    // Names id 0 and an id 7 that the movie does not define; neither may log an error.
    w.record(76, SwfWriter().u16(2).u16(0).stringz("Main").u16(7).stringz("Hero").bytes());
    w.record(86, SwfWriter().vu32(1).vu32(0).stringz("Scene 1").vu32(1).vu32(0).stringz("start").bytes());
    w.record(58, SwfWriter().stringz("digest").bytes());
    w.record(64, SwfWriter().u16(0).stringz("digest").bytes());
    w.record(77, SwfWriter().stringz("<rdf/>").bytes());
    w.record(66, {1, 0, 2, 0});
    w.record(60, {1, 0, 0, 0});
    w.record(61, {1, 0, 0, 0});
    // Two bits are set in 0x18, and the two attribute flags checked below must both be true.
    w.record(69, {0x18, 0, 0, 0});
    // Names a font that is absent, which is passed over without an error.
    w.record(88, SwfWriter().u16(9).stringz("Absent").stringz("(c)").bytes());
    // A symbol class record claiming more pairs than it holds.
    w.record(76, SwfWriter().u16(60000).u16(1).stringz("Short").bytes());
    swf::movie_def_impl* m = loadRecords(w.bytes());
    // Starts at -1, so that the 0 below must have been written by the lookup.
    int frame = -1;
    // Labels, like exported names, are found without regard to case.
    EXPECT_TRUE(m->get_labeled_frame("intro", &frame));
    EXPECT_EQ(0, frame);
    EXPECT_TRUE(m->m_attributes[0]);
    EXPECT_TRUE(m->m_attributes[1]);
    // Covers the records that have no effect checked here: each type must at least have a loader.
    EXPECT_EQ(0, countLogLines("no tag loader"));
    EXPECT_EQ(0, countLogLines("E:"));
    m->drop_ref();
}

TEST_F(DefinitionLoaders, FontNameRenamesTheFontInPlainStyle)
{
    swf::movie_def_impl m(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    m.add_ref();
    swf::smart_ptr<swf::font> f = new swf::font(nullptr);
    const swf::ev_string defaultName = f->get_name();
    // Makes sure the new name differs from the default, or the later check would pass without any
    // renaming.
    EXPECT_NE(swf::ev_string("Menu Bold"), defaultName);
    m.add_font(3, f.get_ptr());
    LoaderBytes record = SwfWriter().record(88, SwfWriter().u16(3).stringz("Menu Bold").stringz("(c)").bytes()).bytes();
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(record.size()), record.data());
    swf::stream in(&file);
    in.open_tag();
    swf::define_font_name(&in, 88, &m);
    in.close_tag();
    EXPECT_EQ(swf::ev_string("Menu Bold"), f->get_name());
    // The word Bold is part of the name only; the style flags are not worked out from it.
    EXPECT_FALSE(f->is_bold());
    EXPECT_FALSE(f->is_italic());
}

// The first two bytes are the id 4, low byte first. A missing text is reported and the load goes
// on.
TEST_F(DefinitionLoaders, CsmSettingsForAnAbsentTextAreLogged)
{
    swf::movie_def_impl* m = loadRecords(SwfWriter().record(74, {4, 0, 0, 0}).bytes());
    EXPECT_EQ(1, countLogLines("E:define_csm_textsetting_loader: can't find text w/ id 4"));
    m->drop_ref();
}

// Builds one good movie out of many record types, then feeds the loader shortened and altered
// copies of it. Few results are checked: the test mainly asks that each load returns a movie that
// can be used and released.
TEST_F(DefinitionLoaders, DamagedAndTruncatedDefinitionRecordsLoadWithoutHarm)
{
    SwfWriter w;
    w.raw(losslessRecord(20, 3, 3, 2, 1, {255, 0, 0, 0, 0, 255, 0, 1, 0, 9, 1, 1, 0, 9}));
    w.raw(losslessRecord(36, 4, 3, 1, 0, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0, 0}));
    w.raw(losslessRecord(36, 5, 2, 1, 0, {128, 64, 0, 128, 0, 9, 9, 9}));
    w.raw(nativeRecord(4, true, 16, LoaderBytes(16, 7)));
    w.raw(nativeRecord(5, false, 4, LoaderBytes(4, 7)));
    w.record(56, SwfWriter().u16(2).u16(1).stringz("one").u16(4).stringz("four").bytes());
    w.record(86, SwfWriter().vu32(1).vu32(0).stringz("Scene 1").vu32(1).vu32(0).stringz("start").bytes());
    w.record(76, SwfWriter().u16(1).u16(0).stringz("Main").bytes());
    w.showFrame().end();
    // In the plain movie damage hits the records directly; in the packed one it mostly hits the
    // deflated body and so tests the inflation as well.
    for (const char* signature : {"FWS", "CWS"})
    {
        SwfWriter::Movie h;
        h.signature = signature;
        const LoaderBytes whole = SwfWriter::movie(w.bytes(), h);
        // Tries every length from no bytes at all to the whole movie. load must return a movie
        // even for an empty file, since drop_ref is called on the result straight away.
        for (std::size_t n = 0; n <= whole.size(); ++n)
            load(LoaderBytes(whole.begin(), whole.begin() + n))->drop_ref();
        // Seeded anew for each signature, so a failing copy can be found again by its number.
        std::mt19937 random(77);
        for (int copy = 0; copy < 300; ++copy)
        {
            LoaderBytes damaged = whole;
            // Up to three bytes change: two picks may fall on the same place, or a new value may
            // equal the old one.
            for (int c = 0; c < 3; ++c)
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            swf::movie_def_impl* m = load(damaged);
            // Images that were refused must still have an entry, so code that walks the list need
            // not expect null.
            for (int i = 0; i < m->get_bitmap_info_count(); ++i)
                EXPECT_NE(nullptr, m->get_bitmap_info(i));
            m->drop_ref();
        }
    }
}

} // namespace
