// One menu frame on Mesa: a menu-sized movie (480 x 320) of 60 shapes, a
// dozen of each fill kind (solid, linear and radial gradient, repeated and
// clipped bitmap), 20 lines standing for the menu's text fields (the
// player lays out no text yet: each is 160 x 16 pixels of a clipped
// bitmap, as a glyph atlas's quads would be) and 10 animated sprites, each
// moving a square every frame, and two nested masks (a mask over a sprite
// that masks one of those sprites). Each iteration advances the movie 1/30 s,
// draws it through the render handler over the OpenGL ES driver and waits
// for the GL (glFinish). The same runs on the project's own menu movie
// (tools/menumovie) as loaded: every widget panel, button, icon and list
// of it on screen at once, the lists scrolling. The reference draws the same triangles, taken
// from one frame's drawing calls, as one engine vertex list per style with
// the handler's own transforms. Draw calls per frame are counters.
#include "base/smart_ptr.h"
#include "display/player.h"
#include "display/root.h"
#include "movie/tag_loader.h"
#include "render/bitmap_info.h"
#include "render/render_handler.h"
#include "render/render_handler_vedidoze.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"
#include "video/S3DVertex.h"
#include "video/SGLFunctions.h"
#include "video/SMaterial.h"

#include "menumovie/MenuMovie.h"
#include "support/BenchTimes.h"
#include "support/GLTestSupport.h"
#include "support/RecordingRenderHandler.h"
#include "support/SwfWriter.h"
#include "support/TimelineBuilder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <vector>

