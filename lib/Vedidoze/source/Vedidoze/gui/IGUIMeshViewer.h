// An element that shows an animated mesh inside its own viewport.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace scene
{
class IAnimatedMesh;
}
namespace video
{
class SMaterial;
}

namespace gui
{

class IGUIMeshViewer : public IGUIElement
{
public:
    IGUIMeshViewer(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_MESH_VIEWER, environment, parent, id, rectangle)
    {
    }
    ~IGUIMeshViewer() override = default;

    // Grabbed; null shows nothing but the frame.
    virtual void setMesh(scene::IAnimatedMesh* mesh) = 0;
    virtual scene::IAnimatedMesh* getMesh() const = 0;
    // Every mesh buffer is drawn with this one material.
    virtual void setMaterial(const video::SMaterial& material) = 0;
    virtual const video::SMaterial& getMaterial() const = 0;
};

} // namespace gui
} // namespace duz
