// ZevezeRO: the player layer's start and stop, the movie, finding
// characters, frames, texts, appearance and script members. The input half
// lives in ZevezeRO_input.cpp.
#include "fx/ZevezeRO.h"

#include "as/action_buffer.h"
#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/event_id.h"
#include "base/ev_file.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "fx/default_bitmap_glyph_provider.h"
#include "movie/character_def.h"
#include "movie/definition_loaders.h"
#include "movie/disasm.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"
#include "render/filter_engine.h"
#include "render/render_handler.h"
#include "render/render_handler_vedidoze.h"
#include "text/edit_text.h"
#include "text/glyph_provider.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace swf;

// Null until Initialize has run and again after Finalize; Load and ForceTexturesToVRAM fall back
// to it when given no context.
player_context* ZevezeRO::s_default_context = nullptr;
// One buffer for all instances: each FormatText or FormatHTML overwrites it, so two threads must
// not format at once.
char ZevezeRO::s_stringBuffer[ZevezeRO::kStringBufferSize];

namespace
{

// The is(2) test guards the static_cast. Callers may pass null and get null back, which is how the
// functions below ignore missing characters and those of other kinds.
sprite_instance* asSprite(character* ch)
{
    return ch && ch->is(2) ? static_cast<sprite_instance*>(ch) : nullptr;
}

edit_text_character* asTextField(character* ch)
{
    return ch && ch->is(30) ? static_cast<edit_text_character*>(ch) : nullptr;
}

// Keeps NaN and infinity out of the matrices and color transforms, where they would spread to the
// values computed from them.
float finiteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// Parent links from ch up to start (0 for start itself); -1 when start is
// not on the way up.
int linksUpTo(character* ch, character* start)
{
    int links = 0;
    for (character* c = ch; c; c = c->get_parent(), ++links)
    {
        if (c == start)
            return links;
    }
    return -1;
}

// Hands a whole line to the player's log, however long it is.
void logLine(const std::string& line)
{
    if (log_callback_t cb = get_log_callback())
        cb(false, line.c_str());
}

} // namespace

// ---- callbacks ----

ev_file* file_opener(const char* path)
{
    return new ev_file(path, "rb");
}

void fs_callback(character*, const char*, const char*) {}

// Climbs from the character to its player and on to the ZevezeRO that Load set as owner. The
// command is dropped when a link is null or no listener is set.
void fscommand_callback_handler(character* ch, const char* command, const char* arguments)
{
    player* p = ch ? ch->get_player() : nullptr;
    ZevezeRO* owner = p ? p->get_owner() : nullptr;
    if (owner && owner->GetEventListener())
        owner->GetEventListener()->OnFSCommand(command, arguments);
}

