// Builds SWF bytes (the menu movie's, and the player's tests'): bit fields most significant bit first, the
// byte-aligned numbers and strings of the format, the geometry records and
// record headers, including hostile ones (any length, negative too).
//
//     content::SwfWriter w;
//     w.recordHeader(9, 3).rgb(255, 0, 0);       // SetBackgroundColor
//     w.matrix(SwfWriter::Matrix::translation(20, -40));
//     std::vector<uint8_t> bytes = w.bytes();
//
// Byte-aligned writes first finish the current bit field byte (zero padded).
#pragma once

#include "content/ByteWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace content
{

class SwfWriter
{
public:
    // Fields of a MATRIX record; scale and rotate are 16.16 raw values.
    struct Matrix
    {
        bool hasScale = false;
        std::int32_t scaleX = 0x10000, scaleY = 0x10000;
        bool hasRotate = false;
        std::int32_t rotate0 = 0, rotate1 = 0; // written in this order (skew 0, skew 1)
        std::int32_t translateX = 0, translateY = 0;
        int scaleBits = -1, rotateBits = -1, translateBits = -1; // -1: the smallest width

        static Matrix translation(std::int32_t x, std::int32_t y)
        {
            Matrix m;
            m.translateX = x;
            m.translateY = y;
            return m;
        }
    };

    // Fields of a CXFORM or CXFORMWITHALPHA record (multipliers in 8.8).
    struct Cxform
    {
        bool hasMult = false;
        std::int32_t mult[4] = {256, 256, 256, 256};
        bool hasAdd = false;
        std::int32_t add[4] = {0, 0, 0, 0};
        int bits = -1; // -1: the smallest width
    };

    // A PlaceObject (4), PlaceObject2 (26) or PlaceObject3 (70) record. Each
    // optional field is written, with its flag, when it is given.
    struct Placement
    {
        int tagType = 26;
        std::uint16_t depth = 1;
        std::optional<std::uint16_t> characterId;
        bool move = false;
        std::optional<Matrix> matrix;
        std::optional<Cxform> cxform; // without alpha for a PlaceObject
        std::optional<std::uint16_t> ratio;
        std::optional<std::string> name;
        std::optional<std::uint16_t> clipDepth;
        // PlaceObject3 only.
        bool hasImage = false;
        std::optional<std::string> className;
        std::optional<std::vector<std::uint8_t>> filterList; // the bytes of a whole list, count first
        std::optional<std::uint8_t> blendMode;
        std::optional<std::uint8_t> cacheAsBitmap;
        // Written as given after everything else (the reserved field, the
        // flags union, the event records and the closing zero).
        std::optional<std::vector<std::uint8_t>> clipActions;
    };

    // A FILLSTYLE record: solid (0x00), gradients (0x10, 0x12, 0x13) or
    // bitmaps (0x40 to 0x43).
    struct FillStyle
    {
        struct Stop
        {
            std::uint8_t ratio, r, g, b, a;
        };
        std::uint8_t type = 0x00;
        std::uint8_t r = 255, g = 255, b = 255, a = 255;
        Matrix matrix; // gradient square or bitmap placement
        std::vector<Stop> stops;
        std::uint8_t countHighBits = 0; // spread and interpolation modes
        std::uint16_t bitmapId = 0;
        std::uint16_t focalPoint = 0;

        static FillStyle solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
        {
            FillStyle f;
            f.r = r;
            f.g = g;
            f.b = b;
            f.a = a;
            return f;
        }
    };

    // LINESTYLE, or LINESTYLE2 in a DefineShape4.
    struct LineStyle
    {
        std::uint16_t width = 20;
        std::uint8_t r = 0, g = 0, b = 0, a = 255;
        std::uint8_t startCap = 0, join = 0, endCap = 0;
        bool hasFill = false, noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
        std::uint16_t miterLimit = 0;
        FillStyle fill;
    };

    // A style-change record: each field given is written with its flag.
    struct StyleChange
    {
        std::optional<std::pair<std::int32_t, std::int32_t>> moveTo;
        std::optional<std::uint32_t> fill0, fill1, line;
        // A new style list (as styleArrays writes it) and the new bit widths.
        std::optional<std::vector<std::uint8_t>> newStyles;
        int newFillBits = 4, newLineBits = 4;
    };

    // A morph fill style: start and end of each value.
    struct MorphFill
    {
        struct Stop
        {
            std::uint8_t ratio, r, g, b, a;
        };
        std::uint8_t type = 0x00;
        Stop startColor{0, 255, 255, 255, 255}, endColor{0, 255, 255, 255, 255}; // solid (ratio unused)
        Matrix startMatrix, endMatrix;
        std::vector<std::pair<Stop, Stop>> stops; // start stop, end stop
        std::uint16_t bitmapId = 0;
    };

    // A morph line style; the flags, miter limit and fill for DefineMorphShape2.
    struct MorphLine
    {
        std::uint16_t startWidth = 20, endWidth = 20;
        std::uint8_t startColor[4] = {0, 0, 0, 255};
        std::uint8_t endColor[4] = {0, 0, 0, 255};
        std::uint8_t startCap = 0, join = 0;
        bool hasFill = false;
        std::uint16_t miterLimit = 0;
        MorphFill fill;
    };

    // A DefineFont2 (48) or DefineFont3 (75) record. Offsets and the code
    // table's offset are worked out from the shapes unless given (lies
    // included); codes are written one per glyph as given (8 or 16 bits).
    struct Font2
    {
        int tagType = 48;
        std::uint16_t id = 1;
        bool shiftJis = false, smallText = false, ansi = false, wideOffsets = false, wideCodes = false;
        bool italic = false, bold = false;
        std::uint8_t language = 0;
        std::string name = "Test";
        // Glyph shape bodies (bit widths, records, end), as glyphShape makes them.
        std::vector<std::vector<std::uint8_t>> shapes;
        std::vector<std::uint16_t> codes;
        std::optional<std::vector<std::uint32_t>> offsets;
        std::optional<std::uint32_t> codeTableOffset;
        // The glyph count written; -1: the number of shapes.
        int glyphCount = -1;
        // The layout (written when set): advances and bounds per glyph, then
        // the kerning records (first code, second code, adjustment).
        bool hasLayout = false;
        std::int16_t ascent = 0, descent = 0, leading = 0;
        std::vector<std::int16_t> advances;
        std::vector<std::array<std::int32_t, 4>> bounds; // missing ones written empty
        struct Kerning
        {
            std::uint16_t first, second;
            std::int16_t adjustment;
        };
        std::vector<Kerning> kerning;
    };

    // One glyph's align zones: zone data as raw 16-bit float bits
    // (coordinate, range), then the masks.
    struct GlyphZones
    {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> zones;
        bool maskY = false, maskX = false;
    };

    // DefineText (11) or DefineText2 (33). Records alternate: a style (the
    // fields given are written with their flags), then its glyph entries.
    struct TextRecord
    {
        std::optional<std::uint16_t> fontId;
        std::optional<std::array<std::uint8_t, 4>> color; // RGB written for DefineText
        std::optional<std::int16_t> x, y;
        std::uint16_t height = 240; // written with the font
        // (glyph index, advance) pairs; at most 255.
        std::vector<std::pair<std::uint32_t, std::int32_t>> glyphs;
    };
    struct Text
    {
        int tagType = 11;
        std::uint16_t id = 1;
        std::int32_t bounds[4] = {0, 2000, 0, 400}; // x min, x max, y min, y max
        Matrix matrix;
        // -1: the smallest widths holding the entries; any value is written.
        int glyphBits = -1, advanceBits = -1;
        std::vector<TextRecord> records;
        bool closing = true; // the final zero byte
    };

    // DefineEditText (37): every flag and field; the optional ones are
    // written, with their flags, when given.
    struct EditText
    {
        std::uint16_t id = 1;
        std::int32_t bounds[4] = {0, 2000, 0, 400};
        bool wordWrap = false, multiline = false, password = false, readOnly = false;
        bool fontClass = false, autoSize = false, noSelect = false, border = false, wasStatic = false;
        bool html = false, useOutlines = false;
        std::optional<std::pair<std::uint16_t, std::uint16_t>> font; // id, height (twips)
        std::optional<std::array<std::uint8_t, 4>> color;
        std::optional<std::uint16_t> maxLength;
        struct Layout
        {
            std::uint8_t align = 0;
            std::uint16_t leftMargin = 0, rightMargin = 0;
            std::int16_t indent = 0, leading = 0;
        };
        std::optional<Layout> layout;
        std::string variable;
        std::optional<std::string> text;
    };

    SwfWriter() : m_out(ByteWriter::LittleEndian) {}

    // Bit fields.
    SwfWriter& ubits(std::uint32_t value, int bits);
    SwfWriter& sbits(std::int32_t value, int bits);
    SwfWriter& flag(bool on) { return ubits(on ? 1 : 0, 1); }
    //! Pads the current byte with zero bits.
    SwfWriter& align();
    //! The smallest width holding the values as unsigned or as signed fields.
    static int ubitsNeeded(std::uint32_t value);
    static int sbitsNeeded(std::int32_t value);
    static int sbitsNeeded(const std::vector<std::int32_t>& values);

    // Byte-aligned values.
    SwfWriter& u8(std::uint8_t v);
    SwfWriter& u16(std::uint16_t v);
    SwfWriter& s16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    SwfWriter& u32(std::uint32_t v);
    SwfWriter& s32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    SwfWriter& fixed16_16(double v);
    SwfWriter& fixed8_8(double v);
    //! The format's 16-bit float (exponent bias 16); raw bits given directly.
    SwfWriter& float16Bits(std::uint16_t bits) { return u16(bits); }
    SwfWriter& f32(float v);
    SwfWriter& f64(double v);
    SwfWriter& vu32(std::uint32_t v);
    SwfWriter& raw(const std::vector<std::uint8_t>& bytes);
    SwfWriter& raw(const void* data, std::size_t size);
    SwfWriter& stringz(const std::string& s);
    //! One length byte, then the characters (no terminator).
    SwfWriter& stringWithLength(const std::string& s);

    // Records.
    SwfWriter& rect(std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax, int bits = -1);
    SwfWriter& matrix(const Matrix& m);
    SwfWriter& cxform(const Cxform& c);
    SwfWriter& cxformWithAlpha(const Cxform& c);
    SwfWriter& rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    SwfWriter& rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    //! The short form for lengths below 63 unless forced long; the long form
    //! writes `length` as a signed 32-bit value, whatever it is.
    SwfWriter& recordHeader(int tagType, std::int64_t length, bool forceLong = false);
    //! A whole record: header (the smallest form) and body.
    SwfWriter& record(int tagType, const std::vector<std::uint8_t>& body);

    SwfWriter& showFrame() { return recordHeader(1, 0); }
    SwfWriter& placeObject(const Placement& p);
    SwfWriter& removeObject(std::uint16_t characterId, std::uint16_t depth);
    SwfWriter& removeObject2(std::uint16_t depth);
    SwfWriter& setBackgroundColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    SwfWriter& frameLabel(const std::string& label);
    //! DefineSprite: id, frame count, then the sprite's own records as given
    //! (its ShowFrame and End records come from the caller).
    SwfWriter& defineSprite(std::uint16_t id, std::uint16_t frameCount, const std::vector<std::uint8_t>& records);
    //! DoAction and DoInitAction around action bytes (the closing 0 from the caller).
    SwfWriter& doAction(const std::vector<std::uint8_t>& actions);
    SwfWriter& doInitAction(std::uint16_t spriteId, const std::vector<std::uint8_t>& actions);
    //! DoABC (82): the flags, the name and an ABC block (as AbcBuilder writes it).
    SwfWriter& doABC(const std::string& name, const std::vector<std::uint8_t>& abc, std::uint32_t flags = 1);
    //! SymbolClass (76): the count, then each character id and class name.
    SwfWriter& symbolClass(const std::vector<std::pair<std::uint16_t, std::string>>& classes);
    // Shapes.
    SwfWriter& fillStyle(const FillStyle& f, int tagType);
    SwfWriter& lineStyle(const LineStyle& l, int tagType);
    //! The counts (0xFF and 16 bits from 255 on, or always when forced) and
    //! the styles; a DefineShape fill count is never extended.
    SwfWriter& styleArrays(const std::vector<FillStyle>& fills, const std::vector<LineStyle>& lines, int tagType,
                           bool forceExtendedCounts = false);
    SwfWriter& shapeBitWidths(int fillBits, int lineBits) { return ubits(fillBits, 4).ubits(lineBits, 4); }
    SwfWriter& shapeStyleChange(const StyleChange& c, int fillBits, int lineBits);
    //! Straight edge by (dx, dy): the general form when both are non-zero.
    //! bits: the coordinate width (-1: the smallest).
    SwfWriter& shapeStraightEdge(std::int32_t dx, std::int32_t dy, int bits = -1);
    SwfWriter& shapeCurvedEdge(std::int32_t cdx, std::int32_t cdy, std::int32_t adx, std::int32_t ady);
    //! The end record, then the byte is finished.
    SwfWriter& shapeEnd() { return ubits(0, 6).align(); }
    //! DefineShape (2, 22, 32 or 83): id, bounds (edge bounds and flags too
    //! for 83), then the body (styles, bit widths and records) as given.
    SwfWriter& defineShape(int tagType, std::uint16_t id, const std::int32_t bounds[4],
                           const std::vector<std::uint8_t>& body, std::uint8_t shape4Flags = 0);

    SwfWriter& morphFillStyle(const MorphFill& f);
    SwfWriter& morphLineStyle(const MorphLine& l, int tagType);
    //! DefineMorphShape (46) or DefineMorphShape2 (84): id, both bounds (and
    //! both edge bounds and the flags byte for 84), the offset to the end
    //! edges, the styles (counts extended from 255 on), then the start and
    //! end edges as given (each with its bit widths and end record).
    SwfWriter& defineMorphShape(int tagType, std::uint16_t id, const std::int32_t startBounds[4],
                                const std::int32_t endBounds[4], const std::vector<MorphFill>& fills,
                                const std::vector<MorphLine>& lines, const std::vector<std::uint8_t>& startEdges,
                                const std::vector<std::uint8_t>& endEdges, std::uint8_t flags = 0);

    //! A glyph outline body as fonts hold them (fill bits 1, line bits 0):
    //! one filled contour through the points, from the first, closed.
    static std::vector<std::uint8_t> glyphShape(const std::vector<std::pair<std::int32_t, std::int32_t>>& points);
    //! A filled square glyph of side `size` with its corner at (x, y).
    static std::vector<std::uint8_t> squareGlyph(std::int32_t x, std::int32_t y, std::int32_t size);
    //! DefineFont (10): id, the 16-bit offset table (worked out unless given)
    //! and the shapes.
    SwfWriter& defineFont(std::uint16_t id, const std::vector<std::vector<std::uint8_t>>& shapes,
                          const std::optional<std::vector<std::uint16_t>>& offsets = std::nullopt);
    SwfWriter& defineFont2(const Font2& f);
    //! DefineFontInfo (13) or DefineFontInfo2 (62, with its language byte):
    //! name, flags byte (bit 5 small text ... bit 0 wide codes), the codes.
    SwfWriter& defineFontInfo(int tagType, std::uint16_t id, const std::string& name, std::uint8_t flags,
                              const std::vector<std::uint16_t>& codes, std::uint8_t language = 0);
    //! DefineFontAlignZones (73): the table hint (2 bits) and each glyph's zones.
    SwfWriter& defineText(const Text& t);
    SwfWriter& defineEditText(const EditText& e);
    //! CSMTextSettings (74) for the text id.
    SwfWriter& csmTextSettings(std::uint16_t id, int useFlashType, int gridFit, std::uint32_t thickness,
                               std::uint32_t sharpness);
    SwfWriter& defineFontAlignZones(std::uint16_t id, int tableHint, const std::vector<GlyphZones>& glyphs);
    //! One clip-action record of a placement: its event flags, the key of a
    //! key-press event (flag 0x20000), the actions and the length declared
    //! (-1: the true one, the key byte included).
    struct ClipAction
    {
        std::uint32_t flags = 0;
        std::uint8_t keyCode = 0;
        std::vector<std::uint8_t> actions;
        std::int64_t declaredLength = -1;
    };
    //! The clip actions of a PlaceObject2 or PlaceObject3 (Placement::clipActions):
    //! the reserved field, the union of the flags, the records and the closing
    //! zero, with 16-bit flags before version 6 and 32-bit ones from it on.
    static std::vector<std::uint8_t> clipActions(int version, const std::vector<ClipAction>& records);

    //! One record of a DefineButton or DefineButton2. `flags` is the whole
    //! state byte as written (bit 0 up ... bit 3 hit test; bits 6 and 7 too);
    //! bit 4 (filters) and bit 5 (blend mode) are added when those are given.
    struct ButtonRecord
    {
        std::uint8_t flags = 0x01;
        std::uint16_t characterId = 1;
        std::uint16_t depth = 1;
        Matrix matrix;
        Cxform cxform; // DefineButton2 only, always written there
        std::optional<std::vector<std::uint8_t>> filterList; // the bytes of a whole list, count first
        std::optional<std::uint8_t> blendMode;
    };
    //! One conditional action of a DefineButton2: its size field (-1: the
    //! true size, 0 for the last), condition word and action bytes (the
    //! closing 0 from the caller).
    struct ButtonAction
    {
        std::int32_t size = -1;
        std::uint16_t conditions = 0x0008;
        std::vector<std::uint8_t> actions;
    };
    struct Button2
    {
        std::uint16_t id = 1;
        std::uint8_t flags = 0; // any nonzero byte: track as menu
        std::vector<ButtonRecord> records;
        std::vector<ButtonAction> actions;
        //! The action offset written; -1: 0 without actions, else the true one.
        std::int32_t actionOffset = -1;
    };
    //! DefineButton (7): id, records, the end marker, then the action bytes.
    SwfWriter& defineButton(std::uint16_t id, const std::vector<ButtonRecord>& records,
                            const std::vector<std::uint8_t>& actions);
    //! DefineButton2 (34); the last action's size is written 0 unless given.
    SwfWriter& defineButton2(const Button2& b);
    //! A SOUNDINFO record: the flags, then the fields given.
    struct SoundInfo
    {
        bool stop = false, noMultiple = false;
        std::optional<std::uint32_t> inPoint, outPoint;
        std::optional<std::uint16_t> loops;
        std::vector<std::array<std::uint32_t, 3>> envelope; // position, left level, right level
    };
    static std::vector<std::uint8_t> soundInfo(const SoundInfo& info);
    //! DefineButtonSound (17): the button id, then four (sound id, info)
    //! entries; an entry of id 0 writes only its id.
    SwfWriter& defineButtonSound(std::uint16_t buttonId,
                                 const std::array<std::pair<std::uint16_t, SoundInfo>, 4>& sounds);

    //! One action record: the code and, from 0x80 on, the 16-bit length and body.
    SwfWriter& action(std::uint8_t code, const std::vector<std::uint8_t>& body = {});
    SwfWriter& end() { return recordHeader(0, 0); }

    // A whole movie around records (ShowFrame, End and anything after End
    // come from the caller). Every header field can be set, lies included.
    struct Movie
    {
        std::string signature = "FWS"; // "CWS" deflates everything after the 8 header bytes
        int version = 6;
        std::int64_t declaredLength = -1; // -1: the true uncompressed length
        std::int32_t frameRect[4] = {0, 11000, 0, 8000}; // x min, x max, y min, y max (twips)
        std::uint16_t frameRate = 0x1800; // 8.8 fixed point: 24.0
        std::uint16_t frameCount = 1;
    };
    static std::vector<std::uint8_t> movie(const std::vector<std::uint8_t>& records, const Movie& header);
    static std::vector<std::uint8_t> movie(const std::vector<std::uint8_t>& records) { return movie(records, Movie()); }

    //! The bytes so far (a pending bit field byte is included, zero padded).
    std::vector<std::uint8_t> bytes() const;
    std::size_t size() const { return m_out.size() + (m_bitCount ? 1 : 0); }

private:
    void flushBits();
    SwfWriter& cxformFields(const Cxform& c, int channels);

    ByteWriter m_out;
    std::uint8_t m_bitByte = 0;
    int m_bitCount = 0;
};

} // namespace content
