/*
 * Loads a sprite bank, checks it as a whole, then answers questions about it and paints from it.
 * The constructors that take a source and _setPtr hand the bytes to adopt, which keeps them only
 * when ASpriteData::parse accepts them; the queries and painters rely on those checks when they
 * index the tables. The raw bytes stay in use afterwards, because GetPixelInfoInFrame reads pixels
 * and colours from them. The painted picture is a separate texture, which can be released and
 * fetched again by name. Painting goes from animation frame to frame to frame module and ends in
 * PaintModule, which draws or, after BeginMeasure, only widens the bounds.
 */
#include "Core/ASprite.h"

#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Core/Logs.h"
#include "core/byteOrder.h"
#include "device/VedidozeDevice.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

duz::core::CMatrix4<float> ASprite::s_global_transform;
// Shared by all sprites, like the transform, and passed to the driver as a bare pointer at each
// draw, so the colour it points to must stay alive while sprites are painted.
const duz::video::SColor* ASprite::s_global_color = nullptr;

namespace
{

// No bank of the game comes near this; a larger size is a lie.
const int64_t kSpriteBankMaxSize = 64 * 1024 * 1024;

// Reads the bank's fields in its byte order, each access checked by the
// caller's range test first.
class SpriteBankFields
{
public:
    SpriteBankFields(const unsigned char* bytes, int size, bool big) : m_bytes(bytes), m_size(size), m_big(big) {}

    // The sum is made in 64 bits, so a huge 32-bit count cannot wrap round and pass. Offset 100
    // with 3 records of 20 bytes ends at 160: it fits a bank of 160 bytes and fails in one of 159.
    // An empty table passes too, as long as its offset is not beyond the end.
    bool has(int64_t offset, int64_t count, int64_t recordSize) const
    {
        return offset >= 0 && count >= 0 && offset + count * recordSize <= m_size;
    }
    unsigned char u8(int64_t at) const { return m_bytes[at]; }
    uint16_t u16(int64_t at) const { return m_big ? duz::core::be16(m_bytes + at) : duz::core::le16(m_bytes + at); }
    short s16(int64_t at) const { return static_cast<short>(u16(at)); }
    int s32(int64_t at) const
    {
        return static_cast<int>(m_big ? duz::core::be32(m_bytes + at) : duz::core::le32(m_bytes + at));
    }
    //! The zero-terminated name at offset, when it ends inside the bank.
    bool name(int offset, std::string& out) const
    {
        if (offset < 0 || offset >= m_size)
            return false;
        // The search stops at the bank's end. The assign below reads up to a zero byte, so it may
        // run only once one has been found.
        const void* end = std::memchr(m_bytes + offset, 0, static_cast<size_t>(m_size - offset));
        if (!end)
            return false;
        out.assign(reinterpret_cast<const char*>(m_bytes + offset));
        return true;
    }

private:
    const unsigned char* m_bytes;
    int m_size;
    bool m_big;
};

// Empties the tables already filled, so a refused bank leaves no half-read data. It returns false
// so that parse can log, clear and leave in one statement.
bool spriteBankRefused(ASpriteData& data, const char* why)
{
    Logs::error("Sprite bank refused:");
    Logs::error(why);
    data.clear();
    return false;
}

// A frame module with no flag 8 must place a module, one with it a frame.
bool spriteFModuleTargetValid(const ASpriteData::FModule& fm, size_t modules, size_t frames)
{
    // moduleIndex has two meanings: an index into frames when FLAG_FRAME is set, into modules
    // otherwise. Code that follows it must test the flag first.
    return (fm.flags & ASpriteData::FLAG_FRAME) ? fm.moduleIndex < frames : fm.moduleIndex < modules;
}

} // namespace

void ASpriteData::clear()
{
    *this = ASpriteData();
}

