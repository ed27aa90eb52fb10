// The registry of loaded resource files: one file per absolute path, the
// post-load pass, textures, unloading and the database handles' references.
#include "collada/CColladaDatabase.h"
#include "collada/CImage.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "support/BcolBuilder.h"
#include "support/CapturingLogger.h"
#include "support/FakeVideoDriver.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolBuilder;
using testsupport::BcolDocument;
using testsupport::BcolImage;

namespace
{

// Gives each test a device whose video driver is a fake, so a test can say which texture names
// load and then read back what was requested or removed. Manager and Driver are borrowed pointers
// that are valid from SetUp until TearDown drops the device.
class ResFileManagerFixture : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The setting is static and outlives a test; missingDamagedAndOtherVersionFiles leaves it
        // at 1, which would make later tests refuse old files. It is therefore reset on both sides
        // of a test.
        CColladaDatabase::VersionCheckBehavior = 0;
        testsupport::DeviceHooks hooks;
        // The hook runs when the device makes its driver and stores the pointer on the way out.
        // The fixture never drops Driver, as it holds no reference of its own.
        hooks.makeDriver = [this](io::IFileSystem*, const core::dimension2d<s32>&) -> video::IVideoDriver* {
            Driver = DUZ_NEW testsupport::FakeVideoDriver();
            return Driver;
        };
        hooks.createGUIAndScene = false;
        Device = DUZ_NEW testsupport::TestDevice(testsupport::nullParams(), hooks);
        // Read after the device is built, because the registry instance is reached through a
        // static pointer; the assertion stops the test before a null one is used.
        Manager = CResFileManager::s_Inst;
        ASSERT_NE(nullptr, Manager);
        ASSERT_FALSE(Dir.path().empty());
    }
    void TearDown() override
    {
        // The device goes first, while the temporary folder still exists: Dir is a member and is
        // removed only when the fixture itself is destroyed.
        Device->drop();
        CColladaDatabase::VersionCheckBehavior = 0;
        DeviceFixture::TearDown();
    }

    std::string put(const std::string& relative, const BcolImage& image) { return Dir.write(relative, image.bytes); }

    // Four texture names in two shapes: "brick" names one file directly, while "flames" is a list
    // that pairs the key times 0, 100 and 200 with three file names.
    static BcolDocument texturedDocument()
    {
        BcolDocument doc;
        doc.images.push_back({"brick", "brick.png", 0, {}, {}});
        doc.images.push_back({"flames", "", 1, {0, 100, 200}, {"f0.png", "f1.png", "f2.png"}});
        return doc;
    }

    testsupport::TempDir Dir;
    testsupport::TestDevice* Device = nullptr;
    testsupport::FakeVideoDriver* Driver = nullptr;
    CResFileManager* Manager = nullptr;
};

