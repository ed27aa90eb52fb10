/*
 * Keeps a marker's position, quaternion and navigation triangle in its own fields and copies the
 * first two onto a pooled node only when one is grabbed. Loading goes through the base, whose
 * virtual setters fill those fields, and the direction getters work from the quaternion alone, so
 * both answer without a node.
 */
#include "World/Transformation.h"

#include "World/CGameFactory.h"
#include "World/ObjectRecords.h"

#include "scene/ISceneNode.h"

Transformation::Transformation(int recordType) : LevelObject(recordType) {}

duz::scene::ISceneNode* Transformation::grabSceneNode(int dataWords, void*** data)
{
    duz::scene::ISceneNode* node = LevelObject::grabSceneNode(dataWords, data);
    if (node)
    {
        // The absolute transform is refreshed at once, so a caller can read it straight after the
        // grab. A null node is passed back as it is.
        node->setPosition(m_position);
        node->setRotation(m_rotation);
        node->updateAbsolutePosition();
    }
    return node;
}

duz::core::vector3df Transformation::GetRight() const
{
    // This is the negated X axis: the identity quaternion (0, 0, 0, 1) gives (-1, 0, 0).
    const float x = m_rotation.X, y = m_rotation.Y, z = m_rotation.Z, w = m_rotation.W;
    return duz::core::vector3df(2 * y * y + 2 * z * z - 1, 2 * z * w - 2 * x * y, -2 * x * z - 2 * y * w);
}

duz::core::vector3df Transformation::GetFront() const
{
    // This is the negated Y axis, so identity gives (0, -1, 0). Neither getter normalises, so the
    // stored quaternion must have unit length.
    const float x = m_rotation.X, y = m_rotation.Y, z = m_rotation.Z, w = m_rotation.W;
    return duz::core::vector3df(-2 * x * y - 2 * z * w, 2 * x * x + 2 * z * z - 1, 2 * x * w - 2 * y * z);
}

void Transformation::SetRotation(const duz::core::vector3df& degrees)
{
    const float toRadians = 0.017453292f;
    m_rotation = duz::core::quaternion(degrees.X * toRadians, degrees.Y * toRadians, degrees.Z * toRadians);
}

void Transformation::LoadHead(const Structs::GameObjectBasic& record)
{
    // LevelObject::Load places through the virtual setters: the record's
    // position and rotation land in this object's own fields.
    LevelObject::Load(record, CGameFactory::getInstance());
}

void Transformation::Load(const Structs::Marker& record, duz::collada::CColladaFactory*)
{
    LoadHead(record);
    m_triangleSet = static_cast<std::uint16_t>(record.triangleSet);
    m_triangleIndex = static_cast<std::uint16_t>(record.triangleIndex);
}