// Fills the tables, or leaves them empty and returns false at the first bad record. The methods
// below index without testing again, so a check loosened here must be made up for there. images
// and palettes, frames and frameNames, anims and animNames are filled in pairs and share their
// indices.
bool ASpriteData::parse(const unsigned char* bytes, int size)
{
    clear();
    if (!bytes || size < HEADER_SIZE)
        return spriteBankRefused(*this, "shorter than its header");
    // A count this large read in the machine's order means the bank was
    // written in the other one.
    bigEndian = duz::core::le32(bytes) > 65534u;
    // For example, a count of 1 stored high byte first is 00 00 00 01, which le32 reads as
    // 16777216, well above the limit.
    const SpriteBankFields f(bytes, size, bigEndian);
    int count[7];
    int offset[7];
    // The header holds seven counts in bytes 0 to 27, then seven offsets in bytes 28 to 55. Table
    // 3, the frames, has its count at byte 12 and its offset at byte 40.
    for (int i = 0; i < 7; ++i)
    {
        count[i] = f.s32(4 * i);
        offset[i] = f.s32(28 + 4 * i);
    }
    // Same order as the counts: images, modules, frame rects, frames, frame modules, animations,
    // animation frames. The numbers used with count and offset below follow it.
    const int recordSizes[7] = {IMAGE_SIZE, MODULE_SIZE, FRAME_RECT_SIZE, FRAME_SIZE,
                                FMODULE_SIZE, ANIM_SIZE, AFRAME_SIZE};
    // Once this has passed, no count is negative and every record lies inside the bank, so the
    // loops below can read record fields without a test of their own. What the fields point to
    // still has to be checked.
    for (int i = 0; i < 7; ++i)
        if (!f.has(offset[i], count[i], recordSizes[i]))
            return spriteBankRefused(*this, "a table lies outside the file");

    for (int i = 0; i < count[0]; ++i)
    {
        const int64_t at = offset[0] + int64_t(i) * IMAGE_SIZE;
        Image img{f.s32(at), f.s32(at + 4), f.s32(at + 8), f.s32(at + 12), f.s32(at + 16)};
        // Pixels take one byte each, an index into a palette. The product is widened before
        // multiplying, since two large 32-bit sides would overflow an int.
        if (img.width < 0 || img.height < 0 || !f.has(img.data, int64_t(img.width) * img.height, 1) ||
            !f.has(img.palettes, img.palCount, PALETTE_SIZE))
            return spriteBankRefused(*this, "an image lies outside the file");
        std::vector<Palette> pals;
        for (int p = 0; p < img.palCount; ++p)
        {
            const int64_t pat = img.palettes + int64_t(p) * PALETTE_SIZE;
            Palette pal{f.s32(pat), f.s32(pat + 4)};
            if (!f.has(pal.colors, pal.colorCount, 4))
                return spriteBankRefused(*this, "a palette lies outside the file");
            pals.push_back(pal);
        }
        images.push_back(img);
        palettes.push_back(pals);
    }

    // Comes after the images because each module is measured against the size of its image.
    for (int i = 0; i < count[1]; ++i)
    {
        const int64_t at = offset[1] + int64_t(i) * MODULE_SIZE;
        Module m{f.u8(at), f.u8(at + 1), f.s16(at + 2), f.s16(at + 4), f.s16(at + 6), f.s16(at + 8)};
        // A marker skips these checks, so its image index may point at nothing. Code that looks up
        // a module's image must rule markers out first.
        if (m.type != MODULE_MARKER)
        {
            // What is painted or sampled must lie in its image.
            if (m.image >= images.size() || m.x < 0 || m.y < 0 || m.width < 0 || m.height < 0 ||
                m.x + m.width > images[m.image].width || m.y + m.height > images[m.image].height)
                return spriteBankRefused(*this, "a module lies outside its image");
        }
        modules.push_back(m);
    }

    for (int i = 0; i < count[2]; ++i)
    {
        const int64_t at = offset[2] + int64_t(i) * FRAME_RECT_SIZE;
        frameRects.push_back(FrameRect{f.s32(at), f.s32(at + 4), f.s32(at + 8), f.s32(at + 12)});
    }

    for (int i = 0; i < count[4]; ++i)
    {
        const int64_t at = offset[4] + int64_t(i) * FMODULE_SIZE;
        FModule fm{f.u16(at), f.s16(at + 2), f.s16(at + 4), f.u8(at + 6), f.u8(at + 7)};
        // The targets are tested against the header's counts, as the frames are not read yet. Any
        // bad frame or module refuses the whole bank, so in an accepted bank the counts equal the
        // table sizes.
        if (!spriteFModuleTargetValid(fm, static_cast<size_t>(count[1]), static_cast<size_t>(count[3])))
            return spriteBankRefused(*this, "a frame module places nothing in the bank");
        fmodules.push_back(fm);
    }

    for (int i = 0; i < count[3]; ++i)
    {
        const int64_t at = offset[3] + int64_t(i) * FRAME_SIZE;
        Frame fr{f.s16(at),
                 f.s16(at + 2),
                 FrameRect{f.s32(at + 4), f.s32(at + 8), f.s32(at + 12), f.s32(at + 16)},
                 f.s16(at + 20),
                 f.s16(at + 22),
                 f.s32(at + 24)};
        std::string name;
        // The start index matters only when something is counted from it. A frame with zero or
        // fewer modules passes with any start, and the loops over its modules then do not run.
        if ((fr.numFModules > 0 && (fr.startFModule < 0 || fr.startFModule + fr.numFModules > count[4])) ||
            (fr.numRects > 0 && (fr.startRect < 0 || fr.startRect + fr.numRects > count[2])) || !f.name(fr.desc, name))
            return spriteBankRefused(*this, "a frame lies outside the bank");
        frames.push_back(fr);
        frameNames.push_back(name);
    }

    // Read after the frames, whose number bounds the frame index, and before the animations,
    // though those need only the header's count.
    for (int i = 0; i < count[6]; ++i)
    {
        const int64_t at = offset[6] + int64_t(i) * AFRAME_SIZE;
        AFrame af{f.u16(at), f.u16(at + 2), f.s16(at + 4), f.s16(at + 6), f.u8(at + 8)};
        if (af.frame >= frames.size())
            return spriteBankRefused(*this, "an animation frame shows no frame of the bank");
        aframes.push_back(af);
    }

    for (int i = 0; i < count[5]; ++i)
    {
        const int64_t at = offset[5] + int64_t(i) * ANIM_SIZE;
        Anim a{f.s16(at), f.s16(at + 2), f.s32(at + 4), f.s32(at + 8)};
        std::string name;
        if ((a.numFrames > 0 && (a.startFrame < 0 || a.startFrame + a.numFrames > count[6])) || !f.name(a.desc, name))
            return spriteBankRefused(*this, "an animation lies outside the bank");
        anims.push_back(a);
        animNames.push_back(name);
    }
    return true;
}

