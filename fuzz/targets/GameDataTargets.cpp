// The game's own data files, each read through its memory entry from an
// exactly sized copy of the input: text packs, the text-style table, the
// resource index, world descriptors, the radio tables, tagged-block files
// (saved game, preferences), the world's object records, the metatype
// table and the highlight table. Whatever loads is walked in full.
#include "FuzzInput.h"
#include "FuzzServices.h"
#include "FuzzTargets.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/FileManager.h"
#include "Core/IStreamBase.h"
#include "Core/Persistence.h"
#include "Core/Preferences.h"
#include "Core/RadioStationController.h"
#include "Core/SaveGame.h"
#include "Core/StringManager.h"
#include "Core/WorldDescriptor.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "States/GSLoading.h"
#include "States/MenuState_Options.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/SpawnPoint.h"
#include "World/Path.h"
#include "World/ZA3DAdavi.h"
#include "World/LevelObject.h"
#include "World/ObjectRecords.h"
#include "World/SceneNodeManager.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "device/VedidozeDevice.h"
#include "os/os.h"
#include "scene/CEmptySceneNode.h"
#include "scene/ISceneManager.h"
#include "support/BcolBuilder.h"
#include "support/CitySceneBuilder.h"
#include "support/MissionTableBuilder.h"
#include "support/ObjectRecordWriter.h"
#include "support/TestDevice.h"

#include <cstring>
#include <memory>
#include <string>

namespace rookfuzz
{

namespace
{

// An exactly sized copy of the input (a read one byte past it is caught)
// and a read-only memory stream over it.
class FuzzGameBytes
{
public:
    // Only the count is capped at 0x7FFFFFFF, since the readers take an int; the block keeps the
    // full input. An empty input still gets a one-byte block, so bytes() is not null while size()
    // stays 0.
    FuzzGameBytes(const std::uint8_t* data, std::size_t size)
        : Size(size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size)), Block(new std::uint8_t[size ? size : 1])
    {
        // memcpy must not be given a null source even for zero bytes, and an empty input may come
        // with one.
        if (size)
            std::memcpy(Block.get(), data, size);
    }
    int size() const { return Size; }
    // The pointer is writable although the method is const: some targets patch a count in the copy
    // before reading, which the caller's const data would not allow. The block belongs to this
    // object, so nothing built on the pointer may be used after it.
    std::uint8_t* bytes() const { return Block.get(); }

private:
    int Size;
    std::unique_ptr<std::uint8_t[]> Block;
};

// The game's file handle over memory, as the text packs are read through.
class FuzzPackHandle : public IStreamBase
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the handle.
    FuzzPackHandle(const std::uint8_t* bytes, int size) : Bytes(bytes), Size(size) {}
    int64_t size() const override { return Size; }
    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    // Gives what is left when less than count remains, then 0 at the end. With Size 10 and At 8, a
    // request for 4 copies 2 bytes and returns 2, and the next request returns 0.
    int64_t read(unsigned char* buffer, int64_t count) override
    {
        // A negative count would turn into a huge length in the cast to size_t below.
        if (count <= 0)
            return 0;
        // At grows by no more than what remains, so it cannot pass Size and n cannot become
        // negative.
        const int64_t n = count < Size - At ? count : Size - At;
        std::memcpy(buffer, Bytes + At, static_cast<size_t>(n));
        At += n;
        return n;
    }
    int64_t write(const unsigned char*, int64_t) override { return 0; }

private:
    const std::uint8_t* Bytes;
    int64_t Size;
    int64_t At = 0;
};

// strlen walks to the terminator, so a text without one runs off its block and is reported. The +
// 1 includes the terminator in the touched range; null counts as 0.
unsigned touchText(const char* text)
{
    return text ? fuzzTouchBytes(text, std::strlen(text) + 1) : 0;
}

