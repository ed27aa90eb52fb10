/*
 * Stands in for the GL and EGL function table, so code under test runs without a driver and leaves
 * a readable list of its calls. Macros expand the function list into one recording entry per
 * function, and a second set of entries records first and then answers from state that a test can
 * configure. The entries are plain functions, so they reach the installed RecordingGL through one
 * file-wide pointer, which install and uninstall switch together with the table. Argument text is
 * made at the moment of the call, guided by parameter types and names parsed from the same
 * function list.
 */
#include "support/RecordingGL.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport
{

namespace
{

// The recorder that receives calls, or null while none is installed. The table holds plain
// function pointers with no object attached, so this is the entries' only way to a recorder.
RecordingGL* s_active = nullptr;

// ---- declared parameters, parsed from the entry lists ----

struct ParamDecl
{
    std::string type; // first type word, "const" left out
    std::string name;
    bool pointer = false;
    bool isConst = false;
};

// Both pointers refer to string literals made by the preprocessor, so they stay valid for the
// whole run and need no owner.
struct Signature
{
    const char* name;
    const char* params;
};

// Stringizing the same list that generates the entries keeps names and parameters in step with
// them. An entry declared with (GLenum cap) yields its name and the text "(GLenum cap)",
// parentheses included.
const Signature kSignatures[] = {
#define DUZ_REC_SIGNATURE(ret, name, params, args) {#name, #params},
    DUZ_GL_ALL_FUNCTIONS(DUZ_REC_SIGNATURE)
#undef DUZ_REC_SIGNATURE
};

// Strips spaces and tabs at both ends. A blank string has to be caught through npos, because
// substr would throw on that start position.
std::string trim(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits at each comma, which works as long as no single parameter contains one. "(GLenum pname,
// const GLfloat* params)" gives type GLenum, name pname, and type GLfloat, name params, with
// pointer and isConst set. "(void)" gives one unnamed entry of type void, which is never looked at
// because such a call has no arguments.
std::vector<ParamDecl> parseParams(const std::string& text)
{
    std::vector<ParamDecl> out;
    std::string inner = text;
    if (!inner.empty() && inner.front() == '(')
        inner.erase(0, 1);
    if (!inner.empty() && inner.back() == ')')
        inner.pop_back();
    std::size_t start = 0;
    while (start <= inner.size())
    {
        std::size_t comma = inner.find(',', start);
        std::string part = trim(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!part.empty())
        {
            ParamDecl d;
            d.pointer = part.find('*') != std::string::npos;
            // Only a leading const counts, so for a pointer isConst says that the pointed-to data
            // is input.
            if (part.compare(0, 6, "const ") == 0)
            {
                d.isConst = true;
                part = trim(part.substr(6));
            }
            // The type ends at the first space or star and the name starts after the last one, so
            // "GLint* data" and "GLint *data" parse alike.
            std::size_t typeEnd = part.find_first_of(" *");
            d.type = part.substr(0, typeEnd);
            std::size_t nameStart = part.find_last_of(" *");
            d.name = nameStart == std::string::npos ? std::string() : part.substr(nameStart + 1);
            out.push_back(d);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

const std::vector<ParamDecl>& paramsOf(const std::string& name)
{
    // Parsed once, on first use, and kept until the program ends, so the returned reference stays
    // valid. An unknown name gets the shared empty list, and formatArg then falls back to the kind
    // of each argument.
    static const std::map<std::string, std::vector<ParamDecl>> table = [] {
        std::map<std::string, std::vector<ParamDecl>> m;
        for (const Signature& s : kSignatures)
            m[s.name] = parseParams(s.params);
        return m;
    }();
    static const std::vector<ParamDecl> none;
    auto it = table.find(name);
    return it == table.end() ? none : it->second;
}

// ---- argument text ----

std::string hex(unsigned long long v)
{
    char buf[32];
    // Pads to four digits, the usual width of GL constants: 0x0DE1 keeps its leading zero and 1
    // becomes 0x0001. Larger values simply get longer, up to 16 digits, which the buffer holds.
    std::snprintf(buf, sizeof buf, "0x%04llX", v);
    return buf;
}

std::string real(double v)
{
    char buf[48];
    // %g drops trailing zeros and keeps six significant digits: 1.0 prints as 1 and 0.5 as 0.5.
    // Floats that differ only beyond the sixth digit give the same text.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Reads an argument as an integer whatever its kind: a real loses its fraction (2.9 gives 2) and a
// pointer gives its address.
long long integerOf(const GLArg& a)
{
    if (a.kind == GLArg::Real)
        return static_cast<long long>(a.real);
    if (a.kind == GLArg::Pointer)
        return static_cast<long long>(reinterpret_cast<std::uintptr_t>(a.pointer));
    return a.integer;
}

double realOf(const GLArg& a)
{
    return a.kind == GLArg::Real ? a.real : static_cast<double>(integerOf(a));
}

// Values of parameter vectors: four for colours and positions, three for
// directions, one otherwise.
int countForPname(long long pname)
{
    switch (pname)
    {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_FOG_COLOR:
    case GL_TEXTURE_ENV_COLOR:
        return 4;
    case GL_SPOT_DIRECTION:
    case GL_POINT_DISTANCE_ATTENUATION:
        return 3;
    // One value is the cautious choice for a name not listed above, since reading more could run
    // past the caller's array. A longer vector then shows only its first value.
    default:
        return 1;
    }
}

// Both markers are negative so that they cannot be mistaken for a real element count, which starts
// at 0.
const int kTerminatedList = -2;
const int kNoContents = -1;
// Pointer values below this are printed as numbers and never dereferenced. With a buffer object
// bound, GL takes a pointer argument as a byte offset, so an offset of 12 arrives as address 12.
const std::uintptr_t kSmallPointer = 0x100000;

// Tells how many elements of a const array may be read, or returns one of the two markers. The
// caller must have checked that i lies within decls. The rules depend on spelling: function names,
// and the parameter names attrib_list and pname as they stand in the function list, so renaming
// one there changes the output.
int arrayCount(const std::string& name, const std::vector<ParamDecl>& decls, const std::vector<GLArg>& args,
               std::size_t i)
{
    if (name == "glLoadMatrixf" || name == "glLoadMatrixx" || name == "glMultMatrixf" || name == "glMultMatrixx")
        return 16;
    if (name == "glClipPlanef" || name == "glClipPlanex")
        return 4;
    if (name.compare(0, 8, "glDelete") == 0 && !args.empty())
    {
        // The first argument of a delete call is its count. It is held to 0 through 256, so a
        // negative count reads nothing and a huge one cannot flood the text.
        long long n = integerOf(args[0]);
        return n < 0 ? 0 : (n > 256 ? 256 : static_cast<int>(n));
    }
    if (decls[i].name == "attrib_list")
        return kTerminatedList;
    // Covers calls such as glLightfv, where the parameter just before the array says how many
    // values it holds. GL_DIFFUSE there gives 4 and GL_SPOT_DIRECTION gives 3.
    if (!name.empty() && name.back() == 'v' && i > 0 && decls[i - 1].name == "pname")
        return countForPname(integerOf(args[i - 1]));
    return kNoContents;
}

// Chooses the element width from the declared type. GLfixed shares the GLint branch because both
// are 32-bit integers, so 1.0 in fixed point prints as 65536. The "?" result tells formatArg that
// the type cannot be printed.
std::string element(const std::string& type, const void* base, std::size_t index)
{
    if (type == "GLfloat")
        return real(static_cast<const GLfloat*>(base)[index]);
    if (type == "GLuint")
        return std::to_string(static_cast<const GLuint*>(base)[index]);
    if (type == "GLint" || type == "GLfixed")
        return std::to_string(static_cast<const GLint*>(base)[index]);
    return "?";
}

// Prints name and value pairs up to and including the terminator: width 16 and height 8 give
// {0x3057, 16, 0x3056, 8, 0x3038}. The loop advances two slots per pair and stops after 64 pairs
// if no terminator turns up.
template <typename T>
std::string attribList(const T* list)
{
    std::string s = "{";
    for (int i = 0; i < 128; ++i)
    {
        if (i)
            s += ", ";
        // Tested only in name positions, so a value that happens to equal EGL_NONE does not end
        // the list.
        if (list[i] == EGL_NONE)
        {
            s += hex(EGL_NONE);
            break;
        }
        s += hex(static_cast<unsigned long long>(list[i]));
        s += ", ";
        s += std::to_string(static_cast<long long>(list[i + 1]));
        ++i;
    }
    return s + "}";
}

// Turns argument i into text from its declared type, with the other arguments at hand because an
// array's length may depend on them. The pointer checks run from cheap to risky: null, small
// offset, string, output, and only then array contents. Moving a later check forward could
// dereference an offset.
std::string formatArg(const std::string& name, const std::vector<ParamDecl>& decls, const std::vector<GLArg>& args,
                      std::size_t i)
{
    const GLArg& a = args[i];
    if (i >= decls.size())
        return a.kind == GLArg::Real ? real(a.real) : std::to_string(integerOf(a));

    const ParamDecl& d = decls[i];
    if (d.pointer)
    {
        // An integer passed in a pointer slot is treated as an address, so an offset given to
        // formatCall as a plain number gives the same text as the recorded pointer.
        const void* p = a.kind == GLArg::Pointer ? a.pointer
                                                 : reinterpret_cast<const void*>(static_cast<std::uintptr_t>(integerOf(a)));
        const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(p);
        if (!p)
            return "0";
        if (value < kSmallPointer)
            return std::to_string(value);
        if (d.type == "char" && d.isConst)
            return "\"" + std::string(static_cast<const char*>(p)) + "\"";
        // A non-const pointer is an output that has not been filled yet when the call is recorded.
        // The fixed word also keeps addresses, which differ between runs, out of the compared
        // text.
        if (!d.isConst)
            return "ptr";
        const int count = arrayCount(name, decls, args, i);
        if (count == kTerminatedList)
        {
            // EGLAttrib is pointer-sized while EGLint has 32 bits, so the list must be stepped
            // through with its declared type or pairs would be misread on 64-bit platforms.
            if (d.type == "EGLint")
                return attribList(static_cast<const EGLint*>(p));
            if (d.type == "EGLAttrib")
                return attribList(static_cast<const EGLAttrib*>(p));
            return "ptr";
        }
        // Asking for element 0 first finds out whether the type is printable at all. If it is not,
        // the whole array becomes ptr instead of a row of question marks.
        if (count < 0 || element(d.type, p, 0) == "?")
            return "ptr";
        std::string s = "{";
        for (int k = 0; k < count; ++k)
        {
            if (k)
                s += ", ";
            s += element(d.type, p, static_cast<std::size_t>(k));
        }
        return s + "}";
    }
    // The mask undoes sign extension: -1 prints as 0xFFFFFFFF and not as sixteen digits.
    if (d.type == "GLenum" || d.type == "GLbitfield" || d.type == "EGLenum")
        return hex(static_cast<unsigned long long>(integerOf(a)) & 0xFFFFFFFFull);
    if (d.type == "GLfloat" || d.type == "GLclampf")
        return real(realOf(a));
    // Handles such as EGLDisplay also end up here, because their star is hidden in a typedef; they
    // print as the decimal value of the address.
    return std::to_string(integerOf(a));
}

// The entry macro puts a parenthesized argument list right after this name, which completes the
// call. An empty list gives an empty vector.
template <typename... A>
std::vector<GLArg> makeArgs(A... values)
{
    return {RecordingGL::toArg(values)...};
}

// Gives zero for numbers and null for pointers. T() is also valid for void, which lets one macro
// body serve functions with and without a result.
template <typename T>
T defaultAnswer()
{
    return T();
}

// ---- the plain recording entries ----

#define DUZ_REC_ENTRY(ret, name, params, args) \
    ret KHRONOS_APIENTRY rec_##name params \
    { \
        RecordingGL::active().record(#name, makeArgs args); \
        return defaultAnswer<ret>(); \
    }
// Defines one rec_ function per listed name, with that function's own signature and calling
// convention so that its address fits the table slot. They must come before RecordingAnswers,
// whose entries call them by name.
DUZ_GL_ALL_FUNCTIONS(DUZ_REC_ENTRY)
#undef DUZ_REC_ENTRY

} // namespace

// ---- entries that answer ----

struct RecordingAnswers
{
    // Looked up anew on each use, so an entry serves whichever recorder is installed at that
    // moment. It ends the program if there is none.
    static RecordingGL& r() { return RecordingGL::active(); }

    // Hands out rising numbers and marks them live. Deleting leaves the counter alone, so a
    // deleted name is not given out again and stays distinguishable in the recorded texts. Null
    // names or a count of 0 or less uses up no number.
    static void genNames(RecordingGL::NameKind& kind, GLsizei n, GLuint* names)
    {
        for (GLsizei i = 0; names && i < n; ++i)
        {
            names[i] = kind.next++;
            kind.live.insert(names[i]);
        }
    }
    // Erasing a name that is not live, 0 included, does nothing, in line with GL ignoring unknown
    // names on deletion.
    static void deleteNames(RecordingGL::NameKind& kind, GLsizei n, const GLuint* names)
    {
        for (GLsizei i = 0; names && i < n; ++i)
            kind.live.erase(names[i]);
    }
    // A name counts as an object from generation on, with no bind needed, whereas GL itself waits
    // for the first bind.
    static GLboolean isName(const RecordingGL::NameKind& kind, GLuint name)
    {
        return name != 0 && kind.live.count(name) ? GL_TRUE : GL_FALSE;
    }

    // Recording comes first here and in the entries below. A hook that runs inside record
    // therefore sees the state as it was before the call.
    static void KHRONOS_APIENTRY genTextures(GLsizei n, GLuint* names)
    {
        rec_glGenTextures(n, names);
        genNames(r().m_textures, n, names);
    }
    static void KHRONOS_APIENTRY deleteTextures(GLsizei n, const GLuint* names)
    {
        rec_glDeleteTextures(n, names);
        deleteNames(r().m_textures, n, names);
    }
    static GLboolean KHRONOS_APIENTRY isTexture(GLuint name)
    {
        rec_glIsTexture(name);
        return isName(r().m_textures, name);
    }
    static void KHRONOS_APIENTRY genBuffers(GLsizei n, GLuint* names)
    {
        rec_glGenBuffers(n, names);
        genNames(r().m_buffers, n, names);
    }
    static void KHRONOS_APIENTRY deleteBuffers(GLsizei n, const GLuint* names)
    {
        rec_glDeleteBuffers(n, names);
        deleteNames(r().m_buffers, n, names);
    }
    static GLboolean KHRONOS_APIENTRY isBuffer(GLuint name)
    {
        rec_glIsBuffer(name);
        return isName(r().m_buffers, name);
    }
    // Framebuffers have a name set of their own, as do textures, buffers and renderbuffers, so the
    // same number may be live in several kinds at once.
    static void KHRONOS_APIENTRY genFramebuffers(GLsizei n, GLuint* names)
    {
        rec_glGenFramebuffersOES(n, names);
        genNames(r().m_framebuffers, n, names);
    }
    static void KHRONOS_APIENTRY deleteFramebuffers(GLsizei n, const GLuint* names)
    {
        rec_glDeleteFramebuffersOES(n, names);
        deleteNames(r().m_framebuffers, n, names);
    }
    static GLboolean KHRONOS_APIENTRY isFramebuffer(GLuint name)
    {
        rec_glIsFramebufferOES(name);
        return isName(r().m_framebuffers, name);
    }
    static void KHRONOS_APIENTRY genRenderbuffers(GLsizei n, GLuint* names)
    {
        rec_glGenRenderbuffersOES(n, names);
        genNames(r().m_renderbuffers, n, names);
    }
    static void KHRONOS_APIENTRY deleteRenderbuffers(GLsizei n, const GLuint* names)
    {
        rec_glDeleteRenderbuffersOES(n, names);
        deleteNames(r().m_renderbuffers, n, names);
    }
    static GLboolean KHRONOS_APIENTRY isRenderbuffer(GLuint name)
    {
        rec_glIsRenderbufferOES(name);
        return isName(r().m_renderbuffers, name);
    }
    // The target and the attachments have no influence; the answer is whatever status the recorder
    // holds.
    static GLenum KHRONOS_APIENTRY checkFramebufferStatus(GLenum target)
    {
        rec_glCheckFramebufferStatusOES(target);
        return r().m_framebufferStatus;
    }

    static void KHRONOS_APIENTRY enable(GLenum cap)
    {
        rec_glEnable(cap);
        // This set answers glIsEnabled and is also the last resort of the glGet entries, so a
        // capability can be queried either way.
        r().m_enabled.insert(cap);
    }
    static void KHRONOS_APIENTRY disable(GLenum cap)
    {
        rec_glDisable(cap);
        r().m_enabled.erase(cap);
    }
    static GLboolean KHRONOS_APIENTRY isEnabled(GLenum cap)
    {
        rec_glIsEnabled(cap);
        return r().m_enabled.count(cap) ? GL_TRUE : GL_FALSE;
    }
    // Delivers queued errors one per call, oldest first, and GL_NO_ERROR once the queue is empty,
    // so a loop that drains errors comes to an end.
    static GLenum KHRONOS_APIENTRY getError()
    {
        rec_glGetError();
        RecordingGL& g = r();
        if (g.m_errors.empty())
            return GL_NO_ERROR;
        GLenum e = g.m_errors.front();
        g.m_errors.pop_front();
        return e;
    }
    static const GLubyte* KHRONOS_APIENTRY getString(GLenum name)
    {
        rec_glGetString(name);
        auto it = r().m_strings.find(name);
        // The pointer refers to the recorder's own string and is good only until that name is set
        // again or removed. A name without an entry gives null.
        return it == r().m_strings.end() ? nullptr : reinterpret_cast<const GLubyte*>(it->second.c_str());
    }
    // Looks for stored integers, then stored floats, then the enable flag. It writes as many
    // values as the test stored, so the caller's array must have room for them all; a viewport
    // stored with four values writes four.
    static void KHRONOS_APIENTRY getIntegerv(GLenum pname, GLint* data)
    {
        rec_glGetIntegerv(pname, data);
        if (!data)
            return;
        RecordingGL& g = r();
        auto it = g.m_integers.find(pname);
        if (it != g.m_integers.end())
        {
            for (std::size_t i = 0; i < it->second.size(); ++i)
                data[i] = it->second[i];
            return;
        }
        auto ft = g.m_floats.find(pname);
        if (ft != g.m_floats.end())
        {
            // The cast drops the fraction, so a stored 2.7 is read as 2.
            for (std::size_t i = 0; i < ft->second.size(); ++i)
                data[i] = static_cast<GLint>(ft->second[i]);
            return;
        }
        data[0] = g.m_enabled.count(pname) ? 1 : 0;
    }
    // Same search as getIntegerv but with floats before integers, so a name stored in both maps
    // answers each query from the matching type.
    static void KHRONOS_APIENTRY getFloatv(GLenum pname, GLfloat* data)
    {
        rec_glGetFloatv(pname, data);
        if (!data)
            return;
        RecordingGL& g = r();
        auto ft = g.m_floats.find(pname);
        if (ft != g.m_floats.end())
        {
            for (std::size_t i = 0; i < ft->second.size(); ++i)
                data[i] = ft->second[i];
            return;
        }
        auto it = g.m_integers.find(pname);
        if (it != g.m_integers.end())
        {
            for (std::size_t i = 0; i < it->second.size(); ++i)
                data[i] = static_cast<GLfloat>(it->second[i]);
            return;
        }
        data[0] = g.m_enabled.count(pname) ? 1.0f : 0.0f;
    }
    static void KHRONOS_APIENTRY getBooleanv(GLenum pname, GLboolean* data)
    {
        rec_glGetBooleanv(pname, data);
        if (!data)
            return;
        RecordingGL& g = r();
        auto it = g.m_integers.find(pname);
        if (it != g.m_integers.end())
        {
            // Any nonzero integer becomes GL_TRUE, value by value.
            for (std::size_t i = 0; i < it->second.size(); ++i)
                data[i] = it->second[i] ? GL_TRUE : GL_FALSE;
            return;
        }
        data[0] = g.m_enabled.count(pname) ? GL_TRUE : GL_FALSE;
    }

    // ---- EGL ----
    static EGLBoolean answer(const char* name) { return r().eglFails(name) ? EGL_FALSE : EGL_TRUE; }

    // Reading the code resets it to EGL_SUCCESS, so a failure is reported once. The code gets
    // there through eglFails.
    static EGLint KHRONOS_APIENTRY eglGetError()
    {
        rec_eglGetError();
        RecordingGL& g = r();
        EGLint e = g.m_eglError;
        g.m_eglError = EGL_SUCCESS;
        return e;
    }
    static EGLDisplay KHRONOS_APIENTRY eglGetDisplay(EGLNativeDisplayType id)
    {
        rec_eglGetDisplay(id);
        return r().eglFails("eglGetDisplay") ? EGL_NO_DISPLAY : RecordingGL::fakeDisplay();
    }
    static EGLDisplay KHRONOS_APIENTRY eglGetPlatformDisplay(EGLenum platform, void* native, const EGLAttrib* attribs)
    {
        rec_eglGetPlatformDisplay(platform, native, attribs);
        return r().eglFails("eglGetPlatformDisplay") ? EGL_NO_DISPLAY : RecordingGL::fakeDisplay();
    }
    static EGLBoolean KHRONOS_APIENTRY eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor)
    {
        rec_eglInitialize(dpy, major, minor);
        if (r().eglFails("eglInitialize"))
            return EGL_FALSE;
        // Reports version 1.4, the same as the EGL_VERSION string set in the constructor; change
        // both together. On failure the outputs stay untouched.
        if (major)
            *major = 1;
        if (minor)
            *minor = 4;
        return EGL_TRUE;
    }
    static EGLBoolean KHRONOS_APIENTRY eglTerminate(EGLDisplay dpy)
    {
        rec_eglTerminate(dpy);
        return answer("eglTerminate");
    }
    static const char* KHRONOS_APIENTRY eglQueryString(EGLDisplay dpy, EGLint name)
    {
        rec_eglQueryString(dpy, name);
        RecordingGL& g = r();
        if (g.eglFails("eglQueryString"))
            return nullptr;
        // Without a display only the client extension string can be asked for; other names give
        // null.
        if (dpy == EGL_NO_DISPLAY)
            return name == EGL_EXTENSIONS ? g.m_eglClientExtensions.c_str() : nullptr;
        auto it = g.m_eglStrings.find(name);
        return it == g.m_eglStrings.end() ? nullptr : it->second.c_str();
    }
    static EGLBoolean KHRONOS_APIENTRY eglBindAPI(EGLenum api)
    {
        rec_eglBindAPI(api);
        return answer("eglBindAPI");
    }
    // The attribute list is recorded but does not filter. With three configs set up, a null array
    // reports a count of 3, while an array of size 1 receives one handle and reports 1.
    static EGLBoolean KHRONOS_APIENTRY eglChooseConfig(EGLDisplay dpy, const EGLint* attribs, EGLConfig* configs,
                                                       EGLint size, EGLint* count)
    {
        rec_eglChooseConfig(dpy, attribs, configs, size, count);
        RecordingGL& g = r();
        if (g.eglFails("eglChooseConfig"))
            return EGL_FALSE;
        EGLint n = g.m_configCount;
        if (configs)
        {
            if (n > size)
                n = size;
            for (EGLint i = 0; i < n; ++i)
                configs[i] = RecordingGL::fakeConfig(i);
        }
        if (count)
            *count = n;
        return EGL_TRUE;
    }
    static EGLBoolean KHRONOS_APIENTRY eglGetConfigAttrib(EGLDisplay dpy, EGLConfig config, EGLint attribute,
                                                          EGLint* value)
    {
        rec_eglGetConfigAttrib(dpy, config, attribute, value);
        RecordingGL& g = r();
        if (g.eglFails("eglGetConfigAttrib"))
            return EGL_FALSE;
        if (!value)
            return EGL_TRUE;
        // Turns a handle back into its index: 0xC1 is config 0 and 0xC2 is config 1. This must
        // stay in step with the handles that fakeConfig gives out.
        const int index = static_cast<int>(reinterpret_cast<std::uintptr_t>(config) - 0xC1);
        auto own = g.m_configAttribsOf.find(index);
        if (own != g.m_configAttribsOf.end() && own->second.count(attribute))
        {
            *value = own->second[attribute];
            return EGL_TRUE;
        }
        // Values of one particular config have been tried above; these are shared by all configs.
        // If neither has the attribute, EGL_CONFIG_ID is derived from the handle, so 0xC1 has id
        // 1, and anything else reads as 0.
        auto it = g.m_configAttribs.find(attribute);
        if (it != g.m_configAttribs.end())
            *value = it->second;
        else if (attribute == EGL_CONFIG_ID)
            *value = static_cast<EGLint>(reinterpret_cast<std::uintptr_t>(config) - 0xC0);
        else
            *value = 0;
        return EGL_TRUE;
    }
    static EGLSurface KHRONOS_APIENTRY eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config,
                                                              EGLNativeWindowType win, const EGLint* attribs)
    {
        rec_eglCreateWindowSurface(dpy, config, win, attribs);
        return r().eglFails("eglCreateWindowSurface") ? EGL_NO_SURFACE : RecordingGL::fakeSurface();
    }
    static EGLSurface KHRONOS_APIENTRY eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig config,
                                                               const EGLint* attribs)
    {
        rec_eglCreatePbufferSurface(dpy, config, attribs);
        RecordingGL& g = r();
        if (g.eglFails("eglCreatePbufferSurface"))
            return EGL_NO_SURFACE;
        // Takes the size from the attribute pairs so that eglQuerySurface can report it. A
        // dimension missing from the list keeps its former value, and the one stored size is
        // shared by all surfaces.
        for (int i = 0; attribs && attribs[i] != EGL_NONE && i < 64; i += 2)
        {
            if (attribs[i] == EGL_WIDTH)
                g.m_surfaceWidth = attribs[i + 1];
            else if (attribs[i] == EGL_HEIGHT)
                g.m_surfaceHeight = attribs[i + 1];
        }
        return RecordingGL::fakeSurface();
    }
    static EGLBoolean KHRONOS_APIENTRY eglDestroySurface(EGLDisplay dpy, EGLSurface surface)
    {
        rec_eglDestroySurface(dpy, surface);
        return answer("eglDestroySurface");
    }
    static EGLBoolean KHRONOS_APIENTRY eglQuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute,
                                                       EGLint* value)
    {
        rec_eglQuerySurface(dpy, surface, attribute, value);
        RecordingGL& g = r();
        if (g.eglFails("eglQuerySurface"))
            return EGL_FALSE;
        if (value)
            *value = attribute == EGL_WIDTH ? g.m_surfaceWidth : attribute == EGL_HEIGHT ? g.m_surfaceHeight : 0;
        return EGL_TRUE;
    }
    static EGLContext KHRONOS_APIENTRY eglCreateContext(EGLDisplay dpy, EGLConfig config, EGLContext share,
                                                        const EGLint* attribs)
    {
        rec_eglCreateContext(dpy, config, share, attribs);
        return r().eglFails("eglCreateContext") ? EGL_NO_CONTEXT : RecordingGL::fakeContext();
    }
    static EGLBoolean KHRONOS_APIENTRY eglDestroyContext(EGLDisplay dpy, EGLContext ctx)
    {
        rec_eglDestroyContext(dpy, ctx);
        return answer("eglDestroyContext");
    }
    static EGLBoolean KHRONOS_APIENTRY eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read,
                                                      EGLContext ctx)
    {
        rec_eglMakeCurrent(dpy, draw, read, ctx);
        // A failing call returns before anything is stored, so the previous context stays current.
        if (r().eglFails("eglMakeCurrent"))
            return EGL_FALSE;
        r().m_currentContext = ctx;
        // Releasing the context also clears the display and the draw surface, whatever display was
        // passed in, so the current-state queries agree with one another.
        r().m_currentDisplay = ctx == EGL_NO_CONTEXT ? EGL_NO_DISPLAY : dpy;
        r().m_currentDrawSurface = ctx == EGL_NO_CONTEXT ? EGL_NO_SURFACE : draw;
        return EGL_TRUE;
    }
    static EGLContext KHRONOS_APIENTRY eglGetCurrentContext()
    {
        rec_eglGetCurrentContext();
        return r().m_currentContext;
    }
    static EGLDisplay KHRONOS_APIENTRY eglGetCurrentDisplay()
    {
        rec_eglGetCurrentDisplay();
        return r().m_currentDisplay;
    }
    static EGLSurface KHRONOS_APIENTRY eglGetCurrentSurface(EGLint readdraw)
    {
        rec_eglGetCurrentSurface(readdraw);
        return readdraw == EGL_DRAW ? r().m_currentDrawSurface : EGL_NO_SURFACE;
    }
    static EGLBoolean KHRONOS_APIENTRY eglSwapBuffers(EGLDisplay dpy, EGLSurface surface)
    {
        rec_eglSwapBuffers(dpy, surface);
        return answer("eglSwapBuffers");
    }
    static EGLBoolean KHRONOS_APIENTRY eglSwapInterval(EGLDisplay dpy, EGLint interval)
    {
        rec_eglSwapInterval(dpy, interval);
        return answer("eglSwapInterval");
    }
    static EGLBoolean KHRONOS_APIENTRY eglReleaseThread()
    {
        rec_eglReleaseThread();
        return answer("eglReleaseThread");
    }
    static __eglMustCastToProperFunctionPointerType KHRONOS_APIENTRY eglGetProcAddress(const char* procname);

    // Fills each slot with its plain recording entry and then replaces those that need an answer.
    // The order matters, since the macro pass would overwrite earlier replacements. A function
    // newly added to the list is recorded without any change here; one that answers needs a line
    // below and must call its rec_ function itself.
    static duz::video::SGLFunctions makeEntries()
    {
        duz::video::SGLFunctions t;
#define DUZ_REC_SET(ret, name, params, args) t.name = &rec_##name;
        DUZ_GL_ALL_FUNCTIONS(DUZ_REC_SET)
#undef DUZ_REC_SET
        t.glGenTextures = &genTextures;
        t.glDeleteTextures = &deleteTextures;
        t.glIsTexture = &isTexture;
        t.glGenBuffers = &genBuffers;
        t.glDeleteBuffers = &deleteBuffers;
        t.glIsBuffer = &isBuffer;
        t.glGenFramebuffersOES = &genFramebuffers;
        t.glDeleteFramebuffersOES = &deleteFramebuffers;
        t.glIsFramebufferOES = &isFramebuffer;
        t.glGenRenderbuffersOES = &genRenderbuffers;
        t.glDeleteRenderbuffersOES = &deleteRenderbuffers;
        t.glIsRenderbufferOES = &isRenderbuffer;
        t.glCheckFramebufferStatusOES = &checkFramebufferStatus;
        t.glEnable = &enable;
        t.glDisable = &disable;
        t.glIsEnabled = &isEnabled;
        t.glGetError = &getError;
        t.glGetString = &getString;
        t.glGetIntegerv = &getIntegerv;
        t.glGetFloatv = &getFloatv;
        t.glGetBooleanv = &getBooleanv;
        t.eglGetError = &eglGetError;
        t.eglGetDisplay = &eglGetDisplay;
        t.eglGetPlatformDisplay = &eglGetPlatformDisplay;
        t.eglInitialize = &eglInitialize;
        t.eglTerminate = &eglTerminate;
        t.eglQueryString = &eglQueryString;
        t.eglBindAPI = &eglBindAPI;
        t.eglChooseConfig = &eglChooseConfig;
        t.eglGetConfigAttrib = &eglGetConfigAttrib;
        t.eglCreateWindowSurface = &eglCreateWindowSurface;
        t.eglCreatePbufferSurface = &eglCreatePbufferSurface;
        t.eglDestroySurface = &eglDestroySurface;
        t.eglQuerySurface = &eglQuerySurface;
        t.eglCreateContext = &eglCreateContext;
        t.eglDestroyContext = &eglDestroyContext;
        t.eglMakeCurrent = &eglMakeCurrent;
        t.eglGetCurrentContext = &eglGetCurrentContext;
        t.eglGetCurrentDisplay = &eglGetCurrentDisplay;
        t.eglGetCurrentSurface = &eglGetCurrentSurface;
        t.eglSwapBuffers = &eglSwapBuffers;
        t.eglSwapInterval = &eglSwapInterval;
        t.eglReleaseThread = &eglReleaseThread;
        t.eglGetProcAddress = &eglGetProcAddress;
        return t;
    }

    // Every recording entry, whatever a test did to its own table.
    static const duz::video::SGLFunctions& entries()
    {
        static const duz::video::SGLFunctions t = makeEntries();
        return t;
    }
};

// Compares the name with each listed function, GL and EGL alike, and returns null for an unknown
// one. Pointers come from entries() and not from the recorder's own table, so a slot that a test
// has replaced or emptied does not affect the lookup.
__eglMustCastToProperFunctionPointerType KHRONOS_APIENTRY RecordingAnswers::eglGetProcAddress(const char* procname)
{
    rec_eglGetProcAddress(procname);
    if (!procname || r().eglFails("eglGetProcAddress"))
        return nullptr;
    const duz::video::SGLFunctions& t = entries();
#define DUZ_REC_LOOKUP(ret, name, params, args) \
    if (std::strcmp(procname, #name) == 0) \
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(t.name);
    DUZ_GL_ALL_FUNCTIONS(DUZ_REC_LOOKUP)
#undef DUZ_REC_LOOKUP
    return nullptr;
}

// ---- RecordingGL ----

std::string GLCall::text() const
{
    // Joins texts stored earlier and reads no caller memory, so it works long after the call. A
    // bind reads like glBindTexture(0x0DE1, 7).
    std::string s = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        if (i)
            s += ", ";
        s += args[i].text;
    }
    return s + ")";
}

// Starts from a complete table and the defaults of an OpenGL ES 1.1 device. With installNow false,
// a test can adjust the answers before any call is routed here.
RecordingGL::RecordingGL(bool installNow) : m_table(RecordingAnswers::entries())
{
    m_strings[GL_VENDOR] = "Recording";
    m_strings[GL_RENDERER] = "RecordingGL";
    m_strings[GL_VERSION] = "OpenGL ES-CM 1.1";
    m_strings[GL_EXTENSIONS] = "GL_OES_framebuffer_object GL_OES_point_size_array GL_OES_point_sprite";

    // The channel sizes add up to the buffer size, 5 + 6 + 5 + 0 = 16; keep the sum right when
    // changing one.
    m_configAttribs[EGL_RED_SIZE] = 5;
    m_configAttribs[EGL_GREEN_SIZE] = 6;
    m_configAttribs[EGL_BLUE_SIZE] = 5;
    m_configAttribs[EGL_ALPHA_SIZE] = 0;
    m_configAttribs[EGL_BUFFER_SIZE] = 16;
    m_configAttribs[EGL_DEPTH_SIZE] = 16;
    m_configAttribs[EGL_STENCIL_SIZE] = 0;
    m_configAttribs[EGL_SURFACE_TYPE] = EGL_WINDOW_BIT | EGL_PBUFFER_BIT;
    m_configAttribs[EGL_RENDERABLE_TYPE] = EGL_OPENGL_ES_BIT;

    m_eglStrings[EGL_VENDOR] = "Recording";
    m_eglStrings[EGL_VERSION] = "1.4";
    m_eglStrings[EGL_EXTENSIONS] = "";
    m_eglStrings[EGL_CLIENT_APIS] = "OpenGL_ES";
    m_eglClientExtensions = "EGL_EXT_client_extensions EGL_EXT_platform_base EGL_MESA_platform_surfaceless";

    if (installNow)
        install();
}

RecordingGL::~RecordingGL()
{
    // Without this, the global table and s_active would go on pointing into a destroyed object.
    if (m_installed)
        uninstall();
}

// Remembers the table and recorder it displaces, so recorders can be nested, and does nothing when
// already installed. The address of m_table is handed out, so the object must stay where it is
// until uninstall.
void RecordingGL::install()
{
    if (m_installed)
        return;
    m_previousTable = duz::video::setGLFunctions(&m_table);
    m_previousRecorder = s_active;
    s_active = this;
    m_installed = true;
}

void RecordingGL::uninstall()
{
    if (!m_installed)
        return;
    // Puts back what install found. Nested recorders must be removed in reverse order: taking out
    // the outer one first would cut off the inner one, and the inner one would later bring the
    // outer one back.
    duz::video::setGLFunctions(m_previousTable);
    s_active = m_previousRecorder;
    m_installed = false;
}

// Ends the program with a message instead of returning, because entries have no way to report that
// nobody is listening.
RecordingGL& RecordingGL::active()
{
    if (!s_active)
    {
        std::fprintf(stderr, "RecordingGL: a recording entry was called while no recorder is installed\n");
        std::abort();
    }
    return *s_active;
}

// Formats at once, while the caller's arrays are still alive and unchanged; the pointers kept in
// args must not be followed later.
void RecordingGL::record(const char* name, std::vector<GLArg> args)
{
    const std::vector<ParamDecl>& decls = paramsOf(name);
    for (std::size_t i = 0; i < args.size(); ++i)
        args[i].text = formatArg(name, decls, args, i);
    GLCall call;
    call.name = name;
    call.args = std::move(args);
    // The hook sees the finished texts, but the call is not yet in m_calls, so counts taken inside
    // the hook leave it out.
    if (m_hook)
        m_hook(call);
    m_calls.push_back(std::move(call));
}

// Builds expected text with the rules that record uses, without storing a call or running the
// hook, so a test can compare it with texts().
std::string RecordingGL::formatCall(const char* name, std::vector<GLArg> args)
{
    const std::vector<ParamDecl>& decls = paramsOf(name);
    GLCall call;
    call.name = name;
    for (std::size_t i = 0; i < args.size(); ++i)
        args[i].text = formatArg(name, decls, args, i);
    call.args = std::move(args);
    return call.text();
}

// Besides answering, this stores the configured error for the next eglGetError. The failure is not
// used up: the function keeps failing on later calls.
bool RecordingGL::eglFails(const char* name)
{
    auto it = m_eglFailures.find(name);
    if (it == m_eglFailures.end())
        return false;
    m_eglError = it->second;
    return true;
}

void RecordingGL::failEGL(const std::string& name, EGLint error)
{
    // Takes effect only for entries that ask eglFails. Naming eglGetCurrentContext, for example,
    // changes nothing. A second call for the same name replaces the error.
    m_eglFailures[name] = error;
}

void RecordingGL::setString(GLenum name, const std::string& value)
{
    m_strings[name] = value;
}

void RecordingGL::removeString(GLenum name)
{
    // Afterwards glGetString gives null for this name, which differs from setting it to an empty
    // string.
    m_strings.erase(name);
}

void RecordingGL::setIntegers(GLenum pname, std::vector<GLint> values)
{
    // Replaces all earlier values of the name. Once stored, they also take precedence over the
    // enable flag in the glGet entries.
    m_integers[pname] = std::move(values);
}

void RecordingGL::setFloats(GLenum pname, std::vector<GLfloat> values)
{
    m_floats[pname] = std::move(values);
}

std::vector<std::string> RecordingGL::texts() const
{
    std::vector<std::string> out;
    for (const GLCall& c : m_calls)
        out.push_back(c.text());
    return out;
}

std::vector<std::string> RecordingGL::texts(const std::string& name) const
{
    std::vector<std::string> out;
    // Matches the whole name, so asking for glFog does not bring in glFogf.
    for (const GLCall& c : m_calls)
        if (c.name == name)
            out.push_back(c.text());
    return out;
}

std::vector<std::string> RecordingGL::glTexts() const
{
    std::vector<std::string> out;
    // Compares from the first character on, so egl names drop out although they contain "gl".
    for (const GLCall& c : m_calls)
        if (c.name.compare(0, 2, "gl") == 0)
            out.push_back(c.text());
    return out;
}

std::size_t RecordingGL::count(const std::string& name) const
{
    std::size_t n = 0;
    for (const GLCall& c : m_calls)
        if (c.name == name)
            ++n;
    return n;
}

} // namespace testsupport
