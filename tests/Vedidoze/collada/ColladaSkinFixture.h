// Skinned, morphing and modular meshes are tested over the common GL driver
// on the recording GL table (the driver that lends process buffers from its
// scratch heap) or over the fake driver, which lends nothing. The fixture
// makes a device with either driver and builds documents through it.
#pragma once

#include "collada/CColladaDatabase.h"
#include "collada/CColladaSkinnedMesh.h"
#include "collada/CRootSceneNode.h"
#include "core/CProcessBufferHeap.h"
#include "support/BcolBuilder.h"
#include "support/FakeVideoDriver.h"
#include "support/GLDriverTestSupport.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <string>
#include <vector>

namespace colladatest
{

class ColladaSkinFixture : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        Rec.setIntegers(GL_MAX_TEXTURE_UNITS, {4});
        Rec.setIntegers(GL_MAX_LIGHTS, {8});
        Rec.setString(GL_VERSION, "OpenGL ES-CM 1.1 Test");
        makeDevice(false);
    }
    void TearDown() override
    {
        Db = duz::collada::CColladaDatabase();
        if (Device)
            Device->drop();
        Device = nullptr;
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        DeviceFixture::TearDown();
    }

    //! A device over the GL driver, or (lendNothing) over the fake driver.
    void makeDevice(bool lendNothing)
    {
        Db = duz::collada::CColladaDatabase();
        if (Device)
            Device->drop();
        GL = nullptr;
        Fake = nullptr;
        testsupport::DeviceHooks hooks;
        hooks.makeDriver = [this, lendNothing](duz::io::IFileSystem*,
                                               const duz::core::dimension2d<duz::s32>& size) -> duz::video::IVideoDriver* {
            if (lendNothing)
            {
                Fake = DUZ_NEW testsupport::FakeVideoDriver();
                return Fake;
            }
            duz::SVedidozeCreationParameters params;
            params.WindowSize = size;
            GL = new gldrivertest::TestGLDriver(params);
            GL->genericDriverInit(size, false);
            return GL;
        };
        Device = DUZ_NEW testsupport::TestDevice(testsupport::nullParams(), hooks);
        Smgr = Device->getSceneManager();
    }
    duz::video::IVideoDriver* driver() const
    {
        return GL ? static_cast<duz::video::IVideoDriver*>(GL) : static_cast<duz::video::IVideoDriver*>(Fake);
    }

    duz::collada::CColladaDatabase& load(const testsupport::BcolDocument& doc, const std::string& name = "skin.bcol")
    {
        Db = duz::collada::CColladaDatabase();
        const std::string path = Dir.write(name, testsupport::BcolBuilder::write(doc).bytes);
        Db = duz::collada::CColladaDatabase(path.c_str(), nullptr);
        return Db;
    }

    test::RecordingGL Rec;
    testsupport::TempDir Dir;
    testsupport::TestDevice* Device = nullptr;
    gldrivertest::TestGLDriver* GL = nullptr;
    testsupport::FakeVideoDriver* Fake = nullptr;
    duz::scene::ISceneManager* Smgr = nullptr;
    duz::collada::CColladaDatabase Db;
};

//! A geometry of one triangle-list buffer over separate float positions
//! (and normals when given) of positions.size() / 3 vertices.
inline testsupport::BcolGeometryDesc skinTestGeometry(const std::string& id, const std::vector<float>& positions,
                                                      const std::vector<float>& normals = {})
{
    testsupport::BcolGeometryDesc g;
    g.id = id;
    const auto vertices = static_cast<std::uint16_t>(positions.size() / 3);
    g.sources.push_back({6, static_cast<std::int32_t>(positions.size()), testsupport::bcolFloatBytes(positions)});
    testsupport::BcolMeshBufferDesc b;
    b.position = 0;
    if (!normals.empty())
    {
        g.sources.push_back({6, static_cast<std::int32_t>(normals.size()), testsupport::bcolFloatBytes(normals)});
        b.normal = 1;
    }
    for (std::uint16_t v = 0; v + 2 < vertices; v += 3)
        b.indices.insert(b.indices.end(), {v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2)});
    if (b.indices.empty())
        b.indices = {0, 0, 0};
    b.minIndex = 0;
    b.maxIndex = static_cast<std::uint16_t>(vertices - 1);
    g.buffers.push_back(b);
    return g;
}

} // namespace colladatest
