// The node of a light instance: the engine's light node with its light data
// converted once from the light record. The root lists it, so light-colour
// animations find it by the light's id.
#pragma once

#include "collada/IObject.h"
#include "scene/CLightSceneNode.h"

namespace duz
{
namespace collada
{

class CLightSceneNode : public scene::CLightSceneNode, public IObject
{
public:
    CLightSceneNode(const CColladaDatabase& database, const SLight& light);

    const c8* getUID() const override;
    //! The light record's id.
    const c8* getLightID() const { return Light.getId(); }
    const SLight& getLightRecord() const { return Light; }

    //! The engine light data a record stands for.
    static video::SLight convert(const SLight& light);

private:
    SLight Light;
};

} // namespace collada
} // namespace duz
