// The filter engine: filtered display objects rendered once into an atlas
// and drawn from it afterwards; and the shadow, blend and clear raster
// operations beside the blurs of filter.cpp.
#include "render/filter_engine.h"

#include "display/character.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/log.h"
#include "render/bitmap_info.h"
#include "render/render_handler.h"

#include <cmath>
#include <cstring>

namespace swf
{

// Null before create_filter_engine and again after close_filter_engine.
filter_engine* filter_engine::s_instance = nullptr;

namespace
{

// Both sides of the atlas handed to the texture cache.
const int k_filter_atlas_size = 256;

// Takes the raster's bpp as it stands, while pixel_at in filter.cpp counts everything but 4 as 1.
unsigned char* engine_pixel(const filter_engine::raster& r, int px, int py)
{
    return r.data + r.x + static_cast<long>(r.y + py) * r.pitch + static_cast<long>(px) * r.bpp;
}

// A bound's extent in whole pixels, rounded up to the atlas's cells.
void engine_region_size(const rect& bound, int& width, int& height)
{
    // Bounds are in twips, 20 to a pixel.
    const float w = (bound.x_max - bound.x_min) / 20.0f;
    const float h = (bound.y_max - bound.y_min) / 20.0f;
    // The range test turns negative, NaN and huge extents into 0 before the cast could go wrong.
    width = w > 0 && w < 1e6f ? static_cast<int>(w) : 0;
    height = h > 0 && h < 1e6f ? static_cast<int>(h) : 0;
    texture_cache::get_region_size_requirement(width, height);
}

// The other parts are the same for every entry, so the serial alone tells regions apart. An
// address would not do, as a new character can be made where a dead one was.
texture_cache::key engine_key(std::uint32_t serial)
{
    return texture_cache::key(serial, 0x46494C54u, 0, 0);
}

} // namespace

// ---- raster operations ----

void filter_engine::prepare(params& p)
{
    // Works out only the destination's offset and size, relative to the source; no pixel is
    // touched. Without a filter they are the source's size at 0, 0.
    const filter* f = p.m_filter;
    int width = p.m_source.width;
    int height = p.m_source.height;
    int x = 0;
    int y = 0;
    if (f)
    {
        if (f->m_kind == filter::DROP_SHADOW)
        {
            // Adding a half before truncating rounds a positive offset: distance 4 at 45 degrees
            // is 2.83, which gives 3, so a source 10 wide needs 13.
            const int dx = static_cast<int>(0.5 + f->m_distance * std::cos(static_cast<double>(f->m_angle)));
            const int dy = static_cast<int>(0.5 + f->m_distance * std::sin(static_cast<double>(f->m_angle)));
            x = dx;
            y = dy;
            width += dx < 0 ? -dx : dx;
            height += dy < 0 ? -dy : dy;
        }
        else if (f->m_kind == filter::GLOW)
        {
            width += 2;
            height += 2;
        }
        // Room for the blur, for every kind of filter. A blur of 5 makes a width of 10 into 15 and
        // moves x by -2, leaving two more pixels on the left and three on the right.
        width += static_cast<int>(f->m_blur_x + 0.5f);
        height += static_cast<int>(f->m_blur_y + 0.5f);
        x -= static_cast<int>(f->m_blur_x * 0.5f);
        y -= static_cast<int>(f->m_blur_y * 0.5f);
    }
    p.m_destination.x = x;
    p.m_destination.y = y;
    p.m_destination.width = width;
    p.m_destination.height = height;
}

// Stamps the source's alpha shape in the filter's colour, moved by the offset. Pixels are
// overwritten, not blended, and where the source is transparent the destination keeps what it
// held.
void filter_engine::apply_shadow(params& p)
{
    const filter* f = p.m_filter;
    const raster& src = p.m_source;
    raster& dst = p.m_destination;
    if (!f || !src.data || !dst.data)
        return;
    const int sx = static_cast<int>(f->m_distance * std::cos(static_cast<double>(f->m_angle)));
    const int sy = static_cast<int>(f->m_distance * std::sin(static_cast<double>(f->m_angle)));
    for (int py = 0; py < src.height; ++py)
    {
        const int ty = py + sy;
        // Rows, and below columns, that the offset pushes outside the destination are dropped.
        if (ty < 0 || ty >= dst.height)
            continue;
        for (int px = 0; px < src.width; ++px)
        {
            const int tx = px + sx;
            if (tx < 0 || tx >= dst.width)
                continue;
            // Reads the fourth byte, so the source must have four bytes to a pixel.
            const int a = engine_pixel(src, px, py)[3];
            if (a == 0)
                continue;
            unsigned char* out = engine_pixel(dst, tx, ty);
            out[0] = f->m_color[0];
            out[1] = f->m_color[1];
            out[2] = f->m_color[2];
            // The two alphas multiply: 128 in the filter and 200 in the source give 100.
            out[3] = static_cast<unsigned char>(f->m_color[3] * a / 255);
        }
    }
    // Comes last, so the picture lies over its own shadow.
    if (f->m_composite_source)
        blend(src, dst);
}

// Source over destination, for colours already multiplied by their alpha. Both rasters are read
// from their data pointer on; x and y are not applied.
void filter_engine::blend(const raster& source, raster& destination)
{
    if (!source.data || !destination.data)
        return;
    const int width = source.width < destination.width ? source.width : destination.width;
    const int height = source.height < destination.height ? source.height : destination.height;
    for (int py = 0; py < height; ++py)
    {
        // Source rows are taken as packed, width times 4 bytes, while the destination steps by its
        // pitch.
        const unsigned char* s = source.data + static_cast<long>(py) * source.width * 4;
        unsigned char* d = destination.data + static_cast<long>(py) * destination.pitch;
        for (int px = 0; px < width; ++px, s += 4, d += 4)
        {
            const int a = s[3];
            if (a == 0)
                continue;
            for (int c = 0; c < 4; ++c)
            {
                // The destination shows through by what the source's alpha leaves: 100 with alpha
                // 128 over 200 gives 100 + 99 = 199. The cap is needed where a colour exceeds its
                // alpha.
                const int v = s[c] + d[c] * (255 - a) / 255;
                d[c] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
        }
    }
}

void filter_engine::clear(raster& r)
{
    // A negative height or pitch would turn into an enormous size_t in the memset.
    if (!r.data || r.height <= 0 || r.pitch <= 0)
        return;
    std::memset(r.data, 0, static_cast<size_t>(r.height) * static_cast<size_t>(r.pitch));
}

// ---- the engine ----

filter_engine::filter_engine()
    : filter_texture_cache(k_filter_atlas_size, k_filter_atlas_size), m_rendering(nullptr), m_next_serial(0)
{
    if (m_bitmap)
        m_bitmap->layout();
}

filter_engine::~filter_engine()
{
    m_entries.clear();
    m_read_back.clear();
    m_characters.clear();
}

void create_filter_engine()
{
    // A second call keeps the engine and the pictures it holds.
    if (!filter_engine::s_instance)
        filter_engine::s_instance = new filter_engine();
}

void close_filter_engine()
{
    delete filter_engine::s_instance;
    filter_engine::s_instance = nullptr;
}

// Lists a parent before its children, depth first.
void filter_engine::collect_filtered_characters(character* ch)
{
    // Returning here leaves out the whole subtree, so filtered children of a hidden character are
    // not listed either.
    if (!ch || !ch->get_visible() || ch->get_world_cxform().m_[3][0] == 0.0f)
        return;
    if (ch->m_effect.m_filters.size() > 0)
        m_characters.push_back(ch);
    // Guards the cast below, which is unchecked.
    if (!ch->is(2))
        return;
    display_list& list = static_cast<sprite_instance*>(ch)->get_display_list();
    for (int i = 0; i < list.size(); ++i)
    {
        if (character* child = list.get_character(i))
            collect_filtered_characters(child);
    }
}

// Null makes run treat the character as new and give it a fresh serial.
const filter_cache_infos* filter_engine::find_entry(character* ch)
{
    const auto it = m_entries.find(ch);
    if (it == m_entries.end())
        return nullptr;
    filter_cache_infos* entry = const_cast<filter_cache_infos*>(&it->value);
    // A dead character's entry is not that of one made at its address.
    return entry->m_character.get_ptr() == ch ? entry : nullptr;
}

void filter_engine::drop_dead_entries()
{
    // Keys are gathered first and removed afterwards, so that the table does not change under the
    // iterator.
    array<character*> dead;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        filter_cache_infos& entry = const_cast<filter_cache_infos&>(it->value);
        if (entry.m_character.get_ptr())
            continue;
        dead.push_back(it->key);
        if (entry.m_region)
        {
            // Its region goes back to the free list.
            m_used.remove(engine_key(entry.m_serial));
            entry.m_region->m_timestamp = 0;
            m_available.push_back(entry.m_region);
        }
    }
    for (int i = 0; i < dead.size(); ++i)
        m_entries.remove(dead[i]);
}

// Gives null when no place is free. The region is recorded under the entry's serial, but storing
// it in the entry is left to the caller.
texture_cache::region* filter_engine::allocate(filter_cache_infos& entry)
{
    int width = 0;
    int height = 0;
    engine_region_size(entry.m_bound, width, height);
    region* r = find_available_region(width, height);
    if (r)
    {
        r->m_timestamp = ++m_timestamp;
        m_used.set(engine_key(entry.m_serial), r);
    }
    return r;
}

// Works in stages: collect the filtered characters, drop the entries of dead ones, give each new
// picture a place, then render what is marked.
void filter_engine::run(root* r)
{
    character* movie = r ? r->get_root_movie() : nullptr;
    m_characters.clear();
    if (!movie)
        return;
    const smart_ptr<root> hold_root(r);
    collect_filtered_characters(movie);
    // Before any allocation, so that the regions given back can be used at once.
    drop_dead_entries();

    bool failed = false;
    for (int i = 0; i < m_characters.size(); ++i)
    {
        character* ch = m_characters[i];
        const filter_cache_infos* known = find_entry(ch);
        // A finished picture is kept until something marks it again. This also passes over
        // pictures too large for the atlas, which are left unmarked.
        if (known && !known->m_needs_rendering)
            continue;
        filter_cache_infos entry;
        // Works on a copy, stored back at the end of the loop; serial, region and the logged flag
        // carry over.
        if (known)
            entry = *known;
        else
            entry.m_serial = ++m_next_serial;
        entry.m_character = ch;
        rect bound(0, 0, 0, 0);
        ch->get_bound(&bound);
        entry.m_bound = bound;
        entry.m_needs_rendering = 1;
        region* found = nullptr;
        if (m_used.get(engine_key(entry.m_serial), &found) && found)
            entry.m_region = found;
        else
        {
            int width = 0;
            int height = 0;
            engine_region_size(bound, width, height);
            // A picture larger than the atlas never fits: resetting the
            // atlas for it every frame would only render all others again.
            if (width > m_width || height > m_height)
            {
                entry.m_region = nullptr;
                // Unmarked although nothing was rendered, so the next frame does not try again: a
                // bound 6000 twips wide needs 300 pixels and cannot fit in 256.
                entry.m_needs_rendering = 0;
                if (!entry.m_logged)
                    log_error("filter texture cache allocation failed\n");
                entry.m_logged = true;
            }
            else
            {
                entry.m_region = allocate(entry);
                // Only noted here; the atlas is reset once, after every character has been looked
                // at.
                failed = failed || !entry.m_region;
            }
        }
        m_entries.set(ch, entry);
    }

    if (failed)
    {
        // All places are given out again from an empty atlas, to the entries not listed this time
        // as well.
        reset();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        {
            filter_cache_infos& entry = const_cast<filter_cache_infos&>(it->value);
            int width = 0;
            int height = 0;
            engine_region_size(entry.m_bound, width, height);
            if (width > m_width || height > m_height)
                continue;
            // The old picture is lost with its place, so the entry has to be rendered again. One
            // that finds no place stays marked and is tried in the next run.
            entry.m_needs_rendering = 1;
            entry.m_region = allocate(entry);
            // Logged once: the same clip misses its place every frame.
            if (!entry.m_region && !entry.m_logged)
            {
                log_error("filter texture cache allocation failed\n");
                entry.m_logged = true;
            }
        }
    }

    // Rendering waits until all places are final, since a reset would throw away pictures already
    // made.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        filter_cache_infos& entry = const_cast<filter_cache_infos&>(it->value);
        if (entry.m_region && entry.m_needs_rendering && entry.m_character.get_ptr())
            render_entry(entry, r);
    }
}

