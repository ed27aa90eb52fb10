// The node of a modular skinned mesh: the skinned-mesh node with the
// category interface, and attributes that store and restore the module
// shown in each category.
#pragma once

#include "collada/CSkinnedMeshSceneNode.h"

namespace duz
{
namespace scene
{
class CColladaModularSkinnedMesh;
}

namespace collada
{

class CModularSkinnedMeshSceneNode : public CSkinnedMeshSceneNode
{
public:
    CModularSkinnedMeshSceneNode(scene::IColladaMesh* mesh, IRootSceneNode* root, const SNode& node, s32 id,
                                 const core::vector3df& position, const core::quaternion& rotation,
                                 const core::vector3df& scale);

    scene::ESCENE_NODE_TYPE getType() const override { return scene::ESNT_COLLADA_MODULAR_SKIN_MESH; }
    //! The base node's attributes, then one enumeration per category: its
    //! modules' names and "not used (-1)".
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    //! A text naming no module of the category empties its slot.
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    u32 getCategoryCount() const;
    const c8* getCategoryName(u32 category) const;
    s32 getCategoryModuleCount(u32 category) const;
    const c8* getModuleName(u32 category, s32 module) const;
    s32 getCurrentModuleId(u32 slot) const;
    const c8* getCurrentModuleName(u32 slot) const;
    s32 getModuleId(const c8* name) const;
    s32 getCategoryId(const c8* name) const;
    //! Forwarded to the mesh; the node's materials then follow the new
    //! merged buffers.
    s32 setCategoryModule(s32 category, s32 module);
    s32 setCategoryModule(const c8* category, const c8* module);

    scene::CColladaModularSkinnedMesh* getModularMesh() const { return ModularMesh; }

private:
    scene::CColladaModularSkinnedMesh* ModularMesh;
};

} // namespace collada
} // namespace duz
