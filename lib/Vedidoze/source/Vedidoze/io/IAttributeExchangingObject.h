// An object that writes its settings into an attribute container and reads
// them back (scene files, editors).
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace io
{

class IAttributes;

struct SAttributeReadWriteOptions
{
    // Exactly 2 asks the scene nodes for their drawing-order settings too.
    s32 Flags = 0;
};

class IAttributeExchangingObject : public virtual IReferenceCounted
{
public:
    virtual void serializeAttributes(IAttributes* /*out*/, SAttributeReadWriteOptions* /*options*/ = nullptr) const {}
    virtual void deserializeAttributes(IAttributes* /*in*/, SAttributeReadWriteOptions* /*options*/ = nullptr) {}
};

} // namespace io
} // namespace duz
