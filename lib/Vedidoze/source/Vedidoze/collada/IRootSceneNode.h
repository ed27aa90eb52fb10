// The registry of a built scene's shared runtime objects: materials and
// images shared by several nodes, and the particle systems, skinned and
// morphing meshes, cameras and lights that the scene builder and the
// animators find again by id.
//
// Every list holds one reference per entry, so an object destroyed by its
// other owners before the root never leaves a dangling entry behind for
// later binding and attaching. Materials and images take the creation
// reference of whoever adds them.
#pragma once

#include "collada/IObject.h"
#include "core/aabbox3d.h"
#include "core/list.h"

namespace duz
{
namespace scene
{
class ISceneNode;
class IColladaMesh;
} // namespace scene

namespace collada
{

class CMaterial;
class CImage;
class CLightSceneNode;

class IRootSceneNode : public IObject
{
public:
    explicit IRootSceneNode(const CColladaDatabase& database) : IObject(database) {}
    //! Drops every entry of every list.
    ~IRootSceneNode() override;

    //! Appends a skinned mesh (one reference held).
    virtual void addSkinnedMesh(scene::IColladaMesh* mesh);
    //! The root's scene-node face, handed to the caller of a build.
    virtual scene::ISceneNode* getSceneNode() = 0;

    // Append with one reference of their own.
    void addParticleSystem(scene::ISceneNode* node);
    void addMorph(scene::IColladaMesh* mesh);
    void addCamera(scene::ISceneNode* camera);
    void addLight(CLightSceneNode* light);
    // Take over the caller's (creation) reference.
    void addMaterial(CMaterial* material);
    void addImage(CImage* image);

    //! The first entry whose id equals id exactly; null when none.
    CMaterial* findMaterial(const c8* id) const;
    CImage* findImage(const c8* id) const;

    core::list<scene::ISceneNode*> ParticleSystems;
    core::list<scene::IColladaMesh*> SkinnedMeshes;
    core::list<scene::IColladaMesh*> Morphs;
    core::list<scene::ISceneNode*> Cameras;
    core::list<CMaterial*> Materials;
    core::list<CImage*> Images;
    core::list<CLightSceneNode*> Lights;

    //! Set by the scene builder once the scene is complete.
    bool SceneBuilt = false;
    //! The scene's box in the root's own space, computed by the builder.
    core::aabbox3d<f32> BoundingBox = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
};

} // namespace collada
} // namespace duz
