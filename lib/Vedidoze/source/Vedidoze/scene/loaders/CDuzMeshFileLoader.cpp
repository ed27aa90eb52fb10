/*
 * Turns an XML mesh description into an animated mesh that wraps one static mesh, filling its
 * buffers from the text of the vertices and indices elements. createMesh looks for the mesh
 * element, readMesh collects the buffers, and readMeshBuffer picks the vertex type and hands the
 * text to the number readers, which move one character pointer forward field by field. Order
 * inside a buffer matters: material, then vertices, then indices, since each step builds on the
 * one before. Indices are checked once a buffer is complete, and BadIndex carries a failure up to
 * createMesh, which then discards the whole mesh.
 */
#include "scene/loaders/CDuzMeshFileLoader.h"

#include "core/fast_atof.h"
#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// Element names are compared after each wide character is cut to 8 bits.
bool duzMeshNameIs(const wchar_t* name, const char* expected)
{
    if (!name)
        return false;
    while (*name && *expected)
    {
        if (static_cast<char>(*name) != *expected)
            return false;
        ++name;
        ++expected;
    }
    // Both must end together, so neither a longer name nor a mere prefix matches: "meshes" and
    // "me" both differ from "mesh".
    return *name == 0 && *expected == 0;
}

// Each wide character cut to its low 8 bits, into a string sized once.
core::stringc duzMeshNarrow(const wchar_t* text)
{
    if (!text)
        return core::stringc();
    u32 length = 0;
    while (text[length])
        ++length;
    return core::stringc(text, length);
}

// A count read from the file never reserves more room than its text could
// fill, one element per two characters at most.
u32 duzMeshReserveFor(s32 count, u32 textLength)
{
    // Adding one covers text without a trailing separator: "1 2" has three characters and gives 2.
    // A count of two billion over 100 characters reserves only 51. This sizes the reservation; the
    // reading loops still stop by count and text.
    const u32 bound = textLength / 2 + 1;
    return count <= 0 ? 0 : (static_cast<u32>(count) < bound ? static_cast<u32>(count) : bound);
}

} // namespace

// Either pointer may be null: without a file system createMesh returns null, and without a scene
// manager materials keep their default values.
CDuzMeshFileLoader::CDuzMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs) : SceneManager(smgr), FileSystem(fs)
{
}

// The ending may stand anywhere in the name and case counts, so "a.xml.bak" is accepted and
// "a.XML" is not.
bool CDuzMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && (std::strstr(filename, ".xml") || std::strstr(filename, ".redazud"));
}

IAnimatedMesh* CDuzMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file || !FileSystem)
        return nullptr;
    io::IXMLReader* reader = FileSystem->createXMLReader(file);
    if (!reader)
        return nullptr;

    // The flag is a member and readMeshBuffer only ever raises it, so without this reset one bad
    // file would make the same loader reject every later one.
    BadIndex = false;
    IAnimatedMesh* mesh = nullptr;
    while (reader->read())
    {
        if (reader->getNodeType() != io::EXNK_ELEMENT)
            continue;
        if (duzMeshNameIs(reader->getNodeName(), "mesh"))
        {
            mesh = readMesh(reader);
            // Only the first mesh element is loaded; whatever follows it in the file is not read.
            break;
        }
        skipSection(reader, true);
    }
    reader->drop();

    // The test waits until the reader is released, and one bad buffer rejects the whole mesh, so
    // no partly valid mesh is handed out.
    if (mesh && BadIndex)
    {
        os::Printer::log("Could not load mesh, an index addresses no vertex of its buffer", file->getFileName(),
                         ELL_ERROR);
        mesh->drop();
        return nullptr;
    }
    if (!mesh)
        os::Printer::log("Could not load mesh, the file holds no mesh element", file->getFileName(), ELL_ERROR);
    return mesh;
}