namespace
{

using testsupport::SwfWriter;
using testsupport::TimelineBuilder;
using Frame = TimelineBuilder::Frame;

// In pixels. The movie itself is measured in twips, 20 to a pixel, so its frame is 9,600 x 6,400.
const int kMenuWidth = 480;
const int kMenuHeight = 320;

// A 16 x 16 ARGB bitmap (DefineBitsLossless2, format 5) as character id.
std::vector<std::uint8_t> bitmapRecord(std::uint16_t id)
{
    // Alpha comes first in each pixel. It is 255 throughout, so colours premultiplied by alpha, as
    // the format wants them, are the same as plain ones.
    std::vector<std::uint8_t> argb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            argb.push_back(255);
            argb.push_back(static_cast<std::uint8_t>(x * 16));
            argb.push_back(static_cast<std::uint8_t>(y * 16));
            argb.push_back(128);
        }
    // compressBound gives the worst case; compress then writes the real length into packedSize,
    // and the resize cuts the unused tail so it does not end up in the record.
    uLongf packedSize = compressBound(static_cast<uLong>(argb.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, argb.data(), static_cast<uLong>(argb.size()));
    packed.resize(packedSize);
    SwfWriter body;
    body.u16(id).u8(5).u16(16).u16(16).raw(packed);
    return SwfWriter().record(36, body.bytes()).bytes();
}

// A rectangle of w x h twips filled with the style.
std::vector<std::uint8_t> rectShape(std::uint16_t id, const SwfWriter::FillStyle& fill, std::int32_t w = 1200,
                                    std::int32_t h = 800)
{
    // One bit for a fill index, enough for the values 0 and 1, and none for lines, as the shape
    // has no line styles.
    SwfWriter edges;
    edges.shapeBitWidths(1, 0);
    SwfWriter::StyleChange c;
    c.moveTo = std::make_pair(0, 0);
    // Style indices count from 1, with 0 meaning no fill, so this is the only entry of the fill
    // array below.
    c.fill0 = 1;
    edges.shapeStyleChange(c, 1, 0);
    // Right, down, left and up again: the outline must come back to its start to close. The
    // default size of 1,200 x 800 twips is 60 x 40 pixels.
    edges.shapeStraightEdge(w, 0).shapeStraightEdge(0, h).shapeStraightEdge(-w, 0).shapeStraightEdge(0, -h);
    edges.shapeEnd();
    SwfWriter body;
    // 32 is the DefineShape3 tag, whose colours carry alpha; the style arrays and the shape record
    // must be written for the same version.
    body.styleArrays({fill}, {}, 32).raw(edges.bytes());
    const std::int32_t bounds[4] = {0, w, 0, h};
    SwfWriter shape;
    shape.defineShape(32, id, bounds, body.bytes());
    return shape.bytes();
}

// PlaceObject2 of id at depth as a mask over the depths up to clipDepth.
std::vector<std::uint8_t> maskPlacement(std::uint16_t depth, std::uint16_t id, std::uint16_t clipDepth, std::int32_t x,
                                        std::int32_t y)
{
    SwfWriter::Placement p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = SwfWriter::Matrix::translation(x, y);
    p.clipDepth = clipDepth;
    return SwfWriter().placeObject(p).bytes();
}

// Builds the definitions first and then the single frame that places them. Characters 1 to 5 are
// the rectangles, 6 the square, 7 the text strip, 10 the moving sprite, 11 the masked sprite and
// 100 the bitmap. Each is defined before a character that refers to it.
std::vector<std::uint8_t> menuMovie()
{
    TimelineBuilder t;
    t.raw(bitmapRecord(100));
    SwfWriter::FillStyle solid = SwfWriter::FillStyle::solid(40, 120, 220);
    SwfWriter::FillStyle linear;
    linear.type = 0x10;
    // Puts the gradient's centre in the middle of the 1,200 x 800 rectangle.
    linear.matrix = SwfWriter::Matrix::translation(600, 400);
    linear.stops = {{0, 255, 0, 0, 255}, {255, 0, 0, 255, 255}};
    SwfWriter::FillStyle radial = linear;
    radial.type = 0x12;
    SwfWriter::FillStyle repeated;
    repeated.type = 0x40;
    repeated.bitmapId = 100;
    repeated.matrix.hasScale = true;
    // A 16.16 fixed-point scale of 20 makes one bitmap pixel 20 twips, which is one pixel of the
    // movie. The 60 x 40 pixel rectangle is larger than the 16 x 16 bitmap, so the repeated fill
    // tiles and the clipped one stretches its edge pixels.
    repeated.matrix.scaleX = repeated.matrix.scaleY = 20 << 16;
    SwfWriter::FillStyle clipped = repeated;
    clipped.type = 0x41;
    const SwfWriter::FillStyle fills[5] = {solid, linear, radial, repeated, clipped};
    for (int k = 0; k < 5; ++k)
        t.raw(rectShape(static_cast<std::uint16_t>(1 + k), fills[k]));
    t.square(6, 300);
    // A line of text's worth: 160 x 16 pixels of a clipped bitmap.
    t.raw(rectShape(7, clipped, 3200, 320));
    // The first frame places the square and the other nine only move it, ending 900 twips right
    // and 360 down before the sprite loops.
    std::vector<Frame> moving(10);
    moving[0].place(1, 6);
    for (int f = 1; f < 10; ++f)
        moving[f].move(1, 100 * f, 40 * f);
    t.sprite(10, moving);
    // Two nested masks: a sprite masking a moving square, under a mask of
    // its own.
    Frame inner;
    // The mask at depth 1 has clip depth 2, so it covers just the moving sprite at depth 2.
    inner.raw(maskPlacement(1, 2, 2, 200, 0)).place(2, 10, "", 0, 0);
    t.sprite(11, {inner});

    Frame f;
    std::uint16_t depth = 1;
    // Eight columns of 1,200 and eight rows of 800 twips span the whole frame, the last row
    // holding four shapes. The ids cycle through 1 to 5, giving twelve of each fill.
    for (int i = 0; i < 60; ++i)
        f.place(depth++, static_cast<std::uint16_t>(1 + i % 5), "", (i % 8) * 1200, (i / 8) * 800);
    // Three strips of 3,200 twips fill the width. Rows are 200 apart but 320 high, so neighbours
    // overlap and are blended over each other; the seventh row ends at 6,320, inside the frame.
    for (int i = 0; i < 20; ++i)
        f.place(depth++, 7, "", (i % 3) * 3200, 4800 + (i / 3) * 200);
    for (int i = 0; i < 10; ++i)
        f.place(depth++, 10, "", i * 900, 200);
    // After 60 shapes, 20 strips and 10 sprites the depth is 91, so this mask covers depth 92
    // alone, where the sprite with the inner mask goes.
    f.raw(maskPlacement(depth, 1, static_cast<std::uint16_t>(depth + 1), 6000, 2400));
    f.place(static_cast<std::uint16_t>(depth + 1), 11, "", 6000, 2400);
    SwfWriter::Movie header;
    header.frameRect[1] = kMenuWidth * 20;
    header.frameRect[3] = kMenuHeight * 20;
    // Frame rates are 8.8 fixed point: 30 frames a second.
    header.frameRate = 30 << 8;
    return t.movie({f}, header);
}

// Everything a frame needs, from GL context to loaded movie. A step that fails leaves ok false and
// the later members empty, so callers check ok before drawing. The render handler and file opener
// are set globally, so two of these must not be alive at once.
struct MenuOnMesa
{
    explicit MenuOnMesa(bool projectMovie = false)
    {
        // The counting table copies the current one: start from the GL's.
        duz::video::resetGLFunctions();
        ok = testsupport::openOffscreenGLContext(context, kMenuWidth, kMenuHeight);
        if (!ok)
            return;
        // Installed before the driver is made and after the context is up, so that the driver's
        // draws go through the counting table.
        testsupport::countGLDraws();
        driver = testsupport::createOffscreenGLESDriver(kMenuWidth, kMenuHeight);
        ok = driver != nullptr;
        if (!ok)
            return;
        handler.reset(new swf::render_handler_vedidoze(driver));
        // The loaders, the handler and the file opener all have to be in place before load_file
        // parses the movie below.
        swf::ensure_loaders_registered();
        swf::standard_method_map_init();
        swf::set_render_handler(handler.get());
        testsupport::MemoryMovieFiles::add("menu.swf", projectMovie ? menumovie::menuMovie() : menuMovie());
        swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
        player = new swf::player(nullptr);
        root = player->load_file("menu.swf");
        ok = root != nullptr;
        if (ok)
            root->set_display_viewport(0, 0, kMenuWidth, kMenuHeight);
    }
    ~MenuOnMesa()
    {
        // Taken down in the reverse order of use: the movie before the handler it draws through,
        // the handler before the driver, and the driver before the context its GL objects live in.
        root = nullptr;
        player = nullptr;
        swf::register_file_opener_callback(nullptr);
        swf::set_render_handler(nullptr);
        handler.reset();
        testsupport::MemoryMovieFiles::clear();
        // Null when the context or the driver could not be made; the destructor runs in those
        // cases too.
        if (driver)
            driver->drop();
        context.destroy();
        // Removes the counting table, so the next fixture begins with the GL's own functions.
        duz::video::resetGLFunctions();
    }

