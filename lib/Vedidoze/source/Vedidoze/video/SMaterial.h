// The render state of one draw: material type, four texture layers, a word of
// switches, depth function, colours, shininess, thickness and four parameters.
//
// A material carries a 32-bit sort key that lets the driver rule out equal
// state with one comparison and lets the scene sort its solid pass without
// touching textures. The key is rebuilt lazily and in parts: each setter marks
// the dirty bit of the group it touched and getHashValue rebuilds only those
// groups, so a material whose diffuse colour or texture changes every frame
// pays only for that part. Setters never rebuild the key themselves.
//
// Sort key bits: 0 the switch taking the diffuse colour from the vertex
// colours; 1-11 the state hash; 12-23 the texture hash; 24-27 flags bits 1-4;
// 28-31 derived from the material type.
#pragma once

#include "core/CMatrix4.h"
#include "core/duzTypes.h"
#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"
#include "video/SColor.h"
#include "video/SMaterialLayer.h"

namespace duz
{
namespace video
{

class ITexture;

// Number of texture layers of a material.
const u32 MATERIAL_MAX_TEXTURES = 4;

// Bits of a material's dirty word.
enum E_MATERIAL_DIRTY_BIT
{
    // Material type, flags 1, 2, 8, 16 or the diffuse-batchable state: key bits 24-31.
    EMDB_TYPE_AND_FLAGS = 0x01,
    // A layer's texture: key bits 12-23.
    EMDB_TEXTURES = 0x02,
    // Other flags, depth function, ambient, emissive, specular, shininess,
    // thickness or a parameter: key bits 1-11.
    EMDB_STATE = 0x04,
    // The diffuse colour (not in the key).
    EMDB_DIFFUSE = 0x08,
    // The texture matrix of layer 0 written through the material; layer i is 0x10 << i.
    EMDB_TEXTURE_MATRIX_0 = 0x10,
    EMDB_TEXTURE_MATRIX_1 = 0x20,
    EMDB_TEXTURE_MATRIX_2 = 0x40,
    EMDB_TEXTURE_MATRIX_3 = 0x80,
    // The bits getHashValue consumes.
    EMDB_KEY_BITS = 0x07
};

// Bit of the flags word holding the derived diffuse-batchable state.
const u32 EMF_DIFFUSE_BATCHABLE = EMF_DIFFUSE_FROM_VERTEX;

class SMaterial
{
public:
    SMaterial() = default;
    SMaterial(const SMaterial& other);
    // Layers 3, 2, 1, 0 go in that order (array members are destroyed backwards).
    ~SMaterial() = default;

    // References are taken before the old ones are dropped (self-assignment is
    // safe); matrices, every field, the key and the dirty bits are copied.
    SMaterial& operator=(const SMaterial& other);

    // The render-sort order. Refreshes both keys.
    bool operator<(const SMaterial& other) const;

    // Equal keys (each refreshed first) and fields, the dirty bits aside; per
    // layer the same texture object, and texture matrices that are the same
    // object, missing on either side, both the identity or equal element by
    // element.
    bool operator==(const SMaterial& other) const;
    bool operator!=(const SMaterial& other) const { return !(*this == other); }

    // The sort key after rebuilding its dirty parts. Only the cached key and the
    // dirty bits change.
    u32 getHashValue() const;

    // Flag 4 (EMF_DIFFUSE_FROM_VERTEX) switches key bit 0; any other value is a
    // mask of the flags word. See the setters' dirty-bit rules.
    void setFlag(u32 flag, bool value);
    // Flag 4 reads key bit 0; other masks are true when any of their bits is set.
    bool getFlag(u32 flag) const;
    u32 getFlags() const { return Flags; }

    // Whether the diffuse colour may travel in the vertex colours of a batch.
    bool isDiffuseBatchable() const { return (Flags & EMF_DIFFUSE_BATCHABLE) != 0; }
    // Recomputes the diffuse-batchable bit: lighting off, or key bit 0, or
    // diffuse equal to ambient. A change sets dirty bit 0.
    void checkIfDiffuseIsBatchable();

