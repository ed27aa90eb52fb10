// Up to eight simultaneous touches, in landscape screen pixels, fed by the
// platform as began, moved and ended, and the questions the game asks of
// them each frame. A touch id is a slot index 0-7; other ids are ignored.
#pragma once

#include "Core/IUpdatable.h"
#include "Core/Point2D.h"
#include "core/rect.h"

#include <vector>

class TouchScreenBase : public IUpdatable
{
public:
    enum
    {
        MAX_TOUCHES = 8,
        //! A horizontal drift beyond this from the start restarts a touch.
        RESTART_DISTANCE = 160,
        //! Squared distance from the start beyond which a swipe is decided.
        SWIPE_DISTANCE_SQ = 143
    };
    //! Swipe directions.
    enum
    {
        SWIPE_NONE = 0,
        SWIPE_LEFT = 1,
        SWIPE_RIGHT = 2
    };

    TouchScreenBase();
    ~TouchScreenBase() override;

    //! Slots in use becomes one more than the highest active slot.
    void update(double ms) override;
    virtual short getLeftBound() const = 0;
    virtual short getRightBound() const = 0;
    virtual short getTopBound() const = 0;
    virtual short getBottomBound() const = 0;
    //! The four bounds, normalised.
    virtual Rct<short> getDimension() const;
    //! The four bounds as they are.
    virtual void getDimension(Rct<short>& r) const;
    virtual void touchBegan(const Point2D<short>& p, long id);
    virtual void touchMoved(const Point2D<short>& p, long id);
    virtual void touchEnded(const Point2D<short>& p, long id);
    virtual void touchCancelled(const Point2D<short>& p, long id);
    //! Edges included.
    virtual bool isRegionPressed(const duz::core::rect<float>& r) const;
    virtual long getTouchIDInitiatedInRegion(const duz::core::rect<float>& r) const;
    virtual long getTouchIDInRegion(const duz::core::rect<float>& r) const;
    virtual Point2D<short>* getTouchPoint(long id);
    virtual Point2D<short>* getFirstTouchPoint(long id);
    virtual int getNumPoints(long id) const;
    virtual Point2D<short> getTouchDisplacement(long id) const;
    virtual int getSwipeDirection(long id) const;
    virtual std::vector<long> getTouchIDList() const;

    void clear();
    void clearTouchPoint(long id);
    //! The slot of a platform touch id, mapping a new one to the lowest
    //! inactive slot; -1 when all eight are down.
    long getID(long platformId);
    void enable() { m_enabled = true; }
    void disable() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    int getSlotsInUse() const { return m_slotsInUse; }
    //! How many touches have ended so far: a tap pressed and released
    //! between two frames is never down when a frame looks, but counts here.
    unsigned getEndedCount() const { return m_endedCount; }

    //! Turns p by the in-game orientation (ZA3DAdavi::s_orientation).
    static void ConvertCoord(Point2D<short>& p);

protected:
    struct Slot
    {
        Point2D<short> start;
        Point2D<short> current;
        Point2D<short> previous;
        int moveCount;
        int swipeDirection;
        bool active;
        long platformId;
    };

    static bool validID(long id) { return id >= 0 && id < MAX_TOUCHES; }
    bool activeSlot(long id) const { return validID(id) && m_slots[id].active; }

    Slot m_slots[MAX_TOUCHES];
    int m_slotsInUse = 0;
    unsigned m_endedCount = 0;
    bool m_enabled = true;
};
