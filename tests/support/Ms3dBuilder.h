// Milkshape 3D model files (".ms3d") for tests: vertices, triangles,
// groups, materials and joints with keys, and for version 4 the extension
// block with comments, vertex-weight records and joint colours, each part
// optional so that a file can end where a test wants.
//
//     Ms3dBuilder ms3d;
//     ms3d.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
//     ms3d.triangles = {Ms3dBuilder::triangle({0, 1, 2}, 0)};
//     ms3d.groups = {{"g", {0}, 255}};
//     std::vector<uint8_t> bytes = ms3d.bytes();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class Ms3dBuilder
{
public:
    struct Vertex
    {
        float x = 0, y = 0, z = 0;
        std::int8_t bone = -1;
    };
    struct Triangle
    {
        std::array<std::uint16_t, 3> vertices{{0, 0, 0}};
        //! One normal per corner.
        std::array<float, 9> normals{{0, 0, 1, 0, 0, 1, 0, 0, 1}};
        std::array<float, 3> s{{0, 0, 0}};
        std::array<float, 3> t{{0, 0, 0}};
        std::uint8_t group = 0;
    };
    struct Group
    {
        std::string name;
        std::vector<std::uint16_t> triangles;
        //! 255: none.
        std::uint8_t material = 255;
    };
    struct Material
    {
        std::string name = "material";
        std::array<float, 4> ambient{{0.2f, 0.2f, 0.2f, 1}};
        std::array<float, 4> diffuse{{0.8f, 0.8f, 0.8f, 1}};
        std::array<float, 4> specular{{0, 0, 0, 1}};
        std::array<float, 4> emissive{{0, 0, 0, 1}};
        float shininess = 0;
        std::string texture;
        std::string alphaMap;
    };
    struct Key
    {
        float time = 0;
        std::array<float, 3> value{{0, 0, 0}};
    };
    struct Joint
    {
        std::string name;
        std::string parent;
        std::array<float, 3> rotation{{0, 0, 0}};
        std::array<float, 3> translation{{0, 0, 0}};
        std::vector<Key> rotationKeys;
        std::vector<Key> translationKeys;
    };
    struct Weights
    {
        std::array<std::int8_t, 3> bones{{-1, -1, -1}};
        std::array<std::uint8_t, 3> percent{{0, 0, 0}};
    };

    //! A triangle of the given corners in a group, normals +Z.
    static Triangle triangle(const std::array<std::uint16_t, 3>& corners, std::uint8_t group);

    std::vector<std::uint8_t> bytes() const;

    std::int32_t version = 4;
    float framesPerSecond = 24;
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    std::vector<Group> groups;
    std::vector<Material> materials;
    std::vector<Joint> joints;

    // Version 4 only: the extension block is written when `extension` is
    // set; the weight records when `weights` is not empty (one per vertex);
    // `jointColourBytes` bytes of joint colours after them (-1: whole).
    bool extension = false;
    std::array<std::vector<std::string>, 4> comments;
    std::int32_t weightSubVersion = 2;
    std::vector<Weights> weights;
    long jointColourBytes = -1;
};

} // namespace testsupport
