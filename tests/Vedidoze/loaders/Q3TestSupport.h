// Services for the Quake 3 level and shader tests: a file system over
// files in memory that also answers existFile from them and records each
// question, the fake driver and a scene manager over both.
#pragma once

#include "LoaderTestSupport.h"
#include "support/MemoryFileSystem.h"

#include <string>
#include <vector>

namespace q3test
{

using namespace duz;

class Q3MemoryFileSystem : public testsupport::MemoryFileSystem
{
public:
    bool existFile(const c8* filename) const override
    {
        Asked.push_back(filename ? filename : "");
        return filename && Files.count(filename) != 0;
    }
    bool existFile(const core::stringc& filename) const override { return existFile(filename.c_str()); }

    mutable std::vector<std::string> Asked;
};

class Q3Services
{
public:
    Q3Services()
        : FileSystem(new Q3MemoryFileSystem()),
          Driver(new testsupport::FakeVideoDriver()),
          SceneManager(DUZ_NEW scene::CSceneManager(Driver, FileSystem, nullptr))
    {
        Driver->makeTexturesFromImages(true);
    }
    ~Q3Services()
    {
        SceneManager->drop();
        Driver->drop();
        FileSystem->drop();
    }
    Q3Services(const Q3Services&) = delete;
    Q3Services& operator=(const Q3Services&) = delete;

    //! A texture file the file system has and the driver loads.
    void texture(const std::string& name)
    {
        FileSystem->put(name, "x");
        Driver->addLoadableName(name);
    }

    Q3MemoryFileSystem* FileSystem;
    testsupport::FakeVideoDriver* Driver;
    scene::CSceneManager* SceneManager;
};

} // namespace q3test
