// The texture manager: ".tga"/".bmp" names served by raw texture files,
// cache keys from the file system's absolute path (a derived file system
// gives them, as the game's does; the stock one on disk too), textures from
// open files and the driver's native ones, the name-sorted table and its
// upkeep, and the factory that makes a driver's manager.
#include "support/MemoryFileSystem.h"

#include "device/CDuzFactory.h"
#include "io/CFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "support/CapturingLogger.h"
#include "support/FakeTexture.h"
#include "support/ImageFileBuilders.h"
#include "support/TempDir.h"
#include "support/TexFileBuilder.h"
#include "video/CImage.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::video;
using testsupport::TexFileBuilder;

namespace
{

using testsupport::MemoryFileSystem;

// A texture that is nothing but its name, size and where it came from.
class FakeTexture : public testsupport::FakeTexture
{
public:
    FakeTexture(const c8* name, const std::string& origin, core::dimension2d<s32> size)
        : testsupport::FakeTexture(name, size), Origin(origin)
    {
    }

    std::string Origin;
};

// A driver base that makes fake textures: from images, and from raw
// texture files whose header it reads (refusing what is no raw texture, as
// the GL driver does).
class TextureDriver : public CNullDriver
{
public:
    explicit TextureDriver(io::IFileSystem* fs) : CNullDriver(fs, core::dimension2d<s32>(480, 320)) {}

    ITexture* createDeviceDependentTexture(IImage* image, const c8* name) override
    {
        ++ImageTextures;
        return DUZ_NEW FakeTexture(name, "image", image->getDimension());
    }

    ITexture* createDeviceDependentNativeTextureFromFile(io::IReadFile* file, const c8* name, bool flag) override
    {
        ++RawTextures;
        NativeRequests.push_back(std::string(name) + (flag ? " flag" : "") +
                                 (file->getPos() == 0 ? "" : " (not at start)"));
        u8 header[5];
        if (file->read(header, 5) != 5)
            return nullptr;
        if (AcceptBTEX && std::memcmp(header, "BTEX", 4) == 0)
            return DUZ_NEW FakeTexture(name, "native", core::dimension2d<s32>(1, 1));
        if (header[0] != 16 && header[0] != 8 && header[0] != 4)
            return nullptr;
        return DUZ_NEW FakeTexture(name, std::string("raw:") + file->getFileName(),
                                   core::dimension2d<s32>(header[1] | (header[2] << 8), header[3] | (header[4] << 8)));
    }

    int ImageTextures = 0;
    int RawTextures = 0;
    // Every native creation asked for: the name, " flag" when the flag was
    // set, and a note when the file was not at its start.
    std::vector<std::string> NativeRequests;
    // Makes files starting with "BTEX" native textures, as a driver with a
    // layout of its own for them would.
    bool AcceptBTEX = false;
};

class TextureManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDuzFactory::reset();
        Fs = new MemoryFileSystem();
        Driver = new TextureDriver(Fs);
        Manager = CDuzFactory::getInstance()->createTextureManager(Driver);
    }
    void TearDown() override
    {
        delete Manager;
        Driver->drop();
        Fs->drop();
        CDuzFactory::reset();
    }

    static std::string tex(int width = 2, int height = 2)
    {
        return TexFileBuilder(TexFileBuilder::RGBA8888, width, height).build();
    }
    static std::string tga()
    {
        imgfix::TgaDesc desc;
        desc.width = 2;
        desc.height = 2;
        desc.depth = 32;
        desc.pixels.assign(4, imgfix::Pixel{255, 0, 0, 255});
        const imgfix::Bytes bytes = imgfix::buildTGA(desc);
        return std::string(bytes.begin(), bytes.end());
    }

    FakeTexture* fake(ITexture* t) { return static_cast<FakeTexture*>(t); }

    ITexture* named(const char* name)
    {
        ITexture* t = new FakeTexture(name, "added", core::dimension2d<s32>(1, 1));
        Manager->addTexture(t);
        t->drop();
        return t;
    }

    std::vector<std::string> order()
    {
        std::vector<std::string> names;
        for (u32 i = 0; i < Manager->getTextureCount(); ++i)
            names.push_back(Manager->getTextureByIndex(i)->getName().c_str());
        return names;
    }

    testsupport::CapturingLogger Log;
    MemoryFileSystem* Fs = nullptr;
    TextureDriver* Driver = nullptr;
    CTextureManager* Manager = nullptr;
};

