// A Quake 3 level: three meshes (level geometry, the surfaces driven by
// shaders, billboards), the shader scripts its surfaces name and its
// entity list.
#pragma once

#include "scene/IAnimatedMesh.h"
#include "scene/IQ3Shader.h"

namespace duz
{
namespace scene
{

class IQ3LevelMesh : public IAnimatedMesh
{
public:
    //! Drops mesh 0, 1 or 2 early; other numbers and released meshes are ignored.
    virtual void releaseMesh(s32 index) = 0;
    //! A shader by name, loading its script file on demand; null when none.
    virtual const quake3::SShader* getShader(const c8* name, bool fileNameIsValid = true) = 0;
    //! The shader list entry of the low 16 bits of index, or null.
    virtual const quake3::SShader* getShader(u32 index) const = 0;
    //! The entities, sorted by name.
    virtual quake3::tQ3EntityList* getEntityList() = 0;
};

} // namespace scene
} // namespace duz