// Copies the bits instead of converting the value: a file can hold NaN, negative or huge floats,
// and converting those to unsigned is undefined. 1.0f gives 0x3F800000.
unsigned floatBits(float f)
{
    unsigned bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Touches the three strings and a selection of the numbers, one component each from position,
// rotation and scale. The numbers are added as unsigned because file values can be anything and a
// signed sum could overflow.
unsigned touchHead(const Structs::GameObjectBasic& r)
{
    unsigned sum = touchText(r.name.get()) + touchText(r.file.get()) + touchText(r.node.get());
    for (std::int32_t v : {r.type, r.flags, r.list, r.entryRange, r.icon, r.poolMinimum, r.position.x, r.rotation.y,
                           r.scale.z})
        sum += static_cast<unsigned>(v);
    return sum;
}

// One record read as the kind its type names, from a stream over its own
// bytes, every field and string touched.
template <class Record>
unsigned readRecordAs(const unsigned char* bytes, int length)
{
    // The stream covers this one record, so a reader that wants more than length bytes meets the
    // end of the stream and not the next record. The cast is there for the constructor; the bytes
    // are only read here.
    BufferStream buffer(0, length, const_cast<unsigned char*>(bytes));
    DataStream in(buffer, DataStream::BIG);
    Record r;
    r.Read(in);
    return touchHead(r);
}

// Picks the record class from the type in the raw bytes. typeOf does not go through the stream, so
// Read still starts at the record's first byte in every case.
unsigned readAnyRecord(const unsigned char* bytes, int length)
{
    BufferStream buffer(0, length, const_cast<unsigned char*>(bytes));
    DataStream in(buffer, DataStream::BIG);
    unsigned sum = 0;
    switch (Structs::RecordTable::typeOf(bytes, length))
    {
    // This type is read as a Car; fuzzObjectRecords reads every record as the separate Vehicle
    // class as well.
    case Structs::TYPE_VEHICLE:
    {
        Structs::Car r;
        r.Read(in);
        sum += touchHead(r) + touchText(r.closeDoorAnimation.get()) + touchText(r.enterAnimation.get()) +
               touchText(r.exitAnimation.get()) + touchText(r.leftDoorAnimation.get()) +
               touchText(r.rightDoorAnimation.get()) + floatBits(r.grip) + r.mass + r.wheelRadius +
               static_cast<unsigned>(r.sensorWidth);
        break;
    }
    case Structs::TYPE_WEAPON:
    {
        Structs::Weapon r;
        r.Read(in);
        sum += touchHead(r) + touchText(r.flash.get()) + static_cast<unsigned>(r.weaponType) + r.isDouble;
        break;
    }
    case Structs::TYPE_NPC:
    {
        Structs::NPC r;
        r.Read(in);
        sum += touchHead(r) + static_cast<unsigned>(r.weapon) + static_cast<unsigned>(r.aiKind);
        break;
    }
    // Two types share one layout, so both labels lead to the same reader.
    case Structs::TYPE_CHECKPOINT:
    case Structs::TYPE_SHOP:
    {
        Structs::CheckpointShop r;
        r.Read(in);
        sum += touchHead(r) + static_cast<unsigned>(r.radius) + r.storedFlag;
        break;
    }
    case Structs::TYPE_SCENE_CAMERA:
    {
        Structs::SceneCamera r;
        r.Read(in);
        sum += touchHead(r) + static_cast<unsigned>(r.lookAt.z) + floatBits(r.storedValues[2]);
        break;
    }
    case Structs::TYPE_SPAWN_POINT:
    {
        Structs::SpawnPoint r;
        r.Read(in);
        for (std::uint8_t m : r.metatypes)
            sum += m;
        sum += touchHead(r) + static_cast<unsigned>(r.spawnKind) + static_cast<unsigned>(r.triangleIndex);
        break;
    }
    case Structs::TYPE_MARKER:
    {
        Structs::Marker r;
        r.Read(in);
        sum += touchHead(r) + static_cast<unsigned>(r.triangleIndex);
        break;
    }
    case Structs::TYPE_ROCKET:
    {
        Structs::Rocket r;
        r.Read(in);
        sum += touchHead(r) + static_cast<unsigned>(r.speed);
        break;
    }
    case Structs::TYPE_PATH:
    {
        Structs::Path r;
        r.Read(in);
        for (std::int32_t v : r.values)
            sum += static_cast<unsigned>(v);
        // waypointCount() is called besides summing the values, so the count is also worked out
        // from whatever the file supplied.
        sum += touchHead(r) + static_cast<unsigned>(r.waypointCount());
        break;
    }
    case Structs::TYPE_ITEM:
    {
        Structs::Item r;
        r.Read(in);
        sum += touchHead(r) + static_cast<unsigned>(r.respawnDelay);
        break;
    }
    // Types without a case of their own are read as the common head alone, so an unknown type
    // still gives a walkable record.
    default:
    {
        Structs::GameObjectBasic r;
        r.Read(in);
        sum += touchHead(r);
        break;
    }
    }
    return sum;
}

// A device whose files, whatever their names, are one small model: the
// highlight effects are built from it.
class FuzzHighlightDevice : public testsupport::TestDevice
{
public:
    // Puts the in-memory file system in place of the one the base device made, then builds a
    // one-box model and serves it under every name.
    FuzzHighlightDevice() : TestDevice(testsupport::nullParams())
    {
        Side = DUZ_NEW FuzzSideFileSystem();
        // The device's reference to its old file system has to be given up before the pointer is
        // overwritten, or it would be lost. The reference from creating Side passes to FileSystem.
        FileSystem->drop();
        FileSystem = Side;
        testsupport::BcolDocument doc;
        // The box spans 20 units along each axis and starts at z = 0.
        const float lo[3] = {-10, -10, 0}, hi[3] = {10, 10, 20};
        testsupport::BcolNodeDesc ring = testsupport::boxMeshNode(doc, "ring", lo, hi);
        doc.visualScenes.push_back({"scene", "scene", {ring}});
        // The part after '#' has to match the id of the visual scene added above.
        doc.scene = {{6, "#scene"}};
        Model = testsupport::BcolBuilder::write(doc).bytes;
        // setSideFile copies the bytes into the file system's own string, so files opened later do
        // not depend on Model.
        Side->setSideFile(Model.data(), Model.size(), true);
    }
    // A second pointer to the object FileSystem holds, kept for its derived type; it carries no
    // reference of its own and must not be dropped.
    FuzzSideFileSystem* Side;
    std::vector<std::uint8_t> Model;
};

} // namespace

