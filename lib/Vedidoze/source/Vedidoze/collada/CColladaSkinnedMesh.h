// A skin controller at run time: the source mesh (a geometry, or a
// morphing mesh) deformed by a skeleton of scene nodes. Its buffers share
// indices, materials and texture coordinates with the source's buffers;
// positions (and, for lit materials, normals) are computed on the CPU into
// process buffers the driver lends, straight into world space.
//
// The skin's arrays are checked against the block once, when the mesh is
// made; a skin whose data do not fit its source has no buffers, so the
// per-vertex loops need no checks.
#pragma once

#include "collada/CColladaMeshBufferRef.h"
#include "collada/IColladaSkinnedMesh.h"
#include "core/CMatrix4.h"

namespace duz
{
namespace collada
{
class IRootSceneNode;

//! Counts controllers being built inside one another, so that a controller
//! whose source names itself (directly or through others) ends instead of
//! recursing without bound.
class CControllerNesting
{
public:
    CControllerNesting() { ++Depth; }
    ~CControllerNesting() { --Depth; }
    CControllerNesting(const CControllerNesting&) = delete;
    CControllerNesting& operator=(const CControllerNesting&) = delete;
    //! False (logged) once the nesting is deeper than any real file needs.
    bool allowed() const;

private:
    static s32 Depth;
};

//! The source of a skin or morph named by id ("#" skipped): a geometry,
//! else a controller built with root; null when neither yields a mesh.
scene::IColladaMesh* constructControllerSource(const CColladaDatabase& db, const c8* url, IRootSceneNode* root);
} // namespace collada

namespace scene
{

//! a × b with both last rows taken as (0, 0, 0, 1); a flagged identity
//! gives b.
core::CMatrix4<f32> skinAffineProduct(const core::CMatrix4<f32>& a, const core::CMatrix4<f32>& b);

class CColladaSkinnedMesh : public IColladaSkinnedMesh
{
public:
    struct SMatrixCacheEntry
    {
        //! World joint × inverse bind × bind shape.
        core::CMatrix4<f32> Matrix;
        //! The joint node's absolute transformation; null when the joint
        //! was not found (it then counts as the identity).
        const core::CMatrix4<f32>* JointTransform = nullptr;
    };
    struct SBuffer
    {
        collada::CMeshBufferProxy* Buffer = nullptr;
        //! First influence pair of the buffer's first vertex, in 16-bit
        //! elements of the influence array.
        u32 FirstInfluence = 0;
    };

    //! jointNameList is kept but not consulted. dynamicBuffers false asks
    //! driver at once for storage kept in each buffer's binding.
    CColladaSkinnedMesh(const collada::CColladaDatabase& database, const collada::SController& controller,
                        const res::vector<res::String>* jointNameList, collada::IRootSceneNode* root,
                        bool dynamicBuffers, video::IVideoDriver* driver);
    ~CColladaSkinnedMesh() override;

    E_TYPE getType() const override { return ET_SKINNED; }
    u32 getMeshBufferCount() const override { return Buffers.size(); }
    //! Null outside the buffers.
    IMeshBuffer* getMeshBuffer(u32 i) const override { return i < Buffers.size() ? Buffers[i].Buffer : nullptr; }
    //! Recomputed from the joints when the skeleton moved.
    const core::aabbox3d<f32>& getBoundingBox() const override;

    void onAnimate(u32 timeMs) override;
    u32 onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver, u32 i) override;
    void releaseProcessBuffer(video::IVideoDriver* driver, u32 i) override;
    void attach(ISceneNode* root) override;
    void skin(u32 i) override;
    void setIsSkinningEnabled(bool enable) override;

    //! Binds the joints when skinning is on and they are unbound.
    void prepareSkeletonMtxPtrCache();
    //! The skinning matrices of every joint.
    void prepareSkeletonMtxCache();
    void computeBoundingBox();

    IColladaMesh* getSourceMesh() const { return SourceMesh; }
    const core::CMatrix4<f32>& getBindShapeMatrix() const { return BindShapeMatrix; }
    const collada::SSkin& getSkin() const { return Skin; }

    bool IsBindShapeMatrixIdentity = true;
    bool SkeletonDirty = false;
    bool NeedsJointBinding = true;
    bool ReleaseSourceBuffer = false;
    core::array<SMatrixCacheEntry> SkeletonMtxCache;
    core::aabbox3d<f32> BoundingBox = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
    core::array<SBuffer> Buffers;
    IColladaMesh* SourceMesh = nullptr;
    collada::SSkin Skin;
    const res::vector<res::String>* JointNameList;
    ISceneNode* SkeletonRoot = nullptr;

private:
    bool instanciateMesh(collada::IRootSceneNode* root);
    //! Checks every array the loops read against the block and the joint
    //! count; false (logged) when any does not fit.
    bool checkSkinData();
    void prepareSkinBuffers(bool dynamicBuffers, video::IVideoDriver* driver);
    void bindJoints();
    void computeMatrices();

    core::CMatrix4<f32> BindShapeMatrix;
    // Joint count, and the arrays as addresses inside the image (valid
    // only when checkSkinData passed).
    u32 JointCount = 0;
    const u8* InverseBindMatrices = nullptr;
    const u8* Weights = nullptr;
    const u8* InfluenceCounts = nullptr;
    const u8* Influences = nullptr;
    const u8* JointBoxes = nullptr;
};

} // namespace scene
} // namespace duz
