// The common GL driver's matrices and frame state: the transforms and their
// lazy sending, the rotated 2D output, lights, ambient light and fog, the
// view port and scissor box, colour mask and depth range, user clip planes,
// render targets and screenshots, and the clearing of buffers.
#include "video/CCommonGLDriver.h"

#include "core/IdentityMatrix.h"
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "video/CCommonGLTexture.h"
#include "video/IImage.h"
#include "video/SLight.h"

#include <SDL/SDL.h>

#include <cmath>
#include <cstring>

namespace duz
{
namespace video
{

namespace
{


// The identity within the engine's tolerance: diagonal within 1e-6 of 1,
// everything else within 1e-6 of 0.
bool isIdentityWithinTolerance(const core::matrix4& m)
{
    // A set flag is proof enough, so the sixteen comparisons run only when it is clear. A clear
    // flag says nothing about the contents, since writable access alone clears it.
    if (m.getDefinitelyIdentityMatrix())
        return true;
    for (u32 i = 0; i < 16; ++i)
    {
        // The diagonal of a 4x4 matrix sits at indices 0, 5, 10 and 15, the multiples of 5.
        const f32 expected = (i % 5 == 0) ? 1.0f : 0.0f;
        if (std::fabs(m[i] - expected) > 1e-6f)
            return false;
    }
    return true;
}

bool isRenderTarget(const ITexture* t)
{
    return t && t->isRenderTarget();
}

} // namespace

// ---- transforms ----

void CCommonGLDriver::setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& mat)
{
    // Nothing but the stored matrix and its dirty bit changes here; applyMatricesChanges sends the
    // result later, so several sets between two draws cost one load. States outside the listed
    // ones are ignored.
    switch (state)
    {
    case ETS_VIEW:
        // The pending batch is drawn with the old view.
        flush();
        Matrices[ETS_VIEW] = mat;
        // The bit is raised after flush(), because drawing the batch runs through the same dirty
        // bits and could clear one set earlier.
        MatrixDirty |= EMDB_VIEW;
        break;
    case ETS_WORLD:
        // Batched vertices are moved into world space as they enter the
        // batch, and in 2D the world matrix never reaches the GL.
        Matrices[ETS_WORLD] = mat;
        if (CurrentRenderMode != ERM_2D)
            MatrixDirty |= EMDB_WORLD;
        break;
    case ETS_PROJECTION:
        flush();
        Matrices[ETS_PROJECTION] = mat;
        MatrixDirty |= EMDB_PROJECTION;
        break;
    case ETS_TEXTURE_0:
    case ETS_TEXTURE_1:
    case ETS_TEXTURE_2:
    case ETS_TEXTURE_3:
    {
        // The shift below relies on the four texture states and their four dirty bits both being
        // consecutive. ETS_TEXTURE_2 gives unit 2 and so the bit two places above EMDB_TEXTURE_0.
        // No flush is needed, as batched coordinates no longer depend on these matrices.
        const u32 unit = state - ETS_TEXTURE_0;
        core::matrix4& stored = Matrices[state];
        stored = mat;
        // Marked identity only when it is one and no render target needs
        // the flip applied on top of it.
        const bool identity = isIdentityWithinTolerance(mat) &&
                              !isRenderTarget(DynamicBatch->getMaterial().getTexture(unit));
        if (identity)
            stored.makeIdentity();
        else if (stored.getDefinitelyIdentityMatrix())
            (void)stored.pointer(); // writable access clears the flag
        MatrixDirty |= static_cast<u16>(EMDB_TEXTURE_0 << unit);
        break;
    }
    default:
        break;
    }
}

// A state past the end yields the shared identity instead of reading outside Matrices. For a
// matrix still marked dirty, the value returned is newer than the one the GL holds.
const core::matrix4& CCommonGLDriver::getTransform(E_TRANSFORMATION_STATE state) const
{
    return state < ETS_COUNT ? Matrices[state] : core::IdentityMatrix;
}

// Widens an engine texture matrix to the 4x4 form the GL expects. Texture coordinates arrive as
// (s, t, 0, 1), so an offset only takes effect in the fourth column, at 12 and 13. With m[0] = 2,
// m[4] = 0 and m[8] = 0.25, s = 0.5 becomes 2 * 0.5 + 0.25 = 1.25.
void CCommonGLDriver::createGLTextureMatrix(GLfloat* out, const core::matrix4& m)
{
    // The 2D part: rotation and scale in 0, 1, 4, 5, translation in 8, 9.
    out[0] = m[0];
    out[1] = m[1];
    out[2] = 0.0f;
    out[3] = 0.0f;
    out[4] = m[4];
    out[5] = m[5];
    out[6] = 0.0f;
    out[7] = 0.0f;
    out[8] = 0.0f;
    out[9] = 0.0f;
    out[10] = 1.0f;
    out[11] = 0.0f;
    out[12] = m[8];
    out[13] = m[9];
    out[14] = 0.0f;
    out[15] = 1.0f;
}

// Sends the pending matrices in the order model-view, projection, textures. Flushing selects
// between two sets of GL state: the batch needs the plain view and identity texture matrices,
// while other draws need view times world and the stored texture matrices. resetAll reloads
// everything whatever the dirty bits say.
void CCommonGLDriver::applyMatricesChanges(bool resetAll)
{
    const SGLFunctions& g = gl();
    const bool flushing = Flushing;

    // Entering or leaving the drawing of the batch changes what the
    // model-view has to hold.
    if (flushing != LastFlushing)
    {
        // On entry the view alone must be loaded. On the way out a reload is needed only if the
        // world matrix is not the identity, for otherwise the view left by the batch is already
        // the right model-view.
        if (flushing)
            MatrixDirty |= EMDB_VIEW;
        else if (!Matrices[ETS_WORLD].getDefinitelyIdentityMatrix())
            MatrixDirty |= EMDB_VIEW | EMDB_WORLD;
        LastFlushing = flushing;
    }

    // Outside the batch, texture matrices left at the identity for it are
    // pending too: they must come back even when nothing else changed.
    const bool texturesPending = !flushing && (MatrixDirty & EMDB_TEXTURES_IDENTITY_FOR_BATCH);
    if (!resetAll && !(MatrixDirty & 0x7F) && !texturesPending)
        return;

    // A world change alone is not sent during the batch; its bit stays pending for the first draw
    // outside it. The load relies on the matrix mode being GL_MODELVIEW, which the projection and
    // texture steps below restore when they finish.
    if (resetAll || (MatrixDirty & EMDB_VIEW) || ((MatrixDirty & EMDB_WORLD) && !flushing))
    {
        const core::matrix4& view = Matrices[ETS_VIEW];
        const core::matrix4& world = Matrices[ETS_WORLD];
        if (flushing || world.getDefinitelyIdentityMatrix())
        {
            // The batch holds world-space vertices.
            g.glLoadMatrixf(view.pointer());
        }
        else if (view.getDefinitelyIdentityMatrix())
        {
            g.glLoadMatrixf(world.pointer());
        }
        else
        {
            const core::matrix4 modelView = view * world;
            g.glLoadMatrixf(modelView.pointer());
        }
        // Clip planes are given in the space of the new model-view.
        for (u32 i = 0; i < UserClipPlaneEnabled.size(); ++i)
            if (UserClipPlaneEnabled[i])
                uploadClipPlane(i);
        // The world bit may go even when only the view was loaded for the batch: leaving the batch
        // raises both bits again unless the world matrix is the identity, in which case nothing is
        // missing.
        MatrixDirty &= static_cast<u16>(~(EMDB_VIEW | EMDB_WORLD));
    }

    if (resetAll || (MatrixDirty & EMDB_PROJECTION))
    {
        // This is a reference, so the turn below is written into the stored projection and
        // getTransform returns the turned matrix afterwards.
        core::matrix4& projection = Matrices[ETS_PROJECTION];
        const core::dimension2d<s32>& size = getCurrentRenderTargetSize();
        // Only a portrait target (taller than wide) is held turned; on a
        // landscape target the 2D frame already stands upright.
        if (CurrentRenderMode == ERM_2D && OrthoOrientation != EOO_0 && size.Height > size.Width)
        {
            // The display is held rotated: turn the 2D frame onto the target.
            projection[12] = -1.0f;
            projection[13] = 1.0f;
            projection[14] = 0.0f;
            const f32 w = static_cast<f32>(size.Width);
            const f32 h = static_cast<f32>(size.Height);
            f32 angle = 0.0f, tx = 0.0f, ty = 0.0f;
            // Each turn about the origin throws the frame off the target, and the translation
            // brings it back. On a 320x480 target, EOO_90 sends (x, y) to (y, 480 - x): the
            // frame's origin lands at (0, 480) and its far corner (480, 320) at (320, 0). The
            // default case serves the remaining orientation.
            switch (OrthoOrientation)
            {
            case EOO_90:
                angle = -90.0f;
                ty = h;
                break;
            case EOO_180:
                angle = 180.0f;
                tx = w;
                ty = h;
                break;
            default:
                angle = 90.0f;
                tx = w;
                break;
            }
            core::matrix4 rotation;
            rotation.setTranslation(core::vector3df(tx, ty, 0.0f));
            rotation.setRotationDegrees(core::vector3df(0.0f, 0.0f, angle));
            projection *= rotation;
        }
        g.glMatrixMode(GL_PROJECTION);
        g.glLoadMatrixf(projection.pointer());
        g.glMatrixMode(GL_MODELVIEW);
        MatrixDirty &= static_cast<u16>(~EMDB_PROJECTION);
    }

    if (!flushing)
    {
        if (resetAll || (MatrixDirty & EMDB_TEXTURES_IDENTITY_FOR_BATCH))
        {
            // The batch left every unit at the identity, so all texture bits are raised, not just
            // those changed since. Dropping the batch flag lets the next batch load its identities
            // again.
            MatrixDirty |= EMDB_TEXTURES;
            MatrixDirty &= static_cast<u16>(~EMDB_TEXTURES_IDENTITY_FOR_BATCH);
        }
        if (MatrixDirty & EMDB_TEXTURES)
        {
            g.glMatrixMode(GL_TEXTURE);
            // The material decides whether a unit samples a render target, whose image needs
            // RTTFlipMatrix on top of the stored matrix. That is why setTransform withholds the
            // identity mark for such textures: the glLoadIdentity branch would skip the flip.
            const SMaterial& material = DynamicBatch->getMaterial();
            for (u32 u = 0; u < MaxTextureUnits; ++u)
            {
                const u16 bit = static_cast<u16>(EMDB_TEXTURE_0 << u);
                if (!(MatrixDirty & bit))
                    continue;
                setActiveTexture(GL_TEXTURE0 + u);
                const core::matrix4& m = Matrices[ETS_TEXTURE_0 + u];
                if (m.getDefinitelyIdentityMatrix())
                {
                    g.glLoadIdentity();
                }
                else
                {
                    GLfloat glMatrix[16];
                    if (isRenderTarget(material.getTexture(u)))
                        createGLTextureMatrix(glMatrix, m * RTTFlipMatrix);
                    else
                        createGLTextureMatrix(glMatrix, m);
                    g.glLoadMatrixf(glMatrix);
                }
            }
            // Units the GL does not have carry nothing to send.
            MatrixDirty &= static_cast<u16>(~EMDB_TEXTURES);
            g.glMatrixMode(GL_MODELVIEW);
        }
    }
    else if (resetAll || !(MatrixDirty & EMDB_TEXTURES_IDENTITY_FOR_BATCH))
    {
        // Batched texture coordinates are final.
        g.glMatrixMode(GL_TEXTURE);
        for (u32 u = 0; u < MaxTextureUnits; ++u)
        {
            setActiveTexture(GL_TEXTURE0 + u);
            g.glLoadIdentity();
        }
        MatrixDirty |= EMDB_TEXTURES_IDENTITY_FOR_BATCH;
        // Pending texture changes are not lost here. The batch flag set above makes the first call
        // outside the batch raise all texture bits, and the stored matrices are sent then. While
        // the flag stays set, further batches skip this loop.
        MatrixDirty &= static_cast<u16>(~EMDB_TEXTURES);
        g.glMatrixMode(GL_MODELVIEW);
    }
}

// ---- lights, ambient light and fog ----

void CCommonGLDriver::deleteAllDynamicLights()
{
    // LastSetLight is the index of the last light in use, with -1 for none, so the loop does
    // nothing when no light was added.
    for (s32 i = 0; i <= LastSetLight; ++i)
        gl().glDisable(GL_LIGHT0 + i);
    LastSetLight = -1;
    CNullDriver::deleteAllDynamicLights();
}

void CCommonGLDriver::addDynamicLight(const SLight& light)
{
    // Lights beyond the limit are dropped silently. With MaxLights at 8, the indices 0 to 7 are
    // filled and a ninth call returns before changing anything, the world matrix included.
    if (LastSetLight + 1 >= static_cast<s32>(MaxLights))
        return;

    // Positions and directions are taken in view space.
    setTransform(ETS_WORLD, core::IdentityMatrix);
    // glLight transforms positions and spot directions by the model-view current at the call, so
    // the matrix has to be sent now and not at the next draw. The world matrix stays at the
    // identity afterwards; a caller that needs another must set it again.
    applyMatricesChanges(false);

    ++LastSetLight;
    CNullDriver::addDynamicLight(light);
    const GLenum n = GL_LIGHT0 + LastSetLight;
    const SGLFunctions& g = gl();

    switch (light.Type)
    {
    case ELT_SPOT:
    {
        const GLfloat direction[4] = {light.Direction.X, light.Direction.Y, light.Direction.Z, 0.0f};
        const GLfloat position[4] = {light.Position.X, light.Position.Y, light.Position.Z, 1.0f};
        g.glLightfv(n, GL_SPOT_DIRECTION, direction);
        g.glLightfv(n, GL_POSITION, position);
        g.glLightf(n, GL_SPOT_EXPONENT, light.Falloff);
        g.glLightf(n, GL_SPOT_CUTOFF, light.CutOff);
        break;
    }
    case ELT_DIRECTIONAL:
    {
        // A fourth component of 0 tells the GL that the light is infinitely far away, which makes
        // this a direction; the 1 used for spot and point lights makes it a place.
        const GLfloat position[4] = {light.Direction.X, light.Direction.Y, light.Direction.Z, 0.0f};
        g.glLightfv(n, GL_POSITION, position);
        // GL light slots keep their parameters between uses. A slot that last held a spot light
        // would keep its cone, so the exponent is zeroed and the cutoff set to 180 degrees, which
        // the GL takes as no cone at all.
        g.glLightf(n, GL_SPOT_EXPONENT, 0.0f);
        g.glLightf(n, GL_SPOT_CUTOFF, 180.0f);
        break;
    }
    case ELT_POINT:
    {
        const GLfloat position[4] = {light.Position.X, light.Position.Y, light.Position.Z, 1.0f};
        g.glLightfv(n, GL_POSITION, position);
        g.glLightf(n, GL_SPOT_EXPONENT, 0.0f);
        g.glLightf(n, GL_SPOT_CUTOFF, 180.0f);
        break;
    }
    default:
        break;
    }

    const GLfloat diffuse[4] = {light.DiffuseColor.r, light.DiffuseColor.g, light.DiffuseColor.b,
                                light.DiffuseColor.a};
    const GLfloat specular[4] = {light.SpecularColor.r, light.SpecularColor.g, light.SpecularColor.b,
                                 light.SpecularColor.a};
    const GLfloat ambient[4] = {light.AmbientColor.r, light.AmbientColor.g, light.AmbientColor.b,
                                light.AmbientColor.a};
    g.glLightfv(n, GL_DIFFUSE, diffuse);
    g.glLightfv(n, GL_SPECULAR, specular);
    g.glLightfv(n, GL_AMBIENT, ambient);
    g.glLightf(n, GL_CONSTANT_ATTENUATION, light.Attenuation.X);
    g.glLightf(n, GL_LINEAR_ATTENUATION, light.Attenuation.Y);
    g.glLightf(n, GL_QUADRATIC_ATTENUATION, light.Attenuation.Z);
    // Enabled last, once all the parameters of the slot have been replaced.
    g.glEnable(n);
}

void CCommonGLDriver::setAmbientLight(const SColorf& color)
{
    AmbientLight = color;
    const GLfloat c[4] = {color.r, color.g, color.b, color.a};
    gl().glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
}

void CCommonGLDriver::setFog(SColor color, bool linearFog, f32 start, f32 end, f32 density, bool pixelFog,
                             bool rangeFog)
{
    CNullDriver::setFog(color, linearFog, start, end, density, pixelFog, rangeFog);
    const SGLFunctions& g = gl();
    if (linearFog)
    {
        // Linear fog uses only start and end, exponential fog only density. The parameter that
        // does not apply reaches the base class but not the GL.
        g.glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_LINEAR));
        g.glFogf(GL_FOG_START, start);
        g.glFogf(GL_FOG_END, end);
    }
    else
    {
        g.glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_EXP));
        g.glFogf(GL_FOG_DENSITY, density);
    }
    g.glHint(GL_FOG_HINT, pixelFog ? GL_NICEST : GL_FASTEST);
    const GLfloat c[4] = {color.getRed() / 255.0f, color.getGreen() / 255.0f, color.getBlue() / 255.0f,
                          color.getAlpha() / 255.0f};
    g.glFogfv(GL_FOG_COLOR, c);
}

