// How a vehicle applies its record and finds the named nodes of its car
// scene, for a vehicle that owns its scene and for one that borrows it from
// its metatype's scene pool.
#include "World/Vehicle.h"

#include "Core/Application.h"
#include "Core/CarSounds.h"
#include "Core/Logs.h"
#include "World/CCarFactory.h"
#include "World/CGameFactory.h"
#include "World/GearProfiles.h"
#include "World/ObjectRecords.h"
#include "World/SceneNodeManager.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "collada/CColladaSkinnedMesh.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"
#include "video/IVideoDriver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace duz;

namespace
{
// The per-instance words of a pooled car scene.
enum SceneWord
{
    // Slots of the word array that prepareScene fills for a pooled scene. takeSceneData reads back
    // slots 0 to 16, and grabSceneNode reads the two pool slots itself. Writer and readers share
    // only these numbers, so a slot that moves or changes its pointer type has to change on both
    // sides.
    W_MORPH = 0,
    W_LEFT_DOOR_ANIMATOR = 1,
    W_RIGHT_DOOR_ANIMATOR = 2,
    W_LEFT_DOOR_DUMMY = 3,
    W_RIGHT_DOOR_DUMMY = 4,
    W_SKIN = 5,
    W_INTERIOR = 6,
    W_BODY_TEXTURE = 7,
    W_DAMAGE_TEXTURE = 8,
    W_DAMAGE_TEXTURE_NODE = 9,
    W_SHADOW = 10,
    // First of four consecutive slots, one per wheel: 11, 12, 13 and 14. That is why the next name
    // starts at 15.
    W_WHEELS = 11,
    W_BODY = 15,
    W_SMOKE_DUMMY = 16,
    // This slot and the next hold pool indices packed into a pointer by poolWord, not addresses,
    // and must never be dereferenced. They are written only when the scene has a smoke dummy.
    W_SMOKE_POOL = 17,
    W_FIRE_POOL = 18
};

// The position in this table is the wheel index used by m_wheelNode and by the wheel slots, so
// reordering the names would swap wheels.
const char* const kWheelNames[4] = {"wheel_front_left-node", "wheel_front_right-node", "wheel_back_left-node",
                                    "wheel_back_right-node"};
const char* const kLightScenes[2] = {"car_light_00.bcol", "car_light_01.bcol"};

// The caller owns the result and frees it with delete[]. Null stays null, while an empty text
// becomes a one-byte array, so users of the copy have to test for both.
char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t n = std::strlen(text);
    // One byte more than the length makes room for the terminator, which the copy below includes:
    // "abc" has length 3 and takes 4 bytes.
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Null when either the application or its device does not exist, so each caller tests the result
// before touching the scene root.
scene::ISceneManager* vehicleSceneManager()
{
    Application* app = Application::GetInstance();
    VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return device ? device->getSceneManager() : nullptr;
}

video::IVideoDriver* vehicleDriver()
{
    Application* app = Application::GetInstance();
    VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}

// Accepts a null root, which lets a lookup be chained without a test. A node that has been moved
// out of the root's subtree is no longer found this way.
scene::ISceneNode* findNode(scene::ISceneNode* root, const char* uid)
{
    return root ? root->getSceneNodeFromUID(uid) : nullptr;
}

// Stops a pooled effect: hidden, its timeline at its start and frozen.
void stopEffect(scene::ISceneNode* node)
{
    if (!node)
        return;
    node->setVisible(false);
    // Only the first animator is rewound; further animators on the node would keep their own
    // timelines.
    if (!node->getAnimators().empty())
        if (scene::ITimelineController* timeline = (*node->getAnimators().begin())->getTimelineCtrl())
        {
            // The jump puts the effect back at its first frame for the next user, and the zero
            // scale keeps time from advancing it while it is idle.
            timeline->jumpTo(timeline->getCurrentClipStart());
            timeline->setScale(0);
        }
}

// Going through intptr_t keeps the sign across the change of width, so a negative index such as -1
// comes back as -1 from wordPool.
void* poolWord(int pool) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(pool)); }
int wordPool(void* word) { return static_cast<int>(reinterpret_cast<std::intptr_t>(word)); }

