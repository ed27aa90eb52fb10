// A GL and EGL table for tests: every entry records its call, and answers
// with plausible values, so tests can check the calls the engine makes (and
// the calls its state caches save) without a GL.
//
//     testsupport::RecordingGL rec;          // installs itself as the current table
//     driver.setMaterial(m);
//     EXPECT_EQ(rec.texts("glEnable"),
//               (std::vector<std::string>{testsupport::RecordingGL::format("glEnable", GL_BLEND)}));
//
// Text form of a call: the name, then the arguments in parentheses, each by
// its declared type: enumerants and bit fields in hexadecimal ("0x0BE2"),
// floats as by %g, other numbers in decimal, strings quoted. Pointers to
// arrays whose length the call tells (matrices, name lists to delete,
// parameter vectors by their pname, EGL attribute lists up to EGL_NONE) show
// their contents in braces; other pointers print as "0" when null, as their
// value when below 0x100000 (offsets into a bound buffer, fake handles), and
// as "ptr" otherwise. `format` builds the same text from values, so expected
// sequences read like code.
//
// Answers: glGen* hand out names counting up from 1 (one counter per kind);
// glIs* know the names handed out and not deleted; glIsEnabled follows
// glEnable/glDisable; glGetError returns queued errors, then GL_NO_ERROR;
// glGetString, glGetIntegerv and glGetFloatv answer what was configured;
// glCheckFramebufferStatusOES answers GL_FRAMEBUFFER_COMPLETE_OES unless told
// otherwise. The EGL entries hand out small fake handles and succeed unless a
// function was told to fail; eglGetProcAddress hands out this table's own
// entries. Other entries return 0.
#pragma once

