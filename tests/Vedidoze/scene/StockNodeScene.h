// A scene over the fake driver for the stock node tests: two extra material
// types, one drawn opaque and one transparent, and a camera at the origin
// looking along +z.
#pragma once

#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "support/FakeVideoDriver.h"
#include "video/IMaterialRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport
{

class StockNodeRenderer : public duz::video::IMaterialRenderer
{
public:
    explicit StockNodeRenderer(bool transparent) : Transparent(transparent) {}
    bool isTransparent() const override { return Transparent; }
    duz::u32 getVertexAttributeMask() const override { return 0; }
    bool Transparent;
};

class StockNodeScene : public testing::Test
{
protected:
    void SetUp() override
    {
        duz::scene::CSceneManager::resetStats();
        Driver = new FakeVideoDriver();
        StockNodeRenderer* opaque = new StockNodeRenderer(false);
        StockNodeRenderer* transparent = new StockNodeRenderer(true);
        OpaqueType = static_cast<duz::u32>(Driver->addMaterialRenderer(opaque));
        TransparentType = static_cast<duz::u32>(Driver->addMaterialRenderer(transparent));
        opaque->drop();
        transparent->drop();
        Manager = new duz::scene::CSceneManager(Driver, nullptr, nullptr);
        Camera = new duz::scene::CCameraSceneNode(-1, duz::core::vector3df(0, 0, 0),
                                                  duz::core::vector3df(0, 0, 100));
        Manager->addChild(Camera);
        Manager->setActiveCamera(Camera);
        Camera->drop();
    }
    void TearDown() override
    {
        Manager->drop();
        Driver->drop();
        duz::scene::CSceneManager::resetStats();
    }

    // Attaches a node made by the test and lets go of the creation reference.
    template <class Node>
    Node* attach(Node* node)
    {
        Manager->addChild(node);
        node->drop();
        return node;
    }

    // One frame; the draw records of it are left in the driver.
    void drawFrame()
    {
        Driver->clearDraws();
        Manager->update(0, false);
        Manager->drawAll();
    }

    // The draw records of one kind.
    std::vector<FakeVideoDriver::DrawRecord> drawsOf(const char* call) const
    {
        std::vector<FakeVideoDriver::DrawRecord> out;
        for (const FakeVideoDriver::DrawRecord& r : Driver->draws())
            if (r.call == call)
                out.push_back(r);
        return out;
    }

    FakeVideoDriver* Driver = nullptr;
    duz::scene::CSceneManager* Manager = nullptr;
    duz::scene::CCameraSceneNode* Camera = nullptr;
    duz::u32 OpaqueType = 0;
    duz::u32 TransparentType = 0;
};

} // namespace testsupport