    void beginFrame()
    {
        driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(3);
    }
    void endFrame()
    {
        driver->endScene();
        // Waits until the GL has carried out the frame, so the time covers the rendering and not
        // just the queuing of commands.
        duz::video::gl().glFinish();
    }

    bool ok = false;
    duz::video::CEGLContext context;
    duz::video::IVideoDriver* driver = nullptr;
    std::unique_ptr<swf::render_handler_vedidoze> handler;
    swf::smart_ptr<swf::player> player;
    swf::smart_ptr<swf::root> root;
};

// Times whole frames: running the timeline, turning the display tree into drawing calls and
// rendering them. Loading happens before the loop and is not timed.
void menuFrame(benchmark::State& state, bool projectMovie)
{
    MenuOnMesa m(projectMovie);
    if (!m.ok)
    {
        state.SkipWithError("no OpenGL ES context or movie");
        return;
    }
    // Read after loading, so the counter below covers the loop's draws alone.
    const duz::u64 before = testsupport::countedGLDraws();
    for (auto _ : state)
    {
        // One frame's time at 30 frames a second, which keeps the sprites moving between
        // iterations.
        m.root->advance(1.0f / 30.0f, false);
        m.beginFrame();
        m.root->display();
        m.endFrame();
    }
    state.counters["draws/frame"] = benchmark::Counter(static_cast<double>(testsupport::countedGLDraws() - before) /
                                                       static_cast<double>(state.iterations()));
}

// The triangles of one style: its texture (or none) and vertex colour.
struct StyleMesh
{
    // A plain pointer with no reference taken, so the movie that owns the bitmap must outlive the
    // mesh.
    duz::video::ITexture* texture = nullptr;
    std::vector<duz::video::S3DVertex> vertices;
    // 16-bit indices reach vertex 65,535 at most, which bounds the size of one style's mesh.
    std::vector<duz::u16> indices;
};

// Vertices are not shared between triangles: each gets its own index, equal to its position in the
// list, so every three entries form a triangle.
void addVertex(StyleMesh& mesh, float x, float y, float u, float v, const swf::rgba& c)
{
    mesh.indices.push_back(static_cast<duz::u16>(mesh.vertices.size()));
    mesh.vertices.push_back(
        duz::video::S3DVertex(x, y, 0.0f, 0.0f, 0.0f, 1.0f, duz::video::SColor(c.a, c.r, c.g, c.b), u, v));
}

// One frame's drawing calls, turned into a vertex list per style.
std::vector<StyleMesh> meshesPerStyle(MenuOnMesa& m)
{
    // Takes the real handler's place for one display pass, so the calls are kept in a list. The
    // real handler is put back straight after.
    testsupport::RecordingRenderHandler recorder;
    swf::set_render_handler(&recorder);
    m.root->display();
    swf::set_render_handler(m.handler.get());

    // Keyed by texture and packed colour. The map hands the meshes back in key order, not in the
    // order the movie drew them, so overlapping styles may stack differently from the real frame.
    std::map<std::pair<duz::video::ITexture*, std::uint32_t>, StyleMesh> styles;
    // The matrix and the fill are state, as in the handler: each holds for the draws that follow
    // until another call replaces it. Calls not tested for below are passed over, so triangles are
    // gathered without regard to masks.
    swf::matrix current;
    const testsupport::RenderCall* fill = nullptr;
    for (const testsupport::RenderCall& c : recorder.calls)
    {
        if (c.op == "set_matrix")
            current = c.matrix;
        else if (c.op == "fill_style_color" || c.op == "fill_style_bitmap")
            fill = &c;
        else if ((c.op == "draw_mesh_strip" || c.op == "draw_triangle_list") && fill)
        {
            // A bitmap fill gets white vertices, so that multiplying by the vertex colour leaves
            // the texture as it is.
            swf::rgba colour = fill->op == "fill_style_color" ? fill->color : swf::rgba(255, 255, 255, 255);
            duz::video::ITexture* texture = nullptr;
            float w = 1, h = 1;
            if (fill->bitmap)
            {
                fill->bitmap->layout();
                texture = fill->bitmap->get_texture();
                w = static_cast<float>(fill->bitmap->get_width());
                h = static_cast<float>(fill->bitmap->get_height());
            }
            // One byte a channel, red at the top: the solid fill 40, 120, 220 with alpha 255
            // becomes 0x2878DCFF.
            const std::uint32_t key =
                (static_cast<std::uint32_t>(colour.r) << 24) | (colour.g << 16) | (colour.b << 8) | colour.a;
            StyleMesh& mesh = styles[std::make_pair(texture, key)];
            mesh.texture = texture;
            // The coordinates are x, y pairs, so this is the number of points.
            const int n = static_cast<int>(c.coords.size() / 2);
            const bool strip = c.op == "draw_mesh_strip";
            // A strip starts a triangle at every point but the last two, a list at every third:
            // four strip points give triangles at 0 and 1, six list points at 0 and 3.
            for (int t = 0; strip ? t + 2 < n : t + 2 < n; t += strip ? 1 : 3)
                for (int k = 0; k < 3; ++k)
                {
                    const float x = c.coords[2 * (t + k)], y = c.coords[2 * (t + k) + 1];
                    const swf::matrix& b = fill->matrix;
                    // The position goes through the current matrix. The texture coordinates come
                    // from the untransformed point through the fill's matrix, then are divided by
                    // the bitmap's size: 32 on a bitmap 16 wide gives 2.0, two repeats. Without a
                    // bitmap w and h stay 1.
                    addVertex(mesh, current.m_[0][0] * x + current.m_[0][1] * y + current.m_[0][2],
                              current.m_[1][0] * x + current.m_[1][1] * y + current.m_[1][2],
                              (b.m_[0][0] * x + b.m_[0][1] * y + b.m_[0][2]) / w,
                              (b.m_[1][0] * x + b.m_[1][1] * y + b.m_[1][2]) / h, colour);
                }
        }
        else if (c.op == "draw_bitmap" && c.bitmap)
        {
            c.bitmap->layout();
            // The key is white whatever the call's colour, as the colour goes into the vertices.
            // All such quads of one texture therefore share a mesh, along with bitmap fills of
            // that texture.
            StyleMesh& mesh = styles[std::make_pair(c.bitmap->get_texture(), 0xFFFFFFFFu)];
            mesh.texture = c.bitmap->get_texture();
            const float xs[2] = {c.rect.x_min, c.rect.x_max}, ys[2] = {c.rect.y_min, c.rect.y_max};
            const float us[2] = {c.uv.x_min, c.uv.x_max}, vs[2] = {c.uv.y_min, c.uv.y_max};
            // Picks from the min and max pairs above: two triangles that share the diagonal from
            // top right to bottom left.
            const int corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& k : corners)
            {
                const float x = xs[k[0]], y = ys[k[1]];
                addVertex(mesh, c.matrix.m_[0][0] * x + c.matrix.m_[0][1] * y + c.matrix.m_[0][2],
                          c.matrix.m_[1][0] * x + c.matrix.m_[1][1] * y + c.matrix.m_[1][2], us[k[0]], vs[k[1]],
                          c.color);
            }
        }
    }
    std::vector<StyleMesh> out;
    for (auto& s : styles)
        out.push_back(std::move(s.second));
    return out;
}

