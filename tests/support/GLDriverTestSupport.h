// A common GL driver for tests (the driver, drawing and COLLADA suites):
// renderers that journal what the driver asks of them (and send the basic
// states as the real ones do), textures of the driver's own type, and a
// fixture over the recording GL table.
#pragma once

#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "support/CapturingLogger.h"
#include "support/FakeTexture.h"
#include "support/RecordingGL.h"
#include "video/CCommonGLDriver.h"
#include "video/CCommonGLTexture.h"
#include "video/EMaterialTypes.h"
#include "video/IMaterialRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gldrivertest
{

using namespace duz;
using namespace duz::video;

// Journals every call as "set 3", "set 3 reset", "unset 3", "render 3".
class JournalRenderer : public IMaterialRenderer
{
public:
    JournalRenderer(std::vector<std::string>& journal, u32 type, u32 mask)
        : Journal(journal), Type(type), Mask(mask)
    {
    }

    void onSetMaterial(const video::SMaterial& material, const video::SMaterial& lastMaterial, bool reset,
                       IMaterialRendererServices* services) override
    {
        Journal.push_back("set " + std::to_string(Type) + (reset ? " reset" : ""));
        services->setBasicRenderStates(material, lastMaterial, reset);
    }
    bool onRender(IMaterialRendererServices*, E_VERTEX_TYPE) override
    {
        Journal.push_back("render " + std::to_string(Type));
        return true;
    }
    void onUnsetMaterial() override { Journal.push_back("unset " + std::to_string(Type)); }
    u32 getVertexAttributeMask() const override { return Mask; }

    std::vector<std::string>& Journal;
    u32 Type;
    u32 Mask;
};

// A texture of the common driver with a GL name and, for render targets, a
// size and a framebuffer object.
class TestGLTexture : public CCommonGLTexture
{
public:
    TestGLTexture(CCommonGLDriver* driver, GLuint glName, s32 width = 64, s32 height = 32, GLuint framebuffer = 0,
                  const c8* name = "test")
        : CCommonGLTexture(name, driver)
    {
        SetTextureName(glName);
        OriginalSize = core::dimension2d<s32>(width, height);
        TextureSize = OriginalSize;
        ColorFrameBuffer = framebuffer;
    }
    ECOLOR_FORMAT getColorFormat() const override { return ECF_A8R8G8B8; }
};

// A texture of another driver.
class ForeignTexture : public testsupport::FakeTexture
{
public:
    ForeignTexture() : FakeTexture("foreign", core::dimension2d<s32>(8, 8)) {}
};

// The driver with journalling renderers for the 27 built-in types (masks as
// the real renderers report them) and its protected parts opened up.
class TestGLDriver : public CCommonGLDriver
{
public:
    explicit TestGLDriver(const SVedidozeCreationParameters& params) : CCommonGLDriver(params, nullptr) {}

    ITexture* createDeviceDependentRTTexture(const core::dimension2d<s32>& size, const c8* name, bool, bool) override
    {
        Journal.push_back("create render target");
        return new TestGLTexture(this, 77, size.Width, size.Height, 5, name);
    }

    void createMaterialRenderers() override
    {
        for (u32 type = 0; type < EMT_BUILT_IN_COUNT; ++type)
        {
            u32 mask = 0x15;
            if (type == EMT_SOLID_2_LAYER || type == EMT_SOLID_2_LAYER_DECAL || (type >= 3 && type <= 10))
                mask = 0x35;
            else if (type == EMT_SPHERE_MAP)
                mask = 0x17;
            else if (type == EMT_REFLECTION_2_LAYER || type == EMT_TRANSPARENT_REFLECTION_2_LAYER)
                mask = 0x37;
            addAndDropMaterialRenderer(new JournalRenderer(Journal, type, mask));
        }
    }

    using CCommonGLDriver::CompileData;
    using CCommonGLDriver::Flushing;
    using CCommonGLDriver::isBatchCompatible;

    std::vector<std::string> Journal;
};

class GLDriverFixture : public ::testing::Test
{
protected:
    GLDriverFixture()
    {
        CDuzFactory::reset();
        os::Timer::reset();
        addProcessBufferHeapDevice();
        rec.setIntegers(GL_MAX_TEXTURE_UNITS, {4});
        rec.setIntegers(GL_MAX_LIGHTS, {8});
        rec.setString(GL_VERSION, "OpenGL ES-CM 1.1 Test");
        rec.setString(GL_RENDERER, "Test renderer");
        rec.setString(GL_VENDOR, "Test vendor");
    }
    ~GLDriverFixture() override
    {
        if (driver)
            driver->drop();
        removeProcessBufferHeapDevice();
        CDuzFactory::reset();
    }

    // Makes and initialises the driver for a screen of the given size.
    void start(s32 width = 320, s32 height = 480)
    {
        SVedidozeCreationParameters params;
        params.WindowSize = core::dimension2d<s32>(width, height);
        driver = new TestGLDriver(params);
        driver->genericDriverInit(params.WindowSize, false);
        rec.clear();
        driver->Journal.clear();
        log.clear();
    }

    std::vector<std::string> gl() const { return rec.glTexts(); }
    std::vector<std::string> calls(const char* name) const { return rec.texts(name); }
    template <typename... A>
    static std::string f(const char* name, A... args)
    {
        return test::RecordingGL::format(name, args...);
    }

    test::RecordingGL rec;
    testsupport::CapturingLogger log;
    TestGLDriver* driver = nullptr;
};

} // namespace gldrivertest
