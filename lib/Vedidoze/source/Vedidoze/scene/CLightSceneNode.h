// The stock light node. Its light record follows the node's absolute
// transformation at every registration; in the light pass it hands the
// record to the driver. The scene manager picks which registered lights are
// drawn (nearest first, as many as the driver takes).
#pragma once

#include "scene/ILightSceneNode.h"

namespace duz
{
namespace scene
{

class CLightSceneNode : public ILightSceneNode
{
public:
    // Not attached. The specular colour is 0.3 + 0.7 × the colour.
    CLightSceneNode(s32 id, const core::vector3df& position, const video::SColorf& color, f32 radius);

    // Places the light, then registers for the light pass when visible (a
    // hidden light is placed but lights nothing).
    void OnRegisterSceneNode() override;
    // Bit 1 of the debug data shows the range or the direction.
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_LIGHT; }

    void setLightData(const video::SLight& light) override { LightData = light; }
    const video::SLight& getLightData() const override { return LightData; }
    video::SLight& getLightData() override { return LightData; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    // Data from before the attenuation and cone attributes existed keeps
    // the node's values for them.
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // A copy without parent, owned by the caller; the arguments are unused.
    virtual ISceneNode* clone(ISceneNode* newParent, ISceneManager* newManager);
    using ISceneNode::clone;

protected:
    // The record's transformation, direction and position and the node's
    // box and culling from the node's absolute transformation and the type.
    void doLightRecalc();

    video::SLight LightData;
    core::aabbox3d<f32> Box;
};

} // namespace scene
} // namespace duz
