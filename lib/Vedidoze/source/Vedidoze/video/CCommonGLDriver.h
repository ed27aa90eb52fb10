// The common core of the OpenGL ES 1.x fixed-function driver.
//
// The driver owns every piece of GL state the engine changes and keeps a
// shadow of it: a GL call is sent only when the requested value differs from
// the shadow. Materials reach the GL through their material renderers, which
// call back into the driver (setBasicRenderStates, setTexture, the cached
// texture-environment setters); matrices are stored by setTransform and sent
// lazily, just before the next draw (applyMatricesChanges). The current
// material lives in the dynamic batch, the batch buffer into which small
// draws are collected while batching is on.
//
// The concrete OpenGL ES driver derives from this class and supplies texture
// creation, the material renderers, the stencil shadows and the buffer swap.
// Nothing else may change the shadowed GL states behind the driver's back;
// code that calls the GL directly restores what it touched.
#pragma once

#include "core/CMatrix4.h"
#include "core/array.h"
#include "core/dimension2d.h"
#include "core/plane3d.h"
#include "core/rect.h"
#include "core/string.h"
#include "scene/EHardwareBufferFlags.h"
#include "video/CCommonGLExtensionHandler.h"
#include "video/CNullDriver.h"
#include "video/IBatchBinding.h"
#include "video/IMaterialRendererServices.h"
#include "video/S3DVertexComponentArrays.h"
#include "video/SGLFunctions.h"
#include "video/SMaterial.h"
#include "video/SProcessBufferBindingBase.h"

namespace duz
{
struct SVedidozeCreationParameters;

namespace scene
{
class CBatchBuffer;
class IBatchList;
} // namespace scene

namespace video
{

class CCommonGLDriver : public CNullDriver, public IMaterialRendererServices, public CCommonGLExtensionHandler
{
public:
    //! What the driver is drawing: nothing yet, 2D (between beginScene2D and
    //! endScene2D) or 3D.
    enum E_RENDER_MODE
    {
        ERM_NONE = 0,
        ERM_2D,
        ERM_3D
    };

    //! Bits of the matrix dirty word: one per transformation state, and one
    //! telling that the GL's texture matrices hold the identity for drawing
    //! the dynamic batch.
    enum E_MATRIX_DIRTY_BIT
    {
        EMDB_VIEW = 0x01,
        EMDB_WORLD = 0x02,
        EMDB_PROJECTION = 0x04,
        EMDB_TEXTURE_0 = 0x08,
        EMDB_TEXTURES = 0x78,
        EMDB_TEXTURES_IDENTITY_FOR_BATCH = 0x80
    };

    //! Software texture-coordinate generation of a unit.
    enum E_TEXGEN_MODE
    {
        ETGM_NONE = 0,
        ETGM_SPHERE_MAP = 1,
        ETGM_SIMPLE_SPHERE_MAP = 2
    };

    //! The GL state the driver keeps a copy of.
    struct SShadowState
    {
        //! Texture-environment state of one unit, at the GL's defaults.
        struct STexEnv
        {
            //! Source and operand of one combiner argument.
            struct SArgument
            {
                GLint SourceRGB;
                GLint SourceAlpha;
                GLint OperandRGB;
                GLint OperandAlpha;
            };

            GLint Mode = GL_MODULATE;
            GLint CombineRGB = GL_MODULATE;
            GLint CombineAlpha = GL_MODULATE;
            SArgument Arguments[3] = {{GL_TEXTURE, GL_TEXTURE, GL_SRC_COLOR, GL_SRC_ALPHA},
                                      {GL_PREVIOUS, GL_PREVIOUS, GL_SRC_COLOR, GL_SRC_ALPHA},
                                      {GL_CONSTANT, GL_CONSTANT, GL_SRC_ALPHA, GL_SRC_ALPHA}};
            GLfloat RGBScale = 1.0f;
            GLfloat AlphaScale = 1.0f;
        };