// A document with one animation whose sampler names sources by index, a
// material naming an effect and two images, an effect with surfaces and
// samplers, and a morph controller naming geometries.
BcolDocument indexedDocument()
{
    BcolDocument doc;
    doc.images.push_back({"i0", "a.png", 0, {}, {}});
    doc.images.push_back({"i1", "b.png", 0, {}, {}});
    doc.geometryIds = {"g0", "g1"};
    // The hook writes raw fields at byte offsets. b.array(at, count, stride) puts the count at
    // "at" and the link to the elements at "at + 4", and returns the first element's position.
    // That is why the test reads effect + 76 for the samplers made at effect + 72.
    doc.more = [](BcolBuilder& b, size_t root) {
        const size_t anim = b.array(root + 16, 1, 36);
        b.putString(anim, "walk");
        const size_t sources = b.array(anim + 4, 2, 12);
        (void)sources;
        const size_t sampler = b.array(anim + 12, 1, 20);
        // Four source indices in a row: 1 for the input, 0 for the output, -1 for none and 7,
        // which is past the two sources. Input and output are crossed so that a resolver that
        // ignored the index would be caught.
        b.putS32(sampler + 4, 1);
        b.putS32(sampler + 8, 0);
        b.putS32(sampler + 12, -1);
        b.putS32(sampler + 16, 7); // out of range
        const size_t channel = b.array(anim + 20, 1, 16);
        b.putString(channel + 4, "node");
        b.putU32(channel + 8, 1);

        const size_t effect = b.array(root + 60, 1, 88);
        b.putString(effect, "fx");
        b.putU8(effect + 16, 1); // diffuse is a texture
        const size_t texture = b.alloc(8);
        b.link(effect + 20, texture);
        const size_t entries = b.array(texture, 1, 28);
        // The entry's first word is an index into the effect's own samplers, so 1 must become the
        // position of the second four-byte sampler slot.
        b.putS32(entries, 1); // sampler 1
        const size_t samplers = b.array(effect + 72, 2, 4);
        // Sampler 0 names surface 1 and sampler 1 names surface 0, again crossed. The surfaces
        // below name image 1 and no image.
        b.putS32(samplers, 1);
        b.putS32(samplers + 4, 0);
        const size_t surfaces = b.array(effect + 80, 2, 4);
        b.putS32(surfaces, 1);
        b.putS32(surfaces + 4, -1);

        const size_t material = b.array(root + 68, 1, 64);
        b.putString(material, "mat");
        // Before the post-load pass the material holds plain indices: effect 0 at +24, image 1 at
        // +36 and no image at +40.
        b.putS32(material + 24, 0);
        b.putS32(material + 36, 1);
        b.putS32(material + 40, -1);

        const size_t controller = b.array(root + 84, 1, 12);
        b.putS32(controller, 1);
        b.putString(controller + 4, "morph");
        const size_t morph = b.alloc(32);
        b.link(controller + 8, morph);
        // The document has two geometries, so targets 1 and 0 resolve in swapped order and 5 has
        // nothing to resolve to.
        const size_t targets = b.array(morph + 16, 3, 4);
        b.putS32(targets, 1);
        b.putS32(targets + 4, 0);
        b.putS32(targets + 8, 5); // out of range
    };
    return doc;
}

} // namespace

// Looks one file up under two spellings of its path and uses the driver's request count to prove
// that the second lookup did no work.
TEST_F(ResFileManagerFixture, oneFilePerAbsolutePathAndOnePass)
{
    const std::string path = put("scene.bcol", BcolBuilder::write(texturedDocument()));
    Dir.makeDir("sub");
    // Only brick.png can be loaded; the three flame names still count as requests, though they
    // fail.
    Driver->addLoadableName(Dir.path() + "/brick.png");

    CResFile* first = Manager->get(path.c_str(), true);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->Image.Ok);
    // get() has run the post-load pass as well as the relocation; a bare res::File::Init leaves
    // this mark at 0.
    EXPECT_EQ(1, SCollada::of(&first->Image).getProcessed());
    const int requests = Driver->textureRequests();
    EXPECT_GT(requests, 0);

    // The text differs but the absolute path is the same, since "sub/.." cancels out. A registry
    // keyed on the raw string would load a second copy here.
    CResFile* again = Manager->get((Dir.path() + "/sub/../scene.bcol").c_str(), true);
    EXPECT_EQ(first, again);
    EXPECT_EQ(requests, Driver->textureRequests()) << "no second post-load pass";
    EXPECT_EQ(1u, Manager->getFileCount());
    // With false as the last argument get() only searches the registry, so a path that was never
    // loaded gives null.
    EXPECT_EQ(nullptr, Manager->get((Dir.path() + "/other.bcol").c_str(), false));
    // load() does not hand back a file that is already registered; it returns null, and callers
    // who want the existing one go through get().
    EXPECT_EQ(nullptr, Manager->load(path.c_str(), true, nullptr));
    EXPECT_TRUE(Manager->AutoUnload) << "restored after every lookup";
}

