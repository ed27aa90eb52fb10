// Faults for the files written whole or not at all: writes that fail from
// a byte offset on, a file-size limit standing for a full disk, and a
// writer killed in the middle; and the folder's listing, to show that no
// temporary file is left.
#pragma once

#include "Core/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace atomicsave
{

//! The names in the folder, sorted, without "." and "..".
inline std::vector<std::string> folderEntries(const std::string& folder = ".")
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

//! Writes succeed up to `limit` bytes in all (the write that crosses it is
//! cut short there), then fail with ENOSPC, while the object lives.
class WritesFailingFrom
{
public:
    explicit WritesFailingFrom(std::size_t limit) : m_limit(limit)
    {
        m_hooks.write = [this](int fd, const void* data, std::size_t count) -> long {
            if (m_written >= m_limit)
            {
                errno = ENOSPC;
                return -1;
            }
            const std::size_t n = std::min(count, m_limit - m_written);
            const long done = static_cast<long>(::write(fd, data, n));
            if (done > 0)
                m_written += static_cast<std::size_t>(done);
            return done;
        };
        AtomicFileWriter::setHooks(&m_hooks);
    }
    ~WritesFailingFrom() { AtomicFileWriter::setHooks(nullptr); }
    WritesFailingFrom(const WritesFailingFrom&) = delete;
    WritesFailingFrom& operator=(const WritesFailingFrom&) = delete;

private:
    AtomicFileWriter::Hooks m_hooks;
    std::size_t m_limit;
    std::size_t m_written = 0;
};

//! Runs `save` in a child process whose files may not grow past `limit`
//! bytes (a full disk: writes beyond it fail with EFBIG); the child's
//! answer, or -1 when it did not end normally.
inline int saveUnderFileSizeLimit(const std::function<bool()>& save, rlim_t limit)
{
    const pid_t child = fork();
    if (child == 0)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r;
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(save() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

//! Runs `save` in a child process that is killed (SIGKILL) once `bytes`
//! bytes of the new file have reached the disk; true when it died so.
inline bool saveKilledAfter(const std::function<bool()>& save, std::size_t bytes)
{
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0)
    {
        close(ready[0]);
        static std::size_t written;
        static int signal;
        written = 0;
        signal = ready[1];
        static AtomicFileWriter::Hooks hooks;
        hooks.write = [bytes](int fd, const void* data, std::size_t count) -> long {
            const long done = static_cast<long>(::write(fd, data, count));
            if (done > 0)
                written += static_cast<std::size_t>(done);
            if (written >= bytes)
            {
                const char c = 1;
                (void)!::write(signal, &c, 1);
                for (;;)
                    pause();
            }
            return done;
        };
        AtomicFileWriter::setHooks(&hooks);
        save();
        _exit(3);
    }
    close(ready[1]);
    char c = 0;
    const bool reached = child > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (child > 0)
        kill(child, SIGKILL);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace atomicsave
