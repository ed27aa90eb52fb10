/*
 * Builds a light beam as a mesh: a flat foot at height 0 and two crossing sets of upright slices,
 * coloured from the foot colour to the tail colour. A change of subdivision, colour or stored
 * attributes goes through constructLight, which empties the buffer and emits corners through
 * addToBuffer, where equal ones are merged. The finished buffer supplies the bounding box and the
 * material, is registered for the transparent pass and is drawn with the node's absolute
 * transformation.
 */
#include "scene/CVolumeLightSceneNode.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneManager.h"
#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

core::quaternion volumeLightRotation(const core::vector3df& euler)
{
    core::quaternion q(euler);
    const f32 n = q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W;
    if (n != 1.0f)
        q.normalize();
    return q;
}

// More slices would overflow the 16-bit indices (each slice adds up to a
// dozen vertices) and make the quadratic vertex merge of a rebuild take
// seconds.
u32 volumeLightSubdivisions(u32 n)
{
    // Both directions at 256 emit (257 + 257) * 12 + 6 = 6174 corners, far below the 65536 a
    // 16-bit index can address. A 0 passes through and still gives one slice.
    return n > CVolumeLightSceneNode::MaxSubdivisions ? CVolumeLightSceneNode::MaxSubdivisions : n;
}

bool volumeLightNear(const core::vector3df& a, const core::vector3df& b)
{
    return std::fabs(a.X - b.X) <= 0.000001f && std::fabs(a.Y - b.Y) <= 0.000001f &&
           std::fabs(a.Z - b.Z) <= 0.000001f;
}

} // namespace

CVolumeLightSceneNode::CVolumeLightSceneNode(s32 id, u32 subdivU, u32 subdivV, video::SColor foot,
                                             video::SColor tail, const core::vector3df& position,
                                             const core::vector3df& rotation, const core::vector3df& scale)
    : IVolumeLightSceneNode(id, position, volumeLightRotation(rotation), scale),
      Buffer(DUZ_NEW CMeshBuffer<video::S3DVertex>()), LPDistance(8.0f), SubdivideU(volumeLightSubdivisions(subdivU)),
      SubdivideV(volumeLightSubdivisions(subdivV)), FootColour(foot), TailColour(tail),
      LightDimensions(1.0f, 1.2f, 1.0f)
{
    Buffer->setHardwareMappingHint(EHM_STATIC, EBT_VERTEX_AND_INDEX);
    constructLight();
}

CVolumeLightSceneNode::~CVolumeLightSceneNode()
{
    Buffer->drop();
}

// Each call adds exactly one index, so three calls in a row make a triangle. The search runs from
// the newest vertex back, and a match stores only its index. Position and normal match within a
// tolerance, but corners of different colour at one spot stay separate.
void CVolumeLightSceneNode::addToBuffer(const video::S3DVertex& v)
{
    const core::array<video::S3DVertex>& vertices = Buffer->Vertices;
    for (u32 i = vertices.size(); i-- > 0;)
    {
        const video::S3DVertex& o = vertices[i];
        if (volumeLightNear(o.Pos, v.Pos) && volumeLightNear(o.Normal, v.Normal) && o.Color == v.Color &&
            o.TCoords == v.TCoords)
        {
            Buffer->Indices.push_back(static_cast<u16>(i));
            return;
        }
    }
    // The size before the push is the new vertex's index, so the index goes in first.
    Buffer->Indices.push_back(static_cast<u16>(vertices.size()));
    Buffer->Vertices.push_back(v);
}

