/*
 * Deforms a source mesh with a skeleton on the CPU. Construction builds the source, checks the
 * skin's arrays against the image and makes one proxy buffer for each source buffer; if a check
 * fails there are no proxies. Attaching a root sets how joint names resolve to scene nodes, and
 * animating marks the skeleton dirty. Preparing a buffer for rendering then prepares the source
 * first, asks the driver for storage and runs the vertex loop, which rebuilds the joint matrices
 * if they are stale. SkeletonDirty, NeedsJointBinding and ProcessBuffersHeld carry the state
 * between these calls, and releasing a buffer undoes the preparation.
 */
#include "collada/CColladaSkinnedMesh.h"

#include "collada/IRootSceneNode.h"
#include "core/DuzAlloc.h"
#include "core/IdentityMatrix.h"
#include "os/os.h"
#include "scene/ISceneNode.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstring>

namespace duz
{
namespace collada
{

// Shared by all controllers under construction; each guard object adds one and takes it back in
// its destructor, so early returns keep the count balanced.
s32 CControllerNesting::Depth = 0;

// The guard's constructor has already counted itself, so the outermost controller sees a Depth of
// 1. Eight nested levels pass and the ninth is refused.
bool CControllerNesting::allowed() const
{
    // Real files nest a skin over a morph over a geometry.
    if (Depth <= 8)
        return true;
    os::Printer::log("COLLADA controllers nest too deeply (a controller names itself)", ELL_ERROR);
    return false;
}

// Geometries are looked up before controllers, so an id used by both gives the geometry. Building
// a controller here can come back to this function for that controller's own source, which is why
// instanciateMesh holds a nesting guard around the call.
scene::IColladaMesh* constructControllerSource(const CColladaDatabase& db, const c8* url, IRootSceneNode* root)
{
    const c8* id = skipUrlHash(url);
    if (!id)
        return nullptr;
    scene::IColladaMesh* mesh = db.constructGeometry(id);
    if (!mesh)
        mesh = db.constructController(id, root);
    return mesh;
}

} // namespace collada

namespace scene
{

namespace
{

typedef video::S3DVertexComponentArrays SSkinArrays;

inline f32 skinReadF32(const u8* p)
{
    // Copying the bytes avoids a cast to f32*, which would need an aligned address.
    f32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline u16 skinReadU16(const u8* p)
{
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// 16 floats of the image in the engine's element order.
core::CMatrix4<f32> skinReadMatrix(const u8* p)
{
    f32 m[16];
    std::memcpy(m, p, 64);
    // The matrix starts without initial values because setM fills all 16 elements at once.
    core::CMatrix4<f32> out(core::CMatrix4<f32>::EM4CONST_NOTHING);
    out.setM(m);
    return out;
}

// A box of six floats, both corners transformed as points, then each axis
// put back in order.
core::aabbox3d<f32> skinTransformJointBox(const u8* p, const core::CMatrix4<f32>& m)
{
    core::vector3df lo(skinReadF32(p), skinReadF32(p + 4), skinReadF32(p + 8));
    core::vector3df hi(skinReadF32(p + 12), skinReadF32(p + 16), skinReadF32(p + 20));
    if (!m.getDefinitelyIdentityMatrix())
    {
        m.transformVect(lo);
        m.transformVect(hi);
    }
    // A transform can swap the corners: half a turn about Z sends x from 1..3 to -1..-3. Starting
    // from one point and adding the other restores min -3 and max -1.
    core::aabbox3d<f32> box(lo);
    box.addInternalPoint(hi);
    return box;
}

// Position (or normal) v of a stream: floats as they are, quantised
// components through the stream's scale and offset.
inline void skinReadVector(const SSkinArrays::SStream& s, const core::vector3df& scale, const core::vector3df& offset,
                           u32 v, f32* out)
{
    // The index is widened to 64 bits before the multiplication, so a large vertex number times
    // the stride does not wrap.
    const u8* p = static_cast<const u8*>(s.Data) + static_cast<s64>(v) * s.Stride;
    if (s.Type == SSkinArrays::ECT_FLOAT)
    {
        std::memcpy(out, p, 12);
        return;
    }
    core::vector3df value(0, 0, 0);
    readComponentVector3(s, scale, offset, v, value);
    out[0] = value.X;
    out[1] = value.Y;
    out[2] = value.Z;
}

// Writes three plain floats whatever s.Type says, so the stream must already be set to ECT_FLOAT,
// as the output streams are before skinning.
inline void skinWriteVector(const SSkinArrays::SStream& s, u32 v, const f32* in)
{
    std::memcpy(static_cast<u8*>(s.Data) + static_cast<s64>(v) * s.Stride, in, 12);
}

const SSkinArrays* skinSourceArrays(const IMeshBuffer* b)
{
    // The vertex type decides what getVertices points at, so it has to be tested before the cast.
    // Callers take null as "no streams to read".
    if (!b || b->getVertexType() != video::EVT_COMPONENT_ARRAYS)
        return nullptr;
    return static_cast<const SSkinArrays*>(b->getVertices());
}

// Returns false so that a failing check can log its reason and leave in a single statement.
bool skinRefuse(const c8* why)
{
    os::Printer::log("COLLADA skin refused", why, ELL_ERROR);
    return false;
}

} // namespace

// Elements are stored column by column, with the translation in 12 to 14. The product applies b
// first and then a: if a moves by (5, 0, 0) and b by (1, 2, 3), the result moves by (6, 2, 3). The
// identity shortcut returns b as it is, including its last row.
core::CMatrix4<f32> skinAffineProduct(const core::CMatrix4<f32>& a, const core::CMatrix4<f32>& b)
{
    if (a.getDefinitelyIdentityMatrix())
        return b;
    f32 r[16];
    for (u32 c = 0; c < 4; ++c)
    {
        for (u32 row = 0; row < 3; ++row)
        {
            f32 v = a[row] * b[c * 4] + a[4 + row] * b[c * 4 + 1] + a[8 + row] * b[c * 4 + 2];
            // Only the last column takes a's translation, because b's last row counts as 0 in the
            // first three columns and 1 in the fourth.
            if (c == 3)
                v += a[12 + row];
            r[c * 4 + row] = v;
        }
        r[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
    core::CMatrix4<f32> out(core::CMatrix4<f32>::EM4CONST_NOTHING);
    out.setM(r);
    return out;
}

// ---- IColladaSkinnedMesh ----

void IColladaSkinnedMesh::releaseProcessBuffer(video::IVideoDriver* driver, u32 bufferIndex)
{
    // Skinning is switched on for the duration of the release, so that the mesh is in its skinned
    // state while the buffer is looked up. With storage held, the switch leaves the stream
    // pointers alone and the address to give back survives.
    const bool wasEnabled = SkinningEnabled;
    if (!wasEnabled)
        setIsSkinningEnabled(true);
    IMeshBuffer* b = getMeshBuffer(bufferIndex);
    if (b && b->getVertexType() == video::EVT_COMPONENT_ARRAYS)
    {
        auto* arrays = static_cast<SSkinArrays*>(b->getVertices());
        // Only storage the driver lent goes back: a stream still pointing
        // at the source must never reach the scratch heap.
        if (driver && ProcessBuffersHeld && arrays->Position.Data)
            driver->releaseProcessBuffer(video::EPBT_TEMPORARY, arrays->Position.Data, b->getVertexIndexStart(),
                                         static_cast<u32>(arrays->Position.Stride));
        arrays->Position.Data = nullptr;
        arrays->Normal.Data = nullptr;
    }
    // Must be cleared before skinning is switched off again: setIsSkinningEnabled points the
    // streams back at the source only while no process buffers are held.
    ProcessBuffersHeld = false;
    if (!wasEnabled)
        setIsSkinningEnabled(false);
}

// ---- CColladaSkinnedMesh ----

CColladaSkinnedMesh::CColladaSkinnedMesh(const collada::CColladaDatabase& database,
                                         const collada::SController& controller,
                                         const res::vector<res::String>* jointNameList, collada::IRootSceneNode* root,
                                         bool dynamicBuffers, video::IVideoDriver* driver)
    : IColladaSkinnedMesh(database), JointNameList(jointNameList)
{
    setId(controller.getId());
    // A controller of another type gets an empty skin record, which instanciateMesh then refuses.
    Skin = controller.getType() == collada::SController::T_SKIN
               ? collada::SSkin(controller.getImage(), controller.getDataOffset())
               : collada::SSkin();
    for (u32 k = 0; k < 16; ++k)
        BindShapeMatrix[k] = Skin.getBindShapeElement(k);
    if (!Skin)
        BindShapeMatrix.makeIdentity();
    // Without a source, or with data that do not fit it, the skin has no
    // buffers: there is nothing to deform.
    if (instanciateMesh(root) && checkSkinData())
        prepareSkinBuffers(dynamicBuffers, driver);
    // Elements within 1e-6 of the identity count as equal to it: 1.0000005 on the diagonal passes,
    // 0.00001 off it does not. The flag spares computeMatrices a second product for each joint.
    IsBindShapeMatrixIdentity = true;
    for (u32 k = 0; k < 16; ++k)
    {
        const f32 v = BindShapeMatrix[k];
        const bool diagonal = k == 0 || k == 5 || k == 10 || k == 15;
        if (diagonal ? (v < 1.0f - 1e-6f || v > 1.0f + 1e-6f) : std::fabs(v) > 1e-6f)
            IsBindShapeMatrixIdentity = false;
    }
}

CColladaSkinnedMesh::~CColladaSkinnedMesh()
{
    // The mesh holds one reference to its source and one to each proxy it made. SourceMesh stays
    // null when the source was refused.
    if (SourceMesh)
        SourceMesh->drop();
    for (u32 i = 0; i < Buffers.size(); ++i)
        Buffers[i].Buffer->drop();
}

bool CColladaSkinnedMesh::instanciateMesh(collada::IRootSceneNode* root)
{
    if (!Skin)
        return skinRefuse("no skin record");
    // Lives until the function returns and so spans the construction of the source, where any
    // recursion happens.
    collada::CControllerNesting nesting;
    if (!nesting.allowed())
        return false;
    SourceMesh = collada::constructControllerSource(Database, Skin.getSource(), root);
    if (!SourceMesh)
        return skinRefuse("its source names nothing");
    BufferMaterials.set_used(SourceMesh->getMeshBufferCount());
    for (u32 i = 0; i < BufferMaterials.size(); ++i)
        BufferMaterials[i] = collada::SMaterial();
    // Serves as the box until joints that were found replace it in computeBoundingBox.
    BoundingBox = SourceMesh->getBoundingBox();
    return true;
}

// The checks build on one another: the counts must lie inside the block before they are summed,
// the sum gives the size of the influence array, and the influences give the highest weight index.
// The members used by the loops are set after the last refusal, so a failed check leaves
// JointCount at 0.
bool CColladaSkinnedMesh::checkSkinData()
{
    const res::File* image = Skin.getImage();
    const s32 joints = Skin.getJointCount();
    if (joints < 0 || Skin.getJoints().size() != joints)
        return skinRefuse("joint names outside the block");
    const u32 jointCount = static_cast<u32>(joints);
    const u32 ibm = Skin.getInverseBindMatricesOffset();
    if (!image->containsArray(ibm, joints, 64))
        return skinRefuse("inverse bind matrices outside the block");

    // Every vertex any buffer draws has an influence count.
    u64 vertexEnd = 0;
    for (u32 i = 0; i < SourceMesh->getMeshBufferCount(); ++i)
    {
        const IMeshBuffer* b = SourceMesh->getMeshBuffer(i);
        const SSkinArrays* a = skinSourceArrays(b);
        if (!a)
            return skinRefuse("a source buffer without vertex streams");
        if (b->getVertexIndexEnd() > vertexEnd)
            vertexEnd = b->getVertexIndexEnd();
    }
    const u32 counts = Skin.getInfluenceCountsOffset();
    if (vertexEnd > 0 && (counts == 0 || !image->contains(counts, vertexEnd)))
        return skinRefuse("influence counts outside the block");
    // Each influence is a pair of 16-bit values, joint then weight index, hence 4 bytes. Counts of
    // 2, 1 and 3 give 6 pairs and need 24 bytes. The sum is 64-bit so that it cannot wrap and pass
    // the size test.
    u64 pairs = 0;
    for (u64 v = 0; v < vertexEnd; ++v)
        pairs += image->Data[counts + v];
    const u32 influences = Skin.getInfluencesOffset();
    if (pairs > 0 && (influences == 0 || !image->contains(influences, 4 * pairs)))
        return skinRefuse("influences outside the block");
    u32 weightEnd = 0;
    for (u64 k = 0; k < pairs; ++k)
    {
        const u16 joint = image->readU16(static_cast<u32>(influences + 4 * k));
        const u16 weight = image->readU16(static_cast<u32>(influences + 4 * k + 2));
        if (joint >= jointCount)
            return skinRefuse("an influence names a joint the skin does not have");
        // Weights are shared through a table, so the needed length is the highest index plus one.
        // The widening keeps index 65535 from wrapping to 0.
        if (static_cast<u32>(weight) + 1 > weightEnd)
            weightEnd = static_cast<u32>(weight) + 1;
    }
    const u32 weights = Skin.getWeightsOffset();
    if (weightEnd > 0 && (weights == 0 || !image->contains(weights, 4ull * weightEnd)))
        return skinRefuse("weights outside the block");

    // Only a skin whose data all fit gets joints: the loops trust them.
    JointCount = jointCount;
    InverseBindMatrices = image->Data + ibm;
    Weights = image->Data + weights;
    InfluenceCounts = image->Data + counts;
    Influences = image->Data + influences;
    // Boxes that do not fit are left out: the box then follows the joints'
    // positions.
    const u32 boxes = Skin.getJointBoxesOffset();
    if (Skin.getJointBoxCount() != 0 && joints > 0)
    {
        // The size is tested for one box per joint, since computeBoundingBox picks the box by
        // joint number.
        if (image->containsArray(boxes, joints, 24))
            JointBoxes = image->Data + boxes;
        else
            os::Printer::log("COLLADA skin: joint boxes outside the block are ignored", ELL_WARNING);
    }
    return true;
}

// Runs only after checkSkinData has passed, since it uses the source's streams without a null test
// and reads InfluenceCounts up to each buffer's start.
void CColladaSkinnedMesh::prepareSkinBuffers(bool dynamicBuffers, video::IVideoDriver* driver)
{
    const u32 n = SourceMesh->getMeshBufferCount();
    Buffers.reallocate(n);
    for (u32 i = 0; i < n; ++i)
    {
        IMeshBuffer* source = SourceMesh->getMeshBuffer(i);
        auto* proxy = DUZ_NEW collada::CMeshBufferProxy();
        proxy->Target = source;
        // Copies the stream descriptions, not the vertices, so streams the skin does not replace
        // keep pointing at the source's data.
        proxy->Vertices = *skinSourceArrays(source);
        // All proxies point at the mesh's own box and see each recomputation without being
        // updated.
        proxy->BoundingBox = &BoundingBox;
        // The skin rewrites these vertices every frame.
        proxy->IsDynamic = true;
        SBuffer entry;
        entry.Buffer = proxy;
        // Influences are packed without gaps, so a buffer's first pair is found by summing the
        // counts of the vertices before it. With a start of 3 and counts 2, 1, 3 that is pair 6,
        // stored as element 12 because a pair takes two elements.
        u64 first = 0;
        for (u32 v = 0; v < source->getVertexIndexStart(); ++v)
            first += InfluenceCounts[v];
        entry.FirstInfluence = static_cast<u32>(2 * first);
        Buffers.push_back(entry);

        SSkinArrays& a = proxy->Vertices;
        // Results are written as plain floats, so any quantised type, scale and offset copied from
        // the source must be replaced.
        a.Position.Type = SSkinArrays::ECT_FLOAT;
        a.Normal.Type = SSkinArrays::ECT_FLOAT;
        a.PositionScale.set(1, 1, 1);
        a.PositionOffset.set(0, 0, 0);
        if (dynamicBuffers || !driver)
        {
            // No storage yet: the pointers must not keep naming the source, or skinning would
            // write over its vertices. onPrepareBufferForRendering asks the driver for storage
            // later.
            a.Position.Data = nullptr;
            a.Normal.Data = nullptr;
        }
        else
        {
            const u32 components = proxy->getMaterial().getFlag(video::EMF_LIGHTING) ? 3 : 1;
            driver->getProcessBuffer(proxy->getVertexIndexStart(), proxy->getVertexIndexEnd(), components,
                                     video::EPBT_PERSISTENT, a, &proxy->DriverBinding, true);
            ProcessBuffersHeld = true;
        }
    }
}

// Stores the address of each node's transformation rather than its value, so later moves are seen
// without binding again. The nodes must therefore outlive the binding. Cache entry j belongs to
// joint j, the number the influences use.
void CColladaSkinnedMesh::bindJoints()
{
    const auto names = Skin.getJoints();
    SkeletonMtxCache.set_used(JointCount);
    for (u32 j = 0; j < JointCount; ++j)
    {
        const c8* name = names[static_cast<s32>(j)].c_str();
        ISceneNode* node = (SkeletonRoot && name) ? SkeletonRoot->getSceneNodeFromScopeID(name) : nullptr;
        SkeletonMtxCache[j].JointTransform = node ? &node->getAbsoluteTransformation() : nullptr;
    }
    NeedsJointBinding = false;
}

// With skinning off the names are not looked up here; NeedsJointBinding keeps the request until
// matrices are next prepared.
void CColladaSkinnedMesh::attach(ISceneNode* root)
{
    NeedsJointBinding = true;
    SkeletonRoot = root;
    SkeletonDirty = true;
    if (SkinningEnabled)
        bindJoints();
}

void CColladaSkinnedMesh::prepareSkeletonMtxPtrCache()
{
    if (SkinningEnabled && NeedsJointBinding)
        bindJoints();
}

// Read from the right, each matrix applies the bind shape, then takes the vertex into the joint's
// space, then into the world. A joint bound at x = 10 has an inverse bind of -10; once the node
// stands at 12, its vertices move by 2.
void CColladaSkinnedMesh::computeMatrices()
{
    if (NeedsJointBinding)
        bindJoints();
    for (u32 j = 0; j < SkeletonMtxCache.size(); ++j)
    {
        SMatrixCacheEntry& e = SkeletonMtxCache[j];
        const core::CMatrix4<f32> inverseBind = skinReadMatrix(InverseBindMatrices + 64 * j);
        // A joint that was not found stands still at the identity.
        e.Matrix = e.JointTransform ? skinAffineProduct(*e.JointTransform, inverseBind) : inverseBind;
        if (!IsBindShapeMatrixIdentity)
            e.Matrix = skinAffineProduct(e.Matrix, BindShapeMatrix);
    }
    SkeletonDirty = false;
}

void CColladaSkinnedMesh::prepareSkeletonMtxCache()
{
    // Leaves SkeletonDirty as it is, so the work is not lost if skinning is off at this moment.
    if (!SkinningEnabled)
        return;
    computeMatrices();
}

// Joint boxes are in the joint's own space, so they go through the node's transformation alone,
// without the inverse bind matrix. If no joint was found, BoundingBox keeps its former value.
void CColladaSkinnedMesh::computeBoundingBox()
{
    if (SkinningEnabled)
        computeMatrices();
    // Every joint counts (not only the first 256); joints that were not
    // found are left out.
    bool first = true;
    for (u32 j = 0; j < SkeletonMtxCache.size(); ++j)
    {
        const core::CMatrix4<f32>* joint = SkeletonMtxCache[j].JointTransform;
        if (!joint)
            continue;
        core::aabbox3d<f32> box;
        if (JointBoxes)
            box = skinTransformJointBox(JointBoxes + 24 * j, *joint);
        else
            box.reset(joint->getTranslation());
        // The first joint replaces the old box instead of extending it; otherwise the box could
        // never shrink from one pose to the next.
        if (first)
            BoundingBox = box;
        else
            BoundingBox.addInternalBox(box);
        first = false;
    }
}

const core::aabbox3d<f32>& CColladaSkinnedMesh::getBoundingBox() const
{
    // The box is computed on demand, so this const call can also rebuild the matrices and clear
    // SkeletonDirty.
    if (SkeletonDirty)
        const_cast<CColladaSkinnedMesh*>(this)->computeBoundingBox();
    return BoundingBox;
}

// The source goes first because it may be animated itself. Joint transformations are not read here
// but when the matrices are next needed.
void CColladaSkinnedMesh::onAnimate(u32 timeMs)
{
    if (SourceMesh)
        SourceMesh->onAnimate(timeMs);
    SkeletonDirty = true;
}

// Blends each vertex by its weighted joint matrices and writes the result to the proxy's streams.
// The source must have been prepared and the output storage obtained beforehand, as
// onPrepareBufferForRendering does.
void CColladaSkinnedMesh::skin(u32 i)
{
    if (i >= Buffers.size())
        return;
    // A skeleton never attached has its matrices made on first use, every
    // joint then standing at the identity.
    if (SkeletonDirty || SkeletonMtxCache.size() != JointCount)
        prepareSkeletonMtxCache();
    const IMeshBuffer* source = SourceMesh->getMeshBuffer(i);
    const SSkinArrays* in = skinSourceArrays(source);
    const SSkinArrays& out = Buffers[i].Buffer->Vertices;
    // A source that has no vertices now (a morph the driver lent nothing)
    // or an output without storage: nothing to compute.
    if (!in || !in->Position.Data || !out.Position.Data)
        return;
    const u32 first = source->getVertexIndexStart();
    const u32 end = source->getVertexIndexEnd();
    // Normals need both an input and an output stream; for unlit materials the output pointer has
    // been cleared.
    const bool normals = out.Normal.Data && in->Normal.Data;
    const SMatrixCacheEntry* cache = SkeletonMtxCache.const_pointer();
    const bool bound = SkeletonMtxCache.size() == JointCount;
    const core::vector3df unit(1, 1, 1);
    const core::vector3df zero(0, 0, 0);
    u32 cursor = Buffers[i].FirstInfluence;
    for (u32 v = first; v < end; ++v)
    {
        f32 p[3];
        f32 n[3] = {0, 0, 0};
        skinReadVector(in->Position, in->PositionScale, in->PositionOffset, v, p);
        if (normals)
            skinReadVector(in->Normal, unit, zero, v, n);
        f32 rp[3] = {0, 0, 0};
        f32 rn[3] = {0, 0, 0};
        f32 sum = 0;
        const u32 count = InfluenceCounts[v];
        for (u32 k = 0; k < count; ++k)
        {
            // The cursor counts 16-bit elements: cursor 12 with k = 1 is element 14, at byte 28.
            // The joint comes first, the weight index 2 bytes after it.
            const u8* pair = Influences + 2 * static_cast<u64>(cursor + 2 * k);
            const u16 joint = skinReadU16(pair);
            const f32 w = skinReadF32(Weights + 4 * static_cast<u32>(skinReadU16(pair + 2)));
            if (w == 0.0f)
                continue;
            // Matrices of a skeleton never bound (no skinning pass yet)
            // count as the identity.
            const f32* m = bound ? cache[joint].Matrix.pointer() : core::IdentityMatrix.pointer();
            rp[0] += w * (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]);
            rp[1] += w * (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]);
            rp[2] += w * (m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
            if (normals)
            {
                // Normals are directions, so the translation in elements 12 to 14 is left out.
                rn[0] += w * (m[0] * n[0] + m[4] * n[1] + m[8] * n[2]);
                rn[1] += w * (m[1] * n[0] + m[5] * n[1] + m[9] * n[2]);
                rn[2] += w * (m[2] * n[0] + m[6] * n[1] + m[10] * n[2]);
            }
            sum += w;
        }
        // Has to come before the early continue below, or every later vertex would read its
        // predecessor's influences.
        cursor += 2 * count;
        if (sum == 0.0f)
        {
            // No weight moves the vertex: it keeps its bind-pose place.
            skinWriteVector(out.Position, v, p);
            if (normals)
                skinWriteVector(out.Normal, v, n);
            continue;
        }
        // Weights need not add up to 1: 0.5 and 0.25 sum to 0.75, and the scale of 1.333 turns the
        // partial sum into a true average. Without it the vertex would be drawn towards the
        // origin.
        if (sum != 1.0f)
        {
            const f32 scale = 1.0f / sum;
            for (u32 c = 0; c < 3; ++c)
            {
                rp[c] *= scale;
                rn[c] *= scale;
            }
        }
        skinWriteVector(out.Position, v, rp);
        if (normals)
            skinWriteVector(out.Normal, v, rn);
    }
}

// The source is prepared first because skin() reads its streams, which a morph may fill only now.
// With skinning off the source's answer is returned unchanged; with it on, driver must not be
// null.
u32 CColladaSkinnedMesh::onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver, u32 i)
{
    if (i >= Buffers.size() || !SourceMesh)
        return 8;
    u32 r = SourceMesh->onPrepareBufferForRendering(step, driver, i);
    // Remembers that the source took storage in the rendering step, so that releaseProcessBuffer
    // hands it back too.
    ReleaseSourceBuffer = step == EPBS_RENDERING && (r & 4) != 0;
    if (!SkinningEnabled)
        return r;
    collada::CMeshBufferProxy* proxy = Buffers[i].Buffer;
    const u32 components = proxy->getMaterial().getFlag(video::EMF_LIGHTING) ? 3 : 1;
    SSkinArrays& a = proxy->Vertices;
    // Set again each time, because switching skinning off copies the source's formats into these
    // streams and switching it on clears only the pointers.
    a.Position.Type = SSkinArrays::ECT_FLOAT;
    a.Normal.Type = SSkinArrays::ECT_FLOAT;
    a.PositionScale.set(1, 1, 1);
    a.PositionOffset.set(0, 0, 0);
    if (components == 1)
        a.Normal.Data = nullptr;
    r = static_cast<u32>(driver->getProcessBuffer(
        proxy->getVertexIndexStart(), proxy->getVertexIndexEnd(), components,
        step == EPBS_REGISTRATION ? video::EPBT_PERSISTENT : video::EPBT_TEMPORARY, a, &proxy->DriverBinding, false));
    // This bit in the driver's answer decides whether the vertices are computed now; without it
    // the buffer is left as it is and not marked as held.
    if (r & 4)
    {
        ProcessBuffersHeld = true;
        skin(i);
    }
    return r;
}

void CColladaSkinnedMesh::releaseProcessBuffer(video::IVideoDriver* driver, u32 i)
{
    // The flag is cleared after use, so a second release without a new preparation does not reach
    // the source again.
    if (ReleaseSourceBuffer && SourceMesh)
    {
        SourceMesh->releaseProcessBuffer(driver, i);
        ReleaseSourceBuffer = false;
    }
    IColladaSkinnedMesh::releaseProcessBuffer(driver, i);
}

void CColladaSkinnedMesh::setIsSkinningEnabled(bool enable)
{
    // Turning skinning on invalidates the matrices; other calls keep a
    // pending recomputation.
    if (!SkinningEnabled && enable)
        SkeletonDirty = true;
    else if (!enable)
        SkeletonDirty = false;
    // While driver storage is held the streams keep its address, which the release still needs.
    // Otherwise switching on empties them, and switching off makes the proxies show the source's
    // undeformed vertices, with its type, scale and offset.
    if (!ProcessBuffersHeld)
    {
        for (u32 i = 0; i < Buffers.size(); ++i)
        {
            SSkinArrays& a = Buffers[i].Buffer->Vertices;
            if (enable)
            {
                a.Position.Data = nullptr;
                a.Normal.Data = nullptr;
                continue;
            }
            const SSkinArrays* s = skinSourceArrays(SourceMesh->getMeshBuffer(i));
            if (!s)
                continue;
            a.Position = s->Position;
            a.Normal = s->Normal;
            a.PositionScale = s->PositionScale;
            a.PositionOffset = s->PositionOffset;
        }
    }
    // Comes last because the test at the top must see the state from before this call.
    IColladaSkinnedMesh::setIsSkinningEnabled(enable);
}

} // namespace scene
} // namespace duz
