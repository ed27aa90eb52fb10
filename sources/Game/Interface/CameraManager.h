// The one engine camera of the city view and the camera kinds that place
// it: follow (0), lock (1), vehicle (2), scene (3) and first person (4).
// A mode change blends the engine camera from the old kind's viewpoint to
// the new one's over the time given; afterwards the current kind places it
// every frame. A finger dragged where no HUD widget holds it turns the
// follow or vehicle camera around its target (touch look), and a short tap
// picks what lies under it as the player's target. Explosions shake the
// camera, the driving tilt rolls it. On foot and in a car the engine
// camera comes in along the line from the point looked at when a wall, a
// trunk, a car or the ground stands in it, and eases back out once clear.
#pragma once

#include "Core/ITouchable.h"
#include "Core/Point2D.h"

#include "core/aabbox3d.h"
#include "core/line3d.h"
#include "core/position2d.h"
#include "core/vector3d.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ICameraSceneNode;
}
namespace video
{
class IVideoDriver;
}
} // namespace duz

class Camera;
class FollowCamera;
class FPSCamera;
class LevelObject;
class LockCamera;
class SceneCamera;
class VehicleCamera;

class CameraManager final : public ITouchable
{
public:
    enum
    {
        MODE_FOLLOW = 0,
        MODE_LOCK = 1,
        MODE_VEHICLE = 2,
        MODE_SCENE = 3,
        MODE_FPS = 4
    };
    enum
    {
        //! A touch held longer than this (ms) is a drag; two taps closer
        //! than it are a double tap.
        TAP_TIME = 499,
        //! A touch that moved more than this (pixels) on an axis is a drag.
        TAP_DISTANCE = 9
    };

    //! One blended value of the engine camera.
    struct CameraBlend
    {
        enum
        {
            NONE = 0,
            ONCE = 1,
            REPEAT = 2,
            BACK_AND_FORTH = 3
        };
        duz::core::vector3df from;
        duz::core::vector3df to;
        duz::core::vector3df current;
        float progress = 0;
        int kind = NONE;
        bool rising = true;
        float duration = 0;

        //! One step of seconds by the blend's kind.
        void advance(float seconds);
    };

    //! The manager, made on first use (near plane 50, far plane 8000, a
    //! field of view of 50 degrees, no target).
    static CameraManager* getInstance();
    //! Null until the first getInstance (or after clean).
    static CameraManager* s_cm;

    //! Adds the engine camera to the device's scene manager (it becomes
    //! the active camera, at the origin looking at (0, 0, 100), z up); fov
    //! in radians. The follow camera is current, in mode 0.
    CameraManager(float nearPlane, float farPlane, float fov, LevelObject* target);
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    //! Deletes the manager and its kinds (the scene manager keeps the
    //! engine camera, the objects keep their scene cameras), so the next
    //! getInstance starts afresh.
    static void clean();

    //! Switches kind and blends there over seconds. Mode 3 without a scene
    //! camera, and modes outside 0-4, keep the current kind.
    void enterMode(int mode, LevelObject* target, float seconds, int parameter);
    //! The frame: blends, then the current kind, touch look, shake.
    void update(float ms);
    //! 1 while a blend runs (the engine camera placed by it), 0 once the
    //! current kind is in control (its enter() called).
    int updateTransition(float seconds);
    //! The vehicle camera to a side of its vehicle, blended in 0.3 s.
    void goToSide(bool side);
    //! The follow camera behind its target facing object, in 0.3 s.
    void goBehind(LevelObject* object);
    //! Rolls the engine camera about its line of sight.
    void updateUpVector(float radians);
    //! Whole degrees; getFOV truncates.
    void setFOV(int degrees);
    int getFOV() const;

    //! The engine camera; null when the application had no device.
    duz::scene::ICameraSceneNode* getCamera() const { return m_cameraNode; }
    //! The current kind's viewpoint (without blend or shake).
    duz::core::vector3df getPosition() const;
    duz::core::vector3df getLookAt() const;
    void setSceneCamera(SceneCamera* camera) { m_sceneCamera = camera; }
    SceneCamera* getSceneCamera() const { return m_sceneCamera; }
    void setTouchScreenInputs(bool on) { m_touchScreenInputs = on; }
    bool getTouchScreenInputs() const { return m_touchScreenInputs; }

