/*
 * Loads one SWF movie, steps it by elapsed time and draws it through a render handler built on the
 * given video driver. The constructor fills library-wide state (current handler, file opener,
 * method map) before loading, and the destructor clears it. When loading yields no root, ready()
 * is false and advance() and draw() do nothing.
 */
#include "SwfOverlay.h"

#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "display/player.h"
#include "display/root.h"
#include "render/render_handler.h"
#include "render/render_handler_vedidoze.h"
#include "video/IVideoDriver.h"

namespace
{

swf::ev_file* openSwfByPath(const char* path)
{
    return new swf::ev_file(path, "rb");
}

} // namespace

struct SwfOverlay::Impl
{
    explicit Impl(duz::video::IVideoDriver* d) : handler(swf::create_render_handler_vedidoze(d)) {}

    // Declared first so that it is destroyed last, after the player and root.
    std::unique_ptr<swf::render_handler> handler;
    swf::smart_ptr<swf::player> player;
    swf::smart_ptr<swf::root> root;
};

SwfOverlay::SwfOverlay(duz::video::IVideoDriver* driver, const char* path, int width, int height)
    : m_impl(new Impl(driver))
{
    swf::set_render_handler(m_impl->handler.get());
    swf::register_file_opener_callback(openSwfByPath);
    swf::standard_method_map_init();
    m_impl->handler->open();
    m_impl->handler->set_antialiased(true);
    m_impl->player = new swf::player(nullptr);
    m_impl->root = m_impl->player->load_file(path);
    if (m_impl->root)
        m_impl->root->set_display_viewport(0, 0, width, height);
}

SwfOverlay::~SwfOverlay()
{
    // Movie objects are released while the handler and the library's maps still exist.
    m_impl->root = nullptr;
    m_impl->player = nullptr;
    // A handler installed since by other code is left in place.
    if (swf::get_render_handler() == m_impl->handler.get())
        swf::set_render_handler(nullptr);
    swf::register_file_opener_callback(nullptr);
    swf::clear_standard_method_map();
    swf::clear_standard_property_map();
}

bool SwfOverlay::ready() const
{
    return m_impl->root != nullptr;
}

void SwfOverlay::advance(duz::u32 milliseconds)
{
    // The root takes seconds: 33 ms becomes 0.033.
    if (m_impl->root)
        m_impl->root->advance(static_cast<float>(milliseconds) / 1000.0f, false);
}

void SwfOverlay::draw()
{
    // Another handler may have been installed since (the player's text
    // line makes its own); this movie draws through its own.
    if (!m_impl->root)
        return;
    swf::render_handler* before = swf::get_render_handler();
    swf::set_render_handler(m_impl->handler.get());
    m_impl->root->display();
    swf::set_render_handler(before);
}
