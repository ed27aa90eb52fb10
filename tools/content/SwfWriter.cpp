/*
 * Writes SWF data: single bit fields and bytes at the bottom, whole tags above them, and movie()
 * to wrap the tags in a file header. Bits gather in m_bitByte, with m_bitCount telling how many
 * are waiting, and the byte-sized writers empty it first so that they start on a byte boundary.
 * Most tag methods fill a temporary writer and hand its bytes to record(), because the tag header
 * needs the finished length. Optional fields are announced by flags ahead of them, so flags and
 * fields have to be written from the same conditions. Many lengths, widths and offsets can be set
 * by the caller, and are then stored in place of the computed ones.
 */
#include "content/SwfWriter.h"

#include <algorithm>

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace content
{

// Writes the lowest bits of the value, highest of them first, and may run across byte boundaries.
// A width of 0 writes nothing; the shift limits the width to 32.
SwfWriter& SwfWriter::ubits(std::uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i)
    {
        m_bitByte = static_cast<std::uint8_t>((m_bitByte << 1) | ((value >> i) & 1));
        if (++m_bitCount == 8)
        {
            m_out.u8(m_bitByte);
            m_bitByte = 0;
            m_bitCount = 0;
        }
    }
    return *this;
}

// The low bits of a two's complement number are enough for a reader that extends the sign: -3 in
// three bits is 101.
SwfWriter& SwfWriter::sbits(std::int32_t value, int bits)
{
    return ubits(static_cast<std::uint32_t>(value), bits);
}

SwfWriter& SwfWriter::align()
{
    flushBits();
    return *this;
}

// Fills the rest of the byte with zeros on the right: the three waiting bits 101 become 0xA0. With
// nothing waiting it adds no byte, so repeated calls are harmless.
void SwfWriter::flushBits()
{
    if (m_bitCount == 0)
        return;
    m_out.u8(static_cast<std::uint8_t>(m_bitByte << (8 - m_bitCount)));
    m_bitByte = 0;
    m_bitCount = 0;
}

// Zero needs 0 bits, so a caller that wants a real field must raise the result itself, as
// defineText() does. The n < 32 test comes first because shifting a 32-bit value by 32 is
// undefined.
int SwfWriter::ubitsNeeded(std::uint32_t value)
{
    int n = 0;
    while (n < 32 && (value >> n) != 0)
        ++n;
    return n;
}

// Finds the smallest two's complement range that holds the value: 5 needs 4 bits (-8 to 7), and 0
// still needs 1. The 64-bit limits keep the arithmetic clear of overflow.
int SwfWriter::sbitsNeeded(std::int32_t value)
{
    for (int n = 1; n < 32; ++n)
    {
        const std::int64_t lo = -(std::int64_t(1) << (n - 1));
        const std::int64_t hi = (std::int64_t(1) << (n - 1)) - 1;
        if (value >= lo && value <= hi)
            return n;
    }
    return 32;
}

// The width that fits all the values, for fields that share one. An empty list gives 1, so callers
// that want 0 test for that case themselves.
int SwfWriter::sbitsNeeded(const std::vector<std::int32_t>& values)
{
    int n = 1;
    for (std::int32_t v : values)
        n = std::max(n, sbitsNeeded(v));
    return n;
}

SwfWriter& SwfWriter::u8(std::uint8_t v)
{
    flushBits();
    m_out.u8(v);
    return *this;
}

SwfWriter& SwfWriter::u16(std::uint16_t v)
{
    flushBits();
    m_out.u16le(v);
    return *this;
}

SwfWriter& SwfWriter::u32(std::uint32_t v)
{
    flushBits();
    m_out.u32le(v);
    return *this;
}

// Rounds to the nearest 1/65536, so 1.0 is stored as 65536. The value has to fit 16 signed bits
// before the point.
SwfWriter& SwfWriter::fixed16_16(double v)
{
    return s32(static_cast<std::int32_t>(std::lround(v * 65536.0)));
}

// Same idea with 8 bits after the point: 1.5 becomes 384.
SwfWriter& SwfWriter::fixed8_8(double v)
{
    return s16(static_cast<std::int16_t>(std::lround(v * 256.0)));
}

SwfWriter& SwfWriter::f32(float v)
{
    flushBits();
    m_out.f32le(v);
    return *this;
}

// The bit pattern is copied with memcpy, as reading a double through an integer pointer is
// undefined.
SwfWriter& SwfWriter::f64(double v)
{
    flushBits();
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    m_out.u64le(bits);
    return *this;
}

// Seven bits per byte, lowest group first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02. Testing at the end of the loop lets 0 still write its one byte.
SwfWriter& SwfWriter::vu32(std::uint32_t v)
{
    flushBits();
    do
    {
        std::uint8_t b = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
        if (v)
            b |= 0x80;
        m_out.u8(b);
    } while (v);
    return *this;
}

SwfWriter& SwfWriter::raw(const std::vector<std::uint8_t>& bytes)
{
    flushBits();
    m_out.bytes(bytes);
    return *this;
}

SwfWriter& SwfWriter::raw(const void* data, std::size_t size)
{
    flushBits();
    m_out.bytes(data, size);
    return *this;
}

SwfWriter& SwfWriter::stringz(const std::string& s)
{
    flushBits();
    m_out.textz(s);
    return *this;
}

// One length byte and no terminator, so the string must not be longer than 255 bytes. u8() has
// already flushed the bits, which is why the text can go straight to m_out.
SwfWriter& SwfWriter::stringWithLength(const std::string& s)
{
    u8(static_cast<std::uint8_t>(s.size()));
    m_out.text(s);
    return *this;
}

