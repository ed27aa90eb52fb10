// The game's interface over one SWF player. The static operations start and
// stop the player layer for the whole process (file opener, fscommand
// handler, render handler, the default player context with its glyph
// providers); an instance loads one movie, advances and draws it, finds
// characters by dotted instance path, drives their frames, texts,
// visibility, colour and script members, and turns touch and mouse cursors
// into focus, clip labels and events for one event listener.
#pragma once

#include "as/as_value.h"
#include "base/container.h"
#include "base/geometry.h"
#include "base/smart_ptr.h"
#include "display/character.h"

#include <cstdarg>

namespace duz
{
namespace video
{
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace duz

namespace swf
{
class player;
class player_context;
class root;
class ev_file;
struct filter;
} // namespace swf

class ZevezeRO
{
public:
    typedef swf::array<swf::character*> CharacterIterator;
    typedef duz::video::ITexture* (*TextureLoaderCallback)(const char* name, int width, int height);

    // Instance names to the dotted paths of the characters bearing them,
    // for finding a character by a partial path without a tree walk.
    class SearchIndex
    {
    public:
        struct Entry
        {
            // Not counted: a character that dies reads as null.
            swf::weak_ptr<swf::character> character;
            // The non-empty instance names from the outermost ancestor down
            // to the character, joined with '.'; of any depth and length.
            swf::ev_string path;
        };

        SearchIndex() = default;
        ~SearchIndex();
        SearchIndex(const SearchIndex&) = delete;
        SearchIndex& operator=(const SearchIndex&) = delete;

        // Forgets everything, then indexes every named character below the
        // instance's context character, in pre-order.
        void Init(ZevezeRO& owner);
        // The first indexed character (in collection order) under the path's
        // last component whose path holds the path's components in order,
        // the last one ending it; null when none.
        swf::character* Find(const char* path);
        void Clear();
        int NameCount() const { return m_names.size(); }

    private:
        swf::string_hash<swf::array<Entry>*> m_names;
    };

    struct InitializationParameters
    {
        duz::video::IVideoDriver* videoDriver = nullptr;
        TextureLoaderCallback textureLoader = nullptr;
        int glyphTextureWidth = 0;
        int glyphTextureHeight = 0;
        int bitmapGlyphTextureWidth = 0;
        int bitmapGlyphTextureHeight = 0;
        // Handed to both glyph providers: font files read whole into memory.
        bool loadFontsIntoMemory = true;
    };

    // One cursor sample: screen pixels, the cursor sprite's turn (radians)
    // and 0 for up, anything else for down.
    struct Cursor
    {
        float x = 0;
        float y = 0;
        float rotation = 0;
        int state = 0;
    };

    struct Controller
    {
        Cursor last;
        swf::smart_ptr<swf::character> focus;
        swf::smart_ptr<swf::character> rollOver;
        swf::smart_ptr<swf::character> cursor;
        swf::smart_ptr<swf::character> pendingClick;
        swf::smart_ptr<swf::character> pressed;
        bool enabled = true;
    };

    enum EventType
    {
        EVENT_FOCUS_IN = 0,
        EVENT_FOCUS_OUT = 1,
        EVENT_CLICKED = 2,
        EVENT_KEY_INPUT = 3,
        EVENT_PRESS = 4,
        EVENT_DRAG = 5,
        EVENT_RELEASE = 6,
        EVENT_RELEASE_OUTSIDE = 7,
        EVENT_ROLL_OVER = 8,
        EVENT_ROLL_OUT = 9
    };

    struct Event
    {
        Event() : character(nullptr), name(""), type(0), x(0), y(0), value(0), cursorState(0), inputFlags(0),
                  controller(0), handled(false)
        {
            path[0] = 0;
        }

        swf::character* character;
        const char* name;
        int type;
        float x, y;
        int value;
        int cursorState;
        int inputFlags;
        int controller;
        bool handled;
        // Empty when raised; the menu code may write the character's path.
        char path[256];
    };

    class EventListener
    {
    public:
        virtual void OnEvent(Event& event) = 0;
        virtual void OnFSCommand(const char* command, const char* arguments) = 0;
        // Asked before a focus-in and before a release: false refuses them.
        virtual bool CanHandleEvent(Event& /*event*/) { return true; }

    protected:
        ~EventListener() = default;
    };

