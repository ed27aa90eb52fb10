// The common GL driver: construction and initialisation, the current material
// and its application through the material renderers, the basic render
// states, texture binding, the texture-environment shadow, the 2D and 3D
// render modes and the driver options. Transforms, lights and the frame
// state are in CCommonGLDriverTransforms.cpp.
#include "video/CCommonGLDriver.h"

#include "core/IdentityMatrix.h"
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "device/SVedidozeCreationParameters.h"
#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "video/CCommonGLTexture.h"
#include "video/EMaterialFlags.h"
#include "video/IMaterialRenderer.h"

#include <algorithm>

namespace duz
{
namespace video
{

// Indexed with the low three bits of a material's z-buffer function, so any stored value lands
// inside the table: 3 gives GL_LEQUAL, and 9 & 7 = 1 gives GL_LESS. The order of the entries is
// therefore part of the material format and must not change.
const GLenum CCommonGLDriver::ZBufferFuncMap[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

namespace
{


// Material types that draw blended and so leave depth writes off unless
// driver option 64 asks for them.
bool isTransparentForDepthWrites(u32 type)
{
    switch (type)
    {
    case EMT_TRANSPARENT_ADD_COLOR:
    case EMT_TRANSPARENT_ALPHA_CHANNEL:
    case EMT_TRANSPARENT_VERTEX_ALPHA:
    case EMT_TRANSPARENT_REFLECTION_2_LAYER:
    case EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA:
    case EMT_2D_ALPHA:
        return true;
    default:
        return false;
    }
}

// Writes the channels in the order red, green, blue, alpha, which is the order setMaterialColor
// passes on to the GL. `out` needs room for four bytes.
inline void colorBytes(SColor c, u8* out)
{
    out[0] = static_cast<u8>(c.getRed());
    out[1] = static_cast<u8>(c.getGreen());
    out[2] = static_cast<u8>(c.getBlue());
    out[3] = static_cast<u8>(c.getAlpha());
}

inline bool sameBytes(const u8* a, const u8* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// Two texture matrices of layers count as equal when they are the same
// object, when either layer has none, when both are flagged identity, or
// when all their elements match.
bool sameTextureMatrix(const core::matrix4* a, const core::matrix4* b)
{
    // A missing matrix matches anything, so the relation is not transitive: two different matrices
    // can both match a layer that has none.
    if (a == b || !a || !b)
        return true;
    if (a->getDefinitelyIdentityMatrix() && b->getDefinitelyIdentityMatrix())
        return true;
    // The comparison is exact, so matrices that differ by a rounding error count as different.
    // That costs a repeated state change but never skips a needed one.
    for (u32 i = 0; i < 16; ++i)
        if ((*a)[i] != (*b)[i])
            return false;
    return true;
}

} // namespace

// The body fills in starting values and makes the batch; the GL itself is first addressed in
// genericDriverInit. CurrentRenderMode starts as ERM_NONE and ResetRenderStates as true, so the
// first 3D setup sends the complete state instead of trusting a comparison with LastMaterial.
CCommonGLDriver::CCommonGLDriver(const SVedidozeCreationParameters& params, io::IFileSystem* io)
    : CNullDriver(io, params.WindowSize), MatrixDirty(0), CurrentRenderMode(ERM_NONE), OrthoOrientation(EOO_270),
      Orientation3D(EOO_0), ClearColor(0u), ClearDepth(1.0f), ResetRenderStates(true), BatchingBefore2D(false),
      Flushing(false), LastFlushing(false), DynamicBatch(nullptr), MaxBatchSegmentSize(256),
      MaxBatchedVertexCount(256), CurrentVertexArrayMask(0), CompileData(nullptr), CurrentBatch(-1),
      CurrentSegment(0), SavedSegmentSize(0), SavedVertexBytes(0), SavedIndexBytes(0), SavedBatching(false),
      DynamicBatchFromScratch(false), DynamicBatchVertexBytes(0x20000), DynamicBatchIndexBytes(0x4000),
      RenderTargetTexture(nullptr), LastSetLight(-1), RenderTargetSize(0, 0), TexGenMask(0), ColorFormat(ECF_R8G8B8)
{
    for (u32 i = 0; i < 4; ++i)
    {
        CurrentTexture[i] = nullptr;
        CurrentTextureSerial[i] = 0;
        TexGenModes[i] = ETGM_NONE;
    }
    // Opaque white corners at the origin, so that the colour is neutral until a quad is written.
    for (SQuadVertex& v : Quad2DVertices)
        v = SQuadVertex{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, SColor(0xFFFFFFFFu)};
    // Made here rather than by the initialisation, so that the current
    // material always has a home; it touches no GL state.
    DynamicBatch = DUZ_NEW scene::CBatchBuffer(this);
}

CCommonGLDriver::~CCommonGLDriver()
{
    // Storage lent to the batch goes back to where it came from.
    releaseDynamicBatch();
    // Dropped only after its storage has been released, because releaseDynamicBatch reads the
    // buffer pointers out of the batch.
    if (DynamicBatch)
        DynamicBatch->drop();
    // With the pointer cleared, another call of releaseDynamicBatch returns at once.
    DynamicBatch = nullptr;
    deleteMaterialRenders();
}

bool CCommonGLDriver::initDriver(const core::dimension2d<s32>& screenSize, bool /*vsync*/, bool stencilBuffer)
{
    return genericDriverInit(screenSize, stencilBuffer);
}

bool CCommonGLDriver::genericDriverInit(const core::dimension2d<s32>& screenSize, bool stencilBuffer)
{
    const SGLFunctions& g = gl();

    // The version text widened character by character.
    Name = L"";
    const c8* version = reinterpret_cast<const c8*>(g.glGetString(GL_VERSION));
    // glGetString returns null when there is no usable context; Name then stays empty. Clearing
    // Name first keeps a second initialisation from appending to the old text.
    if (version)
        for (const c8* p = version; *p; ++p)
            Name.append(static_cast<wchar_t>(*p));
    printVersion();

    const c8* renderer = reinterpret_cast<const c8*>(g.glGetString(GL_RENDERER));
    const c8* vendor = reinterpret_cast<const c8*>(g.glGetString(GL_VENDOR));
    if (renderer && vendor)
    {
        os::Printer::log(renderer, vendor, ELL_INFORMATION);
        VendorName = vendor;
    }

    // Forgets bindings remembered from earlier, so that setTexture does not skip a bind on the
    // strength of a stale entry.
    for (u32 i = 0; i < 4; ++i)
    {
        CurrentTexture[i] = nullptr;
        CurrentTextureSerial[i] = 0;
    }

    initExtensions(stencilBuffer);

    ClearColor = SColor(0u);
    ClearDepth = 1.0f;
    g.glViewport(0, 0, screenSize.Width, screenSize.Height);

    setAmbientLight(SColorf(0.0f, 0.0f, 0.0f, 0.0f));

    g.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    g.glDepthFunc(GL_LEQUAL);
    // The GL's own default is counter-clockwise. The front and back culling flags in
    // setBasicRenderStates are meant relative to this clockwise winding.
    g.glFrontFace(GL_CW);

    // Emptied before being refilled, so a repeated initialisation still ends with exactly
    // MaxUserClipPlanes entries in both lists, index for index, all disabled.
    UserClipPlanes.clear();
    UserClipPlaneEnabled.clear();
    for (u32 i = 0; i < MaxUserClipPlanes; ++i)
    {
        UserClipPlanes.push_back(core::plane3df(core::vector3df(0.0f, 1.0f, 0.0f), -0.0f));
        UserClipPlaneEnabled.push_back(false);
    }

    // The 2D quads: positions, texture coordinates and colours of one
    // 24-byte record each.
    QuadComponents = S3DVertexComponentArrays();
    // The streams point straight into the member array Quad2DVertices, so new quad data is seen
    // without setting them again, but the pointers hold only as long as this object stays where it
    // is. The stride is five floats and a four-byte colour: 5 * 4 + 4 = 24.
    QuadComponents.Position = {S3DVertexComponentArrays::ECT_FLOAT, &Quad2DVertices[0].X,
                               static_cast<s32>(sizeof(SQuadVertex))};
    QuadComponents.TexCoord[0].Stream = {S3DVertexComponentArrays::ECT_FLOAT, &Quad2DVertices[0].U,
                                         static_cast<s32>(sizeof(SQuadVertex))};
    QuadComponents.Color0 = {S3DVertexComponentArrays::ECT_UNSIGNED_BYTE, &Quad2DVertices[0].Color,
                             static_cast<s32>(sizeof(SQuadVertex))};
    MaxBatchSegmentSize = 256;
    MaxBatchedVertexCount = 256;
    DynamicBatchVertexBytes = 0x20000;
    DynamicBatchIndexBytes = 0x4000;
    SavedVertexBytes = 0;
    SavedIndexBytes = 0;
    // Tells releaseDynamicBatch which way to free. It can be switched here without harm only while
    // no storage is lent to the batch.
    DynamicBatchFromScratch = true;

    // Has to come before setRenderStates3DMode: applyCurrentMaterial looks renderers up by
    // material type, and with an empty list it would set nothing yet still clear
    // ResetRenderStates.
    createMaterialRenderers();

    g.glDisable(GL_BLEND);
    g.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);

    setRenderStates3DMode();

    // With the alpha test on, this drops just the fragments whose alpha is 0.
    g.glAlphaFunc(GL_GREATER, 0.0f);

    // Passes the stored fog values through the setter again, so that the fresh GL state agrees
    // with the fields.
    setFog(FogColor, LinearFog, FogStart, FogEnd, FogDensity, PixelFog, RangeFog);

    TexGenMask = 0;
    for (u32 i = 0; i < 4; ++i)
        TexGenModes[i] = ETGM_NONE;

    // Render targets are upside down for the GL: v runs the other way.
    RTTFlipMatrix = core::matrix4(core::matrix4::EM4CONST_NOTHING);
    // Only the diagonal is set here. Element 5 is the y scale, so -1 mirrors v and leaves u alone.
    RTTFlipMatrix[0] = 1.0f;
    RTTFlipMatrix[5] = -1.0f;
    RTTFlipMatrix[10] = 1.0f;
    RTTFlipMatrix[15] = 1.0f;

    // The position array is never switched off.
    g.glEnableClientState(GL_VERTEX_ARRAY);
    CurrentVertexArrayMask = DynamicBatch->getComponentFlags();

    g.glMatrixMode(GL_MODELVIEW);
    clearBuffers(1);
    return true;
}

// ---- capabilities and options ----

bool CCommonGLDriver::queryFeature(E_VIDEO_DRIVER_FEATURE feature) const
{
    // The qualified call takes the answer from the GL extension handler.
    return CCommonGLExtensionHandler::queryFeature(feature);
}

void CCommonGLDriver::setOption(u32 option, bool on)
{
    // The base records the option before the flush below. The base version is called by name here
    // and further down, so that switching batching back on does not run this override again.
    CNullDriver::setOption(option, on);
    if ((option & EVDO_BATCHING) && !on)
    {
        // Geometry already collected is drawn now, since later draws may no longer go through the
        // batch.
        flush();
        // A compile records through the batch: batching stays on meanwhile.
        if (CompileData)
            CNullDriver::setOption(EVDO_BATCHING, true);
    }
}

IGPUProgrammingServices* CCommonGLDriver::getGPUProgrammingServices()
{
    // The shader entry points from here on share one pattern: they log, change nothing, and return
    // null, -1 or false where there is a result.
    os::Printer::log("Error: CCommonGLDriver::getGPUProgrammingServices() not supported.", ELL_INFORMATION);
    return nullptr;
}

s32 CCommonGLDriver::addShaderMaterial(const c8*, const c8*, IShaderConstantSetCallBack*, E_MATERIAL_TYPE, s32)
{
    os::Printer::log("Error: CCommonGLDriver::addShaderMaterial() not supported.", ELL_INFORMATION);
    // No material type was added: -1, never the number of an existing type.
    return -1;
}

s32 CCommonGLDriver::addHighLevelShaderMaterial(const c8*, const c8*, E_VERTEX_SHADER_TYPE, const c8*, const c8*,
                                                E_PIXEL_SHADER_TYPE, IShaderConstantSetCallBack*, E_MATERIAL_TYPE,
                                                s32)
{
    os::Printer::log("Error: CCommonGLDriver::addHighLevelShaderMaterial() not supported.", ELL_INFORMATION);
    return -1;
}

bool CCommonGLDriver::setVertexShaderConstant(const c8*, const f32*, int)
{
    os::Printer::log("Error: CCommonGLDriver::setVertexShaderConstant() not supported.", ELL_INFORMATION);
    return false;
}

void CCommonGLDriver::setVertexShaderConstant(const f32*, s32, s32)
{
    // There is no return value, so the log line is the caller's only sign that the constant was
    // not set.
    os::Printer::log("Error: CCommonGLDriver::setVertexShaderConstant() not supported.", ELL_INFORMATION);
}

bool CCommonGLDriver::setPixelShaderConstant(const c8*, const f32*, int)
{
    os::Printer::log("Error: CCommonGLDriver::setPixelShaderConstant() not supported.", ELL_INFORMATION);
    return false;
}

void CCommonGLDriver::setPixelShaderConstant(const f32*, s32, s32)
{
    os::Printer::log("Error: CCommonGLDriver::setPixelShaderConstant() not supported.", ELL_INFORMATION);
}

ITexture* CCommonGLDriver::createDeviceDependentNativeTextureFromFile(io::IReadFile*, const c8*, bool)
{
    // Null for any input; the file is not read, so its position stays as the caller left it.
    return nullptr;
}

// ---- the current material ----

const SMaterial& CCommonGLDriver::getCurrentMaterial() const
{
    // The current material lives inside the batch, and this is a reference to it. Its contents
    // change with the next setCurrentMaterial, set2DTexture or set2DUseVertexAlpha, so a caller
    // that needs the old values has to copy them.
    return DynamicBatch->getMaterial();
}

// Decides whether geometry with material m may join what was collected under c. Texture matrices
// are not part of the test, unlike in isSameRenderState.
bool CCommonGLDriver::isBatchCompatible(const SMaterial& c, const SMaterial& m)
{
    // Different hashes settle the matter cheaply. Equal hashes prove nothing, because two
    // materials can share one, so the fields are still compared.
    if (c.getHashValue() != m.getHashValue())
        return false;
    if (c.getMaterialType() != m.getMaterialType() || c.getAmbientColor() != m.getAmbientColor() ||
        c.getEmissiveColor() != m.getEmissiveColor() || c.getSpecularColor() != m.getSpecularColor() ||
        c.getShininess() != m.getShininess() || c.getThickness() != m.getThickness() ||
        c.getFlags() != m.getFlags() || c.getZBufferFunc() != m.getZBufferFunc())
        return false;
    // The diffuse colour of a batchable material travels in the vertex colours.
    if (!m.isDiffuseBatchable() && c.getDiffuseColor() != m.getDiffuseColor())
        return false;
    for (u32 i = 0; i < 4; ++i)
        if (c.getParam(i) != m.getParam(i))
            return false;
    for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i)
        if (c.getTexture(i) != m.getTexture(i))
            return false;
    return true;
}

// Tells whether b's state, already sent, also serves for a. Material type and hash are not looked
// at here; applyCurrentMaterial compares them before it calls. The diffuse colour counts in every
// case, even when it travels in the vertex colours, and so do the texture matrices.
bool CCommonGLDriver::isSameRenderState(const SMaterial& a, const SMaterial& b)
{
    if (a.getAmbientColor() != b.getAmbientColor() || a.getDiffuseColor() != b.getDiffuseColor() ||
        a.getEmissiveColor() != b.getEmissiveColor() || a.getSpecularColor() != b.getSpecularColor() ||
        a.getShininess() != b.getShininess() || a.getThickness() != b.getThickness() ||
        a.getFlags() != b.getFlags() || a.getZBufferFunc() != b.getZBufferFunc())
        return false;
    for (u32 i = 0; i < 4; ++i)
        if (a.getParam(i) != b.getParam(i))
            return false;
    for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i)
    {
        if (a.getTexture(i) != b.getTexture(i))
            return false;
        if (!sameTextureMatrix(a.getTextureMatrixPointer(i), b.getTextureMatrixPointer(i)))
            return false;
    }
    return true;
}

void CCommonGLDriver::setMaterial(const SMaterial& material)
{
    setCurrentMaterial(material);
}

void CCommonGLDriver::setCurrentMaterial(const SMaterial& material)
{
    // A reference into the batch, so the assignment below replaces the material that pending
    // vertices would be drawn with.
    SMaterial& current = DynamicBatch->getMaterial();
    // Must happen before the assignment: the vertices collected so far belong to the old material.
    // Without batching nothing is flushed here.
    if (getOption(EVDO_BATCHING) && !isBatchCompatible(current, material))
        flush();

    current = material;
    // The vertex layout follows from the material, so it is brought up to date before the stride
    // and the component flags are read below.
    refreshVertexAttributeMask();

    const u32 stride = DynamicBatch->getVertexStride();
    // Whole vertices that fit into the configured storage. With 4096 bytes and a stride of 24 that
    // is 170, which is below a segment size of 256 and becomes the limit; with 0x20000 bytes it is
    // 5461 and the segment size wins. A stride of 0 gives 0 instead of a division by zero.
    const u32 fit = stride ? DynamicBatchVertexBytes / stride : 0;
    MaxBatchedVertexCount = MaxBatchSegmentSize < fit ? MaxBatchSegmentSize : fit;

    const u32 mask = DynamicBatch->getComponentFlags();
    for (u32 i = 0; i < 4; ++i)
    {
        // The texture coordinate flags are consecutive bits, one for each layer. A layer whose
        // coordinates the batch does not carry keeps whatever matrix it had.
        if (!(mask & (scene::CBatchBuffer::ECF_TEXCOORD_0 << i)))
            continue;
        const E_TRANSFORMATION_STATE state = static_cast<E_TRANSFORMATION_STATE>(ETS_TEXTURE_0 + i);
        const core::matrix4* layerMatrix = current.getTextureMatrixPointer(i);
        // A layer with its own matrix has it set on each call. One without falls back to identity,
        // which is sent only if the stored matrix is not already flagged as identity.
        if (layerMatrix)
        {
            setTransform(state, *layerMatrix);
        }
        else if (!Matrices[state].getDefinitelyIdentityMatrix())
        {
            setTransform(state, core::IdentityMatrix);
        }
        else
        {
            // An identity over a render target still needs the flip.
            const ITexture* t = current.getTexture(i);
            if (t && t->isRenderTarget())
                setTransform(state, core::IdentityMatrix);
        }
    }
}

void CCommonGLDriver::refreshVertexAttributeMask()
{
    // The mask is worked out from the material as it stands now, so this has to be called after
    // each direct edit of the batch's material. commitMaterialChanges runs only when the set of
    // components really differs.
    const u32 mask = scene::CBatchBuffer::getComponentFlagsForMaterial(this, DynamicBatch->getMaterial());
    if (mask != DynamicBatch->getComponentFlags())
        DynamicBatch->commitMaterialChanges(mask);
}

// Turns the caller's own material into a 2D one and makes it current. A material with none of the
// four tested flags is taken as already prepared and keeps its type; beginScene2D relies on the
// default depth write flag to get into the conversion.
void CCommonGLDriver::set2DMaterial(SMaterial& material)
{
    // A copy taken before the edits, so the later tests still see the flags the caller passed in.
    const u32 flags = material.getFlags();
    if (flags & (EMF_LIGHTING | EMF_ZBUFFER | EMF_ZWRITE_ENABLE | EMF_BACK_FACE_CULLING))
    {
        // Either alpha source, vertex or texture, is enough to need blending; with neither the
        // quad is drawn solid.
        material.setMaterialType((flags & (EMF_2D_USE_VERTEX_ALPHA | EMF_2D_USE_TEXTURE_ALPHA)) ? EMT_2D_ALPHA
                                                                                                : EMT_SOLID);
        material.setFlag(EMF_ZBUFFER, false);
        material.setFlag(EMF_ZWRITE_ENABLE, false);
        // Unlit, the diffuse colour can always travel in the vertex colours.
        if (flags & EMF_LIGHTING)
            material.setFlag(EMF_LIGHTING, false);
        material.setFlag(EMF_BACK_FACE_CULLING, false);
    }
    // A compatible material leaves the batch untouched, and more quads can be added to the same
    // batch. The current material then keeps its own diffuse colour even if the new one differs.
    if (isBatchCompatible(DynamicBatch->getMaterial(), material))
        return;
    // Unconditional, whereas setCurrentMaterial flushes only while batching is on.
    flush();
    setCurrentMaterial(material);
}

// Edits the batch's material in place, so the work of setCurrentMaterial is avoided when only the
// texture changes. Both the texture and its alpha use must match for the early return.
void CCommonGLDriver::set2DTexture(const ITexture* texture, bool useAlphaChannel)
{
    SMaterial& c = DynamicBatch->getMaterial();
    if (c.getTexture(0) == texture && c.getFlag(EMF_2D_USE_TEXTURE_ALPHA) == useAlphaChannel)
        return;
    // Quads collected so far refer to the old texture and must be drawn before the material
    // changes under them.
    if (getOption(EVDO_BATCHING))
        flush();
    // Turning texture alpha off does not by itself make the type solid: vertex alpha may still ask
    // for blending. set2DUseVertexAlpha applies the same rule from the other side.
    c.setMaterialType((useAlphaChannel || c.getFlag(EMF_2D_USE_VERTEX_ALPHA)) ? EMT_2D_ALPHA : EMT_SOLID);
    c.setFlag(EMF_2D_USE_TEXTURE_ALPHA, useAlphaChannel);
    if (c.getTexture(0) != texture)
        c.setTexture(0, const_cast<ITexture*>(texture));
    // The edit went round setCurrentMaterial, so the vertex components have to be checked against
    // the changed material here.
    refreshVertexAttributeMask();
}

void CCommonGLDriver::set2DUseVertexAlpha(bool useVertexAlpha)
{
    SMaterial& c = DynamicBatch->getMaterial();
    if (c.getFlag(EMF_2D_USE_VERTEX_ALPHA) == useVertexAlpha)
        return;
    // As in set2DTexture, pending quads are drawn with the type they were collected under.
    if (getOption(EVDO_BATCHING))
        flush();
    c.setMaterialType((useVertexAlpha || c.getFlag(EMF_2D_USE_TEXTURE_ALPHA)) ? EMT_2D_ALPHA : EMT_SOLID);
    c.setFlag(EMF_2D_USE_VERTEX_ALPHA, useVertexAlpha);
    refreshVertexAttributeMask();
}

// ---- applying the current material ----

void CCommonGLDriver::setRenderStates3DMode()
{
    if (CurrentRenderMode != ERM_3D)
    {
        // Coming from 2D (or from nothing): blending off and every state and
        // matrix sent again.
        gl().glDisable(GL_BLEND);
        gl().glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        // Makes applyCurrentMaterial skip its comparison, as LastMaterial does not describe the
        // blend state just set.
        ResetRenderStates = true;
        MatrixDirty |= EMDB_VIEW | EMDB_WORLD | EMDB_PROJECTION;
    }
    applyCurrentMaterial();
    // Set after the material has been applied, so a renderer called meanwhile still finds the
    // previous mode.
    CurrentRenderMode = ERM_3D;
}

void CCommonGLDriver::setRenderStates2DMode()
{
    applyCurrentMaterial();
}

void CCommonGLDriver::applyCurrentMaterial()
{
    const SMaterial& c = DynamicBatch->getMaterial();
    const u32 rendererCount = MaterialRenderers.size();
    const u32 type = c.getMaterialType();
    const u32 lastType = LastMaterial.getMaterialType();

    bool apply = true;
    // Ordered from cheap to costly: the full field comparison runs only when type and hash already
    // agree.
    if (!ResetRenderStates && type == lastType && c.getHashValue() == LastMaterial.getHashValue() &&
        isSameRenderState(c, LastMaterial))
        apply = false;

    if (apply)
    {
        // The old renderer undoes its own state before the new one sets up, so that leftovers of
        // one type do not leak into the next. An index beyond the list is skipped here and below.
        if (type != lastType && lastType < rendererCount)
            MaterialRenderers[lastType].Renderer->onUnsetMaterial();
        // Gets LastMaterial to work out the differences, which is why that is overwritten only
        // afterwards.
        if (type < rendererCount)
            MaterialRenderers[type].Renderer->onSetMaterial(c, LastMaterial, ResetRenderStates, this);
        LastMaterial = c;
        ResetRenderStates = false;
    }
    else
    {
        // The same material binds nothing again: a texture whose sampling
        // changed since (a fill that clamps the bitmap another repeated)
        // sends its new parameters now.
        bool switched = false;
        for (u32 i = 0; i < MATERIAL_MAX_TEXTURES && i < MaxTextureUnits; ++i)
        {
            const ITexture* texture = c.getTexture(i);
            // Textures without changed parameters cost nothing here.
            if (!texture || !texture->getDirtyBits())
                continue;
            // The unit is selected first because setTexture does not do so when the texture is
            // already bound, and GL texture parameters go to the texture of the active unit.
            if (MultiTextureExtension)
            {
                setActiveTexture(GL_TEXTURE0 + i);
                switched = switched || i != 0;
            }
            setTexture(i, texture);
        }
        // Needed only if a higher unit was selected; renderers expect unit 0 to be active.
        if (switched)
            setActiveTexture(GL_TEXTURE0);
    }

    // Runs on each call, even when the material was unchanged and onSetMaterial was skipped.
    if (type < rendererCount)
        MaterialRenderers[type].Renderer->onRender(this, EVT_STANDARD);
}

// Scales bytes to the range 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2, and sets both faces
// alike. The shadow is not touched here; the caller updates it.
void CCommonGLDriver::setMaterialColor(GLenum parameter, const u8* rgba)
{
    const GLfloat c[4] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
    gl().glMaterialfv(GL_FRONT_AND_BACK, parameter, c);
}

void CCommonGLDriver::setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                                           bool resetAllRenderstates)
{
    const SGLFunctions& g = gl();
    SShadowState::SMaterial& shadow = ShadowState.Material;
    const u32 flags = material.getFlags();
    const u32 lastFlags = lastMaterial.getFlags();
    // True if any of the given bits differs between the two materials, or if everything is to be
    // sent. Flags outside `bits` have no influence.
    auto changed = [&](u32 bits) { return resetAllRenderstates || (flags & bits) != (lastFlags & bits); };
    auto enable = [&](GLenum cap, bool on) {
        if (on)
            g.glEnable(cap);
        else
            g.glDisable(cap);
    };

    // Colours: compared with the shadow whatever the reset flag says.
    if (resetAllRenderstates || (flags & EMF_LIGHTING))
    {
        u8 bytes[4];
        colorBytes(material.getAmbientColor(), bytes);
        // Ambient is noted in the shadow even while GL_COLOR_MATERIAL is on and overrides it; the
        // branch that switches that off sends it again from there.
        if (!sameBytes(shadow.Ambient, bytes))
        {
            setMaterialColor(GL_AMBIENT, bytes);
            std::copy(bytes, bytes + 4, shadow.Ambient);
        }

        colorBytes(material.getDiffuseColor(), bytes);
        if (material.isDiffuseBatchable())
        {
            // The vertex colours supply the diffuse colour.
            if (!ShadowState.ColorMaterial)
            {
                g.glEnable(GL_COLOR_MATERIAL);
                ShadowState.ColorMaterial = true;
            }
            // Recorded without a GL call, since the vertex colours override the material's diffuse
            // for now. The shadow may thus differ from the GL until GL_COLOR_MATERIAL is switched
            // off.
            std::copy(bytes, bytes + 4, shadow.Diffuse);
        }
        else
        {
            if (!sameBytes(shadow.Diffuse, bytes))
            {
                setMaterialColor(GL_DIFFUSE, bytes);
                std::copy(bytes, bytes + 4, shadow.Diffuse);
            }
            if (ShadowState.ColorMaterial)
            {
                // The GL took ambient and diffuse from the vertex colours
                // meanwhile: send the real ones again.
                g.glDisable(GL_COLOR_MATERIAL);
                // The order matters: while GL_COLOR_MATERIAL is enabled, the GL ignores direct
                // changes to the colours it tracks, so both are sent after the disable.
                ShadowState.ColorMaterial = false;
                setMaterialColor(GL_AMBIENT, shadow.Ambient);
                setMaterialColor(GL_DIFFUSE, shadow.Diffuse);
            }
        }

        if (shadow.Shininess != material.getShininess())
        {
            g.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.getShininess());
            shadow.Shininess = material.getShininess();
        }

        if (material.getShininess() != 0.0f)
        {
            colorBytes(material.getSpecularColor(), bytes);
            if (!sameBytes(shadow.Specular, bytes))
            {
                setMaterialColor(GL_SPECULAR, bytes);
                std::copy(bytes, bytes + 4, shadow.Specular);
            }
        }

        colorBytes(material.getEmissiveColor(), bytes);
        if (!sameBytes(shadow.Emission, bytes))
        {
            setMaterialColor(GL_EMISSION, bytes);
            std::copy(bytes, bytes + 4, shadow.Emission);
        }
    }

    if (changed(EMF_GOURAUD_SHADING))
        g.glShadeModel((flags & EMF_GOURAUD_SHADING) ? GL_SMOOTH : GL_FLAT);

    if (changed(EMF_LIGHTING))
        enable(GL_LIGHTING, (flags & EMF_LIGHTING) != 0);

    if (changed(EMF_ZBUFFER))
        enable(GL_DEPTH_TEST, (flags & EMF_ZBUFFER) != 0);

    // Only the low three bits count, in the comparison as in the table lookup, so 1 and 9 are the
    // same function and send nothing.
    if (resetAllRenderstates || (material.getZBufferFunc() & 7) != (lastMaterial.getZBufferFunc() & 7))
        g.glDepthFunc(ZBufferFuncMap[material.getZBufferFunc() & 7]);

    // Always sent: transparent types keep depth writes off unless option 64
    // asks for them.
    const bool depthWrite = (flags & EMF_ZWRITE_ENABLE) &&
                            (getOption(EVDO_ZWRITE_ON_TRANSPARENT) ||
                             !isTransparentForDepthWrites(material.getMaterialType()));
    g.glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);

    // Both flags are tested together because they share one GL switch and one mode: a change in
    // either needs the whole decision again.
    if (changed(EMF_BACK_FACE_CULLING | EMF_FRONT_FACE_CULLING))
    {
        const bool front = (flags & EMF_FRONT_FACE_CULLING) != 0;
        const bool back = (flags & EMF_BACK_FACE_CULLING) != 0;
        if (front || back)
        {
            // With both flags set, polygons vanish altogether while points and lines are still
            // drawn, as GL culling applies to polygons only.
            g.glCullFace(front && back ? GL_FRONT_AND_BACK : (front ? GL_FRONT : GL_BACK));
            g.glEnable(GL_CULL_FACE);
        }
        else
        {
            g.glDisable(GL_CULL_FACE);
        }
    }

    if (changed(EMF_FOG_ENABLE))
        enable(GL_FOG, (flags & EMF_FOG_ENABLE) != 0);

    if (changed(EMF_NORMALIZE_NORMALS))
        enable(GL_NORMALIZE, (flags & EMF_NORMALIZE_NORMALS) != 0);

    if (resetAllRenderstates || material.getThickness() != lastMaterial.getThickness())
    {
        // One thickness serves points and lines, so the two sizes change together.
        g.glPointSize(material.getThickness());
        g.glLineWidth(material.getThickness());
    }

    // Renderers rely on unit 0 being active afterwards.
    if (MultiTextureExtension)
        setActiveTexture(GL_TEXTURE0);
}

