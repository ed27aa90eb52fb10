/*
 * Decodes an image with ImageMagick's command-line tools: identify gives the size, convert the raw
 * RGBA bytes, and the two must agree.
 */
#include "support/ImageFileBuilders.h"

#include <cstdio>
#include <string>

namespace imgfix
{

namespace
{
bool runCapture(const std::string& command, Bytes& out)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return false;
    unsigned char buf[4096];
    size_t n;
    // Output is appended until the pipe closes; only then does pclose() give the exit status, and
    // anything but zero counts as failure.
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.insert(out.end(), buf, buf + n);
    return pclose(p) == 0;
}
std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
    {
        // A quote inside the text closes the string, adds an escaped quote and reopens it: it's
        // becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}
} // namespace

bool decodeWithTool(const std::string& path, Decoded& out)
{
    Bytes size;
    if (!runCapture("identify -format '%w %h\\n' " + quoted(path) + " 2>/dev/null", size))
        return false;
    std::string text(size.begin(), size.end());
    if (std::sscanf(text.c_str(), "%d %d", &out.width, &out.height) != 2)
        return false;
    Bytes rgba;
    if (!runCapture("convert " + quoted(path) + " -depth 8 rgba:- 2>/dev/null", rgba))
        return false;
    const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    // A 3 by 2 image must give exactly 24 bytes. On failure here the width and height in out are
    // already set.
    if (rgba.size() != count * 4)
        return false;
    out.pixels.resize(count);
    for (size_t i = 0; i < count; ++i)
        out.pixels[i] = Pixel{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
    return true;
}

} // namespace imgfix
