/*
 * Drives OpenGL ES 1 on top of the common GL driver: it presents frames, makes textures, fills the
 * table of material renderers and draws stencil shadows. createOpenGLDriver checks for a current
 * context, then builds the driver and returns it only if initDriver succeeds. A shadow takes two
 * steps, in this order: drawStencilShadowVolume counts volume faces in the stencil buffer without
 * writing colour or depth, then drawStencilShadow blends a quad wherever the count is not zero.
 * Both save the GL state they change and restore it before returning.
 */
#include "video/COpenGLESDriver.h"

#include "core/DuzAlloc.h"
#include "device/SVedidozeCreationParameters.h"
#include "os/os.h"
#include "video/CCommonGLMaterialRenderer.h"
#include "video/COpenGLESTexture.h"
#include "video/SGLFunctions.h"

namespace duz
{
namespace video
{

COpenGLESDriver::COpenGLESDriver(const SVedidozeCreationParameters& params, io::IFileSystem* io)
    : CCommonGLDriver(params, io)
{
}

COpenGLESDriver::~COpenGLESDriver()
{
    // Done here rather than left to the base destructor, so the textures, which were given this
    // driver, go while it is still a complete COpenGLESDriver.
    deleteAllTextures();
}

E_DRIVER_TYPE COpenGLESDriver::getDriverType() const
{
    return EDT_OPENGL_ES1;
}

bool COpenGLESDriver::swapBuffers(s32 clearFlags)
{
    // The context is made with EGL on SDL's window (SDL 1.2 knows only
    // desktop GL), so the frame is presented through EGL's current surface.
    const SGLFunctions& g = gl();
    // The display and surface are looked up on each call, so the frame goes to whatever is current
    // on this thread. With none current, presenting is skipped but the clear below still runs.
    const EGLDisplay display = g.eglGetCurrentDisplay();
    const EGLSurface surface = g.eglGetCurrentSurface(EGL_DRAW);
    if (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE)
        g.eglSwapBuffers(display, surface);
    // Clearing has to follow the swap: done earlier, it would wipe the finished frame before it is
    // shown. With flags of 0 nothing is cleared.
    if (clearFlags != 0)
        clearBuffers(clearFlags);
    return true;
}

ITexture* COpenGLESDriver::createDeviceDependentTexture(IImage* surface, const c8* name)
{
    return DUZ_NEW COpenGLESTexture(surface, name, this);
}

ITexture* COpenGLESDriver::createDeviceDependentNativeTextureFromFile(io::IReadFile* file, const c8* name, bool flag)
{
    COpenGLESTexture* texture = DUZ_NEW COpenGLESTexture(file, name, flag, this);
    // A constructor cannot return failure, so the texture is asked afterwards whether the file
    // gave a usable image. Dropping it gives up the only reference held here, and the caller sees
    // null instead of a broken texture.
    if (!texture->isValid())
    {
        texture->drop();
        return nullptr;
    }
    return texture;
}

// The two unnamed switches are accepted to match the base signature and have no effect here.
ITexture* COpenGLESDriver::createDeviceDependentRTTexture(const core::dimension2d<s32>& size, const c8* name, bool,
                                                          bool)
{
    return DUZ_NEW COpenGLESTexture(size, name, this, false);
}

void COpenGLESDriver::createMaterialRenderers()
{
    // Registration order gives the material type numbers 0 to 26.
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_SOLID(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_SOLID_2_LAYER(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_SOLID_2_LAYER_DECAL(this));

    // One object serves the seven light-map variants; it reads the variant
    // from the material type.
    IMaterialRenderer* lightmap = DUZ_NEW CCommonGLMaterialRenderer_LIGHTMAP(this);
    // Each pass adds the same object under the next number, so types 3 to 9 share it. The drop
    // after the loop gives up only the creating reference and must not come before the entries are
    // added.
    for (u32 i = EMT_LIGHTMAP; i <= EMT_LIGHTMAP_LIGHTING_M4; ++i)
        addMaterialRenderer(lightmap);
    lightmap->drop();

    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_DETAIL_MAP(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_SPHERE_MAP(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_REFLECTION_2_LAYER(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_TRANSPARENT_ADD_COLOR(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_TRANSPARENT_ALPHA_CHANNEL(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_TRANSPARENT_ALPHA_CHANNEL_REF(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_TRANSPARENT_VERTEX_ALPHA(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_TRANSPARENT_REFLECTION_2_LAYER(this));

    // Normal and parallax maps have no fixed-function form.
    IMaterialRenderer* unsupported = DUZ_NEW CCommonGLMaterialRenderer_UNSUPPORTED(this);
    // These take numbers 18 to 23. The slots must be filled even though nothing here can draw
    // them, otherwise the three renderers below would move down from 24, 25 and 26 and materials
    // would pick the wrong one.
    for (u32 i = EMT_NORMAL_MAP_SOLID; i <= EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA; ++i)
        addMaterialRenderer(unsupported);
    unsupported->drop();

    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_ONETEXTURE_BLEND(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_TRANSPARENT_TEXTURE_VERTEX_ALPHA(this));
    addAndDropMaterialRenderer(DUZ_NEW CCommonGLMaterialRenderer_2D_ALPHA(this));
}

// ---- stencil shadows ----

namespace
{

// The GL state that the two shadow passes change, read back from the GL
// before and written back after, so the driver's shadows stay true.
struct SSavedShadowState
{
    // The initial values are the GL's own defaults, so a query that fails and writes nothing still
    // leaves a legal value to restore. A pass fills the common fields and its own extra ones; the
    // fields it does not fill it does not write back either.
    GLboolean Lighting = GL_FALSE;
    GLboolean Fog = GL_FALSE;
    GLboolean StencilTest = GL_FALSE;
    GLboolean CullFace = GL_FALSE;
    GLboolean Blend = GL_FALSE;
    GLboolean PolygonOffsetFill = GL_FALSE;
    GLboolean DepthMask = GL_TRUE;
    GLboolean ColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLint DepthFunc = GL_LESS;
    GLint StencilFunc = GL_ALWAYS;
    GLint StencilRef = 0;
    GLint StencilValueMask = ~0;
    GLint StencilWriteMask = ~0;
    GLint StencilFail = GL_KEEP;
    GLint StencilPassDepthFail = GL_KEEP;
    GLint StencilPassDepthPass = GL_KEEP;
    GLint CullFaceMode = GL_BACK;
    GLint ShadeModel = GL_SMOOTH;
    GLint FrontFace = GL_CCW;
    GLint BlendSrc = GL_ONE;
    GLint BlendDst = GL_ZERO;
    GLfloat PolygonOffsetFactor = 0.0f;
    GLfloat PolygonOffsetUnits = 0.0f;
};

void setEnabled(GLenum cap, GLboolean on)
{
    if (on)
        gl().glEnable(cap);
    else
        gl().glDisable(cap);
}

// What both passes save.
void saveCommon(SSavedShadowState& s)
{
    const SGLFunctions& g = gl();
    s.Lighting = g.glIsEnabled(GL_LIGHTING);
    s.Fog = g.glIsEnabled(GL_FOG);
    s.StencilTest = g.glIsEnabled(GL_STENCIL_TEST);
    g.glGetBooleanv(GL_DEPTH_WRITEMASK, &s.DepthMask);
    // This query writes four values, one for each colour channel, so the target must be an array
    // of four.
    g.glGetBooleanv(GL_COLOR_WRITEMASK, s.ColorMask);
    g.glGetIntegerv(GL_DEPTH_FUNC, &s.DepthFunc);
    g.glGetIntegerv(GL_STENCIL_FUNC, &s.StencilFunc);
    g.glGetIntegerv(GL_STENCIL_REF, &s.StencilRef);
    g.glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.StencilValueMask);
    g.glGetIntegerv(GL_STENCIL_WRITEMASK, &s.StencilWriteMask);
    g.glGetIntegerv(GL_STENCIL_FAIL, &s.StencilFail);
    g.glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.StencilPassDepthFail);
    g.glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.StencilPassDepthPass);
}

// Counterpart of saveCommon: a state added to one must be added to the other, or a shadow pass
// leaks it into later drawing.
void restoreCommon(const SSavedShadowState& s)
{
    const SGLFunctions& g = gl();
    setEnabled(GL_LIGHTING, s.Lighting);
    setEnabled(GL_FOG, s.Fog);
    setEnabled(GL_STENCIL_TEST, s.StencilTest);
    g.glDepthMask(s.DepthMask);
    g.glColorMask(s.ColorMask[0], s.ColorMask[1], s.ColorMask[2], s.ColorMask[3]);
    g.glDepthFunc(static_cast<GLenum>(s.DepthFunc));
    // Queries deliver masks as signed integers. The cast brings back the full bit pattern: an
    // all-ones mask is read as -1 and becomes 0xFFFFFFFF again.
    g.glStencilFunc(static_cast<GLenum>(s.StencilFunc), s.StencilRef, static_cast<GLuint>(s.StencilValueMask));
    g.glStencilMask(static_cast<GLuint>(s.StencilWriteMask));
    g.glStencilOp(static_cast<GLenum>(s.StencilFail), static_cast<GLenum>(s.StencilPassDepthFail),
                  static_cast<GLenum>(s.StencilPassDepthPass));
}

} // namespace

// With a buffer bound, glVertexPointer and glColorPointer take their pointer as an offset into
// that buffer, so both shadow passes call this before passing client memory. The cached binding
// spares a needless GL call and is updated along with the real one.
void COpenGLESDriver::unbindArrayBuffer()
{
    if (ShadowState.ArrayBuffer != 0)
    {
        gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        ShadowState.ArrayBuffer = 0;
    }
}

// Adds one volume to the stencil counts. The stencil is not cleared here, so several volumes can
// add up before drawStencilShadow is called once. The count is in vertices, three for each
// triangle, as it goes straight to glDrawArrays.
void COpenGLESDriver::drawStencilShadowVolume(const core::vector3d<f32>* triangles, s32 count, bool zfail)
{
    if (!StencilBuffer || !triangles || count <= 0)
        return;

    // The volume is drawn outside the material machinery: let the current
    // renderer take back what it set, and have the next material sent whole.
    if (getRenderMode() == ERM_3D)
    {
        const u32 type = getCurrentMaterial().getMaterialType();
        // The material type is an index into the renderer table; a number past its end has no
        // renderer to notify.
        if (type < MaterialRenderers.size())
            MaterialRenderers[type].Renderer->onUnsetMaterial();
        ResetRenderStates = true;
    }

    const SGLFunctions& g = gl();
    SSavedShadowState s;
    saveCommon(s);
    s.CullFace = g.glIsEnabled(GL_CULL_FACE);
    s.PolygonOffsetFill = g.glIsEnabled(GL_POLYGON_OFFSET_FILL);
    g.glGetIntegerv(GL_CULL_FACE_MODE, &s.CullFaceMode);
    g.glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.PolygonOffsetFactor);
    g.glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.PolygonOffsetUnits);

    g.glDisable(GL_LIGHTING);
    g.glDisable(GL_FOG);
    g.glDepthFunc(GL_LEQUAL);
    // Depth and colour writes are off because the volume must only be tested against the scene:
    // written depth would hide the scene and spoil the second draw's depth test.
    g.glDepthMask(GL_FALSE);
    g.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    g.glEnable(GL_STENCIL_TEST);
    g.glEnable(GL_POLYGON_OFFSET_FILL);
    g.glPolygonOffset(0.0f, 1.0f);

    // The triangles are client memory: no buffer object may be bound.
    unbindArrayBuffer();
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glVertexPointer(3, GL_FLOAT, sizeof(core::vector3d<f32>), triangles);

    // All stencil bits are made writable and the test passes everywhere, so only the depth test
    // decides which operation is applied.
    g.glStencilMask(~0u);
    g.glStencilFunc(GL_ALWAYS, 0, ~0u);
    g.glEnable(GL_CULL_FACE);

    if (zfail)
    {
        // Depth-fail counting: back faces hidden by the scene add one, then hidden front faces
        // take one away. For a surface inside the volume only the back face lies behind it, giving
        // 1, which means shadow; for one in front of the whole volume both do, giving 1 - 1 = 0.
        // Incrementing must come first, since GL_DECR stops at 0 and an early decrement would be
        // lost.
        g.glStencilOp(GL_KEEP, GL_INCR, GL_KEEP);
        g.glCullFace(GL_FRONT);
        g.glDrawArrays(GL_TRIANGLES, 0, count);

        g.glStencilOp(GL_KEEP, GL_DECR, GL_KEEP);
        g.glCullFace(GL_BACK);
        g.glDrawArrays(GL_TRIANGLES, 0, count);
    }
    else
    {
        // Depth-pass counting: visible front faces add one, then visible back faces take one away.
        // A surface inside the volume has only the front face before it and ends at 1; a surface
        // beyond the volume has both and ends at 0. The increment comes first here for the same
        // reason.
        g.glCullFace(GL_BACK);
        g.glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        g.glDrawArrays(GL_TRIANGLES, 0, count);

        g.glCullFace(GL_FRONT);
        g.glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        g.glDrawArrays(GL_TRIANGLES, 0, count);
    }

    // One volume counts as one draw call in the statistics, although it is drawn twice.
    ++DrawCalls;

    restoreCommon(s);
    setEnabled(GL_CULL_FACE, s.CullFace);
    g.glCullFace(static_cast<GLenum>(s.CullFaceMode));
    // Left on, the offset would push every later polygon back.
    g.glPolygonOffset(s.PolygonOffsetFactor, s.PolygonOffsetUnits);
    setEnabled(GL_POLYGON_OFFSET_FILL, s.PolygonOffsetFill);
}

// Darkens the shadowed pixels after the volumes have been counted. Without a stencil buffer there
// are no counts to test, so nothing is drawn.
void COpenGLESDriver::drawStencilShadow(bool clearStencilBuffer, SColor leftUpEdge, SColor rightUpEdge,
                                        SColor leftDownEdge, SColor rightDownEdge)
{
    if (!StencilBuffer)
        return;

    disableTextures(0);

    const SGLFunctions& g = gl();
    SSavedShadowState s;
    saveCommon(s);
    s.Blend = g.glIsEnabled(GL_BLEND);
    g.glGetIntegerv(GL_SHADE_MODEL, &s.ShadeModel);
    g.glGetIntegerv(GL_FRONT_FACE, &s.FrontFace);
    g.glGetIntegerv(GL_BLEND_SRC, &s.BlendSrc);
    g.glGetIntegerv(GL_BLEND_DST, &s.BlendDst);

    g.glDisable(GL_LIGHTING);
    g.glDisable(GL_FOG);
    g.glDepthMask(GL_FALSE);
    g.glShadeModel(GL_FLAT);
    g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.glEnable(GL_BLEND);
    // The alpha of the edge colours sets the shadow's strength: black with alpha 128 turns a
    // channel of 200 into 200 * (1 - 128 / 255), about 100.
    g.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.glEnable(GL_STENCIL_TEST);
    // Only pixels with a count other than 0 are drawn. The operation keeps the counts, so they
    // survive the draw if the caller does not ask for a clear.
    g.glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    g.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    ++DrawCalls;

    g.glPushMatrix();
    g.glLoadIdentity();

    // The corners run left up, left down, right up, right down, so the strip's two triangles fill
    // the rectangle. The colour array below must follow this order, which differs from the order
    // of the parameters.
    const GLfloat positions[4 * 3] = {-1.1f, 1.1f, 0.9f, -1.1f, -1.1f, 0.9f, 1.1f, 1.1f, 0.9f, 1.1f, -1.1f, 0.9f};
    // SColor keeps red, green, blue, alpha in memory order: the GL's byte order.
    const SColor colors[4] = {leftUpEdge, leftDownEdge, rightUpEdge, rightDownEdge};

    unbindArrayBuffer();
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glVertexPointer(3, GL_FLOAT, 0, positions);
    const bool colorArrayWasOn = (getCurrentVertexArrayMask() & 0x4) != 0;
    if (!colorArrayWasOn)
        g.glEnableClientState(GL_COLOR_ARRAY);
    g.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SColor), colors);
    g.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The driver's array cache says the colour array is off: keep it true,
    // so no later draw reads colours from this stack frame.
    if (!colorArrayWasOn)
        g.glDisableClientState(GL_COLOR_ARRAY);

    // The clear has to wait until the quad has been tested against the counts; it lets the next
    // shadows start again from a cleared stencil.
    if (clearStencilBuffer)
        g.glClear(GL_STENCIL_BUFFER_BIT);

    g.glPopMatrix();

    restoreCommon(s);
    setEnabled(GL_BLEND, s.Blend);
    g.glShadeModel(static_cast<GLenum>(s.ShadeModel));
    g.glFrontFace(static_cast<GLenum>(s.FrontFace));
    g.glBlendFunc(static_cast<GLenum>(s.BlendSrc), static_cast<GLenum>(s.BlendDst));
}

// ---- creation ----

namespace
{

// The driver needs a current GL ES context; without one every GL call would
// go nowhere and the driver would report a GL that is not there.
bool hasUsableGL()
{
    // Checked before the version, because glGetString has no meaningful answer without a current
    // context.
    if (gl().eglGetCurrentContext() == EGL_NO_CONTEXT)
    {
        os::Printer::log("Could not create the OpenGL ES driver: no GL context is current.", ELL_ERROR);
        return false;
    }
    const GLubyte* version = gl().glGetString(GL_VERSION);
    if (!version || !version[0])
    {
        os::Printer::log("Could not create the OpenGL ES driver: the GL reports no version.", ELL_ERROR);
        return false;
    }
    return true;
}

} // namespace

IVideoDriver* createOpenGLDriver(const SVedidozeCreationParameters& params, io::IFileSystem* io)
{
    if (!hasUsableGL())
        return nullptr;

    COpenGLESDriver* driver = DUZ_NEW COpenGLESDriver(params, io);
    // Initialisation is a separate step so that its failure can be reported. The half-made driver
    // is then dropped and the caller gets null; on success the caller receives the creating
    // reference and has to drop it.
    if (!driver->initDriver(params.WindowSize, params.Vsync, params.Stencilbuffer))
    {
        driver->drop();
        return nullptr;
    }
    return driver;
}

// A second entry point with the same result, including null on failure.
IVideoDriver* createOpenGLES1Driver(const SVedidozeCreationParameters& params, io::IFileSystem* io)
{
    return createOpenGLDriver(params, io);
}

} // namespace video
} // namespace duz
