// SWF buttons: the bytes are a SWF file loaded through a player as the menu
// layer loads one (its DefineButton, DefineButton2 and DefineButtonSound
// records read with a sound handler installed, so sounds load and play),
// instantiated; every button on the root movie clip and in its clips is
// then driven through one fixed sequence of mouse and key events, asked
// for its bound and for hits, advanced and drawn. Scripts run with lowered
// limits.
#include "FuzzTargets.h"

#include "as/action_buffer.h"
#include "as/event_id.h"
#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "display/button_character_instance.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/log.h"
#include "movie/sound.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"

#include "support/NoDrawingRenderHandler.h"
#include "support/RecordingSoundHandler.h"

#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{

void quietSwfButtonLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

const std::uint8_t* s_button_data = nullptr;
int s_button_size = 0;

swf::ev_file* openButtonInput(const char* name)
{
    if (!name || std::strcmp(name, "fuzz.swf") != 0)
        return nullptr;
    return new swf::ev_file(swf::ev_file::memory_buffer, s_button_size, const_cast<std::uint8_t*>(s_button_data));
}

// The buttons under the clip, a few levels down; held while they are driven.
void collectButtons(swf::character* ch, int depth, std::vector<swf::smart_ptr<swf::character>>* out)
{
    if (!ch || depth > 4 || out->size() > 64)
        return;
    if (dynamic_cast<swf::button_character_instance*>(ch))
    {
        out->push_back(ch);
        swf::array<swf::smart_ptr<swf::character>>& records =
            static_cast<swf::button_character_instance*>(ch)->get_record_instances();
        for (int i = 0; i < records.size(); ++i)
            collectButtons(records[i].get_ptr(), depth + 1, out);
        return;
    }
    if (!ch->is(2))
        return;
    swf::display_list& list = static_cast<swf::sprite_instance*>(ch)->get_display_list();
    for (int i = 0; i < list.size(); ++i)
        collectButtons(list.get_character(i), depth + 1, out);
}

} // namespace

int fuzzSwfButton(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfButtonLog);
        swf::ensure_loaders_registered();
        swf::standard_method_map_init();
        return true;
    }();
    (void)prepared;
    if (size > 0x7FFFFFF0u)
        return 0;
    static testsupport::NoDrawingRenderHandler s_renderer;
    testsupport::RecordingSoundHandler sounds;

    swf::script_limits limits;
    limits.max_actions = 5000;
    limits.max_call_depth = 64;
    limits.max_array_length = 4096;
    limits.max_text_length = 4096;
    swf::set_script_limits(limits);
    swf::set_render_handler(&s_renderer);
    swf::set_sound_handler(&sounds);

    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    s_button_data = block.get();
    s_button_size = static_cast<int>(size);
    swf::register_file_opener_callback(openButtonInput);
    {
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        {
            swf::smart_ptr<swf::root> r = p->load_file("fuzz.swf");
            if (r)
            {
                r->set_display_viewport(0, 0, 480, 320);
                r->advance(0.1f, false);
                std::vector<swf::smart_ptr<swf::character>> buttons;
                collectButtons(r->get_root_movie(), 0, &buttons);
                const swf::event_id::id_code sequence[] = {
                    swf::event_id::ROLL_OVER, swf::event_id::PRESS,         swf::event_id::DRAG_OUT,
                    swf::event_id::DRAG_OVER, swf::event_id::RELEASE,       swf::event_id::PRESS,
                    swf::event_id::DRAG_OUT,  swf::event_id::RELEASE_OUTSIDE, swf::event_id::ROLL_OUT};
                for (const swf::smart_ptr<swf::character>& b : buttons)
                {
                    for (swf::event_id::id_code code : sequence)
                    {
                        b->on_event(swf::event_id(code));
                        swf::rect bound;
                        b->get_bound(&bound);
                        b->get_topmost_mouse_entity(bound.x_min, bound.y_min);
                        b->get_topmost_mouse_entity(100, 100);
                        b->display();
                    }
                }
                for (int key : {13, 37, 65, 8})
                    r->notify_key_event(p.get_ptr(), key, true);
                for (int i = 0; i < 3; ++i)
                {
                    r->advance(0.1f, false);
                    r->display();
                }
            }
        }
        p = nullptr;
    }
    swf::register_file_opener_callback(nullptr);
    swf::set_sound_handler(nullptr);
    swf::set_render_handler(nullptr);
    swf::clear_shared_libs();
    swf::set_script_limits(swf::script_limits());
    return 0;
}

} // namespace rookfuzz
