/*
 * Copies a mesh's usable buffers into chunks, builds an oct-tree over them and draws the gathered
 * triangles chunk by chunk. There is a tree and a chunk list for each of three vertex types, but
 * at most one tree exists at a time, and TreeVertexType tells which. A chunk, its material and the
 * tree's gathered indices share one index, which the drawing code relies on. Each frame,
 * registration picks the render passes from the materials, and render then runs once per pass and
 * draws only the chunks belonging to it.
 */
#include "scene/COctTreeSceneNode.h"

#include "io/IAttributes.h"
#include "os/os.h"
#include "scene/IAnimatedMesh.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshCache.h"
#include "scene/ISceneManager.h"
#include "scene/nodeTransformInverse.h"
#include "video/MaterialTransparency.h"
#include "video/IVideoDriver.h"

#include <cstdio>

namespace duz
{
namespace scene
{

// The box is a placeholder cube around the origin until createTree takes over the mesh's own.
COctTreeSceneNode::COctTreeSceneNode(s32 id, s32 minimalPolysPerNode)
    : ISceneNode(id), MeshBoundingBox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), MinimalPolysPerNode(minimalPolysPerNode)
{
}

COctTreeSceneNode::~COctTreeSceneNode()
{
    deleteTree();
}

// Nulling the pointers makes repeated calls harmless, as createTree and the destructor both come
// through here. The vertex type, the mesh name and the bounding box keep their values, so a
// missing tree shows in the pointers alone.
void COctTreeSceneNode::deleteTree()
{
    delete StandardTree;
    StandardTree = nullptr;
    delete TwoTCoordsTree;
    TwoTCoordsTree = nullptr;
    delete TangentsTree;
    TangentsTree = nullptr;
    StandardChunks.clear();
    TwoTCoordsChunks.clear();
    TangentsChunks.clear();
    ChunkMaterials.clear();
}

u32 COctTreeSceneNode::getTreeNodeCount() const
{
    if (StandardTree)
        return StandardTree->NodeCount;
    if (TwoTCoordsTree)
        return TwoTCoordsTree->NodeCount;
    if (TangentsTree)
        return TangentsTree->NodeCount;
    return 0;
}

// TreeVertexType must be set before the call, because buffers are compared with it. A skipped
// buffer leaves no gap: if buffer 1 of 0, 1 and 2 is skipped, chunk 1 holds buffer 2. Chunk
// numbers therefore need not match the mesh's buffer numbers.
template <class T>
void COctTreeSceneNode::buildChunks(IMesh* mesh, core::array<typename OctTree<T>::SMeshChunk>& chunks,
                                    u32& indexTotal)
{
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        if (!buffer || !buffer->getVertexCount() || !buffer->getIndexCount())
            continue;
        // Buffers the chunks cannot hold as they are would be read in the
        // wrong layout: another vertex type, 32-bit indices, other primitives.
        if (static_cast<s32>(buffer->getVertexType()) != TreeVertexType ||
            buffer->getIndexType() != video::EIT_16BIT || buffer->getPrimitiveType() != EPT_TRIANGLES)
            continue;

        // The material and the chunk are appended together, after all the checks, which keeps both
        // lists the same length and in the same order.
        ChunkMaterials.push_back(buffer->getMaterial());
        typename OctTree<T>::SMeshChunk empty;
        chunks.push_back(empty);
        // The reference is taken after the push, since growing the array may move its elements.
        typename OctTree<T>::SMeshChunk& chunk = chunks.getLast();
        chunk.MaterialIndex = static_cast<s32>(ChunkMaterials.size()) - 1;

        const u32 vertexCount = buffer->getVertexCount();
        const T* vertices = static_cast<const T*>(buffer->getVertices());
        chunk.Vertices.reallocate(vertexCount);
        for (u32 v = 0; v < vertexCount; ++v)
            chunk.Vertices.push_back(vertices[v]);

        const u32 indexCount = buffer->getIndexCount();
        const u16* indices = static_cast<const u16*>(buffer->getIndices());
        chunk.Indices.reallocate(indexCount);
        for (u32 i = 0; i < indexCount; ++i)
            chunk.Indices.push_back(indices[i]);
        indexTotal += indexCount;
    }
}

