/*
 * Keeps a registry of loaded resource files by absolute path and turns a freshly loaded image into
 * one whose records can be followed by offset. The get() forms look a file up, and on a miss load
 * it and pass it through registerNew() to postLoadProcess(), which checks the version, replaces
 * the indices stored in the data with block offsets and fetches textures. Callers get a borrowed
 * pointer: the registry holds a reference of its own, which the unload() forms give up. A flag in
 * the image marks the fix-up as done, since it must run once per block.
 */
#include "collada/CResFileManager.h"

#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/SCollada.h"
#include "device/VedidozeDevice.h"
#include "io/CMemoryReadFile.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace collada
{

namespace
{

// Compared as a whole string, so a newer version is a mismatch just like an older one.
const c8* const kColladaBinaryVersion = "0,0,0,323";

// Restores the manager's AutoUnload on every way out of a lookup.
class ResAutoUnloadGuard
{
public:
    // While a lookup runs, a file destroyed on the way, such as one that fails its post-load step,
    // drops its texture references but leaves the textures in the driver.
    explicit ResAutoUnloadGuard(CResFileManager* m) : Manager(m), Saved(m->AutoUnload) { m->AutoUnload = false; }
    ~ResAutoUnloadGuard() { Manager->AutoUnload = Saved; }

private:
    CResFileManager* Manager;
    bool Saved;
};

// Names from an image's data may only reach files at or below its folder.
bool resNameStaysInFolder(const c8* name)
{
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\')
        return false;
    // The name is cut at either kind of slash and a part that is exactly two dots is refused:
    // "tex/../a.png" fails, while "a..b.png" and "tex/a.png" pass.
    const c8* part = name;
    while (*part)
    {
        const c8* end = part;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part = *end ? end + 1 : end;
    }
    return true;
}

// Stores a fetched texture in a side-table slot, keeping one reference for
// the slot and giving back the one a refetch replaces.
void resStoreTexture(res::File& image, u32 slot, video::ITexture* texture)
{
    video::ITexture* old = static_cast<video::ITexture*>(image.getPointer(slot));
    // The new reference is taken before the old one is dropped: a refetch may return the same
    // texture, which could otherwise reach zero in between. A null texture empties the slot.
    if (texture)
        texture->grab();
    image.setPointer(slot, texture);
    if (old)
        old->drop();
}

// An index read from the data turned into the block offset of record index
// of an array of count records of size bytes at first; 0 for -1 and for any
// index outside the array.
u32 resIndexToOffset(s32 index, s32 count, u32 first, u32 size)
{
    // Index 2 in an array of 5 records of 28 bytes at 400 becomes 400 + 2 * 28 = 456; index 5
    // gives 0. Offset 0 therefore means no record for whoever reads the field later.
    if (index < 0 || index >= count || first == 0)
        return 0;
    return first + static_cast<u32>(index) * size;
}

} // namespace

CResFileManager* CResFileManager::s_Inst = nullptr;

CResFileManager::CResFileManager(VedidozeDevice* device) : AutoUnload(true), Device(device) { s_Inst = this; }

CResFileManager::~CResFileManager()
{
    // The files go while s_Inst is still set: a file destroyed here reads AutoUnload and the
    // driver through it to release its textures.
    for (auto& entry : Files)
        entry.second->drop();
    Files.clear();
    // Nothing may reach a manager that is gone; a newer manager stays
    // registered.
    if (s_Inst == this)
        s_Inst = nullptr;
}

CResFile* CResFileManager::registerNew(const core::stringc& key, CResFile* file, io::IReadFile* archive)
{
    // Entered before the post-load step so that a failure can be undone through unload(). The
    // registry's is then the only reference, so the unforced call removes and deletes the file.
    Files[key.c_str()] = file;
    if (postLoadProcess(file, archive) != 0)
    {
        unload(key.c_str(), false);
        return nullptr;
    }
    return file;
}

CResFile* CResFileManager::get(const c8* name, bool loadIfMissing)
{
    if (!name || !Device || !Device->getFileSystem())
        return nullptr;
    ResAutoUnloadGuard guard(this);
    io::IFileSystem* fs = Device->getFileSystem();
    const core::stringc key = fs->getAbsolutePath(name);
    auto it = Files.find(key.c_str());
    // The stored pointer is returned without a grab; a caller that keeps it must take its own
    // reference.
    if (it != Files.end())
        return it->second;
    if (!loadIfMissing)
        return nullptr;
    io::IReadFile* open = fs->createAndOpenFile(name);
    if (!open)
    {
        os::Printer::print("- Error - File not found   -");
        os::Printer::print(name);
        os::Printer::print("----------------------------");
        return nullptr;
    }
    // The image is read as a copy, so the file can be dropped at once. Without an archive,
    // textures come only from the driver's two name lookups.
    CResFile* file = DUZ_NEW CResFile(key.c_str(), open, false);
    open->drop();
    return registerNew(key, file, nullptr);
}

CResFile* CResFileManager::get(io::IReadFile* file, bool loadIfMissing, bool inPlace)
{
    if (!file || !Device || !Device->getFileSystem())
        return nullptr;
    ResAutoUnloadGuard guard(this);
    const core::stringc key = Device->getFileSystem()->getAbsolutePath(file->getFileName());
    auto it = Files.find(key.c_str());
    if (it != Files.end())
        return it->second;
    if (!loadIfMissing)
        return nullptr;
    // The file also serves as the archive for textures that the driver cannot find by name. When
    // the image is used in place, the CResFile keeps the file grabbed.
    return registerNew(key, DUZ_NEW CResFile(key.c_str(), file, inPlace), file);
}

CResFile* CResFileManager::get(CResFile* relativeTo, const c8* name, bool loadIfMissing)
{
    if (!relativeTo || !Device || !Device->getFileSystem())
        return nullptr;
    // Resolved against the other file's folder, so the process's working
    // directory is never touched.
    if (!resNameStaysInFolder(name))
    {
        os::Printer::log("Resource file name leaves its folder", name ? name : "", ELL_ERROR);
        return nullptr;
    }
    const core::stringc dir = Device->getFileSystem()->getFileDir(relativeTo->Name);
    const core::stringc path = dir + "/" + name;
    return get(path.c_str(), loadIfMissing);
}

CResFile* CResFileManager::load(const c8* name, bool refuse, LoadCallback)
{
    return refuse ? nullptr : get(name, true);
}

CResFile* CResFileManager::load(io::IReadFile* file, bool refuse, LoadCallback, bool inPlace)
{
    return refuse ? nullptr : get(file, true, inPlace);
}

// Results: 0 released, 1 removed while others still hold it, 2 kept because it is in use, 3 not
// registered.
s32 CResFileManager::unloadEntry(std::map<std::string, CResFile*>::iterator it, bool force)
{
    if (it == Files.end())
        return 3;
    CResFile* file = it->second;
    // A count of 1 is the registry's own reference; a file with one database handle stands at 2
    // and is left alone. Forced, it leaves the registry but lives on until the other holders drop
    // it.
    const s32 count = file->getReferenceCount();
    if (count >= 2 && !force)
        return 2;
    Files.erase(it);
    file->drop();
    return count >= 2 ? 1 : 0;
}

s32 CResFileManager::unload(const c8* name, bool force)
{
    if (!name || !Device || !Device->getFileSystem())
        return 3;
    return unloadEntry(Files.find(Device->getFileSystem()->getAbsolutePath(name).c_str()), force);
}

s32 CResFileManager::unload(CResFile* file, bool force)
{
    for (auto it = Files.begin(); it != Files.end(); ++it)
        if (it->second == file)
            return unloadEntry(it, force);
    return 3;
}

s32 CResFileManager::unload(const SCollada& root, bool force)
{
    // A root record matches when it lies in the file's own image at that image's root offset; an
    // empty root matches nothing.
    for (auto it = Files.begin(); it != Files.end(); ++it)
        if (root && root.getImage() == &it->second->Image && root.getOffset() == it->second->Image.getRootOffset())
            return unloadEntry(it, force);
    return 3;
}

s32 CResFileManager::unloadAll()
{
    s32 released = 0;
    for (auto it = Files.begin(); it != Files.end();)
    {
        // The successor is taken first because unloadEntry() may erase this entry, and erasing
        // from a map invalidates only that iterator.
        auto next = std::next(it);
        if (unloadEntry(it, false) == 0)
            ++released;
        it = next;
    }
    return released;
}

video::ITexture* CResFileManager::fetchTexture(const core::stringc& dir, const c8* name, io::IReadFile* archive)
{
    video::IVideoDriver* driver = Device ? Device->getVideoDriver() : nullptr;
    if (!driver || !name || !name[0])
        return nullptr;
    if (!resNameStaysInFolder(name))
    {
        os::Printer::log("Texture name leaves its folder", name, ELL_ERROR);
        return nullptr;
    }
    const core::stringc path = dir + "/" + name;
    // Failed attempts are expected (the name is tried in two places): keep
    // them quiet.
    const ELOG_LEVEL level = os::Printer::getLogLevel();
    os::Printer::setLogLevel(ELL_ERROR);
    // The path beside the resource file wins; the bare name is the second try, and the archive is
    // asked only when both fail.
    video::ITexture* texture = driver->getTexture(path);
    if (!texture)
        texture = driver->getTexture(name);
    os::Printer::setLogLevel(level);
    if (!texture && archive)
    {
        s32 size = 0;
        void* memory = archive->getExternalBuffer(name, &size);
        if (memory && size > 0)
        {
            io::CMemoryReadFile* wrapper = DUZ_NEW io::CMemoryReadFile(memory, size, path.c_str(), false);
            texture = driver->getTexture(wrapper, false);
            wrapper->drop();
        }
    }
    return texture;
}

void CResFileManager::fetchTextures(CResFile* file, io::IReadFile* archive)
{
    const core::stringc dir =
        Device && Device->getFileSystem() ? Device->getFileSystem()->getFileDir(file->Name) : core::stringc(".");
    // A texture that cannot be fetched leaves null in its slot and the load goes on.
    const auto images = SCollada::of(&file->Image).getImages();
    for (s32 i = 0; i < images.size(); ++i)
    {
        const SImage image = images[i];
        if (image.getIsList() != 0)
        {
            const SImageList list = image.getImageList();
            for (s32 k = 0; k < list.getImageCount(); ++k)
                resStoreTexture(file->Image, list.getTextureSlot(k), fetchTexture(dir, list.getFileName(k), archive));
        }
        else
        {
            resStoreTexture(file->Image, image.getOffset() + SImage::TextureField,
                            fetchTexture(dir, image.getFileName(), archive));
        }
    }
}

void CResFileManager::updateExternalResources(CResFile* file, io::IReadFile* archive)
{
    if (file)
        fetchTextures(file, archive);
}

s32 CResFileManager::postLoadProcess(CResFile* file, io::IReadFile* archive)
{
    if (!file)
        return -1;
    res::File* image = &file->Image;
    const SCollada root = SCollada::of(image);
    // A block that is not a sound image is never fixed up.
    if (!image->Ok || !root)
    {
        os::Printer::log("Resource file could not be loaded", file->Name.c_str(), ELL_ERROR);
        return -1;
    }
    // Set when the block was fixed up before, as when a file used in place is loaded again from
    // the same memory. Its indices are already offsets and a second conversion would destroy them,
    // so only the textures are fetched again.
    if (root.getProcessed())
    {
        updateExternalResources(file, archive);
        return 0;
    }

    const c8* version = root.getVersion();
    if (!version || std::strcmp(version, kColladaBinaryVersion) != 0)
    {
        os::Printer::log("- Error - Collada binary version check failed -----", ELL_WARNING);
        os::Printer::log("- Expected versions : 0,0,0,323", ELL_WARNING);
        os::Printer::log(file->Name.c_str(), ELL_WARNING);
        os::Printer::log(version ? version : "", ELL_WARNING);
        // Only the value 1 turns a mismatch into a failure; with any other value the file is fixed
        // up after the warnings.
        if (CColladaDatabase::VersionCheckBehavior == 1)
        {
            os::Printer::log("- The file won't be loaded\t\t\t\t\t\t\t -", ELL_ERROR);
            os::Printer::log("- see CColladaDatabase::setVersionCheckBehavior(...) -", ELL_ERROR);
            os::Printer::log("------------------------------------------------------", ELL_ERROR);
            return -1;
        }
        os::Printer::log("- The file will be loaded\t\t\t\t\t\t\t -", ELL_WARNING);
        os::Printer::log("- see CColladaDatabase::setVersionCheckBehavior(...) -", ELL_WARNING);
        os::Printer::log("------------------------------------------------------", ELL_WARNING);
    }

    // Animations: the handler of channel 0, and sampler source indices
    // turned into block offsets of the sources.
    const auto animations = root.getAnimations();
    for (s32 i = 0; i < animations.size(); ++i)
    {
        const SAnimation anim = animations[i];
        anim.setHandler(CColladaDatabase::getAnimationTrackEx(anim));
        const auto sources = anim.getSources();
        const auto samplers = anim.getSamplers();
        // Sources are numbered within their own animation, so each index is checked against this
        // animation's array. A field that holds -1 becomes 0.
        for (s32 k = 0; k < samplers.size(); ++k)
            for (u32 field : {SSampler::InputField, SSampler::OutputField, SSampler::AuxSource1Field,
                              SSampler::AuxSource2Field})
                samplers[k].setU32At(field, resIndexToOffset(samplers[k].s32At(field), sources.size(),
                                                             sources.getFirstOffset(), SSource::Size));
    }

    // Image lists: the first sampler of the list's animation only.
    const auto images = root.getImages();
    for (s32 i = 0; i < images.size(); ++i)
    {
        const SImageList list = images[i].getIsList() != 0 ? images[i].getImageList() : SImageList();
        const SAnimation anim = list.getAnimation();
        const auto sources = anim.getSources();
        const SSampler first = anim.getSamplers()[0];
        for (u32 field : {SSampler::InputField, SSampler::OutputField})
            first.setU32At(field,
                           resIndexToOffset(first.s32At(field), sources.size(), sources.getFirstOffset(), SSource::Size));
    }
    fetchTextures(file, archive);

    // Materials: the effect and the two images.
    const auto effects = root.getEffects();
    const auto materials = root.getMaterials();
    for (s32 i = 0; i < materials.size(); ++i)
    {
        const SMaterial m = materials[i];
        // Fields 24, 36 and 40 hold record indices until here and block offsets afterwards.
        m.setU32At(24, resIndexToOffset(m.s32At(24), effects.size(), effects.getFirstOffset(), SEffect::Size));
        for (u32 field : {36u, 40u})
            m.setU32At(field, resIndexToOffset(m.s32At(field), images.size(), images.getFirstOffset(), SImage::Size));
    }

    // Effects: samplers to surfaces, surfaces to images, texture entries of
    // the five colour-or-texture slots to samplers.
    for (s32 i = 0; i < effects.size(); ++i)
    {
        const SEffect e = effects[i];
        // The references end up as a chain of block offsets: texture entry to sampler table slot,
        // from there to surface table slot, from there to image record. With the surface table at
        // 1000, a sampler holding 2 becomes 1008, the slot of surface 2.
        const s32 samplerCount = e.s32At(72);
        const u32 samplerTable = e.u32At(76);
        const s32 surfaceCount = e.s32At(80);
        const u32 surfaceTable = e.u32At(84);
        const bool samplersFit = image->containsArray(samplerTable, samplerCount, 4);
        const bool surfacesFit = image->containsArray(surfaceTable, surfaceCount, 4);
        if (samplersFit)
            for (s32 k = 0; k < samplerCount; ++k)
            {
                const u32 at = samplerTable + 4 * static_cast<u32>(k);
                // A table that does not fit in the image counts as length 0, so every reference
                // into it becomes 0.
                image->writeU32(at, resIndexToOffset(image->readS32(at), surfacesFit ? surfaceCount : 0, surfaceTable, 4));
            }
        if (surfacesFit)
            for (s32 k = 0; k < surfaceCount; ++k)
            {
                const u32 at = surfaceTable + 4 * static_cast<u32>(k);
                image->writeU32(at, resIndexToOffset(image->readS32(at), images.size(), images.getFirstOffset(),
                                                     SImage::Size));
            }
        for (u32 slot : {8u, 16u, 24u, 36u, 48u})
        {
            // Value 1 marks a slot that holds a texture; its record has the entry count first,
            // then the offset of 28-byte entries whose first word is the sampler index.
            if (e.u8At(slot) != 1)
                continue;
            const u32 texture = e.u32At(slot + 4);
            const s32 entryCount = image->readS32(texture);
            const u32 entries = image->readU32(texture + 4);
            if (texture == 0 || !image->containsArray(entries, entryCount, 28))
                continue;
            for (s32 k = 0; k < entryCount; ++k)
            {
                const u32 at = entries + 28 * static_cast<u32>(k);
                image->writeU32(at, resIndexToOffset(image->readS32(at), samplersFit ? samplerCount : 0, samplerTable, 4));
            }
        }
    }

    // Morph controllers: target geometry indices.
    const auto geometries = root.getGeometries();
    const auto controllers = root.getControllers();
    for (s32 i = 0; i < controllers.size(); ++i)
    {
        if (controllers[i].getType() != SController::T_MORPH)
            continue;
        const u32 morph = controllers[i].getDataOffset();
        // The morph record has its target count at 16 and at 20 the offset of the target list.
        // Each geometry index there is replaced in place.
        const s32 count = image->readS32(morph + 16);
        const u32 targets = image->readU32(morph + 20);
        if (morph == 0 || !image->containsArray(targets, count, 4))
            continue;
        for (s32 k = 0; k < count; ++k)
        {
            const u32 at = targets + 4 * static_cast<u32>(k);
            image->writeU32(at, resIndexToOffset(image->readS32(at), geometries.size(), geometries.getFirstOffset(),
                                                 SGeometry::Size));
        }
    }

    // Set last, after the indices have been converted; the test near the top relies on it.
    root.setProcessed(1);
    return 0;
}

} // namespace collada
} // namespace duz
