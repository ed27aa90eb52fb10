/*
 * Exercises a driver's texture table: adding, looking up, renaming and removing entries, and
 * loading from files, images or a bare size. TextureDriver replaces the device-dependent creation
 * hooks and writes a line to Made for each call, so a test can tell an image load from a native
 * one, and a real load from a lookup served by the table. The fixture supplies a temporary
 * directory and a file system, and pngFile writes real images into that directory under whatever
 * name a test needs. Reference counts are compared after the main steps, because creator and table
 * each own a reference.
 */
#include "DriverTestSupport.h"

#include "io/CFileSystem.h"
#include "io/IReadFile.h"
#include "support/CapturingLogger.h"
#include "support/TempDir.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"
#include "video/IImage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace drivertest;
using namespace duz;
using namespace duz::video;

namespace
{

// A driver that makes CPU-only textures, so the manager's paths can be
// followed without a GL.
class TextureDriver : public CNullDriver
{
public:
    explicit TextureDriver(io::IFileSystem* fs) : CNullDriver(fs, core::dimension2d<s32>(480, 320)) {}

    ITexture* createDeviceDependentTexture(IImage* image, const c8* name) override
    {
        // The prefix tells which of the two hooks ran. A request answered from the table reaches
        // neither, so the size of Made counts real creations.
        Made.push_back(std::string("image ") + name);
        return DUZ_NEW LockableTexture(name, ECF_A8R8G8B8, image->getDimension().Width,
                                       image->getDimension().Height);
    }
    ITexture* createDeviceDependentNativeTextureFromFile(io::IReadFile* file, const c8* name, bool flag) override
    {
        // The position is noted because the manager has to look at the leading bytes before it
        // picks this route. An entry without "(not at start)" shows that the file was handed over
        // rewound.
        Made.push_back(std::string("native ") + name + (flag ? " flag" : "") +
                       (file->getPos() == 0 ? "" : " (not at start)"));
        return DUZ_NEW LockableTexture(name, ECF_A8R8G8B8, 1, 1);
    }

    std::vector<std::string> Made;
};

class TextureManager : public DriverFixture
{
protected:
    void SetUp() override
    {
        DriverFixture::SetUp();
        // A failure here leaves SetUp at once with FS still null, and TearDown runs all the same,
        // hence its null check.
        ASSERT_FALSE(Dir.empty());
        FS = io::createFileSystem();
    }
    void TearDown() override
    {
        // Drivers are locals of the test bodies and are gone by now, so the file system is
        // released after them and before the base fixture winds down.
        if (FS)
            FS->drop();
        DriverFixture::TearDown();
    }

    std::string file(const std::string& name, const std::string& bytes)
    {
        const std::string path = Tmp.file(name);
        testsupport::writeFile(path, bytes);
        return path;
    }

    // A small valid image file written by the driver's own PNG writer.
    std::string pngFile(TextureDriver& driver, const std::string& name)
    {
        const std::string path = Dir + "/" + name;
        IImage* img = driver.createImage(ECF_A8R8G8B8, core::dimension2d<s32>(4, 2));
        img->fill(SColor(255, 10, 20, 30));
        // Written under an extra ".png" and renamed afterwards, so the bytes are PNG whatever name
        // the test asked for: "car.tga" is first written as "car.tga.png". This separates what the
        // manager does with a name from what the content is.
        EXPECT_TRUE(driver.writeImageToFile(img, (path + ".png").c_str()));
        img->drop();
        std::rename((path + ".png").c_str(), path.c_str());
        return path;
    }

    // Has to stay above Dir: members are initialised in declaration order, and Dir's initialiser
    // calls Tmp.path().
    testsupport::TempDir Tmp;
    std::string Dir = Tmp.path();
    io::IFileSystem* FS = nullptr;
};

} // namespace

