// meshinfo FILE [--frame N] [--archive ZIP] [--any-texture] [--write stl|stlb|xml|dae OUT]
//          [--at T1,T2,... [--play NAME]]
//
// Loads a mesh file on the null driver through the scene manager's loaders and
// prints what came out: the mesh type, the frame count, a skinned mesh's
// joints (name, parent, weights and keys), per buffer of the
// chosen frame its vertex type, vertex and index counts, material type and
// layer textures, the box, and every texture name the loader asked for.
// A Quake 3 level also prints its three meshes (geometry, shader-driven
// items, billboards) and its shader and entity counts; a Quake 2 model its
// named animations; a Quake 3 model the tags of the chosen frame (name,
// position, and where a scene node applying the tag's rotation takes the
// unit axes).
// --any-texture takes every image file as present (a 1x1 placeholder).
// --write saves the frame with one of the engine's mesh writers.
// --at puts an animated mesh node on the mesh (the clock at 0 when it is
// made), drives the engine timer to each time in milliseconds and prints the
// node's frame number and box there; --play first starts the mesh's MD2
// animation of that name.
// Exit status: 0 loaded, 1 refused (or bad arguments), 2 when an index
// addresses no vertex of its buffer.
#include "core/DuzAlloc.h"
#include "io/CFileSystem.h"
#include "io/IWriteFile.h"
#include "os/CLogger.h"
#include "os/os.h"
#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IAnimatedMeshMD2.h"
#include "scene/IAnimatedMeshMD3.h"
#include "scene/IMeshBuffer.h"
#include "scene/ISkinnedMesh.h"
#include "scene/IMeshWriter.h"
#include "scene/loaders/CLWOMeshFileLoader.h"
#include "scene/IQ3LevelMesh.h"
#include "video/CNullDriver.h"
#include "video/CNullMaterialRenderer.h"
#include "video/EMaterialTypes.h"
#include "video/ITexture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace duz;

namespace
{

// Stands in for an image file that is taken as present.
class MeshInfoPlaceholder : public video::ITexture
{
public:
    explicit MeshInfoPlaceholder(const c8* name) : ITexture(name), Size(1, 1) {}
    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const core::dimension2d<s32>& getOriginalSize() const override { return Size; }
    const core::dimension2d<s32>& getSize() const override { return Size; }
    video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_NULL; }
    video::ECOLOR_FORMAT getColorFormat() const override { return video::ECF_A8R8G8B8; }
    u32 getPitch() const override { return 0; }
    void regenerateMipMapLevels() override {}

private:
    core::dimension2d<s32> Size;
};

// The stock file system; with --any-texture a ".jpg" or ".tga" name also
// counts as present, for loaders that ask before they load (Quake 3 levels).
class MeshInfoFileSystem : public io::CFileSystem
{
public:
    explicit MeshInfoFileSystem(bool anyTexture) : AnyTexture(anyTexture) {}
    bool existFile(const c8* filename) const override
    {
        const size_t n = filename ? std::strlen(filename) : 0;
        if (AnyTexture && n > 4 && (std::strcmp(filename + n - 4, ".jpg") == 0 || std::strcmp(filename + n - 4, ".tga") == 0))
            return true;
        return io::CFileSystem::existFile(filename);
    }
    bool existFile(const core::stringc& filename) const override { return existFile(filename.c_str()); }

private:
    bool AnyTexture;
};

// The null driver, noting every texture name asked for.
class MeshInfoDriver : public video::CNullDriver
{
public:
    MeshInfoDriver(io::IFileSystem* fs, bool anyTexture)
        : CNullDriver(fs, core::dimension2d<s32>(480, 320)), AnyTexture(anyTexture)
    {
        for (u32 i = 0; video::sBuiltInMaterialTypeNames[i]; ++i)
        {
            video::IMaterialRenderer* r = DUZ_NEW video::CNullMaterialRenderer();
            addMaterialRenderer(r);
            r->drop();
        }
    }
    ~MeshInfoDriver() override
    {
        for (video::ITexture* t : Placeholders)
            t->drop();
    }

    video::ITexture* getTexture(const c8* filename) override
    {
        Requested.push_back(filename ? filename : "");
        if (AnyTexture && filename && isImageName(filename))
        {
            for (video::ITexture* t : Placeholders)
                if (t->getName() == filename)
                    return t;
            Placeholders.push_back(DUZ_NEW MeshInfoPlaceholder(filename));
            return Placeholders.back();
        }
        return CNullDriver::getTexture(filename);
    }
    video::ITexture* getTexture(const core::stringc& filename) override { return getTexture(filename.c_str()); }