// Hides the node, returns it to its pool and clears the caller's pointer through the reference.
// Since a null node is ignored, a second call for the same field does nothing. With a negative
// pool the node is only hidden and forgotten.
void giveBack(int pool, scene::ISceneNode*& node)
{
    if (!node)
        return;
    node->setVisible(false);
    if (pool >= 0)
    {
        // Back under the root with the pool's idle instances.
        if (scene::ISceneManager* smgr = vehicleSceneManager())
            if (node->getParent() != smgr->getRootSceneNode())
            {
                // Removing the node releases its parent's reference, which could be the last one.
                // The extra reference keeps it alive until the root has taken its own.
                node->grab();
                node->remove();
                smgr->getRootSceneNode()->addChild(node);
                node->drop();
            }
        SceneNodeManager::getInstance()->drop(pool, node);
    }
    node = nullptr;
}
} // namespace

// Copies the record into the vehicle, duplicating its texts so that the vehicle owns them, and
// then prepares the scene if the vehicle owns one. A pooled vehicle has its fields filled later by
// grabSceneNode. The door file names must be in place before prepareScene runs, because it builds
// the door animators from them.
void Vehicle::Load(const Structs::Vehicle& r)
{
    LevelObject::Load(r, CCarFactory::getInstance());
    m_entryRange = r.entryRange;
    m_kind = r.vehicleKind;
    m_brakePower = static_cast<float>(r.brakePower);
    m_nameTextId = r.nameText;
    // The earlier text is freed before each replacement, so loading again does not leak it.
    // Deleting null is harmless.
    delete[] m_closeDoorAnim;
    m_closeDoorAnim = copyText(r.closeDoorAnimation.get());
    m_rollingDrag = static_cast<float>(r.rollingDrag);
    m_repairPrice = r.repairPrice;
    m_radioStation = r.radioStation;
    m_cameraHeight = r.cameraHeight;
    m_enginePower = static_cast<float>(r.enginePower);
    delete[] m_enterAnim;
    m_enterAnim = copyText(r.enterAnimation.get());
    m_enterAnimSpeed = r.enterAnimationSpeed;
    delete[] m_exitAnim;
    m_exitAnim = copyText(r.exitAnimation.get());
    m_doorAnimSpeed = r.doorAnimationSpeed;
    m_gearProfile = r.gearProfile;
    if (m_gearProfile < 0 || m_gearProfile >= vantorel::vehicle::gear_profiles::PROFILE_COUNT)
    {
        // Only four gearboxes exist: an index past them would read beyond
        // the table.
        char line[96];
        std::snprintf(line, sizeof line, "Vehicle: gear profile %d does not exist, profile 0 used",
                      static_cast<int>(m_gearProfile));
        Logs::error(line);
        m_gearProfile = 0;
    }
    m_health = r.health;
    delete[] m_leftDoorFile;
    m_leftDoorFile = copyText(r.leftDoorAnimation.get());
    m_sensorDistance = static_cast<std::uint32_t>(r.sensorDistance);
    m_cameraTargetDistance = r.cameraTargetDistance;
    m_cameraTargetHeight = r.cameraTargetHeight;
    m_mass = r.mass;
    // Mass times standard gravity gives the weight as a force: a mass of 1000 kg weighs 9806.65 N.
    m_weight = static_cast<float>(m_mass) * 9.80665f;
    m_cameraDistance = r.cameraDistance;
    m_maxHealth = r.maximumHealth;
    m_topSpeedKmh = static_cast<float>(r.topSpeed);
    // Kilometres per hour to metres per second: 180 * 1000 / 3600 = 50. Both values are kept.
    m_topSpeed = m_topSpeedKmh * 1000.0f / 3600.0f;
    m_cameraMinDistance = r.cameraMinimumDistance;
    m_reversePower = static_cast<float>(r.reversePower);
    delete[] m_rightDoorFile;
    m_rightDoorFile = copyText(r.rightDoorAnimation.get());
    m_engineSound = r.engineSound;
    m_springDamping = r.springDamping;
    m_maxExtension = r.maximumExtension;
    m_maxCompression = r.maximumCompression;
    m_springStiffness = r.springStiffness;
    m_steeringSpeedFactor = r.steeringSpeedReduction;
    m_steeringFactor = r.steeringFactor;
    m_grip = r.grip;
    m_damageFactor = r.damageFactor;
    m_maxSteeringAngle = static_cast<float>(r.maximumSteeringAngle);
    m_wheelRadius = r.wheelRadius;
    m_wheelWidth = static_cast<std::uint32_t>(r.wheelWidth);
    m_sensorWidth = static_cast<std::uint32_t>(r.sensorWidth);

    // A negative pool means the scene belongs to this vehicle, so it can be prepared here and the
    // results written straight into the fields. The null word array selects that form of
    // prepareScene.
    if (getScenePool() < 0 && m_sceneNode)
    {
        ZA3DAdavi::SetColor(m_sceneNode, video::SColor(SCENE_EMISSIVE), ZA3DAdavi::COLOR_EMISSIVE);
        ZA3DAdavi::SetColor(m_sceneNode, video::SColor(SCENE_SPECULAR), ZA3DAdavi::COLOR_SPECULAR);
        SetRotation(m_sceneNode->getRotation());
        prepareScene(m_sceneNode, nullptr);
        if (m_flags & FLAG_ENABLED)
            CreateBody();
        // Works on the fields that prepareScene has just set, so it has to come after it.
        // grabSceneNode keeps the same order: fields, body, finish.
        finishScene();
    }

    if (m_explosionAnimator)
        m_explosionAnimator->drop();
    m_explosionAnimator = collada::CColladaDatabase::constructAnimator("./anim_car_explode.bcol",
                                                                       &collada::CColladaDatabase::DefaultFactory);
    // The timeline is borrowed from the animator, so it is fetched again whenever the animator is
    // replaced. Without an animator it becomes null.
    m_explosionTimeline = m_explosionAnimator ? m_explosionAnimator->getTimelineCtrl() : nullptr;

    delete m_carSounds;
    delete m_carSoundParams;
    // Both sound objects are created before the engine type is examined, so they exist even for an
    // engine that stays silent.
    m_carSounds = new CarSounds();
    m_carSoundParams = new CarSoundParameters();
    m_carSoundParams->state = 0;
    switch (m_engineSound)
    {
    case 0:
        Init4CylNaSounds();
        break;
    case 1:
        InitV6naSounds();
        break;
    case 2:
        InitV6TurboSounds();
        break;
    case 3:
        InitV8SportSounds();
        break;
    default:
        // Any other engine stays silent.
        break;
    }

    // Two metatypes replace the driver's metatype and voice; for any other metatype both fields
    // keep the values they had.
    const std::uint8_t metatype = GetMetatype();
    if (metatype == 5)
    {
        m_driverMetatype = 104;
        m_driverVoice = 0;
    }
    else if (metatype == 38)
    {
        m_driverMetatype = 48;
        m_driverVoice = 0;
    }
}

