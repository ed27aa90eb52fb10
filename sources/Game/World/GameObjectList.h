// The container of world objects: an intrusive doubly linked list whose
// links live in each LevelObject, so that moving an object from one list to
// another allocates nothing. The list owns its objects: clearing or
// destroying it deletes them. Walks may be filtered by an
// IterationCondition.
#pragma once

class LevelObject;

//! A filter of list walks.
class IterationCondition
{
public:
    virtual ~IterationCondition() = default;
    //! value: what the caller hands through, 0 when it gives none.
    virtual bool IsRespected(LevelObject& object, int value) = 0;
};

//! Objects whose name equals the given one, byte for byte (case counts);
//! objects without a name never match.
class IterationConditionName : public IterationCondition
{
public:
    explicit IterationConditionName(const char* name) : m_name(name) {}
    bool IsRespected(LevelObject& object, int value) override;

private:
    const char* m_name;
};

//! What ForEach calls for each object (with the value 0).
class ForEachFunction
{
public:
    virtual ~ForEachFunction() = default;
    virtual void operator()(LevelObject& object, int value) = 0;
};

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

    //! Inserts object right after after (which is in this list) and makes
    //! this list its owner; it becomes the tail when after was.
    void InsertAfter(LevelObject* object, LevelObject* after);

    //! Deletes every object (each one's successor taken first).
    void Clear();
    //! Number of objects (a walk).
    int Size() const;
    LevelObject* GetFirst() const { return m_head; }
    LevelObject* GetLast() const { return m_tail; }
    //! Whether the object is linked into this list. An object's list is
    //! named by its load before the manager links it in.
    bool Holds(const LevelObject* object) const;

    //! The first object meeting the condition with *value (0 when value is
    //! null); null when none. The flag is not used.
    LevelObject* GetFirst(IterationCondition& condition, bool flag, const int* value) const;
    //! The first such object after object; null when none.
    LevelObject* GetNext(IterationCondition& condition, LevelObject* object, bool flag, const int* value) const;
    //! Calls function for every object, in order (each one's successor
    //! taken first).
    void ForEach(ForEachFunction& function, bool flag);
    //! The same for the objects meeting the condition (value 0).
    void ForEachIf(ForEachFunction& function, IterationCondition& condition, bool flag);
    //! Stores the objects meeting the condition (value 0) into out (when
    //! not null), counting them in count; false as soon as one more matches
    //! than maximum allows, true when the list is exhausted.
    bool FillList(IterationCondition& condition, int maximum, LevelObject** out, int& count, bool flag) const;
    bool FillList_wrap(IterationCondition& condition, int maximum, LevelObject** out, int& count, bool flag) const
    {
        return FillList(condition, maximum, out, count, flag);
    }
    //! Update(dt) on every object unless skip; each one's successor is
    //! taken before its update, so an object may leave during it.
    void UpdateGameObjects(int dt, bool skip);
    //! The first object of that name (case counts), null when none. With
    //! replaceDead, a dead vehicle found is replaced through the object
    //! manager by a new object of its metatype, named alike, in list 0.
    LevelObject* GetGameObjectByName(const char* name, bool flag, bool replaceDead);

private:
    LevelObject* m_head = nullptr;
    LevelObject* m_tail = nullptr;
};
