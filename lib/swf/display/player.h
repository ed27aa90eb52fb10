// One player: the owner of what a loaded movie shares. Definitions hold it
// weakly, so a definition that outlives its player answers null for it.
// It keeps the movies it has read (its library) by case-insensitive name,
// its scripts' global object, and the heap of script objects that its
// collector sweeps. A player context holds what several players share.
// Beside them, the process-wide settings (file opener, fscommand handler,
// version text, plug-in table) and the tables of standard member names, of
// property numbers and of the methods every object, clip, number, boolean
// and string has without owning them.
#pragma once

#include "base/container.h"
#include "base/ev_mutex.h"
#include "base/ev_string.h"
#include "base/ref_counted.h"
#include "base/smart_ptr.h"

#include <cstdint>

// The menu-layer object that made a player; the player only keeps it.
class ZevezeRO;

namespace swf
{

class as_object;
class as_value;
class bitmap_glyph_provider;
class character;
class character_def;
class ev_file;
class ev_loadlib;
class glyph_provider;
class movie_def_impl;
class player;
class root;

typedef ev_file* (*file_opener_callback)(const char* path);
typedef void (*fscommand_callback)(character* target, const char* command, const char* args);

// Opens files by name for every player; null: none.
void register_file_opener_callback(file_opener_callback opener);
file_opener_callback get_file_opener_callback();
// Whether create_movie keeps every definition in the player's library and
// hands it out again for the same name (on).
void set_use_cached_movie_definitions(bool on);
bool get_use_cached_movie_definitions();
// Whether a movie definition keeps the root it made and hands it out again
// (off; nothing in the program turns it on).
void set_use_cached_movie_instances(bool on);
bool get_use_cached_movie_instances();
// Whether create_movie also reads the cache file beside a movie.
void set_use_cache_files(bool on);
bool get_use_cache_files();
// Receives the "FSCommand:" requests of scripts; a later call replaces an
// earlier handler. Null: none.
void register_fscommand_callback(fscommand_callback handler);
fscommand_callback get_fscommand_callback();
// "LINUX".
const char* get_swf_version();
// Script plug-in libraries by case-sensitive name, owned by the table.
string_hash<ev_loadlib*>* get_shared_libs();
// Deletes every library of the table and empties it.
void clear_shared_libs();
ev_mutex& swf_engine_mutex();

// What the players made on it share: the glyph sources of the text system
// and the list of those players.
class player_context : public ref_counted
{
public:
    player_context();
    ~player_context() override;

    // The live players made on this context, in the order they were made.
    const array<player*>& get_players() const { return m_players; }

    // The glyph sources for device and bitmap fonts; the menu layer stores
    // them, null until then. The context deletes both.
    glyph_provider* m_glyph_provider;
    bitmap_glyph_provider* m_bitmap_glyph_provider;

private:
    friend class player;
    array<player*> m_players;
};

class player : public ref_counted
{
public:
    // Lists itself in the context (when one is given) and draws as many
    // numbers from the shared random generator as the clock's seconds
    // modulo 256, so that each run starts it at another place.
    explicit player(player_context* ctx);
    // Leaves the context's list, breaks the cycles of its heap and releases
    // its library.
    ~player() override;

    player_context* get_context() const { return m_context; }
    ::ZevezeRO* get_owner() const { return m_owner; }
    void set_owner(::ZevezeRO* owner) { m_owner = owner; }

    const char* get_workdir() const { return m_workdir.c_str(); }
    // Null leaves it unchanged.
    void set_workdir(const char* dir);

    // A movie read once and kept in the library; later calls with the same
    // name in any letter case get it again. Null for a file that does not
    // open, is no movie, or is still being read (a movie importing itself).
    // The library keeps the reference.
    movie_def_impl* create_movie(const char* name);
    // The movie read and instantiated: its root movie clip has run frame 0.
    // Null (with a line on the standard error stream) when it cannot be
    // read. The caller owns the root and releases it before the player.
    smart_ptr<root> load_file(const char* name);

    // The root of the loaded movie while it lives; a dead link is cleared.
    root* get_root();
    // Held weakly; null clears it.
    void set_root(root* r);
    // Takes the caller's reference of a root that replaced the root movie
    // clip (a movie loaded over it) and makes it the player's root; the
    // player keeps it while it lives, releasing the one it kept before.
    void adopt_root(root* r);

    // name=value pairs separated by commas, for the root movie clip.
    void set_flash_vars(const ev_string& vars) { m_flash_vars = vars; }
    const ev_string& get_flash_vars() const { return m_flash_vars; }

    // The movies read so far, by case-insensitive file name.
    stringi_hash<smart_ptr<character_def>>& get_chardef_library() { return m_movie_library; }
    // Releases every movie of the library; one still held elsewhere is
    // reported on the standard output and lives on with its other holders.
    void clear_library();

    // The scripts' global object.
    as_object* get_global() const { return m_global.get_ptr(); }
    // Puts the built-in members into the global object.
    void action_init();
    void action_clear() {}
    std::uint64_t get_start_time() const { return m_start_time; }

    // The process-wide verbose switches of parsing and of actions.
    void verbose_parse(bool on);
    void verbose_action(bool on);

