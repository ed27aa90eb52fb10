// The city's parts and the phone's performance profile: the list of world
// descriptors, each part's two scenes, and the profile that sets the
// low-resolution city's distance and the texture-name suffix.
#include "World/ZA3DAdavi.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "Core/WorldDescriptor.h"
#include "World/CCustomSceneManager.h"
#include "World/CGameFactory.h"
#include "World/CLowResCitySceneManager.h"
#include "World/GameObjectManager.h"
#include "World/World.h"

#include "collada/CColladaDatabase.h"
#include "core/DuzAlloc.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneNode.h"
#include "scene/dataFileNames.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstring>

// Loads the city from world descriptors and picks the phone's settings, both read from big-endian
// byte files through DataStream. A descriptor's detailed scene goes under the shared root `city`,
// created when first needed, and its low-detail scene under the low-resolution manager's root. The
// path overloads read a file and hand its bytes to the overloads that parse them.
// `setPerformanceType` turns a device name into the index `s_perfConfig`, which
// `loadPerformanceProfile` then uses to choose a record, so the selector has to run first. Counts
// and sizes are checked against the bytes left before they are used.
duz::scene::ISceneNode* ZA3DAdavi::city = nullptr;
duz::s32 ZA3DAdavi::s_perfConfig = 0;
TrailMgr* ZA3DAdavi::s_trailMgr = nullptr;

namespace
{

// Every string takes at least its four length bytes.
bool cityCountFits(DataStream& in, duz::s32 n) { return n >= 0 && n <= in.Remaining() / 4; }

void cityLog(const char* format, const char* what)
{
    // snprintf cuts the text to 319 characters plus the terminator, so a long path shortens the
    // message instead of overrunning the buffer.
    char line[320];
    std::snprintf(line, sizeof line, format, what ? what : "(null)");
    Logs::error(line);
}

// Lighting, the diffuse-batchable state and fog over a part's scene.
void cityLightAndFog(duz::scene::ISceneNode* node)
{
    ZA3DAdavi::SetMaterialFlag(node, duz::video::EMF_LIGHTING, true);
    ZA3DAdavi::SetMaterialFlag(node, duz::video::EMF_DIFFUSE_FROM_VERTEX, true);
    ZA3DAdavi::SetMaterialFlag(node, duz::video::EMF_FOG_ENABLE, true);
}

// A scene file named by a descriptor: present and inside the data folder.
bool citySceneName(const char* name, const char* what)
{
    // The order matters: a null or empty name is turned away before `acceptDataName` sees it.
    return name && *name && duz::scene::acceptDataName(name, what);
}

} // namespace

// ---- city parts ----

duz::s32 ZA3DAdavi::loadCityDesc(const char* path, char**& names)
{
    names = nullptr;
    World::GetInstance();
    ResStream file(path, 1);
    if (!file.IsLoaded())
    {
        cityLog("ZA3DAdavi: cannot read the city-part list %s", path);
        return 0;
    }
    return loadCityDesc(file.GetPtr(), file.Length(), names);
}

// The list is a count followed by that many strings. The caller owns the result and hands it to
// `freeCityDesc` with the returned count, which can be lower than the count in the file.
duz::s32 ZA3DAdavi::loadCityDesc(const unsigned char* bytes, int size, char**& names)
{
    names = nullptr;
    World::GetInstance();
    BufferStream buffer(0, size, const_cast<unsigned char*>(bytes));
    DataStream in(buffer, DataStream::BIG);
    const duz::s32 count = in.Remaining() >= 4 ? in.ReadInt() : -1;
    // With 12 bytes left, at most 12 / 4 = 3 strings can follow, so a count of 5 is refused before
    // anything is allocated. The -1 set for a missing count fails the same test.
    if (!cityCountFits(in, count))
    {
        Logs::error("ZA3DAdavi: the city-part list's count is negative or beyond the file");
        return 0;
    }
    // An empty list still gets one slot, so `names` is non-null after a good read of zero entries
    // and stays null after a failure.
    names = new char*[static_cast<std::size_t>(count ? count : 1)];
    duz::s32 read = 0;
    while (read < count)
    {
        char* name = in.ReadAndAllocateString();
        if (!name)
        {
            Logs::error("ZA3DAdavi: the city-part list ends in a name whose length lies");
            // Names read so far are kept. Slots from `read` onwards are uninitialised, which is
            // why `read` and not `count` is returned.
            break;
        }
        names[read++] = name;
    }
    return read;
}

// Two allocators are involved: each string goes back through `CustomFree`, the array through
// `delete[]`. Nulling `names` makes a second call return at once.
void ZA3DAdavi::freeCityDesc(char**& names, duz::s32 count)
{
    if (!names)
        return;
    for (duz::s32 i = 0; i < count; ++i)
        CustomFree(names[i]);
    delete[] names;
    names = nullptr;
}

