// Pulls particles toward a point (or pushes them away) by a speed in units per second; keeps its own clock.
#pragma once

#include "scene/IParticleAttractionAffector.h"

namespace duz
{
namespace scene
{

// Holds the point, speed and axis switches that affect reads on each call, so a setter takes
// effect at the next one. The object has a single clock for the whole particle array it is given.
class CParticleAttractionAffector : public IParticleAttractionAffector
{
public:
    CParticleAttractionAffector(const core::vector3df& point = core::vector3df(), f32 speed = 1.0f,
                                bool attract = true, bool affectX = true, bool affectY = true, bool affectZ = true);

    void affect(u32 now, SParticle* particlearray, u32 count) override;

    void setPoint(const core::vector3df& point) override { Point = point; }
    void setAttract(bool attract) override { Attract = attract; }
    void setAffectX(bool affect) override { AffectX = affect; }
    void setAffectY(bool affect) override { AffectY = affect; }
    void setAffectZ(bool affect) override { AffectZ = affect; }
    const core::vector3df& getPoint() const override { return Point; }
    bool getAttract() const override { return Attract; }
    bool getAffectX() const override { return AffectX; }
    bool getAffectY() const override { return AffectY; }
    bool getAffectZ() const override { return AffectZ; }
    void setSpeed(f32 speed) { Speed = speed; }
    f32 getSpeed() const { return Speed; }

private:
    core::vector3df Point;
    // Units per second; a negative speed reverses the movement just as Attract does.
    f32 Speed;
    // The switches drop parts of a step already normalised over three axes: toward (3, 4, 0) with
    // Y off, X still moves only 0.6 of the step.
    bool AffectX;
    bool AffectY;
    bool AffectZ;
    bool Attract;
    // In milliseconds; 0 means that no call has been timed yet.
    u32 LastTime = 0;
};

} // namespace scene
} // namespace duz
