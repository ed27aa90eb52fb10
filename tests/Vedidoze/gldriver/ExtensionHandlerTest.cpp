// The extension handler: version parsing, the table of known names, feature
// bits from the extension string, the limits it reads and its feature answers.
#include "video/CCommonGLExtensionHandler.h"

#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{

// A GL that answers only what the handler asks: two strings and a few limits.
struct FakeLimitsGL
{
    // The GL entry points are plain function pointers without a context argument, so everything
    // they answer from has to be static. Values therefore outlive a test, and the fixture's
    // constructor sets all six again.
    static std::string Version;
    static std::string Extensions;
    static bool HasVersion;
    static bool HasExtensions;
    static std::map<GLenum, GLint> Integers;
    static std::map<GLenum, GLfloat> Floats;

    // The returned pointer leads into the static string and holds only until that string is next
    // assigned. Tests change the strings before a call to initExtensions, never during one. The
    // two flags give null instead, which is different from an empty string.
    static const GLubyte* KHRONOS_APIENTRY getString(GLenum name)
    {
        if (name == GL_VERSION)
            return HasVersion ? reinterpret_cast<const GLubyte*>(Version.c_str()) : nullptr;
        if (name == GL_EXTENSIONS)
            return HasExtensions ? reinterpret_cast<const GLubyte*>(Extensions.c_str()) : nullptr;
        return nullptr;
    }
    // A limit missing from the map leaves the caller's variable untouched, as GL does when it
    // rejects an enum. A test can thus see a default survive simply by leaving the limit out.
    static void KHRONOS_APIENTRY getIntegerv(GLenum pname, GLint* data)
    {
        auto it = Integers.find(pname);
        if (it != Integers.end())
            *data = it->second;
    }
    static void KHRONOS_APIENTRY getFloatv(GLenum pname, GLfloat* data)
    {
        auto it = Floats.find(pname);
        if (it != Floats.end())
            *data = it->second;
    }
};

std::string FakeLimitsGL::Version;
std::string FakeLimitsGL::Extensions;
bool FakeLimitsGL::HasVersion = true;
bool FakeLimitsGL::HasExtensions = true;
std::map<GLenum, GLint> FakeLimitsGL::Integers;
std::map<GLenum, GLfloat> FakeLimitsGL::Floats;

// Exposes the parser, which is otherwise only reached through initExtensions.
struct Handler : CCommonGLExtensionHandler
{
    using CCommonGLExtensionHandler::parseVersion;
};

// Puts the fake GL in place for the length of one test. GoogleTest builds a new fixture object for
// each test, so every test starts with the same strings, limits and an unused log.
class ExtensionHandlerTest : public ::testing::Test
{
protected:
    ExtensionHandlerTest()
    {
        FakeLimitsGL::Version = "OpenGL ES-CM 1.1";
        FakeLimitsGL::Extensions = "";
        FakeLimitsGL::HasVersion = true;
        FakeLimitsGL::HasExtensions = true;
        // No entry for palette matrices, vertex units, clip planes or anisotropy: tests that need
        // one of them add it themselves.
        FakeLimitsGL::Integers = {{GL_MAX_TEXTURE_UNITS, 2}, {GL_MAX_LIGHTS, 8}};
        FakeLimitsGL::Floats.clear();
        table.glGetString = &FakeLimitsGL::getString;
        table.glGetIntegerv = &FakeLimitsGL::getIntegerv;
        table.glGetFloatv = &FakeLimitsGL::getFloatv;
        // The previous table is kept because the installed one is global to the process and other
        // tests may rely on it.
        previous = setGLFunctions(&table);
    }
    // The table is a member of the fixture and dies with it, so the global pointer has to leave it
    // before that.
    ~ExtensionHandlerTest() override { setGLFunctions(previous); }

    // The constructor fills only three entries. A test that makes the handler call anything else
    // must set that entry first, as the texture unit test does.
    SGLFunctions table;
    SGLFunctions* previous = nullptr;
    testsupport::CapturingLogger log;
};

