// DirectX models: the reader's header, token and number rules in text and
// binary, one model read alike in every encoding, building the buffers,
// weights and keys, and the damaged and hostile files (XFileBuilder
// fixtures).
#include "LoaderTestSupport.h"

#include "scene/CSkinnedMesh.h"
#include "scene/SSkinMeshBuffer.h"
#include "scene/loaders/CXMeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/TempDir.h"
#include "support/XFileBuilder.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace duz;
using namespace loadertest;
using testsupport::XFileBuilder;

namespace
{

// The reader's operations, reached on bytes in memory.
class XReaderProbe : public scene::CXMeshFileLoader
{
public:
    // Both services are null because the tests call just the header, token, number and name
    // operations on this object. Loading a whole model goes through the XLoading fixture, which
    // has real services.
    XReaderProbe() : CXMeshFileLoader(nullptr, nullptr) {}

    // Resets the reader to new bytes and returns whether the header was accepted; the tests call
    // it repeatedly on one probe. The file is dropped before the first token is read, so tokens
    // have to come from the reader's own copy of the data.
    bool start(const std::string& bytes, const char* name = "probe.x")
    {
        // The bytes go into a heap block because the memory file takes it over (the true in the
        // next call) and frees it when dropped. The extra byte keeps the block non-empty for an
        // empty string.
        u8* copy = DUZ_NEW u8[bytes.size() + 1];
        std::memcpy(copy, bytes.data(), bytes.size());
        io::IReadFile* file = io::createMemoryReadFile(copy, static_cast<s32>(bytes.size()), name, true);
        const bool ok = readFileIntoMemory(file);
        file->drop();
        return ok;
    }
    // Puts a valid 16-byte text header and a line break in front, so a test's body starts on a
    // fresh line and the first token read is the body's own.
    bool startText(const std::string& body) { return start("xof 0303txt 0032\n" + body); }

    using CXMeshFileLoader::canHoldNumbers;
    using CXMeshFileLoader::getNextToken;
    using CXMeshFileLoader::getNextTokenAsString;
    using CXMeshFileLoader::isBinary;
    using CXMeshFileLoader::readFailed;
    using CXMeshFileLoader::readFloat;
    using CXMeshFileLoader::readInt;
    using CXMeshFileLoader::stripPathFromString;

    // Copies the token into a std::string so that EXPECT_EQ compares characters and can print
    // them. An empty result stands for the end of the data, a failed read or an unknown binary
    // token id; readFailed() tells the failure apart.
    std::string token() { return getNextToken().c_str(); }
};

// A unit square at z = 0 with its corners in order around the edge. As one face {0, 1, 2, 3} it
// splits into the triangles 0, 1, 2 and 0, 2, 3.
const std::vector<std::array<float, 3>> kXQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// A mesh's buffers, joints and keys as text, for comparing loads.
std::string describeXMesh(scene::CSkinnedMesh* mesh)
{
    // The stream keeps its default precision of six significant digits, so two loads that differ
    // less than that still give equal text.
    std::ostringstream out;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        // A missing texture is written as "-", so a lost texture shows up as a difference instead
        // of a null dereference.
        out << "buffer " << b << " diffuse " << buffer->getMaterial().getDiffuseColor().color << " texture "
            << (buffer->getMaterial().getTexture(0) ? buffer->getMaterial().getTexture(0)->getName().c_str() : "-")
            << "\n";
        for (u32 v = 0; v < buffer->getVertexCount(); ++v)
        {
            // Reads the standard vertex array directly, so the mesh passed in must hold standard
            // vertices. A buffer using another vertex layout would be indexed past this array.
            const video::S3DVertex& x = static_cast<const scene::SSkinMeshBuffer*>(buffer)->Vertices_Standard[v];
            out << " v " << x.Pos.X << " " << x.Pos.Y << " " << x.Pos.Z << " n " << x.Normal.X << " " << x.Normal.Y
                << " " << x.Normal.Z << " c " << x.Color.color << " t " << x.TCoords.X << " " << x.TCoords.Y << "\n";
        }
        out << " i";
        // Indices are read as 16-bit values, the width the loader's buffers use; the loader
        // refuses a buffer with more vertices than that can address.
        for (u32 i = 0; i < buffer->getIndexCount(); ++i)
            out << " " << static_cast<const u16*>(buffer->getIndices())[i];
        out << "\n";
    }
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    for (u32 n = 0; n < joints.size(); ++n)
    {
        const scene::ISkinnedMesh::SJoint* j = joints[n];
        // Elements 12 and 13 are the X and Y of the joint's translation. The rest of the local
        // matrix is not compared, which is enough for xCube, where Root is moved by 2 and -3.
        out << "joint " << j->Name.c_str() << " children " << j->Children.size() << " attached "
            << j->AttachedMeshes.size() << " local " << j->LocalMatrix[12] << " " << j->LocalMatrix[13];
        // Weights are printed as buffer/vertex/strength in stored order, so a changed order counts
        // as a difference, just as a changed value does.
        for (u32 i = 0; i < j->Weights.size(); ++i)
            out << " w " << j->Weights[i].buffer_id << "/" << j->Weights[i].vertex_id << "/" << j->Weights[i].strength;
        for (u32 i = 0; i < j->PositionKeys.size(); ++i)
        {
            const auto& k = j->PositionKeys[i];
            out << " p " << k.frame << ":" << k.position.X << "," << k.position.Y << "," << k.position.Z;
        }
        for (u32 i = 0; i < j->ScaleKeys.size(); ++i)
            out << " s " << j->ScaleKeys[i].frame << ":" << j->ScaleKeys[i].scale.X;
        for (u32 i = 0; i < j->RotationKeys.size(); ++i)
        {
            const auto& k = j->RotationKeys[i];
            out << " r " << k.frame << ":" << k.rotation.X << "," << k.rotation.Y << "," << k.rotation.Z << ","
                << k.rotation.W;
        }
        out << "\n";
    }
    return out.str();
}

