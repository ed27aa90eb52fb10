// The script class Transform (flash.geom): a view of one clip through which
// a ColorTransform is applied. It holds the clip and the last ColorTransform
// assigned strongly; assigning copies the colours into the clip once, so
// later changes of the ColorTransform reach the clip only when it is
// assigned again. "matrix" and the other geometry names are accepted and
// ignored.
#pragma once

#include "as/as_object.h"
#include "base/smart_ptr.h"

namespace swf
{

class as_color_transform;
class character;
class player;
struct fn_call;

enum as_transform_member
{
    TR_COLOR_TRANSFORM = 1,
    TR_CONCATENATED_COLOR_TRANSFORM,
    TR_MATRIX,
    TR_CONCATENATED_MATRIX,
    TR_PIXEL_BOUNDS,
    TR_NO_MATCH
};

// The id of a name in any case; TR_NO_MATCH for any other name.
as_transform_member get_transform_member(const ev_stringi& name);

class as_transform : public as_object
{
public:
    as_transform(player* p, character* target);
    ~as_transform() override;

    bool is(int class_id) const override { return class_id == 25 || as_object::is(class_id); }
    bool set_member(const ev_stringi& name, const as_value& v) override;
    bool get_member(const ev_stringi& name, as_value* out) override;

    character* get_target() const { return m_target.get_ptr(); }

protected:
    // The clip and the ColorTransform are held outside the member table:
    // they are reached through it, and a clip that holds this Transform in
    // one of its members must not be kept alive by it once the collector
    // frees the clip.
    void this_alive_step(array<as_object*>* pending) override;
    void clear_refs_step(const ref_cut& cut, array<as_object*>* pending) override;

private:
    smart_ptr<character> m_target;
    smart_ptr<as_color_transform> m_color_transform;
};

// Transform(clip): exactly one argument; a Transform of a character, else
// the null object.
void as_global_transform_ctor(const fn_call& fn);

} // namespace swf
