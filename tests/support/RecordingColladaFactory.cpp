/*
 * Logs each creation call as a line of text and then lets the base factory do the real work, so a
 * test can check which objects were asked for and in what order. Every override has the same
 * shape: note the operation and an id, then return the base result unchanged. The note comes
 * first, so if the base calls another override while it works, the outer call stands ahead of the
 * inner one in Calls.
 */
#include "support/RecordingColladaFactory.h"

#include "collada/IColladaMesh.h"

namespace testsupport
{

using namespace duz;
using namespace duz::collada;

void RecordingColladaFactory::note(const char* operation, const char* id)
{
    // A null id becomes a dash, which also keeps a null pointer out of the string concatenation.
    // An id of "lamp" gives "createLight lamp", and a call without one gives "createScene -".
    Calls.push_back(std::string(operation) + " " + (id ? id : "-"));
}

CSceneNodeAnimator* RecordingColladaFactory::createAnimator(const Db& db, const SLibraryAnimationClips& clips)
{
    // Neither argument supplies an id to the log, so the entry is always "createAnimator -".
    note("createAnimator", nullptr);
    return CColladaFactory::createAnimator(db, clips);
}

CLightSceneNode* RecordingColladaFactory::createLight(const Db& db, const SLight& light)
{
    note("createLight", light.getId());
    return CColladaFactory::createLight(db, light);
}

CMaterial* RecordingColladaFactory::createMaterial(const Db& db, const SMaterial& material, IRootSceneNode* root)
{
    // Only the material's id is logged; the root is passed on without a trace in the entry.
    note("createMaterial", material.getId());
    return CColladaFactory::createMaterial(db, material, root);
}

scene::IColladaMesh* RecordingColladaFactory::createGeometry(const Db& db, const SGeometry& geometry)
{
    note("createGeometry", geometry.getId());
    return CColladaFactory::createGeometry(db, geometry);
}

scene::IColladaMesh* RecordingColladaFactory::createMorph(const Db& db, const SController& controller)
{
    // Morphs and skins are both described by a controller, so the operation name is what tells
    // their entries apart.
    note("createMorph", controller.getId());
    return CColladaFactory::createMorph(db, controller);
}

CSceneNode* RecordingColladaFactory::createNode(const Db& db, const SNode& node)
{
    note("createNode", node.getId());
    return CColladaFactory::createNode(db, node);
}

CSceneNode* RecordingColladaFactory::createBillboard(const Db& db, const SNode& node)
{
    // Takes the same node type as createNode; the separate operation name shows which of the two
    // was called.
    note("createBillboard", node.getId());
    return CColladaFactory::createBillboard(db, node);
}

scene::ISceneNode* RecordingColladaFactory::createCameraNode(const Db& db, const SCamera& camera)
{
    note("createCameraNode", camera.getId());
    return CColladaFactory::createCameraNode(db, camera);
}

scene::IMeshSceneNode* RecordingColladaFactory::createMeshNode(const Db& db, scene::IColladaMesh* mesh,
                                                               IRootSceneNode* root, const void* userData)
{
    // The mesh may be null, so its id is read only when there is one. The null mesh is still
    // passed to the base, and the entry ends in a dash.
    note("createMeshNode", mesh ? mesh->getId() : nullptr);
    return CColladaFactory::createMeshNode(db, mesh, root, userData);
}

scene::IMeshSceneNode* RecordingColladaFactory::createSkinNode(const Db& db, scene::IColladaMesh* mesh,
                                                               IRootSceneNode* root, const void* userData)
{
    // The signature matches createMeshNode, so a test can tell from the prefix alone which kind of
    // node was requested.
    note("createSkinNode", mesh ? mesh->getId() : nullptr);
    return CColladaFactory::createSkinNode(db, mesh, root, userData);
}

scene::IMeshSceneNode* RecordingColladaFactory::createModularSkinNode(const Db& db, scene::IColladaMesh* mesh,
                                                                      IRootSceneNode* root, const void* userData)
{
    note("createModularSkinNode", mesh ? mesh->getId() : nullptr);
    return CColladaFactory::createModularSkinNode(db, mesh, root, userData);
}

IRootSceneNode* RecordingColladaFactory::createScene(const Db& db)
{
    // The database is not named in the entry, so two scenes created in a row leave identical
    // lines.
    note("createScene", nullptr);
    return CColladaFactory::createScene(db);
}

scene::IColladaMesh* RecordingColladaFactory::createSkin(const Db& db, const SController& controller,
                                                         const res::vector<res::String>* boneNames,
                                                         IRootSceneNode* root)
{
    // The bone names go to the base unlogged, so calls that differ only in them leave equal
    // entries.
    note("createSkin", controller.getId());
    return CColladaFactory::createSkin(db, controller, boneNames, root);
}

scene::IColladaMesh* RecordingColladaFactory::createModularSkin(const Db& db, const SInstanceModularSkin& instance,
                                                                IRootSceneNode* root)
{
    // The instance's own details are not logged, so a test can count these calls but not tell them
    // apart.
    note("createModularSkin", nullptr);
    return CColladaFactory::createModularSkin(db, instance, root);
}

scene::ISceneNode* RecordingColladaFactory::createParticleSystem(const Db& db, const SEmitter& emitter,
                                                                 const res::vector<res::String>* forceUrls,
                                                                 IRootSceneNode* root)
{
    // The entry names the emitter only; the force URLs are forwarded but not recorded.
    note("createParticleSystem", emitter.getId());
    return CColladaFactory::createParticleSystem(db, emitter, forceUrls, root);
}

scene::ISceneNode* RecordingColladaFactory::createParticleSystemGravityForce(const Db& db, const SForce& force)
{
    // The gravity, wind and deflector calls all receive the same force type. The log shows which
    // one was chosen for a force, as its id alone would not.
    note("createParticleSystemGravityForce", force.getId());
    return CColladaFactory::createParticleSystemGravityForce(db, force);
}

scene::ISceneNode* RecordingColladaFactory::createParticleSystemWindForce(const Db& db, const SForce& force)
{
    note("createParticleSystemWindForce", force.getId());
    return CColladaFactory::createParticleSystemWindForce(db, force);
}

scene::ISceneNode* RecordingColladaFactory::createParticleSystemDeflectorForce(const Db& db, const SForce& force)
{
    note("createParticleSystemDeflectorForce", force.getId());
    return CColladaFactory::createParticleSystemDeflectorForce(db, force);
}

} // namespace testsupport
