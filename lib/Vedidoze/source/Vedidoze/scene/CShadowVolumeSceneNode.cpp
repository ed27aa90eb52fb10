/*
 * Builds stencil shadow volumes for a mesh, one per light near enough, and draws them with the
 * parent's transformation. updateShadowVolumes joins all mesh buffers into one list of vertices
 * and indices, moves each light into the parent's space and lets createShadowVolume collect edges
 * and extrude them away from the light. render only draws what the last update left, so an update
 * must come first. The arrays are kept between updates and may be larger than their used part; the
 * counters tell what is valid.
 */
#include "scene/CShadowVolumeSceneNode.h"

#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"
#include "video/SLight.h"

namespace duz
{
namespace scene
{

namespace
{

// Joined vertices are addressed by 16-bit indices: a mesh with more cannot
// cast a shadow.
const u32 kShadowMaxJoinedVertices = 0xFFFFu;

// A face without area gives a zero normal. Its dot product with any light is 0, so the facing test
// treats it like a face turned away.
core::vector3df shadowFaceNormal(const core::vector3df& a, const core::vector3df& b, const core::vector3df& c)
{
    core::vector3df n = (b - a).crossProduct(c - a);
    if (n.getLengthSQ() != 0.0f)
        n.normalize();
    return n;
}

} // namespace

CShadowVolumeSceneNode::CShadowVolumeSceneNode(const IMesh* shadowMesh, ISceneNode* parent, ISceneManager* manager,
                                               s32 id, bool zfailmethod, f32 infinity)
    : IShadowVolumeSceneNode(parent, manager, id, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1),
                             core::vector3df(1.0f, 1.0f, 1.0f)),
      Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), ShadowMesh(shadowMesh), Infinity(infinity),
      UseZFailMethod(zfailmethod)
{
    if (ShadowMesh)
        ShadowMesh->grab();
    // The shadow reaches far outside the fixed unit box, so culling by that box could remove a
    // shadow that is still in view.
    setAutomaticCulling(EAC_OFF);
}

CShadowVolumeSceneNode::~CShadowVolumeSceneNode()
{
    if (ShadowMesh)
        ShadowMesh->drop();
}

void CShadowVolumeSceneNode::setShadowMesh(const IMesh* mesh)
{
    // Grabbing first keeps the mesh alive when it is set again. Volumes already built stay as they
    // are until the next update.
    if (mesh)
        mesh->grab();
    if (ShadowMesh)
        ShadowMesh->drop();
    ShadowMesh = mesh;
}

// Builds one volume for a light given in the parent's space. The light's position serves as a
// direction from the origin, the same for all vertices, so the mesh is extruded in parallel.
void CShadowVolumeSceneNode::createShadowVolume(const core::vector3df& light)
{
    SShadowVolume* svp = nullptr;
    // Room for five vertices per index: a cube of 12 triangles has 36 indices and gets 180
    // vertices.
    const s32 wanted = IndexCount * 5;
    // Volumes of earlier updates are used again, and their vertices are allocated anew only when
    // too few. Only count is reset; the old contents are overwritten.
    if (static_cast<size_t>(ShadowVolumesUsed) < ShadowVolumes.size())
    {
        svp = &ShadowVolumes[static_cast<size_t>(ShadowVolumesUsed)];
        if (svp->size < wanted)
        {
            svp->vertices.assign(static_cast<size_t>(wanted), core::vector3df(0, 0, 0));
            svp->size = wanted;
        }
        svp->count = 0;
    }
    else
    {
        ShadowVolumes.push_back(SShadowVolume());
        // The pointer is taken after push_back, which may move the stored volumes.
        svp = &ShadowVolumes.back();
        svp->vertices.assign(static_cast<size_t>(wanted), core::vector3df(0, 0, 0));
        svp->size = wanted;
        svp->count = 0;
    }
    ++ShadowVolumesUsed;

    const s32 faceCount = IndexCount / 3;
    // Each face can add three edges of two indices, so six entries per face are the most ever
    // written. A larger array from before is kept.
    if (Edges.empty() || EdgeCount < faceCount * 6)
    {
        Edges.assign(static_cast<size_t>(faceCount) * 6, 0);
        EdgeCount = faceCount * 6;
    }

    s32 numEdges = 0;
    // The caps are needed only for the z-fail method, which counts behind the visible surface and
    // so needs a closed volume.
    createZPassVolume(faceCount, numEdges, light, svp, UseZFailMethod);

    const core::vector3df extrusion = light * Infinity;
    for (s32 i = 0; i < numEdges; ++i)
    {
        // Each wall takes six vertices, so it is written only if all six fit: with a size of 180
        // the last wall may start at 174. When there is no room the remaining walls are left out.
        if (svp->count >= svp->size - 5)
            break;
        const core::vector3df& a = Vertices[Edges[static_cast<size_t>(2 * i)]];
        const core::vector3df& b = Vertices[Edges[static_cast<size_t>(2 * i + 1)]];
        const core::vector3df a1 = a - extrusion;
        const core::vector3df b1 = b - extrusion;
        core::vector3df* out = &svp->vertices[static_cast<size_t>(svp->count)];
        // The wall is a quad between the edge and its extruded copy, split into the triangles a,
        // b, a1 and b, b1, a1.
        out[0] = a;
        out[1] = b;
        out[2] = a1;
        out[3] = b;
        out[4] = b1;
        out[5] = a1;
        svp->count += 6;
    }
}

