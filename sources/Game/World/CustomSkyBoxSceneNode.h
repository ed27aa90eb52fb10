// The city's sky: one closed box 9120 units wide around the camera, a single
// indexed triangle list whose vertex colours make a vertical gradient, the
// background texture wrapped once around its four walls and a sun sprite in
// the direction of a sun reference node. It is drawn in the sky-box pass,
// centred on the camera. Built with y up; the city turns it to its z up.
#pragma once

#include "scene/ISceneNode.h"
#include "video/S3DVertex.h"
#include "video/SColor.h"
#include "video/SMaterial.h"

namespace duz
{
namespace scene
{
class IBillboardSceneNode;
}
} // namespace duz

class CustomSkyBoxSceneNode : public duz::scene::ISceneNode
{
public:
    static const duz::u32 kVertexCount = 46;
    static const duz::u32 kIndexCount = 84;

    //! The texture wraps the walls; the sun reference's position gives the
    //! sun's direction (null: none, the sun stays at the camera's origin).
    //! The driver, the scene manager and its active camera are the
    //! application's device's.
    CustomSkyBoxSceneNode(duz::video::ITexture* texture, duz::scene::ISceneNode* sunReference, duz::s32 id);
    ~CustomSkyBoxSceneNode() override;

    //! When visible, registers for the sky-box pass.
    void OnRegisterSceneNode() override;
    //! The sun, then the box, around the active camera.
    void render(void* renderData) override;
    const duz::core::aabbox3d<duz::f32>& getBoundingBox() const override { return m_box; }
    //! The one material, whatever the index.
    duz::video::SMaterial& getMaterial(duz::u32) override { return m_material; }
    duz::u32 getMaterialCount() const override { return 1; }
    duz::scene::ESCENE_NODE_TYPE getType() const override { return duz::scene::ESNT_SKY_BOX; }
    //! A copy with this node's id, members and material (its textures
    //! shared), the same sun reference and no sun sprite of its own,
    //! attached nowhere; the caller owns it.
    virtual duz::scene::ISceneNode* clone(duz::scene::ISceneNode* newParent, duz::scene::ISceneManager* newManager);

    //! true: the jail's sky; false: the city's. Rewrites every vertex.
    void setSkyColor(bool jail);

    const duz::video::S3DVertex* getVertices() const { return m_vertices; }
    const duz::u16* getIndices() const { return m_indices; }
    duz::video::SColor getColor(duz::u32 slot) const { return m_colors[slot]; }
    duz::scene::IBillboardSceneNode* getSun() const { return m_sun; }
    duz::scene::ISceneNode* getSunReference() const { return m_sunReference; }

private:
    //! A node without a sun sprite (clone).
    explicit CustomSkyBoxSceneNode(duz::s32 id);
    void buildIndices();
    void writeVertices(duz::f32 middleHeight, duz::f32 upperHeight);
    //! 1000 units towards the sun reference (not normalised when at the
    //! origin, or when there is none).
    duz::core::vector3df sunPosition() const;

    duz::core::aabbox3d<duz::f32> m_box;
    duz::u16 m_indices[kIndexCount];
    duz::video::S3DVertex m_vertices[kVertexCount];
    duz::video::SColor m_colors[4];
    duz::video::SMaterial m_material;
    duz::scene::IBillboardSceneNode* m_sun = nullptr;
    duz::scene::ISceneNode* m_sunReference = nullptr;
};
