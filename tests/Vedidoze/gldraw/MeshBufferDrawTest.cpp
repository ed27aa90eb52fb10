// The engine's own mesh buffer in the common GL driver on the recording GL:
// a buffer with a static hint goes up into buffer objects, and while a scene
// is compiled it gets the driver's binding, which lives as long as it does.
#include "GLDrawTestSupport.h"
#include "scene/CMeshBuffer.h"

using namespace gldrawtest;

namespace
{

class GLDrawMeshBuffer : public GLDrawFixture
{
protected:
    void SetUp() override
    {
        startDriver();
        driver->beginScene();
        mesh = new scene::CMeshBuffer<S3DVertex>();
        const std::vector<S3DVertex> v = rowOfVertices(4);
        const u16 idx[] = {0, 1, 2, 1, 3, 2};
        mesh->append(v.data(), 4, idx, 6);
        mesh->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
        driver->setMaterial(plainMaterial());
        rec.clear();
    }
    void TearDown() override
    {
        if (driver->isCompiling())
            driver->endCompile();
        driver->endScene();
        if (mesh)
            mesh->drop();
    }
    scene::CMeshBuffer<S3DVertex>* mesh = nullptr;
};

TEST_F(GLDrawMeshBuffer, AStaticHintPutsTheBufferIntoBufferObjects)
{
    journalDraws();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(calls("glBufferData"),
              (std::vector<std::string>{
                  f("glBufferData", GL_ARRAY_BUFFER, 4 * (int)sizeof(S3DVertex), mesh->getVertices(), GL_STATIC_DRAW),
                  f("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 12, mesh->getIndices(), GL_STATIC_DRAW)}));
    EXPECT_EQ(draws, (std::vector<std::string>{elements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, "+0")}));
    EXPECT_EQ(mesh->getReferenceCount(), 2);

    // Unchanged counters: nothing goes up again; a marked index list does.
    rec.clear();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(rec.count("glBufferData") + rec.count("glBufferSubData"), 0u);
    mesh->setDirty(scene::EBT_INDEX);
    rec.clear();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(calls("glBufferSubData"),
              (std::vector<std::string>{f("glBufferSubData", GL_ELEMENT_ARRAY_BUFFER, 0, 12, mesh->getIndices())}));
}

TEST_F(GLDrawMeshBuffer, CompilingGivesTheBufferItsBindingForItsLifetime)
{
    test::BatchListRecorder list;
    CBatchListCompileData data(&list, 0x10000, 0x1000);
    driver->beginCompile(&data);
    driver->drawMeshBuffer(mesh);
    driver->endCompile();

    CCommonGLDriver::SBinding* binding = CCommonGLDriver::SBinding::fromSlot(mesh->DriverBinding);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->getDriverType(), EDT_OPENGL_COMMON);
    EXPECT_EQ(binding->BatchList, &list);
    EXPECT_EQ(binding->SegmentIndex, 0u);

    // Storage of the binding's own goes with the buffer's last drop (the leak
    // checker would report it otherwise).
    scene::CMeshBuffer<S3DVertex>* other = new scene::CMeshBuffer<S3DVertex>();
    S3DVertexComponentArrays arrays;
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, EPBT_PERSISTENT, arrays, &other->DriverBinding, true), 4);
    ASSERT_NE(other->DriverBinding, nullptr);
    EXPECT_TRUE(CCommonGLDriver::SBinding::fromSlot(other->DriverBinding)->hasProcessBuffer());
    EXPECT_TRUE(other->drop());
}

} // namespace