void CVolumeLightSceneNode::constructLight()
{
    const f32 ax = LightDimensions.X * 0.5f;
    const f32 az = LightDimensions.Z * 0.5f;
    const f32 y = LightDimensions.Y;
    // The rays start this far below the foot: 8 * 1.2 = 9.6 with the defaults. beamEnd follows the
    // ray through a foot point for another y units, so (-0.5, 0, 0.5) ends near (-0.562, 1.197,
    // 0.562) and the beam flares outwards.
    const core::vector3df lightPoint(0, -(LPDistance * y), 0);
    auto beamEnd = [&](const core::vector3df& f) {
        core::vector3df d = f - lightPoint;
        if (d.getLength() != 0.0f)
            d.normalize();
        return f + d * y;
    };
    auto mirror = [](const core::vector3df& p) { return core::vector3df(-p.X, p.Y, -p.Z); };
    auto vertex = [&](const core::vector3df& p, video::SColor c, f32 u, f32 v) {
        addToBuffer(video::S3DVertex(p.X, p.Y, p.Z, 0, 0, 0, c, u, v));
    };
    const video::SColor foot = FootColour;
    const video::SColor tail = TailColour;

    // Must precede the first corner: addToBuffer searches what the buffer holds and would
    // otherwise reuse vertices of the previous shape.
    Buffer->Vertices.clear();
    Buffer->Indices.clear();
    const u32 reserve = (SubdivideU + SubdivideV) * 12 + 6;
    Buffer->Vertices.reallocate(reserve);
    Buffer->Indices.reallocate(reserve);

    vertex(core::vector3df(-ax, 0, az), foot, 0, 1);
    vertex(core::vector3df(ax, 0, az), foot, 1, 1);
    vertex(core::vector3df(ax, 0, -az), foot, 1, 0);
    vertex(core::vector3df(ax, 0, -az), foot, 1, 0);
    vertex(core::vector3df(-ax, 0, -az), foot, 0, 0);
    vertex(core::vector3df(-ax, 0, az), foot, 0, 1);

    // A count of 0 makes one slice; its step is never taken.
    const f32 stepU = SubdivideU ? 1.0f / static_cast<f32>(SubdivideU) : 0.0f;
    // With 32 subdivisions the step is 1/32, and 33 slices run from -ax to ax while su goes from 0
    // to 1. Each slice stands at one X, spans Z and samples a single texture column.
    f32 su = 0.0f;
    f32 bx = -ax;
    for (u32 i = 0; i <= SubdivideU; ++i)
    {
        const core::vector3df near(bx, 0, az), far(bx, 0, -az);
        vertex(near, foot, su, 1);
        vertex(far, foot, su, 0);
        vertex(beamEnd(near), tail, su, 1);
        vertex(far, foot, su, 0);
        vertex(beamEnd(far), tail, su, 0);
        vertex(beamEnd(near), tail, su, 1);
        // The same slice turned half round the Y axis, which winds it the other way. With a count
        // of 1 or more, the whole loop thus gives each upright plane a face on either side.
        vertex(mirror(beamEnd(near)), tail, su, 1);
        vertex(core::vector3df(-bx, 0, -az), foot, su, 1);
        vertex(core::vector3df(-bx, 0, az), foot, su, 0);
        vertex(core::vector3df(-bx, 0, az), foot, su, 0);
        vertex(mirror(beamEnd(far)), tail, su, 0);
        vertex(mirror(beamEnd(near)), tail, su, 1);
        su += stepU;
        bx += LightDimensions.X * stepU;
    }

    const f32 stepV = SubdivideV ? 1.0f / static_cast<f32>(SubdivideV) : 0.0f;
    f32 sv = 0.0f;
    f32 bz = -az;
    // This set stands across the first: one Z per slice, spanning X, with a single texture row.
    for (u32 i = 0; i <= SubdivideV; ++i)
    {
        const core::vector3df right(ax, 0, bz), left(-ax, 0, bz);
        vertex(left, foot, 0, sv);
        vertex(right, foot, 1, sv);
        vertex(beamEnd(right), tail, 1, sv);
        vertex(beamEnd(right), tail, 1, sv);
        vertex(beamEnd(left), tail, 0, sv);
        vertex(left, foot, 0, sv);
        vertex(core::vector3df(ax, 0, -bz), foot, 0, sv);
        vertex(core::vector3df(-ax, 0, -bz), foot, 1, sv);
        vertex(mirror(beamEnd(right)), tail, 1, sv);
        vertex(mirror(beamEnd(right)), tail, 1, sv);
        vertex(mirror(beamEnd(left)), tail, 0, sv);
        vertex(core::vector3df(ax, 0, -bz), foot, 0, sv);
        sv += stepV;
        bz += LightDimensions.Z * stepV;
    }

    Buffer->recalculateBoundingBox();
    // The settings below are put back on each rebuild, so changes made to them through getMaterial
    // last only until the next one. Lighting stays off because the corners carry zero normals, and
    // depth writes are off so that the beam does not hide what is drawn behind it later.
    video::SMaterial& m = Buffer->Material;
    m.setMaterialType(video::EMT_ONETEXTURE_BLEND);
    m.setParam(0, 66566.0f);
    m.setFlag(video::EMF_LIGHTING, false);
    m.setFlag(video::EMF_ZWRITE_ENABLE, false);
    Buffer->setDirty(EBT_VERTEX_AND_INDEX);
}

