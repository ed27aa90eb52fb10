// What an application hands to the scene manager's saveScene and loadScene to
// keep data of its own with each node of a scene file. The engine ships no
// implementation.
#pragma once

namespace duz
{
namespace io
{
class IAttributes;
}

namespace scene
{

class ISceneNode;

class ISceneUserDataSerializer
{
public:
    virtual ~ISceneUserDataSerializer() = default;

    // Called once the node's element was read completely (its attributes,
    // materials, animators, user data and children).
    virtual void OnNodeLoaded(ISceneNode* node) = 0;

    // Called with the attributes read from the node's "userData" element.
    virtual void OnUserDataLoaded(ISceneNode* node, const io::IAttributes* userData) = 0;

    // A new attribute set to write as the node's "userData", or null for
    // none; the scene manager drops it once written.
    virtual io::IAttributes* getUserDataToSave(ISceneNode* node) = 0;
};

} // namespace scene
} // namespace duz
