// A set of animation libraries (".bcol" files) that animate the same
// targets: the union of their channels and a compiled table telling, for
// every library and channel, whether the library animates the channel,
// only gives it a rest value, or neither. The set animator plays one
// library of the set at a time over the set's channels.
#pragma once

#include "collada/CColladaDatabase.h"
#include "core/IReferenceCounted.h"
#include "core/array.h"

namespace duz
{
namespace collada
{

class CAnimationSet : public virtual IReferenceCounted
{
public:
    enum E_MISMATCH_BEHAVIOR
    {
        //! A channel some library neither animates nor gives a rest value
        //! is dropped at compile.
        EMB_DROP = 0,
        //! Such a channel stays.
        EMB_KEEP = 1
    };

    //! One entry of the compiled table.
    struct SAnimationSetBinding
    {
        //! 1: the library does not animate the channel; 2: it does.
        s32 Kind = 1;
        //! The library's rest value of the channel's target in the
        //! channel's value form (owned by the set), or null.
        const void* DefaultValue = nullptr;
        //! The library's animation of the channel when Kind is 2.
        SAnimation Animation;
        // Where DefaultValue lies in the set's rest-value store (-1: none).
        s32 RestValueAt = -1;
    };

    //! An empty set dropping mismatched channels.
    CAnimationSet();
    ~CAnimationSet() override;

    //! The index of the animation's channel, appended with its handler when
    //! new; -1 for a channel type without handler.
    virtual s32 addAnimation(const SAnimation& animation);
    //! Removes nothing: 0.
    virtual s32 remAnimation(const SAnimation& animation);
    virtual SChannel getChannel(u32 i) const;
    virtual void setMismatchBehavior(E_MISMATCH_BEHAVIOR behavior) { MismatchBehavior = behavior; }
    virtual SChannel getAnimationTrack(s32 i) const { return getChannel(static_cast<u32>(i)); }
    virtual const IAnimationTrackEx* getAnimationTrackEx(s32 i) const;
    //! Appends a copy of the handle; its index.
    virtual s32 addAnimationLibrary(const CColladaDatabase& library);
    //! Do nothing here (the dynamic set removes).
    virtual void remAnimationLibrary(CColladaDatabase& library);
    virtual void remAnimationLibrary(s32 index);
    //! Adds every library's channels, drops mismatched ones (by the
    //! behaviour) and fills the table.
    virtual void compile();

    s32 getAnimationCount() const { return static_cast<s32>(Libraries.size()); }
    s32 getAnimatedTrackCount() const { return AnimatedTrackCount; }
    //! The number of channels (the table's rows may be shorter until the
    //! next compile).
    s32 getChannelCount() const { return static_cast<s32>(TrackExs.size()); }
    const CColladaDatabase& getDatabase(s32 i) const { return Libraries[static_cast<u32>(i)]; }
    const SAnimationSetBinding& getBinding(s32 i) const { return Bindings[static_cast<u32>(i)]; }
    s32 getBindingCount() const { return static_cast<s32>(Bindings.size()); }
    //! First key time, last key time and their difference of library i's
    //! first animation; 0 without one.
    s32 getAnimationStart(s32 i) const;
    s32 getAnimationEnd(s32 i) const;
    s32 getAnimationLength(s32 i) const { return timeDifference(getAnimationEnd(i), getAnimationStart(i)); }

    //! Changes with every rebuild of the channels and the table: animators
    //! over the set resize and rebind when it moves.
    u32 getTableVersion() const { return TableVersion; }
    //! True between a removal of a channel and the next compile: the
    //! table's rows no longer match the channels.
    bool isTableStale() const { return TableStale; }

    //! Converts library's rest value of channel into the handler's value
    //! form (getValueSize() bytes at out); false when it has none.
    static bool convertRestValue(const CColladaDatabase& library, const SChannel& channel,
                                 const IAnimationTrackEx* handler, u8* out);

protected:
    // Fills one table entry for library and channel k.
    void fillBinding(SAnimationSetBinding& entry, const CColladaDatabase& library, s32 k);
    // Whether library neither animates channel k nor has a rest value.
    bool mismatches(const CColladaDatabase& library, s32 k) const;
    // Empties the rest-value store (the entries' values with it).
    void clearRestValues();
    // Points every entry at its place in the store.
    void pointRestValues();
    // Rows of the table: libraries x AnimatedTrackCount entries, filled.
    void fillTable();
    void tableRebuilt()
    {
        ++TableVersion;
        TableStale = false;
    }

    E_MISMATCH_BEHAVIOR MismatchBehavior = EMB_DROP;
    core::array<SChannel> Channels;
    core::array<const IAnimationTrackEx*> TrackExs;
    core::array<CColladaDatabase> Libraries;
    core::array<SAnimationSetBinding> Bindings;
    s32 AnimatedTrackCount = 0;
    u32 TableVersion = 0;
    bool TableStale = false;

private:
    // Converted rest values, 16-byte aligned each.
    core::array<u8> RestValues;
};

} // namespace collada
} // namespace duz
