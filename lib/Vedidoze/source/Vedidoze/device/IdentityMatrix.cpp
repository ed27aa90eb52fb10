#include "core/IdentityMatrix.h"

namespace duz
{
namespace core
{

const CMatrix4<f32> IdentityMatrix(CMatrix4<f32>::EM4CONST_IDENTITY);

} // namespace core
} // namespace duz