// Patches the announced count in the private copy, reads the copy through FuzzPackHandle as sheet
// 0, and asks for texts only if both loading and switching worked.
int fuzzTextPack(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    // The pack makes an empty text for every one its count announces before
    // reading any: a four-byte input asking for 65,535 costs a thousand
    // times what its bytes do. The count is lowered to one more than the
    // bytes could hold (two length bytes a text), so a count the file
    // cannot keep still reaches the reader.
    if (input.size() >= 2)
    {
        // The count is in the first two bytes, low byte first, so at least two bytes are needed
        // before it can be looked at.
        std::uint8_t* count = input.bytes();
        // For a 10-byte input this is (10 - 2) / 2 + 1 = 5, one more than the four texts that
        // eight bytes of lengths could announce. A count of 65,535 then becomes 5, while a count
        // of 3 is left alone.
        const int most = (input.size() - 2) / 2 + 1;
        if ((count[0] | (count[1] << 8)) > most)
        {
            // Two bytes are enough for the new value: this branch runs only when most is below a
            // 16-bit count, so it is under 65,535.
            count[0] = static_cast<std::uint8_t>(most & 0xFF);
            count[1] = static_cast<std::uint8_t>(most >> 8);
        }
    }
    FuzzPackHandle handle(input.bytes(), input.size());
    StringManager strings;
    // Sheet 0: asking for any other sheet would load it from the disk.
    if (strings.loadPackSheet(0, 0, &handle, "fuzz.english") && strings.switchPack(0))
    {
        unsigned sum = 0;
        // The ids do not depend on how many texts the pack holds: with five texts, ids 5 to 299
        // ask past its end. touchText accepts a null answer.
        for (int i = 0; i < 300; ++i)
            sum += touchText(strings.getString(i));
        // 0xFFF is 4095, far beyond the last id of the loop.
        sum += touchText(strings.getString(0xFFF));
        (void)sum;
    }
    // Zero is returned whether or not the pack loaded: to libFuzzer a refused input is a normal
    // result, and a failure shows as a sanitizer report or an abort.
    return 0;
}

int fuzzTextStyles(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    // Declared after input and therefore destroyed before it, so the bytes outlive the stream. The
    // other targets keep the same order.
    BufferStream stream(0, input.size(), input.bytes());
    StringManager strings;
    strings.loadStyles(stream);
    unsigned sum = 0;
    for (const Structs::TextStyle* style : strings.getStyles())
        sum += fuzzTouchBytes(style->name.c_str(), style->name.size() + 1) + static_cast<unsigned>(style->id);
    (void)sum;
    return 0;
}

// Walks the index by id, then takes the names of entry 0 back through the lookups that go from
// name to id.
int fuzzResourceIndex(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    FileManager index(input.bytes(), input.size());
    unsigned sum = 0;
    // Starts one below the first id and ends one past the last: with 3 mappings the ids are -1, 0,
    // 1, 2 and 3, so both bounds checks are exercised.
    for (int id = -1; id <= index._GetNumMappings(); ++id)
        sum += touchText(index._GetDvdName(id)) + touchText(index._GetName(id));
    // Entry 0 exists only when there is a mapping; without this test the lookups could be handed a
    // null name.
    if (index._GetNumMappings() > 0)
    {
        sum += static_cast<unsigned>(index._GetId(index._GetName(0)));
        sum += static_cast<unsigned>(index._GetIdFromDvdName(index._GetDvdName(0)));
        // No result array is passed, so only the returned value is used.
        sum += static_cast<unsigned>(index._GetResIdsFromDvdFolder("", nullptr, 0));
    }
    (void)sum;
    return 0;
}

// The constructor does all the parsing, so cut or damaged input has to leave every member readable
// afterwards. The file names may be null, which touchText allows.
int fuzzWorldDescriptor(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    BufferStream stream(0, input.size(), input.bytes());
    WorldDescriptor world(stream);
    unsigned sum = touchText(world.objectsFile) + touchText(world.sceneFile) + touchText(world.lowDetailSceneFile) +
                   touchText(world.extraFile) + static_cast<unsigned>(world.flags) + static_cast<unsigned>(world.value);
    (void)sum;
    return 0;
}

