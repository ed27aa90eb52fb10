/*
 * Links objects through pointers stored in the objects themselves, so adding and removing take
 * constant time while counting and searching walk from the head. Add, InsertAfter and Remove keep
 * the head, the tail, the neighbours' links and the object's owner pointer in step. ForEach,
 * ForEachIf and UpdateGameObjects read the successor before they call out, which lets the visited
 * object leave its list. The lookup by name can also swap a dead vehicle for a new one through the
 * object manager.
 */
#include "World/GameObjectList.h"

#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/ObjectRecords.h"

#include <cstring>
#include <string>

bool IterationConditionName::IsRespected(LevelObject& object, int)
{
    const char* name = object.getName();
    return name && m_name && std::strcmp(name, m_name) == 0;
}

GameObjectList::~GameObjectList() { Clear(); }

// Adding an object to the list it is already in moves it to the end, because it is unlinked before
// m_tail is read.
void GameObjectList::Add(LevelObject* object, bool)
{
    if (!object)
        return;
    // An object is in one list at most: one that already is leaves it
    // (for an object its record only named a list, this unlinks nothing).
    if (object->m_list)
        object->m_list->Remove(object);
    object->m_next = nullptr;
    object->m_previous = m_tail;
    if (m_tail)
        m_tail->m_next = object;
    else
        m_head = object;
    m_tail = object;
    object->m_list = this;
}

// Head and tail are compared with the object itself rather than inferred from null links: an
// object that merely names this list has null links too, and must not reset either end. Removing B
// from A, B, C joins A to C and answers C.
LevelObject* GameObjectList::Remove(LevelObject* object)
{
    if (!object)
        return nullptr;
    LevelObject* next = object->m_next;
    if (object->m_previous)
        object->m_previous->m_next = next;
    if (object == m_head)
        m_head = next;
    if (next)
        next->m_previous = object->m_previous;
    if (object == m_tail)
        m_tail = object->m_previous;
    object->m_previous = nullptr;
    object->m_next = nullptr;
    object->m_list = nullptr;
    return next;
}

LevelObject* GameObjectList::RemoveAndDestroy(LevelObject* object)
{
    LevelObject* next = Remove(object);
    delete object;
    return next;
}

void GameObjectList::Clear()
{
    LevelObject* object = m_head;
    // The objects forget the list first: a destructor that asks its list
    // to let it go finds nothing left to unlink.
    m_head = m_tail = nullptr;
    while (object)
    {
        LevelObject* next = object->m_next;
        object->m_previous = object->m_next = nullptr;
        object->m_list = nullptr;
        delete object;
        object = next;
    }
}

bool GameObjectList::Holds(const LevelObject* object) const
{
    // The owner pointer alone is not enough, as it can be set before linking. A linked object has
    // a predecessor or is the head.
    return object && object->m_list == this && (object->m_previous || m_head == object);
}

int GameObjectList::Size() const
{
    int n = 0;
    for (const LevelObject* o = m_head; o; o = o->m_next)
        ++n;
    return n;
}

// Unlike Add, this does not take the object out of an earlier list, so it must be in none. A null
// after appends.
void GameObjectList::InsertAfter(LevelObject* object, LevelObject* after)
{
    if (!object)
        return;
    if (!after)
    {
        Add(object);
        return;
    }
    object->m_previous = after;
    object->m_next = after->m_next;
    if (after->m_next)
        after->m_next->m_previous = object;
    after->m_next = object;
    if (after == m_tail)
        m_tail = object;
    object->m_list = this;
}

LevelObject* GameObjectList::GetFirst(IterationCondition& condition, bool, const int* value) const
{
    const int v = value ? *value : 0;
    for (LevelObject* o = m_head; o; o = o->m_next)
        if (condition.IsRespected(*o, v))
            return o;
    return nullptr;
}

LevelObject* GameObjectList::GetNext(IterationCondition& condition, LevelObject* object, bool, const int* value) const
{
    const int v = value ? *value : 0;
    // A null object ends the search at once; it does not restart from the head.
    for (LevelObject* o = object ? object->m_next : nullptr; o; o = o->m_next)
        if (condition.IsRespected(*o, v))
            return o;
    return nullptr;
}

void GameObjectList::ForEach(ForEachFunction& function, bool)
{
    for (LevelObject* o = m_head; o;)
    {
        // The function may remove the object it is given, but it must leave this successor alive
        // and linked.
        LevelObject* next = o->m_next;
        function(*o, 0);
        o = next;
    }
}

void GameObjectList::ForEachIf(ForEachFunction& function, IterationCondition& condition, bool)
{
    for (LevelObject* o = m_head; o;)
    {
        LevelObject* next = o->m_next;
        if (condition.IsRespected(*o, 0))
            function(*o, 0);
        o = next;
    }
}

bool GameObjectList::FillList(IterationCondition& condition, int maximum, LevelObject** out, int& count, bool) const
{
    count = 0;
    for (LevelObject* o = m_head; o; o = o->m_next)
    {
        if (!condition.IsRespected(*o, 0))
            continue;
        // Tested before storing, so out never receives more than maximum entries. With a maximum
        // of 2, two matches answer true; a third answers false with count still 2.
        if (count == maximum)
            return false;
        if (out)
            out[count] = o;
        ++count;
    }
    return true;
}

void GameObjectList::UpdateGameObjects(int dt, bool skip)
{
    if (skip)
        return;
    for (LevelObject* o = m_head; o;)
    {
        LevelObject* next = o->m_next;
        o->Update(dt);
        o = next;
    }
}

LevelObject* GameObjectList::GetGameObjectByName(const char* name, bool, bool replaceDead)
{
    IterationConditionName condition(name);
    LevelObject* found = GetFirst(condition, true, nullptr);
    GameObjectManager* gom = GameObjectManager::s_gom;
    // Only a dead vehicle is replaced, and only while a manager exists; any other match is
    // returned as found, dead or not.
    if (!found || !replaceDead || !gom || found->getKind() != Structs::TYPE_VEHICLE || !found->isDead())
        return found;
    // The new object is made first: a metatype that cannot be built leaves
    // the dead vehicle in place rather than nothing at all.
    LevelObject* fresh = gom->CreateGameObjectFromMetatype(found->GetMetatype());
    if (!fresh)
        return found;
    // The name may be the dead object's own.
    const std::string kept(name);
    gom->RemoveAndDestroy(found);
    fresh->SetName(kept.c_str());
    gom->Add(fresh, 0);
    return fresh;
}
