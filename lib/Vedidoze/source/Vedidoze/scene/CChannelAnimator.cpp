/*
 * Keeps a time-sorted list of keys and, on a call to animate, writes the value for that time into
 * the bound target. addKey keeps the order that getLength and the search in animate depend on.
 * TransformBinding decides how the untyped target pointer is read, so it has to match what was
 * bound.
 */
#include "scene/CChannelAnimator.h"

#include "core/DuzAlloc.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

CChannelAnimator::CChannelAnimator(const c8* bindUri) : BindURI(bindUri ? bindUri : "")
{
}

void CChannelAnimator::addKey(u32 timeMs, const core::vector3df& value)
{
    u32 at = 0;
    while (at < Keys.size() && Keys[at].Time < timeMs)
        ++at;
    if (at < Keys.size() && Keys[at].Time == timeMs)
    {
        Keys[at].Value = value;
        return;
    }
    Keys.insert(SChannelKey{timeMs, value}, at);
}

s32 CChannelAnimator::getLength() const
{
    return Keys.empty() ? 0 : static_cast<s32>(Keys.getLast().Time);
}

void CChannelAnimator::animate(u32 timeMs)
{
    if (!Target || Keys.empty())
        return;
    core::vector3df value = Keys[0].Value;
    if (timeMs >= Keys.getLast().Time)
    {
        value = Keys.getLast().Value;
    }
    else if (timeMs > Keys[0].Time)
    {
        // The checks above leave a time before the last key, so this scan stops inside the array
        // without a bounds test.
        u32 next = 1;
        while (Keys[next].Time <= timeMs)
            ++next;
        const SChannelKey& a = Keys[next - 1];
        const SChannelKey& b = Keys[next];
        // addKey lets no two keys share a time, so the divisor is never zero. Keys at 1000 and
        // 2000 played at 1250 give u = 0.25.
        const f32 u = static_cast<f32>(timeMs - a.Time) / static_cast<f32>(b.Time - a.Time);
        value = a.Value + (b.Value - a.Value) * u;
    }

    if (TransformBinding == 1)
        static_cast<ISceneNode*>(Target)->setPosition(value);
    else
        *static_cast<f32*>(Target) = value.X;
}

CChannelAnimator* CChannelAnimator::clone() const
{
    CChannelAnimator* copy = DUZ_NEW CChannelAnimator(BindURI.c_str());
    copy->Keys = Keys;
    copy->TransformBinding = TransformBinding;
    return copy;
}

} // namespace scene
} // namespace duz
