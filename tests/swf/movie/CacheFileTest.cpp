// Cache files beside movies: the characters' mesh sets written and read
// back, refused headers, records out of sync, and a movie read by the
// player with cache files on.
#include "MovieTestSupport.h"

#include "base/ev_file.h"
#include "base/membuf.h"
#include "display/player.h"
#include "movie/mesh_set.h"
#include "movie/shape.h"
#include "support/RecordingRenderHandler.h"
#include "support/SwfWriter.h"
#include "support/TempDir.h"

using movietest::countLogLines;
using movietest::logLines;
using testsupport::SwfWriter;

namespace
{

typedef std::vector<std::uint8_t> CacheBytes;

// The box that the outline in cacheShapeRecord fills exactly, in twips: 0 to 2000 across and 0 to
// 1000 down, or 100 by 50 pixels.
const std::int32_t kCacheShapeBounds[4] = {0, 2000, 0, 1000};

// Builds a type 22 shape record with one solid fill, one line style and a closed outline. One of
// the edges is a curve, so the outline has to be flattened to a tolerance before it can be drawn
// as a mesh.
CacheBytes cacheShapeRecord(std::uint16_t id)
{
    SwfWriter body;
    body.styleArrays({SwfWriter::FillStyle::solid(1, 2, 3)}, {SwfWriter::LineStyle()}, 22).shapeBitWidths(1, 1);
    SwfWriter::StyleChange c;
    c.moveTo = std::make_pair(0, 0);
    c.fill0 = 1;
    c.line = 1;
    // The two widths repeat those given to shapeBitWidths. One bit is enough for style index 1,
    // and a different width here would shift the bits that follow.
    body.shapeStyleChange(c, 1, 1);
    // The pen goes (0,0), (2000,0), then curves by way of (2000,500) to (1500,1000), then to
    // (0,1000). The last edge of -1000 brings it back to the start and closes the fill.
    body.shapeStraightEdge(2000, 0).shapeCurvedEdge(0, 500, -500, 500).shapeStraightEdge(-1500, 0);
    body.shapeStraightEdge(0, -1000);
    return SwfWriter().defineShape(22, id, kCacheShapeBounds, body.shapeEnd().bytes()).bytes();
}

// Shapes 1 and 0x8001 and an empty sprite 5.
CacheBytes cacheMovie()
{
    SwfWriter w;
    w.raw(cacheShapeRecord(1)).raw(cacheShapeRecord(0x8001));
    w.defineSprite(5, 1, SwfWriter().showFrame().end().bytes());
    return SwfWriter::movie(w.showFrame().end().bytes());
}

// Returns the cache as a vector copied out of the memory file, so the result can be compared, cut
// or stored after the file is gone.
CacheBytes writtenCache(swf::movie_def_impl* m)
{
    swf::ev_file out(swf::ev_file::memory_buffer);
    m->output_cached_data(&out, swf::cache_options());
    const swf::membuf* b = out.get_memory_buffer();
    return CacheBytes(b->data(), b->data() + b->size());
}

// Takes the bytes by value, which lets callers pass a braced list or a const cache while the
// memory file still gets a writable pointer.
void readCache(swf::movie_def_impl* m, CacheBytes bytes)
{
    swf::ev_file in(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
    m->input_cached_data(&in);
}

// Gives null when the id is missing or belongs to something other than a shape, such as sprite 5.
// The tests use the result unchecked, so pass ids that cacheMovie defines as shapes.
swf::shape_character_def* cacheShape(swf::movie_def_impl* m, int id)
{
    return dynamic_cast<swf::shape_character_def*>(m->get_character_def(id));
}

class CacheFiles : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
        swf::set_render_handler(&m_renderer);
    }
    // The render handler, the cache switch and the file opener are global. They are put back here
    // so that a later test does not draw into a destroyed m_renderer or read cache files by
    // surprise.
    void TearDown() override
    {
        swf::set_render_handler(nullptr);
        swf::set_use_cache_files(false);
        swf::register_file_opener_callback(nullptr);
        movietest::MovieLoadingTest::TearDown();
    }

