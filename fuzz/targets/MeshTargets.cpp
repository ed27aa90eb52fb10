// Mesh loaders: each reads a memory file named with its extension; a mesh
// that loads has every vertex and index of every buffer touched, and every
// index checked against its buffer's vertices.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "scene/IAnimatedMesh.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/loaders/CSTLMeshFileLoader.h"
#include "video/S3DVertex.h"

#include <cstdlib>

namespace rookfuzz
{

void walkFuzzedMesh(duz::scene::IAnimatedMesh* animated)
{
    if (!animated)
        return;
    unsigned sum = 0;
    for (duz::u32 frame = 0; frame < animated->getFrameCount() && frame < 4; ++frame)
    {
        duz::scene::IMesh* mesh = animated->getMesh(static_cast<duz::s32>(frame));
        if (!mesh)
            continue;
        for (duz::u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        {
            const duz::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            if (!buffer)
                continue;
            const std::size_t vertices = buffer->getVertexCount();
            if (vertices)
                sum += fuzzTouchBytes(buffer->getVertices(),
                                      vertices * duz::video::getVertexPitchFromType(buffer->getVertexType()));
            const std::size_t indices = buffer->getIndexCount();
            if (!indices)
                continue;
            if (buffer->getIndexType() == duz::video::EIT_16BIT)
            {
                const duz::u16* idx = static_cast<const duz::u16*>(buffer->getIndices());
                for (std::size_t i = 0; i < indices; ++i)
                    if (idx[i] >= vertices)
                        std::abort(); // an index past the vertices would be drawn from outside
            }
            else
            {
                const duz::u32* idx = static_cast<const duz::u32*>(buffer->getIndices());
                for (std::size_t i = 0; i < indices; ++i)
                    if (idx[i] >= vertices)
                        std::abort();
            }
        }
    }
    (void)sum;
    animated->drop();
}

int fuzzStlMesh(const std::uint8_t* data, std::size_t size)
{
    FuzzMemoryFile file(data, size, "fuzz.stl");
    duz::scene::CSTLMeshFileLoader loader;
    walkFuzzedMesh(loader.createMesh(file.get()));
    return 0;
}

} // namespace rookfuzz
