/*
 * Picks a texture from a list by the time passed and sets it on a node. The list owns one
 * reference per non-null entry, taken when an entry is added and given back when the list is
 * cleared. The end time depends on the start, the time per frame and the list's length, so it must
 * be recalculated after any of them changes.
 */
#include "scene/CSceneNodeAnimatorTexture.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneNode.h"
#include "video/ITexture.h"

#include <cstdio>

namespace duz
{
namespace scene
{

namespace
{

void textureAnimatorEntryName(c8 (&name)[24], u32 number)
{
    std::snprintf(name, sizeof(name), "Texture%u", number);
}

} // namespace

CSceneNodeAnimatorTexture::CSceneNodeAnimatorTexture(const core::array<video::ITexture*>& textures,
                                                     s32 timePerFrame, bool loop, u32 startTime)
    : TimePerFrame(timePerFrame), StartTime(startTime), EndTime(0), Loop(loop)
{
    for (u32 i = 0; i < textures.size(); ++i)
    {
        // Null entries stay in the list and take up their frame, so the timing matches the list
        // given.
        if (textures[i])
            textures[i]->grab();
        Textures.push_back(textures[i]);
    }
    recalculateEndTime();
}

CSceneNodeAnimatorTexture::~CSceneNodeAnimatorTexture()
{
    clearTextures();
}

void CSceneNodeAnimatorTexture::clearTextures()
{
    for (u32 i = 0; i < Textures.size(); ++i)
        if (Textures[i])
            Textures[i]->drop();
    Textures.clear();
}

void CSceneNodeAnimatorTexture::recalculateEndTime()
{
    // Three textures of 100 ms, started at 1000, end at 1300.
    EndTime = StartTime + static_cast<u32>(TimePerFrame) * Textures.size();
}

void CSceneNodeAnimatorTexture::animateNode(ISceneNode* node, u32 timeMs)
{
    if (!node || Textures.empty())
        return;
    const u32 count = Textures.size();
    // The last frame is the default, which a flip-book that does not loop keeps once its end has
    // come.
    u32 index = count - 1;
    if (Loop || timeMs < EndTime)
    {
        // A flip-book without a time per frame stays on its first frame.
        index = TimePerFrame == 0 ? 0 : ((timeMs - StartTime) / static_cast<u32>(TimePerFrame)) % count;
    }
    node->setMaterialTexture(0, Textures[index]);
}

void CSceneNodeAnimatorTexture::serializeAttributes(io::IAttributes* out,
                                                    io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    out->addInt("TimePerFrame", TimePerFrame);
    out->addBool("Loop", Loop);
    c8 name[24];
    u32 number = 1;
    for (; number <= Textures.size(); ++number)
    {
        textureAnimatorEntryName(name, number);
        out->addTexture(name, Textures[number - 1]);
    }
    // An editor gets one free slot to fill in.
    if (options && (options->Flags & 2))
    {
        // The loop left number one past the last entry, so the free slot follows on directly.
        textureAnimatorEntryName(name, number);
        out->addTexture(name, nullptr);
    }
}

void CSceneNodeAnimatorTexture::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
    if (!in)
        return;
    TimePerFrame = in->getAttributeAsInt("TimePerFrame");
    Loop = in->getAttributeAsBool("Loop");
    // The old references must go before the list is filled again, or they would never be dropped.
    clearTextures();
    c8 name[24];
    for (u32 number = 1;; ++number)
    {
        textureAnimatorEntryName(name, number);
        // Only a missing name ends the list. An entry that is there but holds no texture is
        // skipped and the next number is tried, so an editor's free slot does not become a frame.
        if (!in->existsAttribute(name))
            break;
        if (video::ITexture* texture = in->getAttributeAsTexture(name))
        {
            texture->grab();
            Textures.push_back(texture);
        }
    }
    // The end follows the list just read, not the one the animator was made
    // with (a scene file's animator is made with an empty list).
    recalculateEndTime();
}

ISceneNodeAnimator* CSceneNodeAnimatorTexture::createClone()
{
    // The constructor grabs each texture again, so the clone and this animator can be destroyed in
    // either order.
    return DUZ_NEW CSceneNodeAnimatorTexture(Textures, TimePerFrame, Loop, StartTime);
}

} // namespace scene
} // namespace duz
