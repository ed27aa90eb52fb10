#include "collada/CResFile.h"

#include "collada/CResFileManager.h"
#include "collada/CResFileReader.h"
#include "collada/SCollada.h"
#include "device/VedidozeDevice.h"
#include "io/IReadFile.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <utility>
#include <vector>

namespace duz
{
namespace collada
{

CResFile::CResFile(const c8* name, io::IReadFile* file, bool inPlace) : File(nullptr), Name(name)
{
    if (!file)
        return;
    if (inPlace && file->isAllInMemory())
    {
        File = file;
        File->grab();
        Image.Data = static_cast<u8*>(File->getBuffer());
        Image.Size = Image.Data ? static_cast<u32>(File->getSize()) : 0;
        if (Image.Data)
            Image.Init();
        return;
    }
    CResFileReader reader(file);
    Image.Init(&reader);
}

CResFile::~CResFile()
{
    releaseTextures();
    // In place the block is the kept file's memory; a copy is freed by
    // the image itself.
    if (File)
        File->drop();
}

void CResFile::releaseTextures()
{
    CResFileManager* manager = CResFileManager::s_Inst;
    video::IVideoDriver* driver = manager && manager->getDevice() ? manager->getDevice()->getVideoDriver() : nullptr;
    auto release = [&](video::ITexture* texture) {
        if (!texture)
            return;
        if (texture->drop())
            return;
        if (manager && manager->AutoUnload && driver && texture->getReferenceCount() == 1)
            driver->removeTexture(texture);
    };
    // Each slot holds one reference, however many records name the slot
    // (a damaged image may share one list between images).
    std::vector<std::pair<u32, video::ITexture*>> slots;
    Image.forEachPointer(res::File::PK_TEXTURE, [&](u32 field, void* p) {
        slots.emplace_back(field, static_cast<video::ITexture*>(p));
    });
    for (const auto& slot : slots)
    {
        Image.setPointer(slot.first, nullptr);
        release(slot.second);
    }
}

} // namespace collada
} // namespace duz
