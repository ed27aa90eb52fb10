/*
 * Builds a billboard particle system from an emitter record, steps it with the scene clock and
 * draws it as quads in the transparent pass. initParticleSystem() creates the system and its quad
 * buffer; prepareMaterial() comes after it, because it hooks materials and animation tracks into
 * both. From then on OnAnimate() advances the particles, OnRegisterSceneNode() queues the node and
 * render() hands the system the camera's view matrix before asking it for vertices. The system is
 * given pointers into this node (world matrix, tracks, quad buffer), so the node must outlive it.
 */
#include "collada/CParticleSystemSceneNode.h"

#include "collada/CForceSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/IRootSceneNode.h"
#include "ps/CPSQuadMeshBuffer.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace collada
{

namespace
{

// Emitter record fields.
constexpr u32 kEmitterTypeField = 8;
// This field and the direction one hold the block offset of a float array, not the values; the
// type field that goes with each decides what the floats mean.
constexpr u32 kEmitterShapeParamsField = 12;
constexpr u32 kEmitterMaxParticlesField = 24;
constexpr u32 kEmitterDirectionTypeField = 72;
constexpr u32 kEmitterDirectionParamsField = 76;
constexpr u32 kEmitterAnimKeyMappingTypeField = 100;

// Element i of the float array a record field points to, when the element
// lies in the image: a record may point nowhere or to a block cut short.
bool emitterArrayValue(const SEmitter& emitter, u32 field, u32 i, f32& out)
{
    res::File* image = emitter.getImage();
    // The position is summed in 64 bits, so a huge offset cannot wrap round and pass the test.
    // With the array at 400, element 3 is read from bytes 412 to 415.
    const u32 at = emitter.u32At(field);
    if (!image || at == 0 || !image->contains(static_cast<u64>(at) + 4u * i, 4))
        return false;
    out = image->readF32(at + 4u * i);
    return true;
}

// A value that cannot be read sets nothing, so the system keeps whatever the parameter held
// before.
void emitterSetArrayParameter(ps::IParticleSystem<ps::SParticle>* system, const SEmitter& emitter, u32 field, u32 i,
                              const c8* name)
{
    f32 v;
    if (emitterArrayValue(emitter, field, i, v))
        system->setParameter(name, v);
}

} // namespace

CParticleSystemSceneNode::CParticleSystemSceneNode(const CColladaDatabase& database, const SEmitter& emitter,
                                                   const res::vector<res::String>* forceUrls, IRootSceneNode* root)
    : scene::ISceneNode(-1, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1), core::vector3df(1, 1, 1)),
      IObject(database), Emitter(emitter), Root(root)
{
    setId(emitter.getId());
    // The database hands a handle of its own making: keep a copy.
    if (forceUrls)
        ForceUrls = *forceUrls;
    if (Root)
        Root->addParticleSystem(this);
}

CParticleSystemSceneNode::~CParticleSystemSceneNode()
{
    // The system goes first: it was given pointers to the quad buffer and to this node's tracks
    // and matrix, which have to be there as long as it exists.
    delete System;
    if (QuadMesh)
        QuadMesh->drop();
    for (u32 i = 0; i < Materials.size(); ++i)
        Materials[i]->drop();
}

