// The one interface through which everything above the video layer renders:
// the frame protocol, transforms, materials, textures and render targets, 3D
// and 2D drawing, lights, statistics, images and image files, material
// renderers, screen orientation, driver options, batch compilation and the
// scratch vertex buffers. CNullDriver gives every operation its default; the
// OpenGL ES driver overrides about half of them.
//
// A frame runs: setClearColor, beginScene, clearBuffers, the 3D drawing,
// beginScene2D, the 2D drawing, endScene2D, endScene, swapBuffers.
//
// What a create operation returns belongs to the caller; what an add or get
// operation returns stays owned by the driver.
#pragma once

#include "core/CMatrix4.h"
#include "core/IReferenceCounted.h"
#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/dimension2d.h"
#include "core/plane3d.h"
#include "core/position2d.h"
#include "core/rect.h"
#include "core/string.h"
#include "core/triangle3d.h"
#include "core/vector3d.h"
#include "scene/EPrimitiveTypes.h"
#include "video/EColorFormat.h"
#include "video/EDriverFeatures.h"
#include "video/EDriverTypes.h"
#include "video/EIndexTypes.h"
#include "video/EOrthoOrientation.h"
#include "video/EProcessBufferType.h"
#include "video/ETransformationState.h"
#include "video/EVertexTypes.h"
#include "video/EVideoDriverOptions.h"
#include "video/IGPUProgrammingServices.h"
#include "video/IImage.h"
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"
#include "video/ITexture.h"
#include "video/SColor.h"

namespace duz
{
namespace io
{
class IAttributes;
class IReadFile;
class IWriteFile;
} // namespace io

namespace scene
{
class IMeshBuffer;
class IMeshManipulator;
} // namespace scene

namespace video
{

class IDriverBinding;
class IMaterialRenderer;
class SMaterial;
struct S3DVertexComponentArrays;
struct SLight;

// Platform handles a driver may expose; every driver here leaves them null.
struct SExposedVideoData
{
    void* Display = nullptr;
    void* Window = nullptr;
    void* Context = nullptr;
};

class IVideoDriver : public virtual IReferenceCounted
{
public:
    // A target that batches are recorded into between beginCompile and
    // endCompile. Not reference counted.
    class ICompileData
    {
    public:
        virtual ~ICompileData() {}
        virtual s32 getType() const = 0;
    };

    // ---- frame and buffers ----

    // Starts a frame; the per-frame counters restart at 0.
    virtual bool beginScene() = 0;
    // Ends a frame: statistics are registered and hardware buffers not drawn
    // for a long time are released.
    virtual bool endScene() = 0;
    // Presents the frame, then clears the named buffers (as clearBuffers).
    virtual bool swapBuffers(s32 clearFlags = 0) = 0;
    // Bit 0: the colour buffer with the clear colour; bit 1: the depth buffer.
    virtual void clearBuffers(s32 flags) = 0;
    virtual void setClearColor(const SColor& color) = 0;
    virtual SColor getClearColor() const = 0;
    virtual void setClearDepth(f32 depth) = 0;
    virtual f32 getClearDepth() const = 0;
    virtual void setClearStencil(s32 stencil) = 0;
    virtual s32 getClearStencil() const = 0;
    // Opens and closes the 2D part of a frame.
    virtual bool beginScene2D() = 0;
    virtual bool endScene2D() = 0;

    // ---- capabilities ----

    virtual bool queryFeature(E_VIDEO_DRIVER_FEATURE feature) const = 0;
    virtual void disableFeature(E_VIDEO_DRIVER_FEATURE feature, bool flag = true) = 0;
    // True when the device lost its resources.
    virtual bool checkDriverReset() = 0;

    // ---- transforms and materials ----

    virtual void setTransform(E_TRANSFORMATION_STATE state, const core::CMatrix4<f32>& mat) = 0;
    virtual const core::CMatrix4<f32>& getTransform(E_TRANSFORMATION_STATE state) const = 0;
    // The material of the following 3D draws.
    virtual void setMaterial(const SMaterial& material) = 0;
    virtual void set2DMaterial(SMaterial& material) = 0;
    virtual void set2DTexture(const ITexture* texture, bool useAlphaChannel) = 0;
    virtual void set2DUseVertexAlpha(bool useVertexAlpha) = 0;

