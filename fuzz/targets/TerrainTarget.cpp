// Terrain height maps: the first byte picks how the rest is read (RAW
// samples of 8, 16 or 32 bits, or an image through the null driver's
// loaders); the terrain is then queried, its detail chosen and its index
// lists built, touching every height it made. The work is in proportion to
// the grid (up to 1025² vertices), so an image a few bytes long can ask for
// seconds of it: images wider than 257 are left out, as the grid's cost is
// the design, not a fault the target can find. Images are held to 1 MiB of
// pixels, as in the image targets: a few bytes of header can describe a
// picture 16 million rows tall, whose decoding alone takes seconds.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CDynamicMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/CTerrainSceneNode.h"
#include "video/CNullDriver.h"
#include "video/IImage.h"
#include "video/imageFileUtil.h"

namespace rookfuzz
{

int fuzzTerrain(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    using namespace duz;
    static const bool capped = [] {
        video::imagefile::setMaxImageBytes(u64(1) << 20);
        return true;
    }();
    (void)capped;
    video::IVideoDriver* driver = video::createNullDriver(nullptr, core::dimension2d<s32>(64, 64));
    scene::CSceneManager* manager = new scene::CSceneManager(driver, nullptr, nullptr);
    scene::ICameraSceneNode* camera =
        manager->addCameraSceneNode(nullptr, core::vector3df(-20, 30, -20), core::vector3df(16, 0, 16));
    const std::uint8_t mode = data[0];
    const scene::E_TERRAIN_PATCH_SIZE patchSizes[] = {scene::ETPS_9, scene::ETPS_17, scene::ETPS_33};
    auto* terrain = static_cast<scene::CTerrainSceneNode*>(manager->addTerrainSceneNode(
        static_cast<io::IReadFile*>(nullptr), nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0.3f, 0),
        core::vector3df(1, 0.5f, 2), video::SColor(255, 255, 255, 255), 5, patchSizes[(mode >> 2) % 3],
        (mode >> 4) & 3, true));

    FuzzMemoryFile file(data + 1, size - 1, (mode & 3) == 3 ? "fuzz.tga" : "fuzz.raw");
    if ((mode & 3) == 3)
    {
        video::IImage* image = driver->createImageFromFile(file.get());
        const bool tooWide = image && image->getDimension().Width > 257;
        if (image)
            image->drop();
        file.get()->seek(0);
        if (tooWide)
        {
            manager->drop();
            driver->drop();
            return 0;
        }
    }
    const s32 bits[] = {8, 16, 32};
    const bool loaded = (mode & 3) == 3 ? terrain->loadHeightMap(file.get(), video::SColor(255, 255, 255, 255),
                                                                 (mode >> 4) & 3)
                                        : terrain->loadHeightMapRAW(file.get(), bits[mode & 3],
                                                                    video::SColor(255, 255, 255, 255),
                                                                    (mode >> 4) & 3);
    volatile f32 sink = 0.0f;
    if (loaded)
    {
        const s32 n = terrain->getTerrainSize();
        for (s32 i = 0; i < n; i += 3)
            sink = sink + terrain->getHeight(static_cast<f32>(i) * 0.7f, static_cast<f32>(n - i) * 1.3f);
        const scene::IMeshBuffer* grid = terrain->getMesh()->getMeshBuffer(0);
        for (u32 i = 0; i < grid->getVertexCount(); ++i)
            sink = sink + grid->getPosition(i).Y + grid->getNormal(i).Y;
        terrain->OnRegisterSceneNode();
        camera->setPosition(core::vector3df(500, 40, 500));
        terrain->OnRegisterSceneNode();
        core::array<u32> indices;
        for (s32 p = 0; p < terrain->getPatchCount(); ++p)
            sink = sink + static_cast<f32>(terrain->getIndicesForPatch(indices, p, p, -1));
        scene::CDynamicMeshBuffer whole(video::EVT_2TCOORDS, video::EIT_32BIT);
        terrain->getMeshBufferForLOD(whole, 1);
        for (u32 i = 0; i < whole.getIndexCount(); ++i)
            sink = sink + whole.getPosition(whole.getIndexBuffer()[i]).X;
    }
    (void)sink;
    manager->drop();
    driver->drop();
    return 0;
}

} // namespace rookfuzz
