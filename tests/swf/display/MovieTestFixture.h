// What the movie-clip, root and loading tests share: movies written by
// TimelineBuilder, served by the memory file opener and loaded through the
// player; the trace lines their scripts print; a compact picture of a
// clip's state and children.
#pragma once

#include "DisplayTestSupport.h"

#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/tag_loader.h"
#include "support/ActionAssembler.h"
#include "support/TimelineBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace displaytest
{

// Actions that trace "t:" followed by the text.
inline std::vector<std::uint8_t> traceCode(const std::string& text)
{
    testsupport::ActionAssembler a;
    a.push({"t:" + text}).op(testsupport::act::Trace).end();
    return a.bytes();
}

class MovieTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        swf::clears_tag_loaders();
        swf::ensure_loaders_registered();
        testsupport::MemoryMovieFiles::clear();
        swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
    }

    void TearDown() override
    {
        m_root = nullptr;
        swf::register_file_opener_callback(nullptr);
        testsupport::MemoryMovieFiles::clear();
        DisplayTest::TearDown();
    }

    // Loads the bytes into m_root, under a name of their own (the
    // player's library keeps every movie read).
    void load(const std::vector<std::uint8_t>& bytes)
    {
        const std::string name = "movie" + std::to_string(++m_loads) + ".swf";
        testsupport::MemoryMovieFiles::add(name, bytes);
        m_root = m_player->load_file(name.c_str());
        ASSERT_TRUE(m_root);
    }

    swf::sprite_instance* clip() { return static_cast<swf::sprite_instance*>(m_root->get_root_movie()); }

    // A child of the root movie clip by name.
    swf::character* child(const char* name)
    {
        return clip()->get_display_list().get_character_by_name(name);
    }

    // One frame per call at the movie's 24 frames a second.
    void advance(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            m_root->advance(0.05f, false);
    }

    // The log lines that begin with prefix so far (the "t:" traces by
    // default; "M:" takes every trace), without it and their line end,
    // and forgotten.
    std::vector<std::string> takeTraces(const std::string& prefix = "M:t:")
    {
        std::vector<std::string> out;
        std::vector<std::string> rest;
        for (const std::string& line : displayLog())
        {
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
            else
                rest.push_back(line);
        }
        displayLog() = rest;
        return out;
    }

    // "frame 2/3 playing | 1:#1(100,0) 2:#4'a'(0,0)": the clip's frame
    // (1-based) and play state, then each child's depth, id, name and
    // translation in twips.
    static std::string state(swf::sprite_instance* s)
    {
        std::string out = "frame " + std::to_string(s->get_current_frame() + 1) + "/" +
                          std::to_string(s->get_frame_count()) +
                          (s->get_play_state() == swf::character::PLAY ? " playing |" : " stopped |");
        swf::display_list& list = s->get_display_list();
        for (int i = 0; i < list.size(); ++i)
        {
            swf::character* ch = list.get_character(i);
            char line[128];
            std::snprintf(line, sizeof(line), " %d:#%d%s(%g,%g)", ch->get_depth(), ch->get_id(),
                          ch->get_name().length() ? ("'" + std::string(ch->get_name().c_str()) + "'").c_str() : "",
                          static_cast<double>(ch->m_matrix.m_[0][2]), static_cast<double>(ch->m_matrix.m_[1][2]));
            out += line;
        }
        return out;
    }

    swf::smart_ptr<swf::root> m_root;
    int m_loads = 0;
};

} // namespace displaytest