    // ---- touch look and picking ----
    void processTouch(long id) override;
    void processTouchRelease() override;
    bool isUsed() const override { return m_used; }
    //! The first live object of list 0 whose grown box the ray meets
    //! (pedestrians only when nonPlayerCharactersOnly).
    LevelObject* getClickedTarget(const duz::core::line3df& ray, bool nonPlayerCharactersOnly);
    //! Under the screen point: a pedestrian first, then anything; null for
    //! none or a dead one.
    LevelObject* tappedTarget(duz::core::position2d<int> point);
    //! Whether the segment meets the box (separating axes).
    static bool segmentMeetsBox(const duz::core::line3df& segment, const duz::core::aabbox3d<float>& box);
    void debug(duz::video::IVideoDriver*) {}

    // ---- state ----
    int getMode() const { return m_mode; }
    LevelObject* getTarget() const { return m_target; }
    Camera* getCurrent() const { return m_current; }
    FollowCamera* getFollowCamera() const { return m_follow; }
    LockCamera* getLockCamera() const { return m_lock; }
    VehicleCamera* getVehicleCamera() const { return m_vehicle; }
    FPSCamera* getFPSCamera() const { return m_fps; }
    const CameraBlend& getPositionBlend() const { return m_positionBlend; }
    const CameraBlend& getLookAtBlend() const { return m_lookAtBlend; }
    CameraBlend& positionBlend() { return m_positionBlend; }
    CameraBlend& lookAtBlend() { return m_lookAtBlend; }
    bool isDragging() const { return m_dragging; }
    bool isDragEnded() const { return m_dragEnded; }
    int getDragDistanceX() const { return m_dragDistanceX; }
    int getDragDistanceY() const { return m_dragDistanceY; }
    duz::core::position2d<int> getTouchPosition() const { return m_touchPosition; }

    //! The engine timer's real time (ms).
    static unsigned now();

    //! Nearest the view comes to the point looked at, and how far it stays
    //! off whatever hides it (the near plane is 50 away), world units.
    static constexpr float SightNearest = 40.0f;
    static constexpr float SightMargin = 60.0f;
    //! Each second the way back out to the kind's position shrinks by the
    //! factor e^-SightEaseRate.
    static constexpr float SightEaseRate = 4.0f;
    //! How far over the ground (or the water's surface) under it the point
    //! looked at stays at least.
    static constexpr float SurfaceClearance = 40.0f;
    //! Where the engine camera stands for a viewpoint of the target: the
    //! position, or nearer the point looked at along the line between them
    //! when something hides the target from there. Coming in is at once;
    //! going out eases over the seconds given.
    //! How far the point looked at must rise to stand SurfaceClearance over
    //! the ground under its target; 0 when it does.
    float surfaceLift(const duz::core::vector3df& lookAt) const;
    duz::core::vector3df clearView(const duz::core::vector3df& position, const duz::core::vector3df& lookAt,
                                   float seconds);

private:
    ~CameraManager();

    //! The blends from the old viewpoint to the current kind's over
    //! seconds.
    void startBlends(const duz::core::vector3df& p0, const duz::core::vector3df& l0, float seconds);
    //! Touch look and taps are off: the switch, mode 4, menus, cut-scenes.
    bool touchesIgnored() const;
    void placeEngineCamera(const duz::core::vector3df& position, const duz::core::vector3df& target);

    std::uint32_t m_touchStartTime = 0;
    duz::scene::ICameraSceneNode* m_cameraNode = nullptr;
    LevelObject* m_target = nullptr;
    std::int32_t m_mode = MODE_FOLLOW;
    Camera* m_current = nullptr;
    FollowCamera* m_follow = nullptr;
    LockCamera* m_lock = nullptr;
    VehicleCamera* m_vehicle = nullptr;
    std::uint32_t m_lastTapTime = 0;
    FPSCamera* m_fps = nullptr;
    CameraBlend m_positionBlend;
    CameraBlend m_lookAtBlend;
    bool m_touchScreenInputs = false;
    bool m_used = false;
    bool m_dragging = false;
    //! Where the look touch stood when last taken, and its id.
    Point2D<short> m_lookPoint;
    long m_lookTouch = -1;
    bool m_dragEnded = false;
    duz::core::position2d<int> m_touchPosition;
    std::int32_t m_dragDistanceX = 0;
    std::int32_t m_dragDistanceY = 0;
    SceneCamera* m_sceneCamera = nullptr;
    //! How far from the point looked at the view stood last frame; below 0
    //! afresh (after a mode change).
    float m_clearDistance = -1;
};
