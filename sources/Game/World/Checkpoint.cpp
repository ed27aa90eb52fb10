/*
 * Shows or hides a marker by the camera's distance and keeps its object list in step with that
 * state. Update compares the distance with FLAG_SHOWN and calls show or hide only when the two
 * disagree, so the scene node is taken or dropped once per crossing and not every frame. Enabling
 * can also open a tutorial menu, guarded by a static flag that all checkpoints share.
 */
#include "World/Checkpoint.h"

#include "Gameplay/Mission.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CameraManager.h"
#include "States/MenuManager.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/ObjectRecords.h"

#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

bool Checkpoint::s_bTutoCallContact = false;

Checkpoint::Checkpoint(int recordType) : Transformation(recordType) {}

duz::scene::ISceneNode* Checkpoint::grabSceneNode(int dataWords, void*** data)
{
    duz::scene::ISceneNode* node = Transformation::grabSceneNode(dataWords, data);
    // Both the animator list and the timeline can be missing; the node is then returned with its
    // animation untouched.
    if (node && !node->getAnimators().empty())
        if (duz::scene::ITimelineController* timeline = (*node->getAnimators().begin())->getTimelineCtrl())
        {
            timeline->setClip(0);
            timeline->setLoop(true);
        }
    return node;
}

void Checkpoint::SetPosition(const duz::core::vector3df& position)
{
    // Stored even without a node, because Update measures from m_position while the checkpoint is
    // hidden.
    m_position = position;
    if (m_sceneNode)
    {
        m_sceneNode->setPosition(position);
        m_sceneNode->updateAbsolutePosition();
    }
}

void Checkpoint::moveToList(int list)
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom)
        return;
    // The old list lets go before the new one takes the object, so it is not in two lists at once.
    if (getList())
        getList()->Remove(this);
    gom->getObjectList(list)->Add(this);
}

void Checkpoint::show()
{
    // With a negative pool no node is taken, but the flag and the list still change.
    if (getScenePool() >= 0)
        grabSceneNode(0, nullptr);
    m_flags |= FLAG_SHOWN;
    moveToList(0);
}

void Checkpoint::hide()
{
    if (getScenePool() >= 0)
        dropSceneNode();
    m_flags &= ~FLAG_SHOWN;
    moveToList(1);
}

void Checkpoint::Update(int ms)
{
    if (CameraManager* camera = CameraManager::getInstance())
    {
        // Squares are compared to save a root: 10000 * 10000 = 100000000. At exactly that distance
        // a shown checkpoint stays and a hidden one appears.
        const float d = camera->getPosition().getDistanceFromSQ(m_position);
        const bool shown = (m_flags & FLAG_SHOWN) != 0;
        if (shown && d > static_cast<float>(SHOW_DISTANCE_SQ))
            hide();
        else if (!shown && d <= static_cast<float>(SHOW_DISTANCE_SQ))
            show();
    }
    Transformation::Update(ms);
}

void Checkpoint::enable()
{
    Transformation::enable();
    // The contact's checkpoint (metatype 26) explains the call to the
    // contact once, after the current mission has failed at least once and
    // outside cut-scenes, when the scripts show tutorials.
    ScriptManager* scripts = ScriptManager::getExistingInstance();
    if (!scripts || !scripts->areTutorialsEnabled() || GetMetatype() != CONTACT_METATYPE || s_bTutoCallContact ||
        scripts->isInCinematic())
        return;
    const Mission* mission = scripts->getMission();
    if (!mission || mission->failureCount() <= 0)
        return;
    // Set before the menu opens, so a later enable of any checkpoint stops at the test above.
    s_bTutoCallContact = true;
    MenuManager* menus = MenuManager::getInstance();
    menus->setTutorialIds(TUTORIAL_CONTACT_TITLE, TUTORIAL_CONTACT_TEXT);
    if (menus->getDepth() > 0)
        menus->popAll(false);
    menus->push("Tutorial", true);
}

void Checkpoint::Load(const Structs::Checkpoint& record)
{
    Transformation::Load(record, nullptr);
    m_radius = record.radius;
    m_secondStored = record.storedValue1;
    m_firstStored = record.storedValue0;
    m_storedFlag = record.storedFlag;
}
