/*
 * Sets up and tears down a player and the state that all players share. A player has a global
 * object with the built-in members, a heap that references its registered script objects, and a
 * library of movie definitions that create_movie fills through the registered file opener. An
 * object whose mark is not the current one counts as unreached: clear_garbage lists these, cuts
 * the cycles among them and drops the heap's references, and clear_heap does so for the whole
 * heap. The later part fills and searches the method tables of built-in types and maps member
 * names and property numbers.
 */
#include "display/player.h"

#include "as/as_array.h"
#include "as/as_boolean.h"
#include "as/as_color.h"
#include "as/as_date.h"
#include "as/as_global.h"
#include "as/as_key.h"
#include "as/as_listener.h"
#include "as/as_math.h"
#include "as/as_mcloader.h"
#include "as/as_netconnection.h"
#include "as/as_number.h"
#include "as/as_object.h"
#include "as/as_selection.h"
#include "as/as_sound.h"
#include "as/as_string.h"
#include "as/as_textformat.h"
#include "as/swf_as_sprite.h"
#include "as/as_value.h"
#include "as/reference_cycles.h"
#include "base/ev_file.h"
#include "display/root.h"
#include "base/ev_timer.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"
#include "text/bitmap_font.h"
#include "text/edit_text.h"
#include "text/glyph_provider.h"

#include <cstdio>

