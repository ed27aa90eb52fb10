// An animation set whose libraries can be added, removed and replaced while
// it is in use. It keeps its own copies of the channel records (their names
// included, so no library's image needs to stay for them), recompiles only
// when its library list changed, and edits single rows of the compiled
// table without recompiling while the channels stay the same.
#pragma once

#include "collada/CAnimationSet.h"
#include "collada/resFile.h"

namespace duz
{
namespace collada
{

class CDynamicAnimationSet : public CAnimationSet
{
public:
    //! An empty set, dirty.
    CDynamicAnimationSet();
    ~CDynamicAnimationSet() override;

    using CAnimationSet::remAnimationLibrary;

    //! As the set's, the channel record copied.
    s32 addAnimation(const SAnimation& animation) override;
    //! Removes the matching channel and its handler: its former index, or
    //! -1. The table no longer matches until the next compile.
    s32 remAnimation(const SAnimation& animation) override;
    //! A handle on channel copy i.
    SChannel getChannel(u32 i) const override;
    s32 addAnimationLibrary(const CColladaDatabase& library) override;
    //! Removes the library with that resource file.
    void remAnimationLibrary(CColladaDatabase& library) override;
    //! Removes library i (when in range), later ones moving down.
    void remAnimationLibrary(s32 index) override;
    //! Rebuilds channels and table, only when the library list changed.
    void compile() override;

    bool isDirty() const { return Dirty; }
    //! Index of the first library with the same resource file, else -1.
    s32 getDatabaseIndex(const CColladaDatabase& library) const;
    //! Empties the channels and the table.
    void clearTracks();
    //! Releases every library.
    void clearSet();
    //! Appends the library and its row over the current channels (its own
    //! new channels wait for a compile).
    void addAnimationLibraryBindings(const CColladaDatabase& library);
    //! Drops library i and its row (out of range: nothing).
    void remAnimationLibraryBindings(s32 index);
    void remAnimationLibraryBindings(CColladaDatabase& library);
    //! Replaces library i and refills its row (out of range: nothing).
    void overwriteAnimationLibraryBindings(const CColladaDatabase& library, s32 index);
    void overwriteAnimationLibraryBindings(const CColladaDatabase& library, CColladaDatabase& old);

private:
    // The channel copies live in a small image of their own: records of 16
    // bytes and the target names after them.
    SChannel copyChannel(const SChannel& channel);
    s32 findChannel(const SChannel& channel) const;
    void clearChannelCopies();

    bool Dirty = true;
    core::array<SChannel> ChannelCopies;
    core::array<u8> CopyBytes;
    res::File CopyImage;
};

} // namespace collada
} // namespace duz
