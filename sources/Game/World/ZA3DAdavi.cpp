#include "World/ZA3DAdavi.h"

duz::video::E_ORTHO_ORIENTATION ZA3DAdavi::s_orientation = duz::video::EOO_270;