        //! Material colours as bytes red, green, blue, alpha; the GL's defaults.
        struct SMaterial
        {
            u8 Ambient[4] = {51, 51, 51, 255};
            u8 Diffuse[4] = {204, 204, 204, 255};
            u8 Specular[4] = {0, 0, 0, 255};
            u8 Emission[4] = {0, 0, 0, 255};
            f32 Shininess = 0.0f;
        };

        STexEnv TexEnv[4];
        SMaterial Material;
        GLuint ArrayBuffer = 0;
        GLuint ElementArrayBuffer = 0;
        bool ColorMaterial = false;
    };

    //! One vertex of the quads of 2D drawing.
    struct SQuadVertex
    {
        f32 X, Y, Z;
        f32 U, V;
        SColor Color;
    };

    //! The GL depth functions of a material's depth-function values 0-7.
    static const GLenum ZBufferFuncMap[8];

    //! Touches no GL state: the GL is set up by genericDriverInit.
    CCommonGLDriver(const SVedidozeCreationParameters& params, io::IFileSystem* io);
    ~CCommonGLDriver() override;

    //! Sets the GL up once a context exists; called by the concrete driver.
    bool genericDriverInit(const core::dimension2d<s32>& screenSize, bool stencilBuffer);
    //! genericDriverInit; the middle flag (vertical sync) is not used.
    bool initDriver(const core::dimension2d<s32>& screenSize, bool vsync, bool stencilBuffer);

    // ---- frame and buffers ----

    //! The base's frame start, then the dynamic batch gets its frame storage.
    bool beginScene() override;
    //! Flushes, the base's frame end, then the batch storage goes back.
    bool endScene() override;
    //! Swaps through SDL, then clears the named buffers.
    bool swapBuffers(s32 clearFlags = 0) override;
    void clearBuffers(s32 flags) override;
    void setClearColor(const SColor& color) override { ClearColor = color; }
    SColor getClearColor() const override { return ClearColor; }
    void setClearDepth(f32 depth) override { ClearDepth = depth; }
    f32 getClearDepth() const override { return ClearDepth; }
    bool beginScene2D() override;
    bool endScene2D() override;

    // ---- capabilities ----

    bool queryFeature(E_VIDEO_DRIVER_FEATURE feature) const override;

    // ---- transforms and materials ----

    void setTransform(E_TRANSFORMATION_STATE state, const core::CMatrix4<f32>& mat) override;
    const core::CMatrix4<f32>& getTransform(E_TRANSFORMATION_STATE state) const override;
    void setMaterial(const SMaterial& material) override;
    //! Adjusts the caller's material for 2D use, then makes it current.
    void set2DMaterial(SMaterial& material) override;
    void set2DTexture(const ITexture* texture, bool useAlphaChannel) override;
    void set2DUseVertexAlpha(bool useVertexAlpha) override;

    // ---- render targets and view port ----

    //! The colour format is not used.
    ITexture* addRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name = nullptr,
                                     ECOLOR_FORMAT format = ECF_UNKNOWN) override;
    //! false only for a texture of another driver type.
    bool setRenderTarget(ITexture* texture, s32 clearFlags = 3) override;
    //! Clipped to the render target; the GL's view port is set only when
    //! something remains.
    void setViewPort(const core::rect<s32>& area) override;
    void setFog(SColor color = SColor(0, 255, 255, 255), bool linearFog = true, f32 start = 50.0f,
                f32 end = 100.0f, f32 density = 0.01f, bool pixelFog = false, bool rangeFog = false) override;

    // ---- queries ----

