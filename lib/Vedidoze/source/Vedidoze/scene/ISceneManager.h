// The scene manager interface: the node tree, mesh loading and drawing of
// the 3D scene.
#pragma once

#include "core/IReferenceCounted.h"

namespace duz
{
struct SEvent;

namespace video
{
class IVideoDriver;
}
namespace gui
{
class IGUIEnvironment;
}

namespace scene
{

class IMeshCache;

class ISceneManager : public virtual IReferenceCounted
{
public:
    ~ISceneManager() override = default;

    virtual IMeshCache* getMeshCache() = 0;
    virtual video::IVideoDriver* getVideoDriver() = 0;
    virtual gui::IGUIEnvironment* getGUIEnvironment() = 0;

    // Offers an engine event to the scene (its active camera); true when it
    // was absorbed.
    virtual bool postEventFromUser(const SEvent& event) = 0;

    // The node tree or a node's animator list changed: the flat node lists
    // are rebuilt before they are next used.
    virtual void notifyHierarchyChanged() = 0;
};

} // namespace scene
} // namespace duz