// Looks up the named parts of a car scene, attaches the door animators and detaches the shadow.
// With a word array the results go there and no field of the vehicle changes; with null they go
// into the fields. The door file names come from this vehicle in both cases, so its record must be
// loaded before it prepares a pooled scene.
void Vehicle::prepareScene(scene::ISceneNode* node, void** words)
{
    // The body: its skinned node over the crush morph.
    scene::ISceneNode* skin = findNode(node, "car_body-mesh-morpher-skin");
    CCarMorphingMesh* morph = nullptr;
    // The morph is reached through three casts: skinned node, skinned mesh, source mesh. A missing
    // node or another type at any step leaves morph null, since dynamic_cast of a null pointer
    // gives null.
    if (auto* skinNode = dynamic_cast<collada::CSkinnedMeshSceneNode*>(skin))
        if (auto* skinned = dynamic_cast<scene::CColladaSkinnedMesh*>(skinNode->getColladaMesh()))
            morph = dynamic_cast<CCarMorphingMesh*>(skinned->getSourceMesh());

    collada::CSceneNodeAnimator* doors[2] = {nullptr, nullptr};
    const char* doorFiles[2] = {m_leftDoorFile, m_rightDoorFile};
    for (int side = 0; side < 2; ++side)
    {
        // A null or empty file name means this door has no animation, and its animator stays null.
        if (!doorFiles[side] || !*doorFiles[side])
            continue;
        doors[side] =
            collada::CColladaDatabase::constructAnimator(doorFiles[side], &collada::CColladaDatabase::DefaultFactory);
        if (doors[side])
        {
            // The scene holds it; the vehicle only points at it.
            node->addAnimator(doors[side]);
            doors[side]->drop();
        }
    }

    video::IVideoDriver* driver = vehicleDriver();
    video::ITexture* bodyTexture = driver ? driver->getTexture("./car_texture.tga") : nullptr;
    video::ITexture* damageTexture = driver ? driver->getTexture("./car_texture_damage.tga") : nullptr;

    // The shadow must be looked up before it is moved below, because a search from the car's node
    // can no longer reach it afterwards. From then on the stored pointer is the only way the
    // vehicle gets to it.
    scene::ISceneNode* shadow = findNode(node, "shadow-node");
    if (shadow)
    {
        if (!shadow->getChildren().empty())
            (*shadow->getChildren().begin())->setRenderingLayer(1);
        ZA3DAdavi::SetColor(shadow, video::SColor(0xff000000u), ZA3DAdavi::COLOR_EMISSIVE);
        ZA3DAdavi::SetColor(shadow, video::SColor(0xffffffffu), ZA3DAdavi::COLOR_DIFFUSE);
        ZA3DAdavi::SetColor(shadow, video::SColor(0xffffffffu), ZA3DAdavi::COLOR_AMBIENT);
        ZA3DAdavi::SetColor(shadow, video::SColor(0xffffffffu), ZA3DAdavi::COLOR_SPECULAR);
        ZA3DAdavi::SetMaterialFlag(shadow, video::EMF_FRONT_FACE_CULLING, false);
        ZA3DAdavi::SetMaterialFlag(shadow, video::EMF_BACK_FACE_CULLING, false);
        ZA3DAdavi::SetMaterialFlag(shadow, video::EMF_DIFFUSE_FROM_VERTEX, true);
        // The shadow lies on the ground, not on the tilting car.
        if (scene::ISceneManager* smgr = vehicleSceneManager())
        {
            // Held across the move, because remove() gives up the old parent's reference before
            // the root has taken one.
            shadow->grab();
            shadow->remove();
            smgr->getRootSceneNode()->addChild(shadow);
            shadow->drop();
        }
    }

    scene::ISceneNode* smokeDummy = findNode(node, "dummy_p_smoke_00-node");
    if (words)
    {
        // Each pointer is stored as exactly the type that takeSceneData casts back to. A void
        // pointer carries no type, so storing a derived or base pointer instead could yield a
        // wrong address there.
        words[W_MORPH] = morph;
        words[W_LEFT_DOOR_ANIMATOR] = doors[0];
        words[W_RIGHT_DOOR_ANIMATOR] = doors[1];
        words[W_LEFT_DOOR_DUMMY] = findNode(node, "dummy_door_front_left-node");
        words[W_RIGHT_DOOR_DUMMY] = findNode(node, "dummy_door_front_right-node");
        words[W_SKIN] = skin;
        words[W_INTERIOR] = findNode(node, "interior-node");
        words[W_BODY_TEXTURE] = bodyTexture;
        words[W_DAMAGE_TEXTURE] = damageTexture;
        words[W_DAMAGE_TEXTURE_NODE] = skin;
        words[W_SHADOW] = shadow;
        for (int w = 0; w < 4; ++w)
            words[W_WHEELS + w] = findNode(node, kWheelNames[w]);
        words[W_BODY] = findNode(node, "car_body-node");
        words[W_SMOKE_DUMMY] = smokeDummy;
        // The smoke and fire pools matter only where there is a dummy to hang the effects on.
        // Without one their two words stay unwritten, and grabSceneNode does not read them because
        // it tests the same dummy.
        if (smokeDummy)
        {
            SceneNodeManager* pools = SceneNodeManager::getInstance();
            words[W_SMOKE_POOL] =
                poolWord(pools->findOrCreatePool("./p_smoke_00.bcol", 5, CGameFactory::getInstance()));
            words[W_FIRE_POOL] = poolWord(pools->findOrCreatePool("./p_fire_00.bcol", 5, CGameFactory::getInstance()));
        }
        return;
    }
    m_morph = morph;
    m_doorAnimator[0] = doors[0];
    m_doorAnimator[1] = doors[1];
    m_doorDummy[0] = findNode(node, "dummy_door_front_left-node");
    m_doorDummy[1] = findNode(node, "dummy_door_front_right-node");
    m_skinNode = skin;
    m_interior = findNode(node, "interior-node");
    m_bodyTexture = bodyTexture;
    m_damageTexture = damageTexture;
    m_damageTextureNode = skin;
    m_shadow = shadow;
    // The shadow now hangs under the scene root, outside the car's subtree, so the vehicle holds
    // its own reference. clearSceneFields releases it. The pooled form takes this reference in
    // takeSceneData instead.
    if (m_shadow)
        m_shadow->grab();
    for (int w = 0; w < 4; ++w)
        m_wheelNode[w] = findNode(node, kWheelNames[w]);
    m_bodyNode = findNode(node, "car_body-node");
    m_smokeDummy = smokeDummy;
}

