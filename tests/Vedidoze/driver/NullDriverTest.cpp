/*
 * Tests the null driver's own logic: choosing image loaders and writers, options, the renderer
 * table, statistics, drawing helpers, orientation and the ageing of hardware buffers. The loader
 * and writer doubles note each call in a journal owned by the test, so both the order of the calls
 * and the file position can be compared. JournalDriver overrides the primitives on which the
 * base's helpers end and makes the hardware links that the base doesn't make. Reference counts are
 * checked along the way to show who holds an object, and a test drops what it created.
 */
#include "DriverTestSupport.h"

#include "io/CFileSystem.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"
#include "support/CapturingLogger.h"
#include "support/RecordingGL.h"
#include "support/TempDir.h"
#include "video/COpenGLESTexture.h"
#include "video/CImage.h"
#include "video/CNullDriver.h"
#include "video/CNullMaterialRenderer.h"
#include "video/S3DVertexComponentArrays.h"
#include "video/SLight.h"
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace drivertest;
using namespace duz;
using namespace duz::video;

namespace
{

// A loader that claims one extension and recognises files by a magic word,
// and journals what it was asked.
class JournalLoader : public IImageLoader
{
public:
    // The journal is kept by reference, so the vector has to outlive the loader; the tests declare
    // it before the driver that holds the loader.
    JournalLoader(std::vector<std::string>& journal, const char* name, const char* extension, const char* magic,
                  bool succeeds = true)
        : Journal(journal), Name(name), Extension(extension), Magic(magic), Succeeds(succeeds)
    {
    }

    bool isALoadableFileExtension(const c8* fileName) const override
    {
        // Matches anywhere in the name, not just at its end, and minds the case.
        return std::strstr(fileName, Extension.c_str()) != nullptr;
    }

    bool isALoadableFileFormat(io::IReadFile* file) const override
    {
        // Zeroed, so that a file shorter than four bytes is compared with zeros and not with
        // leftovers on the stack.
        char head[4] = {0, 0, 0, 0};
        // Has to be asked before the read below moves the position.
        const bool atStart = file->getPos() == 0;
        file->read(head, 4);
        Journal.push_back(Name + " format" + (atStart ? "" : " (not at start)"));
        return std::memcmp(head, Magic.c_str(), 4) == 0;
    }

    IImage* loadImage(io::IReadFile* file) const override
    {
        Journal.push_back(Name + " load" + (file->getPos() == 0 ? "" : " (not at start)"));
        // Leaves the file two bytes further on. If the driver didn't rewind before asking the next
        // loader, that loader's entry would say so.
        file->seek(2, true); // reading moves the file on
        return Succeeds ? DUZ_NEW CImage(ECF_A8R8G8B8, core::dimension2d<s32>(1, 1)) : nullptr;
    }

    std::vector<std::string>& Journal;
    std::string Name;
    std::string Extension;
    std::string Magic;
    bool Succeeds;
};

// Writes its own name into the file even when it then reports failure, so the contents show which
// writers got hold of that file.
class JournalWriter : public IImageWriter
{
public:
    JournalWriter(std::vector<std::string>& journal, const char* name, const char* extension, bool succeeds)
        : Journal(journal), Name(name), Extension(extension), Succeeds(succeeds)
    {
    }
    bool isAWriteableFileExtension(const c8* fileName) const override
    {
        return std::strstr(fileName, Extension.c_str()) != nullptr;
    }
    bool writeImage(io::IWriteFile* file, IImage*, u32 param) const override
    {
        Journal.push_back(Name + " write " + std::to_string(param));
        file->write(Name.c_str(), (u32)Name.size());
        return Succeeds;
    }
    std::vector<std::string>& Journal;
    std::string Name;
    std::string Extension;
    bool Succeeds;
};

// The length comes from strlen, so the contents end at the first zero byte.
io::IReadFile* memoryFile(const char* bytes, const char* name)
{
    return io::createMemoryReadFile(const_cast<char*>(bytes), (s32)std::strlen(bytes), name, false);
}

// A driver that draws lines into a journal and makes hardware-buffer links.
class JournalDriver : public CNullDriver
{
public:
    // There is no file system behind this driver; the tests that open files by name build a driver
    // with one instead.
    JournalDriver() : CNullDriver(nullptr, core::dimension2d<s32>(480, 320)) {}

    void draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end, SColor) override
    {
        // Keeps the end points in the order given and leaves the colour out, so a test pins the
        // direction of a line as well.
        Lines2D.push_back({start.X, start.Y, end.X, end.Y});
    }
    void draw3DLine(const core::vector3d<f32>& start, const core::vector3d<f32>& end, SColor) override
    {
        Lines3D.push_back({start.X, start.Y, start.Z, end.X, end.Y, end.Z});
    }

    SHWBufferLink* createHardwareBuffer(const scene::IMeshBuffer* mb) override
    {
        // The link holds a reference to the mesh buffer, given back when the link is deleted. It
        // must also go into HWBufferMap, which the lookup, the ageing and the removal work from.
        SHWBufferLink* link = DUZ_NEW SHWBufferLink(mb);
        mb->grab();
        HWBufferMap.insert(mb, link);
        ++Created;
        return link;
    }
    void drawHardwareBuffer(SHWBufferLink* link) override
    {
        // Setting the age back on each draw is what keeps a buffer in use alive; without it,
        // buffers drawn every frame would age out too.
        link->LastUsed = 0;
        ++HardwareDraws;
    }
    void deleteHardwareBuffer(SHWBufferLink* link) override
    {
        // Only counts; releasing the link and its mesh buffer is left to the base.
        ++Deleted;
        CNullDriver::deleteHardwareBuffer(link);
    }

    // Returns a field the test can set, so the orientation helpers can be run for each orientation
    // without a real display.
    E_ORTHO_ORIENTATION getOrientation3D() const override { return Orientation; }

    u32 linkCount() const { return HWBufferMap.size(); }
    // The mesh buffer must have a link, since the result of find is used without a check.
    u32 lastUsed(const scene::IMeshBuffer* mb) { return HWBufferMap.find(mb)->getValue()->LastUsed; }
    u32 options() const { return Options; }

    std::vector<std::vector<s32>> Lines2D;
    std::vector<std::vector<f32>> Lines3D;
    int Created = 0;
    int Deleted = 0;
    int HardwareDraws = 0;
    E_ORTHO_ORIENTATION Orientation = EOO_0;
};

