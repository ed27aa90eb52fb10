// A movie drawn: the bytes are a SWF file, loaded as the menu layer loads
// one, advanced three frames and displayed after each through the render
// handler over the engine, on a driver that draws nothing (the null
// driver), so every shape, bitmap, line and mask reaches the handler's
// vertex work, its batch and its mask layer.
#include "FuzzTargets.h"

#include "render/render_handler.h"
#include "render/render_handler_vedidoze.h"
#include "video/CNullDriver.h"
#include "video/IVideoDriver.h"

#include <memory>

namespace rookfuzz
{

int fuzzSwfDraw(const std::uint8_t* data, std::size_t size)
{
    static duz::video::IVideoDriver* s_driver =
        duz::video::createNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320));
    static std::unique_ptr<swf::render_handler> s_handler(swf::create_render_handler_vedidoze(s_driver));
    return playSwfInput(data, size, s_handler.get(), 3);
}

} // namespace rookfuzz
