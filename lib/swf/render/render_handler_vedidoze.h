// The render handler over the engine's video driver. Each frame it sets
// transforms of its own that map movie twips onto the viewport (turned as
// the driver turns its 2D output), turns the player's 16-bit twips geometry
// into float vertices with colours and texture coordinates, picks the
// engine material of each fill and hands the vertices to its batch. Masks
// live in the depth buffer: a mask's triangles are drawn there, colour
// writes off, at a depth of their own, and what they mask is drawn with an
// equal-depth test.
#pragma once

#include "base/geometry.h"
#include "base/smart_ptr.h"
#include "core/CMatrix4.h"
#include "core/array.h"
#include "render/buffered_renderer.h"
#include "render/mask_clip.h"
#include "render/render_handler.h"

namespace duz
{
namespace video
{
class IVideoDriver;
class SMaterial;
} // namespace video
} // namespace duz

namespace swf
{

class MaterialRenderer_SWF;

class render_handler_vedidoze : public render_handler
{
public:
    explicit render_handler_vedidoze(duz::video::IVideoDriver* driver);
    ~render_handler_vedidoze() override;

    bitmap_info* create_bitmap_info_empty() override;
    bitmap_info* create_bitmap_info_alpha(int width, int height, unsigned char* data) override;
    bitmap_info* create_bitmap_info_rgb(image_rgb* image) override;
    bitmap_info* create_bitmap_info_rgba(image_rgba* image) override;
    bitmap_info* create_bitmap_info_texture(duz::video::ITexture* texture) override;
    bitmap_info* create_bitmap_info_native(int width, int height, const membuf* data) override;
    bitmap_info* create_bitmap_info_target(int width, int height) override;
    void* create_video_handler() override { return nullptr; }

    void begin_display(rgba background_color, int viewport_x0, int viewport_y0, int viewport_width, int viewport_height,
                       float x0, float x1, float y0, float y1) override;
    void end_display() override;
    void set_blend_mode(int mode) override;
    void set_target(bitmap_info* target) override;
    void clear_frame_buffer() override;
    void read_frame_buffer(int x, int y, int width, int height, unsigned char* out) override;
    void set_wire_frame(bool on) override;
    void set_buffer_capacity(buffer_mode mode, int vertices) override;
    void set_context(player_context* context) override;
    void set_matrix(const matrix& m) override;
    void set_cxform(const cxform& cx) override;
    void draw_mesh_strip(const void* coords, int vertex_count) override;
    void draw_triangle_list(const void* coords, int vertex_count) override;
    void draw_line_strip(const void* coords, int vertex_count) override;
    void fill_style_disable(int index) override;
    void fill_style_color(int index, const rgba& color) override;
    void fill_style_bitmap(int index, bitmap_info* bi, const matrix& coords_to_bitmap, bitmap_wrap_mode wrap) override;
    void line_style_disable() override;
    void line_style_color(rgba color) override;
    void line_style_width(float width) override;
    void draw_bitmap(const matrix& m, bitmap_info* bi, const rect& coords, const rect& uv, rgba color) override;
    void set_antialiased(bool) override {}
    void begin_submit_mask() override;
    void end_submit_mask() override;
    void disable_mask() override;
    void flush() override;
    bool is_visible(const rect& bound) override;
    void open() override {}
    void reset() override;
    // The quarter turns the projection applies: the driver's orientation on
    // a portrait target, where the driver turns its own 2D output too; 0 on
    // a landscape one, which stands upright already.
    int get_orientation() override;
    void begin_display_callback() override;
    void end_display_callback() override;

    // What a fill draws with: 0 off, 1 solid colour, 2 bitmap repeated,
    // 3 bitmap clamped.
    struct fill_style
    {
        fill_style();
        // Colours and texture coordinates of n vertices from their
        // untransformed positions; sets the shared material's texture.
        void apply(const duz::core::vector3df* positions, duz::core::vector2df* uvs, duz::video::SColor* colors,
                   int n) const;

        int m_mode;
        rgba m_color;
        // Held: a style outlives the shape that set it (a later shape whose
        // bitmap is missing sets no style of its own), and may outlive its
        // movie.
        smart_ptr<bitmap_info> m_bitmap;
        matrix m_bitmap_matrix;
        cxform m_bitmap_cxform;
        float m_width;
    };

    // For tests: the batch, the transforms of the frame, the number under
    // which the driver knows the blend-mode renderer, the mask state.
    BufferedRenderer& get_batch() { return m_batch; }
    const duz::core::CMatrix4<float>& get_projection() const { return m_projection; }
    const duz::core::CMatrix4<float>& get_view() const { return m_view; }
    int get_material_renderer_type() const { return m_material_renderer_type; }
    int get_mask_level() const { return m_mask_level; }
    float get_mask_depth() const { return m_mask_depth; }
    // The triangles of mask level (1 the outermost), three entries each.
    const duz::core::array<mask_point>* get_mask_triangles(int level) const
    {
        return level >= 1 && static_cast<duz::u32>(level) <= m_mask_triangles.size() ? &m_mask_triangles[level - 1]
                                                                                     : nullptr;
    }
    const fill_style& get_style(int index) const { return m_styles[index]; }
    // The material of the next drawing, shared by every handler.
    static duz::video::SMaterial& shared_material();

private:
    void draw_mesh(const void* coords, int vertex_count, duz::scene::E_PRIMITIVE_TYPE type);
    void ensure_vertex_capacity(int n);
    // Vertices first .. first + n - 1 of the work streams into the batch.
    void queue(int first, int n, duz::scene::E_PRIMITIVE_TYPE type);
    void set_transforms();
    // Masks: nonzero when the mask layer took the vertices (they are not to
    // be queued).
    int process_mask_intersection(const duz::core::vector3df* positions, int n, duz::scene::E_PRIMITIVE_TYPE type);
    void render_mask_intersection();
    void set_mask_submitting();
    void set_mask_active();

    player_context* m_context;
    duz::video::IVideoDriver* m_driver;
    duz::core::CMatrix4<float> m_saved_projection;
    duz::core::CMatrix4<float> m_saved_view;
    duz::core::CMatrix4<float> m_saved_world;
    duz::core::CMatrix4<float> m_projection;
    duz::core::CMatrix4<float> m_view;
    duz::core::CMatrix4<float> m_world;
    BufferedRenderer m_batch;
    MaterialRenderer_SWF* m_material_renderer;
    int m_material_renderer_type;
    bool m_saved_batching;
    float m_display_width;
    float m_display_height;
    // An empty movie rectangle maps nothing onto the viewport: its frame
    // draws nothing.
    bool m_frame_empty;
    // The frame began inside the driver's 2D pass on a turned target: the
    // pass was closed for the frame and is opened again at its end.
    bool m_left_2d_pass;
    matrix m_matrix;
    cxform m_cxform;
    int m_mask_level;
    float m_mask_depth;
    duz::core::array<duz::core::array<mask_point>> m_mask_triangles;
    duz::core::array<mask_point> m_scratch_triangles;
    int m_vertex_capacity;
    duz::core::vector3df* m_positions;
    duz::core::vector2df* m_texcoords;
    duz::video::SColor* m_colors;
    duz::u16* m_indices;
    fill_style m_styles[3];
};

// A new handler for the driver (an engine IVideoDriver).
render_handler* create_render_handler_vedidoze(void* driver);

} // namespace swf