// Draws the character by itself into the frame buffer, reads the pixels back and copies them to
// its region of the atlas.
void filter_engine::render_entry(filter_cache_infos& entry, root* r)
{
    render_handler* handler = get_render_handler();
    character* ch = entry.m_character.get_ptr();
    if (!handler || !ch || !m_bitmap)
        return;
    const smart_ptr<character> hold(ch);
    // Whatever was in the frame buffer would otherwise be read back into the picture.
    handler->clear_frame_buffer();

    // Drawn alone, with its own matrix and plain colours.
    const matrix saved_matrix = ch->m_matrix;
    const cxform saved_cxform = ch->m_cxform;
    character* parent = ch->get_parent();
    // Without a parent the world matrix is the character's own, so the picture lies in the
    // parent's space, where display_cached places it.
    ch->set_parent(nullptr);
    ch->m_cxform = cxform();
    // Forces the world values to be worked out again without the parent; they are marked once more
    // after the restore.
    ch->m_world_matrix_dirty = true;
    ch->m_world_cxform_dirty = true;
    // Makes display_cached refuse this character, so display below draws the real thing and not a
    // cached picture.
    m_rendering = ch;

    rect area;
    get_region_bounds(entry.m_region, area);
    const rect& b = entry.m_bound;
    const int left = static_cast<int>(area.x_min);
    const int top = static_cast<int>(area.y_min);
    // Truncated, not rounded up to the atlas's cells: 1010 twips give 50 pixels. display_cached
    // has to compute the same size.
    const int width = static_cast<int>((b.x_max - b.x_min) / 20.0f);
    const int height = static_cast<int>((b.y_max - b.y_min) / 20.0f);

    handler->begin_display(rgba(255, 255, 255, 255), left, top, width, height, b.x_min, b.x_max, b.y_max, b.y_min);
    ch->display();
    handler->end_display();

    // Restored before the early return below, so both ways out leave the character as it was.
    ch->m_matrix = saved_matrix;
    ch->m_cxform = saved_cxform;
    ch->set_parent(parent);
    ch->m_world_matrix_dirty = true;
    ch->m_world_cxform_dirty = true;
    m_rendering = nullptr;

    if (width <= 0 || height <= 0)
    {
        entry.m_needs_rendering = 0;
        return;
    }
    // The row is counted from the bottom of the viewport: with height 400, top 10 and a picture 50
    // high, reading starts at 340.
    read_frame_buffer(left, r->m_viewport_height - height - top, width, height);
    if (unsigned char* pixels = m_bitmap->lock())
    {
        const long atlas_pitch = static_cast<long>(m_width) * 4;
        // Atlas rows are m_width pixels long and read-back rows only width pixels, so the copy
        // goes row by row.
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels + (top + y) * atlas_pitch + left * 4, m_read_back.data() + static_cast<long>(y) * width * 4,
                        static_cast<size_t>(width) * 4);
        m_bitmap->unlock();
    }
    entry.m_needs_rendering = 0;
}