// ---- textures ----

bool CCommonGLDriver::setTexture(u32 unit, const ITexture* texture)
{
    if (unit >= MaxTextureUnits)
        return false;

    // The serial is compared as well as the address, because a new texture can be created where a
    // deleted one used to be. Null matches null without a serial.
    if (texture == CurrentTexture[unit] && (!texture || texture->getSerial() == CurrentTextureSerial[unit]))
    {
        // The texture is already bound, so just its changed parameters are sent. The unit is not
        // selected on this path; it must be active already, as applyCurrentMaterial arranges.
        if (texture && texture->getDirtyBits())
            static_cast<const CCommonGLTexture*>(texture)->updateParameters();
        return true;
    }

    if (MultiTextureExtension)
        setActiveTexture(GL_TEXTURE0 + unit);
    // Recorded before the ownership check below, which takes the entry back if the texture is
    // refused.
    CurrentTexture[unit] = texture;
    CurrentTextureSerial[unit] = texture ? texture->getSerial() : 0;

    const SGLFunctions& g = gl();
    if (!texture)
    {
        g.glDisable(GL_TEXTURE_2D);
        return true;
    }

    // Guards the cast to CCommonGLTexture further down. The entry is reset to null and the unit
    // disabled, so the record and the GL agree, and another attempt with the same texture is
    // checked again.
    if (texture->getDriverType() != getDriverType())
    {
        CurrentTexture[unit] = nullptr;
        g.glDisable(GL_TEXTURE_2D);
        os::Printer::log("Fatal Error: Tried to set a texture not owned by this driver.", ELL_ERROR);
        return false;
    }

    const CCommonGLTexture* glTexture = static_cast<const CCommonGLTexture*>(texture);
    ++TextureBindings;
    g.glEnable(GL_TEXTURE_2D);
    g.glBindTexture(GL_TEXTURE_2D, glTexture->getOpenGLTextureName());
    // After the bind, since GL texture parameters apply to the texture bound at that moment.
    if (texture->getDirtyBits())
        glTexture->updateParameters();
    return true;
}