TEST_F(TextureManagerTest, TgaAndBmpNamesAreServedByTheirRawTextureFiles)
{
    struct Case
    {
        const char* requested;
        const char* opened;
    };
    const Case cases[] = {{"car.tga", "car.tga.tex"}, {"CAR2.TGA", "CAR2.TGA.tex"}, {"sign.bmp", "sign.bmp.tex"},
                          {"Sign2.BMP", "Sign2.BMP.tex"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        Fs->Opened.clear();
        Fs->put(c.opened, tex(4, 2));
        ITexture* t = Manager->getTexture(c.requested);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Fs->Opened, (std::vector<std::string>{c.opened}));
        EXPECT_EQ(fake(t)->Origin, std::string("raw:") + c.opened);
        EXPECT_EQ(t->getOriginalSize(), core::dimension2d<s32>(4, 2));
        // Named by the key, the file system's absolute path, lower-cased.
        core::stringc key = core::stringc("/res/") + c.requested;
        key.make_lower();
        EXPECT_EQ(t->getName(), key);
        EXPECT_EQ(t->getReferenceCount(), 1);
    }
    EXPECT_EQ(Driver->ImageTextures, 0);
}

TEST_F(TextureManagerTest, OtherNamesAndMixedCaseExtensionsGoThroughTheImageLoaders)
{
    for (const char* name : {"car.Tga", "sky.tga.TEX", "plain.tex"})
    {
        SCOPED_TRACE(name);
        Fs->Opened.clear();
        Log.clear();
        // The key is opened itself; a raw texture file there is no image.
        Fs->put(std::string("/res/") + name, tga());
        ITexture* t = Manager->getTexture(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Fs->Opened, (std::vector<std::string>{std::string("/res/") + name}));
        EXPECT_EQ(fake(t)->Origin, "image");
        EXPECT_TRUE(Log.contains("Loaded texture"));
    }
    Fs->put("/res/notanimage.tex", tex());
    EXPECT_EQ(Manager->getTexture("notanimage.tex"), nullptr);
    EXPECT_TRUE(Log.contains("Could not load texture", ELL_ERROR));
}

TEST_F(TextureManagerTest, MissingRawFileGivesNullEvenWhenTheImageExists)
{
    Fs->put("car.tga", tga());
    Fs->put("/res/car.tga", tga());
    EXPECT_EQ(Manager->getTexture("car.tga"), nullptr);
    EXPECT_EQ(Fs->Opened, (std::vector<std::string>{"car.tga.tex"}));
    EXPECT_TRUE(Log.contains("Could not open file of texture", ELL_WARNING));
    EXPECT_TRUE(Log.contains("/res/car.tga"));
    EXPECT_EQ(Manager->getTextureCount(), 0u);
}

// A caller trying names in turn (a sprite bank's picture) asks quietly: a
// file that is not there says nothing, one that is there loads as usual,
// and one that is there but does not load is still an error.
TEST_F(TextureManagerTest, AQuietRequestSaysNothingOfAMissingFileOnly)
{
    EXPECT_EQ(Manager->getTexture("huds.bmp", false), nullptr);
    EXPECT_EQ(Manager->getTexture("huds.Tga", false), nullptr);
    EXPECT_TRUE(Log.lines().empty());

    Fs->put("/res/huds.Tga", tga());
    ASSERT_NE(Manager->getTexture("huds.Tga", false), nullptr);
    EXPECT_TRUE(Log.contains("Loaded texture"));

    Fs->put("/res/notanimage.tex", tex());
    EXPECT_EQ(Manager->getTexture("notanimage.tex", false), nullptr);
    EXPECT_TRUE(Log.contains("Could not load texture", ELL_ERROR));
}

TEST_F(TextureManagerTest, SecondRequestIsServedFromTheCacheWhateverTheCase)
{
    Fs->put("Car.tga.tex", tex());
    ITexture* first = Manager->getTexture("Car.tga");
    ASSERT_NE(first, nullptr);
    Fs->Opened.clear();
    EXPECT_EQ(Manager->getTexture("Car.tga"), first);
    EXPECT_EQ(Manager->getTexture(core::stringc("car.TGA")), first);
    EXPECT_EQ(Manager->getTexture("CAR.TGA"), first);
    EXPECT_TRUE(Fs->Opened.empty());
    EXPECT_EQ(Driver->RawTextures, 1);
    EXPECT_EQ(Manager->getTextureCount(), 1u);
    EXPECT_EQ(first->getReferenceCount(), 1);
}

TEST_F(TextureManagerTest, RawFilesThatAreNoTexturesGiveNullAndAreNotKept)
{
    Fs->put("bad.tga.tex", TexFileBuilder(32, 1, 1).build());
    Fs->put("btex.tga.tex", std::string("BTEX") + std::string(32, '\0'));
    EXPECT_EQ(Manager->getTexture("bad.tga"), nullptr);
    EXPECT_EQ(Manager->getTexture("btex.tga"), nullptr);
    EXPECT_EQ(Log.count("Could not load texture"), 2u);
    EXPECT_EQ(Manager->getTextureCount(), 0u);
}

