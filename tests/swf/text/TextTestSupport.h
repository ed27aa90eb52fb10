// Shared helpers of the font tests: the player log as lines, a fixture with
// a recording render handler and the test font table, fonts read from
// SwfWriter records, and FreeType's own renders of glyphs to compare with.
#pragma once

#include "as/event_id.h"
#include "base/ev_file.h"
#include "display/player.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"
#include "support/RecordingRenderHandler.h"
#include "support/SwfWriter.h"
#include "support/TestFontFiles.h"
#include "text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texttest
{

// Gives font tests a shared setup and two sources of evidence: captured log lines and a separate
// FreeType render. The fixture's SetUp registers the log callback, which appends to one static
// vector, and tests then count lines in it by fragment. Movies are built from raw records in
// memory and read by the real loader, while drawing goes to the recording handler. TearDown undoes
// the global registrations, so a derived fixture has to call both base methods.
inline std::vector<std::string>& textLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// The prefix lets a count tell errors from messages, as the fragment "E:missing" matches errors
// alone.
inline void recordTextLog(bool error, const char* text)
{
    textLog().push_back(std::string(error ? "E:" : "M:") + text);
}

// Counts lines, not occurrences: a line that holds the fragment twice adds one.
inline int countTextLog(const std::string& fragment)
{
    int n = 0;
    for (const std::string& line : textLog())
        if (line.find(fragment) != std::string::npos)
            ++n;
    return n;
}

// A glyph as FreeType renders it when asked the provider's way.
struct FreeTypeGlyph
{
    int width = 0, rows = 0, pitch = 0;
    // Packed without row padding, so the index uses width, not pitch: with width 5, at(2, 1) reads
    // element 7.
    std::vector<std::uint8_t> coverage; // rows of width bytes
    // In FreeType's 26.6 fixed point, 64 units to the pixel: an advance of 640 is 10 pixels.
    long horiAdvance = 0, horiBearingX = 0, horiBearingY = 0, metricsWidth = 0, metricsHeight = 0;
    std::uint8_t at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= rows ? 0 : coverage[static_cast<size_t>(y * width + x)];
    }
};

// FreeType opened in the test, apart from the provider's.
class FreeTypeReference
{
public:
    // A failed open leaves m_face null instead of throwing, so check ok() before calling render().
    explicit FreeTypeReference(const char* path)
    {
        if (FT_Init_FreeType(&m_library) == 0)
            FT_New_Face(m_library, path, 0, &m_face);
    }
    ~FreeTypeReference()
    {
        // The face goes first, because closing the library also destroys its faces and would leave
        // m_face dangling.
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FreeTypeReference(const FreeTypeReference&) = delete;
    FreeTypeReference& operator=(const FreeTypeReference&) = delete;

    bool ok() const { return m_face != nullptr; }
    FT_Face face() const { return m_face; }

    FreeTypeGlyph render(std::uint32_t code, int pixelSize)
    {
        FreeTypeGlyph g;
        // A width of 0 means the same as the height. These are EXPECT checks because ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_EQ(0, FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize)));
        EXPECT_EQ(0, FT_Load_Char(m_face, code, FT_LOAD_RENDER));
        const FT_GlyphSlot slot = m_face->glyph;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.pitch = slot->bitmap.pitch;
        // Copied out because the next load overwrites the face's single glyph slot.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage.push_back(slot->bitmap.buffer[y * g.pitch + x]);
        g.horiAdvance = slot->metrics.horiAdvance;
        g.horiBearingX = slot->metrics.horiBearingX;
        g.horiBearingY = slot->metrics.horiBearingY;
        g.metricsWidth = slot->metrics.width;
        g.metricsHeight = slot->metrics.height;
        return g;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::reset_log();
        swf::register_log_callback(recordTextLog);
        // The vector outlives each test, so without this a count would include lines from earlier
        // tests.
        textLog().clear();
        testsupport::resetTestFontFiles();
        swf::clears_tag_loaders();
        swf::ensure_loaders_registered();
        swf::standard_method_map_init();
        swf::set_render_handler(&m_renderer);
    }

    void TearDown() override
    {
        // The handler is a member of the fixture, so the global pointer must be cleared before the
        // fixture dies.
        swf::set_render_handler(nullptr);
        swf::clears_tag_loaders();
        swf::clear_standard_method_map();
        swf::clear_standard_property_map();
        swf::clear_standard_fnames();
        testsupport::resetTestFontFiles();
        swf::reset_log();
    }

    // A movie of the records (a frame and the end added), read for the
    // player; the caller drops it.
    static swf::movie_def_impl* loadFontMovie(const std::vector<std::uint8_t>& records, swf::player* p = nullptr,
                                              bool loadShapes = true)
    {
        std::vector<std::uint8_t> bytes =
            testsupport::SwfWriter::movie(testsupport::SwfWriter().raw(records).showFrame().end().bytes());
        swf::movie_def_impl* m = new swf::movie_def_impl(
            p, swf::DO_LOAD_BITMAPS, loadShapes ? swf::DO_LOAD_FONT_SHAPES : swf::DO_NOT_LOAD_FONT_SHAPES);
        // This is the reference the caller drops, and it is taken before read() so the movie is
        // already held while it loads.
        m->add_ref();
        swf::ev_file* in = new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
        m->read(in);
        return m;
    }

    testsupport::RecordingRenderHandler m_renderer;
};

} // namespace texttest
