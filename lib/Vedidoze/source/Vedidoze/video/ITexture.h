// A texture of the video driver: a named, reference-counted GL texture object
// that carries its own sampling state. Every sampling setter marks a dirty bit
// only when the value changes; the GL driver applies the dirty state at the
// next bind and clears the bits.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/dimension2d.h"
#include "core/string.h"
#include "video/EColorFormat.h"
#include "video/EDriverTypes.h"

namespace duz
{
namespace video
{

// Bits of a texture's state flags.
enum E_TEXTURE_STATE_FLAG
{
    ETSF_DIRTY_MIN_FILTER = 0x01,
    ETSF_DIRTY_MAG_FILTER = 0x02,
    ETSF_DIRTY_WRAP_S = 0x04,
    ETSF_DIRTY_WRAP_T = 0x08,
    ETSF_DIRTY_MAX_ANISOTROPY = 0x10,
    ETSF_DIRTY_LOD_BIAS = 0x20,
    // Bits 0-7: every dirty bit (6 and 7 carry nothing).
    ETSF_DIRTY_ALL = 0xFF,
    // The texture has, or is to get, mipmap levels.
    ETSF_HAS_MIP_MAPS = 0x100,
    // The texture is a render target.
    ETSF_RENDER_TARGET = 0x200
};

// Minification and magnification filters: indexes into the GL driver's
// filter table.
enum E_TEXTURE_FILTER
{
    ETF_NEAREST = 0,
    ETF_LINEAR = 1,
    ETF_NEAREST_MIPMAP_NEAREST = 2,
    ETF_LINEAR_MIPMAP_NEAREST = 3,
    ETF_NEAREST_MIPMAP_LINEAR = 4,
    ETF_LINEAR_MIPMAP_LINEAR = 5
};

// Wrap modes: indexes into the GL driver's wrap table (1-3 all clamp to the
// edge).
enum E_TEXTURE_WRAP
{
    ETW_REPEAT = 0,
    ETW_CLAMP = 1,
    ETW_CLAMP_TO_EDGE = 2,
    ETW_CLAMP_TO_BORDER = 3,
    ETW_MIRROR = 4
};

class ITexture : public virtual IReferenceCounted
{
public:
    // The name is copied and its letters A-Z lower-cased, so that lookups
    // ignore their case; a null name gives the empty name.
    explicit ITexture(const c8* name) : Serial(nextSerial())
    {
        if (name)
            Name = name;
        Name.make_lower();
    }

    // A number no other texture of this process had: a texture made at the
    // address of a destroyed one still differs from it, so caches of bound
    // textures compare this along with the pointer.
    u32 getSerial() const { return Serial; }

    // A pointer to the pixels of a CPU copy, or null.
    virtual void* lock(bool readOnly = false) = 0;
    virtual void unlock() = 0;
    // The size of the image or file the texture was made from.
    virtual const core::dimension2d<s32>& getOriginalSize() const = 0;
    virtual const core::dimension2d<s32>& getSize() const = 0;
    virtual E_DRIVER_TYPE getDriverType() const = 0;
    virtual ECOLOR_FORMAT getColorFormat() const = 0;
    // Bytes per row of the locked pixels.
    virtual u32 getPitch() const = 0;
    virtual void regenerateMipMapLevels() = 0;
    virtual ~ITexture() {}

    const core::stringc& getName() const { return Name; }
    // Renaming keeps the new name as given (no lower-casing).
    void setName(const c8* name) { Name = name ? name : ""; }

    u8 getMinFilter() const { return MinFilter; }
    u8 getMagFilter() const { return MagFilter; }
    u8 getWrapS() const { return WrapS; }
    u8 getWrapT() const { return WrapT; }
    f32 getMaxAnisotropy() const { return MaxAnisotropy; }
    // Stored and marked dirty; the GL ES 1 driver applies nothing for it.
    f32 getLODBias() const { return LODBias; }

    void setMinFilter(u8 v) { change(MinFilter, v, ETSF_DIRTY_MIN_FILTER); }
    void setMagFilter(u8 v) { change(MagFilter, v, ETSF_DIRTY_MAG_FILTER); }
    void setWrapS(u8 v) { change(WrapS, v, ETSF_DIRTY_WRAP_S); }
    void setWrapT(u8 v) { change(WrapT, v, ETSF_DIRTY_WRAP_T); }
    void setMaxAnisotropy(f32 v) { change(MaxAnisotropy, v, ETSF_DIRTY_MAX_ANISOTROPY); }
    void setLODBias(f32 v) { change(LODBias, v, ETSF_DIRTY_LOD_BIAS); }

    u32 getStateFlags() const { return StateFlags; }
    u32 getDirtyBits() const { return StateFlags & ETSF_DIRTY_ALL; }
    void clearDirtyBits(u32 bits = ETSF_DIRTY_ALL) { StateFlags &= ~(bits & ETSF_DIRTY_ALL); }
    void setDirtyBits(u32 bits) { StateFlags |= bits & ETSF_DIRTY_ALL; }

    bool hasMipMaps() const { return (StateFlags & ETSF_HAS_MIP_MAPS) != 0; }
    void setHasMipMaps(bool on) { setFlag(ETSF_HAS_MIP_MAPS, on); }
    bool isRenderTarget() const { return (StateFlags & ETSF_RENDER_TARGET) != 0; }
    void setIsRenderTarget(bool on) { setFlag(ETSF_RENDER_TARGET, on); }

protected:
    core::stringc Name;
    u8 MinFilter = ETF_LINEAR;
    u8 MagFilter = ETF_LINEAR;
    u8 WrapS = ETW_REPEAT;
    u8 WrapT = ETW_REPEAT;
    f32 MaxAnisotropy = 1.0f;
    f32 LODBias = 0.0f;
    // Read by nothing in this driver.
    s32 Reserved1 = 0;
    s32 Reserved2 = 0;
    // Every sampling parameter is applied at the first bind.
    u32 StateFlags = ETSF_DIRTY_ALL;

private:
    static u32 nextSerial()
    {
        static u32 counter = 0;
        return ++counter;
    }

    u32 Serial;

    template <class T>
    void change(T& field, T value, u32 dirtyBit)
    {
        if (field == value)
            return;
        field = value;
        StateFlags |= dirtyBit;
    }
    void setFlag(u32 bit, bool on)
    {
        if (on)
            StateFlags |= bit;
        else
            StateFlags &= ~bit;
    }
};

} // namespace video
} // namespace duz
