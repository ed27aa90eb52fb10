// The runtime form of a material record: an engine material filled once
// from the material and its effect, shared through the root scene node's
// material list and animated in place by the material tracks.
#pragma once

#include "collada/IObject.h"
#include "core/IReferenceCounted.h"
#include "video/SMaterial.h"

namespace duz
{
namespace collada
{

class CImage;
class IRootSceneNode;

class CMaterial : public IObject, public IReferenceCounted
{
public:
    CMaterial(const CColladaDatabase& database, const SMaterial& record);
    ~CMaterial() override;

    //! Fills the engine material from the record and its effect. Image
    //! lists are shared through root's image list (root may be null: the
    //! list's texture is then used as it is).
    void prepareMaterial(IRootSceneNode* root);

    //! Before the material is handed to the driver: layer 0 follows the
    //! runtime image's current texture (dirty bit 2 only on a change).
    void refreshTexture();
    //! The engine material after the texture refresh.
    video::SMaterial& getMaterial()
    {
        refreshTexture();
        return Material;
    }
    //! The engine material as it stands.
    video::SMaterial& getMaterialNoRefresh() { return Material; }

    CImage* getImage() const { return Image; }
    const SMaterial& getRecord() const { return Record; }

private:
    void setImage(CImage* image);

    CImage* Image = nullptr;
    SMaterial Record;
    video::SMaterial Material;
};

} // namespace collada
} // namespace duz