// Deletes the GL object but keeps the ITexture. Null and textures of another driver type are
// ignored, the latter because the cast would not hold for them.
void CCommonGLDriver::clearTexture(ITexture* texture)
{
    if (!texture || texture->getDriverType() != getDriverType())
        return;
    CCommonGLTexture* glTexture = static_cast<CCommonGLTexture*>(texture);
    const GLuint name = glTexture->getOpenGLTextureName();
    if (name)
        gl().glDeleteTextures(1, &name);
    // A name of 0 marks the GL object as gone, so a second call deletes nothing.
    glTexture->SetTextureName(0);
}

bool CCommonGLDriver::disableTextures(u32 fromUnit)
{
    bool result = true;
    // Using &= rather than && lets the loop go on to the remaining units after a failure. A
    // fromUnit at or above MaxTextureUnits does nothing and returns true.
    for (u32 i = fromUnit; i < MaxTextureUnits; ++i)
        result &= setTexture(i, nullptr);
    return result;
}

// ---- texture environment of the active unit ----

CCommonGLDriver::SShadowState::STexEnv& CCommonGLDriver::activeTexEnv()
{
    // GL_TEXTURE2 gives 2. The subtraction is unsigned, so a value below GL_TEXTURE0 wraps to a
    // huge number, and the clamp keeps that inside the array too.
    u32 unit = ExtensionShadowState.ActiveTexture - GL_TEXTURE0;
    if (unit > 3)
        unit = 3;
    return ShadowState.TexEnv[unit];
}