// Collects the edges of all faces turned away from the light or edge-on to it, and on request
// their caps. No silhouette is searched: where two collected faces with the same winding share an
// edge, it is stored once in each direction, and the two opposite walls cancel out in the stencil
// count.
void CShadowVolumeSceneNode::createZPassVolume(s32 faceCount, s32& edgeCount, core::vector3df light,
                                               SShadowVolume* svp, bool caps)
{
    light *= Infinity;
    // A light at the origin gives no direction; a tiny diagonal takes its place, so the facing
    // test and the caps still have one.
    if (light.X > -0.000001f && light.X < 0.000001f && light.Y > -0.000001f && light.Y < 0.000001f &&
        light.Z > -0.000001f && light.Z < 0.000001f)
        light = core::vector3df(0.0001f, 0.0001f, 0.0001f);

    for (s32 i = 0; i < faceCount; ++i)
    {
        const u16 i0 = Indices[static_cast<size_t>(3 * i)];
        const u16 i1 = Indices[static_cast<size_t>(3 * i + 1)];
        const u16 i2 = Indices[static_cast<size_t>(3 * i + 2)];
        const core::vector3df& v0 = Vertices[i0];
        const core::vector3df& v1 = Vertices[i1];
        const core::vector3df& v2 = Vertices[i2];
        if (shadowFaceNormal(v0, v1, v2).dotProduct(light) > 0.0f)
            continue;

        // Three pairs of vertex indices in the face's own winding, which decides the side each
        // wall faces. edgeCount counts pairs, hence the factor 2.
        Edges[static_cast<size_t>(2 * edgeCount)] = i0;
        Edges[static_cast<size_t>(2 * edgeCount + 1)] = i1;
        Edges[static_cast<size_t>(2 * edgeCount + 2)] = i1;
        Edges[static_cast<size_t>(2 * edgeCount + 3)] = i2;
        Edges[static_cast<size_t>(2 * edgeCount + 4)] = i2;
        Edges[static_cast<size_t>(2 * edgeCount + 5)] = i0;
        edgeCount += 3;

        if (caps && svp->count < svp->size - 5)
        {
            core::vector3df* out = &svp->vertices[static_cast<size_t>(svp->count)];
            // The near cap reverses the winding and the far cap keeps it, so the two face opposite
            // ways and close the volume at both ends.
            out[0] = v0;
            out[1] = v2;
            out[2] = v1;
            out[3] = v0 - light;
            out[4] = v1 - light;
            out[5] = v2 - light;
            svp->count += 6;
        }
    }
}

