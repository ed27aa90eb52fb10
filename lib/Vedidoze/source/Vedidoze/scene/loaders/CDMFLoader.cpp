/*
 * Reads a DeleD map, a text format in which items are found by line number, into a mesh with one
 * buffer per material. createMesh splits the file into lines, reads the header, checks the whole
 * layout, and then lets the readers fill flat arrays of materials, corners and faces, from which
 * it builds triangles and loads textures. The layout check has to come before the readers, which
 * follow the map's counts and numbers on trust. Water objects are counted apart and left out of
 * the mesh; they and the dynamic lights have readers of their own, which createMesh does not call.
 */
#include "scene/loaders/CDMFLoader.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "video/EVideoDriverOptions.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace duz
{
namespace scene
{

namespace
{

// What StringList hands out for an index past its end. It sits at namespace scope so that the
// returned reference stays valid.
const core::stringc kDmfNoText;

// Reads leading digits and ignores what follows, so "12abc" gives 12 and text without a number
// gives 0. Values beyond 32 bits are held at the nearest limit, which matters where long is 64
// bits wide; a plain cast could turn a huge count into a small or negative one.
s32 dmfInt(const core::stringc& field)
{
    const long v = std::strtol(field.c_str(), nullptr, 10);
    if (v > 0x7FFFFFFFL)
        return 0x7FFFFFFF;
    if (v < -0x7FFFFFFFL - 1)
        return -0x7FFFFFFF - 1;
    return static_cast<s32>(v);
}

// Text that does not start with a number gives 0, as in dmfInt.
f32 dmfFloat(const core::stringc& field)
{
    return static_cast<f32>(std::strtod(field.c_str(), nullptr));
}

// a + b, held within the 32-bit range.
s32 dmfClampedSum(s32 a, s32 b)
{
    // Added in 64 bits so the sum itself cannot overflow. Only the top is checked, because the
    // callers add counts that are not negative.
    const s64 sum = static_cast<s64>(a) + b;
    return sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(sum);
}

// The part of a name before its first "_".
core::stringc dmfNamePrefix(const core::stringc& name)
{
    // "water_1" gives "water"; a name without an underscore is returned whole.
    const c8* s = name.c_str();
    const c8* cut = std::strchr(s, '_');
    return cut ? core::stringc(s, static_cast<u32>(cut - s)) : name;
}

// The part of a name after its last "\".
core::stringc dmfAfterBackslash(const core::stringc& name)
{
    // "maps\rock.tga" gives "rock.tga": the backslash is at 4 of 13 characters, so 8 are taken
    // from position 5. A name without a backslash comes back unchanged.
    const s32 at = name.findLast('\\');
    return at < 0 ? name : name.subString(static_cast<u32>(at) + 1, static_cast<s32>(name.size()) - at - 1);
}

// An object is water when its name starts with "water", alone or followed by an underscore, and
// its third field is the text "0". The field is compared as text, so "00" does not count.
bool dmfIsWaterObject(const StringList& headerFields)
{
    return dmfNamePrefix(headerFields[0]) == "water" && headerFields[2] == "0";
}

// Needs a 1 in the first field and a name beginning with "dynamic" in the nineteenth. A shorter
// line reads as having no name there and is passed over.
bool dmfIsDynamicLight(const StringList& fields)
{
    return dmfInt(fields[0]) == 1 && dmfNamePrefix(fields[18]) == "dynamic";
}

// Checks the first field of the first line, then takes the version from the second word of the
// second line, up to a semicolon: "0.91;" is read as 0.91. The version is handed out even when it
// is too low, but not when the kind is wrong.
bool dmfKindAndVersion(const StringList& lines, f32* versionOut)
{
    if (SubdivideString(lines[0], ";")[0] != "DeleD Map File")
        return false;
    const StringList words = SubdivideString(lines[1], " ");
    const f32 version = dmfFloat(SubdivideString(words[1], ";")[0]);
    if (versionOut)
        *versionOut = version;
    return version >= 0.91f;
}

// Calls visit(headerLine, vertexCount, faceCount, isWater) for each object
// and answers the line after the last one. The walk stops at a negative
// count or an object that would run past the last line (the layout check
// refuses such maps before they are loaded).
template <class Visit>
u32 dmfWalkObjects(const StringList& lines, s32 materialCount, Visit visit)
{
    const s64 lineCount = lines.size();
    // Stopping early answers the line count. Indexing the list there gives the missing-line text,
    // so a caller that reads a light count from it gets 0.
    if (materialCount < 0 || 5 + static_cast<s64>(materialCount) > lineCount)
        return static_cast<u32>(lineCount);
    const s32 objects = dmfInt(lines[static_cast<u32>(4 + materialCount)]);
    s64 k = 5 + static_cast<s64>(materialCount);
    for (s32 o = 0; o < objects && k + 1 < lineCount; ++o)
    {
        const s64 v = dmfInt(lines[static_cast<u32>(k + 1)]);
        if (v < 0 || k + 2 + v >= lineCount)
            return static_cast<u32>(lineCount);
        const s64 f = dmfInt(lines[static_cast<u32>(k + 2 + v)]);
        if (f < 0 || k + 2 + v + f >= lineCount)
            return static_cast<u32>(lineCount);
        visit(static_cast<u32>(k), static_cast<s32>(v), static_cast<s32>(f),
              dmfIsWaterObject(SubdivideString(lines[static_cast<u32>(k)], ";")));
        k += v + f + 3;
    }
    return static_cast<u32>(k < lineCount ? k : lineCount);
}

// Why the map's lines cannot be what its counts say, or null: every line
// the counts point at exists, and every field, vertex and material number
// of a face line lies within what the map has. Checked before anything is
// allocated from the counts.
const c8* dmfLayoutFault(const StringList& lines, const dmfHeader& header)
{
    // Walks the same layout as dmfWalkObjects but also looks into each vertex and face line, water
    // objects included. The two must agree on where an object's lines are, or this check would
    // vouch for other lines than those read later.
    const s64 lineCount = lines.size();
    const s64 materials = header.numMaterials;
    if (materials < 0 || 5 + materials > lineCount)
        return "DMF map has fewer material lines than it counts, loading failed!";
    const s64 objects = dmfInt(lines[static_cast<u32>(4 + materials)]);
    if (objects < 0)
        return "DMF map has a negative object count, loading failed!";
    s64 k = 5 + materials;
    for (s64 o = 0; o < objects; ++o)
    {
        if (k + 1 >= lineCount)
            return "DMF map has fewer objects than it counts, loading failed!";
        const s64 v = dmfInt(lines[static_cast<u32>(k + 1)]);
        if (v < 0 || k + 2 + v >= lineCount)
            return "DMF object has fewer vertex lines than it counts, loading failed!";
        for (s64 i = 0; i < v; ++i)
            if (SubdivideString(lines[static_cast<u32>(k + 2 + i)], ";").size() < 3)
                return "DMF vertex line has fewer than three fields, loading failed!";
        const s64 f = dmfInt(lines[static_cast<u32>(k + 2 + v)]);
        if (f < 0 || k + 2 + v + f >= lineCount)
            return "DMF object has fewer face lines than it counts, loading failed!";
        for (s64 i = 0; i < f; ++i)
        {
            const StringList fields = SubdivideString(lines[static_cast<u32>(k + 3 + v + i)], ";");
            const s64 n = dmfInt(fields[0]);
            // A face line holds the corner count, the material, n vertex numbers and 2n texture
            // coordinates, so four corners need at least 3 * 4 + 2 = 14 fields.
            if (n < 0 || static_cast<s64>(fields.size()) < 3 * n + 2)
                return "DMF face line has fewer fields than its corners need, loading failed!";
            const s64 material = dmfInt(fields[1]);
            // createMesh uses the material number as an index into its buffers without testing it
            // again, so a bad one has to be refused here.
            if (material < 0 || material >= materials)
                return "DMF face names a material the map does not have, loading failed!";
            for (s64 c = 0; c < n; ++c)
            {
                const s64 vertex = dmfInt(fields[static_cast<u32>(2 + c)]);
                // Vertex numbers count from 0 within their own object, not across the map.
                // dmfReadFaces turns them straight into line numbers.
                if (vertex < 0 || vertex >= v)
                    return "DMF face names a vertex its object does not have, loading failed!";
            }
        }
        k += v + f + 3;
    }
    return nullptr;
}

// Reads the object's face lines into records, appending to both arrays.
void dmfReadFaces(const StringList& lines, u32 k, s32 v, s32 f, core::array<dmfVert>& vertices,
                  core::array<dmfFace>& faces)
{
    // Each corner becomes a vertex record of its own, even when faces share a vertex line, because
    // texture and light-map coordinates belong to the corner. Material and vertex numbers are
    // expected to have passed dmfLayoutFault.
    for (s32 i = 0; i < f; ++i)
    {
        const StringList fields = SubdivideString(lines[k + 3 + static_cast<u32>(v + i)], ";");
        const s32 n = dmfInt(fields[0]);
        const u32 c = fields.size();
        dmfFace face;
        // Taken before this face's corners are appended, so it is the index of the first of them
        // in the whole array, not within the object.
        face.firstVert = vertices.size();
        // A line without the fields its corners need has no corners.
        face.numVerts = n < 0 || static_cast<s64>(c) < 3 * static_cast<s64>(n) + 2 ? 0 : static_cast<u32>(n);
        face.materialID = static_cast<u32>(dmfInt(fields[1]));
        faces.push_back(face);
        for (u32 corner = 0; corner < face.numVerts; ++corner)
        {
            const s32 vertexLine = dmfInt(fields[2 + corner]);
            const StringList pos = SubdivideString(lines[k + 2 + static_cast<u32>(vertexLine)], ";");
            dmfVert vert;
            // Z is negated, which mirrors the map between the file's axes and the engine's.
            // GetDMFLights does the same to light positions, and the two must stay alike for
            // lights to sit where the geometry expects them.
            vert.pos.set(dmfFloat(pos[0]), dmfFloat(pos[1]), -dmfFloat(pos[2]));
            const u32 n2 = face.numVerts;
            // The coordinates follow the vertex numbers. For corner 1 of a four-cornered face they
            // are fields 8 and 9; with 22 fields on the line its light-map pair is fields 16 and
            // 17. On a line of just 14 fields the last 2n fields are the texture coordinates
            // themselves, so both sets come out equal.
            vert.tc.set(dmfFloat(fields[n2 + 2 + 2 * corner]), dmfFloat(fields[n2 + 3 + 2 * corner]));
            // The light-map coordinates are the line's last 2n fields; a
            // line too short for them reads none.
            if (c >= 2 * n2)
                vert.lc.set(dmfFloat(fields[c - 2 * n2 + 2 * corner]), dmfFloat(fields[c - 2 * n2 + 2 * corner + 1]));
            vertices.push_back(vert);
        }
    }
}

} // namespace

// Readers may ask for fields and lines that are not there: a missing one reads as text without a
// number, hence 0 in dmfInt and dmfFloat. This is why most of them index without checking the size
// first.
const core::stringc& StringList::operator[](u32 index) const
{
    return index < Items.size() ? Items[index] : kDmfNoText;
}

// Splits at the first character of sep; further characters are ignored. Fields are trimmed and
// empty ones between separators are kept, so positions stay meaningful: "a;;b;" gives "a", an
// empty field and "b". Empty text gives an empty list.
StringList SubdivideString(const core::stringc& s, const core::stringc& sep)
{
    StringList list;
    if (s.size() == 0)
        return list;
    const c8 separator = sep.size() ? sep.c_str()[0] : '\0';
    const c8* text = s.c_str();
    const u32 length = s.size();
    u32 start = 0;
    // Runs one step past the last character so that the end of the text closes the last field as a
    // separator would.
    for (u32 i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i == length && start == length && length > 0 && text[length - 1] == separator)
                break; // a separator ending the text adds no empty field
            core::stringc field(text + start, i - start);
            field.trim();
            list.Add(field);
            start = i + 1;
        }
    }
    return list;
}