namespace
{
// Stores the value and returns true only if it differs, so each setter below makes a GL call just
// for real changes. This works only as long as the environment is changed through these setters
// and nowhere else.
template <class T>
inline bool update(T& shadow, T value)
{
    if (shadow == value)
        return false;
    shadow = value;
    return true;
}
} // namespace

// Like the setters after it, this acts on the active unit, both in the GL and in the shadow, so
// setActiveTexture has to come first.
void CCommonGLDriver::setTexEnvMode(GLint mode)
{
    if (update(activeTexEnv().Mode, mode))
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

void CCommonGLDriver::setCombineRGB(GLint combine)
{
    if (update(activeTexEnv().CombineRGB, combine))
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, combine);
}

void CCommonGLDriver::setCombineAlpha(GLint combine)
{
    if (update(activeTexEnv().CombineAlpha, combine))
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, combine);
}

void CCommonGLDriver::setSourceRGB(u32 argument, GLint source)
{
    // The range is tested before update, so an argument of 3 or more touches neither the array nor
    // the GL. The GL numbers the sources consecutively: argument 1 turns GL_SRC0_RGB into
    // GL_SRC1_RGB. The three setters after this one work the same way.
    if (argument < 3 && update(activeTexEnv().Arguments[argument].SourceRGB, source))
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + argument, source);
}

