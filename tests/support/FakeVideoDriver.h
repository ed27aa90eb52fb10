// A video driver for tests of code that only needs textures by name: it
// "loads" a texture for every name it was told about, keeps it (one
// reference) and hands out the same texture for the same name. Every other
// operation answers a neutral value and draws nothing.
#pragma once

#include "video/IVideoDriver.h"

#include <string>
#include <vector>

namespace testsupport
{

// A texture with no pixels; counts its destruction when asked to.
class FakeTexture : public duz::video::ITexture
{
public:
    explicit FakeTexture(const char* name, int* destroyed = nullptr) : ITexture(name), Destroyed(destroyed) {}
    ~FakeTexture() override
    {
        if (Destroyed)
            ++*Destroyed;
    }

    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const duz::core::dimension2d<duz::s32>& getOriginalSize() const override { return Size; }
    const duz::core::dimension2d<duz::s32>& getSize() const override { return Size; }
    duz::video::E_DRIVER_TYPE getDriverType() const override { return duz::video::EDT_NULL; }
    duz::video::ECOLOR_FORMAT getColorFormat() const override { return duz::video::ECF_A8R8G8B8; }
    duz::u32 getPitch() const override { return 0; }
    void regenerateMipMapLevels() override {}

private:
    duz::core::dimension2d<duz::s32> Size;
    int* Destroyed;
};

class FakeVideoDriver : public duz::video::IVideoDriver
{
public:
    FakeVideoDriver() = default;
    ~FakeVideoDriver() override;

    // Names getTexture can load; any other name gives null.
    void addLoadableName(const std::string& name) { Loadable.push_back(name); }
    // How often getTexture was asked, by any name.
    int textureRequests() const { return TextureRequests; }
    // Textures made so far are counted into this when they are destroyed.
    void countDestructionsIn(int* destroyed) { Destroyed = destroyed; }

    duz::video::ITexture* getTexture(const duz::c8* filename) override;
    duz::video::ITexture* getTexture(const duz::core::stringc& filename) override { return getTexture(filename.c_str()); }
    duz::video::ITexture* findTexture(const duz::c8* filename) override;
    duz::video::ITexture* getTextureByIndex(duz::u32 index) override;
    duz::u32 getTextureCount() const override { return static_cast<duz::u32>(Textures.size()); }