TEST_F(TextureManagerTest, NamesOfEveryLengthAreSubstituted)
{
    // Far beyond any fixed buffer for the substitute name.
    const std::string longName = std::string(600, 'a') + ".tga";
    Fs->put(longName + ".tex", tex());
    ITexture* t = Manager->getTexture(longName.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Fs->Opened, (std::vector<std::string>{longName + ".tex"}));
    EXPECT_EQ(Manager->findTexture(("/res/" + longName).c_str()), t);
}

TEST_F(TextureManagerTest, BTEXFilesGoToTheDriversNativeCreationFromTheirStart)
{
    Fs->put("/res/native.dat", std::string("BTEX") + std::string(8, '\0'));
    EXPECT_EQ(Manager->getTexture("native.dat"), nullptr);
    EXPECT_EQ(Driver->RawTextures, 1);
    EXPECT_EQ(Driver->ImageTextures, 0);
}

TEST_F(TextureManagerTest, OpenBTEXFilesReachTheDriverFromTheirStartWithTheCallersFlag)
{
    Driver->AcceptBTEX = true;
    std::vector<char> bytes = {'B', 'T', 'E', 'X', 'd', 'a', 't', 'a'};
    io::IReadFile* file = io::createMemoryReadFile(bytes.data(), 8, "native.bin", false);
    ITexture* t = Manager->getTexture(file, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Driver->NativeRequests, (std::vector<std::string>{"native.bin flag"}));
    // Found again by the file's name, without loading.
    EXPECT_EQ(Manager->getTexture(file, true), t);
    EXPECT_EQ(Driver->NativeRequests.size(), 1u);
    file->drop();

    // loadTextureFromFile names the texture by the given name and keeps it
    // out of the table: the caller holds the only reference.
    file = io::createMemoryReadFile(bytes.data(), 8, "other.bin", false);
    ITexture* own = Manager->loadTextureFromFile(file, "given", false);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Driver->NativeRequests.back(), "given");
    EXPECT_EQ(own->getReferenceCount(), 1);
    EXPECT_EQ(Manager->getTextureCount(), 1u);
    own->drop();
    file->drop();
}

TEST_F(TextureManagerTest, TexturesFromOpenFilesAreKeyedByTheFilesName)
{
    const std::string bytes = tga();
    std::vector<char> data(bytes.begin(), bytes.end());
    io::IReadFile* file = io::createMemoryReadFile(data.data(), static_cast<s32>(data.size()), "Pics/Red.tga", false);
    ITexture* t = Manager->getTexture(file, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getName(), core::stringc("pics/red.tga"));
    EXPECT_EQ(Manager->getTexture(file, false), t);
    EXPECT_EQ(Driver->ImageTextures, 1);
    file->drop();

    EXPECT_EQ(Manager->getTexture(static_cast<io::IReadFile*>(nullptr), false), nullptr);
    std::vector<char> junk(8, 'x');
    io::IReadFile* bad = io::createMemoryReadFile(junk.data(), 8, "junk.bin", false);
    EXPECT_EQ(Manager->getTexture(bad, false), nullptr);
    EXPECT_TRUE(Log.contains("Could not load texture: junk.bin", ELL_WARNING));
    bad->drop();
    EXPECT_EQ(Manager->loadTextureFromFile(nullptr, "x", false), nullptr);
}

TEST_F(TextureManagerTest, TableStaysInNameOrderAndIndexesPastTheEndGiveNull)
{
    named("c");
    named("A");
    named("b");
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Manager->getTextureByIndex(Manager->getTextureCount()), nullptr);
    EXPECT_EQ(Manager->findTexture("B")->getName(), core::stringc("b"));
    EXPECT_EQ(Manager->findTexture("d"), nullptr);
    EXPECT_EQ(Manager->findTexture(nullptr), nullptr);
}

TEST_F(TextureManagerTest, RenamesLowerCaseTheNameAndReSort)
{
    named("a");
    named("c");
    ITexture* t = named("z");
    Manager->renameTexture(t, "b");
    EXPECT_EQ(Manager->findTexture("b"), t);
    EXPECT_EQ(Manager->getTextureByIndex(1), t);

    // A name with capitals is found by the same text.
    Manager->renameTexture(t, "Data/Road.TGA");
    EXPECT_EQ(t->getName(), core::stringc("data/road.tga"));
    EXPECT_EQ(Manager->findTexture("Data/Road.TGA"), t);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "c", "data/road.tga"}));
    Manager->renameTexture(nullptr, "x");
}