void CCommonGLDriver::setSourceAlpha(u32 argument, GLint source)
{
    if (argument < 3 && update(activeTexEnv().Arguments[argument].SourceAlpha, source))
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + argument, source);
}

void CCommonGLDriver::setOperandRGB(u32 argument, GLint operand)
{
    if (argument < 3 && update(activeTexEnv().Arguments[argument].OperandRGB, operand))
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + argument, operand);
}

void CCommonGLDriver::setOperandAlpha(u32 argument, GLint operand)
{
    if (argument < 3 && update(activeTexEnv().Arguments[argument].OperandAlpha, operand))
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + argument, operand);
}

void CCommonGLDriver::setRGBScale(GLfloat scale)
{
    // The GL accepts 1, 2 and 4 as scales, here and for alpha. The shadow takes any value, so it
    // matches the GL only for those.
    if (update(activeTexEnv().RGBScale, scale))
        gl().glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
}

void CCommonGLDriver::setAlphaScale(GLfloat scale)
{
    if (update(activeTexEnv().AlphaScale, scale))
        gl().glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, scale);
}

// Only records the mode; no GL call is made here. TexGenMask has bit n set exactly when unit n has
// a mode other than ETGM_NONE: with a mask of 5, switching unit 2 off leaves 1. Units from 4 up
// are ignored.
void CCommonGLDriver::setTexGen(u32 unit, u32 mode)
{
    if (unit >= 4)
        return;
    TexGenModes[unit] = mode;
    if (mode != ETGM_NONE)
        TexGenMask |= 1u << unit;
    else
        TexGenMask &= ~(1u << unit);
}

