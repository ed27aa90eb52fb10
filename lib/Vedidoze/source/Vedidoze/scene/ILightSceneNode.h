// A scene node that places one dynamic light of the driver in the scene.
#pragma once

#include "scene/ISceneNode.h"
#include "video/SLight.h"

namespace duz
{
namespace scene
{

class ILightSceneNode : public ISceneNode
{
public:
    using ISceneNode::ISceneNode;

    // Replaces the whole record; it is placed again at the next registration.
    virtual void setLightData(const video::SLight& light) = 0;
    virtual const video::SLight& getLightData() const = 0;
    virtual video::SLight& getLightData() = 0;
};

} // namespace scene
} // namespace duz
