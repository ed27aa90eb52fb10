// Materials to and from named attribute lists, so that scene nodes and
// editors can keep materials in the attribute container and its XML form.
#include "video/CNullDriver.h"

#include "core/DuzAlloc.h"
#include "io/CAttributes.h"
#include "video/EMaterialFlags.h"
#include "video/SMaterial.h"

#include <cstdio>

namespace duz
{
namespace video
{

namespace
{

// The switches exchanged as bool attributes, in the order of the list. The
// flag values are those of the material's flag word.
struct SFlagAttribute
{
    const c8* Name;
    u32 Flag;
};

const SFlagAttribute FlagsBeforeDepthFunction[] = {
    {"Wireframe", 32}, {"GouraudShading", 1}, {"Lighting", 2}, {"ZWriteEnable", 256}, {"ZBuffer", 128}};

const SFlagAttribute FlagsAfterDepthFunction[] = {
    {"BackfaceCulling", 512}, {"FrontfaceCulling", 1024}, {"FogEnable", 16}, {"NormalizeNormals", 8}};

const u32 TextureLayers = 4;

// "Texture1" to "Texture4" for layers 0 to 3.
void textureAttributeName(u32 layer, c8 (&name)[16])
{
    std::snprintf(name, sizeof(name), "Texture%u", layer + 1);
}

} // namespace

io::IAttributes* CNullDriver::createAttributesFromMaterial(const SMaterial& material)
{
    io::CAttributes* attr = DUZ_NEW io::CAttributes(this);
    if (!attr)
        return nullptr;

    attr->addEnum("Type", (s32)material.getMaterialType(), sBuiltInMaterialTypeNames);

    attr->addColor("Ambient", material.getAmbientColor());
    attr->addColor("Diffuse", material.getDiffuseColor());
    attr->addColor("Emissive", material.getEmissiveColor());
    attr->addColor("Specular", material.getSpecularColor());

    attr->addFloat("Shininess", material.getShininess());
    attr->addFloat("Param1", material.getParam(0));
    attr->addFloat("Param2", material.getParam(1));

    for (u32 i = 0; i < TextureLayers; ++i)
    {
        c8 name[16];
        textureAttributeName(i, name);
        attr->addTexture(name, material.getTexture(i));
    }

    for (const SFlagAttribute& f : FlagsBeforeDepthFunction)
        attr->addBool(f.Name, material.getFlag(f.Flag));
    attr->addInt("ZBufferFunc", (s32)material.getZBufferFunc());
    for (const SFlagAttribute& f : FlagsAfterDepthFunction)
        attr->addBool(f.Name, material.getFlag(f.Flag));

    return attr;
}

void CNullDriver::fillMaterialStructureFromAttributes(SMaterial& outMaterial, io::IAttributes* attr)
{
    if (!attr)
        return;

    // The type is found by the names of this driver's renderers; a name no
    // renderer bears leaves the solid type.
    outMaterial.setMaterialType(0);
    const core::stringc type = attr->getAttributeAsString("Type");
    for (u32 i = 0; i < MaterialRenderers.size(); ++i)
    {
        if (type == MaterialRenderers[i].Name)
        {
            outMaterial.setMaterialType(i);
            break;
        }
    }

    outMaterial.setAmbientColor(attr->getAttributeAsColor("Ambient"));
    outMaterial.setDiffuseColor(attr->getAttributeAsColor("Diffuse"));
    outMaterial.setEmissiveColor(attr->getAttributeAsColor("Emissive"));
    outMaterial.setSpecularColor(attr->getAttributeAsColor("Specular"));

    outMaterial.setShininess(attr->getAttributeAsFloat("Shininess"));
    outMaterial.setParam(0, attr->getAttributeAsFloat("Param1"));
    outMaterial.setParam(1, attr->getAttributeAsFloat("Param2"));

    for (u32 i = 0; i < TextureLayers; ++i)
    {
        c8 name[16];
        textureAttributeName(i, name);
        outMaterial.setTexture(i, attr->getAttributeAsTexture(name));
    }

    for (const SFlagAttribute& f : FlagsBeforeDepthFunction)
        outMaterial.setFlag(f.Flag, attr->getAttributeAsBool(f.Name));
    outMaterial.setZBufferFunc((u32)attr->getAttributeAsInt("ZBufferFunc") & 7);
    for (const SFlagAttribute& f : FlagsAfterDepthFunction)
        outMaterial.setFlag(f.Flag, attr->getAttributeAsBool(f.Name));
}

} // namespace video
} // namespace duz