int fuzzRadioStations(const std::uint8_t* data, std::size_t size)
{
    // The same bytes serve as the station table and as the advertisement
    // list: both are big-endian counts and int32 entries.
    FuzzGameBytes input(data, size);
    // Two streams over one block, each with its own position, so reading the stations does not
    // move the start of the advertisements.
    BufferStream stations(0, input.size(), input.bytes());
    BufferStream ads(0, input.size(), input.bytes());
    // Restarts the random sequence so that the same input gives the same draws; without it a
    // failing input might not fail again when replayed.
    duz::os::Randomizer::reset();
    RadioStationController radio(stations, ads);
    unsigned sum = 0;
    // Covers one station below and one above the valid range. With 2 stations s runs over -1, 0, 1
    // and 2, which makes 12 song draws and 12 jingle draws; repeating them lets state kept between
    // draws take effect.
    for (int s = -1; s <= radio.getNumStations(); ++s)
        for (int draw = 0; draw < 3; ++draw)
            sum += static_cast<unsigned>(radio.selectRandomSong(s)) + static_cast<unsigned>(radio.selectRandomJingle(s));
    for (int draw = 0; draw < 3; ++draw)
        sum += static_cast<unsigned>(radio.selectRandomAd());
    (void)sum;
    return 0;
}

// Runs in two passes over the same bytes: first block after block in file order, then searches by
// type from the start.
int fuzzTaggedBlocks(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    BufferStream buffer(0, input.size(), input.bytes());
    DataStream stream(buffer, DataStream::LITTLE);
    Persistence file;
    // file works through this stream by pointer, so the stream has to live as long as file is
    // used.
    file.SetDataStream(&stream);
    unsigned sum = 0;
    // Every block by its header, read as the kind its type suggests (the
    // readers know their types; here any block may be any kind).
    for (int guard = 0; guard < 4096; ++guard)
    {
        // The walk ends at the first failed peek, read or skip, and after 4096 blocks at the
        // latest, which bounds the cost of an input made of many tiny blocks.
        Persistence::Block header;
        if (!file.PeekBlock(header))
            break;
        // The low two bits pick the reader: type 5 gives 1 and is read as a pair of ints, type 6
        // gives 2 and is read as a string, type 7 gives 3 and is skipped.
        const int kind = header.type & 3;
        if (kind == 0)
        {
            Persistence::BlockInt block;
            if (!file.ReadBlock(block))
                break;
            sum += static_cast<unsigned>(block.value);
        }
        else if (kind == 1)
        {
            Persistence::BlockIntPair block;
            if (!file.ReadBlock(block))
                break;
            sum += static_cast<unsigned>(block.first) + static_cast<unsigned>(block.second);
        }
        else if (kind == 2)
        {
            Persistence::BlockString block;
            const bool whole = file.ReadBlock(block);
            // Touched before the result is checked, because the text has to be readable even when
            // the block was cut short.
            sum += touchText(block.getText());
            if (!whole)
                break;
        }
        else if (!file.SkipBlock(header))
            break;
    }
    // Searches from the start, as loaders look for their blocks.
    for (int type : {Persistence::VERSION_TYPE, 0, 3, 7})
    {
        // The walk above and each earlier search leave the position somewhere in the file, so
        // without this a search would miss blocks lying before it.
        file.Reset();
        if (file.SeekBlock(type))
        {
            // Whatever kind of block was found is read as a string. The result is ignored, so
            // getText() is also tried after a failed read.
            Persistence::BlockString block;
            file.ReadBlock(block);
            sum += touchText(block.getText());
        }
    }
    (void)sum;
    return 0;
}

int fuzzObjectRecords(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    Structs::RecordTable table(input.bytes(), input.size(), "fuzz objects");
    const unsigned char* record = nullptr;
    int length = 0;
    unsigned sum = static_cast<unsigned>(table.count());
    // next() sets record and length for each entry. Every reader below makes its own stream from
    // them, so one reading cannot disturb the next.
    while (table.next(record, length))
    {
        sum += readAnyRecord(record, length);
        // The longest reader and the head alone over every record too.
        sum += readRecordAs<Structs::Vehicle>(record, length);
        // The head reader takes any type, so this run shows that the common part can be read
        // without the fields that follow it.
        sum += readRecordAs<Structs::GameObjectBasic>(record, length);
    }
    (void)sum;
    return 0;
}

// Fetches each record by index, then uses the names found in the records to drive the lookup by
// name.
int fuzzMetatypes(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    GameObjectManager gom(input.bytes(), input.size());
    unsigned sum = 0;
    for (int m = -1; m <= gom.getMetatypeCount(); ++m)
    {
        // Reset for every index, so a length left by an earlier record cannot be paired with this
        // one.
        int length = 0;
        const unsigned char* record = gom.getMetatypeRecord(m, &length);
        sum += record ? fuzzTouchBytes(record, static_cast<std::size_t>(length)) : 0;
        // Each record's own name and longer ones are looked up: the record
        // read as a head gives them.
        if (!record)
            continue;
        // A record's name is not available directly, so the record is parsed again as a head, over
        // its own bytes only.
        BufferStream buffer(0, length, const_cast<unsigned char*>(record));
        DataStream in(buffer, DataStream::BIG);
        Structs::GameObjectBasic head;
        head.Read(in);
        if (head.name)
        {
            // A std::string copy, because the name is extended and shortened below while head
            // keeps its own text.
            const std::string name = head.name.get();
            sum += static_cast<unsigned>(gom.GetMetatypeFromName(name.c_str()));
            // Tries a name longer than the stored one, and below it the first half: "bench" has 5
            // letters, so 5 / 2 = 2 gives "be". Exact and partial matches are both reached this
            // way.
            sum += static_cast<unsigned>(gom.GetMetatypeFromName((name + "_01").c_str()));
            if (!name.empty())
                sum += static_cast<unsigned>(gom.GetMetatypeFromName(name.substr(0, name.size() / 2).c_str()));
        }
    }
    // These run for every input, even one without records. The cast gives the null entry the type
    // const char*, since a bare nullptr would keep the compiler from deducing the list's element
    // type.
    for (const char* name : {"", "a", "ped_cop_01", "CAR", static_cast<const char*>(nullptr)})
        sum += static_cast<unsigned>(gom.GetMetatypeFromName(name));
    (void)sum;
    return 0;
}

