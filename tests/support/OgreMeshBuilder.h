// Binary Ogre mesh files for tests: marker, version line and nested chunks
// whose lengths are patched when each closes, in either byte order.
//
//     OgreMeshBuilder b;                       // little-endian, v1.40
//     b.begin(0x3000).boolean(false);          // mesh
//     b.begin(0x5000).i32(3);                  // shared geometry
//     b.declaration({{0, 2, 1, 0, 0}});        // position at offset 0
//     b.vertexBuffer(0, 12, {0,0,0, 1,0,0, 0,1,0});
//     b.end();                                 // geometry
//     b.subMesh("mat", true, {0, 1, 2});
//     b.end();                                 // mesh
//     std::vector<uint8_t> bytes = b.bytes();
#pragma once

#include "support/ByteWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class OgreMeshBuilder
{
public:
    struct Element
    {
        std::uint16_t source, type, semantic, offsetBytes, index;
    };

    explicit OgreMeshBuilder(bool bigEndian = false, const std::string& version = "[MeshSerializer_v1.40]");

    //! Opens a chunk: its id and a length patched by end().
    OgreMeshBuilder& begin(std::uint16_t id);
    OgreMeshBuilder& end();
    //! A chunk header with a length as given (nothing patched).
    OgreMeshBuilder& header(std::uint16_t id, std::uint32_t length);

    OgreMeshBuilder& boolean(bool v);
    OgreMeshBuilder& u16(std::uint16_t v);
    OgreMeshBuilder& i32(std::int32_t v);
    OgreMeshBuilder& f32(float v);
    //! The text and a line feed.
    OgreMeshBuilder& text(const std::string& s);

    //! A 0x5100 chunk of 0x5110 elements.
    OgreMeshBuilder& declaration(const std::vector<Element>& elements);
    //! A 0x5200 chunk with its 0x5210 data.
    OgreMeshBuilder& vertexBuffer(std::uint16_t bind, std::uint16_t vertexSizeBytes, const std::vector<float>& data);
    //! A whole 0x4000 chunk; without shared vertices it is followed by the
    //! geometry the caller writes next (call endSubMesh after it).
    OgreMeshBuilder& subMesh(const std::string& material, bool shared, const std::vector<std::int32_t>& indices,
                             bool indices32 = false);
    OgreMeshBuilder& endSubMesh() { return end(); }

    std::vector<std::uint8_t> bytes() const { return W.data(); }

private:
    ByteWriter W;
    std::vector<std::size_t> Open;
    bool PendingSubMesh = false;
};

} // namespace testsupport