TEST_F(TextureManager, AddedTexturesAreFoundByLowerCasedNameInNameOrder)
{
    TextureDriver driver(nullptr);
    LockableTexture* z = DUZ_NEW LockableTexture("Z", ECF_A8R8G8B8, 1, 1);
    LockableTexture* a = DUZ_NEW LockableTexture("a", ECF_A8R8G8B8, 1, 1);
    LockableTexture* c = DUZ_NEW LockableTexture("c", ECF_A8R8G8B8, 1, 1);
    driver.addTexture(z);
    driver.addTexture(a);
    driver.addTexture(c);
    // The cast selects the overload that takes a texture. A null is ignored, so the count below
    // stays at three.
    driver.addTexture((ITexture*)nullptr);
    // One reference from creation and one taken by the table.
    EXPECT_EQ(2, z->getReferenceCount());
    ASSERT_EQ(3u, driver.getTextureCount());
    // Added as z, a, c but indexed as a, c, z. An index equal to the count gives null.
    EXPECT_EQ(a, driver.getTextureByIndex(0));
    EXPECT_EQ(z, driver.getTextureByIndex(2));
    EXPECT_EQ(nullptr, driver.getTextureByIndex(3));

    // Both spellings match because the name "Z" was lower-cased at construction and the lookup
    // lower-cases its argument.
    EXPECT_EQ(z, driver.findTexture("Z"));
    EXPECT_EQ(z, driver.findTexture("z"));
    EXPECT_EQ(nullptr, driver.findTexture("b"));
    EXPECT_EQ(nullptr, driver.findTexture(nullptr));

    // Renamed to b, z moves between a and c.
    driver.renameTexture(z, "b");
    EXPECT_EQ(z, driver.findTexture("b"));
    EXPECT_EQ(z, driver.getTextureByIndex(1));
    // A name with capitals is lower-cased like names given at
    // construction, so lookups find it.
    driver.renameTexture(z, "Big");
    EXPECT_STREQ("big", z->getName().c_str());
    EXPECT_EQ(z, driver.findTexture("Big"));

    LockableTexture* stranger = DUZ_NEW LockableTexture("x", ECF_A8R8G8B8, 1, 1);
    // Never added, so the table stays as it is and the creator's reference is left alone; the
    // final loop still has to drop it.
    driver.removeTexture(stranger);
    EXPECT_EQ(3u, driver.getTextureCount());
    driver.removeTexture(a);
    EXPECT_EQ(2u, driver.getTextureCount());
    // Removal gives back the table's reference and no more, so a remains valid until the final
    // loop.
    EXPECT_EQ(1, a->getReferenceCount());

    driver.removeAllTextures();
    EXPECT_EQ(0u, driver.getTextureCount());
    EXPECT_EQ(1, z->getReferenceCount());
    for (ITexture* t : {(ITexture*)z, (ITexture*)a, (ITexture*)c, (ITexture*)stranger})
        t->drop();
}

TEST_F(TextureManager, RemovingATextureHeldTwice)
{
    TextureDriver driver(nullptr);
    LockableTexture* t = DUZ_NEW LockableTexture("t", ECF_A8R8G8B8, 1, 1);
    driver.addTexture(t);
    driver.addTexture(t);
    // The table accepts the same texture twice and takes a reference per entry: 1 + 2 = 3.
    EXPECT_EQ(3, t->getReferenceCount());
    // Adjacent entries: both go, each dropping its reference.
    driver.removeTexture(t);
    EXPECT_EQ(0u, driver.getTextureCount());
    EXPECT_EQ(1, t->getReferenceCount());
    // With no entry left this must do nothing. One more drop would bring the count to 0 and
    // destroy t while the test still uses it.
    driver.removeTexture(t);
    EXPECT_EQ(1, t->getReferenceCount());
    t->drop();
}

TEST_F(TextureManager, ImagesAreLoadedOnceAndKeyedByTheirPath)
{
    testsupport::CapturingLogger log;
    TextureDriver driver(FS);
    const std::string path = pngFile(driver, "sky.png");

    ITexture* t = driver.getTexture(path.c_str());
    ASSERT_NE(nullptr, t);
    // getTexture adds no reference for the caller, so the result must not be dropped here.
    EXPECT_EQ(1, t->getReferenceCount()); // the table's
    EXPECT_TRUE(log.contains("Loaded texture", ELL_INFORMATION));
    EXPECT_EQ(1u, driver.Made.size());

    // The other overload, taking a string object, reaches the same entry. Made stays at one line,
    // so the file was not loaded again.
    EXPECT_EQ(t, driver.getTexture(core::stringc(path.c_str())));
    EXPECT_EQ(1u, driver.Made.size());
    EXPECT_EQ(1u, driver.getTextureCount());
}

TEST_F(TextureManager, TgaAndBmpNamesReadTheRawTextureFileOnly)
{
    testsupport::CapturingLogger log;
    TextureDriver driver(FS);
    // The image itself exists, its raw texture file does not.
    const std::string path = pngFile(driver, "car.tga");
    // The lower-case ".tga" ending sends the manager to the raw texture file. The readable PNG
    // bytes under the name itself are not used as a fallback, as the empty Made shows.
    EXPECT_EQ(nullptr, driver.getTexture(path.c_str()));
    EXPECT_TRUE(log.contains("Could not open file of texture", ELL_WARNING));
    EXPECT_TRUE(driver.Made.empty());

    // Mixed case is not substituted: the file itself is read.
    const std::string mixed = pngFile(driver, "car.Tga");
    // Forgets the warning of the first load, which would otherwise make the check below fail.
    log.clear();
    EXPECT_NE(nullptr, driver.getTexture(mixed.c_str()));
    EXPECT_FALSE(log.contains("Could not open file of texture"));

    // A name ending in ".tex" goes to the image loaders, not the raw reader.
    const std::string tex = pngFile(driver, "road.tex");
    EXPECT_NE(nullptr, driver.getTexture(tex.c_str()));
}

