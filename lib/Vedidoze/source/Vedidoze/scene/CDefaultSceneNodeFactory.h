// Creates the stock scene nodes by type code or type name through the add
// operations of its scene manager, with fixed default arguments. Entries
// whose node type the manager cannot make (yet, or without a font or mesh)
// give null.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/ISceneNodeFactory.h"

namespace duz
{
namespace scene
{

class ISceneManager;

class CDefaultSceneNodeFactory : public ISceneNodeFactory
{
public:
    // The manager is not held: it owns the factory.
    explicit CDefaultSceneNodeFactory(ISceneManager* manager);

    ISceneNode* addSceneNode(ESCENE_NODE_TYPE type, ISceneNode* parent = nullptr) override;
    ISceneNode* addSceneNode(const c8* typeName, ISceneNode* parent = nullptr) override;
    u32 getCreatableSceneNodeTypeCount() const override { return SupportedSceneNodeTypes.size(); }
    // "unkn" past the end.
    ESCENE_NODE_TYPE getCreateableSceneNodeType(u32 index) const override;
    // Null past the end.
    const c8* getCreateableSceneNodeTypeName(u32 index) const override;
    const c8* getCreateableSceneNodeTypeName(ESCENE_NODE_TYPE type) const override;

    // The code of the first pair with exactly this name (letter case
    // counts); "unkn" when none has it or the name is null.
    ESCENE_NODE_TYPE getTypeFromName(const c8* name) const;

private:
    struct SSceneNodeTypePair
    {
        ESCENE_NODE_TYPE Type;
        core::stringc TypeName;
    };

    core::array<SSceneNodeTypePair> SupportedSceneNodeTypes;
    ISceneManager* Manager;
};

} // namespace scene
} // namespace duz
