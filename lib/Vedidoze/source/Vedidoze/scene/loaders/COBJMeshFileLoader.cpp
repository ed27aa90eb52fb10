/*
 * Parses the text of an OBJ model and its material libraries into one static mesh with a buffer
 * per material record in use. createMesh reads the file line by line, gathering file-wide lists of
 * positions, normals and texture coordinates which later face lines address by number. Library and
 * material lines go through readMTL and findMtl, which fill and search the Materials list; the
 * record chosen last receives the faces that follow. Once the text is used up, records with
 * triangles are finished and moved into the mesh. That list and its lookup index are members that
 * live for a single load, so cleanUp has to run before the next one.
 */
#include "scene/loaders/COBJMeshFileLoader.h"

#include "core/fast_atof.h"
#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/IMeshManipulator.h"
#include "scene/ISceneManager.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace duz
{
namespace scene
{

namespace
{

// ---- the tokenizer: every step stops at the end of the buffer ----

bool objIsSpace(c8 c) { return c == ' ' || c == '\f' || c == '\r' || c == '\n' || c == '\v' || c == '\t'; }

// With acrossNewlines false the skip halts on '\n', so a caller reading the values of one line
// cannot pick up a word from the next.
const c8* objGoFirstWord(const c8* p, const c8* end, bool acrossNewlines = true)
{
    if (acrossNewlines)
        while (p != end && objIsSpace(*p))
            ++p;
    else
        while (p != end && objIsSpace(*p) && *p != '\n')
            ++p;
    return p;
}

// Leaves the word under p, then skips the space behind it. When p already rests on a '\n' and
// newlines are not crossed, neither loop moves, so repeated calls stay at the end of the line.
const c8* objGoNextWord(const c8* p, const c8* end, bool acrossNewlines = true)
{
    while (p != end && !objIsSpace(*p))
        ++p;
    return objGoFirstWord(p, end, acrossNewlines);
}

// Stops at either line-end character and then skips all white space, so "\r\n", blank lines and
// the indentation of the next line are passed in one call. The result is the first character of a
// keyword or the end.
const c8* objGoNextLine(const c8* p, const c8* end)
{
    while (p != end && *p != '\n' && *p != '\r')
        ++p;
    return objGoFirstWord(p, end);
}

// Also ends at a zero byte, so a copied word never contains one; objMtlKey depends on this.
core::stringc objCopyWord(const c8* p, const c8* end)
{
    core::stringc word;
    while (p != end && *p && !objIsSpace(*p))
        word.append(*p++);
    return word;
}

// Moves to the next word on the same line and copies it; `p` is left on it.
core::stringc objNextWord(const c8*& p, const c8* end)
{
    // If the line has no further word, p stays on its '\n' and the result is empty, so a record
    // with too few values does not eat into the following line.
    p = objGoNextWord(p, end, false);
    return objCopyWord(p, end);
}

// X is negated to turn OBJ's right-handed coordinates into the engine's left-handed ones. The
// mirroring also flips the winding of the faces, which createMesh makes up for when it writes the
// indices. Positions and normals both pass through here, so they stay consistent.
core::vector3df objReadVec3(const c8*& p, const c8* end)
{
    core::vector3df v;
    v.X = -core::fast_atof(objNextWord(p, end).c_str());
    v.Y = core::fast_atof(objNextWord(p, end).c_str());
    v.Z = core::fast_atof(objNextWord(p, end).c_str());
    return v;
}

// V is negated because OBJ measures it from the bottom of the image. Where the texture repeats,
// -0.25 lands on the same row as 0.75.
core::vector2df objReadVec2(const c8*& p, const c8* end)
{
    core::vector2df v;
    v.X = core::fast_atof(objNextWord(p, end).c_str());
    v.Y = -core::fast_atof(objNextWord(p, end).c_str());
    return v;
}

// A fraction of 255 for values in 0..1; values outside are held at the
// nearest end instead of wrapping round.
u32 objChannel(f32 value)
{
    // Written as a negated test so that a NaN, which fails every comparison, also gives 0 and
    // never reaches the cast. Inside the range the fraction is cut off: 0.5 gives 127.5 and so
    // 127.
    if (!(value > 0.f))
        return 0;
    if (value >= 1.f)
        return 255;
    return static_cast<u32>(value * 255.f);
}

video::SColor objReadColor(const c8*& p, const c8* end)
{
    // Each channel is read in a statement of its own because every call moves p. As arguments of
    // one call they could be evaluated in any order and the channels would be swapped.
    const u32 r = objChannel(core::fast_atof(objNextWord(p, end).c_str()));
    const u32 g = objChannel(core::fast_atof(objNextWord(p, end).c_str()));
    const u32 b = objChannel(core::fast_atof(objNextWord(p, end).c_str()));
    return video::SColor(255, r, g, b);
}

// The remaining length is tested first: the buffer has no terminating zero, so the comparison must
// not begin with fewer bytes left than the keyword has.
bool objStartsWith(const c8* p, const c8* end, const c8* text)
{
    const size_t n = std::strlen(text);
    return static_cast<size_t>(end - p) >= n && std::strncmp(p, text, n) == 0;
}

bool objBeginsWithDigit(const core::stringc& word) { return word.size() && word[0] >= '0' && word[0] <= '9'; }

// The result is cut to the number of bytes really read, so a short read leaves no zero padding to
// parse. An empty file or a failed read gives an empty vector, for which the parsing loops do not
// run at all.
std::vector<c8> objReadWhole(io::IReadFile* file)
{
    const s32 size = file->getSize();
    std::vector<c8> bytes(size > 0 ? static_cast<size_t>(size) : 0, 0);
    if (size > 0)
    {
        const s32 got = file->read(bytes.data(), static_cast<u32>(size));
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    return bytes;
}

} // namespace

// ---- material records ----

COBJMeshFileLoader::SObjMtl::SObjMtl()
    : Meshbuffer(DUZ_NEW CMeshBuffer<video::S3DVertex>()), Bumpiness(1.0f), Illumination(0),
      RecalculateNormals(false), Full(false)
{
    // The colours a material has until its library says otherwise: 0.2, 0.8 and 1.0 of 255.
    Meshbuffer->Material.setAmbientColor(video::SColor(255, 51, 51, 51));
    Meshbuffer->Material.setDiffuseColor(video::SColor(255, 204, 204, 204));
    Meshbuffer->Material.setSpecularColor(video::SColor(255, 255, 255, 255));
}

// Takes over the material, name and group but starts with an empty buffer and vertex map. The map
// holds indices into its own record's buffer, so copying it would point faces at vertices the new
// buffer does not have.
COBJMeshFileLoader::SObjMtl::SObjMtl(const SObjMtl& o)
    : Meshbuffer(DUZ_NEW CMeshBuffer<video::S3DVertex>()), Name(o.Name), Group(o.Group), Bumpiness(o.Bumpiness),
      Illumination(o.Illumination), RecalculateNormals(false), Full(false)
{
    Meshbuffer->Material = o.Meshbuffer->Material;
}

// Gives up the record's own reference only. A buffer that went into a mesh lives on through the
// reference held there.
COBJMeshFileLoader::SObjMtl::~SObjMtl()
{
    Meshbuffer->drop();
}

// ---- the loader ----

COBJMeshFileLoader::COBJMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs) : SceneManager(smgr), FileSystem(fs)
{
    if (FileSystem)
        FileSystem->grab();
}

COBJMeshFileLoader::~COBJMeshFileLoader()
{
    cleanUp();
    if (FileSystem)
        FileSystem->drop();
}

bool COBJMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".obj") != nullptr;
}

