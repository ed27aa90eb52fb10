// Sprite banks (".bsprite"): the bank data decodes and checks every table
// of an exactly sized block; a bank that parses has every pixel block and
// palette it names touched, and every frame module, animation frame and
// name index followed.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "Core/ASprite.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{
// A bank that parsed promised every index inside its table; one outside
// is a finding.
template <typename T> const T& spriteBankRecordAt(const std::vector<T>& table, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        std::abort();
    return table[static_cast<std::size_t>(index)];
}
} // namespace

int fuzzSpriteBank(const std::uint8_t* data, std::size_t size)
{
    const int usable = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    std::unique_ptr<unsigned char[]> block(new unsigned char[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    ASpriteData bank;
    if (!bank.parse(block.get(), usable))
        return 0;

    unsigned sum = 0;
    for (std::size_t i = 0; i < bank.images.size(); ++i)
    {
        const ASpriteData::Image& img = bank.images[i];
        sum += fuzzTouchBytes(block.get() + img.data, static_cast<std::size_t>(img.width) * img.height);
        if (i < bank.palettes.size())
            for (const ASpriteData::Palette& pal : bank.palettes[i])
                sum += fuzzTouchBytes(block.get() + pal.colors, static_cast<std::size_t>(pal.colorCount) * 4);
    }
    for (const ASpriteData::Frame& frame : bank.frames)
        for (int k = 0; k < frame.numFModules; ++k)
            sum += spriteBankRecordAt(bank.fmodules, frame.startFModule + k).moduleIndex;
    for (const ASpriteData::Anim& anim : bank.anims)
        for (int k = 0; k < anim.numFrames; ++k)
            sum += spriteBankRecordAt(bank.aframes, anim.startFrame + k).frame;
    for (const std::string& name : bank.frameNames)
        sum += fuzzTouchBytes(name.data(), name.size());
    for (const std::string& name : bank.animNames)
        sum += fuzzTouchBytes(name.data(), name.size());
    (void)sum;
    return 0;
}

} // namespace rookfuzz