// All four values share one width, chosen here when bits is negative. For 0, 100, 0, 50 the width
// is 8, so the rectangle takes 5 + 32 bits, padded to 5 bytes. The width field itself has 5 bits
// and ends at 31.
SwfWriter& SwfWriter::rect(std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax, int bits)
{
    flushBits();
    if (bits < 0)
        bits = sbitsNeeded({xMin, xMax, yMin, yMax});
    ubits(static_cast<std::uint32_t>(bits), 5);
    sbits(xMin, bits).sbits(xMax, bits).sbits(yMin, bits).sbits(yMax, bits);
    flushBits();
    return *this;
}

// Scale and rotation are left out when their flags are off, but the translation width is written
// regardless. With neither flag and no translation that makes 7 zero bits, padded to a single zero
// byte.
SwfWriter& SwfWriter::matrix(const Matrix& m)
{
    flushBits();
    flag(m.hasScale);
    if (m.hasScale)
    {
        const int bits = m.scaleBits >= 0 ? m.scaleBits : sbitsNeeded({m.scaleX, m.scaleY});
        ubits(static_cast<std::uint32_t>(bits), 5).sbits(m.scaleX, bits).sbits(m.scaleY, bits);
    }
    flag(m.hasRotate);
    if (m.hasRotate)
    {
        const int bits = m.rotateBits >= 0 ? m.rotateBits : sbitsNeeded({m.rotate0, m.rotate1});
        ubits(static_cast<std::uint32_t>(bits), 5).sbits(m.rotate0, bits).sbits(m.rotate1, bits);
    }
    // sbitsNeeded() never returns less than 1, so the zero translation is tested separately to get
    // a width of 0 and no values.
    int bits = m.translateBits;
    if (bits < 0)
        bits = (m.translateX == 0 && m.translateY == 0) ? 0 : sbitsNeeded({m.translateX, m.translateY});
    ubits(static_cast<std::uint32_t>(bits), 5);
    if (bits > 0)
        sbits(m.translateX, bits).sbits(m.translateY, bits);
    flushBits();
    return *this;
}

// Serves both colour transforms, with 3 channels or, with alpha, 4. Terms that are switched off do
// not count towards the shared width. A multiplier of 256 needs 10 bits; the 4-bit width field
// ends at 15.
SwfWriter& SwfWriter::cxformFields(const Cxform& c, int channels)
{
    flushBits();
    std::vector<std::int32_t> values;
    for (int i = 0; i < channels; ++i)
    {
        if (c.hasMult)
            values.push_back(c.mult[i]);
        if (c.hasAdd)
            values.push_back(c.add[i]);
    }
    int bits = c.bits;
    if (bits < 0)
        bits = values.empty() ? 0 : sbitsNeeded(values);
    // The flag for the added terms comes first, yet the multipliers are written before them.
    flag(c.hasAdd).flag(c.hasMult).ubits(static_cast<std::uint32_t>(bits), 4);
    if (c.hasMult)
        for (int i = 0; i < channels; ++i)
            sbits(c.mult[i], bits);
    if (c.hasAdd)
        for (int i = 0; i < channels; ++i)
            sbits(c.add[i], bits);
    flushBits();
    return *this;
}

SwfWriter& SwfWriter::cxform(const Cxform& c)
{
    return cxformFields(c, 3);
}

SwfWriter& SwfWriter::cxformWithAlpha(const Cxform& c)
{
    return cxformFields(c, 4);
}

SwfWriter& SwfWriter::rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return u8(r).u8(g).u8(b);
}

SwfWriter& SwfWriter::rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return u8(r).u8(g).u8(b).u8(a);
}

// The tag type takes the upper 10 bits and the length the lower 6, so type 9 with length 3 gives
// 0x0243. The value 0x3F announces a 32-bit length instead, which is why 63 itself already needs
// the long form. A negative length also takes that path and is stored as given.
SwfWriter& SwfWriter::recordHeader(int tagType, std::int64_t length, bool forceLong)
{
    if (!forceLong && length >= 0 && length < 0x3F)
        return u16(static_cast<std::uint16_t>((tagType << 6) | static_cast<int>(length)));
    u16(static_cast<std::uint16_t>((tagType << 6) | 0x3F));
    return s32(static_cast<std::int32_t>(length));
}

SwfWriter& SwfWriter::record(int tagType, const std::vector<std::uint8_t>& body)
{
    recordHeader(tagType, static_cast<std::int64_t>(body.size()));
    return raw(body);
}

