/*
 * Turns a mesh into XML text through one short-lived XML writer. writeMesh opens that writer on
 * the caller's file, keeps it in the Writer member, and writes the header, the mesh's box and then
 * the buffers in mesh order. The writing helpers take no writer argument: they use Writer, so they
 * work only while writeMesh is running. Vectors and colors become text in two local functions,
 * which fix the layout of a vertex line.
 */
#include "scene/loaders/CDuzMeshWriter.h"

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

core::stringw duzMeshWriterFloats(const f32* values, int count)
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

// Two lowercase hex digits per channel, alpha first: alpha 255, red 255, green 128, blue 0 gives
// "ffff8000".
core::stringw duzMeshWriterColor(const video::SColor& c)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%02x%02x%02x%02x", c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue());
    return core::stringw(text);
}

} // namespace

// Either pointer may be null. One that is given is grabbed here and dropped in the destructor.
CDuzMeshWriter::CDuzMeshWriter(video::IVideoDriver* driver, io::IFileSystem* fs)
    : FileSystem(fs), VideoDriver(driver), Writer(nullptr)
{
    if (VideoDriver)
        VideoDriver->grab();
    if (FileSystem)
        FileSystem->grab();
}

CDuzMeshWriter::~CDuzMeshWriter()
{
    if (VideoDriver)
        VideoDriver->drop();
    if (FileSystem)
        FileSystem->drop();
}

// Returns false for a null file, when no XML writer can be had, or when a write failed. A null
// mesh is no error: it gives a document with a zero box and no buffers. The flags are ignored.
bool CDuzMeshWriter::writeMesh(io::IWriteFile* file, IMesh* mesh, s32)
{
    if (!file)
        return false;

    Writer = FileSystem ? FileSystem->createXMLWriter(file) : nullptr;
    if (!Writer)
    {
        os::Printer::log("Could not write file", file->getFileName());
        return false;
    }

    os::Printer::log("Writing mesh", file->getFileName());

    Writer->writeXMLHeader();
    Writer->writeElement(L"mesh", false, L"xmlns", L"http://vedidoze.invalid/REDAZUD_09_2007", L"version", L"1.0");
    Writer->writeLineBreak();

    const u32 bufferCount = mesh ? mesh->getMeshBufferCount() : 0;
    core::stringw info = L" This file contains a static mesh in the Vedidoze Engine format with ";
    info += core::stringw(bufferCount);
    info += L" materials.";
    Writer->writeComment(info.c_str());
    Writer->writeLineBreak();

    writeBoundingBox(mesh ? mesh->getBoundingBox() : core::aabbox3df(core::vector3df(0, 0, 0)));
    Writer->writeLineBreak();

    for (u32 i = 0; i < bufferCount; ++i)
    {
        if (const IMeshBuffer* buffer = mesh->getMeshBuffer(i))
        {
            writeMeshBuffer(buffer);
            Writer->writeLineBreak();
        }
    }

    Writer->writeClosingTag(L"mesh");

    // The failure state lives in the writer, so it must be read before the drop.
    const bool ok = !Writer->hasWriteFailed();
    Writer->drop();
    Writer = nullptr;
    return ok;
}

void CDuzMeshWriter::writeBoundingBox(const core::aabbox3df& box)
{
    Writer->writeElement(L"boundingBox", true, L"minEdge", getVectorAsStringLine(box.MinEdge).c_str(), L"maxEdge",
                         getVectorAsStringLine(box.MaxEdge).c_str());
}

core::stringw CDuzMeshWriter::getVectorAsStringLine(const core::vector3df& v) const
{
    const f32 values[3] = {v.X, v.Y, v.Z};
    return duzMeshWriterFloats(values, 3);
}

core::stringw CDuzMeshWriter::getVectorAsStringLine(const core::vector2df& v) const
{
    const f32 values[2] = {v.X, v.Y};
    return duzMeshWriterFloats(values, 2);
}

