/*
 * Creates a light node at the origin and fills it from a light record. convert does the
 * translation without touching any node, scaling the colour by the intensity and then filling the
 * fields that the light type uses; the constructor stores its result before asking for the light
 * to be recalculated.
 */
#include "collada/CLightSceneNode.h"

namespace duz
{
namespace collada
{

CLightSceneNode::CLightSceneNode(const CColladaDatabase& database, const SLight& light)
    : scene::CLightSceneNode(-1, core::vector3df(0, 0, 0), video::SColorf(1, 1, 1, 1), 1.0f), IObject(database),
      Light(light)
{
    setId(light.getId());
    setLightData(convert(light));
    doLightRecalc();
}

const c8* CLightSceneNode::getUID() const
{
    // A record without an id yields an empty string, so callers never receive null.
    const c8* id = Light.getId();
    return id ? id : "";
}

video::SLight CLightSceneNode::convert(const SLight& light)
{
    video::SLight data;
    // The only normalisation is the division by 255: an intensity of 255
    // keeps the bytes' own 0-255 scale.
    const f32 k = light.getIntensity() / 255.0f;
    // With intensity 1, a colour byte of 255 becomes 1.0 and a byte of 51 becomes 0.2.
    const video::SColorf c(light.getColorByte(0) * k, light.getColorByte(1) * k, light.getColorByte(2) * k,
                           light.getColorByte(3) * k);
    data.SpecularColor = c;
    switch (light.getType())
    {
    case SLight::LT_AMBIENT:
        data.Type = video::ELT_AMBIENT;
        data.AmbientColor = c;
        data.DiffuseColor = video::SColorf(0, 0, 0, 0);
        // Clears the specular colour set before the switch, so ambient lights carry the ambient
        // term alone.
        data.SpecularColor = video::SColorf(0, 0, 0, 0);
        break;
    case SLight::LT_POINT:
        data.Type = video::ELT_POINT;
        data.DiffuseColor = c;
        data.Attenuation.set(light.getParameter(0), light.getParameter(1), light.getParameter(2));
        break;
    case SLight::LT_SPOT:
        data.Type = video::ELT_SPOT;
        data.DiffuseColor = c;
        data.Attenuation.set(light.getParameter(0), light.getParameter(1), light.getParameter(2));
        data.CutOff = light.getParameter(3);
        data.Falloff = light.getParameter(4);
        break;
    case SLight::LT_DIRECTIONAL:
        data.Type = video::ELT_DIRECTIONAL;
        data.DiffuseColor = c;
        break;
    default:
        data.Type = video::ELT_POINT;
        break;
    }
    return data;
}

} // namespace collada
} // namespace duz