    ECOLOR_FORMAT getColorFormat() const override { return ColorFormat; }
    //! The render target's size, or the screen's when drawing to the screen.
    const core::dimension2d<s32>& getCurrentRenderTargetSize() const override;
    const wchar_t* getName() const override { return Name.c_str(); }
    u32 getMaximalPrimitiveCount() const override { return 65535; }
    void OnResize(const core::dimension2d<s32>& size) override;
    E_DRIVER_TYPE getDriverType() const override { return EDT_OPENGL_COMMON; }
    //! No shader programming on this driver: null.
    IGPUProgrammingServices* getGPUProgrammingServices() override;
    //! The screen as an R8G8B8 image, top row first.
    IImage* createScreenShot() override;
    core::stringc getVendorInfo() override { return VendorName; }

    // ---- lights ----

    void deleteAllDynamicLights() override;
    //! Ignored when every GL light is in use.
    void addDynamicLight(const SLight& light) override;
    u32 getMaximalDynamicLightAmount() const override { return getMaxLights(); }
    void setAmbientLight(const SColorf& color) override;

    // ---- clip planes (none are offered: the GL's count is never read) ----

    bool setClipPlane(u32 index, const core::plane3d<f32>& plane, bool enable = false) override;
    void enableClipPlane(u32 index, bool enable) override;

    // ---- screen orientation ----

    //! Rotates 2D output; takes effect the next time the projection is sent.
    void setOrthoOrientation(E_ORTHO_ORIENTATION orientation) override { OrthoOrientation = orientation; }
    E_ORTHO_ORIENTATION getOrthoOrientation() const override { return OrthoOrientation; }
    //! Kept for the scene's camera code; the scissor box follows it.
    void setOrientation3D(E_ORTHO_ORIENTATION orientation) override { Orientation3D = orientation; }
    E_ORTHO_ORIENTATION getOrientation3D() const override { return Orientation3D; }

    // ---- raster state (each flushes the batch first) ----

    void setScissor(const core::rect<s32>& rect) override;
    void resetScissor() override;
    void setColorMask(bool red, bool green, bool blue, bool alpha) override;
    void setDepthRange(f32 zNear, f32 zFar) override;

    // ---- options ----

    //! Switching batching off flushes the batch; while compiling it stays on.
    void setOption(u32 option, bool on) override;

    // ---- shader materials: not supported ----

    s32 addShaderMaterial(const c8* vertexShaderProgram = nullptr, const c8* pixelShaderProgram = nullptr,
                          IShaderConstantSetCallBack* callback = nullptr, E_MATERIAL_TYPE baseMaterial = EMT_SOLID,
                          s32 userData = 0) override;
    s32 addHighLevelShaderMaterial(const c8* vertexShaderProgram, const c8* vertexShaderEntryPointName,
                                   E_VERTEX_SHADER_TYPE vsCompileTarget, const c8* pixelShaderProgram,
                                   const c8* pixelShaderEntryPointName, E_PIXEL_SHADER_TYPE psCompileTarget,
                                   IShaderConstantSetCallBack* callback = nullptr,
                                   E_MATERIAL_TYPE baseMaterial = EMT_SOLID, s32 userData = 0) override;
    //! Null here; the concrete driver reads raw texture files.
    ITexture* createDeviceDependentNativeTextureFromFile(io::IReadFile* file, const c8* name, bool flag) override;

    // ---- material-renderer services ----

    void setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                              bool resetAllRenderstates) override;
    bool setVertexShaderConstant(const c8* name, const f32* floats, int count) override;
    void setVertexShaderConstant(const f32* data, s32 startRegister, s32 constantAmount = 1) override;
    bool setPixelShaderConstant(const c8* name, const f32* floats, int count) override;
    void setPixelShaderConstant(const f32* data, s32 startRegister, s32 constantAmount = 1) override;
    IVideoDriver* getVideoDriver() override { return this; }

    // ---- what the concrete driver supplies ----

    //! A render target backed by a framebuffer object, with one reference.
    virtual ITexture* createDeviceDependentRTTexture(const core::dimension2d<s32>& size, const c8* name, bool flag1,
                                                     bool flag2) = 0;

    // ---- materials and textures ----

