// A scene node that draws a camera-facing rectangle.
#pragma once

#include "scene/IBillboard.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

class IBillboardSceneNode : public IBillboard, public ISceneNode
{
public:
    using ISceneNode::ISceneNode;
};

} // namespace scene
} // namespace duz
