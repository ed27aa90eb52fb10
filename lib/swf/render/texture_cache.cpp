/*
 * Hands out rectangles of an atlas bitmap from a grid with one region record per cell, a live
 * region being described by the record of its top-left cell. The free list and the key table hold
 * pointers into that grid, so a record's position gives its place in the atlas and the grid must
 * not be resized while they are in use. Both searches take a region out of its container and split
 * off the surplus to the free list; the caller then has to stamp the result and enter its key.
 * Free neighbours are not merged again, so only a reset undoes the splitting.
 */
#include "render/texture_cache.h"

#include "base/geometry.h"
#include "base/image.h"
#include "display/player.h"
#include "render/render_handler.h"
#include "text/bitmap_font.h"
#include "text/bitmap_glyph_texture_cache.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace swf
{

texture_cache::texture_cache(int width, int height, int bytes_per_pixel, bool render_target)
    : m_timestamp(0), m_bpp(bytes_per_pixel), m_locked_pixels(nullptr), m_width(width), m_height(height)
{
    // The rounding comes first because the bitmap's size and the cell grid in reset both derive
    // from these members.
    get_region_size_requirement(m_width, m_height);
    if (bytes_per_pixel == 1)
    {
        m_bitmap = render::create_bitmap_info_alpha(m_width, m_height, nullptr);
    }
    else if (!render_target)
    {
        image_rgba* image = create_rgba(m_width, m_height);
        if (image)
        {
            std::memset(image->data, 0, static_cast<size_t>(image->pitch) * static_cast<size_t>(image->height));
            m_bitmap = render::create_bitmap_info_rgba(image);
            delete image;
        }
    }
    reset();
}

texture_cache::~texture_cache()
{
    m_used.clear();
    m_available.clear();
    m_regions.clear();
    m_bitmap = nullptr;
}

void texture_cache::reset()
{
    m_used.clear();
    m_available.resize(0);
    m_timestamp = 0;
    const int cells = columns() * rows();
    // With an unchanged cell count the old records stay, stale sizes included; a record is read
    // only once it is listed, and subdivide_region fills it before listing it.
    if (m_regions.size() != cells)
    {
        m_regions.clear();
        m_regions.resize(cells);
    }
    region& whole = m_regions[0];
    whole.m_timestamp = 0;
    whole.m_width = columns();
    whole.m_height = rows();
    m_available.push_back(&whole);
}

void texture_cache::get_region_size_requirement(int& width, int& height)
{
    // 17 gives one cell and a remainder, so 32; 0 or a negative size ends at 16. The cell count is
    // capped so that the multiplication cannot overflow.
    for (int* v : {&width, &height})
    {
        int cells = *v / CELL;
        if (*v % CELL > 0)
            ++cells;
        if (cells > INT_MAX / CELL)
            cells = INT_MAX / CELL;
        *v = cells * CELL;
        if (*v < CELL)
            *v = CELL;
    }
}

texture_cache::region* texture_cache::find_available_region(int width, int height)
{
    if (m_available.size() == 0)
        return nullptr;
    // The division truncates: an unrounded 20 would count as one cell and yield a region too
    // small.
    const int cw = width / CELL;
    const int ch = height / CELL;
    int choice = -1;
    for (int i = 0; i < m_available.size(); ++i)
    {
        const region* r = m_available[i];
        if (r->m_width < cw || r->m_height < ch)
            continue;
        // Either dimension being smaller is enough: for a 2 x 2 request, a free 3 x 9 replaces an
        // earlier 4 x 4 although its area is larger.
        if (choice < 0 || r->m_width < m_available[choice]->m_width || r->m_height < m_available[choice]->m_height)
            choice = i;
    }
    if (choice < 0)
        return nullptr;
    region* r = m_available[choice];
    m_available.remove(choice);
    if (r->m_width > cw || r->m_height > ch)
        subdivide_region(r, cw, ch);
    return r;
}

texture_cache::region* texture_cache::find_used_region(int width, int height)
{
    if (m_used.size() == 0)
        return nullptr;
    const int cw = width / CELL;
    const int ch = height / CELL;
    region* choice = nullptr;
    key choice_key;
    for (region_table::const_iterator it = m_used.begin(); it != m_used.end(); ++it)
    {
        region* r = it->value;
        if (r->m_width < cw || r->m_height < ch)
            continue;
        if (!choice || r->m_timestamp < choice->m_timestamp)
        {
            choice = r;
            choice_key = it->key;
        }
    }
    if (!choice)
        return nullptr;
    // Removed only after the loop, by a copied key, so the table does not change under the
    // iterator.
    m_used.remove(choice_key);
    if (choice->m_width > cw || choice->m_height > ch)
        subdivide_region(choice, cw, ch);
    return choice;
}

// With 16 columns, cutting 2 x 3 from a 16 x 16 region at cell 0 puts a 14 x 3 piece at cell 2 and
// a 16 x 13 piece at cell 48.
void texture_cache::subdivide_region(region* r, int cell_width, int cell_height)
{
    const int n = index_of(r);
    const int w = r->m_width;
    const int h = r->m_height;
    if (w - cell_width > 0)
    {
        region& right = m_regions[n + cell_width];
        right.m_timestamp = 0;
        right.m_width = w - cell_width;
        right.m_height = cell_height;
        m_available.push_back(&right);
    }
    if (h - cell_height > 0)
    {
        region& lower = m_regions[n + cell_height * columns()];
        lower.m_timestamp = 0;
        lower.m_width = w;
        lower.m_height = h - cell_height;
        m_available.push_back(&lower);
    }
    r->m_width = cell_width;
    r->m_height = cell_height;
}

void texture_cache::get_region_bounds(const region* r, rect& out) const
{
    // With 16 columns, cell 35 is column 3, row 2, so its region starts at pixel (48, 32).
    const int n = index_of(r);
    const int cols = columns();
    out.x_min = static_cast<float>((n % cols) * CELL);
    out.x_max = out.x_min + static_cast<float>(r->m_width * CELL);
    out.y_min = static_cast<float>((n / cols) * CELL);
    out.y_max = out.y_min + static_cast<float>(r->m_height * CELL);
}

void texture_cache::unlock_all(player_context* ctx)
{
    if (!ctx)
        return;
    texture_cache* atlases[2] = {
        ctx->m_glyph_provider ? ctx->m_glyph_provider->get_texture_cache() : nullptr,
        ctx->m_bitmap_glyph_provider ? ctx->m_bitmap_glyph_provider->get_texture_cache() : nullptr};
    for (texture_cache* atlas : atlases)
    {
        // Atlases without locked pixels are skipped, so a repeated call does nothing.
        if (atlas && atlas->m_locked_pixels)
        {
            if (atlas->m_bitmap)
                atlas->m_bitmap->unlock();
            atlas->m_locked_pixels = nullptr;
        }
    }
}

bool texture_cache::verify_integrity(const region* r) const
{
    // The range test precedes index_of, whose pointer subtraction has meaning only inside the
    // array.
    if (!r || r < m_regions.data() || r >= m_regions.data() + m_regions.size())
        return false;
    const int n = index_of(r);
    const int cols = columns();
    return r->m_width > 0 && r->m_height > 0 && n % cols + r->m_width <= cols && n / cols + r->m_height <= rows();
}

bool texture_cache::verify_integrity() const
{
    std::vector<int> owner(static_cast<size_t>(m_regions.size()), -1);
    const int cols = columns();
    int next_id = 0;
    auto cover = [&](const region* r) -> bool {
        if (!verify_integrity(r))
            return false;
        const int n = index_of(r);
        const int id = next_id++;
        for (int y = 0; y < r->m_height; ++y)
            for (int x = 0; x < r->m_width; ++x)
            {
                // A cell already owned means an overlap, or one region listed twice.
                int& cell = owner[static_cast<size_t>(n + y * cols + x)];
                if (cell >= 0)
                    return false;
                cell = id;
            }
        return true;
    };
    for (int i = 0; i < m_available.size(); ++i)
        if (!cover(m_available[i]))
            return false;
    for (region_table::const_iterator it = m_used.begin(); it != m_used.end(); ++it)
        if (!cover(it->value))
            return false;
    return true;
}

} // namespace swf