void ASpriteData::Debug() const
{
    std::printf("%d images\n", static_cast<int>(images.size()));
    for (size_t i = 0; i < images.size(); ++i)
    {
        const Image& m = images[i];
        std::printf(" img.width : %i\n img.height : %i\n img.palCount : %i\n", m.width, m.height, m.palCount);
        for (const Palette& p : palettes[i])
            std::printf(" Pal.colorCount : %i\n", p.colorCount);
    }
    std::printf("%d modules\n", static_cast<int>(modules.size()));
    for (const Module& m : modules)
        std::printf(" mod.type : %i\n mod.image : %i\n mod.x : %i\n mod.y : %i\n mod.width : %i\n mod.height : %i\n",
                    m.type, m.image, m.x, m.y, m.width, m.height);
    std::printf("%d frame rects\n", static_cast<int>(frameRects.size()));
    for (const FrameRect& r : frameRects)
        std::printf(" rc.left : %i\n rc.right : %i\n rc.top : %i\n rc.bottom : %i\n", r.left, r.right, r.top,
                    r.bottom);
    std::printf("%d frames\n", static_cast<int>(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const Frame& fr = frames[i];
        std::printf(" frame.numFModules : %i\n frame.numRects : %i\n frame.startFModule : %i\n frame.startRect : %i\n"
                    " frame desc : %s\n",
                    fr.numFModules, fr.numRects, fr.startFModule, fr.startRect, frameNames[i].c_str());
    }
    std::printf("%d fmodules\n", static_cast<int>(fmodules.size()));
    for (const FModule& fm : fmodules)
        std::printf(" fmod.moduleIndex : %i\n fmod.ox : %i\n fmod.oy : %i\n fmod.palette : %i\n fmod.flags : %i\n",
                    fm.moduleIndex, fm.ox, fm.oy, fm.palette, fm.flags);
    std::printf("%d anims\n", static_cast<int>(anims.size()));
    for (size_t i = 0; i < anims.size(); ++i)
        std::printf(" anim.numFrames : %i\n anim.startFrame : %i\n anim.duration : %i\n anim desc : %s\n",
                    anims[i].numFrames, anims[i].startFrame, anims[i].duration, animNames[i].c_str());
    std::printf("%d aframes\n", static_cast<int>(aframes.size()));
    for (const AFrame& af : aframes)
        std::printf(" aframe.frame : %i\n aframe.time : %i\n aframe.ox : %i\n aframe.oy : %i\n aframe.flags : %i\n",
                    af.frame, af.time, af.ox, af.oy, af.flags);
}

ASprite::ASprite() = default;

// Opens the bank as a resource, reads it whole and closes it before parsing. When any step fails
// the sprite stays empty, and no picture is looked for.
ASprite::ASprite(const char* path)
{
    FileSystemWin32* files = Application::GetInstance()->getFileSystem();
    IFileStream* handle = files && path ? files->openResource(path) : nullptr;
    if (!handle)
        return;
    const int64_t size = handle->size();
    if (size < 0 || size > kSpriteBankMaxSize)
    {
        files->closeFile(handle);
        Logs::error("Sprite bank too large:");
        Logs::error(path);
        return;
    }
    // At least one byte is asked for, because malloc(0) may return null and that would look like a
    // failed allocation.
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    const int64_t got = bytes ? handle->read(bytes, size) : 0;
    files->closeFile(handle);
    if (!bytes)
        return;
    // The number of bytes really read is passed on, not the file's size, so after a short read
    // parse judges only what arrived.
    adopt(bytes, static_cast<int>(got), true);
    if (m_bank)
        loadTexture(path);
}

// Reads the whole stream from its start, wherever it stands, and puts its position back. The
// stream stays open for the caller, and no texture is loaded, since there is no path to derive its
// name from.
ASprite::ASprite(IFileStream* handle)
{
    if (!handle)
        return;
    const int64_t at = handle->tell();
    const int64_t size = handle->size();
    if (size < 0 || size > kSpriteBankMaxSize)
        return;
    handle->seek(0);
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    const int64_t got = bytes ? handle->read(bytes, size) : 0;
    handle->seek(at);
    if (bytes)
        adopt(bytes, static_cast<int>(got), true);
}

// Borrows the caller's bytes: they must stay in place for as long as the sprite uses this bank,
// and the sprite will not free them.
ASprite::ASprite(unsigned char* image, int size)
{
    adopt(image, size, false);
}

// The copy has its own tables but borrows the other sprite's bytes, so it must not be used after
// that sprite has freed or replaced them. Texture, driver and texture name are not copied, so the
// copy paints nothing as it stands.
ASprite::ASprite(const ASprite& other)
    : m_bank(other.m_bank), m_bankSize(other.m_bankSize), m_ownsBank(false), m_data(other.m_data)
{
}

ASprite::~ASprite()
{
    if (m_texture)
    {
        // The driver lets go of the texture first, while the sprite's own reference still keeps it
        // alive; the drop then gives up that reference.
        if (m_driver)
            m_driver->removeTexture(m_texture);
        m_texture->drop();
    }
    _erasePtr();
}

// The one way in for a new bank. The old bank goes first, so a refused one leaves the sprite empty
// instead of keeping the former. With owns set, bytes must come from malloc, and they are freed
// here on refusal and by _erasePtr otherwise.
void ASprite::adopt(unsigned char* bytes, int size, bool owns)
{
    _erasePtr();
    if (!bytes)
        return;
    if (!m_data.parse(bytes, size))
    {
        if (owns)
            std::free(bytes);
        return;
    }
    m_bank = bytes;
    m_bankSize = size;
    m_ownsBank = owns;
}

// Swaps the bank under the sprite and leaves the texture alone, so the picture already loaded is
// used with the new tables.
void ASprite::_setPtr(unsigned char* image, int size)
{
    adopt(image, size, false);
}

// Frees the bytes only if they are owned and clears the tables with them, so no table is left
// describing bytes that are gone. Calling it twice does no harm, because the pointer and the
// ownership flag are reset.
void ASprite::_erasePtr()
{
    if (m_ownsBank)
        std::free(m_bank);
    m_bank = nullptr;
    m_bankSize = 0;
    m_ownsBank = false;
    m_data.clear();
}

namespace
{

// A bank's picture is sampled at the nearest texel of its full size only
// (the filters loadTexture and FetchTexture set): the smaller levels the
// driver would make and upload for it are never read.
template <class TLoad>
duz::video::ITexture* textureWithoutMipLevels(duz::video::IVideoDriver* driver, TLoad load)
{
    // The option belongs to the driver and affects other textures too, so its former value is put
    // back after the load, whatever that was.
    const bool mipLevels = driver->getOption(duz::video::EVDO_CREATE_MIP_MAPS);
    driver->setOption(duz::video::EVDO_CREATE_MIP_MAPS, false);
    duz::video::ITexture* texture = load();
    driver->setOption(duz::video::EVDO_CREATE_MIP_MAPS, mipLevels);
    return texture;
}

} // namespace

// Looks for the picture beside the bank, under the bank's base name, and takes the first extension
// that is present. When none is, the tables can still be queried but nothing is painted.
void ASprite::loadTexture(const char* path)
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    m_driver = device ? device->getVideoDriver() : nullptr;
    if (!m_driver || !path || !*path)
        return;
    // The base name ends at the first "." after the first character, so
    // "./huds.bsprite" gives "./huds.".
    const char* dot = std::strchr(path + 1, '.');
    const std::string base = dot ? std::string(path, static_cast<size_t>(dot - path) + 1) : std::string(path) + ".";
    // The picture may come under any of these names: one that is not there
    // is no warning.
    for (const char* ext : {"bmp", "png", "tga", "psd"})
    {
        m_texture = textureWithoutMipLevels(m_driver, [&] { return m_driver->getTextureIfPresent((base + ext).c_str()); });
        if (m_texture)
        {
            // The sprite owns it and removes it from the driver when it
            // goes; its own reference keeps it alive for a second sprite
            // over the same bank that removed it first.
            m_texture->grab();
            // Banks are painted texel for texel. The application's
            // sub-pixel offset of the painting transform (-0.375) would
            // otherwise have bilinear sampling blend a third of every
            // module's neighbour in the atlas into its right and bottom
            // edges; sampled at the nearest texel it lands on its own.
            m_texture->setMinFilter(duz::video::ETF_NEAREST);
            m_texture->setMagFilter(duz::video::ETF_NEAREST);
            // Keeps the name under which the driver knows the texture. FetchTexture needs it after
            // ReleaseTexture.
            SetTextureName(nullptr);
            return;
        }
    }
}

