// What a display object is drawn with besides its matrix and colour
// transform: its blend mode and its filters, copied by value.
#pragma once

#include "base/container.h"
#include "render/filter.h"

namespace swf
{

struct effect
{
    effect() : m_blend_mode(0) {}

    // 0 is normal blending; the values are those of the file's blend modes.
    int m_blend_mode;
    array<filter> m_filters;
};

} // namespace swf
