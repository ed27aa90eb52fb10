// Quake 2 and Quake 3 models and Milkshape models: each read from a memory
// file; a model that loads is asked for its loops, tags and a spread of
// times (wrapping and holding loops, several shifts) before the walk.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/DuzAlloc.h"
#include "scene/IAnimatedMeshMD2.h"
#include "scene/IAnimatedMeshMD3.h"
#include "scene/loaders/CMD2MeshFileLoader.h"
#include "scene/loaders/CMD3MeshFileLoader.h"
#include "scene/loaders/CMS3DMeshFileLoader.h"
#include "support/FakeVideoDriver.h"

namespace rookfuzz
{

// Looks up each animation's loop by its own name and one by enum, then requests single frames; the
// results are discarded, since only the lookups matter.
int fuzzMd2Mesh(const std::uint8_t* data, std::size_t size)
{
    FuzzMemoryFile file(data, size, "fuzz.md2");
    duz::scene::CMD2MeshFileLoader loader;
    // The cast is unchecked, so it relies on this loader returning only MD2 meshes; a failed load
    // stays null through it.
    auto* mesh = static_cast<duz::scene::IAnimatedMeshMD2*>(loader.createMesh(file.get()));
    if (mesh)
    {
        duz::s32 begin = 0, end = 0, fps = 0;
        for (duz::s32 i = 0; i < mesh->getAnimationCount(); ++i)
            mesh->getFrameLoop(mesh->getAnimationName(i), begin, end, fps);
        mesh->getFrameLoop(duz::scene::EMAT_RUN, begin, end, fps);
        const duz::s32 count = static_cast<duz::s32>(mesh->getFrameCount());
        // Each row is frame, loop start, loop end. For 10 frames: 15 with both ends -1, 9 within 0
        // to 9, 7 within -9 to 3, and -3 in the one-frame loop 4 to 4.
        const duz::s32 loops[][3] = {{count + 5, -1, -1}, {count - 1, 0, count - 1}, {7, -9, 3}, {-3, 4, 4}};
        for (const auto& l : loops)
            mesh->getMesh(l[0], 255, l[1], l[2]);
    }
    // Reached after a failed load too, with a null mesh.
    walkFuzzedMesh(mesh);
    return 0;
}

int fuzzMd3Mesh(const std::uint8_t* data, std::size_t size)
{
    FuzzMemoryFile file(data, size, "fuzz.md3");
    duz::scene::CMD3MeshFileLoader loader;
    auto* mesh = static_cast<duz::scene::IAnimatedMeshMD3*>(loader.createMesh(file.get()));
    if (mesh)
    {
        unsigned sum = 0;
        // 31 is the largest shift defined for a 32-bit value.
        const duz::u32 settings[][2] = {{0, 0}, {2, 1}, {3, 0}, {30, 1}, {31, 0}};
        const duz::s32 times[][3] = {{0, 0, -1}, {5, 0, -1}, {-7, 2, 1}, {1000, 0, 3}, {0x7FFFFFFF, -5, 0x7FFFFFFF}};
        for (const auto& s : settings)
        {
            // The setting stays on the mesh, so the closing walk runs with the last pair, 31 and
            // 0.
            mesh->setInterpolationShift(s[0], s[1]);
            for (const auto& t : times)
            {
                duz::scene::SMD3QuaterionTagList* tags = mesh->getTagList(t[0], 255, t[1], t[2]);
                // A null tag list ends the loop before its size is read.
                for (duz::u32 i = 0; tags && i < tags->size(); ++i)
                    sum += fuzzTouchBytes(&(*tags)[i].rotation, sizeof((*tags)[i].rotation)) +
                           (*tags)[i].Name.size();
            }
        }
        (void)sum;
    }
    walkFuzzedMesh(mesh);
    return 0;
}

int fuzzMs3dMesh(const std::uint8_t* data, std::size_t size)
{
    // A new driver for each input; the inner scope destroys the loader that was given it before
    // the reference here is dropped.
    testsupport::FakeVideoDriver* driver = DUZ_NEW testsupport::FakeVideoDriver();
    {
        FuzzMemoryFile file(data, size, "fuzz/model.ms3d");
        duz::scene::CMS3DMeshFileLoader loader(driver);
        duz::scene::IAnimatedMesh* mesh = loader.createMesh(file.get());
        if (mesh)
        {
            // Posed at a few frames (skinning follows every weight).
            mesh->grab();
            for (duz::s32 frame : {0, 1, 7, 100})
                mesh->getMesh(frame);
            // Balances the grab above, leaving the load's own reference for the walk.
            mesh->drop();
        }
        walkFuzzedMesh(mesh);
    }
    driver->drop();
    return 0;
}

} // namespace rookfuzz