// A textured, skinned and animated cube in the given encoding.
XFileBuilder xCube(XFileBuilder::Encoding encoding)
{
    // The fractions used below are halves and quarters, which floats and doubles hold exactly. The
    // three encodings can therefore be compared as text without rounding getting in the way.
    XFileBuilder x(encoding);
    x.templateDecl("Header", {"major", "minor", "flags"});
    // This material stands outside the mesh, as a named template. It reaches the mesh through the
    // reference("Crate") in the material list, so it has to be written before the mesh.
    x.material({0.5f, 0.25f, 1, 1}, 8, {1, 1, 1}, {0, 0, 0}, {"crate.png"}, "Crate");
    // The identity with 2 and -3 in the translation row places Root at (2, -3, 0).
    std::array<float, 16> moved = XFileBuilder::kIdentity;
    moved[12] = 2;
    moved[13] = -3;
    x.begin("Frame", "Root").frameMatrix(moved);
    // Bone is opened and closed while Root is still open, which makes it Root's child. The mesh
    // that follows is then in Root and not in Bone.
    x.begin("Frame", "Bone").frameMatrix(XFileBuilder::kIdentity).end();
    x.begin("Mesh", "cube");
    // Eight shared corners and six four-cornered faces, which become 6 x 2 = 12 triangles.
    x.meshData({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
               {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}});
    // One normal for each face: the second list has the same faces and corner counts as the mesh
    // and names the same normal for all four corners of a face.
    x.meshNormals({{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
                  {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}});
    x.textureCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}, {0.25f, 0.75f}});
    // The first three faces use material 0 and the last three material 1, so each buffer gets 3
    // faces x 2 triangles x 3 = 18 indices.
    x.materialList(2, {0, 0, 0, 1, 1, 1});
    x.reference("Crate");
    // Written inline after the reference, so it is the list's second entry, material 1. It has no
    // texture and an emissive colour of a quarter, which tells the two buffers apart.
    x.material({1, 1, 1, 0.5f}, 0, {0, 0, 0}, {0.25f, 0.25f, 0.25f});
    x.end();
    x.skinMeshHeader(1, 3, 1);
    // Vertices 0, 1 and 6 hang on Bone with strengths 1, 0.5 and 1. The two lists run in parallel
    // and must have the same length.
    x.skinWeights("Bone", {0, 1, 6}, {1, 0.5f, 1}, XFileBuilder::kIdentity);
    x.end(); // Mesh
    x.end(); // Root
    x.begin("AnimationSet", "walk");
    x.begin("Animation").reference("Bone");
    // Type 0 keys are rotations with W first: {1, 0, 0, 0} is no rotation and {0, 0, 1, 0} is a
    // half turn about Y. Types 1 and 2 below are scales and positions.
    x.animationKey(0, {{0, {1, 0, 0, 0}}, {10, {0, 0, 1, 0}}});
    x.animationKey(1, {{0, {1, 1, 1}}, {10, {2, 2, 2}}});
    x.animationKey(2, {{0, {0, 0, 0}}, {10, {0, 4, 0}}});
    x.begin("AnimationOptions").ints({1}).textOnly("\n").end();
    x.end();
    x.begin("Animation").reference("Root");
    // A type 4 key holds a whole matrix. Its upper part is the identity and its last row moves by
    // (3, 4, 5), so it should give a neutral rotation key and a position key, both at frame 5.
    x.animationKey(4, {{5, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}}});
    x.end();
    x.end();
    return x;
}

class XLoading : public ::testing::Test
{
protected:
    // Returns null for a refused file; otherwise the caller owns the mesh and must drop it. The
    // cast is unchecked and relies on this loader building a CSkinnedMesh.
    scene::CSkinnedMesh* load(const std::vector<u8>& bytes, const char* name = "models/thing.x")
    {
        return static_cast<scene::CSkinnedMesh*>(loadBytes(loader, bytesOf(bytes), name));
    }
    scene::CSkinnedMesh* load(const XFileBuilder& x, const char* name = "models/thing.x")
    {
        return load(x.bytes(), name);
    }

    // Must stay above the loader: members are built in the order they are declared, and the loader
    // is given two of these services in its initializer.
    LoaderServices services;
    testsupport::CapturingLogger log;
    // One loader serves all loads of a test, so state left over from one file would show up in the
    // next.
    scene::CXMeshFileLoader loader{services.SceneManager, services.FileSystem};
};

} // namespace

