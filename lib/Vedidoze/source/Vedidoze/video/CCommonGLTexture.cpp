/*
 * Keeps a GL texture together with an optional copy of its pixels in main memory, the member
 * Image. The content comes from an image, from a raw pixel file or from rendering, with a
 * constructor for each. Image pixels reach the GL through copyTexture, which brings them into the
 * GL's layout; readTexels brings them back, so that lock can hand out a copy which unlock uploads
 * again. A render target draws between bindRTT and unbindRTT, into a framebuffer object if it has
 * one and otherwise onto the screen, which is then copied. Sampling state is collected in dirty
 * bits and sent by updateParameters.
 */
#include "video/CCommonGLTexture.h"

#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "video/CCommonGLDriver.h"
#include "video/CImage.h"
#include "video/EDriverFeatures.h"
#include "video/EVideoDriverOptions.h"

#include <cstdio>
#include <cstring>

// The depth format of GL_OES_depth_texture; the ES 1 headers do not name it.
#ifndef GL_DEPTH_COMPONENT
#define GL_DEPTH_COMPONENT 0x1902
#endif

namespace duz
{
namespace video
{

namespace
{

// Minification and magnification filters by the texture's filter index.
const GLint FilterMap[] = {GL_NEAREST,
                           GL_LINEAR,
                           GL_NEAREST_MIPMAP_NEAREST,
                           GL_LINEAR_MIPMAP_NEAREST,
                           GL_NEAREST_MIPMAP_LINEAR,
                           GL_LINEAR_MIPMAP_LINEAR};

// Wrap modes by the texture's wrap index: three kinds of clamping all clamp
// to the edge, the only clamp the GL has.
const GLint WrapModeMap[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                             GL_MIRRORED_REPEAT_OES};

// An index past the table falls back to GL_LINEAR, which needs no mipmaps: index 3 gives
// GL_LINEAR_MIPMAP_NEAREST, index 6 is already outside the six entries.
GLint filterFor(u8 index)
{
    return index < sizeof(FilterMap) / sizeof(FilterMap[0]) ? FilterMap[index] : GL_LINEAR;
}

// The table has five entries, so an index of 5 or more repeats the texture.
GLint wrapFor(u8 index)
{
    return index < sizeof(WrapModeMap) / sizeof(WrapModeMap[0]) ? WrapModeMap[index] : GL_REPEAT;
}

// Bytes of one row as the GL reads it: the GL's unpack (and pack) alignment
// is 4, which the engine never changes.
u64 glRowBytes(s32 width, u32 bytesPerPixel)
{
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: 5 pixels of 2 bytes are
    // 10 bytes, 13 with the addition, 12 after the mask. The sum and the mask are both 64 bits
    // wide, so large images neither overflow nor lose their upper half.
    return (static_cast<u64>(width) * bytesPerPixel + 3u) & ~static_cast<u64>(3u);
}

// Returns the smallest power of two that is not below the value: 100 gives 128, 64 stays 64, and 0
// gives 1.
s32 roundUpToPowerOfTwo(s32 value)
{
    u32 p = 1;
    // The bound 0x40000000 is the largest power of two an s32 can hold. Without it a larger value
    // would shift the single bit out of p, and the loop would never end.
    while (p < static_cast<u32>(value) && p < 0x40000000u)
        p <<= 1;
    return static_cast<s32>(p);
}

// Turns rows of image pixels into the layouts the GL reads, in place:
// A1R5G5B5 words (alpha in bit 15) become R5G5B5A1 words (alpha in bit 0)
// and A8R8G8B8 words become the bytes red, green, blue, alpha. The other
// formats already are the GL's.
void convertRowsForGL(u8* data, s32 width, s32 height, u64 pitch, ECOLOR_FORMAT format)
{
    if (format != ECF_A1R5G5B5 && format != ECF_A8R8G8B8)
        return;
    for (s32 y = 0; y < height; ++y)
    {
        // Rows are found by pitch, not by width, so padding at the end of a row is skipped and
        // stays as it is.
        u8* p = data + static_cast<u64>(y) * pitch;
        if (format == ECF_A1R5G5B5)
        {
            for (s32 x = 0; x < width; ++x, p += 2)
            {
                u16 v;
                // memcpy reads and writes the word because a u8 pointer promises no alignment for
                // a u16.
                std::memcpy(&v, p, 2);
                // The colour bits move up by one and alpha drops to bit 0. Opaque red 0xFC00
                // becomes 0x7C00 << 1 = 0xF800, and with the alpha bit 0xF801.
                v = static_cast<u16>(((v & 0x7FFFu) << 1) | (v >> 15));
                std::memcpy(p, &v, 2);
            }
        }
        else
        {
            for (s32 x = 0; x < width; ++x, p += 4)
            {
                u32 v;
                // The whole pixel is taken out first, since the four writes below overwrite the
                // same bytes. The word 0x80FF4020 ends up as the bytes FF, 40, 20, 80.
                std::memcpy(&v, p, 4);
                p[0] = static_cast<u8>(v >> 16);
                p[1] = static_cast<u8>(v >> 8);
                p[2] = static_cast<u8>(v);
                p[3] = static_cast<u8>(v >> 24);
            }
        }
    }
}

// The pixels of an image in the GL's layout: handed over as they are when
// they already are, else copied into rows of the GL's alignment and
// converted.
class CGLPixelData
{
public:
    // Leaves Pixels either pointing at the caller's memory or at Owned. The formats that need
    // conversion are always copied, so the image itself keeps its own layout and can be uploaded
    // again later.
    CGLPixelData(const void* pixels, s32 width, s32 height, u32 pitch, ECOLOR_FORMAT format, u32 bytesPerPixel)
    {
        const u64 glPitch = glRowBytes(width, bytesPerPixel);
        const bool converted = format == ECF_A1R5G5B5 || format == ECF_A8R8G8B8;
        // Null is passed on as null, which glTexImage2D takes as a request for storage without
        // content. An image whose pitch already equals the GL's needs no copy unless its format
        // must be converted.
        if (!pixels || (!converted && glPitch == pitch))
        {
            Pixels = pixels;
            return;
        }
        const u64 size = glPitch * static_cast<u64>(height);
        // An empty image or one of 4 GiB and more gets no buffer, and pixels() then returns null.
        Owned = size && size <= 0xFFFFFFFFu ? DUZ_NEW u8[static_cast<size_t>(size)] : nullptr;
        if (!Owned)
            return;
        const u64 rowBytes = static_cast<u64>(width) * bytesPerPixel;
        for (s32 y = 0; y < height; ++y)
        {
            u8* dst = Owned + static_cast<u64>(y) * glPitch;
            // Only the pixel bytes are copied, because the source pitch may differ from the GL's.
            // A row of 5 pixels with 3 bytes each has 15 bytes in a GL row of 16, and the one left
            // over is zeroed.
            std::memcpy(dst, static_cast<const u8*>(pixels) + static_cast<u64>(y) * pitch, rowBytes);
            std::memset(dst + rowBytes, 0, glPitch - rowBytes);
        }
        convertRowsForGL(Owned, width, height, glPitch, format);
        Pixels = Owned;
    }
    ~CGLPixelData() { delete[] Owned; }
    // A copied object would delete the same buffer a second time.
    CGLPixelData(const CGLPixelData&) = delete;
    CGLPixelData& operator=(const CGLPixelData&) = delete;

