// The rocket launcher's missile: it waits in the launcher under the
// model's "rocket_dummy_gun-node", flies in a straight line once launched
// (a sensor circle in the physics plane for its ground position, the
// height computed on the launch line) and explodes when it touches
// something or reaches the ground. Built from an object record of type 12.
#pragma once

#include "World/LevelObject.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ITimelineController;
}
} // namespace duz

namespace phys
{
class Body;
}
namespace Structs
{
struct Rocket;
}

class Character;
class Weapon;

class Rocket : public LevelObject
{
public:
    static const int kExplosionSound = 233;
    //! Milliseconds of flight after which a rocket that met nothing bursts
    //! where it is (over ground the height map does not reach it would
    //! otherwise fly for ever).
    static constexpr int kFlightTimeMs = 5000;

    //! Owned by the player's character; the explosion effect is loaded.
    explicit Rocket(int kind = 12);
    ~Rocket() override;

    //! The head, the six values, one ground probe; attached to the owner's
    //! launcher when the owner holds one.
    void Load(const Structs::Rocket& record);
    void launch(duz::core::vector3df direction);
    void Update(int ms) override;
    void explode(bool showEffect);

    phys::Body* getBody() const { return m_body; }
    Weapon* getLauncher() const { return m_launcher; }
    Character* getOwner() const { return m_owner; }
    bool hasExploded() const { return m_exploded; }
    bool isLaunching() const { return m_launching; }
    int getDamage() const { return m_damage; }
    int getRadius() const { return m_radius; }
    int getSpeed() const { return m_speed; }
    int getLaunchDelay() const { return m_launchDelay; }
    //! Milliseconds flown since the launch.
    int getFlightTime() const { return m_flightTime; }
    const duz::core::vector3df& getLaunchDirection() const { return m_launchDirection; }
    const duz::core::vector3df& getFlightDirection() const { return m_flightDirection; }

private:
    bool ownerAlive() const;

    phys::Body* m_body = nullptr;
    Weapon* m_launcher = nullptr;
    Character* m_owner = nullptr;
    std::int32_t m_damage = 0;
    std::int32_t m_radius = 0;
    std::int32_t m_speed = 0;
    std::int32_t m_bodyRadius = 0;
    std::int32_t m_explosionScale = 0;
    std::int32_t m_launchDelay = 0;
    std::int32_t m_launchTimer = 0;
    std::int32_t m_flightTime = 0;
    bool m_exploded = false;
    bool m_launching = false;
    duz::core::vector3df m_launchDirection;
    duz::core::vector3df m_launchPosition;
    // The way it flies: the launch direction, or its negated right side
    // for a zero direction.
    duz::core::vector3df m_flightDirection;
};

//! The one explosion effect of the game, radius damage and the camera shake.
class Explosion
{
public:
    static const char* const kEffectFile;
    static duz::scene::ISceneNode* s_explosion;
    //! Milliseconds of camera shake left.
    static float s_cameraShakeTimer;

    static void loadExplosion();
    static duz::scene::ISceneNode* getExplosionNode() { return s_explosion; }
    static void drawExplosion(duz::core::vector3df position, duz::core::vector3df scale);
    static void ExplosionAnimCallback(duz::scene::ITimelineController* controller, void* userData);
    //! Every object with a shape in the box about centre but the source takes
    //! damage falling off with its distance from the source, once however
    //! many of its shapes lie in the box.
    static void applyExplosionDamage(LevelObject* source, duz::core::vector3df centre, float radius, int damage);
    //! The effect let go (test fixtures, program exit).
    static void reset();
};
