// The driver's registry of textures: a table sorted by name and searched by
// halving. A request for a ".tga" or ".bmp" name never reads that image: it
// loads the raw texture file named like it with ".tex" appended.
#pragma once

#include "core/array.h"
#include "core/dimension2d.h"
#include "core/string.h"
#include "video/EColorFormat.h"

namespace duz
{
namespace io
{
class IReadFile;
}

namespace video
{

class CNullDriver;
class IImage;
class ITexture;

class CTextureManager
{
public:
    // The driver is not reference counted: it owns the manager.
    explicit CTextureManager(CNullDriver* driver);
    // Virtual, so that the driver can delete a program's own manager made
    // by its engine factory.
    virtual ~CTextureManager();

    // A texture made from an open file; the caller gets the creation
    // reference. The table is not touched.
    virtual ITexture* loadTextureFromFile(io::IReadFile* file, const c8* hashName, bool flag);
    // The texture of that name, loaded and added on first request; held by
    // the table.
    virtual ITexture* getTexture(const c8* filename);
    // warnWhenMissing false: a file that is not there is no warning.
    ITexture* getTexture(const c8* filename, bool warnWhenMissing);
    virtual ITexture* getTexture(const core::stringc& filename);
    virtual ITexture* getTexture(io::IReadFile* file, bool flag);
    virtual ITexture* getTextureByIndex(u32 index);
    virtual u32 getTextureCount() const;
    virtual void renameTexture(ITexture* texture, const c8* newName);
    virtual ITexture* addTexture(const core::dimension2d<s32>& size, const c8* name, ECOLOR_FORMAT format);

    void addTexture(ITexture* texture);
    ITexture* addTexture(const c8* name, IImage* image);
    ITexture* findTexture(const c8* filename);
    void removeTexture(ITexture* texture);
    void removeAllTextures();
    void deleteAllTextures();

    struct SSurface
    {
        ITexture* Surface = nullptr;
        bool operator<(const SSurface& other) const;
    };

protected:
    // A texture read from a raw texture file (".tex"), named name.
    ITexture* createRawTexture(io::IReadFile* file, const c8* name);

    core::array<SSurface> Textures;
    CNullDriver* Driver;
};

} // namespace video
} // namespace duz
