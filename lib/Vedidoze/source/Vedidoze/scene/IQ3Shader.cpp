#include "scene/IQ3Shader.h"

#include "io/IFileSystem.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace scene
{
namespace quake3
{

const core::stringc duzEmptyStringc("");

SVariable::~SVariable()
{
    content = "";
    name = "";
}

s32 SVarGroup::getIndex(const c8* name) const
{
    for (u32 i = 0; i < Variables.size(); ++i)
        if (Variables[i].name == name)
            return static_cast<s32>(i);
    return -1;
}

const core::stringc& SVarGroup::get(const c8* name) const
{
    const s32 i = getIndex(name);
    return i < 0 ? duzEmptyStringc : Variables[static_cast<u32>(i)].content;
}

bool SVarGroup::isDefined(const c8* name, const c8* content) const
{
    for (u32 i = 0; i < Variables.size(); ++i)
        if (Variables[i].name == name && (!content || Variables[i].content == content))
            return true;
    return false;
}

s32 isEqual(const core::stringc& text, u32& pos, const c8* const* list, u32 listSize)
{
    const u32 len = text.size();
    const c8* src = text.c_str();
    for (u32 i = 0; i < listSize && list[i]; ++i)
    {
        const u32 n = static_cast<u32>(std::strlen(list[i]));
        if (pos > len || n > len - pos)
            continue;
        const c8 after = src[pos + n];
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

void getBlendFunc(const core::stringc& text, SBlendFunc& blend)
{
    if (text.size() == 0)
        return;
    const u32 tableSize = sizeof(sBlendFuncNames) / sizeof(sBlendFuncNames[0]) - 1;
    u32 pos = 0;
    const s32 src = isEqual(text, pos, sBlendFuncNames, tableSize);
    if (src == -2)
        return;
    const s32 dst = pos > text.size() ? -2 : isEqual(text, pos, sBlendFuncNames, tableSize);

    const f32 oneOver255 = 1.0f / 255.0f;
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
        // Formed in unsigned bits so that a missing destination (-2) packs
        // the same value as the shifted-or of signed words, without
        // shifting a negative number.
        const u32 packed = (static_cast<u32>(blend.colorScale) << 16) | (static_cast<u32>(src) << 8) |
                           static_cast<u32>(dst);
        blend.materialType = video::EMT_ONETEXTURE_BLEND;
        blend.materialParam = static_cast<f32>(static_cast<s32>(packed));
        blend.transparent = !(src == 4 && dst == 0);
    }
}

void getTextures(core::array<video::ITexture*>& textures, const core::stringc& text, u32& startPos,
                 io::IFileSystem* fileSystem, video::IVideoDriver* driver)
{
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
        for (const c8* ext : extensions)
        {
            const core::stringc candidate = base + ext;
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