void filter_engine::read_frame_buffer(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const int bytes = width * height * 4;
    // Only ever grows, so one buffer serves pictures of all sizes.
    if (m_read_back.size() < bytes)
        m_read_back.resize(bytes);
    if (render_handler* handler = get_render_handler())
        handler->read_frame_buffer(x, y, width, height, m_read_back.data());
    unsigned char* p = m_read_back.data();
    for (int i = 0; i < width * height; ++i, p += 4)
    {
        const unsigned char b0 = p[0];
        const unsigned char b2 = p[2];
        const int a = p[3];
        // Alpha 0 would divide by the table's 0, and alpha 255 would scale by 1; both need only
        // the exchange of bytes 0 and 2.
        if (a == 0 || a == 255)
        {
            p[0] = b2;
            p[2] = b0;
            continue;
        }
        // Raises all four channels by one factor, alpha included. Alpha 64 has table entry 127, so
        // the factor is about 2.008: alpha becomes 128 and a colour of 32 becomes 64.
        const float f = 255.0f / static_cast<float>(sqrt_table[a]);
        const float in[4] = {static_cast<float>(b2), static_cast<float>(p[1]), static_cast<float>(b0),
                             static_cast<float>(a)};
        for (int c = 0; c < 4; ++c)
        {
            const float v = in[c] * f;
            p[c] = static_cast<unsigned char>(v >= 255.0f ? 255 : static_cast<int>(v));
        }
    }
}

