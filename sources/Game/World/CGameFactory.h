// The game's COLLADA factories. CGameFactory builds every node whose
// user-property text gives "billboard" the value 1 as a
// CustomBillboardSceneNode; it is the factory the city's extra references
// and the world objects load their scenes with. CGameBillboardFactory makes
// the root of a whole scene a billboard (scenes that are one billboard: the
// lock-on marker, the pickups' glows); the nodes inside stay plain.
#pragma once

#include "collada/CColladaFactory.h"

class CGameFactory : public duz::collada::CColladaFactory
{
public:
    //! The one instance, made on first use and kept to the end.
    static CGameFactory* getInstance();

    duz::collada::CSceneNode* createNode(const duz::collada::CColladaDatabase& db,
                                         const duz::collada::SNode& node) override;

    //! Whether the record's user property gives "billboard" the value 1.
    static bool isBillboardRecord(const duz::collada::SNode& node);
};

class CGameBillboardFactory : public duz::collada::CColladaFactory
{
public:
    duz::collada::IRootSceneNode* createScene(const duz::collada::CColladaDatabase& db) override;
};