// The caller owns the returned mesh and must drop it. Null comes back for a missing or empty file
// and for one that yields no triangles.
IAnimatedMesh* COBJMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    if (file->getSize() <= 0)
    {
        os::Printer::log("Could not load OBJ file, it is empty", file->getFileName(), ELL_ERROR);
        return nullptr;
    }

    core::array<core::vector3df> positions;
    core::array<core::vector3df> normals;
    core::array<core::vector2df> texCoords;

    // This unnamed record takes the faces that come before the first material is chosen. It is
    // made after the early returns, which therefore leave nothing to clean up.
    SObjMtl* current = DUZ_NEW SObjMtl();
    Materials.push_back(current);

    core::stringc groupName;
    core::stringc relativePath;
    if (FileSystem)
    {
        relativePath = FileSystem->getFileDir(file->getFileName());
        relativePath += "/";
    }

    const std::vector<c8> bytes = objReadWhole(file);
    const c8* p = bytes.data();
    const c8* const end = bytes.data() + bytes.size();

    io::IAttributes* parameters = SceneManager ? SceneManager->getParameters() : nullptr;
    const bool ignoreGroups = parameters && parameters->getAttributeAsBool("OBJ_IgnoreGroups");
    u32 skippedFaces = 0;

    while (p != end)
    {
        switch (*p)
        {
        case 'v':
            if (p + 1 != end && p[1] == 'n')
                normals.push_back(objReadVec3(p, end));
            else if (p + 1 != end && p[1] == 't')
                texCoords.push_back(objReadVec2(p, end));
            else if (p + 1 != end && p[1] == ' ')
                positions.push_back(objReadVec3(p, end));
            break;

        case 'g':
        {
            // The new name does not change the current record; it counts from the next material
            // line on, when findMtl searches with it. While groups are ignored the name stays
            // empty, so each lookup goes straight to the ungrouped records and no copies per group
            // are made.
            const core::stringc name = objNextWord(p, end);
            if (!ignoreGroups)
                groupName = name.size() ? name : core::stringc("default");
            break;
        }

        case 's':
            objNextWord(p, end);
            break;

        case 'm':
        {
            const core::stringc library = objNextWord(p, end);
            readMTL(library.c_str(), relativePath);
            break;
        }

        case 'u':
        {
            // An unknown material leaves the current record in place, so the faces that follow are
            // still kept.
            const core::stringc material = objNextWord(p, end);
            if (SObjMtl* found = findMtl(material, groupName))
                current = found;
            break;
        }

        case 'f':
        {
            // The line alone, so that corners never run into the next one.
            const c8* lineEnd = p;
            while (lineEnd != end && *lineEnd != '\n' && *lineEnd != '\r')
                ++lineEnd;

            // Every corner is checked before any vertex is made: a face with
            // one bad corner is left out whole.
            struct Corner
            {
                s32 idx[3];
            };
            std::vector<Corner> corners;
            bool valid = true;
            for (const c8* c = objGoNextWord(p, lineEnd); c != lineEnd; c = objGoNextWord(c, lineEnd))
            {
                Corner corner = {{-1, -1, -1}};
                if (!retrieveVertexIndices(objCopyWord(c, lineEnd), corner.idx, positions.size(), texCoords.size(),
                                           normals.size()))
                    valid = false;
                corners.push_back(corner);
            }
            if (!valid)
            {
                ++skippedFaces;
                break;
            }

            // A record whose buffer cannot take this face's corners goes on
            // in a new buffer of the same material.
            if (current->Meshbuffer->Vertices.size() + corners.size() > MaxVerticesPerBuffer)
            {
                // The check before this counts every corner as a new vertex, although some may be
                // shared, so a buffer can be closed slightly early but cannot overflow. The
                // narrowing of the indices to 16 bits further down relies on it. Full is set after
                // copying and makes mtlSlot pass over the old record, so choosing the material
                // again leads to the new one.
                SObjMtl* next = DUZ_NEW SObjMtl(*current);
                current->Full = true;
                Materials.push_back(next);
                current = next;
            }

            std::vector<u32> faceIndices;
            faceIndices.reserve(corners.size());
            for (const Corner& corner : corners)
            {
                video::S3DVertex v;
                v.Pos = positions[static_cast<u32>(corner.idx[0])];
                // A missing texture coordinate becomes the origin. The position needs no such
                // test, since retrieveVertexIndices has already refused corners without one.
                v.TCoords = corner.idx[1] >= 0 ? texCoords[static_cast<u32>(corner.idx[1])] : core::vector2df(0, 0);
                if (corner.idx[2] >= 0)
                    v.Normal = normals[static_cast<u32>(corner.idx[2])];
                else
                {
                    // The zero normal is a placeholder. A single corner without a normal marks the
                    // whole record, and the normals of its complete buffer are then recalculated
                    // after parsing.
                    v.Normal.set(0, 0, 0);
                    current->RecalculateNormals = true;
                }
                v.Color = current->Meshbuffer->Material.getDiffuseColor();

                // Corners that the map finds equal share one vertex. The search covers the current
                // record only, so a vertex used by two materials is stored once in each.
                auto* node = current->VertMap.find(v);
                if (node)
                    faceIndices.push_back(static_cast<u32>(node->getValue()));
                else
                {
                    current->Meshbuffer->Vertices.push_back(v);
                    const s32 index = static_cast<s32>(current->Meshbuffer->Vertices.size()) - 1;
                    current->VertMap.insert(v, index);
                    faceIndices.push_back(static_cast<u32>(index));
                }
            }

            // A fan, wound the engine's way round.
            for (size_t i = 1; i + 1 < faceIndices.size(); ++i)
            {
                // Four corners 0, 1, 2, 3 give the triangles (2, 1, 0) and (3, 2, 0). The reversed
                // order undoes the flip caused by negating X. A face of fewer than three corners
                // adds no indices.
                current->Meshbuffer->Indices.push_back(static_cast<u16>(faceIndices[i + 1]));
                current->Meshbuffer->Indices.push_back(static_cast<u16>(faceIndices[i]));
                current->Meshbuffer->Indices.push_back(static_cast<u16>(faceIndices[0]));
            }
            break;
        }

        default:
            break;
        }
        // Works from wherever the cases left p, be it the keyword, a value or the line end,
        // because none of them moves it past the current line's '\n'.
        p = objGoNextLine(p, end);
    }

    if (skippedFaces)
    {
        core::stringc message = "OBJ faces left out, a corner addresses nothing read before it: ";
        message += core::stringc(static_cast<unsigned int>(skippedFaces));
        os::Printer::log(message.c_str(), file->getFileName(), ELL_WARNING);
    }

    SMesh* mesh = DUZ_NEW SMesh();
    IMeshManipulator* manipulator = SceneManager ? SceneManager->getMeshManipulator() : nullptr;
    for (u32 m = 0; m < Materials.size(); ++m)
    {
        SObjMtl* record = Materials[m];
        // Skips the starting record if it was never used, and library materials no face refers to.
        if (record->Meshbuffer->getIndexCount() == 0)
            continue;
        record->Meshbuffer->recalculateBoundingBox();
        if (record->RecalculateNormals && manipulator)
            manipulator->recalculateNormals(record->Meshbuffer, false, false);
        if (record->Meshbuffer->Material.getMaterialType() == video::EMT_PARALLAX_MAP_SOLID && manipulator)
        {
            // The manipulator works on whole meshes, so the buffer is wrapped in a temporary one
            // and the converted buffer is taken back as number 0. Parallax mapping needs tangents,
            // which the plain vertices lack. If the conversion yields nothing, this record adds no
            // buffer.
            SMesh* single = DUZ_NEW SMesh();
            single->addMeshBuffer(record->Meshbuffer);
            IMesh* tangents = manipulator->createMeshWithTangents(single, false, false, false);
            if (tangents)
            {
                if (tangents->getMeshBufferCount())
                    mesh->addMeshBuffer(tangents->getMeshBuffer(0));
                tangents->drop();
            }
            single->drop();
        }
        else
        {
            mesh->addMeshBuffer(record->Meshbuffer);
        }
    }

    IAnimatedMesh* result = nullptr;
    if (mesh->getMeshBufferCount())
    {
        mesh->recalculateBoundingBox();
        SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
        animated->Type = EAMT_OBJ;
        animated->addMesh(mesh);
        animated->recalculateBoundingBox();
        result = animated;
    }
    else
    {
        os::Printer::log("Could not load OBJ file, it holds no faces", file->getFileName(), ELL_ERROR);
    }

    // Runs on success and failure alike, and only after the mesh has taken its buffers, since
    // deleting the records drops their references.
    cleanUp();
    mesh->drop();
    return result;
}

