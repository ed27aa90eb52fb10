// Writes sprite banks (".bsprite"): a 56-byte header of seven counts and
// seven offsets, then images (with palettes and pixels), modules, frame
// rectangles, frames, frame modules, animations, animation frames and the
// names, in either byte order. Frames and animations list their own frame
// modules and animation frames; the writer lays them back to back and
// works out the start indices, unless a test sets one. Any count or offset
// of the header can be overridden, and any record field can lie: the writer
// checks nothing.
//
//     SpriteBankWriter b;
//     const int img = b.addImage(4, 2, {0, 1, 1, 0, 0, 1, 1, 0}, {{0xFF0000, 0x00FF00}});
//     const int m = b.addModule(0, img, 0, 0, 4, 2);
//     const int f = b.addFrame("idle", {{m, 10, 0}});
//     b.addAnim("walk", {{f, 3}, {f, 4}});
//     put("./huds.bsprite", b.build());
#pragma once

#include "content/ByteWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

class SpriteBankWriter
{
public:
    //! Header tables, in header order.
    enum Table
    {
        Images,
        Modules,
        FrameRects,
        Frames,
        FModules,
        Anims,
        AFrames
    };
    //! Sentinel of the optional fields: worked out by the writer.
    static const std::int32_t Auto = INT32_MIN;

    struct FrameModule
    {
        int index;       // a module, or a frame with flag 8
        int ox = 0;
        int oy = 0;
        int flags = 0;
        int palette = 0;
    };
    struct Rect
    {
        std::int32_t left, right, top, bottom;
    };
    struct AnimFrame
    {
        int frame;
        int time;
        int ox = 0;
        int oy = 0;
        int flags = 0;
    };
    struct ImageRecord
    {
        std::int32_t width;
        std::int32_t height;
        std::vector<std::uint8_t> pixels;
        std::vector<std::vector<std::uint32_t>> palettes;
    };
    struct ModuleRecord
    {
        int type, image, x, y, width, height;
    };
    struct FrameRecord
    {
        std::string name;
        std::vector<FrameModule> fmodules;
        Rect bound{0, 0, 0, 0};
        std::vector<Rect> rects;
        std::int32_t numFModules = Auto;
        std::int32_t startFModule = Auto;
        std::int32_t startRect = Auto;
        std::int32_t desc = Auto;
    };
    struct AnimRecord
    {
        std::string name;
        std::vector<AnimFrame> aframes;
        std::int32_t duration = 0;
        std::int32_t numFrames = Auto;
        std::int32_t startFrame = Auto;
        std::int32_t desc = Auto;
    };

    int addImage(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& pixels,
                 const std::vector<std::vector<std::uint32_t>>& palettes);
    int addModule(int type, int image, int x, int y, int width, int height);
    int addFrame(const std::string& name, const std::vector<FrameModule>& fmodules, Rect bound = {0, 0, 0, 0},
                 const std::vector<Rect>& rects = {});
    int addAnim(const std::string& name, const std::vector<AnimFrame>& aframes, std::int32_t duration = 0);

    // The records, for lies after adding.
    std::vector<ImageRecord>& images() { return m_images; }
    std::vector<ModuleRecord>& modules() { return m_modules; }
    std::vector<FrameRecord>& frames() { return m_frames; }
    std::vector<AnimRecord>& anims() { return m_anims; }

    void overrideCount(Table table, std::int32_t count) { m_counts[table] = count; }
    void overrideOffset(Table table, std::int32_t offset) { m_offsets[table] = offset; }

    std::string build(ByteWriter::Order order = ByteWriter::LittleEndian) const;

private:
    std::vector<ImageRecord> m_images;
    std::vector<ModuleRecord> m_modules;
    std::vector<FrameRecord> m_frames;
    std::vector<AnimRecord> m_anims;
    std::int32_t m_counts[7] = {Auto, Auto, Auto, Auto, Auto, Auto, Auto};
    std::int32_t m_offsets[7] = {Auto, Auto, Auto, Auto, Auto, Auto, Auto};
};

} // namespace content
