// A texture of the OpenGL ES 1.x driver core: one GL texture object with the
// sampling state it carries (applied lazily by the driver at bind time),
// made from an image, from a raw texture file (".tex") or as a render target
// backed by a framebuffer object.
//
// Raw texture file: little-endian, no alignment in the header.
//   byte 0      format code (signed 8-bit): 16 RGBA bytes, 8 R5G6B5 words,
//               4 R5G5B5A1 words (alpha in bit 0)
//   bytes 1-2   width (signed 16-bit), bytes 3-4 height (signed 16-bit)
//   byte 5...   level 0: `height` rows of `width` pixels, each row padded to
//               a multiple of 4 bytes (the GL's default unpack alignment);
//               the first row is the one that v = 0 samples.
//
// Every operation that has to bind this texture to talk to the GL puts the
// previous binding of the active unit back afterwards, so the driver's cache
// of bound textures stays true.
#pragma once

#include "core/dimension2d.h"
#include "video/ITexture.h"
#include "video/SGLFunctions.h"

namespace duz
{
namespace io
{
class IReadFile;
}

namespace video
{

class CCommonGLDriver;
class IImage;

class CCommonGLTexture : public ITexture
{
public:
    //! Codes of the raw texture format.
    enum E_RAW_TEXTURE_FORMAT
    {
        ERTF_RGBA8888 = 16,
        ERTF_RGB565 = 8,
        ERTF_RGBA5551 = 4
    };
    //! Bytes before the pixels of a raw texture file.
    static const u32 RAW_HEADER_SIZE = 5;

    //! A texture from an image, converted to a format the GL takes (see
    //! getBestColorFormat), scaled up to powers of two when the GL needs
    //! them, and uploaded with its mipmap chain when the driver makes
    //! mipmaps. Without an image, or with an empty one, the texture has no
    //! GL object (isValid is false).
    CCommonGLTexture(IImage* image, const c8* name, CCommonGLDriver* driver);

    //! A texture from a raw texture file read from the file's current
    //! position; the flag is not used. A file that is not a well-formed raw
    //! texture (short, sizes not positive, unknown format code) gives a
    //! texture without a GL object, and a log line.
    CCommonGLTexture(io::IReadFile* file, const c8* name, bool flag, CCommonGLDriver* driver);

    //! A render target of the given size: a colour texture attached to a
    //! framebuffer object with a depth attachment (a texture when
    //! depthIsTexture, else a renderbuffer). Without framebuffer objects, or
    //! when the framebuffer is incomplete, only the colour texture remains,
    //! and unbindRTT copies the screen into it. The last two flags are not
    //! used.
    CCommonGLTexture(const core::dimension2d<s32>& size, const c8* name, CCommonGLDriver* driver,
                     bool depthIsTexture, bool flag2, bool flag3);

    //! A texture with only a name and the default GL triple; no GL object.
    CCommonGLTexture(const c8* name, CCommonGLDriver* driver);

    ~CCommonGLTexture() override;

    //! The pixels of a CPU copy of level 0, in the texture's own colour
    //! format, at the GL texture's size. The first lock reads the texels back
    //! from the GL through a framebuffer object when the GL offers one. A
    //! render target's rows come top row first. Null when no copy can be made.
    void* lock(bool readOnly = false) override;
    //! Uploads the CPU copy over level 0 unless the lock was read-only, or
    //! the copy was never read from the GL and the caller wrote nothing to
    //! it. Nothing happens without a lock before.
    void unlock() override;
    const core::dimension2d<s32>& getOriginalSize() const override;
    //! The CPU copy's size while one is held, else the original size.
    const core::dimension2d<s32>& getSize() const override;
    E_DRIVER_TYPE getDriverType() const override;
    u32 getPitch() const override;
    //! Rebuilds levels 1 and up from the held CPU copy, scaled down by
    //! halves until 1 by 1.
    void regenerateMipMapLevels() override;

    GLuint getOpenGLTextureName() const { return TextureName; }
    u32 GetTextureName() const { return TextureName; }
    void SetTextureName(u32 name) { TextureName = name; }
    GLuint getOpenGLDepthTextureName() const { return DepthTextureName; }
    bool isFrameBufferObject() const { return ColorFrameBuffer != 0; }
    bool isValid() const { return TextureName != 0; }

    //! Starts rendering into this render target: viewport of its size, and
    //! its framebuffer object bound when it has one.
    void bindRTT();
    //! Ends rendering into this render target: back to framebuffer 0, or,
    //! without a framebuffer object, the screen copied into the texture.
    void unbindRTT();

    //! Sends the dirty sampling parameters to the currently bound GL texture
    //! and clears every dirty bit.
    void updateParameters() const;

    //! The colour format in which an image of `format` is uploaded, after
    //! the driver's texture options.
    ECOLOR_FORMAT getBestColorFormat(ECOLOR_FORMAT format);

    //! Writes the GL triple for a colour format; false (and an error logged)
    //! for a format the GL path does not take, leaving the triple unchanged.
    //! The flag is not used.
    bool processColorFormat(ECOLOR_FORMAT format, GLint& internalFormat, GLenum& pixelFormat,
                            GLenum& pixelType, bool flag = false) const;

    //! The GL size of level 0 (the image size rounded to powers of two when
    //! the GL needed it; the raw file's or render target's size otherwise).
    const core::dimension2d<s32>& getTextureSize() const { return TextureSize; }

    GLint getInternalFormat() const { return InternalFormat; }
    GLenum getPixelFormat() const { return PixelFormat; }
    GLenum getPixelType() const { return PixelType; }
    bool hasAutomaticMipmapUpdate() const { return AutomaticMipmapUpdate; }
    bool isDepthTexture() const { return DepthIsTexture; }
    GLuint getFrameBufferName() const { return ColorFrameBuffer; }
    GLuint getDepthAttachmentName() const { return DepthRenderBuffer; }
    const IImage* getHeldImage() const { return Image; }

protected:
    //! Sets the held image from a source image (converted, and scaled to
    //! powers of two when the GL needs them).
    void getImageData(IImage* image);
    //! Uploads the held image: a new level 0 (with mipmaps) or a
    //! replacement of level 0.
    void copyTexture(bool newTexture);
    //! Uploads the software mipmap chain of the held image; the texture is
    //! bound.
    void uploadMipMapLevels();
    //! Reads level 0 back into `image` (of the texture size); false when the
    //! GL offers no way.
    bool readTexels(IImage* image);
    //! Reverses the rows of the held image in place.
    void flipImageRows();

    core::dimension2d<s32> OriginalSize;
    core::dimension2d<s32> TextureSize;
    CCommonGLDriver* Driver;
    IImage* Image = nullptr;
    GLuint TextureName = 0;
    GLuint DepthTextureName = 0;
    GLint InternalFormat = GL_RGBA;
    GLenum PixelFormat = GL_BGRA_EXT;
    GLenum PixelType = GL_UNSIGNED_BYTE;
    GLuint ColorFrameBuffer = 0;
    GLuint DepthRenderBuffer = 0;
    GLuint StencilRenderBuffer = 0;
    bool AutomaticMipmapUpdate = false;
    bool DepthIsTexture = false;
    bool ReadOnlyLock = false;
    // The held image was made by lock without reading the texels back.
    bool ImageUnread = false;
};

//! True when the bound framebuffer is complete; otherwise logs the reason
//! and "FBO error". The driver is not used.
bool checkFBOStatus(CCommonGLDriver* driver);

} // namespace video
} // namespace duz