void CVolumeLightSceneNode::OnRegisterSceneNode()
{
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, &Buffer->Material, nullptr, ESNRP_TRANSPARENT);
    ISceneNode::OnRegisterSceneNode();
}

void CVolumeLightSceneNode::render(void*)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    driver->setMaterial(Buffer->Material);
    driver->drawMeshBuffer(Buffer);
}

void CVolumeLightSceneNode::setSubDivideU(u32 inU)
{
    SubdivideU = volumeLightSubdivisions(inU);
    constructLight();
}

void CVolumeLightSceneNode::setSubDivideV(u32 inV)
{
    SubdivideV = volumeLightSubdivisions(inV);
    constructLight();
}

void CVolumeLightSceneNode::setFootColour(video::SColor inColour)
{
    FootColour = inColour;
    constructLight();
}

void CVolumeLightSceneNode::setTailColour(video::SColor inColour)
{
    TailColour = inColour;
    constructLight();
}

void CVolumeLightSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (!out)
        return;
    out->addFloat("lpDistance", LPDistance);
    out->addInt("subDivideU", static_cast<s32>(SubdivideU));
    out->addInt("subDivideV", static_cast<s32>(SubdivideV));
    out->addColor("footColour", FootColour);
    out->addColor("tailColour", TailColour);
    out->addVector3d("lightDimension", LightDimensions);
}

void CVolumeLightSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    LPDistance = in->getAttributeAsFloat("lpDistance");
    // The negated test also catches NaN, which becomes 8 just as 3 does.
    if (!(LPDistance >= 8.0f))
        LPDistance = 8.0f;
    const s32 u = in->getAttributeAsInt("subDivideU");
    const s32 v = in->getAttributeAsInt("subDivideV");
    // The sign is tested before the cast: -1 would turn into 4294967295 and be held to 256 instead
    // of becoming 1. A stored 0 also becomes 1, whereas the setters keep it.
    SubdivideU = volumeLightSubdivisions(u <= 0 ? 1u : static_cast<u32>(u));
    SubdivideV = volumeLightSubdivisions(v <= 0 ? 1u : static_cast<u32>(v));
    FootColour = in->getAttributeAsColor("footColour");
    TailColour = in->getAttributeAsColor("tailColour");
    LightDimensions = in->getAttributeAsVector3d("lightDimension");
    constructLight();
    ISceneNode::deserializeAttributes(in, options);
}

ISceneNode* CVolumeLightSceneNode::clone()
{
    CVolumeLightSceneNode* copy = DUZ_NEW CVolumeLightSceneNode(ID, SubdivideU, SubdivideV, FootColour, TailColour,
                                                                RelativeTranslation);
    copy->cloneMembers(this);
    // Every field, so the copy's beam is this one's.
    copy->LPDistance = LPDistance;
    copy->LightDimensions = LightDimensions;
    // The constructor built its beam with the default distance and dimensions, so it is built
    // again here. The material is copied last because a rebuild resets part of it.
    copy->constructLight();
    copy->Buffer->Material = Buffer->Material;
    return copy;
}

} // namespace scene
} // namespace duz
