// Files of tagged blocks (the saved game, the preferences): each block is a
// type, the length of its payload and the payload, written and read through
// a DataStream, each checked to move exactly as many bytes as it should.
#pragma once

class DataStream;
class Stream;

class Persistence
{
public:
    //! The type of the version block each file begins with.
    static const int VERSION_TYPE = -1;
    //! The version block's value; readers do not compare it.
    static const int VERSION = 0x10105;

    //! A bare header: reads the next block's type and payload length.
    class Block
    {
    public:
        explicit Block(int type = 0) : type(type) {}
        virtual ~Block() {}
        virtual void Read(DataStream* stream);
        virtual void Write(DataStream* stream) const;
        //! The whole block in bytes.
        virtual int Size() const { return 8; }

        int type;
        //! As stored; held, not used to skip.
        int length = 0;
    };

    class BlockInt : public Block
    {
    public:
        explicit BlockInt(int type = 0, int value = 0) : Block(type), value(value) {}
        void Read(DataStream* stream) override;
        void Write(DataStream* stream) const override;
        int Size() const override { return 12; }

        int value;
    };

    class BlockIntPair : public Block
    {
    public:
        explicit BlockIntPair(int type = 0, int first = 0, int second = 0) : Block(type), first(first), second(second)
        {
        }
        void Read(DataStream* stream) override;
        void Write(DataStream* stream) const override;
        int Size() const override { return 16; }

        int first;
        int second;
    };

    //! A length n and n bytes, no terminator; the block owns its text.
    class BlockString : public Block
    {
    public:
        explicit BlockString(int type = 0, const char* text = nullptr);
        ~BlockString() override;
        BlockString(const BlockString&) = delete;
        BlockString& operator=(const BlockString&) = delete;
        //! A negative length, or one beyond the bytes left, stops after it:
        //! no text, and the block reads short.
        void Read(DataStream* stream) override;
        void Write(DataStream* stream) const override;
        //! A refused length is kept as read: the size then saturates rather
        //! than wrap, still differing from the bytes moved.
        int Size() const override { return textLength > 0x7FFFFFFF - 12 ? 0x7FFFFFFF : 12 + textLength; }

        const char* getText() const { return text ? text : ""; }
        void setText(const char* newText);

        char* text = nullptr;
        int textLength = 0;
    };

    virtual ~Persistence() {}

    //! Opens the file whole and applies it (LoadAndApply of the bytes);
    //! false for a null path or a file that will not open.
    bool LoadAndApply(const char* path);
    //! Applies the blocks from the stream's position; a bare block file
    //! applies nothing (false). The saved game and the preferences read
    //! their own blocks.
    virtual bool LoadAndApply(Stream&) { return false; }

    void SetDataStream(DataStream* stream) { m_stream = stream; }
    DataStream* GetDataStream() const { return m_stream; }

    //! True when the block moved the stream by exactly its Size().
    bool WriteBlock(const Block& block);
    bool ReadBlock(Block& block);
    //! ReadBlock, then back to where it started.
    bool PeekBlock(Block& block);
    //! Back to the start of the data.
    bool Reset();
    //! From the position, to the start of the first block of type; false at
    //! the end of the data or at a block whose length is negative or runs
    //! past the end.
    bool SeekBlock(int type);
    //! Past a block whose header was peeked (an unknown type); false when
    //! its length is negative or runs past the end of the data.
    bool SkipBlock(const Block& header);

private:
    bool ready() const;

    DataStream* m_stream = nullptr;
};
