// Shared pieces of the mesh loader and writer tests: a file system, a null
// driver and a scene manager to make loaders and writers with, meshes built
// from positions, and loads from bytes in memory.
#pragma once

#include "core/DuzAlloc.h"
#include "io/CFileSystem.h"
#include "io/IReadFile.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshCache.h"
#include "scene/IMeshLoader.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "support/FakeVideoDriver.h"
#include "video/CNullMaterialRenderer.h"
#include "video/EMaterialTypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace loadertest
{

using namespace duz;

// The services loaders and writers are made with, alive for one test. The
// driver "loads" only the texture names it is told about and records every
// name asked for.
class LoaderServices
{
public:
    LoaderServices()
        : FileSystem(io::createFileSystem()),
          Driver(new testsupport::FakeVideoDriver()),
          SceneManager(DUZ_NEW scene::CSceneManager(Driver, FileSystem, nullptr))
    {
        // A renderer per built-in type, as the null driver has, so that
        // material types go by name through the material attributes.
        for (u32 i = 0; video::sBuiltInMaterialTypeNames[i]; ++i)
        {
            video::IMaterialRenderer* r = DUZ_NEW video::CNullMaterialRenderer();
            Driver->addMaterialRenderer(r);
            r->drop();
        }
    }
    ~LoaderServices()
    {
        SceneManager->drop();
        Driver->drop();
        FileSystem->drop();
    }
    LoaderServices(const LoaderServices&) = delete;
    LoaderServices& operator=(const LoaderServices&) = delete;

    io::IFileSystem* FileSystem;
    testsupport::FakeVideoDriver* Driver;
    scene::CSceneManager* SceneManager;
};

inline video::S3DVertex vertexAt(f32 x, f32 y, f32 z)
{
    return video::S3DVertex(x, y, z, 0, 0, 1, video::SColor(255, 255, 255, 255), 0, 0);
}

//! A standard buffer of the given positions and indices (one reference).
inline scene::CMeshBuffer<video::S3DVertex>* standardBuffer(const std::vector<core::vector3df>& positions,
                                                            const std::vector<u16>& indices)
{
    auto* buffer = DUZ_NEW scene::CMeshBuffer<video::S3DVertex>();
    for (const core::vector3df& p : positions)
        buffer->Vertices.push_back(vertexAt(p.X, p.Y, p.Z));
    for (u16 i : indices)
        buffer->Indices.push_back(i);
    buffer->recalculateBoundingBox();
    return buffer;
}

//! A mesh holding the buffers (it grabs them; the caller's references are
//! dropped here).
inline scene::SMesh* meshOf(std::vector<scene::IMeshBuffer*> buffers)
{
    scene::SMesh* mesh = DUZ_NEW scene::SMesh();
    for (scene::IMeshBuffer* b : buffers)
    {
        mesh->addMeshBuffer(b);
        b->drop();
    }
    mesh->recalculateBoundingBox();
    return mesh;
}

//! The loader's mesh of the bytes, read as a file called name.
inline scene::IAnimatedMesh* loadBytes(scene::IMeshLoader& loader, const std::string& bytes, const char* name)
{
    u8* copy = DUZ_NEW u8[bytes.size() + 1];
    std::memcpy(copy, bytes.data(), bytes.size());
    io::IReadFile* file = io::createMemoryReadFile(copy, static_cast<s32>(bytes.size()), name, true);
    scene::IAnimatedMesh* mesh = loader.createMesh(file);
    file->drop();
    return mesh;
}

inline std::string bytesOf(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

//! The faces a second reader of mesh files (the assimp command of Debian's
//! assimp-utils) finds in the file at path; -1 when it cannot read it.
inline long secondReaderFaces(const std::string& path)
{
    FILE* p = popen(("assimp info '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return -1;
    std::string out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), p)) > 0)
        out.append(chunk, n);
    if (pclose(p) != 0)
        return -1;
    const size_t at = out.find("\nFaces:");
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + 7, nullptr, 10);
}

} // namespace loadertest
