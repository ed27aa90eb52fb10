// A null-driver device held by the application, in a scratch folder that is
// the working directory, for the scene utilities, the collision sets, the
// level-of-detail node and the game's factories: scenes are written there
// by the builders and built back through the game's factory. The camera
// manager and the ramp ids start afresh for every test.
#pragma once

#include "Core/Application.h"
#include "Interface/CameraManager.h"
#include "World/CGameFactory.h"
#include "World/ZA3DAdavi.h"

#include "support/BcolBuilder.h"
#include "support/CitySceneBuilder.h"
#include "support/ScratchFolderTest.h"
#include "support/SceneTestNodes.h"
#include "support/TestDevice.h"

#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/SMaterial.h"

#include <fstream>
#include <string>
#include <vector>

namespace scenetest
{

//! A node of any type with materials of its own and an id.
class MaterialNode : public testsupport::JournalSceneNode
{
public:
    MaterialNode(const char* name, duz::scene::ESCENE_NODE_TYPE type, duz::u32 materials = 0, const char* uid = "")
        : JournalSceneNode(name), Materials(materials), Uid(uid)
    {
        Type = type;
    }
    duz::u32 getMaterialCount() const override { return static_cast<duz::u32>(Materials.size()); }
    duz::video::SMaterial& getMaterial(duz::u32 i) override { return Materials[i]; }
    void notifyMaterialChanged() override { ++Notified; }
    const duz::c8* getUID() const override { return Uid.c_str(); }
    const duz::c8* getUserPropertyStr() const override { return Property.empty() ? nullptr : Property.c_str(); }

    std::vector<duz::video::SMaterial> Materials;
    std::string Uid;
    std::string Property;
    int Notified = 0;
};

class SceneUtilityTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        resetProcess();
        Application::ResetInstance();
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        Device = Application::GetInstance()->getDevice();
        Smgr = Device->getSceneManager();
        ZA3DAdavi::resetJumpIds();
        CameraManager::clean();
    }
    void TearDown() override
    {
        CameraManager::clean();
        Application::ResetInstance();
        resetProcess();
        ScratchFolderTest::TearDown();
    }
    static void resetProcess()
    {
        duz::CDuzFactory::reset();
        duz::os::Printer::reset();
        duz::os::Timer::reset();
        duz::resetProcessBufferHeap();
    }

    //! Writes the document as the file name in the scratch folder.
    void write(const std::string& name, const testsupport::BcolDocument& doc)
    {
        const std::vector<std::uint8_t> bytes = testsupport::BcolBuilder::write(doc).bytes;
        put(name, std::string(bytes.begin(), bytes.end()));
    }
    //! The written scene built through the factory (the caller's reference).
    duz::scene::ISceneNode* load(const std::string& name,
                                 duz::collada::CColladaFactory* factory = CGameFactory::getInstance())
    {
        return duz::collada::CColladaDatabase::constructScene(("./" + name).c_str(), factory);
    }
    //! A document of one visual scene holding the nodes.
    static testsupport::BcolDocument sceneOf(std::vector<testsupport::BcolNodeDesc> nodes,
                                             testsupport::BcolDocument doc = testsupport::BcolDocument())
    {
        doc.visualScenes.push_back({"scene", "scene", std::move(nodes)});
        doc.scene = {{6, "#scene"}};
        return doc;
    }

    duz::VedidozeDevice* Device = nullptr;
    duz::scene::ISceneManager* Smgr = nullptr;
};

} // namespace scenetest