// ---- render modes ----

bool CCommonGLDriver::beginScene2D()
{
    // Pending geometry still belongs to the matrices and material that are about to be replaced.
    flush();

    // 2D drawing is always batched.
    BatchingBefore2D = getOption(EVDO_BATCHING);
    // The base version is enough, as the flush above has just been done.
    if (!BatchingBefore2D)
        CNullDriver::setOption(EVDO_BATCHING, true);

    // There is one set of saved values, so beginScene2D and endScene2D must come in pairs and
    // cannot be nested: a second begin would overwrite the 3D matrices with the 2D ones. The
    // texture matrices are not saved; setCurrentMaterial sets them for the layers in use.
    SavedProjection = Matrices[ETS_PROJECTION];
    SavedWorld = Matrices[ETS_WORLD];
    SavedView = Matrices[ETS_VIEW];

    setTransform(ETS_VIEW, core::IdentityMatrix);
    setTransform(ETS_WORLD, core::IdentityMatrix);
    setTransform(ETS_TEXTURE_0, core::IdentityMatrix);
    setTransform(ETS_TEXTURE_1, core::IdentityMatrix);

    CurrentRenderMode = ERM_2D;

    // Gouraud shading, the batchable bit and depth writes (which
    // set2DMaterial takes away again).
    SMaterial material;
    material.setFlag(EMF_LIGHTING, false);
    material.setFlag(EMF_ZBUFFER, false);
    material.setFlag(EMF_BACK_FACE_CULLING, false);
    set2DMaterial(material);
    // With the reset flag set, the flag states are sent whatever LastMaterial contains. The
    // colours still go through the shadow comparison.
    setBasicRenderStates(material, LastMaterial, true);

    // Maps x from 0 to w onto -1 to 1 and y from 0 to h onto 1 to -1 (y
    // grows downwards): the edges of the target's pixels onto its edges, so
    // a texel drawn 1:1 covers exactly its pixel and is not resampled. Depth
    // z goes onto 0.5z + 0.5. An empty target keeps a finite scale.
    const core::dimension2d<s32>& size = getCurrentRenderTargetSize();
    const f32 w = size.Width > 0 ? static_cast<f32>(size.Width) : 1.0f;
    const f32 h = size.Height > 0 ? static_cast<f32>(size.Height) : 1.0f;
    core::matrix4 projection(core::matrix4::EM4CONST_NOTHING);
    // For a target 800 wide the scale is 0.0025, so x = 400 gives 400 * 0.0025 - 1 = 0, the
    // middle, and x = 800 gives 1. Elements 12 to 14 hold the translation.
    projection[0] = 2.0f / w;
    projection[5] = -2.0f / h;
    projection[10] = 0.5f;
    projection[12] = -1.0f;
    projection[13] = 1.0f;
    projection[14] = 0.5f;
    projection[15] = 1.0f;
    setTransform(ETS_PROJECTION, projection);
    return true;
}