    // The pointer may lead into the image's own memory, so it is good only while this object lives
    // and the image stays locked.
    const void* pixels() const { return Pixels; }

private:
    u8* Owned = nullptr;
    const void* Pixels = nullptr;
};

// Binds a texture on the active unit for the lifetime of the object and puts
// the previous binding back, so that the driver's cache of bound textures
// stays true.
class CScopedTextureBinding
{
public:
    // The query and both binds act on whichever texture unit is active, so the active unit must
    // not change while the object lives.
    explicit CScopedTextureBinding(GLuint name)
    {
        GLint previous = 0;
        gl().glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        Previous = static_cast<GLuint>(previous);
        gl().glBindTexture(GL_TEXTURE_2D, name);
    }
    ~CScopedTextureBinding() { gl().glBindTexture(GL_TEXTURE_2D, Previous); }
    CScopedTextureBinding(const CScopedTextureBinding&) = delete;
    CScopedTextureBinding& operator=(const CScopedTextureBinding&) = delete;

private:
    GLuint Previous = 0;
};

// Asks the GL instead of assuming 0, so that callers can put back a framebuffer object that
// somebody else has bound.
GLuint currentFramebuffer()
{
    GLint previous = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    return static_cast<GLuint>(previous);
}

// Framebuffer objects are an extension in ES 1, so the entry points can be null. All ten must be
// there before the render target constructor or readTexels uses them.
bool hasFramebufferFunctions()
{
    const SGLFunctions& g = gl();
    return g.glGenFramebuffersOES && g.glBindFramebufferOES && g.glDeleteFramebuffersOES &&
           g.glFramebufferTexture2DOES && g.glFramebufferRenderbufferOES && g.glCheckFramebufferStatusOES &&
           g.glGenRenderbuffersOES && g.glBindRenderbufferOES && g.glRenderbufferStorageOES &&
           g.glDeleteRenderbuffersOES;
}

// True if each byte of the image is zero; the loop stops at the first that is not. An image whose
// lock gives no pixels counts as blank too.
bool isBlank(IImage* image)
{
    const u8* p = static_cast<const u8*>(image->lock());
    const u32 size = image->getImageDataSizeInBytes();
    bool blank = true;
    for (u32 i = 0; p && i < size && blank; ++i)
        blank = p[i] == 0;
    image->unlock();
    return blank;
}

} // namespace

// Uploads an image and keeps no copy of it. The mipmap flag has to be set before copyTexture,
// which reads it to choose the filter and to decide how the smaller levels are made. If
// getImageData leaves Image null, no GL texture is created.
CCommonGLTexture::CCommonGLTexture(IImage* image, const c8* name, CCommonGLDriver* driver)
    : ITexture(name), OriginalSize(0, 0), TextureSize(0, 0), Driver(driver)
{
    getImageData(image);

    if (Driver && Driver->getOption(EVDO_CREATE_MIP_MAPS))
        setHasMipMaps(true);

    if (Image)
    {
        gl().glGenTextures(1, &TextureName);
        copyTexture(true);
        // The CPU copy is not needed once the GL has the pixels.
        Image->drop();
        Image = nullptr;
    }
}

// Reads a raw texture from the file's current position: one byte of format code, width and height
// as 16-bit numbers with the low byte first, then the pixel rows. Everything is checked and read
// before a GL texture is made, so a file that is refused leaves the sizes at 0 and creates no
// texture name.
CCommonGLTexture::CCommonGLTexture(io::IReadFile* file, const c8* name, bool /*flag*/, CCommonGLDriver* driver)
    : ITexture(name), OriginalSize(0, 0), TextureSize(0, 0), Driver(driver)
{
    setMinFilter(ETF_NEAREST);
    setMagFilter(ETF_NEAREST);
    setMaxAnisotropy(1.0f);
    setWrapS(ETW_REPEAT);
    setWrapT(ETW_REPEAT);

    if (!file)
        return;

    const c8* fileName = file->getFileName();
    // Counted from the current position and not from the start, since the texture may begin in the
    // middle of a file.
    const s64 available = static_cast<s64>(file->getSize()) - static_cast<s64>(file->getPos());
    u8 header[RAW_HEADER_SIZE];
    if (available < static_cast<s64>(RAW_HEADER_SIZE) || file->read(header, RAW_HEADER_SIZE) != static_cast<s32>(RAW_HEADER_SIZE))
    {
        os::Printer::log("Raw texture file is shorter than its header", fileName, ELL_ERROR);
        return;
    }

    const s8 code = static_cast<s8>(header[0]);
    // The bytes 0x00, 0x01 give 256. A value of 0x8000 or more turns negative in the s16 and is
    // refused by the size check below.
    const s16 width = static_cast<s16>(header[1] | (header[2] << 8));
    const s16 height = static_cast<s16>(header[3] | (header[4] << 8));

    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    u32 bytesPerPixel = 0;
    switch (code)
    {
    case ERTF_RGBA8888:
        format = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        bytesPerPixel = 4;
        break;
    case ERTF_RGB565:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        bytesPerPixel = 2;
        break;
    case ERTF_RGBA5551:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        bytesPerPixel = 2;
        break;
    default:
        // Also what a file beginning with "BTEX" meets: its first byte is
        // no format code.
        os::Printer::log("Unsupported raw texture format", fileName, ELL_ERROR);
        return;
    }

    if (width <= 0 || height <= 0)
    {
        os::Printer::log("Invalid size of raw texture", fileName, ELL_ERROR);
        return;
    }

    // Each row starts on a multiple of 4 bytes, as the GL reads it.
    const u64 pixelBytes = glRowBytes(width, bytesPerPixel) * static_cast<u64>(height);
    // Tested before the allocation, so that a size in the header which the file cannot back does
    // not claim memory for it.
    if (pixelBytes > static_cast<u64>(available) - RAW_HEADER_SIZE)
    {
        os::Printer::log("Raw texture file is shorter than its pixel rows", fileName, ELL_ERROR);
        return;
    }

    u8* pixels = DUZ_NEW u8[static_cast<size_t>(pixelBytes)];
    if (!pixels || file->read(pixels, static_cast<u32>(pixelBytes)) != static_cast<s32>(pixelBytes))
    {
        delete[] pixels;
        os::Printer::log("Could not read the pixels of raw texture", fileName, ELL_ERROR);
        return;
    }

    OriginalSize = core::dimension2d<s32>(width, height);
    TextureSize = OriginalSize;
    // ES 1 converts nothing between formats on upload: the internal format must be the same as the
    // pixel format.
    InternalFormat = static_cast<GLint>(format);
    PixelFormat = format;
    PixelType = type;

    const SGLFunctions& g = gl();
    g.glGenTextures(1, &TextureName);
    {
        CScopedTextureBinding binding(TextureName);
        // Replaces the nearest filters set at the start, so that the object's state agrees with
        // what the next lines give the GL.
        setMinFilter(ETF_LINEAR);
        setMagFilter(ETF_LINEAR);
        // The GL's own default minification filter uses mipmaps. This texture has only level 0 and
        // would count as incomplete with that default.
        g.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        g.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        g.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        g.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        g.glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat, width, height, 0, PixelFormat, PixelType, pixels);
    }
    delete[] pixels;
}

// Builds a render target: a colour texture and, where the GL has framebuffer objects, one of these
// with a depth buffer. If the framebuffer object turns out incomplete, only the colour texture is
// kept. The texture and framebuffer bindings found on entry are put back at the end.
CCommonGLTexture::CCommonGLTexture(const core::dimension2d<s32>& size, const c8* name, CCommonGLDriver* driver,
                                   bool depthIsTexture, bool /*flag2*/, bool /*flag3*/)
    : ITexture(name), OriginalSize(size), TextureSize(size), Driver(driver)
{
    InternalFormat = GL_RGBA;
    PixelFormat = GL_RGBA;
    PixelType = GL_UNSIGNED_BYTE;
    setIsRenderTarget(true);
    DepthIsTexture = depthIsTexture;

    if (size.Width <= 0 || size.Height <= 0)
    {
        os::Printer::log("Invalid size of render target texture", Name.c_str(), ELL_ERROR);
        return;
    }

    // Only GL_OES_depth_texture lets an ES 1 GL keep depth in a texture. On
    // a GL without it the request is refused and the target gets its depth
    // from a renderbuffer, as every other render target does.
    if (DepthIsTexture &&
        !(Driver && Driver->queryOpenGLFeature(CCommonGLExtensionHandler::EOGLF_OES_depth_texture)))
    {
        os::Printer::log("No depth texture for render target, the GL lacks GL_OES_depth_texture", Name.c_str(),
                         ELL_WARNING);
        DepthIsTexture = false;
    }

    const SGLFunctions& g = gl();
    // Read before the depth texture or the colour texture is bound, since both replace this
    // binding.
    GLint previousTexture = 0;
    g.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    const bool withFramebuffer = hasFramebufferFunctions();
    GLuint previousFramebuffer = 0;

    if (withFramebuffer)
    {
        if (DepthIsTexture)
        {
            // DepthRenderBuffer holds a texture name here and a renderbuffer name in the other
            // branch. DepthIsTexture tells which, and the destructor picks the delete call by it,
            // so the flag must not change once the name exists.
            g.glGenTextures(1, &DepthRenderBuffer);
            g.glBindTexture(GL_TEXTURE_2D, DepthRenderBuffer);
            // As no smaller levels are ever uploaded for the depth texture, it needs a filter
            // without mipmaps to be complete.
            g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // The one format and type pair the extension takes for 16-bit depth.
            g.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size.Width, size.Height, 0, GL_DEPTH_COMPONENT,
                           GL_UNSIGNED_SHORT, nullptr);
        }
        else
        {
            g.glGenRenderbuffersOES(1, &DepthRenderBuffer);
            g.glBindRenderbufferOES(GL_RENDERBUFFER_OES, DepthRenderBuffer);
            g.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, size.Width, size.Height);
        }
        // Has to be asked before the new framebuffer object is bound below.
        previousFramebuffer = currentFramebuffer();
        g.glGenFramebuffersOES(1, &ColorFrameBuffer);
        g.glBindFramebufferOES(GL_FRAMEBUFFER_OES, ColorFrameBuffer);
    }

    // Only recorded in the object here; the GL gets the wrap modes from updateParameters.
    setWrapS(ETW_CLAMP);
    setWrapT(ETW_CLAMP);

    g.glGenTextures(1, &TextureName);
    g.glBindTexture(GL_TEXTURE_2D, TextureName);
    // The null pointer reserves storage only, so the content is undefined until something is
    // rendered or uploaded.
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.Width, size.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    if (withFramebuffer)
    {
        g.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, TextureName, 0);
        if (DepthIsTexture)
        {
            g.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_STENCIL_ATTACHMENT_OES, GL_TEXTURE_2D,
                                        StencilRenderBuffer, 0);
            g.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D,
                                        DepthRenderBuffer, 0);
        }
        else
        {
            g.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                           DepthRenderBuffer);
        }

        // Reading the error takes it out of the GL, so an error raised by the calls above is not
        // found by a later check.
        g.glGetError();
        // The check looks at the framebuffer that is bound, so it must come before the previous
        // one is bound again.
        if (!checkFBOStatus(Driver))
        {
            std::printf("FBO=%u, Color=%u, Depth=%u, Stencil=%u\n", ColorFrameBuffer, TextureName,
                        DepthRenderBuffer, StencilRenderBuffer);
            std::fflush(stdout);
            // The colour texture stays: without a framebuffer object the
            // screen is copied into it when rendering ends.
            g.glDeleteFramebuffersOES(1, &ColorFrameBuffer);
            if (DepthIsTexture)
                g.glDeleteTextures(1, &DepthRenderBuffer);
            else
                g.glDeleteRenderbuffersOES(1, &DepthRenderBuffer);
            // Depth and stencil may share one name, which must be deleted only once.
            if (StencilRenderBuffer && StencilRenderBuffer != DepthRenderBuffer)
                g.glDeleteRenderbuffersOES(1, &StencilRenderBuffer);
            // With the names at 0 the destructor does not delete them again, and bindRTT and
            // unbindRTT take the path that copies the screen.
            ColorFrameBuffer = 0;
            DepthRenderBuffer = 0;
            StencilRenderBuffer = 0;
        }
        g.glBindFramebufferOES(GL_FRAMEBUFFER_OES, previousFramebuffer);
    }

    g.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
}