// Reads hexadecimal text, with 0 for null or for text that does not start with a hex number.
// Eight-digit colours can set the top bit and come back negative, so callers cast the result to
// u32 before taking bytes from it.
int axtoi(const char* text)
{
    unsigned int value = 0;
    if (!text || std::sscanf(text, "%x", &value) != 1)
        return 0;
    return static_cast<int>(value);
}

// Reads the map's information line and counts what the later readers will deliver. False means a
// wrong kind or too old a version and nothing else; broken counts are still passed on, for
// dmfLayoutFault to refuse.
bool GetDMFHeader(const StringList& lines, dmfHeader& header)
{
    if (!dmfKindAndVersion(lines, &header.version))
        return false;

    const StringList info = SubdivideString(lines[2], ";");
    header.name = info[0];
    // The colour is written as alpha, red, green, blue but stored as red, green, blue, alpha:
    // "80FF4020" gives 255, 64, 32 in the first three places and 128 in the last.
    const u32 colour = static_cast<u32>(axtoi(info[1].c_str()));
    header.ambient[0] = static_cast<u8>((colour >> 16) & 0xFF);
    header.ambient[1] = static_cast<u8>((colour >> 8) & 0xFF);
    header.ambient[2] = static_cast<u8>(colour & 0xFF);
    header.ambient[3] = static_cast<u8>((colour >> 24) & 0xFF);
    header.ambientStrength = dmfFloat(info[2]);

    header.numMaterials = dmfInt(lines[3]);
    // A negative material count is treated as zero here, so the line index cannot fall below 4.
    const s64 objectLine = 4 + static_cast<s64>(header.numMaterials > 0 ? header.numMaterials : 0);
    header.numObjects = objectLine < lines.size() ? dmfInt(lines[static_cast<u32>(objectLine)]) : 0;
    header.numVertices = header.numFaces = header.numWaterVertices = header.numWaterFaces = header.numLights = 0;
    if (header.numMaterials < 0)
        return true; // the layout check refuses such a map

    // Vertices are counted as face corners, since dmfReadFaces makes one record per corner: a box
    // with 8 vertex lines and 6 four-cornered faces adds 24. Water objects go to their own pair of
    // counters.
    const u32 afterObjects =
        dmfWalkObjects(lines, header.numMaterials, [&](u32 k, s32 v, s32 f, bool water) {
            s32& faceCount = water ? header.numWaterFaces : header.numFaces;
            s32& vertexCount = water ? header.numWaterVertices : header.numVertices;
            faceCount = dmfClampedSum(faceCount, f);
            for (s32 i = 0; i < f; ++i)
            {
                const s32 n = dmfInt(SubdivideString(lines[k + 3 + static_cast<u32>(v + i)], ";")[0]);
                vertexCount = dmfClampedSum(vertexCount, n > 0 ? n : 0);
            }
        });

    // The light count is on the line after the last object. The loop is also bounded by the lines
    // that exist, so a count that is too large does no more than run to the end.
    const s32 lightCount = dmfInt(lines[afterObjects]);
    for (s32 i = 0; i < lightCount && static_cast<s64>(afterObjects) + 1 + i < lines.size(); ++i)
        if (dmfIsDynamicLight(SubdivideString(lines[afterObjects + 1 + static_cast<u32>(i)], ";")))
            ++header.numLights;
    return true;
}

