/*
 * Appends little-endian fields to one growing buffer and keeps a stack of the places where a chunk
 * size is still owed. begin pushes a place and end fills in the innermost one, so chunks nest and
 * each begin needs its end before the bytes are taken.
 */
#include "support/B3dBuilder.h"

namespace testsupport
{

B3dBuilder& B3dBuilder::begin(const std::string& id)
{
    // A longer id is cut to four characters; a shorter one is not padded, and the size would then
    // follow too early.
    W.text(id.substr(0, 4));
    Open.push_back(W.size());
    W.u32(0);
    return *this;
}

B3dBuilder& B3dBuilder::end()
{
    // Needs an open chunk: the stack must not be empty here.
    const std::size_t at = Open.back();
    Open.pop_back();
    // The size leaves out the id and the size field itself. A lone TRIS chunk with a brush and
    // three ids has its size at 4 and ends at 24, so 24 - 4 - 4 = 16 is written.
    W.patchU32(at, static_cast<std::uint32_t>(W.size() - at - 4));
    return *this;
}

B3dBuilder& B3dBuilder::header(const std::string& id, std::int32_t size)
{
    W.text(id.substr(0, 4)).s32(size);
    return *this;
}

B3dBuilder& B3dBuilder::s32(std::int32_t v)
{
    W.s32(v);
    return *this;
}

B3dBuilder& B3dBuilder::f32(float v)
{
    W.f32(v);
    return *this;
}

B3dBuilder& B3dBuilder::str(const std::string& s)
{
    W.text(s).u8(0);
    return *this;
}

B3dBuilder& B3dBuilder::node(const std::string& name, const std::vector<float>& position,
                             const std::vector<float>& scale, const std::vector<float>& rotation)
{
    str(name);
    for (float v : position)
        f32(v);
    for (float v : scale)
        f32(v);
    for (float v : rotation)
        f32(v);
    return *this;
}

B3dBuilder& B3dBuilder::vertices(std::int32_t flags, std::int32_t sets, std::int32_t perSet,
                                 const std::vector<float>& floats)
{
    begin("VRTS").s32(flags).s32(sets).s32(perSet);
    for (float v : floats)
        f32(v);
    return end();
}

B3dBuilder& B3dBuilder::triangles(std::int32_t brushId, const std::vector<std::int32_t>& ids)
{
    begin("TRIS").s32(brushId);
    for (std::int32_t id : ids)
        s32(id);
    return end();
}

B3dBuilder& B3dBuilder::texture(const std::string& file, std::int32_t flags, std::int32_t blend, float xScale,
                                float yScale)
{
    str(file).s32(flags).s32(blend).f32(0).f32(0).f32(xScale).f32(yScale).f32(0);
    return *this;
}

B3dBuilder& B3dBuilder::brush(const std::string& name, const std::vector<float>& rgbaShine, std::int32_t blend,
                              std::int32_t fx, const std::vector<std::int32_t>& textureIds)
{
    str(name);
    for (float v : rgbaShine)
        f32(v);
    s32(blend).s32(fx);
    for (std::int32_t id : textureIds)
        s32(id);
    return *this;
}

} // namespace testsupport