void CShadowVolumeSceneNode::createZFailVolume(s32 faceCount, s32& edgeCount, const core::vector3df& light,
                                               SShadowVolume* svp)
{
    const core::vector3df ls = light * Infinity;
    if (FaceData.size() < static_cast<size_t>(faceCount))
        FaceData.resize(static_cast<size_t>(faceCount), false);
    for (s32 i = 0; i < faceCount; ++i)
    {
        const u16 i0 = Indices[static_cast<size_t>(3 * i)];
        const u16 i1 = Indices[static_cast<size_t>(3 * i + 1)];
        const u16 i2 = Indices[static_cast<size_t>(3 * i + 2)];
        const core::vector3df& v0 = Vertices[i0];
        const core::vector3df& v1 = Vertices[i1];
        const core::vector3df& v2 = Vertices[i2];
        if (shadowFaceNormal(v0, v1, v2).dotProduct(light) <= 0.0f)
        {
            FaceData[static_cast<size_t>(i)] = false;
            if (svp->count < svp->size - 5)
            {
                core::vector3df* out = &svp->vertices[static_cast<size_t>(svp->count)];
                out[0] = v0;
                out[1] = v2;
                out[2] = v1;
                out[3] = v0 - ls;
                out[4] = v1 - ls;
                out[5] = v2 - ls;
                svp->count += 6;
            }
        }
        else
            FaceData[static_cast<size_t>(i)] = true;
    }

    // Without a current adjacency no silhouette can be found.
    if (Adjacency.size() < static_cast<size_t>(faceCount) * 3)
        return;
    for (s32 i = 0; i < faceCount; ++i)
    {
        if (!FaceData[static_cast<size_t>(i)])
            continue;
        for (s32 e = 0; e < 3; ++e)
        {
            const u16 adjacent = Adjacency[static_cast<size_t>(3 * i + e)];
            if (adjacent == 0xFFFF || adjacent >= faceCount || FaceData[adjacent])
                continue;
            if (static_cast<size_t>(2 * edgeCount + 1) >= Edges.size())
                return;
            Edges[static_cast<size_t>(2 * edgeCount)] = Indices[static_cast<size_t>(3 * i + e)];
            Edges[static_cast<size_t>(2 * edgeCount + 1)] = Indices[static_cast<size_t>(3 * i + (e + 1) % 3)];
            ++edgeCount;
        }
    }
}

// Finds for each edge of each face the first other face with exactly one corner at each end of
// that edge. Corners are compared by position, not index, because joined buffers may hold the same
// point several times. Each edge may search all faces, so the time grows with the square of their
// number.
void CShadowVolumeSceneNode::calculateAdjacency(f32 /*epsilon*/)
{
    ++AdjacencyRuns;
    Adjacency.assign(static_cast<size_t>(IndexCount), 0);
    const s32 faceCount = IndexCount / 3;
    // Compared with squared distances, so corners less than 0.001 apart count as the same point.
    const f32 t = 0.000001f;
    for (s32 f = 0; f < faceCount; ++f)
    {
        for (s32 edge = 0; edge < 3; ++edge)
        {
            const core::vector3df& v1 = Vertices[Indices[static_cast<size_t>(3 * f + edge)]];
            const core::vector3df& v2 = Vertices[Indices[static_cast<size_t>(3 * f + (edge + 1) % 3)]];
            s32 of = 0;
            for (; of < faceCount; ++of)
            {
                if (of == f)
                    continue;
                s32 cnt1 = 0, cnt2 = 0;
                for (s32 e = 0; e < 3; ++e)
                {
                    const core::vector3df& v = Vertices[Indices[static_cast<size_t>(3 * of + e)]];
                    if (v.getDistanceFromSQ(v1) < t)
                        ++cnt1;
                    if (v.getDistanceFromSQ(v2) < t)
                        ++cnt2;
                }
                if (cnt1 == 1 && cnt2 == 1)
                    break;
            }
            // A face without a neighbour at this edge is entered as its own neighbour.
            Adjacency[static_cast<size_t>(3 * f + edge)] = static_cast<u16>(of == faceCount ? f : of);
        }
    }
}