// Walks through the four results of unload(): 0 when the file is released, 1 when it is forced out
// of the registry while still held, 2 when a holder blocks it, and 3 when it is not registered.
TEST_F(ResFileManagerFixture, unloadResultsFollowTheHolders)
{
    const std::string a = put("a.bcol", BcolBuilder::write(BcolDocument()));
    const std::string b = put("b.bcol", BcolBuilder::write(BcolDocument()));
    EXPECT_EQ(3, Manager->unload(a.c_str(), false));
    ASSERT_NE(nullptr, Manager->get(a.c_str(), true));
    ASSERT_NE(nullptr, Manager->get(b.c_str(), true));

    {
        CColladaDatabase handle(a.c_str(), nullptr);
        ASSERT_NE(nullptr, handle.getResFile());
        // The handle's reference blocks a plain unload, so both files stay registered. Passing
        // true below takes the file out of the registry anyway and leaves its memory to the
        // handle.
        EXPECT_EQ(2, Manager->unload(a.c_str(), false));
        EXPECT_EQ(2u, Manager->getFileCount());
        EXPECT_EQ(1, Manager->unload(a.c_str(), true));
        EXPECT_EQ(1u, Manager->getFileCount());
        // The handle still holds the file, which lives on outside the registry.
        EXPECT_STREQ("0,0,0,323", handle.getVersion());
        // A file forced out is no longer found by its path, even though the handle still keeps it
        // alive.
        EXPECT_EQ(3, Manager->unload(a.c_str(), false));
    }
    // A root record can stand in for the path. It holds no reference, or the first unload below
    // would return 2 instead of 0; after that call the record must not be read through.
    const SCollada root = SCollada::of(&Manager->get(b.c_str(), false)->Image);
    EXPECT_EQ(0, Manager->unload(root, false));
    EXPECT_EQ(3, Manager->unload(root, false));

    ASSERT_NE(nullptr, Manager->get(a.c_str(), true));
    ASSERT_NE(nullptr, Manager->get(b.c_str(), true));
    // This handle is a local of the test body, so it lets go of the file before TearDown drops the
    // device.
    CColladaDatabase held(b.c_str(), nullptr);
    // The result counts the files released, not those left: "a" goes and "b" stays, which gives 1.
    // With a single held file it is 0, as the texture test further down shows.
    EXPECT_EQ(1, Manager->unloadAll()) << "the held file is kept";
    EXPECT_EQ(1u, Manager->getFileCount());
}

// Compares the end of the last handle's life with AutoUnload on and off.
TEST_F(ResFileManagerFixture, theLastHandleUnloadsOnlyWithAutoUnload)
{
    const std::string path = put("scene.bcol", BcolBuilder::write(BcolDocument()));
    {
        CColladaDatabase handle(path.c_str(), nullptr);
        CColladaDatabase copy = handle;
        // One reference each for the registry, the handle and its copy. When both handles are gone
        // only the registry's is left, and that is the state in which AutoUnload drops the file.
        EXPECT_EQ(3, handle.getResFile()->getReferenceCount());
    }
    EXPECT_EQ(0u, Manager->getFileCount());

    // With the flag off the registry's own reference keeps the file loaded after the handle is
    // destroyed.
    Manager->AutoUnload = false;
    {
        CColladaDatabase handle(path.c_str(), nullptr);
    }
    EXPECT_EQ(1u, Manager->getFileCount());
    Manager->AutoUnload = true;
}

