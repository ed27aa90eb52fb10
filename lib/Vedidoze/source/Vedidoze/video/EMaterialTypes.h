// Built-in material types. A material type number indexes the driver's table
// of material renderers; renderers added later take the numbers from 27 on.
#pragma once

namespace duz
{
namespace video
{

enum E_MATERIAL_TYPE
{
    EMT_SOLID = 0,
    EMT_SOLID_2_LAYER = 1,
    EMT_SOLID_2_LAYER_DECAL = 2,
    EMT_LIGHTMAP = 3,
    EMT_LIGHTMAP_ADD = 4,
    EMT_LIGHTMAP_M2 = 5,
    EMT_LIGHTMAP_M4 = 6,
    EMT_LIGHTMAP_LIGHTING = 7,
    EMT_LIGHTMAP_LIGHTING_M2 = 8,
    EMT_LIGHTMAP_LIGHTING_M4 = 9,
    EMT_DETAIL_MAP = 10,
    EMT_SPHERE_MAP = 11,
    EMT_REFLECTION_2_LAYER = 12,
    EMT_TRANSPARENT_ADD_COLOR = 13,
    EMT_TRANSPARENT_ALPHA_CHANNEL = 14,
    EMT_TRANSPARENT_ALPHA_CHANNEL_REF = 15,
    EMT_TRANSPARENT_VERTEX_ALPHA = 16,
    EMT_TRANSPARENT_REFLECTION_2_LAYER = 17,
    EMT_NORMAL_MAP_SOLID = 18,
    EMT_NORMAL_MAP_TRANSPARENT_ADD_COLOR = 19,
    EMT_NORMAL_MAP_TRANSPARENT_VERTEX_ALPHA = 20,
    EMT_PARALLAX_MAP_SOLID = 21,
    EMT_PARALLAX_MAP_TRANSPARENT_ADD_COLOR = 22,
    EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA = 23,
    EMT_ONETEXTURE_BLEND = 24,
    EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA = 25,
    EMT_2D_ALPHA = 26
};

// Number of built-in material types.
const unsigned int EMT_BUILT_IN_COUNT = 27;

// Names of the built-in material types by number, followed by a null entry.
// Also the literal list of the "Type" material attribute.
extern const char* const sBuiltInMaterialTypeNames[EMT_BUILT_IN_COUNT + 1];

} // namespace video
} // namespace duz