namespace swf
{

namespace
{
// These settings belong to the process and not to one player, so a change reaches players that
// already exist. Until an opener is registered, create_movie can only answer from a player's
// library.
file_opener_callback s_opener_function = nullptr;
bool s_use_cache_files = false;
bool s_use_cached_movie_instances = false;
bool s_use_cached_movie_definitions = true;
fscommand_callback s_fscommand_handler = nullptr;
const ev_string s_swf_version("LINUX");
string_hash<ev_loadlib*> s_shared_libs;
ev_mutex s_engine_mutex;
} // namespace

void register_fscommand_callback(fscommand_callback handler)
{
    s_fscommand_handler = handler;
}

fscommand_callback get_fscommand_callback()
{
    return s_fscommand_handler;
}

const char* get_swf_version()
{
    return s_swf_version.c_str();
}

// The table owns its libraries: clear_shared_libs deletes every value, so an entry has to come
// from new and must not be deleted elsewhere.
string_hash<ev_loadlib*>* get_shared_libs()
{
    return &s_shared_libs;
}

void clear_shared_libs()
{
    for (string_hash<ev_loadlib*>::const_iterator it = s_shared_libs.begin(); it != s_shared_libs.end(); ++it)
        delete it->value;
    s_shared_libs.clear();
}

// One lock for all players; the player's destructor takes it around clear_library.
ev_mutex& swf_engine_mutex()
{
    return s_engine_mutex;
}

player_context::player_context() : m_glyph_provider(nullptr), m_bitmap_glyph_provider(nullptr) {}

player_context::~player_context()
{
    // The context owns both glyph providers. The players in its list are plain pointers that it
    // does not own.
    delete m_glyph_provider;
    m_glyph_provider = nullptr;
    delete m_bitmap_glyph_provider;
    m_bitmap_glyph_provider = nullptr;
    // A player that outlives its context must not reach back into it: its
    // destructor would take itself out of this freed list. Each live player
    // is told it has no context any more (its text then has no glyph
    // providers, as a player made without a context has none).
    for (int i = 0; i < m_players.size(); ++i)
        m_players[i]->m_context = nullptr;
    m_players.clear();
}

void register_file_opener_callback(file_opener_callback opener)
{
    s_opener_function = opener;
}

file_opener_callback get_file_opener_callback()
{
    return s_opener_function;
}

void set_use_cache_files(bool on)
{
    s_use_cache_files = on;
}

bool get_use_cache_files()
{
    return s_use_cache_files;
}

void set_use_cached_movie_definitions(bool on)
{
    s_use_cached_movie_definitions = on;
}

bool get_use_cached_movie_definitions()
{
    return s_use_cached_movie_definitions;
}

void set_use_cached_movie_instances(bool on)
{
    s_use_cached_movie_instances = on;
}

bool get_use_cached_movie_instances()
{
    return s_use_cached_movie_instances;
}

// The global object is made before action_init, which fills it. ctx may be null, and the player
// then stands in no context's list.
player::player(player_context* ctx)
    : m_current_mark(1), m_start_time(0), m_owner(nullptr), m_context(ctx)
{
    // The global object joins the heap like every other object.
    m_global = new as_object(this);
    action_init();
    if (m_context)
        m_context->m_players.push_back(this);
    // Skips between 0 and 255 random numbers, by the low eight bits of the system time, so that
    // runs need not start with the same sequence. A time of 1000 gives 1000 & 255 = 232 skipped
    // numbers.
    const std::int64_t t = ev_timer::get_systime();
    for (int i = static_cast<int>(t & 255); i > 0; --i)
        ev_random::next_random();
}

// The order matters. The roots and the global object go first, so that these members no longer
// hold on to heap objects. The heap goes before the library, because placed instances hold their
// definitions and clear_library looks at those counts. A context destroyed earlier has set
// m_context to null, so its freed list is not touched.
player::~player()
{
    m_root = nullptr;
    m_adopted_root = nullptr;
    m_global = nullptr;
    if (m_context)
    {
        array<player*>& players = m_context->m_players;
        for (int i = 0; i < players.size(); ++i)
        {
            if (players[i] == this)
            {
                players.remove(i);
                break;
            }
        }
    }
    clear_heap();
    swf_engine_mutex().lock();
    clear_library();
    swf_engine_mutex().unlock();
}

void player::clear_library()
{
    for (stringi_hash<smart_ptr<character_def>>::const_iterator it = m_movie_library.begin();
         it != m_movie_library.end(); ++it)
    {
        character_def* def = it->value.get_ptr();
        // The library's own reference makes the count 1, so a higher one means another holder.
        // Such a definition is only reported: the clear below drops the library's reference, and
        // the other holder keeps it alive.
        if (def && def->get_ref_count() > 1)
        {
            std::printf("memory leaks is found out: on exit movie_definition_sub ref_count > 1\n");
            std::printf("this = 0x%p, ref_count = %d\n", static_cast<void*>(def), def->get_ref_count());
        }
    }
    m_movie_library.clear();
}

// Needs m_global to exist. Most members wrap a C function, while Selection, math, Key,
// AsBroadcaster and flash are built by init calls that are given this player.
void player::action_init()
{
    m_start_time = ev_timer::get_ticks();
    // Counts as reached in the current pass.
    set_alive(m_global.get_ptr());
    // Room for every built-in member without growing the table on the way.
    m_global->set_member_capacity(64);
    // The 28 members, in the order of the full table.
    m_global->builtin_member("trace", as_value(as_global_trace));
    m_global->builtin_member("Object", as_value(as_global_object_ctor));
    m_global->builtin_member("Sound", as_value(as_global_sound_ctor));
    m_global->builtin_member("Array", as_value(as_global_array_ctor));
    m_global->builtin_member("MovieClip", as_value(as_global_movieclip_ctor));
    m_global->builtin_member("TextField", as_value(as_global_textfield_ctor));
    m_global->builtin_member("TextFormat", as_value(as_global_textformat_ctor));
    m_global->builtin_member("MovieClipLoader", as_value(as_global_mcloader_ctor));
    m_global->builtin_member("String", as_value(as_global_string_ctor));
    m_global->builtin_member("Number", as_value(as_global_number_ctor));
    m_global->builtin_member("Boolean", as_value(as_global_boolean_ctor));
    m_global->builtin_member("Color", as_value(as_global_color_ctor));
    m_global->builtin_member("Date", as_value(as_global_date_ctor));
    m_global->builtin_member("Selection", as_value(selection_init(this)));
    m_global->builtin_member("ASSetPropFlags", as_value(as_global_assetpropflags));
    m_global->builtin_member("NetStream", as_value(as_global_netstream_ctor));
    m_global->builtin_member("NetConnection", as_value(as_global_netconnection_ctor));
    m_global->builtin_member("math", as_value(math_init(this)));
    m_global->builtin_member("Key", as_value(key_init(this)));
    m_global->builtin_member("AsBroadcaster", as_value(broadcaster_init(this)));
    m_global->builtin_member("flash", as_value(flash_init(this)));
    m_global->builtin_member("setInterval", as_value(as_global_setinterval));
    m_global->builtin_member("clearInterval", as_value(as_global_clearinterval));
    m_global->builtin_member("getVersion", as_value(as_global_get_version));
    m_global->builtin_member("parseFloat", as_value(as_global_parse_float));
    m_global->builtin_member("parseInt", as_value(as_global_parse_int));
    m_global->builtin_member("isNaN", as_value(as_global_isnan));
    m_global->builtin_member("$version", as_value("swfplayer"));
}

void player::verbose_parse(bool on)
{
    set_verbose_parse(on);
}

void player::verbose_action(bool on)
{
    set_verbose_action(on);
}

// With a root the event goes through it, together with this player; without one the key state is
// still recorded, straight in the Key built-in.
void player::notify_key_event(int code, bool down)
{
    if (root* r = get_root())
        r->notify_key_event(this, code, down);
    else
        notify_key_object(code, down);
}

root* player::get_root()
{
    return m_root.get_ptr();
}

void player::set_root(root* r)
{
    m_root = r;
}

// Takes over the reference the caller holds on r: with a count of 1 on entry, the assignment makes
// it 2 and drop_ref brings it back to 1. A null r leaves the player without a root.
void player::adopt_root(root* r)
{
    // Held to the end of the call, so that the former root can be destroyed only after both
    // members name the new one.
    const smart_ptr<root> previous = m_adopted_root;
    m_adopted_root = r;
    if (r)
        r->drop_ref();
    m_root = r;
}

smart_ptr<root> player::load_file(const char* name)
{
    movie_def_impl* def = create_movie(name);
    if (!def)
    {
        std::fprintf(stderr, "error: can't create a movie from '%s'\n", name ? name : "");
        return nullptr;
    }
    // With definition caching off the pointer arrives without any counted reference, so this is
    // the first one. It also frees such a definition when no instance can be made.
    const smart_ptr<movie_def_impl> held(def);
    root* created = def->create_instance();
    if (!created)
    {
        std::fprintf(stderr, "error: can't create movie instance\n");
        return nullptr;
    }
    // create_instance's reference passes to the smart pointer.
    smart_ptr<root> r(created);
    created->drop_ref();
    return r;
}

void player::notify_key_object(int code, bool down)
{
    as_value key;
    if (m_global)
        m_global->get_member("Key", &key);
    as_object* obj = key.to_object();
    // The type test guards the cast below: the member is looked up by name, and what stands there
    // now need not be what action_init stored.
    if (!obj || !obj->is(14))
    {
        log_error("swf::notify_key_event(): no Key built-in\n");
        return;
    }
    as_key* k = static_cast<as_key*>(obj);
    if (down)
        k->set_key_down(code);
    else
        k->set_key_up(code);
}

// The heap's counted reference keeps an object alive until clear_garbage or clear_heap drops it,
// even when nothing else refers to it any more.
void player::register_object(as_object* obj)
{
    m_heap.push_back(smart_ptr<as_object>(obj));
}

void player::set_alive(as_object* obj)
{
    obj->set_mark(m_current_mark);
}

// Only this comparison decides, so moving the current mark from 1 to 2 would turn every object
// marked 1 into garbage without visiting any of them.
bool player::is_garbage(as_object* obj) const
{
    return obj->get_mark() != m_current_mark;
}

// True only the first time an object is met in a pass, so a walk that continues only on true comes
// to an end on cyclic references. The mark is set by the object's own player, which may be another
// one than this. obj must not be null.
bool player::mark_reached(as_object* obj)
{
    adopt(obj);
    player* owner = obj->get_player();
    if (!owner || !owner->is_garbage(obj))
        return false;
    owner->set_alive(obj);
    return true;
}

// An object that already has a player is left alone. Otherwise it joins this player together with
// the strays found from it; the start is entered in both collections by hand, so the walk does not
// have to list it. The counted references in strays keep them alive until each has joined.
void player::adopt(as_object* obj)
{
    if (!obj || obj->get_player())
        return;
    array<smart_ptr<as_object>> strays;
    as_object_set seen;
    seen.add(obj, true);
    strays.push_back(obj);
    obj->collect_strays(&seen, &strays);
    for (int i = 0; i < strays.size(); ++i)
        strays[i]->join_player(this);
}

// The test handed to reference_cycles, with the player passed as p. An object of another player
// never qualifies, since its mark follows that player's current mark and means nothing against
// this one.
bool player::condemned(const as_object* obj, const void* p)
{
    const player* self = static_cast<const player*>(p);
    as_object* held = const_cast<as_object*>(obj);
    return held->get_player() == self && self->is_garbage(held);
}

// Fills places with the heap indexes to empty, in rising order, and held_elsewhere with those of
// their objects that something besides the heap refers to. With five entries of which 1 and 3 are
// unreached, and one stray found from them joining at 5, places becomes 1, 3, 5.
void player::find_garbage(bool all_condemned, array<int>* places, array<as_object*>* held_elsewhere)
{
    array<smart_ptr<as_object>> strays;
    // One set for the whole pass: each stray is walked once.
    as_object_set seen;
    // Fixed before any stray joins: what the joining appends past this size is listed further down
    // without a look at its mark.
    const int held = m_heap.size();
    for (int i = 0; i < held; ++i)
    {
        as_object* obj = m_heap[i].get_ptr();
        if (obj && !all_condemned && !is_garbage(obj))
            continue;
        // An empty entry gets here too, so its slot is given up along with the garbage.
        places->push_back(i);
        if (obj)
            obj->collect_strays(&seen, &strays);
    }
    for (int i = 0; i < strays.size(); ++i)
        strays[i]->join_player(this);
    // (The list's references go before the counts are read.)
    strays.clear();
    for (int i = held; i < m_heap.size(); ++i)
        places->push_back(i);
    // Objects only the heap holds lie on no cycle.
    for (int i = 0; i < places->size(); ++i)
    {
        as_object* obj = m_heap[(*places)[i]].get_ptr();
        // A count of 1 is the heap's own reference; anything above it comes from elsewhere,
        // possibly from a cycle.
        if (obj && obj->get_ref_count() > 1)
            held_elsewhere->push_back(obj);
    }
}

// The marks have to be settled before this call, because condemned reads them to decide which
// objects belong to the cut.
void player::cut_cycles_from(const array<as_object*>& starts)
{
    reference_cycles cycles(condemned, this);
    cycles.cut(starts);
}

// An object that the global object does not lead to must already carry the current mark when this
// is called, or it is swept with the rest.
void player::clear_garbage()
{
    if (m_global)
        m_global->this_alive();
    // The objects left unreached are listed once; the steps after look at
    // them alone, not at every object of the heap again.
    array<int> garbage;
    array<as_object*> starts;
    find_garbage(false, &garbage, &starts);
    // Every reference on a cycle of unreached objects is cut in one walk,
    // so that reference counting frees the cycles as the heap lets go.
    cut_cycles_from(starts);
    // These are plain pointers, and the loop below may free what they point to.
    starts.clear();
    // Downward, so that every place above the one emptied holds a reached
    // object: the last entry, moved into the hole, is one.
    for (int g = garbage.size() - 1; g >= 0; --g)
    {
        // With a heap of A, B, C, D, E and places 1 and 3, E moves into 3 and the size becomes 4,
        // then E moves into 1 and the size becomes 3, which leaves A, E, C. Going upward with
        // places 1 and 4, the unreached E would be moved into 1 and stay there.
        const int i = garbage[g];
        // The heap's reference goes last, after the array no longer holds it.
        const smart_ptr<as_object> dropped = m_heap[i];
        const int last = m_heap.size() - 1;
        if (i != last)
            m_heap[i] = m_heap[last];
        m_heap.resize(last);
    }
}

void player::clear_heap()
{
    // Every object of the heap is condemned, and the strays it reaches join
    // it first, so that a cycle of strays alone is cut as well: all the
    // cycles among them are cut in one walk.
    array<int> everything;
    array<as_object*> starts;
    find_garbage(true, &everything, &starts);
    // condemned goes by the marks, which find_garbage did not look at when told that everything is
    // condemned, so the objects have to be unreached by mark before the cut.
    set_as_garbage();
    cut_cycles_from(starts);
    starts.clear();
    m_heap.clear();
}

void player::set_workdir(const char* dir)
{
    // A null dir keeps the directory set before.
    if (dir)
        m_workdir = dir;
}

// The result carries no reference for the caller: either the library holds the definition or, with
// caching off, nobody does, and the caller must take a reference at once. Null stands for a
// missing name, a file that cannot be opened, a movie still being read or one without frames.
movie_def_impl* player::create_movie(const char* name)
{
    if (!name)
        return nullptr;
    smart_ptr<character_def> cached;
    // The lookup ignores letter case, as the comparison with the names being loaded does. A
    // library entry that fails the type test gives null and is not read again as a movie.
    if (s_use_cached_movie_definitions && m_movie_library.get(ev_stringi(name), &cached))
        return cached && cached->is(7) ? static_cast<movie_def_impl*>(cached.get_ptr()) : nullptr;
    // A movie that imports itself, or a cycle of imports, asks for a movie
    // that is not in the library yet because it is still being read.
    for (int i = 0; i < m_loading.size(); ++i)
    {
        // When a.swf imports b.swf and that imports a.swf, the innermost request finds a.swf still
        // listed and gets null, which ends the recursion.
        if (ev_string::stricmp(m_loading[i].c_str(), name) == 0)
            return nullptr;
    }

    if (!s_opener_function)
    {
        log_error("error: no file opener function; can't create movie.\tSee swf::register_file_opener_callback\n");
        return nullptr;
    }
    ev_file* in = s_opener_function(name);
    if (!in)
    {
        log_error("failed to open '%s'; can't create movie.\n", name);
        return nullptr;
    }
    if (in->get_error() != 0)
    {
        log_error("error: file opener can't open '%s'\n", name);
        // The opener can return a file object that carries an error; it has gone nowhere else yet,
        // so it is freed here.
        delete in;
        return nullptr;
    }

    ensure_loaders_registered();
    smart_ptr<movie_def_impl> def = new movie_def_impl(this, DO_LOAD_BITMAPS, DO_LOAD_FONT_SHAPES);
    // Reading may call create_movie again for imports. Each nested call adds and removes its own
    // name, so the last entry after the read is the one added here.
    m_loading.push_back(name);
    def->read(in);
    m_loading.resize(m_loading.size() - 1);

    if (s_use_cache_files)
    {
        // For intro.swf this asks for intro.swf.gsc through the same opener. A missing or faulty
        // cache file is no error: the movie goes on without it, and delete accepts null.
        ev_file* cache = s_opener_function((ev_string(name) + ".gsc").c_str());
        if (cache && cache->get_error() == 0)
        {
            def->input_cached_data(cache);
            cache->close();
        }
        delete cache;
    }

    // A refused header leaves a definition without frames: no movie.
    if (def->get_frame_count() == 0)
        return nullptr;
    if (!s_use_cached_movie_definitions)
    {
        // Nobody holds it yet: the caller takes the first reference.
        movie_def_impl* unheld = def.get_ptr();
        // The count goes from 1 to 2 here, back to 1 when def lets go, and to 0 at the end with
        // the object still alive. Returning the plain pointer while def held the only reference
        // would hand out a definition freed on return.
        unheld->add_ref();
        def = nullptr;
        unheld->drop_ref_without_delete();
        return unheld;
    }
    m_movie_library.add(ev_stringi(name), def.get_ptr());
    return def.get_ptr();
}

} // namespace swf

