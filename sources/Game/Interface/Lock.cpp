/*
 * Hangs one shared billboard over the locked target and recolours it from the target's health.
 * getInstance builds the marker on first use; setTarget then moves its node under the target's
 * scene node, and render, called each frame, picks the colour from the time since the cycle began.
 * A marker whose scene could not be built still tracks its target, but has nothing to show.
 */
#include "Interface/Lock.h"

#include "Core/Logs.h"

#include "Core/Application.h"
#include "World/CGameFactory.h"
#include "World/CustomBillboardSceneNode.h"
#include "World/LevelObject.h"

#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ISceneManager.h"

#include <cstdio>

Lock* Lock::s_lock = nullptr;

namespace
{
const char* const kLockScenePath = "./sfx_lock.bcol";
// Object kind of vehicles.
const int kLockVehicleKind = 3;
} // namespace

Lock* Lock::getInstance()
{
    // A marker without a node counts as built too, so a failed load is not tried again until clean
    // has run.
    if (!s_lock)
        s_lock = new Lock(kLockScenePath, nullptr, false);
    return s_lock;
}

void Lock::clean()
{
    delete s_lock;
    s_lock = nullptr;
}

unsigned Lock::now()
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return duz::os::Timer::getRealTime();
}

Lock::Lock(const char* path, duz::scene::ISceneNode*, bool)
{
    // The factory outlives every scene it builds.
    static CGameBillboardFactory billboardFactory;
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::scene::ISceneManager* smgr = device ? device->getSceneManager() : nullptr;
    duz::scene::ISceneNode* root = smgr ? smgr->getRootSceneNode() : nullptr;
    duz::scene::ISceneNode* scene = root ? duz::collada::CColladaDatabase::constructScene(path, &billboardFactory)
                                         : nullptr;
    // The cast also accepts null, so a missing device, root or file and a scene of another type
    // all end in the error branch, which releases whatever was built.
    m_node = dynamic_cast<CustomBillboardSceneNode*>(scene);
    if (!m_node)
    {
        char line[320];
        std::snprintf(line, sizeof line, "Lock: cannot build the lock-on marker from %s", path ? path : "(null)");
        Logs::error(line);
        if (scene)
            scene->drop();
    }
    else
    {
        m_node->setLength(CYCLE_MS);
        CustomBillboardSceneNode::setChildrenMaterialType(m_node, duz::video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        const duz::video::E_MATERIAL_FLAG off[] = {duz::video::EMF_ZBUFFER, duz::video::EMF_ZWRITE_ENABLE,
                                                   duz::video::EMF_BACK_FACE_CULLING, duz::video::EMF_LIGHTING};
        for (duz::video::E_MATERIAL_FLAG flag : off)
            CustomBillboardSceneNode::setChildrenMaterialFlag(m_node, flag, false);
        // The root takes its own reference before the one from construction is dropped; in the
        // other order the node would be destroyed before it was attached.
        root->addChild(m_node);
        m_node->drop();
    }
    m_cycleStart = now();
}

Lock::~Lock() = default;

void Lock::setTarget(LevelObject* target)
{
    m_target = target;
    if (!m_node)
        return;
    if (!target)
    {
        m_node->setParent(nullptr);
        return;
    }
    const bool vehicle = LevelObject::s_type[target->GetMetatype()] == kLockVehicleKind;
    const float scale = vehicle ? 2.0f : 1.0f;
    m_node->setScale(duz::core::vector3df(scale, scale, scale));
    m_node->m_heightOffset = vehicle ? VEHICLE_HEIGHT : 0;
    m_node->setParent(target->getSceneNode());
}

int Lock::healthBlue(int health, int maxHealth)
{
    if (maxHealth <= 0)
        return 0;
    // With 75 of 100 health the share is 0.25 and the result 63, so render paints green 192 and
    // blue 63. Health above the maximum makes the share negative, hence the lower limit.
    float share = 1.0f - static_cast<float>(health) / static_cast<float>(maxHealth);
    if (share < 0)
        share = 0;
    else if (share > 1)
        share = 1;
    return static_cast<int>(share * 255.0f);
}

void Lock::render()
{
    if (!m_target)
        return;
    // The target is not owned but is read every frame, so it has to be unlocked with setTarget
    // before it is destroyed.
    const int health = m_target->getHealth();
    if (health <= 0)
    {
        m_target = nullptr;
        if (m_node)
        {
            m_node->setParent(nullptr);
            m_node->setVisible(false);
        }
        return;
    }
    if (!m_node)
        return;
    // A cycle begun at 4294967040 and a clock that has wrapped to 256 still give 512 ms.
    const unsigned t = now();
    // Differences, so that the cycle survives the clock wrapping round.
    const unsigned into = t - m_cycleStart;
    if (into < CYCLE_WHITE_MS)
    {
        const int v = healthBlue(health, m_target->getMaxHealth());
        CustomBillboardSceneNode::setColor(m_node, duz::video::SColor(255, 0, 255 - v, v));
    }
    else if (into < CYCLE_MS)
    {
        CustomBillboardSceneNode::setColor(m_node, duz::video::SColor(255, 255, 255, 255));
    }
    else
    {
        // Restarts from the present time, so a long pause is not caught up. No colour is set in
        // this frame; the marker keeps its last one until the next render.
        m_cycleStart = t;
    }
    m_node->setVisible(true);
}