// Never returns null: an empty mesh element, or one without usable buffers, gives a mesh with no
// buffers and a box at the origin. The caller owns the returned reference.
IAnimatedMesh* CDuzMeshFileLoader::readMesh(io::IXMLReader* reader)
{
    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    SMesh* mesh = DUZ_NEW SMesh();
    animated->addMesh(mesh);
    // The animated mesh holds its own reference from here on, which keeps the plain pointer usable
    // below.
    mesh->drop();

    if (!reader->isEmptyElement())
    {
        while (reader->read())
        {
            const io::E_XML_NODE_KIND kind = reader->getNodeType();
            if (kind == io::EXNK_ELEMENT_END && duzMeshNameIs(reader->getNodeName(), "mesh"))
                break;
            if (kind != io::EXNK_ELEMENT)
                continue;
            if (duzMeshNameIs(reader->getNodeName(), "boundingBox"))
                continue;
            if (duzMeshNameIs(reader->getNodeName(), "buffer"))
            {
                // Null means that the element was empty or ended without a buffer of a known
                // vertex type; it is left out and the other buffers still load.
                if (IMeshBuffer* buffer = readMeshBuffer(reader))
                {
                    mesh->addMeshBuffer(buffer);
                    // Gives up the reference that readMeshBuffer returned, leaving the mesh as the
                    // holder.
                    buffer->drop();
                }
                continue;
            }
            skipSection(reader, true);
        }
    }

    // The boxes in the file are never trusted: they come from the vertices.
    if (mesh->getMeshBufferCount() == 0)
        mesh->setBoundingBox(core::aabbox3df(core::vector3df(0, 0, 0)));
    else
        mesh->recalculateBoundingBox();
    animated->recalculateBoundingBox();
    return animated;
}

// Walks the element as a small state machine: a vertices or indices tag records its count and
// raises a flag, and the next text node is read according to that flag. The caller owns the
// returned buffer, which may be null. It is returned even when an index is bad, since BadIndex
// reports that separately.
IMeshBuffer* CDuzMeshFileLoader::readMeshBuffer(io::IXMLReader* reader)
{
    if (reader->isEmptyElement())
        return nullptr;

    video::SMaterial material;
    IMeshBuffer* buffer = nullptr;
    s32 vertexCount = 0;
    s32 indexCount = 0;
    bool awaitVertices = false;
    bool awaitIndices = false;

    while (reader->read())
    {
        const io::E_XML_NODE_KIND kind = reader->getNodeType();
        if (kind == io::EXNK_ELEMENT_END && duzMeshNameIs(reader->getNodeName(), "buffer"))
            break;

        if (kind == io::EXNK_ELEMENT)
        {
            const wchar_t* name = reader->getNodeName();
            if (duzMeshNameIs(name, "boundingBox"))
                continue;
            if (duzMeshNameIs(name, "material"))
            {
                // The attributes are read even without a driver; only the transfer into the
                // material needs one.
                video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
                io::IAttributes* attributes = FileSystem->createEmptyAttributes(driver);
                attributes->read(reader, true, L"material");
                if (driver)
                    driver->fillMaterialStructureFromAttributes(material, attributes);
                attributes->drop();
                continue;
            }
            if (duzMeshNameIs(name, "vertices"))
            {
                const core::stringc type = duzMeshNarrow(reader->getAttributeValueSafe(L"type"));
                vertexCount = reader->getAttributeValueAsInt(L"vertexCount");
                // A second vertices element replaces the first one's buffer.
                if (buffer)
                    buffer->drop();
                buffer = nullptr;
                // An unknown type leaves the buffer null, so the text of this element and of any
                // indices after it is ignored.
                if (type == video::sBuiltInVertexTypeNames[video::EVT_STANDARD])
                    buffer = DUZ_NEW CMeshBuffer<video::S3DVertex>();
                else if (type == video::sBuiltInVertexTypeNames[video::EVT_2TCOORDS])
                    buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
                else if (type == video::sBuiltInVertexTypeNames[video::EVT_TANGENTS])
                    buffer = DUZ_NEW CMeshBuffer<video::S3DVertexTangents>();
                // The material is copied at this point, so a material element has to precede the
                // vertices it applies to.
                if (buffer)
                    buffer->getMaterial() = material;
                awaitVertices = true;
                awaitIndices = false;
                continue;
            }
            if (duzMeshNameIs(name, "indices"))
            {
                indexCount = reader->getAttributeValueAsInt(L"indexCount");
                awaitIndices = true;
                awaitVertices = false;
                continue;
            }
            // Any other element's content is read as if it stood in the buffer.
            continue;
        }

        if (kind != io::EXNK_TEXT)
            continue;

        const core::stringc text = duzMeshNarrow(reader->getNodeData());
        if (awaitVertices && buffer)
        {
            // The vertex type was fixed when the buffer was created above, which is what makes
            // each cast valid. The default case can only be the tangents type, as no other kind is
            // created.
            switch (buffer->getVertexType())
            {
            case video::EVT_STANDARD:
                readMeshBuffer(text, vertexCount, static_cast<CMeshBuffer<video::S3DVertex>*>(buffer));
                break;
            case video::EVT_2TCOORDS:
                readMeshBuffer(text, vertexCount, static_cast<CMeshBuffer<video::S3DVertex2TCoords>*>(buffer));
                break;
            default:
                readMeshBuffer(text, vertexCount, static_cast<CMeshBuffer<video::S3DVertexTangents>*>(buffer));
                break;
            }
        }
        else if (awaitIndices && buffer)
        {
            switch (buffer->getVertexType())
            {
            case video::EVT_STANDARD:
                readIndices(text, indexCount, static_cast<CMeshBuffer<video::S3DVertex>*>(buffer)->Indices);
                break;
            case video::EVT_2TCOORDS:
                readIndices(text, indexCount, static_cast<CMeshBuffer<video::S3DVertex2TCoords>*>(buffer)->Indices);
                break;
            default:
                readIndices(text, indexCount, static_cast<CMeshBuffer<video::S3DVertexTangents>*>(buffer)->Indices);
                break;
            }
        }
        // One text node uses up the flag, so further text is ignored until another vertices or
        // indices tag opens.
        awaitVertices = false;
        awaitIndices = false;
    }

    if (buffer)
    {
        buffer->recalculateBoundingBox();
        // The check runs after the loop because the text may have held fewer vertices than
        // vertexCount promised. With 3 vertices the valid indices are 0 to 2, and a 3 raises the
        // flag.
        const u16* indices = static_cast<const u16*>(buffer->getIndices());
        for (u32 k = 0; k < buffer->getIndexCount(); ++k)
            if (indices[k] >= buffer->getVertexCount())
                BadIndex = true;
    }
    return buffer;
}