    //! Makes the material the current one (in the dynamic batch), flushing
    //! the batch first when the material cannot join it.
    void setCurrentMaterial(const SMaterial& material);
    //! Apply the current material through its renderer, just before a draw.
    void setRenderStates3DMode();
    void setRenderStates2DMode();
    //! Binds a texture to a unit (null switches the unit off); false for a
    //! unit beyond the GL's or a texture of another driver type.
    bool setTexture(u32 unit, const ITexture* texture);
    //! Switches off every unit from the given one; true when each call did.
    bool disableTextures(u32 fromUnit = 0);
    //! The texture bound to a unit, or null.
    const ITexture* getCurrentTexture(u32 unit) const { return unit < 4 ? CurrentTexture[unit] : nullptr; }
    //! Deletes the GL texture object of one of this driver's textures and
    //! leaves the texture (in the table) without one; the driver base's
    //! clearTexture makes no GL call.
    void clearTexture(ITexture* texture) override;

    // ---- matrices ----

    //! Sends the dirty matrices (every one with resetAll); called just before a draw.
    void applyMatricesChanges(bool resetAll);
    //! The GL texture matrix for an engine texture matrix (its 2D part).
    static void createGLTextureMatrix(GLfloat* out, const core::matrix4& m);
    u16 getMatrixDirtyBits() const { return MatrixDirty; }

    // ---- render targets and clip planes ----

