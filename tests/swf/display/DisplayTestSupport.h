// Shared helpers of the display-tree tests: the player log captured as
// lines, a fixture with a player, the standard tables and a recording
// render handler, a definition with a given bound, a leaf character that
// notes its events, advances and drawing in one trace, and a stand-in
// movie clip that holds a display list the way clips do.
#pragma once

#include "as/as_value.h"
#include "as/event_id.h"
#include "base/geometry.h"
#include "display/character.h"
#include "display/display_list.h"
#include "display/effect.h"
#include "display/player.h"
#include "movie/character_def.h"
#include "movie/log.h"
#include "render/render_handler.h"
#include "support/RecordingRenderHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace displaytest
{

inline std::vector<std::string>& displayLog()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void recordDisplayLog(bool error, const char* text)
{
    displayLog().push_back(std::string(error ? "E:" : "M:") + text);
}

// What the test characters did, in order ("a.onUnload", "b.advance", ...).
inline std::vector<std::string>& trace()
{
    static std::vector<std::string> lines;
    return lines;
}

// A definition whose bound and outline are one rectangle (twips).
class BoxDef : public swf::character_def
{
public:
    BoxDef(swf::player* p, const swf::rect& bound) : swf::character_def(p), m_bound(bound) {}
    void get_bound(swf::rect* r) override { *r = m_bound; }
    bool point_test_local(float x, float y) override { return m_bound.point_test(x, y); }
    // Notes the instance's world matrix translation when drawn.
    void display(swf::character* instance) override
    {
        const swf::matrix& m = instance->get_world_matrix();
        trace().push_back("box drawn at " + std::to_string(static_cast<int>(m.m_[0][2])));
    }

    swf::rect m_bound;
};

// A leaf that notes its events, advances and drawing. Hooks may run
// script-like work (removing or adding siblings) from inside them.
class TraceNode : public swf::character
{
public:
    TraceNode(swf::player* p, swf::character* parent, const std::string& name, int id = 0)
        : swf::character(p, parent, id)
    {
        m_name = name.c_str();
    }

    bool on_event(const swf::event_id& id) override
    {
        trace().push_back(std::string(m_name.c_str()) + "." + id.get_function_name().c_str());
        if (onEvent)
            onEvent(id);
        return swf::character::on_event(id);
    }
    void advance(float /*delta*/) override
    {
        trace().push_back(std::string(m_name.c_str()) + ".advance");
        if (onAdvance)
            onAdvance();
    }
    void display() override
    {
        if (renderer)
            renderer->note("draw " + std::string(m_name.c_str()));
        if (onDisplay)
            onDisplay();
    }
    void execute_frame_tags(int frame, bool state_only) override
    {
        if (frame == 0 && !state_only)
            trace().push_back(std::string(m_name.c_str()) + ".frame0");
    }
    void update_world_matrix() override
    {
        ++matrixUpdates;
        swf::character::update_world_matrix();
    }
    void update_world_cxform() override
    {
        ++cxformUpdates;
        swf::character::update_world_cxform();
    }

    std::function<void(const swf::event_id&)> onEvent;
    std::function<void()> onAdvance;
    std::function<void()> onDisplay;
    testsupport::RecordingRenderHandler* renderer = nullptr;
    int matrixUpdates = 0;
    int cxformUpdates = 0;
};

// Stands in for a movie clip: it owns a display list, empties it before its
// own unload events, advances and draws its children, repairs its whole
// subtree when its world values are recomputed, marks its children for the
// collector, and answers the mouse position and pixel scale it is given.
class TestClip : public TraceNode
{
public:
    TestClip(swf::player* p, swf::character* parent, const std::string& name) : TraceNode(p, parent, name) {}

    void clear_display_objects() override { list.clear(); }
    void advance(float delta) override
    {
        TraceNode::advance(delta);
        list.advance(delta);
    }
    void display() override
    {
        TraceNode::display();
        list.display();
    }
    void update_world_matrix() override
    {
        TraceNode::update_world_matrix();
        for (int i = 0; i < list.size(); ++i)
            list.get_character(i)->update_world_matrix();
    }
    void update_world_cxform() override
    {
        TraceNode::update_world_cxform();
        for (int i = 0; i < list.size(); ++i)
            list.get_character(i)->update_world_cxform();
    }
    bool alive() override
    {
        TraceNode::alive();
        for (int i = 0; i < list.size(); ++i)
            list.get_character(i)->alive();
        return true;
    }
    float get_pixel_scale() const override { return pixelScale; }
    void get_mouse_state(int* x, int* y, int* buttons) override
    {
        *x = mouseX;
        *y = mouseY;
        *buttons = 0;
    }

    // Places a child at a depth with an identity placement and a name.
    void place(swf::character* child, int depth, bool replace = false)
    {
        list.add_display_object(child, depth, replace, swf::cxform(), swf::matrix(), swf::effect(), 0.0f, 0);
    }

    swf::display_list list;
    float pixelScale = 1.0f;
    int mouseX = 0;
    int mouseY = 0;
};

// A player with the standard tables, the log captured and a recording
// render handler installed; every process-wide table is emptied again
// afterwards.
class DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::reset_log();
        swf::register_log_callback(recordDisplayLog);
        displayLog().clear();
        trace().clear();
        swf::standard_method_map_init();
        swf::set_render_handler(&m_renderer);
        m_player = new swf::player(nullptr);
    }

    void TearDown() override
    {
        m_player = nullptr;
        swf::set_render_handler(nullptr);
        swf::clear_standard_method_map();
        swf::clear_standard_property_map();
        swf::clear_standard_fnames();
        swf::reset_log();
    }

    int countLog(const std::string& fragment) const
    {
        int n = 0;
        for (const std::string& line : displayLog())
            if (line.find(fragment) != std::string::npos)
                ++n;
        return n;
    }

    // A script member as a number or text.
    static swf::as_value member(swf::as_object* obj, const char* name)
    {
        swf::as_value v;
        obj->get_member(name, &v);
        return v;
    }

    testsupport::RecordingRenderHandler m_renderer;
    swf::smart_ptr<swf::player> m_player;
};

} // namespace displaytest
