// The lock-on marker: a camera-facing billboard scene from "./sfx_lock.bcol"
// hung over the locked target's scene node (twice as large and 100 units
// higher over a vehicle), tinted by the target's remaining health: green
// when unhurt, turning blue as it is hurt, flashing white for the last 250
// ms of every second. It lets go by itself when the target dies.
#pragma once

namespace duz
{
namespace scene
{
class ISceneNode;
}
} // namespace duz

class CustomBillboardSceneNode;
class LevelObject;

class Lock
{
public:
    enum
    {
        //! The colour cycle: health colour, then white from 750 ms, anew at
        //! 1000 ms.
        CYCLE_WHITE_MS = 750,
        CYCLE_MS = 1000,
        //! Over a vehicle the marker is this much higher.
        VEHICLE_HEIGHT = 100
    };

    //! The marker, built from "./sfx_lock.bcol" on first use.
    static Lock* getInstance();
    //! Deletes the marker, so that the next getInstance loads the file
    //! again; the scene keeps (and its tear-down clears) the node.
    static void clean();
    //! Null until the first getInstance, and after clean.
    static Lock* s_lock;

    //! Loads the scene as one billboard (animation length 1000 ms, alpha
    //! channel blending, no z-buffer, z-write, culling or lighting), hangs
    //! it under the scene manager's root and starts the colour cycle. The
    //! last two arguments play no part. Without the file or a scene the
    //! marker has no node and shows nothing.
    Lock(const char* path, duz::scene::ISceneNode* parent, bool unused);
    //! Leaves the node to the scene.
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    //! Locks onto the target (scaled and raised by its kind) and shows the
    //! marker; null unlocks and hides it.
    void setTarget(LevelObject* target);
    //! Once a frame: unlocks when the target's health has run out, else
    //! colours the marker by the cycle and shows it.
    void render();

    LevelObject* getTarget() const { return m_target; }
    CustomBillboardSceneNode* getNode() const { return m_node; }
    unsigned getCycleStart() const { return m_cycleStart; }

    //! The health tint's blue share v of 255 (green is 255 - v): (1 - health
    //! / maximum) x 255, truncated, kept within 0-255; 0 for a maximum of 0
    //! or less.
    static int healthBlue(int health, int maxHealth);

private:
    static unsigned now();

    unsigned m_cycleStart = 0;
    LevelObject* m_target = nullptr;
    //! Owned by the scene manager's root: the world's tear-down calls clean
    //! before it clears the scene.
    CustomBillboardSceneNode* m_node = nullptr;
};
