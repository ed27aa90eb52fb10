// What a material renderer may ask of the driver that applies its material:
// sending the fixed-function states of a material (against the material the
// GL holds), shader constants (which no driver of this system supports) and
// the driver itself.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace video
{

class IVideoDriver;
class SMaterial;

class IMaterialRendererServices
{
public:
    virtual ~IMaterialRendererServices() {}

    //! Sends the basic states of material that differ from lastMaterial
    //! (all of them with resetAllRenderstates).
    virtual void setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                                      bool resetAllRenderstates) = 0;

    //! A shader constant by name; false when it could not be set.
    virtual bool setVertexShaderConstant(const c8* name, const f32* floats, int count) = 0;
    //! Shader constants by register.
    virtual void setVertexShaderConstant(const f32* data, s32 startRegister, s32 constantAmount = 1) = 0;
    virtual bool setPixelShaderConstant(const c8* name, const f32* floats, int count) = 0;
    virtual void setPixelShaderConstant(const f32* data, s32 startRegister, s32 constantAmount = 1) = 0;

    virtual IVideoDriver* getVideoDriver() = 0;
};

} // namespace video
} // namespace duz
