// What the city benchmarks stand on: the test city written by the
// generator into a temporary folder that becomes the working folder, a
// null device, the ground's triangles and, when asked, the navigation
// arrays, then the physics world and the object tables. Its destructor
// tears the pools, the physics and the device down and returns to the
// former folder; the benchmark deletes its own objects first.
#pragma once

#include "Core/Application.h"
#include "World/LevelObject.h"
#include "World/PhysicAttributes.h"
#include "World/SceneNodeManager.h"
#include "citygen/CityGenerator.h"
#include "collada/CColladaDatabase.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "support/CarSceneBuilder.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace testsupport
{

class BenchTestCity
{
public:
    BenchTestCity(const char* benchName, bool withCarFiles, bool withNavigation) : Name(benchName)
    {
        std::ifstream in(ROOKMERE_TEST_CITY_TEXT, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!citygen::writeCity(text.str(), Dir.path(), error) ||
            (withCarFiles && !testsupport::writeCarFiles(Dir.path())))
        {
            std::fprintf(stderr, "%s: %s\n", Name, error.c_str());
            return;
        }
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd) || chdir(Dir.path().c_str()) != 0)
            return;
        OldFolder = cwd;
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        Device = new TestDevice(nullParams());
        Application::GetInstance()->setDevice(Device);
        duz::scene::ISceneNode* ground = Device->getSceneManager()->loadColladaScene("./santa_monica_heightmap.bcol");
        if (!ground)
            return;
        PhysicAttributes::CreateNeighborTris(ground, 0);
        ground->drop();
        if (withNavigation && !PhysicAttributes::LoadArrays("./nav_mesh_arrays.bin"))
            return;
        PhysicAttributes::InitWorld();
        LevelObject::setup();
        Ready = true;
    }
    ~BenchTestCity()
    {
        SceneNodeManager::getInstance()->tearDown();
        PhysicAttributes::reset();
        Application::GetInstance()->setDevice(nullptr);
        if (!OldFolder.empty() && chdir(OldFolder.c_str()) != 0)
            std::fprintf(stderr, "%s: cannot return to the former folder\n", Name);
    }
    BenchTestCity(const BenchTestCity&) = delete;
    BenchTestCity& operator=(const BenchTestCity&) = delete;

    //! The city, its ground and the world are in place.
    bool ready() const { return Ready; }
    TestDevice* device() const { return Device; }

private:
    const char* Name;
    TempDir Dir;
    TestDevice* Device = nullptr;
    std::string OldFolder;
    bool Ready = false;
};

} // namespace testsupport
