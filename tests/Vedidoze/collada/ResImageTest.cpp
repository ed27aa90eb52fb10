// Relocation of resource images in place and by copy, the refusal of damaged
// images, and reads through the record handles that stay inside the block.
#include "collada/CResFileReader.h"
#include "collada/SCollada.h"
#include "collada/resFile.h"
#include "io/IReadFile.h"
#include "support/BcolBuilder.h"
#include "support/BcolWalk.h"
#include "support/ByteWriter.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolBuilder;
using testsupport::BcolDocument;
using testsupport::BcolImage;
using testsupport::BcolInstanceDesc;
using testsupport::BcolNodeDesc;

namespace
{

// A reader over bytes that may claim more than it delivers.
class ResImageBytesReader : public res::FileReader
{
public:
    // claimedExtra is added only to what getSize() reports. The bytes themselves do not grow, so a
    // caller that trusts the size runs into a short read.
    explicit ResImageBytesReader(std::vector<u8> bytes, s32 claimedExtra = 0)
        : Bytes(std::move(bytes)), Extra(claimedExtra)
    {
    }
    s32 read(void* buffer, u32 size) override
    {
        // Cut down to what is left, so a request past the end returns a smaller count instead of
        // failing. The subtraction can't wrap, as seek() and read() keep Pos at or below the size.
        const size_t n = std::min<size_t>(size, Bytes.size() - Pos);
        std::memcpy(buffer, Bytes.data() + Pos, n);
        Pos += n;
        return static_cast<s32>(n);
    }
    bool seek(long offset, bool relative) override
    {
        const long to = relative ? static_cast<long>(Pos) + offset : offset;
        // The end itself is a legal position, from which the next read returns 0. A refused seek
        // leaves Pos where it was.
        if (to < 0 || to > static_cast<long>(Bytes.size()))
            return false;
        Pos = static_cast<size_t>(to);
        return true;
    }
    s32 getSize() override { return static_cast<s32>(Bytes.size()) + Extra; }

private:
    std::vector<u8> Bytes;
    size_t Pos = 0;
    s32 Extra;
};

// An in-place load keeps the caller's buffer; this owns one.
struct ResImageInPlace
{
    // Owns the memory that file.Data points into, so it has to live as long as file is used. A
    // copy of this struct would still point at the first one's bytes.
    std::vector<u8> bytes;
    res::File file;
    s32 result = 0;

    // Init() without a reader relocates the bytes where they lie. The result is stored, not
    // checked, so that tests can also use this on damaged input.
    explicit ResImageInPlace(std::vector<u8> b) : bytes(std::move(b))
    {
        file.Data = bytes.data();
        file.Size = static_cast<u32>(bytes.size());
        result = file.Init();
    }
};

// Builds a document with a nested node, instances of several types, an empty scene and both kinds
// of image. Tests below depend on its exact counts and order.
BcolDocument sampleDocument()
{
    BcolNodeDesc child;
    child.id = "child";
    child.name = "Child";
    child.scopeId = "scope-child";
    child.position[0] = 4;
    child.position[1] = 5;
    child.position[2] = 6;
    // The fields are the type, the URL, the file, the material bindings, the rendering layer and
    // the force URLs.
    child.instances.push_back({4, "#lamp", "", {}, 0, {}});

    BcolNodeDesc top;
    top.id = "top";
    top.name = "Top";
    top.scopeId = "scope-top";
    top.position[0] = 1;
    top.position[1] = 2;
    top.position[2] = 3;
    // Only components 0 and 3 are set; the read-back test expects zeros between them, and a scale
    // of 1 on the two axes not set below.
    top.rotation[0] = 0.5f;
    top.rotation[3] = 0.75f;
    top.scale[1] = 2;
    top.hasUserProperty = true;
    top.userProperty = "glow=1";
    top.billboard = true;
    top.children.push_back(child);
    // Two bindings, each with a file, a URL and an index. Only the second names another file, so
    // both forms are read back.
    BcolInstanceDesc geometry{3, "#box", "parts/other.bcol", {{"", "#m0", 2}, {"mats.bcol", "#m1", 0}}, 7, {}};
    top.instances = {geometry,
                     {1, "#cam", "", {}, 0, {}},
                     {2, "#skin", "", {{"", "#m2", 1}}, 3, {}},
                     {9, "#fire", "", {}, 5, {"#wind", "#gravity"}},
                     {10, "#wind", "", {}, 0, {}},
                     {11, "", "", {}, 9, {}}};

    BcolDocument doc;
    doc.sharedKeyTimes = 1;
    doc.visualScenes.push_back({"scene", "Scene", {top}});
    // A scene without nodes, for the case of an array with a count of zero.
    doc.visualScenes.push_back({"empty", "Empty", {}});
    doc.scene.push_back({6, "#scene"});
    doc.images.push_back({"brick", "brick.png", 0, {}, {}});
    doc.images.push_back({"flames", "", 1, {0, 100, 200}, {"f0.png", "f1.png", "f2.png"}});
    doc.cameraIds = {"cam"};
    doc.lightIds = {"lamp"};
    doc.geometryIds = {"box"};
    return doc;
}

// Turns a null string into visible text, as building a std::string from a null pointer is
// undefined.
std::string textOf(const c8* s) { return s ? std::string(s) : std::string("<null>"); }

} // namespace

