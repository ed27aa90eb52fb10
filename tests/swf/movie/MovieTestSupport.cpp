/*
 * Each loader reads one value from its record's body and hands the definition the result: an
 * execute tag, an init action or a name for a frame.
 */
#include "MovieTestSupport.h"

#include "base/ev_string.h"
#include "movie/stream.h"

namespace movietest
{

void markerLoader(swf::stream* in, int, swf::movie_definition_sub* m)
{
    m->add_execute_tag(new MarkerTag(in->read_u8()));
}

void initMarkerLoader(swf::stream* in, int, swf::movie_definition_sub* m)
{
    m->add_init_action(0, new MarkerTag(in->read_u8()));
}

void labelLoader(swf::stream* in, int, swf::movie_definition_sub* m)
{
    swf::ev_string label;
    in->read_string(&label);
    m->add_frame_name(label.c_str());
}

} // namespace movietest
