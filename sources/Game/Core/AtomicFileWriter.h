// A file replaced whole or not at all. The bytes go to a temporary file in
// the target's folder (an unnamed one where the system offers it, so that a
// writer killed mid-way leaves nothing behind; else "<target>.tmp"); only
// when every write, the flush to the disk and the close succeeded does the
// temporary take the target's name, and the folder is flushed too. Any
// failure removes the temporary and leaves the previous file byte for byte.
//
//     AtomicFileWriter out("./RookmereDEMO.sav");
//     DataStream data(out, DataStream::LITTLE);
//     ... write ...
//     const bool saved = out.Commit();
#pragma once

#include "Core/Stream.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class AtomicFileWriter : public Stream
{
public:
    //! Stand-ins for the system calls, for tests that make each step fail
    //! (a full disk, a failing close); an empty one is the call itself.
    struct Hooks
    {
        std::function<long(int fd, const void* data, std::size_t count)> write;
        std::function<int(int fd)> fsync;
        std::function<int(int fd)> close;
        std::function<int(const char* from, const char* to)> rename;
    };
    //! Null puts the system calls back.
    static void setHooks(const Hooks* hooks);

    //! The named temporary's name: the target's with ".tmp" added.
    static std::string TemporaryName(const std::string& target) { return target + ".tmp"; }

    //! Opens the temporary; IsOpen() tells whether that worked.
    explicit AtomicFileWriter(const std::string& target);
    //! An uncommitted file is abandoned.
    ~AtomicFileWriter() override;

    using Stream::Read;
    using Stream::Write;
    int Read(void*, int) override { return 0; }
    //! Buffers the bytes and writes them out as the buffer fills; once a
    //! write failed nothing more is taken (0).
    int Write(const void* data, int count) override;
    //! Only to where it stands (0); any other move fails (-1).
    int Seek(int offset, int whence) override;
    //! The bytes taken so far.
    int Tell() override { return m_taken; }
    //! Abandons.
    void Close() override;

    //! Writes out the rest, flushes to the disk, closes, puts the file in
    //! the target's place and flushes the folder; true when the file took
    //! the target's place (a folder that cannot be flushed after that is
    //! logged). On false the target is as it was and no temporary remains.
    bool Commit();
    //! Drops what was written; the target stays as it was.
    void Abandon();
    bool Failed() const { return m_failed; }

private:
    bool flush();
    bool fail(const char* step);
    bool giveName();
    void removeTemporary();

    std::string m_target;
    std::string m_temporary;
    std::string m_folder;
    int m_fd = -1;
    //! The file has no name yet (made unnamed in the folder).
    bool m_unnamed = false;
    //! The temporary's name exists on the disk and is ours to remove.
    bool m_named = false;
    bool m_failed = false;
    int m_taken = 0;
    std::vector<char> m_buffer;
};
