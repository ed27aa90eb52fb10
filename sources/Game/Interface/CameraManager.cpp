#include "Interface/CameraManager.h"

#include "Core/Application.h"

#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"

CameraManager* CameraManager::s_cm = nullptr;

namespace
{
const float kCameraNearPlane = 50.0f;
const float kCameraFarPlane = 8000.0f;
// 50 degrees.
const float kCameraFieldOfView = 0.87266463f;
const float kCameraDegreesToRadians = 0.017453292f;
const float kCameraRadiansToDegrees = 57.295776f;
} // namespace

CameraManager* CameraManager::getInstance()
{
    if (!s_cm)
        s_cm = new CameraManager(kCameraNearPlane, kCameraFarPlane, kCameraFieldOfView, nullptr);
    return s_cm;
}

CameraManager::CameraManager(float nearPlane, float farPlane, float fov, LevelObject*)
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::scene::ISceneManager* scene = device ? device->getSceneManager() : nullptr;
    if (!scene)
        return;
    // Held by the scene manager's root, not by the manager.
    m_cameraNode = scene->addCameraSceneNode(nullptr, duz::core::vector3df(0, 0, 0),
                                             duz::core::vector3df(0, 0, 100), -1);
    if (!m_cameraNode)
        return;
    m_cameraNode->setNearValue(nearPlane);
    m_cameraNode->setFarValue(farPlane);
    m_cameraNode->setFOV(fov);
    m_cameraNode->setUpVector(duz::core::vector3df(0, 0, 1));
}

void CameraManager::clean()
{
    delete s_cm;
    s_cm = nullptr;
}

duz::core::vector3df CameraManager::getPosition() const
{
    return m_cameraNode ? m_cameraNode->getPosition() : duz::core::vector3df(0, 0, 0);
}

duz::core::vector3df CameraManager::getLookAt() const
{
    return m_cameraNode ? m_cameraNode->getTarget() : duz::core::vector3df(0, 0, 0);
}

int CameraManager::getFOV() const
{
    return m_cameraNode ? static_cast<int>(m_cameraNode->getFOV() * kCameraRadiansToDegrees) : 0;
}

void CameraManager::setFOV(int degrees)
{
    if (m_cameraNode)
        m_cameraNode->setFOV(static_cast<float>(degrees) * kCameraDegreesToRadians);
}
