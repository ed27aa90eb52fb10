// ZevezeRO's glyph preloading and font caches: every glyph of a text
// rendered into the context's atlases before its first display (so the
// first frame showing it does not stall), and the caches emptied when the
// language or the font changes.
#include "fx/ZevezeRO.h"

#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/log.h"
#include "render/filter.h"
#include "text/bitmap_font.h"
#include "text/bitmap_glyph_texture_cache.h"
#include "text/edit_text.h"
#include "text/font.h"
#include "text/glyph.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

#include <cmath>

using namespace swf;

namespace
{

// A filter amount as a byte of the atlas key: amounts reach 32767, which a
// plain conversion would wrap.
std::uint8_t glyphFilterByte(float amount)
{
    const float v = std::trunc(amount);
    if (!(v > 0))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(v);
}

// Every text field below ch, in display-list order.
void collectTextFields(character* ch, array<edit_text_character*>& out)
{
    if (ch->is(30))
    {
        out.push_back(static_cast<edit_text_character*>(ch));
        return;
    }
    if (!ch->is(2))
        return;
    display_list& list = static_cast<sprite_instance*>(ch)->get_display_list();
    for (int i = 0; i < list.size(); ++i)
    {
        if (character* child = list.get_character(i))
            collectTextFields(child, out);
    }
}

} // namespace

// A glow keeps its larger blur, a drop shadow or a blur both of its blurs,
// anything else none.
ZevezeRO::GlyphFilter ZevezeRO::GlyphFilterOf(const filter* f)
{
    GlyphFilter out;
    if (!f)
        return out;
    if (f->m_kind == filter::GLOW)
        out.glowSize = glyphFilterByte(f->m_blur_x > f->m_blur_y ? f->m_blur_x : f->m_blur_y);
    else if (f->m_kind == filter::DROP_SHADOW || f->m_kind == filter::BLUR)
    {
        out.blurWidth = glyphFilterByte(f->m_blur_x);
        out.blurHeight = glyphFilterByte(f->m_blur_y);
    }
    return out;
}

int ZevezeRO::PreloadGlyphs(const unsigned short* codes, int count, const char* fontName, int size, bool bold,
                            bool italic, const filter* f)
{
    if (!m_player || !codes || count < 1)
        return count;
    player_context* ctx = m_player->get_context();
    glyph_texture_cache* atlas =
        ctx && ctx->m_glyph_provider ? ctx->m_glyph_provider->get_texture_cache() : nullptr;
    bitmap_glyph_texture_cache* bitmapAtlas =
        ctx && ctx->m_bitmap_glyph_provider ? ctx->m_bitmap_glyph_provider->get_texture_cache() : nullptr;
    if (!atlas && !bitmapAtlas)
        return count;
    // The size the display asks the atlases for.
    const int pixelSize = size < 1 ? 1 : size;
    const smart_ptr<font> temp = new font(m_player.get_ptr());
    temp->set_name(ev_string(fontName ? fontName : ""));
    temp->set_bold(bold);
    temp->set_italic(italic);
    const GlyphFilter gf = GlyphFilterOf(f);
    const glyph_texture_cache::filter_info fi(gf.glowSize, gf.blurWidth, gf.blurHeight);
    for (int i = 0; i < count; ++i)
    {
        const smart_ptr<glyph> g = new glyph();
        if (!temp->get_glyph(g.get_ptr(), codes[i], pixelSize) || !g->m_image)
            continue;
        bitmap_info* image = g->m_image.get_ptr();
        rect region;
        if (atlas && atlas->get_bitmap() == image)
            atlas->get_glyph_region(codes[i], g->m_face_entity, pixelSize, fi, region);
        else if (bitmapAtlas && bitmapAtlas->get_bitmap() == image)
            bitmapAtlas->get_glyph_region(codes[i], g->m_face_entity, pixelSize, region);
    }
    return count;
}

int ZevezeRO::PreloadGlyphs(const char* text, const char* fontName, int size, bool bold, bool italic,
                            const filter* f)
{
    if (!text || !*text)
        return 0;
    array<unsigned short> codes;
    const char* cursor = text;
    while (std::uint32_t code = decode_next_unicode_character(&cursor))
    {
        // The atlases hold 16-bit codes only; a wider one has no glyph there.
        if (code <= 0xFFFF)
            codes.push_back(static_cast<unsigned short>(code));
    }
    return PreloadGlyphs(codes.data(), codes.size(), fontName, size, bold, italic, f);
}

bool ZevezeRO::PreloadGlyphs()
{
    character* rootMovie = GetFlashRoot();
    if (!rootMovie)
        return true;
    const smart_ptr<character> hold(rootMovie);
    array<edit_text_character*> fields;
    collectTextFields(rootMovie, fields);
    for (int i = 0; i < fields.size(); ++i)
    {
        edit_text_character* field = fields[i];
        font* fnt = field->m_font.get_ptr();
        if (!fnt && field->m_def)
            fnt = field->m_def->m_font;
        if (!fnt || field->get_text().length() == 0)
            continue;
        const char* text = field->get_text().c_str();
        const int size = static_cast<int>(field->m_text_height / 20.0f);
        // A copy: the list is the field's and a preload must not see it change.
        const array<filter> filters = field->m_effect.m_filters;
        for (int k = 0; k < filters.size(); ++k)
            PreloadGlyphs(text, fnt->get_name().c_str(), size, fnt->is_bold(), fnt->is_italic(), &filters[k]);
        PreloadGlyphs(text, fnt->get_name().c_str(), size, fnt->is_bold(), fnt->is_italic(), nullptr);
    }
    return true;
}

void ZevezeRO::ClearFonts(player_context* context)
{
    if (!context)
        context = s_default_context;
    if (!context)
        return;
    // The texts first: no field may keep glyph records pointing at the faces
    // released below (and an empty layout would open its face again).
    const array<player*>& players = context->get_players();
    for (int i = 0; i < players.size(); ++i)
    {
        root* r = players[i] ? players[i]->get_root() : nullptr;
        character* rootMovie = r ? r->get_root_movie() : nullptr;
        if (!rootMovie)
            continue;
        const smart_ptr<character> hold(rootMovie);
        array<edit_text_character*> fields;
        collectTextFields(rootMovie, fields);
        for (int k = 0; k < fields.size(); ++k)
            fields[k]->set_text_value(ev_string(""), false);
    }
    if (glyph_provider* provider = context->m_glyph_provider)
    {
        provider->get_face_cache().clear();
        if (glyph_texture_cache* atlas = provider->get_texture_cache())
            atlas->reset();
    }
    if (bitmap_glyph_provider* provider = context->m_bitmap_glyph_provider)
    {
        provider->get_font_cache().clear();
        if (bitmap_glyph_texture_cache* atlas = provider->get_texture_cache())
            atlas->reset();
    }
}

void ZevezeRO::ClearGlyphTextureCaches(player_context* context)
{
    if (!context)
        context = s_default_context;
    if (!context)
        return;
    if (context->m_glyph_provider && context->m_glyph_provider->get_texture_cache())
        context->m_glyph_provider->get_texture_cache()->reset();
    if (context->m_bitmap_glyph_provider && context->m_bitmap_glyph_provider->get_texture_cache())
        context->m_bitmap_glyph_provider->get_texture_cache()->reset();
}

void ZevezeRO::InitializeGlyphTextureCache(int, int)
{
    log_msg("ZevezeRO::InitializeGlyphTextureCache(int width, int height) deprecated. Use "
            "ZevezeRO::Initialize(InitializationParameters& parameters) instead.\n");
}