// Swaps in a device whose files all hold one model, loads the table, shows each highlight on one
// object, then takes everything down and puts the former device back.
int fuzzHighlights(const std::uint8_t* data, std::size_t size)
{
    static FuzzHighlightDevice* device = [] {
        // Set before the device is created and not restored here, so it stays false for whatever
        // runs later in the process. The device is made once and reused for every input.
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        return new FuzzHighlightDevice();
    }();
    // The application's device for this call (the pools build under its
    // scene manager); whatever device it had comes back afterwards.
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* previous = app->getDevice();
    // Keeps the former device alive while another takes its place, so that the pointer is still
    // good when it is handed back at the end. There may be none.
    if (previous)
        previous->grab();
    // This reference goes with the pointer handed to setDevice; nothing in this function drops it.
    // The static pointer must stay usable for the next input.
    device->grab();
    app->setDevice(device);
    FuzzGameBytes input(data, size);
    // Every effect builds a pool of six scenes: counts above eight are
    // lowered to eight, so an input costs what its bytes do; a count that
    // still promises more than the bytes hold reaches the reader.
    if (input.size() >= 4)
    {
        std::uint8_t* count = input.bytes();
        // The count is big-endian. Each byte is widened to 32 unsigned bits before the shift,
        // because a byte of 0x80 or more moved up 24 places would not fit a signed int.
        const std::uint32_t n = (static_cast<std::uint32_t>(count[0]) << 24) |
                                (static_cast<std::uint32_t>(count[1]) << 16) |
                                (static_cast<std::uint32_t>(count[2]) << 8) | count[3];
        // Bytes 00 00 01 00 give 256 and become 8. Counts with the top bit set, negative when read
        // as signed, are left as they are, so the reader still meets them.
        if (n > 8 && n < 0x80000000u)
        {
            count[0] = count[1] = count[2] = 0;
            count[3] = 8;
        }
    }
    unsigned sum = 0;
    // When loading fails only the walk is skipped; the clean-up below runs either way and must
    // cope with a table that was not filled.
    if (LevelObject::loadHighlights(input.bytes(), input.size()))
    {
        sum += static_cast<unsigned>(LevelObject::getHighlightCount() + LevelObject::getHighlightIconCount());
        LevelObject object;
        auto* node = new duz::scene::CEmptySceneNode(-1);
        device->getSceneManager()->getRootSceneNode()->addChild(node);
        object.setSceneNode(node);
        // Gives up the creation reference only after the node has been attached to the root, so
        // this is not the moment the node dies.
        node->drop();
        // With 2 icons the indices run from -1 to 3, so values outside the table are tried at both
        // ends.
        for (int h = -1; h <= LevelObject::getHighlightIconCount() + 1; ++h)
        {
            object.showHighlight(h);
            sum += object.getIcon() + (object.getHighlightNode() ? 1u : 0u);
            // Going back to -1 after each index makes every highlight start from the same state
            // and not from the one before it.
            object.showHighlight(-1);
        }
        // The object goes out of scope right after this, so its destructor runs with index 0 as
        // the last one shown, and before the tables are freed.
        object.showHighlight(0);
    }
    // The order matters: highlights, scene nodes and loaded resources are released while this
    // device is still the application's, and only then does the former one return. Anything left
    // behind would carry over into the next input.
    LevelObject::freeHighlights();
    SceneNodeManager::getInstance()->tearDown();
    device->getSceneManager()->getRootSceneNode()->removeAll();
    duz::collada::CResFileManager::s_Inst->unloadAll();
    app->setDevice(previous);
    (void)sum;
    return 0;
}