// Creates neither a GL texture nor a copy of pixels. With both sizes at 0, lock has nothing to
// allocate and returns null.
CCommonGLTexture::CCommonGLTexture(const c8* name, CCommonGLDriver* driver)
    : ITexture(name), OriginalSize(0, 0), TextureSize(0, 0), Driver(driver)
{
}

// Deletes the GL objects and then drops the reference to the pixel copy, if one is held. The GL
// context that owns the names must still be current. The extension's delete functions are tested
// first because their pointers can be null.
CCommonGLTexture::~CCommonGLTexture()
{
    const SGLFunctions& g = gl();
    if (ColorFrameBuffer && g.glDeleteFramebuffersOES)
        g.glDeleteFramebuffersOES(1, &ColorFrameBuffer);
    if (DepthRenderBuffer)
    {
        if (DepthIsTexture)
            g.glDeleteTextures(1, &DepthRenderBuffer);
        else if (g.glDeleteRenderbuffersOES)
            g.glDeleteRenderbuffersOES(1, &DepthRenderBuffer);
    }
    // A name shared with the depth buffer is already gone at this point.
    if (StencilRenderBuffer && StencilRenderBuffer != DepthRenderBuffer && g.glDeleteRenderbuffersOES)
        g.glDeleteRenderbuffersOES(1, &StencilRenderBuffer);
    if (TextureName)
        g.glDeleteTextures(1, &TextureName);
    if (DepthTextureName)
        g.glDeleteTextures(1, &DepthTextureName);
    if (Image)
        Image->drop();
}

