// Makes every runtime object the database builds from a record. The game
// passes subclasses that override single operations, so files built by the
// same database code produce game objects; the defaults make the engine's
// own classes. Every object returned carries one reference for the caller.
//
// Defaults whose classes the engine does not have yet answer null (the
// README lists them).
#pragma once

#include "collada/SCollada.h"

namespace duz
{
namespace scene
{
class ISceneNode;
class IMeshSceneNode;
class IColladaMesh;
} // namespace scene

namespace collada
{

class CColladaDatabase;
class CAnimationTrack;
class CLightSceneNode;
class CMaterial;
class CSceneNode;
class CSceneNodeAnimator;
class IRootSceneNode;

class CColladaFactory
{
public:
    virtual ~CColladaFactory() = default;

    virtual CAnimationTrack* createAnimation() { return nullptr; }
    virtual CSceneNodeAnimator* createAnimator(const CColladaDatabase& db, const SLibraryAnimationClips& clips);
    virtual CLightSceneNode* createLight(const CColladaDatabase& db, const SLight& light);
    //! A material filled through its prepareMaterial(root).
    virtual CMaterial* createMaterial(const CColladaDatabase& db, const SMaterial& material, IRootSceneNode* root);
    virtual scene::IColladaMesh* createGeometry(const CColladaDatabase& db, const SGeometry& geometry);
    virtual scene::IColladaMesh* createMorph(const CColladaDatabase& db, const SController& controller);
    //! node may be null (visual-scene group nodes).
    virtual CSceneNode* createNode(const CColladaDatabase& db, const SNode& node);
    virtual CSceneNode* createBillboard(const CColladaDatabase& db, const SNode& node);
    virtual scene::ISceneNode* createCameraNode(const CColladaDatabase& db, const SCamera& camera);
    //! The mesh-node operations ignore userData (the node record's user
    //! property, for subclasses that want it).
    virtual scene::IMeshSceneNode* createMeshNode(const CColladaDatabase& db, scene::IColladaMesh* mesh,
                                                  IRootSceneNode* root, const void* userData);
    virtual scene::IMeshSceneNode* createSkinNode(const CColladaDatabase& db, scene::IColladaMesh* mesh,
                                                  IRootSceneNode* root, const void* userData);
    virtual scene::IMeshSceneNode* createModularSkinNode(const CColladaDatabase& db, scene::IColladaMesh* mesh,
                                                         IRootSceneNode* root, const void* userData);
    //! The root of a scene: its scene-node face is what the user gets.
    virtual IRootSceneNode* createScene(const CColladaDatabase& db);
    virtual scene::IColladaMesh* createSkin(const CColladaDatabase& db, const SController& controller,
                                            const res::vector<res::String>* boneNames, IRootSceneNode* root);
    virtual scene::IColladaMesh* createModularSkin(const CColladaDatabase& db, const SInstanceModularSkin& instance,
                                                   IRootSceneNode* root);
    virtual scene::ISceneNode* createParticleSystem(const CColladaDatabase& db, const SEmitter& emitter,
                                                    const res::vector<res::String>* forceUrls, IRootSceneNode* root);
    virtual scene::ISceneNode* createParticleSystemGravityForce(const CColladaDatabase& db, const SForce& force);
    virtual scene::ISceneNode* createParticleSystemWindForce(const CColladaDatabase& db, const SForce& force);
    virtual scene::ISceneNode* createParticleSystemDeflectorForce(const CColladaDatabase& db, const SForce& force);
};

} // namespace collada
} // namespace duz
