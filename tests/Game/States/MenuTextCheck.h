// The check of the texts a menu screen draws, read from the player's glyph
// records after layout: each lies inside its field; what of it shows (its
// lines cut to the masks over it) lies inside the button or panel that
// holds it, under no other button, clear of every other text, and stands
// out from what is behind it: the last solid shape drawn before it that
// covers it (a panel, a button's face, in its colour as drawn, the colour
// transforms over it applied), its own box, or, over the city where no
// shape is behind it, the glow its clip draws round every glyph. Shared by
// the screens' tests, so that each checks its own pages in every language.
#pragma once

#include "Core/StringManager.h"
#include "States/MenuManager.h"
#include "display/effect.h"
#include "display/sprite_instance.h"
#include "menumovie/MenuMovie.h"
#include "movie/shape.h"
#include "movie/styles.h"
#include "render/filter.h"
#include "text/edit_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace menutext
{

struct Box
{
    float x0, y0, x1, y1;
};

inline bool overlap(const Box& a, const Box& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Inside, give or take one pixel of rounding.
inline bool inside(const Box& inner, const Box& outer)
{
    return inner.x0 >= outer.x0 - 1 && inner.y0 >= outer.y0 - 1 && inner.x1 <= outer.x1 + 1 &&
           inner.y1 <= outer.y1 + 1;
}

// What two boxes share; empty (x1 <= x0 or y1 <= y0) when nothing.
inline Box intersection(const Box& a, const Box& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

inline bool empty(const Box& b)
{
    return b.x1 <= b.x0 || b.y1 <= b.y0;
}

// The whole screen: what no mask cuts.
const Box kScreen = {0, 0, 480, 320};

inline std::string describe(const Box& b)
{
    std::ostringstream s;
    s << "(" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
    return s.str();
}

// The relative luminance of a colour and the contrast of two.
inline double luminance(int r, int g, int b)
{
    const auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

inline double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A glow filter in force over a text: its colour and reach.
struct Glow
{
    bool on = false;
    double luminance = 0;
    float strength = 0;
    float blur = 0;
};

// A solid shape as drawn: its box on the screen, its colour with the
// colour transforms over it applied, and where it is.
struct Backdrop
{
    Box box;
    double luminance;
    std::string path;
};

struct DrawnText
{
    std::string path;
    std::string text;
    Box glyphs;         // the laid-out text: pens, advances, ascent and descent
    Box shown;          // what of it the masks over it let show, line by line
    Box firstLine = {0, 0, 0, 0}; // its first and last lines, whole
    Box lastLine = {0, 0, 0, 0};
    Box clip = kScreen; // the masks over it (the screen when none)
    Box field;          // the field's own box
    std::string holder; // the button or widget it lies in ("" for the fixed texts)
    Glow glow;          // the glow round its glyphs, if any
    bool behindKnown = false; // a solid shape drawn before it covers it
    double behindLuminance = 0;
    std::string behindPath;
    bool backed = false; // a fixed text drawn on its own box
    Box back = {0, 0, 0, 0};
    double backLuminance = 1;
    double luminance = 1;
};

inline Box worldBox(swf::character* ch, float x0, float y0, float x1, float y1)
{
    const swf::matrix& m = ch->get_world_matrix();
    swf::point a, b;
    m.transform(&a, swf::point(x0, y0));
    m.transform(&b, swf::point(x1, y1));
    return {std::min(a.x, b.x) / 20, std::min(a.y, b.y) / 20, std::max(a.x, b.x) / 20, std::max(a.y, b.y) / 20};
}

// A button's or a widget's box as drawn now: its own shape (the button's
// face, the widget's panel, the lowest thing it shows), which the game may
// have moved or sized since the movie placed it; false for a clip that
// shows no shape of its own.
inline bool drawnBox(swf::character* holder, Box& box)
{
    auto* clip = dynamic_cast<swf::sprite_instance*>(holder);
    if (!clip)
        return false;
    swf::display_list& list = clip->get_display_list();
    swf::character* lowest = nullptr;
    for (int i = 0; i < list.size(); ++i)
    {
        swf::character* child = list.get_character(i);
        if (child && (!lowest || child->get_depth() < lowest->get_depth()))
            lowest = child;
    }
    if (!lowest || dynamic_cast<swf::sprite_instance*>(lowest) || dynamic_cast<swf::edit_text_character*>(lowest) ||
        !lowest->get_character_def())
        return false;
    swf::rect r;
    lowest->get_character_def()->get_bound(&r);
    box = worldBox(lowest, r.x_min, r.y_min, r.x_max, r.y_max);
    return true;
}

// The box a holder's texts must lie in: as drawn, else as the movie
// places it.
inline bool holderBox(MenuFX* menu, const std::string& path, Box& box)
{
    if (drawnBox(menu->Find(path.c_str()), box))
        return true;
    int x = 0, y = 0, w = 0, h = 0;
    if (!menumovie::clipBox(path, x, y, w, h))
        return false;
    box = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h)};
    return true;
}

// Every visible button under a visible widget at the movie's root, by
// path, with its widget's.
inline void collectButtons(swf::character* ch, const std::string& path, const std::string& widget,
                           std::vector<std::pair<std::string, std::string>>& out)
{
    auto* clip = dynamic_cast<swf::sprite_instance*>(ch);
    if (!clip || !clip->get_visible())
        return;
    swf::display_list& list = clip->get_display_list();
    for (int i = 0; i < list.size(); ++i)
    {
        swf::character* child = list.get_character(i);
        if (!child)
            continue;
        const std::string name = child->get_name().c_str();
        const std::string childPath = path.empty() ? name : path + "." + name;
        if (path.empty() && name.rfind("widget", 0) != 0)
            continue;
        // The in-game bar's panel is the title's band; its buttons stand
        // under it, on the page's box.
        if (path.empty() && name == "widgetIGMenu")
            continue;
        const std::string childWidget = path.empty() ? childPath : widget;
        int bx = 0, by = 0, bw = 0, bh = 0;
        if (!path.empty() && name.rfind("btn", 0) == 0 && child->get_visible() &&
            menumovie::clipBox(childPath, bx, by, bw, bh) && bw > 0)
            out.push_back({childPath, childWidget});
        collectButtons(child, childPath, childWidget, out);
    }
}

// A mask's box on the screen: the bounds of the shape it draws (the
// movie's masks are rectangles).
inline Box maskBox(swf::character* mask)
{
    if (!mask->get_character_def() || dynamic_cast<swf::sprite_instance*>(mask))
        return kScreen;
    swf::rect r;
    mask->get_character_def()->get_bound(&r);
    return worldBox(mask, r.x_min, r.y_min, r.x_max, r.y_max);
}

// A solid, opaque shape's colour as drawn (its first fill, through the
// colour transforms over it); false for anything else.
inline bool solidColour(swf::character* ch, swf::rgba& colour)
{
    auto* def = dynamic_cast<swf::shape_character_def*>(ch->get_character_def());
    if (!def || def->get_fill_styles().size() == 0)
        return false;
    const swf::fill_style& fill = def->get_fill_styles()[0];
    if (fill.get_type() != swf::fill_style::SOLID)
        return false;
    colour = ch->get_world_cxform().transform(fill.get_color());
    return colour.a == 255;
}

// The glow a character's filters draw round what it shows, else the one
// in force over it.
inline Glow glowOf(swf::character* ch, const Glow& over)
{
    const swf::array<swf::filter>& filters = ch->m_effect.m_filters;
    for (int i = 0; i < filters.size(); ++i)
    {
        const swf::filter& f = filters[i];
        if (f.m_kind != swf::filter::GLOW || f.m_inner)
            continue;
        Glow g;
        g.on = true;
        // Blue, green, red, alpha.
        g.luminance = luminance(f.m_color[2], f.m_color[1], f.m_color[0]);
        g.strength = f.m_strength * f.m_color[3] / 255.0f;
        g.blur = std::min(f.m_blur_x, f.m_blur_y);
        return g;
    }
    return over;
}

// Every text drawn under ch, with what of it shows through clip (the
// masks in force over ch), the glow over it and what was drawn before it.
inline void collectOver(swf::character* ch, const std::string& path, const std::string& holder, const Glow& glowOver,
                        std::vector<DrawnText>& out, const Box& clip, std::vector<Backdrop>& drawn)
{
    if (!ch || !ch->get_visible())
        return;
    const Glow glow = glowOf(ch, glowOver);
    if (auto* field = dynamic_cast<swf::edit_text_character*>(ch))
    {
        const swf::array<swf::text_glyph_record>& records = field->get_records();
        bool any = false, shows = false;
        Box glyphs = {1e9f, 1e9f, -1e9f, -1e9f};
        Box shown = glyphs;
        DrawnText t;
        for (int i = 0; i < records.size(); ++i)
        {
            const swf::text_glyph_record& r = records[i];
            float advance = 0;
            for (int g = 0; g < r.m_glyphs.size(); ++g)
                advance += r.m_glyphs[g].m_glyph_advance;
            if (r.m_glyphs.size() == 0 || advance <= 0)
                continue;
            // The font's ascent and descent (the test sans: 0.93 and 0.24 em).
            const Box b = worldBox(field, r.m_x_offset, r.m_y_offset - 0.93f * r.m_text_height,
                                   r.m_x_offset + advance, r.m_y_offset + 0.24f * r.m_text_height);
            glyphs = {std::min(glyphs.x0, b.x0), std::min(glyphs.y0, b.y0), std::max(glyphs.x1, b.x1),
                      std::max(glyphs.y1, b.y1)};
            if (!any)
                t.firstLine = b;
            t.lastLine = b;
            any = true;
            const Box cut = intersection(b, clip);
            if (!empty(cut))
            {
                shown = {std::min(shown.x0, cut.x0), std::min(shown.y0, cut.y0), std::max(shown.x1, cut.x1),
                         std::max(shown.y1, cut.y1)};
                shows = true;
            }
            const swf::rgba colour = field->get_world_cxform().transform(r.m_color);
            t.luminance = luminance(colour.r, colour.g, colour.b);
        }
        // Masked out whole, a text draws nothing.
        if (!any || !shows)
            return;
        const swf::rect& f = field->m_def->m_rect;
        t.path = path;
        t.text = field->get_text().c_str();
        t.glyphs = glyphs;
        t.shown = shown;
        t.clip = clip;
        t.field = worldBox(field, f.x_min, f.y_min, f.x_max, f.y_max);
        t.holder = holder;
        t.glow = glow;
        // The last shape drawn before it that covers what of it shows.
        for (auto b = drawn.rbegin(); b != drawn.rend(); ++b)
            if (inside(shown, b->box))
            {
                t.behindKnown = true;
                t.behindLuminance = b->luminance;
                t.behindPath = b->path;
                break;
            }
        swf::rect back;
        if (field->m_border && field->get_border_box(&back))
        {
            t.backed = true;
            t.back = worldBox(field, back.x_min, back.y_min, back.x_max, back.y_max);
            swf::as_value colour;
            field->get_member("backgroundColor", &colour);
            const int rgb = static_cast<int>(colour.to_number());
            t.backLuminance = luminance((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        }
        out.push_back(t);
        return;
    }
    auto* sprite = dynamic_cast<swf::sprite_instance*>(ch);
    if (!sprite)
    {
        swf::rgba colour;
        if (solidColour(ch, colour) && ch->get_character_def())
        {
            swf::rect r;
            ch->get_character_def()->get_bound(&r);
            drawn.push_back({intersection(worldBox(ch, r.x_min, r.y_min, r.x_max, r.y_max), clip),
                             luminance(colour.r, colour.g, colour.b), path});
        }
        return;
    }
    // The masks in force, innermost last: each cuts the characters above
    // it up to its clip depth, and is not drawn itself.
    std::vector<std::pair<int, Box>> masks;
    swf::display_list& list = sprite->get_display_list();
    for (int i = 0; i < list.size(); ++i)
    {
        swf::character* child = list.get_character(i);
        if (!child || !child->get_visible())
            continue;
        while (!masks.empty() && child->get_depth() > masks.back().first)
            masks.pop_back();
        const Box over = masks.empty() ? clip : masks.back().second;
        if (child->m_clip_depth != 0)
        {
            masks.push_back({child->m_clip_depth, intersection(over, maskBox(child))});
            continue;
        }
        const std::string name = child->get_name().c_str();
        const std::string childPath = path.empty() ? name : path + "." + name;
        std::string childHolder = holder;
        // A button holds its texts; a clip merely named so (a list's
        // scrolling rows) does not.
        int bx = 0, by = 0, bw = 0, bh = 0;
        if (name.rfind("btn", 0) == 0 && menumovie::clipBox(childPath, bx, by, bw, bh) && bw > 0)
            childHolder = childPath;
        else if (path.empty() && name.rfind("widget", 0) == 0)
            childHolder = childPath;
        collectOver(child, childPath, childHolder, glow, out, over, drawn);
    }
}

inline void collect(swf::character* root, std::vector<DrawnText>& out)
{
    std::vector<Backdrop> drawn;
    collectOver(root, "", "", Glow(), out, kScreen, drawn);
}

// Every text the menus show now, checked; the screen's name in the
// messages.
inline void check(const std::string& screen)
{
    MenuFX* menu = MenuManager::getInstance()->getMenuFX();
    std::vector<DrawnText> texts;
    collect(menu->GetFlashRoot(), texts);
    ASSERT_FALSE(texts.empty()) << screen;
    std::vector<std::pair<std::string, std::string>> buttons;
    collectButtons(menu->GetFlashRoot(), "", "", buttons);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const DrawnText& t = texts[i];
        const std::string what = screen + ": " + t.path + " \"" + t.text + "\" " + describe(t.shown);
        EXPECT_TRUE(inside(t.glyphs, t.field))
            << what << " laid out " << describe(t.glyphs) << " past its field " << describe(t.field);
        EXPECT_TRUE(inside(t.shown, kScreen)) << what << " off the screen";
        // A text no mask cuts shows whole: none of it past the screen's
        // edge (its field may run past it).
        if (t.clip.x0 == kScreen.x0 && t.clip.y0 == kScreen.y0 && t.clip.x1 == kScreen.x1 && t.clip.y1 == kScreen.y1)
        {
            EXPECT_TRUE(inside(t.glyphs, kScreen)) << what << " laid out " << describe(t.glyphs) << " past the screen";
        }
        for (size_t k = i + 1; k < texts.size(); ++k)
            EXPECT_FALSE(overlap(t.shown, texts[k].shown))
                << what << " over " << texts[k].path << " \"" << texts[k].text << "\" " << describe(texts[k].shown);
        // Under no button but the one it labels.
        for (const auto& b : buttons)
        {
            if (t.holder == b.first)
                continue;
            Box button;
            if (drawnBox(menu->Find(b.first.c_str()), button))
            {
                EXPECT_FALSE(overlap(t.shown, button)) << what << " under " << b.first << " " << describe(button);
            }
        }
        if (t.backed)
        {
            // On its own box: inside it, and standing out from it.
            EXPECT_TRUE(inside(t.shown, t.back)) << what << " past its box " << describe(t.back);
            EXPECT_GE(contrast(t.luminance, t.backLuminance), 4.5) << what << " on its box";
            continue;
        }
        if (!t.holder.empty())
        {
            Box holder;
            ASSERT_TRUE(holderBox(menu, t.holder, holder)) << what << " in " << t.holder;
            EXPECT_TRUE(inside(t.shown, holder)) << what << " past " << t.holder << " " << describe(holder);
        }
        if (t.behindKnown)
        {
            // On what is drawn behind it.
            EXPECT_GE(contrast(t.luminance, t.behindLuminance), 4.5) << what << " on " << t.behindPath;
            continue;
        }
        // Nothing of the movie's behind it: the city, of any colour. Only a
        // glow round every glyph, at least a pixel wide and at full
        // strength, of a colour it stands out from, keeps it readable.
        EXPECT_TRUE(t.glow.on) << what << " over the city with no glow round it";
        if (t.glow.on)
        {
            EXPECT_GE(t.glow.blur, 1.0f) << what << " glow";
            EXPECT_GE(t.glow.strength, 1.0f) << what << " glow";
            EXPECT_GE(contrast(t.luminance, t.glow.luminance), 4.5) << what << " on its glow";
        }
    }
    // Each button on its widget's panel.
    for (const auto& b : buttons)
    {
        Box button, panel;
        ASSERT_TRUE(drawnBox(menu->Find(b.first.c_str()), button)) << screen << ": " << b.first;
        if (!drawnBox(menu->Find(b.second.c_str()), panel))
            continue;
        EXPECT_TRUE(inside(button, panel))
            << screen << ": " << b.first << " " << describe(button) << " past " << b.second << " " << describe(panel);
        EXPECT_TRUE(inside(button, kScreen)) << screen << ": " << b.first << " off the screen";
    }
}

// The language `l` chosen as the language page chooses it: its pack, the
// Asian font for Japanese (its glyphs preloaded again when the font
// changed), and every screen's texts set again.
inline void language(StringManager* strings, int l)
{
    ASSERT_EQ(0, strings->loadPack(l));
    ASSERT_TRUE(strings->switchPack(l));
    MenuManager* manager = MenuManager::getInstance();
    if (manager->enableAsianFont(l == 5))
        manager->preloadGlyphs(true);
    manager->updateLocalization();
}

} // namespace menutext