// Tag type 4 has a fixed layout without flags; the others announce their optional fields in a flag
// byte, and type 70 adds a second one.
SwfWriter& SwfWriter::placeObject(const Placement& p)
{
    SwfWriter body;
    if (p.tagType == 4)
    {
        // Character and matrix are not optional in this layout, so missing ones are written as 0
        // and a default matrix. The colour transform has no flag: a reader knows it is there when
        // the tag has bytes left.
        body.u16(p.characterId.value_or(0)).u16(p.depth).matrix(p.matrix.value_or(Matrix()));
        if (p.cxform)
            body.cxform(*p.cxform);
        return record(4, body.bytes());
    }
    // The first flag written lands in the top bit. A placement with just a character and a matrix
    // gives 0x06.
    body.flag(p.clipActions.has_value())
        .flag(p.clipDepth.has_value())
        .flag(p.name.has_value())
        .flag(p.ratio.has_value())
        .flag(p.cxform.has_value())
        .flag(p.matrix.has_value())
        .flag(p.characterId.has_value())
        .flag(p.move);
    // Three unused bits and five flags make a full byte, so the depth that follows is aligned
    // without padding.
    if (p.tagType == 70)
        body.ubits(0, 3)
            .flag(p.hasImage)
            .flag(p.className.has_value())
            .flag(p.cacheAsBitmap.has_value())
            .flag(p.blendMode.has_value())
            .flag(p.filterList.has_value());
    // From here the fields must keep this order, as a reader finds them by the flags alone.
    body.u16(p.depth);
    if (p.tagType == 70 && p.className)
        body.stringz(*p.className);
    if (p.characterId)
        body.u16(*p.characterId);
    if (p.matrix)
        body.matrix(*p.matrix);
    // This layout takes the transform with alpha, unlike type 4 above.
    if (p.cxform)
        body.cxformWithAlpha(*p.cxform);
    if (p.ratio)
        body.u16(*p.ratio);
    if (p.name)
        body.stringz(*p.name);
    if (p.clipDepth)
        body.u16(*p.clipDepth);
    if (p.tagType == 70)
    {
        // Filters come as ready bytes and are copied without a count being added.
        if (p.filterList)
            body.raw(*p.filterList);
        if (p.blendMode)
            body.u8(*p.blendMode);
        if (p.cacheAsBitmap)
            body.u8(*p.cacheAsBitmap);
    }
    if (p.clipActions)
        body.raw(*p.clipActions);
    return record(p.tagType, body.bytes());
}

SwfWriter& SwfWriter::removeObject(std::uint16_t characterId, std::uint16_t depth)
{
    return record(5, SwfWriter().u16(characterId).u16(depth).bytes());
}

SwfWriter& SwfWriter::removeObject2(std::uint16_t depth)
{
    return record(28, SwfWriter().u16(depth).bytes());
}

SwfWriter& SwfWriter::setBackgroundColor(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return record(9, SwfWriter().rgb(r, g, b).bytes());
}

SwfWriter& SwfWriter::frameLabel(const std::string& label)
{
    return record(43, SwfWriter().stringz(label).bytes());
}

SwfWriter& SwfWriter::defineSprite(std::uint16_t id, std::uint16_t frameCount, const std::vector<std::uint8_t>& records)
{
    return record(39, SwfWriter().u16(id).u16(frameCount).raw(records).bytes());
}

SwfWriter& SwfWriter::doAction(const std::vector<std::uint8_t>& actions)
{
    return record(12, actions);
}

namespace
{

// Writes the button records and the zero byte that ends them. For tag 34 the filter and blend bits
// are set from the optional fields, so a caller does not have to set them in flags.
void buttonRecords(SwfWriter& w, const std::vector<SwfWriter::ButtonRecord>& records, int tagType)
{
    for (const SwfWriter::ButtonRecord& r : records)
    {
        std::uint8_t flags = r.flags;
        if (tagType == 34 && r.filterList)
            flags |= 0x10;
        if (tagType == 34 && r.blendMode)
            flags |= 0x20;
        w.u8(flags).u16(r.characterId).u16(r.depth).matrix(r.matrix);
        if (tagType == 34)
        {
            w.cxformWithAlpha(r.cxform);
            if (r.filterList)
                w.raw(*r.filterList);
            if (r.blendMode)
                w.u8(*r.blendMode);
        }
    }
    // A reader takes a flags byte of 0 as the end of the list, so a real record needs at least one
    // flag set.
    w.u8(0);
}

} // namespace

SwfWriter& SwfWriter::defineButton(std::uint16_t id, const std::vector<ButtonRecord>& records,
                                   const std::vector<std::uint8_t>& actions)
{
    SwfWriter body;
    body.u16(id);
    buttonRecords(body, records, 7);
    body.raw(actions);
    return record(7, body.bytes());
}

// Records and actions are built first because the offset between them stands ahead of both.
SwfWriter& SwfWriter::defineButton2(const Button2& b)
{
    SwfWriter recs;
    buttonRecords(recs, b.records, 34);
    const std::vector<std::uint8_t> recordBytes = recs.bytes();
    SwfWriter acts;
    for (std::size_t i = 0; i < b.actions.size(); ++i)
    {
        const ButtonAction& a = b.actions[i];
        // The size spans its own two bytes, the two of the conditions and the actions: three
        // action bytes give 7. The last entry stores 0, which marks the end of the list. A size of
        // 0 or more set by the caller wins.
        const std::int32_t size =
            a.size >= 0 ? a.size : (i + 1 == b.actions.size() ? 0 : static_cast<std::int32_t>(4 + a.actions.size()));
        acts.u16(static_cast<std::uint16_t>(size)).u16(a.conditions).raw(a.actions);
    }
    // The offset is counted from its own field, so its two bytes are included: 10 record bytes
    // give 12. Without actions it is 0.
    const std::int32_t trueOffset = b.actions.empty() ? 0 : static_cast<std::int32_t>(2 + recordBytes.size());
    const std::int32_t offset = b.actionOffset >= 0 ? b.actionOffset : trueOffset;
    SwfWriter body;
    body.u16(b.id).u8(b.flags).u16(static_cast<std::uint16_t>(offset)).raw(recordBytes).raw(acts.bytes());
    return record(34, body.bytes());
}

