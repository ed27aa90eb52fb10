// The instance of a definition that keeps no state of its own per placement
// (shapes, morph shapes, bitmaps): it draws its definition and asks it for
// hit tests. A placed instance keeps its definition alive.
#pragma once

#include "base/smart_ptr.h"
#include "display/character.h"

namespace swf
{

class generic_character : public character
{
public:
    generic_character(player* p, character* parent, int id, character_def* def);
    ~generic_character() override;

    // The instance itself when the point (in the parent's coordinates),
    // taken back through the local matrix, is inside the definition's
    // outline; null otherwise. Hidden instances answer too.
    character* get_topmost_mouse_entity(float x, float y) override;
    // The definition drawn with this instance's world values, then the
    // display callback; nothing at all while hidden.
    void display() override;
    character_def* get_character_def() override { return m_def.get_ptr(); }

private:
    smart_ptr<character_def> m_def;
};

} // namespace swf
