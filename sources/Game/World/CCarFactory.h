// How car scenes are built: the skinned body node reports the box of its
// undeformed mesh (so that the chassis made from it and the node's culling
// do not change while doors open or the body tilts), nodes marked as
// billboards become the game's billboard nodes, and the body's morph
// controller becomes a morphing mesh that blends only after a crush weight
// changed.
#pragma once

#include "collada/CColladaFactory.h"
#include "collada/CColladaMorphingMesh.h"
#include "collada/CSkinnedMeshSceneNode.h"

class CCarFactory : public duz::collada::CColladaFactory
{
public:
    //! The one instance, made on first use and kept to the end.
    static CCarFactory* getInstance();

    duz::scene::IColladaMesh* createMorph(const duz::collada::CColladaDatabase& db,
                                          const duz::collada::SController& controller) override;
    duz::collada::CSceneNode* createNode(const duz::collada::CColladaDatabase& db,
                                         const duz::collada::SNode& node) override;
    duz::scene::IMeshSceneNode* createSkinNode(const duz::collada::CColladaDatabase& db, duz::scene::IColladaMesh* mesh,
                                               duz::collada::IRootSceneNode* root, const void* userData) override;
};

//! A morphing mesh that blends its targets once after each change of a
//! weight and reuses the blended buffers otherwise.
class CCarMorphingMesh : public duz::collada::CColladaMorphingMesh
{
public:
    //! Kept storage in each buffer (the driver's); starts changed.
    CCarMorphingMesh(const duz::collada::CColladaDatabase& db, const duz::collada::SController& controller,
                     duz::video::IVideoDriver* driver);

    //! The base's blend when changed (then no longer changed); otherwise
    //! nothing, answering 16.
    duz::u32 onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, duz::video::IVideoDriver* driver,
                                         duz::u32 buffer) override;

    //! Raised whenever the vehicle writes a weight.
    void setChanged() { m_changed = true; }
    bool isChanged() const { return m_changed; }

private:
    bool m_changed = true;
};

//! The car body's skinned node: its box is the undeformed source mesh's.
class CustomSkinnedMeshSceneNode : public duz::collada::CSkinnedMeshSceneNode
{
public:
    CustomSkinnedMeshSceneNode(duz::scene::IColladaMesh* mesh, duz::collada::IRootSceneNode* root,
                               const duz::collada::SNode& node);

    const duz::core::aabbox3d<duz::f32>& getBoundingBox() const override;
    //! That box through the absolute transformation, kept in the node.
    const duz::core::aabbox3d<duz::f32> getTransformedBoundingBox() const override;

private:
    mutable duz::core::aabbox3d<duz::f32> m_transformedBox;
};