// Two unused bits and six flags fill the first byte. The flag for the out point comes before that
// of the in point, but the in point's value is written first.
std::vector<std::uint8_t> SwfWriter::soundInfo(const SoundInfo& info)
{
    SwfWriter w;
    w.ubits(0, 2).flag(info.stop).flag(info.noMultiple).flag(!info.envelope.empty()).flag(info.loops.has_value());
    w.flag(info.outPoint.has_value()).flag(info.inPoint.has_value());
    if (info.inPoint)
        w.u32(*info.inPoint);
    if (info.outPoint)
        w.u32(*info.outPoint);
    if (info.loops)
        w.u16(*info.loops);
    if (!info.envelope.empty())
    {
        // The count is one byte, so an envelope holds at most 255 points. The first number of a
        // point is stored in 32 bits, the other two in 16.
        w.u8(static_cast<std::uint8_t>(info.envelope.size()));
        for (const std::array<std::uint32_t, 3>& p : info.envelope)
            w.u32(p[0]).u16(static_cast<std::uint16_t>(p[1])).u16(static_cast<std::uint16_t>(p[2]));
    }
    return w.bytes();
}

SwfWriter& SwfWriter::defineButtonSound(std::uint16_t buttonId,
                                        const std::array<std::pair<std::uint16_t, SoundInfo>, 4>& sounds)
{
    SwfWriter body;
    body.u16(buttonId);
    for (const std::pair<std::uint16_t, SoundInfo>& s : sounds)
    {
        // There are four slots and no count, so an unused one still has to be written, as a sound
        // id of 0 with no sound info behind it.
        body.u16(s.first);
        if (s.first != 0)
            body.raw(soundInfo(s.second));
    }
    return record(17, body.bytes());
}

SwfWriter& SwfWriter::doInitAction(std::uint16_t spriteId, const std::vector<std::uint8_t>& actions)
{
    return record(59, SwfWriter().u16(spriteId).raw(actions).bytes());
}

SwfWriter& SwfWriter::doABC(const std::string& name, const std::vector<std::uint8_t>& abc, std::uint32_t flags)
{
    return record(82, SwfWriter().u32(flags).stringz(name).raw(abc).bytes());
}

SwfWriter& SwfWriter::symbolClass(const std::vector<std::pair<std::uint16_t, std::string>>& classes)
{
    SwfWriter body;
    body.u16(static_cast<std::uint16_t>(classes.size()));
    for (const auto& c : classes)
        body.u16(c.first).stringz(c.second);
    return record(76, body.bytes());
}

// Flag fields are 2 bytes wide before version 6 and 4 bytes from then on. The lambda applies that
// to the summary, the records and the closing zero alike, so they cannot get out of step.
std::vector<std::uint8_t> SwfWriter::clipActions(int version, const std::vector<ClipAction>& records)
{
    SwfWriter w;
    auto flags = [&](std::uint32_t f) {
        if (version < 6)
            w.u16(static_cast<std::uint16_t>(f));
        else
            w.u32(f);
    };
    // The summary ahead of the records holds the flags of all of them combined.
    std::uint32_t all = 0;
    for (const ClipAction& r : records)
        all |= r.flags;
    w.u16(0);
    flags(all);
    for (const ClipAction& r : records)
    {
        flags(r.flags);
        // The key code stands between the length and the actions and counts towards the length:
        // three action bytes with a key press give 4.
        const bool keyPress = (r.flags & 0x20000) != 0;
        const std::int64_t length =
            r.declaredLength >= 0 ? r.declaredLength : static_cast<std::int64_t>(r.actions.size()) + (keyPress ? 1 : 0);
        w.u32(static_cast<std::uint32_t>(length));
        if (keyPress)
            w.u8(r.keyCode);
        w.raw(r.actions);
    }
    flags(0);
    return w.bytes();
}

// Codes below 0x80 stand alone in the format, so a body passed with one is ignored. From 0x80 on,
// a 16-bit length follows the code even when the body is empty.
SwfWriter& SwfWriter::action(std::uint8_t code, const std::vector<std::uint8_t>& body)
{
    u8(code);
    if (code >= 0x80)
        u16(static_cast<std::uint16_t>(body.size())).raw(body);
    return *this;
}

SwfWriter& SwfWriter::fillStyle(const FillStyle& f, int tagType)
{
    u8(f.type);
    // Solid and ordinary gradient colours get an alpha byte for tag types above 22.
    auto color = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        if (tagType <= 22)
            rgb(r, g, b);
        else
            rgba(r, g, b, a);
    };
    if (f.type == 0x00)
    {
        color(f.r, f.g, f.b, f.a);
    }
    else if (f.type == 0x10 || f.type == 0x12 || f.type == 0x13)
    {
        matrix(f.matrix);
        // The stop count has the lower four bits, so it reaches up to 15; the upper four come from
        // the caller. High bits of 1 with three stops give 0x13.
        u8(static_cast<std::uint8_t>((f.countHighBits << 4) | (f.stops.size() & 0x0F)));
        for (const FillStyle::Stop& stop : f.stops)
        {
            u8(stop.ratio);
            // The focal gradient, type 0x13, stores alpha whatever the tag type, and its focal
            // point follows the last stop.
            if (f.type == 0x13)
                rgba(stop.r, stop.g, stop.b, stop.a);
            else
                color(stop.r, stop.g, stop.b, stop.a);
        }
        if (f.type == 0x13)
            u16(f.focalPoint);
    }
    else if (f.type >= 0x40 && f.type <= 0x43)
    {
        u16(f.bitmapId);
        matrix(f.matrix);
    }
    return *this;
}

