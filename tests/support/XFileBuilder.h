// DirectX model files for tests, written as text or as binary with 32- or
// 64-bit floats from the same calls, so one model can be read in every
// encoding. Each call writes one piece in the layout the format uses (text:
// numbers with their ";" and "," separators; binary: name, brace and string
// tokens, numbers as integer and float lists).
//
//     XFileBuilder x(XFileBuilder::Text);
//     x.begin("Frame", "Root").frameMatrix(identity);
//     x.begin("Mesh", "quad").meshData({{0,0,0}, {1,0,0}, {1,1,0}, {0,1,0}}, {{0, 1, 2, 3}});
//     x.materialList(1, {0}).material({1, 0, 0, 1}, 0, {0, 0, 0}, {0, 0, 0}, {"wall.png"}).end();
//     x.end().end();
//     std::vector<uint8_t> bytes = x.bytes();
#pragma once

#include "support/ByteWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class XFileBuilder
{
public:
    enum Encoding
    {
        Text,
        Binary32,
        Binary64
    };

    explicit XFileBuilder(Encoding encoding);

    Encoding encoding() const { return E; }
    bool binary() const { return E != Text; }

    //! The 16-byte header (and, for text, its line end) then the body.
    std::vector<std::uint8_t> bytes() const;
    //! The body under a header of the given fields.
    std::vector<std::uint8_t> bytesWithHeader(const std::string& magic, const std::string& format,
                                              const std::string& floatSize) const;

    // Tokens.
    //! A name (identifier) token.
    XFileBuilder& name(const std::string& n);
    //! A type and an optional name, then "{".
    XFileBuilder& begin(const std::string& type, const std::string& objectName = "");
    //! "}".
    XFileBuilder& end();
    //! "{ name }", a reference to a named object.
    XFileBuilder& reference(const std::string& n);
    //! Integers: text "a;b;c;", binary one integer list.
    XFileBuilder& ints(const std::vector<std::uint32_t>& values);
    //! Floats: text "a;b;c;", binary one float list.
    XFileBuilder& floats(const std::vector<double>& values);
    //! A quoted string and its ";" (binary: a string token).
    XFileBuilder& string(const std::string& s);
    //! A separator written in text only (binary files have none).
    XFileBuilder& textOnly(const std::string& s);
    //! Raw bytes in either encoding.
    XFileBuilder& raw(const std::string& s);
    //! A binary token id (nothing in text).
    XFileBuilder& token(std::uint16_t id);
    //! A template declaration of DWORD members.
    XFileBuilder& templateDecl(const std::string& n, const std::vector<std::string>& members);

    // Whole pieces.
    XFileBuilder& frameMatrix(const std::array<float, 16>& m);
    //! The vertex and face arrays of a Mesh (after begin("Mesh")).
    XFileBuilder& meshData(const std::vector<std::array<float, 3>>& positions,
                           const std::vector<std::vector<std::uint32_t>>& faces);
    XFileBuilder& meshNormals(const std::vector<std::array<float, 3>>& normals,
                              const std::vector<std::vector<std::uint32_t>>& faces);
    XFileBuilder& textureCoords(const std::vector<std::array<float, 2>>& uv);
    //! Entries of (vertex index, red, green, blue, alpha).
    XFileBuilder& vertexColors(const std::vector<std::array<float, 5>>& entries);
    //! The head and numbers of a MeshMaterialList; materials and references
    //! follow, then end().
    XFileBuilder& materialList(std::uint32_t materials, const std::vector<std::uint32_t>& faceIndices);
    //! A whole Material object; a name makes it a top-level named material.
    XFileBuilder& material(const std::array<float, 4>& rgba, float power, const std::array<float, 3>& specular,
                           const std::array<float, 3>& emissive, const std::vector<std::string>& textures = {},
                           const std::string& materialName = "");
    XFileBuilder& skinMeshHeader(std::uint32_t perVertex, std::uint32_t perFace, std::uint32_t bones);
    XFileBuilder& skinWeights(const std::string& joint, const std::vector<std::uint32_t>& vertices,
                              const std::vector<float>& weights, const std::array<float, 16>& offset);
    //! An AnimationKey of (time, values) keys.
    XFileBuilder& animationKey(std::uint32_t type,
                               const std::vector<std::pair<std::uint32_t, std::vector<float>>>& keys);

    static const std::array<float, 16> kIdentity;

private:
    void sep(const std::string& s) { T += s; }

    Encoding E;
    std::string T;
    ByteWriter W;
};

} // namespace testsupport