    ITexture* addRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name, bool flag1, bool flag2);
    void uploadClipPlane(u32 index);

    //! Reports no error without asking the GL.
    bool testGLError() { return false; }

    // ---- texture environment of the active unit, through the shadow ----

    void setTexEnvMode(GLint mode);
    void setCombineRGB(GLint combine);
    void setCombineAlpha(GLint combine);
    //! argument is 0, 1 or 2.
    void setSourceRGB(u32 argument, GLint source);
    void setSourceAlpha(u32 argument, GLint source);
    void setOperandRGB(u32 argument, GLint operand);
    void setOperandAlpha(u32 argument, GLint operand);
    void setRGBScale(GLfloat scale);
    void setAlphaScale(GLfloat scale);

    //! Software texture-coordinate generation for a unit (E_TEXGEN_MODE).
    void setTexGen(u32 unit, u32 mode);
    u32 getTexGenMask() const { return TexGenMask; }
    u32 getTexGenMode(u32 unit) const { return unit < 4 ? TexGenModes[unit] : 0; }

    // ---- the dynamic batch ----

    //! The storage sizes the next beginScene gives the dynamic batch.
    void setDynamicBatchCapatity(u32 vertexBytes, u32 indexBytes);
    //! The most vertices one batched draw may carry.
    void setMaxBatchSegmentSize(u32 vertices) { MaxBatchSegmentSize = vertices; }
    //! Gives the dynamic batch storage (vertex storage at most what 16-bit
    //! indices can address), from the scratch heap or the general allocator.
    void allocateDynamicBatch(u32 vertexBytes, u32 indexBytes, bool fromScratchHeap);
    //! Takes the batch storage back, reporting its sizes when asked.
    void releaseDynamicBatch(u32* outVertexBytes = nullptr, u32* outIndexBytes = nullptr);

    scene::CBatchBuffer* getDynamicBatch() const { return DynamicBatch; }
    //! The material of the following draws (the dynamic batch's).
    const SMaterial& getCurrentMaterial() const;
    const SMaterial& getLastMaterial() const { return LastMaterial; }
    const SShadowState& getShadowState() const { return ShadowState; }
    E_RENDER_MODE getRenderMode() const { return static_cast<E_RENDER_MODE>(CurrentRenderMode); }
    bool getResetRenderStates() const { return ResetRenderStates; }
    u32 getMaxBatchedVertexCount() const { return MaxBatchedVertexCount; }
    u32 getMaxBatchSegmentSize() const { return MaxBatchSegmentSize; }
    u32 getCurrentVertexArrayMask() const { return CurrentVertexArrayMask; }
    ITexture* getRenderTarget() const { return RenderTargetTexture; }

    // ---- drawing (CCommonGLDriverDraw.cpp) ----

    //! A mesh buffer's GL buffer objects.
    struct SHWBufferLink_opengl : public SHWBufferLink
    {
        explicit SHWBufferLink_opengl(const scene::IMeshBuffer* meshBuffer) : SHWBufferLink(meshBuffer) {}

        GLuint VertexBufferName = 0;
        GLuint IndexBufferName = 0;
        u32 VertexBufferSize = 0;
        u32 IndexBufferSize = 0;
        //! The mesh buffer's mapping hints, copied when the link is made.
        scene::E_HARDWARE_MAPPING MappingHint_Vertex = scene::EHM_NEVER;
        scene::E_HARDWARE_MAPPING MappingHint_Index = scene::EHM_NEVER;
        //! 32-bit indices were uploaded as 16-bit ones.
        bool IndicesConverted = false;
    };

    //! Bytes per vertex by vertex type (type 3 has no single stride).
    static const u32 VertexStrides[4];
    //! GL type of each component type code of S3DVertexComponentArrays.
    static const GLenum VertexComponentTypeMap[7];
    //! GL buffer usage by mapping hint; 0 where ES 1.1 has none.
    static const GLenum HWMappingMap[4];
    //! The index list of every 2D quad.
    static const u16 QuadIndices[6];

    //! The batching front: small indexed triangle draws join the dynamic
    //! batch, the others are drawn at once (CCommonGLDriverBatch.cpp).
    void drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 vertexStart, u32 vertexEnd,
                                 u32 primitiveCount, E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType,
                                 E_INDEX_TYPE iType, IDriverBinding** binding) override;
    //! The direct draw; with fromBufferObject the vertex streams lie in the
    //! bound array buffer, addressed from the position stream.
    void drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 vertexStart, u32 vertexEnd,
                                 u32 primitiveCount, E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType,
                                 E_INDEX_TYPE iType, bool fromBufferObject);
    void drawMeshBuffer(const scene::IMeshBuffer* mb) override;
    //! The number of primitives of a given type that an index list of that
    //! length describes.
    static u32 getPrimitiveCount(scene::E_PRIMITIVE_TYPE type, u32 indexCount);

    void draw3DLine(const core::vector3d<f32>& start, const core::vector3d<f32>& end,
                    SColor color = SColor(0xFFFFFFFF)) override;

    using CNullDriver::draw2DImage;
    void draw2DImage(const ITexture* texture, const core::position2d<s32>& destPos,
                     const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect = nullptr,
                     SColor color = SColor(0xFFFFFFFF), bool useAlphaChannelOfTexture = false) override;
    void draw2DImage(const ITexture* texture, const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect = nullptr, const SColor* colors = nullptr,
                     bool useAlphaChannelOfTexture = false) override;
    //! A row of sub-images without kerning, stopping at the first inverted
    //! source rectangle.
    virtual void draw2DImage(const ITexture* texture, const core::position2d<s32>& pos,
                             const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                             const core::rect<s32>* clipRect, SColor color, bool useAlphaChannelOfTexture);
    void draw2DRectangle(SColor color, const core::rect<s32>& pos, const core::rect<s32>* clip = nullptr) override;
    //! The colours land on the corners upper-left (c0), lower-left (c1),
    //! upper-right (c2) and lower-right (c3).
    void draw2DRectangle(const core::rect<s32>& pos, SColor colorLeftUp, SColor colorRightUp, SColor colorLeftDown,
                         SColor colorRightDown, const core::rect<s32>* clip = nullptr) override;
    //! The textured quad all 2D drawing goes through; colours upper-left,
    //! lower-left, lower-right, upper-right.
    void draw2DRectangle(const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                         const SColor* colors = nullptr, const core::rect<s32>* clip = nullptr) override;
    void draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end,
                    SColor color = SColor(0xFFFFFFFF)) override;
    //! Fills the quad vertices and draws them as two triangles.
    void drawQuads(const core::rect<s32>& destRect, const core::rect<f32>& textureRect, const SColor* colors);

    // Hardware buffers: GL buffer objects for mesh buffers with mapping hints.
    SHWBufferLink* createHardwareBuffer(const scene::IMeshBuffer* mb) override;
    bool updateHardwareBuffer(SHWBufferLink* hwBuffer) override;
    void drawHardwareBuffer(SHWBufferLink* hwBuffer) override;
    void deleteHardwareBuffer(SHWBufferLink* hwBuffer) override;
    bool updateVertexHardwareBuffer(SHWBufferLink_opengl* link);
    bool updateIndexHardwareBuffer(SHWBufferLink_opengl* link);

    // Steps of the direct draw.

    //! Points the GL client arrays at the streams the mask asks for; returns
    //! the mask of what was set up. Dequantised streams push a matrix.
    u32 setupArrays(u32 mask, const S3DVertexComponentArrays& arrays, bool fromBufferObject,
                    bool& matrixModeChanged);
    //! Switches the client arrays to the mask without pointing them anywhere.
    void setupArrayEnables(u32 mask);
    //! Pops what setupArrays pushed.
    void unsetupArrays(u32 mask, const S3DVertexComponentArrays& arrays, bool matrixModeChanged);
    //! Describes interleaved vertices as streams in the scratch component
    //! arrays, with their colours copied into a scratch-heap buffer
    //! (colours: the previous buffer, replaced; released by the caller).
    bool convertVertexType(const void* vertices, u32 vertexStart, u32 vertexEnd, E_VERTEX_TYPE vType,
                           void*& colors);
    //! Software sphere-map coordinates for the units, into scratch-heap
    //! buffers (out[unit], released by the caller).
    void softTexGen(u32 units, void** out, S3DVertexComponentArrays& arrays, u32 vertexStart, u32 vertexEnd);

    // ---- batching, compiling and process buffers (CCommonGLDriverBatch.cpp) ----

    //! The driver binding a mesh buffer carries.
    struct SBinding : public SProcessBufferBindingBase<SBinding, IBatchBinding>
    {
        static constexpr E_DRIVER_TYPE BindingDriverType = EDT_OPENGL_COMMON;

        explicit SBinding(CCommonGLDriver* driver) : Driver(driver) {}
        //! Frees the private buffer.
        ~SBinding() override;
        E_DRIVER_TYPE getDriverType() const override { return BindingDriverType; }
        //! Frees the private buffer and forgets its shape.
        void releaseProcessBuffer();

        CCommonGLDriver* Driver;
    };

    //! Draws (or, while compiling, stores) the pending batch.
    void flush() override;
    void beginCompile(ICompileData* data) override;
    void endCompile() override;
    //! The binding in the slot, made for this driver when the slot is empty;
    //! null for a slot holding another driver's binding.
    SBinding* ensureBinding(IDriverBinding** bindingSlot);
    s32 getProcessBuffer(u32 vertexStart, u32 vertexEnd, u32 components, E_PROCESS_BUFFER_TYPE type,
                         S3DVertexComponentArrays& arrays, IDriverBinding** bindingSlot, bool allocate) override;
    void releaseProcessBuffer(E_PROCESS_BUFFER_TYPE type, void* buffer, u32 vertexStart, u32 recordSize) override;
    //! The batch list of the compile under way, or null.
    scene::IBatchList* getCompileBatchList() const;
    bool isCompiling() const { return CompileData != nullptr; }
    s32 getCurrentBatch() const { return CurrentBatch; }
    u32 getCurrentSegment() const { return CurrentSegment; }

    //! Process-buffer result bits.
    enum E_PROCESS_BUFFER_RESULT
    {
        EPBR_IN_BATCH = 1,
        EPBR_READY = 4,
        EPBR_NOTHING = 8,
        EPBR_REFUSED = 16
    };

    //! The largest vertex storage 16-bit indices can address: 65535 vertices
    //! of the widest layout (44 bytes).
    static const u32 MAX_DYNAMIC_BATCH_VERTEX_BYTES = 65535u * 44u;

