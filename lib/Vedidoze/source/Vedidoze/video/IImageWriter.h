// A writer of one family of image files. The driver tries every writer whose
// name test accepts the target name, in registration order, until one
// succeeds.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace io
{
class IWriteFile;
} // namespace io

namespace video
{

class IImage;

// Derives from the reference count directly (not virtually).
class IImageWriter : public IReferenceCounted
{
public:
    virtual ~IImageWriter() {}
    virtual bool isAWriteableFileExtension(const c8* fileName) const = 0;
    // `param` matters only to writers with a quality setting.
    virtual bool writeImage(io::IWriteFile* file, IImage* image, u32 param = 0) const = 0;
};

} // namespace video
} // namespace duz
