// The city world's scene side. So far the screen orientation that the input
// and the video driver share, the phone's performance profile and the
// registration of the city's own material renderer.
#pragma once

#include "core/duzTypes.h"
#include "video/EOrthoOrientation.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

//! The performance profile of the phone the game runs on.
struct PhonePerformanceProfile
{
    duz::s32 value = 0;
    //! World units: near plane of the low-resolution city, centre of the fog.
    duz::s32 cityDistance = 0;
    //! Inserted before the extension of texture file names; null for none.
    char* textureNameSuffix = nullptr;
};

class ZA3DAdavi
{
public:
    //! Handed to the video driver; 3 until the menus set another.
    static duz::video::E_ORTHO_ORIENTATION s_orientation;
    //! Puts the start value back (test fixtures).
    static void resetOrientation() { s_orientation = duz::video::EOO_270; }

    static PhonePerformanceProfile s_phonePerformanceProfile;
    //! The profile's texture-name suffix; null when it has none.
    static char* getTextureNameSuffix() { return s_phonePerformanceProfile.textureNameSuffix; }

    //! Hands the application's vertex-colour-alpha renderer to the driver
    //! the first time and answers the material type number the driver gave
    //! it (the same number on later calls, as long as that number still
    //! selects the renderer in this driver). 28, the number the renderer
    //! gets at the first load, when there is no renderer to register.
    static duz::s32 registerMaterialRenderer(duz::video::IVideoDriver* driver);
    //! The number of the last registration; -1 before any.
    static duz::s32 getVertexColorAlphaType() { return s_vertexColorAlphaType; }
    //! Forgets the registration (test fixtures).
    static void resetMaterialRendererType() { s_vertexColorAlphaType = -1; }

private:
    static duz::s32 s_vertexColorAlphaType;
};
