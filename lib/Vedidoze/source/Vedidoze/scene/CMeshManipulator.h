// The only mesh manipulator; the video driver makes one and hands it out.
#pragma once

#include "scene/IMeshManipulator.h"

namespace duz
{
namespace scene
{

class CMeshManipulator : public IMeshManipulator
{
public:
    CMeshManipulator() = default;
    ~CMeshManipulator() override = default;
};

} // namespace scene
} // namespace duz