void CShadowVolumeSceneNode::updateShadowVolumes()
{
    const s32 oldIndexCount = IndexCount;
    const s32 oldVertexCount = VertexCount;
    // Cleared before any early return, so a missing or unusable mesh leaves nothing to draw
    // instead of the previous shadow.
    ShadowVolumesUsed = 0;
    IndexCount = 0;
    VertexCount = 0;
    if (!ShadowMesh)
        return;

    u64 totalIndices = 0, totalVertices = 0;
    const u32 bufferCount = ShadowMesh->getMeshBufferCount();
    for (u32 i = 0; i < bufferCount; ++i)
        if (const IMeshBuffer* buffer = ShadowMesh->getMeshBuffer(i))
        {
            totalIndices += buffer->getIndexCount();
            totalVertices += buffer->getVertexCount();
        }
    // The index limit keeps the later products, IndexCount * 5 and six entries per face, within a
    // signed 32-bit number. The sums are 64-bit, so they cannot overflow before this test.
    if (totalVertices > kShadowMaxJoinedVertices || totalIndices > 0x7FFFFFFFull / 6)
        return;

    // The arrays only grow; a smaller mesh uses their front part, up to VertexCount and
    // IndexCount.
    if (VertexCountAllocated < static_cast<s32>(totalVertices))
    {
        Vertices.assign(static_cast<size_t>(totalVertices), core::vector3df(0, 0, 0));
        VertexCountAllocated = static_cast<s32>(totalVertices);
    }
    if (IndexCountAllocated < static_cast<s32>(totalIndices))
    {
        Indices.assign(static_cast<size_t>(totalIndices), 0);
        IndexCountAllocated = static_cast<s32>(totalIndices);
        if (UseZFailMethod)
            FaceData.assign(static_cast<size_t>(totalIndices / 3), false);
    }

    for (u32 i = 0; i < bufferCount; ++i)
    {
        const IMeshBuffer* buffer = ShadowMesh->getMeshBuffer(i);
        if (!buffer)
            continue;
        const u32 vertexCount = buffer->getVertexCount();
        const u32 indexCount = buffer->getIndexCount();
        const void* raw = buffer->getIndices();
        const bool wide = buffer->getIndexType() == video::EIT_32BIT;
        for (u32 k = 0; k < indexCount; ++k)
        {
            const u32 index = wide ? static_cast<const u32*>(raw)[k] : static_cast<const u16*>(raw)[k];
            // An index past its buffer would reach into another buffer's
            // vertices, or past them all: such a mesh casts no shadow.
            if (index >= vertexCount)
            {
                IndexCount = 0;
                VertexCount = 0;
                return;
            }
            // VertexCount still holds the number of vertices from the buffers before this one, so
            // the indices must be joined before the vertices. After a buffer of 24 vertices, index
            // 3 of the next becomes 27.
            Indices[static_cast<size_t>(IndexCount++)] = static_cast<u16>(index + static_cast<u32>(VertexCount));
        }
        for (u32 k = 0; k < vertexCount; ++k)
            Vertices[static_cast<size_t>(VertexCount++)] = buffer->getPosition(k);
    }

    if (UseZFailMethod && oldIndexCount != IndexCount && oldVertexCount != VertexCount)
        calculateAdjacency(0.0001f);

    if (!Parent || !SceneManager)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    if (!driver)
        return;

    // The mesh is in the parent's space but the lights are in world space. The inverse brings each
    // light over once, which is cheaper than transforming every vertex.
    core::matrix4 m = Parent->getAbsoluteTransformation();
    const core::vector3df parentPosition = Parent->getAbsolutePosition();
    if (!m.getDefinitelyIdentityMatrix())
    {
        core::matrix4 inverse;
        if (m.getInverse(inverse))
            m = inverse;
    }

    const u32 lightCount = driver->getDynamicLightCount();
    for (u32 i = 0; i < lightCount; ++i)
    {
        const video::SLight* light = driver->getDynamicLight(i);
        if (!light || !light->CastShadows)
            continue;
        const f32 distanceSQ = light->Position.getDistanceFromSQ(parentPosition);
        // Lights farther away than twice their radius are left out. The squares are compared:
        // radius 50 gives 2500 * 4 = 10000, a distance of 100.
        if ((distanceSQ < 0.0f ? -distanceSQ : distanceSQ) > light->Radius * light->Radius * 4.0f)
            continue;
        core::vector3df lightPosition = light->Position;
        m.transformVect(lightPosition);
        createShadowVolume(lightPosition);
    }
}

void CShadowVolumeSceneNode::OnRegisterSceneNode()
{
    // A hidden node is not registered for the shadow pass, but the base class is called either
    // way.
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_SHADOW);
    ISceneNode::OnRegisterSceneNode();
}

void CShadowVolumeSceneNode::render(void* /*renderData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !ShadowVolumesUsed || !Parent)
        return;
    // The volumes were built in the parent's space, so they must be drawn with the parent's
    // transformation and not this node's own.
    driver->setTransform(video::ETS_WORLD, Parent->getAbsoluteTransformation());
    for (s32 i = 0; i < ShadowVolumesUsed; ++i)
        driver->drawStencilShadowVolume(ShadowVolumes[static_cast<size_t>(i)].vertices.data(),
                                        ShadowVolumes[static_cast<size_t>(i)].count, UseZFailMethod);
}

} // namespace scene
} // namespace duz