// Appends one record per material line, starting at the fifth line of the map, in file order.
// createMesh relies on that order, since a face's material number is used as an index into this
// array.
bool GetDMFMaterials(const StringList& lines, core::array<dmfMaterial>& materials, s32 count, bool useMaterialDirs)
{
    // Only lines that are there can be materials.
    const s64 available = static_cast<s64>(lines.size()) - 4;
    if (count > available)
        count = available > 0 ? static_cast<s32>(available) : 0;
    if (count > 0)
        materials.reallocate(materials.size() + static_cast<u32>(count));
    for (s32 i = 0; i < count; ++i)
    {
        const StringList fields = SubdivideString(lines[static_cast<u32>(4 + i)], ";");
        dmfMaterial m;
        m.materialID = static_cast<u32>(i);
        m.auxNumber = static_cast<u32>(dmfInt(fields[3]));
        // The sixth field packs three values: "0,textures\wall.tga,4" gives flag 0, name
        // "textures/wall.tga" and blend 4.
        const StringList texture = SubdivideString(fields[5], ",");
        m.textureFlag = static_cast<u32>(dmfInt(texture[0]));
        m.textureName = texture[1];
        m.textureName.replace('\\', '/');
        m.textureBlend = static_cast<u32>(dmfInt(texture[2]));
        if (fields.size() < 9)
        {
            // A nonzero flag means no light map, as createMesh reads it, so a line without a
            // light-map field is given 1.
            m.lightmapFlag = 1;
        }
        else
        {
            // The light map is taken from the line's last field, whatever the number of fields
            // before it. Unless material folders are in use, only the name after the last
            // backslash is kept.
            const StringList lightmap = SubdivideString(fields[fields.size() - 1], ",");
            m.lightmapFlag = static_cast<u32>(dmfInt(lightmap[0]));
            m.lightmapName = useMaterialDirs ? lightmap[1] : dmfAfterBackslash(lightmap[1]);
        }
        materials.push_back(m);
    }
    return true;
}

