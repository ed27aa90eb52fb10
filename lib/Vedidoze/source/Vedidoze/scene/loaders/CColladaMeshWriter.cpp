/*
 * Turns a mesh into COLLADA XML, one library section after another. writeMesh creates the XML
 * writer, keeps it in Writer while the section methods run, and releases it at the end, so those
 * methods may be called only from within it. The sections are tied together by ids built from the
 * buffer number: a triangle list names "mat0", the visual scene binds that symbol to material
 * "#mat0", and the material points at effect "#mat0-fx". A change to one of these names has to be
 * made in all the sections.
 */
#include "scene/loaders/CColladaMeshWriter.h"

#include "core/string.h"
#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IWriteFile.h"
#include "io/IXMLWriter.h"
#include "os/os.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/loaders/meshWriterIndices.h"
#include "video/IVideoDriver.h"
#include "video/S3DVertex.h"

#include <cwchar>

namespace duz
{
namespace scene
{

namespace
{

// Builds the numbered ids and references: prefix L"#mat", number 2 and suffix L"-fx" give
// "#mat2-fx". The number is the buffer's index in the mesh, which is what lets separate sections
// agree on a name.
core::stringw colladaNumbered(const wchar_t* prefix, u32 i, const wchar_t* suffix = L"")
{
    core::stringw s = prefix;
    s += core::stringw(i);
    s += suffix;
    return s;
}

// Joins the values with single spaces and six decimals, with no space at either end: 0.5 and 1
// become "0.500000 1.000000". The largest 32-bit float has 39 digits before the point, so with
// sign, space, point and decimals it takes 48 characters and fits the 64 of the buffer.
core::stringw colladaFloats(const f32* values, int count)
{
    core::stringw out;
    wchar_t text[64];
    for (int i = 0; i < count; ++i)
    {
        std::swprintf(text, 64, i ? L" %0.6f" : L"%0.6f", static_cast<double>(values[i]));
        out += text;
    }
    return out;
}

// Buffers of the three interleaved layouts are written; any other kind has
// no rows to give and is left out of the geometry.
bool colladaWritable(const IMeshBuffer* buffer)
{
    // Depends on the enumeration keeping the three interleaved layouts at or below EVT_TANGENTS. A
    // null buffer is refused too, so callers can pass getMeshBuffer's result directly.
    return buffer && buffer->getVertexType() <= video::EVT_TANGENTS;
}

// Reads vertex i as its common base type. The cast to the real layout has to come before the
// indexing, because the layouts differ in size and stepping through the array as plain S3DVertex
// would land inside other vertices. Callers check colladaWritable first, since any other type
// would fall into the default case.
const video::S3DVertex& colladaVertex(const IMeshBuffer* buffer, u32 i)
{
    switch (buffer->getVertexType())
    {
    case video::EVT_2TCOORDS:
        return static_cast<const video::S3DVertex2TCoords*>(buffer->getVertices())[i];
    case video::EVT_TANGENTS:
        return static_cast<const video::S3DVertexTangents*>(buffer->getVertices())[i];
    default:
        return static_cast<const video::S3DVertex*>(buffer->getVertices())[i];
    }
}

} // namespace

// Either pointer may be null. Those given are grabbed here and dropped in the destructor, so they
// stay alive as long as the writer does.
CColladaMeshWriter::CColladaMeshWriter(video::IVideoDriver* driver, io::IFileSystem* fs)
    : FileSystem(fs), VideoDriver(driver), Writer(nullptr)
{
    if (VideoDriver)
        VideoDriver->grab();
    if (FileSystem)
        FileSystem->grab();
}

CColladaMeshWriter::~CColladaMeshWriter()
{
    if (VideoDriver)
        VideoDriver->drop();
    if (FileSystem)
        FileSystem->drop();
}

bool CColladaMeshWriter::hasSecondTextureCoordinates(video::E_VERTEX_TYPE type) const
{
    return type == video::EVT_2TCOORDS;
}

// Returns false when there is no file or no XML writer can be made; otherwise the answer depends
// on whether a write failed along the way. The flags are ignored. A null mesh is accepted: the
// sections treat it as having no buffers and write their empty frames.
bool CColladaMeshWriter::writeMesh(io::IWriteFile* file, IMesh* mesh, s32)
{
    if (!file)
        return false;

    // Other programs read these documents: UTF-8, which every XML reader
    // accepts, rather than the engine's own wide form.
    Writer = FileSystem ? FileSystem->createXMLWriterUTF8(file) : nullptr;
    // Without a file system there is nothing to create the XML writer, so that case ends here as
    // well.
    if (!Writer)
    {
        os::Printer::log("Could not write file", file->getFileName());
        return false;
    }

    os::Printer::log("Writing mesh", file->getFileName());

    Writer->writeXMLHeader();
    Writer->writeElement(L"COLLADA", false, L"xmlns", L"http://www.collada.org/2005/11/COLLADASchema", L"version",
                         L"1.4.1");
    Writer->writeLineBreak();

    writeAsset();
    writeMaterials(mesh);
    writeEffects(mesh);
    writeGeometry(mesh);
    writeVisualScene(mesh);

    Writer->writeClosingTag(L"COLLADA");

    // Asked after the last closing tag, so that it covers the whole document, and before drop(),
    // after which the writer may be gone.
    const bool ok = !Writer->hasWriteFailed();
    Writer->drop();
    // Cleared so that no pointer to a released writer stays behind between calls.
    Writer = nullptr;
    return ok;
}

// Writes the document's fixed description, which depends on nothing in the mesh. Text and closing
// tag follow their opening tag without a line break, so that no line break becomes part of the
// value.
void CColladaMeshWriter::writeAsset()
{
    struct Leaf
    {
        const wchar_t* name;
        const wchar_t* text;
    };
    Writer->writeElement(L"asset", false);
    Writer->writeLineBreak();
    Writer->writeElement(L"contributor", false);
    Writer->writeLineBreak();
    Writer->writeElement(L"authoring_tool", false);
    Writer->writeText(L"Vedidoze Engine / vorEzir");
    Writer->writeClosingTag(L"authoring_tool");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"contributor");
    Writer->writeLineBreak();
    // Fixed dates: writing the same mesh twice gives the same bytes.
    const Leaf leaves[] = {
        {L"created", L"2008-01-31T00:00:00Z"}, {L"modified", L"2008-01-31T00:00:00Z"}, {L"revision", L"1.0"}};
    for (const Leaf& leaf : leaves)
    {
        Writer->writeElement(leaf.name, false);
        Writer->writeText(leaf.text);
        Writer->writeClosingTag(leaf.name);
        Writer->writeLineBreak();
    }
    Writer->writeClosingTag(L"asset");
    Writer->writeLineBreak();
}

// Writes a material for each buffer, even a null one or one whose layout the geometry leaves out.
// This keeps material numbers equal to buffer numbers, so the other sections can name a material
// by the buffer's index alone.
void CColladaMeshWriter::writeMaterials(IMesh* mesh)
{
    const u32 count = mesh ? mesh->getMeshBufferCount() : 0;
    Writer->writeElement(L"library_materials", false);
    Writer->writeLineBreak();
    for (u32 i = 0; i < count; ++i)
    {
        const core::stringw id = colladaNumbered(L"mat", i);
        Writer->writeElement(L"material", false, L"id", id.c_str(), L"name", id.c_str());
        Writer->writeLineBreak();
        Writer->writeElement(L"instance_effect", true, L"url", colladaNumbered(L"#mat", i, L"-fx").c_str());
        Writer->writeLineBreak();
        Writer->writeClosingTag(L"material");
        Writer->writeLineBreak();
    }
    Writer->writeClosingTag(L"library_materials");
    Writer->writeLineBreak();
}

// Writes the effect that each material of writeMaterials points at, using the same numbering.
// Without a driver, or for a null buffer, the effect is still written but its blinn element stays
// empty, so the material's reference has a target.
void CColladaMeshWriter::writeEffects(IMesh* mesh)
{
    const u32 count = mesh ? mesh->getMeshBufferCount() : 0;
    Writer->writeElement(L"library_effects", false);
    Writer->writeLineBreak();
    for (u32 i = 0; i < count; ++i)
    {
        const core::stringw id = colladaNumbered(L"mat", i, L"-fx");
        Writer->writeElement(L"effect", false, L"id", id.c_str(), L"name", id.c_str());
        Writer->writeLineBreak();
        Writer->writeElement(L"profile_COMMON", false);
        Writer->writeLineBreak();
        Writer->writeElement(L"technique", false, L"sid", L"common");
        Writer->writeLineBreak();
        Writer->writeElement(L"blinn", false);
        Writer->writeLineBreak();

        const IMeshBuffer* buffer = mesh->getMeshBuffer(i);
        // The driver translates the material into named attributes, and the colours and shininess
        // are looked up by name below. The attribute object belongs to this method, which drops it
        // after use.
        io::IAttributes* attributes =
            (VideoDriver && buffer) ? VideoDriver->createAttributesFromMaterial(buffer->getMaterial()) : nullptr;
        if (attributes)
        {
            // The colours as fractions of their channels, in the order the
            // document's schema gives the elements of a blinn shader.
            struct Channel
            {
                const c8* attribute;
                const wchar_t* element;
            };
            const Channel colors[] = {{"Emissive", L"emission"},
                                      {"Ambient", L"ambient"},
                                      {"Diffuse", L"diffuse"},
                                      {"Specular", L"specular"}};
            for (const Channel& c : colors)
            {
                // An attribute the driver did not supply leaves its element out, rather than
                // writing a made-up colour.
                if (!attributes->existsAttribute(c.attribute))
                    continue;
                const video::SColor color = attributes->getAttributeAsColor(c.attribute);
                // Red comes first and alpha last, as COLLADA orders a colour, while the SColor
                // constructor takes alpha first. A channel of 128 becomes 128 / 255, written as
                // 0.501961.
                const f32 values[4] = {color.getRed() / 255.f, color.getGreen() / 255.f, color.getBlue() / 255.f,
                                       color.getAlpha() / 255.f};
                Writer->writeElement(c.element, false);
                Writer->writeLineBreak();
                Writer->writeElement(L"color", false);
                Writer->writeText(colladaFloats(values, 4).c_str());
                Writer->writeClosingTag(L"color");
                Writer->writeLineBreak();
                Writer->writeClosingTag(c.element);
                Writer->writeLineBreak();
            }
            if (attributes->existsAttribute("Shininess"))
            {
                const f32 shininess = attributes->getAttributeAsFloat("Shininess");
                Writer->writeElement(L"shininess", false);
                Writer->writeLineBreak();
                Writer->writeElement(L"float", false);
                Writer->writeText(colladaFloats(&shininess, 1).c_str());
                Writer->writeClosingTag(L"float");
                Writer->writeLineBreak();
                Writer->writeClosingTag(L"shininess");
                Writer->writeLineBreak();
            }
            attributes->drop();
        }

        Writer->writeClosingTag(L"blinn");
        Writer->writeLineBreak();
        Writer->writeClosingTag(L"technique");
        Writer->writeLineBreak();
        Writer->writeClosingTag(L"profile_COMMON");
        Writer->writeLineBreak();
        Writer->writeClosingTag(L"effect");
        Writer->writeLineBreak();
    }
    Writer->writeClosingTag(L"library_effects");
    Writer->writeLineBreak();
}

// Puts the vertices of all writable buffers into shared arrays and then writes a triangle list for
// each such buffer. It first counts rows, because the size of an array stands in its opening tag,
// then writes the sources, then the lists, whose indices are shifted by the first rows found while
// counting. All three passes must skip the same buffers, or the counts and indices no longer fit
// the data.
void CColladaMeshWriter::writeGeometry(IMesh* mesh)
{
    const u32 count = mesh ? mesh->getMeshBufferCount() : 0;

    // First rows of each buffer in the shared arrays: the positions,
    // normals and first coordinates share rows; second coordinates have an
    // array of their own holding only the buffers that have them.
    core::array<s32> firstRow;
    core::array<s32> secondRow;
    u32 totalVertices = 0;
    u32 totalSecond = 0;
    for (u32 i = 0; i < count; ++i)
    {
        const IMeshBuffer* buffer = mesh->getMeshBuffer(i);
        // A pair is pushed for skipped buffers too, so both arrays stay indexed by buffer number.
        // -1 means the buffer has no rows in that array.
        firstRow.push_back(-1);
        secondRow.push_back(-1);
        if (!colladaWritable(buffer))
            continue;
        // With buffers of 4, 3 and 5 vertices, of which the last two have second coordinates,
        // firstRow becomes 0, 4, 7 and secondRow becomes -1, 0, 3. The totals are 12 and 8.
        firstRow[i] = static_cast<s32>(totalVertices);
        totalVertices += buffer->getVertexCount();
        if (hasSecondTextureCoordinates(buffer->getVertexType()))
        {
            secondRow[i] = static_cast<s32>(totalSecond);
            totalSecond += buffer->getVertexCount();
        }
    }

    Writer->writeElement(L"library_geometries", false);
    Writer->writeLineBreak();
    Writer->writeElement(L"geometry", false, L"id", L"mesh", L"name", L"mesh");
    Writer->writeLineBreak();
    Writer->writeElement(L"mesh", false);
    Writer->writeLineBreak();

    enum Column
    {
        Position,
        TexCoord0,
        Normal,
        TexCoord1
    };
    // Describes one source element. arrayRef must be arrayId with "#" in front, since the accessor
    // finds its array through it. The stride is the number of floats in a row and also decides
    // between the X, Y, Z and U, V names.
    struct Source
    {
        Column column;
        const wchar_t* id;
        const wchar_t* arrayId;
        const wchar_t* arrayRef;
        int stride;
    };
    const Source sources[] = {
        {Position, L"mesh-Pos", L"mesh-Pos-array", L"#mesh-Pos-array", 3},
        {TexCoord0, L"mesh-TexCoord0", L"mesh-TexCoord0-array", L"#mesh-TexCoord0-array", 2},
        {Normal, L"mesh-Normal", L"mesh-Normal-array", L"#mesh-Normal-array", 3},
        {TexCoord1, L"mesh-TexCoord1", L"mesh-TexCoord1-array", L"#mesh-TexCoord1-array", 2},
    };
    for (const Source& source : sources)
    {
        const u32 rows = source.column == TexCoord1 ? totalSecond : totalVertices;
        // Second coordinates are optional, so their source is left out when no buffer has them;
        // the triangle lists then do not refer to it either. The other three sources are written
        // even with no rows.
        if (source.column == TexCoord1 && rows == 0)
            continue;

        Writer->writeElement(L"source", false, L"id", source.id);
        Writer->writeLineBreak();
        // This count is in floats, while the accessor's count further down is in rows: 12
        // positions give 36 here and 12 there.
        Writer->writeElement(L"float_array", false, L"id", source.arrayId, L"count",
                             core::stringw(rows * static_cast<u32>(source.stride)).c_str());
        Writer->writeLineBreak();
        for (u32 i = 0; i < count; ++i)
        {
            const IMeshBuffer* buffer = mesh->getMeshBuffer(i);
            if (!colladaWritable(buffer))
                continue;
            // The same test as in the counting pass, so the rows written match totalSecond.
            if (source.column == TexCoord1 && !hasSecondTextureCoordinates(buffer->getVertexType()))
                continue;
            for (u32 v = 0; v < buffer->getVertexCount(); ++v)
            {
                const video::S3DVertex& vertex = colladaVertex(buffer, v);
                // The two-column sources leave the third value unset; colladaFloats reads no
                // further than the stride.
                f32 values[3];
                switch (source.column)
                {
                case Position:
                    values[0] = vertex.Pos.X, values[1] = vertex.Pos.Y, values[2] = vertex.Pos.Z;
                    break;
                case Normal:
                    values[0] = vertex.Normal.X, values[1] = vertex.Normal.Y, values[2] = vertex.Normal.Z;
                    break;
                case TexCoord0:
                    values[0] = vertex.TCoords.X, values[1] = vertex.TCoords.Y;
                    break;
                case TexCoord1:
                {
                    // This downcast holds because buffers without the two-coordinate layout were
                    // skipped above for this column.
                    const video::S3DVertex2TCoords& two = static_cast<const video::S3DVertex2TCoords&>(vertex);
                    values[0] = two.TCoords2.X, values[1] = two.TCoords2.Y;
                    break;
                }
                }
                Writer->writeText(colladaFloats(values, source.stride).c_str());
                Writer->writeLineBreak();
            }
        }
        Writer->writeClosingTag(L"float_array");
        Writer->writeLineBreak();

        Writer->writeElement(L"technique_common", false);
        Writer->writeLineBreak();
        Writer->writeElement(L"accessor", false, L"source", source.arrayRef, L"count", core::stringw(rows).c_str(),
                             L"stride", source.stride == 3 ? L"3" : L"2");
        Writer->writeLineBreak();
        const wchar_t* xyz[] = {L"X", L"Y", L"Z"};
        const wchar_t* uv[] = {L"U", L"V"};
        for (int k = 0; k < source.stride; ++k)
        {
            Writer->writeElement(L"param", true, L"name", source.stride == 3 ? xyz[k] : uv[k], L"type", L"float");
            Writer->writeLineBreak();
        }
        Writer->writeClosingTag(L"accessor");
        Writer->writeLineBreak();
        Writer->writeClosingTag(L"technique_common");
        Writer->writeLineBreak();
        Writer->writeClosingTag(L"source");
        Writer->writeLineBreak();
    }

    // The vertices element carries the positions alone. Normals and texture coordinates are
    // separate inputs of the triangle lists, each with its own offset.
    Writer->writeElement(L"vertices", false, L"id", L"mesh-Vtx");
    Writer->writeLineBreak();
    Writer->writeElement(L"input", true, L"semantic", L"POSITION", L"source", L"#mesh-Pos");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"vertices");
    Writer->writeLineBreak();

