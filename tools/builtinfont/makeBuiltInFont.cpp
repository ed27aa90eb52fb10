// Writes the engine's built-in GUI font as C++ source: a 128 × 128 BMP of
// 4 bits per pixel (8,266 bytes) whose 247 glyph cells are marked by corner
// pixels, for the characters 32 upward: printable ASCII, boxes for the
// control characters, accented capitals, and from cell 225 on the skin's
// icons. The build runs it; the engine reads the result as any bitmap font.
//
// Usage: makeBuiltInFont <output.cpp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const int kSize = 128;
const int kCellHeight = 10;
const int kRowPitch = 11;
const int kRows = 11;
const int kGlyphs = 247;

enum Palette : uint8_t
{
    Black = 0,
    Red = 1,
    Green = 2,
    Yellow = 3,
    White = 4
};

// One glyph: rows of '#' (white) and '.' over the cell, row 0 at the top.
struct Glyph
{
    int width = 0; // columns of the cell, the spacing column included
    std::vector<std::string> rows;
};

// The printable ASCII characters, five columns each, bit 0 the top row.
const uint8_t kAscii[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x08, 0x2A, 0x1C, 0x2A, 0x08}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x01, 0x01},
    {0x3E, 0x41, 0x41, 0x51, 0x32}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x04, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x7F, 0x20, 0x18, 0x20, 0x7F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x0C, 0x52, 0x52, 0x52, 0x3E},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},
    {0x7F, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x08, 0x04, 0x08, 0x10, 0x08},
};

// Rows 2-8 of a cell hold a letter's seven rows; rows 0 and 1 its accent.
const int kLetterTop = 2;

Glyph blankGlyph(int width)
{
    Glyph g;
    g.width = width;
    g.rows.assign(kCellHeight, std::string(static_cast<size_t>(width), '.'));
    return g;
}

// The small letters that reach below the baseline: the seven-row table
// above holds them raised, their tails on the baseline. Here they take the
// cell's last row, rows 2-9 written out; the x-height (rows 4-8) as the other
// small letters have it.
struct Descender
{
    char c;
    const char* rows[8];
};
const Descender kDescenders[] = {
    {'g', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "####."}},
    {'j', {"...#", "....", "...#", "...#", "...#", "...#", "...#", "###."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
    {'q', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "....#"}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", "####."}},
};

Glyph asciiGlyph(int c)
{
    for (const Descender& d : kDescenders)
    {
        if (d.c != c)
            continue;
        const int width = static_cast<int>(std::strlen(d.rows[0]));
        Glyph g = blankGlyph(width + 1);
        for (int r = 0; r < 8; ++r)
            g.rows[static_cast<size_t>(kLetterTop + r)].replace(0, static_cast<size_t>(width), d.rows[r]);
        return g;
    }
    const uint8_t* columns = kAscii[c - 32];
    int first = 0;
    int last = 4;
    while (first <= last && columns[first] == 0)
        ++first;
    while (last >= first && columns[last] == 0)
        --last;
    if (first > last) // the space
        return blankGlyph(3);
    Glyph g = blankGlyph(last - first + 2);
    for (int col = first; col <= last; ++col)
        for (int bit = 0; bit < 7; ++bit)
            if (columns[col] & (1 << bit))
                g.rows[static_cast<size_t>(kLetterTop + bit)][static_cast<size_t>(col - first)] = '#';
    return g;
}

// A hollow box: the glyph of characters this font does not draw.
Glyph boxGlyph()
{
    Glyph g = blankGlyph(4);
    const char* art[] = {"###", "#.#", "#.#", "#.#", "###"};
    for (int r = 0; r < 5; ++r)
        g.rows[static_cast<size_t>(4 + r)].replace(0, 3, art[r]);
    return g;
}

enum Accent
{
    Grave,
    Acute,
    Circumflex,
    Tilde,
    Diaeresis,
    Ring,
    NoAccent
};

Glyph accented(char base, Accent accent)
{
    Glyph g = asciiGlyph(base);
    const char* art[6][2] = {{".#...", "..#.."}, {"...#.", "..#.."}, {"..#..", ".#.#."},
                             {".#.#.", "#.#.."}, {".....", "#..#."}, {"..#..", ".#.#."}};
    if (accent == NoAccent)
        return g;
    const int top = base >= 'a' ? 1 : 0;
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < g.width - 1 && col < 5; ++col)
            if (art[accent][r][col] == '#')
                g.rows[static_cast<size_t>(top + r)][static_cast<size_t>(col)] = '#';
    return g;
}

