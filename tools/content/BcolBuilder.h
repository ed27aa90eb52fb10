// Writes COLLADA resource images (".bcol"): a 32-byte header, the table of
// link fields and the records behind it, links as block offsets.
//
// Low level: records are placed in a body whose positions count from the
// first byte after the table (the table's size is known only at the end);
// link() records a field that must hold a target's offset and gets a table
// entry. High level: write(BcolDocument) lays out a whole document.
//
//     BcolDocument doc;
//     doc.visualScenes.push_back({"scene", "Scene", {node}});
//     doc.scene.push_back({6, "#scene"});
//     BcolImage image = BcolBuilder::write(doc);   // image.bytes is the file
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace content
{

//! A finished image and where things landed in it.
struct BcolImage
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t entryCount = 0;
    //! File offset of body position 0 (32 + 4 * entryCount).
    std::uint32_t bodyStart = 0;
    //! Every link written: {field, target} as body positions.
    std::vector<std::pair<std::size_t, std::size_t>> links;

    std::uint32_t fileOffset(std::size_t bodyPos) const { return bodyStart + static_cast<std::uint32_t>(bodyPos); }
    //! Where a body position lies in a copy-mode block (the table cut out).
    std::uint32_t copyOffset(std::size_t bodyPos) const { return 32 + static_cast<std::uint32_t>(bodyPos); }
    std::uint32_t tableEntryOffset(std::uint32_t i) const { return 32 + 4 * i; }

    std::uint32_t u32At(std::size_t fileOffset) const;
    void patchU32(std::size_t fileOffset, std::uint32_t v);
    void patchU16(std::size_t fileOffset, std::uint16_t v);
    std::string str() const { return std::string(bytes.begin(), bytes.end()); }
};

struct BcolMaterialBindingDesc
{
    std::string file; // empty: the material is in this file
    std::string url;
    std::int32_t index = 0;
};

//! A module of a modular skin: a controller instance (its url, "#" and the
//! controller id, is the module's name) with its material bindings.
struct BcolModularModuleDesc
{
    std::string url;
    std::vector<BcolMaterialBindingDesc> bindings;
};

struct BcolModularCategoryDesc
{
    std::string name;
    std::string defaultModule;
    std::vector<BcolModularModuleDesc> modules;
    //! -1: as many as modules.
    std::int32_t moduleCount = -1;
};

//! The record of a modular-skin instance (type 11).
struct BcolModularSkinDesc
{
    std::vector<BcolModularCategoryDesc> categories;
    //! The count of the extra-slot vector (its elements are not read).
    std::int32_t extraSlots = 0;
};

struct BcolInstanceDesc
{
    std::uint32_t type = 3;
    std::string url;
    std::string file; // geometry instances: another image, or empty
    std::vector<BcolMaterialBindingDesc> bindings;
    std::int32_t renderingLayer = 0;
    std::vector<std::string> forceUrls; // emitter instances
    BcolModularSkinDesc modularSkin = {}; // modular-skin instances
};

//! A node's billboard record (written when the node's billboard is set).
struct BcolBillboardDesc
{
    std::int32_t constraint = 0; // 2: axial
    std::int32_t facing = 0;     // 2: parallel to the screen
    float facingAxis[3] = {0, 0, 1};
    float upAxis[3] = {0, 1, 0};
};

struct BcolNodeDesc
{
    std::string id;
    std::string name;
    std::string scopeId;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    std::int32_t visibility = 1;
    std::vector<BcolNodeDesc> children;
    std::vector<BcolInstanceDesc> instances;
    bool hasUserProperty = false;
    std::string userProperty;
    bool billboard = false;
    BcolBillboardDesc billboardRecord = {};
};

struct BcolVisualSceneDesc
{
    std::string id;
    std::string name;
    std::vector<BcolNodeDesc> nodes;
};

struct BcolImageDesc
{
    std::string id;
    std::string fileName; // single form
    std::int32_t isList = 0;
    // List form: one key time and one file name per image.
    std::vector<std::int32_t> listTimes;
    std::vector<std::string> listFiles;
};

