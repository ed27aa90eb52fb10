// The one registry of loaded binary resource files. The device makes it when
// it is created and keeps it for its whole life; everything else reaches it
// through s_Inst.
//
// Each image is keyed by its absolute path and loaded once; a new image goes
// through the post-load pass (version check, indices turned into block
// offsets, textures fetched) before anyone sees it.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/string.h"

#include <map>
#include <string>

namespace duz
{
class VedidozeDevice;

namespace io
{
class IReadFile;
}
namespace video
{
class ITexture;
}

namespace collada
{

class CResFile;
struct SCollada;

class CResFileManager : public IReferenceCounted
{
public:
    // Keeps the device (not grabbed) to reach its file system and driver
    // later, and registers itself as the process-wide manager.
    explicit CResFileManager(VedidozeDevice* device);
    ~CResFileManager() override;

    VedidozeDevice* getDevice() const { return Device; }

    //! The registered file for the name's absolute path; loaded by copy when
    //! absent and loadIfMissing. No reference is added for the caller.
    CResFile* get(const c8* name, bool loadIfMissing);
    //! As above, keyed by the open file's own name and loaded from it (in
    //! place when inPlace and the file is all in memory). The file is also
    //! the archive searched for embedded textures.
    CResFile* get(io::IReadFile* file, bool loadIfMissing, bool inPlace);
    //! A file named relative to another loaded file's folder. Absolute
    //! names and names that climb out of that folder are refused (logged).
    CResFile* get(CResFile* relativeTo, const c8* name, bool loadIfMissing);

    typedef void (*LoadCallback)(const c8*, const SCollada*);
    //! Null when refuse is set, else get(name, true). The callback is
    //! accepted and never called.
    CResFile* load(const c8* name, bool refuse, LoadCallback callback);
    CResFile* load(io::IReadFile* file, bool refuse, LoadCallback callback, bool inPlace);

    //! 0 released (the registry held the last reference), 1 removed on
    //! force while others still hold it, 2 still in use and kept, 3 not
    //! registered.
    s32 unload(const c8* name, bool force);
    //! The registered entry of file itself (no path resolution: a handle
    //! released while the device is shutting down must not reach the file
    //! system).
    s32 unload(CResFile* file, bool force);
    //! The first file in key order whose root record is root.
    s32 unload(const SCollada& root, bool force);
    //! Unloads every file without force; answers how many were released.
    s32 unloadAll();

    //! 0 ready, -1 refused (version check under behaviour 1, or an image
    //! that did not load).
    s32 postLoadProcess(CResFile* file, io::IReadFile* archive);
    //! Fetches the textures of every image again, touching no index.
    void updateExternalResources(CResFile* file, io::IReadFile* archive);

    //! How many files are registered.
    u32 getFileCount() const { return static_cast<u32>(Files.size()); }

    static CResFileManager* s_Inst;

    // While set, the last database handle of a file unloads it, and
    // releasing a file's textures also removes those only the driver holds.
    bool AutoUnload;

private:
    s32 unloadEntry(std::map<std::string, CResFile*>::iterator it, bool force);
    CResFile* registerNew(const core::stringc& key, CResFile* file, io::IReadFile* archive);
    void fetchTextures(CResFile* file, io::IReadFile* archive);
    video::ITexture* fetchTexture(const core::stringc& dir, const c8* name, io::IReadFile* archive);

    // Absolute path to file; one reference each. Key order is the order
    // unload by root and unloadAll visit.
    std::map<std::string, CResFile*> Files;
    VedidozeDevice* Device;
};

} // namespace collada
} // namespace duz
