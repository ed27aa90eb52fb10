// The device-independent base of every video driver. It draws nothing: it
// keeps the image loaders and writers, hands texture operations to the
// texture manager, owns the material-renderer table, the dynamic lights, the
// frame counters and the hardware-buffer links, and does the arithmetic of the
// rotated screen. On its own (driver type 0) it is the null driver.
#pragma once

#include "core/CMatrix4.h"
#include "core/array.h"
#include "core/map.h"
#include "core/string.h"
#include "video/CFPSCounter.h"
#include "video/IGPUProgrammingServices.h"
#include "video/IVideoDriver.h"
#include "video/SLight.h"

namespace duz
{
namespace io
{
// Forward declarations are enough here because the header only passes and stores pointers to these
// classes. A source file that calls into a file system or a read file has to include the full
// definition itself.
class IFileSystem;
class IReadFile;
}
namespace scene
{
// getMeshManipulator() returns the interface type while the member below has this concrete type.
// The pointer conversion needs the complete class, so the source that defines that method must
// include its header.
class CMeshManipulator;
}

namespace video
{

class CTextureManager;
class IImageLoader;
class IImageWriter;

class CNullDriver : public IVideoDriver, public IGPUProgrammingServices
{
public:
    // While this constructor runs, a virtual call reaches the versions in this class, not those of
    // a derived driver. Set-up that depends on a concrete driver's overrides therefore belongs in
    // that driver's own constructor.
    CNullDriver(io::IFileSystem* io, const core::dimension2d<s32>& screenSize);
    // By the time this runs, the derived part of a concrete driver is already gone, and a virtual
    // call such as deleteHardwareBuffer() resolves to the version here. A driver whose links own
    // device objects has to free them in its own destructor.
    ~CNullDriver() override;

    // Frame and buffers.
    bool beginScene() override;
    bool endScene() override;
    bool swapBuffers(s32 clearFlags) override;
    void clearBuffers(s32 flags) override;
    void setClearColor(const SColor& color) override;
    SColor getClearColor() const override;
    void setClearDepth(f32 depth) override;
    f32 getClearDepth() const override;
    void setClearStencil(s32 stencil) override;
    s32 getClearStencil() const override;
    bool beginScene2D() override;
    bool endScene2D() override;

    // Capabilities.
    bool queryFeature(E_VIDEO_DRIVER_FEATURE feature) const override;
    // The flag speaks of disabling, so a call without it turns the feature off. Default arguments
    // are taken from the static type of the pointer, so a call through IVideoDriver uses the
    // default written there; keep the two the same.
    void disableFeature(E_VIDEO_DRIVER_FEATURE feature, bool flag = true) override;
    bool checkDriverReset() override;

    // Transforms and materials.
    void setTransform(E_TRANSFORMATION_STATE state, const core::CMatrix4<f32>& mat) override;
    // The class holds a single matrix member, not one for each transformation state. A driver that
    // needs its world, view and projection matrices side by side has to store them itself and
    // override both this and setTransform().
    const core::CMatrix4<f32>& getTransform(E_TRANSFORMATION_STATE state) const override;
    void setMaterial(const SMaterial& material) override;
    // Unlike setMaterial(), this takes the material by non-const reference, so an override is free
    // to change the caller's object. Pass a copy if the original must stay as it was.
    void set2DMaterial(SMaterial& material) override;
    void set2DTexture(const ITexture* texture, bool useAlphaChannel) override;
    void set2DUseVertexAlpha(bool useVertexAlpha) override;

    // Textures, all kept by the texture manager.
    ITexture* getTexture(const c8* filename) override;
    // Overriding just one getTexture() in a derived class hides the other overloads for calls made
    // through that class. A using-declaration brings them back; calls through IVideoDriver are not
    // affected.
    ITexture* getTexture(const core::string<c8>& filename) override;
    ITexture* getTexture(io::IReadFile* file, bool flag) override;
    ITexture* getTextureIfPresent(const c8* filename) override;
    ITexture* getTextureByIndex(u32 index) override;
    u32 getTextureCount() const override;
    void renameTexture(ITexture* texture, const c8* newName) override;
    ITexture* addTexture(const core::dimension2d<s32>& size, const c8* name, ECOLOR_FORMAT format) override;
    ITexture* addTexture(const c8* name, IImage* image) override;
    ITexture* addRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name,
                                     ECOLOR_FORMAT format) override;
    ITexture* createRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name) override;
    void removeTexture(ITexture* texture) override;
    void clearTexture(ITexture* texture) override;
    void removeAllTextures() override;

    // Hardware buffers.
    void removeHardwareBuffer(const scene::IMeshBuffer* mb) override;
    void removeAllHardwareBuffers() override;