TEST_F(ResFileManagerFixture, missingDamagedAndOtherVersionFiles)
{
    // The missing-file report goes to standard output and not to the logger, so it is captured
    // there. It repeats the name as the caller passed it, not as an absolute path.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, Manager->get("no/such.bcol", true));
    EXPECT_EQ("- Error - File not found   -\nno/such.bcol\n----------------------------\n",
              testing::internal::GetCapturedStdout());

    // A block that is not an image is refused and leaves the registry.
    BcolImage bad = BcolBuilder::write(BcolDocument());
    // Spoils the first byte of the magic, which is enough for the block to be refused.
    bad.bytes[0] = 'X';
    testsupport::CapturingLogger log;
    EXPECT_EQ(nullptr, Manager->get(put("bad.bcol", bad).c_str(), true));
    EXPECT_EQ(0u, Manager->getFileCount());

    BcolDocument old;
    // The expected version ends in 323. This file is otherwise sound, so the version check alone
    // decides what happens to it.
    old.version = "0,0,0,300";
    const std::string path = put("old.bcol", BcolBuilder::write(old));
    // Behavior 0 warns and still loads the file, while 1 refuses it. The path is the same in both
    // rounds.
    for (s32 behavior : {0, 1})
    {
        SCOPED_TRACE(behavior);
        log.clear();
        CColladaDatabase::setVersionCheckBehavior(behavior);
        CResFile* file = Manager->get(path.c_str(), true);
        // The first four lines are warnings in either case. The last three, which state the
        // outcome, rise to errors when the file is refused.
        const ELOG_LEVEL closing = behavior == 1 ? ELL_ERROR : ELL_WARNING;
        const std::vector<testsupport::CapturingLogger::Line> expected = {
            {"- Error - Collada binary version check failed -----", ELL_WARNING},
            {"- Expected versions : 0,0,0,323", ELL_WARNING},
            {Manager->getDevice()->getFileSystem()->getAbsolutePath(path.c_str()).c_str(), ELL_WARNING},
            {"0,0,0,300", ELL_WARNING},
            {behavior == 1 ? "- The file won't be loaded\t\t\t\t\t\t\t -" : "- The file will be loaded\t\t\t\t\t\t\t -",
             closing},
            {"- see CColladaDatabase::setVersionCheckBehavior(...) -", closing},
            {"------------------------------------------------------", closing},
        };
        // Stops on a count mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(expected.size(), log.lines().size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(expected[i].text, log.lines()[i].text) << i;
            EXPECT_EQ(expected[i].level, log.lines()[i].level) << i;
        }
        EXPECT_EQ(behavior == 1, file == nullptr);
        EXPECT_EQ(behavior == 1 ? 0u : 1u, Manager->getFileCount());
        // Without this the file loaded with behavior 0 would still be registered, and the second
        // round would get it back without a version check.
        Manager->unloadAll();
    }
}

// After the pass each index field holds the byte offset of the record it named, and 0 where the
// index was -1 or out of range. The expected values follow the numbers written by indexedDocument.
TEST_F(ResFileManagerFixture, postLoadPassTurnsIndicesIntoRecords)
{
    CResFile* file = Manager->get(put("indexed.bcol", BcolBuilder::write(indexedDocument())).c_str(), true);
    ASSERT_NE(nullptr, file);
    // The handle adds a reference, so the file stays loaded while its records are read.
    CColladaDatabase db(file, nullptr);

    const SAnimation walk = db.getAnimation(0);
    const SSampler sampler = walk.getSamplers()[0];
    // Index 1 has become the second source and index 0 the first.
    EXPECT_EQ(walk.getSources()[1], sampler.getInput());
    EXPECT_EQ(walk.getSources()[0], sampler.getOutput());
    EXPECT_FALSE(sampler.getAuxSource1());
    EXPECT_FALSE(sampler.getAuxSource2()) << "an index past the sources is null";

    res::File* image = db.getResImage();
    const SMaterial mat = db.getMaterial(0);
    // The field that held index 0 now holds the effect's offset. As 0 now means null, an index
    // left unresolved would read as no effect at all.
    EXPECT_EQ(db.getEffect(0).getOffset(), mat.u32At(24));
    EXPECT_EQ(db.getImage(1).getOffset(), mat.u32At(36));
    EXPECT_EQ(0u, mat.u32At(40));

    const SEffect fx = db.getEffect(0);
    // Links to the slot arrays, found four bytes after the counts at +72 and +80.
    const u32 samplers = fx.u32At(76);
    const u32 surfaces = fx.u32At(84);
    // Sampler 0 held 1, so it points at surfaces + 1 * 4. It leads to the surface slot and not on
    // to an image; that slot is itself null, as its index was -1.
    EXPECT_EQ(surfaces + 4, image->readU32(samplers)) << "sampler 0 -> surface 1";
    EXPECT_EQ(surfaces, image->readU32(samplers + 4));
    EXPECT_EQ(db.getImage(1).getOffset(), image->readU32(surfaces));
    EXPECT_EQ(0u, image->readU32(surfaces + 4));
    // Two hops: effect + 20 links to the texture block, whose second word links to its entries.
    const u32 entries = image->readU32(fx.u32At(20) + 4);
    EXPECT_EQ(samplers + 4, image->readU32(entries)) << "texture entry -> sampler 1";

    // The target array was made at +16 of the morph data, so its link is at +20.
    const u32 targets = image->readU32(db.getController(0).getDataOffset() + 20);
    EXPECT_EQ(db.getGeometry(1).getOffset(), image->readU32(targets));
    EXPECT_EQ(db.getGeometry(0).getOffset(), image->readU32(targets + 4));
    EXPECT_EQ(0u, image->readU32(targets + 8));
}

