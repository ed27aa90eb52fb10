/*
 * Plays an animated mesh as a scene node. The frame follows from the time since BeginFrameTime:
 * OnAnimate computes it, and render poses the mesh and draws the buffers that belong to the
 * current pass. Calls that change the frame or the loop move BeginFrameTime and may start a joint
 * transition. Bone nodes for a skinned mesh are created on first need, held by reference in
 * JointChildSceneNodes, and either follow the mesh or drive it, depending on JointMode. For MD3
 * meshes, tag transforms are refreshed along with the node's absolute position.
 */
#include "scene/CAnimatedMeshSceneNode.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "os/os.h"
#include "scene/CShadowVolumeSceneNode.h"
#include "scene/CSkinnedMesh.h"
#include "scene/IAnimatedMeshMD2.h"
#include "scene/IBoneSceneNode.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshCache.h"
#include "scene/ISceneManager.h"
#include "scene/NormalArrow.h"
#include "scene/SSkinMeshBuffer.h"
#include "video/EDriverFeatures.h"
#include "video/MaterialTransparency.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// A span of milliseconds truncated toward zero; spans beyond 32 bits are
// held at the 32-bit limits, which no clock difference reaches anyway.
s64 animatedNodeTruncatedMs(f64 value)
{
    // NaN is the one value unequal to itself. It and the out-of-range values are caught first
    // because converting them to an integer is undefined; a very slow animation can give such huge
    // quotients.
    if (!(value == value))
        return 0;
    if (value >= 4294967295.0)
        return 4294967295ll;
    if (value <= -4294967295.0)
        return -4294967295ll;
    return static_cast<s64>(value);
}

// Whether node lies in the subtree below ancestor.
bool animatedNodeIsBelow(const ISceneNode* node, const ISceneNode* ancestor)
{
    // The walk starts at the parent, so a node is not below itself, and a node without a parent is
    // below nothing.
    for (const ISceneNode* p = node->getParent(); p; p = p->getParent())
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

CAnimatedMeshSceneNode::CAnimatedMeshSceneNode(IAnimatedMesh* mesh, s32 id, const core::vector3df& position,
                                               const core::quaternion& rotation, const core::vector3df& scale)
    : IAnimatedMeshSceneNode(id, position, rotation, scale), Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f)
{
    // With a mesh, setMesh sets the begin time again through setFrameLoop. This value remains when
    // the mesh is null.
    BeginFrameTime = os::Timer::getTime();
    setMesh(mesh);
}

CAnimatedMeshSceneNode::~CAnimatedMeshSceneNode()
{
    if (Mesh)
        Mesh->drop();
    if (Shadow)
        Shadow->drop();
    if (LoopCallBack)
        LoopCallBack->drop();
    // The node holds its own reference to each bone, taken in checkJoints or clone. Slots of
    // removed bones are null.
    for (u32 i = 0; i < JointChildSceneNodes.size(); ++i)
        if (JointChildSceneNodes[i])
            JointChildSceneNodes[i]->drop();
    JointChildSceneNodes.clear();
}

// ---- the frame clock ----

f32 CAnimatedMeshSceneNode::buildFrameNr(u32 timeMs)
{
    // Unsigned subtraction still gives the right span when the millisecond clock wraps past its
    // 32-bit limit.
    const f32 elapsed = static_cast<f32>(timeMs - BeginFrameTime);
    if (Transiting != 0.0f)
    {
        // Transiting is the blend gained per millisecond. For a 200 ms transition it is 0.005, so
        // 50 ms in the blend is 0.25. Past 1 both values return to 0, which stops the blending in
        // animateJoints.
        TransitingBlend = Transiting * elapsed;
        if (TransitingBlend > 1.0f)
        {
            Transiting = 0.0f;
            TransitingBlend = 0.0f;
        }
    }

    // A frozen or single-frame loop has nothing to advance, and leaving here keeps the zero speed
    // out of the division below.
    if (StartFrame == EndFrame || FramesPerSecond == 0.0f)
        return static_cast<f32>(StartFrame);

    if (Looping)
    {
        // Loop length in milliseconds: frames 0 to 30 at 0.025 frames per millisecond last 1200.
        // Backward play gives a negative length, so the sign is dropped next.
        const s64 lengthMs = animatedNodeTruncatedMs(static_cast<f64>(static_cast<f32>(EndFrame - StartFrame) /
                                                                     FramesPerSecond));
        const u64 span = static_cast<u64>(lengthMs < 0 ? -lengthMs : lengthMs);
        // A rate so fast that the loop lasts less than a millisecond has no
        // time to show anything but its start.
        if (span == 0)
            return static_cast<f32>(StartFrame);
        // After 1500 ms of that 1200 ms loop, 300 ms count: forward play shows 0 + 7.5 = 7.5,
        // backward play 30 - 7.5 = 22.5.
        const f32 base = static_cast<f32>(FramesPerSecond > 0.0f ? StartFrame : EndFrame);
        return base + FramesPerSecond * static_cast<f32>(static_cast<u64>(timeMs - BeginFrameTime) % span);
    }

    if (FramesPerSecond > 0.0f)
    {
        const f32 frame = static_cast<f32>(StartFrame) + FramesPerSecond * elapsed;
        if (frame > static_cast<f32>(EndFrame))
        {
            // The frame is held at the end, but the clock runs on, so the callback is invoked
            // again at each later update until the frame, loop or speed changes. It must cope with
            // repeated calls.
            if (LoopCallBack)
                LoopCallBack->animationEnded(this);
            return static_cast<f32>(EndFrame);
        }
        return frame;
    }
    // The mirror case: backward play counts down from EndFrame and ends at StartFrame.
    const f32 frame = static_cast<f32>(EndFrame) + FramesPerSecond * elapsed;
    if (frame < static_cast<f32>(StartFrame))
    {
        if (LoopCallBack)
            LoopCallBack->animationEnded(this);
        return static_cast<f32>(StartFrame);
    }
    return frame;
}

