#include "World/GameObjectList.h"

#include "World/LevelObject.h"

GameObjectList::~GameObjectList() { Clear(); }

void GameObjectList::Add(LevelObject* object, bool)
{
    if (!object)
        return;
    object->m_next = nullptr;
    object->m_previous = m_tail;
    if (m_tail)
        m_tail->m_next = object;
    else
        m_head = object;
    m_tail = object;
    object->m_list = this;
}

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

int GameObjectList::Size() const
{
    int n = 0;
    for (const LevelObject* o = m_head; o; o = o->m_next)
        ++n;
    return n;
}
