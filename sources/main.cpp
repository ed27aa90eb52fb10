// Until the game's entry point exists, the program opens its 480×320 16-bit
// window with its OpenGL ES context, draws and presents a few frames, and
// exits. When ROOKMERE_SCREENSHOT names a file, the last frame is written
// there as PNG before the program exits.
#include "core/DuzAlloc.h"
#include "os/CLogger.h"
#include "os/os.h"
#include "video/CEGLContext.h"
#include "video/SGLFunctions.h"

#include <SDL/SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

using namespace duz;
using video::gl;

const int kFrames = 90;

// Four squares, red, green, blue and white, on a dark field: every channel
// shows where it lands on screen and in the screenshot.
void drawFrame(int width, int height, int frame)
{
    gl().glViewport(0, 0, width, height);
    gl().glMatrixMode(GL_PROJECTION);
    gl().glLoadIdentity();
    gl().glOrthof(0, static_cast<GLfloat>(width), static_cast<GLfloat>(height), 0, -1, 1);
    gl().glMatrixMode(GL_MODELVIEW);
    gl().glLoadIdentity();
    gl().glDisable(GL_DEPTH_TEST);
    gl().glDisable(GL_TEXTURE_2D);

    const GLfloat shade = 0.08f + 0.04f * static_cast<GLfloat>(frame % 30) / 30.0f;
    gl().glClearColor(shade, shade, shade + 0.06f, 1.0f);
    gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const GLfloat side = 100.0f;
    const GLfloat gap = 20.0f;
    const GLfloat left = (static_cast<GLfloat>(width) - 2 * side - gap) / 2;
    const GLfloat top = (static_cast<GLfloat>(height) - 2 * side - gap) / 2;
    const GLubyte colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

    GLfloat positions[4 * 6 * 2];
    GLubyte vertexColours[4 * 6 * 4];
    for (int q = 0; q < 4; ++q)
    {
        const GLfloat x0 = left + static_cast<GLfloat>(q % 2) * (side + gap);
        const GLfloat y0 = top + static_cast<GLfloat>(q / 2) * (side + gap);
        const GLfloat corners[6][2] = {{x0, y0},        {x0 + side, y0},        {x0, y0 + side},
                                       {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
        for (int v = 0; v < 6; ++v)
        {
            positions[(q * 6 + v) * 2] = corners[v][0];
            positions[(q * 6 + v) * 2 + 1] = corners[v][1];
            for (int c = 0; c < 4; ++c)
                vertexColours[(q * 6 + v) * 4 + c] = colours[q][c];
        }
    }
    gl().glEnableClientState(GL_VERTEX_ARRAY);
    gl().glEnableClientState(GL_COLOR_ARRAY);
    gl().glVertexPointer(2, GL_FLOAT, 0, positions);
    gl().glColorPointer(4, GL_UNSIGNED_BYTE, 0, vertexColours);
    gl().glDrawArrays(GL_TRIANGLES, 0, 4 * 6);
    gl().glDisableClientState(GL_COLOR_ARRAY);
    gl().glDisableClientState(GL_VERTEX_ARRAY);
}

// libpng reports fatal errors by jumping back to the writer.
bool writePNG(const char* path, int width, int height, const std::vector<unsigned char>& rgbaBottomUp)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
    {
        std::fprintf(stderr, "rookmere: cannot write the screenshot %s\n", path);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(&rgbaBottomUp[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4]);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "rookmere: the screenshot %s could not be encoded\n", path);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool run()
{
    video::SEGLContextParameters params;
    params.Width = 480;
    params.Height = 320;
    params.Bits = 16;
    video::CEGLContext context;
    if (!context.createWindow(params))
        return false;
    SDL_WM_SetCaption("rookmere", "rookmere");

    const int width = static_cast<int>(context.getWidth());
    const int height = static_cast<int>(context.getHeight());
    const char* screenshot = std::getenv("ROOKMERE_SCREENSHOT");
    bool ok = true;
    bool quit = false;
    for (int frame = 0; frame < kFrames && !quit; ++frame)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            quit = quit || event.type == SDL_QUIT;

        drawFrame(width, height, frame);
        // The back buffer is only defined until it is shown: read it first.
        if (screenshot && *screenshot && (frame == kFrames - 1 || quit))
        {
            std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            ok = writePNG(screenshot, width, height, pixels) && ok;
        }
        if (!context.swapBuffers())
        {
            ok = false;
            break;
        }
        SDL_Delay(16);
    }
    context.destroy();
    return ok;
}

} // namespace

int main()
{
    // Engine messages (a failed context, for one) are printed.
    CLogger* logger = DUZ_NEW CLogger(nullptr);
    os::Printer::Logger = logger;

    const bool ok = run();

    os::Printer::Logger = nullptr;
    logger->drop();
    SDL_Quit();
    return ok ? 0 : 1;
}
