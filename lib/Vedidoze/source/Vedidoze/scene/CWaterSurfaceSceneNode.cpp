#include "scene/CWaterSurfaceSceneNode.h"

#include "io/IAttributes.h"
#include "os/os.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshCache.h"
#include "scene/IMeshManipulator.h"
#include "scene/ISceneManager.h"
#include "scene/SMesh.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// A wave length or speed of 0 divides every height into NaN: taken as 1.
f32 waterNonZero(f32 v)
{
    return v == 0.0f ? 1.0f : v;
}

// Whether the mesh copy has a buffer for this source buffer.
bool waterCopiedBuffer(const IMeshBuffer* b)
{
    if (!b)
        return false;
    const video::E_VERTEX_TYPE t = b->getVertexType();
    return t == video::EVT_STANDARD || t == video::EVT_2TCOORDS || t == video::EVT_TANGENTS;
}

core::quaternion waterRotation(const core::vector3df& euler)
{
    core::quaternion q(euler);
    const f32 n = q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W;
    if (n != 1.0f)
        q.normalize();
    return q;
}

} // namespace

CWaterSurfaceSceneNode::CWaterSurfaceSceneNode(f32 waveHeight, f32 waveSpeed, f32 waveLength, IMesh* mesh,
                                               ISceneNode* parent, ISceneManager* mgr, s32 id,
                                               const core::vector3df& position, const core::vector3df& rotation,
                                               const core::vector3df& scale)
    : CMeshSceneNode(mesh, id, position, waterRotation(rotation), scale), WaveLength(waterNonZero(waveLength)),
      WaveSpeed(waterNonZero(waveSpeed)), WaveHeight(waveHeight), SourceMesh(nullptr)
{
    SceneManager = mgr;
    if (parent)
        parent->addChild(this);
    if (Mesh)
    {
        // The base's reference on the given mesh moves to SourceMesh.
        SourceMesh = Mesh;
        Mesh = nullptr;
        makeWorkingCopy();
    }
}

CWaterSurfaceSceneNode::~CWaterSurfaceSceneNode()
{
    if (SourceMesh)
        SourceMesh->drop();
}

void CWaterSurfaceSceneNode::makeWorkingCopy()
{
    IMeshManipulator* manipulator = SceneManager ? SceneManager->getMeshManipulator() : nullptr;
    if (!SourceMesh || !manipulator)
        return;
    SMesh* copy = manipulator->createMeshCopy(SourceMesh);
    if (!copy)
        return;
    // The two wave terms move a vertex up to twice the wave height either
    // way; the box must hold the crests, or culling drops them in view.
    core::aabbox3d<f32> box = SourceMesh->getBoundingBox();
    const f32 reach = 2.0f * std::fabs(WaveHeight);
    box.MinEdge.Y -= reach;
    box.MaxEdge.Y += reach;
    copy->setBoundingBox(box);
    Mesh = copy;
}

void CWaterSurfaceSceneNode::animateWaterSurface()
{
    if (!Mesh || !SourceMesh)
        return;
    const f32 t = static_cast<f32>(os::Timer::getTime()) / WaveSpeed;
    // The copy leaves out buffers of vertex types it cannot copy: each copy
    // buffer pairs with the source buffer it came from.
    u32 s = 0;
    const u32 sourceCount = SourceMesh->getMeshBufferCount();
    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i)
    {
        IMeshBuffer* work = Mesh->getMeshBuffer(i);
        while (s < sourceCount && !waterCopiedBuffer(SourceMesh->getMeshBuffer(s)))
            ++s;
        if (s >= sourceCount || !work)
            break;
        const IMeshBuffer* source = SourceMesh->getMeshBuffer(s++);
        if (source->getVertexType() != work->getVertexType() || source->getVertexCount() != work->getVertexCount())
            continue;
        for (u32 j = 0; j < work->getVertexCount(); ++j)
        {
            const core::vector3df& o = source->getPosition(j);
            work->getPosition(j).Y =
                o.Y + WaveHeight * std::sin(t + o.X / WaveLength) + WaveHeight * std::cos(t + o.Z / WaveLength);
        }
    }
    if (IMeshManipulator* manipulator = SceneManager ? SceneManager->getMeshManipulator() : nullptr)
        manipulator->recalculateNormals(Mesh, false, false);
}

void CWaterSurfaceSceneNode::OnRegisterSceneNode()
{
    if (!IsVisible)
        return;
    // Registered once, through the mesh node: a second registration in the
    // automatic pass would draw the water twice a frame.
    animateWaterSurface();
    CMeshSceneNode::OnRegisterSceneNode();
}

void CWaterSurfaceSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    out->addFloat("WaveLength", WaveLength);
    out->addFloat("WaveSpeed", WaveSpeed);
    out->addFloat("WaveHeight", WaveHeight);
    CMeshSceneNode::serializeAttributes(out, options);
    const c8* name = nullptr;
    if (SourceMesh && SceneManager && SceneManager->getMeshCache())
        name = SceneManager->getMeshCache()->getMeshFilename(SourceMesh);
    out->setAttribute("Mesh", name);
}

void CWaterSurfaceSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    WaveLength = waterNonZero(in->getAttributeAsFloat("WaveLength"));
    WaveSpeed = waterNonZero(in->getAttributeAsFloat("WaveSpeed"));
    WaveHeight = in->getAttributeAsFloat("WaveHeight");
    if (SourceMesh)
    {
        if (Mesh)
            Mesh->drop();
        Mesh = SourceMesh;
        SourceMesh = nullptr;
    }
    CMeshSceneNode::deserializeAttributes(in, options);
    if (Mesh)
    {
        SourceMesh = Mesh;
        Mesh = nullptr;
        makeWorkingCopy();
    }
}

} // namespace scene
} // namespace duz
