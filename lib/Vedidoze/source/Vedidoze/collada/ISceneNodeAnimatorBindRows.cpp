// The rows of the animator binding table whose targets belong to objects of
// their own areas: a morphing mesh's target weights and a particle system's
// parameters. Each row is one function here, so the areas that build those
// objects fill in their row without touching the rest of the binding.
#include "collada/ISceneNodeAnimator.h"

#include "collada/CColladaMorphingMesh.h"
#include "collada/CParticleSystemSceneNode.h"
#include "collada/IRootSceneNode.h"

#include <cstring>
#include <strings.h>

namespace duz
{
namespace collada
{

// ---- morph weights (CT_MORPH_WEIGHT) ----
// The root's morphing meshes, the first whose controller id equals the
// channel's target exactly: the weight of morph target SubIndex (entry
// SubIndex + 1 of its Targets). A sub-index past the targets binds to null
// rather than to memory behind the weights.
void* ISceneNodeAnimator::findMorphWeightTarget(IRootSceneNode* root, const SChannel& channel)
{
    const c8* target = channel.getTarget();
    if (!root || !target)
        return nullptr;
    for (scene::IColladaMesh* mesh : root->Morphs)
    {
        const c8* id = mesh ? mesh->getId() : nullptr;
        if (!id || std::strcmp(id, target) != 0)
            continue;
        auto* morph = dynamic_cast<CColladaMorphingMesh*>(mesh);
        return morph ? morph->getTargetWeight(channel.getSubIndex()) : nullptr;
    }
    return nullptr;
}

// ---- particle parameters (CT_PS_BIRTH_RATE to CT_PS_ANIM_SCALE_MULTIPLIER_VARIATION) ----
// The root's particle-system nodes, the first whose UID equals the channel's
// target ignoring letter case: the storage getParameter(name) of its
// particle context answers, name from getParticleParameterName(type); an
// absent parameter binds to null.
void* ISceneNodeAnimator::findParticleParameterTarget(IRootSceneNode* root, const SChannel& channel)
{
    const c8* name = getParticleParameterName(channel.getType());
    const c8* target = channel.getTarget();
    if (!root || !name || !target)
        return nullptr;
    for (scene::ISceneNode* node : root->ParticleSystems)
    {
        if (strcasecmp(node->getUID(), target) != 0)
            continue;
        auto* particles = dynamic_cast<CParticleSystemSceneNode*>(node);
        ps::IParticleSystem<ps::SParticle>* system = particles ? particles->getParticleSystem() : nullptr;
        // Only the first match counts, whatever it answers.
        return system ? system->getParameter(name) : nullptr;
    }
    return nullptr;
}

} // namespace collada
} // namespace duz
