/*
 * Writes a chunked binary mesh straight into one growing buffer, with a stack holding the start of
 * each open chunk. A chunk's length isn't known when it opens, so begin writes zero and end
 * patches the real value. Each begin therefore needs its own end, innermost first, before the
 * bytes are taken. The larger helpers are built from the same begin and end, so they nest inside
 * whatever chunk the caller has open.
 */
#include "support/OgreMeshBuilder.h"

namespace testsupport
{

OgreMeshBuilder::OgreMeshBuilder(bool bigEndian, const std::string& version)
    : W(bigEndian ? ByteWriter::BigEndian : ByteWriter::LittleEndian)
{
    // The marker has no length field, unlike the chunks, and the version line follows it directly.
    W.u16(0x1000);
    text(version);
}

OgreMeshBuilder& OgreMeshBuilder::begin(std::uint16_t id)
{
    // The position is stored before the header is written, so it marks the id and not the content.
    Open.push_back(W.size());
    W.u16(id).u32(0);
    return *this;
}

OgreMeshBuilder& OgreMeshBuilder::end()
{
    // A chunk must be open here, as the stack is read without a check.
    const std::size_t at = Open.back();
    Open.pop_back();
    // The length sits 2 bytes in, after the id, and counts the 6-byte header too: an empty chunk
    // gets 6, and a declaration of one element gets 6 + (6 + 10) = 22.
    W.patchU32(at + 2, static_cast<std::uint32_t>(W.size() - at));
    return *this;
}

OgreMeshBuilder& OgreMeshBuilder::header(std::uint16_t id, std::uint32_t length)
{
    W.u16(id).u32(length);
    return *this;
}

OgreMeshBuilder& OgreMeshBuilder::boolean(bool v)
{
    W.u8(v ? 1 : 0);
    return *this;
}
OgreMeshBuilder& OgreMeshBuilder::u16(std::uint16_t v)
{
    W.u16(v);
    return *this;
}
OgreMeshBuilder& OgreMeshBuilder::i32(std::int32_t v)
{
    W.s32(v);
    return *this;
}
OgreMeshBuilder& OgreMeshBuilder::f32(float v)
{
    W.f32(v);
    return *this;
}
OgreMeshBuilder& OgreMeshBuilder::text(const std::string& s)
{
    W.text(s).u8('\n');
    return *this;
}

OgreMeshBuilder& OgreMeshBuilder::declaration(const std::vector<Element>& elements)
{
    begin(0x5100);
    for (const Element& e : elements)
    {
        begin(0x5110);
        W.u16(e.source).u16(e.type).u16(e.semantic).u16(e.offsetBytes).u16(e.index);
        end();
    }
    return end();
}

OgreMeshBuilder& OgreMeshBuilder::vertexBuffer(std::uint16_t bind, std::uint16_t vertexSizeBytes,
                                               const std::vector<float>& data)
{
    begin(0x5200);
    // The vertex size is written as given and isn't compared with the number of floats.
    W.u16(bind).u16(vertexSizeBytes);
    begin(0x5210);
    for (float f : data)
        W.f32(f);
    end();
    return end();
}

OgreMeshBuilder& OgreMeshBuilder::subMesh(const std::string& material, bool shared,
                                          const std::vector<std::int32_t>& indices, bool indices32)
{
    begin(0x4000);
    text(material).boolean(shared).i32(static_cast<std::int32_t>(indices.size())).boolean(indices32);
    for (std::int32_t i : indices)
    {
        if (indices32)
            W.s32(i);
        else
            W.u16(static_cast<std::uint16_t>(i));
    }
    // With its own geometry the chunk stays open, so that its length also covers what the caller
    // writes before endSubMesh.
    if (shared)
        end();
    return *this;
}

} // namespace testsupport
