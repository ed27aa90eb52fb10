/*
 * Maps scene node type codes and names to the add operations of a scene manager. The constructor
 * fills one table of code and name pairs, which the listing and lookup methods read. Creation by
 * name finds the code in that table and then goes through the same switch as creation by code. A
 * new type therefore needs both a table entry and a case: without the entry it cannot be found by
 * name, and without the case it gives null.
 */
#include "scene/CDefaultSceneNodeFactory.h"

#include "scene/IAnimatedMeshSceneNode.h"
#include "scene/IBillboardSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IDummyTransformationSceneNode.h"
#include "scene/ILightSceneNode.h"
#include "scene/IParticleSystemSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ITerrainSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ITextSceneNode.h"
#include "scene/IVolumeLightSceneNode.h"

#include <cstring>

namespace duz
{
namespace scene
{

CDefaultSceneNodeFactory::CDefaultSceneNodeFactory(ISceneManager* manager) : Manager(manager)
{
    // The order here is the order callers see when they list types by index: 0 gives "cube" and 18
    // gives "volumeLight". The index is unrelated to the type code, so a lookup by code or name
    // has to search.
    const SSceneNodeTypePair pairs[] = {
        {ESNT_CUBE, "cube"},
        {ESNT_SPHERE, "sphere"},
        {ESNT_TEXT, "text"},
        {ESNT_WATER_SURFACE, "waterSurface"},
        {ESNT_TERRAIN, "terrain"},
        {ESNT_SKY_BOX, "skyBox"},
        {ESNT_SHADOW_VOLUME, "shadowVolume"},
        {ESNT_OCT_TREE, "octTree"},
        {ESNT_MESH, "mesh"},
        {ESNT_LIGHT, "light"},
        {ESNT_EMPTY, "empty"},
        {ESNT_DUMMY_TRANSFORMATION, "dummyTransformation"},
        {ESNT_CAMERA, "camera"},
        {ESNT_BILLBOARD, "billBoard"},
        {ESNT_ANIMATED_MESH, "animatedMesh"},
        {ESNT_PARTICLE_SYSTEM, "particleSystem"},
        {ESNT_CAMERA_MAYA, "cameraMaya"},
        {ESNT_CAMERA_FPS, "cameraFPS"},
        {ESNT_VOLUME_LIGHT, "volumeLight"},
    };
    SupportedSceneNodeTypes.set_used(0);
    for (const SSceneNodeTypePair& pair : pairs)
        SupportedSceneNodeTypes.push_back(pair);
}

ISceneNode* CDefaultSceneNodeFactory::addSceneNode(ESCENE_NODE_TYPE type, ISceneNode* parent)
{
    // Each case below calls the manager, so without one nothing can be created, by code or by
    // name.
    if (!Manager)
        return nullptr;
    // Neutral placement shared by the cases; zero serves as position and, where one is asked for,
    // as rotation.
    const core::vector3df zero(0, 0, 0);
    const core::vector3df one(1.0f, 1.0f, 1.0f);
    const video::SColor white(255, 255, 255, 255);
    switch (type)
    {
    case ESNT_CUBE:
        return Manager->addCubeSceneNode(10.0f, parent, -1, zero, zero, one);
    case ESNT_SPHERE:
        return Manager->addSphereSceneNode(5.0f, 16, parent, -1, zero, zero, one);
    case ESNT_MESH:
        // There is no mesh to give yet, so null goes in together with a final true. The animated
        // mesh and octree cases do the same, while the water surface call has no such flag and is
        // refused.
        return Manager->addMeshSceneNode(nullptr, parent, -1, zero, zero, one, true);
    case ESNT_ANIMATED_MESH:
        return Manager->addAnimatedMeshSceneNode(nullptr, parent, -1, zero, zero, one, true);
    case ESNT_LIGHT:
        return Manager->addLightSceneNode(parent, zero, video::SColorf(1.0f, 1.0f, 1.0f, 1.0f), 100.0f, -1);
    case ESNT_EMPTY:
        return Manager->addEmptySceneNode(parent, -1);
    case ESNT_DUMMY_TRANSFORMATION:
        return Manager->addDummyTransformationSceneNode(parent, -1);
    case ESNT_CAMERA:
        return Manager->addCameraSceneNode(parent, zero, core::vector3df(0, 0, 100), -1);
    case ESNT_BILLBOARD:
        return Manager->addBillboardSceneNode(parent, core::dimension2d<f32>(10.0f, 10.0f), zero, -1, white, white);
    case ESNT_PARTICLE_SYSTEM:
        return Manager->addParticleSystemSceneNode(true, parent, -1, zero, zero, one);
    case ESNT_TERRAIN:
        // The cast gives the null a type, which selects the overload taking a c8 pointer.
        return Manager->addTerrainSceneNode(static_cast<const c8*>(nullptr), parent, -1, zero, zero, one, white, 4,
                                            ETPS_17, 0, true);
    case ESNT_OCT_TREE:
        // The mesh comes later, through the "Mesh" attribute of a scene file.
        return Manager->addOctTreeSceneNode(static_cast<IMesh*>(nullptr), parent, -1, 128, true);
    case ESNT_SKY_BOX:
        return Manager->addSkyBoxSceneNode(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, parent, -1);
    case ESNT_VOLUME_LIGHT:
        return Manager->addVolumeLightSceneNode(parent, -1, 32, 32, video::SColor(51, 0, 230, 180),
                                                video::SColor(0, 0, 0, 0), zero, zero, one);
    case ESNT_WATER_SURFACE:
        // No mesh to give: the manager refuses, so this answers null.
        return Manager->addWaterSurfaceSceneNode(nullptr, 2.0f, 300.0f, 10.0f, parent, -1, zero, zero, one);
    case ESNT_TEXT:
        // No font to give: the manager refuses, so this answers null.
        return Manager->addTextSceneNode(nullptr, L"example", video::SColor(100, 255, 255, 255), parent, zero, -1);
    case ESNT_CAMERA_MAYA:
        return Manager->addCameraSceneNodeMaya(parent, -1500.0f, 200.0f, 1500.0f, -1);
    case ESNT_CAMERA_FPS:
        return Manager->addCameraSceneNodeFPS(parent, 100.0f, 500.0f, -1, nullptr, 0, false, 0.0f);
    // A shadow volume needs a mesh node to cast it.
    default:
        // A listed type can still end here: "shadowVolume" is found by name and then gives null.
        // Callers must check the result even for names taken from the table.
        return nullptr;
    }
}

ISceneNode* CDefaultSceneNodeFactory::addSceneNode(const c8* typeName, ISceneNode* parent)
{
    // An unknown or null name becomes ESNT_UNKNOWN, which the switch has no case for, so the
    // answer is null.
    return addSceneNode(getTypeFromName(typeName), parent);
}

ESCENE_NODE_TYPE CDefaultSceneNodeFactory::getCreateableSceneNodeType(u32 index) const
{
    return index < SupportedSceneNodeTypes.size() ? SupportedSceneNodeTypes[index].Type : ESNT_UNKNOWN;
}

const c8* CDefaultSceneNodeFactory::getCreateableSceneNodeTypeName(u32 index) const
{
    // The pointer refers to the string stored in the table, so it is valid only while the factory
    // exists. The table is not changed after construction.
    return index < SupportedSceneNodeTypes.size() ? SupportedSceneNodeTypes[index].TypeName.c_str() : nullptr;
}

const c8* CDefaultSceneNodeFactory::getCreateableSceneNodeTypeName(ESCENE_NODE_TYPE type) const
{
    // Walks the table in order and answers with the first match; a code that is not listed falls
    // through to null.
    for (u32 i = 0; i < SupportedSceneNodeTypes.size(); ++i)
        if (SupportedSceneNodeTypes[i].Type == type)
            return SupportedSceneNodeTypes[i].TypeName.c_str();
    return nullptr;
}

ESCENE_NODE_TYPE CDefaultSceneNodeFactory::getTypeFromName(const c8* name) const
{
    // The test comes first because strcmp must not be given null. The comparison is exact, so
    // "skybox" does not find "skyBox".
    if (!name)
        return ESNT_UNKNOWN;
    for (u32 i = 0; i < SupportedSceneNodeTypes.size(); ++i)
        if (std::strcmp(SupportedSceneNodeTypes[i].TypeName.c_str(), name) == 0)
            return SupportedSceneNodeTypes[i].Type;
    return ESNT_UNKNOWN;
}

} // namespace scene
} // namespace duz
