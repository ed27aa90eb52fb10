// The OpenGL ES 1.x driver: the common GL driver with its textures, the 27
// built-in material renderers, the buffer swap and the stencil shadows.
#pragma once

#include "video/CCommonGLDriver.h"

namespace duz
{
struct SVedidozeCreationParameters;

namespace io
{
class IFileSystem;
}

namespace video
{

class COpenGLESDriver : public CCommonGLDriver
{
public:
    COpenGLESDriver(const SVedidozeCreationParameters& params, io::IFileSystem* io);
    //! Deletes every texture while the GL context still holds them, then the
    //! common driver's destruction.
    ~COpenGLESDriver() override;

    //! Presents the frame, then clears the named buffers when flags are not 0.
    bool swapBuffers(s32 clearFlags = 0) override;

    //! Counts the shadow volume into the stencil buffer: z-fail or z-pass,
    //! two passes with opposite culling. No-op without a stencil buffer.
    void drawStencilShadowVolume(const core::vector3d<f32>* triangles, s32 count, bool zfail = true) override;

    //! Darkens the pixels whose stencil is not 0 with a full-screen quad of
    //! four corner colours. No-op without a stencil buffer.
    void drawStencilShadow(bool clearStencilBuffer = false, SColor leftUpEdge = SColor(255, 0, 0, 0),
                           SColor rightUpEdge = SColor(255, 0, 0, 0), SColor leftDownEdge = SColor(255, 0, 0, 0),
                           SColor rightDownEdge = SColor(255, 0, 0, 0)) override;

    //! EDT_OPENGL_ES1.
    E_DRIVER_TYPE getDriverType() const override;

    ITexture* createDeviceDependentTexture(IImage* surface, const c8* name) override;
    //! Null (the texture destroyed) when the raw texture file is not valid.
    ITexture* createDeviceDependentNativeTextureFromFile(io::IReadFile* file, const c8* name, bool flag) override;
    //! A render target without a depth texture; both flags are ignored.
    ITexture* createDeviceDependentRTTexture(const core::dimension2d<s32>& size, const c8* name, bool flag1,
                                             bool flag2) override;

protected:
    //! Registers the renderers of the 27 built-in material types in type order.
    void createMaterialRenderers() override;

private:
    //! The shadow passes draw from client memory: no array buffer may be bound.
    void unbindArrayBuffer();
};

//! The driver for a GL ES context current on this thread; null (nothing
//! left behind) when there is no usable GL or its initialisation fails.
IVideoDriver* createOpenGLDriver(const SVedidozeCreationParameters& params, io::IFileSystem* io);

//! The same as createOpenGLDriver.
IVideoDriver* createOpenGLES1Driver(const SVedidozeCreationParameters& params, io::IFileSystem* io);

} // namespace video
} // namespace duz