TEST(ResImageRelocation, everyLinkResolvesToItsRecordInBothModes)
{
    const BcolImage image = BcolBuilder::write(sampleDocument());
    // Guards the loops below: with few or no links they would pass without testing much.
    ASSERT_GT(image.links.size(), 40u);

    ResImageInPlace inPlace(image.bytes);
    ASSERT_EQ(0, inPlace.result);
    EXPECT_TRUE(inPlace.file.Ok);
    EXPECT_TRUE(inPlace.file.isRelocated());
    // Each pair is the position of a link field and the position of its target, both as the
    // builder counts them. fileOffset() turns these into offsets in the file, where the table
    // still sits between header and body.
    for (const auto& l : image.links)
        EXPECT_EQ(image.fileOffset(l.second), inPlace.file.readU32(image.fileOffset(l.first)));
    EXPECT_EQ(image.fileOffset(0), inPlace.file.getRootOffset());

    io::IReadFile* memory = io::createMemoryReadFile(const_cast<u8*>(image.bytes.data()),
                                                     static_cast<s32>(image.bytes.size()), "scene.bcol", false);
    CResFileReader reader(memory);
    res::File copy;
    ASSERT_EQ(0, copy.Init(&reader));
    // The reader's memory file is dropped before the checks, so they can only succeed if the copy
    // has its own block.
    memory->drop();
    EXPECT_TRUE(copy.Ok);
    EXPECT_TRUE(copy.isRelocated());
    // Copy mode leaves the relocation table out, and that saves four bytes for each entry.
    EXPECT_EQ(image.bytes.size() - 4 * image.entryCount, copy.Size);
    // With the table gone, the fields and the values in them have both moved down by its length,
    // hence copyOffset() on either side.
    for (const auto& l : image.links)
        EXPECT_EQ(image.copyOffset(l.second), copy.readU32(image.copyOffset(l.first)));
    EXPECT_EQ(image.copyOffset(0), copy.getRootOffset());
    // There is no table in the copied block to point at.
    EXPECT_EQ(nullptr, copy.Table);
}

TEST(ResImageRelocation, aSecondInitChangesNothing)
{
    const BcolImage image = BcolBuilder::write(sampleDocument());
    ResImageInPlace inPlace(image.bytes);
    ASSERT_EQ(0, inPlace.result);
    // Snapshot after the first relocation. If the second Init() added the base to the links again,
    // the bytes would differ.
    const std::vector<u8> once = inPlace.bytes;
    EXPECT_EQ(0, inPlace.file.Init());
    EXPECT_EQ(once, inPlace.bytes);

    // A file whose flag is already set is copied and left as it is.
    BcolImage flagged = image;
    // The flags are a 16-bit word at offset 6, and 0x8000 marks the image as relocated.
    flagged.patchU16(6, 0x8000);
    ResImageBytesReader reader(flagged.bytes);
    res::File copy;
    EXPECT_EQ(0, copy.Init(&reader));
    EXPECT_TRUE(copy.Ok);
    const std::vector<u8> block(copy.Data, copy.Data + copy.Size);
    // Expected block: the 32-byte header followed directly by the body. The table is still
    // dropped, but no offset is adjusted for it, because the flag says that this was done.
    std::vector<u8> expected(flagged.bytes.begin(), flagged.bytes.begin() + 32);
    expected.insert(expected.end(), flagged.bytes.begin() + flagged.bodyStart, flagged.bytes.end());
    EXPECT_EQ(expected, block);
}