void BM_MenuFrame(benchmark::State& state)
{
    menuFrame(state, false);
}

void BM_ProjectMenuFrame(benchmark::State& state)
{
    menuFrame(state, true);
}

// The reference for menuFrame: the triangles are collected once before the loop, so an iteration
// pays only for submitting and rendering them, not for running the timeline or walking the display
// tree.
void oneMeshPerStyle(benchmark::State& state, bool projectMovie)
{
    MenuOnMesa m(projectMovie);
    if (!m.ok)
    {
        state.SkipWithError("no OpenGL ES context or movie");
        return;
    }
    // One step, as in menuFrame, so the collected frame is one the movie really shows.
    m.root->advance(1.0f / 30.0f, false);
    const std::vector<StyleMesh> meshes = meshesPerStyle(m);
    duz::video::SMaterial material;
    // Blends by texture and vertex alpha together. With depth testing and writing off, later
    // meshes paint over earlier ones.
    material.setMaterialType(duz::video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
    material.setFlag(duz::video::EMF_LIGHTING, false);
    material.setFlag(duz::video::EMF_ZBUFFER, false);
    material.setFlag(duz::video::EMF_ZWRITE_ENABLE, false);
    // Every other triangle of a strip winds the opposite way, and matrices may mirror, so culling
    // would lose some of them.
    material.setFlag(duz::video::EMF_BACK_FACE_CULLING, false);
    const duz::u64 before = testsupport::countedGLDraws();
    for (auto _ : state)
    {
        m.beginFrame();
        // The handler's frame transforms, nothing drawn through it.
        m.handler->begin_display(swf::rgba(), 0, 0, kMenuWidth, kMenuHeight, 0.0f, kMenuWidth * 20.0f, 0.0f,
                                 kMenuHeight * 20.0f);
        // One draw call per style. The texture is null for plain colours, which clears the one the
        // mesh before may have set.
        for (const StyleMesh& mesh : meshes)
        {
            material.setTexture(0, mesh.texture);
            m.driver->setMaterial(material);
            m.driver->drawVertexPrimitiveList(mesh.vertices.data(), mesh.indices.data(), 0,
                                              static_cast<duz::u32>(mesh.vertices.size()),
                                              static_cast<duz::u32>(mesh.indices.size() / 3), duz::video::EVT_STANDARD,
                                              duz::scene::EPT_TRIANGLES, duz::video::EIT_16BIT, nullptr);
        }
        m.handler->end_display();
        m.endFrame();
    }
    material.setTexture(0, nullptr);
    state.counters["draws/frame"] = benchmark::Counter(static_cast<double>(testsupport::countedGLDraws() - before) /
                                                       static_cast<double>(state.iterations()));
}

void BM_OneMeshPerStyle(benchmark::State& state)
{
    oneMeshPerStyle(state, false);
}

void BM_ProjectMenuOneMeshPerStyle(benchmark::State& state)
{
    oneMeshPerStyle(state, true);
}

BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMeshPerStyle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectMenuFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectMenuOneMeshPerStyle)->Unit(benchmark::kMillisecond);

} // namespace

// Each pair names a benchmark and its reference by their registered function names, so renaming a
// function means changing the string here too.
int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_MenuFrame", "BM_OneMeshPerStyle", "a menu frame / its triangles as one mesh per style"},
         {"BM_ProjectMenuFrame", "BM_ProjectMenuOneMeshPerStyle",
          "the project's menu movie: a frame / its triangles as one mesh per style"}});
}
