/*
 * Walks a stream of typed, length-prefixed blocks, reading, writing, peeking and skipping them.
 * Each block class moves its own header and payload, and the wrappers compare the distance the
 * stream moved with the block's Size(). The stream is set by the caller beforehand and is not
 * freed here; without an open one these operations return false.
 */
#include "Core/Persistence.h"

#include "Core/DataStream.h"
#include "Core/FileStream.h"
#include "Core/Logs.h"
#include "core/DuzAlloc.h"

#include <cstdint>
#include <cstring>

bool Persistence::LoadAndApply(const char* path)
{
    if (!path)
        return false;
    FileStream file(path, 1);
    if (!file.IsValid())
        return false;
    // Virtual call: a derived class's override reads the blocks. The file lives only until this
    // returns.
    return LoadAndApply(file);
}

void Persistence::Block::Read(DataStream* stream)
{
    type = stream->ReadInt();
    length = stream->ReadInt();
}

void Persistence::Block::Write(DataStream* stream) const
{
    stream->WriteInt(type);
    // Size() is virtual, so a derived block stores its own payload length: 12 - 8 = 4 for
    // BlockInt. The length member plays no part in writing.
    stream->WriteInt(Size() - 8);
}

void Persistence::BlockInt::Read(DataStream* stream)
{
    Block::Read(stream);
    value = stream->ReadInt();
}

void Persistence::BlockInt::Write(DataStream* stream) const
{
    Block::Write(stream);
    stream->WriteInt(value);
}

void Persistence::BlockIntPair::Read(DataStream* stream)
{
    Block::Read(stream);
    first = stream->ReadInt();
    second = stream->ReadInt();
}

void Persistence::BlockIntPair::Write(DataStream* stream) const
{
    Block::Write(stream);
    stream->WriteInt(first);
    stream->WriteInt(second);
}

Persistence::BlockString::BlockString(int type, const char* initial) : Block(type)
{
    setText(initial);
}

Persistence::BlockString::~BlockString()
{
    CustomFree(text);
}

void Persistence::BlockString::setText(const char* newText)
{
    CustomFree(text);
    text = nullptr;
    textLength = 0;
    if (!newText)
        return;
    const size_t n = std::strlen(newText);
    text = static_cast<char*>(CustomAlloc(static_cast<unsigned int>(n + 1)));
    if (!text)
        return;
    std::memcpy(text, newText, n + 1);
    textLength = static_cast<int>(n);
}

void Persistence::BlockString::Read(DataStream* stream)
{
    Block::Read(stream);
    CustomFree(text);
    text = nullptr;
    textLength = stream->ReadInt();
    // A length the data cannot hold is refused; Size() then differs from
    // the bytes moved, so the read reports failure.
    if (textLength < 0 || textLength > stream->Remaining())
    {
        if (textLength >= 0)
            Logs::error("Text block longer than the data");
        return;
    }
    text = static_cast<char*>(CustomAlloc(static_cast<unsigned int>(textLength) + 1));
    if (!text)
        return;
    const int got = textLength > 0 ? stream->Read(text, textLength) : 0;
    // Ends the text after the bytes that actually arrived, so a short or failed read still leaves
    // a terminated string.
    text[got > 0 ? got : 0] = 0;
}

void Persistence::BlockString::Write(DataStream* stream) const
{
    Block::Write(stream);
    stream->WriteInt(textLength);
    if (textLength > 0 && text)
        stream->Write(text, textLength);
}

bool Persistence::ready() const
{
    return m_stream && m_stream->IsOpen();
}

bool Persistence::WriteBlock(const Block& block)
{
    if (!ready())
        return false;
    const int at = m_stream->Tell();
    block.Write(m_stream);
    return m_stream->Tell() - at == block.Size();
}

bool Persistence::ReadBlock(Block& block)
{
    if (!ready())
        return false;
    const int at = m_stream->Tell();
    block.Read(m_stream);
    // Size() must be asked after the read, since a text block's size follows the length just read:
    // 5 characters make 8 + 4 + 5 = 17.
    return m_stream->Tell() - at == block.Size();
}

bool Persistence::PeekBlock(Block& block)
{
    if (!ready())
        return false;
    const int at = m_stream->Tell();
    const bool read = ReadBlock(block);
    // Runs even when the read failed, so the position is restored either way; a bare header moves
    // back by 8.
    m_stream->Seek(at - m_stream->Tell(), 1);
    return read;
}

bool Persistence::Reset()
{
    if (!ready())
        return false;
    m_stream->Seek(0, 0);
    return true;
}

bool Persistence::SkipBlock(const Block& header)
{
    if (!ready())
        return false;
    // Summed in 64 bits so that a length near the int limit cannot wrap. The position must be at
    // the block's start, as PeekBlock leaves it.
    const int64_t distance = static_cast<int64_t>(header.length) + 8;
    if (header.length < 0 || distance > m_stream->Remaining())
    {
        Logs::error("Block length beyond the data");
        return false;
    }
    m_stream->Seek(static_cast<int>(distance), 1);
    return true;
}

// A match leaves the position on the block's header, ready for ReadBlock. Each skip advances at
// least 8 bytes, because negative lengths are refused, so the loop ends.
bool Persistence::SeekBlock(int type)
{
    while (ready())
    {
        Block header;
        if (!PeekBlock(header))
            return false;
        if (header.type == type)
            return true;
        if (!SkipBlock(header))
            return false;
    }
    return false;
}
