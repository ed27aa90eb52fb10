// A reader of one family of image files. The driver keeps a list of loaders
// and tries them in registration order, first by name, then by content.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace io
{
class IReadFile;
} // namespace io

namespace video
{

class IImage;

class IImageLoader : public virtual IReferenceCounted
{
public:
    // Whether the file name suggests this loader's format.
    virtual bool isALoadableFileExtension(const c8* fileName) const = 0;
    // Whether the file's content, read from its current position, is of
    // this loader's format.
    virtual bool isALoadableFileFormat(io::IReadFile* file) const = 0;
    // A new image owned by the caller, or null; never keeps the file.
    virtual IImage* loadImage(io::IReadFile* file) const = 0;
    virtual ~IImageLoader() {}
};

} // namespace video
} // namespace duz