// Sets up a manager with known metatypes, loads the input both as objects and as spawn points,
// walks and spawns, then clears the shared state.
int fuzzObjectsFile(const std::uint8_t* data, std::size_t size)
{
    // A fixed metatype table: a plain object, a marker and a path, so that
    // records find metatypes and instances can be made.
    static const std::string metatypes = [] {
        using testsupport::ObjectRecordWriter;
        testsupport::ObjectHeadDesc plain;
        plain.name = "bench";
        testsupport::MarkerDesc marker;
        marker.head.type = 10;
        marker.head.name = "marker";
        testsupport::PathDesc path;
        path.head.type = 14;
        path.head.name = "path";
        path.values = {1, 2, 3};
        return ObjectRecordWriter::table({{ObjectRecordWriter::head(plain)},
                                          {ObjectRecordWriter::marker(marker)},
                                          {ObjectRecordWriter::path(path)}});
    }();
    // LevelObject keeps static state, so it is set up before the run and again after it.
    LevelObject::setup();
    // The table is a static string, so its bytes outlive the manager whether or not it copies
    // them.
    GameObjectManager::s_gom = new GameObjectManager(reinterpret_cast<const unsigned char*>(metatypes.data()),
                                                     static_cast<int>(metatypes.size()));
    FuzzGameBytes input(data, size);
    GameObjectManager* gom = GameObjectManager::s_gom;
    // The same bytes go through both loaders, so one input exercises two readers. They stay valid
    // until the function returns, which is after the manager has been cleared.
    gom->Load(input.bytes(), input.size());
    gom->LoadSpawnPoints(input.bytes(), input.size());
    unsigned sum = 0;
    // The spawn points the file gave, each with its list and constraints,
    // then the pool their lists ask for.
    for (SpawnPoint* point : SpawnPoint::s_spawnPoints)
    {
        const duz::core::vector3df p = point->getPosition();
        sum += fuzzTouchBytes(&p, sizeof p) + static_cast<unsigned>(point->getCountdown()) +
               static_cast<unsigned>(point->getConstraints()[SpawnPoint::CST_KIND]) + point->getTriangleIndex();
        // Used directly as an index into the two static tables, so a loaded point must carry a
        // metatype within them.
        const int m = point->getSpawnMetatype();
        for (int i = 0; i < SpawnPoint::s_metatypesCount[m]; ++i)
            sum += SpawnPoint::s_spawnMetatypes[m][i];
    }
    // Comes after both loads because the pool is made from the lists of the loaded points, and
    // before the walk so that the walk can meet the new instances.
    SpawnPoint::CreateAllSpawnInstances();
    for (int l = 0; l < 3; ++l)
        for (LevelObject* o = gom->GetFirst(l); o; o = o->getNext())
        {
            // Adding the three vectors uses all three getters with a single touch.
            const duz::core::vector3df p = o->GetPosition() + o->GetFront() + o->GetRight();
            sum += fuzzTouchBytes(&p, sizeof p) + o->GetMetatype() + o->GetMatID() + o->GetTriID();
            if (o->getName())
                sum += fuzzTouchBytes(reinterpret_cast<const std::uint8_t*>(o->getName()), std::strlen(o->getName()));
            if (auto* path = dynamic_cast<Path*>(o))
            {
                // Only touched when getWaypoint returns true, since a refused index need not have
                // set it. The indices run from -1 to getSize(), one outside each end.
                duz::core::vector3df w;
                for (int i = -1; i <= path->getSize(); ++i)
                    sum += path->getWaypoint(i, w) ? fuzzTouchBytes(&w, sizeof w) : 0u;
            }
        }
    // Each object spawned here is despawned at once, so the loop does not pile up instances. With
    // the three fixed metatypes it makes five tries, -1 to 3, and a null result is passed over.
    for (int m = -1; m <= gom->getMetatypeCount(); ++m)
        if (LevelObject* o = gom->SpawnGameObject(m))
            sum += static_cast<unsigned>(gom->despawn(o) != nullptr);
    // Also despawns whichever object now heads list 0, so one that the loop above did not make is
    // removed too.
    if (LevelObject* first = gom->GetFirst(0))
        gom->despawn(first);
    // The manager, the spawn instances and the LevelObject state are static and outlive this call;
    // left in place, they would make the next input's result depend on this one.
    GameObjectManager::Clear();
    SpawnPoint::ClearAllSpawnInstances();
    LevelObject::setup();
    (void)sum;
    return 0;
}

int fuzzCityList(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    char** names = nullptr;
    // The loader passes the array back through names and its length as the result. A count of zero
    // or less skips the walk.
    const int count = ZA3DAdavi::loadCityDesc(input.bytes(), input.size(), names);
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += fuzzTouchBytes(reinterpret_cast<const std::uint8_t*>(names[i]), std::strlen(names[i]) + 1);
    // Called with the same pair whatever the loader returned, so it has to accept a null array.
    ZA3DAdavi::freeCityDesc(names, count);
    (void)sum;
    return 0;
}