const core::dimension2d<s32>& CCommonGLTexture::getOriginalSize() const
{
    return OriginalSize;
}

// Gives the size of the pixel copy while there is one, else the original size. bindRTT and
// unbindRTT take the viewport and the copied area from here.
const core::dimension2d<s32>& CCommonGLTexture::getSize() const
{
    return Image ? Image->getDimension() : OriginalSize;
}

E_DRIVER_TYPE CCommonGLTexture::getDriverType() const
{
    return EDT_OPENGL_COMMON;
}

// Without a pixel copy there are no rows to measure and the pitch is 0, so ask for it after lock.
u32 CCommonGLTexture::getPitch() const
{
    return Image ? Image->getPitch() : 0;
}

// Picks the format in which an image is kept and uploaded, first by its depth and the driver's
// options, then by whether alpha is wanted. With no options set R5G6B5 becomes A1R5G5B5 and R8G8B8
// becomes A8R8G8B8. ECF_A8 passes through whatever the options are.
ECOLOR_FORMAT CCommonGLTexture::getBestColorFormat(ECOLOR_FORMAT format)
{
    // Without a driver every option counts as off.
    auto option = [this](u32 mask) { return Driver && Driver->getOption(mask); };

    ECOLOR_FORMAT destFormat = ECF_A8R8G8B8;
    switch (format)
    {
    case ECF_A1R5G5B5:
    case ECF_R5G6B5:
        destFormat = option(EVDO_ALWAYS_32_BIT) ? ECF_A8R8G8B8 : ECF_A1R5G5B5;
        break;
    case ECF_R8G8B8:
    case ECF_A8R8G8B8:
        destFormat = option(EVDO_ALWAYS_16_BIT | EVDO_PREFER_16_BIT) ? ECF_A1R5G5B5 : ECF_A8R8G8B8;
        break;
    case ECF_A8:
        destFormat = ECF_A8;
        break;
    default:
        destFormat = ECF_A8R8G8B8;
        break;
    }

    // Works on the format chosen above, so it must come last: an A8R8G8B8 image reduced to
    // A1R5G5B5 for 16 bits becomes R5G6B5 here.
    if (option(EVDO_NO_ALPHA_CHANNEL))
    {
        if (destFormat == ECF_A1R5G5B5)
            destFormat = ECF_R5G6B5;
        else if (destFormat == ECF_A8R8G8B8)
            destFormat = ECF_R8G8B8;
    }
    return destFormat;
}