    // ---- everything else: neutral answers ----
    bool beginScene() override { return true; }
    bool endScene() override { return true; }
    bool swapBuffers(duz::s32) override { return true; }
    void clearBuffers(duz::s32) override {}
    void setClearColor(const duz::video::SColor&) override {}
    duz::video::SColor getClearColor() const override { return duz::video::SColor(0u); }
    void setClearDepth(duz::f32) override {}
    duz::f32 getClearDepth() const override { return 1.0f; }
    void setClearStencil(duz::s32) override {}
    duz::s32 getClearStencil() const override { return 0; }
    bool beginScene2D() override { return true; }
    bool endScene2D() override { return true; }
    bool queryFeature(duz::video::E_VIDEO_DRIVER_FEATURE) const override { return false; }
    void disableFeature(duz::video::E_VIDEO_DRIVER_FEATURE, bool) override {}
    bool checkDriverReset() override { return false; }
    void setTransform(duz::video::E_TRANSFORMATION_STATE, const duz::core::CMatrix4<duz::f32>&) override {}
    const duz::core::CMatrix4<duz::f32>& getTransform(duz::video::E_TRANSFORMATION_STATE) const override
    {
        return Identity;
    }
    void setMaterial(const duz::video::SMaterial&) override {}
    void set2DMaterial(duz::video::SMaterial&) override {}
    void set2DTexture(const duz::video::ITexture*, bool) override {}
    void set2DUseVertexAlpha(bool) override {}
    duz::video::ITexture* getTexture(duz::io::IReadFile*, bool) override { return nullptr; }
    void renameTexture(duz::video::ITexture*, const duz::c8*) override {}
    duz::video::ITexture* addTexture(const duz::core::dimension2d<duz::s32>&, const duz::c8*,
                                     duz::video::ECOLOR_FORMAT) override
    {
        return nullptr;
    }
    duz::video::ITexture* addTexture(const duz::c8*, duz::video::IImage*) override { return nullptr; }
    duz::video::ITexture* addRenderTargetTexture(const duz::core::dimension2d<duz::s32>&, const duz::c8*,
                                                 duz::video::ECOLOR_FORMAT) override
    {
        return nullptr;
    }
    duz::video::ITexture* createRenderTargetTexture(const duz::core::dimension2d<duz::s32>&, const duz::c8*) override
    {
        return nullptr;
    }
    void removeTexture(duz::video::ITexture*) override {}
    void clearTexture(duz::video::ITexture*) override {}
    void removeAllTextures() override {}
    void removeHardwareBuffer(const duz::scene::IMeshBuffer*) override {}
    void removeAllHardwareBuffers() override {}
    void makeColorKeyTexture(duz::video::ITexture*, duz::video::SColor) const override {}
    void makeColorKeyTexture(duz::video::ITexture*, duz::core::position2d<duz::s32>) const override {}
    void makeNormalMapTexture(duz::video::ITexture*, duz::f32) const override {}
    bool setRenderTarget(duz::video::ITexture*, duz::s32) override { return false; }
    void setViewPort(const duz::core::rect<duz::s32>&) override {}
    duz::video::ITexture* createDeviceDependentNativeTexture(const duz::c8*, duz::s32, duz::s32, duz::s32,
                                                             void*) override
    {
        return nullptr;
    }
    const duz::core::rect<duz::s32>& getViewPort() const override { return ViewPort; }
    void drawVertexPrimitiveList(const void*, const void*, duz::u32, duz::u32, duz::u32, duz::video::E_VERTEX_TYPE,
                                 duz::scene::E_PRIMITIVE_TYPE, duz::video::E_INDEX_TYPE,
                                 duz::video::IDriverBinding**) override
    {
    }
    void draw3DLine(const duz::core::vector3d<duz::f32>&, const duz::core::vector3d<duz::f32>&,
                    duz::video::SColor) override
    {
    }
    void draw3DTriangle(const duz::core::triangle3d<duz::f32>&, duz::video::SColor) override {}
    void draw3DBox(const duz::core::aabbox3d<duz::f32>&, duz::video::SColor) override {}
    void draw2DImage(const duz::video::ITexture*, const duz::core::position2d<duz::s32>&) override {}
    void draw2DImage(const duz::video::ITexture*, const duz::core::position2d<duz::s32>&,
                     const duz::core::rect<duz::s32>&, const duz::core::rect<duz::s32>*, duz::video::SColor,
                     bool) override
    {
    }
    void draw2DImage(const duz::video::ITexture*, const duz::core::position2d<duz::s32>&,
                     const duz::core::array<duz::core::rect<duz::s32>>&, const duz::core::array<duz::s32>&,
                     duz::s32, const duz::core::rect<duz::s32>*, duz::video::SColor, bool) override
    {
    }
    void draw2DImage(const duz::video::ITexture*, const duz::core::rect<duz::s32>&, const duz::core::rect<duz::s32>&,
                     const duz::core::rect<duz::s32>*, const duz::video::SColor*, bool) override
    {
    }
    void draw2DRectangle(duz::video::SColor, const duz::core::rect<duz::s32>&,
                         const duz::core::rect<duz::s32>*) override
    {
    }
    void draw2DRectangle(const duz::core::rect<duz::s32>&, duz::video::SColor, duz::video::SColor,
                         duz::video::SColor, duz::video::SColor, const duz::core::rect<duz::s32>*) override
    {
    }
    void draw2DLine(const duz::core::position2d<duz::s32>&, const duz::core::position2d<duz::s32>&,
                    duz::video::SColor) override
    {
    }
    void draw2DPolygon(duz::core::position2d<duz::s32>, duz::f32, duz::video::SColor, duz::s32) override {}
    void draw2DRectangle(const duz::core::rect<duz::s32>&, const duz::core::rect<duz::s32>&,
                         const duz::video::SColor*, const duz::core::rect<duz::s32>*) override
    {
    }
    void drawStencilShadowVolume(const duz::core::vector3d<duz::f32>*, duz::s32, bool) override {}
    void drawStencilShadow(bool, duz::video::SColor, duz::video::SColor, duz::video::SColor,
                           duz::video::SColor) override
    {
    }
    void drawMeshBuffer(const duz::scene::IMeshBuffer*) override {}
    void setFog(duz::video::SColor, bool, duz::f32, duz::f32, duz::f32, bool, bool) override {}
    duz::video::ECOLOR_FORMAT getColorFormat() const override { return duz::video::ECF_R5G6B5; }
    const duz::core::dimension2d<duz::s32>& getScreenSize() const override { return ScreenSize; }
    const duz::core::dimension2d<duz::s32>& getCurrentRenderTargetSize() const override { return ScreenSize; }
    duz::s32 getFPS() const override { return 0; }
    duz::u32 getPrimitiveCountDrawn(duz::u32) const override { return 0; }
    duz::u32 getDrawCallCount() const override { return 0; }
    duz::u32 getDrawCall2DCount() const override { return 0; }
    duz::u32 getTextureBindingCount() const override { return 0; }
    void deleteAllDynamicLights() override {}
    void addDynamicLight(const duz::video::SLight&) override {}
    duz::u32 getMaximalDynamicLightAmount() const override { return 0; }
    duz::u32 getDynamicLightCount() const override { return 0; }
    const duz::video::SLight* getDynamicLight(duz::u32) const override { return nullptr; }
    const wchar_t* getName() const override { return L"fake"; }
    void addExternalImageLoader(duz::video::IImageLoader*) override {}
    void addExternalImageWriter(duz::video::IImageWriter*) override {}
    duz::u32 getMaximalPrimitiveCount() const override { return 0xFFFFFFFFu; }
    duz::video::IImage* createImageFromFile(const duz::c8*) override { return nullptr; }
    duz::video::IImage* createImageFromFile(duz::io::IReadFile*) override { return nullptr; }
    bool writeImageToFile(duz::video::IImage*, const duz::c8*, duz::u32) override { return false; }
    duz::video::IImage* createImageFromData(duz::video::ECOLOR_FORMAT, const duz::core::dimension2d<duz::s32>&,
                                            void*, bool, bool) override
    {
        return nullptr;
    }
    duz::video::IImage* createImage(duz::video::ECOLOR_FORMAT, const duz::core::dimension2d<duz::s32>&) override
    {
        return nullptr;
    }
    duz::video::IImage* createImage(duz::video::ECOLOR_FORMAT, duz::video::IImage*) override { return nullptr; }
    duz::video::IImage* createImage(duz::video::IImage*, const duz::core::position2d<duz::s32>&,
                                    const duz::core::dimension2d<duz::s32>&) override
    {
        return nullptr;
    }
    void OnResize(const duz::core::dimension2d<duz::s32>&) override {}
    duz::s32 addMaterialRenderer(duz::video::IMaterialRenderer*, const duz::c8*) override { return -1; }
    duz::video::IMaterialRenderer* getMaterialRenderer(duz::u32) override { return nullptr; }
    duz::u32 getMaterialRendererCount() const override { return 0; }
    const duz::c8* getMaterialRendererName(duz::u32) const override { return nullptr; }
    void setMaterialRendererName(duz::s32, const duz::c8*) override {}
    duz::io::IAttributes* createAttributesFromMaterial(const duz::video::SMaterial&) override { return nullptr; }
    void fillMaterialStructureFromAttributes(duz::video::SMaterial&, duz::io::IAttributes*) override {}
    const duz::video::SExposedVideoData& getExposedVideoData() override { return ExposedData; }
    duz::video::E_DRIVER_TYPE getDriverType() const override { return duz::video::EDT_NULL; }
    duz::video::IGPUProgrammingServices* getGPUProgrammingServices() override { return nullptr; }
    duz::scene::IMeshManipulator* getMeshManipulator() override { return nullptr; }
    duz::video::IImage* createScreenShot() override { return nullptr; }
    bool setClipPlane(duz::u32, const duz::core::plane3d<duz::f32>&, bool) override { return false; }
    void enableClipPlane(duz::u32, bool) override {}
    duz::core::stringc getVendorInfo() override { return duz::core::stringc("fake"); }
    void setAmbientLight(const duz::video::SColorf&) override {}
    void setMaxTextureSize(const duz::core::dimension2d<duz::s32>&) override {}
    const duz::core::dimension2d<duz::s32>& getMaxTextureSize() const override { return ScreenSize; }
    void setOrthoOrientation(duz::video::E_ORTHO_ORIENTATION) override {}
    duz::video::E_ORTHO_ORIENTATION getOrthoOrientation() const override { return duz::video::EOO_0; }
    void setOrientation3D(duz::video::E_ORTHO_ORIENTATION) override {}
    duz::video::E_ORTHO_ORIENTATION getOrientation3D() const override { return duz::video::EOO_0; }
    void Orientation3DProjectionTransform(duz::f32*, duz::video::E_ORTHO_ORIENTATION) override {}
    void Orientation3DViewTransform(duz::f32*, duz::video::E_ORTHO_ORIENTATION) override {}
    void Orientation3D_ScreenPos2Internal(duz::s32&, duz::s32&) override {}
    void Orientation3D_Internal2ScreenPos(duz::s32&, duz::s32&) override {}
    void setScissor(const duz::core::rect<duz::s32>&) override {}
    void resetScissor() override {}
    void setColorMask(bool, bool, bool, bool) override {}
    void setDepthRange(duz::f32, duz::f32) override {}
    const duz::video::SColorf& getAmbientLight() const override { return AmbientLight; }
    bool getOption(duz::u32) const override { return false; }
    void setOption(duz::u32, bool) override {}
    void beginCompile(ICompileData*) override {}
    void endCompile() override {}
    duz::s32 getProcessBuffer(duz::u32, duz::u32, duz::u32, duz::video::E_PROCESS_BUFFER_TYPE,
                              duz::video::S3DVertexComponentArrays&, duz::video::IDriverBinding**, bool) override
    {
        return 0;
    }
    void releaseProcessBuffer(duz::video::E_PROCESS_BUFFER_TYPE, void*, duz::u32, duz::u32) override {}

private:
    std::vector<std::string> Loadable;
    std::vector<FakeTexture*> Textures;
    int TextureRequests = 0;
    int* Destroyed = nullptr;

    duz::core::CMatrix4<duz::f32> Identity;
    duz::core::rect<duz::s32> ViewPort;
    duz::core::dimension2d<duz::s32> ScreenSize{480, 320};
    duz::video::SExposedVideoData ExposedData;
    duz::video::SColorf AmbientLight{0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace testsupport