int fuzzPerfProfiles(const std::uint8_t* data, std::size_t size)
{
    // The input is read as the selector and as the profile file, for each
    // of a few devices and record indices.
    FuzzGameBytes input(data, size);
    unsigned sum = 0;
    for (const char* device : {"", "phone", "Pre", static_cast<const char*>(nullptr)})
    {
        // The choice comes back through the static s_perfConfig and not as a return value. An
        // unknown, an empty and a null device name are all tried.
        ZA3DAdavi::setPerformanceType(input.bytes(), input.size(), device);
        sum += static_cast<unsigned>(ZA3DAdavi::s_perfConfig);
    }
    for (int index : {0, 1, 2, 7, -1})
    {
        // Sets the record index by hand, so the loader also meets values such as 7 and -1 that the
        // selector may not have chosen for this input.
        ZA3DAdavi::s_perfConfig = index;
        if (ZA3DAdavi::loadPerformanceProfile(input.bytes(), input.size()))
        {
            sum += static_cast<unsigned>(ZA3DAdavi::s_phonePerformanceProfile.value) +
                   static_cast<unsigned>(ZA3DAdavi::s_phonePerformanceProfile.cityDistance);
            // There may be no suffix for a profile, so null is checked before strlen.
            if (const char* suffix = ZA3DAdavi::getTextureNameSuffix())
                sum += fuzzTouchBytes(reinterpret_cast<const std::uint8_t*>(suffix), std::strlen(suffix) + 1);
        }
    }
    // The profile is static; resetting it keeps the last loaded one from reaching the next input.
    ZA3DAdavi::resetPerformanceProfile();
    (void)sum;
    return 0;
}

// Loads and links the table, follows the links between rules, achievements and statistics, fires
// every hook, then tries saved values and clears the table.
int fuzzAchievements(const std::uint8_t* data, std::size_t size)
{
    using AM = AchievementManager;
    FuzzGameBytes input(data, size);
    BufferStream file(0, input.size(), input.bytes());
    AM::load(file);
    // Has to follow load, since it works on the loaded entries; the walks below use the links as
    // they stand after it.
    AM::init();
    unsigned sum = 0;
    // Every table entry and its links.
    for (int i = 0; i < AM::getRuleCount(); ++i)
    {
        const AM::AchievementRule* r = AM::getAchievementRuleFromID(i);
        sum += static_cast<unsigned>(r->type) + static_cast<unsigned>(r->stat) + static_cast<unsigned>(r->value);
        // The stored index is followed without a null check, so a link that survives init has to
        // name an existing achievement. The two loops below do the same for the other links.
        for (unsigned k = 0; k < r->achievements.size(); ++k)
            sum += static_cast<unsigned>(AM::getAchievementFromID(r->achievements[k])->titleTextId);
    }
    for (int i = 0; i < AM::getAchievementCount(); ++i)
    {
        const AM::Achievement* a = AM::getAchievementFromID(i);
        sum += static_cast<unsigned>(a->category) + static_cast<unsigned>(a->descriptionTextId) +
               static_cast<unsigned>(a->titleTextId);
        for (int k = 0; k < a->ruleCount; ++k)
            sum += static_cast<unsigned>(AM::getAchievementRuleFromID(a->rules[k])->value);
    }
    for (int i = 0; i < AM::getStatCount(); ++i)
    {
        const AM::Stat* s = AM::getStatFromID(i);
        for (unsigned k = 0; k < s->rules.size(); ++k)
            sum += static_cast<unsigned>(AM::getAchievementRuleFromID(s->rules[k])->stat);
    }
    // Every hook, with values the rules may compare against, then walks
    // one past each end of the tables.
    for (int round = 0; round < 2; ++round)
    {
        // The first round uses small values and the second large ones: v is 1, then 1000, so v %
        // 33 is 1, then 10, and round * 31 is 0, then 31.
        const int v = round ? 1000 : 1;
        AM::recordDeath(false, round * 5, round != 0);
        AM::recordDeath(true, 0, false);
        AM::recordHealthPack(v % 33);
        AM::recordArmor(round);
        AM::recordDroppedCash(v);
        AM::recordMissionCash(v);
        AM::recordCashSpent(v);
        // No vehicle is given, so the hook has to accept null.
        AM::recordDestroyedVehicle(nullptr);
        AM::recordRepair(v);
        AM::recordVehicleSpeed(v);
        AM::recordDrift(v);
        AM::recordJump(v);
        AM::recordKmDriven();
        AM::recordDamage(v);
        AM::recordRanOverPed();
        AM::recordCarStolen(round * 31);
        AM::recordBadgesEscaped(v);
        AM::recordNbArrests();
        AM::recordEndChapter();
        AM::recordWantedLevel(round * 6);
        AM::recordWeapon(3, round != 0);
        AM::recordShopWeapon(round);
        AM::recordShopCarRental(round);
        AM::recordOnJump(round * 35);
        AM::recordTaxiSideMission();
        AM::recordAmbulanceSideMission();
        AM::recordDeliverySideMission();
        AM::recordMissionEnded();
    }
    // Runs after the hooks, so the rules are checked against changed statistics. The ids -1 and
    // getStatCount() lie outside the table and must be refused.
    for (int n = -1; n <= AM::getStatCount(); ++n)
        AM::updateStat(n);
    for (int i = -1; i <= AM::getRuleCount(); ++i)
        AM::updateRule(i);
    for (int i = -1; i <= AM::getAchievementCount(); ++i)
        AM::checkAchievement(i);
    for (int i = 0; i < AM::getStatCount(); ++i)
    {
        char text[64];
        // Makes the buffer an empty text first, so touchText finds a terminator even if
        // formatString writes nothing.
        text[0] = 0;
        AM::getStatFromID(i)->formatString(text, sizeof text);
        sum += touchText(text);
    }
    // Empties the queue of completed achievements: each call takes one off, and null ends the
    // loop.
    while (AM::Achievement* a = AM::popCompletedAchievement())
        sum += static_cast<unsigned>(a->titleTextId);
    AM::setNextAchievementAsCompleted();
    // For a table of 49 statistics, 48 is the last valid index and 49 the first one outside; -1
    // lies below the range. The 4 and 3 passed below are the lengths of these arrays and must
    // change with them.
    const std::int32_t statIndex[] = {-1, 20, 48, 49};
    const std::int32_t statValue[] = {5, 10, 3, 7};
    const std::int32_t done[] = {-1, 0, 1};
    AM::restoreSaved(statIndex, statValue, 4, done, 3);
    sum += static_cast<unsigned>(AM::GetNumAchievementCompleted());
    // The manager's data is static, so both values and tables are dropped before the next input
    // loads its own.
    AM::reset();
    AM::clear();
    (void)sum;
    return 0;
}

