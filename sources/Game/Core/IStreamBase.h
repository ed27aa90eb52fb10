// File handles handed out by the game's file layer and given back with
// FileSystemBase::closeFile.
#pragma once

#include <cstdint>

class IStreamBase
{
public:
    virtual ~IStreamBase() {}
    virtual int64_t size() const = 0;
    virtual bool canRead() const = 0;
    virtual bool canWrite() const = 0;
    //! Returns the count read (0 when the handle cannot read).
    virtual int64_t read(unsigned char* buffer, int64_t count) = 0;
    //! Returns the count written (0 when the handle cannot write).
    virtual int64_t write(const unsigned char* data, int64_t count) = 0;
};

class IFileStream : public IStreamBase
{
public:
    //! From the start; 0 on success.
    virtual int seek(int64_t position) = 0;
    virtual int64_t tell() const = 0;
};
