/*
 * Places a node by a whole matrix, storing the matrix as given beside the position, rotation and
 * scale taken from it. Only setRelativeTransformationMatrix updates both; writing through the
 * reference from the getter changes the stored matrix alone.
 */
#include "scene/CDummyTransformationSceneNode.h"

#include "core/DuzAlloc.h"

namespace duz
{
namespace scene
{

CDummyTransformationSceneNode::CDummyTransformationSceneNode(s32 id)
    : IDummyTransformationSceneNode(id, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1),
                                    core::vector3df(1.0f, 1.0f, 1.0f))
{
    setAutomaticCulling(EAC_OFF);
}

ISceneNode* CDummyTransformationSceneNode::clone()
{
    CDummyTransformationSceneNode* copy = DUZ_NEW CDummyTransformationSceneNode(ID);
    copy->cloneMembers(this);
    // Copied directly, so shear in the matrix survives, which rebuilding it from the placement
    // would lose.
    copy->RelativeTransformationMatrix = RelativeTransformationMatrix;
    copy->Box = Box;
    return copy;
}

void CDummyTransformationSceneNode::setRelativeTransformationMatrix(const core::matrix4& mat)
{
    RelativeTransformationMatrix = mat;
    // Elements 12 to 14 hold the translation.
    setPosition(core::vector3df(mat[12], mat[13], mat[14]));
    setRotation(rotationOfMatrix(mat));
    setScale(scaleOfMatrix(mat));
}

} // namespace scene
} // namespace duz