// Adds nothing to the base fixture; it gives these tests their name and the reset of the
// process-wide state.
class NullDriver : public DriverFixture
{
};

} // namespace

// ---- images ---------------------------------------------------------------

TEST_F(NullDriver, ImageFilesGoFirstToTheLoadersClaimingTheNameThenByContent)
{
    std::vector<std::string> journal;
    JournalDriver driver;
    // Both loaders claim the same extension but look for different magic words, so name and
    // content can be made to disagree.
    JournalLoader* a = DUZ_NEW JournalLoader(journal, "a", ".xyz", "AAAA");
    JournalLoader* b = DUZ_NEW JournalLoader(journal, "b", ".xyz", "BBBB");
    driver.addExternalImageLoader(a);
    driver.addExternalImageLoader(b);
    // The driver took its own reference when the loader was added.
    a->drop();
    b->drop();

    // Both claim the name: the one registered first wins, whatever the
    // content, and the content pass never runs.
    io::IReadFile* f = memoryFile("BBBBpixels", "pic.xyz");
    // Moved off the start on purpose: the entry "a load" without the remark shows that the driver
    // rewinds before loading.
    f->seek(5);
    IImage* img = driver.createImageFromFile(f);
    ASSERT_NE(nullptr, img);
    img->drop();
    EXPECT_EQ(std::vector<std::string>{"a load"}, journal);
    f->drop();

    // An unknown name is found by content, every loader asked from the
    // start of the file, in registration order (built-ins first).
    journal.clear();
    f = memoryFile("BBBBpixels", "pic.unknown");
    img = driver.createImageFromFile(f);
    ASSERT_NE(nullptr, img);
    img->drop();
    // Loader a refuses after reading four bytes, yet b is asked at the start, and b loads from the
    // start although its own check has just read those bytes. So the file is rewound before each
    // step.
    EXPECT_EQ((std::vector<std::string>{"a format", "b format", "b load"}), journal);
    f->drop();
}

TEST_F(NullDriver, ALoaderThatFailsPassesTheFileOn)
{
    std::vector<std::string> journal;
    JournalDriver driver;
    // a and b claim the name but fail to load; c doesn't claim the name and can be reached only by
    // content.
    JournalLoader* a = DUZ_NEW JournalLoader(journal, "a", ".xyz", "AAAA", false);
    JournalLoader* b = DUZ_NEW JournalLoader(journal, "b", ".xyz", "AAAA", false);
    JournalLoader* c = DUZ_NEW JournalLoader(journal, "c", ".none", "AAAA", true);
    driver.addExternalImageLoader(a);
    driver.addExternalImageLoader(b);
    driver.addExternalImageLoader(c);
    // A null loader is ignored and leaves no trace in the journal.
    driver.addExternalImageLoader(nullptr);
    a->drop();
    b->drop();
    c->drop();

    io::IReadFile* f = memoryFile("AAAAxx", "pic.xyz");
    IImage* img = driver.createImageFromFile(f);
    ASSERT_NE(nullptr, img);
    img->drop();
    // The first two entries are the pass by name. The content pass then starts over with all
    // loaders, so a and b are tried a second time after recognising the magic word, until c
    // delivers the image.
    EXPECT_EQ((std::vector<std::string>{"a load", "b load", "a format", "a load", "b format", "b load", "c format",
                                        "c load"}),
              journal);
    f->drop();

    // The casts pick the overload; a bare nullptr would fit both the file and the name.
    EXPECT_EQ(nullptr, driver.createImageFromFile((io::IReadFile*)nullptr));
    EXPECT_EQ(nullptr, driver.createImageFromFile((const c8*)nullptr));
}

TEST_F(NullDriver, LoadersAreGrabbedWhileRegistered)
{
    std::vector<std::string> journal;
    JournalLoader* a = DUZ_NEW JournalLoader(journal, "a", ".xyz", "AAAA");
    {
        // The inner scope ends the driver's life while the test still holds its own reference: the
        // count goes from 2 back to 1.
        JournalDriver driver;
        driver.addExternalImageLoader(a);
        EXPECT_EQ(2, a->getReferenceCount());
    }
    EXPECT_EQ(1, a->getReferenceCount());
    a->drop();
}

TEST_F(NullDriver, MissingImageFileIsLogged)
{
    // Set up before the driver, so that the warning is caught.
    testsupport::CapturingLogger log;
    io::IFileSystem* fs = io::createFileSystem();
    CNullDriver driver(fs, core::dimension2d<s32>(480, 320));
    EXPECT_EQ(nullptr, driver.createImageFromFile("/nonexistent/dir/pic.bmp"));
    EXPECT_TRUE(log.contains("Could not open file of image: /nonexistent/dir/pic.bmp", ELL_WARNING));
    fs->drop();
}

TEST_F(NullDriver, WritersClaimingTheNameAreTriedInOrderUntilOneSucceeds)
{
    std::vector<std::string> journal;
    io::IFileSystem* fs = io::createFileSystem();
    CNullDriver driver(fs, core::dimension2d<s32>(480, 320));
    // The first writer claims the name and fails, the second doesn't claim it, the third claims it
    // and succeeds.
    JournalWriter* w1 = DUZ_NEW JournalWriter(journal, "first", ".zzz", false);
    JournalWriter* w2 = DUZ_NEW JournalWriter(journal, "other", ".yyy", true);
    JournalWriter* w3 = DUZ_NEW JournalWriter(journal, "second", ".zzz", true);
    driver.addExternalImageWriter(w1);
    driver.addExternalImageWriter(w2);
    driver.addExternalImageWriter(w3);
    driver.addExternalImageWriter(nullptr);
    w1->drop();
    w2->drop();
    w3->drop();

    testsupport::TempDir tmp;
    const std::string dir = tmp.path();
    const std::string path = dir + "/out.zzz";
    IImage* img = driver.createImage(ECF_A8R8G8B8, core::dimension2d<s32>(2, 2));
    EXPECT_TRUE(driver.writeImageToFile(img, path.c_str(), 7));
    // The writer for .yyy isn't asked, and the parameter 7 reaches both others. The first one had
    // already written its name when it failed; into a shared file the second would have added to
    // that.
    EXPECT_EQ((std::vector<std::string>{"first write 7", "second write 7"}), journal);
    // Each writer gets a fresh file.
    EXPECT_EQ("second", testsupport::readFile(path));

    // No writer can open a file in a folder that does not exist.
    journal.clear();
    EXPECT_FALSE(driver.writeImageToFile(img, (dir + "/missing/out.zzz").c_str(), 0));
    // The writers weren't called at all: opening the file fails before a writer gets to see it.
    EXPECT_TRUE(journal.empty());

    // Nobody claims the name.
    EXPECT_FALSE(driver.writeImageToFile(img, (dir + "/out.nothing").c_str(), 0));

    img->drop();
    fs->drop();
}

