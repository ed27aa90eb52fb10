#include "World/CCustomSceneManager.h"

#include "World/CLowResCitySceneManager.h"

#include "core/DuzAlloc.h"
#include "io/CAttributes.h"
#include "os/os.h"
#include "scene/CBatchMesh.h"
#include "scene/CBatchSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "video/EVideoDriverOptions.h"
#include "video/IVideoDriver.h"

using namespace duz;
using namespace duz::scene;

namespace
{

const f32 kCityDepthFar = 0.8f;
// With the low-resolution city drawn, the full city keeps the near part of
// the city's depth range and the low-resolution city the rest, so that a
// full-detail building always stands before the low-resolution one.
const f32 kDetailDepthFar = 0.7f;
const f32 kLowResStart = 0.6f;
// A segment up to this long and wide is detail (a building, a kerb, a tree);
// larger ones (the ground's) are drawn as far as the view reaches.
const f32 kDetailExtent = 3000.0f;

bool isCompiledPass(E_SCENE_NODE_RENDER_PASS pass)
{
    return pass == ESNRP_AUTOMATIC || pass == ESNRP_SOLID || pass == ESNRP_TRANSPARENT;
}

s32 indexOf(const core::array<ISceneNode*>& list, const ISceneNode* node)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i] == node)
            return static_cast<s32>(i);
    return -1;
}

void eraseEvery(core::array<ISceneNode*>& list, const ISceneNode* node)
{
    for (u32 i = list.size(); i-- > 0;)
        if (list[i] == node)
            list.erase(i);
}

} // namespace

CCustomSceneManager::CCustomSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                         gui::ICursorControl* cursorControl, IMeshCache* cache,
                                         gui::IGUIEnvironment* guiEnvironment)
    : CSceneManager(driver, fs, cursorControl, cache, guiEnvironment)
{
    m_compileList.set_granularity(1);
}

CCustomSceneManager::~CCustomSceneManager()
{
    CSceneManager::removeAll();
    releaseOwnedState();
    clearDeletionList();
    m_compileList.clear();
    m_pendingEntries.clear();
}

void CCustomSceneManager::releaseOwnedState()
{
    if (m_lowRes)
    {
        m_lowRes->removeAll();
        m_lowRes->drop();
        m_lowRes = nullptr;
    }
    for (u32 i = 0; i < m_compiledNodes.size(); ++i)
        m_compiledNodes[i]->drop();
    m_compiledNodes.clear();
}

// ---- registration ----

u32 CCustomSceneManager::registerNodeForRendering(ISceneNode* node, const video::SMaterial* material,
                                                  void* renderData, E_SCENE_NODE_RENDER_PASS pass)
{
    const u32 listed = CSceneManager::registerNodeForRendering(node, material, renderData, pass);
    // Only a registration that made an entry is held: an entry that is never
    // drawn would never give its reference back.
    if (m_compiling && listed && node && isCompiledPass(pass))
    {
        node->grab();
        const s32 at = indexOf(m_compileList, node);
        if (at < 0)
        {
            m_compileList.push_back(node);
            m_pendingEntries.push_back(1);
        }
        else
        {
            ++m_pendingEntries[static_cast<u32>(at)];
        }
    }
    return listed;
}

void CCustomSceneManager::OnRegisterSceneNode()
{
    const bool batch = m_batchNode && !m_compiling;
    if (batch)
    {
        m_batchNode->OnRegisterSceneNode();
        m_batchNode->setVisible(true);
    }
    // By index: a node's registration may not change the list, but reading
    // its size each time costs nothing.
    for (u32 i = 0; i < RenderableNodeList.size(); ++i)
        RenderableNodeList[i]->OnRegisterSceneNode();
    if (batch)
        m_batchNode->setVisible(true);
}

void CCustomSceneManager::setDetailDistance(f32 distance)
{
    m_detailDistance = distance;
    if (m_batchNode)
        m_batchNode->setDetailCulling(distance, kDetailExtent);
}

void CCustomSceneManager::reframeCamera(f32 farValue)
{
    ICameraSceneNode* camera = ActiveCamera;
    camera->setFarValue(farValue);
    // Not the active camera for the call: it would be listed again for the
    // camera pass.
    ActiveCamera = nullptr;
    camera->OnRegisterSceneNode();
    ActiveCamera = camera;
}

// ---- time ----

void CCustomSceneManager::update(f32 timeMs, bool skipAnimation)
{
    if (timeMs == -123456.0f)
        SceneTime = static_cast<f32>(os::Timer::getTime());
    else
        SceneTime += timeMs;
    if (skipAnimation)
        return;
    // A scene time outside the unsigned range is held at its end.
    u32 time = 0;
    if (SceneTime >= 4294967295.0f)
        time = 0xFFFFFFFFu;
    else if (SceneTime > 0.0f)
        time = static_cast<u32>(SceneTime);
    OnAnimate(time);
}

// ---- the compile release ----

void CCustomSceneManager::releaseCompileList()
{
    for (u32 i = 0; i < m_compileList.size(); ++i)
        if (m_pendingEntries[i] > 0)
            m_compileList[i]->drop();
}