// Parses one corner such as "7/2/3" into zero-based indices 6, 1 and 2. Each separator closes a
// field and checks it against the number of elements read so far, so a corner cannot address
// something defined later in the file. In "7//3" the empty middle field gives -1 and the corner is
// still valid.
bool COBJMeshFileLoader::retrieveVertexIndices(const core::stringc& word, s32 idx[3], u32 positionCount,
                                               u32 texCoordCount, u32 normalCount) const
{
    const u32 counts[3] = {positionCount, texCoordCount, normalCount};
    c8 number[16];
    u32 length = 0;
    u32 kind = 0;
    const c8* p = word.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return false;

    for (;; ++p)
    {
        const c8 c = *p;
        if ((c >= '0' && c <= '9') || c == '-')
        {
            // Only the first 15 characters of a number are kept. A longer one still comes out far
            // above any possible count and fails the range check, and the 64-bit value cannot
            // overflow.
            if (length < sizeof(number) - 1)
                number[length++] = c;
            continue;
        }
        // The terminating zero counts as a separator too, so the last field is handled like the
        // others before the loop returns.
        if (c != '/' && c != ' ' && c != 0)
            continue;

        number[length] = 0;
        s64 value = -1;
        // Negative numbers count back from the newest element: with 10 positions read, -1 gives 10
        // - 1 = 9, the last of them. Positive ones start at 1, so 1 gives 0.
        if (length && number[0] == '-')
            value = static_cast<s64>(counts[kind]) - std::strtoll(number + 1, nullptr, 10);
        else if (length && number[0] >= '0' && number[0] <= '9')
            value = std::strtoll(number, nullptr, 10) - 1;
        length = 0;

        // Positions are required; a missing coordinate or normal is -1.
        const bool inRange = value >= 0 && value < static_cast<s64>(counts[kind]);
        if (kind == 0 ? !inRange : (value != -1 && !inRange))
            return false;
        idx[kind] = static_cast<s32>(value);

        if (c == '/')
        {
            kind = (kind + 1) % 3;
            continue;
        }
        // Fields the word does not have are marked as missing: "7" alone leaves both texture
        // coordinate and normal at -1.
        for (u32 k = kind + 1; k < 3; ++k)
            idx[k] = -1;
        return true;
    }
}

