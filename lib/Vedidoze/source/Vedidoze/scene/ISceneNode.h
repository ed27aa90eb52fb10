// The base of every object in the 3D scene: the stock nodes, the COLLADA
// nodes, the game's nodes and the scene manager itself (the root of its
// scene). A node holds its children, its placement relative to its parent
// with a cached relative and absolute matrix kept current through dirty
// bits, its animators and its own and inherited visibility.
#pragma once

#include "core/CMatrix4.h"
#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/list.h"
#include "core/quaternion.h"
#include "core/string.h"
#include "core/vector3d.h"
#include "io/IAttributeExchangingObject.h"
#include "scene/ESceneNodeTypes.h"
#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"

namespace duz
{
namespace video
{
class SMaterial;
class ITexture;
} // namespace video

namespace scene
{

class ISceneManager;
class ISceneNodeAnimator;
class ITriangleSelector;

class ISceneNode : public virtual io::IAttributeExchangingObject
{
public:
    ISceneNode(ISceneNode* parent, ISceneManager* manager, s32 id = -1,
               const core::vector3df& position = core::vector3df(0, 0, 0),
               const core::quaternion& rotation = core::quaternion(),
               const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    explicit ISceneNode(s32 id = -1, const core::vector3df& position = core::vector3df(0, 0, 0),
                        const core::quaternion& rotation = core::quaternion(),
                        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    ~ISceneNode() override;

    // Does nothing and does not visit the children: the scene manager calls
    // it on every node of its flat list.
    virtual void OnRegisterSceneNode() {}
    // Runs the animators, recomputes the absolute transformation, then
    // animates the children. A child whose subtree was found quiet (below)
    // is passed over while nothing has stirred it since and this node's
    // absolute transformation is unchanged.
    virtual void OnAnimate(u32 timeMs);
    // True for a node whose own frame's work does not depend only on its
    // animators and on the transformations of its parent and itself: a class
    // that overrides OnAnimate or updateAbsolutePosition to do more (play
    // its mesh, step its particles, face the camera) answers true, so that
    // its subtree is never passed over as quiet.
    virtual bool animatesItself() const { return false; }
    // Hands the time to the animators only.
    virtual void OnUpdateTime(u32 timeMs);
    // Draws the node; renderData is what the node gave when it registered.
    virtual void render(void* renderData) = 0;
    virtual s32 getRenderVertexCount(void* /*renderData*/) { return -1; }

    virtual const c8* getName() const { return Name.c_str(); }
    virtual void setName(const c8* name);
    virtual void setName(const core::stringc& name);

    // The node's box in its own space.
    virtual const core::aabbox3d<f32>& getBoundingBox() const = 0;
    // The box transformed by the absolute matrix (rebuilt when stale).
    virtual const core::aabbox3d<f32> getTransformedBoundingBox() const;
    virtual const core::matrix4& getAbsoluteTransformation() const { return AbsoluteTransformation; }
    virtual void setAbsoluteTransformation(core::matrix4& mat);
    virtual const core::matrix4& getRelativeTransformation() const;
    virtual void setRelativeTransformation(const core::matrix4& mat);

    virtual bool isVisible() const { return IsVisible; }
    virtual bool& getVisibility() { return IsVisible; }
    virtual void setVisible(bool isVisible);

    virtual bool isAnimated(ESCENE_NODE_ANIMATION_FLAG flag) const { return (NodeFlags & flag) != 0; }
    virtual void setIsAnimated(ESCENE_NODE_ANIMATION_FLAG flag, bool animated);

    virtual s32 getID() const { return ID; }
    virtual void setID(s32 id) { ID = id; }
    virtual const c8* getUID() const { return ""; }
    virtual const c8* getScopeID() const { return ""; }

    // Takes a reference; a child already here moves to the end. The node
    // itself and its ancestors are refused (they would close a cycle).
    virtual void addChild(ISceneNode* child);
    virtual bool removeChild(ISceneNode* child);
    virtual void removeAll();
    // Detaches the node from its parent.
    virtual void remove();

    virtual void addAnimator(ISceneNodeAnimator* animator);
    virtual void removeAnimator(ISceneNodeAnimator* animator);
    virtual void removeAnimators();
    // Held and released, never run; no duplicates.
    virtual void addBindedAnimator(ISceneNodeAnimator* animator);
    virtual void removeBindedAnimator(ISceneNodeAnimator* animator);
    virtual void removeBindedAnimators();

    // Only called below getMaterialCount.
    // The base has no material; it answers one shared blank material.
    virtual video::SMaterial& getMaterial(u32 num);
    virtual u32 getMaterialCount() const { return 0; }
    virtual void notifyMaterialChanged() {}

    virtual const core::vector3df& getScale() const { return RelativeScale; }
    virtual void setScale(const core::vector3df& scale);
    virtual const core::quaternion& getRotation() const { return RelativeRotation; }
    virtual void setRotation(const core::quaternion& rotation);
    virtual const core::vector3df& getPosition() const { return RelativeTranslation; }
    virtual void setPosition(const core::vector3df& position);
    virtual core::vector3df getAbsolutePosition() const { return AbsoluteTransformation.getTranslation(); }

    virtual void setDebugDataVisible(s32 state) { DebugDataVisible = state; }
    virtual const void* getUserProperty() const { return nullptr; }
    virtual const c8* getUserPropertyStr() const { return nullptr; }

    virtual ITriangleSelector* getTriangleSelector() const { return TriangleSelector; }
    virtual void setTriangleSelector(ITriangleSelector* selector);

    // Recomputes the absolute transformation when this node's inputs or its
    // parent's absolute transformation changed; with recursive set, then
    // asks every child too.
    virtual void updateAbsolutePosition(bool recursive = false);

    virtual ESCENE_NODE_TYPE getType() const { return ESNT_UNKNOWN; }
    // A copy of the node; null for node types that cannot be copied.
    virtual ISceneNode* clone() { return nullptr; }

    virtual void setGameData(void* data) { GameData = data; }
    virtual void* getGameData() const { return GameData; }
    virtual void setCameraOffset(f32 offset) { CameraOffset = offset; }
    virtual f32 getCameraOffset() const { return CameraOffset; }
    virtual void setRenderingLayer(s32 layer) { RenderingLayer = layer; }
    virtual s32 getRenderingLayer() const { return RenderingLayer; }
    virtual void onMaterialChanged() {}
    virtual void resetTransform(bool /*recursive*/) {}

    // Releases the bound animators, then the animators, while the node is
    // still whole.
    void onDelete() override;

    virtual void notifyVisibilityChanged(bool parentVisible);
    virtual void onChangedSceneManager() {}

    // ---- plain members ----

    // Moves the node under a new parent without inserting it into the
    // parent's child list (addChild does that).
    void setParent(ISceneNode* newParent);
    // Takes the parent's scene manager and hands it down the subtree.
    void setSceneManager(ISceneManager* manager);
    ISceneNode* getParent() const { return Parent; }
    ISceneManager* getSceneManager() const { return SceneManager; }
    const core::list<ISceneNode*>& getChildren() const { return Children; }
    const core::list<ISceneNodeAnimator*>& getAnimators() const { return Animators; }
    const core::list<ISceneNodeAnimator*>& getBindedAnimators() const { return BindedAnimators; }

    void SetOption(E_OPTION_FLAG option, bool value)
    {
        if (value)
            OptionFlags |= option;
        else
        {
            OptionFlags &= ~static_cast<u32>(option);
            wake();
        }
    }
    bool GetOption(E_OPTION_FLAG option) const { return (OptionFlags & option) != 0; }
    void SetNodeFlags(s32 flags)
    {
        NodeFlags = static_cast<u32>(flags);
        wake();
    }
    u32 getNodeFlags() const { return NodeFlags; }

    void setAutomaticCulling(E_CULLING_TYPE type) { AutomaticCullingState = type; }
    E_CULLING_TYPE getAutomaticCulling() const { return AutomaticCullingState; }
    s32 isDebugDataVisible() const { return DebugDataVisible; }
    void setIsDebugObject(bool debugObject);
    bool isDebugObject() const { return (NodeFlags & ESNF_DEBUG_OBJECT) != 0; }

    void setPosition(f32 x, f32 y, f32 z) { setPosition(core::vector3df(x, y, z)); }

    // ---- searches: pre-order, depth first, the first match ----
    ISceneNode* getSceneNodeFromType(ESCENE_NODE_TYPE type);
    const ISceneNode* getSceneNodeFromType(ESCENE_NODE_TYPE type) const;
    // Names, UIDs and scope IDs compare without regard to letter case.
    ISceneNode* getSceneNodeFromName(const c8* name);
    const ISceneNode* getSceneNodeFromName(const c8* name) const;
    ISceneNode* getSceneNodeFromUID(const c8* uid);
    const ISceneNode* getSceneNodeFromUID(const c8* uid) const;
    ISceneNode* getSceneNodeFromScopeID(const c8* scopeId);
    const ISceneNode* getSceneNodeFromScopeID(const c8* scopeId) const;
    // Appends every match of the subtree; the array is not emptied first.
    void getSceneNodesFromType(ESCENE_NODE_TYPE type, core::array<ISceneNode*>& outNodes);

    // One line per node of the subtree on the standard output, indented by
    // depth.
    void LogTree(s32 depth);

    void setMaterialFlag(video::E_MATERIAL_FLAG flag, bool value);
    void setMaterialTexture(u32 layer, video::ITexture* texture);
    void setMaterialType(video::E_MATERIAL_TYPE type);

protected:
    // Copies the common members of another node, then clones its children
    // and animators into this one. The scene manager becomes null.
    void cloneMembers(ISceneNode* source);

    // The base's own update, also run by the constructors.
    void updateAbsolutePositionOfNode(bool recursive);

    // The subtree needs animating again: this node and its ancestors are no
    // longer quiet. Every change the next OnAnimate would act on calls it
    // (a transformation input, an animator, a child, shown or thawed).
    void wake()
    {
        for (ISceneNode* n = this; n && n->Quiet; n = n->Parent)
            n->Quiet = false;
    }

    core::stringc Name;
    core::matrix4 AbsoluteTransformation;
    mutable core::matrix4 RelativeTransformation;
    core::vector3df RelativeTranslation;
    core::quaternion RelativeRotation;
    core::vector3df RelativeScale;
    mutable core::aabbox3d<f32> TransformedBoundingBox;
    ISceneNode* Parent = nullptr;
    core::list<ISceneNode*> Children;
    core::list<ISceneNodeAnimator*> Animators;
    core::list<ISceneNodeAnimator*> BindedAnimators;
    s32 ID;
    ISceneManager* SceneManager = nullptr;
    ITriangleSelector* TriangleSelector = nullptr;
    E_CULLING_TYPE AutomaticCullingState = EAC_BOX;
    u32 OptionFlags = 0;
    mutable u32 NodeFlags = ESNF_INITIAL;
    bool IsVisible = true;
    bool IsOwnVisible = true;
    bool IsParentVisible = true;
    // Set by OnAnimate when the whole subtree had nothing to do: no
    // animators, no node animating itself, no transformation to recompute
    // (or, hidden or frozen, nothing that would be visited), and every child
    // quiet. A quiet node's descendants below a visited node are quiet too,
    // so wake stops at the first node already awake.
    bool Quiet = false;
    s32 DebugDataVisible = 0;
    void* GameData = nullptr;
    f32 CameraOffset = 0.0f;
    s32 RenderingLayer = 0;

    static bool matchesType(const ISceneNode* node, ESCENE_NODE_TYPE type);
    // The unit quaternion of the rotation part of a matrix.
    static core::quaternion rotationOfMatrix(const core::matrix4& m);
    // The lengths of the matrix's three axis columns.
    static core::vector3df scaleOfMatrix(const core::matrix4& m);
};

} // namespace scene
} // namespace duz