// Gives the texture up but keeps the driver and the name, so FetchTexture can bring it back. Until
// then the paint methods return without drawing or measuring.
void ASprite::ReleaseTexture()
{
    if (!m_texture)
        return;
    if (m_driver)
        m_driver->removeTexture(m_texture);
    m_texture->drop();
    m_texture = nullptr;
}

// Returns true when a texture is held, already or newly loaded. It works only for a sprite whose
// loadTexture once succeeded, as driver and name come from there. The reference and the filters
// are set again because the texture may be a new object.
bool ASprite::FetchTexture()
{
    if (m_texture)
        return true;
    if (!m_driver || m_textureName.empty())
        return false;
    m_texture = textureWithoutMipLevels(m_driver, [this] { return m_driver->getTexture(m_textureName.c_str()); });
    if (!m_texture)
        return false;
    m_texture->grab();
    m_texture->setMinFilter(duz::video::ETF_NEAREST);
    m_texture->setMagFilter(duz::video::ETF_NEAREST);
    return true;
}

// Ignores its argument and records the name of the texture now held. With none held it empties the
// name, so a call after ReleaseTexture would leave FetchTexture nothing to load.
void ASprite::SetTextureName(char*)
{
    m_textureName = m_texture ? m_texture->getName().c_str() : "";
}

