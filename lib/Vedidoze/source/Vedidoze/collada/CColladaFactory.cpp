/*
 * Turns database records into runtime objects, one new object per successful call. Operations on
 * lights, materials, meshes, cameras, emitters and forces first test the record and answer null
 * for an empty one; those for scenes, animators, plain nodes and mesh nodes build without such a
 * test. A mesh node operation takes a mesh that already exists, so the mesh has to be made first.
 * Materials and particle systems need a second step after their constructor, which runs here
 * before the object is handed out. The factory holds no state of its own.
 */
#include "collada/CColladaFactory.h"

#include "collada/CBillboardSceneNode.h"
#include "collada/CCameraSceneNode.h"
#include "collada/CForceSceneNode.h"
#include "collada/CParticleSystemSceneNode.h"
#include "collada/CColladaMesh.h"
#include "collada/CColladaMeshSceneNode.h"
#include "collada/CColladaModularSkinnedMesh.h"
#include "collada/CModularSkinnedMeshSceneNode.h"
#include "collada/CColladaMorphingMesh.h"
#include "collada/CColladaSkinnedMesh.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "collada/CRootSceneNode.h"
#include "collada/CLightSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/CSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "core/DuzAlloc.h"

namespace duz
{
namespace collada
{

// The clips record goes to the constructor untested, so an empty library does not turn into a null
// animator here.
CSceneNodeAnimator* CColladaFactory::createAnimator(const CColladaDatabase& db, const SLibraryAnimationClips& clips)
{
    return DUZ_NEW CSceneNodeAnimator(db, clips);
}

// An empty light record gives null, so the caller has to test the result before using it.
CLightSceneNode* CColladaFactory::createLight(const CColladaDatabase& db, const SLight& light)
{
    return light ? DUZ_NEW CLightSceneNode(db, light) : nullptr;
}

CMaterial* CColladaFactory::createMaterial(const CColladaDatabase& db, const SMaterial& material, IRootSceneNode* root)
{
    if (!material)
        return nullptr;
    CMaterial* m = DUZ_NEW CMaterial(db, material);
    // Filling is a separate step after construction. A subclass that builds its own material in an
    // override has to make this call too, or the material is returned unfilled.
    m->prepareMaterial(root);
    return m;
}

// Only an empty geometry record gives null. A geometry without a mesh record still yields a mesh
// object, one with zero buffers.
scene::IColladaMesh* CColladaFactory::createGeometry(const CColladaDatabase& db, const SGeometry& geometry)
{
    return geometry ? DUZ_NEW scene::CColladaMesh(db, geometry) : nullptr;
}

// Takes the same record type as createSkin, and neither looks at which kind of controller it is,
// so the caller has to pick the matching operation.
scene::IColladaMesh* CColladaFactory::createMorph(const CColladaDatabase& db, const SController& controller)
{
    return controller ? DUZ_NEW CColladaMorphingMesh(db, controller, true, nullptr) : nullptr;
}

// A null test here would lose the visual-scene group nodes, which come without a record.
CSceneNode* CColladaFactory::createNode(const CColladaDatabase& db, const SNode& node)
{
    return DUZ_NEW CSceneNode(db, node);
}

CSceneNode* CColladaFactory::createBillboard(const CColladaDatabase& db, const SNode& node)
{
    return DUZ_NEW CBillboardSceneNode(db, node);
}

scene::ISceneNode* CColladaFactory::createCameraNode(const CColladaDatabase& db, const SCamera& camera)
{
    return camera ? DUZ_NEW CCameraSceneNode(db, camera) : nullptr;
}

// The node starts with an empty node record and an identity transform: zero translation, rotation
// (0, 0, 0, 1) and unit scale. Any placement has to be applied afterwards.
scene::IMeshSceneNode* CColladaFactory::createMeshNode(const CColladaDatabase&, scene::IColladaMesh* mesh,
                                                       IRootSceneNode* root, const void*)
{
    return DUZ_NEW scene::CColladaMeshSceneNode(mesh, root, SNode(), -1, core::vector3df(0, 0, 0),
                                                core::quaternion(0, 0, 0, 1), core::vector3df(1, 1, 1));
}

// Same identity start as createMeshNode. The mesh arrives as a plain interface pointer and its
// kind is not checked here, so the caller must pair it with a skinned mesh.
scene::IMeshSceneNode* CColladaFactory::createSkinNode(const CColladaDatabase&, scene::IColladaMesh* mesh,
                                                       IRootSceneNode* root, const void*)
{
    return DUZ_NEW CSkinnedMeshSceneNode(mesh, root, SNode(), -1, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1),
                                         core::vector3df(1, 1, 1));
}

scene::IMeshSceneNode* CColladaFactory::createModularSkinNode(const CColladaDatabase&, scene::IColladaMesh* mesh,
                                                              IRootSceneNode* root, const void*)
{
    return DUZ_NEW CModularSkinnedMeshSceneNode(mesh, root, SNode(), -1, core::vector3df(0, 0, 0),
                                                core::quaternion(0, 0, 0, 1), core::vector3df(1, 1, 1));
}

IRootSceneNode* CColladaFactory::createScene(const CColladaDatabase& db) { return DUZ_NEW CRootSceneNode(db); }

scene::IColladaMesh* CColladaFactory::createSkin(const CColladaDatabase& db, const SController& controller,
                                                 const res::vector<res::String>* boneNames, IRootSceneNode* root)
{
    return controller ? DUZ_NEW scene::CColladaSkinnedMesh(db, controller, boneNames, root, true, nullptr) : nullptr;
}

scene::IColladaMesh* CColladaFactory::createModularSkin(const CColladaDatabase& db, const SInstanceModularSkin& instance,
                                                        IRootSceneNode* root)
{
    return instance ? DUZ_NEW scene::CColladaModularSkinnedMesh(db, instance, root, -1, true, nullptr) : nullptr;
}

scene::ISceneNode* CColladaFactory::createParticleSystem(const CColladaDatabase& db, const SEmitter& emitter,
                                                         const res::vector<res::String>* forceUrls, IRootSceneNode* root)
{
    if (!emitter)
        return nullptr;
    CParticleSystemSceneNode* node = DUZ_NEW CParticleSystemSceneNode(db, emitter, forceUrls, root);
    // Runs on the finished node, before the caller can see it; an override that builds its own
    // node has to do this as well.
    node->initParticleSystem();
    return node;
}

// The three force operations share one record type and do not compare it with the class they
// build, so the choice of force is the caller's.
scene::ISceneNode* CColladaFactory::createParticleSystemGravityForce(const CColladaDatabase& db, const SForce& force)
{
    return force ? DUZ_NEW particle_system::CGravityForceSceneNode(db, force) : nullptr;
}

scene::ISceneNode* CColladaFactory::createParticleSystemWindForce(const CColladaDatabase& db, const SForce& force)
{
    return force ? DUZ_NEW particle_system::CWindForceSceneNode(db, force) : nullptr;
}

scene::ISceneNode* CColladaFactory::createParticleSystemDeflectorForce(const CColladaDatabase& db, const SForce& force)
{
    return force ? DUZ_NEW particle_system::CDeflectorForceSceneNode(db, force) : nullptr;
}

} // namespace collada
} // namespace duz
