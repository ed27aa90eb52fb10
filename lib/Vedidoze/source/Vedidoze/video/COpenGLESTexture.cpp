/*
 * Hands texture construction to the common GL texture, and for the ES driver answers the driver
 * type and a colour format worked out on each call from the inherited GL format and pixel type.
 */
#include "video/COpenGLESTexture.h"

namespace duz
{
namespace video
{

COpenGLESTexture::COpenGLESTexture(IImage* image, const c8* name, CCommonGLDriver* driver)
    : CCommonGLTexture(image, name, driver)
{
}

COpenGLESTexture::COpenGLESTexture(io::IReadFile* file, const c8* name, bool flag, CCommonGLDriver* driver)
    : CCommonGLTexture(file, name, flag, driver)
{
}

COpenGLESTexture::COpenGLESTexture(const core::dimension2d<s32>& size, const c8* name, CCommonGLDriver* driver,
                                   bool depthIsTexture)
    : CCommonGLTexture(size, name, driver, depthIsTexture, true, false)
{
}

E_DRIVER_TYPE COpenGLESTexture::getDriverType() const
{
    return EDT_OPENGL_ES1;
}

ECOLOR_FORMAT COpenGLESTexture::getColorFormat() const
{
    // Format and type must both match: GL_RGBA with GL_UNSIGNED_SHORT_4_4_4_4 passes every test
    // and ends as ECF_UNKNOWN.
    if (InternalFormat == GL_RGB && PixelType == GL_UNSIGNED_SHORT_5_6_5)
        return ECF_R5G6B5;
    if (InternalFormat == GL_RGB && PixelType == GL_UNSIGNED_BYTE)
        return ECF_R8G8B8;
    if (InternalFormat == GL_RGBA && PixelType == GL_UNSIGNED_SHORT_5_5_5_1)
        return ECF_A1R5G5B5;
    if (InternalFormat == GL_RGBA && PixelType == GL_UNSIGNED_BYTE)
        return ECF_A8R8G8B8;
    // Alpha-only textures are recognised by the format alone; the pixel type is not looked at.
    if (InternalFormat == GL_ALPHA)
        return ECF_A8;
    return ECF_UNKNOWN;
}

} // namespace video
} // namespace duz
