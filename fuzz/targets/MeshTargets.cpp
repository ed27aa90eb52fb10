// Mesh loaders: each reads a memory file named with its extension; a mesh
// that loads has every vertex and index of every buffer touched, and every
// index checked against its buffer's vertices.
#include "FuzzInput.h"
#include "FuzzServices.h"
#include "FuzzTargets.h"

#include "scene/IAnimatedMesh.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/loaders/CB3DMeshFileLoader.h"
#include "scene/loaders/CDuzMeshFileLoader.h"
#include "scene/loaders/COBJMeshFileLoader.h"
#include "scene/loaders/COgreMeshFileLoader.h"
#include "scene/loaders/CSTLMeshFileLoader.h"
#include "scene/loaders/CXMeshFileLoader.h"
#include "video/S3DVertex.h"

#include <cstdlib>
#include <cstring>

namespace rookfuzz
{

void walkFuzzedMesh(duz::scene::IAnimatedMesh* animated)
{
    if (!animated)
        return;
    unsigned sum = 0;
    for (duz::u32 frame = 0; frame < animated->getFrameCount() && frame < 4; ++frame)
    {
        duz::scene::IMesh* mesh = animated->getMesh(static_cast<duz::s32>(frame));
        if (!mesh)
            continue;
        for (duz::u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        {
            const duz::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            if (!buffer)
                continue;
            const std::size_t vertices = buffer->getVertexCount();
            if (vertices)
                sum += fuzzTouchBytes(buffer->getVertices(),
                                      vertices * duz::video::getVertexPitchFromType(buffer->getVertexType()));
            const std::size_t indices = buffer->getIndexCount();
            if (!indices)
                continue;
            if (buffer->getIndexType() == duz::video::EIT_16BIT)
            {
                const duz::u16* idx = static_cast<const duz::u16*>(buffer->getIndices());
                for (std::size_t i = 0; i < indices; ++i)
                    if (idx[i] >= vertices)
                        std::abort(); // an index past the vertices would be drawn from outside
            }
            else
            {
                const duz::u32* idx = static_cast<const duz::u32*>(buffer->getIndices());
                for (std::size_t i = 0; i < indices; ++i)
                    if (idx[i] >= vertices)
                        std::abort();
            }
        }
    }
    (void)sum;
    animated->drop();
}

namespace
{

// What the loaders that reach beyond their file are made with: a side file
// system (no disk), a driver that has no textures, and a scene manager.
// Made once for the run (a scene manager costs more to make than most
// inputs take to read; the loaders only ask it for the driver, the mesh
// manipulator and the load parameters): what an input can leave behind is
// reset before the next, the side file and the driver's journal of names.
class FuzzMeshServices
{
public:
    FuzzMeshServices()
        : Files(DUZ_NEW FuzzSideFileSystem()), Driver(DUZ_NEW testsupport::FakeVideoDriver()),
          SceneManager(DUZ_NEW duz::scene::CSceneManager(Driver, Files, nullptr))
    {
    }
    ~FuzzMeshServices()
    {
        SceneManager->drop();
        Driver->drop();
        Files->drop();
    }
    FuzzMeshServices(const FuzzMeshServices&) = delete;
    FuzzMeshServices& operator=(const FuzzMeshServices&) = delete;

    FuzzSideFileSystem* Files;
    testsupport::FakeVideoDriver* Driver;
    duz::scene::CSceneManager* SceneManager;
};

FuzzMeshServices& fuzzMeshServices()
{
    static FuzzMeshServices* services = new FuzzMeshServices();
    static const std::uint8_t none = 0;
    services->Files->setSideFile(&none, 0, false);
    services->Driver->clearRecords();
    return *services;
}

} // namespace

// What separates an Ogre mesh from its material script in one input.
const char kFuzzOgreMaterialMarker[] = "\n--material--\n";

int fuzzStlMesh(const std::uint8_t* data, std::size_t size)
{
    FuzzMemoryFile file(data, size, "fuzz.stl");
    duz::scene::CSTLMeshFileLoader loader;
    walkFuzzedMesh(loader.createMesh(file.get()));
    return 0;
}

int fuzzObjMesh(const std::uint8_t* data, std::size_t size)
{
    // Material libraries named by the file read the same bytes: the OBJ and
    // MTL readers share the input, as both are lines of keywords.
    FuzzMeshServices& services = fuzzMeshServices();
    services.Files->setSideFile(data, size, true);
    FuzzMemoryFile file(data, size, "fuzz/model.obj");
    duz::scene::COBJMeshFileLoader loader(services.SceneManager, services.Files);
    walkFuzzedMesh(loader.createMesh(file.get()));
    return 0;
}

int fuzzOgreMesh(const std::uint8_t* data, std::size_t size)
{
    // The mesh, then (after the marker, when present) its material script.
    FuzzMeshServices& services = fuzzMeshServices();
    std::size_t meshSize = size;
    const std::size_t markerSize = sizeof(kFuzzOgreMaterialMarker) - 1;
    for (std::size_t i = 0; i + markerSize <= size; ++i)
    {
        if (!std::memcmp(data + i, kFuzzOgreMaterialMarker, markerSize))
        {
            meshSize = i;
            services.Files->setSideFile(data + i + markerSize, size - i - markerSize, true);
            break;
        }
    }
    FuzzMemoryFile file(data, meshSize, "fuzz/model.mesh");
    duz::scene::COgreMeshFileLoader loader(services.Files, services.Driver);
    walkFuzzedMesh(loader.createMesh(file.get()));
    return 0;
}

int fuzzXmlMesh(const std::uint8_t* data, std::size_t size)
{
    FuzzMeshServices& services = fuzzMeshServices();
    FuzzMemoryFile file(data, size, "fuzz/model.redazud");
    duz::scene::CDuzMeshFileLoader loader(services.SceneManager, services.Files);
    walkFuzzedMesh(loader.createMesh(file.get()));
    return 0;
}

int fuzzB3dMesh(const std::uint8_t* data, std::size_t size)
{
    FuzzMeshServices& services = fuzzMeshServices();
    FuzzMemoryFile file(data, size, "fuzz/model.b3d");
    duz::scene::CB3DMeshFileLoader loader(services.SceneManager);
    duz::scene::IAnimatedMesh* mesh = loader.createMesh(file.get());
    if (mesh)
    {
        // Posed at a few frames (skinning follows every weight), then walked.
        mesh->grab();
        for (duz::s32 frame : {0, 1, 7})
            mesh->getMesh(frame);
        mesh->drop();
    }
    walkFuzzedMesh(mesh);
    return 0;
}

int fuzzXMesh(const std::uint8_t* data, std::size_t size)
{
    FuzzMeshServices& services = fuzzMeshServices();
    FuzzMemoryFile file(data, size, "fuzz/model.x");
    duz::scene::CXMeshFileLoader loader(services.SceneManager, services.Files);
    duz::scene::IAnimatedMesh* mesh = loader.createMesh(file.get());
    if (mesh)
    {
        // Posed at a few frames (skinning follows every weight), then walked.
        mesh->grab();
        for (duz::s32 frame : {0, 1, 7})
            mesh->getMesh(frame);
        mesh->drop();
    }
    walkFuzzedMesh(mesh);
    return 0;
}

} // namespace rookfuzz