    // A layer above 3 or an unchanged pointer is ignored.
    void setTexture(u32 layer, ITexture* texture);
    ITexture* getTexture(u32 layer) const { return layer < MATERIAL_MAX_TEXTURES ? Layers[layer].getTexture() : nullptr; }
    const SMaterialLayer& getLayer(u32 layer) const { return Layers[layer]; }

    // Writes the layer's texture matrix (made on first use) and sets the
    // layer's dirty bit. False for a layer above 3 or when no matrix could be made.
    bool setTextureMatrix(u32 layer, const core::matrix4& mat);
    // The layer's matrix; the identity when it has none.
    const core::matrix4& getTextureMatrix(u32 layer) const;
    // The layer's matrix, or null when it has none.
    const core::matrix4* getTextureMatrixPointer(u32 layer) const
    {
        return layer < MATERIAL_MAX_TEXTURES ? Layers[layer].getTextureMatrixPointer() : nullptr;
    }

    u32 getMaterialType() const { return MaterialType; }
    void setMaterialType(u32 type) { change(MaterialType, type, EMDB_TYPE_AND_FLAGS); }

    // Low 3 bits: 0 never, 1 less, 2 equal, 3 less or equal, 4 greater,
    // 5 not equal, 6 greater or equal, 7 always.
    u32 getZBufferFunc() const { return ZBufferFunc; }
    void setZBufferFunc(u32 func) { change(ZBufferFunc, func, EMDB_STATE); }

    SColor getAmbientColor() const { return AmbientColor; }
    void setAmbientColor(SColor c)
    {
        if (change(AmbientColor, c, EMDB_STATE))
            checkIfDiffuseIsBatchable();
    }
    SColor getDiffuseColor() const { return DiffuseColor; }
    void setDiffuseColor(SColor c)
    {
        if (change(DiffuseColor, c, EMDB_DIFFUSE))
            checkIfDiffuseIsBatchable();
    }
    SColor getEmissiveColor() const { return EmissiveColor; }
    void setEmissiveColor(SColor c) { change(EmissiveColor, c, EMDB_STATE); }
    SColor getSpecularColor() const { return SpecularColor; }
    void setSpecularColor(SColor c) { change(SpecularColor, c, EMDB_STATE); }

    // GL shininess; 0 means no specular term.
    f32 getShininess() const { return Shininess; }
    void setShininess(f32 v) { change(Shininess, v, EMDB_STATE); }
    // Point size and line width.
    f32 getThickness() const { return Thickness; }
    void setThickness(f32 v) { change(Thickness, v, EMDB_STATE); }

    // The four renderer parameters, index 0 to 3 (the first one carries, for
    // example, the one-texture-blend factors). Other indices are ignored.
    f32 getParam(u32 index) const { return index < 4 ? Params[index] : 0.0f; }
    void setParam(u32 index, f32 v)
    {
        if (index < 4)
            change(Params[index], v, EMDB_STATE);
    }

    // Dirty bits: 0-2 are consumed by getHashValue; 3-7 are kept for the
    // material's users, who test and clear them.
    u32 getDirtyBits() const { return DirtyBits; }
    // Clears the given user bits (3 and up); the key's bits are left alone.
    void clearDirtyBits(u32 bits) { DirtyBits &= ~(bits & ~static_cast<u32>(EMDB_KEY_BITS)); }

private:
    friend struct SMaterialLayoutCheck;

    template <class T>
    bool change(T& field, const T& value, u32 dirtyBit)
    {
        if (field == value)
            return false;
        field = value;
        DirtyBits |= dirtyBit;
        return true;
    }

    // The order of the fields from Flags to Params[3] and then DiffuseColor is
    // fixed: operator< compares them as one run of bytes.
    mutable u32 SortKey = 1;
    u32 MaterialType = EMT_SOLID;
    SMaterialLayer Layers[MATERIAL_MAX_TEXTURES];
    u32 Flags = 0x387;
    u32 ZBufferFunc = 3;
    SColor AmbientColor = SColor(0xFFFFFFFFu);
    SColor EmissiveColor = SColor(0u);
    SColor SpecularColor = SColor(0xFFFFFFFFu);
    f32 Shininess = 0.0f;
    f32 Thickness = 1.0f;
    f32 Params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SColor DiffuseColor = SColor(0xFFFFFFFFu);
    mutable u32 DirtyBits = 0xFC;
};

} // namespace video
} // namespace duz
