// Builds bitmap font files (".fnt") for tests: the 40-byte big-endian
// header, the offset table and each glyph's columns and run-length coded
// ARGB pixels, with either kind of packet; every count and offset can lie.
//
//     testsupport::FntWriter f;
//     f.width = 2; f.height = 2; f.firstCode = 65;
//     f.glyphs.push_back({0, 1, {0xFFFF0000, 0xFFFF0000, 0, 0}});
//     std::vector<uint8_t> bytes = f.bytes();
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport
{

class FntWriter
{
public:
    struct Glyph
    {
        std::uint16_t left = 0, right = 0;
        // width x height ARGB values, rows from the top; empty: no glyph
        // (two equal offsets).
        std::vector<std::uint32_t> pixels;
        // Written in place of the coded pixels when given (columns still first).
        std::optional<std::vector<std::uint8_t>> body;
    };

    // The header; glyphCount -1 writes the number of glyphs.
    std::int64_t glyphCount = -1;
    std::int32_t width = 1, height = 1, baseline = 0;
    std::uint32_t size = 16;
    std::int32_t spacing = 0, firstCode = 32;
    std::vector<Glyph> glyphs;
    // Written in place of the true offset table when given.
    std::optional<std::vector<std::uint32_t>> offsets;

    std::vector<std::uint8_t> bytes() const;

    //! Runs of two or more equal pixels as repeat packets (0x80 | n - 1, one
    //! pixel), everything else as literal packets (n - 1, n pixels); at most
    //! 128 pixels a packet.
    static std::vector<std::uint8_t> encode(const std::vector<std::uint32_t>& pixels);
    //! One packet as given: repeat or literal, of the pixels.
    static std::vector<std::uint8_t> packet(bool repeat, const std::vector<std::uint32_t>& pixels, int count);
};

} // namespace testsupport