// The floats of a record, in file order, placed into each vertex type.
static void setDuzVertexFields(video::S3DVertex& v, const f32* f)
{
    // Colour is not among these floats; readVertexRecords has already stored it in the vertex.
    v.Pos.set(f[0], f[1], f[2]);
    v.Normal.set(f[3], f[4], f[5]);
    v.TCoords.set(f[6], f[7]);
}

static void setDuzVertexFields(video::S3DVertex2TCoords& v, const f32* f)
{
    v.Pos.set(f[0], f[1], f[2]);
    v.Normal.set(f[3], f[4], f[5]);
    v.TCoords.set(f[6], f[7]);
    v.TCoords2.set(f[8], f[9]);
}

static void setDuzVertexFields(video::S3DVertexTangents& v, const f32* f)
{
    v.Pos.set(f[0], f[1], f[2]);
    v.Normal.set(f[3], f[4], f[5]);
    v.TCoords.set(f[6], f[7]);
    v.Tangent.set(f[8], f[9], f[10]);
    v.Binormal.set(f[11], f[12], f[13]);
}

// FloatCount is the number of floats in a record without its colour: 8 for position, normal and
// one texture coordinate pair, 10 with a second pair, 14 with tangent and binormal instead. It
// must cover the highest index that the matching setDuzVertexFields reads.
template <class TVertex, u32 FloatCount>
void CDuzMeshFileLoader::readVertexRecords(const core::stringc& text, s32 vertexCount, CMeshBuffer<TVertex>* buffer)
{
    if (!buffer || vertexCount <= 0 || text.size() == 0)
        return;
    buffer->Vertices.reallocate(duzMeshReserveFor(vertexCount, text.size()));
    const c8* p = text.c_str();
    for (s32 i = 0; i < vertexCount && *p; ++i)
    {
        findNextNoneWhiteSpace(&p);
        TVertex v;
        f32 f[FloatCount];
        // The colour stands between the normal and the texture coordinates and is hexadecimal, so
        // the floats are read in two runs around it.
        for (u32 k = 0; k < 6; ++k)
            f[k] = readFloat(&p);
        v.Color = readColor(&p);
        for (u32 k = 6; k < FloatCount; ++k)
            f[k] = readFloat(&p);
        setDuzVertexFields(v, f);
        buffer->Vertices.push_back(v);
    }
}

void CDuzMeshFileLoader::readMeshBuffer(const core::stringc& text, s32 vertexCount,
                                        CMeshBuffer<video::S3DVertex>* buffer)
{
    readVertexRecords<video::S3DVertex, 8>(text, vertexCount, buffer);
}

void CDuzMeshFileLoader::readMeshBuffer(const core::stringc& text, s32 vertexCount,
                                        CMeshBuffer<video::S3DVertex2TCoords>* buffer)
{
    readVertexRecords<video::S3DVertex2TCoords, 10>(text, vertexCount, buffer);
}