    // Input behaviour bits.
    enum
    {
        BEHAVIOR_KEYBOARD_FOCUS = 1,
        BEHAVIOR_HIT_FROM_ROOT = 4,
        BEHAVIOR_FOCUS_ON_DOWN = 8,
        BEHAVIOR_IGNORE_WHILE_CLICK_PENDS = 16
    };
    // Direction input bits.
    enum
    {
        INPUT_UP = 1,
        INPUT_DOWN = 2,
        INPUT_LEFT = 4,
        INPUT_RIGHT = 8,
        INPUT_ACTIVATE = 16
    };
    // Search flags of CollectCharacters.
    enum
    {
        SEARCH_VISIBLE = 1,
        SEARCH_ENABLED = 2,
        SEARCH_NAMED = 4
    };
    static const int kControllerCount = 4;
    static const int kStringBufferSize = 8192;

    ZevezeRO();
    virtual ~ZevezeRO();
    ZevezeRO(const ZevezeRO&) = delete;
    ZevezeRO& operator=(const ZevezeRO&) = delete;

    // ---- player layer ----
    static void Initialize(InitializationParameters& parameters);
    static void Initialize(duz::video::IVideoDriver* videoDriver);
    static swf::player_context* CreateContext(InitializationParameters& parameters);
    static void DestroyContext(swf::player_context* context);
    static void Finalize();
    static swf::player_context* GetDefaultContext() { return s_default_context; }

    // ---- glyphs and font caches ----
    // The filter bytes of a glyph atlas request, each amount truncated and
    // held to 0-255.
    struct GlyphFilter
    {
        unsigned char glowSize = 0;
        unsigned char blurWidth = 0;
        unsigned char blurHeight = 0;
    };
    static GlyphFilter GlyphFilterOf(const swf::filter* filter);
    // Renders the glyphs of the codes at that size into the context's glyph
    // atlases ahead of their first display; answers count.
    int PreloadGlyphs(const unsigned short* codes, int count, const char* fontName, int size, bool bold, bool italic,
                      const swf::filter* filter);
    // The same for a UTF-8 text; an empty one does nothing.
    int PreloadGlyphs(const char* text, const char* fontName, int size, bool bold, bool italic,
                      const swf::filter* filter);
    // Every text field of the movie, once with each of its filters and once
    // plain.
    bool PreloadGlyphs();
    // A null context means the default one.
    static void ClearFonts(swf::player_context* context = nullptr);
    static void ClearGlyphTextureCaches(swf::player_context* context = nullptr);
    static void InitializeGlyphTextureCache(int width, int height);

    // ---- movie ----
    // A null context means the default one.
    virtual void Load(const char* path, swf::player_context* context = nullptr);
    virtual void Unload();
    virtual void Update(int milliseconds, bool catchUp);
    // Brings the filter engine's atlas up to date when an engine exists.
    void PreRender();
    void Render();
    void BeginDisplay();
    void EndDisplay();
    void SetViewport(int x, int y, int width, int height);
    void SetBounds(int x, int y, int width, int height);
    void SetOrientation(int orientation);
    void SetWireFrame(bool on);
    swf::root* GetRoot() const { return m_root.get_ptr(); }
    swf::character* GetFlashRoot() const;
    swf::player* GetPlayer() const { return m_player.get_ptr(); }
    void SetContext(swf::character* ch) { m_context = ch; }
    swf::character* GetContext() const { return m_context; }
    void SetTextBufferingEnabled(bool on);
    static void ForceTexturesToVRAM(bool draw, swf::player_context* context = nullptr);

    // ---- finding characters ----
    void CollectCharacters(swf::character* start, const char* pattern, int flags);
    CharacterIterator& FindCharacters(swf::character* start, const char* pattern, int flags);
    swf::character* Find(const char* path, swf::character* start);
    swf::character* Find(const char* path);
    void DBG_TraceContextInformation(swf::character* ch);
    void TraceHierarchy(swf::character* ch, int flags, int depth);
    // Rebuilt on every call.
    SearchIndex& GetSearchIndex();

    // ---- frames ----
    bool GotoFrame(swf::character* ch, const char* label, bool play);
    bool GotoFrame(const char* path, const char* label, bool play);
    void GotoFrame(swf::character* ch, int frame, bool play);
    void GotoFrame(const char* path, int frame, bool play);
    bool PlayAnim(swf::character* ch, const char* label, int unused);
    bool PlayAnim(const char* path, const char* label, int unused);
    int GetFrameCount(swf::character* ch);
    int GetFrameCount(const char* path);
    bool IsAnimOver(swf::character* ch);
    bool IsAnimOver(const char* path);