TEST_F(NullDriver, CreatedImagesBelongToTheCaller)
{
    JournalDriver driver;
    // The format and the uneven sides 4 and 3 make a mixed-up width and height show.
    IImage* a = driver.createImage(ECF_R5G6B5, core::dimension2d<s32>(4, 3));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, a->getReferenceCount());
    EXPECT_EQ(ECF_R5G6B5, a->getColorFormat());
    EXPECT_EQ(4, a->getDimension().Width);

    // Makes a new image from a in another format; the size is taken over.
    IImage* b = driver.createImage(ECF_A8R8G8B8, a);
    EXPECT_EQ(ECF_A8R8G8B8, b->getColorFormat());
    EXPECT_EQ(3, b->getDimension().Height);

    // Cuts a 2 x 2 piece out of the 4 x 3 image starting at (1, 1). Here the format is kept.
    IImage* c = driver.createImage(a, core::position2d<s32>(1, 1), core::dimension2d<s32>(2, 2));
    EXPECT_EQ(2, c->getDimension().Width);
    EXPECT_EQ(ECF_R5G6B5, c->getColorFormat());

    u8* data = new u8[2 * 2 * 4];
    // The image works on the array passed in and makes no copy, as the equal pointer shows. The
    // test doesn't delete the array afterwards.
    IImage* d = driver.createImageFromData(ECF_A8R8G8B8, core::dimension2d<s32>(2, 2), data, true, true);
    EXPECT_EQ(data, d->lock());
    d->unlock();

    a->drop();
    b->drop();
    c->drop();
    d->drop();
}

// ---- options ----------------------------------------------------------------

TEST_F(NullDriver, OptionsTheTextureDepthsExcludeEachOther)
{
    // The bits 1, 2, 4 and 8 form the group. Switching on any of them first clears the whole
    // group: 18 is 16 + 2, so switching on 8 gives 16 + 8 = 24. Switching one off clears just that
    // bit and chooses no other, so 18 without 2 leaves 16.
    const struct
    {
        u32 bits;
        bool on;
        u32 expected;
    } cases[] = {
        {1, true, 17},        // 18 loses 2, keeps 16
        {8, true, 24},        // 2 gives way to 8
        {2 | 4, true, 22},    // several members at once
        {16, false, 2},       // the group is left alone
        {128, true, 18 | 128},
        {2, false, 16},
        {64 | 256, true, 18 | 64 | 256},
    };

    for (const auto& c : cases)
    {
        // A driver of its own for each case, since the expected values start from 18.
        JournalDriver driver;
        EXPECT_EQ(18u, driver.options());
        driver.setOption(c.bits, c.on);
        EXPECT_EQ(c.expected, driver.options()) << c.bits << " " << c.on;
    }

    JournalDriver driver;
    EXPECT_TRUE(driver.getOption(2));
    // One matching bit is enough: 18 & 3 is 2, so the answer is true, while 18 & 13 is 0 and gives
    // false.
    EXPECT_TRUE(driver.getOption(1 | 2));
    EXPECT_FALSE(driver.getOption(1 | 4 | 8));
}

// ---- material renderers ---------------------------------------------------------

TEST_F(NullDriver, NullDriverRegistersANullRendererForEveryBuiltInType)
{
    IVideoDriver* driver = createNullDriver(nullptr, core::dimension2d<s32>(480, 320));
    ASSERT_EQ(27u, driver->getMaterialRendererCount());
    for (u32 i = 0; i < 27; ++i)
    {
        EXPECT_STREQ(sBuiltInMaterialTypeNames[i], driver->getMaterialRendererName(i));
        ASSERT_NE(nullptr, driver->getMaterialRenderer(i));
        EXPECT_EQ(0u, driver->getMaterialRenderer(i)->getVertexAttributeMask());
        // Only the table holds it.
        EXPECT_EQ(1, driver->getMaterialRenderer(i)->getReferenceCount());
    }
    // Indices run from 0 to 26, so 27 is the first one past the end; it gives null for the
    // renderer and for its name.
    EXPECT_EQ(nullptr, driver->getMaterialRenderer(27));
    EXPECT_EQ(nullptr, driver->getMaterialRendererName(27));
    EXPECT_STREQ("2d_alpha", driver->getMaterialRendererName(26));

    // The 28th entry gets no built-in name.
    IMaterialRenderer* r = DUZ_NEW CNullMaterialRenderer();
    // The return value is the index of the new entry, usable as a material type.
    EXPECT_EQ(27, driver->addMaterialRenderer(r));
    EXPECT_STREQ("", driver->getMaterialRendererName(27));
    EXPECT_EQ(28, driver->addMaterialRenderer(r, "mine"));
    EXPECT_STREQ("mine", driver->getMaterialRendererName(28));
    // One reference is the test's and two belong to the table, which holds the same renderer at 27
    // and 28.
    EXPECT_EQ(3, r->getReferenceCount());
    // A null renderer is refused with -1 and takes up no index.
    EXPECT_EQ(-1, driver->addMaterialRenderer(nullptr, "nothing"));

    // Built-in names stay; later ones can be renamed.
    driver->setMaterialRendererName(5, "x");
    // Index 5 is below 27, so the call above changed nothing.
    EXPECT_STREQ("lightmap_m2", driver->getMaterialRendererName(5));
    driver->setMaterialRendererName(27, "renamed");
    EXPECT_STREQ("renamed", driver->getMaterialRendererName(27));
    // A null name is stored as an empty one.
    driver->setMaterialRendererName(28, nullptr);
    EXPECT_STREQ("", driver->getMaterialRendererName(28));
    driver->setMaterialRendererName(29, "past the end");
    driver->setMaterialRendererName(-1, "before the start");
    // 27 built-in entries plus the two added here; naming an index outside the table adds no
    // entry.
    EXPECT_EQ(29u, driver->getMaterialRendererCount());

    driver->drop();
    // The driver gave back both references on its destruction.
    EXPECT_EQ(1, r->getReferenceCount());
    r->drop();
}