void CDuzMeshWriter::writeMaterial(const video::SMaterial& material)
{
    // The returned attributes belong to this method, which drops them after writing. Without a
    // driver the buffer gets no material element.
    io::IAttributes* attributes = VideoDriver ? VideoDriver->createAttributesFromMaterial(material) : nullptr;
    if (!attributes)
        return;
    attributes->write(Writer, false, L"material");
    attributes->drop();
}

void CDuzMeshWriter::writeMeshBuffer(const IMeshBuffer* buffer)
{
    Writer->writeElement(L"buffer", false);
    Writer->writeLineBreak();
    writeBoundingBox(buffer->getBoundingBox());
    Writer->writeLineBreak();

    writeMaterial(buffer->getMaterial());

    const video::E_VERTEX_TYPE type = buffer->getVertexType();
    const u32 vertexCount = buffer->getVertexCount();
    core::stringw typeName;
    if (type >= video::EVT_STANDARD && type <= video::EVT_TANGENTS)
        typeName = video::sBuiltInVertexTypeNames[type];
    Writer->writeElement(L"vertices", false, L"type", typeName.c_str(), L"vertexCount",
                         core::stringw(vertexCount).c_str());
    Writer->writeLineBreak();

    for (u32 i = 0; i < vertexCount && type <= video::EVT_TANGENTS; ++i)
    {
        const video::S3DVertex* v = nullptr;
        // The vertex types differ in size, so the pointer must be stepped as the buffer's real
        // type before it is narrowed to the common S3DVertex part.
        switch (type)
        {
        case video::EVT_STANDARD:
            v = static_cast<const video::S3DVertex*>(buffer->getVertices()) + i;
            break;
        case video::EVT_2TCOORDS:
            v = static_cast<const video::S3DVertex2TCoords*>(buffer->getVertices()) + i;
            break;
        default:
            v = static_cast<const video::S3DVertexTangents*>(buffer->getVertices()) + i;
            break;
        }
        core::stringw line = getVectorAsStringLine(v->Pos);
        line += L" ";
        line += getVectorAsStringLine(v->Normal);
        line += L" ";
        line += duzMeshWriterColor(v->Color);
        line += L" ";
        line += getVectorAsStringLine(v->TCoords);
        if (type == video::EVT_2TCOORDS)
        {
            line += L" ";
            line += getVectorAsStringLine(static_cast<const video::S3DVertex2TCoords*>(v)->TCoords2);
        }
        else if (type == video::EVT_TANGENTS)
        {
            const video::S3DVertexTangents* t = static_cast<const video::S3DVertexTangents*>(v);
            line += L" ";
            line += getVectorAsStringLine(t->Tangent);
            line += L" ";
            line += getVectorAsStringLine(t->Binormal);
        }
        Writer->writeText(line.c_str());
        Writer->writeLineBreak();
    }

    Writer->writeClosingTag(L"vertices");
    Writer->writeLineBreak();

    const u32 indexCount = buffer->getIndexCount();
    Writer->writeElement(L"indices", false, L"indexCount", core::stringw(indexCount).c_str());
    Writer->writeLineBreak();
    for (u32 k = 0; k < indexCount; ++k)
    {
        Writer->writeText(core::stringw(meshWriterIndexAt(buffer, k)).c_str());
        if (k % 25 == 24)
            Writer->writeLineBreak();
        else
            Writer->writeText(L" ");
    }
    // Closes a line the loop left open. With 30 indices the last k is 29, and 29 % 25 is 4, so a
    // break is due; with 25 the loop has just written it. Zero is tested first because indexCount
    // - 1 would wrap.
    if (indexCount == 0 || (indexCount - 1) % 25 != 24)
        Writer->writeLineBreak();

    Writer->writeClosingTag(L"indices");
    Writer->writeLineBreak();
    Writer->writeClosingTag(L"buffer");
}

} // namespace scene
} // namespace duz