void ZA3DAdavi::loadCityVisual(const WorldDescriptor* descriptor) { loadCityPart(descriptor, city); }

void ZA3DAdavi::forceDespawn(LevelObject* object)
{
    if (GameObjectManager::s_gom)
        GameObjectManager::s_gom->despawn(object);
}

void ZA3DAdavi::loadCityGameObjects(const WorldDescriptor* descriptor, bool spawnPointsOnly)
{
    World::GetInstance()->AddFromDescriptor(descriptor, spawnPointsOnly);
}

// `root` is taken by reference because the first part that builds successfully creates it; later
// parts are added beneath the same node.
void ZA3DAdavi::loadCityPart(const WorldDescriptor* descriptor, duz::scene::ISceneNode*& root)
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    duz::scene::ISceneManager* smgr = device ? device->getSceneManager() : nullptr;
    if (!descriptor || !smgr)
        return;
    duz::video::IVideoDriver* driver = device->getVideoDriver();

    // A failure in the detailed scene is only logged, and the low-detail scene below is still
    // attempted.
    if (citySceneName(descriptor->sceneFile, "city part scene"))
    {
        duz::scene::ISceneNode* scene = duz::collada::CColladaDatabase::constructScene(
            descriptor->sceneFile, &duz::collada::CColladaDatabase::DefaultFactory);
        if (scene)
        {
            // Alpha-reference transparency is meant for the materials that use these two textures,
            // so the type change is conditional on the texture.
            for (const char* alpha : {"props_alpha.tga", "props_alpha_01.tga"})
                SetMaterialTypeCondition(scene, duz::video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF,
                                         driver ? driver->getTexture(alpha) : nullptr);
            AddXRef(scene);
            cityLightAndFog(scene);
            SetMaterialFiltering(scene, false, true);
            SetCulling(scene, duz::scene::EAC_FRUSTUM_BOX);
            if (!root)
            {
                root = smgr->addEmptySceneNode(nullptr, -1);
                // The scene manager's root holds it; the static is a loan.
            }
            root->addChild(scene);
            // Gives up the reference held since construction. It has to follow `addChild`, when
            // the root already holds the scene; earlier, the scene could be destroyed.
            scene->drop();
        }
        else
            cityLog("ZA3DAdavi: the city part scene %s cannot be built", descriptor->sceneFile);
    }
    else
        cityLog("ZA3DAdavi: a city part without a usable scene name (%s)", descriptor->sceneFile);

    if (!citySceneName(descriptor->lowDetailSceneFile, "low-resolution city part scene"))
        return;
    duz::scene::ISceneNode* low =
        duz::collada::CColladaDatabase::constructScene(descriptor->lowDetailSceneFile, CGameFactory::getInstance());
    if (!low)
    {
        cityLog("ZA3DAdavi: the low-resolution scene %s cannot be built", descriptor->lowDetailSceneFile);
        return;
    }
    cityLightAndFog(low);
    auto* custom = dynamic_cast<CCustomSceneManager*>(smgr);
    if (CLowResCitySceneManager* lowRes = custom ? custom->getLowResCitySceneManager() : nullptr)
        lowRes->getRootSceneNode()->addChild(low);
    // Runs whether or not a low-resolution manager was found; without one, nothing has adopted the
    // scene and this releases it.
    low->drop();
}

// Returns the shared root in every case, so a refused name yields whatever was loaded before, or
// null if no part has been built yet.
duz::scene::ISceneNode* ZA3DAdavi::loadCityPart(const char* name)
{
    if (!name || !duz::scene::acceptDataName(name, "world descriptor"))
        return city;
    WorldDescriptor descriptor(name);
    World::GetInstance()->AddFromDescriptor(&descriptor, false);
    loadCityPart(&descriptor, city);
    return city;
}

// ---- performance profiles ----

void ZA3DAdavi::setPerformanceType(const char* deviceName)
{
    // Cleared first, so an unreadable file, a bad count or an unlisted device all leave profile 0
    // selected.
    s_perfConfig = 0;
    ResStream file("./PhonePerformanceSelector.array", 1);
    if (!file.IsLoaded())
    {
        Logs::error("ZA3DAdavi: cannot read ./PhonePerformanceSelector.array");
        return;
    }
    setPerformanceType(file.GetPtr(), file.Length(), deviceName);
}

