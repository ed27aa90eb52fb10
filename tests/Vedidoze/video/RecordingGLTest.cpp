// The recording table later tests rely on: the text of calls, the answers it
// gives, and installing and removing it.
#include "support/RecordingGL.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace duz::video;
using testsupport::GLCall;
using testsupport::RecordingGL;

namespace
{

// Resets the function table both before and after each test, so a test starts from a known table
// even if an earlier one stopped halfway with its own still installed. The last test relies on
// this when it expects the library table back.
class RecordingGLTest : public ::testing::Test
{
protected:
    void SetUp() override { resetGLFunctions(); }
    void TearDown() override { resetGLFunctions(); }
};

// Each case makes one call through gl() and compares the recorded text. The declared parameter
// type picks the form: GLenum and GLbitfield print as hex, integers as decimal and floats in their
// shortest form. So GL_MODULATE, passed to glTexEnvi as a GLint, reads 8448 and not 0x2100.
TEST_F(RecordingGLTest, CallsAreWrittenByTheirDeclaredTypes)
{
    RecordingGL rec;
    const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLfloat diffuse[4] = {0.25f, 0.5f, 0.75f, 1};
    // A single float, passed by address. GL_SPOT_CUTOFF takes one value, so the recorder must read
    // just one here; reading four, as for a diffuse colour, would run past the variable.
    const GLfloat cutoff = 45;
    const GLuint names[2] = {3, 4};
    // Four values go in, but the expected text for this call shows just the first, as {0}.
    const GLint crop[4] = {0, 0, 8, 8};
    // The list has no length, so EGL_NONE ends it. The terminator is part of the recorded text, as
    // 0x3038.
    const EGLint attribs[] = {EGL_RED_SIZE, 5, EGL_DEPTH_SIZE, 16, EGL_NONE};
    // Only the address matters: the text shows a real pointer as ptr, while a small value such as
    // the byte offset 12 into a bound buffer is printed as a number and null as 0.
    static const float vertices[9] = {};
    EGLConfig config = nullptr;
    EGLint count = 0;

    const struct
    {
        // Some of the lambdas capture locals by reference, which a plain function pointer could
        // not hold.
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[] { gl().glEnable(GL_BLEND); }, "glEnable(0x0BE2)"},
        {[] { gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }, "glClear(0x4100)"},
        {[] { gl().glClearColor(0.5f, 0, 1, 1); }, "glClearColor(0.5, 0, 1, 1)"},
        {[] { gl().glColor4ub(255, 0, 128, 255); }, "glColor4ub(255, 0, 128, 255)"},
        {[] { gl().glDepthMask(GL_FALSE); }, "glDepthMask(0)"},
        {[] { gl().glViewport(0, -2, 480, 320); }, "glViewport(0, -2, 480, 320)"},
        {[] { gl().glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); },
         "glTexEnvi(0x2300, 0x2200, 8448)"},
        {[] { gl().glFinish(); }, "glFinish()"},
        {[&] { gl().glLoadMatrixf(identity); }, "glLoadMatrixf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})"},
        {[&] { gl().glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse); },
         "glMaterialfv(0x0408, 0x1201, {0.25, 0.5, 0.75, 1})"},
        {[&] { gl().glLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff); }, "glLightfv(0x4000, 0x1206, {45})"},
        {[&] { gl().glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES, crop); },
         "glTexParameteriv(0x0DE1, 0x8B9D, {0})"},
        {[&] { gl().glDeleteTextures(2, names); }, "glDeleteTextures(2, {3, 4})"},
        {[&] { gl().glVertexPointer(3, GL_FLOAT, 12, vertices); }, "glVertexPointer(3, 0x1406, 12, ptr)"},
        {[] { gl().glVertexPointer(3, GL_FLOAT, 24, reinterpret_cast<const void*>(12)); },
         "glVertexPointer(3, 0x1406, 24, 12)"},
        {[] { gl().glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr); }, "glDrawElements(0x0004, 6, 0x1403, 0)"},
        {[] { gl().eglGetProcAddress("glGenFramebuffersOES"); }, "eglGetProcAddress(\"glGenFramebuffersOES\")"},
        {[&] { gl().eglChooseConfig(RecordingGL::fakeDisplay(), attribs, &config, 1, &count); },
         "eglChooseConfig(209, {0x3024, 5, 0x3025, 16, 0x3038}, ptr, 1, ptr)"},
        {[] { gl().eglBindAPI(EGL_OPENGL_ES_API); }, "eglBindAPI(0x30A0)"},
    };
    for (const auto& c : cases)
    {
        // Drops the previous case's record, so that exactly one call is left and index 0 belongs
        // to this case.
        rec.clear();
        c.call();
        ASSERT_EQ(rec.calls().size(), 1u) << c.text;
        EXPECT_EQ(rec.calls()[0].text(), c.text);
    }

    // format builds the same text from plain values.
    EXPECT_EQ(RecordingGL::format("glEnable", GL_BLEND), "glEnable(0x0BE2)");
    // The arguments here are a double and ints, yet the text must equal the one recorded from
    // GLfloat arguments.
    EXPECT_EQ(RecordingGL::format("glClearColor", 0.5, 0, 1, 1), "glClearColor(0.5, 0, 1, 1)");
    EXPECT_EQ(RecordingGL::format("glLoadMatrixf", identity),
              "glLoadMatrixf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})");
    // GL_TRIANGLES, 6 and GL_UNSIGNED_SHORT are all plain integer constants, but only the 6 comes
    // out as decimal. The C++ type of an argument is therefore not enough to choose its form.
    EXPECT_EQ(RecordingGL::format("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr),
              "glDrawElements(0x0004, 6, 0x1403, 0)");
    EXPECT_EQ(RecordingGL::format("glFinish"), "glFinish()");
}