    // ---- texts ----
    void SetText(swf::character* ch, const char* text, bool html);
    void SetText(const char* path, const char* text, bool html);
    // Longer texts than the shared buffer's 8,191 characters are cut.
    void FormatText(swf::character* ch, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void FormatText(const char* path, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void FormatHTML(swf::character* ch, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void FormatHTML(const char* path, const char* format, ...) __attribute__((format(printf, 3, 4)));
    const char* GetText(swf::character* ch);
    const char* GetText(const char* path);

    // ---- appearance ----
    void SetVisible(swf::character* ch, bool visible);
    void SetVisible(const char* path, bool visible);
    void SetAlpha(swf::character* ch, float alpha);
    void SetAlpha(const char* path, float alpha);
    float GetAlpha(swf::character* ch);
    float GetAlpha(const char* path);
    void SetPosition(swf::character* ch, float x, float y);
    void SetPosition(const char* path, float x, float y);
    void SetColorTransform(swf::character* ch, unsigned multiply, unsigned add);
    void SetColorTransform(const char* path, unsigned multiply, unsigned add);
    void SetColorFilter(swf::character* ch, int index, unsigned color);
    void SetColorFilter(const char* path, int index, unsigned color);
    void SetTexture(const char* path, duz::video::ITexture* texture);
    bool RegisterDisplayCallback(swf::character* ch, swf::character::display_callback callback, void* userData);
    bool RegisterDisplayCallback(const char* path, swf::character::display_callback callback, void* userData);

    // ---- script members ----
    void SetMember(const char* path, const char* member, swf::as_value& value);
    void SetMember(const char* path, const char* member, int value);
    void SetMember(const char* path, const char* member, const char* value);
    void SetLocalVariable(const char* path, const char* name, swf::as_value& value);
    bool InvokeASCallback(swf::character* ch, const char* method);
    bool InvokeASCallback(const char* path, const char* method);
    void FSCommand(const char* command, const char* arguments);

    // ---- input and events ----
    void SetEventListener(EventListener* listener) { m_listener = listener; }
    EventListener* GetEventListener() const { return m_listener; }
    void SetControllerEnabled(int index, bool enabled);
    void SetInputBehavior(int flags) { m_inputBehavior = flags; }
    int GetInputBehavior() const { return m_inputBehavior; }
    void SetCursor(const char* path, int index);
    void UpdateCursor(Cursor& cursor, int index);
    void UpdateInput(int flags, int index);
    void SetFocus(swf::character* ch, int index);
    void SetFocus(const char* path, int index);
    void ResetFocus(int index) { SetFocus(static_cast<swf::character*>(nullptr), index); }
    swf::character* GetFocus(int index) const;
    void SendEvent(Event& event);
    void SetEnabled(swf::character* ch, bool enabled);
    void SetEnabled(const char* path, bool enabled);
    static bool CanHandleMouseEvent(swf::character* ch);
    swf::point GetLocalPosition(swf::character* ch, float x, float y);
    // Read by tests and the menus.
    const Controller& GetController(int index) const { return m_controllers[index]; }
    bool HasPendingClick() const;

protected:
    // The clicked events of the clips whose "released" or "clicked"
    // animation has stopped.
    void CompletePendingClicks();
    bool ValidController(int index) const { return index >= 0 && index < kControllerCount; }

    CharacterIterator m_characters;
    swf::smart_ptr<swf::player> m_player;
    swf::smart_ptr<swf::root> m_root;
    swf::character* m_context;
    Controller m_controllers[kControllerCount];
    int m_inputBehavior;
    EventListener* m_listener;
    SearchIndex m_searchIndex;

private:
    void CollectInto(swf::character* ch, const char* pattern, int flags);
    void TraceInto(swf::character* ch, int flags, int depth);
    swf::as_object* FindMemberTarget(const char* path);
    void FormatInto(swf::character* ch, bool html, const char* format, va_list args);
    // A clip event for a cursor sample, at the cursor's local position.
    void SendCursorEvent(swf::character* ch, int type, float x, float y, int state, int index);

    static swf::player_context* s_default_context;
    static char s_stringBuffer[kStringBufferSize];
};

// Callbacks the player layer is started with.
swf::ev_file* file_opener(const char* path);
void fs_callback(swf::character* ch, const char* command, const char* arguments);
void fscommand_callback_handler(swf::character* ch, const char* command, const char* arguments);
void log_callback(bool error, const char* text);
