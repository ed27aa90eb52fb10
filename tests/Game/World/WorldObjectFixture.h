// World objects over a null-driver device in a scratch folder: box scenes
// written by the builders, the metatype file and the object manager, the
// scene pools and the highlight table put back after every test. Objects
// the test makes are deleted at its end unless a list owns them.
#pragma once

#include "SceneUtilityFixture.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "States/StateMachine.h"
#include "World/SpawnPoint.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/ObjectRecords.h"
#include "World/SceneNodeManager.h"

#include "support/ObjectRecordWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace worldobjects
{

using duz::core::vector3df;
using testsupport::ObjectHeadDesc;
using testsupport::ObjectRecordWriter;

//! A record head whose scene is file (no flags beyond shown and enabled).
inline ObjectHeadDesc objectHead(const std::string& name, const std::string& file, std::int32_t flags = 0x3,
                                 std::int32_t type = 0)
{
    ObjectHeadDesc h;
    h.type = type;
    h.name = name;
    h.file = file;
    h.flags = flags;
    return h;
}

template <class Record> Record readObjectRecord(const std::string& bytes)
{
    BufferStream buffer(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
    DataStream in(buffer, DataStream::BIG);
    Record r;
    r.Read(in);
    return r;
}

//! An object that remembers what the pools asked of it.
class SetupRecordingObject : public LevelObject
{
public:
    explicit SetupRecordingObject(int type = 0) : LevelObject(type) {}
    void setupSceneNode(int pool, duz::scene::ISceneNode* node, int words, void** data) override
    {
        Setups.push_back({pool, node, words, data});
        if (data && words > 0)
            data[0] = node;
    }
    struct Setup
    {
        int pool;
        duz::scene::ISceneNode* node;
        int words;
        void** data;
    };
    std::vector<Setup> Setups;
};

class WorldObjectTest : public scenetest::SceneUtilityTest
{
protected:
    void SetUp() override
    {
        SceneUtilityTest::SetUp();
        SceneNodeManager::getInstance()->tearDown();
        LevelObject::setup();
        LevelObject::freeHighlights();
        duz::os::Timer::setRealTimeSource(&WorldObjectTest::clock);
        s_now = 1000;
    }
    void TearDown() override
    {
        // The states a test's world pushed (a repair, the wanted level's
        // tutorial) leave before the objects they hold.
        StateMachine::resetInstance();
        for (LevelObject* o : Loose)
            if (!inAList(o))
                delete o;
        Loose.clear();
        GameObjectManager::Clear();
        SpawnPoint::ClearAllSpawnInstances();
        SceneNodeManager::getInstance()->tearDown();
        LevelObject::freeHighlights();
        LevelObject::setup();
        duz::os::Timer::setRealTimeSource(nullptr);
        SceneUtilityTest::TearDown();
    }

    //! Whether one of the manager's lists holds the object (Load names the
    //! list before the object is in it).
    static bool inAList(const LevelObject* o)
    {
        if (!GameObjectManager::s_gom)
            return false;
        for (int l = 0; l < 3; ++l)
            for (LevelObject* p = GameObjectManager::s_gom->GetFirst(l); p; p = p->getNext())
                if (p == o)
                    return true;
        return false;
    }

    //! The test clock of the device timer's real time.
    static duz::u32 clock() { return s_now; }
    static duz::u32 s_now;

    //! A box scene from lo to hi written as name; answers "./name".
    std::string writeBox(const std::string& name, const float lo[3], const float hi[3])
    {
        testsupport::BcolDocument doc;
        testsupport::BcolNodeDesc box = testsupport::boxMeshNode(doc, name, lo, hi);
        write(name + ".bcol", sceneOf({box}, doc));
        return "./" + name + ".bcol";
    }
    std::string writeBox(const std::string& name)
    {
        const float lo[3] = {-50, -50, 0}, hi[3] = {50, 50, 100};
        return writeBox(name, lo, hi);
    }

    //! "./metatypes.gmap" of these names (type 0 each), and the manager.
    void setupManager(const std::vector<std::string>& metatypes)
    {
        std::vector<ObjectRecordWriter::Sized> records;
        for (const std::string& name : metatypes)
        {
            ObjectHeadDesc h;
            h.name = name;
            records.push_back({ObjectRecordWriter::head(h)});
        }
        put("metatypes.gmap", ObjectRecordWriter::table(records));
        GameObjectManager::Setup();
    }

    //! A new object loaded from the head (kept until the test ends).
    template <class Object = LevelObject> Object* loadObject(const ObjectHeadDesc& head)
    {
        const auto record = readObjectRecord<Structs::GameObjectBasic>(ObjectRecordWriter::head(head));
        auto* o = new Object(head.type);
        o->Load(record, CGameFactory::getInstance());
        Loose.push_back(o);
        return o;
    }
    template <class Object> Object* keep(Object* o)
    {
        Loose.push_back(o);
        return o;
    }

    std::vector<LevelObject*> Loose;
};

inline duz::u32 WorldObjectTest::s_now = 0;

} // namespace worldobjects