    std::vector<std::string> Requested;

private:
    static bool isImageName(const std::string& name)
    {
        static const char* const extensions[] = {".png", ".jpg", ".jpeg", ".tga", ".bmp", ".pcx",
                                                 ".ppm", ".psd", ".wal", ".tex", ".dds"};
        std::string lower = name;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        for (const char* e : extensions)
        {
            const size_t n = std::strlen(e);
            if (lower.size() >= n && lower.compare(lower.size() - n, n, e) == 0)
                return true;
        }
        return false;
    }

    bool AnyTexture;
    std::vector<video::ITexture*> Placeholders;
};

const char* meshTypeName(scene::E_ANIMATED_MESH_TYPE type)
{
    switch (type)
    {
    case scene::EAMT_MD2:
        return "md2";
    case scene::EAMT_MD3:
        return "md3";
    case scene::EAMT_OBJ:
        return "obj";
    case scene::EAMT_BSP:
        return "bsp";
    case scene::EAMT_3DS:
        return "3ds";
    case scene::EAMT_LMTS:
        return "lmts";
    case scene::EAMT_CSM:
        return "csm";
    case scene::EAMT_OCT:
        return "oct";
    case scene::EAMT_SKINNED:
        return "skinned";
    default:
        return "unknown";
    }
}

const char* vertexTypeName(video::E_VERTEX_TYPE type)
{
    return type <= video::EVT_TANGENTS ? video::sBuiltInVertexTypeNames[type] : "component arrays";
}

int usage()
{
    std::fprintf(stderr, "usage: meshinfo FILE [--frame N] [--archive ZIP] [--any-texture] "
                         "[--write stl|stlb|xml|dae OUT] [--at T1,T2,... [--play NAME]]\n");
    return 1;
}

// Milliseconds separated by commas; false on anything else.
bool parseTimes(const std::string& text, std::vector<u32>& out)
{
    size_t pos = 0;
    while (pos <= text.size())
    {
        const size_t comma = text.find(',', pos);
        const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || item.size() > 9)
            return false;
        out.push_back(static_cast<u32>(std::strtoul(item.c_str(), nullptr, 10)));
        if (comma == std::string::npos)
            return true;
        pos = comma + 1;
    }
    return false;
}

