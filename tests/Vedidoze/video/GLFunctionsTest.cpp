// The table every GL and EGL call goes through: the library's entries,
// swapping tables, and loading the extension entries a GL offers.
#include "support/RecordingGL.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <string>

using namespace duz::video;
using testsupport::RecordingGL;

namespace
{

// The active table pointer and the library table's extension entries outlive a single test, so the
// reset runs on both sides: before, to start from null extension entries, and after, so that no
// table local to a test stays installed once it is gone.
class GLFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override { resetGLFunctions(); }
    void TearDown() override { resetGLFunctions(); }
};

// Kept at file level because a GL entry is a plain function pointer and its replacement can't
// capture anything; a test must zero it before counting.
int s_enableCalls = 0;
void KHRONOS_APIENTRY countingEnable(GLenum)
{
    ++s_enableCalls;
}

// Gives an extension entry a non-null address of the right signature; its body does nothing
// because the test looks at the pointer alone.
void KHRONOS_APIENTRY somePointSizes(GLenum, GLsizei, const void*) {}

TEST_F(GLFunctionsTest, LibraryTableHoldsEveryCoreAndEGLEntryAndNoExtensionEntry)
{
    const SGLFunctions& lib = libraryGLFunctions();
    EXPECT_EQ(&gl(), &lib);
    EXPECT_EQ(lib.glEnable, &::glEnable);
    EXPECT_EQ(lib.glDrawElements, &::glDrawElements);
    EXPECT_EQ(lib.eglSwapBuffers, &::eglSwapBuffers);

    int core = 0;
// The function lists are macros that apply their argument to each entry, so this one turns a list
// into a null check and an increment per function. The streamed name tells which entry failed.
#define COUNT_SET(ret, name, params, args) \
    EXPECT_NE(lib.name, nullptr) << #name; \
    ++core;
    DUZ_GL_CORE_FUNCTIONS(COUNT_SET)
    DUZ_EGL_FUNCTIONS(COUNT_SET)
#undef COUNT_SET
    // The whole OpenGL ES 1.1 common profile (145 entries, the point-size
    // array being an extension here) and the EGL the context maker and the
    // driver's buffer swap need.
    EXPECT_EQ(core, 144 + 23);

// Holds because SetUp has just reset the table; after an extension load into the library table
// these entries could be set.
#define EXPECT_UNSET(ret, name, params, args) EXPECT_EQ(lib.name, nullptr) << #name;
    DUZ_GL_OES_FUNCTIONS(EXPECT_UNSET)
#undef EXPECT_UNSET
}

TEST_F(GLFunctionsTest, SettingATableRoutesCallsUntilReset)
{
    // A copy, so replacing glEnable here leaves the library's own entry alone.
    SGLFunctions mine = libraryGLFunctions();
    mine.glEnable = &countingEnable;
    s_enableCalls = 0;

    // The pointer itself is installed, as the address checks below show, so mine has to stay alive
    // until another table is set or the reset runs.
    SGLFunctions* previous = setGLFunctions(&mine);
    EXPECT_EQ(previous, &libraryGLFunctions());
    EXPECT_EQ(&gl(), &mine);
    EXPECT_EQ(&currentGLFunctions(), &mine);
    gl().glEnable(GL_BLEND);
    gl().glEnable(GL_CULL_FACE);
    EXPECT_EQ(s_enableCalls, 2);

    // Null stands for the library table.
    EXPECT_EQ(setGLFunctions(nullptr), &mine);
    EXPECT_EQ(&gl(), &libraryGLFunctions());

    // Sets up two things for the reset to undo: a foreign active table, and an extension entry
    // written into the library table rather than into mine.
    setGLFunctions(&mine);
    libraryGLFunctions().glPointSizePointerOES = &somePointSizes;
    resetGLFunctions();
    EXPECT_EQ(&gl(), &libraryGLFunctions());
    EXPECT_EQ(gl().glPointSizePointerOES, nullptr) << "reset forgets the extension entries";
}

