// Meshes and nodes shared by the selector and picking tests.
#pragma once

#include "scene/SMesh.h"
#include "support/SceneTestNodes.h"
#include "support/TestMeshBuffer.h"

#include <vector>

namespace selectortest
{

inline duz::video::S3DVertex selectorVertex(float x, float y, float z)
{
    return duz::video::S3DVertex(x, y, z, 0, 0, 1, duz::video::SColor(0xFFFFFFFFu), 0, 0);
}

//! A mesh owning one buffer per entry; the caller drops the mesh.
inline duz::scene::SMesh* selectorMesh(const std::vector<testsupport::TestMeshBuffer*>& buffers)
{
    duz::scene::SMesh* mesh = new duz::scene::SMesh();
    for (testsupport::TestMeshBuffer* b : buffers)
    {
        mesh->addMeshBuffer(b);
        b->drop();
    }
    return mesh;
}

//! n separate unit triangles in the plane z = 0, the k-th moved to x = 3k.
inline testsupport::TestMeshBuffer* selectorStrip(int n, float z = 0.0f)
{
    std::vector<duz::video::S3DVertex> v;
    std::vector<duz::u16> idx;
    for (int k = 0; k < n; ++k)
    {
        v.push_back(selectorVertex(3.0f * k, 0, z));
        v.push_back(selectorVertex(3.0f * k + 1, 0, z));
        v.push_back(selectorVertex(3.0f * k, 1, z));
        for (int j = 0; j < 3; ++j)
            idx.push_back(static_cast<duz::u16>(3 * k + j));
    }
    return new testsupport::TestMeshBuffer(v, idx);
}

//! The cube node's twelve vertices (before scaling) and 36 indices, scaled to
//! the given edge and centred on the origin.
inline testsupport::TestMeshBuffer* selectorCubeBuffer(float size)
{
    const float p[12][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1},
                            {0, 1, 1}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}};
    std::vector<duz::video::S3DVertex> v;
    for (const auto& q : p)
        v.push_back(selectorVertex((q[0] - 0.5f) * size, (q[1] - 0.5f) * size, (q[2] - 0.5f) * size));
    std::vector<duz::u16> idx = {0, 2, 1, 0, 3, 2, 1, 5, 4, 1, 2, 5, 4, 6, 7, 4, 5, 6,
                                 7, 3, 0, 7, 6, 3, 9, 5, 2, 9, 8, 5, 0, 11, 10, 0, 10, 7};
    return new testsupport::TestMeshBuffer(v, idx);
}

//! A node with a box, placed by position and scale (absolute transformation
//! brought up to date).
inline testsupport::JournalSceneNode* selectorNode(const char* name, const duz::core::aabbox3d<float>& box,
                                                   const duz::core::vector3df& position = duz::core::vector3df(0, 0, 0),
                                                   const duz::core::vector3df& scale = duz::core::vector3df(1, 1, 1))
{
    auto* node = new testsupport::JournalSceneNode(name);
    node->Box = box;
    node->setPosition(position);
    node->setScale(scale);
    node->updateAbsolutePosition();
    return node;
}

} // namespace selectortest
