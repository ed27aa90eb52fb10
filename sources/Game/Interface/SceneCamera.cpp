/*
 * Fills the object half from the record first, because the camera half then takes its position
 * from that object.
 */
#include "Interface/SceneCamera.h"

#include "World/ObjectRecords.h"

void SceneCamera::Load(const Structs::SceneCamera& record)
{
    LoadHead(record);
    Camera::setPosition(GetPosition());
    Camera::setLookAt(duz::core::vector3df(static_cast<float>(record.lookAt.x), static_cast<float>(record.lookAt.y),
                                           static_cast<float>(record.lookAt.z)));
}
