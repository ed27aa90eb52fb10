// swf_render IN.swf OUT.png [FRAMES]: loads a movie, advances it FRAMES
// frames at its own frame rate (1 by default; 0 draws the first frame as
// loaded) and writes the last frame, drawn by the render handler over the
// engine's OpenGL ES driver on an off-screen surface of the movie's stage
// size, as a PNG. Exit status 0 written, 1 the movie or the picture failed,
// 2 bad arguments.
#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "core/CProcessBufferHeap.h"
#include "display/player.h"
#include "display/root.h"
#include "io/CFileSystem.h"
#include "io/IFileSystem.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"
#include "render/render_handler_vedidoze.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/IImage.h"
#include "video/IVideoDriver.h"
#include "device/SVedidozeCreationParameters.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

swf::ev_file* open_by_path(const char* path)
{
    return new swf::ev_file(path, "rb");
}

// The stage's pixels, within what a surface may be.
int stage_pixels(int pixels, int fallback)
{
    if (pixels <= 0)
        return fallback;
    return pixels > 4096 ? 4096 : pixels;
}

int render(const char* in, const char* out, long frames)
{
    int width = 0, height = 0;
    {
        // A first look for the stage's size; its bitmaps are placeholders
        // (no handler yet), so the drawing player loads it again.
        swf::smart_ptr<swf::player> look = new swf::player(nullptr);
        swf::smart_ptr<swf::root> r = look->load_file(in);
        if (!r)
        {
            std::fprintf(stderr, "swf_render: cannot load %s\n", in);
            return 1;
        }
        width = stage_pixels(r->get_movie_width(), 480);
        height = stage_pixels(r->get_movie_height(), 320);
    }

    duz::addProcessBufferHeapDevice();
    duz::video::CEGLContext context;
    duz::video::SEGLContextParameters cp;
    cp.Width = width;
    cp.Height = height;
    cp.Bits = 32;
    int status = 1;
    if (!context.createOffscreen(cp))
    {
        std::fprintf(stderr, "swf_render: no off-screen OpenGL ES context\n");
    }
    else
    {
        duz::io::IFileSystem* files = duz::io::createFileSystem();
        duz::SVedidozeCreationParameters params;
        params.DriverType = duz::video::EDT_OPENGL_ES;
        params.WindowSize = duz::core::dimension2d<duz::s32>(width, height);
        params.Bits = 32;
        duz::video::IVideoDriver* driver = duz::video::createOpenGLDriver(params, files);
        if (driver)
        {
            std::unique_ptr<swf::render_handler> handler(swf::create_render_handler_vedidoze(driver));
            swf::set_render_handler(handler.get());
            swf::smart_ptr<swf::player> p = new swf::player(nullptr);
            swf::smart_ptr<swf::root> r = p->load_file(in);
            if (r)
            {
                const float fps = r->get_movie_fps();
                const float period = fps > 0.0f ? 1.0f / fps : 1.0f;
                for (long i = 0; i < frames; ++i)
                    r->advance(period, false);
                r->set_display_viewport(0, 0, width, height);
                const swf::rgba bg = r->get_background_color();
                driver->setClearColor(duz::video::SColor(255, bg.r, bg.g, bg.b));
                driver->beginScene();
                driver->clearBuffers(3);
                r->display();
                driver->endScene();
                duz::video::IImage* shot = driver->createScreenShot();
                if (shot && driver->writeImageToFile(shot, out))
                    status = 0;
                else
                    std::fprintf(stderr, "swf_render: cannot write %s\n", out);
                if (shot)
                    shot->drop();
            }
            r = nullptr;
            p = nullptr;
            swf::set_render_handler(nullptr);
            handler.reset();
            driver->drop();
        }
        files->drop();
        context.destroy();
    }
    duz::removeProcessBufferHeapDevice();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        std::fprintf(stderr, "usage: %s IN.swf OUT.png [FRAMES]\n", argc > 0 ? argv[0] : "swf_render");
        return 2;
    }
    const long frames = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 1;
    if (frames < 0 || frames > 1000000)
    {
        std::fprintf(stderr, "swf_render: FRAMES must be 0 to 1000000\n");
        return 2;
    }
    swf::register_file_opener_callback(open_by_path);
    swf::standard_method_map_init();
    const int status = render(argv[1], argv[2], frames);
    swf::clear_standard_method_map();
    swf::clear_standard_property_map();
    swf::clears_tag_loaders();
    return status;
}