namespace
{

// Names and groups are words (no zero byte in either), so a zero joins them.
std::string objMtlKey(const core::stringc& materialName, const core::stringc& groupName)
{
    std::string key(materialName.c_str(), materialName.size());
    key += '\0';
    key.append(groupName.c_str(), groupName.size());
    return key;
}

} // namespace

// Finds the records of a name and group that still take faces, or null if there are none. The slot
// lists places in Materials in the order of creation; after a successful call both Places[First]
// and Places.back() are records that are not full.
COBJMeshFileLoader::MtlSlot* COBJMeshFileLoader::mtlSlot(const core::stringc& materialName,
                                                         const core::stringc& groupName)
{
    // Records are indexed only when a lookup needs them, each one once. Name and Group must
    // therefore be final before a record enters Materials, or it would stay filed under the wrong
    // key.
    for (; MtlIndexed < Materials.size(); ++MtlIndexed)
    {
        const SObjMtl* record = Materials[MtlIndexed];
        MtlIndex[objMtlKey(record->Name, record->Group)].Places.push_back(MtlIndexed);
    }
    const auto found = MtlIndex.find(objMtlKey(materialName, groupName));
    if (found == MtlIndex.end())
        return nullptr;
    MtlSlot& slot = found->second;
    // Full is never taken back, so passed records need not be looked at again and repeated lookups
    // stay cheap. With places 0, 3, 5 and records 0 and 5 full, First moves to 1 and 5 is removed,
    // leaving 3 at both ends.
    while (slot.First < slot.Places.size() && Materials[slot.Places[slot.First]]->Full)
        ++slot.First;
    while (slot.First < slot.Places.size() && Materials[slot.Places.back()]->Full)
        slot.Places.pop_back();
    return slot.First < slot.Places.size() ? &slot : nullptr;
}