TEST(XReader, Headers)
{
    // The header is 16 bytes: four of magic, four of version digits, three letters of format with
    // a blank after them (or "tzip"), and four digits of float size. A refused row names the
    // warning expected; an accepted one leaves it null.
    const struct
    {
        std::string bytes;
        bool ok;
        bool binary;
        const char* message;
    } cases[] = {
        {"xof 0303txt 0032\n", true, false, nullptr},
        {"xof 0302txt 0064\r\n", true, false, nullptr},
        {"xof 0303bin 0032", true, true, nullptr},
        {"xof 9999bin 0064", true, true, nullptr},
        {"xofX0303txt 0032\n", false, false, "Not an x file, wrong header."},
        {"xof 0303tzip0032", false, false, "Only uncompressed x files currently supported."},
        {"xof 0303txt 0016\n", false, false, "Float size not supported."},
        {"xof 0303txt", false, false, "X File is too small."},
        // 12 to 15 bytes pass a 12-byte check but hold no float size.
        {"xof 0303txt 00", false, false, "X File is too small."},
        {"xof 0303txt 003", false, false, "X File is too small."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        // A logger of its own for each row, made before start() runs, so a row cannot pass on the
        // warning of an earlier one.
        testsupport::CapturingLogger log;
        XReaderProbe probe;
        EXPECT_EQ(probe.start(c.bytes), c.ok);
        // A refused header is judged by its warning alone: isBinary() is not asked, since the
        // format may not have been read at all.
        if (c.ok)
            EXPECT_EQ(probe.isBinary(), c.binary);
        else
            EXPECT_TRUE(log.contains(c.message, ELL_WARNING));
    }
}

TEST(XReader, TextTokensCommentsAndNumbers)
{
    XReaderProbe probe;
    // Braces and semicolons inside comments give no tokens. Quotes mean nothing to the plain token
    // reader, so "a b" splits at the blank, and a single slash is an ordinary character.
    ASSERT_TRUE(probe.startText("Frame Root{\n// a comment { ;\n# another\n\"a b\" /x 1.0;2.0;\n"));
    for (const char* expected : {"Frame", "Root", "{", "\"a", "b\"", "/x", "1.0", ";", "2.0", ";", ""})
        EXPECT_EQ(probe.token(), expected);

    ASSERT_TRUE(probe.startText("1.0;2.0;\n"));
    EXPECT_EQ(probe.readFloat(), 1.0f);
    EXPECT_EQ(probe.readFloat(), 2.0f);
    EXPECT_EQ(probe.readFloat(), 0.0f); // the end of the data

    // "-5" is no integer (and stays); as a float it is -5. An exponent comes
    // only after a fraction.
    ASSERT_TRUE(probe.startText("-5 # 7\n 1.5e-2 1e5 // 9\n 42"));
    EXPECT_EQ(probe.readInt(), 0u);
    EXPECT_EQ(probe.readFloat(), -5.0f);
    EXPECT_NEAR(probe.readFloat(), 0.015f, 1e-7f);
    // 1e5 has no fraction, so it is read as two numbers: the 1 ends at the letter, and the next
    // read skips the letter and finds 5. The 1.5e-2 before it is one number, 0.015.
    EXPECT_EQ(probe.readFloat(), 1.0f);
    EXPECT_EQ(probe.readFloat(), 5.0f);
    // The 9 belongs to a comment and is skipped, as the 7 was earlier.
    EXPECT_EQ(probe.readInt(), 42u);

    // A quoted name must meet its ";" directly.
    core::stringc name;
    ASSERT_TRUE(probe.startText("  \"bone 1\";  \"bone 2\" ;"));
    EXPECT_TRUE(probe.getNextTokenAsString(name));
    EXPECT_STREQ(name.c_str(), "bone 1");
    core::stringc second;
    EXPECT_FALSE(probe.getNextTokenAsString(second));
    // With no closing quote the search for the end of the string reaches the end of the data,
    // which must give false and not read on.
    ASSERT_TRUE(probe.startText("\"unterminated"));
    EXPECT_FALSE(probe.getNextTokenAsString(second));

    // Both kinds of slash separate folders and the last one decides. True keeps the folder part
    // with its separator, false the base name; a name without a separator has an empty folder
    // part.
    EXPECT_STREQ(probe.stripPathFromString("a/b\\c.x", true).c_str(), "a/b\\");
    EXPECT_STREQ(probe.stripPathFromString("a/b\\c.x", false).c_str(), "c.x");
    EXPECT_STREQ(probe.stripPathFromString("c.x", true).c_str(), "");
    EXPECT_TRUE(probe.isALoadableFileExtension("models/a.x"));
    // The extension test is case-sensitive, so a.X is not taken. The next name shows that the
    // extension must match whole and not just begin with x.
    EXPECT_FALSE(probe.isALoadableFileExtension("models/a.X"));
    EXPECT_FALSE(probe.isALoadableFileExtension("a.xml"));
}

TEST(XReader, BinaryTokensAndLists)
{
    // In this encoding the floats are written as 8-byte doubles. 1.5 and -2.25 survive the
    // narrowing to float exactly, so they can be compared with ==.
    XFileBuilder x(XFileBuilder::Binary64);
    // Token 3 is a single integer, and the four zero bytes are its value. Reading it as a token
    // has to step over that value, or the string after it would be read from the wrong place.
    x.begin("Frame", "Root").ints({3, 4, 5}).ints({6}).floats({1.5, -2.25}).token(3).raw(std::string(4, '\0'));
    x.string("tex.png").token(99).token(52);
    XReaderProbe probe;
    ASSERT_TRUE(probe.start(bytesOf(x.bytes())));
    EXPECT_EQ(probe.token(), "Frame");
    EXPECT_EQ(probe.token(), "Root");
    EXPECT_EQ(probe.token(), "{");
    // The list is consumed exactly: a fourth integer starts a new token.
    EXPECT_EQ(probe.readInt(), 3u);
    EXPECT_EQ(probe.readInt(), 4u);
    EXPECT_EQ(probe.readInt(), 5u);
    EXPECT_EQ(probe.readInt(), 6u);
    EXPECT_EQ(probe.readFloat(), 1.5f);
    EXPECT_EQ(probe.readFloat(), -2.25f);
    EXPECT_EQ(probe.token(), "<integer>");
    core::stringc s;
    EXPECT_TRUE(probe.getNextTokenAsString(s));
    EXPECT_STREQ(s.c_str(), "tex.png");
    EXPECT_EQ(probe.token(), ""); // an unknown id
    EXPECT_EQ(probe.token(), "array");
    // An unknown id also gives an empty token, but it is no failure: reading went on to "array"
    // after it.
    EXPECT_FALSE(probe.readFailed());

    // An empty list holds no number: the next list does.
    XFileBuilder lists(XFileBuilder::Binary32);
    lists.ints({}).ints({7}).floats({}).floats({0.5});
    ASSERT_TRUE(probe.start(bytesOf(lists.bytes())));
    EXPECT_EQ(probe.readInt(), 7u);
    EXPECT_EQ(probe.readFloat(), 0.5f);
    // Data that ends exactly between two tokens is a normal end: the token is empty and
    // readFailed() stays false.
    EXPECT_EQ(probe.token(), "");
    EXPECT_FALSE(probe.readFailed());

    // Lengths and counts past the bytes there end the data, never read on.
    const struct
    {
        const char* what;
        // Each body is a 2-byte token id and a 4-byte count, low byte first. The lists claim
        // 0x40000000 entries: times 4 bytes that is 2^32, which wraps to 0 in 32 bits and would
        // pass a careless size check. The explicit string lengths keep the zero bytes, at which a
        // plain literal would end.
        std::string body;
        // Chooses how the body is read: as a token, or as a number through readInt(), so that both
        // ways into the data meet a false length.
        bool asToken;
    } lies[] = {
        {"a name longer than the file", std::string("\x01\x00\xff\xff\xff\x7f", 6) + "abc", true},
        {"a string without its terminator", std::string("\x02\x00\x03\x00\x00\x00", 6) + "abc", true},
        {"an integer list past the end", std::string("\x06\x00\x00\x00\x00\x40", 6) + "abcd", false},
        {"a float list past the end", std::string("\x07\x00\x00\x00\x00\x40", 6) + "abcd", true},
        {"half a token id", std::string("\x0a", 1), false},
    };
    for (const auto& lie : lies)
    {
        SCOPED_TRACE(lie.what);
        testsupport::CapturingLogger log;
        ASSERT_TRUE(probe.start("xof 0303bin 0032" + lie.body));
        if (lie.asToken)
            EXPECT_EQ(probe.token(), "");
        else
            EXPECT_EQ(probe.readInt(), 0u);
        EXPECT_TRUE(probe.readFailed());
        EXPECT_TRUE(log.contains("Data runs past the end of the x file."));
        // After a failure there is no room for even one number, so a count read afterwards cannot
        // start a long loop or a large allocation.
        EXPECT_FALSE(probe.canHoldNumbers(1));
    }
}

TEST_F(XLoading, OneCubeInEveryEncoding)
{
    // Has to come before the first load, because the driver is asked for the texture while the
    // file is being read.
    services.Driver->addLoadableName("crate.png");
    scene::CSkinnedMesh* text = load(xCube(XFileBuilder::Text));
    ASSERT_NE(text, nullptr);
    scene::CSkinnedMesh* bin32 = load(xCube(XFileBuilder::Binary32));
    ASSERT_NE(bin32, nullptr);
    scene::CSkinnedMesh* bin64 = load(xCube(XFileBuilder::Binary64));
    ASSERT_NE(bin64, nullptr);
    // The text load is the yardstick. The checks further down look at it alone, since equal
    // descriptions carry most of them over to both binary loads.
    const std::string expected = describeXMesh(text);
    EXPECT_EQ(describeXMesh(bin32), expected);
    EXPECT_EQ(describeXMesh(bin64), expected);

    // Two buffers by face material; the template material brings its colour
    // and texture.
    ASSERT_EQ(text->getMeshBufferCount(), 2u);
    EXPECT_EQ(text->getMeshBuffer(0)->getIndexCount(), 18u);
    EXPECT_EQ(text->getMeshBuffer(1)->getIndexCount(), 18u);
    const video::SMaterial& crate = text->getMeshBuffer(0)->getMaterial();
    // Colour parts are scaled by 255 and cut off, not rounded: 0.5 gives 127.5, so 127, and 0.25
    // gives 63.75, so 63. Alpha comes first in SColor.
    EXPECT_EQ(crate.getDiffuseColor(), video::SColor(255, 127, 63, 255));
    EXPECT_EQ(crate.getShininess(), 8.0f);
    ASSERT_NE(crate.getTexture(0), nullptr);
    EXPECT_STREQ(crate.getTexture(0)->getName().c_str(), "crate.png");
    EXPECT_EQ(text->getMeshBuffer(1)->getMaterial().getEmissiveColor(), video::SColor(255, 63, 63, 63));

    // Joints: Root over Bone; the skinned mesh is attached to no joint.
    ASSERT_EQ(text->getJointCount(), 2u);
    EXPECT_EQ(text->getJointNumber("Bone"), 1);
    const scene::ISkinnedMesh::SJoint* root = text->getAllJoints()[0];
    const scene::ISkinnedMesh::SJoint* bone = text->getAllJoints()[1];
    EXPECT_EQ(root->LocalMatrix.getTranslation(), core::vector3df(2, -3, 0));
    ASSERT_EQ(root->Children.size(), 1u);
    EXPECT_EQ(root->AttachedMeshes.size(), 0u);
    // Keys: type 0 reads W first; a matrix key gives a rotation and a position.
    ASSERT_EQ(bone->RotationKeys.size(), 2u);
    // The quaternion here takes X, Y, Z, W, so the file's {1, 0, 0, 0} becomes (0, 0, 0, 1), and
    // its {0, 0, 1, 0} becomes (0, 1, 0, 0).
    EXPECT_EQ(bone->RotationKeys[0].rotation, core::quaternion(0, 0, 0, 1));
    EXPECT_EQ(bone->RotationKeys[1].rotation, core::quaternion(0, 1, 0, 0));
    EXPECT_EQ(bone->ScaleKeys.size(), 2u);
    ASSERT_EQ(bone->PositionKeys.size(), 2u);
    EXPECT_EQ(bone->PositionKeys[1].position, core::vector3df(0, 4, 0));
    // (The mesh pads a joint's keys out to frames 0 and 10.)
    ASSERT_EQ(root->RotationKeys.size(), 3u);
    // Index 1 is the file's own key at frame 5; the keys on either side of it are the padding.
    EXPECT_EQ(root->RotationKeys[1].frame, 5.0f);
    EXPECT_EQ(root->RotationKeys[1].rotation, core::quaternion(0, 0, 0, 1));
    ASSERT_EQ(root->PositionKeys.size(), 3u);
    EXPECT_EQ(root->PositionKeys[1].position, core::vector3df(3, 4, 5));
    // The last key in the file is at time 10, and that time is the frame count.
    EXPECT_EQ(text->getFrameCount(), 10u);

    text->drop();
    bin32->drop();
    bin64->drop();
}

TEST_F(XLoading, FacesMaterialsAndColours)
{
    // One 4-corner face: a fan of two triangles; the material's diffuse
    // colour goes to every vertex (clamped, not wrapped, past 1).
    XFileBuilder quad(XFileBuilder::Text);
    quad.begin("Mesh").meshData(kXQuad, {{0, 1, 2, 3}});
    // The diffuse parts 1.5, 0.5 and -1 become 255, 127 and 0. Wrapping instead of clamping would
    // turn the too-bright red dark and the negative blue bright.
    quad.materialList(1, {0}).material({1.5f, 0.5f, -1, 1}, 0, {0, 0, 0}, {0, 0, 0}).end();
    quad.end();
    scene::CSkinnedMesh* mesh = load(quad);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    const scene::IMeshBuffer* b = mesh->getMeshBuffer(0);
    ASSERT_EQ(b->getIndexCount(), 6u);
    const u16* idx = static_cast<const u16*>(b->getIndices());
    EXPECT_EQ(std::vector<u16>(idx, idx + 6), (std::vector<u16>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(static_cast<const scene::SSkinMeshBuffer*>(b)->Vertices_Standard[3].Color,
              video::SColor(255, 255, 127, 0));
    mesh->drop();

    // Vertex colours keep the file's colours.
    XFileBuilder coloured(XFileBuilder::Binary32);
    coloured.begin("Mesh").meshData(kXQuad, {{0, 1, 2, 3}});
    // One entry: vertex 2, then red 0, green 1, blue 0, alpha 1. The other three vertices are not
    // listed and stay white; the material's red must not replace either.
    coloured.vertexColors({{2, 0, 1, 0, 1}});
    coloured.materialList(1, {0}).material({1, 0, 0, 1}, 0, {0, 0, 0}, {0, 0, 0}).end();
    coloured.end();
    mesh = load(coloured);
    ASSERT_NE(mesh, nullptr);
    const auto& vertices = static_cast<scene::SSkinMeshBuffer*>(mesh->getMeshBuffer(0))->Vertices_Standard;
    EXPECT_EQ(vertices[2].Color, video::SColor(255, 0, 255, 0));
    EXPECT_EQ(vertices[0].Color, video::SColor(255, 255, 255, 255));
    mesh->drop();

    // Two materials sharing a vertex: one copy, one message.
    XFileBuilder shared(XFileBuilder::Text);
    // The triangles share vertices 0 and 2. Each material's buffer needs its own copy, so four
    // mesh vertices become 3 + 3, and the message comes once for the mesh, not once for each
    // vertex.
    shared.begin("Mesh").meshData(kXQuad, {{0, 1, 2}, {0, 2, 3}});
    shared.materialList(2, {0, 1});
    shared.material({1, 0, 0, 1}, 0, {0, 0, 0}, {0, 0, 0}).material({0, 0, 1, 1}, 0, {0, 0, 0}, {0, 0, 0});
    shared.end().end();
    // The count below must cover this load alone, so earlier messages are thrown away first.
    log.clear();
    mesh = load(shared);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 3u);
    EXPECT_EQ(mesh->getMeshBuffer(1)->getVertexCount(), 3u);
    EXPECT_EQ(log.count("Duplicated vertex, animation might be corrupted."), 1u);
    mesh->drop();

    // A short list repeats its last index; none at all means material 0.
    const struct
    {
        std::vector<u32> indices;
        // Index counts expected in the two buffers for four triangles. With {0, 1} face 0 uses
        // material 0 and faces 1 to 3 repeat material 1: 3 and 9. With no list all four use
        // material 0: 12 and 0, and the unused material still has its empty buffer.
        u32 first, second;
    } lists[] = {{{0, 1}, 3, 9}, {{}, 12, 0}};
    for (const auto& l : lists)
    {
        XFileBuilder x(XFileBuilder::Binary32);
        x.begin("Mesh").meshData(kXQuad, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}, {0, 1, 3}});
        x.materialList(2, l.indices);
        x.material({1, 0, 0, 1}, 0, {0, 0, 0}, {0, 0, 0}).material({0, 0, 1, 1}, 0, {0, 0, 0}, {0, 0, 0});
        x.end().end();
        mesh = load(x);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getMeshBuffer(0)->getIndexCount(), l.first);
        EXPECT_EQ(mesh->getMeshBuffer(1)->getIndexCount(), l.second);
        mesh->drop();
    }
}