TEST(ResImageRelocation, copyModeMovesOffsetsPastTheTableAndKeepsOthers)
{
    // One record of two link fields: one to body position 0 (file offset
    // 32 + 4n), one whose value is patched to 28 (below the table's end).
    BcolBuilder b;
    // Eight bytes for two link fields, which land at 32 and 36 in the copy, right behind the
    // header.
    const size_t rec = b.alloc(8);
    b.setRoot(rec);
    b.link(rec, rec);
    b.link(rec + 4, rec);
    BcolImage image = b.finish();
    // Two entries for the links made here and two that the builder adds itself. The table
    // therefore takes 16 bytes and the body starts at 32 + 16 = 48 in the file.
    ASSERT_EQ(4u, image.entryCount);
    EXPECT_EQ(32u + 16u, image.u32At(image.fileOffset(rec)));
    // 28 lies below the table's end at 48, so it names a place in the header, which copy mode
    // doesn't move.
    image.patchU32(image.fileOffset(rec + 4), 28);

    ResImageBytesReader reader(image.bytes);
    res::File copy;
    ASSERT_EQ(0, copy.Init(&reader));
    // The first link was 48 and drops by the 16 bytes of the table to 32. The second stays 28;
    // subtracting there too would give 12.
    EXPECT_EQ(32u, copy.readU32(32));
    EXPECT_EQ(28u, copy.readU32(36));
    EXPECT_EQ(32u, copy.getRootOffset());
}

TEST(ResImageRelocation, anImageWithoutEntriesOnlyGetsItsFlag)
{
    testsupport::ByteWriter w;
    // A 32-byte header whose entry count, at offset 16, is zero, followed by one body word that
    // must come through unchanged.
    w.text("BRES").u16(0).u16(0).u32(32).u32(0).u32(0).u32(32).u32(0).u32(0).u32(0xdeadbeef);
    const std::vector<u8> bytes = w.take();

    ResImageInPlace inPlace(bytes);
    EXPECT_EQ(0, inPlace.result);
    std::vector<u8> expected = bytes;
    // Setting the flag 0x8000 in the little-endian word at offset 6 changes only its high byte, at
    // offset 7.
    expected[7] = 0x80;
    EXPECT_EQ(expected, inPlace.bytes);

    ResImageBytesReader reader(bytes);
    res::File copy;
    EXPECT_EQ(0, copy.Init(&reader));
    // With no table to leave out, the copy has the same length and content as the image relocated
    // in place.
    EXPECT_EQ(expected, std::vector<u8>(copy.Data, copy.Data + copy.Size));
}

