// The container of world objects: an intrusive doubly linked list whose
// links live in each LevelObject, so that moving an object from one list to
// another allocates nothing. The list owns its objects: clearing or
// destroying it deletes them. Begun with what the world objects need to
// move between the object manager's lists; the filtered walks and the
// search by name come with the object manager.
#pragma once

class LevelObject;

class GameObjectList
{
public:
    GameObjectList() = default;
    //! Deletes every object, as Clear does.
    virtual ~GameObjectList();
    GameObjectList(const GameObjectList&) = delete;
    GameObjectList& operator=(const GameObjectList&) = delete;

    //! Appends the object and makes this list its owner; the flag is not
    //! used. The object must be in no list.
    virtual void Add(LevelObject* object, bool flag = false);
    //! Unlinks the object, clears its links and owner and answers the
    //! object that followed it (null at the end). An object that is not
    //! in this list is only unlinked from its neighbours, if it has any.
    virtual LevelObject* Remove(LevelObject* object);
    //! Remove, then deletes the object; answers what Remove answered.
    virtual LevelObject* RemoveAndDestroy(LevelObject* object);

    //! Deletes every object (each one's successor taken first).
    void Clear();
    //! Number of objects (a walk).
    int Size() const;
    LevelObject* GetFirst() const { return m_head; }
    LevelObject* GetLast() const { return m_tail; }

private:
    LevelObject* m_head = nullptr;
    LevelObject* m_tail = nullptr;
};
