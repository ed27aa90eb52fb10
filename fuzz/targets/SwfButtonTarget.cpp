// SWF buttons: the bytes are a SWF file loaded through a player as the menu
// layer loads one (its DefineButton, DefineButton2 and DefineButtonSound
// records read with a sound handler installed, so sounds load and play),
// instantiated; every button on the root movie clip and in its clips is
// then driven through one fixed sequence of mouse and key events, asked
// for its bound and for hits, advanced and drawn. Scripts run with lowered
// limits.
#include "FuzzTargets.h"

#include "as/event_id.h"
#include "base/smart_ptr.h"
#include "display/button_character_instance.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/sound.h"
#include "render/render_handler.h"

#include "support/NoDrawingRenderHandler.h"
#include "support/RecordingSoundHandler.h"


namespace rookfuzz
{

namespace
{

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
    static testsupport::NoDrawingRenderHandler s_renderer;
    testsupport::RecordingSoundHandler sounds;
    swf::set_sound_handler(&sounds);
    loadSwfInput(data, size, &s_renderer, [](swf::player* p, swf::root* r) {
        r->advance(0.1f, false);
        std::vector<swf::smart_ptr<swf::character>> buttons;
        collectButtons(r->get_root_movie(), 0, &buttons);
        const swf::event_id::id_code sequence[] = {
            swf::event_id::ROLL_OVER, swf::event_id::PRESS,           swf::event_id::DRAG_OUT,
            swf::event_id::DRAG_OVER, swf::event_id::RELEASE,         swf::event_id::PRESS,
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
            r->notify_key_event(p, key, true);
        for (int i = 0; i < 3; ++i)
        {
            r->advance(0.1f, false);
            r->display();
        }
    });
    swf::set_sound_handler(nullptr);
    return 0;
}

} // namespace rookfuzz
