/*
 * Routes member access on a Transform through a small name table. Names in the table are handled
 * here and other names fall through to as_object as ordinary members. Setting "colorTransform"
 * copies colours into the target clip and marks its world colours for recomputing. The collector
 * steps cover the two references that the member table does not show.
 */
#include "as/as_transform.h"

#include "as/as_color_transform.h"
#include "as/as_native.h"
#include "base/container.h"
#include "display/character.h"
#include "display/player.h"

namespace swf
{

namespace
{

// Filled on the first lookup; lives to the end of the program.
stringi_hash<int>& s_transform_member_map()
{
    static stringi_hash<int> map;
    if (map.size() == 0)
    {
        static const char* const names[] = {"colorTransform", "concatenatedColorTransform", "matrix",
                                            "concatenatedMatrix", "pixelBounds"};
        // The ids come from position, so this list must keep the order of the enum: "matrix" at i
        // = 2 gets 1 + 2 = 3, which is TR_MATRIX.
        for (int i = 0; i < static_cast<int>(sizeof(names) / sizeof(names[0])); ++i)
            map.add(names[i], TR_COLOR_TRANSFORM + i);
    }
    return map;
}

} // namespace

as_transform_member get_transform_member(const ev_stringi& name)
{
    // Preset so that a name the map does not hold comes back as TR_NO_MATCH.
    int id = TR_NO_MATCH;
    s_transform_member_map().get(name, &id);
    return static_cast<as_transform_member>(id);
}

as_transform::as_transform(player* p, character* target) : as_object(p), m_target(target) {}

as_transform::~as_transform() {}

bool as_transform::set_member(const ev_stringi& name, const as_value& v)
{
    const as_transform_member id = get_transform_member(name);
    if (id == TR_NO_MATCH)
        return as_object::set_member(name, v);
    // Reporting success without storing anything keeps these names from becoming ordinary members
    // that would hide the built-in ones.
    if (id != TR_COLOR_TRANSFORM)
        return true;
    as_object* obj = v.to_object();
    // The class id must be checked before the cast, because a script can assign an object of any
    // class.
    m_color_transform = obj && obj->is(26) ? static_cast<as_color_transform*>(obj) : nullptr;
    // Anything but a ColorTransform stores null and leaves the clip's
    // colours as they are.
    if (m_color_transform && m_target)
    {
        m_target->m_cxform = m_color_transform->m_cxform;
        m_target->m_world_cxform_dirty = true;
    }
    return true;
}

bool as_transform::get_member(const ev_stringi& name, as_value* out)
{
    const as_transform_member id = get_transform_member(name);
    if (id == TR_NO_MATCH)
        return as_object::get_member(name, out);
    // For the other table names the result is true but out keeps what it held. A null out only
    // asks whether the member exists.
    if (id == TR_COLOR_TRANSFORM && out)
        out->set_as_object(m_color_transform.get_ptr());
    return true;
}

void as_transform::this_alive_step(array<as_object*>* pending)
{
    as_object::this_alive_step(pending);
    if (m_target)
        pending->push_back(m_target.get_ptr());
    if (m_color_transform)
        pending->push_back(m_color_transform.get_ptr());
}

void as_transform::clear_refs_step(const ref_cut& cut, array<as_object*>* pending)
{
    as_object::clear_refs_step(cut, pending);
    if (cut(m_target.get_ptr()))
        m_target = nullptr;
    else if (m_target)
        pending->push_back(m_target.get_ptr());
    if (cut(m_color_transform.get_ptr()))
        m_color_transform = nullptr;
    else if (m_color_transform)
        pending->push_back(m_color_transform.get_ptr());
}

void as_global_transform_ctor(const fn_call& fn)
{
    // With any other argument count the result is left untouched, not set to null.
    if (fn.nargs != 1)
        return;
    as_object* obj = native_arg(fn, 0).to_object();
    if (!fn.result)
        return;
    if (obj && obj->is(1))
    {
        const smart_ptr<as_transform> made = new as_transform(fn.get_player(), static_cast<character*>(obj));
        fn.result->set_as_object(made.get_ptr());
    }
    else
    {
        fn.result->set_as_object(nullptr);
    }
}

} // namespace swf
