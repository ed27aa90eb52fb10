// The one door through which the engine reaches OpenGL ES 1.1 and EGL.
//
// Every GL and EGL call of the system goes through a table of entry points,
// `duz::video::SGLFunctions`. Call sites name the entry through the current
// table:
//
//     #include "video/SGLFunctions.h"
//     duz::video::gl().glEnable(GL_BLEND);
//     if (duz::video::gl().glGenFramebuffersOES) ...   // extension entries may be null
//
// `gl()` is an inline read of one process-wide pointer, so a call costs one
// load more than a direct call. Nothing in the engine calls a GL or EGL
// function by its global name: that is what lets tests swap in a recording
// table (tests/support/RecordingGL.h) to check call sequences and state
// caching, while the library table drives the real GL on Mesa.
//
// The table holds:
// - every entry point of the OpenGL ES 1.1 common profile, taken from the
//   GL library at link time (never null in the library table);
// - the OES extension functions (framebuffer objects with their renderbuffers
//   and mipmap generation, the point-size array), fetched through
//   eglGetProcAddress by `loadGLExtensionFunctions` once a context is current,
//   and null while no context has offered the extension;
// - the EGL functions the context maker needs (video/CEGLContext.h).
//
// Include EGL and GL headers only through this header, so every source file
// sees the same native EGL types (the plain Unix ones, no X11 types).
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