// Appends the corners and faces of the objects that are not water, using the same walk and water
// test as GetDMFHeader. The array sizes therefore match the header's numVertices and numFaces on a
// map that passed the layout check.
bool GetDMFVerticesFaces(const StringList& lines, core::array<dmfVert>& vertices, core::array<dmfFace>& faces)
{
    const s32 materials = dmfInt(lines[3]);
    if (materials < 0)
        return true;
    dmfWalkObjects(lines, materials, [&](u32 k, s32 v, s32 f, bool water) {
        if (!water)
            dmfReadFaces(lines, k, v, f, vertices, faces);
    });
    return true;
}

// Fills records that already exist instead of appending: the caller must size the array first, and
// a count beyond its size is cut off. The light map is read only from lines of exactly seven
// fields. The blend and auxiliary number are left as they were.
bool GetDMFWaterMaterials(const StringList& lines, core::array<dmfMaterial>& materials, s32 count)
{
    if (!dmfKindAndVersion(lines, nullptr))
        return false;
    for (s32 i = 0; i < count && static_cast<u32>(i) < materials.size(); ++i)
    {
        const StringList fields = SubdivideString(lines[static_cast<u32>(4 + i)], ";");
        dmfMaterial& m = materials[static_cast<u32>(i)];
        m.materialID = static_cast<u32>(i);
        const StringList texture = SubdivideString(fields[5], ",");
        m.textureFlag = static_cast<u32>(dmfInt(texture[0]));
        m.textureName = dmfAfterBackslash(texture[1]);
        if (fields.size() == 7)
        {
            const StringList lightmap = SubdivideString(fields[6], ",");
            m.lightmapFlag = static_cast<u32>(dmfInt(lightmap[0]));
            m.lightmapName = dmfAfterBackslash(lightmap[1]);
        }
        else
        {
            m.lightmapFlag = 1;
            m.lightmapName = "FFFFFFFF";
        }
    }
    return true;
}