COBJMeshFileLoader::SObjMtl* COBJMeshFileLoader::findMtl(const core::stringc& materialName,
                                                         const core::stringc& groupName)
{
    // The first record of the name in this group; else a copy, for this
    // group, of the last record of the name that belongs to no group.
    if (const MtlSlot* exact = mtlSlot(materialName, groupName))
        return Materials[exact->Places[exact->First]];
    // With an empty group the search above already covered the ungrouped records.
    if (!groupName.size())
        return nullptr;
    const MtlSlot* ungrouped = mtlSlot(materialName, core::stringc());
    if (!ungrouped)
        return nullptr;
    SObjMtl* copy = DUZ_NEW SObjMtl(*Materials[ungrouped->Places.back()]);
    // The group is set before the record enters the list, so the next lookup files it there and
    // finds it directly instead of making another copy.
    copy->Group = groupName;
    Materials.push_back(copy);
    return copy;
}

void COBJMeshFileLoader::readMTL(const c8* fileName, const core::stringc& relativePath)
{
    if (!FileSystem || !acceptDataName(fileName, "OBJ material library name"))
        return;
    io::IReadFile* file = nullptr;
    // The name is tried as written first, then relative to the folder of the OBJ file. A library
    // that cannot be opened is passed over and the model loads without it.
    if (FileSystem->existFile(fileName))
        file = FileSystem->createAndOpenFile(fileName);
    else
        file = FileSystem->createAndOpenFile((relativePath + fileName).c_str());
    if (!file)
        return;

    const std::vector<c8> bytes = objReadWhole(file);
    file->drop();
    if (bytes.empty())
        return;

    const c8* p = bytes.data();
    const c8* const end = bytes.data() + bytes.size();
    SObjMtl* current = nullptr;

    while (p != end)
    {
        // Reads as zero at the very end of the buffer, so the two-letter keywords can be tested
        // without looking beyond it.
        const c8 second = p + 1 != end ? p[1] : 0;
        if (*p == 'n')
        {
            // A record joins Materials only when the next one begins or, for the last, after the
            // loop. Lines before the first material have no record to change and are ignored.
            if (current)
                Materials.push_back(current);
            current = DUZ_NEW SObjMtl();
            current->Name = objNextWord(p, end);
        }
        else if (current)
        {
            video::SMaterial& material = current->Meshbuffer->Material;
            switch (*p)
            {
            case 'K':
                if (second == 'a')
                    material.setAmbientColor(objReadColor(p, end));
                else if (second == 'd')
                    material.setDiffuseColor(objReadColor(p, end));
                else if (second == 'e')
                    material.setEmissiveColor(objReadColor(p, end));
                else if (second == 's')
                    material.setSpecularColor(objReadColor(p, end));
                break;
            case 'N':
                // Scales the exponent from OBJ's usual 0 to 1000 down to 0 to 128, so 500 becomes
                // 64.
                if (second == 's')
                    material.setShininess(core::fast_atof(objNextWord(p, end).c_str()) * 0.128f);
                else if (second == 'i')
                    objNextWord(p, end);
                break;
            case 'T':
                if (second == 'f')
                {
                    const f32 r = core::fast_atof(objNextWord(p, end).c_str());
                    const f32 g = core::fast_atof(objNextWord(p, end).c_str());
                    const f32 b = core::fast_atof(objNextWord(p, end).c_str());
                    // The three filter values are averaged into one opacity: 0.5 0.5 0.5 gives
                    // alpha 127 and switches to vertex alpha blending, while 1 1 1 stays opaque.
                    const f32 t = (r + g + b) / 3.0f;
                    video::SColor diffuse = material.getDiffuseColor();
                    diffuse.setAlpha(objChannel(t));
                    material.setDiffuseColor(diffuse);
                    if (t < 1.0f)
                        material.setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
                }
                break;
            case 'd':
            {
                const f32 v = core::fast_atof(objNextWord(p, end).c_str());
                video::SColor diffuse = material.getDiffuseColor();
                diffuse.setAlpha(objChannel(v));
                material.setDiffuseColor(diffuse);
                if (v < 1.0f)
                    material.setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
                break;
            }
            case 'i':
                current->Illumination = static_cast<u8>(std::strtol(objNextWord(p, end).c_str(), nullptr, 10));
                break;
            case 'b':
            case 'm':
                // readTextures works on its own copy of p and returns how far it got, so that the
                // step to the next line starts from there.
                p = readTextures(p, end, current, relativePath);
                break;
            default:
                break;
            }
        }
        p = objGoNextLine(p, end);
    }
    if (current)
        Materials.push_back(current);
}

