// One animated value of a channel library: keys of a three-component value
// at times in milliseconds, played linearly between the keys, written either
// to a whole node (its position) or to one float inside a node.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/array.h"
#include "core/string.h"
#include "core/vector3d.h"

namespace duz
{
namespace scene
{

class CChannelAnimator : public virtual IReferenceCounted
{
public:
    // The URI names the target: "uid/transform" for a node's position,
    // "uid/transform(3)(i)" for component i of it.
    explicit CChannelAnimator(const c8* bindUri);

    // Writes the value at the time to the target; nothing without a target
    // or keys. Before the first key the first value holds, after the last
    // key the last.
    virtual void animate(u32 timeMs);
    // A scene node (whole-node binding) or a float inside one, or null.
    virtual void bindTarget(void* target) { Target = target; }
    virtual core::stringc getBindURI() const { return BindURI; }
    // The time of the last key.
    virtual s32 getLength() const;
    // Same URI and keys, not bound to anything.
    virtual CChannelAnimator* clone() const;

    // Keys stay in time order; a key at a time already keyed replaces it.
    void addKey(u32 timeMs, const core::vector3df& value);
    void* getTarget() const { return Target; }
    u32 getKeyCount() const { return Keys.size(); }

    // 1 while bound to a whole node, 0 while bound to one component.
    s32 TransformBinding = 0;

private:
    struct SChannelKey
    {
        u32 Time;
        core::vector3df Value;
    };

    core::stringc BindURI;
    core::array<SChannelKey> Keys;
    void* Target = nullptr;
};

} // namespace scene
} // namespace duz
