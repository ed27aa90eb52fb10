// A video driver for tests of code that only needs textures by name: it
// "loads" a texture for every name it was told about, keeps it (one
// reference) and hands out the same texture for the same name. It records
// the names asked for, the stretched 2D images drawn (with the world
// transformation in force), the world transformations set and the textures
// removed. Everything else is the driver base's, which draws nothing. For
// scene tests it can journal the frame calls a scene manager and a camera
// make, report a chosen 3D orientation and a chosen maximal light count.
#pragma once

#include "support/FakeTexture.h"
#include "core/CMatrix4.h"
#include "video/CNullDriver.h"
#include "video/SLight.h"
#include "video/SMaterial.h"

#include <utility>
#include <string>
#include <vector>

namespace testsupport
{

class FakeVideoDriver : public duz::video::CNullDriver
{
public:
    FakeVideoDriver() : CNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320)) {}
    ~FakeVideoDriver() override;

    // Names getTexture can load; any other name gives null.
    void addLoadableName(const std::string& name) { Loadable.push_back(name); }
    // The same, loading as a texture of that size.
    void addLoadableName(const std::string& name, const duz::core::dimension2d<duz::s32>& size)
    {
        Loadable.push_back(name);
        LoadableSizes.push_back({name, size});
    }
    // How often getTexture was asked, by any name.
    int textureRequests() const { return TextureRequests; }
    // Textures made so far are counted into this when they are destroyed.
    void countDestructionsIn(int* destroyed) { Destroyed = destroyed; }
    // Whether images handed to addTexture become textures of the image's
    // size (kept by the texture manager, as a real driver's are); off, the
    // driver refuses them as the null driver does.
    void makeTexturesFromImages(bool on) { TexturesFromImages = on; }
    // Whether those textures hold four bytes a pixel that lock hands out
    // (atlases written through lock need them).
    void makeLockableTextures(bool on) { LockableTextures = on; }
    // The names addTexture was asked to make from images, in order.
    const std::vector<std::string>& imageTextureNames() const { return ImageTextureNames; }

    duz::video::ITexture* getTexture(const duz::c8* filename) override;
    duz::video::ITexture* getTexture(const duz::core::stringc& filename) override
    {
        return getTexture(filename.c_str());
    }
    duz::video::ITexture* getTextureIfPresent(const duz::c8* filename) override { return getTexture(filename); }
    duz::video::ITexture* findTexture(const duz::c8* filename) override;
    duz::video::ITexture* getTextureByIndex(duz::u32 index) override;
    duz::u32 getTextureCount() const override { return static_cast<duz::u32>(Textures.size()); }
    //! Forgets the texture (recorded by name) and drops the driver's reference.
    void removeTexture(duz::video::ITexture* texture) override;

    // A stretched draw2DImage call.
    struct StretchedImage
    {
        std::string texture;
        duz::core::rect<duz::s32> dest;
        duz::core::rect<duz::s32> source;
        bool clipped;
        duz::core::rect<duz::s32> clip;
        bool coloured;
        duz::video::SColor colors[4];
        bool alpha;
        // The world transformation when it was drawn.
        duz::core::CMatrix4<duz::f32> world;
    };
    void draw2DImage(const duz::video::ITexture* texture, const duz::core::rect<duz::s32>& destRect,
                     const duz::core::rect<duz::s32>& sourceRect, const duz::core::rect<duz::s32>* clipRect = nullptr,
                     const duz::video::SColor* colors = nullptr, bool useAlphaChannelOfTexture = false) override;
    // A draw2DImage call at a position, unscaled.
    struct PlacedImage
    {
        std::string texture;
        duz::core::position2d<duz::s32> pos;
        duz::core::rect<duz::s32> source;
        bool clipped;
        duz::video::SColor color;
        bool alpha;
    };
    void draw2DImage(const duz::video::ITexture* texture, const duz::core::position2d<duz::s32>& destPos,
                     const duz::core::rect<duz::s32>& sourceRect, const duz::core::rect<duz::s32>* clipRect = nullptr,
                     duz::video::SColor color = duz::video::SColor(0xFFFFFFFF),
                     bool useAlphaChannelOfTexture = false) override;
    using CNullDriver::draw2DImage;
    const std::vector<PlacedImage>& placedImages() const { return PlacedImages; }
    // Every 2D material set, in order.
    void set2DMaterial(duz::video::SMaterial& material) override { Materials2D.push_back(material); }
    const std::vector<duz::video::SMaterial>& materials2D() const { return Materials2D; }
    void setTransform(duz::video::E_TRANSFORMATION_STATE state, const duz::core::CMatrix4<duz::f32>& mat) override;

    // A draw2DRectangle call of one colour.
    struct FilledRectangle
    {
        duz::video::SColor color;
        duz::core::rect<duz::s32> rect;
    };
    void draw2DRectangle(duz::video::SColor color, const duz::core::rect<duz::s32>& pos,
                         const duz::core::rect<duz::s32>* clip = nullptr) override;
    using CNullDriver::draw2DRectangle;
    const std::vector<FilledRectangle>& filledRectangles() const { return FilledRectangles; }
    // Every transformation of the first texture layer set, in order.
    const std::vector<duz::core::CMatrix4<duz::f32>>& textureTransforms() const { return TextureTransforms; }

    // Every name getTexture was asked for, in order.
    const std::vector<std::string>& requestedNames() const { return RequestedNames; }
    const std::vector<StretchedImage>& stretchedImages() const { return StretchedImages; }
    // Every world transformation set, in order.
    const std::vector<duz::core::CMatrix4<duz::f32>>& worldTransforms() const { return WorldTransforms; }
    const std::vector<std::string>& removedTextures() const { return RemovedTextures; }
    void clearRecords()
    {
        RequestedNames.clear();
        StretchedImages.clear();
        PlacedImages.clear();
        Materials2D.clear();
        WorldTransforms.clear();
        RemovedTextures.clear();
        FilledRectangles.clear();
        TextureTransforms.clear();
    }

    // Lines such as "setOption 256 1", "deleteAllDynamicLights",
    // "setAmbientLight", "drawStencilShadow", "setTransform 2",
    // "projectionOrientation 3", "viewOrientation 3" go here when set, and
    // the frame's calls: "setClearColor 255 0 0 0" (alpha, red, green,
    // blue), "beginScene", "clearBuffers 3", "beginScene2D", "endScene2D",
    // "endScene", "swapBuffers 0".
    void journalCallsIn(std::vector<std::string>* journal) { Calls = journal; }
    void setMaximalLightCount(duz::u32 count) { MaxLights = count; }
    // The orientation getOrientation3D reports (the transforms stay the base's).
    void reportOrientation3D(duz::video::E_ORTHO_ORIENTATION orientation) { Orientation = orientation; }
    // The view port getViewPort reports (the base's setViewPort keeps none).
    void reportViewPort(const duz::core::rect<duz::s32>& area) { ViewPort = area; }

    void setOption(duz::u32 option, bool value) override;
    void setClearColor(const duz::video::SColor& color) override;
    bool beginScene() override;
    void clearBuffers(duz::s32 flags) override;
    bool beginScene2D() override;
    bool endScene2D() override;
    bool endScene() override;
    bool swapBuffers(duz::s32 clearFlags) override;
    void deleteAllDynamicLights() override;
    void setAmbientLight(const duz::video::SColorf& color) override;
    duz::u32 getMaximalDynamicLightAmount() const override { return MaxLights; }
    void drawStencilShadow(bool clearStencilBuffer, duz::video::SColor leftUpEdge, duz::video::SColor rightUpEdge,
                           duz::video::SColor leftDownEdge, duz::video::SColor rightDownEdge) override;
    duz::video::E_ORTHO_ORIENTATION getOrientation3D() const override { return Orientation; }
    void Orientation3DProjectionTransform(duz::f32* matrix, duz::video::E_ORTHO_ORIENTATION orientation) override;
    void Orientation3DViewTransform(duz::f32* matrix, duz::video::E_ORTHO_ORIENTATION orientation) override;

    // The 3D drawing calls, in order, each with the material set last and
    // the world transformation in force. Nested calls (the base drawing a
    // buffer through its primitive list) are not recorded twice.
    struct DrawRecord
    {
        // "setMaterial", "drawMeshBuffer", "drawVertexPrimitiveList",
        // "draw3DBox", "draw3DLine" or "addDynamicLight".
        std::string call;
        duz::video::SMaterial material;
        duz::core::CMatrix4<duz::f32> world;
        const duz::scene::IMeshBuffer* buffer = nullptr;
        const void* vertices = nullptr;
        const void* indices = nullptr;
        duz::u32 vertexCount = 0;
        duz::u32 primitiveCount = 0;
        duz::u32 vertexType = 0;
        duz::u32 primitiveType = 0;
        duz::u32 indexType = 0;
        duz::core::aabbox3d<duz::f32> box;
        duz::core::vector3df start, end;
        duz::video::SColor color;
        duz::video::SLight light;
    };
    const std::vector<DrawRecord>& draws() const { return Draws; }
    void clearDraws() { Draws.clear(); }

    void setMaterial(const duz::video::SMaterial& material) override;
    void drawMeshBuffer(const duz::scene::IMeshBuffer* mb) override;
    void drawVertexPrimitiveList(const void* vertices, const void* indexList, duz::u32 vertexStart,
                                 duz::u32 vertexEnd, duz::u32 primitiveCount, duz::video::E_VERTEX_TYPE vType,
                                 duz::scene::E_PRIMITIVE_TYPE pType, duz::video::E_INDEX_TYPE iType,
                                 duz::video::IDriverBinding** binding) override;
    void draw3DBox(const duz::core::aabbox3d<duz::f32>& box, duz::video::SColor color) override;
    void draw3DLine(const duz::core::vector3d<duz::f32>& start, const duz::core::vector3d<duz::f32>& end,
                    duz::video::SColor color) override;
    void addDynamicLight(const duz::video::SLight& light) override;

