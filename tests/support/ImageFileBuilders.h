// The tests reach the content library's image writers
// (tools/content/ImageFileBuilders.h) by their own include path and
// namespace, and decode a file with an independent tool.
#pragma once

#include "content/ImageFileBuilders.h"

#include <string>
#include <vector>

namespace imgfix
{
using namespace content;

// ---- independent decoding ----

struct Decoded
{
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels; // top row first
};
// Decodes a file with ImageMagick's convert (the format from the name's
// extension, or from a "fmt:" prefix). False when the tool fails.
bool decodeWithTool(const std::string& path, Decoded& out);

} // namespace imgfix
