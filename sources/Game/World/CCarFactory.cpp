/*
 * Builds the car-specific objects of a COLLADA scene and defines how they are prepared and
 * bounded. The create methods override the base factory's, so scene building reaches them through
 * that interface. A morphing mesh starts out changed, blends on its first preparation, then rests
 * until setChanged is called again. The skinned node derives its world box from its local one, so
 * both follow the source mesh rather than the deformed vertices.
 */
#include "World/CCarFactory.h"

#include "Core/Application.h"
#include "World/CGameFactory.h"
#include "World/CustomBillboardSceneNode.h"

#include "collada/CColladaSkinnedMesh.h"
#include "collada/CSceneNode.h"
#include "core/DuzAlloc.h"
#include "device/VedidozeDevice.h"

using namespace duz;

CCarFactory* CCarFactory::getInstance()
{
    static CCarFactory factory;
    return &factory;
}

scene::IColladaMesh* CCarFactory::createMorph(const collada::CColladaDatabase& db,
                                              const collada::SController& controller)
{
    if (!controller)
        return nullptr;
    // Without an application or a device the mesh is still made, with a null driver; only an empty
    // controller yields no mesh.
    Application* app = Application::GetInstance();
    VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return DUZ_NEW CCarMorphingMesh(db, controller, device ? device->getVideoDriver() : nullptr);
}

collada::CSceneNode* CCarFactory::createNode(const collada::CColladaDatabase& db, const collada::SNode& node)
{
    // The same rule as the game's factory: "billboard" of value 1.
    if (CGameFactory::isBillboardRecord(node))
        return DUZ_NEW CustomBillboardSceneNode(db, node);
    return DUZ_NEW collada::CSceneNode(db, node);
}

scene::IMeshSceneNode* CCarFactory::createSkinNode(const collada::CColladaDatabase&, scene::IColladaMesh* mesh,
                                                   collada::IRootSceneNode* root, const void*)
{
    // The default SNode carries nothing over from the document's node; the constructor adds the
    // origin, an identity rotation and unit scale.
    return DUZ_NEW CustomSkinnedMeshSceneNode(mesh, root, collada::SNode());
}

// ---- the morphing mesh ----

CCarMorphingMesh::CCarMorphingMesh(const collada::CColladaDatabase& db, const collada::SController& controller,
                                   video::IVideoDriver* driver)
    : CColladaMorphingMesh(db, controller, false, driver)
{
}

u32 CCarMorphingMesh::onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver, u32 buffer)
{
    if (!m_changed)
        return 16;
    const u32 r = CColladaMorphingMesh::onPrepareBufferForRendering(step, driver, buffer);
    m_changed = false;
    return r;
}

// ---- the body's skinned node ----

CustomSkinnedMeshSceneNode::CustomSkinnedMeshSceneNode(scene::IColladaMesh* mesh, collada::IRootSceneNode* root,
                                                       const collada::SNode& node)
    : CSkinnedMeshSceneNode(mesh, root, node, -1, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1),
                            core::vector3df(1, 1, 1))
{
}

const core::aabbox3d<f32>& CustomSkinnedMeshSceneNode::getBoundingBox() const
{
    // A mesh of another type, or a skin with no source, falls back to the base node's box.
    if (auto* skin = dynamic_cast<scene::CColladaSkinnedMesh*>(Mesh))
        if (scene::IColladaMesh* source = skin->getSourceMesh())
            return source->getBoundingBox();
    return CSkinnedMeshSceneNode::getBoundingBox();
}

const core::aabbox3d<f32> CustomSkinnedMeshSceneNode::getTransformedBoundingBox() const
{
    const core::aabbox3d<f32>& box = getBoundingBox();
    const core::matrix4& m = getAbsoluteTransformation();
    // Each axis of the result from the matrix columns applied to the
    // box's extremes, then translated.
    f32 lo[3], hi[3];
    const f32 bmin[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    const f32 bmax[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    for (int i = 0; i < 3; ++i)
    {
        // Both bounds start at the translation, held in elements 12 to 14.
        lo[i] = hi[i] = m[12 + i];
        for (int j = 0; j < 3; ++j)
        {
            // A negative element swaps the ends: with -2 and extremes 1 and 3, a is -2 and b is
            // -6, so the low bound takes b and the high bound a.
            const f32 a = m[j * 4 + i] * bmin[j];
            const f32 b = m[j * 4 + i] * bmax[j];
            lo[i] += a < b ? a : b;
            hi[i] += a < b ? b : a;
        }
    }
    m_transformedBox = core::aabbox3d<f32>(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    return m_transformedBox;
}
