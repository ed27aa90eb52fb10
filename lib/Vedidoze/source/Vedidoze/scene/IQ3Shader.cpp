/*
 * Turns the text values of Quake 3 shader scripts into blend settings, wave functions, depth codes
 * and texture lists, and looks up variables by name. The parsers share one convention: a position
 * passed by reference moves past the word or number just read and one separator, so calls must
 * follow the order of the text. A position beyond the text's size means that nothing is left.
 * Words are matched by isEqual against name tables, and the callers branch on the index it
 * returns, so the order of a table and the case numbers here must change together.
 */
#include "scene/IQ3Shader.h"

#include "io/IFileSystem.h"
#include "scene/dataFileNames.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstring>

namespace duz
{
namespace scene
{
namespace quake3
{

// SVarGroup::get returns this by reference when a name is missing, so it has to outlive every
// caller and cannot be a local.
const core::stringc duzEmptyStringc("");

SVariable::~SVariable()
{
    content = "";
    name = "";
}

// Searches from the front, so the first of several variables with the same name wins; -1 when
// there is none.
s32 SVarGroup::getIndex(const c8* name) const
{
    for (u32 i = 0; i < Variables.size(); ++i)
        if (Variables[i].name == name)
            return static_cast<s32>(i);
    return -1;
}

// The reference points into Variables and holds only until that array changes. A missing name and
// a variable with empty content look alike; isDefined tells them apart.
const core::stringc& SVarGroup::get(const c8* name) const
{
    const s32 i = getIndex(name);
    return i < 0 ? duzEmptyStringc : Variables[static_cast<u32>(i)].content;
}

// Null content accepts any value. Duplicates are all considered, unlike in get: with map=x
// followed by map=y, get("map") gives x, yet isDefined("map", "y") is true.
bool SVarGroup::isDefined(const c8* name, const c8* content) const
{
    for (u32 i = 0; i < Variables.size(); ++i)
        if (Variables[i].name == name && (!content || Variables[i].content == content))
            return true;
    return false;
}

// Returns the list index of the whole word at pos, or -2 with pos unchanged. In "one two",
// matching "one" moves pos from 0 to 4 and matching "two" moves it to 8, one past the size of 7.
s32 isEqual(const core::stringc& text, u32& pos, const c8* const* list, u32 listSize)
{
    const u32 len = text.size();
    const c8* src = text.c_str();
    for (u32 i = 0; i < listSize && list[i]; ++i)
    {
        const u32 n = static_cast<u32>(std::strlen(list[i]));
        // The test of pos comes first because len - pos is unsigned and would wrap. A word that
        // ends exactly at len passes, and the next read then sees the terminator.
        if (pos > len || n > len - pos)
            continue;
        const c8 after = src[pos + n];
        // Without this check a table entry would match the beginning of a longer word, as "sin"
        // would in "single".
        if (after != ' ' && after != 0)
            continue;
        if (std::strncmp(src + pos, list[i], n) == 0)
        {
            pos += n + 1;
            return static_cast<s32>(i);
        }
    }
    return -2;
}

// Empty text or an unknown first word leaves blend untouched. The solid and additive cases do not
// write materialParam, so it keeps its former value there.
void getBlendFunc(const core::stringc& text, SBlendFunc& blend)
{
    if (text.size() == 0)
        return;
    const u32 tableSize = sizeof(sBlendFuncNames) / sizeof(sBlendFuncNames[0]) - 1;
    u32 pos = 0;
    const s32 src = isEqual(text, pos, sBlendFuncNames, tableSize);
    if (src == -2)
        return;
    // After a single word pos is size + 1 and dst becomes -2. That is fine for codes 11 to 15,
    // which stand alone and never look at dst.
    const s32 dst = pos > text.size() ? -2 : isEqual(text, pos, sBlendFuncNames, tableSize);

    const f32 oneOver255 = 1.0f / 255.0f;
    // The special pairs must be tested before the final else, which would pack them as a general
    // blend.
    if (src == 1 && dst == 0)
    {
        blend.materialType = video::EMT_SOLID;
        blend.transparent = false;
    }
    else if (src == 1 && dst == 1)
    {
        blend.materialType = video::EMT_TRANSPARENT_ADD_COLOR;
        blend.transparent = true;
    }
    else if (src == 6 && dst == 7)
    {
        blend.materialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
        blend.materialParam = oneOver255;
        blend.transparent = true;
    }
    else if (src == 11)
    {
        blend.materialType = video::EMT_TRANSPARENT_ADD_COLOR;
        blend.transparent = true;
    }
    else if (src == 12)
    {
        blend.materialType = video::EMT_ONETEXTURE_BLEND;
        blend.materialParam = 262656.0f;
        blend.transparent = false;
    }
    else if (src == 13)
    {
        blend.materialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
        blend.materialParam = oneOver255;
        blend.transparent = true;
    }
    else if (src == 14)
    {
        blend.materialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
        blend.materialParam = 0.5f;
        blend.transparent = true;
    }
    else if (src == 15)
    {
        blend.materialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
        blend.materialParam = oneOver255;
        blend.transparent = true;
    }
    else
    {
        // A factor alone would pack a negative parameter that the blend
        // renderer reads as unsigned bits: no blend at all.
        if (dst < 0)
            return;
        // colorScale 1, src 4 and dst 5 pack to 65536 + 1024 + 5 = 66565. An f32 holds whole
        // numbers exactly up to 2^24, so the value survives the conversion while colorScale stays
        // below 256.
        const u32 packed = (static_cast<u32>(blend.colorScale) << 16) | (static_cast<u32>(src) << 8) |
                           static_cast<u32>(dst);
        blend.materialType = video::EMT_ONETEXTURE_BLEND;
        blend.materialParam = static_cast<f32>(static_cast<s32>(packed));
        blend.transparent = !(src == 4 && dst == 0);
    }
}

// Phase is added before scaling, so it is measured in units of t. With t 0.25, phase 0 and
// frequency 2, x is 0.5; wave 4 with base 1 and amplitude 2 then gives 2.
f32 SModifierFunction::evaluate(f32 t) const
{
    f64 x = (static_cast<f64>(t) + phase) * frequency;
    // floor keeps x in the range from 0 up to 1 for negative input too: -0.25 becomes 0.75, where
    // truncation would leave it negative.
    x = x - std::floor(x);
    f64 value = 0.0;
    switch (waveForm)
    {
    case 0:
        value = std::sin(2.0 * 3.14159265358979323846 * x);
        break;
    case 1:
        value = std::cos(2.0 * 3.14159265358979323846 * x);
        break;
    case 2:
        value = x < 0.5 ? 1.0 : -1.0;
        break;
    case 3:
        // Continuous: -1 at the start of a cycle, 1 halfway, -1 again at its end.
        value = x < 0.5 ? 4.0 * x - 1.0 : 3.0 - 4.0 * x;
        break;
    // Forms 4 and 5 run between 0 and 1, so the result lies between base and base + amplitude;
    // forms 0 to 3 swing to both sides of base.
    case 4:
        value = x;
        break;
    case 5:
        value = 1.0 - x;
        break;
    default:
        value = 0.0;
        break;
    }
    return base + static_cast<f32>(value) * amplitude;
}

// Expects a wave name, then base, amplitude, phase and frequency. Empty text leaves fill as it
// was.
void getModifierFunc(SModifierFunction& fill, const core::stringc& text, u32& pos)
{
    if (text.size() == 0)
        return;
    if (pos > text.size())
        fill.waveForm = 0;
    else
    {
        // The 6 names correspond to cases 0 to 5 of evaluate; an unknown name falls back to form
        // 0.
        const s32 form = isEqual(text, pos, sWaveFormNames, 6);
        fill.waveForm = form < 0 ? 0 : form;
    }
    // Each call moves pos, so these four lines cannot be reordered. Numbers missing at the end
    // read as 0, and a frequency of 0 holds the wave at x = 0.
    fill.base = getAsFloat(text, pos);
    fill.amplitude = getAsFloat(text, pos);
    fill.phase = getAsFloat(text, pos);
    fill.frequency = getAsFloat(text, pos);
}

// For "-1.25 3" from 0, whole is 1 and fraction is 25 with 2 digits, giving -1.25 and pos 6, where
// the 3 starts.
f32 getAsFloat(const core::stringc& text, u32& pos)
{
    // Indexed by the count of fraction digits; entry 0 serves a number such as "1." that has none.
    static const f32 fractionPowers[16] = {0.f,      0.1f,      0.01f,      0.001f,      0.0001f,      0.00001f,
                                           0.000001f, 0.0000001f, 0.00000001f, 0.000000001f, 0.0000000001f,
                                           0.00000000001f, 0.000000000001f, 0.0000000000001f, 0.00000000000001f,
                                           0.000000000000001f};
    const u32 len = text.size();
    if (pos >= len)
        return 0.0f;
    u32 i = pos;
    bool negative = false;
    if (text[i] == '-')
    {
        negative = true;
        ++i;
    }
    u32 whole = 0;
    while (i < len && text[i] >= '0' && text[i] <= '9')
        whole = whole * 10u + static_cast<u32>(text[i++] - '0');
    f32 value = static_cast<f32>(whole);
    if (i < len && text[i] == '.')
    {
        ++i;
        // Fifteen digits need 64 bits; in 32 they would wrap after nine.
        u64 fraction = 0;
        u32 digits = 0;
        while (i < len && text[i] >= '0' && text[i] <= '9')
        {
            // Further digits are skipped but not counted, which keeps the table index at 15 or
            // below and still moves i past the number.
            if (digits < 15)
            {
                fraction = fraction * 10u + static_cast<u64>(text[i] - '0');
                ++digits;
            }
            ++i;
        }
        value += static_cast<f32>(static_cast<f64>(fraction) * fractionPowers[digits]);
        if (i < len && text[i] == 'e')
        {
            ++i;
            bool negativeExponent = false;
            if (i < len && text[i] == '-')
            {
                negativeExponent = true;
                ++i;
            }
            s32 exponent = 0;
            while (i < len && text[i] >= '0' && text[i] <= '9')
            {
                // Stops a long run of digits from overflowing: 12345 is kept as 123, and the
                // result never exceeds 999.
                if (exponent < 100)
                    exponent = exponent * 10 + (text[i] - '0');
                ++i;
            }
            value = static_cast<f32>(value * std::pow(10.0, negativeExponent ? -exponent : exponent));
        }
    }
    // Skips one separator. At the end of the text this gives len + 1, so the next call returns 0
    // at once.
    pos = i + 1;
    return negative ? -value : value;
}

bool isDisabled(const core::stringc& text)
{
    u32 pos = 0;
    return isEqual(text, pos, sDisableNames, 2) < 0;
}

// A missing or unknown word gives the same 3 as the first table name; only the second name gives
// 2.
u32 getDepthFunction(const core::stringc& text)
{
    u32 pos = 0;
    switch (isEqual(text, pos, sDepthFuncNames, 2))
    {
    case 0:
        return 3;
    case 1:
        return 2;
    default:
        return 3;
    }
}

// Replaces the list with one entry per word, null where no texture was found, so indices match
// word positions. If only a.jpg exists, "a.tga b" gives that texture and then null.
void getTextures(core::array<video::ITexture*>& textures, const core::stringc& text, u32& startPos,
                 io::IFileSystem* fileSystem, video::IVideoDriver* driver)
{
    // The extension written in the script is dropped and these are tried in order, so "a.tga"
    // takes a.jpg when both files exist.
    static const c8* const extensions[] = {".jpg", ".tga"};
    textures.clear();
    const u32 len = text.size();
    if (startPos >= len)
    {
        startPos = len + 1;
        return;
    }
    while (startPos <= len)
    {
        u32 end = startPos;
        while (end < len && text[end] != ' ')
            ++end;
        const core::stringc word = text.subString(startPos, static_cast<s32>(end - startPos));
        // A word ending at a space leaves room for one more (maybe empty)
        // word; one ending at the text's end is the last.
        startPos = end + 1;

        core::stringc base = word;
        const s32 dot = word.findLast('.');
        if (dot == 0)
            base = "";
        else if (dot > 0)
            base = word.subString(0, dot);

        video::ITexture* found = nullptr;
        // A refused name is not looked up, but its null is still pushed below so that later words
        // keep their index.
        const bool named = base.size() == 0 || acceptDataName(base, "Q3 shader texture name");
        for (const c8* ext : extensions)
        {
            if (!named)
                break;
            const core::stringc candidate = base + ext;
            // Without a file system or driver every word yields null. A file that exists but gives
            // no texture lets the loop try the next extension.
            if (fileSystem && driver && fileSystem->existFile(candidate))
            {
                found = driver->getTexture(candidate);
                if (found)
                    break;
            }
        }
        textures.push_back(found);
        if (end >= len)
            break;
    }
}

} // namespace quake3
} // namespace scene
} // namespace duz