protected:
    duz::video::ITexture* createDeviceDependentTexture(duz::video::IImage* surface, const duz::c8* name) override;

private:
    std::vector<std::string> RequestedNames;
    std::vector<StretchedImage> StretchedImages;
    std::vector<PlacedImage> PlacedImages;
    std::vector<duz::video::SMaterial> Materials2D;
    std::vector<duz::core::CMatrix4<duz::f32>> WorldTransforms;
    std::vector<std::string> RemovedTextures;
    duz::core::CMatrix4<duz::f32> CurrentWorld;

    bool TexturesFromImages = false;
    bool LockableTextures = false;
    std::vector<std::string> ImageTextureNames;
    std::vector<std::string> Loadable;
    std::vector<std::pair<std::string, duz::core::dimension2d<duz::s32>>> LoadableSizes;
    std::vector<FilledRectangle> FilledRectangles;
    std::vector<duz::core::CMatrix4<duz::f32>> TextureTransforms;
    std::vector<FakeTexture*> Textures;
    int TextureRequests = 0;
    int* Destroyed = nullptr;
    std::vector<std::string>* Calls = nullptr;
    duz::u32 MaxLights = 8;
    duz::video::E_ORTHO_ORIENTATION Orientation = duz::video::EOO_0;

    std::vector<DrawRecord> Draws;
    duz::video::SMaterial LastMaterial;
    int DrawDepth = 0;
    DrawRecord& record(const char* call)
    {
        Draws.emplace_back();
        Draws.back().call = call;
        Draws.back().material = LastMaterial;
        Draws.back().world = CurrentWorld;
        return Draws.back();
    }

    void note(const std::string& line)
    {
        if (Calls)
            Calls->push_back(line);
    }
};

} // namespace testsupport
