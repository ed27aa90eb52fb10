// Loaders that need a scene manager (the light-mapped levels, 3D Studio):
// each reads a memory file named with its
// extension through a scene manager on the null driver (they take the
// driver and their settings from it) over a file system without files;
// the textures a load made are let go after each input so that they do not
// pile up over millions of runs.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "io/CFileSystem.h"
#include "scene/CSceneManager.h"
#include "scene/loaders/C3DSMeshFileLoader.h"
#include "scene/loaders/CBSPMeshFileLoader.h"
#include "scene/loaders/CCSMLoader.h"
#include "scene/loaders/CDMFLoader.h"
#include "scene/loaders/CLWOMeshFileLoader.h"
#include "scene/loaders/CLMTSMeshFileLoader.h"
#include "scene/loaders/CMY3DMeshFileLoader.h"
#include "scene/loaders/COCTLoader.h"
#include "scene/loaders/CQ3LevelMesh.h"
#include "scene/SAnimatedMesh.h"
#include "video/CNullDriver.h"

#include <cstdlib>

namespace rookfuzz
{

namespace
{

// The disk as a fuzzed level finds it: none of the textures, scripts or
// other files it names is there (none is in the folder the fuzzer runs in
// either), answered without asking the system. A level naming a thousand
// textures would otherwise cost thousands of failing opens an input, more
// than the rest of its load.
class NoFilesFileSystem : public duz::io::CFileSystem
{
public:
    duz::io::IReadFile* createAndOpenFile(const duz::c8*) override { return nullptr; }
    bool existFile(const duz::c8*) const override { return false; }
    bool existFile(const duz::core::stringc&) const override { return false; }
    duz::core::stringc getAbsolutePath(const duz::core::stringc& filename) const override { return filename; }
};

struct LevelFuzzServices
{
    LevelFuzzServices()
        : FileSystem(new NoFilesFileSystem()),
          Driver(duz::video::createNullDriver(FileSystem, duz::core::dimension2d<duz::s32>(480, 320))),
          SceneManager(new duz::scene::CSceneManager(Driver, FileSystem, nullptr))
    {
    }
    duz::io::IFileSystem* FileSystem;
    duz::video::IVideoDriver* Driver;
    duz::scene::CSceneManager* SceneManager;
};

// Vertices the quad builder may make for the faces of one input that are
// no patches (see fuzzBspMesh).
const duz::s64 kQuadBudget = 4096;

// Made once for the process: a scene manager per input would cost more
// than the loads.
LevelFuzzServices& levelFuzzServices()
{
    static LevelFuzzServices* services = new LevelFuzzServices();
    return *services;
}

template <class Loader>
int fuzzLevel(Loader& loader, const std::uint8_t* data, std::size_t size, const char* name)
{
    FuzzMemoryFile file(data, size, name);
    walkFuzzedMesh(loader.createMesh(file.get()));
    levelFuzzServices().Driver->removeAllTextures();
    return 0;
}

} // namespace

int fuzzMy3dMesh(const std::uint8_t* data, std::size_t size)
{
    LevelFuzzServices& s = levelFuzzServices();
    static duz::scene::CMY3DMeshFileLoader* loader = new duz::scene::CMY3DMeshFileLoader(s.SceneManager, s.FileSystem);
    return fuzzLevel(*loader, data, size, "fuzz.my3d");
}

int fuzzDmfMesh(const std::uint8_t* data, std::size_t size)
{
    LevelFuzzServices& s = levelFuzzServices();
    static duz::scene::CDMFLoader* loader = new duz::scene::CDMFLoader(s.SceneManager, s.FileSystem);
    return fuzzLevel(*loader, data, size, "fuzz.dmf");
}

int fuzzCsmMesh(const std::uint8_t* data, std::size_t size)
{
    LevelFuzzServices& s = levelFuzzServices();
    static duz::scene::CCSMLoader* loader = new duz::scene::CCSMLoader(s.SceneManager, s.FileSystem);
    return fuzzLevel(*loader, data, size, "fuzz.csm");
}

int fuzzLmtsMesh(const std::uint8_t* data, std::size_t size)
{
    LevelFuzzServices& s = levelFuzzServices();
    static duz::scene::CLMTSMeshFileLoader* loader =
        new duz::scene::CLMTSMeshFileLoader(s.FileSystem, s.Driver, s.SceneManager->getParameters());
    return fuzzLevel(*loader, data, size, "fuzz.lmts");
}

int fuzz3dsMesh(const std::uint8_t* data, std::size_t size)
{
    LevelFuzzServices& s = levelFuzzServices();
    static duz::scene::C3DSMeshFileLoader* loader = new duz::scene::C3DSMeshFileLoader(s.SceneManager, s.FileSystem);
    return fuzzLevel(*loader, data, size, "fuzz.3ds");
}

int fuzzLwoMesh(const std::uint8_t* data, std::size_t size)
{
    LevelFuzzServices& s = levelFuzzServices();
    static duz::scene::CLWOMeshFileLoader* loader = new duz::scene::CLWOMeshFileLoader(s.SceneManager, s.FileSystem);
    return fuzzLevel(*loader, data, size, "fuzz.lwo");
}

int fuzzBspMesh(const std::uint8_t* data, std::size_t size)
{
    LevelFuzzServices& s = levelFuzzServices();
    static duz::scene::CBSPMeshFileLoader* loader = new duz::scene::CBSPMeshFileLoader(s.SceneManager, s.FileSystem);
    FuzzMemoryFile file(data, size, "fuzz.bsp");
    duz::scene::IAnimatedMesh* mesh = loader->createMesh(file.get());
    if (mesh)
    {
        // The load's three meshes, walked before mesh 0 is built anew: the
        // geometry, the shader-driven items and the billboards.
        auto* level = static_cast<duz::scene::CQ3LevelMesh*>(mesh);
        auto* loaded = new duz::scene::SAnimatedMesh();
        for (duz::s32 m = 0; m < 3; ++m)
            loaded->addMesh(level->getMesh(m));
        walkFuzzedMesh(loaded);
        level->getEntityList();

        // The alternative builders over the same records: mesh 0 anew, its
        // textures, and every face as a control grid. constructMesh has cut
        // every patch face it takes into quads, from records the load
        // checked; the quad builder also meets the other faces here, whose
        // sizes and vertex ranges nothing checked before it. At 36 vertices
        // a 3 x 3 block, the faces it would cut go into one buffer while
        // they fit kQuadBudget, and the faces too large for any buffer (it
        // refuses those at once) go too: an input of a thousand lying faces
        // costs a few blocks of quads, not a thousand buffers of them.
        level->releaseMesh(0);
        level->constructMesh();
        level->loadTextures();
        auto* rebuilt = new duz::scene::SAnimatedMesh();
        if (level->getMesh(0))
            rebuilt->addMesh(level->getMesh(0));
        auto* grids = new duz::scene::CMeshBuffer<duz::video::S3DVertex2TCoords>();
        auto* quads = new duz::scene::CMeshBuffer<duz::video::S3DVertex2TCoords>();
        for (duz::u32 f = 0; f < level->getFaceCount(); ++f)
        {
            grids->Vertices.set_used(0);
            grids->Indices.set_used(0);
            level->createCurvedSurface3(grids, static_cast<duz::s32>(f), 8, 1);
            for (duz::u32 i = 0; i < grids->getIndexCount(); ++i)
                if (grids->Indices[i] >= grids->getVertexCount())
                    std::abort();
            const duz::scene::CQ3LevelMesh::tBSPFace& face = level->getFace(f);
            if (face.type == 2)
                continue;
            const duz::s64 blocks = face.size[0] >= 1 && face.size[1] >= 3
                                        ? static_cast<duz::s64>((face.size[0] - 1) / 2) * ((face.size[1] - 1) / 2)
                                        : 0;
            const bool refused = blocks > duz::scene::CQ3LevelMesh::MaxVerticesPerBuffer / 36;
            if (refused || blocks <= (kQuadBudget - static_cast<duz::s64>(quads->getVertexCount())) / 36)
                level->createCurvedSurface(quads, static_cast<duz::s32>(f));
        }
        for (duz::u32 i = 0; i < quads->getIndexCount(); ++i)
            if (quads->Indices[i] >= quads->getVertexCount())
                std::abort();
        quads->drop();
        grids->drop();
        walkFuzzedMesh(rebuilt);
        mesh->drop();
    }
    s.Driver->removeAllTextures();
    return 0;
}

int fuzzOctMesh(const std::uint8_t* data, std::size_t size)
{
    LevelFuzzServices& s = levelFuzzServices();
    static duz::scene::COCTLoader* loader = new duz::scene::COCTLoader(s.SceneManager, s.FileSystem);
    FuzzMemoryFile file(data, size, "fuzz.oct");
    walkFuzzedMesh(loader->createMesh(file.get()));
    FuzzMemoryFile lights(data, size, "fuzz.oct");
    loader->OCTLoadLights(lights.get(), nullptr, 100.0f, 1.0f, true);
    s.SceneManager->getRootSceneNode()->removeAll();
    s.Driver->removeAllTextures();
    return 0;
}

int fuzzQ3ShaderScript(const std::uint8_t* data, std::size_t size)
{
    // Shader and entity blocks of one text, then every variable read.
    static duz::scene::CQ3LevelMesh* mesh = new duz::scene::CQ3LevelMesh(nullptr, nullptr);
    mesh->InitShader();
    mesh->ReleaseEntity();
    mesh->parser_parse(data, static_cast<duz::u32>(size), &duz::scene::CQ3LevelMesh::scriptcallback_shader);
    mesh->parser_parse(data, static_cast<duz::u32>(size), &duz::scene::CQ3LevelMesh::scriptcallback_entity);
    std::size_t letters = 0;
    for (duz::u32 i = 0; const duz::scene::quake3::SShader* shader = mesh->getShader(i); ++i)
    {
        for (duz::u32 g = 0; g < shader->VarGroup->VariableGroup.size(); ++g)
            for (duz::u32 v = 0; v < shader->VarGroup->VariableGroup[g].Variables.size(); ++v)
            {
                const duz::scene::quake3::SVariable& var = shader->VarGroup->VariableGroup[g].Variables[v];
                letters += var.name.size() + var.content.size();
                duz::scene::quake3::SBlendFunc blend(4);
                duz::scene::quake3::getBlendFunc(var.content, blend);
            }
        if (i == 0xFFFF)
            break;
    }
    mesh->getEntityList();
    return letters == static_cast<std::size_t>(-1);
}

} // namespace rookfuzz
