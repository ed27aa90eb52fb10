/*
 * Keeps the reference counts of a scene's shared objects balanced. Nodes, meshes and lights are
 * grabbed when added, while materials and images are stored without a grab; the destructor drops
 * one reference per entry either way. Before that it cuts links that could form cycles. Lookups
 * scan the material or image list by id.
 */
#include "collada/IRootSceneNode.h"

#include "collada/CCameraSceneNode.h"
#include "collada/CImage.h"
#include "collada/CLightSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/CParticleSystemSceneNode.h"
#include "collada/IColladaMesh.h"
#include "scene/ISceneNode.h"

#include <cstring>

namespace duz
{
namespace collada
{

namespace
{

template <class T>
void rootDropAll(core::list<T*>& list)
{
    for (T* entry : list)
        entry->drop();
    list.clear();
}

// Duplicates are not checked: an object added twice is grabbed twice and later dropped twice, so
// its count still balances.
template <class T>
void rootAppendGrabbed(core::list<T*>& list, T* entry)
{
    if (!entry)
        return;
    entry->grab();
    list.push_back(entry);
}

template <class T>
T* rootFindById(const core::list<T*>& list, const c8* id)
{
    if (!id)
        return nullptr;
    // The compare is case-sensitive, and with duplicate ids the entry nearest the front wins.
    for (T* entry : list)
        if (std::strcmp(entry->getId(), id) == 0)
            return entry;
    return nullptr;
}

} // namespace

IRootSceneNode::~IRootSceneNode()
{
    // A camera may aim at one of its ancestors (or itself), and a particle
    // system's forces may hold a node above the particle node: such a
    // reference would keep a cycle alive once the tree is gone.
    for (scene::ISceneNode* camera : Cameras)
        if (auto* c = dynamic_cast<CCameraSceneNode*>(camera))
            c->setTargetNode(nullptr);
    for (scene::ISceneNode* node : ParticleSystems)
        if (auto* p = dynamic_cast<CParticleSystemSceneNode*>(node))
            p->releaseForces();
    // The drops come after both loops above, which still dereference cameras and particle nodes
    // that a drop may destroy.
    rootDropAll(Materials);
    rootDropAll(Images);
    rootDropAll(ParticleSystems);
    rootDropAll(SkinnedMeshes);
    rootDropAll(Morphs);
    rootDropAll(Cameras);
    rootDropAll(Lights);
}

void IRootSceneNode::addSkinnedMesh(scene::IColladaMesh* mesh) { rootAppendGrabbed(SkinnedMeshes, mesh); }
void IRootSceneNode::addParticleSystem(scene::ISceneNode* node) { rootAppendGrabbed(ParticleSystems, node); }
void IRootSceneNode::addMorph(scene::IColladaMesh* mesh) { rootAppendGrabbed(Morphs, mesh); }
void IRootSceneNode::addCamera(scene::ISceneNode* camera) { rootAppendGrabbed(Cameras, camera); }
void IRootSceneNode::addLight(CLightSceneNode* light) { rootAppendGrabbed(Lights, light); }

void IRootSceneNode::addMaterial(CMaterial* material)
{
    // No grab here: a caller that needs the material beyond the root's lifetime must hold its own
    // reference.
    if (material)
        Materials.push_back(material);
}

void IRootSceneNode::addImage(CImage* image)
{
    if (image)
        Images.push_back(image);
}

CMaterial* IRootSceneNode::findMaterial(const c8* id) const { return rootFindById(Materials, id); }
CImage* IRootSceneNode::findImage(const c8* id) const { return rootFindById(Images, id); }

} // namespace collada
} // namespace duz
