#include "video/SMaterial.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace duz
{
namespace video
{

// The byte comparison of operator< runs from the flags word through the
// fourth parameter (44 bytes) and, for materials whose diffuse colour is not
// batchable, on into the diffuse colour (48 bytes). The fields must lie in
// one unbroken run for that.
struct SMaterialLayoutCheck
{
    static_assert(std::is_standard_layout<SMaterialLayer>::value, "layer layout is fixed");
    static_assert(std::is_standard_layout<SMaterial>::value, "material layout is fixed");
    static_assert(sizeof(SColor) == 4 && sizeof(f32) == 4, "32-bit fields");
    static_assert(offsetof(SMaterial, ZBufferFunc) == offsetof(SMaterial, Flags) + 4, "depth after flags");
    static_assert(offsetof(SMaterial, AmbientColor) == offsetof(SMaterial, Flags) + 8, "ambient");
    static_assert(offsetof(SMaterial, EmissiveColor) == offsetof(SMaterial, Flags) + 12, "emissive");
    static_assert(offsetof(SMaterial, SpecularColor) == offsetof(SMaterial, Flags) + 16, "specular");
    static_assert(offsetof(SMaterial, Shininess) == offsetof(SMaterial, Flags) + 20, "shininess");
    static_assert(offsetof(SMaterial, Thickness) == offsetof(SMaterial, Flags) + 24, "thickness");
    static_assert(offsetof(SMaterial, Params) == offsetof(SMaterial, Flags) + 28, "parameters");
    static_assert(offsetof(SMaterial, DiffuseColor) == offsetof(SMaterial, Flags) + 44, "diffuse after the run");
    static_assert(offsetof(SMaterial, DirtyBits) == offsetof(SMaterial, Flags) + 48, "dirty bits last");
    static_assert(offsetof(SMaterial, Layers) > offsetof(SMaterial, MaterialType), "layers after the type");
};

namespace
{

const u32 kHashSeed = 1973;

// One hash step per byte of a 32-bit word, least significant byte first.
inline u32 feedWord(u32 h, u32 word)
{
    for (u32 i = 0; i < 4; ++i)
    {
        h = h * 13u + (word & 0xFFu);
        word >>= 8;
    }
    return h;
}

inline u32 floatBits(f32 f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Texture pointers hash as 32-bit numbers. On a 64-bit host both halves are
// folded together so that the upper half still takes part.
inline u32 pointerWord(const void* p)
{
    const std::uint64_t v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    return static_cast<u32>(v ^ (v >> 32));
}

// -1, 0 or 1 as a is below, equal to or above b, as unsigned numbers. A
// signed wrapping difference would make a key 2^31 or more above another
// count as smaller, which is no order at all: three keys spread round the
// range would each be smaller than the next, and a sort could misplace
// materials or run past its range.
inline int compareMaterialSortWords(u32 a, u32 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

const core::matrix4 kIdentity;

} // namespace

SMaterial::SMaterial(const SMaterial& other)
{
    *this = other;
}

SMaterial& SMaterial::operator=(const SMaterial& other)
{
    // Layer assignment grabs the new texture before dropping the old one.
    for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i)
        Layers[i] = other.Layers[i];

    SortKey = other.SortKey;
    MaterialType = other.MaterialType;
    Flags = other.Flags;
    ZBufferFunc = other.ZBufferFunc;
    AmbientColor = other.AmbientColor;
    EmissiveColor = other.EmissiveColor;
    SpecularColor = other.SpecularColor;
    Shininess = other.Shininess;
    Thickness = other.Thickness;
    for (u32 i = 0; i < 4; ++i)
        Params[i] = other.Params[i];
    DiffuseColor = other.DiffuseColor;
    DirtyBits = other.DirtyBits;
    return *this;
}

void SMaterial::checkIfDiffuseIsBatchable()
{
    const bool batchable = (Flags & EMF_LIGHTING) == 0 || (SortKey & 1u) != 0 || DiffuseColor == AmbientColor;
    if (batchable == isDiffuseBatchable())
        return;
    if (batchable)
        Flags |= EMF_DIFFUSE_BATCHABLE;
    else
        Flags &= ~EMF_DIFFUSE_BATCHABLE;
    DirtyBits |= EMDB_TYPE_AND_FLAGS;
}

void SMaterial::setFlag(u32 flag, bool value)
{
    if (flag & EMF_DIFFUSE_FROM_VERTEX)
    {
        // The switch lives in key bit 0, which no rebuild touches: no dirty bit.
        if (((SortKey & 1u) != 0) == value)
            return;
        if (value)
            SortKey |= 1u;
        else
            SortKey &= ~1u;
    }
    else
    {
        if (((Flags & flag) != 0) == value)
            return;
        DirtyBits |= (flag & 0x1Fu) ? EMDB_TYPE_AND_FLAGS : EMDB_STATE;
        if (value)
            Flags |= flag;
        else
            Flags &= ~flag;
        if ((flag & EMF_LIGHTING) == 0)
            return;
    }
    checkIfDiffuseIsBatchable();
}

bool SMaterial::getFlag(u32 flag) const
{
    if (flag & EMF_DIFFUSE_FROM_VERTEX)
        return (SortKey & 1u) != 0;
    return (Flags & flag) != 0;
}

void SMaterial::setTexture(u32 layer, ITexture* texture)
{
    if (layer >= MATERIAL_MAX_TEXTURES || Layers[layer].getTexture() == texture)
        return;
    DirtyBits |= EMDB_TEXTURES;
    Layers[layer].setTexture(texture);
}

bool SMaterial::setTextureMatrix(u32 layer, const core::matrix4& mat)
{
    if (layer >= MATERIAL_MAX_TEXTURES)
        return false;
    core::matrix4* m = Layers[layer].getOrCreateTextureMatrix();
    if (!m)
        return false;
    *m = mat;
    DirtyBits |= EMDB_TEXTURE_MATRIX_0 << layer;
    return true;
}

const core::matrix4& SMaterial::getTextureMatrix(u32 layer) const
{
    const core::matrix4* m = getTextureMatrixPointer(layer);
    return m ? *m : kIdentity;
}

u32 SMaterial::getHashValue() const
{
    const u32 dirty = DirtyBits;
    if ((dirty & EMDB_KEY_BITS) == 0)
        return SortKey;

    u32 key = SortKey;
    if (dirty & EMDB_TYPE_AND_FLAGS)
    {
        const u32 typeNibble = (MaterialType & 15u) * 13u + MaterialType;
        key = (key & 0x00FFFFFFu) | ((Flags & 0x1Eu) << 23) | (typeNibble << 28);
    }
    if (dirty & EMDB_TEXTURES)
    {
        u32 h = kHashSeed;
        for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i)
            h = feedWord(h, pointerWord(Layers[i].getTexture()));
        key = (key & ~0x00FFF000u) | ((h << 4) & 0x00FFF000u);
    }
    if (dirty & EMDB_STATE)
    {
        u32 h = kHashSeed;
        h = feedWord(h, Flags & ~0x1Fu);
        h = feedWord(h, ZBufferFunc);
        h = feedWord(h, AmbientColor.color);
        h = feedWord(h, EmissiveColor.color);
        h = feedWord(h, SpecularColor.color);
        h = feedWord(h, floatBits(Shininess));
        h = feedWord(h, floatBits(Thickness));
        for (u32 i = 0; i < 4; ++i)
            h = feedWord(h, floatBits(Params[i]));
        key = (key & ~0x00000FFEu) | ((h >> 8) & 0x00000FFEu);
    }
    SortKey = key;
    DirtyBits = dirty & ~static_cast<u32>(EMDB_KEY_BITS);
    return SortKey;
}

bool SMaterial::operator<(const SMaterial& other) const
{
    int d = compareMaterialSortWords(getHashValue(), other.getHashValue());
    if (d != 0)
        return d < 0;

    d = compareMaterialSortWords((Flags & 0x1Fu) | (MaterialType << 4),
                                 (other.Flags & 0x1Fu) | (other.MaterialType << 4));
    if (d != 0)
        return d < 0;

    for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i)
    {
        const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(Layers[i].getTexture());
        const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(other.Layers[i].getTexture());
        if (a != b)
            return a < b;
    }

    const std::size_t bytes = isDiffuseBatchable() ? 44 : 48;
    const u8* a = reinterpret_cast<const u8*>(this) + offsetof(SMaterial, Flags);
    const u8* b = reinterpret_cast<const u8*>(&other) + offsetof(SMaterial, Flags);
    return std::memcmp(a, b, bytes) < 0;
}

namespace
{
bool materialLayerMatricesMatch(const core::matrix4* a, const core::matrix4* b)
{
    if (a == b || !a || !b)
        return true;
    if (a->isIdentity() && b->isIdentity())
        return true;
    for (u32 i = 0; i < 16; ++i)
        if ((*a)[i] != (*b)[i])
            return false;
    return true;
}
} // namespace

bool SMaterial::operator==(const SMaterial& other) const
{
    if (this == &other)
        return true;
    if (getHashValue() != other.getHashValue())
        return false;
    if (MaterialType != other.MaterialType || Flags != other.Flags || ZBufferFunc != other.ZBufferFunc ||
        AmbientColor != other.AmbientColor || EmissiveColor != other.EmissiveColor ||
        SpecularColor != other.SpecularColor || DiffuseColor != other.DiffuseColor ||
        Shininess != other.Shininess || Thickness != other.Thickness)
        return false;
    for (u32 i = 0; i < 4; ++i)
        if (Params[i] != other.Params[i])
            return false;
    for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i)
    {
        if (Layers[i].getTexture() != other.Layers[i].getTexture())
            return false;
        if (!materialLayerMatricesMatch(Layers[i].getTextureMatrixPointer(),
                                        other.Layers[i].getTextureMatrixPointer()))
            return false;
    }
    return true;
}

} // namespace video
} // namespace duz