//! An animation of one channel: key times, packed key values (floats).
struct BcolAnimationDesc
{
    std::string id;
    std::string target;
    std::uint32_t type = 1;
    std::uint8_t subIndex = 0;
    std::int32_t interpolation = 1;
    std::vector<std::int32_t> times;
    std::vector<float> values;
    //! Written as the default value when not empty (4-byte words).
    std::vector<std::uint32_t> defaultValue;
    //! Sampler source indices (key times, values) as stored in the file.
    std::int32_t input = 0;
    std::int32_t output = 1;
    //! The value source's Count; -1: as many as key times.
    std::int32_t valueCount = -1;
    //! Channels after the first (texture transforms), each with a sampler
    //! and sources of its own: {type, key times, values}.
    struct Channel
    {
        std::uint32_t type;
        std::vector<std::int32_t> times;
        std::vector<float> values;
    };
    std::vector<Channel> moreChannels = {};
};

//! A vertex source of the separate layout: component type, scalar count
//! and the raw bytes.
struct BcolVertexSourceDesc
{
    std::uint32_t type = 6;
    std::int32_t count = 0;
    std::vector<std::uint8_t> data;
};

struct BcolQuantizationDesc
{
    bool present = false;
    float scale[3] = {1, 1, 1};
    float offset[3] = {0, 0, 0};
};

//! A sub-mesh: source numbers (-1 missing), indices and their range.
struct BcolMeshBufferDesc
{
    std::uint32_t primitiveType = 0;
    std::int8_t position = 0;
    std::int8_t normal = -1;
    std::int8_t texCoord0 = -1;
    std::int8_t texCoord1 = -1;
    std::int8_t color = -1;
    std::vector<std::uint16_t> indices;
    std::uint16_t minIndex = 0;
    std::uint16_t maxIndex = 0;
    float box[6] = {0, 0, 0, 1, 1, 1};
};

//! A geometry in either layout. Separate: sources. Interleaved: one
//! block of vertexCount vertices of stride bytes, per-source offsets,
//! types and quantisation records.
struct BcolGeometryDesc
{
    std::string id;
    std::uint32_t disabled = 0;
    bool interleaved = false;
    std::vector<BcolVertexSourceDesc> sources;
    std::uint32_t stride = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> types;
    std::vector<BcolQuantizationDesc> quantizations;
    std::vector<std::uint8_t> vertexData;
    std::vector<BcolMeshBufferDesc> buffers;
    float box[6] = {-1, -1, -1, 1, 1, 1};
};

//! Little-endian bytes of floats, of 16-bit values, for vertex data.
std::vector<std::uint8_t> bcolFloatBytes(const std::vector<float>& values);
std::vector<std::uint8_t> bcolS16Bytes(const std::vector<std::int16_t>& values);

struct BcolEffectTextureDesc
{
    std::int32_t sampler = 0; // index into the effect's samplers
    float offsetU = 0, offsetV = 0, rotation = 0, scaleU = 1, scaleV = 1;
};

//! A colour-or-texture slot of an effect (kind 0 colour, 1 textures).
struct BcolEffectSlotDesc
{
    std::uint8_t kind = 0;
    std::uint32_t color = 0xFFFFFFFF; // red in the lowest byte
    std::vector<BcolEffectTextureDesc> textures;
};

struct BcolEffectDesc
{
    std::string id;
    BcolEffectSlotDesc ambient, diffuse, specular;
    float shininess = 0;
    std::uint8_t transparentKind = 0;
    float transparency = 1;
    float emission = 0;
    std::uint32_t doubleSided = 0;
    //! Sampler entries (surface indices) and surface entries (image indices).
    std::vector<std::int32_t> samplers;
    std::vector<std::int32_t> surfaces;
};

