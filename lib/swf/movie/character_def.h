// Character definitions: what a movie defines once under a character id
// and places any number of times. Bitmap definitions live here too.
#pragma once

#include "as/as_object_interface.h"
#include "base/smart_ptr.h"
#include "display/player.h"
#include "render/bitmap_info.h"

namespace swf
{

class as_function;
class as_value;
class character;
class ev_file;
class stream;
struct rect;

// Handed unchanged to every definition writing its cache data; no
// definition reads it.
struct cache_options
{
    cache_options() : m_include_font_bitmaps(true) {}
    bool m_include_font_bitmaps;
};

class character_def : public as_object_interface
{
public:
    explicit character_def(player* p);
    ~character_def() override;

    bool is(int class_id) const override { return class_id == 9; }
    virtual void display(character* /*instance*/) {}
    virtual bool point_test_local(float /*x*/, float /*y*/) { return false; }
    // Leaves the rectangle as it was when the definition has no extent.
    virtual void get_bound(rect* /*r*/) {}
    // A new instance on stage: by default a generic character of this
    // definition's player (none once the player is gone) that holds this
    // definition. The caller takes the first reference.
    virtual character* create_character_instance(character* parent, int id);
    // The definition's record body in a cache file; nothing by default.
    virtual void output_cached_data(ev_file* /*out*/, const cache_options& /*options*/) {}
    virtual void input_cached_data(ev_file* /*in*/) {}
    // Text definitions read the CSMTextSettings record here.
    virtual void csm_textsetting(stream* /*in*/, int /*tag_type*/) {}
    // A movie answers from its symbol classes.
    virtual as_function* instanciate_class(character* /*instance*/) const { return nullptr; }

    // The script class bound to this definition: the function v holds,
    // held weakly; none when v holds no function.
    void set_registered_class_constructor(const as_value& v);
    // A new instance of this definition joins its class: the registered
    // one while it lives, else the one instanciate_class answers; the
    // instance gets a prototype bound to the class and the constructor
    // runs on it. Nothing without a class.
    void instanciate_registered_class(character* ch);

    int get_id() const { return m_id; }
    void set_id(int id) { m_id = id; }
    // Null once the player is gone.
    player* get_player() { return m_player.get_ptr(); }

private:
    int m_id;
    weak_ptr<player> m_player;
    weak_ptr<as_function> m_registered_class;
};

class bitmap_character_def : public character_def
{
public:
    explicit bitmap_character_def(player* p) : character_def(p) {}
    virtual bitmap_info* get_bitmap_info() = 0;
};

class bitmap_character : public bitmap_character_def
{
public:
    // The bitmap may be null: without a render handler (tools loading movies)
    // the renderer hands out no bitmaps, and the character then has no extent.
    bitmap_character(player* p, bitmap_info* bi);
    ~bitmap_character() override;

    bool is(int class_id) const override { return class_id == 31 || class_id == 9; }
    // x from 0 to width x 20, y from 0 to height x 20 (twips); empty without a bitmap.
    void get_bound(rect* r) override;
    // Edges included; never inside without a bitmap.
    bool point_test_local(float x, float y) override;
    // The bitmap over its bounds, placed by the instance's world matrix and
    // tinted by its world colour transform; nothing without a bitmap.
    void display(character* instance) override;
    bitmap_info* get_bitmap_info() override { return m_bitmap_info.get_ptr(); }

private:
    smart_ptr<bitmap_info> m_bitmap_info;
};

// max(lo, min(v, hi)) in double precision.
float fclamp(float v, float lo, float hi);

} // namespace swf