// Translates an engine format into the three values a GL upload needs. Internal and pixel format
// are equal in each case, as ES 1 demands. The five formats handled are the five
// getBestColorFormat can return; for another one the outputs keep their old values and the result
// is false.
bool CCommonGLTexture::processColorFormat(ECOLOR_FORMAT format, GLint& internalFormat, GLenum& pixelFormat,
                                          GLenum& pixelType, bool /*flag*/) const
{
    switch (format)
    {
    case ECF_A1R5G5B5:
        // The GL's 16-bit format with alpha keeps alpha in bit 0; uploads
        // turn the image's words around first.
        internalFormat = GL_RGBA;
        pixelFormat = GL_RGBA;
        pixelType = GL_UNSIGNED_SHORT_5_5_5_1;
        return true;
    case ECF_R5G6B5:
        internalFormat = GL_RGB;
        pixelFormat = GL_RGB;
        pixelType = GL_UNSIGNED_SHORT_5_6_5;
        return true;
    case ECF_R8G8B8:
        internalFormat = GL_RGB;
        pixelFormat = GL_RGB;
        pixelType = GL_UNSIGNED_BYTE;
        return true;
    case ECF_A8R8G8B8:
        internalFormat = GL_RGBA;
        pixelFormat = GL_RGBA;
        pixelType = GL_UNSIGNED_BYTE;
        return true;
    case ECF_A8:
        internalFormat = GL_ALPHA;
        pixelFormat = GL_ALPHA;
        // One byte a pixel is the only way the GL reads alpha-only pixels.
        pixelType = GL_UNSIGNED_BYTE;
        return true;
    default:
        os::Printer::log("Unsupported texture format", ELL_ERROR);
        return false;
    }
}

// Makes the pixel copy that copyTexture uploads, converted to the chosen format and scaled if the
// GL needs powers of two. On success Image holds a reference which the caller or the destructor
// must drop; a missing or empty source image returns early and leaves Image as it was.
void CCommonGLTexture::getImageData(IImage* image)
{
    if (!image)
    {
        os::Printer::log("No image for OpenGL texture.", ELL_ERROR);
        return;
    }

    OriginalSize = image->getDimension();
    if (OriginalSize.Width <= 0 || OriginalSize.Height <= 0)
    {
        os::Printer::log("Invalid size of image for OpenGL Texture.", ELL_ERROR);
        return;
    }

    TextureSize = OriginalSize;
    // Without a driver to ask, the texture is treated as if the GL took only powers of two: an
    // image of 100 x 60 becomes 128 x 64.
    if (!Driver || !Driver->queryFeature(EVDF_TEXTURE_NPOT))
    {
        TextureSize.Width = roundUpToPowerOfTwo(OriginalSize.Width);
        TextureSize.Height = roundUpToPowerOfTwo(OriginalSize.Height);
    }

    const ECOLOR_FORMAT format = getBestColorFormat(image->getColorFormat());
    IImage* held = nullptr;
    if (TextureSize == OriginalSize)
    {
        held = DUZ_NEW CImage(format, image);
    }
    else
    {
        // Scaled, not padded: texture coordinates 0-1 still cover the image.
        held = DUZ_NEW CImage(format, TextureSize);
        // lock serves as the test for pixels here, and the matching unlock for both branches
        // follows further down.
        if (held && held->lock())
            image->copyToScaling(held);
    }

    // A size the image class refuses leaves it without pixels.
    if (held && !held->lock())
    {
        os::Printer::log("Invalid size of image for OpenGL Texture.", ELL_ERROR);
        held->drop();
        held = nullptr;
    }
    if (held)
        held->unlock();
    Image = held;
}

