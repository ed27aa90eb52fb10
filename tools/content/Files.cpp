/*
 * Reads and writes whole files as unchanged binary bytes, the container overloads passing through
 * one stdio writer and one stream reader.
 */
#include "content/Files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace content
{

bool writeFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Empty content skips fwrite, since an empty vector's data() may be null; fopen has already
    // made the empty file.
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose flushes what stdio still buffers, so a write error may first show here. It runs after
    // a failed fwrite too, to release the handle.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

bool writeFile(const std::string& path, const std::string& contents)
{
    return writeFile(path, contents.data(), contents.size());
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& contents)
{
    return writeFile(path, contents.data(), contents.size());
}

bool readFile(const std::string& path, std::string& contents)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& contents)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    contents.assign(text.begin(), text.end());
    return true;
}

std::string readFile(const std::string& path)
{
    std::string contents;
    // To this caller a failure looks the same as an empty file.
    if (!readFile(path, contents))
        contents.clear();
    return contents;
}

} // namespace content
