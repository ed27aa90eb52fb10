/*
 * Holds references on a loaded resource file, looks up records in its image, and turns animation
 * records into tracks, shared track handlers and rest values. The constructors take a file or get
 * one from the manager's singleton; release gives it back and, with AutoUnload set, asks the
 * manager to unload it once one reference is left. Lookups start at the image's root and answer
 * null records on a miss, which the code here often chains without a test in between. Offsets read
 * from the image are checked against its bounds before a rest value or a track is built on them.
 */
#include "collada/CColladaDatabase.h"

#include "collada/CImage.h"
#include "collada/CColorTracks.h"
#include "collada/CValueTracks.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "core/DuzAlloc.h"

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

namespace duz
{
namespace collada
{

s32 CColladaDatabase::VersionCheckBehavior = 0;
bool CColladaDatabase::OptimizeSceneNodes = false;
s32 CColladaDatabase::MaxBuildNodes = 100000;

namespace
{

// The rest value of texture-transform channels whose effect is missing.
const u32 defaultVOffset = 0;

// Decides whether a channel of type have can stand in for the wanted one. The position types form
// one family and the two rotation types another, and neither these tests nor the texture one looks
// at the sub-indices, so a wanted 5 accepts a 9 whatever they are. The texture test is one-sided:
// a wanted 256 accepts a have with that bit set, while other wanted types outside the two families
// need the same type and sub-index.
bool dbTypesMatch(u32 wanted, u32 have, u8 wantedSub, u8 haveSub)
{
    if (wanted >= SChannel::CT_POSITION && wanted <= SChannel::CT_POSITION_Z)
        return have >= SChannel::CT_POSITION && have <= SChannel::CT_POSITION_Z;
    if (wanted == SChannel::CT_ROTATION || wanted == SChannel::CT_ROTATION_ANGLE)
        return have == SChannel::CT_ROTATION || have == SChannel::CT_ROTATION_ANGLE;
    if (wanted == SChannel::CT_TEXTURE_TRANSFORM)
        return (have & SChannel::CT_TEXTURE_TRANSFORM) != 0;
    return have == wanted && haveSub == wantedSub;
}

// The scalar particle parameters: 28 to 46 but the two vectors.
bool dbIsScalarParticleChannel(u32 type)
{
    return type >= SChannel::CT_PS_BIRTH_RATE && type <= SChannel::CT_PS_ANIM_SCALE_MULTIPLIER_VARIATION &&
           type != SChannel::CT_PS_DIRECTION && type != SChannel::CT_PS_SPIN_AXIS;
}

} // namespace

CColladaDatabase::CColladaDatabase(CResFile* file, CColladaFactory* factory) : ResFile(file), Factory(factory)
{
    if (ResFile)
        ResFile->grab();
}

// Without a manager, or when it answers null, the handle stays empty and takes no reference. The
// grab is this handle's own reference, the one release later drops.
CColladaDatabase::CColladaDatabase(const c8* file, CColladaFactory* factory) : Factory(factory)
{
    if (CResFileManager::s_Inst)
        ResFile = CResFileManager::s_Inst->load(file, false, nullptr);
    if (ResFile)
        ResFile->grab();
}

CColladaDatabase::CColladaDatabase(io::IReadFile* file, CColladaFactory* factory)
    : CColladaDatabase(file, false, factory)
{
}

CColladaDatabase::CColladaDatabase(io::IReadFile* file, bool inPlace, CColladaFactory* factory) : Factory(factory)
{
    if (CResFileManager::s_Inst)
        ResFile = CResFileManager::s_Inst->load(file, false, nullptr, inPlace);
    if (ResFile)
        ResFile->grab();
}

CColladaDatabase::CColladaDatabase(const CColladaDatabase* relativeTo, const c8* file, CColladaFactory* factory)
    : Factory(factory)
{
    // The other handle's file is needed to resolve the name, so a null relativeTo leaves this
    // handle empty instead of loading the bare name.
    if (CResFileManager::s_Inst && relativeTo)
        ResFile = CResFileManager::s_Inst->get(relativeTo->ResFile, file, true);
    if (ResFile)
        ResFile->grab();
}

CColladaDatabase::CColladaDatabase(const CColladaDatabase& other) : ResFile(other.ResFile), Factory(other.Factory)
{
    grabFile();
}

CColladaDatabase& CColladaDatabase::operator=(const CColladaDatabase& other)
{
    if (this == &other)
        return *this;
    CResFile* previous = ResFile;
    ResFile = other.ResFile;
    Factory = other.Factory;
    grabFile();
    // Released after the new file is held, so assigning a handle of the
    // same file never unloads it in between.
    std::swap(previous, ResFile);
    // release works on the ResFile member, so the swap has put the old file there for it, and the
    // new pointer waits in previous until it is stored back.
    release();
    ResFile = previous;
    return *this;
}

CColladaDatabase::~CColladaDatabase() { release(); }

void CColladaDatabase::grabFile()
{
    // A handle made while the file is being destroyed must not revive it.
    if (ResFile && ResFile->getReferenceCount() > 0)
        ResFile->grab();
}

// Gives back this handle's reference. A count of zero or less means the file is already being
// destroyed, so it is left alone, matching grabFile, which took no reference in that state.
void CColladaDatabase::release()
{
    if (!ResFile || ResFile->getReferenceCount() <= 0)
        return;
    CResFile* file = ResFile;
    // Cleared before the drop, so a second release on this handle finds nothing to do.
    ResFile = nullptr;
    // drop answers true when it deleted the file, which must not be touched after that.
    if (file->drop())
        return;
    CResFileManager* manager = CResFileManager::s_Inst;
    // The one reference left is taken to be the registry's own. With two handles on a registered
    // file the count is 3: the first release leaves 2 and does nothing more, the second leaves 1
    // and unloads.
    if (manager && manager->AutoUnload && file->getReferenceCount() == 1)
        manager->unload(file, false);
}

res::File* CColladaDatabase::getResImage() const { return ResFile ? &ResFile->Image : nullptr; }

res::Ref CColladaDatabase::find(const c8* id, u32& kinds) const
{
    // Accepts a record when its library was asked for and the record is not null, and only then
    // narrows kinds to that library's bit, so a failed search leaves the caller's mask as it was.
    auto hit = [&](u32 bit, const res::Ref& r) -> bool {
        if ((kinds & bit) && r)
        {
            kinds = bit;
            return true;
        }
        return false;
    };
    SAnimation a;
    SAnimationClip c;
    SImage im;
    SEffect e;
    SMaterial m;
    SGeometry g;
    SController k;
    SVisualScene v;
    // The condition inside the argument spares the search of a library that was not asked for.
    // With kinds 20 (image and material) and an id found among the materials only, the image
    // lookup misses, the material one hits and kinds becomes 16.
    if (hit(K_ANIMATION, a = (kinds & K_ANIMATION) ? getAnimation(id) : SAnimation()))
        return a;
    if (hit(K_ANIMATION_CLIP, c = (kinds & K_ANIMATION_CLIP) ? getAnimationClip(id) : SAnimationClip()))
        return c;
    if (hit(K_IMAGE, im = (kinds & K_IMAGE) ? getImage(id) : SImage()))
        return im;
    if (hit(K_EFFECT, e = (kinds & K_EFFECT) ? getEffect(id) : SEffect()))
        return e;
    if (hit(K_MATERIAL, m = (kinds & K_MATERIAL) ? getMaterial(id) : SMaterial()))
        return m;
    if (hit(K_GEOMETRY, g = (kinds & K_GEOMETRY) ? getGeometry(id) : SGeometry()))
        return g;
    if (hit(K_CONTROLLER, k = (kinds & K_CONTROLLER) ? getController(id) : SController()))
        return k;
    if (hit(K_VISUAL_SCENE, v = (kinds & K_VISUAL_SCENE) ? getVisualScene(id) : SVisualScene()))
        return v;
    return res::Ref();
}

namespace
{

// Depth-first, pre-order, over the subtrees of the given nodes in turn. A
// damaged image may make a node its own descendant, or list one node as a
// child many times over: each record (by its place in the image) is looked
// at once, as a second look finds nothing the first did not, and the
// children read are counted against a budget, so one search costs at most
// that much whatever the image claims.
SNode dbFindNode(const c8* id, const res::vector<SNode>& tops, const SNode* single)
{
    // An explicit stack replaces recursion, so a deep tree cannot exhaust the call stack. Nodes
    // are pushed last to first because the top is taken first: with children A and B, B goes in
    // before A, and A's whole subtree is searched before B.
    std::vector<SNode> stack;
    if (single)
        stack.push_back(*single);
    else
        for (s32 i = tops.size() - 1; i >= 0; --i)
            stack.push_back(tops[i]);
    std::unordered_set<u32> seen;
    u32 budget = 1000000;
    while (!stack.empty())
    {
        const SNode node = stack.back();
        stack.pop_back();
        // A node can be waiting on the stack twice, since it enters seen when it is taken off and
        // not when it is pushed; the second copy is skipped here.
        if (!node || !seen.insert(node.getOffset()).second)
            continue;
        const c8* own = node.getId();
        if (own && std::strcmp(own, id) == 0)
            return node;
        const auto children = node.getChildren();
        // Running out of budget ends the whole search with a null node, even if nodes still wait
        // on the stack. After a list of 600000 children 400000 remain, so a second list of 600000
        // stops it.
        if (static_cast<u32>(children.size()) > budget)
            break;
        budget -= static_cast<u32>(children.size());
        for (s32 i = children.size() - 1; i >= 0; --i)
        {
            const SNode child = children[i];
            if (!seen.count(child.getOffset()))
                stack.push_back(child);
        }
    }
    return SNode();
}

} // namespace

SNode CColladaDatabase::getNode(const c8* id, const SNode& start) const
{
    if (!id || !start)
        return SNode();
    return dbFindNode(id, res::vector<SNode>(), &start);
}

SNode CColladaDatabase::getNode(const c8* id) const
{
    if (!id)
        return SNode();
    // Nodes that belong only to a later visual scene are not found by this search.
    const SVisualScene scene = getRoot().getVisualScenes()[0];
    return dbFindNode(id, scene.getNodes(), nullptr);
}

SAnimation CColladaDatabase::getAnimation(const c8* target, u32 type, u8 subIndex) const
{
    if (!target)
        return SAnimation();
    const auto animations = getRoot().getAnimations();
    for (s32 i = 0; i < animations.size(); ++i)
    {
        // Channel 0 stands for the whole animation: one that drives the target through a later
        // channel is passed over, and the first match in library order wins.
        const SChannel channel = animations[i].getChannels()[0];
        const c8* own = channel.getTarget();
        if (own && std::strcmp(own, target) == 0 &&
            dbTypesMatch(type, channel.getType(), subIndex, channel.getSubIndex()))
            return animations[i];
    }
    return SAnimation();
}

SAnimation CColladaDatabase::getBlendableAnimation(const SChannel& channel) const
{
    if (!channel)
        return SAnimation();
    return getAnimation(channel.getTarget(), channel.getType(), channel.getSubIndex());
}

SAnimation CColladaDatabase::getBlendableAnimation(const SAnimation& animation) const
{
    return getBlendableAnimation(animation.getChannels()[0]);
}

// Works out the offset of the rest value in the image and turns it into a pointer at the end. An
// offset of 0 stands for no value throughout, so a missing node, controller, light or slot needs
// no exit of its own. value is nulled first, so a caller who ignores the result does not keep an
// old pointer.
bool CColladaDatabase::getDefaultValue(const c8* target, u32 type, const void** value, s32 subIndex) const
{
    if (value)
        *value = nullptr;
    res::File* image = getResImage();
    if (!value || !image || !target)
        return false;
    u32 at = 0;
    u32 size = 4;
    // The tree search is made just for the types that rest in a node record; for the others target
    // names an effect, a light or a controller.
    const SNode node = (type <= SChannel::CT_ROTATION_ANGLE || (type >= SChannel::CT_SCALE && type <= SChannel::CT_SCALE_Z) ||
                        type == SChannel::CT_VISIBILITY)
                           ? getNode(target)
                           : SNode();
    // A slot has its kind byte at kindField and an offset four bytes on, which is followed only
    // when the kind is 0. For diffuse that is byte 16 and the offset at 20. The single colour
    // components share the case of the full colour, so they get the same address.
    auto effectSlot = [&](u32 kindField) -> u32 {
        const SEffect effect = getEffect(target);
        return (effect && effect.u8At(kindField) == 0) ? effect.u32At(kindField + 4) : 0;
    };
    switch (type)
    {
    case SChannel::CT_POSITION:
    case SChannel::CT_POSITION_X:
    case SChannel::CT_POSITION_Y:
    case SChannel::CT_POSITION_Z:
        // A single axis answers the start of the whole 12-byte vector, unlike scale below, where Y
        // and Z answer their own component 4 and 8 bytes in.
        at = node ? node.getOffset() + SNode::PositionField : 0;
        size = 12;
        break;
    case SChannel::CT_ROTATION:
    case SChannel::CT_ROTATION_ANGLE:
        at = node ? node.getOffset() + SNode::RotationField : 0;
        size = 16;
        break;
    case SChannel::CT_SCALE:
    case SChannel::CT_SCALE_X:
        at = node ? node.getOffset() + SNode::ScaleField : 0;
        break;
    case SChannel::CT_SCALE_Y:
        at = node ? node.getOffset() + SNode::ScaleField + 4 : 0;
        break;
    case SChannel::CT_SCALE_Z:
        at = node ? node.getOffset() + SNode::ScaleField + 8 : 0;
        break;
    case SChannel::CT_MORPH_WEIGHT:
    {
        const SController controller = getController(target);
        // The controller's data holds the offset of a table of 4-byte weights at byte 28, so
        // subIndex 3 rests 12 bytes into that table. A negative subIndex has no rest value.
        const u32 table = controller ? image->readU32(controller.getDataOffset() + 28) : 0;
        at = (table && subIndex >= 0) ? table + 4 * static_cast<u32>(subIndex) : 0;
        break;
    }
    case SChannel::CT_LIGHT_COLOR:
    {
        const SLight light = getLight(target);
        at = light ? light.getOffset() + 12 : 0;
        break;
    }
    case SChannel::CT_VISIBILITY:
        at = node ? node.getOffset() + SNode::VisibilityField : 0;
        break;
    case SChannel::CT_DIFFUSE:
    case SChannel::CT_DIFFUSE_R:
    case SChannel::CT_DIFFUSE_G:
    case SChannel::CT_DIFFUSE_B:
    case SChannel::CT_DIFFUSE_A:
        at = effectSlot(16);
        break;
    case SChannel::CT_TRANSPARENCY:
    {
        const SEffect effect = getEffect(target);
        at = effect ? effect.getOffset() + 56 : 0;
        break;
    }
    case SChannel::CT_AMBIENT:
    case SChannel::CT_AMBIENT_R:
    case SChannel::CT_AMBIENT_G:
    case SChannel::CT_AMBIENT_B:
    case SChannel::CT_AMBIENT_A:
        at = effectSlot(8);
        break;
    case SChannel::CT_SPECULAR:
    case SChannel::CT_SPECULAR_R:
    case SChannel::CT_SPECULAR_G:
    case SChannel::CT_SPECULAR_B:
    case SChannel::CT_SPECULAR_A:
        at = effectSlot(24);
        break;
    case SChannel::CT_TEXTURE_OFFSET_U:
    case SChannel::CT_TEXTURE_OFFSET_V:
    case SChannel::CT_TEXTURE_ROTATE:
    case SChannel::CT_TEXTURE_SCALE_U:
    case SChannel::CT_TEXTURE_SCALE_V:
    {
        const SEffect effect = getEffect(target);
        if (!effect)
        {
            *value = &defaultVOffset;
            return true;
        }
        // Only a diffuse slot of textures holding at least one entry has a
        // transform to rest at.
        const u32 texture =
            effect.getSlotKind(SEffect::ES_DIFFUSE) == SEffect::EK_TEXTURE ? effect.u32At(SEffect::ES_DIFFUSE + 4) : 0;
        // The texture data starts with an entry count, followed by the offset of the first entry;
        // the transform lies 8 bytes into that entry and takes 20 bytes, the size
        // constructAnimation also asks of its defaults.
        const u32 entry = (texture && image->readS32(texture) > 0) ? image->readU32(texture + 4) : 0;
        at = entry ? entry + 8 : 0;
        size = 20;
        break;
    }
    default:
        return false;
    }
    // These offsets come from the image itself, so a damaged one is refused here before it becomes
    // a pointer.
    if (at == 0 || !image->contains(at, size))
        return false;
    *value = image->Data + at;
    return true;
}

bool CColladaDatabase::getDefaultValue(const SChannel& channel, const void** value) const
{
    if (!channel)
    {
        if (value)
            *value = nullptr;
        return false;
    }
    return getDefaultValue(channel.getTarget(), channel.getType(), value, channel.getSubIndex());
}

bool CColladaDatabase::getDefaultValue(const SAnimation& animation, const void** value) const
{
    return getDefaultValue(animation.getChannels()[0], value);
}

// Opens the other file through a temporary handle and looks the id up there. On a miss keep is set
// to an empty handle, so it does not hold a file that gave no material.
SMaterial CColladaDatabase::getMaterial(const c8* file, const c8* id, CColladaDatabase* keep) const
{
    CResFileManager* manager = CResFileManager::s_Inst;
    if (!manager || !ResFile || !file)
        return SMaterial();
    // A lookup must not unload the file it just loaded.
    const bool autoUnload = manager->AutoUnload;
    manager->AutoUnload = false;
    CColladaDatabase other(this, file, Factory);
    const SMaterial material = other.getMaterial(id);
    if (keep)
        *keep = material ? other : CColladaDatabase();
    // Emptied by hand while AutoUnload is still off. Left to its destructor, the handle would be
    // released after the flag is restored and could unload the file the material lies in.
    other = CColladaDatabase();
    manager->AutoUnload = autoUnload;
    return material;
}

CImage* CColladaDatabase::constructImage(const SImage& record) const
{
    return record ? DUZ_NEW CImage(*this, record) : nullptr;
}

s32 ConvertMAX2BCOL(const c8*, const c8*) { return -1; }
s32 ConvertDAE2BCOL(const c8*, const c8*) { return -1; }

// Picks a handler by channel type alone, without reading keys or values. The instances are shared
// statics, so the caller does not own the result and must not drop it.
const IAnimationTrackEx* CColladaDatabase::getAnimationTrackEx(const SChannel& channel)
{
    using namespace animation_track;
    if (!channel)
        return nullptr;
    switch (channel.getType())
    {
    case SChannel::CT_POSITION:
        return &CPositionEx::s_Instance;
    case SChannel::CT_POSITION_X:
        return &CPositionXEx::s_Instance;
    case SChannel::CT_POSITION_Y:
        return &CPositionYEx::s_Instance;
    case SChannel::CT_POSITION_Z:
        return &CPositionZEx::s_Instance;
    case SChannel::CT_ROTATION:
        return &CQuaternionEx::s_Instance;
    case SChannel::CT_ROTATION_ANGLE:
        return &CQuaternionAngleEx::s_Instance;
    case SChannel::CT_SCALE:
    case SChannel::CT_PS_DIRECTION:
    case SChannel::CT_PS_SPIN_AXIS:
        return &CVector3dEx::s_Instance;
    case SChannel::CT_MORPH_WEIGHT:
        return &CWeightEx::s_Instance;
    case SChannel::CT_LIGHT_COLOR:
        return &CLightColorEx::s_Instance;
    case SChannel::CT_VISIBILITY:
        return &CVisibilityEx::s_Instance;
    case SChannel::CT_TRANSPARENCY:
        return &CTransparencyEx::Instance;
    default:
        // Types without a case are tried as scalar particle parameters, then as the range of
        // single texture channels, and the rest are left to the colour handlers. The range test
        // relies on the texture channel types being numbered without others between them.
        if (dbIsScalarParticleChannel(channel.getType()))
            return &CFloatEx::s_Instance;
        if (channel.getType() >= SChannel::CT_TEXTURE_OFFSET_U && channel.getType() <= SChannel::CT_TEXTURE_SCALE_V)
            return &CTextureTransformEx::s_Instance;
        return getColorTrackHandler(channel.getType());
    }
}

// Chooses the track class by the type of channel 0, then checks that the record's data lies in the
// image. Scale shares the position tracks, whole and by axis. Texture transforms leave through
// their own return, as they need a wider check than the common one at the end.
CAnimationTrack* CColladaDatabase::constructAnimation(const SAnimation& record) const
{
    using namespace animation_track;
    CAnimationTrack* track = nullptr;
    switch (record.getChannels()[0].getType())
    {
    case SChannel::CT_POSITION:
    case SChannel::CT_SCALE:
        track = DUZ_NEW CPosition(record);
        break;
    case SChannel::CT_POSITION_X:
    case SChannel::CT_SCALE_X:
        track = DUZ_NEW CPositionX(record);
        break;
    case SChannel::CT_POSITION_Y:
    case SChannel::CT_SCALE_Y:
        track = DUZ_NEW CPositionY(record);
        break;
    case SChannel::CT_POSITION_Z:
    case SChannel::CT_SCALE_Z:
        track = DUZ_NEW CPositionZ(record);
        break;
    case SChannel::CT_ROTATION:
        track = DUZ_NEW CQuaternion(record);
        break;
    case SChannel::CT_ROTATION_ANGLE:
        track = DUZ_NEW CQuaternionAngle(record);
        break;
    case SChannel::CT_PS_DIRECTION:
    case SChannel::CT_PS_SPIN_AXIS:
        track = DUZ_NEW CVector3d(record);
        break;
    case SChannel::CT_MORPH_WEIGHT:
        track = DUZ_NEW CWeight(record);
        break;
    case SChannel::CT_LIGHT_COLOR:
        track = DUZ_NEW CLightColor(record);
        break;
    case SChannel::CT_IMAGE:
        track = DUZ_NEW CImageFileList(record);
        break;
    case SChannel::CT_VISIBILITY:
        track = DUZ_NEW CVisibility(record);
        break;
    case SChannel::CT_TRANSPARENCY:
        track = DUZ_NEW CTransparency(record);
        break;
    case SChannel::CT_TEXTURE_OFFSET_U:
    case SChannel::CT_TEXTURE_OFFSET_V:
    case SChannel::CT_TEXTURE_ROTATE:
    case SChannel::CT_TEXTURE_SCALE_U:
    case SChannel::CT_TEXTURE_SCALE_V:
    {
        // Every channel is evaluated, over the default value.
        const u32 defaults = record.getDefaultValueOffset();
        // This track reads the channels together over a 20-byte default, so the default must exist
        // and lie in the image, and the check covers the full channel count where the common one
        // covers a single channel. It comes before the allocation, so a refused record leaves
        // nothing to free.
        if (defaults == 0 || !record.getImage()->contains(defaults, 20) ||
            !isAnimationSound(record, record.getChannels().size(), 4))
            return nullptr;
        return DUZ_NEW CTextureTransform(record);
    }
    default:
        if (dbIsScalarParticleChannel(record.getChannels()[0].getType()))
            track = DUZ_NEW CFloat(record);
        else
            track = createColorTrack(record.getChannels()[0].getType(), record);
        if (!track)
            return nullptr;
        break;
    }
    // Keys and values that do not lie in the image make no track.
    if (!isAnimationSound(record, 1, track->getKeySize()))
    {
        // Gives up the reference the new track was created with, which frees it.
        track->drop();
        return nullptr;
    }
    return track;
}

const IAnimationTrackEx* CColladaDatabase::getAnimationTrackEx(const SAnimation& animation)
{
    return getAnimationTrackEx(animation.getChannels()[0]);
}

} // namespace collada
} // namespace duz
