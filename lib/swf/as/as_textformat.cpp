/*
 * Builds TextFormat objects by turning the constructor's positional arguments into ordinary named
 * members, so the class itself stores no settings.
 */
#include "as/as_textformat.h"

#include "as/as_native.h"

namespace swf
{

const ev_string as_global_textformat_ctor_paramnames[k_textformat_param_count] = {
    "font",   "size",  "color",      "bold",        "italic", "underline", "url",
    "target", "align", "leftMargin", "rightMargin", "indent", "leading"};

as_textformat::as_textformat(player* p) : as_object(p) {}

as_textformat::~as_textformat() {}

void as_global_textformat_ctor(const fn_call& fn)
{
    const smart_ptr<as_textformat> made = new as_textformat(fn.get_player());
    // Two arguments set just "font" and "size"; the other names stay unset rather than being
    // stored as undefined.
    const int count = fn.nargs < k_textformat_param_count ? fn.nargs : k_textformat_param_count;
    for (int i = 0; i < count; ++i)
        made->set_member(ev_stringi(as_global_textformat_ctor_paramnames[i].c_str()), native_arg(fn, i));
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

} // namespace swf