void CAnimatedMeshSceneNode::setAnimationSpeed(f32 framesPerSecond)
{
    // Kept in frames per millisecond, so 25 becomes 0.025. The begin time stays put, so a change
    // in mid-play reinterprets the time already elapsed: after 1000 ms, going from 25 to 50 jumps
    // from frame 25 to 50, if the loop reaches that far.
    FramesPerSecond = framesPerSecond * 0.001f;
}

bool CAnimatedMeshSceneNode::setFrameLoop(s32 begin, s32 end)
{
    // Without a mesh or frames this is -1, below the lower bound of 0. The upper bound is applied
    // last and wins, so both loop ends become -1.
    const s32 maxFrame = Mesh ? static_cast<s32>(Mesh->getFrameCount()) - 1 : -1;
    auto clampFrame = [](s32 v, s32 lo, s32 hi) { return std::min(std::max(v, lo), hi); };
    // Reversed arguments are swapped, so (20, 5) gives the loop 5 to 20. The direction of play
    // comes from the sign of the speed, not from the argument order.
    if (end < begin)
    {
        StartFrame = clampFrame(end, 0, maxFrame);
        EndFrame = clampFrame(begin, StartFrame, maxFrame);
    }
    else
    {
        StartFrame = clampFrame(begin, 0, maxFrame);
        EndFrame = clampFrame(end, StartFrame, maxFrame);
    }
    // The clock restarts where the loop begins playing: its end frame when
    // it plays backwards.
    setCurrentFrame(static_cast<f32>(FramesPerSecond < 0.0f ? EndFrame : StartFrame));
    return true;
}

void CAnimatedMeshSceneNode::setCurrentFrame(f32 frame)
{
    // The frame is held inside the loop before the begin time is derived from it, so the time
    // offset below cannot point outside the loop.
    CurrentFrameNr = frame;
    if (CurrentFrameNr < static_cast<f32>(StartFrame))
        CurrentFrameNr = static_cast<f32>(StartFrame);
    if (CurrentFrameNr >= static_cast<f32>(EndFrame))
        CurrentFrameNr = static_cast<f32>(EndFrame);

    const u32 now = os::Timer::getTime();
    // A frozen node shows its start frame whatever the begin time. A node
    // playing backwards counts its time from the end frame, so the time
    // already played is never negative.
    const f32 origin = static_cast<f32>(FramesPerSecond < 0.0f ? EndFrame : StartFrame);
    // Moves the begin time back by the time needed to reach the frame: frame 10 from start 0 at
    // 0.025 lies 400 ms in the past, and buildFrameNr then yields 10 again. The zero speed is
    // split off because it is the divisor.
    if (FramesPerSecond == 0.0f)
        BeginFrameTime = now;
    else
        BeginFrameTime = now - static_cast<u32>(animatedNodeTruncatedMs(
                                   static_cast<f64>((CurrentFrameNr - origin) / FramesPerSecond)));
    // With joints in use and a transition time set, a jump is blended from the current bone pose.
    // Since setFrameLoop ends up here too, changing the loop does the same.
    beginTransition();
}

bool CAnimatedMeshSceneNode::setMD2Animation(EMD2_ANIMATION_TYPE anim)
{
    if (!Mesh || Mesh->getMeshType() != EAMT_MD2)
        return false;
    // Only the standard animations have a loop; the mesh writes nothing for
    // any other type.
    if (static_cast<s32>(anim) < 0 || static_cast<s32>(anim) >= static_cast<s32>(EMAT_COUNT))
        return false;
    IAnimatedMeshMD2* md2 = dynamic_cast<IAnimatedMeshMD2*>(Mesh);
    if (!md2)
        return false;
    s32 begin = 0, end = 0, fps = 0;
    md2->getFrameLoop(anim, begin, end, fps);
    // The speed has to be set before the loop, because setFrameLoop uses its sign to pick the
    // starting end and its value to place the clock.
    setAnimationSpeed(static_cast<f32>(fps));
    setFrameLoop(begin, end);
    return true;
}

