/*
 * Keeps the state a script runs against and resolves the names it uses. A plain name is searched
 * through the with chain, the local frames, the target, a few standard names and the global
 * object; a path is split first and its last part looked up on the object the front part names.
 * Nested calls share the value, local and register arrays, so whoever opens a frame notes the old
 * count and restores it afterwards. Range-tested accessors log and fall back to undefined instead
 * of stopping the script.
 */
#include "as/as_environment.h"

#include "display/root.h"

#include "display/character.h"
#include "display/player.h"
#include "movie/definition_loaders.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"

#include <cstring>

namespace swf
{

namespace
{

// A property read through a variable is its value.
as_value read_through(const as_value& v)
{
    if (!v.is_property())
        return v;
    as_value result;
    v.get_property(&result);
    return result;
}

// Copies the characters from begin up to but not including end. An empty range skips the copy, so
// &text[0] is not formed for a string without characters.
ev_string text_range(const char* begin, const char* end)
{
    ev_string text;
    text.resize(static_cast<int>(end - begin));
    if (end > begin)
        std::memcpy(&text[0], begin, static_cast<size_t>(end - begin));
    return text;
}

} // namespace

as_environment::as_environment(player* p) : m_player(p) {}

as_environment::~as_environment() {}

// Both the value and its flags are reset, because an earlier caller may have written into the
// shared slot. The reference is good only until the next call, which resets the same slot.
as_value& as_environment::outside_slot()
{
    m_outside.set_undefined();
    m_outside.set_flags(0);
    return m_outside;
}

as_value as_environment::pop()
{
    if (m_stack.size() == 0)
    {
        log_error("error: pop of an empty value stack\n");
        return as_value();
    }
    // Copied before the resize, which removes the entry that back() refers to.
    as_value v(m_stack.back());
    m_stack.resize(m_stack.size() - 1);
    return v;
}

as_value& as_environment::top(int dist)
{
    // With 5 entries, dist 0 gives index 4 and dist 4 gives index 0; dist 5 gives -1 and is
    // refused. A negative dist needs its own test, since it would give an index above the top.
    const int index = m_stack.size() - 1 - dist;
    if (dist < 0 || index < 0)
    {
        log_error("error: value stack entry %d below the top is outside the stack of %d\n", dist, m_stack.size());
        return outside_slot();
    }
    return m_stack[index];
}

as_value& as_environment::bottom(int index)
{
    if (index < 0 || index >= m_stack.size())
    {
        log_error("error: value stack entry %d is outside the stack of %d\n", index, m_stack.size());
        return outside_slot();
    }
    return m_stack[index];
}

// Dropping more than there is empties the stack with a log line; a negative count changes nothing.
void as_environment::drop(int count)
{
    if (count > m_stack.size())
    {
        log_error("error: dropping %d values from a stack of %d\n", count, m_stack.size());
        count = m_stack.size();
    }
    if (count > 0)
        m_stack.resize(m_stack.size() - count);
}

void as_environment::set_stack_size(int size)
{
    m_stack.resize(size < 0 ? 0 : size);
}

int as_environment::get_local_register_count() const
{
    if (m_local_register_bases.size() == 0)
        return 0;
    // The innermost frame runs from its recorded base to the end of the array, so the difference
    // is its size.
    return m_local_register.size() - m_local_register_bases.back();
}

as_value as_environment::get_register(int n)
{
    // Registers count down from the top: with a caller's 5 registers below the running call's 3,
    // the size is 8 and registers 0, 1 and 2 are indexes 7, 6 and 5. Register 3 would be index 4,
    // which belongs to the caller, so the test is against the frame's count and not the array's
    // size.
    const int index = m_local_register.size() - 1 - n;
    if (n < 0 || n >= get_local_register_count())
    {
        log_error("error: register %d is outside the running call's registers\n", n);
        return as_value();
    }
    return m_local_register[index];
}

void as_environment::set_register(int n, const as_value& v)
{
    const int index = m_local_register.size() - 1 - n;
    if (n < 0 || n >= get_local_register_count())
    {
        log_error("error: register %d is outside the running call's registers\n", n);
        return;
    }
    m_local_register[index] = v;
}

as_value* as_environment::local_register_ptr(int n)
{
    const int index = m_local_register.size() - 1 - n;
    if (n < 0 || n >= get_local_register_count())
    {
        log_error("error: register %d is outside the running call's registers\n", n);
        // Callers get a pointer they can use without a null test; what they write there is lost.
        return &outside_slot();
    }
    return &m_local_register[index];
}

void as_environment::push_local_registers(int count)
{
    // The base is recorded before the array grows, so it is the index of the new frame's first
    // register.
    m_local_register_bases.push_back(m_local_register.size());
    if (count > 0)
        m_local_register.resize(m_local_register.size() + count);
}

void as_environment::pop_local_registers(int count)
{
    // With bases 0 and 5 and 8 registers, popping 3 leaves 5, so base 5 goes and base 0 stays as
    // the running frame. The count must match the one pushed, or the remaining bases no longer fit
    // the registers.
    const int size = m_local_register.size() - count;
    m_local_register.resize(size < 0 ? 0 : size);
    // The frames that began at or above the new top are gone.
    while (m_local_register_bases.size() > 0 && m_local_register_bases.back() >= m_local_register.size())
        m_local_register_bases.resize(m_local_register_bases.size() - 1);
}

as_value* as_environment::global_register(int n)
{
    return n >= 0 && n < 4 ? &m_global_register[n] : nullptr;
}

void as_environment::set_target(as_object* target)
{
    if (m_target != target)
        m_target = target;
}

void as_environment::set_target(character* target)
{
    // The cast picks the as_object overload; without it this method would call itself without end.
    set_target(static_cast<as_object*>(target));
}

void as_environment::set_target(const as_value& target_path, as_object* entry_target)
{
    // The empty string is handled before any lookup, so entry_target comes back even when the
    // current target could not resolve a path. It is taken as given, null included.
    if (target_path.is_string() && target_path.to_ev_string().length() == 0)
    {
        set_target(entry_target);
        return;
    }
    if (!target_path.is_string() && !target_path.is_object())
        return;
    as_object* found = find_target(target_path);
    // Class id 1 marks a character. A path that finds nothing, or finds some other object, keeps
    // the current target.
    if (found && found->is(1))
        set_target(found);
}

void as_environment::load_file(const char* url, const as_value& target_value)
{
    if (!m_target)
        return;
    // The clip is resolved before the URL is looked at, so an unknown clip ends the call without a
    // log line. The is(1) test is what makes the cast to character below valid.
    as_object* found = find_target(target_value);
    if (!found || !found->is(1))
        return;
    // The clip may be the one whose script runs: it outlives its removal.
    const smart_ptr<character> target(static_cast<character*>(found));
    if (!url[0])
    {
        // A clip with a parent is removed from it; one without a parent cannot be removed, so only
        // its contents are cleared.
        if (character* parent = target->get_parent())
            parent->remove_display_object(target.get_ptr());
        else
            target->clear_display_objects();
        return;
    }
    // A script may name only files beside its movie; a backslash is no
    // separator here and is refused with the rest.
    if (!movie_url_is_safe(url) || std::strchr(url, '\\'))
    {
        log_error("can't load movie from url %s\n", url);
        return;
    }
    player* p = get_player();
    if (!p)
        return;
    // The two parts are joined without adding a separator, so the work directory has to end with
    // one: "movies/" and "a.swf" give "movies/a.swf".
    const ev_string full = get_full_url(ev_string(p->get_workdir()), url);
    // The clip changes only when a movie was created; after a failed creation, an image, a 3D file
    // or an unknown extension it keeps its content.
    switch (get_file_type(full.c_str()))
    {
    case 1:
        if (movie_def_impl* def = p->create_movie(full.c_str()))
            target->replace_me(def);
        break;
    case 2:
        log_error("the SWF player is not linked to jpeglib -- can't load jpeg image data!\n");
        break;
    case 3:
        log_error("the SWF player is not linked to lib3ds -- can't load 3DS file\n");
        break;
    default:
        break;
    }
}

character* as_environment::get_target()
{
    as_object* target = m_target.get_ptr();
    return target && target->is(1) ? static_cast<character*>(target) : nullptr;
}

bool as_environment::get_member(const ev_stringi& name, as_value* out)
{
    // Without a target, out is left untouched.
    return m_target ? m_target->get_member(name, out) : false;
}

void as_environment::set_member(const ev_stringi& name, const as_value& v)
{
    if (m_target)
        m_target->set_member(name, v);
}

as_object* as_environment::find_target(const as_value& target)
{
    return m_target ? m_target->find_target(target) : nullptr;
}

player* as_environment::get_player()
{
    // The player is held weakly, so the environment does not keep it alive and callers must test
    // for null.
    return m_player.get_ptr();
}

bool as_environment::parse_path(const ev_string& path, ev_string* target_path, ev_string* name)
{
    const char* text = path.c_str();
    // The colon is tried before the dot and the last one counts, so "a.b:c.d" splits into "a.b"
    // and "c.d" and not at its last dot.
    if (const char* colon = std::strrchr(text, ':'))
    {
        *name = colon + 1;
        const char* end = colon;
        // '/a/b/:x' names x of '/a/b'; '/:x' keeps its lone slash.
        if (end - text > 1 && end[-1] == '/')
            --end;
        *target_path = text_range(text, end);
        return true;
    }
    // A path with slashes but neither colon nor dot is not split and counts as a plain name.
    if (const char* dot = std::strrchr(text, '.'))
    {
        *name = dot + 1;
        *target_path = text_range(text, dot);
        return true;
    }
    return false;
}

as_value as_environment::get_variable(const ev_string& path, const array<with_stack_entry>& with_chain)
{
    ev_string target_path;
    ev_string name;
    // Only a plain name goes through the with chain and the locals; a path is resolved from the
    // target alone and then from the global object.
    if (!parse_path(path, &target_path, &name))
        return get_variable_raw(path, with_chain);

    const as_value target_value(target_path.c_str());
    as_object* target = find_target(target_value);
    if (!target)
    {
        // A dotted path may start at a global: "Math.PI" from any clip.
        player* p = get_player();
        as_object* global = p ? p->get_global() : nullptr;
        target = global ? global->find_target(target_value) : nullptr;
    }
    // Stays undefined when neither lookup finds the object or the object lacks the member.
    as_value result;
    if (target)
        target->get_member(ev_stringi(name), &result);
    return read_through(result);
}

as_value as_environment::get_variable_raw(const ev_string& name, const array<with_stack_entry>& with_chain)
{
    const ev_stringi key(name);
    as_value result;
    // The innermost with block is the last entry, so the walk goes from the end and the first
    // object that has the member wins. Entries whose object was cut are null and are passed over.
    for (int i = with_chain.size() - 1; i >= 0; --i)
    {
        as_object* obj = with_chain[i].m_object.get_ptr();
        if (obj && obj->get_member(key, &result))
            return read_through(result);
    }

    // The frames of calling functions in this environment are searched too, the newest first, so a
    // function sees its callers' locals unless it has its own of that name.
    const int local = find_local(name, true);
    if (local >= 0)
        return m_local_frames[local].m_value;

    if (m_target && m_target->get_member(key, &result))
        return read_through(result);

    player* p = get_player();
    as_object* global = p ? p->get_global() : nullptr;
    // The standard names are tried only after locals and target, so the "this" local that a script
    // function adds for its call wins over the target given here.
    switch (get_standard_member(key))
    {
    case MTHIS:
        // "this" is the target when it is a display object.
        return as_value(m_target && m_target->is(1) ? m_target.get_ptr() : nullptr);
    case M_GLOBAL:
        return as_value(global);
    case M_ROOT:
    case M_LEVEL0:
    {
        root* r = p ? p->get_root() : nullptr;
        return as_value(r ? static_cast<as_object*>(r->get_root_movie()) : nullptr);
    }
    default:
        break;
    }

    // The last resort; a name unknown here too reads as undefined.
    if (global)
        global->get_member(key, &result);
    return read_through(result);
}

void as_environment::set_variable(const ev_string& path, const as_value& v, const array<with_stack_entry>& with_chain)
{
    ev_string target_path;
    ev_string name;
    if (!parse_path(path, &target_path, &name))
    {
        set_variable_raw(path, v, with_chain);
        return;
    }
    // Only a display object found from the target takes the write; there is
    // no second try from the global object.
    as_object* target = find_target(as_value(target_path.c_str()));
    // When the path finds no character, the value is dropped silently.
    if (target && target->is(1))
        target->set_member(ev_stringi(name), v);
}

// Searches in the order of reading but stops at the first place that already has the name;
// otherwise the target gets a new member, or the innermost frame a new local when there is no
// target.
void as_environment::set_variable_raw(const ev_string& name, const as_value& v,
                                      const array<with_stack_entry>& with_chain)
{
    const ev_stringi key(name);
    for (int i = with_chain.size() - 1; i >= 0; --i)
    {
        as_object* obj = with_chain[i].m_object.get_ptr();
        // Null asks only whether the member exists, so a with object is assigned to but never
        // given a new member here.
        if (obj && obj->get_member(key, nullptr))
        {
            obj->set_member(key, v);
            return;
        }
    }

    const int local = find_local(name, true);
    if (local >= 0)
    {
        m_local_frames[local].m_value = v;
        return;
    }

    if (m_target)
        m_target->set_member(key, v);
    else
        add_local(name, v);
}

// For the slots x, marker, y, a search for x answers -1 in the innermost frame and 0 across all
// frames. Going backwards makes a newer slot hide an older one of the same name.
int as_environment::find_local(const ev_string& name, bool all_frames) const
{
    for (int i = m_local_frames.size() - 1; i >= 0; --i)
    {
        const frame_slot& slot = m_local_frames[i];
        if (slot.m_name.length() == 0)
        {
            // A frame marker.
            if (!all_frames)
                break;
            continue;
        }
        if (slot.m_name == name)
            return i;
    }
    return -1;
}

// Adds without looking for the name, so a second slot can hide the first; set_local avoids that.
// The value is copied into the new slot before the array grows, so v may refer to a slot of this
// array.
void as_environment::add_local(const ev_string& name, const as_value& v)
{
    m_local_frames.push_back(frame_slot(name, v));
}

void as_environment::set_local(const ev_string& name, const as_value& v)
{
    const int index = find_local(name, false);
    if (index >= 0)
        m_local_frames[index].m_value = v;
    else
        add_local(name, v);
}

// A local that exists already keeps its value.
void as_environment::declare_local(const ev_string& name)
{
    if (find_local(name, false) < 0)
        add_local(name, as_value());
}

void as_environment::set_local_at(int index, const as_value& v)
{
    if (index >= 0 && index < m_local_frames.size())
        m_local_frames[index].m_value = v;
}

void as_environment::drop_locals(int count)
{
    // Only ever shrinks: a count that is negative or not below the current one is ignored.
    if (count >= 0 && count < m_local_frames.size())
        m_local_frames.resize(count);
}

// The held objects are gathered first and visited afterwards, so the arrays are not being walked
// while other objects cut their own references.
void as_environment::clear_refs(as_object_set* visited, as_object* obj)
{
    array<as_object*> held;
    clear_refs_step(ref_cut(obj), &held);
    for (int i = 0; i < held.size(); ++i)
        held[i]->clear_refs(visited, obj);
}

void as_environment::clear_refs_step(const ref_cut& cut, array<as_object*>* pending)
{
    if (cut(m_target.get_ptr()))
        m_target = nullptr;
    struct visitor
    {
        static void visit(as_value& v, const ref_cut& cut, array<as_object*>* pending)
        {
            if (as_object* held = v.to_object())
            {
                // The value becomes undefined but its slot stays, so stack depths, register
                // numbers and local indexes remain valid.
                if (cut(held))
                    v.set_undefined();
                else
                    pending->push_back(held);
            }
        }
    };
    for (int i = 0; i < m_local_frames.size(); ++i)
        visitor::visit(m_local_frames[i].m_value, cut, pending);
    for (int i = 0; i < m_stack.size(); ++i)
        visitor::visit(m_stack[i], cut, pending);
    for (int i = 0; i < 4; ++i)
        visitor::visit(m_global_register[i], cut, pending);
    for (int i = 0; i < m_local_register.size(); ++i)
        visitor::visit(m_local_register[i], cut, pending);
}

ev_string get_full_url(const ev_string& base, const char* url)
{
    // The test for an empty url comes before url[1] is read; an empty url gives base alone.
    if (url[0] == '/' || (url[0] != 0 && url[1] == ':'))
        return ev_string(url);
    return base + url;
}

int get_file_type(const char* url)
{
    const size_t length = std::strlen(url);
    // An extension alone, such as ".swf", has 4 characters and gives 0; "a.SWF" has 5 and gives 1.
    // The test also keeps the subtraction below from going before the start of the text.
    if (length < 5)
        return 0;
    const char* extension = url + length - 4;
    if (ev_string::stricmp(extension, ".swf") == 0)
        return 1;
    if (ev_string::stricmp(extension, ".jpg") == 0)
        return 2;
    if (ev_string::stricmp(extension, ".3ds") == 0)
        return 3;
    return 0;
}

const char* next_slash_or_dot(const char* text)
{
    for (const char* p = text; *p; ++p)
    {
        if (*p == '/')
            return p;
        if (*p == '.')
        {
            if (p[1] == '.')
            {
                // Together with the loop's own step this passes both dots: for "../a" the answer
                // is the slash at offset 2.
                ++p;
                continue;
            }
            return p;
        }
    }
    return nullptr;
}

} // namespace swf
