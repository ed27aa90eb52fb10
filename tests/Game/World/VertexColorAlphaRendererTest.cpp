// The city's vertex-colour-alpha renderer over the common GL driver and the
// recording GL: the decal environment set once for consecutive draws and
// put back to modulate, the texture bound, its registration (once, its
// number kept) and its place among the solid nodes.
#include "World/CCustomMaterialRenderer.h"
#include "World/CCustomSceneManager.h"
#include "World/ZA3DAdavi.h"

#include "Core/Application.h"
#include "support/GLDriverTestSupport.h"
#include "support/SceneTestNodes.h"

using namespace duz;
using namespace duz::video;

namespace
{

// Every test gets a new renderer built on the fixture's driver and drives it by hand through set,
// draw-state and unset calls. What reaches GL is recorded as formatted strings, so results are
// checked by comparing text, and clearing the recording separates one phase from the next. The
// published renderer and its registered number are static and outlive a test, which is why both
// ends of the fixture reset the number. The driver has to be started before the renderer is built
// on it.
class VertexColorAlphaTest : public gldrivertest::GLDriverFixture
{
protected:
    void SetUp() override
    {
        start();
        Renderer = new CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(driver);
        ZA3DAdavi::resetMaterialRendererType();
    }
    void TearDown() override
    {
        Renderer->drop();
        // A test may have published this renderer; the static must not go on pointing to an object
        // whose reference was just given up.
        if (Application::s_materialRenderer == Renderer)
            Application::s_materialRenderer = nullptr;
        ZA3DAdavi::resetMaterialRendererType();
    }

    std::vector<std::string> texEnvModes() const { return calls("glTexEnvi"); }

    CCustomMaterialRenderer_VERTEX_COLOR_ALPHA* Renderer = nullptr;
};

const std::string kDecal = test::RecordingGL::format("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
const std::string kModulate =
    test::RecordingGL::format("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

} // namespace

TEST_F(VertexColorAlphaTest, twoDrawsSetTheDecalModeOnceAndUnsettingPutsModulateBackOnce)
{
    SMaterial m;
    SMaterial last;
    Renderer->onSetMaterial(m, last, true, driver);
    // The same material is passed as the last one, with no reset asked for, so the decal mode
    // already in place must not be sent again.
    Renderer->onSetMaterial(m, m, false, driver);
    EXPECT_EQ(texEnvModes(), (std::vector<std::string>{kDecal}));
    // From here the recording holds just what unsetting sends.
    rec.clear();
    Renderer->onUnsetMaterial();
    Renderer->onUnsetMaterial();
    EXPECT_EQ(texEnvModes(), (std::vector<std::string>{kModulate}));
}

TEST_F(VertexColorAlphaTest, theFirstLayersTextureIsBoundAndTheMaterialIsOpaque)
{
    gldrivertest::TestGLTexture* texture = new gldrivertest::TestGLTexture(driver, 42);
    SMaterial m;
    m.setTexture(0, texture);
    Renderer->onSetMaterial(m, SMaterial(), true, driver);
    EXPECT_EQ(calls("glBindTexture"), (std::vector<std::string>{f("glBindTexture", GL_TEXTURE_2D, 42)}));
    EXPECT_EQ(driver->getCurrentTexture(0), texture);
    EXPECT_FALSE(Renderer->isTransparent());
    // 0x15 has bits 0, 2 and 4 set.
    EXPECT_EQ(Renderer->getVertexAttributeMask(), 0x15u);
    // The material lets go of the texture before the test drops its own reference.
    m.setTexture(0, nullptr);
    texture->drop();
}

TEST_F(VertexColorAlphaTest, registeredOnceItKeepsItsNumberAndFilesItsNodesWithTheSolidOnes)
{
    Application::s_materialRenderer = Renderer;
    const u32 before = driver->getMaterialRendererCount();
    const s32 type = ZA3DAdavi::registerMaterialRenderer(driver);
    // Renderers are numbered from 0, so the new one's number equals the count before it was added.
    EXPECT_EQ(type, static_cast<s32>(before));
    EXPECT_EQ(driver->getMaterialRenderer(static_cast<u32>(type)), Renderer);
    // A second load finds it registered.
    EXPECT_EQ(ZA3DAdavi::registerMaterialRenderer(driver), type);
    EXPECT_EQ(driver->getMaterialRendererCount(), before + 1);

    CCustomSceneManager* city = new CCustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
    testsupport::SceneJournal journal;
    auto* node = new testsupport::JournalSceneNode("sky", &journal);
    SMaterial m;
    m.setMaterialType(static_cast<u32>(type));
    // The node keeps a pointer to this local material, so the city is dropped before the test
    // returns.
    node->Material = &m;
    node->RegisterPasses = {scene::ESNRP_AUTOMATIC};
    // With culling off, the missing camera cannot decide whether the node is drawn.
    node->setAutomaticCulling(scene::EAC_OFF);
    city->getRootSceneNode()->addChild(node);
    node->drop();
    city->getRenderableNodeList().push_back(node);
    journal.clear();
    city->drawAll(nullptr);
    EXPECT_EQ(journal, (testsupport::SceneJournal{"sky register", "sky render 4 (not current)"}));
    city->drop();
}

TEST_F(VertexColorAlphaTest, withoutARendererTheFirstLoadsNumberIsAnswered)
{
    Application::s_materialRenderer = nullptr;
    EXPECT_EQ(ZA3DAdavi::registerMaterialRenderer(driver), 28);
    // The call answers 28 but stores no number.
    EXPECT_EQ(ZA3DAdavi::getVertexColorAlphaType(), -1);
}
