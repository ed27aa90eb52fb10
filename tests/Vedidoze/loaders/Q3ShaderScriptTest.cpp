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

class Q3Scripts : public ::testing::Test
{
protected:
    Q3Scripts() : mesh(DUZ_NEW CQ3LevelMesh(services.FileSystem, services.SceneManager)) {}
    ~Q3Scripts() override { mesh->drop(); }

    void parseShaders(const std::string& text)
    {
        mesh->parser_parse(text.data(), static_cast<u32>(text.size()), &CQ3LevelMesh::scriptcallback_shader);
    }
    // The shader named so, parsed from text in a fresh mesh.
    static std::string describe(const quake3::SShader* s)
    {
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
        CQ3LevelMesh* m = DUZ_NEW CQ3LevelMesh(nullptr, nullptr);
        m->parser_parse(text.data(), static_cast<u32>(text.size()), &CQ3LevelMesh::scriptcallback_shader);
        ASSERT_NE(m->getShader(2), nullptr);
        std::string all = describe(m->getShader(1)) + "#" + describe(m->getShader(2));
        seen.push_back(all);
        m->drop();
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], "textures/base/floor|textures/base/floor;|cull=none;surfaceparm=nolightmap;|map=$lightmap;"
                       "|map=textures/base/floor.tga;blendfunc=gl_dst_color gl_zero;"
                       "#textures/base/second|textures/base/second;|qer_editorimage=textures/base/x.tga;");
}

TEST_F(Q3Scripts, CommentKeepsTheVariableOpenAndDivideSignsAreSkipped)
{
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
        EXPECT_EQ(m->getShader(1) != nullptr, c.found);
        if (c.found)
        {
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
    std::mt19937 random(7);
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
    SUCCEED();
}

TEST(Q3BlendFunc, EveryRowOfTheTable)
{
    const struct
    {
        const char* text;
        s32 type;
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
        {"gl_one  gl_zero", video::EMT_ONETEXTURE_BLEND, -2.0f, true}, // two spaces: no second word
        {"gl_one", video::EMT_ONETEXTURE_BLEND, -2.0f, true},
        {"gl_one gl_bogus", video::EMT_ONETEXTURE_BLEND, -2.0f, true},
        // unchanged: empty, upper case, a longer word
        {"", 99, 9.0f, false},
        {"GL_ONE GL_ONE", 99, 9.0f, false},
        {"gl_onex gl_one", 99, 9.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        quake3::SBlendFunc blend(4);
        blend.materialType = 99;
        blend.materialParam = 9.0f;
        quake3::getBlendFunc(c.text, blend);
        EXPECT_EQ(blend.materialType, c.type);
        EXPECT_FLOAT_EQ(blend.materialParam, c.param);
        EXPECT_EQ(blend.transparent, c.transparent);
    }
}

TEST_F(Q3Scripts, ShaderFilesAreNamedByTheFolderAndTriedOnce)
{
    services.FileSystem->put("scripts/rock.shader", "textures/rock/cliff\n{\n{\nmap x.tga\n}\n}\n");
    services.FileSystem->Asked.clear();

    const quake3::SShader* cliff = mesh->getShader("textures\\rock\\cliff", false);
    ASSERT_NE(cliff, nullptr);
    EXPECT_STREQ(cliff->name.c_str(), "textures/rock/cliff");
    EXPECT_EQ(services.FileSystem->Asked, std::vector<std::string>{"scripts/rock.shader"});

    services.FileSystem->Asked.clear();
    EXPECT_EQ(mesh->getShader("textures/Foo", false), nullptr);  // one slash
    EXPECT_EQ(mesh->getShader("Foo", false), nullptr);           // none
    EXPECT_EQ(mesh->getShader("textures/rock/Cliff", false), nullptr); // lookups keep their case
    EXPECT_EQ(services.FileSystem->Asked, std::vector<std::string>{"scripts.shader"});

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
    EXPECT_EQ(services.FileSystem->Asked,
              (std::vector<std::string>{"textures/a.jpg", "textures/a.tga", "textures/b.jpg", "textures/b.tga", ".jpg",
                                        ".tga"}));
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0], nullptr);
    ASSERT_NE(textures[1], nullptr);
    EXPECT_EQ(textures[2], nullptr);

    pos = 99; // past the end: no words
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
    EXPECT_EQ(&g.get("none"), &quake3::duzEmptyStringc);
}

} // namespace