// Fixes the order of the texture search: the folder of the resource file first, then the bare
// name, which is tried only after a miss.
TEST_F(ResFileManagerFixture, texturesAreFetchedBesideTheFileThenByName)
{
    Dir.makeDir("art");
    const std::string path = put("art/scene.bcol", BcolBuilder::write(texturedDocument()));
    Driver->addLoadableName(Dir.path() + "/art/brick.png");
    Driver->addLoadableName(Dir.path() + "/art/f0.png");
    // f2.png is known by its bare name alone and f1.png not at all, so the list covers a direct
    // hit, a double miss and a hit at the second try.
    Driver->addLoadableName("f2.png");

    CResFile* file = Manager->get(path.c_str(), true);
    ASSERT_NE(nullptr, file);
    {
        // The inner scope ends the handle's life before the final checks, which need the file to
        // have no holder left.
        CColladaDatabase db(file, nullptr);
        ASSERT_NE(nullptr, db.getImage(0).getTexture());
        const SImageList list = db.getImage(1).getImageList();
        ASSERT_EQ(3, list.getImageCount());
        EXPECT_NE(nullptr, list.getTexture(0));
        EXPECT_EQ(nullptr, list.getTexture(1)) << "the missing middle texture stays null";
        EXPECT_NE(nullptr, list.getTexture(2));
        // Six requests for four names: brick and f0 are found at once, while f1 and f2 take two
        // tries each.
        const std::vector<std::string> asked = {Dir.path() + "/art/brick.png", Dir.path() + "/art/f0.png",
                                                Dir.path() + "/art/f1.png",    "f1.png",
                                                Dir.path() + "/art/f2.png",    "f2.png"};
        EXPECT_EQ(asked, Driver->requestedNames());
        EXPECT_EQ(2, db.getImage(0).getTexture()->getReferenceCount()) << "the driver's and the file's";

        EXPECT_EQ(0, Manager->unloadAll());
        EXPECT_EQ(1u, Manager->getFileCount()) << "the handle still holds the file";
        // The earlier unloadAll() must not strip textures from a file it could not release.
        EXPECT_TRUE(Driver->removedTextures().empty());
    }
    // The last holder gone, the textures only the driver held leave it.
    EXPECT_EQ(0u, Manager->getFileCount());
    // Brick, f0 and f2; the failed f1 left nothing to remove.
    EXPECT_EQ(3u, Driver->removedTextures().size());
}

// Unloads the same file with AutoUnload on and off to show that the flag also decides whether its
// textures leave the driver.
TEST_F(ResFileManagerFixture, texturesLeaveTheDriverWithTheFile)
{
    const std::string path = put("scene.bcol", BcolBuilder::write(texturedDocument()));
    Driver->addLoadableName(Dir.path() + "/brick.png");
    ASSERT_NE(nullptr, Manager->get(path.c_str(), true));
    EXPECT_EQ(0, Manager->unload(path.c_str(), false));
    EXPECT_EQ(1u, Driver->removedTextures().size());
    // Empties the record of the first round, so that the empty list checked below can only speak
    // for the second.
    Driver->clearRecords();
    Manager->AutoUnload = false;
    ASSERT_NE(nullptr, Manager->get(path.c_str(), true));
    EXPECT_EQ(0, Manager->unload(path.c_str(), false));
    EXPECT_TRUE(Driver->removedTextures().empty()) << "without AutoUnload the driver keeps its textures";
    Manager->AutoUnload = true;
}

