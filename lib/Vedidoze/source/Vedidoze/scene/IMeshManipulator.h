// Toolbox for changing meshes after they were loaded or built. It holds no
// state, so the video driver's one object serves the whole program.
#pragma once

#include "core/IReferenceCounted.h"

namespace duz
{
namespace scene
{

class IMeshManipulator : public virtual IReferenceCounted
{
public:
    ~IMeshManipulator() override = default;
};

} // namespace scene
} // namespace duz
