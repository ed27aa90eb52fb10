// Screen orientation in quarter turns. The 320x480 display is used in
// landscape, so the driver rotates its 2D output and 3D views.
#pragma once

namespace duz
{
namespace video
{

enum E_ORTHO_ORIENTATION
{
    EOO_0 = 0,
    EOO_90 = 1,
    EOO_180 = 2,
    EOO_270 = 3
};

} // namespace video
} // namespace duz