TEST_F(ResFileManagerFixture, namesFromTheDataStayInTheirFolder)
{
    BcolDocument doc;
    doc.images.push_back({"abs", "/etc/passwd", 0, {}, {}});
    doc.images.push_back({"up", "../secret.png", 0, {}, {}});
    // Both names are made loadable on purpose: the empty request list then shows that they were
    // stopped before the driver was asked, not that the driver did not know them.
    Driver->addLoadableName("/etc/passwd");
    Driver->addLoadableName("../secret.png");
    testsupport::CapturingLogger log;
    CResFile* file = Manager->get(put("scene.bcol", BcolBuilder::write(doc)).c_str(), true);
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(Driver->requestedNames().empty());
    EXPECT_EQ(2u, log.count("Texture name leaves its folder"));

    put("next.bcol", BcolBuilder::write(BcolDocument()));
    // An absolute path, a direct step up, and one that goes down once and up twice, which ends one
    // level above the folder.
    for (const char* name : {"/tmp/x.bcol", "../x.bcol", "a/../../x.bcol"})
    {
        EXPECT_EQ(nullptr, Manager->get(file, name, true)) << name;
    }
    EXPECT_EQ(3u, log.count("Resource file name leaves its folder"));
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // A plain name is resolved against the folder of the file passed in, and the result is
    // registered under its full path.
    CResFile* next = Manager->get(file, "next.bcol", true);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(Dir.path() + "/next.bcol", std::string(next->Name.c_str()));
    char after[4096];
    ASSERT_NE(nullptr, getcwd(after, sizeof after));
    EXPECT_STREQ(cwd, after) << "the working directory is never changed";
}

// Loads from memory in place, unloads, and loads the same buffer again. The buffer keeps the
// results of the first pass, so a second full pass would take offsets for indices.
TEST_F(ResFileManagerFixture, aProcessedBufferLoadedAgainInPlaceOnlyRefetchesTextures)
{
    BcolImage image = BcolBuilder::write(indexedDocument());
    io::IReadFile* memory = io::createMemoryReadFile(image.bytes.data(), static_cast<s32>(image.bytes.size()),
                                                     (Dir.path() + "/mem.bcol").c_str(), false);
    ASSERT_NE(nullptr, Manager->get(memory, true, true));
    // Byte 7 is the high byte of the little-endian 16-bit flags at offset 6, so 0x80 there is the
    // relocated flag 0x8000.
    EXPECT_EQ(0x80, image.bytes[7]) << "relocated in the caller's buffer";
    const std::vector<u8> processed = image.bytes;
    EXPECT_EQ(0, Manager->unload((Dir.path() + "/mem.bcol").c_str(), false));

    Driver->clearRecords();
    ASSERT_NE(nullptr, Manager->get(memory, true, true));
    EXPECT_EQ(processed, image.bytes) << "no index is touched a second time";
    // Neither a.png nor b.png is loadable, so each is asked for twice: four requests, halved to
    // two images.
    EXPECT_EQ(2u, Driver->requestedNames().size() / 2) << "both images fetched again";
    // The file's block is image.bytes, which dies with the test body. The file has to be unloaded
    // here, before TearDown, so that it never outlives its memory.
    Manager->unloadAll();
    memory->drop();
}

