/*
 * Reads the OpenGL or OpenGL ES version, extension list and limits once, and keeps them in members
 * that later queries can answer from without calling GL. The constructor sets a state with no
 * extensions and low limits, and initExtensions then fills it in from the driver's answers. Each
 * advertised extension name is looked up in a fixed string table, and its position there picks one
 * bit in FeatureBits. That bit set drives the cached flags, the choice of which limits to ask for,
 * queryFeature and dump. Until initExtensions has run, the queries see no extension at all.
 */
#include "video/CCommonGLExtensionHandler.h"

#include "core/fast_atof.h"
#include "core/string.h"
#include "os/os.h"

#include <cmath>
#include <cstring>

namespace duz
{
namespace video
{

// Desktop names first (0-302, by vendor prefix), then the OpenGL ES names
// (303-356). Entries 335 and 337 end with a blank; the extension string is
// split at blanks, so they can never match.
const c8* const CCommonGLExtensionHandler::OpenGLFeatureStrings[CCommonGLExtensionHandler::FEATURE_COUNT] = {
    "GL_3DFX_multisample", // 0
    "GL_3DFX_tbuffer",
    "GL_3DFX_texture_compression_FXT1",
    "GL_APPLE_client_storage",
    "GL_APPLE_element_array",
    "GL_APPLE_fence",
    "GL_APPLE_flush_buffer_range",
    "GL_APPLE_specular_vector",
    "GL_APPLE_transform_hint",
    "GL_APPLE_vertex_array_object",
    "GL_APPLE_vertex_array_range", // 10
    "GL_APPLE_ycbcr_422",
    "GL_ARB_color_buffer_float",
    "GL_ARB_depth_buffer_float",
    "GL_ARB_depth_texture",
    "GL_ARB_draw_buffers",
    "GL_ARB_draw_instanced",
    "GL_ARB_fragment_program",
    "GL_ARB_fragment_program_shadow",
    "GL_ARB_fragment_shader",
    "GL_ARB_framebuffer_object", // 20
    "GL_ARB_framebuffer_sRGB",
    "GL_ARB_geometry_shader4",
    "GL_ARB_half_float_pixel",
    "GL_ARB_half_float_vertex",
    "GL_ARB_imaging",
    "GL_ARB_instanced_arrays",
    "GL_ARB_map_buffer_range",
    "GL_ARB_matrix_palette",
    "GL_ARB_multisample",
    "GL_ARB_multitexture", // 30
    "GL_ARB_occlusion_query",
    "GL_ARB_pixel_buffer_object",
    "GL_ARB_point_parameters",
    "GL_ARB_point_sprite",
    "GL_ARB_shader_objects",
    "GL_ARB_shading_language_100",
    "GL_ARB_shadow",
    "GL_ARB_shadow_ambient",
    "GL_ARB_texture_border_clamp",
    "GL_ARB_texture_buffer_object", // 40
    "GL_ARB_texture_compression",
    "GL_ARB_texture_compression_rgtc",
    "GL_ARB_texture_cube_map",
    "GL_ARB_texture_env_add",
    "GL_ARB_texture_env_combine",
    "GL_ARB_texture_env_crossbar",
    "GL_ARB_texture_env_dot3",
    "GL_ARB_texture_float",
    "GL_ARB_texture_mirrored_repeat",
    "GL_ARB_texture_non_power_of_two", // 50
    "GL_ARB_texture_rectangle",
    "GL_ARB_texture_rg",
    "GL_ARB_transpose_matrix",
    "GL_ARB_vertex_array_object",
    "GL_ARB_vertex_blend",
    "GL_ARB_vertex_buffer_object",
    "GL_ARB_vertex_program",
    "GL_ARB_vertex_shader",
    "GL_ARB_window_pos",
    "GL_ATI_draw_buffers", // 60
    "GL_ATI_element_array",
    "GL_ATI_envmap_bumpmap",
    "GL_ATI_fragment_shader",
    "GL_ATI_map_object_buffer",
    "GL_ATI_pixel_format_float",
    "GL_ATI_pn_triangles",
    "GL_ATI_separate_stencil",
    "GL_ATI_text_fragment_shader",
    "GL_ATI_texture_env_combine3",
    "GL_ATI_texture_float", // 70
    "GL_ATI_texture_mirror_once",
    "GL_ATI_vertex_array_object",
    "GL_ATI_vertex_attrib_array_object",
    "GL_ATI_vertex_streams",
    "GL_EXT_422_pixels",
    "GL_EXT_abgr",
    "GL_EXT_bgra",
    "GL_EXT_bindable_uniform",
    "GL_EXT_blend_color",
    "GL_EXT_blend_equation_separate", // 80
    "GL_EXT_blend_func_separate",
    "GL_EXT_blend_logic_op",
    "GL_EXT_blend_minmax",
    "GL_EXT_blend_subtract",
    "GL_EXT_clip_volume_hint",
    "GL_EXT_cmyka",
    "GL_EXT_color_subtable",
    "GL_EXT_compiled_vertex_array",
    "GL_EXT_convolution",
    "GL_EXT_coordinate_frame", // 90
    "GL_EXT_copy_texture",
    "GL_EXT_cull_vertex",
    "GL_EXT_depth_bounds_test",
    "GL_EXT_draw_buffers2",
    "GL_EXT_draw_instanced",
    "GL_EXT_draw_range_elements",
    "GL_EXT_fog_coord",
    "GL_EXT_framebuffer_blit",
    "GL_EXT_framebuffer_multisample",
    "GL_EXT_framebuffer_object", // 100
    "GL_EXT_framebuffer_sRGB",
    "GL_EXT_geometry_shader4",
    "GL_EXT_gpu_program_parameters",
    "GL_EXT_gpu_shader4",
    "GL_EXT_histogram",
    "GL_EXT_index_array_formats",
    "GL_EXT_index_func",
    "GL_EXT_index_material",
    "GL_EXT_index_texture",
    "GL_EXT_light_texture", // 110
    "GL_EXT_misc_attribute",
    "GL_EXT_multi_draw_arrays",
    "GL_EXT_multisample",
    "GL_EXT_packed_depth_stencil",
    "GL_EXT_packed_float",
    "GL_EXT_packed_pixels",
    "GL_EXT_paletted_texture",
    "GL_EXT_pixel_buffer_object",
    "GL_EXT_pixel_transform",
    "GL_EXT_pixel_transform_color_table", // 120
    "GL_EXT_point_parameters",
    "GL_EXT_polygon_offset",
    "GL_EXT_rescale_normal",
    "GL_EXT_secondary_color",
    "GL_EXT_separate_specular_color",
    "GL_EXT_shadow_funcs",
    "GL_EXT_shared_texture_palette",
    "GL_EXT_stencil_clear_tag",
    "GL_EXT_stencil_two_side",
    "GL_EXT_stencil_wrap", // 130
    "GL_EXT_subtexture",
    "GL_EXT_texture",
    "GL_EXT_texture3D",
    "GL_EXT_texture_array",
    "GL_EXT_texture_buffer_object",
    "GL_EXT_texture_compression_latc",
    "GL_EXT_texture_compression_rgtc",
    "GL_EXT_texture_compression_s3tc",
    "GL_EXT_texture_cube_map",
    "GL_EXT_texture_env_add", // 140
    "GL_EXT_texture_env_combine",
    "GL_EXT_texture_env_dot3",
    "GL_EXT_texture_filter_anisotropic",
    "GL_EXT_texture_integer",
    "GL_EXT_texture_lod_bias",
    "GL_EXT_texture_mirror_clamp",
    "GL_EXT_texture_object",
    "GL_EXT_texture_perturb_normal",
    "GL_EXT_texture_shared_exponent",
    "GL_EXT_texture_sRGB", // 150
    "GL_EXT_timer_query",
    "GL_EXT_transform_feedback",
    "GL_EXT_vertex_array",
    "GL_EXT_vertex_shader",
    "GL_EXT_vertex_weighting",
    "GL_FfdMaskSGIX",
    "GL_GREMEDY_frame_terminator",
    "GL_GREMEDY_string_marker",
    "GL_HP_convolution_border_modes",
    "GL_HP_image_transform", // 160
    "GL_HP_occlusion_test",
    "GL_HP_texture_lighting",
    "GL_IBM_cull_vertex",
    "GL_IBM_multimode_draw_arrays",
    "GL_IBM_rasterpos_clip",
    "GL_IBM_texture_mirrored_repeat",
    "GL_IBM_vertex_array_lists",
    "GL_INGR_blend_func_separate",
    "GL_INGR_color_clamp",
    "GL_INGR_interlace_read", // 170
    "GL_INGR_palette_buffer",
    "GL_INTEL_parallel_arrays",
    "GL_INTEL_texture_scissor",
    "GL_MESA_pack_invert",
    "GL_MESA_resize_buffers",
    "GL_MESA_window_pos",
    "GL_MESAX_texture_stack",
    "GL_MESA_ycbcr_texture",
    "GL_NV_blend_square",
    "GL_NV_conditional_render", // 180
    "GL_NV_copy_depth_to_color",
    "GL_NV_depth_buffer_float",
    "GL_NV_depth_clamp",
    "GL_NV_evaluators",
    "GL_NV_fence",
    "GL_NV_float_buffer",
    "GL_NV_fog_distance",
    "GL_NV_fragment_program",
    "GL_NV_fragment_program2",
    "GL_NV_fragment_program4", // 190
    "GL_NV_fragment_program_option",
    "GL_NV_framebuffer_multisample_coverage",
    "GL_NV_geometry_program4",
    "GL_NV_geometry_shader4",
    "GL_NV_gpu_program4",
    "GL_NV_half_float",
    "GL_NV_light_max_exponent",
    "GL_NV_multisample_filter_hint",
    "GL_NV_occlusion_query",
    "GL_NV_packed_depth_stencil", // 200
    "GL_NV_parameter_buffer_object",
    "GL_NV_pixel_data_range",
    "GL_NV_point_sprite",
    "GL_NV_present_video",
    "GL_NV_primitive_restart",
    "GL_NV_register_combiners",
    "GL_NV_register_combiners2",
    "GL_NV_texgen_emboss",
    "GL_NV_texgen_reflection",
    "GL_NV_texture_compression_vtc", // 210
    "GL_NV_texture_env_combine4",
    "GL_NV_texture_expand_normal",
    "GL_NV_texture_rectangle",
    "GL_NV_texture_shader",
    "GL_NV_texture_shader2",
    "GL_NV_texture_shader3",
    "GL_NV_transform_feedback",
    "GL_NV_vertex_array_range",
    "GL_NV_vertex_array_range2",
    "GL_NV_vertex_program", // 220
    "GL_NV_vertex_program1_1",
    "GL_NV_vertex_program2",
    "GL_NV_vertex_program2_option",
    "GL_NV_vertex_program3",
    "GL_NV_vertex_program4",
    "GL_OES_read_format",
    "GL_OML_interlace",
    "GL_OML_resample",
    "GL_OML_subsample",
    "GL_PGI_misc_hints", // 230
    "GL_PGI_vertex_hints",
    "GL_REND_screen_coordinates",
    "GL_S3_s3tc",
    "GL_SGI_color_matrix",
    "GL_SGI_color_table",
    "GL_SGI_depth_pass_instrument",
    "GL_SGIS_detail_texture",
    "GL_SGIS_fog_function",
    "GL_SGIS_generate_mipmap",
    "GL_SGIS_multisample", // 240
    "GL_SGIS_pixel_texture",
    "GL_SGIS_point_line_texgen",
    "GL_SGIS_point_parameters",
    "GL_SGIS_sharpen_texture",
    "GL_SGIS_texture4D",
    "GL_SGIS_texture_border_clamp",
    "GL_SGIS_texture_color_mask",
    "GL_SGIS_texture_edge_clamp",
    "GL_SGIS_texture_filter4",
    "GL_SGIS_texture_lod", // 250
    "GL_SGIS_texture_select",
    "GL_SGI_texture_color_table",
    "GL_SGIX_async",
    "GL_SGIX_async_histogram",
    "GL_SGIX_async_pixel",
    "GL_SGIX_blend_alpha_minmax",
    "GL_SGIX_calligraphic_fragment",
    "GL_SGIX_clipmap",
    "GL_SGIX_convolution_accuracy",
    "GL_SGIX_depth_pass_instrument", // 260
    "GL_SGIX_depth_texture",
    "GL_SGIX_flush_raster",
    "GL_SGIX_fog_offset",
    "GL_SGIX_fog_scale",
    "GL_SGIX_fragment_lighting",
    "GL_SGIX_framezoom",
    "GL_SGIX_igloo_interface",
    "GL_SGIX_impact_pixel_texture",
    "GL_SGIX_instruments",
    "GL_SGIX_interlace", // 270
    "GL_SGIX_ir_instrument1",
    "GL_SGIX_list_priority",
    "GL_SGIX_pixel_texture",
    "GL_SGIX_pixel_tiles",
    "GL_SGIX_polynomial_ffd",
    "GL_SGIX_reference_plane",
    "GL_SGIX_resample",
    "GL_SGIX_scalebias_hint",
    "GL_SGIX_shadow",
    "GL_SGIX_shadow_ambient", // 280
    "GL_SGIX_sprite",
    "GL_SGIX_subsample",
    "GL_SGIX_tag_sample_buffer",
    "GL_SGIX_texture_add_env",
    "GL_SGIX_texture_coordinate_clamp",
    "GL_SGIX_texture_lod_bias",
    "GL_SGIX_texture_multi_buffer",
    "GL_SGIX_texture_scale_bias",
    "GL_SGIX_texture_select",
    "GL_SGIX_vertex_preclip", // 290
    "GL_SGIX_ycrcb",
    "GL_SGIX_ycrcba",
    "GL_SGIX_ycrcb_subsample",
    "GL_SUN_convolution_border_modes",
    "GL_SUN_global_alpha",
    "GL_SUN_mesh_array",
    "GL_SUN_slice_accum",
    "GL_SUN_triangle_list",
    "GL_SUN_vertex",
    "GL_SUNX_constant_data", // 300
    "GL_WIN_phong_shading",
    "GL_WIN_specular_fog",
    "GL_OES_blend_equation_separate",
    "GL_OES_blend_func_separate",
    "GL_OES_blend_subtract",
    "GL_OES_byte_coordinates",
    "GL_OES_compressed_ETC1_RGB8_texture",
    "GL_OES_compressed_paletted_texture",
    "GL_OES_draw_texture",
    "GL_OES_extended_matrix_palette", // 310
    "GL_OES_fixed_point",
    "GL_OES_framebuffer_object",
    "GL_OES_matrix_get",
    "GL_OES_matrix_palette",
    "GL_OES_point_size_array",
    "GL_OES_point_sprite",
    "GL_OES_query_matrix",
    "GL_OES_single_precision",
    "GL_OES_stencil_wrap",
    "GL_OES_texture_cube_map", // 320
    "GL_OES_texture_env_crossbar",
    "GL_OES_texture_mirrored_repeat",
    "GL_OES_EGL_image",
    "GL_OES_depth24",
    "GL_OES_depth32",
    "GL_OES_element_index_uint",
    "GL_OES_fbo_render_mipmap",
    "GL_OES_fragment_precision_high",
    "GL_OES_mapbuffer",
    "GL_OES_rgb8_rgba8", // 330
    "GL_OES_stencil1",
    "GL_OES_stencil4",
    "GL_OES_stencil8",
    "GL_OES_texture_3D",
    "GL_OES_texture_float_linear ",
    "GL_OES_texture_half_float_linear",
    "GL_OES_texture_float ",
    "GL_OES_texture_half_float",
    "GL_OES_texture_npot",
    "GL_OES_vertex_half_float", // 340
    "GL_AMD_compressed_3DC_texture",
    "GL_AMD_compressed_ATC_texture",
    "GL_EXT_texture_type_2_10_10_10_REV",
    "GL_OES_depth_texture",
    "GL_OES_packed_depth_stencil",
    "GL_OES_standard_derivatives",
    "GL_OES_vertex_type_10_10_10_2",
    "GL_OES_get_program_binary",
    "GL_AMD_program_binary_Z400",
    "GL_EXT_texture_compression_dxt1", // 350
    "GL_AMD_performance_monitor",
    "GL_EXT_texture_format_BGRA8888",
    "GL_IMG_read_format",
    "GL_IMG_texture_compression_pvrtc",
    "GL_QCOM_driver_control",
    "GL_QCOM_performance_monitor_global_mode",
};

// Leaves the object usable before any GL call: no extension bits, one texture unit, one light,
// anisotropy 1.0. Some of these values also serve as fallbacks, because initExtensions seeds its
// queries for texture units, lights and anisotropy with them. MaxIndices and MaxUserClipPlanes are
// not touched by initExtensions and keep the values given here.
CCommonGLExtensionHandler::CCommonGLExtensionHandler()
    : StencilBuffer(false), MultisampleExtension(false), AnisotropicFilterExtension(false), MaxTextureUnits(1),
      MaxLights(1), MaxIndices(65535), MaxAnisotropy(1.0f), MaxUserClipPlanes(0), MaxPaletteMatrices(0),
      MaxVertexUnits(0), Version(0)
{
    // The bits must start at zero because initExtensions only ORs ones in and never clears any.
    // The bound comes from the array itself, so it follows a change in the declared size.
    for (u32 i = 0; i < sizeof(FeatureBits) / sizeof(FeatureBits[0]); ++i)
        FeatureBits[i] = 0;
}

// Turns a version text into major * 100 plus the tenths rounded up, so "2.0" gives 200. It works
// by cutting out the characters around the first point, parsing them as a float and splitting that
// into its whole and fractional parts.
s32 CCommonGLExtensionHandler::parseVersion(const c8* versionString)
{
    // A null pointer becomes an empty string here, so the strchr and strlen calls below have valid
    // text to work on.
    const c8* text = versionString ? versionString : "";
    // The version number is the one around the first point: it starts one
    // character before it ("OpenGL ES-CM 1.1" gives "1.1").
    const c8* point = std::strchr(text, '.');
    // Without a point these bounds stay as they are and the whole text goes to the number parser.
    const c8* start = text;
    const c8* end = text + std::strlen(text);
    if (point)
    {
        // When the text begins with the point there is no character before it, and stepping back
        // would leave the string; start then stays on the point itself.
        if (point > text)
            start = point - 1;
        // The search begins at the point, not at the start of the text, because blanks may come
        // before the number. In "OpenGL ES-CM 1.1" the blanks at 6 and 12 are passed over, the
        // point is at 14, and start 13 with end 16 gives the three characters "1.1". A vendor text
        // after a further blank is cut off.
        const c8* blank = std::strchr(point, ' ');
        if (blank)
            end = blank;
    }
    // The range lies inside a longer string and has no terminator of its own, so it is copied
    // before being handed to a parser that takes a C string.
    const core::stringc number(start, static_cast<u32>(end - start));
    const f32 v = core::fast_atof(number.c_str());

    // Single precision on purpose: 1.1 lies just above 1.1 there, so its
    // tenths round up and a 1.1 GL reports 102.
    const f32 major = std::floor(v);
    const f32 tenths = (v - major) * 10.0f;
    // For 1.1 the remainder is about 0.10000002, times ten about 1.0000002, and ceil makes that 2,
    // hence 102. A fraction that is exact in binary is not raised: 1.5 leaves 0.5, then 5, hence
    // 105. Compare Version with thresholds such as "below 101", not for equality with a neat
    // number.
    return static_cast<s32>(major) * 100 + static_cast<s32>(std::ceil(tenths));
}

// Needs a current GL context, since each value comes from glGetString or glGetIntegerv and its
// float form. The order matters: the extension bits have to be complete before the flags are
// cached and before the limits that depend on an extension are queried.
void CCommonGLExtensionHandler::initExtensions(bool stencilBuffer)
{
    const SGLFunctions& g = gl();

    // A version below 101 only leads to a warning; initialisation goes on either way. Version 1.0
    // gives 100 and is warned about, while 1.1 gives 102 and passes.
    Version = parseVersion(reinterpret_cast<const c8*>(g.glGetString(GL_VERSION)));
    if (Version < 101)
        os::Printer::log("OpenGL|ES driver version is not 1.1 or better.", ELL_WARNING);
    else
        os::Printer::log("OpenGL|ES driver version is 1.1 or better.", ELL_INFORMATION);

    // Every blank-separated token is looked up, the last one too.
    const c8* extensions = reinterpret_cast<const c8*>(g.glGetString(GL_EXTENSIONS));
    // glGetString returns null on an error. The bits then stay as they were, and after a fresh
    // construction that means every extension counts as absent.
    if (extensions)
    {
        const c8* p = extensions;
        // Each round handles one token: p marks its first character and tokenEnd the blank or
        // terminator behind it. The driver's string is only read, never modified or copied.
        while (*p)
        {
            const c8* tokenEnd = p;
            while (*tokenEnd && *tokenEnd != ' ')
                ++tokenEnd;
            const size_t length = static_cast<size_t>(tokenEnd - p);
            // Two blanks in a row, or a leading one, give an empty token. It is skipped since
            // there is no name to look up.
            if (length != 0)
            {
                // A linear search is enough as this runs only during initialisation. A name that
                // is not in the table sets no bit and is silently ignored.
                for (u32 i = 0; i < FEATURE_COUNT; ++i)
                {
                    const c8* name = OpenGLFeatureStrings[i];
                    // The token is not terminated, so strncmp compares just its length, and the
                    // second test makes sure the table name ends there too. With strncmp alone,
                    // the 14 characters of "GL_EXT_texture" would also fit "GL_EXT_texture3D",
                    // whose name[14] is '3'. Reading name[length] stays in bounds because it
                    // happens only after that many characters have matched.
                    if (std::strncmp(name, p, length) == 0 && name[length] == 0)
                    {
                        // The upper part of the index picks the 32-bit word and the lower five
                        // bits the position in it. Entry 143, "GL_EXT_texture_filter_anisotropic",
                        // goes to word 4, bit 15. The EOGLF_ constants are used as the same kind
                        // of index, so inserting or moving a table entry means changing them in
                        // step.
                        FeatureBits[i >> 5] |= 1u << (i & 31);
                        break;
                    }
                }
            }
            // Steps over the blank, but stays on the terminator at the end of the string so that
            // the loop condition sees it; one step further would read past the string.
            p = *tokenEnd ? tokenEnd + 1 : tokenEnd;
        }
    }

    // Taken from the caller as given; GL is not asked about it here.
    StencilBuffer = stencilBuffer;
    MultisampleExtension = queryOpenGLFeature(EOGLF_ARB_multisample);
    AnisotropicFilterExtension = queryOpenGLFeature(EOGLF_EXT_texture_filter_anisotropic);

    // The variable is seeded with the present value because a failing glGetIntegerv leaves its
    // output unchanged, so an error keeps the default of 1.
    GLint value = static_cast<GLint>(MaxTextureUnits);
    g.glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    // The driver keeps four units of state; more are never used.
    MaxTextureUnits = value < 0 ? 0u : (value > 4 ? 4u : static_cast<u32>(value));

    // Seeded like the texture units, but with no upper cap: only a negative answer is changed, to
    // 0.
    value = static_cast<GLint>(MaxLights);
    g.glGetIntegerv(GL_MAX_LIGHTS, &value);
    MaxLights = value < 0 ? 0u : static_cast<u32>(value);

    // The anisotropy enum is valid only when the extension exists; asking without it would raise a
    // GL error. MaxAnisotropy otherwise keeps its 1.0, meaning no anisotropic filtering.
    if (AnisotropicFilterExtension)
    {
        GLfloat anisotropy = MaxAnisotropy;
        g.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        MaxAnisotropy = anisotropy;
    }

    if (queryOpenGLFeature(EOGLF_OES_matrix_palette))
    {
        // Seeded with 0 rather than with the old member, so a failed query reports no palette
        // matrices. The value is reset before the second query too, or a failure there would pass
        // the matrix count on as the number of vertex units.
        value = 0;
        g.glGetIntegerv(GL_MAX_PALETTE_MATRICES_OES, &value);
        MaxPaletteMatrices = value;
        value = 0;
        g.glGetIntegerv(GL_MAX_VERTEX_UNITS_OES, &value);
        MaxVertexUnits = value;
    }
    else
    {
        MaxPaletteMatrices = 0;
        MaxVertexUnits = 0;
    }
}

// Answers in terms of engine features instead of extension names. The first group is reported as
// present whatever the driver lists; the others depend on the bits and are therefore false until
// initExtensions has run.
bool CCommonGLExtensionHandler::queryFeature(E_VIDEO_DRIVER_FEATURE feature) const
{
    switch (feature)
    {
    case EVDF_RENDER_TO_TARGET:
    case EVDF_MULTITEXTURE:
    case EVDF_BILINEAR_FILTER:
    case EVDF_MIP_MAP:
    case EVDF_VERTEX_BUFFER_OBJECT:
        return true;
    case EVDF_TEXTURE_NPOT:
        // Either the desktop or the ES name is enough, as a driver normally advertises the one for
        // its own API.
        return queryOpenGLFeature(EOGLF_ARB_texture_non_power_of_two) || queryOpenGLFeature(EOGLF_OES_texture_npot);
    case EVDF_FRAMEBUFFER_OBJECT:
        // Only the EXT and OES names count here; a driver listing just "GL_ARB_framebuffer_object"
        // gets false.
        return queryOpenGLFeature(EOGLF_EXT_framebuffer_object) || queryOpenGLFeature(EOGLF_OES_framebuffer_object);
    // A feature without a case of its own is reported as unsupported, so a new enumerator stays
    // off until it is added above.
    default:
        return false;
    }
}

// Logs one line for each table entry, absent ones included, in table order, such as "GL_EXT_abgr
// true". It reads the stored bits and not the driver, so it is useful only after initExtensions.
// Advertised extensions that are missing from the table do not show up.
void CCommonGLExtensionHandler::dump() const
{
    for (u32 i = 0; i < FEATURE_COUNT; ++i)
    {
        core::stringc line(OpenGLFeatureStrings[i]);
        line += queryOpenGLFeature(i) ? " true" : " false";
        os::Printer::log(line.c_str(), ELL_INFORMATION);
    }
}

} // namespace video
} // namespace duz