TEST_F(RecordingGLTest, CallsKeepTheirOrderAndRawValues)
{
    RecordingGL rec;
    gl().glMatrixMode(GL_PROJECTION);
    gl().glLoadIdentity();
    gl().glOrthof(-1, 1, -2, 2, 0.5f, 10);
    gl().eglSwapInterval(RecordingGL::fakeDisplay(), 1);
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"glMatrixMode(0x1701)", "glLoadIdentity()",
                                                     "glOrthof(-1, 1, -2, 2, 0.5, 10)", "eglSwapInterval(209, 1)"}));
    // Four calls were recorded, but glTexts leaves out eglSwapInterval.
    EXPECT_EQ(rec.glTexts().size(), 3u);
    EXPECT_EQ(rec.texts("glLoadIdentity"), std::vector<std::string>{"glLoadIdentity()"});
    EXPECT_EQ(rec.count("glOrthof"), 1u);
    EXPECT_EQ(rec.count("glDrawArrays"), 0u);

    const GLCall& ortho = rec.calls()[2];
    // Stops the test before args[4] is read if the argument list is too short.
    ASSERT_EQ(ortho.args.size(), 6u);
    // The fifth argument is the near plane, 0.5. Floats are kept in real, while the enum checked
    // below is kept in integer, so a reader has to look at kind first.
    EXPECT_EQ(ortho.args[4].kind, testsupport::GLArg::Real);
    EXPECT_FLOAT_EQ(static_cast<float>(ortho.args[4].real), 0.5f);
    EXPECT_EQ(rec.calls()[0].args[0].integer, GL_PROJECTION);
}

TEST_F(RecordingGLTest, HookSeesPointedDataWhileTheCallRuns)
{
    RecordingGL rec;
    std::vector<unsigned char> uploaded;
    // The hook gets the call while the caller's memory is still valid. It has to copy what it
    // needs, because the record itself holds only the pointer.
    rec.setHook([&](const GLCall& c) {
        if (c.name == "glTexImage2D")
        {
            // Index 8 is the ninth and last parameter of glTexImage2D, the pixel pointer.
            const auto* p = static_cast<const unsigned char*>(c.args[8].pointer);
            // 2 by 2 pixels with 4 bytes each make 16 bytes. The size is fixed to match the one
            // upload below and is not worked out from the arguments.
            uploaded.assign(p, p + 2 * 2 * 4);
        }
    });
    {
        // The pixels die with this inner block, so the checks after it can pass only on bytes
        // copied during the call.
        std::vector<unsigned char> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4};
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    ASSERT_EQ(uploaded.size(), 16u);
    EXPECT_EQ(uploaded[0], 255);
    EXPECT_EQ(uploaded[15], 4);
}

