#include "video/CTextureManager.h"

#include "core/DuzAlloc.h"
#include "core/heapsort.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "video/CImage.h"
#include "video/CNullDriver.h"
#include "video/ITexture.h"

#include <cstdio>
#include <cstring>

namespace duz
{
namespace video
{

namespace
{

// The search key of findTexture: a texture that is nothing but a
// (lower-cased) name. It lives on the stack for one search.
class SDummyTexture : public ITexture
{
public:
    explicit SDummyTexture(const c8* name) : ITexture(name), Size(0, 0) {}

    void* lock(bool /*readOnly*/) override { return nullptr; }
    void unlock() override {}
    const core::dimension2d<s32>& getOriginalSize() const override { return Size; }
    const core::dimension2d<s32>& getSize() const override { return Size; }
    E_DRIVER_TYPE getDriverType() const override { return EDT_NULL; }
    ECOLOR_FORMAT getColorFormat() const override { return ECF_A1R5G5B5; }
    u32 getPitch() const override { return 0; }
    void regenerateMipMapLevels() override {}

private:
    core::dimension2d<s32> Size;
};

} // namespace

bool CTextureManager::SSurface::operator<(const SSurface& other) const
{
    return Surface->getName() < other.Surface->getName();
}

CTextureManager::CTextureManager(CNullDriver* driver) : Driver(driver) {}

CTextureManager::~CTextureManager()
{
    deleteAllTextures();
}

ITexture* CTextureManager::getTexture(const c8* filename)
{
    return getTexture(filename, true);
}

ITexture* CTextureManager::getTexture(const c8* filename, bool warnWhenMissing)
{
    if (!filename)
        return nullptr;

    // Shipped ".tga" and ".bmp" textures come as raw texture files named
    // like them with ".tex" appended; the images themselves are never read.
    bool substitute = false;
    core::stringc substituteName;
    if (const c8* dot = std::strrchr(filename, '.'))
    {
        if (!std::strcmp(dot, ".TGA") || !std::strcmp(dot, ".tga") || !std::strcmp(dot, ".BMP") ||
            !std::strcmp(dot, ".bmp"))
        {
            substitute = true;
            substituteName = filename;
            substituteName += ".tex";
        }
    }

    io::IFileSystem* fs = Driver->getFileSystem();
    const core::stringc key = fs ? fs->getAbsolutePath(filename) : core::stringc(filename);

    ITexture* texture = findTexture(key.c_str());
    if (texture)
        return texture;

    io::IReadFile* file = nullptr;
    if (fs)
        file = fs->createAndOpenFile(substitute ? substituteName.c_str() : key.c_str());
    if (!file)
    {
        if (warnWhenMissing)
            os::Printer::log("Could not open file of texture", key.c_str(), ELL_WARNING);
        return nullptr;
    }

    if (substitute)
        texture = createRawTexture(file, key.c_str());
    else
        texture = loadTextureFromFile(file, key.c_str(), false);

    file->drop();

    if (texture)
    {
        addTexture(texture);
        texture->drop();
    }
    else
        os::Printer::log("Could not load texture", key.c_str(), ELL_ERROR);

    return texture;
}

ITexture* CTextureManager::createRawTexture(io::IReadFile* file, const c8* name)
{
    // The driver makes the texture: the GL driver reads the raw file into a
    // GL texture (and refuses files that are not well-formed), the null
    // driver makes none and so calls no GL.
    return Driver->createDeviceDependentNativeTextureFromFile(file, name, true);
}

ITexture* CTextureManager::getTexture(const core::stringc& filename)
{
    return getTexture(filename.c_str());
}

ITexture* CTextureManager::getTexture(io::IReadFile* file, bool flag)
{
    if (!file)
        return nullptr;

    ITexture* texture = findTexture(file->getFileName());
    if (texture)
        return texture;

    texture = loadTextureFromFile(file, nullptr, flag);
    if (texture)
    {
        addTexture(texture);
        texture->drop();
        return texture;
    }

    os::Printer::log("Could not load texture", file->getFileName(), ELL_WARNING);
    return nullptr;
}

ITexture* CTextureManager::loadTextureFromFile(io::IReadFile* file, const c8* hashName, bool flag)
{
    if (!file)
        return nullptr;

    const s32 start = file->getPos();
    c8 magic[4] = {0, 0, 0, 0};
    const s32 got = file->read(magic, 4);

    if (got == 4 && !std::memcmp(magic, "BTEX", 4) && file->seek(start))
        return Driver->createDeviceDependentNativeTextureFromFile(file, hashName ? hashName : file->getFileName(),
                                                                  flag);

    if (!file->seek(start))
        return nullptr;

    IImage* image = Driver->createImageFromFile(file);
    if (!image)
        return nullptr;

    ITexture* texture = Driver->createDeviceDependentTexture(image, hashName ? hashName : file->getFileName());
    os::Printer::log("Loaded texture", file->getFileName(), ELL_INFORMATION);
    image->drop();
    return texture;
}

ITexture* CTextureManager::getTextureByIndex(u32 index)
{
    if (index < Textures.size())
        return Textures[index].Surface;
    return nullptr;
}

u32 CTextureManager::getTextureCount() const
{
    return Textures.size();
}

void CTextureManager::renameTexture(ITexture* texture, const c8* newName)
{
    if (!texture)
        return;

    // Lower-cased like every name given at construction, so that lookups,
    // whose keys are lower-cased, find the renamed texture.
    core::stringc name(newName ? newName : "");
    name.make_lower();
    texture->setName(name.c_str());
    // The table still counts as sorted, so its own sort would do nothing.
    core::heapsort(Textures.pointer(), (s32)Textures.size());
}

ITexture* CTextureManager::addTexture(const core::dimension2d<s32>& size, const c8* name, ECOLOR_FORMAT format)
{
    if (!name)
        return nullptr;

    IImage* image = DUZ_NEW CImage(format, size);
    if (!image)
        return nullptr;
    ITexture* t = Driver->createDeviceDependentTexture(image, name);
    image->drop();
    addTexture(t);
    if (t)
        t->drop();
    return t;
}

void CTextureManager::addTexture(ITexture* texture)
{
    if (!texture)
        return;

    SSurface s;
    s.Surface = texture;
    texture->grab();

    // Into its place: a level naming many textures adds and looks up in
    // turn, and a push_back would have the next lookup sort the whole table.
    Textures.insert_sorted(s);
}

ITexture* CTextureManager::addTexture(const c8* name, IImage* image)
{
    if (!name || !image)
        return nullptr;

    ITexture* t = Driver->createDeviceDependentTexture(image, name);
    if (!t)
        return nullptr;
    addTexture(t);
    t->drop();
    return t;
}

ITexture* CTextureManager::findTexture(const c8* filename)
{
    SDummyTexture key(filename);

    Textures.sort();
    if (Textures.size() == 0)
        return nullptr;

    SSurface s;
    s.Surface = &key;
    const s32 index = Textures.binary_search(s);
    if (index != -1)
        return Textures[(u32)index].Surface;
    return nullptr;
}

void CTextureManager::removeTexture(ITexture* texture)
{
    if (!texture)
        return;

    for (u32 i = 0; i < Textures.size();)
    {
        if (Textures[i].Surface == texture)
        {
            // The next entry moves into this place and is looked at next.
            Textures.erase(i);
            texture->drop();
        }
        else
            ++i;
    }
}

void CTextureManager::removeAllTextures()
{
    for (u32 i = 0; i < Textures.size(); ++i)
        Textures[i].Surface->drop();
    Textures.clear();
}

void CTextureManager::deleteAllTextures()
{
    removeAllTextures();
}

} // namespace video
} // namespace duz