bool CAnimatedMeshSceneNode::setMD2Animation(const c8* animationName)
{
    if (!Mesh || Mesh->getMeshType() != EAMT_MD2)
        return false;
    IAnimatedMeshMD2* md2 = dynamic_cast<IAnimatedMeshMD2*>(Mesh);
    if (!md2)
        return false;
    s32 begin = 0, end = 0, fps = 0;
    // An unknown name leaves both the speed and the loop as they were.
    if (!md2->getFrameLoop(animationName, begin, end, fps))
        return false;
    setAnimationSpeed(static_cast<f32>(fps));
    setFrameLoop(begin, end);
    return true;
}

void CAnimatedMeshSceneNode::setAnimationEndCallback(IAnimationEndCallBack* callback)
{
    // Grabbing the new callback first keeps it alive when it is the one already set. Null removes
    // the callback.
    if (callback)
        callback->grab();
    if (LoopCallBack)
        LoopCallBack->drop();
    LoopCallBack = callback;
}

void CAnimatedMeshSceneNode::setMesh(IAnimatedMesh* mesh)
{
    // Null is ignored and the current mesh stays.
    if (!mesh)
        return;
    mesh->grab();
    if (Mesh)
        Mesh->drop();
    Mesh = mesh;
    Box = Mesh->getBoundingBox();

    // A key-frame mesh without frames has no frame 0 to ask for (skinned
    // meshes without animation still have their pose).
    IMesh* m = Mesh->getFrameCount() > 0 || Mesh->getMeshType() == EAMT_SKINNED ? Mesh->getMesh(0, 0, -1, -1)
                                                                                 : nullptr;
    if (m)
    {
        // The node draws with its own copies of the materials, so changing them through
        // getMaterial leaves the mesh's materials alone.
        Materials.clear();
        video::SMaterial working;
        for (u32 i = 0; i < m->getMeshBufferCount(); ++i)
        {
            // A missing buffer repeats the material before it, or the default for the first. One
            // entry is added either way, so material numbers keep matching buffer numbers.
            if (const IMeshBuffer* buffer = m->getMeshBuffer(i))
                working = buffer->getMaterial();
            Materials.push_back(working);
        }
    }
    // Must follow the assignment of Mesh, whose frame count limits the loop. The count itself is
    // one past the last frame and gets clamped: 30 frames give the loop 0 to 29.
    setFrameLoop(0, static_cast<s32>(Mesh->getFrameCount()));
}

// ---- registration, animation, drawing ----

void CAnimatedMeshSceneNode::OnRegisterSceneNode()
{
    if (!IsVisible || !SceneManager)
        return;
    // Counts render calls since registration, so that work needed once per frame is done in the
    // first pass alone.
    PassCount = 0;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    u32 solid = 0, transparent = 0;
    // Only the presence of each kind matters, so the loop stops once both are found. A node with
    // both is registered twice and rendered in two passes. Without a driver each material counts
    // as solid.
    for (u32 i = 0; i < Materials.size() && !(solid && transparent); ++i)
    {
        if (driver && video::isTransparentMaterialType(driver, Materials[i].getMaterialType()))
            ++transparent;
        else
            ++solid;
    }
    if (solid)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_SOLID);
    if (transparent)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_TRANSPARENT);
    ISceneNode::OnRegisterSceneNode();
}

void CAnimatedMeshSceneNode::OnAnimate(u32 timeMs)
{
    // The frame is settled before the base class runs, so whatever that updates below this node
    // can rely on the new frame.
    CurrentFrameNr = buildFrameNr(timeMs);
    // A mesh without frames has no frame to ask for.
    if (Mesh && Mesh->getMeshType() != EAMT_SKINNED && Mesh->getFrameCount() > 0)
        if (IMesh* m = Mesh->getMesh(static_cast<s32>(CurrentFrameNr), 255, StartFrame, EndFrame))
            Box = m->getBoundingBox();
    ISceneNode::OnAnimate(timeMs);
}

// Returns the mesh posed for the current frame, or null if there is none to draw. Mesh must not be
// null; render checks that first.
IMesh* CAnimatedMeshSceneNode::meshForRender()
{
    if (Mesh->getMeshType() != EAMT_SKINNED)
    {
        if (Mesh->getFrameCount() == 0)
            return nullptr;
        return Mesh->getMesh(static_cast<s32>(getFrameNr()), 255, StartFrame, EndFrame);
    }

    ISkinnedMesh* skinned = skinnedMesh();
    if (!skinned)
        return Mesh->getMesh(static_cast<s32>(getFrameNr()), 255, StartFrame, EndFrame);
    // Bones moved out of this node's subtree must neither drive the mesh nor be overwritten by it,
    // so they are let go before either transfer.
    releaseDetachedJoints();
    CSkinnedMesh* joints = jointMesh();
    // In control mode the bone nodes supply the pose. Otherwise the animation does, and in read
    // mode the bones are then updated from the result.
    if (JointMode == EJUOR_CONTROL && joints)
        joints->transferJointsToMesh(JointChildSceneNodes);
    else
        skinned->animateMesh(getFrameNr(), 1.0f);
    // Deforms the vertices from the joint pose, so it has to come after the pose is set.
    skinned->skinMesh();
    if (JointMode == EJUOR_READ && joints)
    {
        joints->recoverJointsFromMesh(JointChildSceneNodes);
        // The bones' relative transforms have just changed; nodes attached to them would otherwise
        // keep their old absolute positions.
        updateRootJointNodes();
    }
    return skinned;
}