struct BcolMaterialDesc
{
    std::string id;
    std::string effectUrl;
    std::int32_t effect = 0; // effect index, -1 for none
    std::uint32_t additive = 0;
    std::uint32_t color = 0xFFFFFFFF;
    std::int32_t image0 = -1; // image indices, -1 for none
    std::int32_t image1 = -1;
    float typeParam = 0;
    std::uint32_t transparent = 0;
    std::uint32_t backFaceCulling = 0;
    std::uint32_t frontFaceCulling = 0;
};

struct BcolLightDesc
{
    std::string id;
    std::uint32_t type = 1;
    std::uint8_t color[4] = {255, 255, 255, 255};
    float intensity = 1;
    std::vector<float> parameters;
};

//! A named clip of the timeline (ms).
struct BcolClipDesc
{
    std::string id;
    std::int32_t start = 0;
    std::int32_t end = 0;
};

//! The events fired at one key time, in order.
struct BcolEventKeyDesc
{
    std::int32_t time = 0;
    std::vector<std::string> names;
};

//! A camera record; an empty target is written as no string.
struct BcolCameraDesc
{
    std::string id;
    std::int32_t projection = 0; // 0 perspective
    float xFov = 60;
    float aspectRatio = 1.5f;
    std::string target; // "#" and a node UID
};

//! An emitter record; empty parameter lists are written as null links.
struct BcolEmitterDesc
{
    std::string id;
    std::int32_t emitterType = 0;
    std::vector<float> shapeParams;
    std::int32_t maxParticles = 0;
    float birthRate = 0, life = 1, lifeVariation = 0, targetSize = 1, sizeVariation = 0, sizeGrowthTime = 0,
          sizeFadeTime = 0, speed = 0, speedVariation = 0;
    std::int32_t directionType = 0;
    std::vector<float> directionParams;
    float animOffset = 0, animOffsetVariation = 0;
    std::int32_t animKeyMappingType = 0;
    float animLength = 0, animLengthVariation = 0, animScaleMultiplier = 1, animScaleMultiplierVariation = 0;
};

//! A force record: its type and raw parameter words (none: a null link).
struct BcolForceDesc
{
    std::string id;
    std::int32_t type = 0;
    std::vector<std::uint32_t> params;

    static BcolForceDesc gravity(const std::string& id, float strength, float decay, std::int32_t spherical);
    static BcolForceDesc wind(const std::string& id, float strength, float decay, std::int32_t spherical,
                              float turbulence, float frequency, float scale);
    static BcolForceDesc deflector(const std::string& id, float bounce, float variation, float chaos, float friction,
                                   float inheritVelocity, float width, float length);
};