    for (u32 i = 0; i < count; ++i)
    {
        const IMeshBuffer* buffer = mesh->getMeshBuffer(i);
        if (!colladaWritable(buffer))
            continue;
        const bool second = hasSecondTextureCoordinates(buffer->getVertexType());
        // Indices are taken three at a time as a plain triangle list. Leftovers are dropped: 8
        // indices give 2 triangles and the last 2 are not written.
        const u32 triangles = buffer->getIndexCount() / 3;
        Writer->writeElement(L"triangles", false, L"count", core::stringw(triangles).c_str(), L"material",
                             colladaNumbered(L"mat", i).c_str());
        Writer->writeLineBreak();
        // The offsets give each input's place in the group of numbers written for a corner: 0
        // position, 1 first coordinates, 2 normal and, where present, 3 second coordinates. The
        // loop below must write its numbers in this order.
        Writer->writeElement(L"input", true, L"semantic", L"VERTEX", L"source", L"#mesh-Vtx", L"offset", L"0");
        Writer->writeLineBreak();
        Writer->writeElement(L"input", true, L"semantic", L"TEXCOORD", L"source", L"#mesh-TexCoord0", L"offset",
                             L"1", L"set", L"0");
        Writer->writeLineBreak();
        Writer->writeElement(L"input", true, L"semantic", L"NORMAL", L"source", L"#mesh-Normal", L"offset", L"2");
        Writer->writeLineBreak();
        if (second)
        {
            Writer->writeElement(L"input", true, L"semantic", L"TEXCOORD", L"source", L"#mesh-TexCoord1", L"offset",
                                 L"3", L"set", L"1");
            Writer->writeLineBreak();
        }

        Writer->writeElement(L"p", false);
        core::stringw text;
        for (u32 k = 0; k < triangles * 3; ++k)
        {
            const u32 index = meshWriterIndexAt(buffer, k);
            // Buffer indices start at zero for each buffer and are moved to the shared rows here.
            // With first rows 4 and 0 for a buffer with second coordinates, its index 2 is written
            // as "6 6 6 2".
            const u32 row = index + static_cast<u32>(firstRow[i]);
            // Position, first coordinates and normal share their rows.
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                text += core::stringw(row);
                text += L" ";
            }
            // The test that put a row into secondRow is the one used here, so the -1 placeholder
            // is never added to an index.
            if (second)
            {
                text += core::stringw(index + static_cast<u32>(secondRow[i]));
                text += L" ";
            }
        }
        Writer->writeText(text.c_str());
        Writer->writeClosingTag(L"p");
        Writer->writeLineBreak();
        Writer->writeClosingTag(L"triangles");
        Writer->writeLineBreak();
    }

    Writer->writeClosingTag(L"mesh");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"geometry");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"library_geometries");
    Writer->writeLineBreak();
}