    // Draws with an identity matrix and colour transform. The first such draw of a shape leaves
    // one mesh set in it, and a repeat at the same scale reuses that set.
    static void drawAtScaleOne(swf::shape_character_def* s)
    {
        s->display(swf::matrix(), swf::cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    }

    testsupport::RecordingRenderHandler m_renderer;
};

// The six bytes are the letters g, s, c, the version 6, and the id 0xFFFF that ends the list of
// characters.
TEST_F(CacheFiles, EmptyDictionaryWritesSixBytes)
{
    swf::movie_def_impl* m = load(SwfWriter::movie(SwfWriter().showFrame().end().bytes()));
    EXPECT_EQ(CacheBytes({0x67, 0x73, 0x63, 0x06, 0xFF, 0xFF}), writtenCache(m));
    m->drop_ref();
}

TEST_F(CacheFiles, MeshSetsRoundTrip)
{
    swf::movie_def_impl* a = load(cacheMovie());
    drawAtScaleOne(cacheShape(a, 1));
    swf::shape_character_def* high = cacheShape(a, 0x8001);
    drawAtScaleOne(high);
    // Four times the scale needs a finer mesh, so this shape ends up with two sets while shape 1
    // keeps one.
    high->display(swf::matrix(), swf::cxform(), 4.0f, high->get_fill_styles(), high->get_line_styles());
    const CacheBytes cache = writtenCache(a);

    swf::movie_def_impl* b = load(cacheMovie());
    readCache(b, cache);
    EXPECT_TRUE(logLines().empty());
    // Ids from 0x8000 on came back to their own shape.
    ASSERT_EQ(1, cacheShape(b, 1)->get_cached_meshes().size());
    ASSERT_EQ(2, cacheShape(b, 0x8001)->get_cached_meshes().size());
    EXPECT_FLOAT_EQ(3.75f, cacheShape(b, 0x8001)->get_cached_meshes()[1]->get_error_tolerance());
    // Writing the restored sets again must give the same bytes, which covers whatever the checks
    // on counts and tolerance leave out.
    EXPECT_EQ(cache, writtenCache(b));

    // Drawn from the cache: the same strip, no new set.
    m_renderer.calls.clear();
    drawAtScaleOne(cacheShape(a, 1));
    // Copied, because the recorder is cleared before the second definition is drawn.
    const std::vector<testsupport::RenderCall> fromTessellation = m_renderer.calls;
    m_renderer.calls.clear();
    drawAtScaleOne(cacheShape(b, 1));
    EXPECT_EQ(1, cacheShape(b, 1)->get_cached_meshes().size());
    ASSERT_EQ(fromTessellation.size(), m_renderer.calls.size());
    for (std::size_t i = 0; i < fromTessellation.size(); ++i)
        EXPECT_EQ(fromTessellation[i].coords, m_renderer.calls[i].coords) << i;
    a->drop_ref();
    b->drop_ref();
}

TEST_F(CacheFiles, RefusedHeaders)
{
    swf::movie_def_impl* m = load(cacheMovie());
    readCache(m, {'g', 's', 'c', 5, 0xFF, 0xFF});
    EXPECT_EQ(1, countLogLines("cached data is version 5, but we require version 6; skipping\n"));
    // The letters are compared with their case, so capitals are refused even with the right
    // version.
    readCache(m, {'G', 'S', 'C', 6, 0xFF, 0xFF});
    EXPECT_EQ(1, countLogLines("cache file does not have the correct format; skipping\n"));
    // A good header with nothing after it: the end of the data comes where the first id or 0xFFFF
    // should be.
    readCache(m, {'g', 's', 'c', 6});
    EXPECT_EQ(1, countLogLines("unexpected eof reading cache file (characters); skipping\n"));
    m->drop_ref();
}

// Puts a cache together by hand: shape 1, the sprite, an id 77 that the movie lacks, then shape
// 0x8001. The reader gives up at 77, so 0x8001 stays without meshes although its record is well
// formed.
TEST_F(CacheFiles, UnknownIdStopsAfterEarlierRecords)
{
    swf::movie_def_impl* a = load(cacheMovie());
    drawAtScaleOne(cacheShape(a, 1));
    swf::ev_file out(swf::ev_file::memory_buffer);
    const unsigned char header[4] = {'g', 's', 'c', 6};
    out.write_bytes(header, 4);
    out.write_le16(1);
    cacheShape(a, 1)->output_cached_data(&out, swf::cache_options());
    out.write_le16(5); // the sprite: an id alone
    out.write_le16(77);
    out.write_le16(0x8001);
    cacheShape(a, 1)->output_cached_data(&out, swf::cache_options());
    out.write_le16(0xFFFF);
    const swf::membuf* buffer = out.get_memory_buffer();
    CacheBytes cache(buffer->data(), buffer->data() + buffer->size());

    swf::movie_def_impl* b = load(cacheMovie());
    readCache(b, cache);
    EXPECT_EQ(1, countLogLines("sync error in cache file (reading characters)!  Skipping rest of cache data.\n"));
    EXPECT_EQ(1, cacheShape(b, 1)->get_cached_meshes().size());
    EXPECT_EQ(0, cacheShape(b, 0x8001)->get_cached_meshes().size());

    // A record cut short: what came before stays, the end is reported.
    swf::movie_def_impl* c = load(cacheMovie());
    // Twenty bytes are the 4 of the header, the 2 of the id and the first 14 of what shape 1
    // wrote, so the data ends inside that record.
    cache.resize(20);
    readCache(c, cache);
    EXPECT_EQ(1, countLogLines("unexpected eof reading cache file (characters); skipping\n"));
    a->drop_ref();
    b->drop_ref();
    c->drop_ref();
}

swf::ev_file* cacheTestOpener(const char* path)
{
    return new swf::ev_file(path, "rb");
}

// The cache is looked for under the movie's full name with .gsc added. The opener and the switch
// have to be set before create_movie, since the cache is read while the movie is created.
TEST_F(CacheFiles, PlayerReadsTheCacheFileWhenAsked)
{
    testsupport::TempDir dir;
    const std::string moviePath = dir.write("menu.swf", cacheMovie());
    {
        // This definition is drawn and dropped before the player starts, so the meshes found later
        // can only have come from the file.
        swf::movie_def_impl* a = load(cacheMovie());
        drawAtScaleOne(cacheShape(a, 1));
        dir.write("menu.swf.gsc", writtenCache(a));
        a->drop_ref();
    }
    swf::register_file_opener_callback(cacheTestOpener);
    swf::set_use_cache_files(true);
    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    swf::movie_def_impl* m = p->create_movie(moviePath.c_str());
    ASSERT_NE(nullptr, m);
    swf::shape_character_def* s = cacheShape(m, 1);
    ASSERT_EQ(1, s->get_cached_meshes().size());
    // Kept to compare addresses after drawing: the same count alone would not show that the set
    // had not been replaced.
    const swf::mesh_set* cached = s->get_cached_meshes()[0];
    m_renderer.calls.clear();
    drawAtScaleOne(s);
    // Drawn without tessellating: the set from the file served.
    EXPECT_EQ(1, s->get_cached_meshes().size());
    EXPECT_EQ(cached, s->get_cached_meshes()[0]);
    EXPECT_FALSE(m_renderer.calls.empty());

    // Without the switch no cache is read.
    swf::set_use_cache_files(false);
    // A new player, so that the check does not look at the definition already filled from the
    // cache.
    swf::smart_ptr<swf::player> q = new swf::player(nullptr);
    swf::movie_def_impl* plain = q->create_movie(moviePath.c_str());
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0, cacheShape(plain, 1)->get_cached_meshes().size());
}

} // namespace
