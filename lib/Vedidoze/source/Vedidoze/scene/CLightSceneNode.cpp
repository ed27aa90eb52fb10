/*
 * Keeps a light record in step with its scene node and hands it to the video driver. Each
 * registration first runs doLightRecalc, which copies the node's absolute transformation into
 * LightData and derives direction, position, box and culling from it. render later passes that
 * record on, so the placement it uses is that of the last recalculation. The attribute methods
 * store the light's settings but not its placement, which the node's own transformation supplies.
 */
#include "scene/CLightSceneNode.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"
#include "video/SMaterial.h"

#include <cmath>

namespace duz
{
namespace scene
{

CLightSceneNode::CLightSceneNode(s32 id, const core::vector3df& position, const video::SColorf& color, f32 radius)
    : ILightSceneNode(id, position, core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f)),
      Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f)
{
    LightData.AmbientColor = video::SColorf(0.0f, 0.0f, 0.0f, 1.0f);
    LightData.DiffuseColor = color;
    // A colour channel of 0 gives 0.3 and one of 1 gives 1.0, so even a black light keeps a faint
    // highlight.
    LightData.SpecularColor = video::SColorf(0.3f + 0.7f * color.r, 0.3f + 0.7f * color.g, 0.3f + 0.7f * color.b,
                                             0.3f + 0.7f * color.a);
    LightData.Attenuation = core::vector3df(1.0f, 0.0f, 0.0f);
    LightData.Radius = radius;
    LightData.CutOff = 45.0f;
    LightData.InnerCone = 0.0f;
    LightData.Falloff = 2.0f;
    LightData.Position = core::vector3df(0, 0, 0);
    LightData.Direction = core::vector3df(0, 0, 1);
    LightData.Type = video::ELT_POINT;
    LightData.CastShadows = true;
    doLightRecalc();
}

void CLightSceneNode::doLightRecalc()
{
    const core::matrix4& m = getAbsoluteTransformation();
    LightData.Transformation = m;

    const video::E_LIGHT_TYPE type = LightData.Type;
    if (type == video::ELT_SPOT || type == video::ELT_DIRECTIONAL)
    {
        // Elements 8 to 10 are the node's local z axis in world space. Scaling stretches it, hence
        // the normalising; a zero axis, as from a zero scale, is kept as it is to avoid dividing
        // by zero.
        core::vector3df d(m[8], m[9], m[10]);
        const f32 lengthSq = d.X * d.X + d.Y * d.Y + d.Z * d.Z;
        if (lengthSq != 0.0f)
            d /= std::sqrt(lengthSq);
        LightData.Direction = d;
    }
    if (type == video::ELT_POINT || type == video::ELT_SPOT)
    {
        // Half the edge of the box is half the squared radius: radius 4 gives a box from -8 to 8
        // on each axis.
        const f32 h = LightData.Radius * LightData.Radius * 0.5f;
        Box = core::aabbox3d<f32>(-h, -h, -h, h, h, h);
        setAutomaticCulling(EAC_BOX);
        LightData.Position = getAbsolutePosition();
    }
    else if (type == video::ELT_DIRECTIONAL)
    {
        // A directional light has no extent to cull against, so culling goes off along with the
        // empty box; LightData.Position is left untouched.
        Box = core::aabbox3d<f32>(0, 0, 0, 0, 0, 0);
        setAutomaticCulling(EAC_OFF);
    }
}

void CLightSceneNode::OnRegisterSceneNode()
{
    doLightRecalc();
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_LIGHT);
    ILightSceneNode::OnRegisterSceneNode();
}

void CLightSceneNode::render(void* /*renderData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;

    if (DebugDataVisible & 0x01)
    {
        // The box is in node space, so the world transformation places it; lighting is off so that
        // the lines keep the diffuse colour.
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        video::SMaterial material;
        material.setFlag(video::EMF_LIGHTING, false);
        driver->setMaterial(material);
        const video::SColor c = LightData.DiffuseColor.toSColor();
        switch (LightData.Type)
        {
        case video::ELT_POINT:
        case video::ELT_SPOT:
            driver->draw3DBox(Box, c);
            break;
        case video::ELT_DIRECTIONAL:
            driver->draw3DLine(core::vector3df(0, 0, 0), LightData.Direction * LightData.Radius, c);
            break;
        default:
            break;
        }
    }

    driver->addDynamicLight(LightData);
}

ISceneNode* CLightSceneNode::clone(ISceneNode* /*newParent*/, ISceneManager* /*newManager*/)
{
    CLightSceneNode* copy = DUZ_NEW CLightSceneNode(ID, RelativeTranslation, LightData.DiffuseColor, LightData.Radius);
    copy->cloneMembers(this);
    // The constructor sets up a point light with default cones, so the whole record and the box
    // are copied over it afterwards.
    copy->LightData = LightData;
    copy->Box = Box;
    return copy;
}

void CLightSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ILightSceneNode::serializeAttributes(out, options);
    out->addColorf("AmbientColor", LightData.AmbientColor);
    out->addColorf("DiffuseColor", LightData.DiffuseColor);
    out->addColorf("SpecularColor", LightData.SpecularColor);
    out->addVector3d("Attenuation", LightData.Attenuation);
    out->addFloat("Radius", LightData.Radius);
    out->addFloat("OuterCone", LightData.CutOff);
    out->addFloat("InnerCone", LightData.InnerCone);
    out->addFloat("Falloff", LightData.Falloff);
    out->addBool("CastShadows", LightData.CastShadows);
    out->addEnum("LightType", static_cast<s32>(LightData.Type), video::LightTypeNames);
}

void CLightSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // The colours, radius and shadow flag are read without an existence test, so a missing one
    // takes whatever the getter returns. Box and culling follow a new type or radius at the next
    // registration.
    LightData.AmbientColor = in->getAttributeAsColorf("AmbientColor");
    LightData.DiffuseColor = in->getAttributeAsColorf("DiffuseColor");
    LightData.SpecularColor = in->getAttributeAsColorf("SpecularColor");
    if (in->existsAttribute("Attenuation"))
        LightData.Attenuation = in->getAttributeAsVector3d("Attenuation");
    if (in->existsAttribute("OuterCone"))
        LightData.CutOff = in->getAttributeAsFloat("OuterCone");
    if (in->existsAttribute("InnerCone"))
        LightData.InnerCone = in->getAttributeAsFloat("InnerCone");
    if (in->existsAttribute("Falloff"))
        LightData.Falloff = in->getAttributeAsFloat("Falloff");
    LightData.Radius = in->getAttributeAsFloat("Radius");
    LightData.CastShadows = in->getAttributeAsBool("CastShadows");
    // An unknown name leaves the type as it is rather than storing -1.
    const s32 type = in->getAttributeAsEnumeration("LightType", video::LightTypeNames);
    if (type >= 0)
        LightData.Type = static_cast<video::E_LIGHT_TYPE>(type);

    ILightSceneNode::deserializeAttributes(in, options);
}

} // namespace scene
} // namespace duz