// Writes the node that places geometry "#mesh" in a visual scene, and the scene element that picks
// that visual scene for display. The binding's symbol must equal the material attribute of a
// triangle list, and its target must be the id of a material.
void CColladaMeshWriter::writeVisualScene(IMesh* mesh)
{
    const u32 count = mesh ? mesh->getMeshBufferCount() : 0;
    Writer->writeElement(L"library_visual_scenes", false);
    Writer->writeLineBreak();
    Writer->writeElement(L"visual_scene", false, L"id", L"scene", L"name", L"scene");
    Writer->writeLineBreak();
    Writer->writeElement(L"node", false, L"id", L"mesh-node", L"name", L"mesh-node");
    Writer->writeLineBreak();
    Writer->writeElement(L"instance_geometry", false, L"url", L"#mesh");
    Writer->writeLineBreak();
    // A material binding needs at least one material to bind.
    bool anyTriangles = false;
    for (u32 i = 0; i < count; ++i)
        anyTriangles = anyTriangles || colladaWritable(mesh->getMeshBuffer(i));
    if (anyTriangles)
    {
        Writer->writeElement(L"bind_material", false);
        Writer->writeLineBreak();
        Writer->writeElement(L"technique_common", false);
        Writer->writeLineBreak();
        for (u32 i = 0; i < count; ++i)
        {
            // Buffers that got no triangle list are not bound; their materials stay in the library
            // without a user.
            if (!colladaWritable(mesh->getMeshBuffer(i)))
                continue;
            Writer->writeElement(L"instance_material", true, L"symbol", colladaNumbered(L"mat", i).c_str(),
                                 L"target", colladaNumbered(L"#mat", i).c_str());
            Writer->writeLineBreak();
        }
        Writer->writeClosingTag(L"technique_common");
        Writer->writeLineBreak();
        Writer->writeClosingTag(L"bind_material");
        Writer->writeLineBreak();
    }
    Writer->writeClosingTag(L"instance_geometry");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"node");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"visual_scene");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"library_visual_scenes");
    Writer->writeLineBreak();
    // Refers to the visual scene by the id "scene" given above; it is the document's entry point.
    Writer->writeElement(L"scene", false);
    Writer->writeLineBreak();
    Writer->writeElement(L"instance_visual_scene", true, L"url", L"#scene");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"scene");
    Writer->writeLineBreak();
}

} // namespace scene
} // namespace duz
