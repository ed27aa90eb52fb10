/*
 * Turns shapes, lines and bitmaps into vertices for the engine's driver, in a frame bracketed by
 * begin_display and end_display, which save and restore the driver's transforms and batching
 * option. Matrix, colour transform and styles are stored first and used by later calls. Fills and
 * bitmaps build positions, texture coordinates and colours in shared scratch arrays, offer them to
 * the mask step, and otherwise enter m_batch under the process-wide material; lines go straight to
 * the driver after a flush. Whatever changes the target, or draws or reads outside the batch, must
 * flush first, or queued shapes end up in the wrong place or order.
 */
#include "render/render_handler_vedidoze.h"

#include "render/bitmap_info_ogl.h"
#include "render/material_renderer_swf.h"
#include "video/CCommonGLDriver.h"
#include "video/IVideoDriver.h"
#include "video/S3DVertexComponentArrays.h"
#include "video/SGLFunctions.h"

#include <cmath>
#include <cstring>

namespace swf
{

namespace
{

// The material of the next drawing, for every handler: its type picks the
// engine renderer (25 textured by vertex colour and alpha, the blend-mode
// renderer, or 0 "solid" while a mask is submitted), layer 0 the fill's
// texture, its thickness the line width, its first parameter the blend
// mode, its depth switches the mask state.
//
// Made at program start, so it outlives every handler, even one that goes
// with the other statics at exit.
duz::video::SMaterial s_material;

duz::video::SMaterial& material()
{
    return s_material;
}

const char* const kMaterialRendererName = "MaterialRenderer_SWF";

// The texture of a bitmap made ready to draw, or null.
duz::video::ITexture* texture_of(bitmap_info* bi)
{
    if (!bi)
        return nullptr;
    bi->layout();
    return bi->get_texture();
}

void set_wrap(duz::video::ITexture* texture, duz::u8 wrap)
{
    if (!texture)
        return;
    texture->setWrapS(wrap);
    texture->setWrapT(wrap);
}

duz::video::SColor vertex_color(const rgba& c)
{
    return duz::video::SColor(c.a, c.r, c.g, c.b);
}

// The longest run queued at once: with the strip's two joining vertices
// it fits a draw of 16-bit indices.
const int kMaxRunVertices = BufferedRenderer::kMaxBatchVertices - 2;

// To whole pixels: twips truncated, then rounded to a multiple of 20.
float snap_to_pixel(float twips)
{
    // For example 29.7 becomes 29, then 39 / 20 = 1 and the result is 20, while 30 gives 40 / 20 =
    // 2 and the result 40.
    const int t = static_cast<int>(twips);
    return static_cast<float>((t + 10) / 20 * 20);
}

// A float from the player's geometry that may be anything: out-of-range
// values are clamped before the conversion, so none is undefined.
int truncate_twips(float twips)
{
    // Only NaN differs from itself, and it becomes 0. Infinities pass this test and are caught by
    // the two limits below.
    if (!(twips == twips))
        return 0;
    // The limit stays well below the largest int, so snap_to_pixel can still add its 10 without
    // overflow.
    if (twips > 2.0e9f)
        return 2000000000;
    if (twips < -2.0e9f)
        return -2000000000;
    return static_cast<int>(twips);
}

} // namespace

// Hands out the material itself, not a copy: a change made through the reference affects the next
// drawing of every handler.
duz::video::SMaterial& render_handler_vedidoze::shared_material()
{
    return material();
}

// The argument must have been an IVideoDriver pointer when it was turned into void*, because this
// cast checks and adjusts nothing. Null is accepted and gives a handler without a driver. The
// caller owns the result.
render_handler* create_render_handler_vedidoze(void* driver)
{
    return new render_handler_vedidoze(static_cast<duz::video::IVideoDriver*>(driver));
}

// ---- fill styles ----

render_handler_vedidoze::fill_style::fill_style() : m_mode(0), m_color(255, 255, 255, 255), m_width(0.0f) {}

// Fills in colours and, for bitmaps, texture coordinates for n vertices, and puts the texture into
// the shared material. Mode 1 is a plain colour, 2 a repeated bitmap and 3 a clamped one.
// Positions must still be in shape coordinates, since the bitmap matrix starts from those.
void render_handler_vedidoze::fill_style::apply(const duz::core::vector3df* positions, duz::core::vector2df* uvs,
                                                duz::video::SColor* colors, int n) const
{
    duz::video::SMaterial& m = material();
    if (m_mode == 1)
    {
        m.setTexture(0, nullptr);
    }
    else if (m_mode == 2 || m_mode == 3)
    {
        duz::video::ITexture* texture = texture_of(m_bitmap.get_ptr());
        if (m.getAmbientColor() != duz::video::SColor(255, 255, 255, 255))
            m.setAmbientColor(duz::video::SColor(255, 255, 255, 255));
        m.setTexture(0, texture);
        set_wrap(texture, m_mode == 2 ? duz::video::ETW_REPEAT : duz::video::ETW_CLAMP_TO_EDGE);
        const float w = m_bitmap ? static_cast<float>(m_bitmap->get_width()) : 0.0f;
        const float h = m_bitmap ? static_cast<float>(m_bitmap->get_height()) : 0.0f;
        // The matrix yields bitmap pixels, and dividing by the size yields texture coordinates:
        // with a scale of 0.05 and no offset, x = 640 on a bitmap 64 pixels wide gives pixel 32
        // and u = 0.5.
        const matrix& b = m_bitmap_matrix;
        for (int i = 0; i < n; ++i)
        {
            const float x = positions[i].X;
            const float y = positions[i].Y;
            // A bitmap without size has no place for its texels: (0, 0)
            // rather than coordinates that are not numbers.
            uvs[i].X = w > 0.0f ? (b.m_[0][0] * x + b.m_[0][1] * y + b.m_[0][2]) / w : 0.0f;
            uvs[i].Y = h > 0.0f ? (b.m_[1][0] * x + b.m_[1][1] * y + b.m_[1][2]) / h : 0.0f;
        }
    }
    // Bitmap fills need the colour too: there it is the tint that fill_style_bitmap worked out
    // from the colour transform.
    const duz::video::SColor c = vertex_color(m_color);
    for (int i = 0; i < n; ++i)
        colors[i] = c;
}

// ---- construction ----

render_handler_vedidoze::render_handler_vedidoze(duz::video::IVideoDriver* driver)
    : m_context(nullptr), m_driver(driver), m_material_renderer(nullptr), m_material_renderer_type(-1),
      m_saved_batching(false), m_display_width(0.0f), m_display_height(0.0f), m_frame_empty(false),
      m_left_2d_pass(false), m_mask_level(0), m_mask_depth(0.0f), m_vertex_capacity(0), m_positions(nullptr),
      m_texcoords(nullptr), m_colors(nullptr), m_indices(nullptr)
{
    m_batch.m_driver = driver;
    m_batch.m_reorder = true;
    if (m_driver)
        m_driver->grab();
    // Done before the driver test, so the scratch arrays exist even in a handler without a driver.
    ensure_vertex_capacity(256);

    if (!m_driver)
        return;
    // A renderer registered earlier under this name is reused, so a second handler on the same
    // driver does not add another. If the name occurs more than once, the last one wins.
    const duz::u32 count = m_driver->getMaterialRendererCount();
    for (duz::u32 i = 0; i < count; ++i)
    {
        const char* name = m_driver->getMaterialRendererName(i);
        if (name && std::strcmp(name, kMaterialRendererName) == 0)
        {
            auto* renderer = static_cast<MaterialRenderer_SWF*>(m_driver->getMaterialRenderer(i));
            // Grabbed before the earlier find is dropped, so a renderer listed in two slots does
            // not lose its last reference in between.
            if (renderer)
                renderer->grab();
            if (m_material_renderer)
                m_material_renderer->drop();
            m_material_renderer = renderer;
            m_material_renderer_type = static_cast<int>(i);
        }
    }
    if (!m_material_renderer)
    {
        // The reference that comes with new is this handler's own, matching the grab above, so the
        // destructor drops once in either case. The index returned is the material type; a
        // negative one makes set_blend_mode fall back to normal blending.
        m_material_renderer = new MaterialRenderer_SWF(m_driver);
        m_material_renderer_type = m_driver->addMaterialRenderer(m_material_renderer, kMaterialRendererName);
    }
}

render_handler_vedidoze::~render_handler_vedidoze()
{
    delete[] m_positions;
    delete[] m_texcoords;
    delete[] m_colors;
    delete[] m_indices;
    if (m_material_renderer)
        m_material_renderer->drop();
    // The material is static and outlives this handler, so the last texture has to be taken out of
    // it by hand.
    material().setTexture(0, nullptr);
    // Bitmaps and textures go back to the driver while it is still there.
    for (fill_style& style : m_styles)
        style.m_bitmap = nullptr;
    m_batch.releaseMaterials();
    // Dropped after the releases above, because the grab from the constructor is what guarantees
    // the driver is still alive during them.
    if (m_driver)
        m_driver->drop();
}

// Grows the four scratch arrays together and never shrinks them. The old contents are not carried
// over, so call it before filling the arrays and do not keep pointers into them across the call.
void render_handler_vedidoze::ensure_vertex_capacity(int n)
{
    if (m_vertex_capacity >= n)
        return;
    delete[] m_positions;
    delete[] m_texcoords;
    delete[] m_colors;
    delete[] m_indices;
    m_positions = new duz::core::vector3df[n];
    m_texcoords = new duz::core::vector2df[n];
    m_colors = new duz::video::SColor[n];
    m_indices = new duz::u16[n];
    m_vertex_capacity = n;
}

// ---- bitmaps ----

bitmap_info* render_handler_vedidoze::create_bitmap_info_empty()
{
    return new bitmap_info_ogl(m_driver);
}

bitmap_info* render_handler_vedidoze::create_bitmap_info_alpha(int width, int height, unsigned char* data)
{
    return new bitmap_info_ogl(m_driver, width, height, data);
}

bitmap_info* render_handler_vedidoze::create_bitmap_info_rgb(image_rgb* image)
{
    return new bitmap_info_ogl(m_driver, image);
}

bitmap_info* render_handler_vedidoze::create_bitmap_info_rgba(image_rgba* image)
{
    return new bitmap_info_ogl(m_driver, image);
}

bitmap_info* render_handler_vedidoze::create_bitmap_info_texture(duz::video::ITexture* texture)
{
    return new bitmap_info_ogl(m_driver, texture);
}

bitmap_info* render_handler_vedidoze::create_bitmap_info_native(int width, int height, const membuf* data)
{
    return bitmap_info_ogl::create_native(m_driver, width, height, data);
}

bitmap_info* render_handler_vedidoze::create_bitmap_info_target(int width, int height)
{
    return bitmap_info_ogl::create_target(m_driver, width, height);
}

// ---- frames ----

int render_handler_vedidoze::get_orientation()
{
    if (!m_driver)
        return 0;
    const duz::core::dimension2d<duz::s32>& size = m_driver->getCurrentRenderTargetSize();
    // Only a target taller than wide reports the driver's turn: 768 x 1024 does, while 1024 x 768
    // or a square one answers 0.
    return size.Height > size.Width ? static_cast<int>(m_driver->getOrthoOrientation()) : 0;
}

void render_handler_vedidoze::begin_display(rgba, int vx, int vy, int vw, int vh, float x0, float x1, float y0,
                                            float y1)
{
    // Absolute values, so a movie rectangle given right to left or bottom to top still has a
    // positive size for is_visible.
    m_display_width = std::fabs(x1 - x0);
    m_display_height = std::fabs(y1 - y0);
    // An extent that is zero, infinite or NaN would spoil the divisions in the view matrix. The
    // drawing methods test this flag and skip the whole frame instead.
    m_frame_empty = !(x1 != x0 && y1 != y0 && std::isfinite(x1 - x0) && std::isfinite(y1 - y0));
    if (!m_driver)
        return;
    // Inside its 2D pass on a turned target the driver takes any projection
    // for its own pixel one and turns it again: the frame is drawn between
    // passes instead, with the handler's own turn.
    m_left_2d_pass = false;
    if (auto* gl = dynamic_cast<duz::video::CCommonGLDriver*>(m_driver))
    {
        if (gl->getRenderMode() == duz::video::CCommonGLDriver::ERM_2D && get_orientation() != 0)
        {
            m_driver->endScene2D();
            m_left_2d_pass = true;
        }
    }
    // Read after the 2D pass has been left; end_display puts these back before it enters the pass
    // again, so saving and restoring happen in the same state.
    m_saved_projection = m_driver->getTransform(duz::video::ETS_PROJECTION);
    m_saved_view = m_driver->getTransform(duz::video::ETS_VIEW);
    m_saved_world = m_driver->getTransform(duz::video::ETS_WORLD);
    m_saved_batching = m_driver->getOption(duz::video::EVDO_BATCHING);

    // The rectangle takes two corners, not a corner and a size, hence vx + vw and vy + vh.
    m_driver->setViewPort(duz::core::rect<duz::s32>(vx, vy, vx + vw, vy + vh));
    m_driver->setColorMask(true, true, true, true);
    // Anything still queued from before the frame is thrown away, not drawn.
    m_batch.empty();
    m_driver->setOption(duz::video::EVDO_BATCHING, false);
    m_driver->clearBuffers(2);

    // Mask nesting starts afresh in each frame. The triangle lists are marked empty while their
    // entries stay in the array for later use.
    m_mask_level = 0;
    m_mask_depth = 0.0f;
    for (duz::u32 i = 0; i < m_mask_triangles.size(); ++i)
        m_mask_triangles[i].set_used(0);

    duz::video::SMaterial& m = material();
    // Set directly and not through set_blend_mode, which would refuse if the previous frame had
    // ended with the solid type of a mask still in place.
    m.setMaterialType(duz::video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
    m.setFlag(duz::video::EMF_ZBUFFER, false);
    m.setFlag(duz::video::EMF_ZWRITE_ENABLE, false);
    m.setFlag(duz::video::EMF_LIGHTING, false);
    m.setFlag(duz::video::EMF_FRONT_FACE_CULLING, false);
    m.setFlag(duz::video::EMF_BACK_FACE_CULLING, false);

    // (x, y, z) to (x, -y, z / 2 + 1 / 2), turned as the driver turns its
    // 2D output.
    m_projection.makeIdentity();
    m_projection[5] = -1.0f;
    m_projection[10] = 0.5f;
    m_projection[14] = 0.5f;
    const int orientation = get_orientation();
    // The range test also protects the table lookup; any other value draws unturned.
    if (orientation >= 1 && orientation <= 3)
    {
        static const float angles[4] = {0.0f, -90.0f, 180.0f, 90.0f};
        duz::core::CMatrix4<float> rotation;
        rotation.setRotationDegrees(duz::core::vector3df(0.0f, 0.0f, angles[orientation]));
        m_projection *= rotation;
    }

    // Movie twips x0..x1, y0..y1 onto -1..1.
    for (int i = 0; i < 16; ++i)
        m_view[i] = 0.0f;
    if (!m_frame_empty)
    {
        // For x0 = 0 and x1 = 11000 the scale is 2 / 11000 and the offset -1, so x = 0 lands on
        // -1, 5500 on 0 and 11000 on 1.
        m_view[0] = 2.0f / (x1 - x0);
        m_view[5] = 2.0f / (y1 - y0);
        m_view[12] = -(x1 + x0) / (x1 - x0);
        m_view[13] = -(y1 + y0) / (y1 - y0);
    }
    // Together with the projection, a vertex depth d comes out as (1 - d) / 2: 0 gives 0.5 and 0.5
    // gives 0.25, so a larger mask depth ends at a smaller value.
    m_view[10] = -1.0f;
    m_view[15] = 1.0f;
    // Stays the identity because the draw methods apply the shape's matrix to the vertices
    // themselves; a matrix here would place them twice.
    m_world.makeIdentity();
    set_transforms();
}

// Needs a driver; both callers test for one first.
void render_handler_vedidoze::set_transforms()
{
    m_driver->setTransform(duz::video::ETS_PROJECTION, m_projection);
    m_driver->setTransform(duz::video::ETS_VIEW, m_view);
    m_driver->setTransform(duz::video::ETS_WORLD, m_world);
}

void render_handler_vedidoze::end_display()
{
    // Must come before the transforms are restored, or the last shapes of the frame would be drawn
    // with somebody else's projection.
    m_batch.flush();
    if (!m_driver)
        return;
    m_driver->setTransform(duz::video::ETS_PROJECTION, m_saved_projection);
    m_driver->setTransform(duz::video::ETS_VIEW, m_saved_view);
    m_driver->setTransform(duz::video::ETS_WORLD, m_saved_world);
    m_driver->setOption(duz::video::EVDO_BATCHING, m_saved_batching);
    if (m_left_2d_pass)
    {
        m_driver->beginScene2D();
        m_left_2d_pass = false;
    }
}

void render_handler_vedidoze::begin_display_callback()
{
    // Puts the queued shapes on the target first, so that the outside drawing lands on top of
    // them.
    m_batch.flush();
}

void render_handler_vedidoze::end_display_callback()
{
    // Only the three transforms are put back, so outside code has to leave the viewport and the
    // batching option as it found them.
    if (m_driver)
        set_transforms();
}

void render_handler_vedidoze::flush()
{
    m_batch.flush();
}

void render_handler_vedidoze::reset()
{
    // Leaves a default material current in place of one that may still name a texture of the
    // unloaded movie.
    if (m_driver)
        m_driver->setMaterial(duz::video::SMaterial());
}

bool render_handler_vedidoze::is_visible(const rect& bound)
{
    return bound.bound_test(rect(0.0f, m_display_width, 0.0f, m_display_height));
}

void render_handler_vedidoze::set_blend_mode(int mode)
{
    duz::video::SMaterial& m = material();
    // The solid type means a mask is being submitted, and a placement's blend mode must not
    // replace it.
    if (m.getMaterialType() == duz::video::EMT_SOLID)
        return;
    // These three modes need the registered renderer, which gets the mode as parameter 0: SCREEN
    // passes 4. The others, ADD for instance, are drawn with normal blending.
    if ((mode == blend_mode::MULTIPLY || mode == blend_mode::SCREEN || mode == blend_mode::OVERLAY) &&
        m_material_renderer_type >= 0)
    {
        m.setMaterialType(static_cast<duz::u32>(m_material_renderer_type));
        m.setParam(0, static_cast<float>(mode));
    }
    else
    {
        m.setMaterialType(duz::video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
    }
}

// ---- targets and the frame buffer ----

void render_handler_vedidoze::set_target(bitmap_info* target)
{
    // What is queued belongs to the target it was drawn for.
    m_batch.flush();
    if (m_driver)
        m_driver->setRenderTarget(target ? target->get_texture() : nullptr, 3);
}

// Flushes first, or shapes queued earlier would reappear on the cleared target.
void render_handler_vedidoze::clear_frame_buffer()
{
    m_batch.flush();
    const duz::video::SGLFunctions& g = duz::video::gl();
    g.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    g.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void render_handler_vedidoze::read_frame_buffer(int x, int y, int width, int height, unsigned char* out)
{
    if (!out || width <= 0 || height <= 0)
        return;
    // Queued shapes belong in the picture, so they are drawn before the read. The output needs
    // four bytes per pixel, 160 for an area of 10 x 4, and OpenGL delivers the bottom row first.
    m_batch.flush();
    duz::video::gl().glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

void render_handler_vedidoze::set_wire_frame(bool on)
{
    m_batch.m_wireframe = on;
}

void render_handler_vedidoze::set_buffer_capacity(buffer_mode mode, int vertices)
{
    m_batch.m_mode = mode;
    // The capacity only grows; a smaller request changes the mode alone.
    if (vertices > m_batch.m_capacity)
    {
        // Held vertices do not survive the new streams.
        m_batch.freeBuffers();
        m_batch.ensureBufferCapacity(vertices);
    }
}

void render_handler_vedidoze::set_context(player_context* context)
{
    m_context = context;
    m_batch.m_context = context;
}

void render_handler_vedidoze::set_matrix(const matrix& m)
{
    m_matrix = m;
}

// Used when a style is set, not when a shape is drawn: it has to arrive before the fill or line
// colour it should affect, and styles already set keep their colours.
void render_handler_vedidoze::set_cxform(const cxform& cx)
{
    m_cxform = cx;
}

// ---- styles ----

void render_handler_vedidoze::fill_style_disable(int index)
{
    // Entry 2 of the same array is the line style, so the range test keeps a fill index from
    // reaching it.
    if (index >= 0 && index < 2)
        m_styles[index].m_mode = 0;
}

void render_handler_vedidoze::fill_style_color(int index, const rgba& color)
{
    if (index < 0 || index >= 2)
        return;
    m_styles[index].m_mode = 1;
    m_styles[index].m_color = m_cxform.transform(color);
}

void render_handler_vedidoze::fill_style_bitmap(int index, bitmap_info* bi, const matrix& coords_to_bitmap,
                                                bitmap_wrap_mode wrap)
{
    if (index < 0 || index >= 2)
        return;
    fill_style& s = m_styles[index];
    s.m_mode = wrap == WRAP_REPEAT ? 2 : 3;
    s.m_bitmap = bi;
    s.m_bitmap_matrix = coords_to_bitmap;
    s.m_bitmap_cxform = m_cxform;
    // Clamped before the conversion to bytes, because a float outside the byte range has no
    // defined result. Only column 0 goes into the tint, and fractions are cut off: 0.5 gives 127.5
    // and is stored as 127.
    s.m_bitmap_cxform.clamp();
    s.m_color.set(static_cast<unsigned char>(s.m_bitmap_cxform.m_[0][0] * 255.0f),
                  static_cast<unsigned char>(s.m_bitmap_cxform.m_[1][0] * 255.0f),
                  static_cast<unsigned char>(s.m_bitmap_cxform.m_[2][0] * 255.0f),
                  static_cast<unsigned char>(s.m_bitmap_cxform.m_[3][0] * 255.0f));
}

void render_handler_vedidoze::line_style_disable()
{
    m_styles[2].m_mode = 0;
}

void render_handler_vedidoze::line_style_color(rgba color)
{
    m_styles[2].m_mode = 1;
    m_styles[2].m_color = m_cxform.transform(color);
}

void render_handler_vedidoze::line_style_width(float width)
{
    m_styles[2].m_width = width;
}

// ---- drawing ----

void render_handler_vedidoze::queue(int first, int n, duz::scene::E_PRIMITIVE_TYPE type)
{
    // The streams point straight into the scratch arrays, starting at vertex first, so a long run
    // can be queued in pieces without copying. The strides are three floats, two floats and four
    // colour bytes, and must follow any change of the array types.
    duz::video::S3DVertexComponentArrays arrays;
    arrays.Position.Type = duz::video::S3DVertexComponentArrays::ECT_FLOAT;
    arrays.Position.Data = m_positions + first;
    arrays.Position.Stride = 12;
    arrays.TexCoord[0].Stream.Type = duz::video::S3DVertexComponentArrays::ECT_FLOAT;
    arrays.TexCoord[0].Stream.Data = m_texcoords + first;
    arrays.TexCoord[0].Stream.Stride = 8;
    arrays.Color0.Type = duz::video::S3DVertexComponentArrays::ECT_UNSIGNED_BYTE;
    arrays.Color0.Data = m_colors + first;
    arrays.Color0.Stride = 4;
    m_batch.queueBuffer(arrays, n, 0, type);
}

void render_handler_vedidoze::draw_mesh(const void* coords, int n, duz::scene::E_PRIMITIVE_TYPE type)
{
    // An empty run changes nothing, not even the batch's primitive type.
    if (n <= 0 || !coords || m_frame_empty)
        return;
    ensure_vertex_capacity(n + 2);
    const auto* c = static_cast<const std::int16_t*>(coords);
    for (int i = 0; i < n; ++i)
    {
        m_positions[i].set(static_cast<float>(c[2 * i]), static_cast<float>(c[2 * i + 1]), m_mask_depth);
        // A plain colour fill writes no texture coordinates, so without this the values of an
        // earlier draw would remain.
        m_texcoords[i].set(0.0f, 0.0f);
    }
    // Has to precede both the material hand-over, as it sets the texture, and the matrix loop, as
    // it needs shape coordinates.
    m_styles[0].apply(m_positions, m_texcoords, m_colors, n);
    m_batch.setMaterial(material());
    const matrix& m = m_matrix;
    for (int i = 0; i < n; ++i)
    {
        const float x = m_positions[i].X;
        const float y = m_positions[i].Y;
        m_positions[i].X = m.m_[0][0] * x + m.m_[0][1] * y + m.m_[0][2];
        m_positions[i].Y = m.m_[1][0] * x + m.m_[1][1] * y + m.m_[1][2];
    }
    // Takes the vertices in movie twips, hence after the loop above. When it answers true there is
    // nothing left to queue.
    if (process_mask_intersection(m_positions, n, type))
        return;
    // A run longer than one draw's 16-bit indices reach goes in pieces: a
    // strip's pieces share their two boundary vertices, a list's end on
    // whole triangles.
    const int piece = type == duz::scene::EPT_TRIANGLE_STRIP ? kMaxRunVertices : kMaxRunVertices / 3 * 3;
    // With a piece of 10, a strip of 20 vertices goes out as 0-9, 8-17 and 16-19, which makes 8 +
    // 8 + 2 = 18 triangles, just as many as the whole strip.
    const int step = type == duz::scene::EPT_TRIANGLE_STRIP ? piece - 2 : piece;
    for (int first = 0; first < n; first += step)
    {
        const int count = n - first < piece ? n - first : piece;
        queue(first, count, type);
        // Without this, a strip whose piece ends exactly at n would be followed by one holding
        // just the two shared vertices and no triangle.
        if (first + count >= n)
            break;
    }
}

void render_handler_vedidoze::draw_mesh_strip(const void* coords, int vertex_count)
{
    draw_mesh(coords, vertex_count, duz::scene::EPT_TRIANGLE_STRIP);
}

void render_handler_vedidoze::draw_triangle_list(const void* coords, int vertex_count)
{
    draw_mesh(coords, vertex_count, duz::scene::EPT_TRIANGLES);
}

void render_handler_vedidoze::draw_line_strip(const void* coords, int n)
{
    // Lines bypass the batch, so what was queued before them has to be drawn first to stay
    // underneath.
    m_batch.flush();
    // A strip of fewer than two points has no segment to draw.
    if (n < 2 || !coords || !m_driver || m_frame_empty)
        return;
    duz::video::SMaterial& mat = material();
    // The mean of the two scales times the width, from twips to pixels: scales of 1 and a width of
    // 60 give 2 * 60 * 0.5 / 20 = 3.
    float thickness =
        (std::fabs(m_matrix.get_x_scale()) + std::fabs(m_matrix.get_y_scale())) * m_styles[2].m_width * 0.5f / 20.0f;
    // Written as a negation so that NaN also ends up as 1, the thinnest line drawn.
    if (!(thickness > 1.0f))
        thickness = 1.0f;
    mat.setThickness(thickness);
    mat.setTexture(0, nullptr);
    m_driver->setMaterial(mat);

    ensure_vertex_capacity(n);
    const auto* c = static_cast<const std::int16_t*>(coords);
    const duz::video::SColor color = vertex_color(m_styles[2].m_color);
    const matrix& m = m_matrix;
    for (int i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(c[2 * i]);
        const float y = static_cast<float>(c[2 * i + 1]);
        m_positions[i].set(m.m_[0][0] * x + m.m_[0][1] * y + m.m_[0][2], m.m_[1][0] * x + m.m_[1][1] * y + m.m_[1][2],
                           m_mask_depth);
        m_colors[i] = color;
        m_indices[i] = static_cast<duz::u16>(i);
    }
    duz::video::S3DVertexComponentArrays arrays;
    arrays.Position.Type = duz::video::S3DVertexComponentArrays::ECT_FLOAT;
    arrays.Position.Data = m_positions;
    arrays.Position.Stride = 12;
    arrays.Color0.Type = duz::video::S3DVertexComponentArrays::ECT_UNSIGNED_BYTE;
    arrays.Color0.Data = m_colors;
    arrays.Color0.Stride = 4;
    // A strip of n points has n - 1 segments, so 4 points are passed as 3 primitives.
    m_driver->drawVertexPrimitiveList(&arrays, m_indices, 0, static_cast<duz::u32>(n), static_cast<duz::u32>(n - 1),
                                      duz::video::EVT_COMPONENT_ARRAYS, duz::scene::EPT_LINE_STRIP,
                                      duz::video::EIT_16BIT, nullptr);
}

void render_handler_vedidoze::draw_bitmap(const matrix& m, bitmap_info* bi, const rect& coords, const rect& uv,
                                          rgba color)
{
    if (color.a == 0 || m_frame_empty)
        return;
    point p0, p1, p2;
    m.transform(&p0, point(coords.x_min, coords.y_min));
    m.transform(&p1, point(coords.x_max, coords.y_min));
    m.transform(&p2, point(coords.x_min, coords.y_max));
    // The matrix is affine, so the fourth corner follows from the other three: (0, 0), (100, 0)
    // and (0, 40) give (100, 40).
    const point p3(p1.x + p2.x - p0.x, p1.y + p2.y - p0.y);

    duz::video::SMaterial& mat = material();
    duz::video::ITexture* texture = texture_of(bi);
    mat.setTexture(0, texture);
    // Texture coordinates may reach 0 or 1, where a repeating texture would let the opposite edge
    // show through when filtered.
    set_wrap(texture, duz::video::ETW_CLAMP);
    m_batch.setMaterial(mat);

    ensure_vertex_capacity(4);
    // In strip order, so the triangles p0 p1 p2 and p1 p2 p3 cover the rectangle; the texture
    // coordinates below keep the same order.
    const point corners[4] = {p0, p1, p2, p3};
    const duz::core::vector2df uvs[4] = {
        duz::core::vector2df(uv.x_min, uv.y_min), duz::core::vector2df(uv.x_max, uv.y_min),
        duz::core::vector2df(uv.x_min, uv.y_max), duz::core::vector2df(uv.x_max, uv.y_max)};
    // The colour is used as given; the stored colour transform is not applied here.
    const duz::video::SColor c = vertex_color(color);
    for (int i = 0; i < 4; ++i)
    {
        // Clamping comes first because snap_to_pixel converts to int unchecked. A corner at 1234.9
        // becomes 1234 and then 1240.
        m_positions[i].set(snap_to_pixel(static_cast<float>(truncate_twips(corners[i].x))),
                           snap_to_pixel(static_cast<float>(truncate_twips(corners[i].y))), m_mask_depth);
        m_texcoords[i] = uvs[i];
        m_colors[i] = c;
    }
    if (process_mask_intersection(m_positions, 4, duz::scene::EPT_TRIANGLE_STRIP))
        return;
    queue(0, 4, duz::scene::EPT_TRIANGLE_STRIP);
}

} // namespace swf
