// The script class TextFormat: a bag of text settings that text fields hand
// out and take back. It has no fields of its own: its settings are ordinary,
// enumerable members, set by the constructor or by any script.
#pragma once

#include "as/as_object.h"
#include "base/ev_string.h"

namespace swf
{

class player;
struct fn_call;

class as_textformat : public as_object
{
public:
    explicit as_textformat(player* p);
    ~as_textformat() override;

    bool is(int class_id) const override { return class_id == 33 || as_object::is(class_id); }
};

// The constructor's positional parameters, in order: "font", "size",
// "color", "bold", "italic", "underline", "url", "target", "align",
// "leftMargin", "rightMargin", "indent", "leading".
const int k_textformat_param_count = 13;
extern const ev_string as_global_textformat_ctor_paramnames[k_textformat_param_count];

// TextFormat(font, size, color, ...): argument i, unconverted, becomes the
// member named by position i; arguments beyond the thirteenth are not
// used. Text fields call it with their own call record.
void as_global_textformat_ctor(const fn_call& fn);

} // namespace swf
