// Normals the loaders work out themselves point out of the faces' fronts: a
// cube written in each format's own conventions, without normals in the
// file, comes out with every normal pointing away from its centre.
#include "LoaderTestSupport.h"
#include "support/HandednessCubes.h"

#include "scene/IMeshBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

using namespace duz;

TEST(LoadedCubeNormals, ComputedNormalsPointOutOfTheCube)
{
    loadertest::LoaderServices services;
    // The formats whose loaders give a file without normals normals of their
    // own; the others keep the file's (here none, or a table's).
    const std::string computed[] = {"OBJ", "3DS", "B3D"};
    for (const testsupport::HandednessCube& c : testsupport::handednessCubes())
    {
        if (std::find(std::begin(computed), std::end(computed), c.what) == std::end(computed))
            continue;
        SCOPED_TRACE(c.what);
        io::IReadFile* file = io::createMemoryReadFile(const_cast<u8*>(c.bytes.data()),
                                                       static_cast<s32>(c.bytes.size()), c.fileName.c_str(), false);
        scene::IAnimatedMesh* mesh = services.SceneManager->getMesh(file);
        file->drop();
        ASSERT_NE(nullptr, mesh);
        scene::IMesh* frame = mesh->getMesh(0);
        u32 vertices = 0;
        for (u32 b = 0; b < frame->getMeshBufferCount(); ++b)
        {
            const scene::IMeshBuffer* buffer = frame->getMeshBuffer(b);
            for (u32 v = 0; v < buffer->getVertexCount(); ++v, ++vertices)
            {
                const core::vector3df n = buffer->getNormal(v);
                EXPECT_NEAR(1.0f, n.getLength(), 1e-4f) << v;
                // The cube's centre is the origin and its faces are flat:
                // out of the cube, n and the corner lie on one side.
                EXPECT_GT(n.dotProduct(buffer->getPosition(v)), 4.9f) << v;
            }
        }
        EXPECT_GT(vertices, 0u);
        services.SceneManager->getMeshCache()->removeMesh(mesh);
    }
}
