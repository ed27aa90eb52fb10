// A selector made of other selectors: every query is shared out among them.
#pragma once

#include "scene/ITriangleSelector.h"

namespace duz
{
namespace scene
{

class IMetaTriangleSelector : public ITriangleSelector
{
public:
    // Appended and grabbed; null is ignored. The same selector may be added
    // more than once.
    virtual void addTriangleSelector(ITriangleSelector* selector) = 0;
    // Drops and erases the first entry equal to selector; false when there
    // is none.
    virtual bool removeTriangleSelector(ITriangleSelector* selector) = 0;
    virtual void removeAllTriangleSelectors() = 0;
};

} // namespace scene
} // namespace duz
