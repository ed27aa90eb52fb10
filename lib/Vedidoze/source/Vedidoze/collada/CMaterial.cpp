/*
 * Turns a material record and its effect into the engine material. prepareMaterial works in
 * numbered steps whose order matters, because later steps overwrite the type, textures, colours
 * and flags set by earlier ones. Image lists are held as CImage objects, shared through the root
 * when there is one, and refreshTexture carries their current texture into the material after an
 * animation has changed it.
 */
#include "collada/CMaterial.h"

#include "collada/CImage.h"
#include "collada/IRootSceneNode.h"

#include <cmath>

namespace duz
{
namespace collada
{

namespace
{

// The texture matrix of a texture entry; false when it is the identity
// within a millionth (the layer then keeps no matrix).
bool colladaTextureMatrix(const SEffectTexture& t, core::matrix4& m)
{
    const f32 c = std::cos(t.getRotation());
    const f32 s = std::sin(t.getRotation());
    m.makeIdentity();
    // Rotation and scale fill the upper 2x2 cells and the offset goes into cells 8 and 9. With no
    // rotation, scales 2 and 1 and a U offset of 0.5, m[0] is 2, m[5] is 1 and m[8] is 0.5.
    m[0] = t.getScaleU() * c;
    m[1] = t.getScaleV() * s;
    m[4] = -t.getScaleU() * s;
    m[5] = t.getScaleV() * c;
    m[8] = t.getOffsetU();
    m[9] = t.getOffsetV();
    const f32 eps = 0.000001f;
    for (u32 k = 0; k < 16; ++k)
    {
        // Cells 0, 5, 10 and 15 form the diagonal, where the identity has ones.
        const f32 want = (k % 5 == 0) ? 1.0f : 0.0f;
        if (std::fabs(m[k] - want) > eps)
            return true;
    }
    return false;
}

// The low byte of the whole-number part of v; 0 where v has none (a
// damaged file's NaN or huge value must not reach an integer cast).
u32 colladaLowByteOf(f32 v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    // The value wraps instead of clamping: 300.7 becomes 300 and then 44, and -1 becomes 255.
    return static_cast<u32>(static_cast<s32>(v)) & 0xFF;
}

} // namespace

CMaterial::CMaterial(const CColladaDatabase& database, const SMaterial& record) : IObject(database), Record(record)
{
    setId(record.getId());
}

// Gives up the reference held on the current image.
CMaterial::~CMaterial() { setImage(nullptr); }

void CMaterial::setImage(CImage* image)
{
    // The material holds one reference on its current image; setting the same image again leaves
    // the count alone.
    if (image == Image)
        return;
    if (image)
        image->grab();
    if (Image)
        Image->drop();
    Image = image;
}

void CMaterial::refreshTexture()
{
    // The comparison avoids setting a texture that is already in place, so calling this repeatedly
    // costs little.
    if (Image && Image->getTexture() != Material.getTexture(0))
        Material.setTexture(0, Image->getTexture());
}

void CMaterial::prepareMaterial(IRootSceneNode* root)
{
    const SMaterial& rec = Record;
    const SEffect eff = rec.getEffect();

    // 1. Diffuse: textures (with their matrices) or a colour.
    if (eff && eff.getSlotKind(SEffect::ES_DIFFUSE) == SEffect::EK_TEXTURE)
    {
        const auto textures = eff.getSlotTextures(SEffect::ES_DIFFUSE);
        for (s32 i = 0; i < textures.size(); ++i)
        {
            const SImage img = eff.getTextureImage(textures[i]);
            const bool layer = i < static_cast<s32>(video::MATERIAL_MAX_TEXTURES);
            if (img.getIsList() == 1)
            {
                // Materials under one root that use the same list id get the same CImage, so one
                // step of its animation reaches them all.
                CImage* shared = root ? root->findImage(img.getId()) : nullptr;
                if (!shared)
                {
                    const CColladaDatabase& db = root ? root->getDatabase() : Database;
                    CImage* made = db.constructImage(img.getId());
                    if (made && root)
                        root->addImage(made);
                    shared = made;
                    setImage(shared);
                    // Without a root, the material becomes the sole owner: the creation reference
                    // is dropped after setImage has taken its own. Dropping it earlier would
                    // destroy the image.
                    if (made && !root)
                        made->drop();
                }
                else
                {
                    setImage(shared);
                }
                if (shared && layer)
                    Material.setTexture(static_cast<u32>(i), shared->getTexture());
            }
            else if (layer)
            {
                // A list of another kind hands its current texture, never
                // its list record.
                Material.setTexture(static_cast<u32>(i), getImageTexture(img));
            }
            core::matrix4 m;
            // Entries past the last texture layer set neither a texture nor a matrix.
            if (layer && colladaTextureMatrix(textures[i], m))
                Material.setTextureMatrix(static_cast<u32>(i), m);
        }
    }
    else if (eff)
    {
        setImage(nullptr);
        video::SColor c(eff.getSlotColor(SEffect::ES_DIFFUSE));
        // The effect's transparency scales the alpha: 200 at 0.5 gives 100, and 1.0 leaves it
        // unchanged.
        c.setAlpha(colladaLowByteOf(static_cast<f32>(c.getAlpha()) * eff.getTransparency()));
        Material.setDiffuseColor(c);
    }

    // 2. A first image with its own colour.
    const SImage image0 = rec.getImage0();
    if (image0)
    {
        // Replaces the layer 0 texture and diffuse colour that the effect may have set in step 1.
        Material.setTexture(0, getImageTexture(image0));
        Material.setDiffuseColor(video::SColor(rec.getColor()));
    }
    // 3. A second image: a two-layer reflection.
    const SImage image1 = rec.getImage1();
    if (image1)
    {
        Material.setMaterialType(rec.getTransparent() == 1 ? video::EMT_TRANSPARENT_REFLECTION_2_LAYER
                                                            : video::EMT_REFLECTION_2_LAYER);
        Material.setTexture(1, getImageTexture(image1));
        // Without a first image, layer 0 is cleared, even if step 1 put an effect texture there.
        Material.setTexture(0, image0 ? getImageTexture(image0) : nullptr);
        Material.setParam(0, rec.getTypeParam());
    }
    // 4. Face culling.
    auto applyCulling = [&]() {
        Material.setFlag(video::EMF_BACK_FACE_CULLING, rec.getBackFaceCulling() != 0);
        Material.setFlag(video::EMF_FRONT_FACE_CULLING, rec.getFrontFaceCulling() != 0);
    };
    // Needed here as well as in step 10, because a record without an effect returns before
    // reaching that step.
    applyCulling();
    // 5. Transparency.
    if (!image1 && ((eff && eff.getSlotKind(SEffect::ES_TRANSPARENT) == SEffect::EK_TEXTURE) ||
                    rec.getTransparent() == 1 || (eff && eff.getTransparency() != 1.0f)))
        Material.setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    // 6. Additive transparency beats both.
    if (rec.getAdditive() != 0)
    {
        // The diffuse colour now comes from the record, replacing the effect's colour and its
        // scaled alpha.
        Material.setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
        Material.setDiffuseColor(video::SColor(rec.getColor()));
    }
    if (!eff)
        return;
    // 7. Shininess.
    Material.setShininess(eff.getShininess());
    // 8. Ambient: a light map texture, or a colour with a grey emission.
    if (eff.getSlotKind(SEffect::ES_AMBIENT) == SEffect::EK_TEXTURE)
    {
        // Replaces the material type chosen in the steps above, including the additive one, and
        // the light map takes layer 1 from any second image.
        Material.setMaterialType(video::EMT_LIGHTMAP);
        const auto textures = eff.getSlotTextures(SEffect::ES_AMBIENT);
        if (!textures.empty())
            Material.setTexture(1, getImageTexture(eff.getTextureImage(textures[0])));
    }
    else
    {
        Material.setAmbientColor(video::SColor(eff.getSlotColor(SEffect::ES_AMBIENT)));
        // One value serves all four channels: an emission of 0.5 gives 127.5, cut to 127, and 1.0
        // gives 255.
        const u32 v = colladaLowByteOf(eff.getEmission() * 255.0f);
        Material.setEmissiveColor(video::SColor(v, v, v, v));
    }
    // 9. Specular.
    if (eff.getSlotKind(SEffect::ES_SPECULAR) != SEffect::EK_TEXTURE)
        Material.setSpecularColor(video::SColor(eff.getSlotColor(SEffect::ES_SPECULAR)));
    // 10. Double-sided faces are never culled.
    if (eff.getDoubleSided() != 0)
    {
        Material.setFlag(video::EMF_BACK_FACE_CULLING, false);
        Material.setFlag(video::EMF_FRONT_FACE_CULLING, false);
    }
    else
    {
        applyCulling();
    }
}

} // namespace collada
} // namespace duz