// Tag types other than 83 store just a width and a colour. For 83 two bytes of caps, join and
// flags come in between.
SwfWriter& SwfWriter::lineStyle(const LineStyle& l, int tagType)
{
    u16(l.width);
    if (tagType != 83)
    {
        if (tagType <= 22)
            return rgb(l.r, l.g, l.b);
        return rgba(l.r, l.g, l.b, l.a);
    }
    ubits(l.startCap, 2).ubits(l.join, 2).flag(l.hasFill).flag(l.noHScale).flag(l.noVScale).flag(l.pixelHinting);
    ubits(0, 5).flag(l.noClose).ubits(l.endCap, 2);
    // The miter limit is stored for join 2 alone, and a fill takes the place of the colour, so a
    // reader has to decode the flag bytes first.
    if (l.join == 2)
        u16(l.miterLimit);
    if (l.hasFill)
        return fillStyle(l.fill, 83);
    return rgba(l.r, l.g, l.b, l.a);
}

// The count 0xFF announces a 16-bit count, so a list of exactly 255 already needs the long form:
// 300 fills give FF 2C 01. Fills use the long form for tag types above 2.
SwfWriter& SwfWriter::styleArrays(const std::vector<FillStyle>& fills, const std::vector<LineStyle>& lines,
                                  int tagType, bool forceExtendedCounts)
{
    if ((fills.size() >= 255 || forceExtendedCounts) && tagType > 2)
        u8(0xFF).u16(static_cast<std::uint16_t>(fills.size()));
    else
        u8(static_cast<std::uint8_t>(fills.size()));
    for (const FillStyle& f : fills)
        fillStyle(f, tagType);
    if (lines.size() >= 255 || forceExtendedCounts)
        u8(0xFF).u16(static_cast<std::uint16_t>(lines.size()));
    else
        u8(static_cast<std::uint8_t>(lines.size()));
    for (const LineStyle& l : lines)
        lineStyle(l, tagType);
    return *this;
}

// The leading 0 bit tells this record from an edge. The values follow in the reverse order of
// their flags, starting with the move. With nothing set the record is six zero bits, which SWF
// reads as the end of the shape. fillBits and lineBits must be the widths last announced in the
// shape.
SwfWriter& SwfWriter::shapeStyleChange(const StyleChange& c, int fillBits, int lineBits)
{
    flag(false);
    flag(c.newStyles.has_value()).flag(c.line.has_value()).flag(c.fill1.has_value()).flag(c.fill0.has_value());
    flag(c.moveTo.has_value());
    if (c.moveTo)
    {
        const int bits = sbitsNeeded(std::vector<std::int32_t>{c.moveTo->first, c.moveTo->second});
        ubits(bits, 5).sbits(c.moveTo->first, bits).sbits(c.moveTo->second, bits);
    }
    if (c.fill0)
        ubits(*c.fill0, fillBits);
    if (c.fill1)
        ubits(*c.fill1, fillBits);
    if (c.line)
        ubits(*c.line, lineBits);
    if (c.newStyles)
    {
        // The style bytes start on a byte boundary, since raw() flushes first. The new widths
        // follow directly, and later records in this shape have to use them.
        raw(*c.newStyles);
        shapeBitWidths(c.newFillBits, c.newLineBits);
    }
    return *this;
}

// The width is stored less 2 in 4 bits, hence the minimum of 2 and a limit of 17. A move along one
// axis stores one value: (0, 100) uses 8 bits and the whole record takes 16. An edge of zero
// length goes out as a vertical one.
SwfWriter& SwfWriter::shapeStraightEdge(std::int32_t dx, std::int32_t dy, int bits)
{
    if (bits < 0)
        bits = std::max(2, sbitsNeeded(std::vector<std::int32_t>{dx, dy}));
    flag(true).flag(true).ubits(static_cast<std::uint32_t>(bits - 2), 4);
    if (dx != 0 && dy != 0)
        return flag(true).sbits(dx, bits).sbits(dy, bits);
    flag(false);
    if (dx == 0)
        return flag(true).sbits(dy, bits);
    return flag(false).sbits(dx, bits);
}

// Two moves, to the control point and from there to the anchor, share one width with the same
// minimum of 2.
SwfWriter& SwfWriter::shapeCurvedEdge(std::int32_t cdx, std::int32_t cdy, std::int32_t adx, std::int32_t ady)
{
    const int bits = std::max(2, sbitsNeeded(std::vector<std::int32_t>{cdx, cdy, adx, ady}));
    flag(true).flag(false).ubits(static_cast<std::uint32_t>(bits - 2), 4);
    return sbits(cdx, bits).sbits(cdy, bits).sbits(adx, bits).sbits(ady, bits);
}

// The bounds are in the order of rect(): x minimum, x maximum, y minimum, y maximum. The body must
// already hold styles and edges. Tag 83 needs a second rectangle, for which the same bounds are
// used.
SwfWriter& SwfWriter::defineShape(int tagType, std::uint16_t id, const std::int32_t bounds[4],
                                  const std::vector<std::uint8_t>& body, std::uint8_t shape4Flags)
{
    SwfWriter w;
    w.u16(id).rect(bounds[0], bounds[1], bounds[2], bounds[3]);
    if (tagType == 83)
        w.rect(bounds[0], bounds[1], bounds[2], bounds[3]).u8(shape4Flags);
    w.raw(body);
    return record(tagType, w.bytes());
}

