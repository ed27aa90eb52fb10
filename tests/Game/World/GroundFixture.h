// Loads a builder's ground into the game as the city does: the height-map
// scene through the scene manager (bound with CreateNeighborTris) and the
// navigation file beside it. Everything the physics keeps in statics is
// put back before and after each test.
#pragma once

#include "World/LevelObject.h"
#include "World/PhysicAttributes.h"
#include "collada/CColladaDatabase.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "support/NavMeshBuilder.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace worldtest
{

using duz::core::vector3df;
using testsupport::NavMeshBuilder;
using testsupport::NavMeshDesc;
using testsupport::NavTriangleDesc;
namespace NavSet = testsupport::NavSet;

//! A grid of square cells, two triangles a cell: (c00, c10, c01) then
//! (c10, c11, c01), cell by cell along x, rows along y. Vertex (col, row)
//! is number row * (cols + 1) + col.
inline NavMeshDesc gridGround(int cols, int rows, float size, const std::function<std::uint16_t(int, int)>& setOf,
                              const std::function<float(int, int)>& heightOf = nullptr)
{
    NavMeshDesc d;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            d.vertices.push_back({c * size, r * size, heightOf ? heightOf(c, r) : 0.0f});
    const auto at = [cols](int c, int r) { return static_cast<std::uint16_t>(r * (cols + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            NavTriangleDesc a, b;
            a.v = {at(c, r), at(c + 1, r), at(c, r + 1)};
            b.v = {at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
            a.set = b.set = setOf(c, r);
            d.triangles.push_back(a);
            d.triangles.push_back(b);
        }
    return d;
}

class GroundFixture : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        Device = new testsupport::TestDevice(testsupport::nullParams());
        Smgr = Device->getSceneManager();
        PhysicAttributes::reset();
        LevelObject::setup();
    }
    void TearDown() override
    {
        PhysicAttributes::reset();
        Device->drop();
        DeviceFixture::TearDown();
    }

    //! Binds the builder's height map and reads nav (its own file when
    //! empty); answers what LoadArrays answered.
    bool load(const NavMeshBuilder& b, const std::vector<std::uint8_t>& nav = {})
    {
        const std::string ground = Dir.write("heightmap" + std::to_string(++Loads) + ".bcol", b.heightMapBytes());
        duz::scene::ISceneNode* scene = Smgr->loadColladaScene(ground.c_str());
        EXPECT_NE(nullptr, scene);
        if (!scene)
            return false;
        PhysicAttributes::CreateNeighborTris(scene, 0);
        scene->drop();
        const std::string file = Dir.write("nav_mesh_arrays.bin", nav.empty() ? b.file().bytes() : nav);
        return PhysicAttributes::LoadArrays(file.c_str());
    }

    //! The triangles a walk stamped in the query just made, as (set, first
    //! index) pairs.
    static std::vector<std::pair<int, int>> stampedTriangles()
    {
        std::vector<std::pair<int, int>> out;
        for (std::size_t s = 0; s < PhysicAttributes::s_neighbors.size(); ++s)
        {
            const auto& words = PhysicAttributes::s_neighbors[s][7];
            for (std::size_t t = 0; t < words.size(); ++t)
                if ((words[t] & ~3u) == PhysicAttributes::s_currentUsed)
                    out.push_back({static_cast<int>(s), static_cast<int>(3 * t)});
        }
        return out;
    }

    testsupport::TempDir Dir;
    testsupport::TestDevice* Device = nullptr;
    duz::scene::ISceneManager* Smgr = nullptr;
    int Loads = 0;
};

} // namespace worldtest
