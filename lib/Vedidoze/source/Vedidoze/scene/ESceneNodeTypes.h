// Node type codes: four characters packed into 32 bits, the first character
// in the lowest byte, so that a code reads as text in a memory dump and in
// scene files.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace scene
{

constexpr u32 makeSceneNodeTypeCode(char c0, char c1, char c2, char c3)
{
    return static_cast<u32>(static_cast<u8>(c0)) | (static_cast<u32>(static_cast<u8>(c1)) << 8) |
           (static_cast<u32>(static_cast<u8>(c2)) << 16) | (static_cast<u32>(static_cast<u8>(c3)) << 24);
}

enum ESCENE_NODE_TYPE : u32
{
    ESNT_CUBE = makeSceneNodeTypeCode('c', 'u', 'b', 'e'),
    ESNT_SPHERE = makeSceneNodeTypeCode('s', 'p', 'h', 'r'),
    ESNT_TEXT = makeSceneNodeTypeCode('t', 'e', 'x', 't'),
    ESNT_WATER_SURFACE = makeSceneNodeTypeCode('w', 'a', 't', 'r'),
    ESNT_TERRAIN = makeSceneNodeTypeCode('t', 'e', 'r', 'r'),
    ESNT_SKY_BOX = makeSceneNodeTypeCode('s', 'k', 'y', '_'),
    ESNT_SHADOW_VOLUME = makeSceneNodeTypeCode('s', 'h', 'd', 'w'),
    ESNT_OCT_TREE = makeSceneNodeTypeCode('o', 'c', 't', 't'),
    ESNT_MESH = makeSceneNodeTypeCode('m', 'e', 's', 'h'),
    ESNT_LIGHT = makeSceneNodeTypeCode('l', 'g', 'h', 't'),
    ESNT_EMPTY = makeSceneNodeTypeCode('e', 'm', 't', 'y'),
    ESNT_DUMMY_TRANSFORMATION = makeSceneNodeTypeCode('d', 'm', 'm', 'y'),
    ESNT_CAMERA = makeSceneNodeTypeCode('c', 'a', 'm', '_'),
    ESNT_BILLBOARD = makeSceneNodeTypeCode('b', 'i', 'l', 'l'),
    ESNT_ANIMATED_MESH = makeSceneNodeTypeCode('a', 'm', 's', 'h'),
    ESNT_PARTICLE_SYSTEM = makeSceneNodeTypeCode('p', 't', 'c', 'l'),
    ESNT_CAMERA_MAYA = makeSceneNodeTypeCode('c', 'a', 'm', 'M'),
    ESNT_CAMERA_FPS = makeSceneNodeTypeCode('c', 'a', 'm', 'F'),
    // The volume light's own code ("cube" would load a saved one back as a
    // cube).
    ESNT_VOLUME_LIGHT = makeSceneNodeTypeCode('v', 'l', 'g', 't'),
    // The plain COLLADA scene node.
    ESNT_COLLADA_NODE = makeSceneNodeTypeCode('d', 'a', 'e', 'n'),
    // The other COLLADA nodes: mesh, skinned mesh, modular skinned mesh,
    // root, camera, particle system and force.
    ESNT_COLLADA_MESH = makeSceneNodeTypeCode('d', 'a', 'e', 'm'),
    ESNT_COLLADA_SKIN_MESH = makeSceneNodeTypeCode('d', 'a', 'e', 's'),
    ESNT_COLLADA_MODULAR_SKIN_MESH = makeSceneNodeTypeCode('d', 'a', 'e', 'M'),
    ESNT_COLLADA_ROOT = makeSceneNodeTypeCode('d', 'a', 'e', 'r'),
    ESNT_COLLADA_CAMERA = makeSceneNodeTypeCode('d', 'a', 'e', 'c'),
    ESNT_COLLADA_PARTICLE_SYSTEM = makeSceneNodeTypeCode('d', 'a', 'e', 'p'),
    ESNT_COLLADA_FORCE = makeSceneNodeTypeCode('d', 'a', 'e', 'f'),
    // A scene manager, the root node of its scene.
    ESNT_SCENE_MANAGER = makeSceneNodeTypeCode('s', 'm', 'g', 'r'),
    // The node base's own code.
    ESNT_UNKNOWN = makeSceneNodeTypeCode('u', 'n', 'k', 'n'),
    // Matches every node in the type searches.
    ESNT_ANY = makeSceneNodeTypeCode('a', 'n', 'y', '_')
};

// How the scene manager culls a node against the active camera's view.
enum E_CULLING_TYPE : u32
{
    EAC_OFF = 0,
    EAC_BOX = 1,
    EAC_FRUSTUM_BOX = 2,
    EAC_FRUSTUM_SPHERE = 4,
    EAC_FRUSTUM_BOX_3 = 8
};

// The culling literals of the scene files, in the order editors list them.
// They are written and read by value (see cullingTypeLiteral), not by their
// position, because the values are bits and the list is not indexed by them.
extern const c8* const CullingTypeNames[];

// The literal of a culling value; null for a value without one.
const c8* cullingTypeLiteral(E_CULLING_TYPE type);
// The value of a literal; -1 for a text that names no culling type.
s32 cullingTypeFromLiteral(const c8* literal);

// Bits of the node's option word.
enum E_OPTION_FLAG : u32
{
    // The node and its subtree are neither animated nor moved.
    EOF_FROZEN = 1
};

// Bits of the node-flag word that force the relative matrix to be rebuilt on
// every read (animated nodes whose inputs change behind the node's back).
enum ESCENE_NODE_ANIMATION_FLAG : u32
{
    ESNAF_REBUILD_MATRIX_A = 0x01,
    ESNAF_REBUILD_MATRIX_B = 0x02,
    ESNAF_REWRITE_TRANSLATION = 0x04
};

// The node-flag word.
enum ESCENE_NODE_FLAG : u32
{
    ESNF_SCALE_CHANGED = 0x08,
    ESNF_ROTATION_CHANGED = 0x10,
    ESNF_POSITION_CHANGED = 0x20,
    ESNF_ABSOLUTE_CHANGED = 0x40,
    ESNF_PARENT_CHANGED = 0x80,
    ESNF_DEBUG_OBJECT = 0x100,
    ESNF_BOX_STALE = 0x200,
    // Any of these makes updateAbsolutePosition recompute.
    ESNF_RECOMPUTE_MASK = 0xBF,
    ESNF_INITIAL = ESNF_SCALE_CHANGED | ESNF_ROTATION_CHANGED | ESNF_POSITION_CHANGED
};

} // namespace scene
} // namespace duz