//! A skin controller's data: per joint a scope id, an inverse bind matrix
//! (16 floats, engine order) and optionally a box (6 floats); per vertex an
//! influence count; per influence {joint, weight index}.
struct BcolSkinDesc
{
    std::string source;
    float bindShape[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<std::string> joints;
    std::vector<float> inverseBindMatrices;
    std::vector<float> weights;
    std::vector<std::uint8_t> influenceCounts;
    std::vector<std::uint16_t> influences;
    std::vector<float> jointBoxes;
    //! The joint-box count word; -1: one per joint when boxes are given.
    std::int32_t jointBoxCount = -1;
};

//! A morph controller's data: targets as geometry indices (the loader turns
//! them into records) and their initial weights.
struct BcolMorphDesc
{
    std::string source;
    std::int32_t method = 0;
    std::vector<std::int32_t> targets;
    std::vector<float> weights;
};

//! A controller: type 0 skin, 1 morph (others are written with no data).
struct BcolControllerDesc
{
    std::string id;
    std::int32_t type = 0;
    BcolSkinDesc skin = {};
    BcolMorphDesc morph = {};
};

struct BcolDocument
{
    std::string version = "0,0,0,323";
    std::int32_t sharedKeyTimes = 0;
    std::vector<BcolVisualSceneDesc> visualScenes;
    //! The scene table: {instance type, url}.
    std::vector<std::pair<std::uint32_t, std::string>> scene;
    std::vector<BcolImageDesc> images;
    std::vector<BcolAnimationDesc> animations;
    //! Ids of library records written with only their id.
    std::vector<std::string> cameraIds, lightIds, geometryIds, forceIds;
    //! Full records, after the id-only ones of the same library.
    std::vector<BcolGeometryDesc> geometries;
    std::vector<BcolLightDesc> lights;
    std::vector<BcolEffectDesc> effects;
    std::vector<BcolMaterialDesc> materials;
    //! The clip library held in the root.
    std::vector<BcolClipDesc> clips;
    //! The events record, written when hasEvents is set or keys are given.
    bool hasEvents = false;
    std::vector<BcolEventKeyDesc> events;
    //! Full camera and force records (after the id-only ones) and the
    //! emitter library. Forces and then emitters are the last records
    //! written before more(), each followed by its parameter arrays.
    std::vector<BcolCameraDesc> cameras;
    std::vector<BcolForceDesc> forces;
    std::vector<BcolEmitterDesc> emitters;
    std::vector<BcolControllerDesc> controllers;
    //! Writes records of other libraries (animations, materials, effects,
    //! controllers...) into the root at its body position.
    std::function<void(class BcolBuilder&, std::size_t root)> more;
};

class BcolBuilder
{
public:
    //! Appends bytes zero-filled, 4-aligned; answers their body position.
    std::size_t alloc(std::size_t bytes);
    void putU32(std::size_t pos, std::uint32_t v);
    void putS32(std::size_t pos, std::int32_t v) { putU32(pos, static_cast<std::uint32_t>(v)); }
    void putF32(std::size_t pos, float v);
    void putU8(std::size_t pos, std::uint8_t v);
    //! The field at pos links to the body position target (one table entry).
    void link(std::size_t pos, std::size_t target);
    //! Appends a zero-terminated string; answers its position.
    std::size_t string(const std::string& s);
    //! A string field: the string written and linked.
    void putString(std::size_t pos, const std::string& s) { link(pos, string(s)); }
    //! {count, link} at pos over count records of recordSize; answers the
    //! position of the first (nothing is linked for count 0).
    std::size_t array(std::size_t pos, std::int32_t count, std::size_t recordSize);
    void setRoot(std::size_t pos) { m_root = pos; }

    //! The file: header, table (entries 20, 28 and one per link), body.
    BcolImage finish() const;

    //! A whole document.
    static BcolImage write(const BcolDocument& doc);

    // Pieces of a document, for builders of other records.
    void writeNode(std::size_t pos, const BcolNodeDesc& node);
    void writeInstance(std::size_t pos, const BcolInstanceDesc& inst);
    void writeImage(std::size_t pos, const BcolImageDesc& image);
    void writeAnimation(std::size_t pos, const BcolAnimationDesc& anim);
    void writeGeometry(std::size_t pos, const BcolGeometryDesc& geometry);
    void writeEffect(std::size_t pos, const BcolEffectDesc& effect);
    void writeMaterial(std::size_t pos, const BcolMaterialDesc& material);
    void writeLight(std::size_t pos, const BcolLightDesc& light);
    //! The events record (20 bytes) with its key times and name lists;
    //! answers its position.
    std::size_t writeEvents(const std::vector<BcolEventKeyDesc>& keys);
    void writeCamera(std::size_t pos, const BcolCameraDesc& camera);
    void writeEmitter(std::size_t pos, const BcolEmitterDesc& emitter);
    void writeForce(std::size_t pos, const BcolForceDesc& force);
    void writeController(std::size_t pos, const BcolControllerDesc& controller);
    void writeModularSkin(std::size_t rec, const BcolModularSkinDesc& skin);
    //! Appends raw bytes (4-aligned); answers their position.
    std::size_t bytes(const std::vector<std::uint8_t>& data);

private:
    std::vector<std::uint8_t> m_body;
    std::vector<std::pair<std::size_t, std::size_t>> m_links;
    std::size_t m_root = 0;
};

} // namespace content