#include "video/SGLFunctions.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace testsupport
{

//! One argument of a recorded call: its raw value and its text.
struct GLArg
{
    enum Kind
    {
        Integer,
        Real,
        Pointer
    };
    Kind kind = Integer;
    long long integer = 0;      // Integer (unsigned values are stored as they are)
    double real = 0.0;          // Real
    const void* pointer = nullptr; // Pointer; only valid during the call (see setHook)
    std::string text;
};

//! One recorded call.
struct GLCall
{
    std::string name;
    std::vector<GLArg> args;
    //! "glEnable(0x0BE2)"
    std::string text() const;
};

class RecordingGL
{
public:
    //! Makes the table and, unless told not to, installs it.
    explicit RecordingGL(bool installNow = true);
    //! Uninstalls the table when it is installed.
    ~RecordingGL();
    RecordingGL(const RecordingGL&) = delete;
    RecordingGL& operator=(const RecordingGL&) = delete;

    //! Makes this table the current one (remembering the one before).
    void install();
    //! Puts back the table (and recorder) that was current before install.
    void uninstall();
    bool isInstalled() const { return m_installed; }

    //! The table; tests may replace entries (e.g. null an extension entry).
    duz::video::SGLFunctions& table() { return m_table; }

    // ---- what was called ----
    const std::vector<GLCall>& calls() const { return m_calls; }
    //! The text of every call, in order.
    std::vector<std::string> texts() const;
    //! The text of every call of one function, in order.
    std::vector<std::string> texts(const std::string& name) const;
    //! The text of every GL call (names beginning "gl"), leaving out EGL.
    std::vector<std::string> glTexts() const;
    std::size_t count(const std::string& name) const;
    //! Forgets the calls (not the answers or the state).
    void clear() { m_calls.clear(); }
    //! Called for every call while it runs, so pointed-to data can be read.
    void setHook(std::function<void(const GLCall&)> hook) { m_hook = std::move(hook); }

    //! The text a call with these arguments is recorded as.
    template <typename... A>
    static std::string format(const char* name, A... args)
    {
        return formatCall(name, {toArg(args)...});
    }

    // ---- answers ----
    //! glGetString(name) answers `value`; defaults: GL_VENDOR "Recording",
    //! GL_RENDERER "RecordingGL", GL_VERSION "OpenGL ES-CM 1.1", GL_EXTENSIONS
    //! "GL_OES_framebuffer_object GL_OES_point_size_array GL_OES_point_sprite".
    void setString(GLenum name, const std::string& value);
    //! glGetString(name) answers null.
    void removeString(GLenum name);
    //! glGetIntegerv(pname) writes these values; glGetFloatv and
    //! glGetBooleanv fall back on them. Unknown pnames write one 0.
    void setIntegers(GLenum pname, std::vector<GLint> values);
    void setFloats(GLenum pname, std::vector<GLfloat> values);
    //! The next glGetError answers `error` (errors queue up in order).
    void pushError(GLenum error) { m_errors.push_back(error); }
    void setFramebufferStatus(GLenum status) { m_framebufferStatus = status; }
    //! Whether glEnable left `cap` on.
    bool isEnabled(GLenum cap) const { return m_enabled.count(cap) != 0; }

    //! The EGL function `name` fails (returns its failure value) and makes
    //! eglGetError answer `error`.
    void failEGL(const std::string& name, EGLint error = EGL_BAD_ALLOC);
    //! eglChooseConfig finds this many configs (default 1).
    void setEGLConfigCount(int count) { m_configCount = count; }
    //! eglGetConfigAttrib answers `value` (defaults: 5/6/5/0 colour, 16 depth, 0 stencil).
    void setEGLConfigAttrib(EGLint attribute, EGLint value) { m_configAttribs[attribute] = value; }
    //! The same for config number `index` only (fakeConfig(index)).
    void setEGLConfigAttrib(int index, EGLint attribute, EGLint value) { m_configAttribsOf[index][attribute] = value; }
    //! eglQueryString on a display; client extensions (EGL_NO_DISPLAY) by
    //! setEGLClientExtensions.
    void setEGLString(EGLint name, const std::string& value) { m_eglStrings[name] = value; }
    void setEGLClientExtensions(const std::string& value) { m_eglClientExtensions = value; }

    //! The fake handles the EGL entries hand out.
    static EGLDisplay fakeDisplay() { return reinterpret_cast<EGLDisplay>(0xD1); }
    static EGLConfig fakeConfig(int index) { return reinterpret_cast<EGLConfig>(0xC1 + index); }
    static EGLContext fakeContext() { return reinterpret_cast<EGLContext>(0xCC); }
    static EGLSurface fakeSurface() { return reinterpret_cast<EGLSurface>(0x5F); }

    // ---- used by the recording entries ----
    static RecordingGL& active();
    void record(const char* name, std::vector<GLArg> args);
    //! True (and eglGetError primed) when `name` was told to fail.
    bool eglFails(const char* name);

    template <typename T>
    static GLArg toArg(T value)
    {
        GLArg a;
        if constexpr (std::is_null_pointer_v<T>)
        {
            a.kind = GLArg::Pointer;
        }
        else if constexpr (std::is_pointer_v<T>)
        {
            a.kind = GLArg::Pointer;
            a.pointer = reinterpret_cast<const void*>(value);
        }
        else if constexpr (std::is_floating_point_v<T>)
        {
            a.kind = GLArg::Real;
            a.real = value;
        }
        else
        {
            a.kind = GLArg::Integer;
            a.integer = static_cast<long long>(value);
        }
        return a;
    }

private:
    static std::string formatCall(const char* name, std::vector<GLArg> args);

    duz::video::SGLFunctions m_table;
    std::vector<GLCall> m_calls;
    std::function<void(const GLCall&)> m_hook;

    bool m_installed = false;
    duz::video::SGLFunctions* m_previousTable = nullptr;
    RecordingGL* m_previousRecorder = nullptr;

    std::map<GLenum, std::string> m_strings;
    std::map<GLenum, std::vector<GLint>> m_integers;
    std::map<GLenum, std::vector<GLfloat>> m_floats;
    std::deque<GLenum> m_errors;
    GLenum m_framebufferStatus = GL_FRAMEBUFFER_COMPLETE_OES;
    std::set<GLenum> m_enabled;

    std::map<std::string, EGLint> m_eglFailures;
    EGLint m_eglError = EGL_SUCCESS;
    int m_configCount = 1;
    std::map<EGLint, EGLint> m_configAttribs;
    std::map<int, std::map<EGLint, EGLint>> m_configAttribsOf;
    std::map<EGLint, std::string> m_eglStrings;
    std::string m_eglClientExtensions;
    EGLContext m_currentContext = EGL_NO_CONTEXT;
    EGLDisplay m_currentDisplay = EGL_NO_DISPLAY;
    EGLSurface m_currentDrawSurface = EGL_NO_SURFACE;
    EGLint m_surfaceWidth = 0;
    EGLint m_surfaceHeight = 0;

    struct NameKind
    {
        GLuint next = 1;
        std::set<GLuint> live;
    };
    NameKind m_textures, m_buffers, m_framebuffers, m_renderbuffers;

    friend struct RecordingAnswers;
};

} // namespace testsupport

// The namespace's first spelling, kept so tests written against it build.
namespace test = testsupport;