int fuzzMissions(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    BufferStream file(0, input.size(), input.bytes());
    Mission missions;
    missions.load(file);
    unsigned sum = 0;
    // Every record, and one past each end of the table.
    for (int i = -1; i <= missions.getMissionCount(); ++i)
    {
        const Structs::MissionRecord* r = missions.mission(i);
        if (!r)
            continue;
        sum += static_cast<unsigned>(r->titleAnimation) + static_cast<unsigned>(r->cashReward) +
               static_cast<unsigned>(r->endMessageTextId) + static_cast<unsigned>(r->nameTextId) +
               static_cast<unsigned>(r->locationTextId) + static_cast<unsigned>(r->objectiveTextId) +
               static_cast<unsigned>(r->typeTextId);
        sum += fuzzTouchBytes(r->giverIconLabel.c_str(), r->giverIconLabel.size() + 1);
        sum += fuzzTouchBytes(r->titleSpriteBank.c_str(), r->titleSpriteBank.size() + 1);
    }
    (void)sum;
    return 0;
}

int fuzzSavedGame(const std::uint8_t* data, std::size_t size)
{
    using AM = AchievementManager;
    // The statistics and achievements the file may name, afresh for every
    // input: 49 statistics and eight achievements over them.
    static const std::string table = [] {
        testsupport::MissionTableBuilder b;
        b.standardStats();
        for (int i = 0; i < 8; ++i)
            b.achievement(i % 3, {b.rule(3, 20 + i, 5)});
        return b.achievements();
    }();
    BufferStream tableBytes(0, static_cast<int>(table.size()), const_cast<char*>(table.data()));
    AM::load(tableBytes);
    AM::init();
    GSLoading::setGameLoaded(false);

    FuzzGameBytes input(data, size);
    unsigned sum = 0;
    {
        BufferStream bytes(0, input.size(), input.bytes());
        sum += SaveGame().LoadAndApply(bytes) ? 1u : 0u;
    }
    {
        BufferStream bytes(0, input.size(), input.bytes());
        sum += Preferences().LoadAndApply(bytes) ? 1u : 0u;
    }
    // What was applied, walked.
    for (int i = 0; i < AM::getStatCount(); ++i)
        sum += static_cast<unsigned>(AM::getStatFromID(i)->value);
    sum += static_cast<unsigned>(AM::GetNumAchievementCompleted()) + (AM::hasNewCompletedAchievements() ? 1u : 0u);
    sum += static_cast<unsigned>(Menus::OptionGameSettings::GetOrientation());
    (void)sum;
    AM::clear();
    return 0;
}

int fuzzScripts(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    BufferStream file(0, input.size(), input.bytes());
    ScriptManager* manager = ScriptManager::getInstance();
    manager->loadScripts(file);
    unsigned sum = 0;
    // Every script, one past each end of the table, and every command of
    // each through peekCommand, one past each end too.
    for (int n = -1; n <= manager->getScriptCount(); ++n)
    {
        const Script* script = manager->findScript(n);
        if (!script)
            continue;
        sum += static_cast<unsigned>(script->getState()) + static_cast<unsigned>(script->getMissionId());
        for (int i = -1; i <= script->getCommandCount(); ++i)
        {
            const Structs::ScriptCommand* command = script->peekCommand(i);
            if (!command)
                continue;
            sum += static_cast<unsigned>(command->opcode);
            for (int k = 0; k < 3; ++k)
            {
                sum += static_cast<unsigned>(command->value(k));
                if (const char* name = command->name(k))
                    sum += fuzzTouchBytes(name, std::strlen(name) + 1);
            }
        }
    }
    manager->deleteScripts();
    (void)sum;
    return 0;
}

} // namespace rookfuzz