bool COctTreeSceneNode::createTree(IMesh* mesh)
{
    if (!mesh)
        return false;

    // The name is what serializeAttributes stores, so that the mesh can be found again later. It
    // stays empty when the mesh cache has no name for this mesh.
    MeshFileName = "";
    if (SceneManager && SceneManager->getMeshCache())
        if (const c8* name = SceneManager->getMeshCache()->getMeshFilename(mesh))
            MeshFileName = name;

    deleteTree();
    const u32 begin = os::Timer::getRealTime();

    MeshBoundingBox = mesh->getBoundingBox();
    // Buffer 0 alone decides the vertex type, even if it is empty itself and buildChunks then
    // passes over it.
    if (mesh->getMeshBufferCount() && mesh->getMeshBuffer(0))
        TreeVertexType = static_cast<s32>(mesh->getMeshBuffer(0)->getVertexType());

    u32 indexTotal = 0;
    u32 nodeCount = 0;
    // A mesh without a buffer 0 builds no tree but still counts as success; render then returns
    // early.
    if (mesh->getMeshBufferCount() && mesh->getMeshBuffer(0))
    {
        switch (TreeVertexType)
        {
        case video::EVT_STANDARD:
            buildChunks<video::S3DVertex>(mesh, StandardChunks, indexTotal);
            StandardTree = new OctTree<video::S3DVertex>(StandardChunks, MinimalPolysPerNode);
            nodeCount = StandardTree->NodeCount;
            break;
        case video::EVT_2TCOORDS:
            buildChunks<video::S3DVertex2TCoords>(mesh, TwoTCoordsChunks, indexTotal);
            TwoTCoordsTree = new OctTree<video::S3DVertex2TCoords>(TwoTCoordsChunks, MinimalPolysPerNode);
            nodeCount = TwoTCoordsTree->NodeCount;
            break;
        case video::EVT_TANGENTS:
            buildChunks<video::S3DVertexTangents>(mesh, TangentsChunks, indexTotal);
            TangentsTree = new OctTree<video::S3DVertexTangents>(TangentsChunks, MinimalPolysPerNode);
            nodeCount = TangentsTree->NodeCount;
            break;
        default:
            break;
        }
    }

    const u32 end = os::Timer::getRealTime();
    c8 message[160];
    // Three indices make one triangle, so a total of 36 is logged as 12 polys. Buffers left out of
    // the chunks are not counted.
    snprintf(message, sizeof(message), "Needed %ums to create OctTree SceneNode.(%u nodes, %u polys)", end - begin,
             nodeCount, indexTotal / 3);
    os::Printer::log(message, ELL_INFORMATION);
    return true;
}

// The reference leads into ChunkMaterials, so a change made through it affects the next
// registration and drawing, including the pass a chunk is drawn in. An index past the end goes to
// the base class.
video::SMaterial& COctTreeSceneNode::getMaterial(u32 i)
{
    if (i < ChunkMaterials.size())
        return ChunkMaterials[i];
    return ISceneNode::getMaterial(i);
}

bool COctTreeSceneNode::isTransparentMaterial(const video::SMaterial& material) const
{
    return video::isTransparentMaterialType(SceneManager ? SceneManager->getVideoDriver() : nullptr,
                                            material.getMaterialType());
}

void COctTreeSceneNode::OnRegisterSceneNode()
{
    if (!isVisible() || !SceneManager)
        return;
    // Reset at each registration so that render can tell the first pass of the frame.
    RenderPassCounter = 0;
    bool solid = false, transparent = false;
    // One chunk of each kind settles the matter, so the search stops once both have been seen. A
    // node with both kinds is registered twice and rendered in two passes.
    for (u32 i = 0; i < ChunkMaterials.size() && !(solid && transparent); ++i)
    {
        if (isTransparentMaterial(ChunkMaterials[i]))
            transparent = true;
        else
            solid = true;
    }
    if (solid)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_SOLID);
    if (transparent)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_TRANSPARENT);
    ISceneNode::OnRegisterSceneNode();
}

template <class T>
void COctTreeSceneNode::drawChunks(OctTree<T>* tree, const core::array<typename OctTree<T>::SMeshChunk>& chunks,
                                   const SViewFrustum* frustum, bool transparentPass)
{
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    // Must come before the loop, which reads the indices this call gathers. A null frustum stands
    // for no culling.
    tree->calculatePolys(frustum);
    for (u32 i = 0; i < chunks.size() && i < tree->ChunkCount; ++i)
    {
        const typename OctTree<T>::SIndexData& gathered = tree->GatheredIndices[i];
        if (!gathered.UsedCount)
            continue;
        // A chunk is either transparent or not, so it is drawn in one of the two passes and
        // skipped in the other.
        if (isTransparentMaterial(ChunkMaterials[i]) != transparentPass)
            continue;
        driver->setMaterial(ChunkMaterials[i]);
        // The chunk's whole vertex array is passed because the gathered indices still refer to
        // positions in it; only the index list shrinks. With 12 gathered indices, 4 triangles are
        // drawn.
        driver->drawVertexPrimitiveList(chunks[i].Vertices.const_pointer(), gathered.Indices, 0,
                                        chunks[i].Vertices.size(), gathered.UsedCount / 3,
                                        static_cast<video::E_VERTEX_TYPE>(TreeVertexType), EPT_TRIANGLES,
                                        video::EIT_16BIT, nullptr);
    }
}