bool CCommonGLDriver::endScene2D()
{
    // Has to come first: the collected quads need the 2D projection and matrices that are replaced
    // below.
    flush();
    if (!BatchingBefore2D)
        CNullDriver::setOption(EVDO_BATCHING, false);
    // Since the mode is put back to ERM_3D right here, setRenderStates3DMode will not see a change
    // of mode; this flag is what makes the next applyCurrentMaterial send everything.
    ResetRenderStates = true;
    CurrentRenderMode = ERM_3D;
    setTransform(ETS_WORLD, SavedWorld);
    setTransform(ETS_VIEW, SavedView);
    setTransform(ETS_PROJECTION, SavedProjection);
    return true;
}

// ---- the dynamic batch's storage ----

void CCommonGLDriver::setDynamicBatchCapatity(u32 vertexBytes, u32 indexBytes)
{
    // Just noted: storage already lent to the batch keeps its size, and MaxBatchedVertexCount
    // follows at the next setCurrentMaterial.
    DynamicBatchVertexBytes = vertexBytes;
    DynamicBatchIndexBytes = indexBytes;
}

void CCommonGLDriver::allocateDynamicBatch(u32 vertexBytes, u32 indexBytes, bool fromScratchHeap)
{
    // Storage still lent from before goes back first, so none is lost.
    releaseDynamicBatch();
    // Changed only after the release above, which still needs the old value to free the old
    // storage the way it was obtained.
    DynamicBatchFromScratch = fromScratchHeap;

    // A size of 0 allocates nothing and leaves that buffer null, as the release set it. The same
    // holds for the indices.
    if (vertexBytes)
    {
        if (vertexBytes > MAX_DYNAMIC_BATCH_VERTEX_BYTES)
            vertexBytes = MAX_DYNAMIC_BATCH_VERTEX_BYTES;
        void* p = fromScratchHeap ? allocProcessBuffer(static_cast<s32>(vertexBytes))
                                  : static_cast<void*>(DUZ_NEW u8[vertexBytes]);
        // If no memory was obtained the capacity is given as 0, so the batch never claims room it
        // does not have.
        DynamicBatch->setVertexBuffer(p, p ? vertexBytes : 0, false, false);
    }
    // Allocated after the vertices; releaseDynamicBatch depends on this order when it hands
    // scratch blocks back. Unlike the vertex size, the index size is not capped.
    if (indexBytes)
    {
        void* p = fromScratchHeap ? allocProcessBuffer(static_cast<s32>(indexBytes))
                                  : static_cast<void*>(DUZ_NEW u8[indexBytes]);
        DynamicBatch->setIndexBuffer(p, p ? indexBytes : 0, false, false);
    }
}

