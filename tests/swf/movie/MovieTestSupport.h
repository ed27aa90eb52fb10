// Shared helpers of the movie-loading tests: the player log captured as
// lines, loading a movie from bytes, and control tags that count their
// own destruction.
#pragma once

#include "base/ev_file.h"
#include "movie/execute_tag.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace movietest
{

inline std::vector<std::string>& logLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void recordMovieLog(bool error, const char* text)
{
    logLines().push_back(std::string(error ? "E:" : "M:") + text);
}

inline int countLogLines(const std::string& fragment)
{
    int n = 0;
    for (const std::string& line : logLines())
        if (line.find(fragment) != std::string::npos)
            ++n;
    return n;
}

// A control tag that remembers a marker and counts deletions.
class MarkerTag : public swf::execute_tag
{
public:
    explicit MarkerTag(int marker) : m_marker(marker) { ++liveCount(); }
    ~MarkerTag() override { --liveCount(); }
    static int& liveCount()
    {
        static int n = 0;
        return n;
    }
    int m_marker;
};

// Record types the tests give loaders of their own (no record of the format
// has them).
const int kMarkerTagType = 1000;     // body: one byte, appended as a MarkerTag
const int kInitMarkerTagType = 1001; // body: one byte, appended as an init action
const int kLabelTagType = 1002;      // body: a zero-terminated label

void markerLoader(swf::stream* in, int tag_type, swf::movie_definition_sub* m);
void initMarkerLoader(swf::stream* in, int tag_type, swf::movie_definition_sub* m);
void labelLoader(swf::stream* in, int tag_type, swf::movie_definition_sub* m);

// Log captured, loader table empty before and after.
class MovieLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::reset_log();
        swf::register_log_callback(recordMovieLog);
        logLines().clear();
        swf::clears_tag_loaders();
        MarkerTag::liveCount() = 0;
    }
    void TearDown() override
    {
        swf::clears_tag_loaders();
        swf::reset_log();
    }

    void registerTestLoaders()
    {
        swf::ensure_loaders_registered();
        swf::register_tag_loader(kMarkerTagType, markerLoader);
        swf::register_tag_loader(kInitMarkerTagType, initMarkerLoader);
        swf::register_tag_loader(kLabelTagType, labelLoader);
    }

    // A definition read from a copy of the bytes; the caller drops it.
    static swf::movie_def_impl* load(const std::vector<std::uint8_t>& bytes, swf::player* p = nullptr)
    {
        std::vector<std::uint8_t> copy(bytes);
        swf::movie_def_impl* m = new swf::movie_def_impl(p, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
        m->add_ref();
        m->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(copy.size()), copy.data()));
        return m;
    }
};

} // namespace movietest
