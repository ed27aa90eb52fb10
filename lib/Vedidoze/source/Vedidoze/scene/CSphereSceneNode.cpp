/*
 * Keeps a sphere mesh in step with a radius and two polygon counts. The constructor builds the
 * mesh, and the node holds its reference until the destructor or a rebuild in
 * deserializeAttributes drops it. Registration hands over a non-null marker, which render must get
 * back before it draws buffer 0. The bounding box and material come from the mesh itself, so both
 * change with a rebuild.
 */
#include "scene/CSphereSceneNode.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/CGeometryCreator.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace scene
{

namespace
{

// Only compared with null in render, never followed as a pointer.
void* const kSphereDrawData = reinterpret_cast<void*>(1);

} // namespace

CSphereSceneNode::CSphereSceneNode(f32 radius, u32 polyCountX, u32 polyCountY, ISceneNode* /*parent*/,
                                   ISceneManager* /*manager*/, s32 id, const core::vector3df& position,
                                   const core::vector3df& rotation, const core::vector3df& scale)
    : IMeshSceneNode(id, position, core::quaternion(rotation), scale), Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f),
      Radius(radius), PolyCountX(polyCountX), PolyCountY(polyCountY)
{
    Mesh = CGeometryCreator::createSphereMesh(Radius, PolyCountX, PolyCountY);
}

CSphereSceneNode::~CSphereSceneNode()
{
    if (Mesh)
        Mesh->drop();
}

void CSphereSceneNode::OnRegisterSceneNode()
{
    if (IsVisible && SceneManager && Mesh && Mesh->getMeshBufferCount())
        SceneManager->registerNodeForRendering(this, &Mesh->getMeshBuffer(0)->getMaterial(), kSphereDrawData,
                                               ESNRP_AUTOMATIC);
    ISceneNode::OnRegisterSceneNode();
}

void CSphereSceneNode::render(void* renderData)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !Mesh)
        return;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    if (!renderData || !Mesh->getMeshBufferCount())
        return;
    const IMeshBuffer* buffer = Mesh->getMeshBuffer(0);
    driver->setMaterial(buffer->getMaterial());
    driver->drawMeshBuffer(buffer);
}

const core::aabbox3d<f32>& CSphereSceneNode::getBoundingBox() const
{
    return Mesh ? Mesh->getBoundingBox() : Box;
}

video::SMaterial& CSphereSceneNode::getMaterial(u32 i)
{
    if (i == 0 && Mesh && Mesh->getMeshBufferCount())
        return Mesh->getMeshBuffer(0)->getMaterial();
    return ISceneNode::getMaterial(i);
}

void CSphereSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IMeshSceneNode::serializeAttributes(out, options);
    // These names must match the ones deserializeAttributes reads.
    out->addFloat("Radius", Radius);
    out->addInt("PolyCountX", static_cast<s32>(PolyCountX));
    out->addInt("PolyCountY", static_cast<s32>(PolyCountY));
}

void CSphereSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    const f32 oldRadius = Radius;
    const u32 oldX = PolyCountX;
    const u32 oldY = PolyCountY;

    Radius = in->getAttributeAsFloat("Radius");
    PolyCountX = static_cast<u32>(in->getAttributeAsInt("PolyCountX"));
    PolyCountY = static_cast<u32>(in->getAttributeAsInt("PolyCountY"));
    // Older files give one count for both directions.
    const u32 polyCount = static_cast<u32>(in->getAttributeAsInt("PolyCount"));
    // The single count steps in only when both others read 0: a PolyCount of 12 then gives 12 by
    // 12, while counts of 0 and 8 stay as they are.
    if (PolyCountX == 0 && PolyCountY == 0)
        PolyCountX = PolyCountY = polyCount;
    // Held above zero before the comparison below, so a stored radius of 0 is compared, and built,
    // as 0.0001.
    if (Radius < 0.0001f)
        Radius = 0.0001f;

    if (oldRadius < Radius - 0.000001f || oldRadius > Radius + 0.000001f || oldX != PolyCountX ||
        oldY != PolyCountY)
    {
        // A mesh pointer or material reference taken from this node earlier may dangle after this
        // drop.
        if (Mesh)
            Mesh->drop();
        Mesh = CGeometryCreator::createSphereMesh(Radius, PolyCountX, PolyCountY);
    }

    IMeshSceneNode::deserializeAttributes(in, options);
}

ISceneNode* CSphereSceneNode::clone(ISceneNode* newParent, ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;

    CSphereSceneNode* copy = DUZ_NEW CSphereSceneNode(Radius, PolyCountX, PolyCountY, newParent, newManager, ID,
                                                      RelativeTranslation);
    copy->cloneMembers(this);
    // The copy has built its own mesh, so the material in its buffer must be copied separately.
    copy->getMaterial(0) = getMaterial(0);
    if (newParent)
    {
        // The parent must take its reference before the copy's creation reference is dropped; in
        // the other order the copy would be destroyed.
        newParent->addChild(copy);
        copy->drop();
    }
    return copy;
}

} // namespace scene
} // namespace duz
