// Materials to and from attribute lists. The attribute container is not in
// the tree yet: until it is, no list is made and none is read.
#include "video/CNullDriver.h"

namespace duz
{
namespace video
{

io::IAttributes* CNullDriver::createAttributesFromMaterial(const SMaterial& /*material*/)
{
    return nullptr;
}

void CNullDriver::fillMaterialStructureFromAttributes(SMaterial& /*outMaterial*/, io::IAttributes* /*attributes*/)
{
}

} // namespace video
} // namespace duz