void ASprite::MakeImage(int, int) {}

int ASprite::GetModuleIdx(const char*) const
{
    return -1;
}

const ASpriteData::Module* ASprite::GetModule(int i) const
{
    return i >= 0 && i < GetNumModules() ? &m_data.modules[static_cast<size_t>(i)] : nullptr;
}

const ASpriteData::Frame* ASprite::GetFrame(int i) const
{
    return validFrame(i) ? &m_data.frames[static_cast<size_t>(i)] : nullptr;
}

const ASpriteData::FModule* ASprite::GetFModule(int i) const
{
    return i >= 0 && i < static_cast<int>(m_data.fmodules.size()) ? &m_data.fmodules[static_cast<size_t>(i)] : nullptr;
}

const ASpriteData::Anim* ASprite::GetAnim(int i) const
{
    return validAnim(i) ? &m_data.anims[static_cast<size_t>(i)] : nullptr;
}

const ASpriteData::AFrame* ASprite::GetAFrame(int i) const
{
    return i >= 0 && i < static_cast<int>(m_data.aframes.size()) ? &m_data.aframes[static_cast<size_t>(i)] : nullptr;
}

Rct<int> ASprite::GetFrameRect(int frame, int i) const
{
    const ASpriteData::Frame* fr = GetFrame(frame);
    if (!fr || i < 0 || i >= fr->numRects)
        return Rct<int>();
    const ASpriteData::FrameRect& r = m_data.frameRects[static_cast<size_t>(fr->startRect + i)];
    // Rct takes left, right, top, bottom, unlike the driver's rect in PaintModule, which takes
    // left, top, right, bottom.
    return Rct<int>(r.left, r.right, r.top, r.bottom);
}

