// One atlas bitmap in 16 x 16-pixel cells, from which rectangles of cells
// are cut for small images (glyphs of the text system). A request is
// rounded up to whole cells and served from a free region by guillotine
// splits: the right piece as high as the request, the lower piece as wide as
// the region. Regions in use are found again by a 16-byte key; when nothing
// free fits, a caller may take over the region filled longest ago, or reset
// the whole atlas. The deriving caches fill the regions, stamp them and add
// their keys.
#pragma once

#include "base/container.h"
#include "base/smart_ptr.h"
#include "render/bitmap_info.h"

#include <cstdint>

namespace swf
{

struct rect;
class player_context;

class texture_cache
{
public:
    enum
    {
        CELL = 16
    };

    struct region
    {
        region() : m_timestamp(0), m_width(0), m_height(0) {}
        // When it was last filled (0: free).
        std::uint64_t m_timestamp;
        // In cells.
        int m_width;
        int m_height;
    };

    // Compared and hashed byte for byte; what the words hold is the deriving
    // cache's.
    struct key
    {
        key() : m_words{0, 0, 0, 0} {}
        key(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) : m_words{a, b, c, d} {}
        bool operator==(const key& other) const
        {
            return m_words[0] == other.m_words[0] && m_words[1] == other.m_words[1] &&
                   m_words[2] == other.m_words[2] && m_words[3] == other.m_words[3];
        }
        std::uint32_t m_words[4];
    };

    typedef hash<key, region*, fixed_size_hash<key>> region_table;

    // Sizes are rounded up to whole cells (at least one). The atlas comes
    // from the installed render handler: an alpha bitmap for 1 byte a pixel,
    // else a cleared RGBA one. Render-target atlases (the filters') come
    // with the handler's target bitmaps.
    texture_cache(int width, int height, int bytes_per_pixel, bool render_target);
    virtual ~texture_cache();

    // Every key forgotten, counter 0, the atlas one free region.
    void reset();

    // Rounds each size up to a multiple of 16 and to at least 16.
    static void get_region_size_requirement(int& width, int& height);
    // Sizes in pixels, already rounded. A free region of at least that many
    // cells, cut to size (the rest goes back to the free list); null when
    // none fits. The first fitting region is taken unless a later one is
    // narrower or lower.
    region* find_available_region(int width, int height);
    // The used region with the oldest stamp among those large enough, its
    // key forgotten, cut to size; null when none fits.
    region* find_used_region(int width, int height);
    // Cuts r down to cell_width x cell_height cells; the right and lower
    // pieces join the free list.
    void subdivide_region(region* r, int cell_width, int cell_height);
    // The region's rectangle in atlas pixels.
    void get_region_bounds(const region* r, rect& out) const;

    // Hands the locked pixels of the context's glyph atlas and bitmap atlas
    // to their textures.
    static void unlock_all(player_context* ctx);

    // Whether every free and used region lies inside the atlas and no two
    // overlap, and each is either free or used (diagnostics for tests).
    bool verify_integrity() const;
    // Whether the region is one of the atlas's live ones and lies inside it.
    bool verify_integrity(const region* r) const;

    bitmap_info* get_bitmap() const { return m_bitmap.get_ptr(); }
    int get_width() const { return m_width; }
    int get_height() const { return m_height; }
    int get_bytes_per_pixel() const { return m_bpp; }
    unsigned char* get_locked_pixels() const { return m_locked_pixels; }
    const region_table& get_used() const { return m_used; }
    const array<region*>& get_available() const { return m_available; }
    std::uint64_t get_timestamp() const { return m_timestamp; }
    // The region's index in the cell array (row x columns + column).
    int index_of(const region* r) const { return static_cast<int>(r - m_regions.data()); }

protected:
    int columns() const { return m_width / CELL; }
    int rows() const { return m_height / CELL; }

    std::uint64_t m_timestamp;
    array<region> m_regions;
    array<region*> m_available;
    region_table m_used;
    smart_ptr<bitmap_info> m_bitmap;
    int m_bpp;
    unsigned char* m_locked_pixels;
    int m_width;
    int m_height;

private:
    texture_cache(const texture_cache&) = delete;
    texture_cache& operator=(const texture_cache&) = delete;
};

} // namespace swf