// Appends the dynamic lights and passes over all other light lines. The result is false just for a
// wrong kind or version; a map without lights gives true and leaves the array as it was.
bool GetDMFLights(const StringList& lines, core::array<dmfLight>& lights)
{
    if (!dmfKindAndVersion(lines, nullptr))
        return false;
    const s32 materials = dmfInt(lines[3]);
    if (materials < 0)
        return true;
    // The visitor does nothing; the walk is made for its result, the line holding the light count.
    const u32 afterObjects = dmfWalkObjects(lines, materials, [](u32, s32, s32, bool) {});
    const s32 count = dmfInt(lines[afterObjects]);
    for (s32 i = 0; i < count && static_cast<s64>(afterObjects) + 1 + i < lines.size(); ++i)
    {
        const StringList fields = SubdivideString(lines[afterObjects + 1 + static_cast<u32>(i)], ";");
        if (!dmfIsDynamicLight(fields))
            continue;
        dmfLight light;
        light.pos.set(dmfFloat(fields[5]), dmfFloat(fields[6]), -dmfFloat(fields[7]));
        // Only the low byte of a colour value counts, so 300 is taken as 44 and gives about 0.17,
        // which keeps channels between 0 and 1.
        auto channel = [&](u32 at) { return static_cast<f32>(dmfInt(fields[at]) & 0xFF) / 255.0f; };
        light.diffuseColor = video::SColorf(channel(10), channel(11), channel(12), 1.0f);
        light.specularColor = video::SColorf(channel(13), channel(14), channel(15), 1.0f);
        light.radius = dmfFloat(fields[4]);
        lights.push_back(light);
    }
    return true;
}

// Appends one plane for each water object, along with its corners and faces. The arrays may
// already hold data, as the planes refer to faces by their place in the whole array.
bool GetDMFWaterPlanes(const StringList& lines, core::array<dmfWaterPlane>& planes, core::array<dmfVert>& vertices,
                       core::array<dmfFace>& faces)
{
    if (!dmfKindAndVersion(lines, nullptr))
        return false;
    const s32 materials = dmfInt(lines[3]);
    if (materials < 0)
        return true;
    // These start values live outside the walk, so a setting lasts from one water object to the
    // next. If the first gives 20 for tilesX and the second leaves it out or gives 0, the second
    // plane has 20 as well, not 40.
    s32 tilesX = 40, tilesY = 40;
    f32 height = 3.0f, speed = 300.0f, length = 80.0f;
    dmfWalkObjects(lines, materials, [&](u32 k, s32 v, s32 f, bool water) {
        if (!water)
            return;
        // The settings are a comma-separated list in the object's eighth field; each may be
        // missing.
        const StringList params = SubdivideString(SubdivideString(lines[k], ";")[7], ",");
        if (params.size() > 0 && dmfInt(params[0]) != 0)
            tilesX = dmfInt(params[0]);
        if (params.size() > 1 && dmfInt(params[1]) != 0)
            tilesY = dmfInt(params[1]);
        if (params.size() > 2 && dmfFloat(params[2]) != 0.0f)
            height = dmfFloat(params[2]);
        if (params.size() > 3 && dmfFloat(params[3]) != 0.0f)
            speed = dmfFloat(params[3]);
        if (params.size() > 4 && dmfFloat(params[4]) != 0.0f)
            length = dmfFloat(params[4]);
        // Each water object gets its own plane record.
        dmfWaterPlane plane;
        plane.waterID = planes.size();
        plane.numFaces = static_cast<u32>(f);
        // Has to be noted before dmfReadFaces appends this object's faces, so that firstFace and
        // numFaces enclose exactly them.
        plane.firstFace = faces.size();
        plane.tileCountX = tilesX;
        plane.tileCountY = tilesY;
        plane.waveHeight = height;
        plane.waveSpeed = speed;
        plane.waveLength = length;
        planes.push_back(plane);
        dmfReadFaces(lines, k, v, f, vertices, faces);
    });
    return true;
}

