// A COLLADA root node that turns about the world's vertical axis with the
// game camera's horizontal viewing direction, can follow another node at a
// height offset, and plays its children's animation on a clock of its own
// that starts when it is given a node to follow. It draws nothing itself:
// its mesh nodes are drawn when the visibility pass lists them.
//
// The world is z up. Its local +Y points along the camera's horizontal
// viewing direction (away from the camera), +Z stays up, so a quad whose
// front faces local -Y always shows its front, turned by a rotation (never
// a mirror).
#pragma once

#include "collada/CRootSceneNode.h"
#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

class CustomBillboardSceneNode : public duz::collada::CRootSceneNode
{
public:
    //! node may be null. Built hidden, not following, not playing.
    CustomBillboardSceneNode(const duz::collada::CColladaDatabase& database, const duz::collada::SNode& node);
    ~CustomBillboardSceneNode() override;

    //! The record's id when the node has one, else the root's (its file).
    const duz::c8* getUID() const override;

    //! Hidden: only the time is kept. Visible: faces the camera, follows,
    //! and animates the children on the local clock (or on scene time
    //! when following nothing).
    void OnAnimate(duz::u32 timeMs) override;
    bool animatesItself() const override { return true; }
    using CRootSceneNode::render;
    //! Nothing: the owner calls it from its own drawing.
    virtual void render();

    //! A different node: follow it, play, show. Null: stop following and
    //! hide (playing keeps its value). The same node: nothing.
    void setParent(duz::scene::ISceneNode* node);
    //! The first animator's timeline decides the length when there is one
    //! (and takes the loop flag); otherwise ms.
    void setLength(duz::u32 ms);

    //! Diffuse colour of material 0 of each mesh node at or below node,
    //! not looking below a mesh node.
    static void setColor(duz::scene::ISceneNode* node, duz::video::SColor color);
    static void setChildrenMaterialType(duz::scene::ISceneNode* node, duz::video::E_MATERIAL_TYPE type);
    static void setChildrenMaterialFlag(duz::scene::ISceneNode* node, duz::video::E_MATERIAL_FLAG flag, bool value);

    //! While following: the followed node's axes from its position, 300
    //! units long.
    void debug(duz::video::IVideoDriver* driver);

    //! The rotation that turns local +Y along the camera's horizontal view
    //! from `from` toward `target`; the half turn about z when the view has
    //! no horizontal part.
    static duz::core::quaternion facing(const duz::core::vector3df& from, const duz::core::vector3df& target);

    duz::scene::ISceneNode* getFollowedNode() const { return m_followedNode; }
    bool isPlaying() const { return m_playing; }
    duz::u32 getLocalTime() const { return m_localTime; }
    duz::u32 getLength() const { return m_length; }

    //! Borrowed; not the scene-graph parent.
    duz::scene::ISceneNode* m_followedNode = nullptr;
    bool m_playing = false;
    //! No operation sets it.
    bool m_loop = false;
    duz::u32 m_localTime = 0;
    duz::u32 m_length = 0;
    duz::u32 m_lastTime = 0;
    //! Added to the followed node's z; the lock-on marker writes it.
    duz::s32 m_heightOffset = 0;

private:
    // The scene-node base's animation at time (mode 1), else only the
    // absolute transformation; recorded as the root's animation time.
    void animateChildren(duz::u32 time);
};