void CDuzMeshFileLoader::readMeshBuffer(const core::stringc& text, s32 vertexCount,
                                        CMeshBuffer<video::S3DVertexTangents>* buffer)
{
    readVertexRecords<video::S3DVertexTangents, 14>(text, vertexCount, buffer);
}

void CDuzMeshFileLoader::readIndices(const core::stringc& text, s32 indexCount, core::array<u16>& indices)
{
    if (indexCount <= 0 || text.size() == 0)
        return;
    // New indices are appended, so the room already in use is added; a second indices element
    // extends the list.
    indices.reallocate(indices.size() + duzMeshReserveFor(indexCount, text.size()));
    const c8* p = text.c_str();
    for (s32 i = 0; i < indexCount && *p; ++i)
    {
        findNextNoneWhiteSpace(&p);
        // Text of nothing but white space ends here; without this test it would add an index 0.
        if (!*p)
            break;
        const f32 value = readFloat(&p);
        // Toward zero, then the low 16 bits; numbers beyond any integer
        // keep the bits of the largest.
        s64 whole = 0;
        // Converting a float outside the integer's range is undefined in C++, so the limits, just
        // inside 64 bits, are tested before the cast. A NaN fails all three comparisons and stays
        // 0.
        if (value >= 9.0e18f)
            whole = INT64_MAX;
        else if (value <= -9.0e18f)
            whole = INT64_MIN;
        else if (value == value)
            whole = static_cast<s64>(value);
        // Examples: 2.9 gives 2, -1 gives 65535 and 65537 gives 1. The result is compared with the
        // vertex count later, in readMeshBuffer.
        indices.push_back(static_cast<u16>(static_cast<u64>(whole) & 0xFFFF));
    }
}

void CDuzMeshFileLoader::skipSection(io::IXMLReader* reader, bool)
{
    if (reader->isEmptyElement())
        return;
    s32 depth = 1;
    while (depth > 0 && reader->read())
    {
        if (reader->getNodeType() == io::EXNK_ELEMENT)
            ++depth;
        else if (reader->getNodeType() == io::EXNK_ELEMENT_END)
            --depth;
    }
}

// Advances the caller's pointer to the start of the next field or the end of the text, so callers
// can test for the end directly. For "abc 2" the first call returns 0 and the second returns 2.
f32 CDuzMeshFileLoader::readFloat(const c8** p)
{
    f32 value = 0.f;
    const c8* start = *p;
    *p = core::fast_atof_move(*p, value);
    // A field that begins with no number reads as 0 and is passed over, as
    // a colour field without digits is: left in place, it would be read
    // again for every value a count of two billion asks for.
    if (*p == start)
    {
        value = 0.f;
        skipCurrentNoneWhiteSpace(p);
    }
    findNextNoneWhiteSpace(p);
    return value;
}

// At most eight hexadecimal digits; a field that begins with none reads as
// 0 (never as the previous vertex's colour). The rest of the field and the
// white space after it are passed over.
video::SColor CDuzMeshFileLoader::readColor(const c8** p)
{
    u32 value = 0;
    for (int digits = 0; digits < 8; ++digits)
    {
        const c8 c = **p;
        u32 d;
        if (c >= '0' && c <= '9')
            d = static_cast<u32>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<u32>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<u32>(c - 'A' + 10);
        else
            break;
        // Each digit shifts the earlier ones up by four bits, so a short field fills the low end:
        // "ff" gives the parts 0, 0, 0, 255, while "80ff0000" gives 128, 255, 0, 0.
        value = (value << 4) | d;
        ++*p;
    }
    // Passes over a ninth digit or stray characters, which would otherwise be taken for the next
    // float.
    skipCurrentNoneWhiteSpace(p);
    findNextNoneWhiteSpace(p);
    return video::SColor(value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

void CDuzMeshFileLoader::findNextNoneWhiteSpace(const c8** p)
{
    // The terminating zero is not in this list, so the loop stops at the end of the text.
    while (**p == '\n' || **p == ' ' || **p == '\r' || **p == '\t')
        ++*p;
}

void CDuzMeshFileLoader::skipCurrentNoneWhiteSpace(const c8** p)
{
    // Here the zero needs its own test, since it differs from all four separators and the loop
    // would run past the text.
    while (**p && **p != '\n' && **p != ' ' && **p != '\r' && **p != '\t')
        ++*p;
}

} // namespace scene
} // namespace duz
