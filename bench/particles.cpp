// A 16,384-particle billboard system: one frame step (births, motion, ageing
// and deaths) and the building of its quads, per iteration.
#include "ps/CPSQuadMeshBuffer.h"
#include "ps/PSManager.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace duz;

namespace
{

void BM_ParticleStepAndQuads(benchmark::State& state)
{
    video::SMaterial material;
    ps::CPSQuadMeshBuffer quad;
    quad.Material = &material;
    // Two triangles sharing the 0-2 diagonal make up one particle's quad.
    for (u16 i : {0, 1, 2, 0, 2, 3})
        quad.Indices.push_back(i);
    // Declared after quad and material so that it is destroyed before them, as it is handed a
    // pointer to quad.
    std::unique_ptr<ps::SBillboardParticleSystem> system(ps::createBillboardParticleSystem());
    // The explicit type is needed: deduction would give CPSQuadMeshBuffer* instead.
    system->setParameter<scene::IMeshBuffer*>("RenderMesh", &quad);
    system->setParameter("MaxParticles", 16384);
    // Over a step of 1/60 this gives 16384 * 60 / 60 = 16384 births, matching MaxParticles.
    system->setParameter("BirthRate", 16384.f * 60.f);
    system->setParameter("EmitterType", 1);
    system->setParameter("Speed", 2.f);
    system->setParameter("SpeedVariation", 0.5f);
    system->setParameter("Life", 1000.f);
    system->setParameter("LifeVariation", 0.f);
    system->setParameter("DirectionVariation", 0.f);
    system->init();
    f32 time = 1.f / 60.f;
    system->step(time); // fill the system
    int frame = 0;
    for (auto _ : state)
    {
        // step is passed a running clock, not a frame length: 1/60 before the loop, then 2/60,
        // 3/60.
        time += 1.f / 60.f;
        system->step(time);
        benchmark::DoNotOptimize(system->getRenderData(++frame));
    }
    state.counters["particles"] = (double)system->Particles.size();
    // Uses the final particle count for every iteration.
    state.SetItemsProcessed(state.iterations() * (int64_t)system->Particles.size());
}

} // namespace

BENCHMARK(BM_ParticleStepAndQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