TEST_F(NullDriver, UnnamedRenderersOfABareDriverTakeTheBuiltInNames)
{
    JournalDriver driver;
    // The constructor alone registers no renderers; that is done in createNullDriver.
    EXPECT_EQ(0u, driver.getMaterialRendererCount());

    IMaterialRenderer* r = DUZ_NEW CNullMaterialRenderer();
    EXPECT_EQ(0, driver.addMaterialRenderer(r, "custom"));
    // The entry gets index 1 and no name of its own, so it takes the built-in name for 1. The
    // count goes from 2 to 3 and back to 2, both held by the table, so the test must not drop r
    // itself.
    EXPECT_EQ(1, driver.addAndDropMaterialRenderer(r)); // drops the caller's reference
    EXPECT_STREQ("custom", driver.getMaterialRendererName(0));
    EXPECT_STREQ("solid_2layer", driver.getMaterialRendererName(1));
    EXPECT_EQ(2, r->getReferenceCount());
    EXPECT_EQ(-1, driver.addAndDropMaterialRenderer(nullptr));

    // This releases the last two references, so r must not be used after it.
    driver.deleteMaterialRenders();
    EXPECT_EQ(0u, driver.getMaterialRendererCount());
}

// ---- frame, statistics and lights ---------------------------------------------------

TEST_F(NullDriver, FrameCountersReachTheStatisticsAtEndScene)
{
    JournalDriver driver;
    EXPECT_EQ(60, driver.getFPS());

    driver.beginScene();
    // Nothing is drawn here, so null arrays will do; the call only adds its 5 primitives to the
    // frame's count.
    driver.drawVertexPrimitiveList(nullptr, nullptr, 0, 0, 5, EVT_STANDARD, scene::EPT_TRIANGLES, EIT_16BIT,
                                   nullptr);
    TestMeshBuffer mb; // never mapped: drawn as a list, primitives = indices / 3
    driver.drawMeshBuffer(&mb);
    // Draws nothing and counts nothing: the total below stays at two draw calls.
    driver.drawMeshBuffer(nullptr);
    EXPECT_EQ(0u, driver.getDrawCallCount()); // nothing registered yet
    driver.endScene();

    // 5 from the list plus 10 / 3 = 3 from the mesh buffer. After a single frame the last frame's
    // count and the running total are both 8.
    EXPECT_EQ(8u, driver.getPrimitiveCountDrawn(0));
    EXPECT_EQ(8u, driver.getPrimitiveCountDrawn(2));
    EXPECT_EQ(2u, driver.getDrawCallCount());
    EXPECT_EQ(0u, driver.getDrawCall2DCount());
    EXPECT_EQ(0u, driver.getTextureBindingCount());

    driver.beginScene();
    driver.endScene();
    // The empty frame sets the last frame's count to 0, while the total stays at 8; the argument 7
    // reads that total.
    EXPECT_EQ(0u, driver.getPrimitiveCountDrawn(0));
    EXPECT_EQ(8u, driver.getPrimitiveCountDrawn(7));
}

TEST_F(NullDriver, FixedAnswersOfTheBase)
{
    JournalDriver driver;
    EXPECT_STREQ(L"Vedidoze NullDevice", driver.getName());
    EXPECT_STREQ("Not available on this driver.", driver.getVendorInfo().c_str());
    EXPECT_EQ(EDT_NULL, driver.getDriverType());
    EXPECT_EQ(ECF_R5G6B5, driver.getColorFormat());
    EXPECT_EQ(0u, driver.getClearColor().color);
    EXPECT_EQ(1.0f, driver.getClearDepth());
    EXPECT_EQ(0, driver.getClearStencil());
    EXPECT_FALSE(driver.queryFeature(EVDF_MULTITEXTURE));
    EXPECT_FALSE(driver.checkDriverReset());
    EXPECT_EQ(nullptr, driver.getGPUProgrammingServices());
    EXPECT_NE(nullptr, driver.getMeshManipulator());
    EXPECT_EQ(nullptr, driver.createScreenShot());
    EXPECT_EQ(0xFFFFFFFFu, driver.getMaximalPrimitiveCount());
    EXPECT_EQ(0u, driver.getMaximalDynamicLightAmount());
    S3DVertexComponentArrays arrays;
    EXPECT_EQ(8, driver.getProcessBuffer(0, 0, 0, (E_PROCESS_BUFFER_TYPE)0, arrays, nullptr, false));
    // The base has neither render targets nor clip planes: each request is answered with false or
    // null.
    EXPECT_FALSE(driver.setRenderTarget(nullptr, 0));
    EXPECT_FALSE(driver.setClipPlane(0, core::plane3d<f32>(), true));
    EXPECT_EQ(nullptr, driver.addRenderTargetTexture(core::dimension2d<s32>(8, 8), "rt", ECF_A8R8G8B8));
    EXPECT_TRUE(driver.getTransform(ETS_WORLD).getDefinitelyIdentityMatrix());
    // The ambient light starts as opaque black: alpha 1, red 0.
    EXPECT_EQ(1.0f, driver.getAmbientLight().a);
    EXPECT_EQ(0.0f, driver.getAmbientLight().r);
    EXPECT_EQ(0, driver.getMaxTextureSize().Width);
    // The limit starts at 0 and is simply stored; the base derives no value of its own.
    driver.setMaxTextureSize(core::dimension2d<s32>(512, 256));
    EXPECT_EQ(256, driver.getMaxTextureSize().Height);
    // The largest u32 is still allowed, because the maximum is that same number.
    EXPECT_TRUE(driver.checkPrimitiveCount(0xFFFFFFFFu));
}

TEST_F(NullDriver, DynamicLightsAreCopies)
{
    JournalDriver driver;
    SLight l;
    driver.addDynamicLight(l);
    // The same light added twice makes two entries; the list doesn't look for duplicates.
    driver.addDynamicLight(l);
    EXPECT_EQ(2u, driver.getDynamicLightCount());
    EXPECT_NE(nullptr, driver.getDynamicLight(1));
    // With two lights the last valid index is 1. An index past the end gives null, and so does
    // index 0 once the list has been emptied.
    EXPECT_EQ(nullptr, driver.getDynamicLight(2));
    driver.deleteAllDynamicLights();
    EXPECT_EQ(0u, driver.getDynamicLightCount());
    EXPECT_EQ(nullptr, driver.getDynamicLight(0));
}

