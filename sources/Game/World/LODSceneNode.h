// Several versions of one city object, each a scene subtree, of which the
// node shows the one that fits the active camera's distance, or none beyond
// a maximum distance. Distances are kept squared: a level's key is its
// switch distance squared, and the levels stay in ascending key order.
//
// The node draws nothing and does not take part in the animation walk: its
// registration chooses the level and animates that level's subtree alone,
// so hidden levels cost nothing.
#pragma once

#include "core/array.h"
#include "scene/ISceneNode.h"

class LODSceneNode : public duz::scene::ISceneNode
{
public:
    struct SLODLevel
    {
        //! Switch distance squared, world units.
        duz::f32 distanceSQ = 0;
        //! Held once by the LOD node, besides being its child.
        duz::scene::ISceneNode* node = nullptr;
    };

    //! "lodn".
    static const duz::scene::ESCENE_NODE_TYPE kType;

    LODSceneNode(duz::s32 id, const duz::core::vector3df& position, const duz::core::quaternion& rotation,
                 const duz::core::vector3df& scale);
    ~LODSceneNode() override;
    //! Releases the node's own (empty) animator lists only: a level that
    //! lives on elsewhere keeps its animators.
    void onDelete() override;

    //! A level switching at distance: inserted after every level whose key
    //! is not greater, taken from its former parent (whose empty ancestors
    //! are tidied away) and hidden.
    void addLOD(duz::scene::ISceneNode* node, duz::f32 distance);
    //! Beyond distance no level shows. Squared in 64 bits: a distance of
    //! 46341 or more overflows 32.
    void setMaxDistance(duz::s32 distance);
    //! Chooses and shows the level for the active camera.
    void computeLODLevel();
    //! The level shown, -1 for none.
    duz::s32 getLODLevel() const { return m_currentLevel; }
    //! Nothing.
    void ComputeLOD(duz::u32) {}

    void setLODNodesPosition(const duz::core::vector3df& position);
    void setLODNodesRotation(const duz::core::quaternion& rotation);

    //! Every level's node gets the animator; the LOD node keeps none.
    void addAnimator(duz::scene::ISceneNodeAnimator* animator) override;
    //! Every level's node loses all its animators.
    void removeAnimators() override;

    //! Only keeps the time: the children are animated at registration.
    void OnAnimate(duz::u32 timeMs) override;
    bool animatesItself() const override { return true; }
    //! When visible: chooses the level, then animates its subtree.
    void OnRegisterSceneNode() override;
    void render(void*) override {}
    duz::scene::ESCENE_NODE_TYPE getType() const override { return kType; }

    //! The box of the first mesh node on the current level's first-child
    //! chain; without one (or without a current level) an empty box at the
    //! LOD node's origin.
    const duz::core::aabbox3d<duz::f32>& getBoundingBox() const override;
    const duz::core::aabbox3d<duz::f32> getTransformedBoundingBox() const override;
    //! The same search from any node; null when the chain holds no mesh.
    static duz::scene::ISceneNode* GetMeshOnFirstChildChain(duz::scene::ISceneNode* node);
    const duz::core::aabbox3d<duz::f32>& GetMeshBoundingBox(duz::scene::ISceneNode* node) const;
    const duz::core::aabbox3d<duz::f32> GetMeshTransformedBoundingBox(duz::scene::ISceneNode* node) const;

    const duz::core::array<SLODLevel>& getLevels() const { return m_levels; }
    //! Squared world units.
    duz::f32 getMaxDistanceSQ() const { return m_maxDistance; }
    duz::f32 getTime() const { return m_time; }

private:
    duz::core::array<SLODLevel> m_levels;
    duz::f32 m_maxDistance = 1e8f;
    duz::f32 m_time = 0;
    duz::s32 m_currentLevel = 0;
    duz::core::aabbox3d<duz::f32> m_noBox;
};
