// The one engine camera of the city view. Begun with the camera itself:
// made on first use at the origin looking along +z with z up, and read
// back where its callers place it. The camera kinds it will switch between
// (follow, lock, vehicle, scene, first person) with their blends, touch
// look and shake come with the player interface.
#pragma once

#include "core/vector3d.h"

namespace duz
{
namespace scene
{
class ICameraSceneNode;
}
} // namespace duz

class LevelObject;

class CameraManager
{
public:
    //! The manager, made on first use (near plane 50, far plane 8000, a
    //! field of view of 50 degrees) when the application has a device.
    static CameraManager* getInstance();
    //! Null until the first getInstance (or after clean).
    static CameraManager* s_cm;

    //! Adds the engine camera to the device's scene manager (it becomes
    //! the active camera); fov in radians. The target object comes with the
    //! camera kinds.
    CameraManager(float nearPlane, float farPlane, float fov, LevelObject* target);
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    //! Deletes the manager (the scene manager keeps the engine camera) and
    //! forgets it, so the next getInstance starts afresh.
    static void clean();

    //! The engine camera; null when the application had no device.
    duz::scene::ICameraSceneNode* getCamera() const { return m_cameraNode; }
    //! Of the current camera: for now the engine camera itself.
    duz::core::vector3df getPosition() const;
    duz::core::vector3df getLookAt() const;
    //! Whole degrees, truncated.
    int getFOV() const;
    void setFOV(int degrees);

private:
    ~CameraManager() = default;

    duz::scene::ICameraSceneNode* m_cameraNode = nullptr;
};
