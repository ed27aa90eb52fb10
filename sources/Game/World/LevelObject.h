// The base of every object that lives in the city. Begun with what the
// physics needs of an object: its scene node (its position), its physics
// attributes and its metatype, with the table of object kinds per metatype.
#pragma once

#include "core/vector3d.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
}
} // namespace duz

class PhysicAttributes;

class LevelObject
{
public:
    //! The record type is not kept; every field starts empty.
    explicit LevelObject(int recordType = 0);
    virtual ~LevelObject();
    LevelObject(const LevelObject&) = delete;
    LevelObject& operator=(const LevelObject&) = delete;

    //! The metatype byte; 255 while it has not been looked up.
    std::uint8_t GetMetatype() const { return m_metatype; }
    void setMetatype(std::uint8_t metatype) { m_metatype = metatype; }
    //! Absolute position of the scene node; (0, 0, 0) without one.
    virtual duz::core::vector3df GetPosition() const;
    //! Health and its maximum; a plain object has none (characters and
    //! vehicles answer their own).
    virtual int getMaxHealth() const { return 0; }
    virtual int getHealth() const { return 0; }

    duz::scene::ISceneNode* getSceneNode() const { return m_sceneNode; }
    void setSceneNode(duz::scene::ISceneNode* node) { m_sceneNode = node; }
    PhysicAttributes* getPhysicAttributes() const { return m_physics; }
    //! The object owns the attributes from now on.
    void setPhysicAttributes(PhysicAttributes* physics);

    //! Object kind of each metatype (the record type of its first object);
    //! -1 unset.
    static std::int8_t s_type[256];
    //! Every kind unset.
    static void setup();

protected:
    std::int32_t m_flags = 0;
    duz::scene::ISceneNode* m_sceneNode = nullptr;
    PhysicAttributes* m_physics = nullptr;
    std::uint8_t m_metatype = 255;
};