// Frees the batch's storage and optionally reports its sizes, so a caller can allocate the same
// amount again later. Without a batch it returns before writing the outputs, so the caller should
// initialise them.
void CCommonGLDriver::releaseDynamicBatch(u32* outVertexBytes, u32* outIndexBytes)
{
    if (!DynamicBatch)
        return;
    if (outVertexBytes)
        *outVertexBytes = DynamicBatch->getVertexCapacityBytes();
    // Indices take two bytes each, so a capacity of 8192 is reported as 16384 bytes. Both sizes
    // are read before the buffers are reset below.
    if (outIndexBytes)
        *outIndexBytes = (DynamicBatch->getIndexCapacity() * 2u) & ~1u;

    // The pointers are copied out first, because resetting the buffers at the end loses them.
    scene::CBatchBuffer::CBuffers& b = DynamicBatch->getBuffers();
    void* vertices = b.VertexBegin;
    void* indices = b.IndexBegin;
    // The scratch heap is a stack: the later block goes back first.
    if (DynamicBatchFromScratch)
    {
        duz::releaseProcessBuffer(indices);
        duz::releaseProcessBuffer(vertices);
    }
    else
    {
        // Matches the u8 arrays made in allocateDynamicBatch; delete[] accepts null, so a buffer
        // that was never allocated is no special case.
        delete[] static_cast<u8*>(indices);
        delete[] static_cast<u8*>(vertices);
    }
    // Leaves the batch without storage, so releasing again, as allocateDynamicBatch and the
    // destructor may do, does not free the same blocks twice.
    DynamicBatch->setVertexBuffer(nullptr, 0, false, false);
    DynamicBatch->setIndexBuffer(nullptr, 0, false, false);
}

} // namespace video
} // namespace duz