TEST_F(NullDriver, DeprecatedRenderTargetCreationLogsAndGivesNothingHere)
{
    testsupport::CapturingLogger log;
    JournalDriver driver;
    // Null, as from addRenderTargetTexture, since the base makes no render targets.
    EXPECT_EQ(nullptr, driver.createRenderTargetTexture(core::dimension2d<s32>(8, 8), "rt"));
    EXPECT_TRUE(log.contains("createRenderTargetTexture is deprecated, use addRenderTargetTexture istead",
                             ELL_INFORMATION));
}

TEST_F(NullDriver, ShaderMaterialsAreRefusedWithAMessage)
{
    testsupport::CapturingLogger log;
    io::IFileSystem* fs = io::createFileSystem();
    CNullDriver driver(fs, core::dimension2d<s32>(480, 320));

    // -1 means that no material type was made, the same answer addMaterialRenderer gives for a
    // null renderer.
    EXPECT_EQ(-1, driver.addShaderMaterial("vs", "ps", nullptr, EMT_SOLID, 0));
    EXPECT_TRUE(log.contains("Shader materials not implemented yet in this driver, sorry.", ELL_INFORMATION));
    EXPECT_EQ(-1, driver.addHighLevelShaderMaterial("vs", "main", (E_VERTEX_SHADER_TYPE)0, "ps", "main",
                                                    (E_PIXEL_SHADER_TYPE)0, nullptr, EMT_SOLID, 0));
    EXPECT_TRUE(log.contains("High level shader materials not available (yet) in this driver, sorry",
                             ELL_INFORMATION));

    log.clear();
    EXPECT_EQ(-1, driver.addShaderMaterialFromFiles("/nonexistent/a.vsh", "/nonexistent/b.psh", nullptr, EMT_SOLID,
                                                    0));
    EXPECT_TRUE(log.contains("Could not open vertex shader program file: /nonexistent/a.vsh", ELL_WARNING));
    // Both files are missing, but only the vertex program is reported: the driver stops at the
    // first file it can't open.
    EXPECT_FALSE(log.contains("pixel shader"));

    // Programs read from open files reach the string variant.
    log.clear();
    io::IReadFile* vs = memoryFile("void main(){}", "a.vsh");
    // One open file serves as both programs. The driver doesn't take it over; the test drops it
    // once afterwards.
    EXPECT_EQ(-1, driver.addHighLevelShaderMaterialFromFiles(vs, "main", (E_VERTEX_SHADER_TYPE)0, vs, "main",
                                                             (E_PIXEL_SHADER_TYPE)0, nullptr, EMT_SOLID, 0));
    EXPECT_TRUE(log.contains("High level shader materials not available"));
    vs->drop();

    testsupport::TempDir tmp;
    // A vertex program that does exist, so that the failure has to come from the pixel program.
    const std::string vsPath = tmp.write("a.vsh", std::string("program"));
    log.clear();
    EXPECT_EQ(-1, driver.addHighLevelShaderMaterialFromFiles(vsPath.c_str(), "main", (E_VERTEX_SHADER_TYPE)0,
                                                             "/nonexistent/b.psh", "main", (E_PIXEL_SHADER_TYPE)0,
                                                             nullptr, EMT_SOLID, 0));
    EXPECT_TRUE(log.contains("Could not open pixel shader program file: /nonexistent/b.psh", ELL_WARNING));
    fs->drop();
}

// ---- drawing helpers --------------------------------------------------------------

TEST_F(NullDriver, PolygonOfTwoPointsDrawsTheSameSegmentTwice)
{
    JournalDriver driver;
    // Each new point is joined to the one before it, and a last line joins the last point to the
    // first. With two points these are the same line, p1 to p0.
    driver.draw2DPolygon(core::position2d<s32>(100, 100), 10.0f, SColor(0xFFFFFFFF), 2);
    // p0 = (100, 110); p1 at the float angle just past pi, where the cosine
    // times 10 is -9.99..., truncated to -9: p1 = (100, 91).
    EXPECT_EQ((std::vector<std::vector<s32>>{{100, 91, 100, 110}, {100, 91, 100, 110}}), driver.Lines2D);

    driver.Lines2D.clear();
    driver.draw2DPolygon(core::position2d<s32>(0, 0), 10.0f, SColor(0u), 1);
    EXPECT_TRUE(driver.Lines2D.empty());

    // The points are p0 = (0, 10), p1 = (9, 0), p2 = (0, -9) and p3 = (-9, 0). Three lines join
    // neighbours and the fourth closes the shape from p3 to p0.
    driver.draw2DPolygon(core::position2d<s32>(0, 0), 10.0f, SColor(0u), 4);
    // Products just short of 10 truncate to 9.
    EXPECT_EQ((std::vector<std::vector<s32>>{{9, 0, 0, 10}, {0, -9, 9, 0}, {-9, 0, 0, -9}, {-9, 0, 0, 10}}),
              driver.Lines2D);
}

TEST_F(NullDriver, BoxAndTriangleAreDrawnAsLines)
{
    JournalDriver driver;
    driver.draw3DBox(core::aabbox3d<f32>(0, 0, 0, 2, 4, 6), SColor(0u));
    // One line for each edge of the box. Here m = (1, 2, 3) and d = m - Max = (-1, -2, -3), so e5
    // = (1 + 1, 2 + 2, 3 - 3) = (2, 4, 0), where the first line starts.
    ASSERT_EQ(12u, driver.Lines3D.size());
    // e5-e1 first: e5 = (m - d) on x and y, (m + d) on z, with d = m - Max.
    EXPECT_EQ((std::vector<f32>{2, 4, 0, 0, 4, 0}), driver.Lines3D[0]);
    // The last line is e5-e4.
    EXPECT_EQ((std::vector<f32>{2, 4, 0, 2, 0, 0}), driver.Lines3D[11]);

    driver.Lines3D.clear();
    // Three lines, from A to B, B to C and C back to A.
    driver.draw3DTriangle(core::triangle3d<f32>(core::vector3d<f32>(1, 0, 0), core::vector3d<f32>(0, 1, 0),
                                                core::vector3d<f32>(0, 0, 1)),
                          SColor(0u));
    EXPECT_EQ((std::vector<std::vector<f32>>{{1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 0}}),
              driver.Lines3D);
}

