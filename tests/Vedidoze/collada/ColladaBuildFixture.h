// Loads builder documents through the resource-file manager of a test
// device over the fake driver, so tests see post-processed images the way
// the database builds from them.
#pragma once

#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "support/BcolBuilder.h"
#include "support/FakeVideoDriver.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <string>

namespace colladatest
{

class ColladaBuildFixture : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        testsupport::DeviceHooks hooks;
        hooks.makeDriver = [this](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&) -> duz::video::IVideoDriver* {
            Driver = DUZ_NEW testsupport::FakeVideoDriver();
            return Driver;
        };
        Device = DUZ_NEW testsupport::TestDevice(testsupport::nullParams(), hooks);
        Manager = duz::collada::CResFileManager::s_Inst;
    }
    void TearDown() override
    {
        Db = duz::collada::CColladaDatabase();
        Device->drop();
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        DeviceFixture::TearDown();
    }

    //! Writes the document under name and holds a handle on it in Db.
    duz::collada::CColladaDatabase& load(const testsupport::BcolDocument& doc, const std::string& name = "scene.bcol")
    {
        // The previous handle goes first: a file still registered under the
        // same path would be answered instead of the new one.
        Db = duz::collada::CColladaDatabase();
        const std::string path = put(name, doc);
        Db = duz::collada::CColladaDatabase(path.c_str(), nullptr);
        return Db;
    }
    std::string put(const std::string& name, const testsupport::BcolDocument& doc)
    {
        return Dir.write(name, testsupport::BcolBuilder::write(doc).bytes);
    }

    testsupport::TempDir Dir;
    testsupport::TestDevice* Device = nullptr;
    testsupport::FakeVideoDriver* Driver = nullptr;
    duz::collada::CResFileManager* Manager = nullptr;
    duz::collada::CColladaDatabase Db;
};

} // namespace colladatest