TEST_F(XLoading, AReferenceNamesOneMaterialTheFirstOfItsName)
{
    // Template materials of one name, referenced by the list many times:
    // each reference adds one material (the first template), so a file of
    // repeated names and references cannot multiply them.
    XFileBuilder x(XFileBuilder::Text);
    x.material({1, 0, 0, 1}, 0, {0, 0, 0}, {0, 0, 0}, {}, "Twin");
    x.material({0, 0, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, {}, "Twin");
    x.begin("Mesh").meshData(kXQuad, {{0, 1, 2}, {0, 2, 3}});
    // Two materials for two faces, in swapped order: the first face uses the second reference.
    // Each buffer gets one triangle, so both references must have produced a material.
    x.materialList(2, {1, 0});
    x.reference("Twin").reference("Twin");
    x.end().end();
    scene::CSkinnedMesh* mesh = load(x);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    for (u32 b = 0; b < 2; ++b)
    {
        EXPECT_EQ(mesh->getMeshBuffer(b)->getIndexCount(), 3u) << b;
        // Both are red, the first template's colour; the blue one of the same name is not reached
        // by either reference.
        EXPECT_EQ(mesh->getMeshBuffer(b)->getMaterial().getDiffuseColor(), video::SColor(255, 255, 0, 0)) << b;
    }
    mesh->drop();
}

TEST_F(XLoading, MeshWithoutMaterialListKeepsItsGeometry)
{
    for (XFileBuilder::Encoding e : {XFileBuilder::Text, XFileBuilder::Binary32})
    {
        XFileBuilder x(e);
        x.begin("Frame", "Root").begin("Mesh", "plain").meshData(kXQuad, {{0, 1, 2, 3}});
        // A single normal is named by all four corners, and it must reach the vertices although no
        // material list has split the mesh into buffers.
        x.meshNormals({{0, 0, 1}}, {{0, 0, 0, 0}}).end().end();
        scene::CSkinnedMesh* mesh = load(x);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 4u);
        EXPECT_EQ(mesh->getMeshBuffer(0)->getIndexCount(), 6u);
        EXPECT_EQ(mesh->getMeshBuffer(0)->getNormal(1), core::vector3df(0, 0, 1));
        // Rigid: the frame's joint carries the buffer.
        EXPECT_EQ(mesh->getAllJoints()[0]->AttachedMeshes.size(), 1u);
        mesh->drop();
    }
}

