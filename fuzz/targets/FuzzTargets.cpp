/*
 * Maps short text names to fuzz entry points in one constant table and offers two ways into it:
 * the whole table with its length, or a single row by name. The lookup fetches the table through
 * the listing function, so both see the same rows in the same order. The table has static storage,
 * so the pointers handed out stay valid while the program runs and callers have nothing to free.
 */
#include "FuzzTargets.h"

#include <cstring>

namespace rookfuzz
{

namespace
{
// Each row pairs a name with its entry. The lookup stops at the first match, so a second row with
// the same name could be listed but not found by name.
const FuzzTarget kRookFuzzTargetTable[] = {
    {"zip", fuzzZipArchive},     {"pak", fuzzPakArchive},       {"xml_utf8", fuzzXmlUtf8},
    {"xml_utf16", fuzzXmlUtf16}, {"xml_utf32", fuzzXmlUtf32},   {"xml_wide", fuzzXmlWide},
    {"attributes", fuzzXmlAttributes},
    {"image_tga", fuzzImageTga}, {"image_psd", fuzzImagePsd},   {"image_ppm", fuzzImagePpm},
    {"image_pcx", fuzzImagePcx}, {"image_bmp", fuzzImageBmp},   {"image_wal", fuzzImageWal},
    {"image_png", fuzzImagePng}, {"image_jpeg", fuzzImageJpeg}, {"rawtexture", fuzzRawTexture},
    {"swf_movie", fuzzSwfMovie},         {"swf_cache", fuzzSwfCache},      {"swf_pclip", fuzzSwfPclip},      {"bcol", fuzzColladaImage},
    {"sprite_bank", fuzzSpriteBank},    {"mesh_stl", fuzzStlMesh},
    {"mesh_my3d", fuzzMy3dMesh},        {"mesh_dmf", fuzzDmfMesh},
    {"mesh_csm", fuzzCsmMesh},          {"mesh_lmts", fuzzLmtsMesh},
    {"terrain", fuzzTerrain},
    {"mesh_3ds", fuzz3dsMesh},          {"mesh_lwo", fuzzLwoMesh},
    {"mesh_obj", fuzzObjMesh},           {"mesh_ogre", fuzzOgreMesh},      {"mesh_xml", fuzzXmlMesh},
    {"mesh_b3d", fuzzB3dMesh},
    {"mesh_x", fuzzXMesh},
    {"mesh_md2", fuzzMd2Mesh},          {"mesh_md3", fuzzMd3Mesh},        {"mesh_ms3d", fuzzMs3dMesh},
    {"sound_wav", fuzzSoundWav},         {"sound_adpcm", fuzzSoundAdpcm},
    {"text_pack", fuzzTextPack},         {"text_styles", fuzzTextStyles},  {"res_index", fuzzResourceIndex},
    {"menu_car_rentals", fuzzMenuCarRentals},
    {"menu_chapters", fuzzMenuChapters},
    {"world_descriptor", fuzzWorldDescriptor}, {"radio_stations", fuzzRadioStations},
    {"tagged_blocks", fuzzTaggedBlocks}, {"saved_game", fuzzSavedGame}, {"object_records", fuzzObjectRecords}, {"metatypes", fuzzMetatypes},
    {"highlights", fuzzHighlights}, {"objects_file", fuzzObjectsFile}, {"city_list", fuzzCityList},
    {"perf_profiles", fuzzPerfProfiles}, {"achievements", fuzzAchievements}, {"missions", fuzzMissions}, {"scripts", fuzzScripts}, {"scriptasm_text", fuzzScriptAsmText}, {"text_table", fuzzTextTable}, {"playthrough_script", fuzzPlaythroughScript}, {"value_table", fuzzValueTable}, {"font_image", fuzzFontImage},    {"font_xml", fuzzFontXml},
    {"truetype_font", fuzzTrueTypeFont},
    {"gui_xml", fuzzGuiXml},
    {"scene_xml", fuzzSceneXml},
    {"mesh_bsp", fuzzBspMesh},          {"mesh_oct", fuzzOctMesh},
    {"q3_shader", fuzzQ3ShaderScript},
    {"nav_mesh", fuzzNavMesh},
    {"city_scene", fuzzCityScene},
    {"swf_rewrite", fuzzSwfRewrite},
    {"swf_font", fuzzSwfFont},
    {"swf_text", fuzzSwfText},
    {"swf_html", fuzzSwfHtml},
    {"swf_actions", fuzzSwfActions},
    {"swf_abc", fuzzSwfAbc},
    {"swf_play", fuzzSwfPlay},
    {"swf_draw", fuzzSwfDraw},
    {"swf_button", fuzzSwfButton},
    {"swf_fnt", fuzzSwfFnt},
};
} // namespace

// Overwrites count whatever it held before; valid indices into the returned table are 0 to count -
// 1.
const FuzzTarget* fuzzTargets(std::size_t& count)
{
    // The length comes from the initializer itself, total bytes over the bytes of one row, so a
    // new row needs no count changed by hand.
    count = sizeof(kRookFuzzTargetTable) / sizeof(kRookFuzzTargetTable[0]);
    return kRookFuzzTargetTable;
}

// A linear search with an exact, case-sensitive comparison: "zip" is found, "ZIP" is not. A null
// name is tested before strcmp sees it and ends as null, like an unknown name.
const FuzzTarget* findFuzzTarget(const char* name)
{
    std::size_t count = 0;
    const FuzzTarget* all = fuzzTargets(count);
    for (std::size_t i = 0; i < count; ++i)
        if (name && !std::strcmp(all[i].name, name))
            return &all[i];
    return nullptr;
}

} // namespace rookfuzz