TEST_F(GLFunctionsTest, ExtensionNamesMatchWholeBlankSeparatedWords)
{
    // A plain substring search would accept the longer word, the word with a leading X and the
    // empty name, so these cases demand a blank or a string end on both sides and a name that
    // isn't empty.
    const struct
    {
        const char* list;
        const char* name;
        bool found;
    } cases[] = {
        {"GL_OES_point_sprite GL_OES_texture_npot", "GL_OES_texture_npot", true},
        {"GL_OES_point_sprite GL_OES_texture_npot", "GL_OES_point_sprite", true},
        {"GL_OES_point_sprite GL_OES_texture_npot ", "GL_OES_texture_npot", true},
        {"  GL_OES_point_sprite   GL_OES_texture_npot", "GL_OES_point_sprite", true},
        {"GL_OES_point_sprite_extra", "GL_OES_point_sprite", false},
        {"XGL_OES_point_sprite", "GL_OES_point_sprite", false},
        {"GL_OES_point", "GL_OES_point_sprite", false},
        {"", "GL_OES_point_sprite", false},
        {nullptr, "GL_OES_point_sprite", false},
        {"GL_OES_point_sprite", "", false},
        {"GL_OES_point_sprite", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasGLExtension(c.list, c.name), c.found)
            << "list \"" << (c.list ? c.list : "(null)") << "\" name \"" << (c.name ? c.name : "(null)") << "\"";
}

TEST_F(GLFunctionsTest, ExtensionEntriesFollowTheExtensionString)
{
    const struct
    {
        const char* extensions; // null: GL_EXTENSIONS answers null
        bool framebuffers;
        bool pointSizes;
    } cases[] = {
        {"GL_OES_framebuffer_object GL_OES_point_size_array", true, true},
        {"GL_OES_point_size_array", false, true},
        {"GL_OES_framebuffer_object", true, false},
        {"GL_OES_framebuffer_objects GL_OES_point_size_arrays", false, false},
        {"", false, false},
        {nullptr, false, false},
    };
    for (const auto& c : cases)
    {
        // A fresh recorder for each case keeps strings and recorded calls from carrying over; the
        // current table is fetched after it exists.
        RecordingGL rec;
        if (c.extensions)
            rec.setString(GL_EXTENSIONS, c.extensions);
        else
            rec.removeString(GL_EXTENSIONS);
        SGLFunctions& table = currentGLFunctions();
        // Entries from an earlier context must not survive a GL that lacks them.
        const int loaded = loadGLExtensionFunctions(table);
        // The framebuffer extension accounts for 15 entries and the point-size array for one, so
        // the first case loads 16, the second 1 and the third 15.
        EXPECT_EQ(loaded, (c.framebuffers ? 15 : 0) + (c.pointSizes ? 1 : 0)) << c.extensions;
        EXPECT_EQ(table.glGenFramebuffersOES != nullptr, c.framebuffers);
        EXPECT_EQ(table.glGenerateMipmapOES != nullptr, c.framebuffers);
        EXPECT_EQ(table.glGetFramebufferAttachmentParameterivOES != nullptr, c.framebuffers);
        EXPECT_EQ(table.glPointSizePointerOES != nullptr, c.pointSizes);
        if (c.framebuffers)
        {
            // The entries are what the table's eglGetProcAddress handed out.
            rec.clear();
            // The log was cleared after loading, so the count of one below belongs to this call,
            // and the names 1 and 2 can come from nowhere but the recorder.
            GLuint names[2] = {0, 0};
            table.glGenFramebuffersOES(2, names);
            EXPECT_EQ(names[0], 1u);
            EXPECT_EQ(names[1], 2u);
            EXPECT_EQ(rec.count("glGenFramebuffersOES"), 1u);
        }
    }
}

TEST_F(GLFunctionsTest, ExtensionEntriesAreAskedOfEGLByTheirNames)
{
    RecordingGL rec;
    loadGLExtensionFunctions(currentGLFunctions());
    const std::vector<std::string> asked = rec.texts("eglGetProcAddress");
    // 15 framebuffer entries plus the point-size one. This must be an ASSERT, since front() and
    // back() on an empty vector are undefined. The two checks after it also fix the order of
    // asking.
    ASSERT_EQ(asked.size(), 16u);
    EXPECT_EQ(asked.front(), RecordingGL::format("eglGetProcAddress", "glIsRenderbufferOES"));
    EXPECT_EQ(asked.back(), RecordingGL::format("eglGetProcAddress", "glPointSizePointerOES"));

    // A table without eglGetProcAddress loads nothing.
    SGLFunctions bare = rec.table();
    // Changes the local copy, so the recorder's table keeps its entry. The load must then return 0
    // and leave the framebuffer entry null, whatever the copy held.
    bare.eglGetProcAddress = nullptr;
    EXPECT_EQ(loadGLExtensionFunctions(bare), 0);
    EXPECT_EQ(bare.glBindFramebufferOES, nullptr);
}

} // namespace