TEST_F(XLoading, TextureLookupInThreeSteps)
{
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string present = dir.write("art/there.png", std::string("x"));
    dir.write("models/beside.png", std::string("x"));
    const std::string model = dir.file("models/m.x");
    // The driver will load these three names and no others: the first picture by its full path,
    // the second beside the model (the path with its last three characters, "m.x", cut off), and
    // the third by its bare name.
    for (const std::string& n : {present, model.substr(0, model.size() - 3) + "beside.png", std::string("bare.png")})
        services.Driver->addLoadableName(n);

    XFileBuilder x(XFileBuilder::Text);
    x.begin("Mesh").meshData(kXQuad, {{0, 1, 2}});
    // Three materials but one face, which uses the first. The other two buffers have no triangles
    // and are kept, so their textures can still be checked.
    x.materialList(3, {0});
    x.material({1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, {present});
    x.material({1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, {"c:\\art\\beside.png"});
    // Two names in one material. The driver does not know first.png, so bare.png, found after its
    // folder is stripped, must end up in texture slot 0.
    x.material({1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, {"first.png", "sub/bare.png"});
    x.end().end();
    scene::CSkinnedMesh* mesh = load(x, model.c_str());
    ASSERT_NE(mesh, nullptr);
    // An absolute name leaves the model's folder: it is never opened as
    // such, only its base name is looked for (beside the model, then as it
    // is).
    const std::vector<std::string> expected = {"there.png", dir.file("models/beside.png"), "first.png", "bare.png"};
    // Compares the requests in order and in full. The model's folder shows up for beside.png
    // alone, the one picture that exists there, so names not found beside the model cause no
    // request with that folder.
    EXPECT_EQ(services.Driver->requestedNames(), expected);
    ASSERT_EQ(mesh->getMeshBufferCount(), 3u);
    // The driver could have loaded this picture by its full path, so the null shows that the
    // absolute name was not tried.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getMaterial().getTexture(0), nullptr);
    for (u32 b = 1; b < 3; ++b)
        EXPECT_NE(mesh->getMeshBuffer(b)->getMaterial().getTexture(0), nullptr) << b;
    mesh->drop();
}

TEST_F(XLoading, JointsWeightsAndKeys)
{
    XFileBuilder x(XFileBuilder::Text);
    x.begin("Frame", "Hip").begin("Frame", "Leg").end().end();
    x.begin("Frame", "Hip").end(); // the same name: the same joint
    x.begin("Mesh").meshData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}}, {{0, 1, 2}});
    x.materialList(1, {0}).material({1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}).end();
    // Vertex 3 is in no triangle and 7 in no table: both weigh nothing.
    x.skinWeights("Leg", {2, 3, 7}, {0.5f, 1, 1}, XFileBuilder::kIdentity);
    // No frame is called Loose: the weights alone create the joint. Below, Tail is created in the
    // same way by an animation's reference.
    x.skinWeights("Loose", {1}, {1}, XFileBuilder::kIdentity);
    x.end();
    // This animation names no joint. Its key is reported and the load goes on, without adding a
    // joint: the four are Hip, Leg, Loose and Tail.
    x.begin("AnimationSet").begin("Animation").animationKey(2, {{3, {1, 2, 3}}}).end();
    x.begin("Animation").reference("Tail").animationKey(3, {{0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}});
    x.end().end();
    scene::CSkinnedMesh* mesh = load(x);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getJointCount(), 4u);
    const auto& joints = mesh->getAllJoints();
    EXPECT_STREQ(joints[2]->Name.c_str(), "Loose");
    EXPECT_STREQ(joints[3]->Name.c_str(), "Tail");
    EXPECT_EQ(joints[3]->RotationKeys.size(), 1u);
    EXPECT_TRUE(log.contains("joint name was never given"));
    EXPECT_TRUE(log.contains("X loader: Weight id out of range"));
    const scene::ISkinnedMesh::SJoint* leg = joints[1];
    // At least one, because the weights without a vertex may stay in the list; the loop below
    // requires them to have strength 0.
    ASSERT_GE(leg->Weights.size(), 1u);
    EXPECT_EQ(leg->Weights[0].buffer_id, 0u);
    EXPECT_EQ(leg->Weights[0].vertex_id, 2u);
    // The file gives 0.5. The strengths on a vertex are scaled to add up to 1, and with one weight
    // on it that one becomes 1.
    EXPECT_EQ(leg->Weights[0].strength, 1.0f); // the only weight left on it
    for (u32 w = 1; w < leg->Weights.size(); ++w)
        EXPECT_EQ(leg->Weights[w].strength, 0.0f);
    mesh->drop();

    // A weight names its vertex's buffer (after the buffers of the meshes
    // before) and its place there.
    XFileBuilder two(XFileBuilder::Binary32);
    // Without a material list this mesh makes one buffer, number 0, so the two materials of the
    // next mesh become buffers 1 and 2.
    two.begin("Mesh").meshData(kXQuad, {{0, 1, 2}}).end();
    two.begin("Mesh").meshData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                               {{0, 1, 2}, {3, 4, 5}});
    two.materialList(2, {0, 1});
    two.material({1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}).material({1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}).end();
    // Vertex 4 is the second corner of face {3, 4, 5}, which uses material 1. It therefore lands
    // in buffer 2 at place 1, not at its file index 4.
    two.skinWeights("Arm", {4}, {1}, XFileBuilder::kIdentity);
    two.end();
    mesh = load(two);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 3u);
    const scene::ISkinnedMesh::SJoint* arm = mesh->getAllJoints()[0];
    ASSERT_EQ(arm->Weights.size(), 1u);
    EXPECT_EQ(arm->Weights[0].buffer_id, 2u);
    EXPECT_EQ(arm->Weights[0].vertex_id, 1u);
    mesh->drop();
}

