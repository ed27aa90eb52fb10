/*
 * Lays out a Quake 3 model: header, frame records, tags, then one self-contained block per
 * surface. surfaceAt and md3SurfaceSize predict positions that bytes stores in the headers before
 * the data is written, so they must match its writing loops field for field.
 */
#include "support/Md3Builder.h"

#include "support/ByteWriter.h"

namespace testsupport
{

namespace
{

// Keeps at most width - 1 characters, so at least one fill byte follows the name: a 64-character
// name in a 64-byte field loses its last one. The width must be at least 1.
void md3Name(ByteWriter& w, const std::string& name, std::size_t width)
{
    const std::string cut = name.substr(0, width - 1);
    w.text(cut).fill(width - cut.size());
}

// The first frame's vertex count stands for all frames. Three texture coordinates, one triangle
// and two frames of three vertices, without skins, give 108 + 12 + 24 + 48 = 192.
std::size_t md3SurfaceSize(const Md3Builder::Surface& s)
{
    const std::size_t vertices = s.frames.empty() ? 0 : s.frames[0].size();
    return 108 + 68 * s.skins.size() + 12 * s.triangles.size() + 8 * s.texcoords.size() +
           8 * vertices * s.frames.size();
}

} // namespace

// The reference points into the surfaces vector, so adding another surface may invalidate it;
// finish filling one before adding the next.
Md3Builder::Surface& Md3Builder::surface(const std::string& name)
{
    surfaces.push_back(Surface());
    surfaces.back().name = name;
    return surfaces.back();
}

std::size_t Md3Builder::surfaceAt(std::size_t i) const
{
    const std::size_t tagsPerFrame = tags.empty() ? 0 : tags[0].size();
    // A frame record is 56 bytes and a tag 112 (name 64, position 12, axes 36). Two frames with
    // one tag each put the first surface at 108 + 112 + 224 = 444.
    std::size_t at = 108 + 56 * static_cast<std::size_t>(frameCount) + 112 * tagsPerFrame * tags.size();
    // An index at or past the surface count gives the end of the file, which bytes uses for its
    // end offset.
    for (std::size_t k = 0; k < i && k < surfaces.size(); ++k)
        at += md3SurfaceSize(surfaces[k]);
    return at;
}

std::vector<std::uint8_t> Md3Builder::bytes() const
{
    const std::size_t tagsPerFrame = tags.empty() ? 0 : tags[0].size();
    const std::size_t framesAt = 108;
    const std::size_t tagsAt = framesAt + 56 * static_cast<std::size_t>(frameCount);
    const std::size_t end = surfaceAt(surfaces.size());

    ByteWriter w;
    w.text("IDP3").s32(15);
    md3Name(w, "models/test.md3", 64);
    w.s32(0).s32(frameCount).u32(static_cast<std::uint32_t>(tagsPerFrame));
    w.u32(static_cast<std::uint32_t>(surfaces.size())).s32(1).u32(static_cast<std::uint32_t>(framesAt));
    w.u32(static_cast<std::uint32_t>(tagsAt)).u32(static_cast<std::uint32_t>(surfaceAt(0)));
    w.u32(static_cast<std::uint32_t>(end));

    // Frame records: bounds, origin, radius and name, which the loader skips.
    for (std::int32_t f = 0; f < frameCount; ++f)
    {
        w.fill(40);
        md3Name(w, "frame", 16);
    }
    for (const std::vector<Tag>& frame : tags)
        for (const Tag& t : frame)
        {
            md3Name(w, t.name, 64);
            for (float v : t.position)
                w.f32(v);
            for (float v : t.axes)
                w.f32(v);
        }

    for (const Surface& s : surfaces)
    {
        const std::size_t vertices = s.frames.empty() ? 0 : s.frames[0].size();
        // These offsets count from the start of the surface, not of the file.
        const std::size_t skinsAt = 108;
        const std::size_t trianglesAt = skinsAt + 68 * s.skins.size();
        const std::size_t texcoordsAt = trianglesAt + 12 * s.triangles.size();
        const std::size_t verticesAt = texcoordsAt + 8 * s.texcoords.size();
        w.text("IDP3");
        md3Name(w, s.name, 64);
        w.s32(0).u32(static_cast<std::uint32_t>(s.frames.size())).u32(static_cast<std::uint32_t>(s.skins.size()));
        w.u32(static_cast<std::uint32_t>(vertices)).u32(static_cast<std::uint32_t>(s.triangles.size()));
        // The triangle offset is stored before the skin offset, though the skins come first in the
        // data.
        w.u32(static_cast<std::uint32_t>(trianglesAt)).u32(static_cast<std::uint32_t>(skinsAt));
        w.u32(static_cast<std::uint32_t>(texcoordsAt)).u32(static_cast<std::uint32_t>(verticesAt));
        // The surface's full size serves as the step to the next surface.
        w.u32(static_cast<std::uint32_t>(md3SurfaceSize(s)));
        for (std::size_t k = 0; k < s.skins.size(); ++k)
        {
            md3Name(w, s.skins[k], 64);
            w.s32(static_cast<std::int32_t>(k));
        }
        for (const auto& t : s.triangles)
            w.s32(t[0]).s32(t[1]).s32(t[2]);
        for (const auto& t : s.texcoords)
            w.f32(t[0]).f32(t[1]);
        for (const std::vector<Vertex>& frame : s.frames)
            for (const Vertex& v : frame)
                w.s16(v.x).s16(v.y).s16(v.z).u8(v.a).u8(v.b);
    }
    return w.data();
}

// For a surface field, add surfaceAt(i) to the constant: kSurfaceSkinCountAt alone is 76, the same
// as kFrameCountAt, and would change the file header.
void Md3Builder::patch32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace testsupport