    // Texture processing.
    void makeColorKeyTexture(ITexture* texture, SColor color) const override;
    void makeColorKeyTexture(ITexture* texture, core::position2d<s32> colorKeyPixelPos) const override;
    void makeNormalMapTexture(ITexture* texture, f32 amplitude = 1.0f) const override;

    // Render targets and view port.
    bool setRenderTarget(ITexture* texture, s32 clearFlags) override;
    void setViewPort(const core::rect<s32>& area) override;
    ITexture* createDeviceDependentNativeTexture(const c8* name, s32 a, s32 b, s32 c, void* data) override;
    const core::rect<s32>& getViewPort() const override;

    // Drawing: counted here, drawn by a concrete driver.
    void drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 vertexStart, u32 vertexEnd,
                                 u32 primitiveCount, E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType,
                                 E_INDEX_TYPE iType, IDriverBinding** binding) override;
    void draw3DLine(const core::vector3d<f32>& start, const core::vector3d<f32>& end, SColor color) override;
    void draw3DTriangle(const core::triangle3d<f32>& triangle, SColor color) override;
    void draw3DBox(const core::aabbox3d<f32>& box, SColor color) override;
    void draw2DImage(const ITexture* texture, const core::position2d<s32>& destPos) override;
    void draw2DImage(const ITexture* texture, const core::position2d<s32>& destPos,
                     const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect, SColor color,
                     bool useAlphaChannelOfTexture) override;
    void draw2DImage(const ITexture* texture, const core::position2d<s32>& pos,
                     const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                     s32 kerningWidth, const core::rect<s32>* clipRect, SColor color,
                     bool useAlphaChannelOfTexture) override;
    // An implementation that cuts with clip() must first turn sourceRect into floats, because the
    // cut can fall between texels. If destination x 0 to 100 shows source x 0 to 50 and the clip
    // starts at x 25, the new source edge is 12.5, which an s32 cannot hold.
    void draw2DImage(const ITexture* texture, const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect, const SColor* colors, bool useAlphaChannelOfTexture) override;
    void draw2DRectangle(SColor color, const core::rect<s32>& pos, const core::rect<s32>* clip) override;
    // The corner order here differs from the array clip() expects, which runs left-up, left-down,
    // right-down, right-up with y growing downwards. Passing these colours on means placing the
    // four arguments, in their order here, at indices 0, 3, 1 and 2; copying them straight across
    // would swap corners.
    void draw2DRectangle(const core::rect<s32>& pos, SColor colorLeftUp, SColor colorRightUp,
                         SColor colorLeftDown, SColor colorRightDown, const core::rect<s32>* clip) override;
    void draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end, SColor color) override;
    void draw2DPolygon(core::position2d<s32> center, f32 radius, SColor color, s32 vertexCount) override;
    // The colours come before the clip rectangle here, but after it in the draw2DImage() overload
    // that takes a colour array. The compiler catches swapped typed pointers, but not a nullptr in
    // the wrong place.
    void draw2DRectangle(const core::rect<s32>& destRect, const core::rect<s32>& sourceRect, const SColor* colors,
                         const core::rect<s32>* clip) override;
    void drawStencilShadowVolume(const core::vector3d<f32>* triangles, s32 count, bool zfail) override;
    void drawStencilShadow(bool clearStencilBuffer, SColor leftUpEdge, SColor rightUpEdge, SColor leftDownEdge,
                           SColor rightDownEdge) override;
    void drawMeshBuffer(const scene::IMeshBuffer* mb) override;
    void setFog(SColor color, bool linearFog, f32 start, f32 end, f32 density, bool pixelFog,
                bool rangeFog) override;

    // Queries and statistics.
    ECOLOR_FORMAT getColorFormat() const override;
    const core::dimension2d<s32>& getScreenSize() const override;
    // No member here records the size of a render target, so a driver that renders into textures
    // has to keep that size and override this. The result is a reference, so it must name a stored
    // object and not a temporary.
    const core::dimension2d<s32>& getCurrentRenderTargetSize() const override;
    s32 getFPS() const override;
    u32 getPrimitiveCountDrawn(u32 mode = 0) const override;
    u32 getDrawCallCount() const override;
    u32 getDrawCall2DCount() const override;
    u32 getTextureBindingCount() const override;

    // Dynamic lights.
    void deleteAllDynamicLights() override;
    void addDynamicLight(const SLight& light) override;
    u32 getMaximalDynamicLightAmount() const override;
    u32 getDynamicLightCount() const override;
    // Lights holds its entries by value, so a pointer to one of them is good only until the array
    // is emptied or has to grow. Fetch it again after addDynamicLight() or
    // deleteAllDynamicLights().
    const SLight* getDynamicLight(u32 idx) const override;

    const wchar_t* getName() const override;

    // Images and image files.
    void addExternalImageLoader(IImageLoader* loader) override;
    // ImageWriters stores plain pointers, so a registered writer has to stay alive for as long as
    // it is listed.
    void addExternalImageWriter(IImageWriter* writer) override;
    u32 getMaximalPrimitiveCount() const override;
    IImage* createImageFromFile(const c8* filename) override;
    IImage* createImageFromFile(io::IReadFile* file) override;
    bool writeImageToFile(IImage* image, const c8* filename, u32 param = 0) override;
    // The data pointer comes without a length, so the caller must make sure the block matches size
    // and format. For an uncompressed format that is width times height times bytes per pixel: 64
    // by 32 at 2 bytes needs 4096 bytes.
    IImage* createImageFromData(ECOLOR_FORMAT format, const core::dimension2d<s32>& size, void* data,
                                bool ownForeignMemory = false, bool deleteMemory = true) override;
    IImage* createImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size) override;
    IImage* createImage(ECOLOR_FORMAT format, IImage* imageToCopy) override;
    IImage* createImage(IImage* imageToCopy, const core::position2d<s32>& pos,
                        const core::dimension2d<s32>& size) override;

    void OnResize(const core::dimension2d<s32>& size) override;

    // Material renderers.
    s32 addMaterialRenderer(IMaterialRenderer* renderer, const c8* name = nullptr) override;
    // The index is the position in MaterialRenderers. The class declares no way to remove a single
    // renderer, so an index stays good until deleteMaterialRenders() empties the table.
    IMaterialRenderer* getMaterialRenderer(u32 idx) override;
    u32 getMaterialRendererCount() const override;
    // Names live by value inside the table entries. Copy the text if it is needed after a rename
    // or after another renderer is added, since either may move or replace the characters.
    const c8* getMaterialRendererName(u32 idx) const override;
    // The index is signed here, as addMaterialRenderer() returns it, but unsigned in the getters.
    // A value of -1 passed to a getter arrives as 4294967295, which a plain comparison with the
    // count rejects; here a negative index needs a test of its own.
    void setMaterialRendererName(s32 idx, const c8* name) override;
    io::IAttributes* createAttributesFromMaterial(const SMaterial& material) override;
    void fillMaterialStructureFromAttributes(SMaterial& outMaterial, io::IAttributes* attributes) override;

    // Services.
    const SExposedVideoData& getExposedVideoData() override;
    E_DRIVER_TYPE getDriverType() const override;
    // The driver has two base classes, and their parts can lie at different addresses within the
    // object. Callers holding an IVideoDriver pointer should use this method and not reinterpret
    // that pointer.
    IGPUProgrammingServices* getGPUProgrammingServices() override;
    scene::IMeshManipulator* getMeshManipulator() override;
    IImage* createScreenShot() override;
    ITexture* findTexture(const c8* filename) override;
    // With the default argument, setting a plane does not ask for it to be switched on. Pass true,
    // or follow up with enableClipPlane() for the same index.
    bool setClipPlane(u32 index, const core::plane3d<f32>& plane, bool enable = false) override;
    void enableClipPlane(u32 index, bool enable) override;
    core::string<c8> getVendorInfo() override;
    void setAmbientLight(const SColorf& color) override;
    void setMaxTextureSize(const core::dimension2d<s32>& size) override;
    const core::dimension2d<s32>& getMaxTextureSize() const override;

    // Screen orientation.
    void setOrthoOrientation(E_ORTHO_ORIENTATION orientation) override;
    E_ORTHO_ORIENTATION getOrthoOrientation() const override;
    void setOrientation3D(E_ORTHO_ORIENTATION orientation) override;
    E_ORTHO_ORIENTATION getOrientation3D() const override;
    // The orientation is an argument, so the matrix can be built for one other than the
    // orientation currently set. The raw pointer carries no length; a 4 by 4 matrix needs 16
    // floats behind it.
    void Orientation3DProjectionTransform(f32* matrix, E_ORTHO_ORIENTATION orientation) override;
    void Orientation3DViewTransform(f32* matrix, E_ORTHO_ORIENTATION orientation) override;
    // Both coordinates are rewritten in place, so converting the same point twice turns it twice.
    // A quarter turn mixes x and y: an override must read both before writing either, or the
    // second assignment uses the already changed first value.
    void Orientation3D_ScreenPos2Internal(s32& x, s32& y) override;
    void Orientation3D_Internal2ScreenPos(s32& x, s32& y) override;

    // Raster state.
    void setScissor(const core::rect<s32>& rect) override;
    void resetScissor() override;
    void setColorMask(bool red, bool green, bool blue, bool alpha) override;
    void setDepthRange(f32 zNear, f32 zFar) override;
    const SColorf& getAmbientLight() const override;

    // Options.
    bool getOption(u32 option) const override;
    // All the options share the one 32-bit Options word, which leaves room for at most 32
    // independent switches.
    void setOption(u32 option, bool value) override;

    // Batching and scratch buffers.
    void beginCompile(ICompileData* data) override;
    // Takes no argument, so it can only close the batch that beginCompile() opened. Keep the two
    // calls paired.
    void endCompile() override;
    s32 getProcessBuffer(u32 vertexStart, u32 vertexEnd, u32 attributeMask, E_PROCESS_BUFFER_TYPE type,
                         S3DVertexComponentArrays& components, IDriverBinding** binding,
                         bool useScratch) override;
    // The caller passes the type, size and attribute mask back along with the buffer, so it has to
    // remember them from getProcessBuffer().
    void releaseProcessBuffer(E_PROCESS_BUFFER_TYPE type, void* buffer, u32 size, u32 attributeMask) override;

    // A concrete driver's per-mesh-buffer hardware data.
    struct SHWBufferLink
    {
        // Takes no reference itself. The creating driver must grab the mesh buffer first, because
        // the destructor drops it: without that grab, a mesh buffer with a count of 1 would fall
        // to 0 while its owner still uses it.
        explicit SHWBufferLink(const scene::IMeshBuffer* meshBuffer);
        // Drops the mesh buffer, which the creating driver grabbed.
        virtual ~SHWBufferLink();

        u32 Reserved = 0;
        // Also the key of this link in HWBufferMap. The held reference keeps the mesh buffer
        // alive, so its address cannot be reused by another mesh buffer while the entry exists.
        const scene::IMeshBuffer* MeshBuffer;
        // The mesh buffer's change counters at the last upload.
        u32 ChangedID_Vertex = 0;
        // Kept apart from the vertex counter so that a change on one side need not upload the
        // other. If the stored pair is 5 and 3 and the mesh buffer reports 6 and 3, only the
        // vertices are out of date.
        u32 ChangedID_Index = 0;
        // Frames since the link was last drawn.
        u32 LastUsed = 0;
        u32 Reserved1 = 0;
        u32 Reserved2 = 0;
    };

    virtual SHWBufferLink* getBufferLink(const scene::IMeshBuffer* mb);
    virtual bool updateHardwareBuffer(SHWBufferLink* hwBuffer);
    // A concrete driver that derives its own link type overrides this together with the update,
    // draw and delete methods. Those receive only the base pointer and must cast it to the type
    // created here.
    virtual SHWBufferLink* createHardwareBuffer(const scene::IMeshBuffer* mb);
    virtual void drawHardwareBuffer(SHWBufferLink* hwBuffer);
    // Ages every link; links left undrawn too long are deleted.
    virtual void updateAllHardwareBuffers();
    // A link is reachable through HWBufferMap as well as through this pointer, so the map entry
    // and the object have to go together. Code walking the map must step past an entry before
    // deleting its link.
    virtual void deleteHardwareBuffer(SHWBufferLink* hwBuffer);
    virtual bool isHardwareBufferRecommend(const scene::IMeshBuffer* mb);

    // Shader materials: no driver of this system compiles shaders.
    s32 addShaderMaterial(const c8* vertexShaderProgram, const c8* pixelShaderProgram,
                          IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial,
                          s32 userData) override;
    s32 addShaderMaterialFromFiles(io::IReadFile* vertexShaderProgram, io::IReadFile* pixelShaderProgram,
                                   IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial,
                                   s32 userData) override;
    // Takes file names, although the parameters have the same types as the program text in
    // addShaderMaterial(). Mixing up the two methods compiles without complaint.
    s32 addShaderMaterialFromFiles(const c8* vertexShaderProgramFileName, const c8* pixelShaderProgramFileName,
                                   IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial,
                                   s32 userData) override;
    s32 addHighLevelShaderMaterial(const c8* vertexShaderProgram, const c8* vertexShaderEntryPointName,
                                   E_VERTEX_SHADER_TYPE vsCompileTarget, const c8* pixelShaderProgram,
                                   const c8* pixelShaderEntryPointName, E_PIXEL_SHADER_TYPE psCompileTarget,
                                   IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial,
                                   s32 userData) override;
    s32 addHighLevelShaderMaterialFromFiles(const c8* vertexShaderProgramFile, const c8* vertexShaderEntryPointName,
                                            E_VERTEX_SHADER_TYPE vsCompileTarget, const c8* pixelShaderProgramFile,
                                            const c8* pixelShaderEntryPointName, E_PIXEL_SHADER_TYPE psCompileTarget,
                                            IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial,
                                            s32 userData) override;
    // Passing a bare nullptr for both programs is ambiguous between this overload and the
    // file-name one, so cast at least one to the intended pointer type.
    s32 addHighLevelShaderMaterialFromFiles(io::IReadFile* vertexShaderProgram,
                                            const c8* vertexShaderEntryPointName,
                                            E_VERTEX_SHADER_TYPE vsCompileTarget, io::IReadFile* pixelShaderProgram,
                                            const c8* pixelShaderEntryPointName, E_PIXEL_SHADER_TYPE psCompileTarget,
                                            IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial,
                                            s32 userData) override;

    virtual ITexture* createDeviceDependentTexture(IImage* surface, const c8* name);
    virtual ITexture* createDeviceDependentNativeTextureFromFile(io::IReadFile* file, const c8* name, bool flag);

    // Forwarded to the texture manager.
    void addTexture(ITexture* texture);
    ITexture* loadTextureFromFile(io::IReadFile* file, const c8* hashName, bool flag);
    void deleteAllTextures();

    // addMaterialRenderer through the driver's own table, then the caller's
    // reference is dropped.
    s32 addAndDropMaterialRenderer(IMaterialRenderer* m);
    // A renderer added through addAndDropMaterialRenderer() is kept alive by the table's reference
    // alone, so releasing it here can destroy it. Indices handed out earlier mean nothing
    // afterwards.
    void deleteMaterialRenders();

    // False, with an error logged, when a draw carries more primitives than
    // the driver takes.
    bool checkPrimitiveCount(u32 primitiveCount);
    void printVersion();

    // Hands out the stored pointer without adding a reference. A caller that keeps it beyond the
    // driver's lifetime needs a grab of its own.
    io::IFileSystem* getFileSystem() const { return FileSystem; }

    // Cuts a textured rectangle to a clip rectangle, moving the source
    // rectangle and the four corner colours (x0y0, x0y1, x1y1, x1y0) along;
    // false, with nothing changed, when the rectangle lies wholly outside.
    static bool clip(core::rect<s32>& dest, core::rect<f32>& source, const core::rect<s32>& clipRect,
                     SColor* colors);

