// The texture class of the OpenGL ES 1.x driver: the common GL texture with
// the driver type of the ES driver and its colour format read back from the
// GL format and type in use.
#pragma once

#include "video/CCommonGLTexture.h"

namespace duz
{
namespace video
{

class COpenGLESTexture : public CCommonGLTexture
{
public:
    //! From an image (see CCommonGLTexture).
    COpenGLESTexture(IImage* image, const c8* name, CCommonGLDriver* driver);
    //! From a raw texture file at the file's current position.
    COpenGLESTexture(io::IReadFile* file, const c8* name, bool flag, CCommonGLDriver* driver);
    //! A render target; its depth is a renderbuffer unless depthIsTexture.
    COpenGLESTexture(const core::dimension2d<s32>& size, const c8* name, CCommonGLDriver* driver,
                     bool depthIsTexture);

    //! EDT_OPENGL_ES1, the ES driver's own type.
    E_DRIVER_TYPE getDriverType() const override;
    //! The colour format of the GL format and type in use; ECF_UNKNOWN for
    //! a pair that matches none.
    ECOLOR_FORMAT getColorFormat() const override;
};

} // namespace video
} // namespace duz
