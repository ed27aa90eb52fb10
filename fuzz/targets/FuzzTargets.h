// The fuzz targets: one entry per reader of untrusted bytes, each taking a
// whole file as a block of bytes. The same entries serve the libFuzzer
// programs (FuzzMain.cpp picks one) and the test program that replays the
// inputs kept under tests/data/fuzz/<target>/ in the ordinary test build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace duz
{
namespace scene
{
class IAnimatedMesh;
}
} // namespace duz

namespace swf
{
class render_handler;
class player;
class root;
}

namespace rookfuzz
{

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

struct FuzzTarget
{
    const char* name; // also the folder name of its corpus and regressions
    FuzzEntry entry;
};

// Archives: open, list, read every member, interleaved reads.
int fuzzZipArchive(const std::uint8_t* data, std::size_t size);
int fuzzPakArchive(const std::uint8_t* data, std::size_t size);

// XML readers walked to the end with every attribute read, one per
// character width (the source's own encoding comes from its byte-order
// mark), and the attribute container reading its block.
int fuzzXmlUtf8(const std::uint8_t* data, std::size_t size);
int fuzzXmlUtf16(const std::uint8_t* data, std::size_t size);
int fuzzXmlUtf32(const std::uint8_t* data, std::size_t size);
int fuzzXmlWide(const std::uint8_t* data, std::size_t size);
int fuzzXmlAttributes(const std::uint8_t* data, std::size_t size);

// GUI files loaded into a fresh environment, the tree then walked, drawn and
// saved again.
int fuzzGuiXml(const std::uint8_t* data, std::size_t size);

// Image loaders through the driver's createImageFromFile on a memory file
// named with the loader's extension: the loader that claims the name first,
// then every loader by content.
int fuzzImageTga(const std::uint8_t* data, std::size_t size);
int fuzzImagePsd(const std::uint8_t* data, std::size_t size);
int fuzzImagePpm(const std::uint8_t* data, std::size_t size);
int fuzzImagePcx(const std::uint8_t* data, std::size_t size);
int fuzzImageBmp(const std::uint8_t* data, std::size_t size);
int fuzzImageWal(const std::uint8_t* data, std::size_t size);
int fuzzImagePng(const std::uint8_t* data, std::size_t size);
int fuzzImageJpeg(const std::uint8_t* data, std::size_t size);

// Raw texture files (".tex") read into a GL texture over a recording GL.
int fuzzRawTexture(const std::uint8_t* data, std::size_t size);

// SWF movies read into a definition (no player), every frame walked.
int fuzzSwfMovie(const std::uint8_t* data, std::size_t size);

// ActionScript byte code (a DoAction record's body) run in a fresh player.
int fuzzSwfActions(const std::uint8_t* data, std::size_t size);

// ActionScript 3 blocks read into a fresh player, every method run.
int fuzzSwfAbc(const std::uint8_t* data, std::size_t size);

// SWF movies loaded through a player, instantiated and played ten frames.
int fuzzSwfPlay(const std::uint8_t* data, std::size_t size);

// A movie of the input's bytes loaded through a player, advanced the
// given frames under lowered script limits and displayed after each
// through handler (fuzzSwfPlay, fuzzSwfDraw).
// Loads the bytes as "fuzz.swf" through a fresh player under lowered script
// limits and hands the root (viewport 480 × 320) to `use`; everything set
// for the run is reset after it.
int loadSwfInput(const std::uint8_t* data, std::size_t size, swf::render_handler* handler,
                 const std::function<void(swf::player*, swf::root*)>& use);
int playSwfInput(const std::uint8_t* data, std::size_t size, swf::render_handler* handler, int frames);
int fuzzSwfDraw(const std::uint8_t* data, std::size_t size);

// SWF movies with buttons, loaded through a player; every button driven
// through a fixed sequence of mouse and key events.
int fuzzSwfButton(const std::uint8_t* data, std::size_t size);

// Bitmap font files (".fnt") read whole and glyph by glyph, every glyph
// decoded into the bitmap atlas.
int fuzzSwfFnt(const std::uint8_t* data, std::size_t size);

// SWF movies copied record by record by the rewriting tool.
int fuzzSwfRewrite(const std::uint8_t* data, std::size_t size);

// SWF font records read into a movie (no player); every glyph asked for.
// A record of a movie body: its type and its bytes after the header.
struct SwfRecordAt
{
    int type;
    const std::uint8_t* body;
    std::size_t size;
};
// The records of a movie body (no file header) whose type keep accepts,
// each as it stands (a last record that claims more than the input holds
// is kept, cut where the input ends); kept, when given, gains each one.
std::vector<std::uint8_t> swfRecordsOf(const std::uint8_t* data, std::size_t size, bool (*keep)(int type),
                                       std::vector<SwfRecordAt>* kept = nullptr);
int fuzzSwfFont(const std::uint8_t* data, std::size_t size);

// SWF text records (with their fonts) read into a movie; every text
// instantiated, laid out and drawn.
int fuzzSwfText(const std::uint8_t* data, std::size_t size);

// HTML text of a text field, laid out in the tests' fixed-width font.
int fuzzSwfHtml(const std::uint8_t* data, std::size_t size);

// SWF cache files, read into a fixed movie whose bytes the seeds share.
int fuzzSwfCache(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> swfCacheFuzzMovie();

// The polygon clipper's text form: two polygons read and clipped every way.
int fuzzSwfPclip(const std::uint8_t* data, std::size_t size);

// COLLADA resource images (".bcol"), loaded in place and as a copy, walked.
int fuzzColladaImage(const std::uint8_t* data, std::size_t size);

// Navigation files read beside one fixed height map, then walked; and the
// file the builder makes for that ground (the seeds start from it).
int fuzzNavMesh(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> navMeshFuzzFile();

// City scenes (".bcol") prepared as the game prepares them: the game's
// factory, external references (any other name reads the same bytes),
// level-of-detail groups, collision sets, pivots and flattening.
int fuzzCityScene(const std::uint8_t* data, std::size_t size);

// Sprite banks (".bsprite") decoded, every table index followed.
int fuzzSpriteBank(const std::uint8_t* data, std::size_t size);

// Mesh loaders on a memory file, every buffer of the mesh walked.
int fuzzStlMesh(const std::uint8_t* data, std::size_t size);
// Light-mapped levels, loaded through a scene manager on the null driver.
int fuzzMy3dMesh(const std::uint8_t* data, std::size_t size);
int fuzzDmfMesh(const std::uint8_t* data, std::size_t size);
int fuzzCsmMesh(const std::uint8_t* data, std::size_t size);
int fuzzLmtsMesh(const std::uint8_t* data, std::size_t size);
// 3D Studio meshes, through the same scene manager.
int fuzz3dsMesh(const std::uint8_t* data, std::size_t size);
// LightWave objects of both forms.
int fuzzLwoMesh(const std::uint8_t* data, std::size_t size);
int fuzzBspMesh(const std::uint8_t* data, std::size_t size);
int fuzzOctMesh(const std::uint8_t* data, std::size_t size);
// Quake 3 shader and entity script text, parsed and every variable read.
int fuzzQ3ShaderScript(const std::uint8_t* data, std::size_t size);
// Touches every vertex of every buffer of the first frames, aborts on an
// index past its buffer's vertices, and drops the mesh (null is fine).
void walkFuzzedMesh(duz::scene::IAnimatedMesh* animated);
// Terrain height maps (RAW or image, by the first byte), loaded and queried.
int fuzzTerrain(const std::uint8_t* data, std::size_t size);
// OBJ (its material libraries read the same bytes), Ogre (the input is the
// mesh, then after "\n--material--\n" its material script) and the
// engine's XML mesh.
int fuzzObjMesh(const std::uint8_t* data, std::size_t size);
int fuzzOgreMesh(const std::uint8_t* data, std::size_t size);
int fuzzXmlMesh(const std::uint8_t* data, std::size_t size);
// Blitz3D models, posed at a few frames before the walk.
int fuzzB3dMesh(const std::uint8_t* data, std::size_t size);
// DirectX models, text or binary, posed at a few frames before the walk.
int fuzzXMesh(const std::uint8_t* data, std::size_t size);
// Quake 2 and Quake 3 models asked for loops, tags and many times; Milkshape
// models posed at a few frames; each then walked.
int fuzzMd2Mesh(const std::uint8_t* data, std::size_t size);
int fuzzMd3Mesh(const std::uint8_t* data, std::size_t size);
int fuzzMs3dMesh(const std::uint8_t* data, std::size_t size);

// The game's sound decoders over memory: a WAV (PCM or IMA ADPCM) and the
// headerless IMA ADPCM stream.
int fuzzSoundWav(const std::uint8_t* data, std::size_t size);
int fuzzSoundAdpcm(const std::uint8_t* data, std::size_t size);

// The game's data files over memory: a text pack, the text-style table,
// the resource index, a world descriptor, the radio tables (the bytes serve
// as both) and tagged-block files.
int fuzzTextPack(const std::uint8_t* data, std::size_t size);
int fuzzTextStyles(const std::uint8_t* data, std::size_t size);
// The menus' car rentals table through the menu manager's reader.
int fuzzMenuCarRentals(const std::uint8_t* data, std::size_t size);
// The chapter start-up list through the game-settings page's reader.
int fuzzMenuChapters(const std::uint8_t* data, std::size_t size);
int fuzzResourceIndex(const std::uint8_t* data, std::size_t size);
int fuzzWorldDescriptor(const std::uint8_t* data, std::size_t size);
int fuzzRadioStations(const std::uint8_t* data, std::size_t size);
int fuzzTaggedBlocks(const std::uint8_t* data, std::size_t size);
// The saved game and the preferences applied from the same bytes over the
// managers, with no game loaded (statistics, achievements, settings).
int fuzzSavedGame(const std::uint8_t* data, std::size_t size);
// The world's objects files (every record read as its kind, as a vehicle
// and as a head), the metatype table with lookups by name, and the
// highlight table (every effect a pool of one fixed model, shown on an
// object).
int fuzzObjectRecords(const std::uint8_t* data, std::size_t size);
int fuzzMetatypes(const std::uint8_t* data, std::size_t size);
int fuzzHighlights(const std::uint8_t* data, std::size_t size);
// A city part's objects file loaded by an object manager (objects walked,
// metatype instances spawned and despawned), the city-part list, and the
// performance selector and profiles (the input read as both).
int fuzzObjectsFile(const std::uint8_t* data, std::size_t size);
int fuzzCityList(const std::uint8_t* data, std::size_t size);
int fuzzPerfProfiles(const std::uint8_t* data, std::size_t size);
// The achievements and statistics table, linked, every hook run over it and
// every statistic shown.
int fuzzAchievements(const std::uint8_t* data, std::size_t size);
// The story missions' table, every record walked.
int fuzzMissions(const std::uint8_t* data, std::size_t size);
// The mission scripts' file, every loaded command of every script walked.
int fuzzScripts(const std::uint8_t* data, std::size_t size);
// The script assembler's text, assembled and listed back (tools/scriptasm).
int fuzzScriptAsmText(const std::uint8_t* data, std::size_t size);
int fuzzTextTable(const std::uint8_t* data, std::size_t size);
// The play-through's script, read and run against a stand-in game
// (tools/playthrough).
int fuzzPlaythroughScript(const std::uint8_t* data, std::size_t size);
// The generators' tables, read and their cells typed (tools/content).
int fuzzValueTable(const std::uint8_t* data, std::size_t size);

// Bitmap fonts: an image font (TGA) and an XML font description.
int fuzzFontImage(const std::uint8_t* data, std::size_t size);
int fuzzFontXml(const std::uint8_t* data, std::size_t size);

// TrueType font files from memory: the GUI's face and font and the vector
// font's face, glyphs rendered, measured and drawn on a null driver.
int fuzzTrueTypeFont(const std::uint8_t* data, std::size_t size);
// XML scene files loaded into a scene manager over a null driver, the tree
// walked and saved again.
int fuzzSceneXml(const std::uint8_t* data, std::size_t size);

// Every target, by name.
const FuzzTarget* fuzzTargets(std::size_t& count);
// The target of that name, or null.
const FuzzTarget* findFuzzTarget(const char* name);

} // namespace rookfuzz