    // ---- textures ----

    // Loaded on first use; owned by the driver.
    virtual ITexture* getTexture(const c8* filename) = 0;
    virtual ITexture* getTexture(const core::stringc& filename) = 0;
    virtual ITexture* getTexture(io::IReadFile* file, bool flag = false) = 0;
    // As getTexture, for a caller that tries several names in turn: a file
    // that is not there is no warning (a file that does not load still is).
    virtual ITexture* getTextureIfPresent(const c8* filename) { return getTexture(filename); }
    virtual ITexture* getTextureByIndex(u32 index) = 0;
    virtual u32 getTextureCount() const = 0;
    virtual void renameTexture(ITexture* texture, const c8* newName) = 0;
    virtual ITexture* addTexture(const core::dimension2d<s32>& size, const c8* name,
                                 ECOLOR_FORMAT format = ECF_A8R8G8B8) = 0;
    virtual ITexture* addTexture(const c8* name, IImage* image) = 0;
    // Null when the driver has no render targets.
    virtual ITexture* addRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name = nullptr,
                                             ECOLOR_FORMAT format = ECF_UNKNOWN) = 0;
    // Older form of addRenderTargetTexture; also grabs the result for the caller.
    virtual ITexture* createRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name = nullptr) = 0;
    virtual void removeTexture(ITexture* texture) = 0;
    // Releases the GL texture object but keeps the texture.
    virtual void clearTexture(ITexture* texture) = 0;
    virtual void removeAllTextures() = 0;

    // ---- hardware buffers ----

    virtual void removeHardwareBuffer(const scene::IMeshBuffer* mb) = 0;
    virtual void removeAllHardwareBuffers() = 0;

    // ---- texture processing ----

    virtual void makeColorKeyTexture(ITexture* texture, SColor color) const = 0;
    virtual void makeColorKeyTexture(ITexture* texture, core::position2d<s32> colorKeyPixelPos) const = 0;
    virtual void makeNormalMapTexture(ITexture* texture, f32 amplitude = 1.0f) const = 0;

    // ---- render targets and view port ----

    // A null target returns to the screen; the flags as for clearBuffers.
    virtual bool setRenderTarget(ITexture* texture, s32 clearFlags = 3) = 0;
    virtual void setViewPort(const core::rect<s32>& area) = 0;
    // Null in every driver here.
    virtual ITexture* createDeviceDependentNativeTexture(const c8* name, s32 a, s32 b, s32 c, void* data) = 0;
    virtual const core::rect<s32>& getViewPort() const = 0;

    // ---- drawing ----