void log_callback(bool error, const char* text)
{
    if (!text)
        return;
    if (error)
    {
        if (get_verbose_parse())
        {
            std::fputs(text, stdout);
            std::fflush(stdout);
        }
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    else if (get_verbose_parse())
    {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
}

// ---- player layer ----

void ZevezeRO::Initialize(InitializationParameters& parameters)
{
    // The context doubles as the mark that setup is done: a second call changes nothing, whatever
    // its parameters, until Finalize clears it.
    if (s_default_context)
        return;
    register_file_opener_callback(file_opener);
    register_fscommand_callback(fs_callback);
    if (get_verbose_parse())
        register_log_callback(log_callback);
    register_fscommand_callback(fscommand_callback_handler);
    render_handler* handler = create_render_handler_vedidoze(parameters.videoDriver);
    set_render_handler(handler);
    handler->open();
    handler->set_antialiased(true);
    if (parameters.textureLoader)
        register_texture_loader_callback(parameters.textureLoader);
    standard_method_map_init();
    s_default_context = CreateContext(parameters);
}

void ZevezeRO::Initialize(duz::video::IVideoDriver* videoDriver)
{
    log_msg("ZevezeRO::Initialize(duz::video::IVideoDriver* videoDriver) deprecated. Use "
            "ZevezeRO::Initialize(InitializationParameters& parameters) instead.\n");
    InitializationParameters parameters;
    parameters.videoDriver = videoDriver;
    parameters.loadFontsIntoMemory = true;
    Initialize(parameters);
}

// The caller owns the reference taken here and gives it back through DestroyContext.
player_context* ZevezeRO::CreateContext(InitializationParameters& parameters)
{
    player_context* context = new player_context();
    context->add_ref();
    context->m_glyph_provider = new glyph_provider(parameters.glyphTextureWidth, parameters.glyphTextureHeight,
                                                   parameters.loadFontsIntoMemory);
    // Both sizes must be positive or neither counts: 512 by 0 is passed on as 0 by 0.
    const bool bitmapAtlas = parameters.bitmapGlyphTextureWidth > 0 && parameters.bitmapGlyphTextureHeight > 0;
    context->m_bitmap_glyph_provider =
        new default_bitmap_glyph_provider(bitmapAtlas ? parameters.bitmapGlyphTextureWidth : 0,
                                          bitmapAtlas ? parameters.bitmapGlyphTextureHeight : 0,
                                          parameters.loadFontsIntoMemory);
    return context;
}

void ZevezeRO::DestroyContext(player_context* context)
{
    if (context)
        context->drop_ref();
}

void ZevezeRO::Finalize()
{
    // Drops the reference taken by CreateContext. The render handler is still set at this point,
    // so anything freed with the context can still reach it.
    DestroyContext(s_default_context);
    s_default_context = nullptr;
    render_handler* handler = get_render_handler();
    // Unset before the delete, so that get_render_handler can't hand out a handler that is being
    // destroyed.
    set_render_handler(nullptr);
    delete handler;
    clears_tag_loaders();
    clear_shared_libs();
    clear_standard_fnames();
    clear_standard_method_map();
    clear_standard_property_map();
    clear_disasm();
}

// ---- instance ----

ZevezeRO::ZevezeRO() : m_context(nullptr), m_inputBehavior(0), m_listener(nullptr) {}

// Inside a destructor the call runs this class's Unload, not an override, so a derived class has
// to clear its own state itself.
ZevezeRO::~ZevezeRO()
{
    Unload();
    m_characters.clear();
}

void ZevezeRO::Load(const char* path, player_context* context)
{
    if (!context)
        context = s_default_context;
    // The old movie's characters die with it: nothing keeps pointing at them.
    for (Controller& c : m_controllers)
    {
        c.focus = nullptr;
        c.rollOver = nullptr;
        c.cursor = nullptr;
        c.pendingClick = nullptr;
        c.pressed = nullptr;
    }
    m_characters.clear();
    m_context = nullptr;
    m_root = nullptr;
    m_player = new player(context);
    // Set before load_file, because fscommand_callback_handler finds the listener through the
    // player's owner.
    m_player->set_owner(this);
    if (path)
    {
        const char* slash = std::strrchr(path, '/');
        const char* backslash = std::strrchr(path, '\\');
        // The later of the two separators ends the directory and is kept in it: "ui/menu/main.swf"
        // gives "ui/menu/". A bare file name leaves the work directory alone.
        const char* last = slash > backslash ? slash : backslash;
        if (last)
            m_player->set_workdir(std::string(path, static_cast<std::size_t>(last - path + 1)).c_str());
    }
    m_root = m_player->load_file(path);
    if (!m_root)
    {
        // Every operation is a no-op without a root.
        log_error("ZevezeRO::Load: cannot load '%s'\n", path ? path : "");
        return;
    }
    m_context = m_root->get_root_movie();
}

// Lets go of the characters first, then the root, then the player. It also works with nothing
// loaded, as the destructor may call it in that state.
void ZevezeRO::Unload()
{
    if (render_handler* handler = get_render_handler())
        handler->reset();
    for (Controller& c : m_controllers)
    {
        c.focus = nullptr;
        c.rollOver = nullptr;
        c.cursor = nullptr;
        c.pendingClick = nullptr;
        c.pressed = nullptr;
    }
    m_characters.clear();
    m_context = nullptr;
    m_root = nullptr;
    m_player = nullptr;
}

void ZevezeRO::Update(int milliseconds, bool catchUp)
{
    if (!m_root)
        return;
    // Milliseconds become seconds, 40 giving 0.04. Pending clicks are completed after the advance,
    // so that they see the animations as this step left them.
    m_root->advance(static_cast<float>(milliseconds) / 1000.0f, catchUp);
    CompletePendingClicks();
}

void ZevezeRO::PreRender()
{
    if (filter_engine* engine = filter_engine::s_instance)
    {
        if (m_root)
            engine->run(m_root.get_ptr());
    }
}

void ZevezeRO::Render()
{
    if (m_root)
        m_root->display();
}

void ZevezeRO::BeginDisplay()
{
    if (m_root)
        m_root->begin_display();
}

void ZevezeRO::EndDisplay()
{
    if (m_root)
        m_root->end_display();
}

void ZevezeRO::SetViewport(int x, int y, int width, int height)
{
    if (m_root)
        m_root->set_display_viewport(x, y, width, height);
}

void ZevezeRO::SetBounds(int x, int y, int width, int height)
{
    if (m_root)
        m_root->set_display_bounds(x, y, width, height);
}

// Acts on the shared render handler, so it is not limited to this movie and needs none loaded; the
// same holds for SetWireFrame.
void ZevezeRO::SetOrientation(int orientation)
{
    if (render_handler* handler = get_render_handler())
        handler->set_orientation(orientation);
}

void ZevezeRO::SetWireFrame(bool on)
{
    if (render_handler* handler = get_render_handler())
        handler->set_wire_frame(on);
}

character* ZevezeRO::GetFlashRoot() const
{
    return m_root ? m_root->get_root_movie() : nullptr;
}

void ZevezeRO::SetTextBufferingEnabled(bool on)
{
    if (m_root)
        m_root->set_text_buffering(on);
}

// Walks the players of the whole context, not just this instance's, and lays out each bitmap that
// their movie definitions list. With draw set, each one is also drawn once.
void ZevezeRO::ForceTexturesToVRAM(bool draw, player_context* context)
{
    if (!context)
        context = s_default_context;
    render_handler* handler = get_render_handler();
    if (!context || !handler)
        return;
    const array<player*>& players = context->get_players();
    for (int i = 0; i < players.size(); ++i)
    {
        root* r = players[i] ? players[i]->get_root() : nullptr;
        movie_def_impl* def = r ? r->get_movie_def() : nullptr;
        if (!def)
            continue;
        const smart_ptr<root> hold(r);
        r->begin_display();
        for (int b = 0; b < def->get_bitmap_info_count(); ++b)
        {
            bitmap_info* bi = def->get_bitmap_info(b);
            if (!bi)
                continue;
            bi->layout();
            // The target rectangle is empty, so the draw call uses the texture without covering
            // any pixel.
            if (draw)
                handler->draw_bitmap(matrix::identity, bi, rect(0, 0, 0, 0), rect(0, 1, 0, 1),
                                     rgba(255, 255, 255, 255));
        }
        r->end_display();
    }
}

// ---- finding characters ----

void ZevezeRO::CollectInto(character* ch, const char* pattern, int flags)
{
    // A hidden character drops out with its whole subtree: under SEARCH_VISIBLE, a visible "btnOk"
    // inside a hidden panel isn't found. A disabled sprite does the same under SEARCH_ENABLED.
    if ((flags & SEARCH_VISIBLE) && !ch->get_visible())
        return;
    sprite_instance* sprite = asSprite(ch);
    if ((flags & SEARCH_ENABLED) && sprite && !sprite->m_enabled)
        return;
    const ev_string& name = ch->get_name();
    const bool named = name.length() > 0;
    // Failing the name test leaves out just this character; its children are still searched. A
    // null pattern matches everything, otherwise the pattern may stand anywhere in the name.
    if ((!(flags & SEARCH_NAMED) || named) && (!pattern || std::strstr(name.c_str(), pattern)))
        m_characters.push_back(ch);
    if (!sprite)
        return;
    display_list& list = sprite->get_display_list();
    for (int i = 0; i < list.size(); ++i)
    {
        if (character* child = list.get_character(i))
            CollectInto(child, pattern, flags);
    }
}

void ZevezeRO::CollectCharacters(character* start, const char* pattern, int flags)
{
    if (start)
        CollectInto(start, pattern, flags);
}

// The returned list is m_characters itself: the next FindCharacters or Find on this object empties
// and refills it, so finish with one result, or copy it, before searching again. A null start
// gives an empty list.
ZevezeRO::CharacterIterator& ZevezeRO::FindCharacters(character* start, const char* pattern, int flags)
{
    m_characters.clear();
    CollectCharacters(start, pattern, flags);
    return m_characters;
}

// Resolves a dotted path one component at a time, each search starting at the character the last
// one found. A component need not be a direct child: "menu.ok" also finds an "ok" that sits in a
// panel inside "menu". The path fails as soon as one component has no match.
character* ZevezeRO::Find(const char* path, character* start)
{
    if (!path || !start)
        return nullptr;
    // Components of any length: "a..b" has an empty one, which names nothing.
    const char* rest = path;
    if (!*rest)
        return nullptr;
    character* current = start;
    while (*rest)
    {
        const char* dot = std::strchr(rest, '.');
        const std::string component = dot ? std::string(rest, static_cast<std::size_t>(dot - rest)) : rest;
        // A trailing dot ends the loop without adding a component, so "menu." finds the same as
        // "menu".
        rest = dot ? dot + 1 : rest + component.size();
        FindCharacters(current, component.c_str(), 0);
        character* best = nullptr;
        int bestLinks = 1000;
        for (int i = 0; i < m_characters.size(); ++i)
        {
            character* ch = m_characters[i];
            const ev_string& name = ch->get_name();
            // FindCharacters matches parts of names, so a search for "ok" also collects "okLabel";
            // this test keeps exact names only.
            if (name.length() == 0 || component != name.c_str())
                continue;
            const int links = linksUpTo(ch, current);
            // The closest match wins and, at equal distance, the one collected first. The starting
            // character has 0 links, so it wins itself if its name fits.
            if (links >= 0 && links < bestLinks)
            {
                best = ch;
                bestLinks = links;
            }
        }
        if (!best)
            return nullptr;
        current = best;
    }
    return current;
}

// Looks below m_context first, so that a name used on several screens means the one in the current
// context, then in the whole movie, and last as a script path through find_target.
character* ZevezeRO::Find(const char* path)
{
    if (!path || !m_root)
        return nullptr;
    if (character* found = Find(path, m_context))
        return found;
    character* rootMovie = m_root->get_root_movie();
    if (character* found = Find(path, rootMovie))
        return found;
    if (!rootMovie || !*path)
        return nullptr;
    as_object* target = rootMovie->find_target(as_value(path));
    // A script path can end at an object that is not a character; here that counts as not found,
    // while FindMemberTarget accepts it.
    return target && target->is(1) ? static_cast<character*>(target) : nullptr;
}

void ZevezeRO::DBG_TraceContextInformation(character* ch)
{
    FindCharacters(ch, nullptr, 0);
    for (int i = 0; i < m_characters.size(); ++i)
    {
        std::printf("Found child named %s\n", m_characters[i]->get_name().c_str());
        if (m_characters[i]->is(2))
            std::printf("child is a sprite ...\n");
    }
    std::fflush(stdout);
}

void ZevezeRO::TraceInto(character* ch, int flags, int depth)
{
    // Bit 1 of flags skips what can't be seen, along with its subtree: hidden characters and those
    // whose world alpha multiplier is 0.
    if ((flags & 1) && (!ch->get_visible() || ch->get_world_cxform().m_[3][0] == 0.0f))
        return;
    const std::string indent(static_cast<std::size_t>(depth) * 3, ' ');
    const char* name = ch->get_name().c_str();
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(ch));
    if (edit_text_character* field = asTextField(ch))
    {
        logLine(indent + " edit: '" + name + "' text='" + field->get_text().c_str() + "' @ " + address + "\n");
        return;
    }
    sprite_instance* sprite = asSprite(ch);
    if (!sprite)
    {
        logLine(indent + " ch: '" + name + "' @ " + address + "\n");
        return;
    }
    logLine(indent + " sprite: '" + name + "' f=" + std::to_string(sprite->get_current_frame()) + " " +
            (sprite->get_play_state() == character::PLAY ? "PLAY" : "STOP") + " @ " + address + "\n");
    const smart_ptr<sprite_instance> hold(sprite);
    display_list& list = sprite->get_display_list();
    for (int i = 0; i < list.size(); ++i)
    {
        if (character* child = list.get_character(i))
            TraceInto(child, flags, depth + 1);
    }
}

void ZevezeRO::TraceHierarchy(character* ch, int flags, int depth)
{
    if (!ch)
        ch = GetFlashRoot();
    // Only a call at depth 0 prints the heading, so a caller can add a subtree, indented three
    // spaces per level, to a trace already begun.
    if (depth == 0)
        logLine("Hierarchy:\n");
    if (ch)
        TraceInto(ch, flags, depth);
}

// ---- frames ----

bool ZevezeRO::GotoFrame(character* ch, const char* label, bool play)
{
    sprite_instance* sprite = asSprite(ch);
    // An unknown label is refused before anything moves, leaving frame and play state as they
    // were; MenuFX relies on the false to try another label.
    if (!sprite || !label || sprite->get_frameid_from_label(label) < 0)
        return false;
    if (!sprite->goto_labeled_frame(label))
        return false;
    // Set after the jump, so that the caller's choice holds whatever the jump did to the play
    // state.
    sprite->set_play_state(play ? character::PLAY : character::STOP);
    return true;
}

bool ZevezeRO::GotoFrame(const char* path, const char* label, bool play)
{
    return GotoFrame(Find(path), label, play);
}

void ZevezeRO::GotoFrame(character* ch, int frame, bool play)
{
    if (sprite_instance* sprite = asSprite(ch))
    {
        sprite->goto_frame(frame);
        sprite->set_play_state(play ? character::PLAY : character::STOP);
    }
}

void ZevezeRO::GotoFrame(const char* path, int frame, bool play)
{
    GotoFrame(Find(path), frame, play);
}

bool ZevezeRO::PlayAnim(character* ch, const char* label, int)
{
    return GotoFrame(ch, label, true);
}

bool ZevezeRO::PlayAnim(const char* path, const char* label, int unused)
{
    return PlayAnim(Find(path), label, unused);
}

int ZevezeRO::GetFrameCount(character* ch)
{
    sprite_instance* sprite = asSprite(ch);
    return sprite ? sprite->get_frame_count() : 0;
}

int ZevezeRO::GetFrameCount(const char* path)
{
    return GetFrameCount(Find(path));
}

bool ZevezeRO::IsAnimOver(character* ch)
{
    sprite_instance* sprite = asSprite(ch);
    // Frames count from 0: a clip of 10 frames is over from frame 9 on, whether playing or
    // stopped. A missing or non-sprite character gives false every time, so a loop waiting on one
    // would not end.
    return sprite && sprite->get_current_frame() >= sprite->get_frame_count() - 1;
}

bool ZevezeRO::IsAnimOver(const char* path)
{
    return IsAnimOver(Find(path));
}

// ---- texts ----

void ZevezeRO::SetText(character* ch, const char* text, bool html)
{
    // Characters that are not text fields are ignored; a null text empties the field.
    if (edit_text_character* field = asTextField(ch))
        field->set_text_value(ev_string(text ? text : ""), html);
}

void ZevezeRO::SetText(const char* path, const char* text, bool html)
{
    SetText(Find(path), text, html);
}

void ZevezeRO::FormatInto(character* ch, bool html, const char* format, va_list args)
{
    if (!format)
        return;
    // Bounded: a longer text is cut at the buffer's end.
    std::vsnprintf(s_stringBuffer, sizeof s_stringBuffer, format, args);
    SetText(ch, s_stringBuffer, html);
}

void ZevezeRO::FormatText(character* ch, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(ch, false, format, args);
    va_end(args);
}

void ZevezeRO::FormatText(const char* path, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(Find(path), false, format, args);
    va_end(args);
}

void ZevezeRO::FormatHTML(character* ch, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(ch, true, format, args);
    va_end(args);
}

void ZevezeRO::FormatHTML(const char* path, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(Find(path), true, format, args);
    va_end(args);
}

const char* ZevezeRO::GetText(character* ch)
{
    edit_text_character* field = asTextField(ch);
    // Null means there is no such text field, as opposed to a field with an empty text.
    return field ? field->get_text().c_str() : nullptr;
}

const char* ZevezeRO::GetText(const char* path)
{
    return GetText(Find(path));
}

// ---- appearance ----

void ZevezeRO::SetVisible(character* ch, bool visible)
{
    if (ch)
        ch->set_visible(visible);
}

void ZevezeRO::SetVisible(const char* path, bool visible)
{
    SetVisible(Find(path), visible);
}

void ZevezeRO::SetAlpha(character* ch, float alpha)
{
    if (!ch)
        return;
    // Starts from a fresh cxform, so a tint set earlier by SetColorTransform is replaced along
    // with the alpha. Row 3, column 0 is the alpha multiplier, 1.0 for opaque.
    cxform cx;
    cx.m_[3][0] = finiteOrZero(alpha);
    ch->m_cxform = cx;
    ch->m_world_cxform_dirty = true;
}

void ZevezeRO::SetAlpha(const char* path, float alpha)
{
    SetAlpha(Find(path), alpha);
}

float ZevezeRO::GetAlpha(character* ch)
{
    // This is the character's own multiplier, without its parents' share. A missing character
    // reads 0, the same as a fully transparent one.
    return ch ? ch->m_cxform.m_[3][0] : 0.0f;
}

float ZevezeRO::GetAlpha(const char* path)
{
    return GetAlpha(Find(path));
}

void ZevezeRO::SetPosition(character* ch, float x, float y)
{
    if (!ch)
        return;
    // This refers to the live matrix, so the new one is finished before it is assigned. Only the
    // scales and the rotation are carried over.
    const matrix& old = ch->m_matrix;
    matrix m;
    m.set_scale_rotation(old.get_x_scale(), old.get_y_scale(), old.get_rotation());
    // SWF matrices move in twips, 20 to the pixel: x = 10 becomes 200.
    m.m_[0][2] = finiteOrZero(x * 20.0f);
    m.m_[1][2] = finiteOrZero(y * 20.0f);
    ch->m_matrix = m;
    ch->m_world_matrix_dirty = true;
}

void ZevezeRO::SetPosition(const char* path, float x, float y)
{
    SetPosition(Find(path), x, y);
}

void ZevezeRO::SetColorTransform(character* ch, unsigned multiply, unsigned add)
{
    if (!ch)
        return;
    // 0xAARRGGBB: the byte of each channel, red, green, blue, alpha.
    const int shifts[4] = {16, 8, 0, 24};
    cxform cx;
    for (int c = 0; c < 4; ++c)
    {
        // Multipliers are scaled to 0 to 1, while additions stay 0 to 255: multiply 0x80FF0000
        // gives alpha 128/255, about 0.5, red 1, and green and blue 0.
        cx.m_[c][0] = finiteOrZero(static_cast<float>((multiply >> shifts[c]) & 0xFF) / 255.0f);
        cx.m_[c][1] = finiteOrZero(static_cast<float>((add >> shifts[c]) & 0xFF));
    }
    ch->m_cxform = cx;
    ch->m_world_cxform_dirty = true;
}

void ZevezeRO::SetColorTransform(const char* path, unsigned multiply, unsigned add)
{
    SetColorTransform(Find(path), multiply, add);
}

void ZevezeRO::SetColorFilter(character* ch, int index, unsigned color)
{
    if (!ch || index < 0 || index >= ch->m_effect.m_filters.size())
        return;
    filter& f = ch->m_effect.m_filters[index];
    if (f.m_kind != filter::DROP_SHADOW && f.m_kind != filter::GLOW)
        return;
    // The lowest byte goes first: 0x11223344 is stored as 0x44, 0x33, 0x22, 0x11.
    f.m_color[0] = static_cast<unsigned char>(color & 0xFF);
    f.m_color[1] = static_cast<unsigned char>((color >> 8) & 0xFF);
    f.m_color[2] = static_cast<unsigned char>((color >> 16) & 0xFF);
    f.m_color[3] = static_cast<unsigned char>((color >> 24) & 0xFF);
}

void ZevezeRO::SetColorFilter(const char* path, int index, unsigned color)
{
    SetColorFilter(Find(path), index, color);
}

void ZevezeRO::SetTexture(const char* path, duz::video::ITexture* texture)
{
    character* ch = Find(path);
    if (!ch || !texture)
        return;
    const smart_ptr<bitmap_info> bi = render::create_bitmap_info_texture(texture);
    const smart_ptr<character_def> def = new bitmap_character(ch->get_player(), bi.get_ptr());
    ch->replace_me(def.get_ptr());
}

bool ZevezeRO::RegisterDisplayCallback(character* ch, character::display_callback callback, void* userData)
{
    if (!ch)
        return false;
    ch->set_display_callback(callback, userData);
    return true;
}

bool ZevezeRO::RegisterDisplayCallback(const char* path, character::display_callback callback, void* userData)
{
    return RegisterDisplayCallback(Find(path), callback, userData);
}

// ---- script members ----

as_object* ZevezeRO::FindMemberTarget(const char* path)
{
    if (character* ch = Find(path))
        return ch;
    character* rootMovie = GetFlashRoot();
    if (!rootMovie || !path)
        return nullptr;
    // Unlike Find, this also accepts script objects that are not characters, so members of plain
    // objects can be set by path.
    return rootMovie->find_target(as_value(path));
}

void ZevezeRO::SetMember(const char* path, const char* member, as_value& value)
{
    if (!member)
        return;
    if (as_object* target = FindMemberTarget(path))
    {
        // Setting a member may run script that lets go of the target, so it is held until the call
        // is over.
        const smart_ptr<as_object> hold(target);
        target->set_member(member, value);
    }
}

void ZevezeRO::SetMember(const char* path, const char* member, int value)
{
    // ActionScript numbers are doubles, which hold every 32-bit int exactly.
    as_value v(static_cast<double>(value));
    SetMember(path, member, v);
}

void ZevezeRO::SetMember(const char* path, const char* member, const char* value)
{
    as_value v(value ? value : "");
    SetMember(path, member, v);
}

void ZevezeRO::SetLocalVariable(const char* path, const char* name, as_value& value)
{
    if (!name)
        return;
    as_object* target = FindMemberTarget(path);
    // Only targets that pass is(2) are given the local; for others the call does nothing.
    if (target && target->is(2))
        target->get_environment()->set_local(name, value);
}

bool ZevezeRO::InvokeASCallback(character* ch, const char* method)
{
    if (!ch || !method)
        return false;
    // The method may remove the very character it is called on.
    const smart_ptr<character> hold(ch);
    // The call needs a sprite's environment: the character's own or, for a text field or other
    // non-sprite, that of its direct parent. With neither, nothing is called.
    as_environment* env = nullptr;
    if (ch->is(2))
        env = ch->get_environment();
    else if (character* parent = ch->get_parent())
    {
        if (parent->is(2))
            env = parent->get_environment();
    }
    if (!env)
        return false;
    as_value func;
    if (!ch->get_member(method, &func) || !func.to_function())
        return false;
    // The character is passed as the method's this, with 0 arguments. The return value is dropped,
    // so true means only that the method was called.
    call_method(func, env, as_value(ch), 0, env->get_top_index());
    return true;
}

bool ZevezeRO::InvokeASCallback(const char* path, const char* method)
{
    return InvokeASCallback(Find(path), method);
}

// Hands a command from the host to the same listener that gets the movie's own; in a MenuFX that
// listens to itself it reaches the top screen.
void ZevezeRO::FSCommand(const char* command, const char* arguments)
{
    if (m_listener)
        m_listener->OnFSCommand(command, arguments);
}