// Reads only the fields, so it serves owned and pooled scenes alike once prepareScene or
// takeSceneData has filled them. Each part may be missing.
void Vehicle::finishScene()
{
    if (auto* skin = dynamic_cast<collada::CSkinnedMeshSceneNode*>(m_skinNode))
        skin->setIsSkinningEnabled(false);
    if (m_bodyNode)
        ZA3DAdavi::SetMaterialFlag(m_bodyNode, video::EMF_BACK_FACE_CULLING, true);
    if (m_interior)
        m_interior->setVisible(false);
}

// Prepares one pooled instance and records its parts in that instance's words, leaving the
// vehicle's fields alone. An array shorter than SCENE_DATA_WORDS is refused, because prepareScene
// writes by fixed slot number without checking the length.
void Vehicle::setupSceneNode(int, scene::ISceneNode* node, int dataWords, void** data)
{
    if (!node || !data || dataWords < SCENE_DATA_WORDS)
        return;
    ZA3DAdavi::SetColor(node, video::SColor(SCENE_EMISSIVE), ZA3DAdavi::COLOR_EMISSIVE);
    ZA3DAdavi::SetColor(node, video::SColor(SCENE_SPECULAR), ZA3DAdavi::COLOR_SPECULAR);
    prepareScene(node, data);
}