void CParticleSystemSceneNode::initParticleSystem()
{
    // A second call starts again from the record. The new system and quad buffer know nothing of
    // the materials and tracks, so prepareMaterial() has to follow.
    delete System;
    System = ps::createBillboardParticleSystem();
    ps::IParticleSystem<ps::SParticle>* s = System;
    const SEmitter& e = Emitter;

    const s32 emitterType = e.s32At(kEmitterTypeField);
    s->setParameter("EmitterType", emitterType);
    // The shape array is laid out by type: type 0 reads three floats, type 1 only the first, and
    // type 2 has the height at index 1 where type 0 has the width. Other types set no shape.
    switch (emitterType)
    {
    case 0:
        emitterSetArrayParameter(s, e, kEmitterShapeParamsField, 0, "RadiusLength");
        emitterSetArrayParameter(s, e, kEmitterShapeParamsField, 1, "Width");
        emitterSetArrayParameter(s, e, kEmitterShapeParamsField, 2, "Height");
        break;
    case 1:
        emitterSetArrayParameter(s, e, kEmitterShapeParamsField, 0, "RadiusLength");
        break;
    case 2:
        emitterSetArrayParameter(s, e, kEmitterShapeParamsField, 0, "RadiusLength");
        emitterSetArrayParameter(s, e, kEmitterShapeParamsField, 1, "Height");
        break;
    default:
        break;
    }
    s->setParameter("MaxParticles", e.s32At(kEmitterMaxParticlesField));
    const struct
    {
        const c8* name;
        u32 field;
    } floats[] = {{"BirthRate", 32},      {"Life", 40},           {"LifeVariation", 44},
                  {"TargetSize", 48},     {"SizeVariation", 52},  {"SizeGrowthTime", 56},
                  {"SizeFadeTime", 60},   {"Speed", 64},          {"SpeedVariation", 68}};
    for (const auto& f : floats)
        s->setParameter(f.name, e.f32At(f.field));

    switch (e.s32At(kEmitterDirectionTypeField))
    {
    case 0:
        s->setParameter("Direction", core::vector3df(0, 0, 0));
        break;
    case 1:
    {
        // The vector is set only when all three components can be read; the variation, element 3,
        // is set on its own.
        f32 d[3];
        if (emitterArrayValue(e, kEmitterDirectionParamsField, 0, d[0]) &&
            emitterArrayValue(e, kEmitterDirectionParamsField, 1, d[1]) &&
            emitterArrayValue(e, kEmitterDirectionParamsField, 2, d[2]))
            s->setParameter("Direction", core::vector3df(d[0], d[1], d[2]));
        emitterSetArrayParameter(s, e, kEmitterDirectionParamsField, 3, "DirectionVariation");
        break;
    }
    case 2:
        // Direction stays zero: directions are random, the spread unused.
        emitterSetArrayParameter(s, e, kEmitterDirectionParamsField, 1, "DirectionVariation");
        break;
    default:
        break;
    }

    s->setParameter("AnimKeyMappingType", e.s32At(kEmitterAnimKeyMappingTypeField));
    const struct
    {
        const c8* name;
        u32 field;
    } anim[] = {{"AnimOffset", 92},           {"AnimOffsetVariation", 96},          {"AnimLength", 104},
                {"AnimLengthVariation", 108}, {"AnimScaleMultiplier", 112}, {"AnimScaleMultiplierVariation", 116}};
    for (const auto& f : anim)
        s->setParameter(f.name, e.f32At(f.field));

    if (QuadMesh)
        QuadMesh->drop();
    // One quad is two triangles, 0-1-2 and 0-2-3. These six indices are also what render() divides
    // by to turn an index count into a number of particles.
    QuadMesh = new ps::CPSQuadMeshBuffer();
    const u16 quad[6] = {0, 1, 2, 0, 2, 3};
    for (u16 i : quad)
        QuadMesh->Indices.push_back(i);
    s->setParameter("RenderMesh", static_cast<scene::IMeshBuffer*>(QuadMesh));
    // The address of the parameter itself is kept, so render() can write the matrix in place. It
    // belongs to this system and is fetched again whenever a new one is built.
    ViewMatrixParam = static_cast<core::CMatrix4<f32>*>(s->getParameter("ViewMatrix"));

    // Emission follows the node.
    s->WorldMatrix = &AbsoluteTransformation;
    s->init();
}

s32 CParticleSystemSceneNode::getParticleCount() const
{
    return System ? static_cast<s32>(System->Particles.size()) : 0;
}

