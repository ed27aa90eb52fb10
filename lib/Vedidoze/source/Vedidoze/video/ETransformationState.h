// The matrices a driver keeps.
#pragma once

namespace duz
{
namespace video
{

enum E_TRANSFORMATION_STATE
{
    ETS_VIEW = 0,
    ETS_WORLD = 1,
    ETS_PROJECTION = 2,
    ETS_TEXTURE_0 = 3,
    ETS_TEXTURE_1 = 4,
    ETS_TEXTURE_2 = 5,
    ETS_TEXTURE_3 = 6,
    // Number of matrices.
    ETS_COUNT = 7
};

} // namespace video
} // namespace duz
