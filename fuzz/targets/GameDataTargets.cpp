// The game's own data files, each read through its memory entry from an
// exactly sized copy of the input: text packs, the text-style table, the
// resource index, world descriptors, the radio tables and tagged-block
// files (saved game, preferences). Whatever loads is walked in full.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/FileManager.h"
#include "Core/IStreamBase.h"
#include "Core/Persistence.h"
#include "Core/RadioStationController.h"
#include "Core/StringManager.h"
#include "Core/WorldDescriptor.h"
#include "os/os.h"

#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{

// An exactly sized copy of the input (a read one byte past it is caught)
// and a read-only memory stream over it.
class FuzzGameBytes
{
public:
    FuzzGameBytes(const std::uint8_t* data, std::size_t size)
        : Size(size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size)), Block(new std::uint8_t[size ? size : 1])
    {
        if (size)
            std::memcpy(Block.get(), data, size);
    }
    int size() const { return Size; }
    std::uint8_t* bytes() const { return Block.get(); }

private:
    int Size;
    std::unique_ptr<std::uint8_t[]> Block;
};

// The game's file handle over memory, as the text packs are read through.
class FuzzPackHandle : public IStreamBase
{
public:
    FuzzPackHandle(const std::uint8_t* bytes, int size) : Bytes(bytes), Size(size) {}
    int64_t size() const override { return Size; }
    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    int64_t read(unsigned char* buffer, int64_t count) override
    {
        if (count <= 0)
            return 0;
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

unsigned touchText(const char* text)
{
    return text ? fuzzTouchBytes(text, std::strlen(text) + 1) : 0;
}

} // namespace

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
        std::uint8_t* count = input.bytes();
        const int most = (input.size() - 2) / 2 + 1;
        if ((count[0] | (count[1] << 8)) > most)
        {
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
        for (int i = 0; i < 300; ++i)
            sum += touchText(strings.getString(i));
        sum += touchText(strings.getString(0xFFF));
        (void)sum;
    }
    return 0;
}

int fuzzTextStyles(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    BufferStream stream(0, input.size(), input.bytes());
    StringManager strings;
    strings.loadStyles(stream);
    unsigned sum = 0;
    for (const Structs::TextStyle* style : strings.getStyles())
        sum += fuzzTouchBytes(style->name.c_str(), style->name.size() + 1) + static_cast<unsigned>(style->id);
    (void)sum;
    return 0;
}

int fuzzResourceIndex(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    FileManager index(input.bytes(), input.size());
    unsigned sum = 0;
    for (int id = -1; id <= index._GetNumMappings(); ++id)
        sum += touchText(index._GetDvdName(id)) + touchText(index._GetName(id));
    if (index._GetNumMappings() > 0)
    {
        sum += static_cast<unsigned>(index._GetId(index._GetName(0)));
        sum += static_cast<unsigned>(index._GetIdFromDvdName(index._GetDvdName(0)));
        sum += static_cast<unsigned>(index._GetResIdsFromDvdFolder("", nullptr, 0));
    }
    (void)sum;
    return 0;
}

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
    BufferStream stations(0, input.size(), input.bytes());
    BufferStream ads(0, input.size(), input.bytes());
    duz::os::Randomizer::reset();
    RadioStationController radio(stations, ads);
    unsigned sum = 0;
    for (int s = -1; s <= radio.getNumStations(); ++s)
        for (int draw = 0; draw < 3; ++draw)
            sum += static_cast<unsigned>(radio.selectRandomSong(s)) + static_cast<unsigned>(radio.selectRandomJingle(s));
    for (int draw = 0; draw < 3; ++draw)
        sum += static_cast<unsigned>(radio.selectRandomAd());
    (void)sum;
    return 0;
}

int fuzzTaggedBlocks(const std::uint8_t* data, std::size_t size)
{
    FuzzGameBytes input(data, size);
    BufferStream buffer(0, input.size(), input.bytes());
    DataStream stream(buffer, DataStream::LITTLE);
    Persistence file;
    file.SetDataStream(&stream);
    unsigned sum = 0;
    // Every block by its header, read as the kind its type suggests (the
    // readers know their types; here any block may be any kind).
    for (int guard = 0; guard < 4096; ++guard)
    {
        Persistence::Block header;
        if (!file.PeekBlock(header))
            break;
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
        file.Reset();
        if (file.SeekBlock(type))
        {
            Persistence::BlockString block;
            file.ReadBlock(block);
            sum += touchText(block.getText());
        }
    }
    (void)sum;
    return 0;
}

} // namespace rookfuzz