// Latin-1 from 160 up: accented letters over their base letters, boxes for
// the rest.
Glyph latin1Glyph(int c)
{
    if (c == 160)
        return blankGlyph(3);
    struct Letter
    {
        int code;
        char base;
        Accent accent;
    };
    static const Letter letters[] = {
        {192, 'A', Grave},     {193, 'A', Acute},     {194, 'A', Circumflex}, {195, 'A', Tilde},
        {196, 'A', Diaeresis}, {197, 'A', Ring},      {199, 'C', NoAccent},   {200, 'E', Grave},
        {201, 'E', Acute},     {202, 'E', Circumflex}, {203, 'E', Diaeresis}, {204, 'I', Grave},
        {205, 'I', Acute},     {206, 'I', Circumflex}, {207, 'I', Diaeresis}, {208, 'D', NoAccent},
        {209, 'N', Tilde},     {210, 'O', Grave},     {211, 'O', Acute},      {212, 'O', Circumflex},
        {213, 'O', Tilde},     {214, 'O', Diaeresis}, {215, 'x', NoAccent},   {216, 'O', NoAccent},
        {217, 'U', Grave},     {218, 'U', Acute},     {219, 'U', Circumflex}, {220, 'U', Diaeresis},
        {221, 'Y', Acute},     {222, 'P', NoAccent},  {223, 'B', NoAccent},   {224, 'a', Grave},
        {225, 'a', Acute},     {226, 'a', Circumflex}, {228, 'a', Diaeresis}, {231, 'c', NoAccent},
        {232, 'e', Grave},     {233, 'e', Acute},     {234, 'e', Circumflex}, {235, 'e', Diaeresis},
        {241, 'n', Tilde},     {243, 'o', Acute},     {246, 'o', Diaeresis},  {249, 'u', Grave},
        {250, 'u', Acute},     {252, 'u', Diaeresis},
    };
    for (const Letter& l : letters)
        if (l.code == c)
            return accented(l.base, l.accent);
    return boxGlyph();
}