TEST_F(TextureManager, AFileStartingWithBTEXIsADriverNativeTexture)
{
    TextureDriver driver(FS);
    io::IReadFile* f =
        io::createMemoryReadFile(const_cast<char*>("BTEXdata"), 8, "native.bin", false);

    ITexture* t = driver.getTexture(f, true);
    ASSERT_NE(nullptr, t);
    // One line shows three things: the native hook was taken, the flag was passed on, and the file
    // stood at its start.
    EXPECT_EQ((std::vector<std::string>{"native native.bin flag"}), driver.Made);
    // Found again by the file's name, without loading.
    EXPECT_EQ(t, driver.getTexture(f, true));
    EXPECT_EQ(1u, driver.Made.size());
    f->drop();

    // loadTextureFromFile names the texture by the given name.
    f = io::createMemoryReadFile(const_cast<char*>("BTEXdata"), 8, "other.bin", false);
    ITexture* own = driver.loadTextureFromFile(f, "given", false);
    ASSERT_NE(nullptr, own);
    // Recorded as "given" and not "other.bin", and without " flag" because false was passed.
    EXPECT_EQ("native given", driver.Made.back());
    EXPECT_EQ(1, own->getReferenceCount()); // the caller's; not in the table
    EXPECT_EQ(1u, driver.getTextureCount());
    own->drop();
    f->drop();

    // Not an image and not native: nothing, with a warning.
    testsupport::CapturingLogger log;
    f = io::createMemoryReadFile(const_cast<char*>("junk"), 4, "junk.bin", false);
    EXPECT_EQ(nullptr, driver.getTexture(f, false));
    EXPECT_TRUE(log.contains("Could not load texture: junk.bin", ELL_WARNING));
    f->drop();
    EXPECT_EQ(nullptr, driver.getTexture((io::IReadFile*)nullptr, false));
}

TEST_F(TextureManager, BlankAndImageTexturesAreAddedForTheDriver)
{
    TextureDriver driver(nullptr);
    ITexture* t = driver.addTexture(core::dimension2d<s32>(8, 4), "blank", ECF_A1R5G5B5);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(8, t->getSize().Width);
    // Here the driver made the texture and gave up its own reference, so the table is the sole
    // owner, unlike the textures a test creates and adds itself.
    EXPECT_EQ(1, t->getReferenceCount());
    EXPECT_EQ(t, driver.findTexture("BLANK"));
    EXPECT_EQ(nullptr, driver.addTexture(core::dimension2d<s32>(8, 4), nullptr, ECF_A1R5G5B5));

    IImage* img = driver.createImage(ECF_A8R8G8B8, core::dimension2d<s32>(2, 2));
    ITexture* u = driver.addTexture("fromimage", img);
    ASSERT_NE(nullptr, u);
    // The blank texture and this one; the call with a null name left no entry behind.
    EXPECT_EQ(2u, driver.getTextureCount());
    EXPECT_EQ(nullptr, driver.addTexture("noimage", (IImage*)nullptr));
    EXPECT_EQ(nullptr, driver.addTexture((const c8*)nullptr, img));
    img->drop();

    // The null driver itself makes no textures.
    CNullDriver bare(nullptr, core::dimension2d<s32>(1, 1));
    // The same request succeeded above. When the creation hook yields null, null is returned and
    // nothing is entered in the table.
    EXPECT_EQ(nullptr, bare.addTexture(core::dimension2d<s32>(8, 4), "blank", ECF_A1R5G5B5));
    EXPECT_EQ(0u, bare.getTextureCount());
}

TEST_F(TextureManager, TheFactoryMakesTheDriversTextureManager)
{
    struct OwnManager : CTextureManager
    {
        explicit OwnManager(CNullDriver* d, int* alive) : CTextureManager(d), Alive(alive) { ++*Alive; }
        ~OwnManager() override { --*Alive; }
        // Points at a counter inside the factory, which outlives the manager, so the count can
        // still be read after the manager is deleted.
        int* Alive;
    };
    struct Factory : CDuzFactory
    {
        CTextureManager* createTextureManager(CNullDriver* driver) override
        {
            Driver = driver;
            return DUZ_NEW OwnManager(driver, &Alive);
        }
        CNullDriver* Driver = nullptr;
        int Alive = 0;
    } factory;

    {
        // The driver is not handed the factory: constructing a CDuzFactory is enough to put it in
        // use, so it has to exist before the driver. The manager is requested during the driver's
        // construction.
        CNullDriver driver(nullptr, core::dimension2d<s32>(1, 1));
        EXPECT_EQ(&driver, factory.Driver);
        EXPECT_EQ(1, factory.Alive);
    }
    // Deleted with the driver, through its virtual destructor.
    EXPECT_EQ(0, factory.Alive);
}