protected:
    // Has no destructor that releases Renderer, so clearing the array alone would not drop the
    // references; deleteMaterialRenders() has to do that first.
    struct SMaterialRenderer
    {
        core::string<c8> Name;
        IMaterialRenderer* Renderer = nullptr;
    };

    // Members are initialised in the order declared, whatever the initialiser list says. This one
    // comes before FileSystem, so an initialiser here that needs the file system must use the
    // constructor's parameter, not the member.
    CTextureManager* TextureManager;
    core::array<IImageLoader*> ImageLoaders;
    core::array<IImageWriter*> ImageWriters;
    core::array<SLight> Lights;
    core::array<SMaterialRenderer> MaterialRenderers;
    core::map<const scene::IMeshBuffer*, SHWBufferLink*> HWBufferMap;
    io::IFileSystem* FileSystem;
    scene::CMeshManipulator* MeshManipulator;
    core::rect<s32> ViewPort;
    core::dimension2d<s32> ScreenSize;
    core::CMatrix4<f32> TransformationMatrix;
    CFPSCounter FPSCounter;
    // From here on, the plain numeric and bool members have no initialiser, unlike those of
    // SHWBufferLink. The constructor has to set each one, or its value is indeterminate.
    u32 PrimitivesDrawn;
    u32 DrawCalls;
    u32 DrawCalls2D;
    u32 TextureBindings;
    u32 Options;
    f32 FogStart;
    f32 FogEnd;
    f32 FogDensity;
    SColor FogColor;
    bool LinearFog;
    bool PixelFog;
    bool RangeFog;
    SExposedVideoData ExposedData;
    // Indexed directly by feature, so valid indices run from 0 to EVDF_COUNT - 1. A new feature
    // has to be placed before EVDF_COUNT in the enumeration for the array to grow with it.
    bool FeatureEnabled[EVDF_COUNT];
    core::dimension2d<s32> MaxTextureSize;
    SColorf AmbientLight;
};

// The null driver: the base on its own, with a renderer that sets no state
// registered for each built-in material type.
IVideoDriver* createNullDriver(io::IFileSystem* io, const core::dimension2d<s32>& screenSize);

} // namespace video
} // namespace duz