void CCustomSceneManager::compileRelease(ISceneNode* node)
{
    const s32 at = indexOf(m_compileList, node);
    if (at < 0 || m_pendingEntries[static_cast<u32>(at)] == 0)
        return;
    u32& pending = m_pendingEntries[static_cast<u32>(at)];
    --pending;
    if (pending > 0)
    {
        node->drop();
        return;
    }
    // The last entry: releaseCompileList already gave back one of the
    // registration's references, so the node holds what it held before the
    // compile. Held by its parent alone, it goes once every pass is drawn:
    // removing it now would take away nodes below it whose entries are
    // still waiting in the lists.
    if (node->getReferenceCount() == 1 && node->getParent())
    {
        node->grab();
        m_compiledNodes.push_back(node);
    }
}

void CCustomSceneManager::removeCompiledNodes()
{
    // Deepest first: a node goes only once it has no children left, so a
    // node that still carries something that stays (a light, a camera, a
    // node held elsewhere) stays with it.
    bool removed = true;
    while (removed)
    {
        removed = false;
        for (u32 i = 0; i < m_compiledNodes.size(); ++i)
        {
            ISceneNode* node = m_compiledNodes[i];
            if (!node->getParent() || !node->getChildren().empty())
                continue;
            ISceneNode* parent = node->getParent();
            eraseEvery(RenderableNodeList, node);
            node->remove();
            removed = true;
            // The ancestors it leaves empty go too, up to the top.
            for (ISceneNode* up = parent; up;)
            {
                ISceneNode* next = up->getParent();
                if (up->getChildren().empty() && next)
                {
                    eraseEvery(RenderableNodeList, up);
                    up->remove();
                }
                up = next;
            }
        }
    }
    for (u32 i = 0; i < m_compiledNodes.size(); ++i)
        m_compiledNodes[i]->drop();
    m_compiledNodes.set_used(0);
}

// ---- drawing ----

void CCustomSceneManager::renderSolidPass()
{
    CurrentRenderPass = ESNRP_SOLID;
    SolidNodeList.sort();
    for (u32 i = 0; i < SolidNodeList.size(); ++i)
    {
        SolidNodeList[i].Node->render(SolidNodeList[i].RenderData);
        if (m_compiling)
            compileRelease(SolidNodeList[i].Node);
    }
}

void CCustomSceneManager::drawAll(ISceneNode*)
{
    video::IVideoDriver* driver = getVideoDriver();
    if (!driver)
        return;

    driver->setDepthRange(0.0f, kCityDepthFar);
    Parameters.setAttribute("drawn", 0);
    driver->setOption(video::EVDO_ZWRITE_ON_TRANSPARENT, Parameters.getAttributeAsBool("Allow_ZWrite_On_Transparent"));

    CamWorldPos.set(0, 0, 0);
    if (ActiveCamera)
    {
        ActiveCamera->OnRegisterSceneNode();
        CamWorldPos = ActiveCamera->getAbsolutePosition();
    }

    OnRegisterSceneNode();

    if (m_compiling)
        releaseCompileList();

    CurrentRenderPass = ESNRP_CAMERA;
    for (u32 i = 0; i < CameraList.size(); ++i)
        CameraList[i].Node->render(CameraList[i].RenderData);
    CameraList.set_used(0);

    CurrentRenderPass = ESNRP_LIGHT;
    driver->deleteAllDynamicLights();
    driver->setAmbientLight(AmbientLight);
    LightList.sort();
    const u32 lights = core::min_(driver->getMaximalDynamicLightAmount(), LightList.size());
    for (u32 i = 0; i < lights; ++i)
        LightList[i].Node->render(LightList[i].RenderData);
    LightList.set_used(0);

    const bool lowResDrawn = !m_compiling && m_lowRes && ActiveCamera && m_detailDistance > 0.0f;
    if (lowResDrawn)
        driver->setDepthRange(0.0f, kDetailDepthFar);
    renderSolidPass();
    Parameters.setAttribute("drawn", static_cast<s32>(SolidNodeList.size()));
    SolidNodeList.set_used(0);
    if (lowResDrawn)
        drawLowResCity();

    // The sky stands behind the whole city: it alone uses the far fifth of
    // the depth range.
    if (!m_compiling)
    {
        driver->setDepthRange(0.0f, 1.0f);
        CurrentRenderPass = ESNRP_SKY_BOX;
        for (u32 i = 0; i < SkyBoxList.size(); ++i)
            SkyBoxList[i].Node->render(SkyBoxList[i].RenderData);
        SkyBoxList.set_used(0);
        driver->setDepthRange(0.0f, lowResDrawn ? kDetailDepthFar : kCityDepthFar);
    }

    CurrentRenderPass = ESNRP_SHADOW;
    for (u32 i = 0; i < ShadowNodeList.size(); ++i)
        ShadowNodeList[i].Node->render(ShadowNodeList[i].RenderData);
    if (!ShadowNodeList.empty())
        driver->drawStencilShadow(true, ShadowColor, ShadowColor, ShadowColor, ShadowColor);
    ShadowNodeList.set_used(0);

    CurrentRenderPass = ESNRP_TRANSPARENT;
    TransparentNodeList.sort();
    for (u32 i = 0; i < TransparentNodeList.size(); ++i)
    {
        TransparentNodeList[i].Node->render(TransparentNodeList[i].RenderData);
        if (m_compiling)
            compileRelease(TransparentNodeList[i].Node);
    }
    TransparentNodeList.set_used(0);

    if (m_compiling)
        removeCompiledNodes();

    clearDeletionList();
    CurrentRenderPass = ESNRP_NONE;
}