// ---- frame and buffers ----

bool CCommonGLDriver::beginScene()
{
    CNullDriver::beginScene();
    // The batch's buffers live from here to endScene, which draws what is left before it releases
    // them.
    allocateDynamicBatch(DynamicBatchVertexBytes, DynamicBatchIndexBytes, true);
    return true;
}

bool CCommonGLDriver::endScene()
{
    flush();
    CNullDriver::endScene();
    releaseDynamicBatch();
    return true;
}

bool CCommonGLDriver::swapBuffers(s32 clearFlags)
{
    // Only a window SDL opened for GL can be swapped by SDL; the concrete
    // driver presents through its own context.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetVideoSurface())
        SDL_GL_SwapBuffers();
    // Clearing follows the swap, so it prepares the buffer for the next frame and leaves the
    // finished one alone.
    if (clearFlags)
        clearBuffers(clearFlags);
    return true;
}

void CCommonGLDriver::clearBuffers(s32 flags)
{
    // Bit 1 selects colour and bit 2 depth, so 3 clears both; with neither, only the flush takes
    // place. The flush comes first so that geometry already queued is drawn before the clear and
    // not on top of it.
    flush();
    const SGLFunctions& g = gl();
    GLbitfield mask = 0;
    if (flags & 1)
    {
        g.glClearColor(ClearColor.getRed() / 255.0f, ClearColor.getGreen() / 255.0f, ClearColor.getBlue() / 255.0f,
                       ClearColor.getAlpha() / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2)
    {
        // Clearing needs depth writes; the next material sees that its
        // predecessor had them on and sends its own depth mask.
        g.glDepthMask(GL_TRUE);
        if (!(LastMaterial.getFlags() & EMF_ZWRITE_ENABLE))
            LastMaterial.setFlag(EMF_ZWRITE_ENABLE, true);
        g.glClearDepthf(ClearDepth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask)
        g.glClear(mask);
}

void CCommonGLDriver::setViewPort(const core::rect<s32>& area)
{
    const core::dimension2d<s32>& size = getCurrentRenderTargetSize();
    // The area is clamped to the current target. On a 480 row target, rows 10 to 110 give
    // glViewport a bottom of 480 - 110 = 370 and a height of 100. An area left empty is still
    // stored in ViewPort, but the GL keeps its previous one.
    s32 x0 = area.UpperLeftCorner.X > 0 ? area.UpperLeftCorner.X : 0;
    s32 x1 = area.LowerRightCorner.X < size.Width ? area.LowerRightCorner.X : size.Width;
    s32 y0 = area.UpperLeftCorner.Y > 0 ? area.UpperLeftCorner.Y : 0;
    s32 y1 = area.LowerRightCorner.Y < size.Height ? area.LowerRightCorner.Y : size.Height;
    if (x0 > x1)
        x0 = x1;
    if (y0 > y1)
        y0 = y1;
    // The GL counts rows from the bottom.
    if (x1 - x0 > 0 && y1 - y0 > 0)
        gl().glViewport(x0, size.Height - y1, x1 - x0, y1 - y0);
    ViewPort = core::rect<s32>(x0, y0, x1, y1);
}

void CCommonGLDriver::OnResize(const core::dimension2d<s32>& size)
{
    CNullDriver::OnResize(size);
    gl().glViewport(0, 0, size.Width, size.Height);
}

const core::dimension2d<s32>& CCommonGLDriver::getCurrentRenderTargetSize() const
{
    // A width of 0 is the mark for drawing to the screen; setRenderTarget stores it when given no
    // texture.
    return RenderTargetSize.Width != 0 ? RenderTargetSize : ScreenSize;
}

void CCommonGLDriver::setScissor(const core::rect<s32>& rect)
{
    // The queued batch belongs to the old box and must be drawn before the new one applies. The
    // test stays on until resetScissor, and glClear obeys it too, so clearBuffers reaches only the
    // box meanwhile.
    flush();
    const SGLFunctions& g = gl();
    g.glEnable(GL_SCISSOR_TEST);
    const s32 x = rect.UpperLeftCorner.X;
    const s32 y = rect.UpperLeftCorner.Y;
    const s32 w = rect.LowerRightCorner.X - x;
    const s32 h = rect.LowerRightCorner.Y - y;
    const core::dimension2d<s32>& size = getCurrentRenderTargetSize();
    // The box is given in the turned frame and mapped to GL pixels counted from the bottom left.
    // For x 10, y 20, w 100, h 50 on a 320x480 target, EOO_90 gives (20, 10, 50, 100), EOO_180
    // (210, 20, 100, 50), EOO_270 (250, 370, 50, 100) and the default (10, 410, 100, 50).
    switch (Orientation3D)
    {
    case EOO_90:
        g.glScissor(y, x, h, w);
        break;
    case EOO_180:
        g.glScissor(size.Width - x - w, y, w, h);
        break;
    case EOO_270:
        g.glScissor(size.Width - y - h, size.Height - x - w, h, w);
        break;
    default:
        g.glScissor(x, size.Height - y - h, w, h);
        break;
    }
}

void CCommonGLDriver::resetScissor()
{
    flush();
    gl().glDisable(GL_SCISSOR_TEST);
}

void CCommonGLDriver::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    // The mask holds for later draws only, hence the flush. It also governs glClear, so a channel
    // switched off here keeps its old contents through clearBuffers.
    flush();
    gl().glColorMask(red ? GL_TRUE : GL_FALSE, green ? GL_TRUE : GL_FALSE, blue ? GL_TRUE : GL_FALSE,
                     alpha ? GL_TRUE : GL_FALSE);
}

void CCommonGLDriver::setDepthRange(f32 zNear, f32 zFar)
{
    flush();
    gl().glDepthRangef(zNear, zFar);
}

// ---- user clip planes ----

bool CCommonGLDriver::setClipPlane(u32 index, const core::plane3d<f32>& plane, bool enable)
{
    if (index >= MaxUserClipPlanes || index >= UserClipPlanes.size())
        return false;
    // The plane is stored even when enable is false, so a later enableClipPlane can switch it on
    // without being given it again.
    UserClipPlanes[index] = plane;
    enableClipPlane(index, enable);
    return true;
}

void CCommonGLDriver::enableClipPlane(u32 index, bool enable)
{
    if (index >= MaxUserClipPlanes || index >= UserClipPlaneEnabled.size())
        return;
    flush();
    if (enable)
    {
        if (!UserClipPlaneEnabled[index])
        {
            uploadClipPlane(index);
            gl().glEnable(GL_CLIP_PLANE0 + index);
        }
    }
    else
    {
        gl().glDisable(GL_CLIP_PLANE0 + index);
    }
    // applyMatricesChanges reads these flags to choose the planes it sends again with a new
    // model-view.
    UserClipPlaneEnabled[index] = enable;
}

void CCommonGLDriver::uploadClipPlane(u32 index)
{
    if (index >= UserClipPlanes.size())
        return;
    // The GL converts the equation to eye space with the model-view current at this call and keeps
    // the result. A plane sent once would not follow later matrix changes, so it is sent anew
    // after each model-view load.
    const core::plane3df& p = UserClipPlanes[index];
    const GLfloat equation[4] = {p.Normal.X, p.Normal.Y, p.Normal.Z, p.D};
    gl().glClipPlanef(GL_CLIP_PLANE0 + index, equation);
}

// ---- render targets and screenshots ----

bool CCommonGLDriver::setRenderTarget(ITexture* texture, s32 clearFlags)
{
    // Queued geometry has to land in the old target, so it is drawn before anything is switched.
    // This happens even if the texture is then refused, in which case the old target stays bound.
    flush();
    if (texture && texture->getDriverType() != getDriverType())
    {
        os::Printer::log("Fatal Error: Tried to set a texture not owned by this driver.", ELL_ERROR);
        return false;
    }

    // The driver check above must come before the casts below, which assume a texture of this GL
    // driver. The old target is unbound before the new one is bound.
    setTexture(0, nullptr);
    ResetRenderStates = true;

    if (RenderTargetTexture)
        static_cast<CCommonGLTexture*>(RenderTargetTexture)->unbindRTT();

    if (texture)
    {
        RenderTargetTexture = texture;
        static_cast<CCommonGLTexture*>(texture)->bindRTT();
        // This mark is what later makes applyMatricesChanges flip the texture matrix when the
        // texture is sampled.
        texture->setIsRenderTarget(true);
        RenderTargetSize = texture->getSize();
    }
    else
    {
        gl().glViewport(0, 0, ScreenSize.Width, ScreenSize.Height);
        RenderTargetTexture = nullptr;
        RenderTargetSize = core::dimension2d<s32>(0, 0);
    }

    // The clear comes last so that it reaches the new target and not the one just left.
    if (clearFlags)
        clearBuffers(clearFlags);
    return true;
}

ITexture* CCommonGLDriver::addRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name,
                                                  ECOLOR_FORMAT /*format*/)
{
    return addRenderTargetTexture(size, name, true, false);
}

