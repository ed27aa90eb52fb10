#include "World/ZA3DAdavi.h"

#include "Core/Application.h"
#include "World/CustomSkyBoxSceneNode.h"

#include "video/IMaterialRenderer.h"
#include "video/IVideoDriver.h"

duz::video::E_ORTHO_ORIENTATION ZA3DAdavi::s_orientation = duz::video::EOO_270;
PhonePerformanceProfile ZA3DAdavi::s_phonePerformanceProfile;
BulletTraceManager* ZA3DAdavi::s_bulletTraceManager = nullptr;
CustomSkyBoxSceneNode* ZA3DAdavi::s_skyBox = nullptr;
Vehicle* ZA3DAdavi::s_vehicle = nullptr;
duz::video::ITexture* ZA3DAdavi::s_skyBoxTexture = nullptr;
duz::s32 ZA3DAdavi::s_vertexColorAlphaType = -1;

namespace
{
// The number the renderer receives at the first load: after the 27 built-in
// types and the menu player's renderer.
const duz::s32 kFirstLoadType = 28;
} // namespace

duz::s32 ZA3DAdavi::registerMaterialRenderer(duz::video::IVideoDriver* driver)
{
    duz::video::IMaterialRenderer* renderer = Application::s_materialRenderer;
    if (!driver || !renderer)
        return s_vertexColorAlphaType >= 0 ? s_vertexColorAlphaType : kFirstLoadType;
    // Registered once: a second load finds its number still selecting it.
    if (s_vertexColorAlphaType >= 0 &&
        driver->getMaterialRenderer(static_cast<duz::u32>(s_vertexColorAlphaType)) == renderer)
        return s_vertexColorAlphaType;
    const duz::s32 type = driver->addMaterialRenderer(renderer, nullptr);
    if (type >= 0)
        s_vertexColorAlphaType = type;
    return type >= 0 ? type : kFirstLoadType;
}

void ZA3DAdavi::setSkyColor(bool jail)
{
    if (s_skyBox)
        s_skyBox->setSkyColor(jail);
}
