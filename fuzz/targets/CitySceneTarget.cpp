// A city scene (".bcol") as the game prepares it: built through the game's
// factory (user properties read for billboards), its external references
// replaced by the scenes they name (every other file name reads one fixed
// model, the tree billboard group, whose own levels, billboard and
// collision quad then go the same way), level-of-detail groups made,
// collision quads made into collision sets, pivots stripped, filtering set,
// the meshes flattened, and the sets released.
#include "FuzzInput.h"
#include "FuzzServices.h"
#include "FuzzTargets.h"

#include "Core/Application.h"
#include "Interface/CameraManager.h"
#include "World/CGameFactory.h"
#include "World/CollisionBodyDef.h"
#include "World/CustomBillboardSceneNode.h"
#include "World/LODSceneNode.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "support/BcolBuilder.h"
#include "support/CitySceneBuilder.h"
#include "support/TestDevice.h"

namespace rookfuzz
{

namespace
{

// A device whose files, whatever their names, are one model.
class FuzzCityDevice : public testsupport::TestDevice
{
public:
    FuzzCityDevice() : TestDevice(testsupport::nullParams())
    {
        Side = DUZ_NEW FuzzSideFileSystem();
        FileSystem->drop();
        FileSystem = Side;
    }
    FuzzSideFileSystem* Side;
};

struct FuzzCity
{
    FuzzCity()
    {
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        // A few kilobytes sharing child arrays reach the reader's node limit
        // in every build, and this target builds each input twice besides
        // its references: under the sanitizers 100,000 nodes a build take
        // seconds. The limit's path is the same at 500.
        duz::collada::CColladaDatabase::MaxBuildNodes = 500;
        device = new FuzzCityDevice();
        Application::GetInstance()->setDevice(device);
        device->grab();
        model = testsupport::BcolBuilder::write(testsupport::treeScene()).bytes;
        device->Side->setSideFile(model.data(), model.size(), true);
    }
    FuzzCityDevice* device;
    std::vector<std::uint8_t> model;
};

volatile unsigned g_citySink = 0;

void walkCity(duz::scene::ISceneNode* node)
{
    char value[16];
    for (const char* key : {"billboard", "lod", "lodmax"})
        if (ZA3DAdavi::getProperty(node->getUserPropertyStr(), key, value, sizeof(value)))
            g_citySink = g_citySink + static_cast<unsigned char>(value[0]);
    if (auto* set = static_cast<CollisionBodyDef*>(node->getGameData()))
        g_citySink = g_citySink + set->m_bodyDefs.size() + set->m_shapeDefs.size();
    for (duz::scene::ISceneNode* child : node->getChildren())
        walkCity(child);
}

} // namespace

int fuzzCityScene(const std::uint8_t* data, std::size_t size)
{
    static FuzzCity* city = new FuzzCity();
    // The game camera: the level groups measure from it, the billboards face it.
    if (duz::scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera())
        camera->setPosition(duz::core::vector3df(300, -200, 150));
    {
        FuzzMemoryFile file(data, size, "fuzz_city.bcol");
        duz::scene::ISceneNode* scene =
            duz::collada::CColladaDatabase::constructScene(file.get(), true, false, CGameFactory::getInstance());
        if (scene)
        {
            // Level groups are made of scenes fresh from their file, as
            // AddXRef makes them: here of a second copy of the input.
            FuzzMemoryFile again(data, size, "fuzz_city_levels.bcol");
            if (duz::scene::ISceneNode* copy = duz::collada::CColladaDatabase::constructScene(
                    again.get(), false, false, CGameFactory::getInstance()))
            {
                if (LODSceneNode* lod = ZA3DAdavi::parseSceneNodeForLOD(copy, nullptr))
                {
                    city->device->getSceneManager()->getRootSceneNode()->addChild(lod);
                    lod->OnAnimate(5);
                    lod->OnRegisterSceneNode();
                    g_citySink = g_citySink + static_cast<unsigned>(lod->getLODLevel());
                    lod->getTransformedBoundingBox();
                    lod->remove();
                    lod->drop();
                }
                copy->drop();
            }
            ZA3DAdavi::AddXRef(scene);
            ZA3DAdavi::CleanNode(scene);
            duz::scene::ISceneNode* mesh = ZA3DAdavi::FindAMesh(scene);
            ZA3DAdavi::CreateStaticBodies(scene, mesh, mesh, nullptr);
            ZA3DAdavi::SetMaterialFiltering(scene, false, true);
            ZA3DAdavi::SetColor(scene, duz::video::SColor(0), ZA3DAdavi::COLOR_EMISSIVE);
            walkCity(scene);
            // The billboards the factory made face the camera and play.
            duz::scene::ISceneManager* smgr = city->device->getSceneManager();
            smgr->getRootSceneNode()->addChild(scene);
            scene->OnAnimate(10);
            scene->OnAnimate(43);
            ZA3DAdavi::AddToSceneMgr(scene, smgr->getRootSceneNode());
            ZA3DAdavi::freeGameData(smgr->getRootSceneNode());
            scene->drop();
            smgr->getRootSceneNode()->removeAll();
        }
    }
    CameraManager::clean();
    // Every file goes, the input and the model under each name it was read by.
    duz::collada::CResFileManager::s_Inst->unloadAll();
    return 0;
}

} // namespace rookfuzz
