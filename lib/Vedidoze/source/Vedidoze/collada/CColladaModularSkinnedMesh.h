// A character assembled from parts: categories (head, torso, ...) each show
// at most one module, a skin bound to the common skeleton. The shown
// modules' buffers are merged into one buffer per distinct material, so
// the character draws in few calls; every frame each module skins straight
// into its slice of the merged buffer's process buffer.
#pragma once

#include "collada/CColladaMeshBufferRef.h"
#include "collada/IColladaSkinnedMesh.h"
#include "video/SMaterial.h"

#include <vector>

namespace duz
{
namespace collada
{
class IRootSceneNode;
}

namespace scene
{

class CColladaModularSkinnedMesh : public IColladaSkinnedMesh
{
public:
    //! One merged buffer: the modules (by slot) of one material.
    struct SModularMeshBuffer
    {
        SModularMeshBuffer() = default;
        SModularMeshBuffer(const SModularMeshBuffer&) = delete;
        SModularMeshBuffer& operator=(const SModularMeshBuffer&) = delete;
        ~SModularMeshBuffer();
        //! Frees the storage and allocates size bytes (none for 0); true
        //! only when that allocation failed.
        bool realloc(u32 size);

        CColladaMeshBufferRef* Buffer = nullptr;
        video::SMaterial Material;
        core::array<u32> ModuleSlots;
        //! Interleaved vertex data, then the 16-bit indices.
        u8* Storage = nullptr;
        u32 StorageSize = 0;
    };

    //! allocationMode 0 allocates storage exactly every time, any other
    //! value grows it; the bool and the driver are not used.
    CColladaModularSkinnedMesh(const collada::CColladaDatabase& database, const collada::SInstanceModularSkin& instance,
                               collada::IRootSceneNode* root, s32 allocationMode, bool dynamicBuffers,
                               video::IVideoDriver* driver);
    ~CColladaModularSkinnedMesh() override;

    E_TYPE getType() const override { return ET_MODULAR_SKINNED; }
    u32 getMeshBufferCount() const override { return static_cast<u32>(MergedBuffers.size()); }
    //! Null outside the merged buffers.
    IMeshBuffer* getMeshBuffer(u32 k) const override
    {
        return k < MergedBuffers.size() ? MergedBuffers[k]->Buffer : nullptr;
    }
    const core::aabbox3d<f32>& getBoundingBox() const override;

    void onAnimate(u32 timeMs) override;
    u32 onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver, u32 k) override;
    void skin(u32 k) override;
    void setIsSkinningEnabled(bool enable) override;

    // ---- categories and modules (indices are checked: null, 0 or -1
    // outside) ----
    u32 getCategoryCount() const;
    const c8* getCategoryName(u32 category) const;
    s32 getCategoryModuleCount(u32 category) const;
    const c8* getModuleName(u32 category, s32 module) const;
    s32 getCurrentModuleId(u32 slot) const;
    const c8* getCurrentModuleName(u32 slot) const;
    //! The first category of that name, else -1.
    s32 getCategoryId(const c8* name) const;
    //! The module's index in the first category that has a module of that
    //! name, else -1.
    s32 getModuleId(const c8* name) const;
    //! The module's index within one category, else -1.
    s32 getModuleId(s32 category, const c8* name) const;

    //! Shows module id (-1: none) in slot; 0 done (or nothing to do), 1
    //! storage failed, 2 storage too small, 3 the merge would pass 16-bit
    //! indices, -1 (logged) a slot or module that does not exist.
    s32 setCategoryModule(s32 slot, s32 id);
    //! The module is looked up in the named category only.
    s32 setCategoryModule(const c8* category, const c8* module);
    s32 setModule(u32 slot, IColladaSkinnedMesh* mesh);
    s32 setModuleCount(u32 count, bool update);
    s32 setModules(IColladaSkinnedMesh** meshes, u32 count);
    //! Rebuilds every merged buffer; codes as setCategoryModule's.
    s32 updateBuffer(bool dynamicPositions);
    bool realloc(u32) { return false; }
    void computeBoundingBox();

    u32 getSlotCount() const { return static_cast<u32>(Modules.size()); }
    IColladaSkinnedMesh* getModule(u32 slot) const { return slot < Modules.size() ? Modules[slot] : nullptr; }

    collada::SInstanceModularSkin Instance;
    collada::IRootSceneNode* Root;
    std::vector<s32> CurrentModuleIds;
    std::vector<IColladaSkinnedMesh*> Modules;
    std::vector<SModularMeshBuffer*> MergedBuffers;
    //! 0 grow when too small, 1 allocate exactly every time, 2 fixed.
    s32 AllocationPolicy;
    core::aabbox3d<f32> BoundingBox = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
    bool BoxDirty = true;

private:
    void clearMergedBuffers();
    collada::SModularSkinCategory category(u32 i) const;
    s32 buildMergedBuffer(SModularMeshBuffer& merged, bool dynamicPositions);
};

} // namespace scene
} // namespace duz
