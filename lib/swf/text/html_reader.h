// The HTML subset of text fields: a lexical scanner that cuts the text into
// runs at its tags and lays each run out under the attributes on top of a
// stack that font, b, i and u tags push and every closing tag pops; p tags
// after the first break the line and img tags lay out inline images. Tags
// need not be balanced and are not matched by name.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "text/edit_text.h"

namespace swf
{

class html_reader
{
public:
    html_reader() {}
    ~html_reader();

    // Lays the field's text out as HTML.
    void parse(edit_text_character* field);
    // The tag's name (under "name") and its quoted attributes into the
    // hash; false for a closing tag or an attribute without a quoted value
    // (the attributes read by then stay).
    static bool parse_tag(stringi_hash<ev_string>& attributes, const char* tag);

private:
    html_reader(const html_reader&) = delete;
    html_reader& operator=(const html_reader&) = delete;

    array<edit_text_character::text_attributes> m_stack;
};

} // namespace swf
