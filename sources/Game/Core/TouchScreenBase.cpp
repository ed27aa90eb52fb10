/*
 * Keeps one slot per finger and answers the game's questions from those slots. touchBegan opens a
 * slot, touchMoved shifts its points and decides the swipe, touchEnded closes it; the queries read
 * active slots only. The region searches stop at m_slotsInUse, so whatever activates a slot must
 * also raise that count. The platform's own ids go through getID first, which gives the slot index
 * the other calls take.
 */
#include "Core/TouchScreenBase.h"

#include "World/ZA3DAdavi.h"

#include <algorithm>

namespace
{
bool touchPointInRegion(const Point2D<short>& p, const duz::core::rect<float>& r)
{
    const float x = p.x;
    const float y = p.y;
    return r.UpperLeftCorner.X <= x && x <= r.LowerRightCorner.X && r.UpperLeftCorner.Y <= y &&
           y <= r.LowerRightCorner.Y;
}
} // namespace

TouchScreenBase::TouchScreenBase()
{
    for (Slot& s : m_slots)
        s = Slot{Point2D<short>(), Point2D<short>(), Point2D<short>(), 0, SWIPE_NONE, false, -1};
}

TouchScreenBase::~TouchScreenBase() = default;

void TouchScreenBase::update(double)
{
    // The last active slot met wins, which is the highest. With none active the count stays as it
    // was; the searches test active as well, so a count that is too high only costs them a few
    // steps.
    for (int i = 0; i < MAX_TOUCHES; ++i)
        if (m_slots[i].active)
            m_slotsInUse = i + 1;
}

Rct<short> TouchScreenBase::getDimension() const
{
    const short l = getLeftBound(), r = getRightBound(), t = getTopBound(), b = getBottomBound();
    return Rct<short>(std::min(l, r), std::max(l, r), std::min(t, b), std::max(t, b));
}

void TouchScreenBase::getDimension(Rct<short>& r) const
{
    r = Rct<short>(getLeftBound(), getRightBound(), getTopBound(), getBottomBound());
}

void TouchScreenBase::touchBegan(const Point2D<short>& p, long id)
{
    if (!validID(id))
        return;
    if (m_slotsInUse <= id)
        m_slotsInUse = static_cast<int>(id) + 1;
    Slot& s = m_slots[id];
    // A second began on a finger already down keeps its start, swipe and move count and only
    // shifts the points.
    if (!s.active)
    {
        s.start = p;
        s.swipeDirection = SWIPE_NONE;
        s.moveCount = 1;
    }
    s.previous = s.current;
    s.current = p;
    s.active = true;
}

void TouchScreenBase::touchMoved(const Point2D<short>& p, long id)
{
    if (!validID(id))
        return;
    Slot& s = m_slots[id];
    // Only a finger that is down moves: the desktop's pointer moves with
    // no button held, and a restart there began a touch nobody made (a
    // hover over the splash tapped the menu under it).
    if (!s.active)
        return;
    // Measured from the start, not from the last point: with a start at x 100, x 260 is still the
    // same touch and x 261 restarts it there, with the swipe undecided again. The slot is made
    // inactive first because touchBegan keeps the old start of an active one.
    const int dx = p.x - s.start.x;
    if (dx < -RESTART_DISTANCE || dx > RESTART_DISTANCE)
    {
        s.active = false;
        touchBegan(p, id);
        return;
    }
    if (!s.active)
        return;
    s.previous = s.current;
    s.current = p;
    ++s.moveCount;
    // Compared as squares: 12 pixels sideways give 144, over 143, while (11, 4) gives 137 and
    // decides nothing yet. Once set, the direction stays until a new touch or a restart, even if
    // the finger turns back.
    const int mx = s.current.x - s.start.x;
    const int my = s.current.y - s.start.y;
    // The direction is the sign of the horizontal movement; a purely
    // vertical drag decides nothing (it is no sideways swipe).
    if (mx * mx + my * my > SWIPE_DISTANCE_SQ && s.swipeDirection == SWIPE_NONE && mx != 0)
        s.swipeDirection = mx > 0 ? SWIPE_RIGHT : SWIPE_LEFT;
}

