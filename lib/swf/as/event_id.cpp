/*
 * Maps event codes to handler names through a table built on demand. get_function_name fills the
 * cache whenever it is empty, so clearing it only costs a rebuild.
 */
#include "as/event_id.h"

namespace swf
{

namespace
{

// Built on first use, freed by clear_standard_fnames.
array<ev_stringi> s_function_names;

} // namespace

const ev_stringi& event_id::get_function_name() const
{
    // The order must match id_code, since the code is the index: ENTER_FRAME is 12 and finds
    // "onEnterFrame".
    static const char* const names[EVENT_COUNT] = {
        "INVALID",          "onPress",        "onRelease",      "onRelease_Outside", "onRoll_Over",
        "onRoll_Out",       "onDrag_Over",    "onDrag_Out",     "onKeyPress",        "onInitialize",
        "onLoad",           "onUnload",       "onEnterFrame",   "onMouseDown",       "onMouseUp",
        "onMouseMove",      "onKeyDown",      "onKeyUp",        "onData",            "onConstruct",
        "onSetFocus",       "onKillFocus",    "onLoadComplete", "onLoadError",       "onLoadInit",
        "onLoadProgress",   "onLoadStart"};
    if (s_function_names.size() == 0)
    {
        s_function_names.reserve(EVENT_COUNT);
        for (int i = 0; i < EVENT_COUNT; ++i)
            s_function_names.push_back(ev_stringi(names[i]));
    }
    // A code outside the table names no handler.
    static const ev_stringi s_no_name;
    return m_id < EVENT_COUNT ? s_function_names[m_id] : s_no_name;
}

void clear_standard_fnames()
{
    // References returned earlier by get_function_name point into this array and must not be used
    // after this call.
    s_function_names.clear();
}

} // namespace swf