// The skin's icons, cells 225 to 246, in the order of their numbers.
const char* const kIcons[22][7] = {
    // windowMaximize
    {"#######", "#######", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
    // windowRestore
    {"..#####", "..#####", "#####.#", "#####.#", "#...###", "#...#..", "#####.."},
    // windowClose
    {"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"},
    // windowMinimize
    {".......", ".......", ".......", ".......", ".......", "#######", "#######"},
    // cursorUp
    {".......", "...#...", "..###..", ".#####.", "#######", ".......", "......."},
    // cursorDown
    {".......", ".......", "#######", ".#####.", "..###..", "...#...", "......."},
    // cursorLeft
    {"....#..", "...##..", "..###..", ".####..", "..###..", "...##..", "....#.."},
    // cursorRight (also "menuMore")
    {"..#....", "..##...", "..###..", "..####.", "..###..", "..##...", "..#...."},
    // checkBoxChecked
    {"......#", ".....##", "#...##.", "##.##..", ".###...", "..#....", "......."},
    // dropDown
    {".......", ".......", "#######", ".#####.", "..###..", "...#...", "......."},
    // smallCursorUp
    {".......", ".......", "...#...", "..###..", ".#####.", ".......", "......."},
    // smallCursorDown
    {".......", ".......", ".#####.", "..###..", "...#...", ".......", "......."},
    // radioButtonChecked
    {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."},
    // moreLeft
    {".......", "..#..#.", ".#..#..", "#..#...", ".#..#..", "..#..#.", "......."},
    // moreRight
    {".......", ".#..#..", "..#..#.", "...#..#", "..#..#.", ".#..#..", "......."},
    // moreUp
    {"...#...", "..#.#..", ".#...#.", "...#...", "..#.#..", ".#...#.", "......."},
    // moreDown
    {".#...#.", "..#.#..", "...#...", ".#...#.", "..#.#..", "...#...", "......."},
    // windowResize
    {"......#", ".....#.", "....#.#", "...#.#.", "..#.#.#", ".#.#.#.", "#.#.#.#"},
    // expand
    {"#######", "#.....#", "#..#..#", "#.###.#", "#..#..#", "#.....#", "#######"},
    // collapse
    {"#######", "#.....#", "#.....#", "#.###.#", "#.....#", "#.....#", "#######"},
    // file
    {"#####..", "#...##.", "#....##", "#.....#", "#.....#", "#.....#", "#######"},
    // directory
    {".......", "###....", "#..####", "#.....#", "#.....#", "#.....#", "#######"},
};

Glyph iconGlyph(int index)
{
    Glyph g = blankGlyph(8);
    for (int r = 0; r < 7; ++r)
        g.rows[static_cast<size_t>(kLetterTop + r)].replace(0, 7, kIcons[index][r]);
    return g;
}

Glyph glyphFor(int cell)
{
    const int c = 32 + cell;
    if (cell >= 225)
        return iconGlyph(cell - 225);
    if (c <= 126)
        return asciiGlyph(c);
    if (c < 160)
        return boxGlyph();
    return latin1Glyph(c);
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: makeBuiltInFont <output.cpp>\n");
        return 2;
    }

    std::vector<Glyph> glyphs;
    int total = 0;
    for (int cell = 0; cell < kGlyphs; ++cell)
    {
        glyphs.push_back(glyphFor(cell));
        total += glyphs.back().width;
    }

    // Spread the cells over the eleven rows: the narrowest row capacity that
    // fits them all.
    std::vector<int> rowOf(kGlyphs);
    std::vector<int> xOf(kGlyphs);
    bool placed = false;
    for (int capacity = total / kRows; capacity < kSize && !placed; ++capacity)
    {
        int row = 0;
        int x = 0;
        bool fits = true;
        for (int cell = 0; cell < kGlyphs && fits; ++cell)
        {
            if (x + glyphs[static_cast<size_t>(cell)].width > capacity)
            {
                ++row;
                x = 0;
            }
            if (row >= kRows)
                fits = false;
            rowOf[static_cast<size_t>(cell)] = row;
            xOf[static_cast<size_t>(cell)] = x;
            x += glyphs[static_cast<size_t>(cell)].width;
        }
        placed = fits;
    }
    if (!placed)
    {
        std::fprintf(stderr, "makeBuiltInFont: the glyphs do not fit into %d rows\n", kRows);
        return 1;
    }

    std::vector<std::vector<uint8_t>> pixels(kSize, std::vector<uint8_t>(kSize, Green));
    for (int cell = 0; cell < kGlyphs; ++cell)
    {
        const Glyph& g = glyphs[static_cast<size_t>(cell)];
        const int x0 = xOf[static_cast<size_t>(cell)];
        const int y0 = rowOf[static_cast<size_t>(cell)] * kRowPitch;
        for (int r = 0; r < kCellHeight; ++r)
            for (int col = 0; col < g.width; ++col)
                if (g.rows[static_cast<size_t>(r)][static_cast<size_t>(col)] == '#')
                    pixels[static_cast<size_t>(y0 + r)][static_cast<size_t>(x0 + col)] = White;
        pixels[static_cast<size_t>(y0)][static_cast<size_t>(x0)] = Yellow;
        pixels[static_cast<size_t>(y0 + kCellHeight)][static_cast<size_t>(x0 + g.width)] = Red;
    }
    // The marker colours in the first three pixels of the top row.
    pixels[0][0] = Yellow;
    pixels[0][1] = Red;
    pixels[0][2] = Green;

    std::vector<uint8_t> bmp;
    const uint32_t dataOffset = 14 + 40 + 5 * 4;
    const uint32_t imageSize = kSize * kSize / 2;
    bmp.push_back('B');
    bmp.push_back('M');
    put32(bmp, dataOffset + imageSize);
    put16(bmp, 0);
    put16(bmp, 0);
    put32(bmp, dataOffset);
    put32(bmp, 40);
    put32(bmp, kSize);
    put32(bmp, kSize);
    put16(bmp, 1);
    put16(bmp, 4);
    put32(bmp, 0);
    put32(bmp, imageSize);
    put32(bmp, 2915);
    put32(bmp, 2915);
    put32(bmp, 5);
    put32(bmp, 5);
    const uint8_t palette[5][4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 24, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
    for (const auto& entry : palette)
        bmp.insert(bmp.end(), entry, entry + 4);
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; x += 2)
            bmp.push_back(static_cast<uint8_t>((pixels[static_cast<size_t>(y)][static_cast<size_t>(x)] << 4) |
                                               pixels[static_cast<size_t>(y)][static_cast<size_t>(x + 1)]));

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
    {
        std::fprintf(stderr, "makeBuiltInFont: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by tools/builtinfont/makeBuiltInFont at build time; not edited by hand.\n");
    std::fprintf(out, "#include \"gui/BuiltInFont.h\"\n\nnamespace duz\n{\nnamespace gui\n{\n\n");
    std::fprintf(out, "const u8 BuiltInFontData[%zu] = {", bmp.size());
    for (size_t i = 0; i < bmp.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", bmp[i]);
    std::fprintf(out, "\n};\n\nconst u32 BuiltInFontDataSize = %zu;\n\n} // namespace gui\n} // namespace duz\n",
                 bmp.size());
    const bool ok = std::fclose(out) == 0;
    return ok ? 0 : 1;
}