void TouchScreenBase::touchEnded(const Point2D<short>&, long id)
{
    if (!validID(id))
        return;
    // Only an active slot counts, so an end reported twice is one tap.
    if (m_slots[id].active)
        ++m_endedCount;
    m_slots[id].active = false;
    m_slots[id].platformId = -1;
    // Only the end of the topmost slot lowers the count, and by one step: with 3 in use, ending
    // slot 2 leaves 2 even if slot 1 is idle.
    if (m_slotsInUse - 1 == id)
        m_slotsInUse = static_cast<int>(id);
}

void TouchScreenBase::touchCancelled(const Point2D<short>& p, long id)
{
    touchEnded(p, id);
}

bool TouchScreenBase::isRegionPressed(const duz::core::rect<float>& r) const
{
    return getTouchIDInRegion(r) != -1;
}

long TouchScreenBase::getTouchIDInitiatedInRegion(const duz::core::rect<float>& r) const
{
    // Tests where the finger came down, so one that has since slid out of the region still
    // matches; the lowest slot wins.
    for (int i = 0; i < m_slotsInUse && i < MAX_TOUCHES; ++i)
        if (m_slots[i].active && touchPointInRegion(m_slots[i].start, r))
            return i;
    return -1;
}

long TouchScreenBase::getTouchIDInRegion(const duz::core::rect<float>& r) const
{
    for (int i = 0; i < m_slotsInUse && i < MAX_TOUCHES; ++i)
        if (m_slots[i].active && touchPointInRegion(m_slots[i].current, r))
            return i;
    return -1;
}

Point2D<short>* TouchScreenBase::getTouchPoint(long id)
{
    // The pointer leads into the slot itself: it follows later moves, and writing through it
    // changes the touch.
    return activeSlot(id) ? &m_slots[id].current : nullptr;
}

Point2D<short>* TouchScreenBase::getFirstTouchPoint(long id)
{
    return activeSlot(id) ? &m_slots[id].start : nullptr;
}

int TouchScreenBase::getNumPoints(long id) const
{
    return activeSlot(id) ? m_slots[id].moveCount : 0;
}

Point2D<short> TouchScreenBase::getTouchDisplacement(long id) const
{
    // On a fresh touch, previous still holds the last point of the slot's earlier touch. Current
    // equals start then, so this test gives zero instead of a leap between two unrelated touches.
    if (!activeSlot(id) || m_slots[id].current == m_slots[id].start)
        return Point2D<short>();
    const Slot& s = m_slots[id];
    return Point2D<short>(static_cast<short>(s.current.x - s.previous.x), static_cast<short>(s.current.y - s.previous.y));
}

int TouchScreenBase::getSwipeDirection(long id) const
{
    return activeSlot(id) ? m_slots[id].swipeDirection : SWIPE_NONE;
}

std::vector<long> TouchScreenBase::getTouchIDList() const
{
    std::vector<long> ids;
    for (int i = 0; i < MAX_TOUCHES; ++i)
        if (m_slots[i].active)
            ids.push_back(i);
    return ids;
}

void TouchScreenBase::clear()
{
    // The platform ids stay mapped and no touch is counted as ended; a finger still down is
    // ignored until it begins again.
    for (Slot& s : m_slots)
        s.active = false;
}

void TouchScreenBase::clearTouchPoint(long id)
{
    if (validID(id))
        m_slots[id].active = false;
}

long TouchScreenBase::getID(long platformId)
{
    for (int i = 0; i < MAX_TOUCHES; ++i)
        if (m_slots[i].platformId == platformId)
            return i;
    // The slot becomes taken only when touchBegan activates it, so that call must come before
    // another new platform id is looked up, or both would get the same slot.
    for (int i = 0; i < MAX_TOUCHES; ++i)
        if (!m_slots[i].active)
        {
            m_slots[i].platformId = platformId;
            return i;
        }
    return -1;
}

void TouchScreenBase::ConvertCoord(Point2D<short>& p)
{
    // Both values are copied first because p is overwritten. (100, 50) becomes (430, 100) at 90
    // degrees, (380, 270) at 180 and (50, 220) at 270; other orientations leave it alone.
    const short x = p.x;
    const short y = p.y;
    switch (ZA3DAdavi::s_orientation)
    {
    case duz::video::EOO_90:
        p = Point2D<short>(static_cast<short>(480 - y), x);
        break;
    case duz::video::EOO_180:
        p = Point2D<short>(static_cast<short>(480 - x), static_cast<short>(320 - y));
        break;
    case duz::video::EOO_270:
        p = Point2D<short>(y, static_cast<short>(320 - x));
        break;
    default:
        break;
    }
}