void CParticleSystemSceneNode::prepareMaterial()
{
    Materials.reallocate(MaterialRefs.size());
    for (u32 i = 0; i < MaterialRefs.size(); ++i)
    {
        const SMaterial& ref = MaterialRefs[i];
        if (!ref)
            continue;
        const c8* name = ref.getId();
        // A material the root already has is shared, and grabbed because the destructor drops each
        // entry of Materials.
        CMaterial* material = Root ? Root->findMaterial(name) : nullptr;
        if (material)
        {
            material->grab();
        }
        else
        {
            material = Database.constructMaterial(name, Root);
            // A reference that builds nothing is skipped: the node draws
            // only with materials it has.
            if (!material)
                continue;
            if (Root)
            {
                // The root takes the new material into its list; the grab gives this node a
                // reference of its own to drop. Without a root the reference from construction is
                // the node's.
                Root->addMaterial(material);
                material->grab();
            }
            // Particles take their alpha from the vertex colours.
            video::SMaterial& m = material->getMaterial();
            const u32 type = m.getMaterialType();
            if (type == video::EMT_TRANSPARENT_ALPHA_CHANNEL || type == video::EMT_TRANSPARENT_VERTEX_ALPHA ||
                type == video::EMT_TRANSPARENT_REFLECTION_2_LAYER || type == video::EMT_2D_ALPHA)
                m.setMaterialType(video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
        }
        Materials.push_back(material);
        video::SMaterial& m = material->getMaterialNoRefresh();
        if (QuadMesh)
            QuadMesh->Material = &m;
        // Unlit particles: their diffuse colour may travel in the vertices.
        if (m.getFlag(video::EMF_LIGHTING))
            m.setFlag(video::EMF_LIGHTING, false);

        const c8* target = skipUrlHash(material->getRecord().getEffectUrl());
        const CColladaDatabase& db = material->getDatabase();
        // Each pass overwrites the tracks, so the last material decides them. CT_DIFFUSE is tried
        // first, CT_DIFFUSE_A only when that finds nothing.
        DiffuseColorTrack = db.getAnimation(target, SChannel::CT_DIFFUSE, 255);
        if (!DiffuseColorTrack)
            DiffuseColorTrack = db.getAnimation(target, SChannel::CT_DIFFUSE_A, 255);
        TextureTransformTrack = db.getAnimation(target, SChannel::CT_TEXTURE_TRANSFORM, 255);
        HasTextureTransform = static_cast<bool>(TextureTransformTrack);
        if (System)
        {
            // The system receives the address of the member, not of a local, so the track stays
            // readable for as long as the node lives; null tells it there is no animation.
            System->setParameter("DiffuseColorTrack", DiffuseColorTrack ? &DiffuseColorTrack : nullptr);
            System->setParameter("TextureTransformTrack", TextureTransformTrack ? &TextureTransformTrack : nullptr);
        }
    }
}

void CParticleSystemSceneNode::attach(scene::ISceneNode* root)
{
    if (!root)
        return;
    for (s32 i = 0; i < ForceUrls.size(); ++i)
    {
        const c8* url = ForceUrls[i].c_str();
        if (!url || !url[0])
            continue;
        // The URL's first character is its '#', which is not part of the UID. The test above for
        // an empty text keeps this step inside the string.
        scene::ISceneNode* carrier = root->getSceneNodeFromUID(url + 1);
        if (!carrier)
            continue;
        // Only direct children are looked at; a force deeper down is not bound.
        for (scene::ISceneNode* child : carrier->getChildren())
            if (child->getType() == scene::ESNT_COLLADA_FORCE)
                static_cast<particle_system::CForceSceneNode*>(child)->bind(this);
    }
}

void CParticleSystemSceneNode::releaseForces()
{
    // Only a system with a forces model has a list to empty. It is cleared after the deletes so
    // that no later step reaches a freed force.
    auto* forces = dynamic_cast<ps::PForcesModel<ps::SParticle>*>(System);
    if (!forces)
        return;
    for (ps::PForce<ps::SParticle>* f : forces->Forces)
        delete f;
    forces->Forces.clear();
}

void CParticleSystemSceneNode::OnAnimate(u32 timeMs)
{
    ISceneNode::OnAnimate(timeMs);
    LastTimeMs = timeMs;
    if (System)
        System->step(static_cast<f32>(timeMs) / 1000.0f);
}

void CParticleSystemSceneNode::OnRegisterSceneNode()
{
    // The scene manager asks every node of its flat list, shown or not; a
    // node without a material has nothing to draw with.
    if (!IsVisible || Materials.empty() || !SceneManager)
        return;
    SceneManager->registerNodeForRendering(this, &getMaterial(0), nullptr, scene::ESNRP_TRANSPARENT);
}

void CParticleSystemSceneNode::render(void*)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !System || Materials.empty())
        return;
    if (ViewMatrixParam)
    {
        const scene::ICameraSceneNode* camera = SceneManager->getActiveCamera();
        if (camera)
            *ViewMatrixParam = camera->getViewFrustum()->Matrices[scene::SViewFrustum::ETS_VIEW_SLOT];
        else
            ViewMatrixParam->makeIdentity();
    }
    // The particles are in world coordinates.
    const core::CMatrix4<f32> identity;
    driver->setTransform(video::ETS_WORLD, identity);
    ps::PRenderData* data = System->getRenderData(0);
    video::SMaterial& material = getMaterial(0);
    // The texture track went to the particle system, so the material must not bring a matrix of
    // its own.
    if (HasTextureTransform)
        material.setTextureMatrix(0, identity);
    driver->setMaterial(material);
    if (!data)
        return;
    // Never more quads than the render data holds (a lent buffer may be
    // smaller than the live count).
    u32 n = static_cast<u32>(getParticleCount());
    const u32 indicesPerParticle = QuadMesh ? QuadMesh->getIndexCount() : 6;
    // With 6 indices a particle and room for 600, 120 live particles are cut to 100, and the draw
    // call takes 200 triangles.
    if (indicesPerParticle && data->Indices.size() / indicesPerParticle < n)
        n = static_cast<u32>(data->Indices.size() / indicesPerParticle);
    if (n == 0)
        return;
    driver->drawVertexPrimitiveList(&data->Streams, data->Indices.data(), 0, data->VerticesPerParticle * n, 2 * n,
                                    video::EVT_COMPONENT_ARRAYS, scene::EPT_TRIANGLES, video::EIT_16BIT, nullptr);
}

const core::aabbox3d<f32>& CParticleSystemSceneNode::getBoundingBox() const
{
    static const core::aabbox3d<f32> box(-1, -1, -1, 1, 1, 1);
    return box;
}

const c8* CParticleSystemSceneNode::getUID() const
{
    const c8* id = Emitter.getId();
    return id ? id : "";
}

video::SMaterial& CParticleSystemSceneNode::getMaterial(u32 i) { return Materials[i]->getMaterial(); }

} // namespace collada
} // namespace duz