ITexture* CCommonGLDriver::addRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name, bool flag1,
                                                  bool flag2)
{
    // Render targets get no mipmaps.
    const bool mipmaps = getOption(EVDO_CREATE_MIP_MAPS);
    // The option is shared by all texture creation, so its old value is put back before returning,
    // whether or not a texture was made.
    CNullDriver::setOption(EVDO_CREATE_MIP_MAPS, false);
    if (!name)
        name = "rt";

    ITexture* texture = nullptr;
    if (queryFeature(EVDF_FRAMEBUFFER_OBJECT))
    {
        texture = createDeviceDependentRTTexture(size, name, flag1, flag2);
        if (texture)
        {
            // The driver's list holds the only reference.
            CNullDriver::addTexture(texture);
            texture->drop();
        }
    }
    else
    {
        texture = addTexture(size, name, ECF_A8R8G8B8);
        if (texture)
        {
            texture->grab();
            texture->setIsRenderTarget(true);
        }
    }

    CNullDriver::setOption(EVDO_CREATE_MIP_MAPS, mipmaps);
    return texture;
}

IImage* CCommonGLDriver::createScreenShot()
{
    flush();
    IImage* image = createImage(ECF_R8G8B8, ScreenSize);
    if (!image)
        return nullptr;
    u8* pixels = static_cast<u8*>(image->lock());
    if (!pixels)
    {
        image->drop();
        return nullptr;
    }

    const SGLFunctions& g = gl();
    const s32 width = ScreenSize.Width;
    const s32 height = ScreenSize.Height;
    // With a pitch of 303 bytes the GL's default alignment would step 304 bytes per row, skewing
    // the picture and writing past the end of the image. A pitch divisible by 4 needs no change,
    // and the default of 4 is restored after the read.
    const u32 pitch = image->getPitch();
    // The GL pads rows to 4 bytes unless told otherwise; the image's rows
    // are packed.
    const bool packed = (pitch % 4) != 0;
    if (packed)
        g.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g.glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    if (packed)
        g.glPixelStorei(GL_PACK_ALIGNMENT, 4);

    // The GL's first row is the bottom one.
    if (height > 1 && pitch)
    {
        u8* row = static_cast<u8*>(allocProcessBuffer(static_cast<s32>(pitch)));
        // Remembers where the row came from, because a process buffer and a heap array have to be
        // given back in different ways.
        const bool scratch = row != nullptr;
        if (!scratch)
            row = DUZ_NEW u8[pitch];
        if (row)
        {
            // Rows are swapped in pairs from the outside in. With a height of 5, rows 0 and 4 and
            // rows 1 and 3 change places, and the middle row stays where it is.
            for (s32 i = 0; i < height / 2; ++i)
            {
                u8* a = pixels + static_cast<u64>(pitch) * i;
                u8* b = pixels + static_cast<u64>(pitch) * (height - 1 - i);
                std::memcpy(row, a, pitch);
                std::memcpy(a, b, pitch);
                std::memcpy(b, row, pitch);
            }
            if (scratch)
                duz::releaseProcessBuffer(row);
            else
                delete[] row;
        }
    }

    // The caller receives the reference from createImage and has to drop the image when done; the
    // failure path above drops it here.
    image->unlock();
    return image;
}

} // namespace video
} // namespace duz
