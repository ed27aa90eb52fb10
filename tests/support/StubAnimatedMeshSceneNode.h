// An animated mesh node for tests of code that reads only a few of its
// operations: everything else answers nothing. Tests derive from it and
// override what they need.
#pragma once

#include "scene/IAnimatedMeshSceneNode.h"

namespace testsupport
{

// Holds no state of its own, so the operations do not affect one another: what a setter is given
// is dropped, and the matching getter answers as before. The interface's constructors are
// inherited, so a derived test class is built with the same arguments. A test that needs a setter
// and its getter to agree must override both.
class StubAnimatedMeshSceneNode : public duz::scene::IAnimatedMeshSceneNode
{
public:
    using IAnimatedMeshSceneNode::IAnimatedMeshSceneNode;

    void setCurrentFrame(duz::f32) override {}
    bool setFrameLoop(duz::s32, duz::s32) override { return false; }
    void setAnimationSpeed(duz::f32) override {}
    duz::scene::IShadowVolumeSceneNode* addShadowVolumeSceneNode(const duz::scene::IMesh*, duz::s32, bool,
                                                                 duz::f32) override
    {
        return nullptr;
    }
    duz::scene::IBoneSceneNode* getJointNode(const duz::c8*) override { return nullptr; }
    // This fits the joint count of 0: a loop bounded by getJointCount makes no call here.
    duz::scene::IBoneSceneNode* getJointNode(duz::u32) override { return nullptr; }
    duz::u32 getJointCount() const override { return 0; }
    duz::scene::IBoneSceneNode* getMS3DJointNode(const duz::c8*) override { return nullptr; }
    duz::scene::IBoneSceneNode* getXJointNode(const duz::c8*) override { return nullptr; }
    bool setMD2Animation(duz::scene::EMD2_ANIMATION_TYPE) override { return false; }
    bool setMD2Animation(const duz::c8*) override { return false; }
    // The current, start and end frames are all 0, so code that divides by the length of the loop
    // needs overrides.
    duz::f32 getFrameNr() const override { return 0; }
    duz::s32 getStartFrame() const override { return 0; }
    duz::s32 getEndFrame() const override { return 0; }
    void setLoopMode(bool) override {}
    void setAnimationEndCallback(duz::scene::IAnimationEndCallBack*) override {}
    void setReadOnlyMaterials(bool) override {}
    bool isReadOnlyMaterials() const override { return false; }
    void setMesh(duz::scene::IAnimatedMesh*) override {}
    // Null even after setMesh, so code that reads the mesh needs this overridden.
    duz::scene::IAnimatedMesh* getMesh() override { return nullptr; }
    const duz::scene::SMD3QuaterionTag* getMD3TagTransformation(const duz::core::stringc&) override
    {
        return nullptr;
    }
    void setJointMode(duz::scene::E_JOINT_UPDATE_ON_RENDER) override {}
    void setTransitionTime(duz::f32) override {}
    void animateJoints(bool) override {}
    void setRenderFromIdentity(bool) override {}
};

} // namespace testsupport