// Uploads the pixel copy to level 0. With newTexture set, glTexImage2D defines the storage and the
// mipmaps and filters are set up. Otherwise glTexSubImage2D replaces the pixels in place, which
// requires that size and format still match that storage. Such an update leaves smaller levels
// alone unless the GL makes them itself; regenerateMipMapLevels rebuilds them.
void CCommonGLTexture::copyTexture(bool newTexture)
{
    if (!Image)
    {
        os::Printer::log("No image for OpenGL texture to upload", ELL_ERROR);
        return;
    }

    const SGLFunctions& g = gl();
    CScopedTextureBinding binding(TextureName);

    // Must come before uploadMipMapLevels, which uses the three format members set here.
    processColorFormat(Image->getColorFormat(), InternalFormat, PixelFormat, PixelType);

    const core::dimension2d<s32> size = Image->getDimension();
    if (newTexture)
    {
        if (hasMipMaps() && Driver && Driver->queryFeature(EVDF_MIP_MAP_AUTO_UPDATE))
        {
            // The GL builds the smaller levels whenever level 0 changes, so this has to be
            // switched on before the upload below.
            g.glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
            AutomaticMipmapUpdate = true;
        }
        else
        {
            AutomaticMipmapUpdate = false;
            uploadMipMapLevels();
        }
        // A mipmap filter is chosen only if levels exist, as the texture would be incomplete
        // otherwise. updateParameters passes both filters on.
        setMinFilter(hasMipMaps() ? ETF_LINEAR_MIPMAP_NEAREST : ETF_LINEAR);
        setMagFilter(ETF_LINEAR);
    }

    {
        // The block ends the life of data before the image is unlocked, because data may point
        // straight at the image's pixels.
        CGLPixelData data(Image->lock(), size.Width, size.Height, Image->getPitch(), Image->getColorFormat(),
                          Image->getBytesPerPixel());
        if (newTexture)
            g.glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat, size.Width, size.Height, 0, PixelFormat, PixelType,
                           data.pixels());
        else
            g.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.Width, size.Height, PixelFormat, PixelType,
                              data.pixels());
    }
    Image->unlock();
}

// Rebuilds the smaller levels from the pixel copy after it has changed. There is nothing to do if
// the GL makes them, if no copy is held, or if the texture is a single pixel and has no smaller
// levels.
void CCommonGLTexture::regenerateMipMapLevels()
{
    if (AutomaticMipmapUpdate || !hasMipMaps() || !Image || !TextureName)
        return;
    const core::dimension2d<s32>& size = Image->getDimension();
    if (size.Width <= 1 && size.Height <= 1)
        return;
    // The levels go to this texture, whatever the driver has bound.
    CScopedTextureBinding binding(TextureName);
    uploadMipMapLevels();
}

// Fills level 1 and up from the pixel copy. The caller must have bound this texture, and
// copyTexture must have set the format members.
void CCommonGLTexture::uploadMipMapLevels()
{
    if (AutomaticMipmapUpdate || !hasMipMaps() || !Image)
        return;

    const core::dimension2d<s32> size = Image->getDimension();
    // A 1 x 1 image has to leave here, since the loop below runs its body before it tests the
    // size.
    if (size.Width <= 0 || size.Height <= 0 || (size.Width == 1 && size.Height == 1))
        return;

    const ECOLOR_FORMAT format = Image->getColorFormat();
    const u32 bytesPerPixel = Image->getBytesPerPixel();
    // Level 0's size in GL rows is the largest any level needs.
    const u64 bufferSize = glRowBytes(size.Width, bytesPerPixel) * static_cast<u64>(size.Height);
    u8* buffer = bufferSize <= 0xFFFFFFFFu ? DUZ_NEW u8[static_cast<size_t>(bufferSize)] : nullptr;
    if (!buffer)
        return;

    const SGLFunctions& g = gl();
    s32 width = size.Width;
    s32 height = size.Height;
    s32 level = 0;
    do
    {
        // A side that has reached 1 stays there while the other goes on halving: 8 x 2 gives 4 x
        // 1, 2 x 1 and 1 x 1, so levels 1 to 3.
        if (width > 1)
            width >>= 1;
        if (height > 1)
            height >>= 1;
        ++level;
        const u64 pitch = glRowBytes(width, bytesPerPixel);
        // Each level is scaled from the full image, not from the level before, so the conversion
        // below may change the buffer without harm to the next level.
        Image->copyToScaling(buffer, width, height, format, static_cast<u32>(pitch));
        convertRowsForGL(buffer, width, height, pitch, format);
        g.glTexImage2D(GL_TEXTURE_2D, level, InternalFormat, width, height, 0, PixelFormat, PixelType, buffer);
    } while (width != 1 || height != 1);

    delete[] buffer;
    Image->unlock();
}