TEST_F(RecordingGLTest, NamesCountUpPerKindAndAreKnownUntilDeleted)
{
    RecordingGL rec;
    GLuint t[3] = {};
    GLuint b[1] = {};
    GLuint f[1] = {};
    GLuint r[2] = {};
    // Each kind of object has its own counter starting at 1: the textures get 1, 2 and 3, and the
    // first buffer is again 1.
    gl().glGenTextures(3, t);
    gl().glGenBuffers(1, b);
    gl().glGenFramebuffersOES(1, f);
    gl().glGenRenderbuffersOES(2, r);
    EXPECT_EQ(t[0], 1u);
    EXPECT_EQ(t[2], 3u);
    EXPECT_EQ(b[0], 1u);
    EXPECT_EQ(f[0], 1u);
    EXPECT_EQ(r[1], 2u);

    // Nothing has been bound. Here a name counts as known once it is generated, whereas real GL
    // waits for the first bind.
    EXPECT_TRUE(gl().glIsTexture(2));
    // Deletes name 2 alone, from the middle, so that its neighbour 3 can be seen to survive. Names
    // 0 and 4 have not been handed out at this point.
    gl().glDeleteTextures(1, &t[1]);
    EXPECT_FALSE(gl().glIsTexture(2));
    EXPECT_TRUE(gl().glIsTexture(3));
    EXPECT_FALSE(gl().glIsTexture(0));
    EXPECT_FALSE(gl().glIsTexture(4));
    GLuint next = 0;
    gl().glGenTextures(1, &next);
    EXPECT_EQ(next, 4u) << "names are never reused";
    EXPECT_TRUE(gl().glIsBuffer(1));
    EXPECT_TRUE(gl().glIsFramebufferOES(1));
    gl().glDeleteRenderbuffersOES(2, r);
    EXPECT_FALSE(gl().glIsRenderbufferOES(1));
}

TEST_F(RecordingGLTest, StateQueriesAnswerWhatWasSetOrConfigured)
{
    RecordingGL rec;
    EXPECT_FALSE(gl().glIsEnabled(GL_BLEND));
    gl().glEnable(GL_BLEND);
    EXPECT_TRUE(gl().glIsEnabled(GL_BLEND));
    EXPECT_TRUE(rec.isEnabled(GL_BLEND));
    gl().glDisable(GL_BLEND);
    EXPECT_FALSE(rec.isEnabled(GL_BLEND));

    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Errors queue up and come out oldest first, one per glGetError, and then GL_NO_ERROR again.
    rec.pushError(GL_INVALID_ENUM);
    rec.pushError(GL_OUT_OF_MEMORY);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY));
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_STREQ(reinterpret_cast<const char*>(gl().glGetString(GL_VERSION)), "OpenGL ES-CM 1.1");
    rec.setString(GL_VERSION, "OpenGL ES-CM 1.0");
    EXPECT_STREQ(reinterpret_cast<const char*>(gl().glGetString(GL_VERSION)), "OpenGL ES-CM 1.0");
    // A removed string is answered with null, which lets a test try code against a missing
    // extension string.
    rec.removeString(GL_EXTENSIONS);
    EXPECT_EQ(gl().glGetString(GL_EXTENSIONS), nullptr);

    GLint viewport[4] = {-1, -1, -1, -1};
    rec.setIntegers(GL_VIEWPORT, {0, 0, 480, 320});
    gl().glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 480);
    EXPECT_EQ(viewport[3], 320);
    // The 7s are markers: the first must be overwritten with 0 and the second must stay.
    GLint unknown[2] = {7, 7};
    gl().glGetIntegerv(GL_MAX_LIGHTS, unknown);
    EXPECT_EQ(unknown[0], 0);
    EXPECT_EQ(unknown[1], 7) << "only one value is written for an unknown pname";

    GLfloat fromIntegers[4] = {};
    // GL_VIEWPORT was set only as integers; a float query converts them, so 480 is read back as
    // 480.0.
    gl().glGetFloatv(GL_VIEWPORT, fromIntegers);
    EXPECT_FLOAT_EQ(fromIntegers[2], 480.0f);
    rec.setFloats(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, {16.0f});
    GLfloat anisotropy = 0;
    gl().glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_FLOAT_EQ(anisotropy, 16.0f);

    EXPECT_EQ(gl().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    rec.setFramebufferStatus(GL_FRAMEBUFFER_UNSUPPORTED_OES);
    EXPECT_EQ(gl().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES),
              static_cast<GLenum>(GL_FRAMEBUFFER_UNSUPPORTED_OES));
}

