/*
 * Lays out a Quake 2 model in memory: bytes works out the offsets first and then writes the
 * sections in that same order. The offsets are computed, not measured, so a change to a record's
 * fields must also change its size in the sums. patch32 then edits the finished bytes.
 */
#include "support/Md2Builder.h"

#include "support/ByteWriter.h"

namespace testsupport
{

// The first frame added sets the vertex count for the whole file, so later frames need as many
// vertices. Returning the builder lets calls be chained.
Md2Builder& Md2Builder::frame(const std::string& name, const std::array<float, 3>& scale,
                              const std::array<float, 3>& translate,
                              const std::vector<std::array<std::uint8_t, 4>>& vertices)
{
    frames.push_back(Frame{name, scale, translate, vertices});
    return *this;
}

std::vector<std::uint8_t> Md2Builder::bytes() const
{
    const std::size_t vertexCount = frames.empty() ? 0 : frames[0].vertices.size();
    // 40 is the scale (12), translation (12) and name (16). Three vertices without padding give
    // 52.
    const std::size_t frameSize = 40 + 4 * vertexCount + framePadding;
    const std::size_t headerSize = 68;
    // With three texture coordinates, one triangle and that one frame, the sections start at 68,
    // 80 and 92, and the file ends at 144.
    const std::size_t texcoordsAt = headerSize;
    const std::size_t trianglesAt = texcoordsAt + 4 * texcoords.size();
    const std::size_t framesAt = trianglesAt + 12 * triangles.size();
    const std::size_t endAt = framesAt + frameSize * frames.size();

    ByteWriter w;
    w.text("IDP2").s32(8).s32(skinWidth).s32(skinHeight).u32(static_cast<std::uint32_t>(frameSize));
    w.s32(0).u32(static_cast<std::uint32_t>(vertexCount)).u32(static_cast<std::uint32_t>(texcoords.size()));
    w.u32(static_cast<std::uint32_t>(triangles.size())).s32(0).u32(static_cast<std::uint32_t>(frames.size()));
    w.u32(static_cast<std::uint32_t>(headerSize)).u32(static_cast<std::uint32_t>(texcoordsAt));
    w.u32(static_cast<std::uint32_t>(trianglesAt)).u32(static_cast<std::uint32_t>(framesAt));
    w.u32(static_cast<std::uint32_t>(endAt)).u32(static_cast<std::uint32_t>(endAt));
    for (const auto& t : texcoords)
        w.s16(t[0]).s16(t[1]);
    for (const auto& t : triangles)
        for (std::uint16_t i : t)
            w.u16(i);
    for (const Frame& f : frames)
    {
        for (float s : f.scale)
            w.f32(s);
        for (float t : f.translate)
            w.f32(t);
        // A name of 16 characters fills the field without a terminator.
        std::string name = f.name.substr(0, 16);
        w.text(name).fill(16 - name.size());
        for (const auto& v : f.vertices)
            w.u8(v[0]).u8(v[1]).u8(v[2]).u8(v[3]);
        // Nonzero filler shows up a reader that steps by the vertex count instead of the stored
        // frame size.
        w.fill(framePadding, 0xAB);
    }
    return w.data();
}

// The at call throws std::out_of_range when the field runs past the end.
void Md2Builder::patch32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace testsupport
