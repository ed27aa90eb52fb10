/*
 * Draws this manager's solid nodes with a camera borrowed from another manager, in the depth range
 * that begins where that camera normally stops. drawAll changes the camera's two planes, registers
 * and renders with it, then restores the planes and hands it back. Without an active camera
 * nothing is drawn.
 */
#include "World/CLowResCitySceneManager.h"

#include "scene/ICameraSceneNode.h"
#include "video/EVideoDriverOptions.h"
#include "video/IVideoDriver.h"

using namespace duz;
using namespace duz::scene;

CLowResCitySceneManager::CLowResCitySceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                                 gui::ICursorControl* cursorControl, IMeshCache* cache,
                                                 gui::IGUIEnvironment* guiEnvironment)
    : CCustomSceneManager(driver, fs, cursorControl, cache, guiEnvironment)
{
}

CLowResCitySceneManager::~CLowResCitySceneManager() = default;

void CLowResCitySceneManager::drawAll(ISceneManager* mainManager)
{
    video::IVideoDriver* driver = getVideoDriver();
    // What the driver batched so far is drawn with the projection it was
    // submitted under, before this call changes it.
    const bool batching = driver && driver->getOption(video::EVDO_BATCHING);
    if (batching)
        driver->setOption(video::EVDO_BATCHING, false);

    ICameraSceneNode* camera = mainManager ? mainManager->getActiveCamera() : nullptr;
    if (camera)
    {
        // This reference keeps the camera alive while mainManager does not hold it as active; the
        // drop after the hand-back pairs with it.
        camera->grab();
        mainManager->setActiveCamera(nullptr);

        const f32 nearValue = camera->getNearValue();
        const f32 farValue = camera->getFarValue();
        // A camera with near 10 and far 5000, and m_nearPlane at its initial 20000, gives a pass
        // from 5000 to 20000, so the two ranges meet without overlapping.
        camera->setNearValue(farValue);
        camera->setFarValue(m_nearPlane);
        camera->OnRegisterSceneNode();
        camera->render(nullptr);

        setActiveCamera(camera);
        OnRegisterSceneNode();
        if (m_compiling)
            releaseCompileList();

        renderSolidPass();
        SolidNodeList.set_used(0);
        if (m_compiling)
            removeCompiledNodes();

        camera->setNearValue(nearValue);
        camera->setFarValue(farValue);
        camera->OnRegisterSceneNode();
        camera->render(nullptr);

        mainManager->setActiveCamera(camera);
        camera->drop();
    }

    if (batching)
        driver->setOption(video::EVDO_BATCHING, true);
}