// Needs no fixture: the parser is called as a static function on plain text, so no GL table is
// involved.
TEST(ExtensionHandler, VersionParsing)
{
    struct Case
    {
        const char* text;
        // Hundreds hold the major number and the rest holds the tenths: "2.0" gives 2 * 100 + 0 =
        // 200. For 1.1 the tenths come to slightly more than 1 and round up to 2, hence 102.
        // "12.5" is read from the "2" and gives 205. Code that compares versions has to use 102,
        // not 101 or 110, for 1.1.
        s32 version;
    };
    const Case cases[] = {
        // 1.1 in single precision lies just above 1.1: its tenths round up.
        {"OpenGL ES-CM 1.1", 102},
        {"OpenGL ES-CL 1.0", 100},
        {"1.0", 100},
        {"OpenGL ES-CM 1.1 Mesa 22.3.6", 102},
        {"2.0 (build 7)", 200},
        // The text starts one character before the first point.
        {"OpenGL ES 12.5", 205},
        // A string that starts with the point parses from its start.
        {".5 beta", 5},
        {"no version here", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Handler::parseVersion(c.text), c.version) << (c.text ? c.text : "(null)");
}

// The place of a name in the table is also its feature number, the one queryOpenGLFeature takes.
// Adding or removing a name anywhere but at the end shifts all later numbers, which the samples
// spread over the table would show.
TEST(ExtensionHandler, TableHoldsTheKnownNamesAtTheirBits)
{
    const c8* const* names = CCommonGLExtensionHandler::OpenGLFeatureStrings;
    // Fatal on failure, because the lines below read up to index 356 and would run past a shorter
    // table.
    ASSERT_EQ(CCommonGLExtensionHandler::FEATURE_COUNT, 357u);
    EXPECT_STREQ(names[0], "GL_3DFX_multisample");
    EXPECT_STREQ(names[29], "GL_ARB_multisample");
    EXPECT_STREQ(names[34], "GL_ARB_point_sprite");
    EXPECT_STREQ(names[50], "GL_ARB_texture_non_power_of_two");
    EXPECT_STREQ(names[100], "GL_EXT_framebuffer_object");
    EXPECT_STREQ(names[143], "GL_EXT_texture_filter_anisotropic");
    // Indices 302 and 303 are neighbours on the border between the desktop names and the OES
    // names, so a name slipped in before the border shows up here.
    EXPECT_STREQ(names[302], "GL_WIN_specular_fog");
    EXPECT_STREQ(names[303], "GL_OES_blend_equation_separate");
    EXPECT_STREQ(names[312], "GL_OES_framebuffer_object");
    EXPECT_STREQ(names[314], "GL_OES_matrix_palette");
    EXPECT_STREQ(names[316], "GL_OES_point_sprite");
    EXPECT_STREQ(names[339], "GL_OES_texture_npot");
    EXPECT_STREQ(names[356], "GL_QCOM_performance_monitor_global_mode");

    // Exactly two names end with a blank; no other holds one.
    for (u32 i = 0; i < CCommonGLExtensionHandler::FEATURE_COUNT; ++i)
    {
        const size_t n = std::strlen(names[i]);
        // More than three characters means that something follows the "GL_" prefix. It also keeps
        // the index n - 1 below within the name.
        ASSERT_GT(n, 3u) << i;
        EXPECT_EQ(std::strncmp(names[i], "GL_", 3), 0) << i;
        if (i == 335 || i == 337)
            EXPECT_EQ(names[i][n - 1], ' ') << i;
        else
            EXPECT_EQ(std::strchr(names[i], ' '), nullptr) << i;
    }
    EXPECT_STREQ(names[335], "GL_OES_texture_float_linear ");
    EXPECT_STREQ(names[337], "GL_OES_texture_float ");
}

// A handler may be created before a GL exists. Until initExtensions runs it answers with the
// lowest usable limits, one texture unit and one light, and with no feature at all.
TEST_F(ExtensionHandlerTest, ConstructionTouchesNothingAndStartsAtDefaults)
{
    table.glGetString = nullptr; // a call would crash
    const CCommonGLExtensionHandler h;
    EXPECT_EQ(h.getVersion(), 0);
    EXPECT_FALSE(h.hasStencilBuffer());
    EXPECT_EQ(h.getMaxTextureUnits(), 1u);
    EXPECT_EQ(h.getMaxLights(), 1u);
    EXPECT_EQ(h.getMaxIndices(), 65535u);
    EXPECT_EQ(h.getMaxAnisotropy(), 1.0f);
    EXPECT_EQ(h.getMaxUserClipPlanes(), 0u);
    // Unit 0 is also where a new GL context starts, so the shadow is right without asking the GL.
    // The casts give both sides of the comparison the same unsigned type.
    EXPECT_EQ(h.getExtensionShadowState().ActiveTexture, static_cast<GLenum>(GL_TEXTURE0));
    EXPECT_EQ(h.getExtensionShadowState().ClientActiveTexture, static_cast<GLenum>(GL_TEXTURE0));
    for (u32 i = 0; i < CCommonGLExtensionHandler::FEATURE_COUNT; ++i)
        EXPECT_FALSE(h.queryOpenGLFeature(i));
}

TEST_F(ExtensionHandlerTest, VersionMessages)
{
    CCommonGLExtensionHandler h;
    // The argument says whether there is a stencil buffer. The handler just keeps it for
    // hasStencilBuffer, as the call with true further down shows.
    h.initExtensions(false);
    EXPECT_EQ(h.getVersion(), 102);
    EXPECT_TRUE(log.contains("OpenGL|ES driver version is 1.1 or better.", ELL_INFORMATION));

    // Cleared so that a message from the handler before cannot satisfy the next check.
    log.clear();
    FakeLimitsGL::Version = "OpenGL ES-CM 1.0";
    CCommonGLExtensionHandler old;
    old.initExtensions(false);
    EXPECT_EQ(old.getVersion(), 100);
    EXPECT_TRUE(log.contains("OpenGL|ES driver version is not 1.1 or better.", ELL_WARNING));

    // No version string at all: an old GL, and the rest still runs.
    log.clear();
    // A null version parses to 0, which is below 102, so the warning for old versions appears. The
    // extension string is read all the same, and the NPOT feature is found.
    FakeLimitsGL::HasVersion = false;
    FakeLimitsGL::Extensions = "GL_OES_texture_npot";
    CCommonGLExtensionHandler none;
    none.initExtensions(true);
    EXPECT_EQ(none.getVersion(), 0);
    EXPECT_TRUE(log.contains("not 1.1 or better", ELL_WARNING));
    EXPECT_TRUE(none.queryFeature(EVDF_TEXTURE_NPOT));
    EXPECT_TRUE(none.hasStencilBuffer());
}

TEST_F(ExtensionHandlerTest, ExtensionStringSetsTheBitsOfExactNames)
{
    struct Case
    {
        const char* extensions;
        // Expected feature numbers in ascending order, because the loop below collects them by
        // counting up. The order of the names in the extension string plays no part.
        std::vector<u32> bits;
    };
    const Case cases[] = {
        // The last token counts without a trailing blank.
        {"GL_OES_point_sprite GL_OES_texture_npot", {316, 339}},
        {"GL_OES_point_sprite GL_OES_texture_npot ", {316, 339}},
        // Empty tokens and unknown names match nothing.
        {"  GL_OES_matrix_palette   GL_VENDOR_unknown  ", {314}},
        // The two names stored with a blank never match.
        {"GL_OES_texture_float GL_OES_texture_float_linear GL_OES_texture_half_float", {338}},
        // Prefixes and extensions of known names are not matches.
        {"GL_OES_point GL_OES_point_sprite_x GL_ARB_multisample", {29}},
        {"GL_EXT_framebuffer_object GL_EXT_texture_filter_anisotropic", {100, 143}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        FakeLimitsGL::Extensions = c.extensions;
        // A new handler for each case, so no bit can be left over from the case before.
        CCommonGLExtensionHandler h;
        h.initExtensions(false);
        std::vector<u32> got;
        for (u32 i = 0; i < CCommonGLExtensionHandler::FEATURE_COUNT; ++i)
            if (h.queryOpenGLFeature(i))
                got.push_back(i);
        EXPECT_EQ(got, c.bits) << '"' << c.extensions << '"';
    }

    // An absent extension string counts as empty.
    FakeLimitsGL::HasExtensions = false;
    CCommonGLExtensionHandler h;
    h.initExtensions(false);
    EXPECT_FALSE(h.queryFeature(EVDF_FRAMEBUFFER_OBJECT));
}

TEST_F(ExtensionHandlerTest, LimitsAreReadAndCapped)
{
    // Replaces the whole map of the fixture, not just single entries.
    FakeLimitsGL::Integers = {{GL_MAX_TEXTURE_UNITS, 8},
                              {GL_MAX_LIGHTS, 8},
                              {GL_MAX_PALETTE_MATRICES_OES, 32},
                              {GL_MAX_VERTEX_UNITS_OES, 4}};
    FakeLimitsGL::Floats = {{GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16.0f}};

    // Without the extensions the palette and anisotropy limits are not read.
    {
        CCommonGLExtensionHandler h;
        h.initExtensions(false);
        // The GL reports 8 units and the handler answers 4, the smaller of the two. Further down 3
        // is reported and stays 3, so 4 is an upper bound and not a fixed answer.
        EXPECT_EQ(h.getMaxTextureUnits(), 4u); // never more than the driver keeps
        EXPECT_EQ(h.getMaxLights(), 8u);
        EXPECT_EQ(h.getMaxAnisotropy(), 1.0f);
        EXPECT_FALSE(h.hasAnisotropicFilterExtension());
        EXPECT_FALSE(h.hasMultisampleExtension());
        EXPECT_EQ(h.getMaxPaletteMatrices(), 0);
        EXPECT_EQ(h.getMaxVertexUnits(), 0);
        EXPECT_EQ(h.getMaxUserClipPlanes(), 0u);
    }

    // With the extensions named, the same map entries that were ignored above now come through: 32
    // matrices, 4 vertex units and an anisotropy of 16.
    FakeLimitsGL::Extensions = "GL_OES_matrix_palette GL_EXT_texture_filter_anisotropic GL_ARB_multisample";
    FakeLimitsGL::Integers[GL_MAX_TEXTURE_UNITS] = 3;
    CCommonGLExtensionHandler h;
    h.initExtensions(false);
    EXPECT_EQ(h.getMaxTextureUnits(), 3u);
    EXPECT_EQ(h.getMaxAnisotropy(), 16.0f);
    EXPECT_TRUE(h.hasAnisotropicFilterExtension());
    EXPECT_TRUE(h.hasMultisampleExtension());
    EXPECT_EQ(h.getMaxPaletteMatrices(), 32);
    EXPECT_EQ(h.getMaxVertexUnits(), 4);
    EXPECT_EQ(h.getMaxIndices(), 65535u);
}

TEST_F(ExtensionHandlerTest, FeatureAnswers)
{
    // Features every GL ES 1.1 has, and those it never reports.
    {
        CCommonGLExtensionHandler h;
        h.initExtensions(false);
        // Runs over the raw feature numbers, so that a feature whose answer changes by accident is
        // caught too. The extension string is empty here, which is why the features that depend on
        // extensions answer false.
        for (s32 f = 0; f <= 30; ++f)
        {
            const bool always = f == 0 || f == 2 || f == 3 || f == 4 || f == 23;
            EXPECT_EQ(h.queryFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(f)), always) << f;
        }
    }

    struct Case
    {
        const char* extensions;
        bool npot;
        bool fbo;
    };
    // Each feature accepts either of two names. The last case names related extensions that count
    // for neither: the ARB framebuffer name and the limited NPOT support.
    const Case cases[] = {
        {"GL_OES_texture_npot", true, false},
        {"GL_ARB_texture_non_power_of_two", true, false},
        {"GL_OES_framebuffer_object", false, true},
        {"GL_EXT_framebuffer_object", false, true},
        {"GL_ARB_framebuffer_object GL_APPLE_texture_2D_limited_npot", false, false},
    };
    for (const Case& c : cases)
    {
        FakeLimitsGL::Extensions = c.extensions;
        CCommonGLExtensionHandler h;
        h.initExtensions(false);
        EXPECT_EQ(h.queryFeature(EVDF_TEXTURE_NPOT), c.npot) << c.extensions;
        EXPECT_EQ(h.queryFeature(EVDF_FRAMEBUFFER_OBJECT), c.fbo) << c.extensions;
        // The count is one past the last feature and has to be answered with false like an unknown
        // one.
        EXPECT_FALSE(h.queryFeature(EVDF_COUNT)) << c.extensions;
    }
}

TEST_F(ExtensionHandlerTest, DumpLogsEveryNameWithItsState)
{
    FakeLimitsGL::Extensions = "GL_OES_point_sprite";
    CCommonGLExtensionHandler h;
    h.initExtensions(false);
    // Drops the messages of initExtensions, so that line i of the log belongs to feature i.
    log.clear();
    h.dump();
    ASSERT_EQ(log.lines().size(), 357u);
    EXPECT_EQ(log.lines()[0].text, "GL_3DFX_multisample false");
    EXPECT_EQ(log.lines()[316].text, "GL_OES_point_sprite true");
    // Two blanks before "false": one ends the stored name, the other separates name and state.
    EXPECT_EQ(log.lines()[337].text, "GL_OES_texture_float  false");
    EXPECT_EQ(log.lines()[316].level, ELL_INFORMATION);
}

TEST_F(ExtensionHandlerTest, TextureUnitSwitchesAreSentOnlyOnChange)
{
    // Static because a lambda can become a plain function pointer only if it captures nothing. It
    // keeps its contents when the test is repeated in one process, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    table.glActiveTexture = [](GLenum u) { calls.push_back("active " + std::to_string(u - GL_TEXTURE0)); };
    table.glClientActiveTexture = [](GLenum u) { calls.push_back("client " + std::to_string(u - GL_TEXTURE0)); };

    // Of the six calls below three reach the GL. The two kinds of unit have separate shadows:
    // "client 1" is sent although the active unit is already 1.
    CCommonGLExtensionHandler h;
    h.setActiveTexture(GL_TEXTURE0); // the GL starts there
    h.setActiveTexture(GL_TEXTURE1);
    h.setActiveTexture(GL_TEXTURE1);
    h.setClientActiveTexture(GL_TEXTURE1);
    h.setClientActiveTexture(GL_TEXTURE1);
    h.setActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(calls, (std::vector<std::string>{"active 1", "client 1", "active 0"}));
}

} // namespace
