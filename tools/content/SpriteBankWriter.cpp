/*
 * Collects images, modules, frames and animations in lists, then writes them as one bank. The add
 * methods return the new record's index, which later records use to refer to it, so images come
 * before the modules that cut from them. build() first works out where each block starts, since
 * the header stands before the data, then writes front to back. The sizes in the layout must match
 * the writes below them, or the offsets point into the wrong data.
 */
#include "content/SpriteBankWriter.h"

namespace content
{

int SpriteBankWriter::addImage(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& pixels,
                               const std::vector<std::vector<std::uint32_t>>& palettes)
{
    m_images.push_back(ImageRecord{width, height, pixels, palettes});
    return static_cast<int>(m_images.size()) - 1;
}

// Values stay plain ints here and are narrowed in build(): an image index of 300 would be stored
// in its byte as 44.
int SpriteBankWriter::addModule(int type, int image, int x, int y, int width, int height)
{
    m_modules.push_back(ModuleRecord{type, image, x, y, width, height});
    return static_cast<int>(m_modules.size()) - 1;
}

// The start indices and the name offset keep their Auto value, so build() fills them in unless
// they are changed through frames().
int SpriteBankWriter::addFrame(const std::string& name, const std::vector<FrameModule>& fmodules, Rect bound,
                               const std::vector<Rect>& rects)
{
    FrameRecord f;
    f.name = name;
    f.fmodules = fmodules;
    f.bound = bound;
    f.rects = rects;
    m_frames.push_back(f);
    return static_cast<int>(m_frames.size()) - 1;
}

int SpriteBankWriter::addAnim(const std::string& name, const std::vector<AnimFrame>& aframes, std::int32_t duration)
{
    AnimRecord a;
    a.name = name;
    a.aframes = aframes;
    a.duration = duration;
    m_anims.push_back(a);
    return static_cast<int>(m_anims.size()) - 1;
}

std::string SpriteBankWriter::build(ByteWriter::Order order) const
{
    // First the layout: every block's offset, then the bytes.
    std::size_t numRects = 0, numFModules = 0, numAFrames = 0, numPalettes = 0, numColors = 0, numPixels = 0;
    // Lists nested in the records become flat tables in the file, so their totals are needed
    // before any offset is known.
    for (const ImageRecord& i : m_images)
    {
        numPalettes += i.palettes.size();
        for (const auto& p : i.palettes)
            numColors += p.size();
        numPixels += i.pixels.size();
    }
    for (const FrameRecord& f : m_frames)
    {
        numRects += f.rects.size();
        numFModules += f.fmodules.size();
    }
    for (const AnimRecord& a : m_anims)
        numAFrames += a.aframes.size();

    // The header is 14 int32 values, 56 bytes. Each block starts where the one before ends, count
    // times record size, with no padding. One image with 8 pixels and one palette of two colours
    // gives palettes at 76, colours at 84, pixels at 92 and modules at 100.
    const std::size_t imagesAt = 56;
    const std::size_t palettesAt = imagesAt + 20 * m_images.size();
    const std::size_t colorsAt = palettesAt + 8 * numPalettes;
    const std::size_t pixelsAt = colorsAt + 4 * numColors;
    const std::size_t modulesAt = pixelsAt + numPixels;
    const std::size_t rectsAt = modulesAt + 10 * m_modules.size();
    const std::size_t framesAt = rectsAt + 16 * numRects;
    const std::size_t fmodulesAt = framesAt + 28 * m_frames.size();
    const std::size_t animsAt = fmodulesAt + 8 * numFModules;
    const std::size_t aframesAt = animsAt + 12 * m_anims.size();
    const std::size_t namesAt = aframesAt + 9 * numAFrames;

    // The order must match Table, as the overrides are indexed by it. Palettes, colours, pixels
    // and names have no header entry and are reached through offsets in the records.
    const std::int32_t counts[7] = {
        static_cast<std::int32_t>(m_images.size()), static_cast<std::int32_t>(m_modules.size()),
        static_cast<std::int32_t>(numRects),        static_cast<std::int32_t>(m_frames.size()),
        static_cast<std::int32_t>(numFModules),     static_cast<std::int32_t>(m_anims.size()),
        static_cast<std::int32_t>(numAFrames)};
    const std::size_t offsets[7] = {imagesAt, modulesAt, rectsAt, framesAt, fmodulesAt, animsAt, aframesAt};

    ByteWriter w(order);
    // An override replaces the stored number and leaves the blocks where they are. Since Auto is
    // INT32_MIN, 0 and negative counts can be stored as false values.
    for (int i = 0; i < 7; ++i)
        w.s32(m_counts[i] != Auto ? m_counts[i] : counts[i]);
    for (int i = 0; i < 7; ++i)
        w.s32(m_offsets[i] != Auto ? m_offsets[i] : static_cast<std::int32_t>(offsets[i]));

    // Images, then their palettes, colours and pixels.
    std::size_t palette = palettesAt, pixel = pixelsAt;
    for (const ImageRecord& i : m_images)
    {
        w.s32(i.width).s32(i.height).s32(static_cast<std::int32_t>(i.palettes.size()));
        w.s32(static_cast<std::int32_t>(palette)).s32(static_cast<std::int32_t>(pixel));
        palette += 8 * i.palettes.size();
        pixel += i.pixels.size();
    }
    std::size_t color = colorsAt;
    for (const ImageRecord& i : m_images)
        for (const auto& p : i.palettes)
        {
            w.s32(static_cast<std::int32_t>(p.size())).s32(static_cast<std::int32_t>(color));
            color += 4 * p.size();
        }
    for (const ImageRecord& i : m_images)
        for (const auto& p : i.palettes)
            for (std::uint32_t c : p)
                w.u32(c);
    // Pixels are written as given, without comparing their number with width times height.
    for (const ImageRecord& i : m_images)
        w.bytes(i.pixels);

    for (const ModuleRecord& m : m_modules)
    {
        w.u8(static_cast<std::uint8_t>(m.type)).u8(static_cast<std::uint8_t>(m.image));
        w.s16(static_cast<std::int16_t>(m.x)).s16(static_cast<std::int16_t>(m.y));
        w.s16(static_cast<std::int16_t>(m.width)).s16(static_cast<std::int16_t>(m.height));
    }
    for (const FrameRecord& f : m_frames)
        for (const Rect& r : f.rects)
            w.s32(r.left).s32(r.right).s32(r.top).s32(r.bottom);

    // name is a byte offset, while fmodule and rect are indices into their tables. Frames with 3
    // and 2 frame modules start at 0 and 3.
    std::size_t name = namesAt, fmodule = 0, rect = 0;
    for (const FrameRecord& f : m_frames)
    {
        w.s16(static_cast<std::int16_t>(f.numFModules != Auto ? f.numFModules : static_cast<std::int32_t>(f.fmodules.size())));
        w.s16(static_cast<std::int16_t>(f.rects.size()));
        w.s32(f.bound.left).s32(f.bound.right).s32(f.bound.top).s32(f.bound.bottom);
        w.s16(static_cast<std::int16_t>(f.startFModule != Auto ? f.startFModule : static_cast<std::int32_t>(fmodule)));
        w.s16(static_cast<std::int16_t>(f.startRect != Auto ? f.startRect : static_cast<std::int32_t>(rect)));
        w.s32(f.desc != Auto ? f.desc : static_cast<std::int32_t>(name));
        // The extra byte is the terminator that follows the name. The cursors move by the true
        // sizes even when a field is overridden, so one false frame does not shift the next.
        name += f.name.size() + 1;
        fmodule += f.fmodules.size();
        rect += f.rects.size();
    }
    for (const FrameRecord& f : m_frames)
        for (const FrameModule& fm : f.fmodules)
        {
            // The palette is written before the flags, the reverse of their order in FrameModule.
            w.u16(static_cast<std::uint16_t>(fm.index)).s16(static_cast<std::int16_t>(fm.ox));
            w.s16(static_cast<std::int16_t>(fm.oy)).u8(static_cast<std::uint8_t>(fm.palette));
            w.u8(static_cast<std::uint8_t>(fm.flags));
        }
    // The name offset is not reset here: animation names follow the last frame name.
    std::size_t aframe = 0;
    for (const AnimRecord& a : m_anims)
    {
        w.s16(static_cast<std::int16_t>(a.numFrames != Auto ? a.numFrames : static_cast<std::int32_t>(a.aframes.size())));
        w.s16(static_cast<std::int16_t>(a.startFrame != Auto ? a.startFrame : static_cast<std::int32_t>(aframe)));
        w.s32(a.duration);
        w.s32(a.desc != Auto ? a.desc : static_cast<std::int32_t>(name));
        name += a.name.size() + 1;
        aframe += a.aframes.size();
    }
    for (const AnimRecord& a : m_anims)
        for (const AnimFrame& af : a.aframes)
        {
            w.u16(static_cast<std::uint16_t>(af.frame)).u16(static_cast<std::uint16_t>(af.time));
            w.s16(static_cast<std::int16_t>(af.ox)).s16(static_cast<std::int16_t>(af.oy));
            w.u8(static_cast<std::uint8_t>(af.flags));
        }
    // Names must go out in the order in which the offsets were handed out, frames first and then
    // animations.
    for (const FrameRecord& f : m_frames)
        w.textz(f.name);
    for (const AnimRecord& a : m_anims)
        w.textz(a.name);
    return w.str();
}

} // namespace content
