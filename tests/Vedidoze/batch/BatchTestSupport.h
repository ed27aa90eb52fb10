// Fixtures of the batch tests: the common GL driver over the recording GL
// with one extra material type whose renderer is transparent, boxes as test
// mesh buffers, and a scene manager over the driver for the batch nodes.
#pragma once

#include "Vedidoze/gldraw/GLDrawTestSupport.h"

#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "scene/CBatchMesh.h"
#include "scene/CBatchSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/SMesh.h"

#include <memory>
#include <string>
#include <vector>

namespace batchtest
{

using namespace duz;
using namespace duz::video;
using namespace duz::scene;

class TransparentTestRenderer : public IMaterialRenderer
{
public:
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool reset,
                       IMaterialRendererServices* services) override
    {
        services->setBasicRenderStates(material, lastMaterial, reset);
    }
    bool isTransparent() const override { return true; }
    u32 getVertexAttributeMask() const override { return 0x15; }
};

// A box of 8 vertices and 12 triangles from min to min + size, in one colour.
inline testsupport::TestMeshBuffer* boxBuffer(const core::vector3df& min, f32 size = 1.0f,
                                              SColor color = SColor(255, 200, 40, 40))
{
    std::vector<S3DVertex> v;
    for (u32 i = 0; i < 8; ++i)
        v.emplace_back(min.X + ((i & 1) ? size : 0.0f), min.Y + ((i & 2) ? size : 0.0f),
                       min.Z + ((i & 4) ? size : 0.0f), 0.0f, 0.0f, 1.0f, color, 0.0f, 0.0f);
    const std::vector<u16> indices{0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    auto* b = new testsupport::TestMeshBuffer(v, indices);
    b->Box = core::aabbox3d<f32>(min, min + core::vector3df(size, size, size));
    b->Material.setFlag(EMF_LIGHTING, false);
    return b;
}

// Several boxes in one buffer (more vertices per segment).
inline testsupport::TestMeshBuffer* boxesBuffer(const std::vector<core::vector3df>& mins, f32 size = 1.0f)
{
    std::vector<S3DVertex> v;
    std::vector<u16> indices;
    for (const core::vector3df& m : mins)
    {
        std::unique_ptr<testsupport::TestMeshBuffer> one(boxBuffer(m, size));
        const u16 base = static_cast<u16>(v.size());
        v.insert(v.end(), one->Vertices.begin(), one->Vertices.end());
        for (u16 i : one->Indices16)
            indices.push_back(static_cast<u16>(i + base));
    }
    auto* b = new testsupport::TestMeshBuffer(v, indices);
    b->Box.reset(v[0].Pos);
    for (const S3DVertex& x : v)
        b->Box.addInternalPoint(x.Pos);
    b->Material.setFlag(EMF_LIGHTING, false);
    return b;
}

class BatchFixture : public gldrawtest::GLDrawFixture
{
protected:
    void SetUp() override
    {
        startDriver();
        TransparentType = static_cast<u32>(driver->addMaterialRenderer(new TransparentTestRenderer));
        driver->getMaterialRenderer(TransparentType)->drop();
    }
    void TearDown() override
    {
        if (driver && driver->isCompiling())
            driver->endCompile();
        if (Manager)
            Manager->drop();
        Manager = nullptr;
        for (testsupport::TestMeshBuffer* b : Buffers)
            b->drop();
        Buffers.clear();
    }

    // A material of the given type (lighting off); shininess tells batches apart.
    static SMaterial batchMaterial(u32 type = EMT_SOLID, f32 shininess = 0.0f)
    {
        SMaterial m = gldrawtest::plainMaterial(type);
        m.setShininess(shininess);
        return m;
    }

    testsupport::TestMeshBuffer* keep(testsupport::TestMeshBuffer* b)
    {
        Buffers.push_back(b);
        return b;
    }

    // Compiles the draws into the list: each buffer drawn with its material.
    void compileDraws(IBatchList* list, const std::vector<std::pair<testsupport::TestMeshBuffer*, SMaterial>>& draws)
    {
        CBatchListCompileData data(list, 0x20000, 0x4000);
        driver->beginCompile(&data);
        for (const auto& d : draws)
        {
            driver->setMaterial(d.second);
            driver->drawMeshBuffer(d.first);
        }
        driver->endCompile();
    }

    void startScene()
    {
        Manager = new CSceneManager(driver, nullptr, nullptr);
    }

    // A mesh node showing the buffer (the node and the mesh hold it).
    IMeshSceneNode* addBoxNode(testsupport::TestMeshBuffer* b)
    {
        SMesh* mesh = new SMesh;
        mesh->addMeshBuffer(b);
        mesh->recalculateBoundingBox();
        IMeshSceneNode* node = Manager->addMeshSceneNode(mesh);
        mesh->drop();
        return node;
    }

    // One frame of the scene manager.
    void frame()
    {
        os::Timer::tick();
        driver->beginScene();
        Manager->drawAll();
        driver->endScene();
    }

    u32 TransparentType = 0;
    CSceneManager* Manager = nullptr;
    std::vector<testsupport::TestMeshBuffer*> Buffers;
};

} // namespace batchtest