protected:
    //! Registers the material renderers in material-type order.
    virtual void createMaterialRenderers() = 0;

    //! Whether material may join a batch drawn with batchMaterial: same key,
    //! type and state, same textures, and the same diffuse colour unless it
    //! travels in the vertex colours. Texture matrices are not compared.
    static bool isBatchCompatible(const SMaterial& batchMaterial, const SMaterial& material);
    //! Every field and layer of two materials with the same type and key.
    static bool isSameRenderState(const SMaterial& a, const SMaterial& b);
    //! The batch's vertex layout from the current material.
    void refreshVertexAttributeMask();
    //! Steps 2-5 of applying the current material.
    void applyCurrentMaterial();
    //! Sends a material colour as four floats.
    void setMaterialColor(GLenum parameter, const u8* rgba);
    SShadowState::STexEnv& activeTexEnv();

    // ---- fields ----

    core::stringw Name;
    core::matrix4 Matrices[ETS_COUNT];
    u16 MatrixDirty;
    core::matrix4 SavedProjection;
    core::matrix4 SavedWorld;
    core::matrix4 SavedView;
    s32 CurrentRenderMode;
    E_ORTHO_ORIENTATION OrthoOrientation;
    E_ORTHO_ORIENTATION Orientation3D;
    SColor ClearColor;
    f32 ClearDepth;
    bool ResetRenderStates;
    bool BatchingBefore2D;
    bool Flushing;
    bool LastFlushing;
    scene::CBatchBuffer* DynamicBatch;
    u32 MaxBatchSegmentSize;
    u32 MaxBatchedVertexCount;
    SMaterial LastMaterial;
    u32 CurrentVertexArrayMask;

    // Compiling into a batch list.
    ICompileData* CompileData;
    s32 CurrentBatch;
    u32 CurrentSegment;
    u32 SavedSegmentSize;
    u32 SavedVertexBytes;
    u32 SavedIndexBytes;
    bool SavedBatching;
    bool DynamicBatchFromScratch;

    u32 DynamicBatchVertexBytes;
    u32 DynamicBatchIndexBytes;
    ITexture* RenderTargetTexture;
    const ITexture* CurrentTexture[4];
    // Serials of the cached textures: a texture destroyed while bound and a
    // new one made at its address must not share a cache entry.
    u32 CurrentTextureSerial[4];
    s32 LastSetLight;
    core::array<core::plane3df> UserClipPlanes;
    core::array<bool> UserClipPlaneEnabled;
    core::dimension2d<s32> RenderTargetSize;
    core::stringc VendorName;
    core::matrix4 RTTFlipMatrix;
    SShadowState ShadowState;
    SQuadVertex Quad2DVertices[4];
    S3DVertexComponentArrays QuadComponents;
    u32 TexGenMask;
    u32 TexGenModes[4];
    ECOLOR_FORMAT ColorFormat;
    S3DVertexComponentArrays ScratchComponents;

    // ---- drawing and batching state ----

    //! Binds a buffer object through the shadow.
    void bindArrayBuffer(GLuint name);
    void bindElementArrayBuffer(GLuint name);
    //! Empties the batch, storing it first while compiling when its current
    //! list batch has segments.
    void storeOrDiscardBatch();
    //! Whether the batch has room for k more vertices and n more indices.
    bool batchHasRoom(u32 vertexCount, u32 indexCount) const;
    //! Set by the batching front when the draw added a compile segment.
    bool SegmentAdded = false;
};

} // namespace video
} // namespace duz
