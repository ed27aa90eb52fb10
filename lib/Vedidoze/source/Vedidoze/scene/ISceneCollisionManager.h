// Ray picking and screen projection in the scene.
#pragma once

#include "core/IReferenceCounted.h"

namespace duz
{
namespace scene
{

class ISceneCollisionManager : public virtual IReferenceCounted
{
};

} // namespace scene
} // namespace duz
