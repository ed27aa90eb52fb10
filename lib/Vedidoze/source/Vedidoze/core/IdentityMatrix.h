// The one global identity matrix, for code that needs a reference to an
// identity transform without keeping its own.
#pragma once

#include "core/CMatrix4.h"

namespace duz
{
namespace core
{

// Set to the identity, with its identity flag, at program start.
extern const CMatrix4<f32> IdentityMatrix;

} // namespace core
} // namespace duz
