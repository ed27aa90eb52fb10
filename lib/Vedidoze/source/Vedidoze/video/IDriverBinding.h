// Base of the driver-private objects a mesh buffer can carry (process-buffer and
// batch bindings). The mesh buffer deletes its binding when it is destroyed.
#pragma once

#include "video/EDriverTypes.h"

namespace duz
{
namespace video
{

class IBatchBinding;

class IDriverBinding
{
public:
    virtual ~IDriverBinding() {}

    // The type of the driver that made this binding.
    virtual E_DRIVER_TYPE getDriverType() const = 0;

    // Hook for bindings that must detach from their driver first; does nothing here.
    virtual void onDelete() {}

    // The binding as one that records a place in a compiled batch; null for
    // bindings that cannot.
    virtual IBatchBinding* asBatchBinding() { return nullptr; }
};

} // namespace video
} // namespace duz
