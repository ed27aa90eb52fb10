// Composes particle systems from their models.
#pragma once

#include "core/DuzAlloc.h"
#include "ps/PModels.h"
#include "ps/PRenderDataBillboardModel.h"

namespace duz
{
namespace ps
{

inline void* PS_NEW(unsigned size) { return DuzAlloc(size, MEM_HINT_DEFAULT); }
inline void PS_FREE(void* p) { DuzFree(p); }

class PSManager
{
public:
    static PSManager& getInstance()
    {
        static PSManager instance;
        return instance;
    }

    //! A new system built from the system base and the nine models, in that
    //! order (so parameters register in it); the caller deletes it.
    template <class P, class Gen, class Size, class Color, class Emitter, class Motion, class Forces, class Spin,
              class Life, class RenderData>
    IParticleSystem<P>* createParticleSystem()
    {
        class Mixin : public IParticleSystem<P>, public Gen, public Size, public Color, public Emitter, public Motion,
                      public Forces, public Spin, public Life, public RenderData
        {
        };
        return new Mixin();
    }
};

//! The one composition the engine uses.
typedef IParticleSystem<SParticle> SBillboardParticleSystem;
inline SBillboardParticleSystem* createBillboardParticleSystem()
{
    return PSManager::getInstance()
        .createParticleSystem<SParticle, PGenerationModel<SParticle>, PSizeModel<SParticle>, PColorModel<SParticle>,
                              PEmitterModel<SParticle>, PMotionModel<SParticle>, PForcesModel<SParticle>,
                              PSpinModel<SParticle>, PLifeModel<SParticle>, PRenderDataBillboardModel<SParticle> >();
}

} // namespace ps
} // namespace duz