    // Key input: updates the script Key object (code in key::code terms).
    void notify_key_event(int code, bool down);
    // Sets or clears the key in the global object's Key member; logged and
    // dropped when that member is not the Key object.
    void notify_key_object(int code, bool down);

    // The object heap: every script object made for this player, held once
    // more here. A collection pass starts with set_as_garbage (every object
    // unreached), marks what is reached, and ends with clear_garbage.
    //
    // Objects made without a player (strays: the native function a value
    // makes, with its prototype; what a native called without a player
    // makes) are in no heap, so a cycle of them alone would never be cut.
    // A stray joins the heap of the player whose object it is stored in,
    // or whose marking or sweep reaches it, with the strays it reaches.
    void register_object(as_object* obj);
    void set_as_garbage() { ++m_current_mark; }
    void set_alive(as_object* obj);
    // True until the object is marked in the current pass.
    bool is_garbage(as_object* obj) const;
    // Marks obj in the current pass of its player; a stray joins this
    // player first. False when it was marked already (or its player is
    // gone).
    bool mark_reached(as_object* obj);
    // The stray and every stray it reaches through strays join this
    // player's heap; nothing for an object that has a player.
    void adopt(as_object* obj);
    // Marks everything the global object reaches, then drops the heap's
    // reference of every object left unreached, first cutting every
    // reference that lies on a cycle of unreached objects.
    void clear_garbage();
    // Cuts every cycle among the heap's objects and empties the heap.
    void clear_heap();
    int get_heap_size() const { return m_heap.size(); }

private:
    // Detaches its players when it goes first.
    friend class player_context;
    // The one pass of a collection over every object of the heap: the
    // places of those left unreached (every one when all_condemned), in
    // rising order, and those of them held elsewhere too, where a cycle may
    // start. The strays only they lead to join the heap first, at its end,
    // unmarked, and are listed with them.
    void find_garbage(bool all_condemned, array<int>* places, array<as_object*>* held_elsewhere);
    // One walk over what the condemned objects reach, cutting the
    // references that lie on their cycles (the work in proportion to what
    // is reached, not to the objects times what each reaches).
    void cut_cycles_from(const array<as_object*>& starts);
    static bool condemned(const as_object* obj, const void* p);

    array<smart_ptr<as_object>> m_heap;
    std::uint32_t m_current_mark;
    smart_ptr<as_object> m_global;
    std::uint64_t m_start_time;
    ev_string m_workdir;
    stringi_hash<smart_ptr<character_def>> m_movie_library;
    weak_ptr<root> m_root;
    smart_ptr<root> m_adopted_root;
    ev_string m_flash_vars;
    ::ZevezeRO* m_owner;
    player_context* m_context;
    // Names whose movies are being read right now, outermost first (an
    // import reads its movie while the importer is still being read).
    array<ev_string> m_loading;
};

// The number of the SWF GetProperty and SetProperty actions (0 to 21) names
// a member: obj's member of that name, undefined when it has none. Any
// other number is logged and reads undefined or sets nothing.
as_value get_property(as_object* obj, int prop_number);
void set_property(as_object* obj, int prop_number, const as_value& v);

// The kinds of standard method tables.
enum builtin_object
{
    BUILTIN_OBJECT_METHOD = 0,
    BUILTIN_SPRITE_METHOD = 1,
    BUILTIN_NUMBER_METHOD = 2,
    BUILTIN_BOOLEAN_METHOD = 3,
    BUILTIN_STRING_METHOD = 4,
    BUILTIN_COUNT = 5
};

// An empty table for the kind unless it has one.
void new_standard_method_map(builtin_object kind);
// Builds the tables once, before the first player exists.
void standard_method_map_init();
// The method of that name (any case) into out (when given); false when the
// kind's table is missing or lacks the name.
bool get_builtin(builtin_object kind, const ev_stringi& name, as_value* out);
void clear_standard_method_map();

// Ids of the member names that characters answer themselves; -1 for any
// other name.
enum as_standard_member
{
    M_INVALID_MEMBER = -1,
    M_X = 0,
    M_Y,
    M_XSCALE,
    M_YSCALE,
    M_CURRENTFRAME,
    M_TOTALFRAMES,
    M_ALPHA,
    M_VISIBLE,
    M_WIDTH,
    M_HEIGHT,
    M_ROTATION,
    M_TARGET,
    M_FRAMESLOADED,
    M_NAME,
    M_DROPTARGET,
    M_URL,
    M_HIGHQUALITY,
    M_FOCUSRECT,
    M_SOUNDBUFTIME,
    M_XMOUSE,
    M_YMOUSE,
    M_PARENT,
    M_TEXT,
    M_HTMLTEXT,
    M_TEXTWIDTH,
    M_TEXTHEIGHT,
    M_TEXTCOLOR,
    M_BORDER,
    M_MULTILINE,
    M_WORDWRAP,
    M_TYPE,
    M_BACKGROUNDCOLOR,
    M_THIS,
    MTHIS,
    M_ROOT,
    MDOT,
    MDOT2,
    M_LEVEL0,
    M_GLOBAL,
    M_ENABLED,
    AS_STANDARD_MEMBER_COUNT
};

// The id of the name in any case; builds the table on first use.
as_standard_member get_standard_member(const ev_stringi& name);
// Frees the member-name table; the next lookup builds it again.
void clear_standard_property_map();

} // namespace swf
