/*
 * Wraps one ZevezeRO movie for the test frame and prints the events and commands it raises. The
 * constructor starts the menu layer before loading, and the destructor stops it after unloading.
 * In between, a frame calls advance, preRender and draw in that order.
 */
#include "SwfOverlay.h"

#include "display/root.h"
#include "fx/ZevezeRO.h"
#include "render/filter_engine.h"

#include <cstdio>
#include <cstdlib>

namespace
{

// Indexed by the event's type: ten names for types 0 to 9, the range OnEvent lets through. A new
// type needs both changed.
const char* const kEventNames[] = {"focus in", "focus out",       "clicked",   "key input", "press",
                                   "drag",     "release",         "release outside", "roll over", "roll out"};

} // namespace

// The movie's events go to the standard error stream, as the test frame's
// other reports do.
struct SwfOverlay::Impl : public ZevezeRO::EventListener
{
    void OnEvent(ZevezeRO::Event& e) override
    {
        // Drags come with every move: too many to report.
        if (e.type == ZevezeRO::EVENT_DRAG || e.type < 0 || e.type > 9)
            return;
        std::fprintf(stderr, "movie: %s '%s'\n", kEventNames[e.type], e.name);
    }
    void OnFSCommand(const char* command, const char* arguments) override
    {
        std::fprintf(stderr, "movie: fscommand '%s' '%s'\n", command, arguments);
    }

    ZevezeRO movie;
};

SwfOverlay::SwfOverlay(duz::video::IVideoDriver* driver, const char* path, int width, int height)
    : m_impl(new Impl())
{
    ZevezeRO::InitializationParameters parameters;
    parameters.videoDriver = driver;
    parameters.glyphTextureWidth = 512;
    parameters.glyphTextureHeight = 512;
    ZevezeRO::Initialize(parameters);
    // An empty value counts as unset. The engine is created before the movie loads.
    if (const char* cache = std::getenv("ROOKMERE_FILTER_CACHE"))
    {
        if (*cache)
            swf::create_filter_engine();
    }
    // Set before Load, so events raised from loading onwards have a listener.
    m_impl->movie.SetEventListener(m_impl.get());
    m_impl->movie.Load(path);
    m_impl->movie.SetViewport(0, 0, width, height);
    // No frame stalls on a glyph shown for the first time.
    m_impl->movie.PreloadGlyphs();
}

// The movie is unloaded while the layer still runs; Finalize comes last.
SwfOverlay::~SwfOverlay()
{
    swf::close_filter_engine();
    m_impl->movie.Unload();
    ZevezeRO::Finalize();
}

bool SwfOverlay::ready() const
{
    // A movie that failed to load has no root.
    return m_impl->movie.GetRoot() != nullptr;
}

void SwfOverlay::advance(duz::u32 milliseconds)
{
    m_impl->movie.Update(static_cast<int>(milliseconds), false);
}

void SwfOverlay::preRender()
{
    m_impl->movie.PreRender();
}

void SwfOverlay::draw()
{
    m_impl->movie.Render();
}

void SwfOverlay::touch(int x, int y, bool down)
{
    ZevezeRO::Cursor cursor;
    cursor.x = static_cast<float>(x);
    cursor.y = static_cast<float>(y);
    cursor.state = down ? 1 : 0;
    m_impl->movie.UpdateCursor(cursor, 0);
}
