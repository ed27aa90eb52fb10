// The city world's scene side. So far only the screen orientation that the
// input and the video driver share.
#pragma once

#include "video/EOrthoOrientation.h"

class ZA3DAdavi
{
public:
    //! Handed to the video driver; 3 until the menus set another.
    static duz::video::E_ORTHO_ORIENTATION s_orientation;
    //! Puts the start value back (test fixtures).
    static void resetOrientation() { s_orientation = duz::video::EOO_270; }
};
