// A list of meshes, one per frame.
#pragma once

#include "scene/IMesh.h"

namespace duz
{
namespace scene
{

enum E_ANIMATED_MESH_TYPE
{
    // The no-type value of the base.
    EAMT_UNKNOWN = 0,
    EAMT_MD2 = 1,
    EAMT_MD3 = 2,
    // Static meshes of the OBJ and STL loaders.
    EAMT_OBJ = 3,
    EAMT_BSP = 4,
    // Static meshes of the 3D Studio, Ogre and LightWave loaders.
    EAMT_3DS = 5,
    EAMT_LMTS = 7,
    EAMT_CSM = 8,
    EAMT_OCT = 9,
    EAMT_SKINNED = 10
};

class IAnimatedMesh : public IMesh
{
public:
    core::string<c8> getUserProperty() const override { return UserProperty; }

    virtual u32 getFrameCount() const = 0;
    virtual IMesh* getMesh(s32 frame, s32 detailLevel = 255, s32 startFrameLoop = -1, s32 endFrameLoop = -1) = 0;
    virtual E_ANIMATED_MESH_TYPE getMeshType() const { return EAMT_UNKNOWN; }

protected:
    core::string<c8> UserProperty;
};

} // namespace scene
} // namespace duz