TEST_F(TextureManagerTest, RemovingTakesOutEveryEntryOfTheTexture)
{
    ITexture* a = named("a");
    a->grab();
    // Two entries of one texture sit next to each other in name order.
    Manager->addTexture(a);
    named("b");
    EXPECT_EQ(a->getReferenceCount(), 3);
    Manager->removeTexture(a);
    EXPECT_EQ(order(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(a->getReferenceCount(), 1);

    // A texture not in the table changes nothing.
    Manager->removeTexture(a);
    Manager->removeTexture(nullptr);
    EXPECT_EQ(order(), (std::vector<std::string>{"b"}));
    a->drop();
}

TEST_F(TextureManagerTest, AddingTexturesFromImagesAndSizes)
{
    IImage* image = new CImage(ECF_A8R8G8B8, core::dimension2d<s32>(3, 2));
    ITexture* t = Manager->addTexture("Img", image);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getReferenceCount(), 1);
    EXPECT_EQ(Manager->addTexture(nullptr, image), nullptr);
    EXPECT_EQ(Manager->addTexture("x", nullptr), nullptr);
    image->drop();

    ITexture* blank = Manager->addTexture(core::dimension2d<s32>(8, 4), "Blank", ECF_R5G6B5);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->getOriginalSize(), core::dimension2d<s32>(8, 4));
    EXPECT_EQ(Manager->addTexture(core::dimension2d<s32>(8, 4), nullptr, ECF_R5G6B5), nullptr);
    EXPECT_EQ(order(), (std::vector<std::string>{"blank", "img"}));

    Manager->addTexture(static_cast<ITexture*>(nullptr));
    EXPECT_EQ(Manager->getTextureCount(), 2u);
}

TEST_F(TextureManagerTest, EmptyingDropsEveryTexture)
{
    ITexture* a = named("a");
    a->grab();
    named("b");
    Manager->removeAllTextures();
    EXPECT_EQ(Manager->getTextureCount(), 0u);
    EXPECT_EQ(a->getReferenceCount(), 1);
    Manager->addTexture(a);
    Manager->deleteAllTextures();
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(Manager->findTexture("a"), nullptr);
    a->drop();
}

TEST_F(TextureManagerTest, NullDriverMakesNoRawTexturesAndCallsNoGL)
{
    // The driver base's own creation gives no texture: the manager asks it
    // rather than making GL textures itself.
    IVideoDriver* nullDriver = createNullDriver(Fs, core::dimension2d<s32>(480, 320));
    Fs->put("car.tga.tex", tex());
    EXPECT_EQ(nullDriver->getTexture("car.tga"), nullptr);
    EXPECT_EQ(Fs->Opened, (std::vector<std::string>{"car.tga.tex"}));
    EXPECT_TRUE(Log.contains("Could not load texture", ELL_ERROR));
    EXPECT_EQ(nullDriver->addTexture(core::dimension2d<s32>(8, 4), "blank", ECF_A1R5G5B5), nullptr);
    EXPECT_EQ(nullDriver->getTextureCount(), 0u);
    nullDriver->drop();
}

TEST_F(TextureManagerTest, ImagesOnDiskComeThroughTheStockFileSystemOnce)
{
    // A real file, written by the driver's own PNG writer, read through the
    // engine's file system and image loaders; the key is its path.
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    io::IFileSystem* fs = io::createFileSystem();
    TextureDriver* driver = new TextureDriver(fs);
    const std::string path = dir.file("sky.png");
    IImage* image = driver->createImage(ECF_A8R8G8B8, core::dimension2d<s32>(4, 2));
    image->fill(SColor(255, 10, 20, 30));
    ASSERT_TRUE(driver->writeImageToFile(image, path.c_str()));
    image->drop();

    ITexture* t = driver->getTexture(path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getReferenceCount(), 1); // the table's
    EXPECT_EQ(t->getOriginalSize(), core::dimension2d<s32>(4, 2));
    EXPECT_TRUE(Log.contains("Loaded texture", ELL_INFORMATION));
    EXPECT_EQ(driver->getTexture(core::stringc(path.c_str())), t);
    EXPECT_EQ(driver->ImageTextures, 1);
    EXPECT_EQ(driver->getTextureCount(), 1u);
    driver->drop();
    fs->drop();
}

TEST_F(TextureManagerTest, TheFactoryMakesTheDriversTextureManager)
{
    struct OwnManager : CTextureManager
    {
        explicit OwnManager(CNullDriver* d, int* alive) : CTextureManager(d), Alive(alive) { ++*Alive; }
        ~OwnManager() override { --*Alive; }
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
        CNullDriver driver(nullptr, core::dimension2d<s32>(1, 1));
        EXPECT_EQ(&driver, factory.Driver);
        EXPECT_EQ(1, factory.Alive);
    }
    // Deleted with the driver, through its virtual destructor.
    EXPECT_EQ(0, factory.Alive);
    CDuzFactory::reset();
}

} // namespace
