// A root for COLLADA builds in tests: the registry part of a scene root on
// an empty node, without the engine root's lazy animation, so tests see
// what the database and the objects put into the lists.
#pragma once

#include "collada/IRootSceneNode.h"
#include "scene/CEmptySceneNode.h"

namespace testsupport
{

class ColladaTestRoot : public duz::collada::IRootSceneNode, public duz::scene::CEmptySceneNode
{
public:
    explicit ColladaTestRoot(const duz::collada::CColladaDatabase& db)
        : duz::collada::IRootSceneNode(db), duz::scene::CEmptySceneNode(-1)
    {
    }
    duz::scene::ISceneNode* getSceneNode() override { return this; }
};

} // namespace testsupport