// True when the cached picture was drawn in the character's place; false when nothing was drawn.
bool filter_engine::display_cached(character* ch)
{
    if (!ch || ch == m_rendering || m_entries.size() == 0)
        return false;
    const filter_cache_infos* entry = find_entry(ch);
    if (!entry || !entry->m_region || entry->m_needs_rendering || !m_bitmap)
        return false;
    rect area;
    get_region_bounds(entry->m_region, area);
    const rect& b = entry->m_bound;
    const float iw = static_cast<float>(m_bitmap->get_width() > 0 ? m_bitmap->get_width() : m_width);
    const float ih = static_cast<float>(m_bitmap->get_height() > 0 ? m_bitmap->get_height() : m_height);
    // The whole pixels render_entry filled; the rest of the region, rounded up to cells, is not
    // sampled.
    const float w = static_cast<float>(static_cast<int>((b.x_max - b.x_min) / 20.0f));
    const float h = static_cast<float>(static_cast<int>((b.y_max - b.y_min) / 20.0f));
    // For a region at x 64 and a picture 50 wide in an atlas of 256, u runs from 0.25 to about
    // 0.445.
    const rect uv(area.x_min / iw, (area.x_min + w) / iw, area.y_min / ih, (area.y_min + h) / ih);
    // The picture was rendered over the bound, in the parent's space: it is
    // placed there, under the parent's world matrix.
    const rect coords(b.x_min, b.x_min + w * 20.0f, b.y_min, b.y_min + h * 20.0f);
    character* parent = ch->get_parent();
    const matrix m = parent ? parent->get_world_matrix() : matrix();
    // The picture was rendered with plain colours, so the full world transform, the character's
    // own included, is applied here to white.
    const rgba color = ch->get_world_cxform().transform(rgba(255, 255, 255, 255));
    render::draw_bitmap(m, m_bitmap.get_ptr(), coords, uv, color);
    return true;
}

} // namespace swf
