// The file back end through which the SWF player opens files by path: a
// stdio FILE is the stream's state. The player declares these functions and
// the game provides them.
#include "base/ev_file.h"

#include <cassert>
#include <cstdio>

void* fs_open_func(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

int fs_read_func(void* dst, int bytes, void* appdata)
{
    assert(dst && appdata);
    return static_cast<int>(std::fread(dst, 1, static_cast<size_t>(bytes), static_cast<FILE*>(appdata)));
}

int fs_write_func(const void* src, int bytes, void* appdata)
{
    assert(src && appdata);
    return static_cast<int>(std::fwrite(src, 1, static_cast<size_t>(bytes), static_cast<FILE*>(appdata)));
}

int fs_seek_func(int position, void* appdata)
{
    assert(appdata);
    FILE* file = static_cast<FILE*>(appdata);
    // A read that hit the end leaves the end mark set; a seek starts afresh.
    std::clearerr(file);
    return std::fseek(file, position, SEEK_SET) == 0 ? 0 : -1;
}

int fs_seek_to_end_func(void* appdata)
{
    assert(appdata);
    return std::fseek(static_cast<FILE*>(appdata), 0, SEEK_END) == 0 ? 0 : -1;
}

int fs_tell_func(const void* appdata)
{
    assert(appdata);
    return static_cast<int>(std::ftell(static_cast<FILE*>(const_cast<void*>(appdata))));
}

bool fs_get_eof_func(void* appdata)
{
    assert(appdata);
    return std::feof(static_cast<FILE*>(appdata)) != 0;
}

int fs_close_func(void* appdata)
{
    assert(appdata);
    return std::fclose(static_cast<FILE*>(appdata)) == 0 ? 0 : -1;
}