TEST_F(RecordingGLTest, EGLEntriesSucceedUntilToldToFail)
{
    RecordingGL rec;
    EGLint major = 0, minor = 0;
    EXPECT_EQ(gl().eglGetDisplay(EGL_DEFAULT_DISPLAY), RecordingGL::fakeDisplay());
    EXPECT_TRUE(gl().eglInitialize(RecordingGL::fakeDisplay(), &major, &minor));
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 4);

    // A failing entry returns false and leaves the given code for a single eglGetError.
    rec.failEGL("eglInitialize", EGL_NOT_INITIALIZED);
    EXPECT_FALSE(gl().eglInitialize(RecordingGL::fakeDisplay(), &major, &minor));
    EXPECT_EQ(gl().eglGetError(), EGL_NOT_INITIALIZED);
    EXPECT_EQ(gl().eglGetError(), EGL_SUCCESS) << "reading the error clears it";

    // Without a code the error is EGL_BAD_ALLOC, and an entry that returns a handle gives its null
    // handle, not false.
    rec.failEGL("eglCreateContext");
    EXPECT_EQ(gl().eglCreateContext(RecordingGL::fakeDisplay(), RecordingGL::fakeConfig(0), EGL_NO_CONTEXT, nullptr),
              EGL_NO_CONTEXT);
    EXPECT_EQ(gl().eglGetError(), EGL_BAD_ALLOC);

    EGLConfig configs[4] = {};
    EGLint count = 0;
    // Three configs exist but the call below offers room for two, so count is 2 and configs[2] is
    // not filled.
    rec.setEGLConfigCount(3);
    EXPECT_TRUE(gl().eglChooseConfig(RecordingGL::fakeDisplay(), nullptr, configs, 2, &count));
    EXPECT_EQ(count, 2) << "no more configs than room for them";
    EXPECT_EQ(configs[1], RecordingGL::fakeConfig(1));
    // Overrides the red size of config 1 alone; config 0 keeps the default 5.
    rec.setEGLConfigAttrib(1, EGL_RED_SIZE, 8);
    EGLint red = 0;
    gl().eglGetConfigAttrib(RecordingGL::fakeDisplay(), configs[0], EGL_RED_SIZE, &red);
    EXPECT_EQ(red, 5);
    gl().eglGetConfigAttrib(RecordingGL::fakeDisplay(), configs[1], EGL_RED_SIZE, &red);
    EXPECT_EQ(red, 8);

    EXPECT_TRUE(gl().eglMakeCurrent(RecordingGL::fakeDisplay(), RecordingGL::fakeSurface(), RecordingGL::fakeSurface(),
                                    RecordingGL::fakeContext()));
    EXPECT_EQ(gl().eglGetCurrentContext(), RecordingGL::fakeContext());
    EXPECT_STREQ(gl().eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                 "EGL_EXT_client_extensions EGL_EXT_platform_base EGL_MESA_platform_surfaceless");
}

TEST_F(RecordingGLTest, ProcAddressesAreTheRecordingEntries)
{
    RecordingGL rec;
    rec.table().glGenerateMipmapOES = nullptr; // a test's own change does not leak into lookups
    // The cast must repeat the entry's exact signature and calling convention, since
    // eglGetProcAddress returns a generic function pointer.
    auto mipmaps = reinterpret_cast<void(KHRONOS_APIENTRY*)(GLenum)>(gl().eglGetProcAddress("glGenerateMipmapOES"));
    ASSERT_NE(mipmaps, nullptr);
    // Removes the record of the lookup itself, so that only the call through the pointer remains.
    rec.clear();
    mipmaps(GL_TEXTURE_2D);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"glGenerateMipmapOES(0x0DE1)"});
    EXPECT_EQ(gl().eglGetProcAddress("glNoSuchFunction"), nullptr);
}

// The scopes set the order of removal: inner goes before outer, and each destructor hands gl()
// back to the table that was active before.
TEST_F(RecordingGLTest, InstallingNestsAndUninstallingPutsBackThePreviousTable)
{
    {
        RecordingGL outer;
        EXPECT_EQ(&gl(), &outer.table());
        {
            RecordingGL inner;
            EXPECT_EQ(&gl(), &inner.table());
            gl().glFlush();
            EXPECT_EQ(inner.count("glFlush"), 1u);
            EXPECT_EQ(outer.count("glFlush"), 0u);
        }
        EXPECT_EQ(&gl(), &outer.table());
        gl().glFlush();
        EXPECT_EQ(outer.count("glFlush"), 1u);

        // Passing false builds the recorder without installing it, so outer stays active until
        // install is called.
        RecordingGL later(false);
        EXPECT_FALSE(later.isInstalled());
        EXPECT_EQ(&gl(), &outer.table());
        later.install();
        EXPECT_EQ(&gl(), &later.table());
        later.uninstall();
        later.uninstall(); // harmless
        EXPECT_EQ(&gl(), &outer.table());
    }
    EXPECT_EQ(&gl(), &libraryGLFunctions());
}

} // namespace
