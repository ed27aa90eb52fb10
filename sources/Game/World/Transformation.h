// A world object whose place is its own data rather than a scene node's:
// a marker that scripts and the AI find by name. Its position, quaternion
// and navigation triangle are kept here; a node lent by its metatype's
// scene pool is placed there when grabbed. Base of checkpoints and paths
// (and, later, of shops, pickups and the scripted camera's object).
#pragma once

#include "World/LevelObject.h"

namespace Structs
{
struct Marker;
}

class Transformation : public LevelObject
{
public:
    explicit Transformation(int recordType = 10);

    //! The base's pooled node, placed at the marker's position and
    //! rotation.
    duz::scene::ISceneNode* grabSceneNode(int dataWords, void*** data) override;
    void dropSceneNode() override { LevelObject::dropSceneNode(); }
    ~Transformation() override = default;
    std::uint16_t GetMatID() const override { return m_triangleSet; }
    std::uint16_t GetTriID() const override { return m_triangleIndex; }
    //! The stored position, wherever a node stands.
    duz::core::vector3df GetPosition() const override { return m_position; }
    duz::core::quaternion GetRotation() const override { return m_rotation; }
    //! (2y² + 2z² - 1, 2zw - 2xy, -2xz - 2yw) of the stored quaternion.
    duz::core::vector3df GetRight() const override;
    //! (-2xy - 2zw, 2x² + 2z² - 1, 2xw - 2yz).
    duz::core::vector3df GetFront() const override;
    //! Stores the position only.
    void SetPosition(const duz::core::vector3df& position) override { m_position = position; }
    //! Euler degrees turned into a quaternion as the base does, stored.
    void SetRotation(const duz::core::vector3df& degrees) override;
    void SetRotation(const duz::core::quaternion& rotation) override { m_rotation = rotation; }

    //! The record's head (scene from the game's factory; the factory given
    //! is not used), then its navigation triangle, kept as 16 bits each.
    void Load(const Structs::Marker& record, duz::collada::CColladaFactory* factory);

protected:
    //! Head of a record without a triangle (paths).
    void LoadHead(const Structs::GameObjectBasic& record);

    duz::core::vector3df m_position;
    duz::core::quaternion m_rotation;
    std::uint16_t m_triangleSet = 0;
    std::uint16_t m_triangleIndex = 0;
};