// Start and end values are stored in pairs, colours always with alpha. Gradient stops alternate
// too, the start stop followed directly by its end stop.
SwfWriter& SwfWriter::morphFillStyle(const MorphFill& f)
{
    u8(f.type);
    if (f.type == 0x00)
    {
        rgba(f.startColor.r, f.startColor.g, f.startColor.b, f.startColor.a);
        rgba(f.endColor.r, f.endColor.g, f.endColor.b, f.endColor.a);
    }
    else if (f.type == 0x10 || f.type == 0x12)
    {
        matrix(f.startMatrix).matrix(f.endMatrix).u8(static_cast<std::uint8_t>(f.stops.size()));
        for (const auto& stop : f.stops)
        {
            u8(stop.first.ratio).rgba(stop.first.r, stop.first.g, stop.first.b, stop.first.a);
            u8(stop.second.ratio).rgba(stop.second.r, stop.second.g, stop.second.b, stop.second.a);
        }
    }
    else if (f.type >= 0x40 && f.type <= 0x43)
    {
        u16(f.bitmapId).matrix(f.startMatrix).matrix(f.endMatrix);
    }
    return *this;
}

SwfWriter& SwfWriter::morphLineStyle(const MorphLine& l, int tagType)
{
    u16(l.startWidth).u16(l.endWidth);
    if (tagType == 84)
    {
        // Caps, join, the fill flag and 11 unused bits fill two bytes. If there is a fill it
        // replaces both colours, hence the early return.
        ubits(l.startCap, 2).ubits(l.join, 2).flag(l.hasFill).ubits(0, 11);
        if (l.join == 2)
            u16(l.miterLimit);
        if (l.hasFill)
            return morphFillStyle(l.fill);
    }
    rgba(l.startColor[0], l.startColor[1], l.startColor[2], l.startColor[3]);
    return rgba(l.endColor[0], l.endColor[1], l.endColor[2], l.endColor[3]);
}

// The styles are built apart because their size goes into the offset ahead of them.
SwfWriter& SwfWriter::defineMorphShape(int tagType, std::uint16_t id, const std::int32_t startBounds[4],
                                       const std::int32_t endBounds[4], const std::vector<MorphFill>& fills,
                                       const std::vector<MorphLine>& lines,
                                       const std::vector<std::uint8_t>& startEdges,
                                       const std::vector<std::uint8_t>& endEdges, std::uint8_t flags)
{
    SwfWriter styles;
    if (fills.size() >= 255)
        styles.u8(0xFF).u16(static_cast<std::uint16_t>(fills.size()));
    else
        styles.u8(static_cast<std::uint8_t>(fills.size()));
    for (const MorphFill& f : fills)
        styles.morphFillStyle(f);
    if (lines.size() >= 255)
        styles.u8(0xFF).u16(static_cast<std::uint16_t>(lines.size()));
    else
        styles.u8(static_cast<std::uint8_t>(lines.size()));
    for (const MorphLine& l : lines)
        styles.morphLineStyle(l, tagType);
    const std::vector<std::uint8_t> styleBytes = styles.bytes();

    SwfWriter w;
    w.u16(id).rect(startBounds[0], startBounds[1], startBounds[2], startBounds[3]);
    w.rect(endBounds[0], endBounds[1], endBounds[2], endBounds[3]);
    if (tagType == 84)
    {
        w.rect(startBounds[0], startBounds[1], startBounds[2], startBounds[3]);
        w.rect(endBounds[0], endBounds[1], endBounds[2], endBounds[3]).u8(flags);
    }
    // A reader uses this to jump to the end edges; it counts what lies between, so 20 style bytes
    // and 30 of start edges give 50.
    w.u32(static_cast<std::uint32_t>(styleBytes.size() + startEdges.size()));
    w.raw(styleBytes).raw(startEdges).raw(endEdges);
    return record(tagType, w.bytes());
}

// Pads waiting bits in the copy and leaves the writer as it was, so bits added later still
// continue the same byte.
std::vector<std::uint8_t> SwfWriter::bytes() const
{
    std::vector<std::uint8_t> out = m_out.data();
    if (m_bitCount)
        out.push_back(static_cast<std::uint8_t>(m_bitByte << (8 - m_bitCount)));
    return out;
}

} // namespace content

