/*
 * Collects bytes in a buffer, sends them through flush to a descriptor, and gives them the
 * target's name by a rename in Commit. Up to that rename each failing step goes through fail,
 * whose flag is never cleared, so one failure makes Commit return false. m_named says whether a
 * temporary name is on the disk, and removeTemporary acts on that alone. Commit and Abandon both
 * leave m_fd at -1, after which Write takes nothing and another Commit fails.
 */
#include "Core/AtomicFileWriter.h"

#include "Core/Logs.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One pointer for all writers. The hooks are not copied, so they must outlive their use.
const AtomicFileWriter::Hooks* s_atomicHooks = nullptr;

const std::size_t kAtomicBufferSize = 4096;

long atomicWrite(int fd, const void* data, std::size_t count)
{
    if (s_atomicHooks && s_atomicHooks->write)
        return s_atomicHooks->write(fd, data, count);
    return static_cast<long>(::write(fd, data, count));
}

int atomicFsync(int fd)
{
    if (s_atomicHooks && s_atomicHooks->fsync)
        return s_atomicHooks->fsync(fd);
    return ::fsync(fd);
}

int atomicClose(int fd)
{
    if (s_atomicHooks && s_atomicHooks->close)
        return s_atomicHooks->close(fd);
    return ::close(fd);
}

int atomicRename(const char* from, const char* to)
{
    if (s_atomicHooks && s_atomicHooks->rename)
        return s_atomicHooks->rename(from, to);
    return std::rename(from, to);
}

// The temporary must share the target's folder because a rename cannot cross file systems.
// "saves/a.sav" gives "saves", "/a.sav" gives "/" and "a.sav" gives ".".
std::string atomicFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void atomicLog(const std::string& what, const std::string& path, int error)
{
    Logs::error(("Save: " + what + " " + path + ": " + std::strerror(error)).c_str());
}
} // namespace

void AtomicFileWriter::setHooks(const Hooks* hooks)
{
    s_atomicHooks = hooks;
}

AtomicFileWriter::AtomicFileWriter(const std::string& target)
    : m_target(target), m_temporary(TemporaryName(target)), m_folder(atomicFolderOf(target))
{
    m_buffer.reserve(kAtomicBufferSize);
#ifdef O_TMPFILE
    // Unnamed until the commit: a process killed before it leaves nothing.
    m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    m_unnamed = m_fd >= 0;
#endif
    if (m_fd < 0)
    {
        // Reached when no unnamed file could be made. O_TRUNC empties a temporary left by an
        // earlier writer.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        m_named = m_fd >= 0;
    }
    if (m_fd < 0)
    {
        atomicLog("cannot create a file beside", m_target, errno);
        m_failed = true;
        return;
    }
    m_open = true;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

int AtomicFileWriter::Write(const void* data, int count)
{
    if (m_fd < 0 || m_failed || count <= 0 || !data)
        return 0;
    // Compared by subtraction because m_taken + count could overflow an int.
    if (count > INT_MAX - m_taken)
    {
        errno = EFBIG;
        fail("too long a file");
        return 0;
    }
    const char* bytes = static_cast<const char*>(data);
    int left = count;
    while (left > 0)
    {
        // With an empty buffer, 10000 bytes go out as two blocks of 4096, and 1808 stay buffered
        // for Commit.
        const std::size_t room = kAtomicBufferSize - m_buffer.size();
        const std::size_t n = static_cast<std::size_t>(left) < room ? static_cast<std::size_t>(left) : room;
        m_buffer.insert(m_buffer.end(), bytes, bytes + n);
        bytes += n;
        left -= static_cast<int>(n);
        // Flushing as soon as the buffer is full keeps room above zero on the next pass; otherwise
        // the loop would not advance.
        if (m_buffer.size() == kAtomicBufferSize && !flush())
            return 0;
    }
    m_taken += count;
    return count;
}

int AtomicFileWriter::Seek(int offset, int whence)
{
    if ((whence == 1 && offset == 0) || (whence == 0 && offset == m_taken))
        return 0;
    return -1;
}

void AtomicFileWriter::Close()
{
    Abandon();
}

// Logs only the first failure, with the errno of that moment, so callers must set errno before
// calling. The constant false lets them return it directly.
bool AtomicFileWriter::fail(const char* step)
{
    if (!m_failed)
        atomicLog(step, m_target, errno);
    m_failed = true;
    return false;
}

bool AtomicFileWriter::flush()
{
    std::size_t done = 0;
    while (done < m_buffer.size())
    {
        // A hook may return -1 without setting errno; a stale EINTR would then repeat the write
        // forever.
        errno = 0;
        const long n = atomicWrite(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write that takes nothing is a full disk that did not say so.
            if (n == 0)
                errno = ENOSPC;
            return fail("cannot write");
        }
        // A write may take less than asked: if 1000 of 4096 bytes go, the next pass offers the
        // remaining 3096.
        done += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
    return true;
}

// linkat does not replace an existing name, so an old temporary has to be unlinked first.
bool AtomicFileWriter::giveName()
{
    if (!m_unnamed)
        return true;
    // A temporary left by a writer killed between naming and renaming.
    if (::unlink(m_temporary.c_str()) != 0 && errno != ENOENT)
        return fail("cannot clear the old temporary of");
#ifdef AT_EMPTY_PATH
    if (::linkat(m_fd, "", AT_FDCWD, m_temporary.c_str(), AT_EMPTY_PATH) == 0)
    {
        m_named = true;
        m_unnamed = false;
        return true;
    }
#endif
    // Without the privilege the empty path needs, through the process's
    // view of its descriptors.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes linkat name the open file
    // instead of the link.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_temporary.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return fail("cannot name the new file of");
    m_named = true;
    m_unnamed = false;
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (m_fd < 0 || m_failed)
    {
        Abandon();
        return false;
    }
    bool ok = flush();
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (ok && atomicFsync(m_fd) != 0)
        ok = fail("cannot flush to the disk");
    if (ok)
        ok = giveName();
    // Cleared before the close so that no later Abandon closes the same number again, which may by
    // then belong to another file. The close runs even after a failure, to release the descriptor.
    const int fd = m_fd;
    m_fd = -1;
    m_open = false;
    if (atomicClose(fd) != 0 && ok)
        ok = fail("cannot close");
    if (ok && atomicRename(m_temporary.c_str(), m_target.c_str()) != 0)
        ok = fail("cannot replace");
    if (!ok)
    {
        removeTemporary();
        return false;
    }
    // The rename used up the temporary name; a later removeTemporary must not unlink a file that
    // has since taken it.
    m_named = false;
    // The new name is durable only once the folder is. The file is in the
    // target's place by now and the previous one is gone: a folder that
    // cannot be flushed is said, and the save is still the one a reader
    // finds (answering false would have the caller report a save that
    // happened as one that did not).
    const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
    {
        atomicLog("cannot open the folder of", m_target, errno);
        return true;
    }
    if (atomicFsync(folder) != 0)
        atomicLog("cannot flush the folder of", m_target, errno);
    ::close(folder);
    return true;
}

// Can be repeated, and does nothing after a Commit. An unnamed file disappears with its
// descriptor; a named one needs the unlink.
void AtomicFileWriter::Abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_open = false;
    m_buffer.clear();
    removeTemporary();
}

void AtomicFileWriter::removeTemporary()
{
    if (m_named)
        ::unlink(m_temporary.c_str());
    m_named = false;
}
