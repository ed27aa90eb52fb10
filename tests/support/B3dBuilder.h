// Blitz3D model files for tests: nested chunks (4-character id, a size
// patched when the chunk closes, or given to lie) and the fields inside.
//
//     B3dBuilder b;
//     b.begin("BB3D").s32(1);
//     b.begin("NODE").node("root", {0, 0, 0});
//     b.begin("MESH").s32(-1);
//     b.vertices(0, 0, 0, {0,0,0, 1,0,0, 0,1,0}).triangles(-1, {0, 1, 2});
//     b.end().end().end();
//     std::vector<uint8_t> bytes = b.bytes();
#pragma once

#include "support/ByteWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class B3dBuilder
{
public:
    B3dBuilder() : W(ByteWriter::LittleEndian) {}

    //! Opens a chunk; its size is patched by end().
    B3dBuilder& begin(const std::string& id);
    B3dBuilder& end();
    //! A chunk header with a size as given (nothing patched).
    B3dBuilder& header(const std::string& id, std::int32_t size);

    B3dBuilder& s32(std::int32_t v);
    B3dBuilder& f32(float v);
    //! The text and its zero byte.
    B3dBuilder& str(const std::string& s);

    //! A NODE's fields: name, position, scale, rotation (W, X, Y, Z).
    B3dBuilder& node(const std::string& name, const std::vector<float>& position,
                     const std::vector<float>& scale = {1, 1, 1}, const std::vector<float>& rotation = {1, 0, 0, 0});
    //! A whole VRTS chunk: flags, sets, values per set, then the floats of
    //! every vertex as the flags and sets say.
    B3dBuilder& vertices(std::int32_t flags, std::int32_t sets, std::int32_t perSet, const std::vector<float>& floats);
    //! A whole TRIS chunk.
    B3dBuilder& triangles(std::int32_t brush, const std::vector<std::int32_t>& ids);
    //! One TEXS record.
    B3dBuilder& texture(const std::string& file, std::int32_t flags, std::int32_t blend = 2, float xScale = 1,
                        float yScale = 1);
    //! One BRUS record (after the chunk's texture count).
    B3dBuilder& brush(const std::string& name, const std::vector<float>& rgbaShine, std::int32_t blend,
                      std::int32_t fx, const std::vector<std::int32_t>& textureIds);

    std::vector<std::uint8_t> bytes() const { return W.data(); }

private:
    ByteWriter W;
    std::vector<std::size_t> Open;
};

} // namespace testsupport