// Each case spoils one thing in a good image and loads it both ways. A refusal must come before
// the first write, since an in-place load works on the caller's own bytes.
TEST(ResImageRelocation, damagedImagesAreRefusedBeforeAnythingIsWritten)
{
    const BcolImage good = BcolBuilder::write(sampleDocument());
    const u32 size = static_cast<u32>(good.bytes.size());
    // The third table entry is the first that stands for a record's link; the two before it are
    // the builder's own.
    const u32 firstLinkEntry = good.tableEntryOffset(2);
    struct Case
    {
        const char* what;
        std::function<void(BcolImage&)> damage;
        // In place, -1 stands for a wrong magic and -2 for a bad table or link. Copy mode reports
        // 1 for both.
        s32 inPlaceResult;
    };
    // The sizes are picked to sit on limits. A count of size / 4 fills about the whole file, so
    // with the header it can't fit. The count 0x40000001 times 4 wraps to 4 in 32 bits, so a check
    // done in that width would accept it. Entry 36 lies in the table, which starts at 32. Some
    // cases change an entry, and the last two change the link value that the entry leads to.
    const std::vector<Case> cases = {
        {"wrong magic", [](BcolImage& i) { i.bytes[3] = 'Z'; }, -1},
        {"table beyond the file", [size](BcolImage& i) { i.patchU32(16, size / 4); }, -2},
        {"huge entry count", [](BcolImage& i) { i.patchU32(16, 0x40000001u); }, -2},
        {"entry in the header", [=](BcolImage& i) { i.patchU32(firstLinkEntry, 8); }, -2},
        {"entry on the flags", [=](BcolImage& i) { i.patchU32(firstLinkEntry, 4); }, -2},
        {"unaligned entry", [=](BcolImage& i) { i.patchU32(firstLinkEntry, i.u32At(firstLinkEntry) + 1); }, -2},
        {"entry past the end", [=](BcolImage& i) { i.patchU32(firstLinkEntry, size); }, -2},
        {"entry far past the end", [=](BcolImage& i) { i.patchU32(firstLinkEntry, 0xfffffff0u); }, -2},
        {"entry repeated", [=](BcolImage& i) { i.patchU32(firstLinkEntry + 4, i.u32At(firstLinkEntry)); }, -2},
        {"entry inside the table", [=](BcolImage& i) { i.patchU32(firstLinkEntry, 36); }, -2},
        {"link past the end", [=](BcolImage& i) { i.patchU32(i.u32At(firstLinkEntry), size + 4); }, -2},
        {"negative link", [=](BcolImage& i) { i.patchU32(i.u32At(firstLinkEntry), 0x80000000u); }, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from the undamaged image each time, so faults don't add up from case to case.
        BcolImage bad = good;
        c.damage(bad);

        // A new logger per case, so the message looked for at the end can't come from an earlier
        // one.
        testsupport::CapturingLogger log;
        ResImageInPlace inPlace(bad.bytes);
        EXPECT_EQ(c.inPlaceResult, inPlace.result);
        EXPECT_FALSE(inPlace.file.Ok);
        EXPECT_EQ(bad.bytes, inPlace.bytes) << "a refused image is left untouched";

        ResImageBytesReader reader(bad.bytes);
        res::File copy;
        EXPECT_EQ(1, copy.Init(&reader));
        EXPECT_FALSE(copy.Ok);
        // After a refusal no half-read block is left behind for a caller to use by mistake.
        EXPECT_EQ(nullptr, copy.Data);
        EXPECT_TRUE(log.contains("Resource image refused", ELL_ERROR));
    }
}

// Cuts the image at each length from 0 to one byte short of whole and loads what remains.
TEST(ResImageRelocation, shortReadsAndEveryPrefixAreSafe)
{
    const BcolImage good = BcolBuilder::write(sampleDocument());
    testsupport::CapturingLogger log;

    // A reader that delivers less than its size fails the load.
    ResImageBytesReader shortReader(good.bytes, 16);
    // The reader above reports 16 bytes more than it can deliver, so the load must compare the
    // count read with the size it asked for.
    res::File shortCopy;
    EXPECT_EQ(1, shortCopy.Init(&shortReader));
    EXPECT_FALSE(shortCopy.Ok);

    for (size_t len = 0; len < good.bytes.size(); ++len)
    {
        SCOPED_TRACE(len);
        // At length 0 the vector is empty and its data() may be null, so Init() also has to cope
        // with a null block of size 0.
        const std::vector<u8> prefix(good.bytes.begin(), good.bytes.begin() + len);
        ResImageInPlace inPlace(prefix);
        ResImageBytesReader reader(prefix);
        res::File copy;
        const s32 copied = copy.Init(&reader);
        // Below bodyStart the header or the table is cut off, and the load has to fail. Above it
        // either result is accepted, since it depends on whether an entry or link points past the
        // cut.
        if (len < good.bodyStart)
        {
            EXPECT_NE(0, inPlace.result);
            EXPECT_EQ(1, copied);
        }
        // Whatever relocated is walked whole, inside the block.
        if (inPlace.result == 0)
            testsupport::walkColladaImage(&inPlace.file);
        // An image that loads may still have strings and arrays cut short at its end, which
        // relocation alone does not reveal. The walk reads them all through the record handles.
        if (copied == 0)
            testsupport::walkColladaImage(&copy);
    }
}

TEST(ResImageRecords, damagedArraysAndStringsReadAsEmptyOrNull)
{
    BcolImage image = BcolBuilder::write(sampleDocument());
    // A string that runs to the end of the block without a terminator.
    const u32 tail = static_cast<u32>(image.bytes.size());
    // Four letters with no zero after them. Nothing links to them yet, so the image still
    // relocates.
    image.bytes.insert(image.bytes.end(), {'a', 'b', 'c', 'd'});
    ResImageInPlace file(image.bytes);
    ASSERT_EQ(0, file.result);
    const SCollada root = SCollada::of(&file.file);
    const SVisualScene scene = root.getVisualScenes()[0];
    const SNode top = scene.getNodes()[0];
    ASSERT_TRUE(top);

    // Written after the relocation, so the load can't have checked it. The read itself has to
    // notice that no terminator comes before the end of the block.
    file.file.writeU32(top.getOffset() + SNode::NameField, tail);
    EXPECT_EQ(nullptr, top.getName());
    // Equal to the block's size, and so one past the last byte that may be read.
    file.file.writeU32(top.getOffset() + SNode::NameField, tail + 4);
    EXPECT_EQ(nullptr, top.getName()) << "an offset at the very end";

    // Counts that overrun the block, or are negative, read as empty.
    for (u32 count : {0x7fffffffu, 1000u, 0xffffffffu, 0x80000000u})
    {
        // The four counts are the largest positive value, a moderate overrun, -1 and the smallest
        // negative value when read as signed. Asking for element 0 must then give a null record,
        // as the size is taken to be 0.
        file.file.writeU32(top.getOffset() + SNode::ChildrenField, count);
        EXPECT_EQ(0, top.getChildren().size());
        EXPECT_FALSE(top.getChildren()[0]);
    }
    // A link to a record that does not fit is null; so is index -1 or past
    // the count.
    file.file.writeU32(top.getOffset() + SNode::BillboardField, tail);
    // The offset itself is inside the block, but only four bytes follow it, which is less than the
    // record needs.
    EXPECT_FALSE(top.getBillboard());
    // The document has two scenes, so -1 and 2 are the nearest indices outside the valid 0 and 1.
    EXPECT_FALSE(root.getVisualScenes()[-1]);
    EXPECT_FALSE(root.getVisualScenes()[2]);
    // A root offset that does not fit gives a null root and reads of zero.
    file.file.writeU32(res::File::RootField, tail);
    EXPECT_FALSE(SCollada::of(&file.file));
    // A null root can still be asked for its arrays; callers get a size of zero and need no test
    // of their own.
    EXPECT_EQ(0, SCollada::of(&file.file).getVisualScenes().size());
}

TEST(ResImageRecords, aBuiltDocumentReadsBackFieldByField)
{
    const BcolImage image = BcolBuilder::write(sampleDocument());
    ResImageInPlace file(image.bytes);
    ASSERT_EQ(0, file.result);
    const SCollada root = SCollada::of(&file.file);
    ASSERT_TRUE(root);
    EXPECT_STREQ("0,0,0,323", root.getVersion());
    // Init() only relocates. The post-load pass that sets this mark belongs to the resource
    // manager and is not run here.
    EXPECT_EQ(0, root.getProcessed());
    EXPECT_EQ(1, root.getSharedKeyTimes());
    EXPECT_EQ(0u, root.getEventsOffset());
    // The library list is empty although the "flames" image carries an animation, because that one
    // hangs on the image's list.
    EXPECT_EQ(0, root.getAnimations().size());

    // Scene table to visual scene by id.
    ASSERT_EQ(1, root.getScene().size());
    const SInstance entry = root.getScene()[0];
    EXPECT_EQ(u32(SInstance::IT_VISUAL_SCENE), entry.getType());
    // References are stored as "#id" while records store the plain id, so the hash is skipped
    // before the two are compared.
    const c8* sceneId = skipUrlHash(entry.getRecord<SInstanceVisualScene>().getUrl());
    ASSERT_EQ(2, root.getVisualScenes().size());
    const SVisualScene scene = root.getVisualScenes()[0];
    EXPECT_STREQ(sceneId, scene.getId());
    EXPECT_STREQ("Scene", scene.getName());
    EXPECT_EQ(0, root.getVisualScenes()[1].getNodes().size());

    ASSERT_EQ(1, scene.getNodes().size());
    const SNode top = scene.getNodes()[0];
    EXPECT_STREQ("top", top.getId());
    EXPECT_STREQ("Top", top.getName());
    EXPECT_STREQ("scope-top", top.getScopeId());
    EXPECT_EQ(core::vector3df(1, 2, 3), top.getPosition());
    EXPECT_EQ(core::quaternion(0.5f, 0, 0, 0.75f), top.getRotation());
    EXPECT_EQ(core::vector3df(1, 2, 1), top.getScale());
    EXPECT_EQ(1, top.getVisibility());
    EXPECT_STREQ("glow=1", top.getUserProperty().getString());
    EXPECT_TRUE(top.getBillboard());

    const SNode child = top.getChildren()[0];
    ASSERT_EQ(1, top.getChildren().size());
    EXPECT_STREQ("child", child.getId());
    EXPECT_EQ(core::vector3df(4, 5, 6), child.getPosition());
    EXPECT_FALSE(child.getUserProperty());
    EXPECT_FALSE(child.getBillboard());
    EXPECT_EQ(0, child.getChildren().size());
    ASSERT_EQ(1, child.getInstances().size());
    // The instance says what type it is, and getRecord reads its data as the record named by the
    // caller. The caller has to pick the one that fits the type.
    const SInstanceLight light = child.getInstances()[0].getRecord<SInstanceLight>();
    EXPECT_STREQ(root.getLights()[0].getId(), skipUrlHash(light.getUrl()));

    const auto inst = top.getInstances();
    ASSERT_EQ(6, inst.size());
    // The types in the order in which sampleDocument lists the instances; the fixed indices used
    // below rely on it.
    const u32 types[] = {3, 1, 2, 9, 10, 11};
    for (s32 i = 0; i < 6; ++i)
        EXPECT_EQ(types[i], inst[i].getType()) << i;

    const SInstanceGeometry geometry = inst[0].getRecord<SInstanceGeometry>();
    EXPECT_STREQ("parts/other.bcol", geometry.getFile());
    EXPECT_STREQ(root.getGeometries()[0].getId(), skipUrlHash(geometry.getUrl()));
    EXPECT_EQ(7, geometry.getRenderingLayer());
    // Bindings keep the order in which they were written, so index 1 is the one that names
    // mats.bcol.
    const auto bindings = geometry.getMaterialBindings();
    ASSERT_EQ(2, bindings.size());
    EXPECT_EQ(nullptr, bindings[0].getFile());
    EXPECT_EQ(2, bindings[0].getIndex());
    EXPECT_STREQ("mats.bcol", bindings[1].getFile());
    EXPECT_STREQ("m1", skipUrlHash(bindings[1].getUrl()));

    EXPECT_STREQ(root.getCameras()[0].getId(), skipUrlHash(inst[1].getRecord<SInstanceCamera>().getUrl()));
    const SInstanceController skin = inst[2].getRecord<SInstanceController>();
    EXPECT_STREQ("#skin", skin.getUrl());
    EXPECT_EQ(3, skin.getRenderingLayer());
    EXPECT_EQ(1, skin.getMaterialBindings()[0].getIndex());
    const SInstanceEmitter fire = inst[3].getRecord<SInstanceEmitter>();
    EXPECT_EQ(5, fire.getRenderingLayer());
    ASSERT_EQ(2, fire.getForceUrls().size());
    EXPECT_STREQ("#gravity", fire.getForceUrls()[1].c_str());
    EXPECT_STREQ("wind", skipUrlHash(inst[4].getRecord<SInstanceForce>().getUrl()));
    EXPECT_EQ(9, inst[5].getRecord<SInstanceModularSkin>().getRenderingLayer());

    // Images: a single one and a list of three.
    ASSERT_EQ(2, root.getImages().size());
    const SImage brick = root.getImages()[0];
    EXPECT_STREQ("brick", brick.getId());
    EXPECT_STREQ("brick.png", brick.getFileName());
    EXPECT_EQ(0, brick.getIsList());
    EXPECT_FALSE(brick.getImageList());
    // No texture yet: the name is in the image, but nothing has fetched it.
    EXPECT_EQ(nullptr, brick.getTexture());

    const SImage flames = root.getImages()[1];
    EXPECT_EQ(1, flames.getIsList());
    // An image list is stored as an animation whose sources hold the key times and the file names.
    const SAnimation anim = flames.getImageList().getAnimation();
    ASSERT_TRUE(anim);
    ASSERT_EQ(3, anim.getSources().size());
    const SSource times = anim.getSources()[0];
    EXPECT_EQ(3, times.getCount());
    // Checks that three elements of four bytes fit in the block before they are read by offset.
    EXPECT_TRUE(times.holds(4));
    // The third key time, at 2 * 4 = 8 bytes from the start.
    EXPECT_EQ(200, file.file.readS32(times.getDataOffset() + 8));
    const SSource names = anim.getSources()[2];
    // Names are stored as four-byte links to strings, so the second is at +4.
    EXPECT_EQ("f1.png", textOf(file.file.readString(names.getDataOffset() + 4)));
    const SChannel channel = anim.getChannels()[0];
    EXPECT_EQ(u32(SChannel::CT_IMAGE), channel.getType());
    EXPECT_STREQ("flames", channel.getTarget());
    const SSampler sampler = anim.getSamplers()[0];
    // Still the plain indices 0, 1 and -1. The post-load pass would replace them by offsets, after
    // which these raw reads would no longer hold.
    EXPECT_EQ(0, sampler.s32At(SSampler::InputField));
    EXPECT_EQ(1, sampler.s32At(SSampler::OutputField));
    EXPECT_EQ(-1, sampler.s32At(SSampler::AuxSource1Field));

    // The eight instances are six on "top", one on "child" and one in the scene table. Adding a
    // record to sampleDocument changes this sum.
    EXPECT_EQ(19u, testsupport::walkColladaImage(&file.file)) << "root, three library records, two images and a list, two scenes, two nodes, eight instances";
}

TEST(ResImageRecords, runtimePointersLiveBesideTheBlock)
{
    const BcolImage image = BcolBuilder::write(sampleDocument());
    ResImageInPlace file(image.bytes);
    ASSERT_EQ(0, file.result);
    const std::vector<u8> before = file.bytes;
    const SImage brick = SCollada::of(&file.file).getImages()[0];
    // Serves only as a distinct address. It is cast to a texture pointer and compared, but never
    // used as a texture.
    int texture = 0;
    brick.setTexture(reinterpret_cast<video::ITexture*>(&texture));
    EXPECT_EQ(reinterpret_cast<video::ITexture*>(&texture), brick.getTexture());
    // The block is compared byte for byte, so a pointer written into it, even over padding, would
    // show.
    EXPECT_EQ(before, file.bytes) << "an eight-byte pointer is never stored in a four-byte field";
    // The same record reached again sees it.
    EXPECT_EQ(reinterpret_cast<video::ITexture*>(&texture), SCollada::of(&file.file).getImages()[0].getTexture());
}

TEST(ResImageRecords, aBlockAboveFourGigabytesResolves)
{
    const BcolImage image = BcolBuilder::write(sampleDocument());
    ResImageBytesReader reader(image.bytes);
    // Copy mode lets the file allocate its own block, so the address tested below comes from the
    // heap.
    res::File copy;
    ASSERT_EQ(0, copy.Init(&reader));
    // Offsets never pass through a 32-bit pointer, wherever the block lies.
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(copy.Data), std::uintptr_t(0xffffffffu));
    // Follows links from the root to a scene, a node and its child. An address cut to 32 bits at
    // one of these steps would lead outside the block.
    const SNode top = SCollada::of(&copy).getVisualScenes()[0].getNodes()[0];
    EXPECT_STREQ("Top", top.getName());
    EXPECT_STREQ("child", top.getChildren()[0].getId());
}