core::matrix4 CAnimatedMeshSceneNode::bufferWorld(u32 i) const
{
    if (RenderFromIdentity)
        return core::matrix4();
    // Each buffer of a skinned mesh carries a transformation of its own, which is combined with
    // the node's.
    if (ISkinnedMesh* skinned = skinnedMesh())
    {
        core::array<SSkinMeshBuffer*>& buffers = skinned->getMeshBuffers();
        if (i < buffers.size() && buffers[i])
            return AbsoluteTransformation * buffers[i]->Transformation;
    }
    return AbsoluteTransformation;
}

const video::SMaterial& CAnimatedMeshSceneNode::materialFor(u32 i, const IMeshBuffer* buffer) const
{
    // A mesh that grew since the copies were made draws its new buffers with
    // their own materials.
    return i < Materials.size() ? Materials[i] : buffer->getMaterial();
}

void CAnimatedMeshSceneNode::render(void* /*renderData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !Mesh)
        return;

    const bool transparentPass = SceneManager->getSceneNodeRenderPass() == ESNRP_TRANSPARENT;
    ++PassCount;

    IMesh* m = meshForRender();
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    if (!m)
        return;

    // Comes after meshForRender so that the shadow follows the current pose, and is done once even
    // if the node is drawn in two passes.
    if (Shadow && PassCount == 1)
        Shadow->updateShadowVolumes();

    const u32 bufferCount = m->getMeshBufferCount();
    // This debug view draws all buffers with additive transparency in the first pass, whichever
    // kind their materials are.
    if (DebugDataVisible && PassCount == 1 && (DebugDataVisible & 0x10))
    {
        for (u32 i = 0; i < bufferCount; ++i)
        {
            const IMeshBuffer* buffer = m->getMeshBuffer(i);
            if (!buffer)
                continue;
            // A copy is changed, so the node's own material keeps its type.
            video::SMaterial working = materialFor(i, buffer);
            working.setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
            driver->setTransform(video::ETS_WORLD, bufferWorld(i));
            driver->setMaterial(working);
            driver->drawMeshBuffer(buffer);
        }
    }
    else
    {
        for (u32 i = 0; i < bufferCount; ++i)
        {
            const IMeshBuffer* buffer = m->getMeshBuffer(i);
            if (!buffer)
                continue;
            const video::SMaterial& material = materialFor(i, buffer);
            // Each buffer is drawn in the pass that matches its material, so a node rendered twice
            // does not draw a buffer twice.
            if (video::isTransparentMaterialType(driver, material.getMaterialType()) != transparentPass)
                continue;
            driver->setTransform(video::ETS_WORLD, bufferWorld(i));
            driver->setMaterial(material);
            driver->drawMeshBuffer(buffer);
        }
    }

    // The loops above may have left a buffer's own transformation set, and the debug views expect
    // the node's.
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    if (DebugDataVisible && PassCount == 1)
        drawDebugViews(m);
}

// Each bit of DebugDataVisible switches one view, and the views can be combined. They share
// debugMaterial, whose flags are changed between views, so their order matters. A view that sets
// its own world transformation restores the node's for the next.
void CAnimatedMeshSceneNode::drawDebugViews(IMesh* m)
{
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    const bool skinned = skinnedMesh() != nullptr;
    const u32 bufferCount = m->getMeshBufferCount();

    video::SMaterial debugMaterial;
    debugMaterial.setFlag(video::EMF_LIGHTING, false);
    driver->setMaterial(debugMaterial);

    if (DebugDataVisible & 0x02)
    {
        IAnimatedMesh* arrow = SceneManager->addArrowMesh("__debugnormal", video::SColor(255, 236, 236, 0),
                                                          video::SColor(255, 153, 153, 0), 4, 8, 1.0f, 0.6f,
                                                          0.05f, 0.3f);
        // If no new arrow is created, the one already stored under that name is used.
        if (!arrow)
            arrow = SceneManager->getMesh("__debugnormal");
        IMesh* arrowMesh = arrow ? arrow->getMesh(0, 255, -1, -1) : nullptr;
        if (arrowMesh)
        {
            for (u32 i = 0; i < bufferCount; ++i)
            {
                const IMeshBuffer* buffer = m->getMeshBuffer(i);
                if (!buffer)
                    continue;
                const core::matrix4 place = skinned ? bufferWorld(i) : AbsoluteTransformation;
                for (u32 v = 0; v < buffer->getVertexCount(); ++v)
                {
                    const core::matrix4 r = normalArrowMatrix(buffer->getNormal(v), buffer->getPosition(v));
                    driver->setTransform(video::ETS_WORLD, skinned ? place * r : r * place);
                    for (u32 a = 0; a < arrowMesh->getMeshBufferCount(); ++a)
                        driver->drawMeshBuffer(arrowMesh->getMeshBuffer(a));
                }
            }
            driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        }
    }

    // Without the depth test, boxes and bone lines stay visible through the mesh.
    debugMaterial.setFlag(video::EMF_ZBUFFER, false);
    debugMaterial.setFlag(video::EMF_LIGHTING, false);
    driver->setMaterial(debugMaterial);

    if (DebugDataVisible & 0x01)
        driver->draw3DBox(Box, video::SColor(255, 255, 255, 255));

    if (DebugDataVisible & 0x20)
    {
        for (u32 i = 0; i < bufferCount; ++i)
        {
            const IMeshBuffer* buffer = m->getMeshBuffer(i);
            if (!buffer)
                continue;
            if (skinned)
                driver->setTransform(video::ETS_WORLD, bufferWorld(i));
            driver->draw3DBox(buffer->getBoundingBox(), video::SColor(255, 190, 128, 128));
        }
        if (skinned)
            driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    }

    if (DebugDataVisible & 0x04)
    {
        if (ISkinnedMesh* skin = skinnedMesh())
        {
            const core::array<ISkinnedMesh::SJoint*>& joints = skin->getAllJoints();
            // One line runs from each joint to each of its children, so a joint without children
            // is just the end of its parent's line.
            for (u32 j = 0; j < joints.size(); ++j)
                for (u32 c = 0; c < joints[j]->Children.size(); ++c)
                    driver->draw3DLine(joints[j]->GlobalAnimatedMatrix.getTranslation(),
                                       joints[j]->Children[c]->GlobalAnimatedMatrix.getTranslation(),
                                       video::SColor(255, 51, 66, 255));
        }
        else if (Mesh->getMeshType() == EAMT_MD3)
        {
            IAnimatedMesh* arrow = SceneManager->addArrowMesh("__tag_show", video::SColor(255, 0, 0, 255),
                                                              video::SColor(255, 0, 0, 136), 4, 8, 5.0f, 4.0f, 0.5f,
                                                              1.0f);
            if (!arrow)
                arrow = SceneManager->getMesh("__tag_show");
            IMesh* arrowMesh = arrow ? arrow->getMesh(0, 255, -1, -1) : nullptr;
            IAnimatedMeshMD3* md3 = dynamic_cast<IAnimatedMeshMD3*>(Mesh);
            SMD3QuaterionTagList* tags =
                md3 ? md3->getTagList(static_cast<s32>(getFrameNr()), 255, getStartFrame(), getEndFrame()) : nullptr;
            if (arrowMesh && tags)
            {
                for (u32 t = 0; t < tags->size(); ++t)
                {
                    core::matrix4 place;
                    (*tags)[t].rotation.getMatrix(place);
                    place.setTranslation((*tags)[t].position);
                    driver->setTransform(video::ETS_WORLD, place);
                    for (u32 a = 0; a < arrowMesh->getMeshBufferCount(); ++a)
                        driver->drawMeshBuffer(arrowMesh->getMeshBuffer(a));
                }
                driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
            }
        }
    }

    if (DebugDataVisible & 0x08)
    {
        debugMaterial.setFlag(video::EMF_LIGHTING, false);
        debugMaterial.setFlag(video::EMF_WIREFRAME, true);
        // The wireframe is tested against depth again, so lines behind nearer geometry stay
        // hidden.
        debugMaterial.setFlag(video::EMF_ZBUFFER, true);
        driver->setMaterial(debugMaterial);
        for (u32 i = 0; i < bufferCount; ++i)
            if (const IMeshBuffer* buffer = m->getMeshBuffer(i))
            {
                driver->setTransform(video::ETS_WORLD, bufferWorld(i));
                driver->drawMeshBuffer(buffer);
            }
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    }
}

const core::aabbox3d<f32>& CAnimatedMeshSceneNode::getBoundingBox() const
{
    // This is the mesh's own box. The per-frame Box kept by OnAnimate serves the debug view and a
    // node without a mesh.
    return Mesh ? Mesh->getBoundingBox() : Box;
}

video::SMaterial& CAnimatedMeshSceneNode::getMaterial(u32 i)
{
    // Numbers beyond the copies are passed to the base class.
    if (i < Materials.size())
        return Materials[i];
    return ISceneNode::getMaterial(i);
}

// ---- the shadow ----

IShadowVolumeSceneNode* CAnimatedMeshSceneNode::addShadowVolumeSceneNode(const IMesh* shadowMesh, s32 id,
                                                                         bool zfailmethod, f32 infinity)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    // Shadow volumes are drawn with the stencil buffer, so without one no shadow is created.
    if (!driver || !driver->queryFeature(video::EVDF_STENCIL_BUFFER))
        return nullptr;
    if (Shadow)
    {
        os::Printer::log("This node already has a shadow.", ELL_WARNING);
        return nullptr;
    }
    // Without a separate shadow mesh, the animated mesh itself casts the shadow.
    if (!shadowMesh)
        shadowMesh = Mesh;
    // The node keeps the reference that creation gives and drops it in removeChild or the
    // destructor. A caller who wants to keep the returned pointer must grab it.
    Shadow = DUZ_NEW CShadowVolumeSceneNode(shadowMesh, this, SceneManager, id, zfailmethod, infinity);
    return Shadow;
}

IShadowVolumeSceneNode* CAnimatedMeshSceneNode::getShadowVolumeSceneNode() const
{
    return Shadow;
}

bool CAnimatedMeshSceneNode::removeChild(ISceneNode* child)
{
    if (child && Shadow && child == Shadow)
    {
        Shadow->drop();
        // With the pointer cleared, a new shadow can be added later.
        Shadow = nullptr;
        return true;
    }
    if (!ISceneNode::removeChild(child))
        return false;
    if (JointsUsed)
        for (u32 i = 0; i < JointChildSceneNodes.size(); ++i)
            if (JointChildSceneNodes[i] == child)
            {
                // The slot is emptied and not erased, because a bone's position in the array is
                // its joint number in the mesh. Erasing it would shift all later bones onto the
                // wrong joints.
                JointChildSceneNodes[i] = nullptr;
                child->drop();
                break;
            }
    return true;
}

// ---- joints and transitions ----

ISkinnedMesh* CAnimatedMeshSceneNode::skinnedMesh() const
{
    if (!Mesh || Mesh->getMeshType() != EAMT_SKINNED)
        return nullptr;
    return dynamic_cast<ISkinnedMesh*>(Mesh);
}

CSkinnedMesh* CAnimatedMeshSceneNode::jointMesh() const
{
    if (!Mesh || Mesh->getMeshType() != EAMT_SKINNED)
        return nullptr;
    // Creating and transferring bones needs the concrete class, so another ISkinnedMesh
    // implementation gives null here although skinnedMesh accepts it.
    return dynamic_cast<CSkinnedMesh*>(Mesh);
}

// Creates the bone nodes once, on first need, and copies the mesh's current pose into them. Does
// nothing for meshes that are not skinned or once JointsUsed is set.
void CAnimatedMeshSceneNode::checkJoints()
{
    CSkinnedMesh* mesh = jointMesh();
    if (!mesh || JointsUsed)
        return;
    const u32 first = JointChildSceneNodes.size();
    mesh->createJoints(JointChildSceneNodes, this, SceneManager);
    // Only the nodes just added are grabbed, so bones already in the array do not gain a second
    // reference.
    for (u32 i = first; i < JointChildSceneNodes.size(); ++i)
        if (JointChildSceneNodes[i])
            JointChildSceneNodes[i]->grab();
    mesh->recoverJointsFromMesh(JointChildSceneNodes);
    JointMode = EJUOR_READ;
    JointsUsed = true;
}

void CAnimatedMeshSceneNode::releaseDetachedJoints()
{
    for (u32 i = 0; i < JointChildSceneNodes.size(); ++i)
    {
        IBoneSceneNode* node = JointChildSceneNodes[i];
        if (node && !animatedNodeIsBelow(node, this))
        {
            // Cleared in place so that the other bones keep their joint numbers. The node drops
            // its reference, while the bone's new parent may go on using it.
            JointChildSceneNodes[i] = nullptr;
            node->drop();
        }
    }
}

void CAnimatedMeshSceneNode::updateRootJointNodes()
{
    // Only bones directly under this node are started from; each update covers the bones below
    // them, so no branch is handled twice.
    for (u32 i = 0; i < JointChildSceneNodes.size(); ++i)
        if (JointChildSceneNodes[i] && JointChildSceneNodes[i]->getParent() == this)
            JointChildSceneNodes[i]->updateAbsolutePositionOfAllChildren();
}

void CAnimatedMeshSceneNode::setJointMode(E_JOINT_UPDATE_ON_RENDER mode)
{
    // Must come first: creating the bones sets read mode, which would overwrite the requested
    // mode.
    checkJoints();
    JointMode = mode;
}

void CAnimatedMeshSceneNode::setTransitionTime(f32 seconds)
{
    // Zero is ignored, so it does not cancel a transition time set earlier.
    if (seconds == 0.0f)
        return;
    checkJoints();
    // Blended poses are written to the bone nodes, so the bones must drive the mesh; in read mode
    // rendering would replace the blend with the plain animation.
    setJointMode(EJUOR_CONTROL);
    // Whole milliseconds, rounded down: 0.25 s becomes 250. Anything under a millisecond becomes
    // 0, which beginTransition takes as no transition.
    TransitionTime = static_cast<u32>(animatedNodeTruncatedMs(std::floor(static_cast<f64>(seconds) * 1000.0)));
}

u32 CAnimatedMeshSceneNode::getJointCount() const
{
    const ISkinnedMesh* skinned = skinnedMesh();
    // Asked of the mesh, so the count is right even before any bone node exists.
    return skinned ? skinned->getJointCount() : 0;
}

// Unlike the lookup by name, this does not create the bones, so before checkJoints has run each
// number is out of range. The result can also be null for a bone that was removed or moved away.
IBoneSceneNode* CAnimatedMeshSceneNode::getJointNode(u32 jointID)
{
    if (jointID >= JointChildSceneNodes.size())
    {
        os::Printer::log("Joint not loaded into node", ELL_WARNING);
        return nullptr;
    }
    releaseDetachedJoints();
    return JointChildSceneNodes[jointID];
}

IBoneSceneNode* CAnimatedMeshSceneNode::getJointNode(const c8* jointName)
{
    ISkinnedMesh* skinned = skinnedMesh();
    if (!skinned)
        return nullptr;
    // Bones are created before the lookup, so a name can be asked for without any preparation.
    checkJoints();
    const s32 number = skinned->getJointNumber(jointName);
    if (number == -1)
    {
        os::Printer::log("Joint with specified name not found in skinned mesh.", jointName ? jointName : "",
                         ELL_WARNING);
        return nullptr;
    }
    if (number >= static_cast<s32>(JointChildSceneNodes.size()))
    {
        os::Printer::log("Joint was found in mesh, but is not loaded into node", jointName ? jointName : "",
                         ELL_WARNING);
        return nullptr;
    }
    return getJointNode(static_cast<u32>(number));
}

void CAnimatedMeshSceneNode::beginTransition()
{
    if (!JointsUsed)
        return;
    releaseDetachedJoints();
    if (TransitionTime != 0)
    {
        // The saved poses are indexed like the bones; missing entries start as identity.
        while (PretransitingSave.size() < JointChildSceneNodes.size())
            PretransitingSave.push_back(core::matrix4());
        // Keeps the pose shown at the moment of the change as the starting point of the blend, so
        // it has to be taken before the bones move to the new frame.
        for (u32 i = 0; i < JointChildSceneNodes.size(); ++i)
            if (JointChildSceneNodes[i])
                PretransitingSave[i] = JointChildSceneNodes[i]->getRelativeTransformation();
        Transiting = 1.0f / static_cast<f32>(TransitionTime);
    }
    TransitingBlend = 0.0f;
}

// Poses the bones for the current frame and blends in a running transition. Neither OnAnimate nor
// render calls it, so in control mode the caller has to run it each frame before drawing.
void CAnimatedMeshSceneNode::animateJoints(bool calculateAbsolutePositions)
{
    checkJoints();
    releaseDetachedJoints();
    CSkinnedMesh* mesh = jointMesh();
    if (mesh && JointsUsed)
    {
        const f32 frame = getFrameNr();
        // Hints are handed over before the mesh is animated, and the finished pose is read back
        // afterwards.
        mesh->transferOnlyJointsHintsToMesh(JointChildSceneNodes);
        mesh->animateMesh(frame, 1.0f);
        mesh->recoverJointsFromMesh(JointChildSceneNodes);
    }

    if (Transiting != 0.0f)
    {
        while (PretransitingSave.size() < JointChildSceneNodes.size())
            PretransitingSave.push_back(core::matrix4());
        for (u32 n = 0; n < JointChildSceneNodes.size(); ++n)
        {
            IBoneSceneNode* node = JointChildSceneNodes[n];
            if (!node)
                continue;
            const core::vector3df saved = PretransitingSave[n].getTranslation();
            const core::vector3df current = node->getPosition();
            // Moves from the saved position to the newly animated one: from 0 to 10 with a blend
            // of 0.25 gives 2.5. The bones must already hold the new frame's pose at this point.
            node->setPosition(saved + (current - saved) * TransitingBlend);

            core::vector3df degrees = PretransitingSave[n].getRotationDegrees();
            // Shifts negative angles by a full turn, so -90 becomes 270, the same rotation.
            if (degrees.X < 0.0f)
                degrees.X += 360.0f;
            if (degrees.Y < 0.0f)
                degrees.Y += 360.0f;
            if (degrees.Z < 0.0f)
                degrees.Z += 360.0f;
            const core::quaternion start(degrees * core::DEGTORAD);
            core::quaternion blended;
            // Turns from the saved rotation toward the animated one by the same fraction as the
            // position.
            blended.slerp(start, node->getRotation(), TransitingBlend);
            node->setRotation(blended);
        }
    }

    // The blend changes relative transforms only. A caller who passes false has to update the
    // absolute positions before relying on them.
    if (calculateAbsolutePositions)
        updateRootJointNodes();
}

// ---- MD3 tags ----

void CAnimatedMeshSceneNode::updateAbsolutePosition(bool recursive)
{
    ISceneNode::updateAbsolutePosition(recursive);
    if (!Mesh || Mesh->getMeshType() != EAMT_MD3 || Mesh->getFrameCount() == 0)
        return;
    IAnimatedMeshMD3* md3 = dynamic_cast<IAnimatedMeshMD3*>(Mesh);
    if (!md3)
        return;

    // Without an animated mesh as parent, or without a matching tag there, the default tag stands
    // in for the parent's. The type check is what permits the static cast.
    SMD3QuaterionTag parentTag;
    if (Parent && Parent->getType() == ESNT_ANIMATED_MESH)
        if (const SMD3QuaterionTag* tag =
                static_cast<IAnimatedMeshSceneNode*>(Parent)->getMD3TagTransformation(MD3Special.Tagname))
            parentTag = *tag;

    SMD3QuaterionTag relative(core::stringc(), RelativeTranslation, RelativeRotation);
    SMD3QuaterionTagList* list = md3->getTagList(static_cast<s32>(getFrameNr()), 255, getStartFrame(), getEndFrame());
    if (!list)
        return;
    SMD3QuaterionTagList& absolute = MD3Special.AbsoluteTagList;
    // Resizes the stored list to the current frame's tags before they are overwritten by index.
    absolute.set_used(list->size());
    for (u32 i = 0; i < list->size(); ++i)
    {
        // Positions are summed directly: (1, 0, 0), (0, 2, 0) and (0, 0, 3) give (1, 2, 3).
        absolute[i].position = parentTag.position + (*list)[i].position + relative.position;
        absolute[i].rotation = parentTag.rotation * (*list)[i].rotation * relative.rotation;
    }
}

const SMD3QuaterionTag* CAnimatedMeshSceneNode::getMD3TagTransformation(const core::stringc& tagname)
{
    if (const SMD3QuaterionTag* tag = MD3Special.AbsoluteTagList.get(tagname))
        return tag;
    // A tag not found is added with the node's own absolute position and rotation, so the result
    // is never null. It points into the list, so callers should copy it before the list changes,
    // as updateAbsolutePosition does.
    MD3Special.AbsoluteTagList.push_back(SMD3QuaterionTag(tagname, AbsoluteTransformation.getTranslation(),
                                                          core::quaternion(AbsoluteTransformation)));
    return &MD3Special.AbsoluteTagList[MD3Special.AbsoluteTagList.size() - 1];
}

// ---- attributes and copies ----

void CAnimatedMeshSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    const c8* name = nullptr;
    if (SceneManager && SceneManager->getMeshCache() && Mesh)
        name = SceneManager->getMeshCache()->getMeshFilename(Mesh);
    // The mesh is stored by file name; without a mesh, cache or known name an empty string is
    // written.
    out->addString("Mesh", name ? name : "");
    out->addBool("Looping", Looping);
    out->addBool("ReadOnlyMaterials", ReadOnlyMaterials);
    // Written in the internal unit, so 25 frames per second appear as 0.025. Reading assigns the
    // value directly and must not go through setAnimationSpeed, which would scale it again.
    out->addFloat("FramesPerSecond", FramesPerSecond);
}

void CAnimatedMeshSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    core::stringc oldName;
    if (SceneManager && SceneManager->getMeshCache() && Mesh)
        if (const c8* name = SceneManager->getMeshCache()->getMeshFilename(Mesh))
            oldName = name;
    const core::stringc newName = in->getAttributeAsString("Mesh");
    Looping = in->getAttributeAsBool("Looping");
    ReadOnlyMaterials = in->getAttributeAsBool("ReadOnlyMaterials");
    FramesPerSecond = in->getAttributeAsFloat("FramesPerSecond");

    // The mesh is replaced only when the name differs, since setMesh resets the materials and the
    // frame loop. An empty name or a failed load keeps the current mesh. The speed is read earlier
    // because setMesh restarts the clock according to its sign.
    if (newName.size() && newName != oldName && SceneManager)
        if (IAnimatedMesh* mesh = SceneManager->getMesh(newName.c_str()))
            setMesh(mesh);
}

ISceneNode* CAnimatedMeshSceneNode::clone()
{
    // The constructor runs setMesh, which fills the materials, box and loop from the mesh. The
    // assignments below must therefore come afterwards to carry over this node's state.
    CAnimatedMeshSceneNode* copy =
        DUZ_NEW CAnimatedMeshSceneNode(Mesh, ID, RelativeTranslation, RelativeRotation, RelativeScale);
    copy->cloneMembers(this);
    copy->Materials = Materials;
    copy->Box = Box;
    // With the same begin time, loop and speed, the copy shows the same frame as the original.
    copy->BeginFrameTime = BeginFrameTime;
    copy->StartFrame = StartFrame;
    copy->EndFrame = EndFrame;
    copy->FramesPerSecond = FramesPerSecond;
    copy->CurrentFrameNr = CurrentFrameNr;
    copy->JointMode = JointMode;
    copy->JointsUsed = JointsUsed;
    copy->TransitionTime = TransitionTime;
    copy->Transiting = Transiting;
    copy->TransitingBlend = TransitingBlend;
    copy->Looping = Looping;
    copy->ReadOnlyMaterials = ReadOnlyMaterials;
    // Goes through the setter so that the copy holds its own reference to the callback.
    copy->setAnimationEndCallback(LoopCallBack);
    copy->PassCount = PassCount;
    // Both nodes share one shadow and each drops it on destruction, so the copy needs a reference
    // of its own.
    if (Shadow)
        Shadow->grab();
    copy->Shadow = Shadow;
    // The pointers are copied, not the bones, so each one is grabbed to balance the drop in the
    // copy's destructor.
    copy->JointChildSceneNodes = JointChildSceneNodes;
    for (u32 i = 0; i < copy->JointChildSceneNodes.size(); ++i)
        if (copy->JointChildSceneNodes[i])
            copy->JointChildSceneNodes[i]->grab();
    copy->PretransitingSave = PretransitingSave;
    copy->RenderFromIdentity = RenderFromIdentity;
    copy->MD3Special.Tagname = MD3Special.Tagname;
    copy->MD3Special.AbsoluteTagList.Container = MD3Special.AbsoluteTagList.Container;
    return copy;
}

} // namespace scene
} // namespace duz