// Returns the bounds stored in the bank; they are not worked out from the frame's modules.
Rct<int> ASprite::GetFrameBoundingRect(int frame) const
{
    const ASpriteData::Frame* fr = GetFrame(frame);
    if (!fr)
        return Rct<int>();
    return Rct<int>(fr->rcBound.left, fr->rcBound.right, fr->rcBound.top, fr->rcBound.bottom);
}

// Takes a frame, not an animation, in spite of its name. For an entry with FLAG_FRAME the number
// returned is a frame index.
int ASprite::GetModuleFromAFrame(int frame, int i) const
{
    const ASpriteData::Frame* fr = GetFrame(frame);
    if (!fr || i < 0 || i >= fr->numFModules)
        return -1;
    return m_data.fmodules[static_cast<size_t>(fr->startFModule + i)].moduleIndex;
}

int ASprite::GetFrameFromAFrame(int anim, int i) const
{
    const ASpriteData::Anim* a = GetAnim(anim);
    if (!a || i < 0 || i >= a->numFrames)
        return -1;
    return m_data.aframes[static_cast<size_t>(a->startFrame + i)].frame;
}

int ASprite::GetAFrameTime(int anim, int i) const
{
    const ASpriteData::Anim* a = GetAnim(anim);
    if (!a || i < 0 || i >= a->numFrames)
        return 0;
    return m_data.aframes[static_cast<size_t>(a->startFrame + i)].time;
}

Rct<int> ASprite::GetAnimFrameBoundingRect(int anim, int i) const
{
    // For a bad animation or index the inner call gives -1, and GetFrame has to turn that away for
    // the result to be an empty rectangle.
    return GetFrameBoundingRect(GetFrameFromAFrame(anim, i));
}

// Adds up the times of the animation's frames; the duration field stored in the bank is not used.
int ASprite::GetAnimDuration(int anim) const
{
    const ASpriteData::Anim* a = GetAnim(anim);
    if (!a)
        return 0;
    int total = 0;
    for (int i = 0; i < a->numFrames; ++i)
        total += m_data.aframes[static_cast<size_t>(a->startFrame + i)].time;
    return total;
}

// Finds the frame showing at a time counted from the animation's start. With frame times 100, 50
// and 200, time 99 gives 0, time 100 gives 1 and time 150 gives 2. From 350 on the last frame is
// held, so a caller that wants a loop must wrap the time itself.
int ASprite::GetAFrame(int anim, int time) const
{
    const ASpriteData::Anim* a = GetAnim(anim);
    if (!a)
        return -1;
    int sum = 0;
    for (int i = 0; i < a->numFrames; ++i)
    {
        sum += m_data.aframes[static_cast<size_t>(a->startFrame + i)].time;
        if (sum > time)
            return i;
    }
    return a->numFrames > 0 ? a->numFrames - 1 : -1;
}

