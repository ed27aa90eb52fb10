// The records of a loaded COLLADA resource image, each reached through a
// handle {image, block offset} that reads its fields with bounds checks.
// A handle is null for a null link and for a record that does not fit the
// block; arrays that overrun the block read as empty. Record sizes and
// field offsets are the image's own and stay beside each handle.
#pragma once

#include "collada/resFile.h"
#include "core/quaternion.h"
#include "core/vector3d.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace collada
{

class IAnimationTrackEx;

//! An id that refers to another record is stored as "#" and the id; this is
//! the id (the text itself when it carries no "#", null for null).
inline const c8* skipUrlHash(const c8* url) { return (url && url[0] == '#') ? url + 1 : url; }

//! later - earlier for times read from a file, wrapping as 32-bit times do
//! (a difference of far-apart times must not overflow).
inline s32 timeDifference(s32 later, s32 earlier)
{
    return static_cast<s32>(static_cast<u32>(later) - static_cast<u32>(earlier));
}
//! a + b, wrapping the same way.
inline s32 timeSum(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }

//! Handle over a record of a fixed size.
template <u32 RecordSize>
class SRecord : public res::Ref
{
public:
    static constexpr u32 Size = RecordSize;
    SRecord() = default;
    SRecord(res::File* image, u32 offset) : res::Ref(image, offset, RecordSize) {}

protected:
    core::vector3df vectorAt(u32 field) const { return core::vector3df(f32At(field), f32At(field + 4), f32At(field + 8)); }
};

//! A library record whose first word is its id.
template <u32 RecordSize>
class SIdRecord : public SRecord<RecordSize>
{
public:
    using SRecord<RecordSize>::SRecord;
    const c8* getId() const { return this->stringAt(0); }
};

// ---- animation data (the image list's animation uses them too) ----

struct SSource : SRecord<12>
{
    using SRecord::SRecord;
    static constexpr u32 CountField = 4;
    static constexpr u32 DataField = 8;
    s32 getCount() const { return s32At(CountField); }
    //! Block offset of the elements (0 for none).
    u32 getDataOffset() const { return u32At(DataField); }
    //! Whether getCount() elements of elementSize bytes lie in the block.
    bool holds(u32 elementSize) const { return Image && Image->containsArray(getDataOffset(), getCount(), elementSize); }
    //! Whether count elements of elementSize bytes lie in the block.
    bool holdsAtLeast(s32 count, u32 elementSize) const
    {
        return Image && getCount() >= count && Image->containsArray(getDataOffset(), count, elementSize);
    }
};

struct SSampler : SRecord<20>
{
    using SRecord::SRecord;
    static constexpr u32 InterpolationField = 0;
    static constexpr u32 InputField = 4;
    static constexpr u32 OutputField = 8;
    static constexpr u32 AuxSource1Field = 12;
    static constexpr u32 AuxSource2Field = 16;
    s32 getInterpolation() const { return s32At(InterpolationField); }
    // After the post-load pass each of these holds a source's block offset.
    SSource getInput() const { return linkAt<SSource>(InputField); }
    SSource getOutput() const { return linkAt<SSource>(OutputField); }
    SSource getAuxSource1() const { return linkAt<SSource>(AuxSource1Field); }
    SSource getAuxSource2() const { return linkAt<SSource>(AuxSource2Field); }
};

struct SChannel : SRecord<16>
{
    using SRecord::SRecord;
    enum Type
    {
        CT_POSITION = 1,
        CT_POSITION_X = 2,
        CT_POSITION_Y = 3,
        CT_POSITION_Z = 4,
        CT_ROTATION = 5,
        CT_ROTATION_ANGLE = 9,
        CT_SCALE = 10,
        CT_SCALE_X = 11,
        CT_SCALE_Y = 12,
        CT_SCALE_Z = 13,
        CT_MORPH_WEIGHT = 14,
        CT_IMAGE = 15,
        CT_LIGHT_COLOR = 16,
        CT_VISIBILITY = 20,
        CT_DIFFUSE = 21,
        CT_DIFFUSE_R = 22,
        CT_DIFFUSE_G = 23,
        CT_DIFFUSE_B = 24,
        CT_DIFFUSE_A = 25,
        CT_TRANSPARENCY = 26,
        CT_PS_BIRTH_RATE = 28,
        CT_PS_TARGET_SIZE = 29,
        CT_PS_SIZE_VARIATION = 30,
        CT_PS_SPEED = 31,
        CT_PS_SPEED_VARIATION = 32,
        CT_PS_DIRECTION = 33,
        CT_PS_DIRECTION_VARIATION = 34,
        CT_PS_SPIN_TIME = 35,
        CT_PS_SPIN_VARIATION = 36,
        CT_PS_SPIN_PHASE = 37,
        CT_PS_SPIN_PHASE_VARIATION = 38,
        CT_PS_SPIN_AXIS = 39,
        CT_PS_SPIN_AXIS_VARIATION = 40,
        CT_PS_ANIM_OFFSET = 41,
        CT_PS_ANIM_OFFSET_VARIATION = 42,
        CT_PS_ANIM_LENGTH = 43,
        CT_PS_ANIM_LENGTH_VARIATION = 44,
        CT_PS_ANIM_SCALE_MULTIPLIER = 45,
        CT_PS_ANIM_SCALE_MULTIPLIER_VARIATION = 46,
        CT_AMBIENT = 47,
        CT_AMBIENT_R = 48,
        CT_AMBIENT_G = 49,
        CT_AMBIENT_B = 50,
        CT_AMBIENT_A = 51,
        CT_SPECULAR = 52,
        CT_SPECULAR_R = 53,
        CT_SPECULAR_G = 54,
        CT_SPECULAR_B = 55,
        CT_SPECULAR_A = 56,
        CT_EMISSIVE = 57,
        CT_EMISSIVE_R = 58,
        CT_EMISSIVE_G = 59,
        CT_EMISSIVE_B = 60,
        CT_EMISSIVE_A = 61,
        // Texture transforms carry their component (1 to 5) in the low byte;
        // only they have bit 0x100 set.
        CT_TEXTURE_TRANSFORM = 0x100,
        CT_TEXTURE_OFFSET_U = 257,
        CT_TEXTURE_OFFSET_V = 258,
        CT_TEXTURE_ROTATE = 259,
        CT_TEXTURE_SCALE_U = 260,
        CT_TEXTURE_SCALE_V = 261
    };
    static constexpr u32 TargetField = 4;
    static constexpr u32 TypeField = 8;
    static constexpr u32 SubIndexField = 12;
    const c8* getTarget() const { return stringAt(TargetField); }
    u32 getType() const { return u32At(TypeField); }
    u8 getSubIndex() const { return u8At(SubIndexField); }
};

struct SAnimation : SIdRecord<36>
{
    using SIdRecord::SIdRecord;
    static constexpr u32 SourceCountField = 4;
    static constexpr u32 SourcesField = 8;
    static constexpr u32 SamplerCountField = 12;
    static constexpr u32 SamplersField = 16;
    static constexpr u32 ChannelCountField = 20;
    static constexpr u32 ChannelsField = 24;
    static constexpr u32 HandlerField = 28;
    static constexpr u32 DefaultValueField = 32;
    res::vector<SSource> getSources() const { return list<SSource>(SourceCountField, SourcesField); }
    res::vector<SSampler> getSamplers() const { return list<SSampler>(SamplerCountField, SamplersField); }
    res::vector<SChannel> getChannels() const { return list<SChannel>(ChannelCountField, ChannelsField); }
    //! The stateless handler the post-load pass chose, or null.
    const IAnimationTrackEx* getHandler() const
    {
        return Image ? static_cast<const IAnimationTrackEx*>(Image->getPointer(Offset + HandlerField, res::File::PK_HANDLER)) : nullptr;
    }
    void setHandler(const IAnimationTrackEx* handler) const
    {
        if (Image)
            Image->setPointer(Offset + HandlerField, const_cast<IAnimationTrackEx*>(handler), res::File::PK_HANDLER);
    }
    //! The default value's block offset (0 for none); its size is the
    //! track type's.
    u32 getDefaultValueOffset() const { return u32At(DefaultValueField); }

private:
    template <class T>
    res::vector<T> list(u32 countField, u32 arrayField) const
    {
        return Image ? res::vector<T>(Image, Offset + countField, Offset + arrayField) : res::vector<T>();
    }
};

// ---- library records whose fields other areas read ----

struct SAnimationClip : SIdRecord<12>
{
    using SIdRecord::SIdRecord;
    //! First and last time of the clip (ms).
    s32 getStart() const { return s32At(4); }
    s32 getEnd() const { return s32At(8); }
};
//! The clip library held inline in the root: {ClipCount, Clips}.
struct SLibraryAnimationClips : SRecord<8>
{
    using SRecord::SRecord;
    res::vector<SAnimationClip> getClips() const
    {
        return Image ? res::vector<SAnimationClip>(Image, Offset, Offset + 4) : res::vector<SAnimationClip>();
    }
};

//! The names fired at one key time: {NameCount, Names}, the names an
//! array of string fields.
struct SEventList : SRecord<8>
{
    using SRecord::SRecord;
    res::vector<res::String> getNames() const
    {
        return Image ? res::vector<res::String>(Image, Offset, Offset + 4) : res::vector<res::String>();
    }
};

//! The triggered events of a file: n ascending key times and, parallel to
//! them, n event lists. The word at 0 and the list count at 12 are not
//! read: the lists are as many as the key times.
struct SAnimationEvents : SRecord<20>
{
    using SRecord::SRecord;
    static constexpr u32 KeyCountField = 4;
    static constexpr u32 KeyTimesField = 8;
    static constexpr u32 ListsField = 16;
    //! The key count when the times and the lists lie in the block, else 0.
    s32 getKeyCount() const
    {
        const s32 n = s32At(KeyCountField);
        if (n <= 0 || !Image || !Image->containsArray(u32At(KeyTimesField), n, 4) ||
            !Image->containsArray(u32At(ListsField), n, SEventList::Size))
            return 0;
        return n;
    }
    //! Key time i (callers pass 0 <= i < getKeyCount()).
    s32 getKeyTime(s32 i) const { return Image ? Image->readS32(u32At(KeyTimesField) + 4 * static_cast<u32>(i)) : 0; }
    SEventList getList(s32 i) const
    {
        return Image ? SEventList(Image, u32At(ListsField) + SEventList::Size * static_cast<u32>(i)) : SEventList();
    }
};

struct SCamera : SIdRecord<28>
{
    using SIdRecord::SIdRecord;
};

//! A light: its colour bytes scaled by Intensity / 255.
struct SLight : SIdRecord<24>
{
    using SIdRecord::SIdRecord;
    enum EType
    {
        LT_AMBIENT = 0,
        LT_POINT = 1,
        LT_SPOT = 2,
        LT_DIRECTIONAL = 3
    };
    static constexpr u32 ColorField = 12;
    u32 getType() const { return u32At(8); }
    //! Colour byte i (red, green, blue, alpha).
    u8 getColorByte(u32 i) const { return u8At(ColorField + i); }
    f32 getIntensity() const { return f32At(16); }
    //! Block offset of the parameter floats (0 for none).
    u32 getParametersOffset() const { return u32At(20); }
    //! Parameter i, or 0 when the table does not reach it.
    f32 getParameter(u32 i) const
    {
        const u32 at = getParametersOffset();
        return (Image && at && Image->contains(static_cast<u64>(at) + 4 * i, 4)) ? Image->readF32(at + 4 * i) : 0.0f;
    }
};

//! A texture entry of an effect slot.
struct SEffectTexture : SRecord<28>
{
    using SRecord::SRecord;
    //! Block offset of the sampler entry (after the post-load pass).
    u32 getSamplerOffset() const { return u32At(0); }
    f32 getOffsetU() const { return f32At(8); }
    f32 getOffsetV() const { return f32At(12); }
    f32 getRotation() const { return f32At(16); }
    f32 getScaleU() const { return f32At(20); }
    f32 getScaleV() const { return f32At(24); }
};

struct SImage;

//! An effect: colour-or-texture slots, shininess, transparency, emission.
struct SEffect : SIdRecord<88>
{
    using SIdRecord::SIdRecord;
    enum ESlot
    {
        ES_AMBIENT = 8,
        ES_DIFFUSE = 16,
        ES_SPECULAR = 24,
        ES_REFLECTIVE = 36,
        ES_TRANSPARENT = 48
    };
    enum EKind
    {
        EK_COLOR = 0,
        EK_TEXTURE = 1
    };
    u8 getSlotKind(ESlot slot) const { return u8At(slot); }
    //! A colour slot's colour (red in the lowest byte); 0 when absent.
    u32 getSlotColor(ESlot slot) const
    {
        const u32 at = u32At(slot + 4);
        return (Image && at) ? Image->readU32(at) : 0;
    }
    //! A texture slot's entries (empty when absent or out of the block).
    res::vector<SEffectTexture> getSlotTextures(ESlot slot) const
    {
        const u32 at = u32At(slot + 4);
        return (Image && at) ? res::vector<SEffectTexture>(Image, at, at + 4) : res::vector<SEffectTexture>();
    }
    //! The image record a texture entry leads to: sampler entry, surface
    //! entry, image; null where a link is missing.
    SImage getTextureImage(const SEffectTexture& texture) const;
    f32 getShininess() const { return f32At(32); }
    f32 getTransparency() const { return f32At(56); }
    f32 getEmission() const { return f32At(64); }
    u32 getDoubleSided() const { return u32At(68); }
};

struct SMaterial : SIdRecord<64>
{
    using SIdRecord::SIdRecord;
    const c8* getEffectUrl() const { return stringAt(12); }
    SEffect getEffect() const { return linkAt<SEffect>(24); }
    u32 getAdditive() const { return u32At(28); }
    //! The colour used with an image or additive transparency.
    u32 getColor() const { return u32At(32); }
    SImage getImage0() const;
    SImage getImage1() const;
    f32 getTypeParam() const { return f32At(44); }
    u32 getTransparent() const { return u32At(48); }
    u32 getBackFaceCulling() const { return u32At(56); }
    u32 getFrontFaceCulling() const { return u32At(60); }
};

// ---- geometry ----

//! A vertex source of the separate layout.
struct SVertexSource : SRecord<12>
{
    using SRecord::SRecord;
    u32 getType() const { return u32At(0); }
    s32 getCount() const { return s32At(4); }
    u32 getDataOffset() const { return u32At(8); }
};

//! The interleaved block: one stride, per-source offsets, types and
//! quantisation records.
struct SInterleavedVertices : SRecord<32>
{
    using SRecord::SRecord;
    u32 getStride() const { return u32At(0); }
    u32 getOffsetsOffset() const { return u32At(8); }
    u32 getTypesOffset() const { return u32At(16); }
    u32 getQuantizationsOffset() const { return u32At(24); }
    u32 getDataOffset() const { return u32At(28); }
};

//! A stored component c stands for c * Scale + Offset.
struct SQuantization : SRecord<24>
{
    using SRecord::SRecord;
    core::vector3df getScale() const { return vectorAt(0); }
    core::vector3df getOffset() const { return vectorAt(12); }
};

//! A sub-mesh: primitive code, source numbers (-1: missing), indices.
struct SMeshBuffer : SRecord<60>
{
    using SRecord::SRecord;
    static constexpr u32 BoundingBoxField = 36;
    u32 getPrimitiveType() const { return u32At(0); }
    s8 getPositionSource() const { return static_cast<s8>(u8At(12)); }
    s8 getNormalSource() const { return static_cast<s8>(u8At(13)); }
    s8 getTexCoord0Source() const { return static_cast<s8>(u8At(16)); }
    s8 getTexCoord1Source() const { return static_cast<s8>(u8At(19)); }
    s8 getColorSource() const { return static_cast<s8>(u8At(22)); }
    u32 getIndexCount() const { return u32At(24); }
    u32 getIndicesOffset() const { return u32At(28); }
    // Read unsigned: sub-meshes may use vertices from 32768 up.
    u16 getMinIndex() const { return Image ? Image->readU16(Offset + 32) : 0; }
    u16 getMaxIndex() const { return Image ? Image->readU16(Offset + 34) : 0; }
};

struct SMesh : SRecord<44>
{
    using SRecord::SRecord;
    static constexpr u32 BoundingBoxField = 20;
    u32 getInterleaved() const { return u32At(0); }
    u32 getVertexCount() const { return u32At(4); }
    u32 getSourcesOffset() const { return u32At(8); }
    u32 getMeshBufferCount() const { return u32At(12); }
    u32 getMeshBuffersOffset() const { return u32At(16); }
    SInterleavedVertices getInterleavedVertices() const { return linkAt<SInterleavedVertices>(8); }
    //! Sub-mesh i, null when it does not lie in the block.
    SMeshBuffer getMeshBuffer(u32 i) const
    {
        const u32 first = getMeshBuffersOffset();
        return (Image && first) ? SMeshBuffer(Image, static_cast<u32>(first + static_cast<u64>(i) * SMeshBuffer::Size))
                                : SMeshBuffer();
    }
};

struct SGeometry : SIdRecord<16>
{
    using SIdRecord::SIdRecord;
    u32 getDisabled() const { return u32At(8); }
    SMesh getMesh() const { return linkAt<SMesh>(12); }
};

struct SEmitter : SIdRecord<144>
{
    using SIdRecord::SIdRecord;
};
struct SForce : SIdRecord<16>
{
    using SIdRecord::SIdRecord;
    //! 0 gravity, 1 wind, 2 deflector.
    s32 getType() const { return s32At(8); }
};
//! Controllers keep their id in the second word.
struct SController : SRecord<12>
{
    using SRecord::SRecord;
    enum EType
    {
        T_SKIN = 0,
        T_MORPH = 1
    };
    s32 getType() const { return s32At(0); }
    const c8* getId() const { return stringAt(4); }
    u32 getDataOffset() const { return u32At(8); }
};

//! A skin controller's data. Arrays other than the joints carry no count
//! the runtime trusts: their lengths follow from the joint count and the
//! source mesh's vertices, and the skinned mesh checks them against the
//! block before use.
struct SSkin : SRecord<116>
{
    using SRecord::SRecord;
    static constexpr u32 BindShapeMatrixField = 4;
    const c8* getSource() const { return stringAt(0); }
    f32 getBindShapeElement(u32 i) const { return f32At(BindShapeMatrixField + 4 * i); }
    res::vector<res::String> getJoints() const
    {
        return Image ? res::vector<res::String>(Image, Offset + 68, Offset + 72) : res::vector<res::String>();
    }
    //! The joint count as stored (may be negative or lie).
    s32 getJointCount() const { return s32At(68); }
    u32 getInverseBindMatricesOffset() const { return u32At(80); }
    u32 getWeightsOffset() const { return u32At(88); }
    u32 getInfluenceCountsOffset() const { return u32At(96); }
    u32 getInfluencesOffset() const { return u32At(104); }
    s32 getJointBoxCount() const { return s32At(108); }
    u32 getJointBoxesOffset() const { return u32At(112); }
};

//! A morph controller's data: the base, the method (0 normalized, else
//! relative), the target geometries (block offsets after loading) and
//! their initial weights (as many as targets).
struct SMorph : SRecord<32>
{
    using SRecord::SRecord;
    const c8* getSource() const { return stringAt(0); }
    s32 getMethod() const { return s32At(4); }
    s32 getTargetCount() const { return s32At(16); }
    u32 getTargetsOffset() const { return u32At(20); }
    u32 getWeightsOffset() const { return u32At(28); }
};

// ---- images ----

struct SImageList : SRecord<40>
{
    using SRecord::SRecord;
    //! The animation of the list: source 0 key times, source 1 the
    //! textures (kept in the image's side table), source 2 the file names.
    SAnimation getAnimation() const { return Image ? SAnimation(Image, Offset + 4) : SAnimation(); }

    //! Number of images: source 0's key count when sources 1 and 2 hold
    //! that many entries, else 0.
    s32 getImageCount() const
    {
        const auto sources = getAnimation().getSources();
        const s32 n = sources[0].getCount();
        return (n > 0 && sources[1].holdsAtLeast(n, 4) && sources[2].holdsAtLeast(n, 4)) ? n : 0;
    }
    //! The key of texture i in the image's side table (its slot in source 1).
    u32 getTextureSlot(s32 i) const { return getAnimation().getSources()[1].getDataOffset() + 4 * static_cast<u32>(i); }
    video::ITexture* getTexture(s32 i) const
    {
        return (i >= 0 && i < getImageCount()) ? static_cast<video::ITexture*>(Image->getPointer(getTextureSlot(i)))
                                               : nullptr;
    }
    void setTexture(s32 i, video::ITexture* texture) const
    {
        if (i >= 0 && i < getImageCount())
            Image->setPointer(getTextureSlot(i), texture);
    }
    //! File name i (source 2), null outside the list.
    const c8* getFileName(s32 i) const
    {
        if (i < 0 || i >= getImageCount())
            return nullptr;
        return Image->readString(getAnimation().getSources()[2].getDataOffset() + 4 * static_cast<u32>(i));
    }
};

struct SImage : SIdRecord<20>
{
    using SIdRecord::SIdRecord;
    static constexpr u32 FileNameField = 8;
    static constexpr u32 IsListField = 12;
    static constexpr u32 TextureField = 16;
    const c8* getFileName() const { return stringAt(FileNameField); }
    s32 getIsList() const { return s32At(IsListField); }
    //! The texture loaded for a single image (null for none).
    video::ITexture* getTexture() const
    {
        return Image ? static_cast<video::ITexture*>(Image->getPointer(Offset + TextureField)) : nullptr;
    }
    void setTexture(video::ITexture* texture) const
    {
        if (Image)
            Image->setPointer(Offset + TextureField, texture);
    }
    //! The list record of a list image (null for a single image).
    SImageList getImageList() const { return getIsList() != 0 ? linkAt<SImageList>(TextureField) : SImageList(); }
};

//! The texture an image record hands to a material layer: a single
//! image's texture, or for a list (any non-zero IsList) the list's first.
inline video::ITexture* getImageTexture(const SImage& image)
{
    return image.getIsList() != 0 ? image.getImageList().getTexture(0) : image.getTexture();
}

inline SImage SEffect::getTextureImage(const SEffectTexture& texture) const
{
    if (!Image)
        return SImage();
    const u32 sampler = texture.getSamplerOffset();
    const u32 surface = sampler ? Image->readU32(sampler) : 0;
    return surface ? SImage(Image, Image->readU32(surface)) : SImage();
}

inline SImage SMaterial::getImage0() const { return linkAt<SImage>(36); }
inline SImage SMaterial::getImage1() const { return linkAt<SImage>(40); }

// ---- nodes, instances and scenes ----

//! A user-property record: its first word is the property string.
struct SUserProperty : SRecord<4>
{
    using SRecord::SRecord;
    const c8* getString() const { return stringAt(0); }
};

//! A node's billboard settings, read every frame by the billboard node.
struct SBillboard : SRecord<32>
{
    using SRecord::SRecord;
};

struct SMaterialBinding : SRecord<20>
{
    using SRecord::SRecord;
    //! Another image holding the material, or null.
    const c8* getFile() const { return stringAt(0); }
    const c8* getUrl() const { return stringAt(4); }
    //! The material's index in this image's material library.
    s32 getIndex() const { return s32At(8); }
};

//! An instance record that only names what it instances.
struct SInstanceUrl : SRecord<8>
{
    using SRecord::SRecord;
    const c8* getUrl() const { return stringAt(4); }
};
using SInstanceCamera = SInstanceUrl;
using SInstanceLight = SInstanceUrl;
using SInstanceForce = SInstanceUrl;
using SInstanceVisualScene = SInstanceUrl;

template <u32 RecordSize>
struct SInstanceMeshBase : SRecord<RecordSize>
{
    using SRecord<RecordSize>::SRecord;
    const c8* getUrl() const { return this->stringAt(4); }
    res::vector<SMaterialBinding> getMaterialBindings() const
    {
        return this->Image ? res::vector<SMaterialBinding>(this->Image, this->Offset + 12, this->Offset + 16)
                           : res::vector<SMaterialBinding>();
    }
    s32 getRenderingLayer() const { return this->s32At(20); }
};

struct SInstanceGeometry : SInstanceMeshBase<24>
{
    using SInstanceMeshBase::SInstanceMeshBase;
    //! Another image (relative to this one's folder) holding the geometry,
    //! or null.
    const c8* getFile() const { return stringAt(0); }
};

struct SInstanceController : SInstanceMeshBase<24>
{
    using SInstanceMeshBase::SInstanceMeshBase;
};

struct SInstanceEmitter : SInstanceMeshBase<32>
{
    using SInstanceMeshBase::SInstanceMeshBase;
    //! "#"-prefixed ids of the nodes carrying the forces on the particles.
    res::vector<res::String> getForceUrls() const
    {
        return Image ? res::vector<res::String>(Image, Offset + 24, Offset + 28) : res::vector<res::String>();
    }
};

//! A module of a modular skin: its controller instance, whose URL is the
//! module's name.
struct SModularSkinModule : SRecord<8>
{
    using SRecord::SRecord;
    SInstanceController getController() const { return linkAt<SInstanceController>(4); }
    const c8* getName() const { return getController().getUrl(); }
};

struct SModularSkinCategory : SRecord<16>
{
    using SRecord::SRecord;
    const c8* getName() const { return stringAt(0); }
    const c8* getDefaultModule() const { return stringAt(4); }
    res::vector<SModularSkinModule> getModules() const
    {
        return Image ? res::vector<SModularSkinModule>(Image, Offset + 8, Offset + 12) : res::vector<SModularSkinModule>();
    }
};

struct SInstanceModularSkin : SRecord<24>
{
    using SRecord::SRecord;
    res::vector<SModularSkinCategory> getCategories() const
    {
        return Image ? res::vector<SModularSkinCategory>(Image, Offset, Offset + 4) : res::vector<SModularSkinCategory>();
    }
    //! Slots beyond the categories (their elements are not read).
    s32 getExtraSlotCount() const { return s32At(8); }
    s32 getRenderingLayer() const { return s32At(20); }
};

struct SInstance : SRecord<8>
{
    using SRecord::SRecord;
    enum Type
    {
        IT_CAMERA = 1,
        IT_CONTROLLER = 2,
        IT_GEOMETRY = 3,
        IT_LIGHT = 4,
        IT_VISUAL_SCENE = 6,
        IT_EMITTER = 9,
        IT_FORCE = 10,
        IT_MODULAR_SKIN = 11
    };
    u32 getType() const { return u32At(0); }
    u32 getRecordOffset() const { return u32At(4); }
    //! The instance record read as T (choose T by getType()).
    template <class T>
    T getRecord() const
    {
        return linkAt<T>(4);
    }
};

struct SNode : SIdRecord<80>
{
    using SIdRecord::SIdRecord;
    static constexpr u32 NameField = 4;
    static constexpr u32 ScopeIdField = 8;
    static constexpr u32 PositionField = 12;
    static constexpr u32 RotationField = 24;
    static constexpr u32 ScaleField = 40;
    static constexpr u32 VisibilityField = 52;
    static constexpr u32 ChildrenField = 56;
    static constexpr u32 InstancesField = 64;
    static constexpr u32 UserPropertyField = 72;
    static constexpr u32 BillboardField = 76;
    const c8* getName() const { return stringAt(NameField); }
    const c8* getScopeId() const { return stringAt(ScopeIdField); }
    core::vector3df getPosition() const { return vectorAt(PositionField); }
    core::quaternion getRotation() const
    {
        return core::quaternion(f32At(RotationField), f32At(RotationField + 4), f32At(RotationField + 8),
                                f32At(RotationField + 12));
    }
    core::vector3df getScale() const { return vectorAt(ScaleField); }
    //! The raw visibility word (the builders store 1 for visible).
    s32 getVisibility() const { return s32At(VisibilityField); }
    res::vector<SNode> getChildren() const
    {
        return Image ? res::vector<SNode>(Image, Offset + ChildrenField, Offset + ChildrenField + 4) : res::vector<SNode>();
    }
    res::vector<SInstance> getInstances() const
    {
        return Image ? res::vector<SInstance>(Image, Offset + InstancesField, Offset + InstancesField + 4)
                     : res::vector<SInstance>();
    }
    SUserProperty getUserProperty() const { return linkAt<SUserProperty>(UserPropertyField); }
    SBillboard getBillboard() const { return linkAt<SBillboard>(BillboardField); }
};

struct SVisualScene : SIdRecord<16>
{
    using SIdRecord::SIdRecord;
    const c8* getName() const { return stringAt(4); }
    res::vector<SNode> getNodes() const
    {
        return Image ? res::vector<SNode>(Image, Offset + 8, Offset + 12) : res::vector<SNode>();
    }
};

// ---- the root ----

struct SCollada : SRecord<124>
{
    using SRecord::SRecord;
    //! The root of a loaded image (null when it does not fit the block).
    static SCollada of(res::File* image) { return image ? SCollada(image, image->getRootOffset()) : SCollada(); }

    static constexpr u32 ProcessedField = 8;
    const c8* getVersion() const { return stringAt(0); }
    s32 getProcessed() const { return s32At(ProcessedField); }
    void setProcessed(s32 v) const { setU32At(ProcessedField, static_cast<u32>(v)); }
    s32 getSharedKeyTimes() const { return s32At(12); }
    //! The triggered-events record's block offset (0 for none).
    u32 getEventsOffset() const { return u32At(24); }
    //! The triggered-events record (null for none).
    SAnimationEvents getEvents() const { return linkAt<SAnimationEvents>(24); }

    res::vector<SAnimation> getAnimations() const { return library<SAnimation>(16); }
    res::vector<SAnimationClip> getAnimationClips() const { return library<SAnimationClip>(28); }
    SLibraryAnimationClips getAnimationClipLibrary() const
    {
        return Image ? SLibraryAnimationClips(Image, Offset + 28) : SLibraryAnimationClips();
    }
    res::vector<SCamera> getCameras() const { return library<SCamera>(36); }
    res::vector<SLight> getLights() const { return library<SLight>(44); }
    res::vector<SImage> getImages() const { return library<SImage>(52); }
    res::vector<SEffect> getEffects() const { return library<SEffect>(60); }
    res::vector<SMaterial> getMaterials() const { return library<SMaterial>(68); }
    res::vector<SGeometry> getGeometries() const { return library<SGeometry>(76); }
    res::vector<SController> getControllers() const { return library<SController>(84); }
    res::vector<SEmitter> getEmitters() const { return library<SEmitter>(92); }
    res::vector<SForce> getForces() const { return library<SForce>(100); }
    res::vector<SVisualScene> getVisualScenes() const { return library<SVisualScene>(108); }
    //! The scene table: only entries of IT_VISUAL_SCENE are used.
    res::vector<SInstance> getScene() const { return library<SInstance>(116); }

private:
    template <class T>
    res::vector<T> library(u32 countField) const
    {
        return Image ? res::vector<T>(Image, Offset + countField, Offset + countField + 4) : res::vector<T>();
    }
};

} // namespace collada
} // namespace duz
