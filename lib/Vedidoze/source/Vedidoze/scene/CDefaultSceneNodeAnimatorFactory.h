// Creates the stock animators by type or type name and attaches each to its
// target node. The animator classes join with the stock animators; until
// then every type gives null.
#pragma once

#include "scene/ISceneNodeAnimatorFactory.h"

namespace duz
{
namespace gui
{
class ICursorControl;
}

namespace scene
{

class ISceneManager;

class CDefaultSceneNodeAnimatorFactory : public ISceneNodeAnimatorFactory
{
public:
    // The manager is not held; the cursor control is.
    CDefaultSceneNodeAnimatorFactory(ISceneManager* manager, gui::ICursorControl* cursorControl);
    ~CDefaultSceneNodeAnimatorFactory() override;

    ISceneNodeAnimator* createSceneNodeAnimator(ESCENE_NODE_ANIMATOR_TYPE type, ISceneNode* target) override;
    // The name must match exactly (letter case counts).
    ISceneNodeAnimator* createSceneNodeAnimator(const c8* typeName, ISceneNode* target) override;
    u32 getCreatableSceneNodeAnimatorTypeCount() const override { return ESNAT_COUNT; }
    // ESNAT_UNKNOWN past the end.
    ESCENE_NODE_ANIMATOR_TYPE getCreateableSceneNodeAnimatorType(u32 index) const override;
    // Null past the end.
    const c8* getCreateableSceneNodeAnimatorTypeName(u32 index) const override;
    const c8* getCreateableSceneNodeAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type) const override;

    // ESNAT_UNKNOWN for a name not in the table or null.
    ESCENE_NODE_ANIMATOR_TYPE getTypeFromName(const c8* name) const;

private:
    ISceneManager* Manager;
    gui::ICursorControl* CursorControl;
};

} // namespace scene
} // namespace duz