// The node's frame and box at each time; 1 when the animation is unknown.
int playMesh(scene::ISceneManager* smgr, scene::IAnimatedMesh* mesh, const std::vector<u32>& times,
             const std::string& play)
{
    os::Timer::setTime(0);
    scene::CAnimatedMeshSceneNode* node = DUZ_NEW scene::CAnimatedMeshSceneNode(mesh, -1);
    smgr->getRootSceneNode()->addChild(node);
    node->drop();
    int status = 0;
    if (!play.empty() && !node->setMD2Animation(play.c_str()))
    {
        std::printf("no animation %s\n", play.c_str());
        status = 1;
    }
    else
    {
        if (!play.empty())
            std::printf("playing %s: frames %d-%d\n", play.c_str(), node->getStartFrame(), node->getEndFrame());
        for (u32 t : times)
        {
            os::Timer::setTime(t);
            node->OnAnimate(t);
            // A skinned mesh keeps one box for every frame.
            const core::aabbox3df& box = mesh->getMeshType() == scene::EAMT_SKINNED ? mesh->getBoundingBox()
                                                                                     : node->getNodeBox();
            std::printf("at %u ms: frame %g, box (%g %g %g) - (%g %g %g)\n", t, node->getFrameNr(), box.MinEdge.X,
                        box.MinEdge.Y, box.MinEdge.Z, box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z);
        }
    }
    node->remove();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::string fileName;
    std::string archive;
    std::string writeKind;
    std::string writeOut;
    s32 frame = 0;
    bool anyTexture = false;
    std::vector<u32> times;
    bool timesGiven = false;
    std::string play;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--frame" && i + 1 < argc)
            frame = static_cast<s32>(std::strtol(argv[++i], nullptr, 10));
        else if (a == "--archive" && i + 1 < argc)
            archive = argv[++i];
        else if (a == "--any-texture")
            anyTexture = true;
        else if (a == "--at" && i + 1 < argc)
        {
            timesGiven = true;
            if (!parseTimes(argv[++i], times))
                return usage();
        }
        else if (a == "--play" && i + 1 < argc)
            play = argv[++i];
        else if (a == "--write" && i + 2 < argc)
        {
            writeKind = argv[++i];
            writeOut = argv[++i];
        }
        else if (!a.empty() && a[0] != '-' && fileName.empty())
            fileName = a;
        else
            return usage();
    }
    if (!play.empty() && !timesGiven)
        return usage();
    if (fileName.empty() || !(writeKind.empty() || writeKind == "stl" || writeKind == "stlb" || writeKind == "xml" ||
                              writeKind == "dae"))
        return usage();

    // The loaders' warnings and errors say why a file is refused.
    CLogger* logger = DUZ_NEW CLogger(nullptr);
    logger->setLogLevel(ELL_WARNING);
    os::Printer::Logger = logger;

    io::IFileSystem* fs = new MeshInfoFileSystem(anyTexture);
    if (!archive.empty() && !fs->addZipFileArchive(archive.c_str()))
    {
        std::fprintf(stderr, "meshinfo: cannot open archive %s\n", archive.c_str());
        fs->drop();
        os::Printer::Logger = nullptr;
        logger->drop();
        return 1;
    }
    MeshInfoDriver* driver = DUZ_NEW MeshInfoDriver(fs, anyTexture);
    scene::CSceneManager* smgr = DUZ_NEW scene::CSceneManager(driver, fs, nullptr);
    // LightWave objects are not among the stock formats; the tool reads them.
    scene::IMeshLoader* lightWave = DUZ_NEW scene::CLWOMeshFileLoader(smgr, fs);
    smgr->addExternalMeshLoader(lightWave);
    lightWave->drop();

    int status = 1;
    // Through the scene manager's loader list, with the one loader an
    // application adds itself.
    scene::IAnimatedMesh* mesh = smgr->getMesh(fileName.c_str());
    if (!mesh)
        std::printf("refused: %s\n", fileName.c_str());

    if (mesh)
    {
        status = 0;
        std::printf("mesh type: %s\nframes: %u\n", meshTypeName(mesh->getMeshType()), mesh->getFrameCount());
        if (mesh->getMeshType() == scene::EAMT_SKINNED)
        {
            // Skeletal models: the joints by name, each under its parent.
            const scene::ISkinnedMesh* skinned = static_cast<const scene::ISkinnedMesh*>(mesh);
            const core::array<scene::ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
            std::printf("joints: %u\n", joints.size());
            for (u32 j = 0; j < joints.size(); ++j)
            {
                s32 parent = -1;
                for (u32 p = 0; p < joints.size() && parent < 0; ++p)
                    for (u32 c = 0; c < joints[p]->Children.size(); ++c)
                        if (joints[p]->Children[c] == joints[j])
                            parent = static_cast<s32>(p);
                std::printf("joint %u: \"%s\", parent %d, %u weights, %u/%u/%u keys\n", j, joints[j]->Name.c_str(),
                            parent, joints[j]->Weights.size(), joints[j]->PositionKeys.size(),
                            joints[j]->ScaleKeys.size(), joints[j]->RotationKeys.size());
            }
        }
        if (mesh->getMeshType() == scene::EAMT_MD2)
        {
            auto* md2 = static_cast<scene::IAnimatedMeshMD2*>(mesh);
            std::printf("animations: %d\n", md2->getAnimationCount());
            for (s32 a = 0; a < md2->getAnimationCount(); ++a)
            {
                s32 begin = 0, end = 0, fps = 0;
                md2->getFrameLoop(md2->getAnimationName(a), begin, end, fps);
                std::printf("animation %d: \"%s\", frames %d-%d, %d frames per second\n", a,
                            md2->getAnimationName(a), begin, end, fps);
            }
        }
        scene::IMesh* m = mesh->getMesh(frame);
        if (m && mesh->getMeshType() == scene::EAMT_MD3)
        {
            auto* md3 = static_cast<scene::IAnimatedMeshMD3*>(mesh);
            const scene::SMD3QuaterionTagList* tags = md3->getTagList(frame, 255, -1, -1);
            std::printf("tags: %u\n", tags ? tags->size() : 0u);
            for (u32 t = 0; tags && t < tags->size(); ++t)
            {
                const scene::SMD3QuaterionTag& tag = (*tags)[t];
                // The rows of the rotation's matrix: the images of X, Y and Z.
                const core::matrix4 r = tag.rotation.getMatrix();
                std::printf("tag %u: \"%s\" at (%g %g %g), x -> (%g %g %g), y -> (%g %g %g), z -> (%g %g %g)\n", t,
                            tag.Name.c_str(), tag.position.X, tag.position.Y, tag.position.Z, r[0], r[1], r[2],
                            r[4], r[5], r[6], r[8], r[9], r[10]);
            }
        }
        if (!m)
        {
            std::printf("no frame %d\n", frame);
            status = 1;
        }
        else
        {
            std::printf("frame %d: %u buffers\n", frame, m->getMeshBufferCount());
            for (u32 b = 0; b < m->getMeshBufferCount(); ++b)
            {
                const scene::IMeshBuffer* buffer = m->getMeshBuffer(b);
                const video::SMaterial& material = buffer->getMaterial();
                const u32 type = material.getMaterialType();
                std::printf("buffer %u: %s, %u vertices, %u indices, material %s", b,
                            vertexTypeName(buffer->getVertexType()), buffer->getVertexCount(),
                            buffer->getIndexCount(),
                            type < video::EMT_BUILT_IN_COUNT ? video::sBuiltInMaterialTypeNames[type] : "custom");
                for (u32 layer = 0; layer < 4; ++layer)
                    if (const video::ITexture* t = material.getTexture(layer))
                        std::printf(", layer %u: %s", layer, t->getName().c_str());
                std::printf("\n");
                const u32 vertices = buffer->getVertexCount();
                for (u32 k = 0; k < buffer->getIndexCount(); ++k)
                {
                    const u32 index = buffer->getIndexType() == video::EIT_32BIT
                                          ? static_cast<const u32*>(buffer->getIndices())[k]
                                          : static_cast<const u16*>(buffer->getIndices())[k];
                    if (index >= vertices)
                    {
                        std::printf("buffer %u: index %u is %u, past its %u vertices\n", b, k, index, vertices);
                        status = 2;
                        break;
                    }
                }
            }
            const core::aabbox3df& box = m->getBoundingBox();
            std::printf("box: (%g %g %g) - (%g %g %g)\n", box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z, box.MaxEdge.X,
                        box.MaxEdge.Y, box.MaxEdge.Z);

            if (!writeKind.empty() && status == 0)
            {
                scene::IMeshWriter* writer = smgr->createMeshWriter(
                    writeKind == "xml" ? scene::EMWT_DUZ_MESH
                                       : writeKind == "dae" ? scene::EMWT_COLLADA : scene::EMWT_STL);
                io::IWriteFile* out = fs->createAndWriteFile(writeOut.c_str());
                const bool written =
                    out && writer->writeMesh(out, m, writeKind == "stlb" ? scene::EMWF_WRITE_BINARY : 0);
                if (out)
                    out->drop();
                writer->drop();
                if (!written)
                {
                    std::fprintf(stderr, "meshinfo: could not write %s\n", writeOut.c_str());
                    status = 1;
                }
                else
                    std::printf("written: %s\n", writeOut.c_str());
            }
        }
        if (mesh->getMeshType() == scene::EAMT_BSP)
        {
            auto* level = static_cast<scene::IQ3LevelMesh*>(mesh);
            static const char* const meshNames[3] = {"geometry", "items", "billboards"};
            for (s32 i = 0; i < 3; ++i)
            {
                scene::IMesh* part = level->getMesh(i);
                u32 vertices = 0, indices = 0;
                const u32 buffers = part ? part->getMeshBufferCount() : 0;
                for (u32 b = 0; b < buffers; ++b)
                {
                    vertices += part->getMeshBuffer(b)->getVertexCount();
                    indices += part->getMeshBuffer(b)->getIndexCount();
                }
                std::printf("level mesh %d (%s): %u buffers, %u vertices, %u indices\n", i, meshNames[i], buffers,
                            vertices, indices);
            }
            u32 shaders = 0;
            while (shaders < 0x10000 && level->getShader(shaders))
                ++shaders;
            std::printf("shaders: %u\nentities: %u\n", shaders, level->getEntityList()->size());
        }
        if (timesGiven && status == 0)
            status = playMesh(smgr, mesh, times, play);
        for (const std::string& name : driver->Requested)
            std::printf("texture asked for: %s\n", name.c_str());
        // the mesh cache holds the mesh
    }

    smgr->drop();
    driver->drop();
    fs->drop();
    os::Printer::Logger = nullptr;
    logger->drop();
    return status;
}