namespace content
{

// The stored length is that of the unpacked file: the 8 bytes of signature, version and length
// plus the body, even when the body is compressed.
std::vector<std::uint8_t> SwfWriter::movie(const std::vector<std::uint8_t>& records, const Movie& header)
{
    SwfWriter body;
    body.rect(header.frameRect[0], header.frameRect[1], header.frameRect[2], header.frameRect[3]);
    body.u16(header.frameRate).u16(header.frameCount).raw(records);
    std::vector<std::uint8_t> bodyBytes = body.bytes();

    const std::uint32_t trueLength = static_cast<std::uint32_t>(8 + bodyBytes.size());
    SwfWriter out;
    // A signature shorter than three characters is filled with zeros and a longer one is cut, so
    // the version stays at the fourth byte.
    for (int i = 0; i < 3; ++i)
        out.u8(i < static_cast<int>(header.signature.size()) ? static_cast<std::uint8_t>(header.signature[i]) : 0);
    out.u8(static_cast<std::uint8_t>(header.version));
    out.u32(header.declaredLength < 0 ? trueLength : static_cast<std::uint32_t>(header.declaredLength));
    if (header.signature == "CWS")
    {
        // compressBound() gives the largest size the result can have. compress() then puts the
        // real size into packedSize, and the spare room is cut off before writing.
        uLongf packedSize = compressBound(static_cast<uLong>(bodyBytes.size()));
        std::vector<std::uint8_t> packed(packedSize);
        compress(packed.data(), &packedSize, bodyBytes.data(), static_cast<uLong>(bodyBytes.size()));
        packed.resize(packedSize);
        out.raw(packed);
    }
    else
    {
        out.raw(bodyBytes);
    }
    return out.bytes();
}

// Draws a closed outline with one fill bit and no line bits, which the style change has to use as
// well. No points give an empty shape that still has its widths and end.
std::vector<std::uint8_t> SwfWriter::glyphShape(const std::vector<std::pair<std::int32_t, std::int32_t>>& points)
{
    SwfWriter w;
    w.shapeBitWidths(1, 0);
    if (!points.empty())
    {
        StyleChange start;
        start.moveTo = points.front();
        start.fill0 = 1;
        w.shapeStyleChange(start, 1, 0);
        for (std::size_t i = 1; i <= points.size(); ++i)
        {
            const auto& from = points[i - 1];
            // The modulo leads the last point back to the first. Equal neighbours are skipped, so
            // a single point or an outline closed by the caller adds no empty edge.
            const auto& to = points[i % points.size()];
            if (from != to)
                w.shapeStraightEdge(to.first - from.first, to.second - from.second);
        }
    }
    w.shapeEnd();
    return w.bytes();
}

std::vector<std::uint8_t> SwfWriter::squareGlyph(std::int32_t x, std::int32_t y, std::int32_t size)
{
    return glyphShape({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
}

// Offsets count from the start of the table, two bytes per glyph: two shapes of 10 bytes lie at 4
// and 14. A table given by the caller is written as it is, whatever its length.
SwfWriter& SwfWriter::defineFont(std::uint16_t id, const std::vector<std::vector<std::uint8_t>>& shapes,
                                 const std::optional<std::vector<std::uint16_t>>& offsets)
{
    SwfWriter body;
    body.u16(id);
    std::vector<std::uint16_t> table;
    if (offsets)
        table = *offsets;
    else
    {
        std::size_t at = shapes.size() * 2;
        for (const auto& shape : shapes)
        {
            table.push_back(static_cast<std::uint16_t>(at));
            at += shape.size();
        }
    }
    for (std::uint16_t o : table)
        body.u16(o);
    for (const auto& shape : shapes)
        body.raw(shape);
    return record(10, body.bytes());
}

SwfWriter& SwfWriter::defineFont2(const Font2& f)
{
    SwfWriter body;
    body.u16(f.id);
    body.flag(f.hasLayout).flag(f.shiftJis).flag(f.smallText).flag(f.ansi);
    body.flag(f.wideOffsets).flag(f.wideCodes).flag(f.italic).flag(f.bold);
    body.u8(f.language).stringWithLength(f.name);
    // An overridden count also decides how many advances and bounds are written below, but not how
    // many shapes or codes.
    const std::size_t count = f.glyphCount >= 0 ? static_cast<std::size_t>(f.glyphCount) : f.shapes.size();
    body.u16(static_cast<std::uint16_t>(count));
    const std::size_t width = f.wideOffsets ? 4 : 2;
    std::vector<std::uint32_t> table;
    // The extra entry is the offset of the code table, which stands after the glyph offsets. Two
    // shapes of 10 and 12 bytes with narrow offsets lie at 6 and 16, and the codes at 28.
    std::size_t at = (f.shapes.size() + 1) * width;
    for (const auto& shape : f.shapes)
    {
        table.push_back(static_cast<std::uint32_t>(at));
        at += shape.size();
    }
    // Replaced after the loop, so that the code table's offset still comes from the real shape
    // sizes.
    if (f.offsets)
        table = *f.offsets;
    const std::uint32_t codeTableAt = f.codeTableOffset.value_or(static_cast<std::uint32_t>(at));
    for (std::uint32_t o : table)
        f.wideOffsets ? body.u32(o) : body.u16(static_cast<std::uint16_t>(o));
    f.wideOffsets ? body.u32(codeTableAt) : body.u16(static_cast<std::uint16_t>(codeTableAt));
    for (const auto& shape : f.shapes)
        body.raw(shape);
    for (std::uint16_t c : f.codes)
        f.wideCodes ? body.u16(c) : body.u8(static_cast<std::uint8_t>(c));
    if (f.hasLayout)
    {
        body.s16(f.ascent).s16(f.descent).s16(f.leading);
        // Missing advances and bounds are filled with zeros, because the layout tables have no
        // counts of their own and must match the glyph count.
        for (std::size_t i = 0; i < count; ++i)
            body.s16(i < f.advances.size() ? f.advances[i] : 0);
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::array<std::int32_t, 4> b = i < f.bounds.size() ? f.bounds[i] : std::array<std::int32_t, 4>{};
            body.rect(b[0], b[1], b[2], b[3]);
        }
        body.u16(static_cast<std::uint16_t>(f.kerning.size()));
        for (const Font2::Kerning& k : f.kerning)
        {
            // Kerning pairs name characters by code, in the same width as the code table.
            if (f.wideCodes)
                body.u16(k.first).u16(k.second);
            else
                body.u8(static_cast<std::uint8_t>(k.first)).u8(static_cast<std::uint8_t>(k.second));
            body.s16(k.adjustment);
        }
    }
    return record(f.tagType, body.bytes());
}

SwfWriter& SwfWriter::defineFontInfo(int tagType, std::uint16_t id, const std::string& name, std::uint8_t flags,
                                     const std::vector<std::uint16_t>& codes, std::uint8_t language)
{
    SwfWriter body;
    body.u16(id).stringWithLength(name).u8(flags);
    if (tagType == 62)
        body.u8(language);
    // Bit 0 of flags chooses two-byte codes, so the flags stored above and the width used here
    // agree.
    for (std::uint16_t c : codes)
        (flags & 1) ? body.u16(c) : body.u8(static_cast<std::uint8_t>(c));
    return record(tagType, body.bytes());
}

// Two bits of hint and six unused bits fill a byte, as do the six unused bits and two mask flags
// that close a glyph.
SwfWriter& SwfWriter::defineFontAlignZones(std::uint16_t id, int tableHint, const std::vector<GlyphZones>& glyphs)
{
    SwfWriter body;
    body.u16(id).ubits(static_cast<std::uint32_t>(tableHint), 2).ubits(0, 6);
    for (const GlyphZones& g : glyphs)
    {
        body.u8(static_cast<std::uint8_t>(g.zones.size()));
        for (const auto& z : g.zones)
            body.float16Bits(z.first).float16Bits(z.second);
        body.ubits(0, 6).flag(g.maskY).flag(g.maskX);
    }
    return record(73, body.bytes());
}

SwfWriter& SwfWriter::defineText(const Text& t)
{
    int glyphBits = t.glyphBits;
    int advanceBits = t.advanceBits;
    // One pair of widths serves the whole text, so all records are scanned before anything is
    // written. A largest glyph index of 5 gives 3 bits, and a largest advance of 100 gives 8. Both
    // are at least 1.
    if (glyphBits < 0 || advanceBits < 0)
    {
        std::uint32_t largest = 0;
        std::vector<std::int32_t> advances;
        for (const TextRecord& r : t.records)
            for (const auto& g : r.glyphs)
            {
                largest = std::max(largest, g.first);
                advances.push_back(g.second);
            }
        if (glyphBits < 0)
            glyphBits = std::max(1, ubitsNeeded(largest));
        if (advanceBits < 0)
            advanceBits = std::max(1, advances.empty() ? 1 : sbitsNeeded(advances));
    }
    SwfWriter body;
    body.u16(t.id).rect(t.bounds[0], t.bounds[1], t.bounds[2], t.bounds[3]).matrix(t.matrix);
    body.u8(static_cast<std::uint8_t>(glyphBits)).u8(static_cast<std::uint8_t>(advanceBits));
    // A caller may announce a width above 32, but the fields stay at 32 bits, the most ubits() can
    // shift out.
    const int fieldBits = std::min(glyphBits, 32);
    const int advanceFieldBits = std::min(advanceBits, 32);
    for (const TextRecord& r : t.records)
    {
        // The top bit is set in all records, which tells them from the zero byte that closes the
        // list.
        std::uint8_t style = 0x80;
        if (r.fontId)
            style |= 0x08;
        if (r.color)
            style |= 0x04;
        if (r.y)
            style |= 0x02;
        if (r.x)
            style |= 0x01;
        body.u8(style);
        if (r.fontId)
            body.u16(*r.fontId);
        if (r.color)
        {
            const auto& c = *r.color;
            if (t.tagType == 11)
                body.rgb(c[0], c[1], c[2]);
            else
                body.rgba(c[0], c[1], c[2], c[3]);
        }
        // x is written before y although its flag is the lower one. The height depends on the
        // font's flag and comes after both.
        if (r.x)
            body.s16(*r.x);
        if (r.y)
            body.s16(*r.y);
        if (r.fontId)
            body.u16(r.height);
        body.u8(static_cast<std::uint8_t>(r.glyphs.size()));
        for (const auto& g : r.glyphs)
            body.ubits(g.first, fieldBits).sbits(g.second, advanceFieldBits);
        // Records start on a byte boundary, so the last glyph's bits are padded here.
        body.align();
    }
    if (t.closing)
        body.u8(0);
    return record(t.tagType, body.bytes());
}

SwfWriter& SwfWriter::defineEditText(const EditText& e)
{
    SwfWriter body;
    body.u16(e.id).rect(e.bounds[0], e.bounds[1], e.bounds[2], e.bounds[3]);
    // The flags over these lines number 16 and fill two bytes. Adding or moving one shifts the
    // meaning of those after it.
    body.flag(e.text.has_value()).flag(e.wordWrap).flag(e.multiline).flag(e.password).flag(e.readOnly);
    body.flag(e.color.has_value()).flag(e.maxLength.has_value()).flag(e.font.has_value()).flag(e.fontClass);
    body.flag(e.autoSize).flag(e.layout.has_value()).flag(e.noSelect).flag(e.border).flag(e.wasStatic);
    body.flag(e.html).flag(e.useOutlines);
    if (e.font)
        body.u16(e.font->first).u16(e.font->second);
    if (e.color)
        body.rgba((*e.color)[0], (*e.color)[1], (*e.color)[2], (*e.color)[3]);
    if (e.maxLength)
        body.u16(*e.maxLength);
    if (e.layout)
        body.u8(e.layout->align).u16(e.layout->leftMargin).u16(e.layout->rightMargin).s16(e.layout->indent).s16(
            e.layout->leading);
    // The variable name has no flag, so an empty one must still be written as a lone terminator,
    // or a reader would take the text for it.
    body.stringz(e.variable);
    if (e.text)
        body.stringz(*e.text);
    return record(37, body.bytes());
}

// The two settings and three unused bits fill one byte. Thickness and sharpness are stored exactly
// as the 32-bit patterns passed in, and a zero byte ends the tag.
SwfWriter& SwfWriter::csmTextSettings(std::uint16_t id, int useFlashType, int gridFit, std::uint32_t thickness,
                                      std::uint32_t sharpness)
{
    SwfWriter body;
    body.u16(id).ubits(static_cast<std::uint32_t>(useFlashType), 2).ubits(static_cast<std::uint32_t>(gridFit), 3);
    body.ubits(0, 3).u32(thickness).u32(sharpness).u8(0);
    return record(74, body.bytes());
}

} // namespace content