// Standard method tables and standard member names.

namespace swf
{

namespace
{

// One table for each builtin_object value, null until new_standard_method_map makes it.
stringi_hash<as_value>* s_standard_method_map[BUILTIN_COUNT];
stringi_hash<as_standard_member>* s_standard_member_map = nullptr;

} // namespace

// kind is used as an index without a check, so it must be below BUILTIN_COUNT. A table that exists
// is kept with its entries.
void new_standard_method_map(builtin_object kind)
{
    if (!s_standard_method_map[kind])
        s_standard_method_map[kind] = new stringi_hash<as_value>();
}

// May be called again: existing tables are kept, and a name already present is not added twice. A
// kind that is not filled here has no table unless new_standard_method_map was called for it
// elsewhere.
void standard_method_map_init()
{
    // Object.
    new_standard_method_map(BUILTIN_OBJECT_METHOD);
    stringi_hash<as_value>* map = s_standard_method_map[BUILTIN_OBJECT_METHOD];
    const struct
    {
        const char* name;
        as_c_function_ptr func;
    } object_methods[] = {
        {"addProperty", as_object_addproperty}, {"registerClass", as_object_registerclass},
        {"hasOwnProperty", as_object_hasownproperty},
        {"watch", as_object_watch},             {"unwatch", as_object_unwatch},
        {"addEventListener", as_object_add_event_listener},
    };
    for (const auto& method : object_methods)
    {
        if (map->find_index(method.name) < 0)
            map->add(method.name, as_value(method.func));
    }

    // Numbers, booleans and strings answer these without being objects.
    const struct
    {
        builtin_object kind;
        const char* name;
        as_c_function_ptr func;
    } value_methods[] = {
        {BUILTIN_NUMBER_METHOD, "toString", as_number_to_string},
        {BUILTIN_NUMBER_METHOD, "valueOf", as_number_valueof},
        {BUILTIN_BOOLEAN_METHOD, "toString", as_boolean_to_string},
        {BUILTIN_BOOLEAN_METHOD, "valueOf", as_boolean_valueof},
        {BUILTIN_STRING_METHOD, "toString", string_to_string},
        {BUILTIN_STRING_METHOD, "fromCharCode", string_from_char_code},
        {BUILTIN_STRING_METHOD, "charCodeAt", string_char_code_at},
        {BUILTIN_STRING_METHOD, "concat", string_concat},
        {BUILTIN_STRING_METHOD, "indexOf", string_index_of},
        {BUILTIN_STRING_METHOD, "lastIndexOf", string_last_index_of},
        {BUILTIN_STRING_METHOD, "slice", string_slice},
        {BUILTIN_STRING_METHOD, "split", string_split},
        {BUILTIN_STRING_METHOD, "substring", string_substring},
        {BUILTIN_STRING_METHOD, "substr", string_substr},
        {BUILTIN_STRING_METHOD, "toLowerCase", string_to_lowercase},
        {BUILTIN_STRING_METHOD, "toUpperCase", string_to_uppercase},
        {BUILTIN_STRING_METHOD, "charAt", string_char_at},
    };
    for (const auto& method : value_methods)
    {
        // Each row names its own table, made when first needed, so the rows may stand in any
        // order.
        new_standard_method_map(method.kind);
        map = s_standard_method_map[method.kind];
        if (map->find_index(method.name) < 0)
            map->add(method.name, as_value(method.func));
    }
    // Movie clips: found before a clip's own members and children.
    new_standard_method_map(BUILTIN_SPRITE_METHOD);
    map = s_standard_method_map[BUILTIN_SPRITE_METHOD];
    const struct
    {
        const char* name;
        as_c_function_ptr func;
    } sprite_methods[] = {
        {"play", sprite_play},
        {"stop", sprite_stop},
        {"gotoAndStop", sprite_goto_and_stop},
        {"gotoAndPlay", sprite_goto_and_play},
        {"nextFrame", sprite_next_frame},
        {"prevFrame", sprite_prev_frame},
        {"getBytesLoaded", sprite_get_bytes_loaded},
        {"getBytesTotal", sprite_get_bytes_total},
        {"swapDepths", sprite_swap_depths},
        {"duplicateMovieClip", sprite_duplicate_movieclip},
        {"getDepth", sprite_get_depth},
        {"createEmptyMovieClip", sprite_create_empty_movieclip},
        {"removeMovieClip", sprite_remove_movieclip},
        {"hitTest", sprite_hit_test},
        {"startDrag", sprite_start_drag},
        {"stopDrag", sprite_stop_drag},
        {"loadMovie", sprite_loadmovie},
        {"unloadMovie", sprite_unloadmovie},
        {"getNextHighestDepth", sprite_getnexthighestdepth},
        {"createTextField", sprite_create_text_field},
        {"attachMovie", sprite_attach_movie},
        {"beginFill", sprite_begin_fill},
        {"endFill", sprite_end_fill},
        {"lineTo", sprite_line_to},
        {"moveTo", sprite_move_to},
        {"curveTo", sprite_curve_to},
        {"clear", sprite_clear},
        {"lineStyle", sprite_line_style},
        {"setFPS", sprite_set_fps},
        {"addFrameScript", sprite_add_script},
    };
    for (const auto& method : sprite_methods)
    {
        if (map->find_index(method.name) < 0)
            map->add(method.name, as_value(method.func));
    }

    // A string's length is a property with a getter and no setter: writing
    // it changes nothing.
    map = s_standard_method_map[BUILTIN_STRING_METHOD];
    if (map->find_index("length") < 0)
        map->add("length", as_value(as_value(string_length), as_value()));
}

// out is left as it was when the kind is out of range or has no table.
bool get_builtin(builtin_object kind, const ev_stringi& name, as_value* out)
{
    if (kind < 0 || kind >= BUILTIN_COUNT || !s_standard_method_map[kind])
        return false;
    return s_standard_method_map[kind]->get(name, out);
}

void clear_standard_method_map()
{
    for (int i = 0; i < BUILTIN_COUNT; ++i)
    {
        delete s_standard_method_map[i];
        // With the pointer null, get_builtin answers false and standard_method_map_init can build
        // the table anew.
        s_standard_method_map[i] = nullptr;
    }
}

// The table is built on the first call. A name's place in the list becomes its enum value, so list
// and enum must keep the same order: _x gives 0, _y gives 1 and _xmouse gives 19. These are not
// the numbers of get_property, where 19 is taken and _xmouse is 20.
as_standard_member get_standard_member(const ev_stringi& name)
{
    if (!s_standard_member_map || s_standard_member_map->size() == 0)
    {
        static const char* const names[AS_STANDARD_MEMBER_COUNT] = {
            "_x",        "_y",           "_xscale",  "_yscale",    "_currentframe",   "_totalframes", "_alpha",
            "_visible",  "_width",       "_height",  "_rotation",  "_target",         "_framesloaded", "_name",
            "_droptarget", "_url",       "_highquality", "_focusrect", "_soundbuftime", "_xmouse",    "_ymouse",
            "_parent",   "text",         "htmlText", "textWidth",  "textHeight",      "textColor",    "border",
            "multiline", "wordWrap",     "type",     "backgroundColor", "_this",      "this",         "_root",
            ".",         "..",           "_level0",  "_global",    "enabled"};
        if (!s_standard_member_map)
            s_standard_member_map = new stringi_hash<as_standard_member>();
        s_standard_member_map->set_raw_capacity(64);
        for (int i = 0; i < AS_STANDARD_MEMBER_COUNT; ++i)
            s_standard_member_map->add(names[i], static_cast<as_standard_member>(i));
    }
    // The answer for a name that the table does not have.
    as_standard_member id = M_INVALID_MEMBER;
    s_standard_member_map->get(name, &id);
    return id;
}

void clear_standard_property_map()
{
    delete s_standard_member_map;
    // Null makes the next get_standard_member call build the table again.
    s_standard_member_map = nullptr;
}

namespace
{
const int k_property_count = 22;
// The members that the property numbers of GetProperty and SetProperty
// name. Number 19 names no member any object answers by itself.
const ev_string s_property_names[k_property_count] = {
    "_x",       "_y",           "_xscale",    "_yscale",    "_currentframe", "_totalframes", "_alpha",
    "_visible", "_width",       "_height",    "_rotation",  "_target",       "_framesloaded", "_name",
    "_droptarget", "_url",      "_highquality", "_focusrect", "_soundbuftime", "@@ mystery", "_xmouse",
    "_ymouse"};
} // namespace

as_value get_property(as_object* obj, int prop_number)
{
    // The cast folds both bounds into one test: -1 becomes the largest unsigned value and is
    // refused just as 22 is, while 0 to 21 pass.
    if (static_cast<unsigned int>(prop_number) >= static_cast<unsigned int>(k_property_count))
    {
        log_error("error: invalid property query, property number %d\n", prop_number);
        return as_value();
    }
    as_value v;
    // Without an object the empty value is returned, and nothing is logged.
    if (obj)
        obj->get_member(ev_stringi(s_property_names[prop_number].c_str()), &v);
    return v;
}

// Accepts the same numbers as get_property. A valid number with a null obj does nothing and is not
// logged.
void set_property(as_object* obj, int prop_number, const as_value& v)
{
    if (static_cast<unsigned int>(prop_number) >= static_cast<unsigned int>(k_property_count))
    {
        log_error("error: invalid set_property, property number %d\n", prop_number);
        return;
    }
    if (obj)
        obj->set_member(ev_stringi(s_property_names[prop_number].c_str()), v);
}

} // namespace swf