// Keeps both pointers without grabbing them, so they must stay valid while the loader is used.
// Either may be null, which createMesh tests for.
CDMFLoader::CDMFLoader(ISceneManager* smgr, io::IFileSystem* fs) : SceneManager(smgr), FileSystem(fs) {}

// The match may be anywhere in the name and depends on case: "a.dmf.bak" is accepted, "A.DMF" is
// not.
bool CDMFLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".dmf") != nullptr;
}

// Returns null on failure after logging the reason, except for a null file, which is refused
// silently. On success the caller holds the one reference to the mesh. Loading also sets the scene
// manager's ambient light, but not before all checks that can refuse the map have passed.
IAnimatedMesh* CDMFLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    const c8* fileName = file->getFileName();

    // The whole file, split at line feeds; a carriage return before a line
    // feed is no part of its line.
    StringList lines;
    {
        const s64 size = file->getSize();
        std::vector<c8> text(size > 0 ? static_cast<size_t>(size) : 0);
        if (size > 0 && file->read(text.data(), static_cast<u32>(size)) != static_cast<s32>(size))
        {
            os::Printer::log("Could not read DMF file", fileName, ELL_ERROR);
            return nullptr;
        }
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i)
        {
            if (i < text.size() && text[i] != '\n')
                continue;
            // A file that ends in a line feed gets no extra empty line after it.
            if (i == text.size() && start == i)
                break;
            core::stringc line(text.data() + start, static_cast<u32>(i - start));
            // Trimming also removes the carriage return. Blank lines inside the file are still
            // added, because everything after them is found by line number.
            line.trim();
            // A last line without a line feed counts only when it has text.
            if (i < text.size() || line.size())
                lines.Add(line);
            start = i + 1;
        }
    }
    if (lines.size() == 0)
    {
        os::Printer::log("DMF file holds no lines", fileName, ELL_ERROR);
        return nullptr;
    }

    dmfHeader header;
    if (!GetDMFHeader(lines, header))
    {
        os::Printer::log("Not a DMF map, or a version below 0.91, loading failed!", fileName, ELL_ERROR);
        return nullptr;
    }
    // From here on the counts and numbers in the map can be followed. Moving this below the
    // allocations or readers would let a damaged map ask for lines and buffers it does not have.
    if (const c8* fault = dmfLayoutFault(lines, header))
    {
        os::Printer::log(fault, fileName, ELL_ERROR);
        return nullptr;
    }

    core::array<dmfMaterial> materials;
    core::array<dmfVert> verts;
    core::array<dmfFace> faces;
    io::IAttributes* params = SceneManager ? SceneManager->getParameters() : nullptr;
    const bool materialDirs = params && params->getAttributeAsBool("DMF_MaterialsDir");
    const bool flipAlpha = params && params->getAttributeAsBool("DMF_FlipAlpha");
    const f32 alphaRef = params && params->existsAttribute("DMF_AlphaRef") ? params->getAttributeAsFloat("DMF_AlphaRef")
                                                                           : 0.0f;
    verts.reallocate(static_cast<u32>(header.numVertices));
    faces.reallocate(static_cast<u32>(header.numFaces));
    GetDMFMaterials(lines, materials, header.numMaterials, materialDirs);
    GetDMFVerticesFaces(lines, verts, faces);

    // Every buffer's vertices must be addressable with 16-bit indices.
    {
        // Summed in 64 bits per material, since the faces of one material end up in one buffer.
        // Faces with fewer than three corners are left out here as they are when the buffers are
        // filled.
        std::vector<u64> perMaterial(materials.size(), 0);
        for (u32 i = 0; i < faces.size(); ++i)
            if (faces[i].numVerts > 2)
                perMaterial[faces[i].materialID] += faces[i].numVerts;
        for (u64 count : perMaterial)
            if (count > MaxVerticesPerBuffer)
            {
                os::Printer::log("DMF material needs more than 65536 vertices in one buffer, loading failed!",
                                 fileName, ELL_ERROR);
                return nullptr;
            }
    }

    if (SceneManager)
        SceneManager->setAmbientLight(video::SColorf(header.ambient[0] / 255.0f, header.ambient[1] / 255.0f,
                                                     header.ambient[2] / 255.0f, header.ambient[3] / 255.0f));

    SMesh* mesh = DUZ_NEW SMesh();
    // Buffer i belongs to material i. Materials without faces get a buffer too, because faces and
    // textures look buffers up by material number; the empty ones are removed at the very end.
    for (u32 i = 0; i < materials.size(); ++i)
    {
        auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
        buffer->getMaterial().setMaterialType(video::EMT_LIGHTMAP_LIGHTING);
        buffer->getMaterial().setFlag(video::EMF_WIREFRAME, false);
        buffer->getMaterial().setFlag(video::EMF_LIGHTING, true);
        mesh->addMeshBuffer(buffer);
        buffer->drop();
    }

    // Maps older than 1.1 store their images upside down; their texture
    // coordinates are turned over instead of the images, which the driver
    // shares with every other user.
    const bool flipV = header.version < 1.1f;
    for (u32 i = 0; i < faces.size(); ++i)
    {
        const dmfFace& face = faces[i];
        if (face.numVerts <= 2)
            continue;
        const core::vector3df& p0 = verts[face.firstVert].pos;
        const core::vector3df& p1 = verts[face.firstVert + 1].pos;
        const core::vector3df& p2 = verts[face.firstVert + 2].pos;
        // Out of the face's front: the fan below keeps the corners' turn.
        core::vector3df normal = (p1 - p0).crossProduct(p2 - p0);
        if (normal.getLength() != 0.0f)
            normal /= normal.getLength();

        auto* buffer = static_cast<CMeshBuffer<video::S3DVertex2TCoords>*>(mesh->getMeshBuffer(face.materialID));
        // Taken before this face's vertices are added; the corner numbers below are relative to
        // it.
        const u32 base = buffer->Vertices.size();
        const bool alphaTested = materials[face.materialID].textureBlend == 4;
        for (u32 k = 0; k < face.numVerts; ++k)
        {
            const dmfVert& v = verts[face.firstVert + k];
            core::vector2df tc = v.tc;
            core::vector2df lc = v.lc;
            // Negating comes before the turn-over. With both in effect a coordinate of 0.25
            // becomes -0.25 and then 1.25; the other order would give -0.75.
            if (alphaTested && flipAlpha)
                tc.Y = -tc.Y;
            if (flipV)
            {
                tc.Y = 1.0f - tc.Y;
                lc.Y = 1.0f - lc.Y;
            }
            buffer->Vertices.push_back(video::S3DVertex2TCoords(v.pos, normal, video::SColor(255, 255, 255, 255), tc, lc));
        }
        // Cuts the face into triangles from both ends in turn, which gives n - 2 of them with the
        // same winding. Five corners give 4 0 1, then 4 1 3, then 3 1 2. This covers the face
        // properly when it is convex. The 16-bit casts hold because of the vertex limit checked
        // earlier.
        u32 lo = 0;
        u32 hi = face.numVerts - 1;
        for (u32 step = 0; step + 2 < face.numVerts; ++step)
        {
            if (step % 2 == 0)
            {
                buffer->Indices.push_back(static_cast<u16>(base + hi));
                buffer->Indices.push_back(static_cast<u16>(base + lo));
                buffer->Indices.push_back(static_cast<u16>(base + lo + 1));
                ++lo;
            }
            else
            {
                buffer->Indices.push_back(static_cast<u16>(base + hi));
                buffer->Indices.push_back(static_cast<u16>(base + lo));
                buffer->Indices.push_back(static_cast<u16>(base + hi - 1));
                --hi;
            }
        }
    }

    // Without a driver the mesh is still returned, with the material types set above and no
    // textures.
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (driver)
    {
        // Alpha-tested textures want 32 bits; the setting is the driver's
        // and goes back as it was once the map's textures are made.
        const bool keep32 = driver->getOption(video::EVDO_ALWAYS_32_BIT);
        const bool depthBits[4] = {driver->getOption(video::EVDO_ALWAYS_16_BIT), keep32,
                                   driver->getOption(video::EVDO_GROUP_4), driver->getOption(video::EVDO_PREFER_16_BIT)};
        // Textures are looked for under the DMF_TexturePath setting if present, else in the map's
        // own folder, or in the current one when there is no file system.
        const core::stringc path =
            (params && params->existsAttribute("DMF_TexturePath")
                 ? params->getAttributeAsString("DMF_TexturePath")
                 : (FileSystem ? FileSystem->getFileDir(file->getFileName()) : core::stringc("."))) +
            "/";
        for (u32 i = 0; i < materials.size(); ++i)
        {
            const dmfMaterial& m = materials[i];
            video::SMaterial& material = mesh->getMeshBuffer(i)->getMaterial();
            video::ITexture* texture = nullptr;
            // Flag 0 names an image file, and flag 1 gives a plain colour in place of a name. With
            // any other flag the first layer stays without a texture.
            if (m.textureFlag == 0)
            {
                // Blend 4 marks an alpha-tested material. Once set, the option stays on for the
                // materials that follow, until it is restored after the loop.
                if (m.textureBlend == 4)
                    driver->setOption(video::EVDO_ALWAYS_32_BIT, true);
                const core::stringc base = FileSystem ? FileSystem->getFileBasename(m.textureName) : m.textureName;
                // A name leaving its folder is tried by its base name alone.
                const bool whole = dataNameStaysInFolder(m.textureName);
                const bool byBase = dataNameStaysInFolder(base);
                // Tried in this order until one yields a texture: full name and then base name
                // under the texture folder, followed by both as they stand. Files that do not
                // exist are never asked of the driver.
                const core::stringc names[4] = {path + m.textureName, path + base, m.textureName, base};
                const bool allowed[4] = {whole, byBase, whole, byBase};
                for (u32 n = 0; n < 4 && !texture; ++n)
                    if (allowed[n] && FileSystem && FileSystem->existFile(names[n]))
                        texture = driver->getTexture(names[n]);
            }
            else if (m.textureFlag == 1)
            {
                // The name is a hexadecimal colour with alpha in the top byte. An alpha below 255
                // matters only for an alpha-tested material, so only then is 32-bit depth asked
                // for.
                const u32 colour = static_cast<u32>(axtoi(m.textureName.c_str()));
                if ((colour >> 24) < 255 && m.textureBlend == 4)
                    driver->setOption(video::EVDO_ALWAYS_32_BIT, true);
                video::IImage* image =
                    driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(8, 8));
                if (image)
                {
                    image->fill(video::SColor::fromA8R8G8B8(colour));
                    texture = driver->addTexture("", image);
                    image->drop();
                }
            }

            video::ITexture* lightmap = nullptr;
            // Nonzero means no light map: the material becomes solid and gets the map's ambient
            // colour mixed with opaque black. For a strength of 75 the mixing factor is (100 - 75)
            // / 100 = 0.25.
            if (m.lightmapFlag != 0)
            {
                material.setMaterialType(video::EMT_SOLID);
                const video::SColor ambient(header.ambient[3], header.ambient[0], header.ambient[1],
                                            header.ambient[2]);
                material.setAmbientColor(ambient.getInterpolated(video::SColor(255, 0, 0, 0),
                                                                 (100.0f - header.ambientStrength) / 100.0f));
            }
            else
            {
                // The light-map material type set when the buffer was made stays in force here. A
                // refused name leaves the second layer empty.
                if (acceptDataName(m.lightmapName, "DMF light map name"))
                    lightmap = driver->getTexture(path + m.lightmapName);
            }
            // Comes after the light-map branch because it replaces whichever material type that
            // branch left.
            if (m.textureBlend == 4)
            {
                material.setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
                material.setParam(0, alphaRef);
            }
            // Layer 0 goes with the vertices' first coordinates and layer 1 with the second, which
            // hold the light-map coordinates.
            material.setTexture(0, texture);
            material.setTexture(1, lightmap);
        }
        driver->setOption(video::EVDO_ALWAYS_16_BIT, depthBits[0]);
        driver->setOption(video::EVDO_ALWAYS_32_BIT, depthBits[1]);
        driver->setOption(video::EVDO_GROUP_4, depthBits[2]);
        driver->setOption(video::EVDO_PREFER_16_BIT, depthBits[3]);
    }

    // Buffers no face filled go, in one sweep that keeps the others' order
    // (erasing one at a time would shift the rest for each).
    u32 kept = 0;
    for (u32 i = 0; i < mesh->MeshBuffers.size(); ++i)
    {
        // kept never passes i, so no buffer is overwritten before it has been looked at: if the
        // middle one of three is empty, the third moves to place 1. After this, buffer numbers no
        // longer equal material numbers, so nothing that looks buffers up by material may follow.
        IMeshBuffer* buffer = mesh->MeshBuffers[i];
        if (buffer->getVertexCount() == 0 || buffer->getIndexCount() == 0)
            buffer->drop();
        else
            mesh->MeshBuffers[kept++] = buffer;
    }
    mesh->MeshBuffers.set_used(kept);
    // The buffers' boxes come first, since the mesh's box is made from them.
    for (u32 i = 0; i < mesh->MeshBuffers.size(); ++i)
        mesh->MeshBuffers[i]->recalculateBoundingBox();
    mesh->recalculateBoundingBox();

    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_UNKNOWN;
    animated->addMesh(mesh);
    animated->recalculateBoundingBox();
    // The animated mesh holds the single frame from here on, so this method's own reference is
    // given up.
    mesh->drop();
    return animated;
}

} // namespace scene
} // namespace duz
