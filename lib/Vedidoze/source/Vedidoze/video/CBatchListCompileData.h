// What a batching scene node hands the driver's beginCompile: the list that
// receives the batches and segments recorded while compiling, and the sizes
// of the vertex and index buffers to use meanwhile. Built on the node's stack
// for one compilation; it owns nothing.
#pragma once

#include "video/IVideoDriver.h"

namespace duz
{
namespace scene
{
class IBatchList;
}

namespace video
{

class CBatchListCompileData : public IVideoDriver::ICompileData
{
public:
    CBatchListCompileData(scene::IBatchList* batchList, u32 vertexBufferSize, u32 indexBufferSize)
        : BatchList(batchList), VertexBufferSize(vertexBufferSize), IndexBufferSize(indexBufferSize)
    {
    }

    // The only kind of compile target.
    s32 getType() const override { return 0; }

    // Null when the node has no batch mesh yet.
    scene::IBatchList* BatchList;
    u32 VertexBufferSize;
    u32 IndexBufferSize;
};

} // namespace video
} // namespace duz
