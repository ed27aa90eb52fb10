// Kinds of video driver. Textures and driver bindings report the kind of the
// driver that made them, so that a driver can refuse objects not its own.
#pragma once

namespace duz
{
namespace video
{

// A 32-bit value: a caller may ask the device for any type number, and the
// device refuses the ones it does not offer.
enum E_DRIVER_TYPE : int
{
    // The driver base, which draws nothing; also the dummy texture's kind.
    EDT_NULL = 0,
    // The shared OpenGL ES driver core, its textures and bindings.
    EDT_OPENGL_COMMON = 8,
    // What the program asks the device for: the OpenGL ES 1.x driver.
    EDT_OPENGL_ES = 9,
    // Reported by the OpenGL ES 1.x driver and its textures.
    EDT_OPENGL_ES1 = 10
};

} // namespace video
} // namespace duz
