// Quake 3 shader and entity scripts: the tokenizer and parser (line ends,
// comments, nesting, quotes), the blend keyword table, and how the level
// mesh finds, loads and keeps shader scripts.
#include "Q3TestSupport.h"

#include "scene/loaders/CQ3LevelMesh.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace duz;
using namespace q3test;
using scene::CQ3LevelMesh;
namespace quake3 = scene::quake3;

namespace
{

// Two shaders with carriage returns, upper-case blend words and a quoted value. Other tests cut
// and damage this same text, so a change here alters their input too.
const char* const kFloorShader = "textures/base/floor\r\n"
                                 "{\r\n"
                                 "\tcull none\r\n"
                                 "\tsurfaceparm nolightmap\r\n"
                                 "\t{\r\n"
                                 "\t\tmap $lightmap\r\n"
                                 "\t}\r\n"
                                 "\t{\r\n"
                                 "\t\tmap textures/base/floor.tga\r\n"
                                 "\t\tblendFunc GL_DST_COLOR GL_ZERO\r\n"
                                 "\t}\r\n"
                                 "}\r\n"
                                 "textures/base/second\r\n"
                                 "{\r\n"
                                 "\tqer_editorimage \"textures/base/x.tga\"\r\n"
                                 "}\r\n";

std::string withoutCarriageReturns(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// The level mesh is used without a level: tests feed its parser directly, or put scripts into the
// services and look shaders up by name. What is parsed stays in the mesh, so tests that rely on
// ids starting at 1 make a mesh of their own.
class Q3Scripts : public ::testing::Test
{
protected:
    Q3Scripts() : mesh(DUZ_NEW CQ3LevelMesh(services.FileSystem, services.SceneManager)) {}
    // The destructor's body runs before the members are destroyed, so the mesh is dropped while
    // the services it was given still exist.
    ~Q3Scripts() override { mesh->drop(); }

    void parseShaders(const std::string& text)
    {
        // The callback decides what a finished block becomes, here a shader, elsewhere an entity.
        // The length is passed along because damaged text can contain zero bytes.
        mesh->parser_parse(text.data(), static_cast<u32>(text.size()), &CQ3LevelMesh::scriptcallback_shader);
    }
    // The shader named so, parsed from text in a fresh mesh.
    static std::string describe(const quake3::SShader* s)
    {
        // Writes a shader as one comparable string: a bar opens each group and a semicolon ends
        // each variable, as in s1|s1;|deform=2;. Group 0 holds the name, group 1 the block's own
        // variables and later groups the stages.
        std::string out = s->name.c_str();
        for (u32 g = 0; g < s->VarGroup->VariableGroup.size(); ++g)
        {
            out += "|";
            for (u32 v = 0; v < s->VarGroup->VariableGroup[g].Variables.size(); ++v)
            {
                const quake3::SVariable& var = s->VarGroup->VariableGroup[g].Variables[v];
                out += var.name.c_str();
                if (var.content.size())
                    out += std::string("=") + var.content.c_str();
                out += ";";
            }
        }
        return out;
    }

    Q3Services services;
    CQ3LevelMesh* mesh;
};

TEST_F(Q3Scripts, LineFeedAndCarriageReturnCopiesGiveTheSameShaders)
{
    std::vector<std::string> seen;
    for (const std::string& text : {std::string(kFloorShader), withoutCarriageReturns(kFloorShader)})
    {
        // A new mesh for each copy lets the ids start at 1 both times. Parsing needs neither a
        // file system nor a scene manager, so null will do for both.
        CQ3LevelMesh* m = DUZ_NEW CQ3LevelMesh(nullptr, nullptr);
        m->parser_parse(text.data(), static_cast<u32>(text.size()), &CQ3LevelMesh::scriptcallback_shader);
        ASSERT_NE(m->getShader(2), nullptr);
        std::string all = describe(m->getShader(1)) + "#" + describe(m->getShader(2));
        seen.push_back(all);
        m->drop();
    }
    EXPECT_EQ(seen[0], seen[1]);
    // Comparing the two copies alone would pass if both were wrong in the same way. The fixed text
    // also shows that blend words are lowered and quotes removed.
    EXPECT_EQ(seen[0], "textures/base/floor|textures/base/floor;|cull=none;surfaceparm=nolightmap;|map=$lightmap;"
                       "|map=textures/base/floor.tga;blendfunc=gl_dst_color gl_zero;"
                       "#textures/base/second|textures/base/second;|qer_editorimage=textures/base/x.tga;");
}

TEST_F(Q3Scripts, CommentKeepsTheVariableOpenAndDivideSignsAreSkipped)
{
    // The comment takes its line end with it, so the numbers on the next line still belong to
    // tcmod. In "deform / 2" the lone slash is dropped and the value is 2.
    parseShaders("s1\n{\ntcmod scroll // moving\n0.5 1\ndeform / 2\n}\n");
    const quake3::SShader* s = mesh->getShader("s1", false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(describe(s), "s1|s1;|tcmod=scroll 0.5 1;deform=2;");
}

TEST_F(Q3Scripts, NestingBeyondOneLevelNeverReportsAndUnclosedDataIsDropped)
{
    const struct
    {
        const char* text;
        bool found;
    } cases[] = {
        {"a\n{\n{\nx 1\n}\n{\ny 2\n}\n}\n", true},     // stages close back to the block
        {"a\n{\n{\n{\nx\n}\n}\n}\n", false},            // a third level never closes the block
        {"a\n{\nx \"unterminated\n}\n", false},         // the quote swallows the rest
        {"a\n{\nx 1\n", false},                          // no closing brace
        {"{\nx 1\n}\n", false},                          // no name line
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CQ3LevelMesh* m = DUZ_NEW CQ3LevelMesh(nullptr, nullptr);
        const std::string text = c.text;
        m->parser_parse(text.data(), static_cast<u32>(text.size()), &CQ3LevelMesh::scriptcallback_shader);
        // A shader is stored only once its block has closed properly, so id 1 is still unused
        // after broken text and no half-read shader is left behind.
        EXPECT_EQ(m->getShader(1) != nullptr, c.found);
        if (c.found)
        {
            // The empty group between the two bars is the block itself, which has no variables of
            // its own here; the stages follow as groups 2 and 3.
            EXPECT_EQ(describe(m->getShader(1)), "a|a;||x=1;|y=2;");
        }
        m->drop();
    }
}

TEST_F(Q3Scripts, EntitiesWithANestedBlockAreSkippedAndTheListSortsByClass)
{
    const std::string text = "{\n\"classname\" \"worldspawn\"\n}\n"
                             "{\n\"classname\" \"light\"\n{\n\"x\" \"1\"\n}\n}\n"
                             "{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 2 3\"\n}\n";
    mesh->parser_parse(text.data(), static_cast<u32>(text.size()), &CQ3LevelMesh::scriptcallback_entity);
    quake3::tQ3EntityList* list = mesh->getEntityList();
    // The light with the nested block is left out. Sorting puts worldspawn, first in the text, at
    // the end. An id is not a list position: entry 0 has id 1.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_STREQ((*list)[0].name.c_str(), "info_player_start");
    EXPECT_EQ((*list)[0].id, 1);
    EXPECT_STREQ((*list)[0].getGroup(1)->get("origin").c_str(), "1 2 3");
    EXPECT_STREQ((*list)[1].name.c_str(), "worldspawn");
    EXPECT_STREQ((*list)[1].getGroup(1)->get("nothing").c_str(), "");
}

TEST_F(Q3Scripts, DamagedScriptsNeverCrash)
{
    const std::string base = withoutCarriageReturns(kFloorShader) + "{\n\"classname\" \"x\"\n}\n";
    // The fixed seed produces the same damage on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Cuts the text at each length from 0 to its full size, so that it ends inside names, values,
    // quotes and blocks. Shaders and entities are both parsed, because the text holds both kinds.
    for (size_t len = 0; len <= base.size(); ++len)
    {
        std::string cut = base.substr(0, len);
        parseShaders(cut);
        mesh->parser_parse(cut.data(), static_cast<u32>(cut.size()), &CQ3LevelMesh::scriptcallback_entity);
    }
    for (int i = 0; i < 300; ++i)
    {
        std::string damaged = base;
        for (int k = 0; k < 6; ++k)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        parseShaders(damaged);
    }
    // No result is compared; the test passes by getting here.
    SUCCEED();
}

TEST(Q3BlendFunc, EveryRowOfTheTable)
{
    const struct
    {
        const char* text;
        s32 type;
        // A pair of factors is packed as 4 << 16, the first factor << 8 and the second factor. For
        // "gl_dst_color gl_zero" that is 262144 + (2 << 8) + 0 = 262656, and with gl_src_color,
        // factor 4, it is 262144 + 1024 = 263168.
        f32 param;
        bool transparent;
    } cases[] = {
        {"gl_one gl_zero", video::EMT_SOLID, 9.0f, false},
        {"gl_one gl_one", video::EMT_TRANSPARENT_ADD_COLOR, 9.0f, true},
        {"gl_src_alpha gl_one_minus_src_alpha", video::EMT_TRANSPARENT_ALPHA_CHANNEL, 1.0f / 255.0f, true},
        {"add", video::EMT_TRANSPARENT_ADD_COLOR, 9.0f, true},
        {"filter gl_one", video::EMT_ONETEXTURE_BLEND, 262656.0f, false},
        {"blend", video::EMT_TRANSPARENT_ALPHA_CHANNEL, 1.0f / 255.0f, true},
        {"ge128", video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, 0.5f, true},
        {"gt0", video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, 1.0f / 255.0f, true},
        {"gl_dst_color gl_zero", video::EMT_ONETEXTURE_BLEND, 262656.0f, true},
        {"gl_src_color gl_zero", video::EMT_ONETEXTURE_BLEND, 263168.0f, false},
        {"gl_one_minus_dst_alpha gl_src_alpha_sat", video::EMT_ONETEXTURE_BLEND, (4 << 16 | 9 << 8 | 10), true},
        {"filter", video::EMT_ONETEXTURE_BLEND, 262656.0f, false},
        // unchanged: a factor without a second one (it would pack a
        // negative parameter), empty, upper case, a longer word
        {"gl_one  gl_zero", 99, 9.0f, false}, // two spaces: no second word
        {"gl_one", 99, 9.0f, false},
        {"gl_one gl_bogus", 99, 9.0f, false},
        {"", 99, 9.0f, false},
        {"GL_ONE GL_ONE", 99, 9.0f, false},
        {"gl_onex gl_one", 99, 9.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        quake3::SBlendFunc blend(4);
        // 99 and 9.0 are markers that show what getBlendFunc left alone. Text it does not know
        // keeps both, while "gl_one gl_one" sets the type and keeps the 9.0.
        blend.materialType = 99;
        blend.materialParam = 9.0f;
        quake3::getBlendFunc(c.text, blend);
        EXPECT_EQ(blend.materialType, c.type);
        EXPECT_FLOAT_EQ(blend.materialParam, c.param);
        EXPECT_EQ(blend.transparent, c.transparent);
    }
}

TEST(Q3Helpers, NumbersAndTheirPositions)
{
    const struct
    {
        const char* text;
        u32 start;
        f32 value;
        // The position ends one past the separator, even when the text stops first: "-2.5" has 4
        // characters and gives 5. A caller reading several numbers can thus hold a position beyond
        // the end, which the next call has to accept and leave unchanged.
        u32 end;
    } cases[] = {
        {"-2.5", 0, -2.5f, 5},
        {"3", 0, 3.0f, 2},
        {"1.5e2", 0, 150.0f, 6},
        {"1.5e-1", 0, 0.15f, 7},
        {"1e2", 0, 1.0f, 2}, // no fraction: the e is the separator
        {"0.5 1", 3, 0.0f, 4}, // a blank reads 0
        {"0.1234567890123456789", 0, 0.123456789012345f, 22}, // digits past 15 ignored
        {"7", 1, 0.0f, 1},  // at the end: nothing read
        {"7", 5, 0.0f, 5},  // past it
        {"", 0, 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        u32 pos = c.start;
        EXPECT_FLOAT_EQ(quake3::getAsFloat(c.text, pos), c.value);
        EXPECT_EQ(pos, c.end);
    }
}

TEST(Q3Helpers, WaveFormsAtTheirTimes)
{
    const struct
    {
        s32 form;
        // Times count in whole periods. The triangle climbs from -1 to 1 in the first half and
        // falls back in the second, so 0.999 gives 1 - 4 x 0.499 = -0.996. Forms 4 and 5 use the
        // fraction of the time: 1.25 gives 0.25 and 1 - 0.25. An unknown form gives 0.
        f32 t;
        f32 value;
    } cases[] = {
        {0, 0.25f, 1.0f},  {0, 0.75f, -1.0f}, {1, 0.0f, 1.0f},   {1, 0.5f, -1.0f},
        {2, 0.25f, 1.0f},  {2, 0.75f, -1.0f},
        {3, 0.0f, -1.0f},  {3, 0.25f, 0.0f},  {3, 0.5f, 1.0f},   {3, 0.75f, 0.0f}, {3, 0.999f, -0.996f},
        {4, 1.25f, 0.25f}, {5, 1.25f, 0.75f}, {9, 0.3f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.form << " at " << c.t);
        quake3::SModifierFunction f;
        f.waveForm = c.form;
        EXPECT_NEAR(f.evaluate(c.t), c.value, 1e-3f);
    }
    quake3::SModifierFunction shifted;
    shifted.waveForm = 4;
    shifted.base = 1.0f;
    shifted.amplitude = 2.0f;
    // The phase is added before the frequency multiplies. The other order would give 0.1 x 2 + 0.5
    // = 0.7 and a result of 2.4 instead of 1.4.
    shifted.phase = 0.5f;
    shifted.frequency = 2.0f;
    EXPECT_FLOAT_EQ(shifted.evaluate(0.1f), 1.0f + 2.0f * 0.2f); // (0.1 + 0.5) * 2 = 1.2
}

TEST(Q3Helpers, ModifierFunctionsReadWaveAndNumbers)
{
    quake3::SModifierFunction f;
    u32 pos = 0;
    // The numbers are read in the order base, amplitude, phase, frequency, from the same position
    // that moved past the wave word.
    quake3::getModifierFunc(f, "triangle 0.5 2 0.25 3", pos);
    EXPECT_EQ(f.waveForm, 3);
    EXPECT_FLOAT_EQ(f.base, 0.5f);
    EXPECT_FLOAT_EQ(f.amplitude, 2.0f);
    EXPECT_FLOAT_EQ(f.phase, 0.25f);
    EXPECT_FLOAT_EQ(f.frequency, 3.0f);

    // an unknown word is not consumed: the numbers read from it, as 0
    quake3::SModifierFunction noise;
    pos = 0;
    // Had the word been skipped, frequency would be 4. Reading starts at its first letter instead,
    // and letters read as 0.
    quake3::getModifierFunc(noise, "noise 1 2 3 4", pos);
    EXPECT_EQ(noise.waveForm, 0);
    EXPECT_FLOAT_EQ(noise.base, 0.0f);
    EXPECT_FLOAT_EQ(noise.frequency, 0.0f);

    // numbers missing at the end read 0 without reading past the text
    quake3::SModifierFunction shortText;
    pos = 0;
    quake3::getModifierFunc(shortText, "sin 1", pos);
    EXPECT_FLOAT_EQ(shortText.base, 1.0f);
    EXPECT_FLOAT_EQ(shortText.amplitude, 0.0f);

    quake3::SModifierFunction untouched;
    untouched.base = 5.0f;
    pos = 0;
    // Empty text leaves the function as it was, unlike "sin 1", where the missing numbers are
    // overwritten with 0.
    quake3::getModifierFunc(untouched, "", pos);
    EXPECT_FLOAT_EQ(untouched.base, 5.0f);
}

TEST(Q3Helpers, CullingAndDepthWords)
{
    // False is the answer for "none" and "disable", the words that switch culling off; other text,
    // even an empty one, gives true. Only the first word counts, and it must match whole: "none
    // back" is false, "nonex" true.
    EXPECT_FALSE(quake3::isDisabled("none"));
    EXPECT_FALSE(quake3::isDisabled("disable"));
    EXPECT_FALSE(quake3::isDisabled("none back"));
    EXPECT_TRUE(quake3::isDisabled("back"));
    EXPECT_TRUE(quake3::isDisabled("nonex"));
    EXPECT_TRUE(quake3::isDisabled(""));
    EXPECT_EQ(quake3::getDepthFunction(""), 3u);
    EXPECT_EQ(quake3::getDepthFunction("lequal"), 3u);
    EXPECT_EQ(quake3::getDepthFunction("equal"), 2u);
    // The comparison is case-sensitive, and a word that is not recognised falls back to 3, the
    // value for lequal.
    EXPECT_EQ(quake3::getDepthFunction("EQUAL"), 3u);
    EXPECT_EQ(quake3::getDepthFunction("greater"), 3u);
}

TEST_F(Q3Scripts, ShaderFilesAreNamedByTheFolderAndTriedOnce)
{
    services.FileSystem->put("scripts/rock.shader", "textures/rock/cliff\n{\n{\nmap x.tga\n}\n}\n");
    services.FileSystem->Asked.clear();

    // Backslashes are turned into slashes before the lookup, and the folder between the first and
    // last slash names the script: rock leads to scripts/rock.shader.
    const quake3::SShader* cliff = mesh->getShader("textures\\rock\\cliff", false);
    ASSERT_NE(cliff, nullptr);
    EXPECT_STREQ(cliff->name.c_str(), "textures/rock/cliff");
    EXPECT_EQ(services.FileSystem->Asked, std::vector<std::string>{"scripts/rock.shader"});

    services.FileSystem->Asked.clear();
    EXPECT_EQ(mesh->getShader("textures/Foo", false), nullptr);  // one slash
    EXPECT_EQ(mesh->getShader("Foo", false), nullptr);           // none
    EXPECT_EQ(mesh->getShader("textures/rock/Cliff", false), nullptr); // lookups keep their case
    // Three misses cause a single request. The third name belongs to scripts/rock.shader, which
    // was read above and is not opened again.
    EXPECT_EQ(services.FileSystem->Asked, std::vector<std::string>{"scripts.shader"});

    // Material parameters carry the shader id together with flags such as 0x10000, so the lookup
    // has to work with that bit set. What remains here is id 0, the default shader.
    ASSERT_NE(mesh->getShader(0x10000u), nullptr);
    EXPECT_STREQ(mesh->getShader(0x10000u)->name.c_str(), "noshader");
    EXPECT_EQ(mesh->getShader(0x10000u + cliff->id), cliff);
    EXPECT_EQ(mesh->getShader(999u), nullptr);
}

TEST_F(Q3Scripts, TheFirstDefinitionWinsAndLoadingIsLogged)
{
    testsupport::CapturingLogger log;
    services.FileSystem->put("a.shader", "dup\n{\nx 1\n}\n");
    services.FileSystem->put("b.shader", "dup\n{\nx 2\n}\n");
    // the lookup is by the file's name, which names no shader
    EXPECT_EQ(mesh->getShader("a.shader", true), nullptr);
    EXPECT_TRUE(log.contains("a.shader for a.shader"));
    // Only the loading matters here, so the result is ignored. The order does count: a.shader was
    // read first, which is why x stays 1.
    mesh->getShader("b.shader", true);
    const quake3::SShader* dup = mesh->getShader("dup", false);
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup->getGroup(1)->get("x").c_str(), "1");
    EXPECT_EQ(dup->getGroup(7), nullptr);
}

TEST(Q3Textures, EachWordTriesJpgThenTga)
{
    Q3Services services;
    services.texture("textures/b.tga");
    core::array<video::ITexture*> textures;
    u32 pos = 0;
    quake3::getTextures(textures, "textures/a.png textures/b ", pos, services.FileSystem, services.Driver);
    // An extension in the text is replaced, so a.png is tried as a.jpg and a.tga. The blank at the
    // end opens a third, empty word, which explains the two bare extensions.
    EXPECT_EQ(services.FileSystem->Asked,
              (std::vector<std::string>{"textures/a.jpg", "textures/a.tga", "textures/b.jpg", "textures/b.tga", ".jpg",
                                        ".tga"}));
    ASSERT_EQ(textures.size(), 3u);
    // A texture that is not found keeps its place as null, so positions in the array still match
    // the words, and users of the array must check for null.
    EXPECT_EQ(textures[0], nullptr);
    ASSERT_NE(textures[1], nullptr);
    EXPECT_EQ(textures[2], nullptr);

    pos = 99; // past the end: no words
    // The array held three entries; it is emptied even when there is nothing to read.
    quake3::getTextures(textures, "textures/b", pos, services.FileSystem, services.Driver);
    EXPECT_EQ(textures.size(), 0u);
}

TEST(Q3Variables, LookupsAreExact)
{
    quake3::SVarGroup g;
    g.set("map", "a.tga");
    g.set("surfaceparm", "trans");
    g.set("surfaceparm", "nolightmap");
    EXPECT_EQ(g.getIndex("map"), 0);
    EXPECT_EQ(g.getIndex("Map"), -1);
    EXPECT_EQ(g.getIndex("ma"), -1);
    EXPECT_TRUE(g.isDefined("surfaceparm", "nolightmap"));
    EXPECT_FALSE(g.isDefined("surfaceparm", "nolight"));
    // A missing name returns a reference to one shared empty string, so the addresses are
    // compared. Writing through that reference would change the answer for other missing names.
    EXPECT_EQ(&g.get("none"), &quake3::duzEmptyStringc);
}

} // namespace