void ZA3DAdavi::setPerformanceType(const unsigned char* bytes, int size, const char* deviceName)
{
    s_perfConfig = 0;
    BufferStream buffer(0, size, const_cast<unsigned char*>(bytes));
    DataStream in(buffer, DataStream::BIG);
    const duz::s32 profiles = in.Remaining() >= 4 ? in.ReadInt() : -1;
    if (!cityCountFits(in, profiles))
    {
        Logs::error("ZA3DAdavi: the performance selector's count is negative or beyond the file");
        return;
    }
    // The position of the group is the result. With groups {A} and {B, C}, device C matches in the
    // second group and `s_perfConfig` becomes 1.
    for (duz::s32 p = 0; p < profiles; ++p)
    {
        const duz::s32 names = in.Remaining() >= 4 ? in.ReadInt() : -1;
        if (!cityCountFits(in, names))
        {
            Logs::error("ZA3DAdavi: a performance profile's name count is negative or beyond the file");
            return;
        }
        for (duz::s32 n = 0; n < names; ++n)
        {
            char* name = in.ReadAndAllocateString();
            if (!name)
                return;
            // Compared before the name is freed on the next line. A null device name matches
            // nothing, and the index stays 0.
            const bool match = deviceName && std::strcmp(name, deviceName) == 0;
            CustomFree(name);
            if (match)
            {
                s_perfConfig = p;
                return;
            }
        }
    }
}

bool ZA3DAdavi::loadPerformanceProfile(const char* path)
{
    ResStream file(path, 1);
    if (!file.IsLoaded())
    {
        resetPerformanceProfileFields();
        cityLog("ZA3DAdavi: cannot read the performance profiles %s", path);
        return false;
    }
    return loadPerformanceProfile(file.GetPtr(), file.Length());
}

bool ZA3DAdavi::loadPerformanceProfile(const unsigned char* bytes, int size)
{
    // Resetting before parsing means a failed load leaves default values, not those of the
    // previous profile.
    resetPerformanceProfileFields();
    BufferStream buffer(0, size, const_cast<unsigned char*>(bytes));
    DataStream in(buffer, DataStream::BIG);
    const duz::s32 count = in.Remaining() >= 4 ? in.ReadInt() : -1;
    // Zero is refused too, because the fallback to the first record needs at least one.
    if (!cityCountFits(in, count) || count == 0)
    {
        Logs::error("ZA3DAdavi: the performance profiles' count is not a usable one");
        return false;
    }
    // An index past the records (a device listed by a selector made for a
    // longer profile file) takes the first.
    const duz::s32 chosen = s_perfConfig >= 0 && s_perfConfig < count ? s_perfConfig : 0;
    // Records vary in length, each preceded by its size, so reaching the chosen one means stepping
    // over those before it.
    for (duz::s32 r = 0; r < chosen; ++r)
    {
        const duz::s32 skip = in.Remaining() >= 4 ? in.ReadInt() : -1;
        if (skip < 0 || skip > in.Remaining())
        {
            Logs::error("ZA3DAdavi: a performance profile's size runs past the file");
            return false;
        }
        in.Skip(skip);
    }
    // Example: 40 bytes, count 2, index 1, first record 12 bytes long. The count (4), the first
    // size (4), its body (12) and this size (4) take 24 bytes, leaving 16, so the record starts at
    // offset 40 - 16 = 24.
    const duz::s32 length = in.Remaining() >= 4 ? in.ReadInt() : -1;
    if (length < 0 || length > in.Remaining())
    {
        Logs::error("ZA3DAdavi: the chosen performance profile's size runs past the file");
        return false;
    }
    // Read within the record's own bytes.
    BufferStream recordBuffer(0, length, const_cast<unsigned char*>(bytes) + (size - in.Remaining()));
    DataStream record(recordBuffer, DataStream::BIG);
    // Eight bytes cover the two integers read next. The suffix has no such check: if it cannot be
    // read, the field stays null and the load still succeeds.
    if (record.Remaining() < 8)
    {
        Logs::error("ZA3DAdavi: the chosen performance profile is too short");
        return false;
    }
    s_phonePerformanceProfile.value = record.ReadInt();
    s_phonePerformanceProfile.cityDistance = record.ReadInt();
    char* suffix = record.ReadAndAllocateString();
    // An empty suffix is stored as null, so "no suffix" has a single representation.
    if (suffix && !*suffix)
    {
        CustomFree(suffix);
        suffix = nullptr;
    }
    // The profile now owns the string; `resetPerformanceProfileFields` frees it.
    s_phonePerformanceProfile.textureNameSuffix = suffix;
    return true;
}

void ZA3DAdavi::resetPerformanceProfileFields()
{
    // Must come before the assignment below, which overwrites the only pointer to the string.
    CustomFree(s_phonePerformanceProfile.textureNameSuffix);
    s_phonePerformanceProfile = PhonePerformanceProfile();
}

// Also drops the chosen index, unlike the fields-only reset, which `loadPerformanceProfile` calls
// while it still needs that index. Afterwards the first record is used until `setPerformanceType`
// runs again.
void ZA3DAdavi::resetPerformanceProfile()
{
    resetPerformanceProfileFields();
    s_perfConfig = 0;
}