TEST_F(NullDriver, ClipCutsTheSourceAndTheCornerColours)
{
    // Half outside on the right: the source loses half its width and the
    // right corners take the colours halfway along the gradient.
    core::rect<s32> dest(0, 0, 100, 50);
    core::rect<f32> source(0.0f, 0.0f, 1.0f, 1.0f);
    // Entries 0 and 1 belong to the left corners, 2 and 3 to the right ones, so this is a gradient
    // from black on the left.
    SColor colors[4] = {SColor(255, 0, 0, 0), SColor(255, 0, 0, 0), SColor(255, 200, 100, 50),
                        SColor(255, 200, 100, 50)};
    // 50 of the 100 columns are cut, so the source's right edge moves from 1 to 0.5 and the right
    // colours go halfway to the left ones: 200, 100, 50 become 100, 50, 25.
    ASSERT_TRUE(CNullDriver::clip(dest, source, core::rect<s32>(0, 0, 50, 320), colors));
    EXPECT_EQ(core::rect<s32>(0, 0, 50, 50), dest);
    EXPECT_FLOAT_EQ(0.5f, source.LowerRightCorner.X);
    EXPECT_FLOAT_EQ(1.0f, source.LowerRightCorner.Y);
    EXPECT_EQ(SColor(255, 100, 50, 25).color, colors[2].color);
    EXPECT_EQ(SColor(255, 100, 50, 25).color, colors[3].color);
    EXPECT_EQ(SColor(255, 0, 0, 0).color, colors[0].color);

    // Cut on all four sides, in the order right, bottom, left, top.
    dest = core::rect<s32>(-10, -20, 110, 120);
    // The target is 120 x 140 for a source of 12 x 14, so 10 pixels make one source unit. The
    // right loses 10 pixels (12 to 11), the bottom 20 (14 to 12), the left 10 (0 to 1) and the top
    // 20 (0 to 2).
    source = core::rect<f32>(0.0f, 0.0f, 12.0f, 14.0f);
    ASSERT_TRUE(CNullDriver::clip(dest, source, core::rect<s32>(0, 0, 100, 100), nullptr));
    EXPECT_EQ(core::rect<s32>(0, 0, 100, 100), dest);
    EXPECT_FLOAT_EQ(1.0f, source.UpperLeftCorner.X);
    EXPECT_FLOAT_EQ(11.0f, source.LowerRightCorner.X);
    EXPECT_FLOAT_EQ(2.0f, source.UpperLeftCorner.Y);
    EXPECT_FLOAT_EQ(12.0f, source.LowerRightCorner.Y);

    // Wholly outside: false and nothing changes.
    const struct
    {
        // Each rectangle lies one pixel beyond one edge: right, bottom, left and top.
        core::rect<s32> r;
    } outside[] = {{core::rect<s32>(101, 0, 120, 10)},
                   {core::rect<s32>(0, 101, 10, 120)},
                   {core::rect<s32>(-20, 0, -1, 10)},
                   {core::rect<s32>(0, -20, 10, -1)}};
    for (const auto& o : outside)
    {
        // Worked on as copies, so they can be compared with the originals after the call.
        core::rect<s32> d = o.r;
        core::rect<f32> s(0.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_FALSE(CNullDriver::clip(d, s, core::rect<s32>(0, 0, 100, 100), nullptr));
        EXPECT_EQ(o.r, d);
        EXPECT_EQ(core::rect<f32>(0.0f, 0.0f, 1.0f, 1.0f), s);
    }
}

TEST_F(NullDriver, RowOfImagesAdvancesByWidthAndKerning)
{
    struct RowDriver : JournalDriver
    {
        // Catches the single images into which the row overload splits its work. This override
        // hides the inherited overloads of the same name, and the using declaration below brings
        // the row variant back into view.
        void draw2DImage(const ITexture*, const core::position2d<s32>& pos, const core::rect<s32>& src,
                         const core::rect<s32>*, SColor, bool) override
        {
            Calls.push_back({pos.X, pos.Y, src.UpperLeftCorner.X});
        }
        using JournalDriver::draw2DImage;
        std::vector<std::vector<s32>> Calls;
    } driver;

    core::array<core::rect<s32>> rects;
    rects.push_back(core::rect<s32>(0, 0, 5, 8));
    rects.push_back(core::rect<s32>(5, 0, 12, 8));
    core::array<s32> indices;
    indices.push_back(1);
    indices.push_back(0);
    indices.push_back(1);
    // Rectangle 1 is 7 wide, rectangle 0 is 5 wide and the kerning is 2: the images start at 10,
    // at 10 + 7 + 2 = 19 and at 19 + 5 + 2 = 26. The override ignores the texture, so null will
    // do.
    driver.draw2DImage(nullptr, core::position2d<s32>(10, 20), rects, indices, 2, nullptr, SColor(0u), false);
    EXPECT_EQ((std::vector<std::vector<s32>>{{10, 20, 5}, {19, 20, 0}, {26, 20, 5}}), driver.Calls);
}

// ---- resize and orientation ------------------------------------------------------

TEST_F(NullDriver, OnResizeKeepsANarrowedViewPort)
{
    JournalDriver driver;
    EXPECT_EQ(core::rect<s32>(0, 0, 480, 320), driver.getViewPort());
    // The view port covered the whole screen before, so it grows with it.
    driver.OnResize(core::dimension2d<s32>(800, 600));
    EXPECT_EQ(core::rect<s32>(0, 0, 800, 600), driver.getViewPort());
    EXPECT_EQ(800, driver.getScreenSize().Width);
    EXPECT_EQ(600, driver.getCurrentRenderTargetSize().Height);

    struct NarrowDriver : JournalDriver
    {
        // The view port is set directly in the member, so the test needs no other driver call to
        // narrow it.
        void narrow() { ViewPort = core::rect<s32>(10, 10, 200, 100); }
    } narrow;
    narrow.narrow();
    narrow.OnResize(core::dimension2d<s32>(800, 600));
    EXPECT_EQ(core::rect<s32>(10, 10, 200, 100), narrow.getViewPort());
    // The screen size follows the resize even when the view port stays.
    EXPECT_EQ(600, narrow.getScreenSize().Height);
}

TEST_F(NullDriver, ScreenPositionsTurnWithTheOrientationAndBack)
{
    // View port 480 x 320.
    const struct
    {
        E_ORTHO_ORIENTATION o;
        s32 ix, iy;
    } cases[] = {{EOO_0, 30, 40}, {EOO_90, 40, 290}, {EOO_180, 450, 280}, {EOO_270, 440, 30}};

    // For (30, 40) the 90 degree case gives (y, 320 - x) = (40, 290), 180 gives (480 - x, 320 - y)
    // = (450, 280) and 270 gives (480 - y, x) = (440, 30).
    for (const auto& c : cases)
    {
        JournalDriver driver;
        driver.Orientation = c.o;
        s32 x = 30, y = 40;
        driver.Orientation3D_ScreenPos2Internal(x, y);
        EXPECT_EQ(c.ix, x) << c.o;
        EXPECT_EQ(c.iy, y) << c.o;
    }

    // Internal to screen: o = 1 gives (H - y, x), o = 3 gives (y, W - x).
    JournalDriver driver;
    driver.Orientation = EOO_90;
    // The result for 90 degrees from the table above, sent back: (320 - 290, 40) = (30, 40).
    s32 x = 40, y = 290;
    driver.Orientation3D_Internal2ScreenPos(x, y);
    EXPECT_EQ(30, x);
    EXPECT_EQ(40, y);
    driver.Orientation = EOO_270;
    x = 7;
    y = 9;
    driver.Orientation3D_Internal2ScreenPos(x, y);
    // Here (y, 480 - x) = (9, 473).
    EXPECT_EQ(9, x);
    EXPECT_EQ(473, y);
    driver.Orientation = EOO_180;
    // Again the table's result sent back: (480 - 450, 320 - 280) = (30, 40).
    x = 450;
    y = 280;
    driver.Orientation3D_Internal2ScreenPos(x, y);
    EXPECT_EQ(30, x);
    EXPECT_EQ(40, y);
}

TEST_F(NullDriver, ViewTransformSwapsAndNegatesColumns)
{
    // The values 1 to 16 are all different, so each element of a result shows where it came from
    // and whether its sign was turned.
    f32 base[16];
    for (int i = 0; i < 16; ++i)
        base[i] = (f32)(i + 1);

    JournalDriver driver;
    f32 m[16];

    // The transform works in place, so each orientation starts from a fresh copy.
    std::memcpy(m, base, sizeof(m));
    driver.Orientation3DViewTransform(m, EOO_0);
    EXPECT_EQ(0, std::memcmp(m, base, sizeof(m)));

    std::memcpy(m, base, sizeof(m));
    driver.Orientation3DViewTransform(m, EOO_90);
    // In each group of four the first two values trade places and the new first one is negated: 1,
    // 2 becomes -2, 1. The other two stay.
    const f32 e90[16] = {-2, 1, 3, 4, -6, 5, 7, 8, -10, 9, 11, 12, -14, 13, 15, 16};
    EXPECT_EQ(0, std::memcmp(m, e90, sizeof(m)));

    std::memcpy(m, base, sizeof(m));
    driver.Orientation3DViewTransform(m, EOO_180);
    // No exchange here; the first two of each group are just negated.
    const f32 e180[16] = {-1, -2, 3, 4, -5, -6, 7, 8, -9, -10, 11, 12, -13, -14, 15, 16};
    EXPECT_EQ(0, std::memcmp(m, e180, sizeof(m)));

    std::memcpy(m, base, sizeof(m));
    driver.Orientation3DViewTransform(m, EOO_270);
    // The same exchange as for 90 degrees with the other sign: 1, 2 becomes 2, -1.
    const f32 e270[16] = {2, -1, 3, 4, 6, -5, 7, 8, 10, -9, 11, 12, 14, -13, 15, 16};
    EXPECT_EQ(0, std::memcmp(m, e270, sizeof(m)));
}

TEST_F(NullDriver, ProjectionTransformTradesTheFieldsOfView)
{
    JournalDriver driver;
    // A perspective with m0 = 1.5 (horizontal) and m5 = 2.0 (vertical).
    f32 m[16] = {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
    // Half a turn keeps width and height in their roles, so the matrix is unchanged and can be
    // used again for the 90 degree case.
    driver.Orientation3DProjectionTransform(m, EOO_180);
    EXPECT_EQ(1.5f, m[0]);
    EXPECT_EQ(2.0f, m[5]);

    driver.Orientation3DProjectionTransform(m, EOO_90);
    // tan(h) = 1 / b, so t = a / b^2 and m5 = b^2 / a; m0 = m5 * a / b = b.
    EXPECT_NEAR(4.0f / 1.5f, m[5], 1e-5f);
    // With a = 1.5 and b = 2, m5 becomes 4 / 1.5, about 2.667, and m0 = 2.667 * 1.5 / 2 = 2, the
    // former vertical scale.
    EXPECT_NEAR(2.0f, m[0], 1e-5f);
    EXPECT_EQ(1.0f, m[10]);
}

// ---- hardware buffers -------------------------------------------------------------

TEST_F(NullDriver, HardwareBuffersAgeOutWhenNotDrawn)
{
    JournalDriver driver;
    TestMeshBuffer* drawn = DUZ_NEW TestMeshBuffer(scene::EHM_STATIC);
    TestMeshBuffer* idle = DUZ_NEW TestMeshBuffer(scene::EHM_NEVER);
    idle->IndexHint = scene::EHM_DYNAMIC; // either hint asks for a buffer
    TestMeshBuffer* never = DUZ_NEW TestMeshBuffer(scene::EHM_NEVER);

    driver.drawMeshBuffer(drawn);
    driver.drawMeshBuffer(idle);
    // Neither hint asks for a buffer, so this one is drawn from its arrays and gets no link.
    driver.drawMeshBuffer(never);
    EXPECT_EQ(2u, driver.linkCount());
    EXPECT_EQ(2, driver.HardwareDraws);
    EXPECT_EQ(2, idle->getReferenceCount()); // the link holds it

    for (u32 frame = 1; frame <= 20000; ++frame)
    {
        // The draw sets the link's age to 0 and endScene then adds 1, so this link stays at 1
        // while the idle one, drawn once before the loop, gets older by 1 each frame.
        driver.drawMeshBuffer(drawn);
        driver.endScene();
    }
    EXPECT_EQ(2u, driver.linkCount());
    // An age of 20000 is still kept; the link goes only when the age passes that number.
    EXPECT_EQ(20000u, driver.lastUsed(idle));
    EXPECT_EQ(1u, driver.lastUsed(drawn));

    driver.drawMeshBuffer(drawn);
    driver.endScene(); // the 20001st frame without a draw
    EXPECT_EQ(1u, driver.linkCount());
    EXPECT_EQ(1, driver.Deleted);
    // Deleting the link gave back its reference, so only the test's is left.
    EXPECT_EQ(1, idle->getReferenceCount());
    EXPECT_EQ(2, driver.Created); // each link was made once

    driver.removeHardwareBuffer(drawn);
    EXPECT_EQ(0u, driver.linkCount());
    EXPECT_EQ(1, drawn->getReferenceCount());
    // Removing a buffer twice is allowed; the second call finds no link and changes nothing.
    driver.removeHardwareBuffer(drawn); // no link: nothing

    // Drawing after the removal makes new links, so removeAllHardwareBuffers has two to delete.
    driver.drawMeshBuffer(drawn);
    driver.drawMeshBuffer(idle);
    driver.removeAllHardwareBuffers();
    EXPECT_EQ(0u, driver.linkCount());

    // Links left at destruction are deleted with the driver.
    {
        // The mesh buffer's count goes to 2 with the link and back to 1 when this driver is
        // destroyed.
        JournalDriver other;
        other.drawMeshBuffer(drawn);
        EXPECT_EQ(2, drawn->getReferenceCount());
    }
    EXPECT_EQ(1, drawn->getReferenceCount());

    drawn->drop();
    idle->drop();
    never->drop();
}

TEST_F(NullDriver, HardwareBufferRecommendation)
{
    JournalDriver driver;
    TestMeshBuffer never(scene::EHM_NEVER);
    TestMeshBuffer stream(scene::EHM_STREAM);
    EXPECT_FALSE(driver.isHardwareBufferRecommend(nullptr));
    EXPECT_FALSE(driver.isHardwareBufferRecommend(&never));
    EXPECT_TRUE(driver.isHardwareBufferRecommend(&stream));
    // No link is made for a buffer that isn't recommended, and none for null.
    EXPECT_EQ(nullptr, driver.getBufferLink(&never));
    EXPECT_EQ(nullptr, driver.getBufferLink(nullptr));

    // The base makes no links of its own.
    CNullDriver bare(nullptr, core::dimension2d<s32>(1, 1));
    // The stream buffer is recommended, but creating the link is left to a derived driver and the
    // base gives null.
    EXPECT_EQ(nullptr, bare.getBufferLink(&stream));
    EXPECT_FALSE(bare.updateHardwareBuffer(nullptr));
    bare.deleteHardwareBuffer(nullptr);
}

TEST_F(NullDriver, FeatureSwitchesIgnoreNumbersOutOfRange)
{
    // Opens the base's switches to the test. The index isn't checked here, so f has to stay below
    // EVDF_COUNT.
    struct FeatureDriver : JournalDriver
    {
        bool enabled(u32 f) const { return FeatureEnabled[f]; }
    } driver;
    for (u32 f = 0; f < EVDF_COUNT; ++f)
        EXPECT_TRUE(driver.enabled(f));
    // The flag says whether to disable, so true turns the switch off and false turns it back on.
    driver.disableFeature(EVDF_TEXTURE_NPOT, true);
    EXPECT_FALSE(driver.enabled(EVDF_TEXTURE_NPOT));
    driver.disableFeature(EVDF_TEXTURE_NPOT, false);
    EXPECT_TRUE(driver.enabled(EVDF_TEXTURE_NPOT));
    // Nothing is compared after these two calls; they cover a number too high and one below zero.
    driver.disableFeature((E_VIDEO_DRIVER_FEATURE)24, true);
    driver.disableFeature((E_VIDEO_DRIVER_FEATURE)-1, true);
}

TEST_F(NullDriver, BuiltInWritersAndLoadersRoundTripAndAMisnamedFileIsFoundByContent)
{
    io::IFileSystem* fs = io::createFileSystem();
    IVideoDriver* driver = createNullDriver(fs, core::dimension2d<s32>(480, 320));

    IImage* img = driver->createImage(ECF_A8R8G8B8, core::dimension2d<s32>(2, 2));
    // Four different colours, so that swapped rows, columns or colour channels would show after
    // the round trip.
    img->setPixel(0, 0, SColor(255, 255, 0, 0));
    img->setPixel(1, 0, SColor(255, 0, 255, 0));
    img->setPixel(0, 1, SColor(255, 0, 0, 255));
    img->setPixel(1, 1, SColor(255, 255, 255, 255));

    testsupport::TempDir tmp;
    const std::string dir = tmp.path();
    const std::string png = dir + "/pic.png";
    ASSERT_TRUE(driver->writeImageToFile(img, png.c_str()));

    // The PNG under a BMP name: the BMP loader claims the name and fails, the
    // content pass finds the PNG loader.
    const std::string misnamed = dir + "/pic.bmp";
    // Renaming changes only the extension; the contents remain a PNG.
    ASSERT_EQ(0, std::rename(png.c_str(), misnamed.c_str()));
    IImage* back = driver->createImageFromFile(misnamed.c_str());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(2, back->getDimension().Width);
    // Red at (0, 0) and blue below it: a picture turned upside down or with red and blue exchanged
    // would fail one of the two checks.
    EXPECT_EQ(SColor(255, 255, 0, 0).color, back->getPixel(0, 0).color);
    EXPECT_EQ(SColor(255, 0, 0, 255).color, back->getPixel(0, 1).color);
    back->drop();

    img->drop();
    driver->drop();
    fs->drop();
}

TEST_F(NullDriver, ClearTextureCallsNoGLAndKeepsTheTexture)
{
    // Records the GL calls made while it exists; it is declared before the driver, so it also
    // outlives it.
    test::RecordingGL rec;
    JournalDriver driver;

    // The null driver has no GL: even a GL texture keeps its GL object (the
    // GL driver's own clearTexture releases it).
    COpenGLESTexture* t = DUZ_NEW COpenGLESTexture((IImage*)nullptr, "gl", nullptr);
    // A made-up texture name; no GL object stands behind it.
    t->SetTextureName(5);
    driver.addTexture(t);

    driver.clearTexture(t);
    EXPECT_EQ(5u, t->GetTextureName());
    // Clearing doesn't take the texture out of the driver's list either.
    EXPECT_EQ(t, driver.findTexture("gl"));

    LockableTexture cpu("cpu", ECF_A8R8G8B8, 1, 1);
    driver.clearTexture(&cpu);
    driver.clearTexture(nullptr);
    // Covers all three calls: the GL texture, the one without GL and null.
    EXPECT_TRUE(rec.texts("glDeleteTextures").empty());

    // Set back, so that dropping the texture releases nothing either.
    t->SetTextureName(0);
    t->drop();
}