TEST_F(ResFileManagerFixture, refetchingTexturesGivesBackTheOldOnes)
{
    for (const char* name : {"brick.png", "f0.png", "f1.png", "f2.png"})
        Driver->addLoadableName(name);
    CResFile* file = Manager->get(put("scene.bcol", BcolBuilder::write(texturedDocument())).c_str(), true);
    ASSERT_NE(nullptr, file);
    video::ITexture* brick = Driver->findTexture("brick.png");
    video::ITexture* flame = Driver->findTexture("f1.png");
    ASSERT_NE(nullptr, brick);
    ASSERT_NE(nullptr, flame);
    // Counts are taken after the first fetch. A second fetch adds a reference for the new value
    // and must return the one for the old, leaving the numbers unchanged.
    const s32 brickCount = brick->getReferenceCount();
    const s32 flameCount = flame->getReferenceCount();
    const std::vector<u8> before(file->Image.Data, file->Image.Data + file->Image.Size);
    // Processed already: only the textures are fetched again.
    EXPECT_EQ(0, Manager->postLoadProcess(file, nullptr));
    // Texture pointers are not kept inside the block, so fetching them again leaves its bytes as
    // they were.
    EXPECT_EQ(before, std::vector<u8>(file->Image.Data, file->Image.Data + file->Image.Size));
    EXPECT_EQ(brickCount, brick->getReferenceCount()) << "the slot's old reference given back";
    EXPECT_EQ(flameCount, flame->getReferenceCount());
    EXPECT_EQ(brick, SCollada::of(&file->Image).getImages()[0].getTexture());
    Manager->unloadAll();
}

TEST_F(ResFileManagerFixture, materialsOfAnotherFileAndRuntimeImages)
{
    BcolDocument mats;
    mats.more = [](BcolBuilder& b, size_t root) {
        const size_t m = b.array(root + 68, 2, 64);
        b.putString(m, "red");
        b.putString(m + 64, "blue");
        // Zero would mean "index 0", but this document has no effects or images. The three index
        // fields of both 64-byte records are therefore set to -1.
        for (size_t at : {m, m + 64})
            for (size_t field : {24u, 36u, 40u})
                b.putS32(at + field, -1);
    };
    Dir.makeDir("lib");
    put("lib/mats.bcol", BcolBuilder::write(mats));
    Driver->addLoadableName(Dir.path() + "/brick.png");
    Driver->addLoadableName(Dir.path() + "/f0.png");
    CResFile* file = Manager->get(put("scene.bcol", BcolBuilder::write(texturedDocument())).c_str(), true);
    ASSERT_NE(nullptr, file);
    CColladaDatabase db(file, nullptr);

    // Starts empty and is filled by getMaterial. It holds the library file, so that the returned
    // material, which only points into that file, stays readable.
    CColladaDatabase kept;
    const SMaterial blue = db.getMaterial("lib/mats.bcol", "blue", &kept);
    ASSERT_TRUE(blue);
    EXPECT_STREQ("blue", blue.getId());
    ASSERT_NE(nullptr, kept.getResFile());
    EXPECT_EQ(blue.getImage(), kept.getResImage());
    EXPECT_EQ(2u, Manager->getFileCount());
    EXPECT_TRUE(Manager->AutoUnload);
    // An unknown id in a known file and a file that does not exist both give a null material.
    EXPECT_FALSE(db.getMaterial("lib/mats.bcol", "green"));
    EXPECT_FALSE(db.getMaterial("lib/none.bcol", "blue"));

    CImage* brick = db.constructImage("brick");
    ASSERT_NE(nullptr, brick);
    EXPECT_STREQ("brick", brick->getId());
    EXPECT_EQ(db.getImage(0).getTexture(), brick->getTexture());
    // The constructed image keeps its file loaded through its own copy of the handle, and drop()
    // below gives that reference back.
    EXPECT_EQ(3, file->getReferenceCount()) << "the registry, db and the image's copy";
    brick->drop();
    // The same call by index. For a list image the current texture starts as the list's first one.
    CImage* flames = db.constructImage(1);
    ASSERT_NE(nullptr, flames);
    EXPECT_NE(nullptr, flames->getTexture());
    EXPECT_EQ(db.getImage(1).getImageList().getTexture(0), flames->getTexture());
    flames->drop();
    EXPECT_EQ(nullptr, db.constructImage("none"));
    EXPECT_EQ(-1, ConvertDAE2BCOL("a.dae", "a.bcol"));
    EXPECT_EQ(-1, ConvertMAX2BCOL("a.max", "a.bcol"));
}
