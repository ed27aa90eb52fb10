// A scene node that shows a line of text at a point of the scene.
#pragma once

#include "scene/ISceneNode.h"
#include "video/SColor.h"

namespace duz
{
namespace scene
{

class IText
{
public:
    virtual ~IText() = default;
    // Null makes the text empty.
    virtual void setText(const wchar_t* text) = 0;
    virtual void setTextColor(video::SColor color) = 0;
};

class ITextSceneNode : public IText, public ISceneNode
{
public:
    using ISceneNode::ISceneNode;
    ~ITextSceneNode() override = default;
};

} // namespace scene
} // namespace duz