// Returns the first exact match, case included, so of two animations with the same name only the
// earlier can be found. A null name gives -1.
int ASprite::GetAnimIdx(const char* name) const
{
    for (size_t i = 0; name && i < m_data.animNames.size(); ++i)
        if (m_data.animNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

int ASprite::GetFrameIdx(const char* name) const
{
    for (size_t i = 0; name && i < m_data.frameNames.size(); ++i)
        if (m_data.frameNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Counts only markers the frame places itself, not those inside frames it places. The flag is
// tested first because moduleIndex may be used on modules only when FLAG_FRAME is clear.
int ASprite::GetNumberOfFrameMarkers(int frame) const
{
    const ASpriteData::Frame* fr = GetFrame(frame);
    int count = 0;
    for (int i = 0; fr && i < fr->numFModules; ++i)
    {
        const ASpriteData::FModule& fm = m_data.fmodules[static_cast<size_t>(fr->startFModule + i)];
        if (!(fm.flags & ASpriteData::FLAG_FRAME) && m_data.modules[fm.moduleIndex].type == ASpriteData::MODULE_MARKER)
            ++count;
    }
    return count;
}

// Writes an x, y pair for each marker, using the same test as GetNumberOfFrameMarkers. out must
// have room for twice that count, as its size is not checked here.
void ASprite::GetFrameMarkers(int frame, int* out) const
{
    const ASpriteData::Frame* fr = GetFrame(frame);
    for (int i = 0; fr && out && i < fr->numFModules; ++i)
    {
        const ASpriteData::FModule& fm = m_data.fmodules[static_cast<size_t>(fr->startFModule + i)];
        if (!(fm.flags & ASpriteData::FLAG_FRAME) && m_data.modules[fm.moduleIndex].type == ASpriteData::MODULE_MARKER)
        {
            *out++ = fm.ox;
            *out++ = fm.oy;
        }
    }
}

// Reports the first picture module in the frame's order that covers the point, with x and y
// relative to the frame's origin. Placed frames are passed over. The outputs are written only when
// the result is true.
bool ASprite::GetPixelInfoInFrame(int frame, int x, int y, int& fmodule, int& colour) const
{
    const ASpriteData::Frame* fr = GetFrame(frame);
    for (int i = 0; fr && i < fr->numFModules; ++i)
    {
        const ASpriteData::FModule& fm = m_data.fmodules[static_cast<size_t>(fr->startFModule + i)];
        if (fm.flags & ASpriteData::FLAG_FRAME)
            continue;
        const ASpriteData::Module& m = m_data.modules[fm.moduleIndex];
        if (m.type != ASpriteData::MODULE_PICTURE || x < fm.ox || x > fm.ox + m.width || y < fm.oy ||
            y > fm.oy + m.height)
            continue;
        // The far edges count as inside; their pixel is the module's last,
        // not one beside the module (which may lie outside the image).
        const int px = m.x + std::min(x - fm.ox, m.width > 0 ? m.width - 1 : 0);
        // For a module 8 high placed at oy 0, y = 8 still counts as inside and is read from row 7.
        const int py = m.y + std::min(y - fm.oy, m.height > 0 ? m.height - 1 : 0);
        const ASpriteData::Image& img = m_data.images[m.image];
        if (img.width == 0 || img.height == 0 || m_data.palettes[m.image].empty())
            return false;
        // The pixel is a palette index, always looked up in the image's first palette. An index
        // beyond that palette ends the search with false, without trying later modules.
        const unsigned char index = m_bank[img.data + int64_t(py) * img.width + px];
        const ASpriteData::Palette& pal = m_data.palettes[m.image][0];
        if (index >= pal.colorCount)
            return false;
        const SpriteBankFields f(m_bank, m_bankSize, m_data.bigEndian);
        fmodule = i;
        colour = f.s32(pal.colors + int64_t(index) * 4) & 0xFFFFFF;
        return true;
    }
    return false;
}

int ASprite::GetTransformFromFlags(int flags)
{
    const bool x = flags & FLAG_FLIP_X;
    const bool y = flags & FLAG_FLIP_Y;
    return x && y ? 2 : x ? 1 : y ? 3 : 0;
}

// Switches painting to measuring. The bounds, in the order left, right, top, bottom, start inside
// out so that the first module replaces them all. If nothing is painted they stay that way.
void ASprite::BeginMeasure()
{
    m_measuring = true;
    m_bounds[0] = INT_MAX;
    m_bounds[1] = INT_MIN;
    m_bounds[2] = INT_MAX;
    m_bounds[3] = INT_MIN;
}

void ASprite::SetClip(int x, int y, int width, int height)
{
    m_clipX = x;
    m_clipY = y;
    m_clipWidth = width;
    m_clipHeight = height;
}

void ASprite::PaintModule(int module, int x, int y, int flags) const
{
    const ASpriteData::Module* m = GetModule(module);
    if (!m_texture || !m)
        return;
    // Measuring comes before the marker test, so markers widen the bounds although they are never
    // drawn. It also comes before the screen offset and the clip, which therefore do not affect
    // the result.
    if (m_measuring)
    {
        m_bounds[0] = std::min(m_bounds[0], x);
        m_bounds[1] = std::max(m_bounds[1], x + m->width);
        m_bounds[2] = std::min(m_bounds[2], y);
        m_bounds[3] = std::max(m_bounds[3], y + m->height);
        return;
    }
    if (m->type == ASpriteData::MODULE_MARKER || !m_driver)
        return;
    if (m_screenOffset)
        x += SCREEN_OFFSET_X;
    int left = m->x, right = m->x + m->width, top = m->y, bottom = m->y + m->height;
    // Swapped edges paint the picture mirrored.
    if (flags & FLAG_FLIP_X)
        std::swap(left, right);
    if (flags & FLAG_FLIP_Y)
        std::swap(top, bottom);
    const duz::core::rect<duz::s32> source(left, top, right, bottom);
    const duz::core::rect<duz::s32> dest(x, y, x + m->width, y + m->height);
    // The clip is relative to the module, and its width and height are counted from the module's
    // corner too. With x = 100, clip x 5 and clip width 20, the columns from 105 to 120 remain. A
    // size of -1 stands for the module's own.
    const duz::core::rect<duz::s32> clip(x + m_clipX, y + m_clipY, x + (m_clipWidth == -1 ? m->width : m_clipWidth),
                                         y + (m_clipHeight == -1 ? m->height : m_clipHeight));
    m_driver->setTransform(duz::video::ETS_WORLD, s_global_transform);
    m_driver->draw2DImage(m_texture, dest, source, &clip, s_global_color, true);
    // Puts a default matrix back so that the sprites' transform does not reach whatever is drawn
    // next.
    m_driver->setTransform(duz::video::ETS_WORLD, duz::core::CMatrix4<float>());
}

void ASprite::paintFModule(const ASpriteData::FModule& fm, int x, int y, int flags, int depth) const
{
    // The module's flags are moved up four bits to meet the caller's, and the exclusive or makes
    // two equal flips cancel: caller 16 with module flag 1 gives 16 ^ 16 = 0.
    const int combined = flags ^ (fm.flags << 4);
    if (fm.flags & ASpriteData::FLAG_FRAME)
    {
        // A frame placing itself, directly or through others, stops here.
        if (depth < MAX_FRAME_NESTING)
            paintFrameModules(fm.moduleIndex, x + fm.ox, y + fm.oy, combined, depth + 1);
        return;
    }
    const ASpriteData::Module& m = m_data.modules[fm.moduleIndex];
    // A flipped frame mirrors where its modules stand as well as their pictures. With x = 100, ox
    // = 4 and width 10, the module covers 104 to 114 normally and 86 to 96 flipped. The caller's
    // flags decide this, since the module's own flip turns only its picture.
    const int px = (flags & FLAG_FLIP_X) ? x - fm.ox - m.width : x + fm.ox;
    const int py = (flags & FLAG_FLIP_Y) ? y - fm.oy - m.height : y + fm.oy;
    PaintModule(fm.moduleIndex, px, py, combined);
}

void ASprite::paintFrameModules(int frame, int x, int y, int flags, int depth) const
{
    const ASpriteData::Frame* fr = GetFrame(frame);
    for (int i = 0; fr && i < fr->numFModules; ++i)
        paintFModule(m_data.fmodules[static_cast<size_t>(fr->startFModule + i)], x, y, flags, depth);
}

// Starts the nesting count at 0; paintFModule raises it for each frame placed within another.
void ASprite::PaintFrame(int frame, int x, int y, int flags) const
{
    if (m_texture)
        paintFrameModules(frame, x, y, flags, 0);
}

void ASprite::PaintFModule(int frame, int i, int x, int y, int flags) const
{
    const ASpriteData::Frame* fr = GetFrame(frame);
    if (!m_texture || !fr || i < 0 || i >= fr->numFModules)
        return;
    paintFModule(m_data.fmodules[static_cast<size_t>(fr->startFModule + i)], x, y, flags, 0);
}

void ASprite::PaintAFrame(int anim, int i, int x, int y, int flags) const
{
    const ASpriteData::Anim* a = GetAnim(anim);
    if (!m_texture || !a || i < 0 || i >= a->numFrames)
        return;
    const ASpriteData::AFrame& af = m_data.aframes[static_cast<size_t>(a->startFrame + i)];
    // Only the two lowest flag bits are carried over, moved to 16 and 32 and combined by exclusive
    // or, so an animation frame's flip can undo the caller's.
    PaintFrame(af.frame, x, y, flags ^ ((af.flags & 3) << 4));
}