// The entry points as lists of X(return type, name, (parameters), (arguments)),
// kept here once so the table, the library table and test tables all follow
// the same list.
#define DUZ_GL_CORE_FUNCTIONS(X) \
    X(void, glActiveTexture, (GLenum texture), (texture)) \
    X(void, glAlphaFunc, (GLenum func, GLfloat ref), (func, ref)) \
    X(void, glAlphaFuncx, (GLenum func, GLfixed ref), (func, ref)) \
    X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage)) \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), (target, offset, size, data)) \
    X(void, glClear, (GLbitfield mask), (mask)) \
    X(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, glClearColorx, (GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha), (red, green, blue, alpha)) \
    X(void, glClearDepthf, (GLfloat d), (d)) \
    X(void, glClearDepthx, (GLfixed depth), (depth)) \
    X(void, glClearStencil, (GLint s), (s)) \
    X(void, glClientActiveTexture, (GLenum texture), (texture)) \
    X(void, glClipPlanef, (GLenum p, const GLfloat *eqn), (p, eqn)) \
    X(void, glClipPlanex, (GLenum plane, const GLfixed *equation), (plane, equation)) \
    X(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, glColor4ub, (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha), (red, green, blue, alpha)) \
    X(void, glColor4x, (GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha), (red, green, blue, alpha)) \
    X(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void *pointer), (size, type, stride, pointer)) \
    X(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), (target, level, internalformat, width, height, border, imageSize, data)) \
    X(void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
    X(void, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border)) \
    X(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height)) \
    X(void, glCullFace, (GLenum mode), (mode)) \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint *buffers), (n, buffers)) \
    X(void, glDeleteTextures, (GLsizei n, const GLuint *textures), (n, textures)) \
    X(void, glDepthFunc, (GLenum func), (func)) \
    X(void, glDepthMask, (GLboolean flag), (flag)) \
    X(void, glDepthRangef, (GLfloat n, GLfloat f), (n, f)) \
    X(void, glDepthRangex, (GLfixed n, GLfixed f), (n, f)) \
    X(void, glDisable, (GLenum cap), (cap)) \
    X(void, glDisableClientState, (GLenum array), (array)) \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void *indices), (mode, count, type, indices)) \
    X(void, glEnable, (GLenum cap), (cap)) \
    X(void, glEnableClientState, (GLenum array), (array)) \
    X(void, glFinish, (), ()) \
    X(void, glFlush, (), ()) \
    X(void, glFogf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, glFogfv, (GLenum pname, const GLfloat *params), (pname, params)) \
    X(void, glFogx, (GLenum pname, GLfixed param), (pname, param)) \
    X(void, glFogxv, (GLenum pname, const GLfixed *param), (pname, param)) \
    X(void, glFrontFace, (GLenum mode), (mode)) \
    X(void, glFrustumf, (GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f), (l, r, b, t, n, f)) \
    X(void, glFrustumx, (GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n, GLfixed f), (l, r, b, t, n, f)) \
    X(void, glGenBuffers, (GLsizei n, GLuint *buffers), (n, buffers)) \
    X(void, glGenTextures, (GLsizei n, GLuint *textures), (n, textures)) \
    X(void, glGetBooleanv, (GLenum pname, GLboolean *data), (pname, data)) \
    X(void, glGetBufferParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(void, glGetClipPlanef, (GLenum plane, GLfloat *equation), (plane, equation)) \
    X(void, glGetClipPlanex, (GLenum plane, GLfixed *equation), (plane, equation)) \
    X(GLenum, glGetError, (), ()) \
    X(void, glGetFixedv, (GLenum pname, GLfixed *params), (pname, params)) \
    X(void, glGetFloatv, (GLenum pname, GLfloat *data), (pname, data)) \
    X(void, glGetIntegerv, (GLenum pname, GLint *data), (pname, data)) \
    X(void, glGetLightfv, (GLenum light, GLenum pname, GLfloat *params), (light, pname, params)) \
    X(void, glGetLightxv, (GLenum light, GLenum pname, GLfixed *params), (light, pname, params)) \
    X(void, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat *params), (face, pname, params)) \
    X(void, glGetMaterialxv, (GLenum face, GLenum pname, GLfixed *params), (face, pname, params)) \
    X(void, glGetPointerv, (GLenum pname, void **params), (pname, params)) \
    X(const GLubyte *, glGetString, (GLenum name), (name)) \
    X(void, glGetTexEnvfv, (GLenum target, GLenum pname, GLfloat *params), (target, pname, params)) \
    X(void, glGetTexEnviv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(void, glGetTexEnvxv, (GLenum target, GLenum pname, GLfixed *params), (target, pname, params)) \
    X(void, glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat *params), (target, pname, params)) \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(void, glGetTexParameterxv, (GLenum target, GLenum pname, GLfixed *params), (target, pname, params)) \
    X(void, glHint, (GLenum target, GLenum mode), (target, mode)) \
    X(GLboolean, glIsBuffer, (GLuint buffer), (buffer)) \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap)) \
    X(GLboolean, glIsTexture, (GLuint texture), (texture)) \
    X(void, glLightModelf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, glLightModelfv, (GLenum pname, const GLfloat *params), (pname, params)) \
    X(void, glLightModelx, (GLenum pname, GLfixed param), (pname, param)) \
    X(void, glLightModelxv, (GLenum pname, const GLfixed *param), (pname, param)) \
    X(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param)) \
    X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat *params), (light, pname, params)) \
    X(void, glLightx, (GLenum light, GLenum pname, GLfixed param), (light, pname, param)) \
    X(void, glLightxv, (GLenum light, GLenum pname, const GLfixed *params), (light, pname, params)) \
    X(void, glLineWidth, (GLfloat width), (width)) \
    X(void, glLineWidthx, (GLfixed width), (width)) \
    X(void, glLoadIdentity, (), ()) \
    X(void, glLoadMatrixf, (const GLfloat *m), (m)) \
    X(void, glLoadMatrixx, (const GLfixed *m), (m)) \
    X(void, glLogicOp, (GLenum opcode), (opcode)) \
    X(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param)) \
    X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat *params), (face, pname, params)) \
    X(void, glMaterialx, (GLenum face, GLenum pname, GLfixed param), (face, pname, param)) \
    X(void, glMaterialxv, (GLenum face, GLenum pname, const GLfixed *param), (face, pname, param)) \
    X(void, glMatrixMode, (GLenum mode), (mode)) \
    X(void, glMultMatrixf, (const GLfloat *m), (m)) \
    X(void, glMultMatrixx, (const GLfixed *m), (m)) \
    X(void, glMultiTexCoord4f, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (target, s, t, r, q)) \
    X(void, glMultiTexCoord4x, (GLenum texture, GLfixed s, GLfixed t, GLfixed r, GLfixed q), (texture, s, t, r, q)) \
    X(void, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz)) \
    X(void, glNormal3x, (GLfixed nx, GLfixed ny, GLfixed nz), (nx, ny, nz)) \
    X(void, glNormalPointer, (GLenum type, GLsizei stride, const void *pointer), (type, stride, pointer)) \
    X(void, glOrthof, (GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f), (l, r, b, t, n, f)) \
    X(void, glOrthox, (GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n, GLfixed f), (l, r, b, t, n, f)) \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(void, glPointParameterf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, glPointParameterfv, (GLenum pname, const GLfloat *params), (pname, params)) \
    X(void, glPointParameterx, (GLenum pname, GLfixed param), (pname, param)) \
    X(void, glPointParameterxv, (GLenum pname, const GLfixed *params), (pname, params)) \
    X(void, glPointSize, (GLfloat size), (size)) \
    X(void, glPointSizex, (GLfixed size), (size)) \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    X(void, glPolygonOffsetx, (GLfixed factor, GLfixed units), (factor, units)) \
    X(void, glPopMatrix, (), ()) \
    X(void, glPushMatrix, (), ()) \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), (x, y, width, height, format, type, pixels)) \
    X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z)) \
    X(void, glRotatex, (GLfixed angle, GLfixed x, GLfixed y, GLfixed z), (angle, x, y, z)) \
    X(void, glSampleCoverage, (GLfloat value, GLboolean invert), (value, invert)) \
    X(void, glSampleCoveragex, (GLclampx value, GLboolean invert), (value, invert)) \
    X(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
    X(void, glScalex, (GLfixed x, GLfixed y, GLfixed z), (x, y, z)) \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glShadeModel, (GLenum mode), (mode)) \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, glStencilMask, (GLuint mask), (mask)) \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void *pointer), (size, type, stride, pointer)) \
    X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
    X(void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glTexEnviv, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
    X(void, glTexEnvx, (GLenum target, GLenum pname, GLfixed param), (target, pname, param)) \
    X(void, glTexEnvxv, (GLenum target, GLenum pname, const GLfixed *params), (target, pname, params)) \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void *pixels), (target, level, internalformat, width, height, border, format, type, pixels)) \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
    X(void, glTexParameterx, (GLenum target, GLenum pname, GLfixed param), (target, pname, param)) \
    X(void, glTexParameterxv, (GLenum target, GLenum pname, const GLfixed *params), (target, pname, params)) \
    X(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void *pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
    X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
    X(void, glTranslatex, (GLfixed x, GLfixed y, GLfixed z), (x, y, z)) \
    X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void *pointer), (size, type, stride, pointer)) \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \

// GL_OES_framebuffer_object (glGenerateMipmapOES belongs to it in ES 1.1).
#define DUZ_GL_OES_FRAMEBUFFER_OBJECT_FUNCTIONS(X) \
    X(GLboolean, glIsRenderbufferOES, (GLuint renderbuffer), (renderbuffer)) \
    X(void, glBindRenderbufferOES, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, glDeleteRenderbuffersOES, (GLsizei n, const GLuint *renderbuffers), (n, renderbuffers)) \
    X(void, glGenRenderbuffersOES, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers)) \
    X(void, glRenderbufferStorageOES, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
    X(void, glGetRenderbufferParameterivOES, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(GLboolean, glIsFramebufferOES, (GLuint framebuffer), (framebuffer)) \
    X(void, glBindFramebufferOES, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(void, glDeleteFramebuffersOES, (GLsizei n, const GLuint *framebuffers), (n, framebuffers)) \
    X(void, glGenFramebuffersOES, (GLsizei n, GLuint *framebuffers), (n, framebuffers)) \
    X(GLenum, glCheckFramebufferStatusOES, (GLenum target), (target)) \
    X(void, glFramebufferRenderbufferOES, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
    X(void, glFramebufferTexture2DOES, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
    X(void, glGetFramebufferAttachmentParameterivOES, (GLenum target, GLenum attachment, GLenum pname, GLint *params), (target, attachment, pname, params)) \
    X(void, glGenerateMipmapOES, (GLenum target), (target))

// GL_OES_point_size_array (point sprites, GL_OES_point_sprite, add no functions).
#define DUZ_GL_OES_POINT_SIZE_ARRAY_FUNCTIONS(X) \
    X(void, glPointSizePointerOES, (GLenum type, GLsizei stride, const void *pointer), (type, stride, pointer))

#define DUZ_GL_OES_FUNCTIONS(X) \
    DUZ_GL_OES_FRAMEBUFFER_OBJECT_FUNCTIONS(X) \
    DUZ_GL_OES_POINT_SIZE_ARRAY_FUNCTIONS(X)

#define DUZ_EGL_FUNCTIONS(X) \
    X(EGLint, eglGetError, (), ()) \
    X(EGLDisplay, eglGetDisplay, (EGLNativeDisplayType display_id), (display_id)) \
    X(EGLDisplay, eglGetPlatformDisplay, (EGLenum platform, void *native_display, const EGLAttrib *attrib_list), (platform, native_display, attrib_list)) \
    X(EGLBoolean, eglInitialize, (EGLDisplay dpy, EGLint *major, EGLint *minor), (dpy, major, minor)) \
    X(EGLBoolean, eglTerminate, (EGLDisplay dpy), (dpy)) \
    X(const char *, eglQueryString, (EGLDisplay dpy, EGLint name), (dpy, name)) \
    X(EGLBoolean, eglBindAPI, (EGLenum api), (api)) \
    X(EGLBoolean, eglChooseConfig, (EGLDisplay dpy, const EGLint *attrib_list, EGLConfig *configs, EGLint config_size, EGLint *num_config), (dpy, attrib_list, configs, config_size, num_config)) \
    X(EGLBoolean, eglGetConfigAttrib, (EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint *value), (dpy, config, attribute, value)) \
    X(EGLSurface, eglCreateWindowSurface, (EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win, const EGLint *attrib_list), (dpy, config, win, attrib_list)) \
    X(EGLSurface, eglCreatePbufferSurface, (EGLDisplay dpy, EGLConfig config, const EGLint *attrib_list), (dpy, config, attrib_list)) \
    X(EGLBoolean, eglDestroySurface, (EGLDisplay dpy, EGLSurface surface), (dpy, surface)) \
    X(EGLBoolean, eglQuerySurface, (EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint *value), (dpy, surface, attribute, value)) \
    X(EGLContext, eglCreateContext, (EGLDisplay dpy, EGLConfig config, EGLContext share_context, const EGLint *attrib_list), (dpy, config, share_context, attrib_list)) \
    X(EGLBoolean, eglDestroyContext, (EGLDisplay dpy, EGLContext ctx), (dpy, ctx)) \
    X(EGLBoolean, eglMakeCurrent, (EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx), (dpy, draw, read, ctx)) \
    X(EGLContext, eglGetCurrentContext, (), ()) \
    X(EGLDisplay, eglGetCurrentDisplay, (), ()) \
    X(EGLSurface, eglGetCurrentSurface, (EGLint readdraw), (readdraw)) \
    X(EGLBoolean, eglSwapBuffers, (EGLDisplay dpy, EGLSurface surface), (dpy, surface)) \
    X(EGLBoolean, eglSwapInterval, (EGLDisplay dpy, EGLint interval), (dpy, interval)) \
    X(__eglMustCastToProperFunctionPointerType, eglGetProcAddress, (const char *procname), (procname)) \
    X(EGLBoolean, eglReleaseThread, (), ())

// Every entry, in the order of the table's fields.
#define DUZ_GL_ALL_FUNCTIONS(X) \
    DUZ_GL_CORE_FUNCTIONS(X) \
    DUZ_GL_OES_FUNCTIONS(X) \
    DUZ_EGL_FUNCTIONS(X)

namespace duz
{
namespace video
{

//! A table of GL and EGL entry points; each field is named after its function.
struct SGLFunctions
{
#define DUZ_GL_DECLARE_ENTRY(ret, name, params, args) ret (KHRONOS_APIENTRY* name) params = nullptr;
    DUZ_GL_ALL_FUNCTIONS(DUZ_GL_DECLARE_ENTRY)
#undef DUZ_GL_DECLARE_ENTRY
};

namespace detail
{
// The table in use; never null. Read through gl().
extern SGLFunctions* g_currentGLFunctions;
} // namespace detail

//! The table every GL and EGL call goes through.
inline const SGLFunctions& gl()
{
    return *detail::g_currentGLFunctions;
}

//! The table with the library's entry points. Its core and EGL entries are
//! set before any code runs; its OES entries are filled by
//! loadGLExtensionFunctions.
SGLFunctions& libraryGLFunctions();

//! Makes `table` the current table (null: the library table) and returns the
//! table that was current. The caller keeps `table` alive while it is current.
SGLFunctions* setGLFunctions(SGLFunctions* table);

//! The current table, writable (for loaders of extension entries).
SGLFunctions& currentGLFunctions();

//! Makes the library table current again and forgets its extension entries;
//! used by test fixtures.
void resetGLFunctions();

//! True when `extension` is one of the blank-separated names of `extensions`
//! (exact match; a null list holds nothing).
bool hasGLExtension(const char* extensions, const char* extension);

//! Fills the OES entries of `table` through the table's own eglGetProcAddress,
//! for the extensions the current context's GL_EXTENSIONS string offers, and
//! sets the entries of every extension it does not offer to null (an EGL
//! implementation may hand out addresses for any name, so the string decides).
//! Needs a current context. Returns the number of entries that are set.
int loadGLExtensionFunctions(SGLFunctions& table);

} // namespace video
} // namespace duz