template <class T>
void COctTreeSceneNode::drawTreeBoxes(OctTree<T>* tree, const core::aabbox3df& area)
{
    // The array holds pointers to boxes rather than copies, so the tree must stay unchanged until
    // they are drawn.
    core::array<const core::aabbox3df*> boxes;
    tree->RootNode->getBoundingBoxes(area, boxes);
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    for (u32 i = 0; i < boxes.size(); ++i)
        driver->draw3DBox(*boxes[i], video::SColor(0xFFFFFFFFu));
}

void COctTreeSceneNode::render(void* /*userData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!driver || !camera || (!StandardTree && !TwoTCoordsTree && !TangentsTree))
        return;

    // Any pass other than the transparent one is treated as the solid pass.
    const bool transparentPass = SceneManager->getSceneNodeRenderPass() == ESNRP_TRANSPARENT;
    // This becomes 1 in the first pass after registration, whichever kind that is, so a node with
    // only transparent chunks shows its debug views too.
    ++RenderPassCounter;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    // The camera's view carried into the node's space. A transformation
    // that flattens space has no inverse: then every triangle is drawn
    // rather than culled against a wrong frustum.
    SViewFrustum frustum = *camera->getViewFrustum();
    // The frustum above is a copy, so transforming it leaves the camera's own as it was.
    core::matrix4 inverse;
    const bool culled = nodexform::invertNodeTransformation(AbsoluteTransformation, inverse);
    if (culled && !inverse.getDefinitelyIdentityMatrix())
        frustum.transform(inverse);
    const SViewFrustum* query = culled ? &frustum : nullptr;

    // TreeVertexType matches the tree that exists: createTree sets it just before building, and an
    // unknown type builds none. The tree passed on is therefore not null.
    switch (TreeVertexType)
    {
    case video::EVT_STANDARD:
        drawChunks<video::S3DVertex>(StandardTree, StandardChunks, query, transparentPass);
        break;
    case video::EVT_2TCOORDS:
        drawChunks<video::S3DVertex2TCoords>(TwoTCoordsTree, TwoTCoordsChunks, query, transparentPass);
        break;
    case video::EVT_TANGENTS:
        drawChunks<video::S3DVertexTangents>(TangentsTree, TangentsChunks, query, transparentPass);
        break;
    default:
        break;
    }

    // Debug views once a frame, whatever the number of passes.
    if (DebugDataVisible && ChunkMaterials.size() && RenderPassCounter == 1)
    {
        // The world transformation set earlier still applies, so the boxes can be given in the
        // node's own space.
        video::SMaterial plain;
        plain.setFlag(video::EMF_LIGHTING, false);
        driver->setMaterial(plain);
        // 32: the tree's boxes near the view; 1: the mesh's box.
        if (DebugDataVisible & 32)
        {
            if (StandardTree)
                drawTreeBoxes(StandardTree, frustum.boundingBox);
            else if (TwoTCoordsTree)
                drawTreeBoxes(TwoTCoordsTree, frustum.boundingBox);
            else if (TangentsTree)
                drawTreeBoxes(TangentsTree, frustum.boundingBox);
        }
        if (DebugDataVisible & 1)
            driver->draw3DBox(MeshBoundingBox, video::SColor(0, 255, 0, 0));
    }
}

void COctTreeSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    // Both attribute names must stay the same as those read in deserializeAttributes.
    out->addInt("MinimalPolysPerNode", MinimalPolysPerNode);
    out->addString("Mesh", MeshFileName.c_str());
}

void COctTreeSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    const s32 oldMinimal = MinimalPolysPerNode;
    // Stored before any rebuild because createTree reads the member. The old value is kept to
    // detect a change.
    MinimalPolysPerNode = in->getAttributeAsInt("MinimalPolysPerNode");
    // Without a name in the attributes the current mesh is kept, so a new threshold alone can
    // still rebuild its tree.
    core::stringc wanted = in->getAttributeAsString("Mesh");
    if (!wanted.size())
        wanted = MeshFileName;

    // The tree is rebuilt only when the name or the threshold differs: going from 128 to 128 with
    // the same name leaves it alone. Frame 0 is requested only if the mesh has frames. If no mesh
    // is obtained, the existing tree stays.
    if (SceneManager && wanted.size())
        if (IAnimatedMesh* animated = SceneManager->getMesh(wanted.c_str()))
            if (IMesh* mesh = animated->getFrameCount() ? animated->getMesh(0, 255, -1, -1) : nullptr)
                if (wanted != MeshFileName || oldMinimal != MinimalPolysPerNode)
                    createTree(mesh);

    ISceneNode::deserializeAttributes(in, options);
}

} // namespace scene
} // namespace duz
