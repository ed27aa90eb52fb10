// The skeletal-animation mesh: buffers of SSkinMeshBuffer, a tree of
// joints, per-joint position, scale and rotation keys and per-joint vertex
// weights. Loaders build one through the create operations and finalize it
// once; then it animates and skins itself on the processor.
#pragma once

#include "core/CMatrix4.h"
#include "core/array.h"
#include "core/quaternion.h"
#include "core/string.h"
#include "core/vector3d.h"
#include "scene/IAnimatedMesh.h"

namespace duz
{
namespace scene
{

class IAnimatedMeshSceneNode;
class IBoneSceneNode;
class ISceneManager;
struct SSkinMeshBuffer;

enum E_INTERPOLATION_MODE
{
    //! A key's value holds until the next key.
    EIM_CONSTANT = 0,
    EIM_LINEAR = 1
};

class ISkinnedMesh : public IAnimatedMesh
{
public:
    struct SPositionKey
    {
        f32 frame = 0;
        core::vector3df position = core::vector3df(0, 0, 0);
    };

    struct SScaleKey
    {
        f32 frame = 0;
        core::vector3df scale = core::vector3df(0, 0, 0);
    };

    struct SRotationKey
    {
        f32 frame = 0;
        core::quaternion rotation = core::quaternion(0, 0, 0, 1);
    };

    struct SVertexWeight
    {
        u16 buffer_id = 0;
        u32 vertex_id = 0;
        f32 strength = 0;
        //! The vertex's cell of the mesh's vertices-moved table (set by the mesh).
        bool* Moved = nullptr;
        //! The bind pose of the vertex (set by the mesh).
        core::vector3df StaticPos = core::vector3df(0, 0, 0);
        core::vector3df StaticNormal = core::vector3df(0, 0, 0);
    };

    struct SJoint
    {
        core::stringc Name;
        //! Bind pose relative to the parent.
        core::matrix4 LocalMatrix;
        //! Not owned: every joint belongs to the mesh's joint list.
        core::array<SJoint*> Children;
        //! Local buffers that move rigidly with this joint.
        core::array<u32> AttachedMeshes;
        core::array<SPositionKey> PositionKeys;
        core::array<SScaleKey> ScaleKeys;
        core::array<SRotationKey> RotationKeys;
        core::array<SVertexWeight> Weights;

        //! Bind pose in mesh space (finalize).
        core::matrix4 GlobalMatrix;
        core::matrix4 GlobalAnimatedMatrix;
        core::matrix4 LocalAnimatedMatrix;
        core::vector3df Animatedposition = core::vector3df(0, 0, 0);
        core::vector3df Animatedscale = core::vector3df(0, 0, 0);
        core::quaternion Animatedrotation = core::quaternion(0, 0, 0, 1);
        //! A loader may preset it; finalize computes it otherwise.
        core::matrix4 GlobalInversedMatrix;
        //! The joint whose keys drive this one: itself after finalize.
        SJoint* UseAnimationFrom = nullptr;
        bool GlobalSkinningSpace = false;
        s32 positionHint = -1;
        s32 scaleHint = -1;
        s32 rotationHint = -1;
    };

    virtual u32 getJointCount() const = 0;
    //! Null for an index out of range.
    virtual const c8* getJointName(u32 number) const = 0;
    //! The first joint of that name; -1 for none or a null name.
    virtual s32 getJointNumber(const c8* name) const = 0;
    //! Drives the joints by the keys of the other mesh's joints of the same
    //! names; true when every joint found one.
    virtual bool useAnimationFrom(const ISkinnedMesh* mesh) = 0;
    virtual void updateNormalsWhenAnimating(bool on) = 0;
    virtual void setInterpolationMode(E_INTERPOLATION_MODE mode) = 0;
    virtual void animateMesh(f32 frame, f32 blend) = 0;
    virtual void skinMesh() = 0;
    virtual void convertMeshToTangents() = 0;
    virtual bool setHardwareSkinning(bool on) = 0;

    virtual core::array<SSkinMeshBuffer*>& getMeshBuffers() = 0;
    virtual core::array<SJoint*>& getAllJoints() = 0;
    virtual const core::array<SJoint*>& getAllJoints() const = 0;
    virtual void finalize() = 0;
    //! The mesh keeps the buffer; the caller does not drop it.
    virtual SSkinMeshBuffer* createBuffer() = 0;
    virtual SJoint* createJoint(SJoint* parent = nullptr) = 0;
    // Each null for a null joint; valid until the next of its kind on the joint.
    virtual SVertexWeight* createWeight(SJoint* joint) = 0;
    virtual SPositionKey* createPositionKey(SJoint* joint) = 0;
    virtual SScaleKey* createScaleKey(SJoint* joint) = 0;
    virtual SRotationKey* createRotationKey(SJoint* joint) = 0;
    virtual bool isStatic() = 0;
};

} // namespace scene
} // namespace duz