// Reads the texture back by attaching it to a framebuffer and calling glReadPixels, as ES 1 has no
// call that returns a texture's pixels. Rows arrive in the GL's order, and lock turns them for
// render targets. On false the image is unchanged.
bool CCommonGLTexture::readTexels(IImage* image)
{
    if (!image || !TextureName || !hasFramebufferFunctions())
        return false;
    if (Driver && !Driver->queryFeature(EVDF_FRAMEBUFFER_OBJECT))
        return false;

    const core::dimension2d<s32> size = image->getDimension();
    // The image must have the size the GL holds, which can differ from the original size after
    // scaling.
    if (size != TextureSize || size.Width <= 0 || size.Height <= 0)
        return false;

    const SGLFunctions& g = gl();
    const GLuint previousFramebuffer = currentFramebuffer();
    // A render target already has its colour texture attached to its own framebuffer object;
    // another texture gets a temporary one for this call.
    GLuint framebuffer = ColorFrameBuffer;
    const bool ownFramebuffer = framebuffer == 0;
    if (ownFramebuffer)
    {
        g.glGenFramebuffersOES(1, &framebuffer);
        g.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        g.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, TextureName, 0);
    }
    else
    {
        g.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    }

    bool read = g.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    if (read)
    {
        // Four bytes a pixel make each row a multiple of 4, so the GL's pack alignment adds no
        // padding and the bytes can be walked without a pitch.
        const u64 bytes = static_cast<u64>(size.Width) * static_cast<u64>(size.Height) * 4u;
        u8* rgba = bytes <= 0xFFFFFFFFu ? DUZ_NEW u8[static_cast<size_t>(bytes)] : nullptr;
        if (rgba)
        {
            g.glReadPixels(0, 0, size.Width, size.Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            const u8* p = rgba;
            // The GL delivers red, green, blue, alpha while SColor takes alpha first. setPixel
            // converts to whatever format the image has.
            for (s32 y = 0; y < size.Height; ++y)
                for (s32 x = 0; x < size.Width; ++x, p += 4)
                    image->setPixel(static_cast<u32>(x), static_cast<u32>(y), SColor(p[3], p[0], p[1], p[2]));
            delete[] rgba;
        }
        else
        {
            read = false;
        }
    }

    // Bound again on success and on failure, and before the temporary object is deleted, so that
    // the deleted one is not the current framebuffer.
    g.glBindFramebufferOES(GL_FRAMEBUFFER_OES, previousFramebuffer);
    if (ownFramebuffer)
        g.glDeleteFramebuffersOES(1, &framebuffer);
    return read;
}

// Mirrors the pixel copy from top to bottom in place. Two calls cancel each other out, which lock
// and unlock rely on.
void CCommonGLTexture::flipImageRows()
{
    if (!Image)
        return;
    u8* data = static_cast<u8*>(Image->lock());
    const u32 pitch = Image->getPitch();
    const s32 height = Image->getDimension().Height;
    if (!data || !pitch || height < 2)
    {
        // Each way out has to match the lock above.
        Image->unlock();
        return;
    }

    // One row of scratch memory, from the scratch heap when it has room.
    u8* row = static_cast<u8*>(allocProcessBuffer(static_cast<s32>(pitch)));
    const bool fromHeap = row != nullptr;
    if (!row)
        row = DUZ_NEW u8[pitch];
    if (row)
    {
        // Swaps rows from both ends towards the middle: with 5 rows 0 and 4 change places, then 1
        // and 3, and row 2 stays.
        for (s32 top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        {
            u8* a = data + static_cast<u64>(top) * pitch;
            u8* b = data + static_cast<u64>(bottom) * pitch;
            std::memcpy(row, a, pitch);
            std::memcpy(a, b, pitch);
            std::memcpy(b, row, pitch);
        }
        // The row must go back to where it came from: memory of the scratch heap cannot be given
        // to delete.
        if (fromHeap)
            releaseProcessBuffer(row);
        else
            delete[] row;
    }
    Image->unlock();
}

// Returns the pixels of the copy, creating it and filling it from the GL if there is none. A
// render target is read again at each lock, since rendering changes the GL's side only. The copy
// stays after unlock, so later locks of other textures skip the reading. Null means that there is
// no size or no memory.
void* CCommonGLTexture::lock(bool readOnly)
{
    // Adds up over several locks until unlock clears it: once one of them was read-only, the next
    // unlock uploads nothing.
    ReadOnlyLock = ReadOnlyLock || readOnly;

    if (!Image)
    {
        // The copy takes the texture's own format and GL size, so that
        // unlocking hands the GL back exactly what it holds.
        ECOLOR_FORMAT format = getColorFormat();
        if (format > ECF_A8)
            format = PixelFormat == GL_ALPHA ? ECF_A8 : ECF_A8R8G8B8;
        const core::dimension2d<s32> size =
            TextureSize.Width > 0 && TextureSize.Height > 0 ? TextureSize : OriginalSize;
        if (size.Width <= 0 || size.Height <= 0)
            return nullptr;

        IImage* image = DUZ_NEW CImage(format, size);
        if (!image)
            return nullptr;
        // An image without pixels is dropped here, before it can become the texture's copy.
        if (!image->lock())
        {
            image->drop();
            return nullptr;
        }
        image->unlock();
        Image = image;

        // Remembers that the copy does not show what the GL holds; unlock decides by this whether
        // an upload is allowed.
        ImageUnread = !readTexels(Image);
        // An alpha texture cannot be a framebuffer's colour, so the GL
        // never gives its texels back: its copy starts blank by design (the
        // glyph atlases are written into a blank one) and unlock keeps an
        // untouched blank copy from wiping it. Another format should read.
        if (ImageUnread)
            os::Printer::log("Could not read the texels of texture back", Name.c_str(),
                             PixelFormat == GL_ALPHA ? ELL_INFORMATION : ELL_WARNING);
    }
    else if (isRenderTarget())
    {
        // What was rendered since the last lock.
        if (readTexels(Image))
            ImageUnread = false;
    }

    if (isRenderTarget())
    {
        // Rendering puts the bottom of the picture into row 0; the caller
        // gets the top row first.
        flipImageRows();
    }

    // This lock stays open for the caller and is closed by the first step of unlock.
    void* pixels = Image->lock();
    return pixels;
}

// Ends a lock: puts a render target's rows back into the GL's order and uploads the copy unless
// the lock was read-only. Without a copy there was no successful lock, and nothing happens.
void CCommonGLTexture::unlock()
{
    if (!Image)
        return;

    Image->unlock();
    // Must happen before the upload, because the GL expects the bottom row first. It is done for
    // read-only locks as well: if the next lock cannot read the texture again, its own flip starts
    // from the right order.
    if (isRenderTarget())
        flipImageRows();

    if (!ReadOnlyLock && TextureName)
    {
        // A copy that was never read from the GL and is still untouched is
        // not what the texture holds: uploading it would wipe the texture.
        if (!(ImageUnread && isBlank(Image)))
        {
            copyTexture(false);
            // Copy and GL agree from now on, so a copy that is later cleared to zeros counts as a
            // real change and is uploaded.
            ImageUnread = false;
        }
    }
    ReadOnlyLock = false;
}

// Directs rendering at this texture. Without a framebuffer object only the viewport is set, and
// the picture is drawn into the lower left corner of the framebuffer in use, from where unbindRTT
// fetches it.
void CCommonGLTexture::bindRTT()
{
    const core::dimension2d<s32>& size = getSize();
    gl().glViewport(0, 0, size.Width, size.Height);
    if (ColorFrameBuffer)
        gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, ColorFrameBuffer);
}

