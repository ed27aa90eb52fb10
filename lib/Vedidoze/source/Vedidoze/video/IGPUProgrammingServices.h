// Creation of shader materials. No driver of this system compiles shaders:
// every operation answers -1 (no new material type).
#pragma once

#include "core/duzTypes.h"
#include "video/EMaterialTypes.h"

namespace duz
{
namespace io
{
class IReadFile;
} // namespace io

namespace video
{

// Only pointers to it pass through this interface, so the declaration is enough here.
class IShaderConstantSetCallBack;

// Vertex shader versions a high-level shader may be compiled for.
enum E_VERTEX_SHADER_TYPE
{
    EVST_VS_1_1 = 0,
    EVST_VS_2_0,
    EVST_VS_2_a,
    EVST_VS_3_0,
    // Follows the last target, so it equals 4 and valid targets are 0 to 3. Keep it last when
    // adding a target.
    EVST_COUNT
};

// Pixel shader versions a high-level shader may be compiled for.
enum E_PIXEL_SHADER_TYPE
{
    // The values count up from here without gaps, so an entry put in the middle renumbers those
    // after it.
    EPST_PS_1_1 = 0,
    EPST_PS_1_2,
    EPST_PS_1_3,
    EPST_PS_1_4,
    EPST_PS_2_0,
    EPST_PS_2_a,
    EPST_PS_2_b,
    EPST_PS_3_0,
    // Equals 8, the number of targets before it; not a target itself.
    EPST_COUNT
};

// The driver's second base; not reference counted.
class IGPUProgrammingServices
{
public:
    // Virtual, so that deleting through a pointer to this base destroys the whole object. Holding
    // such a pointer does not keep the object alive.
    virtual ~IGPUProgrammingServices() {}

    // Each returns the new material type, or -1.
    virtual s32 addHighLevelShaderMaterial(const c8* vertexShaderProgram, const c8* vertexShaderEntryPointName,
                                           E_VERTEX_SHADER_TYPE vsCompileTarget, const c8* pixelShaderProgram,
                                           const c8* pixelShaderEntryPointName,
                                           E_PIXEL_SHADER_TYPE psCompileTarget,
                                           IShaderConstantSetCallBack* callback = nullptr,
                                           E_MATERIAL_TYPE baseMaterial = EMT_SOLID, s32 userData = 0) = 0;
    // The programs are named by file here, while the overload below takes open files. A bare
    // nullptr for both programs fits the two overloads equally well and does not compile; give it
    // a type.
    virtual s32 addHighLevelShaderMaterialFromFiles(const c8* vertexShaderProgramFileName,
                                                    const c8* vertexShaderEntryPointName,
                                                    E_VERTEX_SHADER_TYPE vsCompileTarget,
                                                    const c8* pixelShaderProgramFileName,
                                                    const c8* pixelShaderEntryPointName,
                                                    E_PIXEL_SHADER_TYPE psCompileTarget,
                                                    IShaderConstantSetCallBack* callback = nullptr,
                                                    E_MATERIAL_TYPE baseMaterial = EMT_SOLID, s32 userData = 0) = 0;
    // A class that overrides just one of these two overloads hides the other from calls made
    // through that class.
    virtual s32 addHighLevelShaderMaterialFromFiles(io::IReadFile* vertexShaderProgram,
                                                    const c8* vertexShaderEntryPointName,
                                                    E_VERTEX_SHADER_TYPE vsCompileTarget,
                                                    io::IReadFile* pixelShaderProgram,
                                                    const c8* pixelShaderEntryPointName,
                                                    E_PIXEL_SHADER_TYPE psCompileTarget,
                                                    IShaderConstantSetCallBack* callback = nullptr,
                                                    E_MATERIAL_TYPE baseMaterial = EMT_SOLID, s32 userData = 0) = 0;
    // Every parameter has a default, so a call may name no program at all. Defaults of a virtual
    // method come from the static type of the caller's pointer, so an override should repeat the
    // same values.
    virtual s32 addShaderMaterial(const c8* vertexShaderProgram = nullptr, const c8* pixelShaderProgram = nullptr,
                                  IShaderConstantSetCallBack* callback = nullptr,
                                  E_MATERIAL_TYPE baseMaterial = EMT_SOLID, s32 userData = 0) = 0;
    // Test the result against -1, not for zero or truth: 0 is the number of EMT_SOLID, and -1
    // counts as true.
    virtual s32 addShaderMaterialFromFiles(io::IReadFile* vertexShaderProgram, io::IReadFile* pixelShaderProgram,
                                           IShaderConstantSetCallBack* callback = nullptr,
                                           E_MATERIAL_TYPE baseMaterial = EMT_SOLID, s32 userData = 0) = 0;
    // Unlike addShaderMaterial, both programs must be passed, since only the callback, base
    // material and user data have defaults.
    virtual s32 addShaderMaterialFromFiles(const c8* vertexShaderProgramFileName,
                                           const c8* pixelShaderProgramFileName,
                                           IShaderConstantSetCallBack* callback = nullptr,
                                           E_MATERIAL_TYPE baseMaterial = EMT_SOLID, s32 userData = 0) = 0;
};

} // namespace video
} // namespace duz
