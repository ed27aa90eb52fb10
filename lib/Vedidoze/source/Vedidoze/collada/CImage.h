// The runtime form of an image record: its id and the texture the file
// loaded for it (for a list, the first of the list's textures).
#pragma once

#include "collada/IObject.h"
#include "core/IReferenceCounted.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace collada
{

class CImage : public IObject, public IReferenceCounted
{
public:
    CImage(const CColladaDatabase& database, const SImage& record);

    //! Not grabbed: the image record's reference keeps it.
    video::ITexture* getTexture() const { return Texture; }
    //! The current texture, which an image-list animation steps through.
    void setTexture(video::ITexture* texture) { Texture = texture; }
    //! Where the current texture lives: the image-list track writes it.
    video::ITexture** getTextureSlot() { return &Texture; }
    const SImage& getRecord() const { return Record; }

private:
    video::ITexture* Texture;
    SImage Record;
};

} // namespace collada
} // namespace duz
