// Turns particle positions about a pivot by degrees per second on each axis; keeps its own clock.
#pragma once

#include "scene/IParticleRotationAffector.h"

namespace duz
{
namespace scene
{

class CParticleRotationAffector : public IParticleRotationAffector
{
public:
    CParticleRotationAffector(const core::vector3df& speed = core::vector3df(5.0f, 5.0f, 5.0f),
                              const core::vector3df& pivotPoint = core::vector3df());

    void affect(u32 now, SParticle* particlearray, u32 count) override;

    void setPivotPoint(const core::vector3df& point) override { PivotPoint = point; }
    void setSpeed(const core::vector3df& speed) override { Speed = speed; }
    const core::vector3df& getPivotPoint() const override { return PivotPoint; }
    const core::vector3df& getSpeed() const override { return Speed; }

private:
    core::vector3df PivotPoint;
    core::vector3df Speed;
    u32 LastTime = 0;
};

} // namespace scene
} // namespace duz