    virtual void drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 firstVertex,
                                         u32 endVertex, u32 primitiveCount, E_VERTEX_TYPE vType,
                                         scene::E_PRIMITIVE_TYPE pType, E_INDEX_TYPE iType,
                                         IDriverBinding** binding) = 0;
    virtual void draw3DLine(const core::vector3d<f32>& start, const core::vector3d<f32>& end,
                            SColor color = SColor(0xFFFFFFFF)) = 0;
    // The triangle's outline.
    virtual void draw3DTriangle(const core::triangle3d<f32>& triangle, SColor color = SColor(0xFFFFFFFF)) = 0;
    // The box's twelve edges.
    virtual void draw3DBox(const core::aabbox3d<f32>& box, SColor color = SColor(0xFFFFFFFF)) = 0;
    // The whole texture, white.
    virtual void draw2DImage(const ITexture* texture, const core::position2d<s32>& destPos) = 0;
    virtual void draw2DImage(const ITexture* texture, const core::position2d<s32>& destPos,
                             const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect = nullptr,
                             SColor color = SColor(0xFFFFFFFF), bool useAlphaChannelOfTexture = false) = 0;
    // A row of sub-images, as for text.
    virtual void draw2DImage(const ITexture* texture, const core::position2d<s32>& pos,
                             const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                             s32 kerningWidth = 0, const core::rect<s32>* clipRect = nullptr,
                             SColor color = SColor(0xFFFFFFFF), bool useAlphaChannelOfTexture = false) = 0;
    // Stretched; colors gives four corner colours or is null.
    virtual void draw2DImage(const ITexture* texture, const core::rect<s32>& destRect,
                             const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect = nullptr,
                             const SColor* colors = nullptr, bool useAlphaChannelOfTexture = false) = 0;
    virtual void draw2DRectangle(SColor color, const core::rect<s32>& pos,
                                 const core::rect<s32>* clip = nullptr) = 0;
    // Four corner colours.
    virtual void draw2DRectangle(const core::rect<s32>& pos, SColor colorLeftUp, SColor colorRightUp,
                                 SColor colorLeftDown, SColor colorRightDown,
                                 const core::rect<s32>* clip = nullptr) = 0;
    virtual void draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end,
                            SColor color = SColor(0xFFFFFFFF)) = 0;
    // Outline of a regular polygon.
    virtual void draw2DPolygon(core::position2d<s32> center, f32 radius, SColor color = SColor(100, 255, 255, 255),
                               s32 vertexCount = 10) = 0;
    // Textured with the current 2D texture, four corner colours.
    virtual void draw2DRectangle(const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                                 const SColor* colors = nullptr, const core::rect<s32>* clip = nullptr) = 0;
    virtual void drawStencilShadowVolume(const core::vector3d<f32>* triangles, s32 count, bool zfail = true) = 0;
    virtual void drawStencilShadow(bool clearStencilBuffer = false, SColor leftUpEdge = SColor(255, 0, 0, 0),
                                   SColor rightUpEdge = SColor(255, 0, 0, 0),
                                   SColor leftDownEdge = SColor(255, 0, 0, 0),
                                   SColor rightDownEdge = SColor(255, 0, 0, 0)) = 0;
    virtual void drawMeshBuffer(const scene::IMeshBuffer* mb) = 0;
    virtual void setFog(SColor color = SColor(0, 255, 255, 255), bool linearFog = true, f32 start = 50.0f,
                        f32 end = 100.0f, f32 density = 0.01f, bool pixelFog = false, bool rangeFog = false) = 0;

    // ---- queries and statistics ----

    // Colour format of the screen.
    virtual ECOLOR_FORMAT getColorFormat() const = 0;
    virtual const core::dimension2d<s32>& getScreenSize() const = 0;
    virtual const core::dimension2d<s32>& getCurrentRenderTargetSize() const = 0;
    virtual s32 getFPS() const = 0;
    // Mode 0: the last frame; 1: the average per frame of the last measuring
    // interval; otherwise the total since start.
    virtual u32 getPrimitiveCountDrawn(u32 mode = 0) const = 0;
    virtual u32 getDrawCallCount() const = 0;
    virtual u32 getDrawCall2DCount() const = 0;
    virtual u32 getTextureBindingCount() const = 0;

    // ---- dynamic lights ----

    virtual void deleteAllDynamicLights() = 0;
    virtual void addDynamicLight(const SLight& light) = 0;
    virtual u32 getMaximalDynamicLightAmount() const = 0;
    virtual u32 getDynamicLightCount() const = 0;
    // Null past the end.
    virtual const SLight* getDynamicLight(u32 idx) const = 0;

    // ---- identity ----

    virtual const wchar_t* getName() const = 0;

    // ---- images and image files ----

    // Grabbed and tried after the built-in ones.
    virtual void addExternalImageLoader(IImageLoader* loader) = 0;
    virtual void addExternalImageWriter(IImageWriter* writer) = 0;
    // The most primitives one draw call may carry.
    virtual u32 getMaximalPrimitiveCount() const = 0;
    virtual IImage* createImageFromFile(const c8* filename) = 0;
    virtual IImage* createImageFromFile(io::IReadFile* file) = 0;
    // param is handed to the writer.
    virtual bool writeImageToFile(IImage* image, const c8* filename, u32 param = 0) = 0;
    virtual IImage* createImageFromData(ECOLOR_FORMAT format, const core::dimension2d<s32>& size, void* data,
                                        bool ownForeignMemory = false, bool deleteMemory = true) = 0;
    virtual IImage* createImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size) = 0;
    // A converted copy.
    virtual IImage* createImage(ECOLOR_FORMAT format, IImage* imageToCopy) = 0;
    // A copy of a part.
    virtual IImage* createImage(IImage* imageToCopy, const core::position2d<s32>& pos,
                                const core::dimension2d<s32>& size) = 0;

    // ---- window ----

    virtual void OnResize(const core::dimension2d<s32>& size) = 0;

    // ---- material renderers ----

    // The new material type number, or -1.
    virtual s32 addMaterialRenderer(IMaterialRenderer* renderer, const c8* name = nullptr) = 0;
    virtual IMaterialRenderer* getMaterialRenderer(u32 idx) = 0;
    virtual u32 getMaterialRendererCount() const = 0;
    virtual const c8* getMaterialRendererName(u32 idx) const = 0;
    virtual void setMaterialRendererName(s32 idx, const c8* name) = 0;
    // A new attribute container owned by the caller.
    virtual io::IAttributes* createAttributesFromMaterial(const SMaterial& material) = 0;
    virtual void fillMaterialStructureFromAttributes(SMaterial& outMaterial, io::IAttributes* attributes) = 0;

    // ---- services ----

    virtual const SExposedVideoData& getExposedVideoData() = 0;
    virtual E_DRIVER_TYPE getDriverType() const = 0;
    virtual IGPUProgrammingServices* getGPUProgrammingServices() = 0;
    virtual scene::IMeshManipulator* getMeshManipulator() = 0;
    // An image of the screen, or null.
    virtual IImage* createScreenShot() = 0;
    // A texture already loaded under that name, else null; never loads.
    virtual ITexture* findTexture(const c8* filename) = 0;
    virtual bool setClipPlane(u32 index, const core::plane3d<f32>& plane, bool enable = false) = 0;
    virtual void enableClipPlane(u32 index, bool enable) = 0;
    virtual core::stringc getVendorInfo() = 0;
    virtual void setAmbientLight(const SColorf& color) = 0;
    virtual void setMaxTextureSize(const core::dimension2d<s32>& size) = 0;
    virtual const core::dimension2d<s32>& getMaxTextureSize() const = 0;

    // ---- screen orientation ----

    // 2D output.
    virtual void setOrthoOrientation(E_ORTHO_ORIENTATION orientation) = 0;
    virtual E_ORTHO_ORIENTATION getOrthoOrientation() const = 0;
    // 3D output.
    virtual void setOrientation3D(E_ORTHO_ORIENTATION orientation) = 0;
    virtual E_ORTHO_ORIENTATION getOrientation3D() const = 0;
    // Adjusts a projection matrix of 16 floats in place.
    virtual void Orientation3DProjectionTransform(f32* matrix, E_ORTHO_ORIENTATION orientation) = 0;
    // Adjusts a view matrix of 16 floats in place.
    virtual void Orientation3DViewTransform(f32* matrix, E_ORTHO_ORIENTATION orientation) = 0;
    // A screen point to the rotated frame, and back.
    virtual void Orientation3D_ScreenPos2Internal(s32& x, s32& y) = 0;
    virtual void Orientation3D_Internal2ScreenPos(s32& x, s32& y) = 0;

    // ---- raster state ----

    virtual void setScissor(const core::rect<s32>& rect) = 0;
    virtual void resetScissor() = 0;
    virtual void setColorMask(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void setDepthRange(f32 zNear, f32 zFar) = 0;
    virtual const SColorf& getAmbientLight() const = 0;

    // ---- options ----

    // True when any of the given bits is set.
    virtual bool getOption(u32 option) const = 0;
    virtual void setOption(u32 option, bool on) = 0;

    // ---- batching and scratch buffers ----

    // Issues what is queued.
    virtual void flush() {}
    virtual void beginCompile(ICompileData* data) = 0;
    virtual void endCompile() = 0;
    // A scratch vertex buffer for the vertices vertexStart to vertexEnd with
    // the given vertex-attribute mask; returns a status code of the
    // process-buffer protocol and points the arrays at the buffer.
    virtual s32 getProcessBuffer(u32 vertexStart, u32 vertexEnd, u32 components, E_PROCESS_BUFFER_TYPE type,
                                 S3DVertexComponentArrays& arrays, IDriverBinding** bindingSlot,
                                 bool allocate) = 0;
    virtual void releaseProcessBuffer(E_PROCESS_BUFFER_TYPE type, void* buffer, u32 vertexStart,
                                      u32 recordSize) = 0;

    virtual ~IVideoDriver() {}
};

} // namespace video
} // namespace duz