// Ends rendering into the texture. With a framebuffer object the pixels are already there, and
// binding 0 returns to the default framebuffer.
void CCommonGLTexture::unbindRTT()
{
    if (ColorFrameBuffer)
    {
        gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        return;
    }
    if (!TextureName)
        return;
    const core::dimension2d<s32>& size = getSize();
    CScopedTextureBinding binding(TextureName);
    // Copies from the lower left corner, where bindRTT placed the viewport. The picture must still
    // be in the framebuffer, so this has to run before the next clear or buffer swap.
    gl().glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, size.Width, size.Height, 0);
}

// Sends only the sampling state that has changed since the last call. The parameters go to the
// texture bound on the active unit, so the caller must have bound this one first; otherwise
// another texture gets them and the dirty bits are lost.
void CCommonGLTexture::updateParameters() const
{
    const SGLFunctions& g = gl();
    const u32 dirty = getDirtyBits();
    if (dirty & ETSF_DIRTY_MIN_FILTER)
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterFor(MinFilter));
    if (dirty & ETSF_DIRTY_MAG_FILTER)
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterFor(MagFilter));
    if (dirty & ETSF_DIRTY_WRAP_S)
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapFor(WrapS));
    if (dirty & ETSF_DIRTY_WRAP_T)
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapFor(WrapT));
    // The wish is limited to what the driver offers: 16 with a maximum of 8 sets 8. Without the
    // extension the GL is not called, yet the dirty bit is cleared with the others.
    if ((dirty & ETSF_DIRTY_MAX_ANISOTROPY) && Driver && Driver->hasAnisotropicFilterExtension())
    {
        const f32 maxAnisotropy = Driver->getMaxAnisotropy();
        g.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                          MaxAnisotropy < maxAnisotropy ? MaxAnisotropy : maxAnisotropy);
    }
    // The GL holds the texture's sampling state now; the state flags are
    // bookkeeping of the texture object, not of its value.
    const_cast<CCommonGLTexture*>(this)->clearDirtyBits();
}

// Checks the framebuffer that is bound at the moment and returns true only if it is complete. The
// function pointer is not tested here, so callers must have made sure of the framebuffer
// functions.
bool checkFBOStatus(CCommonGLDriver* /*driver*/)
{
    const GLenum status = gl().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    switch (status)
    {
    case GL_FRAMEBUFFER_COMPLETE_OES:
        return true;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES:
        os::Printer::log("FBO has one or several incomplete image attachments", ELL_ERROR);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_OES:
        os::Printer::log("FBO missing an image attachment", ELL_ERROR);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_OES:
        os::Printer::log("FBO has one or several image attachments with different dimensions", ELL_ERROR);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_OES:
        os::Printer::log("FBO has one or several image attachments with different internal formats", ELL_ERROR);
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED_OES:
        os::Printer::log("FBO format unsupported", ELL_ERROR);
        break;
    // A status not listed above gets only the general message below, while the listed ones write
    // their own line first.
    default:
        break;
    }
    os::Printer::log("FBO error", ELL_ERROR);
    return false;
}

} // namespace video
} // namespace duz
