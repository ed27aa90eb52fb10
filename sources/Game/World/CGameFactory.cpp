/*
 * Chooses the scene node class for a COLLADA record: the record's user-property text is searched
 * for one value, and createNode picks between the plain node and the billboard from the answer.
 */
#include "World/CGameFactory.h"

#include "World/CustomBillboardSceneNode.h"
#include "World/ZA3DAdavi.h"

#include "collada/CSceneNode.h"
#include "core/DuzAlloc.h"

#include <cstdlib>

using namespace duz;

namespace
{
// What createNode reads the value into: 255 characters and the end.
const std::size_t kBillboardValueSize = 256;
} // namespace

CGameFactory* CGameFactory::getInstance()
{
    static CGameFactory factory;
    return &factory;
}

bool CGameFactory::isBillboardRecord(const collada::SNode& node)
{
    if (!node)
        return false;
    const collada::SUserProperty property = node.getUserProperty();
    char value[kBillboardValueSize];
    if (!property || !ZA3DAdavi::getProperty(property.getString(), "billboard", value, sizeof(value)))
        return false;
    // The text is compared as a decimal number: "1" and "01" pass, "0" and "10" do not, and text
    // with no leading number reads as 0 and fails too.
    return std::strtol(value, nullptr, 10) == 1;
}

collada::CSceneNode* CGameFactory::createNode(const collada::CColladaDatabase& db, const collada::SNode& node)
{
    if (isBillboardRecord(node))
        return DUZ_NEW CustomBillboardSceneNode(db, node);
    return DUZ_NEW collada::CSceneNode(db, node);
}

collada::IRootSceneNode* CGameBillboardFactory::createScene(const collada::CColladaDatabase& db)
{
    return DUZ_NEW CustomBillboardSceneNode(db, collada::SNode());
}