void CCustomSceneManager::drawLowResCity()
{
    video::IVideoDriver* driver = getVideoDriver();
    ICameraSceneNode* camera = ActiveCamera;
    const f32 farValue = camera->getFarValue();
    // The low-resolution manager draws from the camera's far value on: for
    // the call, the far value is a little short of the detail distance, so
    // that a building just past it at the picture's edge (the detail is
    // culled by distance, the slice by depth) is not cut off. Nearer, each
    // low-resolution building lies behind its own full one.
    camera->setFarValue(m_detailDistance * kLowResStart);
    driver->setDepthRange(kDetailDepthFar, kCityDepthFar);
    m_lowRes->drawAll(static_cast<ISceneManager*>(this));
    // It draws its solid pass alone: what its batch listed for the others
    // goes, or the lists would grow by a frame's entries every frame.
    m_lowRes->TransparentNodeList.set_used(0);
    m_lowRes->ShadowNodeList.set_used(0);
    m_lowRes->SkyBoxList.set_used(0);
    m_lowRes->LightList.set_used(0);
    m_lowRes->CameraList.set_used(0);
    driver->setDepthRange(0.0f, kDetailDepthFar);
    reframeCamera(farValue);
    camera->render(nullptr);
}

// ---- the batch ----

void CCustomSceneManager::compileBatch()
{
    if (!m_batchNode)
    {
        CBatchMesh<SBoundedSegment>* mesh = DUZ_NEW CBatchMesh<SBoundedSegment>(true);
        BatchNode* node = DUZ_NEW BatchNode(-1, mesh, true);
        // The grid's shape through its attributes, the rest of the node's
        // state carried over unchanged.
        io::CAttributes attributes(nullptr);
        node->serializeAttributes(&attributes);
        attributes.setAttribute("GridWidth", 16);
        attributes.setAttribute("GridHeight", 16);
        attributes.setAttribute("UpAxis", 2);
        node->deserializeAttributes(&attributes);
        node->build();
        m_batchNode = node;
        getRootSceneNode()->addChild(node);
        node->setVisible(m_drawBatch);
        node->setAutomaticCulling(EAC_FRUSTUM_BOX);
        node->setDetailCulling(m_detailDistance, kDetailExtent);
        node->drop();
        mesh->drop();
    }

    disableCulling();
    m_compiling = true;
    m_batchNode->compile(m_batchRoot ? m_batchRoot : getRootSceneNode(), kCompileVertexBytes, kCompileIndexBytes);
    if (IBatchMesh* mesh = m_batchNode->getBatchMesh())
        mesh->quantizeComponents(false, false);
    enableCulling();
    m_compiling = false;
}

void CCustomSceneManager::toggleDrawBatch()
{
    m_drawBatch = !m_drawBatch;
    if (m_batchNode)
        m_batchNode->setVisible(m_drawBatch);
}

// ---- the low-resolution city ----

CLowResCitySceneManager* CCustomSceneManager::getLowResCitySceneManager()
{
    if (!m_lowRes)
        m_lowRes = DUZ_NEW CLowResCitySceneManager(Driver, FileSystem, CursorControl, MeshCache, GUIEnvironment);
    return m_lowRes;
}

void CCustomSceneManager::setLowResCity(ISceneNode* node)
{
    m_lowResCity = node;
    CLowResCitySceneManager* lowRes = getLowResCitySceneManager();
    if (!node)
        return;
    lowRes->getRootSceneNode()->addChild(node);
    lowRes->getRootSceneNode()->OnAnimate(0);
}

// ---- removal and tidying ----

void CCustomSceneManager::removeAll()
{
    CSceneManager::removeAll();
    // The listed nodes are gone with the tree.
    RenderableNodeList.set_used(0);
    releaseOwnedState();
    clearDeletionList();
}

void CCustomSceneManager::DropScene(ISceneNode* node)
{
    if (!node)
        return;
    if (node->getReferenceCount() > 1)
        node->drop();
    for (ISceneNode* child : node->getChildren())
        DropScene(child);
}

void CCustomSceneManager::clean()
{
    // The root is this manager, whose references are its owner's business.
    for (ISceneNode* child : getRootSceneNode()->getChildren())
        DropScene(child);
    m_compileList.clear();
    m_pendingEntries.clear();
    m_batchNode = nullptr;
}

void CCustomSceneManager::CleanParents(ISceneNode* node)
{
    while (node)
    {
        ISceneNode* parent = node->getParent();
        if (node->getChildren().empty())
            node->remove();
        node = parent;
    }
}
