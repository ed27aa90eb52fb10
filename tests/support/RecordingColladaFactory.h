// A COLLADA object factory that writes down every call (operation and the
// record's id) and then makes what the default factory makes, so tests see
// the order in which the database builds.
#pragma once

#include "collada/CColladaFactory.h"

#include <string>
#include <vector>

namespace testsupport
{

// Derives from the default factory instead of replacing it, so a test gets real scene objects and
// can still check the build order. The override keyword guards the recording: if a signature
// changes in the base class, the build breaks here, where otherwise the method would quietly stop
// being called. A create method added to the base without a counterpart here would run without
// leaving an entry in Calls.
class RecordingColladaFactory : public duz::collada::CColladaFactory
{
public:
    using Db = duz::collada::CColladaDatabase;

    duz::collada::CSceneNodeAnimator* createAnimator(const Db& db, const duz::collada::SLibraryAnimationClips& clips) override;
    duz::collada::CLightSceneNode* createLight(const Db& db, const duz::collada::SLight& light) override;
    duz::collada::CMaterial* createMaterial(const Db& db, const duz::collada::SMaterial& material,
                                           duz::collada::IRootSceneNode* root) override;
    duz::scene::IColladaMesh* createGeometry(const Db& db, const duz::collada::SGeometry& geometry) override;
    duz::scene::IColladaMesh* createMorph(const Db& db, const duz::collada::SController& controller) override;
    duz::collada::CSceneNode* createNode(const Db& db, const duz::collada::SNode& node) override;
    duz::collada::CSceneNode* createBillboard(const Db& db, const duz::collada::SNode& node) override;
    duz::scene::ISceneNode* createCameraNode(const Db& db, const duz::collada::SCamera& camera) override;
    // Takes a mesh that already exists, so the call that made the mesh comes earlier than this
    // one. No library record is passed, only the mesh, the root and an untyped userData pointer;
    // the same holds for the two skin node methods below.
    duz::scene::IMeshSceneNode* createMeshNode(const Db& db, duz::scene::IColladaMesh* mesh,
                                               duz::collada::IRootSceneNode* root, const void* userData) override;
    duz::scene::IMeshSceneNode* createSkinNode(const Db& db, duz::scene::IColladaMesh* mesh,
                                               duz::collada::IRootSceneNode* root, const void* userData) override;
    duz::scene::IMeshSceneNode* createModularSkinNode(const Db& db, duz::scene::IColladaMesh* mesh,
                                                      duz::collada::IRootSceneNode* root, const void* userData) override;
    // Gets the database alone, so unlike createNode or createLight it has no record argument that
    // could supply an id.
    duz::collada::IRootSceneNode* createScene(const Db& db) override;
    duz::scene::IColladaMesh* createSkin(const Db& db, const duz::collada::SController& controller,
                                         const duz::res::vector<duz::res::String>* boneNames,
                                         duz::collada::IRootSceneNode* root) override;
    duz::scene::IColladaMesh* createModularSkin(const Db& db, const duz::collada::SInstanceModularSkin& instance,
                                                duz::collada::IRootSceneNode* root) override;
    duz::scene::ISceneNode* createParticleSystem(const Db& db, const duz::collada::SEmitter& emitter,
                                                 const duz::res::vector<duz::res::String>* forceUrls,
                                                 duz::collada::IRootSceneNode* root) override;
    duz::scene::ISceneNode* createParticleSystemGravityForce(const Db& db, const duz::collada::SForce& force) override;
    duz::scene::ISceneNode* createParticleSystemWindForce(const Db& db, const duz::collada::SForce& force) override;
    duz::scene::ISceneNode* createParticleSystemDeflectorForce(const Db& db, const duz::collada::SForce& force) override;

    //! "operation id" per call, in call order.
    std::vector<std::string> Calls;

private:
    // Keeps the entry format in one place. A create method that builds its own string instead
    // could drift from the "operation id" form that tests compare against.
    void note(const char* operation, const char* id);
};

} // namespace testsupport