TEST_F(XLoading, RefusedFiles)
{
    // Writes the body as it stands behind a valid header, so a case can hold text that the
    // builder's own calls would not produce.
    const auto text = [](const std::string& body) {
        XFileBuilder x(XFileBuilder::Text);
        x.raw(body);
        return x.bytes();
    };
    // The same for binary: the case fills a builder, and may leave out an end() or give counts
    // that do not match the data.
    const auto binary = [](const std::function<void(XFileBuilder&)>& fill) {
        XFileBuilder x(XFileBuilder::Binary32);
        fill(x);
        return x.bytes();
    };
    const struct
    {
        const char* what;
        std::vector<u8> bytes;
        // Part of the message is enough, since the log is searched for it. It ties each case to
        // its own reason, so a file refused for something else fails the test.
        const char* message;
    } cases[] = {
        {"key type 5", text("AnimationSet { Animation { {Root} AnimationKey { 5; 1; 0;3;0,0,0;;; } } }"),
         "Unknown key type found in Animation Key in x file"},
        // The mesh counts its frames in 32 bits from the last key's time.
        {"a key time past what frames count",
         text("AnimationSet { Animation { {Root} AnimationKey { 2; 1; 4294967040;3;0,0,0;;; } } }"),
         "Animation key time past the frames a mesh counts"},
        {"a key time just past the latest",
         text("AnimationSet { Animation { {Root} AnimationKey { 2; 1; 2147483648;3;0,0,0;;; } } }"),
         "Animation key time past the frames a mesh counts"},
        {"a 2-corner face", text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }"),
         "Invalid face count (<3) found in Mesh x file reader."},
        {"a face vertex out of range", text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"),
         "Vertex index out of range"},
        {"a normal index out of range",
         text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"),
         "Normal index out of range"},
        {"normals on more faces than the mesh",
         text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }"),
         "Not matching normal and face index count found in x file"},
        {"a material index out of range",
         text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 4;; } }"),
         "Material index out of range"},
        {"a vertex colour out of range",
         text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshVertexColors { 1; 3;1;1;1;1;;; } }"),
         "index value in parseDataObjectMeshVertexColors out of bounds"},
        {"a vertex count past the text", text("Mesh { 4000000000; 0;0;0;; }"), "Vertex count of Mesh larger"},
        {"a cut frame", text("Frame Root { Frame Leg {"), "Unexpected ending found in Frame in x file."},
        {"a frame named like its parent", text("Frame Root { Frame Root { } }"), "own enclosing frames"},
        {"a frame named like its grandparent", text("Frame A { Frame B { Frame A { } } }"), "own enclosing frames"},
        {"a template without a brace", text("template Header <guid> }"),
         "Left delimiter in template data object missing."},
        {"a binary face count past the data",
         binary([](XFileBuilder& x) { x.begin("Mesh").ints({0, 0x10000000}).end(); }), "Face count of Mesh larger"},
        {"a binary weight count past the data",
         binary([](XFileBuilder& x) {
             x.begin("Mesh").meshData(kXQuad, {{0, 1, 2}}).begin("SkinWeights").string("b").ints({0x7fffffff}).end();
             x.end();
         }),
         "Weight count larger"},
        {"a binary list cut short",
         binary([](XFileBuilder& x) { x.begin("Mesh").token(6).raw(std::string("\x09\x00\x00\x00\x01\x00", 6)); }),
         "Data runs past the end of the x file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Needed for the count of exactly one below: each refused file must give its specific
        // reason and then one closing error, which names the file.
        log.clear();
        EXPECT_EQ(load(c.bytes, "bad.x"), nullptr);
        EXPECT_TRUE(log.contains(c.message)) << log.lines().size();
        EXPECT_EQ(log.count("X loader: could not load the mesh"), 1u);
        EXPECT_TRUE(log.contains("bad.x", ELL_ERROR));
    }

    // Frames nested past the limit.
    std::string deep;
    // The <= opens one frame more than the limit, and the same number of braces closes them, so
    // the depth is the one thing wrong with the file.
    for (u32 i = 0; i <= scene::CXMeshFileLoader::kMaxFrameDepth; ++i)
        deep += "Frame {\n";
    deep += std::string(scene::CXMeshFileLoader::kMaxFrameDepth + 1, '}');
    log.clear();
    EXPECT_EQ(load(text(deep)), nullptr);
    EXPECT_TRUE(log.contains("Frames nested too deep"));
    std::string deepest;
    for (u32 i = 0; i < scene::CXMeshFileLoader::kMaxFrameDepth; ++i)
        deepest += "Frame {\n";
    deepest += std::string(scene::CXMeshFileLoader::kMaxFrameDepth, '}');
    scene::CSkinnedMesh* mesh = load(text(deepest));
    ASSERT_NE(mesh, nullptr);
    // Frames without a name do not share a joint as equal names do: each one makes its own, so the
    // joint count equals the depth.
    EXPECT_EQ(mesh->getJointCount(), scene::CXMeshFileLoader::kMaxFrameDepth);
    mesh->drop();

    // The latest key time a file may give still counts its frames in 32
    // bits (the float nearest it is 2^31).
    mesh = load(text("Frame Root { } AnimationSet { Animation { {Root} AnimationKey { 2; 1; 2147483647;3;1,2,3;;; } } }"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getFrameCount(), 2147483648u);
    mesh->drop();

    // One buffer cannot address more vertices than 16-bit indices reach.
    std::vector<std::array<float, 3>> many(scene::CXMeshFileLoader::kMaxBufferVertices + 1, {0, 0, 0});
    std::vector<std::vector<u32>> fan(1);
    for (u32 i = 0; i < many.size(); ++i)
        fan[0].push_back(i);
    XFileBuilder big(XFileBuilder::Binary32);
    big.begin("Mesh").meshData(many, fan).end();
    log.clear();
    EXPECT_EQ(load(big), nullptr);
    EXPECT_TRUE(log.contains("than 16-bit indices reach"));

    // A file of templates only is an empty mesh; a failed load leaves
    // nothing behind for the next.
    XFileBuilder empty(XFileBuilder::Binary32);
    empty.templateDecl("Header", {"major"}).templateDecl("Coords", {"u", "v"});
    // This load follows a refused one on the same loader. Zero buffers and joints show both that
    // templates add nothing and that nothing of the refused mesh was kept.
    mesh = load(empty);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh->getJointCount(), 0u);
    mesh->drop();
}

TEST_F(XLoading, HostileInput)
{
    for (XFileBuilder::Encoding e : {XFileBuilder::Text, XFileBuilder::Binary32, XFileBuilder::Binary64})
    {
        SCOPED_TRACE(static_cast<int>(e));
        log.clear();
        testsupport::HostileInputOptions options;
        options.everyPrefixUpTo = 1024;
        // Starts from the cube because it has materials, a texture, normals, weights and keys, so
        // damage to its bytes can reach the code that reads each of them.
        EXPECT_TRUE(testsupport::checkHostileInput(loader, xCube(e).bytes(), "hostile.x", options));
    }
}

TEST_F(XLoading, ReachedThroughTheSceneManager)
{
    testsupport::TempDir dir;
    // A real file on disk this time. The scene manager gets just the path and has to choose a
    // loader for it, so the .x ending matters.
    const std::string path = dir.write("walker.x", xCube(XFileBuilder::Binary32).bytes());
    // Not dropped here, unlike the meshes taken straight from the loader: the scene manager keeps
    // ownership of what getMesh() returns.
    scene::IAnimatedMesh* mesh = services.SceneManager->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_SKINNED);
    EXPECT_EQ(mesh->getMeshBufferCount(), 2u);
}
