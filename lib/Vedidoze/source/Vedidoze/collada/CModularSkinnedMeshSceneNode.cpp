/*
 * Exposes the categories and modules of a modular skinned mesh through its scene node, and saves
 * and restores the choice made in each category. Queries go straight to the mesh found at
 * construction; when the node was given another kind of mesh they answer with 0, -1 or null.
 * Changing a module goes to the mesh first and then prepares the node's materials again, because
 * those follow the merged buffers that the change produces. Restoring attributes takes the same
 * path, with one such pass at the end.
 */
#include "collada/CModularSkinnedMeshSceneNode.h"

#include "collada/CColladaModularSkinnedMesh.h"
#include "io/IAttributes.h"

#include <vector>

namespace duz
{
namespace collada
{

// The cast gives null for a mesh of another class, and the methods below test for that. The
// pointer is a second view of the mesh handed to the base node, with no reference taken here.
CModularSkinnedMeshSceneNode::CModularSkinnedMeshSceneNode(scene::IColladaMesh* mesh, IRootSceneNode* root,
                                                           const SNode& node, s32 id, const core::vector3df& position,
                                                           const core::quaternion& rotation,
                                                           const core::vector3df& scale)
    : CSkinnedMeshSceneNode(mesh, root, node, id, position, rotation, scale),
      ModularMesh(dynamic_cast<scene::CColladaModularSkinnedMesh*>(mesh))
{
}

u32 CModularSkinnedMeshSceneNode::getCategoryCount() const { return ModularMesh ? ModularMesh->getCategoryCount() : 0; }

const c8* CModularSkinnedMeshSceneNode::getCategoryName(u32 category) const
{
    return ModularMesh ? ModularMesh->getCategoryName(category) : nullptr;
}

s32 CModularSkinnedMeshSceneNode::getCategoryModuleCount(u32 category) const
{
    return ModularMesh ? ModularMesh->getCategoryModuleCount(category) : 0;
}

const c8* CModularSkinnedMeshSceneNode::getModuleName(u32 category, s32 module) const
{
    return ModularMesh ? ModularMesh->getModuleName(category, module) : nullptr;
}

s32 CModularSkinnedMeshSceneNode::getCurrentModuleId(u32 slot) const
{
    return ModularMesh ? ModularMesh->getCurrentModuleId(slot) : -1;
}

const c8* CModularSkinnedMeshSceneNode::getCurrentModuleName(u32 slot) const
{
    return ModularMesh ? ModularMesh->getCurrentModuleName(slot) : nullptr;
}

s32 CModularSkinnedMeshSceneNode::getModuleId(const c8* name) const
{
    return ModularMesh ? ModularMesh->getModuleId(name) : -1;
}

s32 CModularSkinnedMeshSceneNode::getCategoryId(const c8* name) const
{
    return ModularMesh ? ModularMesh->getCategoryId(name) : -1;
}

s32 CModularSkinnedMeshSceneNode::setCategoryModule(s32 category, s32 module)
{
    if (!ModularMesh)
        return -1;
    // The materials are prepared again whatever the mesh returns, and the caller still gets the
    // mesh's own result.
    const s32 r = ModularMesh->setCategoryModule(category, module);
    prepareMaterial();
    return r;
}

s32 CModularSkinnedMeshSceneNode::setCategoryModule(const c8* category, const c8* module)
{
    if (!ModularMesh)
        return -1;
    const s32 r = ModularMesh->setCategoryModule(category, module);
    prepareMaterial();
    return r;
}

void CModularSkinnedMeshSceneNode::serializeAttributes(io::IAttributes* out,
                                                       io::SAttributeReadWriteOptions* options) const
{
    CSkinnedMeshSceneNode::serializeAttributes(out, options);
    if (!out || !ModularMesh)
        return;
    for (u32 i = 0; i < getCategoryCount(); ++i)
    {
        const c8* name = getCategoryName(i);
        if (!name)
            continue;
        std::vector<const c8*> literals;
        for (s32 m = 0; m < getCategoryModuleCount(i); ++m)
        {
            const c8* module = getModuleName(i, m);
            // A module without a name still takes a place, so that position m in the list stays
            // module m.
            literals.push_back(module ? module : "");
        }
        literals.push_back("not used (-1)");
        // The list is passed without a count; this null ends it.
        literals.push_back(nullptr);
        // Slot i shows category i, so one index serves both the name and the current module.
        out->addEnum(name, getCurrentModuleId(i), literals.data(), false);
    }
}

void CModularSkinnedMeshSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CSkinnedMeshSceneNode::deserializeAttributes(in, options);
    if (!in || !ModularMesh)
        return;
    for (u32 i = 0; i < getCategoryCount(); ++i)
    {
        const c8* name = getCategoryName(i);
        if (!name)
            continue;
        // Looked up in this category only: a name another category uses
        // must not pick a module here by its index there.
        const c8* text = in->getAttributeAsEnumeration(name);
        ModularMesh->setCategoryModule(static_cast<s32>(i), ModularMesh->getModuleId(static_cast<s32>(i), text));
    }
    prepareMaterial();
}

} // namespace collada
} // namespace duz