// Counterpart of the word-array branch in prepareScene: it copies the stored parts into the
// fields, so taking a pooled scene needs no new search for them. The pointers are borrowed from
// the scene, except for the shadow, which gets a reference of its own.
void Vehicle::takeSceneData(void** data)
{
    m_morph = static_cast<CCarMorphingMesh*>(data[W_MORPH]);
    m_doorAnimator[0] = static_cast<collada::CSceneNodeAnimator*>(data[W_LEFT_DOOR_ANIMATOR]);
    m_doorAnimator[1] = static_cast<collada::CSceneNodeAnimator*>(data[W_RIGHT_DOOR_ANIMATOR]);
    m_doorDummy[0] = static_cast<scene::ISceneNode*>(data[W_LEFT_DOOR_DUMMY]);
    m_doorDummy[1] = static_cast<scene::ISceneNode*>(data[W_RIGHT_DOOR_DUMMY]);
    m_skinNode = static_cast<scene::ISceneNode*>(data[W_SKIN]);
    m_interior = static_cast<scene::ISceneNode*>(data[W_INTERIOR]);
    m_bodyTexture = static_cast<video::ITexture*>(data[W_BODY_TEXTURE]);
    m_damageTexture = static_cast<video::ITexture*>(data[W_DAMAGE_TEXTURE]);
    m_damageTextureNode = static_cast<scene::ISceneNode*>(data[W_DAMAGE_TEXTURE_NODE]);
    m_shadow = static_cast<scene::ISceneNode*>(data[W_SHADOW]);
    if (m_shadow)
        m_shadow->grab();
    for (int w = 0; w < 4; ++w)
        m_wheelNode[w] = static_cast<scene::ISceneNode*>(data[W_WHEELS + w]);
    m_bodyNode = static_cast<scene::ISceneNode*>(data[W_BODY]);
    m_smokeDummy = static_cast<scene::ISceneNode*>(data[W_SMOKE_DUMMY]);
}