// Reads one texture line: keyword, options, then the file name. Without a usable name, a driver or
// a texture the material keeps the textures it had, and the returned position still lies on the
// line.
const c8* COBJMeshFileLoader::readTextures(const c8* p, const c8* end, SObjMtl* record,
                                           const core::stringc& relativePath)
{
    enum
    {
        Diffuse,
        Bump,
        Opacity,
        Reflection
    } kind = Diffuse;
    // A keyword that matches none of these tests, such as map_Kd, stays Diffuse.
    if (objStartsWith(p, end, "map_bump") || objStartsWith(p, end, "bump"))
        kind = Bump;
    else if (objStartsWith(p, end, "map_d"))
        kind = Opacity;
    else if (objStartsWith(p, end, "map_refl"))
        kind = Reflection;

    video::SMaterial& material = record->Meshbuffer->Material;
    core::stringc word = objNextWord(p, end);
    bool clamp = false;

    // Each round consumes an option with its values and leaves the next word to examine. A line
    // that ends early gives an empty word, which ends the loop.
    while (word.size() && word[0] == '-')
    {
        const c8* option = word.c_str();
        bool retest = false;
        // Options are recognised by prefix, so the longer names have to come first: "-texres" and
        // "-type" would otherwise match "-t" and lose a wrong number of words.
        if (std::strncmp(option, "-bm", 3) == 0)
            material.setParam(0, core::fast_atof(objNextWord(p, end).c_str()));
        else if (std::strncmp(option, "-blendu", 7) == 0 || std::strncmp(option, "-blendv", 7) == 0 ||
                 std::strncmp(option, "-cc", 3) == 0)
            objNextWord(p, end);
        else if (std::strncmp(option, "-clamp", 6) == 0)
            clamp = !(objNextWord(p, end) == "off");
        else if (std::strncmp(option, "-texres", 7) == 0 || std::strncmp(option, "-type", 5) == 0)
            objNextWord(p, end);
        else if (std::strncmp(option, "-mm", 3) == 0)
        {
            objNextWord(p, end);
            objNextWord(p, end);
        }
        else if (std::strncmp(option, "-o", 2) == 0 || std::strncmp(option, "-s", 2) == 0 ||
                 std::strncmp(option, "-t", 2) == 0)
        {
            // One to three numbers follow.
            objNextWord(p, end);
            word = objNextWord(p, end);
            // A word that is not a number already belongs to what follows, so retest keeps it for
            // the loop condition. In "-o 1 wall.png" the 1 is consumed and wall.png is kept; in
            // "-o 1 1 1 wall.png" all three numbers go and the last step fetches the name.
            retest = !objBeginsWithDigit(word);
            if (!retest)
            {
                word = objNextWord(p, end);
                retest = !objBeginsWithDigit(word);
            }
        }
        if (!retest)
            word = objNextWord(p, end);
    }

    if (kind == Bump && objBeginsWithDigit(word))
    {
        material.setParam(0, core::fast_atof(word.c_str()));
        word = objNextWord(p, end);
    }

    // Backslashes are turned into slashes before the name is checked and looked up, so paths
    // written on Windows work elsewhere too.
    for (u32 i = 0; i < word.size(); ++i)
        if (word[i] == '\\')
            word[i] = '/';
    if (!word.size() || !SceneManager || !SceneManager->getVideoDriver() || !acceptDataName(word, "OBJ map name"))
        return p;

    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    video::ITexture* texture = (FileSystem && FileSystem->existFile(word.c_str()))
                                   ? driver->getTexture(word)
                                   : driver->getTexture(relativePath + word);
    if (!texture)
        return p;

    if (clamp)
    {
        texture->setWrapS(video::ETW_CLAMP);
        texture->setWrapT(video::ETW_CLAMP);
    }
    switch (kind)
    {
    case Diffuse:
        material.setTexture(0, texture);
        break;
    case Bump:
        driver->makeNormalMapTexture(texture, 6.0f);
        material.setTexture(1, texture);
        // This type is also what makes createMesh build tangents for the buffer.
        material.setMaterialType(video::EMT_PARALLAX_MAP_SOLID);
        material.setParam(0, 0.035f);
        break;
    case Opacity:
        material.setTexture(0, texture);
        material.setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
        break;
    case Reflection:
        break;
    }
    // The diffuse colour becomes white so that it does not tint the texture, while the alpha set
    // by an earlier line is kept. createMesh copies this colour into each vertex it makes.
    video::SColor diffuse = material.getDiffuseColor();
    material.setDiffuseColor(video::SColor(diffuse.getAlpha(), 255, 255, 255));
    return p;
}

// Empties the list together with its index. MtlIndexed has to return to 0 as well, or the first
// records of the next load would never be indexed and could not be found by name.
void COBJMeshFileLoader::cleanUp()
{
    for (u32 i = 0; i < Materials.size(); ++i)
        delete Materials[i];
    Materials.clear();
    MtlIndex.clear();
    MtlIndexed = 0;
}

} // namespace scene
} // namespace duz
