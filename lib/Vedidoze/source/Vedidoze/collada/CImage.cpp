/*
 * Sets an image's id and starting texture from its record, using the first texture when the record
 * is a list.
 */
#include "collada/CImage.h"

namespace duz
{
namespace collada
{

CImage::CImage(const CColladaDatabase& database, const SImage& record)
    : IObject(database), Texture(nullptr), Record(record)
{
    setId(record.getId());
    Texture = record.getIsList() != 0 ? record.getImageList().getTexture(0) : record.getTexture();
}

} // namespace collada
} // namespace duz