// Takes a scene from the pool, adopts its recorded parts and hangs pooled effects on its dummies.
// Both arguments are ignored; the vehicle asks for its own number of words. An owned scene, or one
// already held, goes straight to the base class and sets up nothing again.
scene::ISceneNode* Vehicle::grabSceneNode(int, void***)
{
    if (getScenePool() < 0 || m_sceneNode)
        return LevelObject::grabSceneNode(0, nullptr);
    void** data = nullptr;
    scene::ISceneNode* node = LevelObject::grabSceneNode(SCENE_DATA_WORDS, &data);
    // Without the words there is nothing to adopt, so the node is returned as it is, with no
    // effects and no body.
    if (!node || !data)
        return node;
    takeSceneData(data);
    if (m_smokeDummy)
    {
        // These words were written under the same condition, a smoke dummy being present, so they
        // are valid here.
        m_smokePool = wordPool(data[W_SMOKE_POOL]);
        m_firePool = wordPool(data[W_FIRE_POOL]);
        SceneNodeManager* pools = SceneNodeManager::getInstance();
        for (int k = 0; k < 2; ++k)
            m_lightPool[k] = pools->findOrCreatePool(kLightScenes[k], 8, CGameFactory::getInstance());
        m_policeLightPool = pools->findOrCreatePool("cop_lights.bcol", 8, CGameFactory::getInstance());
        m_smokeNode = pools->grab(m_smokePool, this, 0, nullptr);
        m_fireNode = pools->grab(m_firePool, this, 0, nullptr);
        // Two light scenes for each of two sides make four nodes. The first index picks the scene
        // file, the second the dummy it will hang on.
        for (int k = 0; k < 2; ++k)
            for (int side = 0; side < 2; ++side)
                m_lightNode[k][side] = pools->grab(m_lightPool[k], this, 0, nullptr);
        m_policeLight = pools->grab(m_policeLightPool, this, 0, nullptr);
        if (m_smokeNode)
        {
            // The effects ignore scene lighting. Smoke blends by its alpha, while the fire below
            // adds its colour to what is behind it.
            ZA3DAdavi::SetMaterialFlag(m_smokeNode, video::EMF_LIGHTING, false);
            ZA3DAdavi::SetMaterialType(m_smokeNode, video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
        }
        if (m_fireNode)
            ZA3DAdavi::SetMaterialType(m_fireNode, video::EMT_TRANSPARENT_ADD_COLOR);
        // Lights off until the driving behaviour turns them on.
        for (int k = 0; k < 2; ++k)
            for (int side = 0; side < 2; ++side)
                if (m_lightNode[k][side])
                    m_lightNode[k][side]->setVisible(false);
        if (m_policeLight)
            ZA3DAdavi::SetMaterialFlag(m_policeLight, video::EMF_LIGHTING, false);
        // A pooled instance may have been left partway through its animation by its last user, so
        // each effect starts out hidden and rewound.
        stopEffect(m_smokeNode);
        stopEffect(m_fireNode);
        stopEffect(m_policeLight);
        // As children of the dummy, smoke and fire follow the car's movement. giveBack later moves
        // them under the root again.
        if (m_smokeNode)
            m_smokeDummy->addChild(m_smokeNode);
        if (m_fireNode)
            m_smokeDummy->addChild(m_fireNode);
        m_lightDummy[0] = findNode(node, "dummy_light_01-node");
        m_lightDummy[1] = findNode(node, "dummy_light_02-node");
        m_policeLightDummy = findNode(node, "cop_lights-node");
        // Remembers where each light dummy sits in the scene, as its rest position relative to its
        // parent.
        for (int side = 0; side < 2; ++side)
            if (m_lightDummy[side])
                m_lightRest[side] = m_lightDummy[side]->getPosition();
        // The lights are attached only if both dummies exist. With just one of them, all four
        // nodes stay unattached and hidden.
        if (m_lightDummy[0] && m_lightDummy[1])
            for (int k = 0; k < 2; ++k)
                for (int side = 0; side < 2; ++side)
                    if (m_lightNode[k][side])
                        m_lightDummy[side]->addChild(m_lightNode[k][side]);
        if (m_policeLight && m_policeLightDummy)
            m_policeLightDummy->addChild(m_policeLight);
    }
    // The body is created only after the scene's parts are in the fields, and only for an enabled
    // vehicle.
    if (m_flags & FLAG_ENABLED)
        CreateBody();
    finishScene();
    return node;
}

// An owned scene needs only the base class, and its node fields stay as they are. A pooled one
// also has its effects returned and its borrowed pointers cleared, since the instance may go to
// another vehicle next.
void Vehicle::dropSceneNode()
{
    if (getScenePool() < 0)
    {
        LevelObject::dropSceneNode();
        return;
    }
    // The shadow hangs under the root, so hiding the car's scene would not hide it. This must
    // happen before clearSceneFields forgets the pointer.
    if (m_shadow)
        m_shadow->setVisible(false);
    LevelObject::dropSceneNode();
    // Moves the effects out from under the scene's dummies; otherwise the next vehicle to take
    // this scene would find them still attached.
    giveBackEffects();
    clearSceneFields();
}

void Vehicle::giveBackEffects()
{
    giveBack(m_smokePool, m_smokeNode);
    giveBack(m_firePool, m_fireNode);
    for (int k = 0; k < 2; ++k)
        for (int side = 0; side < 2; ++side)
            giveBack(m_lightPool[k], m_lightNode[k][side]);
    giveBack(m_policeLightPool, m_policeLight);
}

// Only the shadow is released, as it is the one field here with a reference of its own. The other
// pointers are borrowed and simply set to null. Pool indices and light rest positions are kept.
void Vehicle::clearSceneFields()
{
    if (m_shadow)
        m_shadow->drop();
    m_shadow = nullptr;
    m_morph = nullptr;
    m_doorAnimator[0] = m_doorAnimator[1] = nullptr;
    m_doorDummy[0] = m_doorDummy[1] = nullptr;
    m_skinNode = nullptr;
    m_interior = nullptr;
    m_bodyTexture = m_damageTexture = nullptr;
    m_damageTextureNode = nullptr;
    for (scene::ISceneNode*& wheel : m_wheelNode)
        wheel = nullptr;
    m_bodyNode = nullptr;
    m_smokeDummy = nullptr;
    m_lightDummy[0] = m_lightDummy[1] = nullptr;
    m_policeLightDummy = nullptr;
}

// Only a pooled vehicle registers with the pool manager. The word count has to match the one
// grabSceneNode asks for, so that the recorded slots fit.
void Vehicle::WarmUp()
{
    LevelObject::WarmUp();
    const int pool = getScenePool();
    if (pool >= 0)
        SceneNodeManager::getInstance()->manage(pool, this, SCENE_DATA_WORDS);
}

// Walks down the first child of each node until it meets a plain or skinned mesh, and returns that
// node's box unchanged, without applying any parent transform. For a root holding a group holding
// a mesh, the third step returns. Later siblings are not searched. A null node, or a chain that
// ends without a mesh, gives a box of zeros.
core::aabbox3df Vehicle::GetMeshBoundingBox(const scene::ISceneNode* node)
{
    while (node)
    {
        const scene::ESCENE_NODE_TYPE type = node->getType();
        if (type == scene::ESNT_COLLADA_MESH || type == scene::ESNT_COLLADA_SKIN_MESH)
            return node->getBoundingBox();
        if (node->getChildren().empty())
            break;
        node = *node->getChildren().begin();
    }
    return core::aabbox3df(0, 0, 0, 0, 0, 0);
}
