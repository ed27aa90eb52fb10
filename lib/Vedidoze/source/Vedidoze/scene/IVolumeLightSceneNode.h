// A faked beam of light: a glowing foot with blended fans rising from its
// edges towards a tail colour.
#pragma once

#include "scene/ISceneNode.h"
#include "video/SColor.h"

namespace duz
{
namespace scene
{

class IVolumeLightSceneNode : public ISceneNode
{
public:
    using ISceneNode::ISceneNode;
    ESCENE_NODE_TYPE getType() const override { return ESNT_VOLUME_LIGHT; }
    // Each rebuilds the geometry.
    virtual void setSubDivideU(u32 inU) = 0;
    virtual void setSubDivideV(u32 inV) = 0;
    virtual u32 getSubDivideU() const = 0;
    virtual u32 getSubDivideV() const = 0;
    virtual void setFootColour(video::SColor inColour) = 0;
    virtual void setTailColour(video::SColor inColour) = 0;
    virtual video::SColor getFootColour() const = 0;
    virtual video::SColor getTailColour() const = 0;
};

} // namespace scene
} // namespace duz
