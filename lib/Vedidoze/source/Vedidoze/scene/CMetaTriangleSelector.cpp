/*
 * Presents several triangle selectors as one. The three getTriangles overloads differ only in the
 * filter they pass on; each wraps its call in a lambda and leaves the filling of the caller's
 * array to shareOut. The list holds a reference on every entry, taken when it is added and given
 * back on removal or destruction.
 */
#include "scene/CMetaTriangleSelector.h"

namespace duz
{
namespace scene
{

CMetaTriangleSelector::CMetaTriangleSelector()
{
    TriangleSelectors.set_granularity(1);
}

CMetaTriangleSelector::~CMetaTriangleSelector()
{
    removeAllTriangleSelectors();
}

s32 CMetaTriangleSelector::getTriangleCount() const
{
    s32 count = 0;
    for (u32 i = 0; i < TriangleSelectors.size(); ++i)
        count += TriangleSelectors[i]->getTriangleCount();
    return count;
}

// Results are packed one after another. With room for 10 and selectors that return 4 and 6, the
// second writes from index 4 with room 6, and a third is still asked, with room 0. This relies on
// no selector reporting more than its room. count starts at 0 for each, and an empty list reports
// 0 triangles.
template <class Ask>
void CMetaTriangleSelector::shareOut(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                     Ask ask) const
{
    s32 written = 0;
    for (u32 i = 0; i < TriangleSelectors.size(); ++i)
    {
        s32 count = 0;
        ask(TriangleSelectors[i], triangles + written, arraySize - written, count);
        written += count;
    }
    outTriangleCount = written;
}

void CMetaTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const core::matrix4* transform) const
{
    shareOut(triangles, arraySize, outTriangleCount,
             [&](ITriangleSelector* s, core::triangle3df* out, s32 room, s32& count) {
                 s->getTriangles(out, room, count, transform);
             });
}

void CMetaTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const core::aabbox3d<f32>& box, const core::matrix4* transform) const
{
    shareOut(triangles, arraySize, outTriangleCount,
             [&](ITriangleSelector* s, core::triangle3df* out, s32 room, s32& count) {
                 s->getTriangles(out, room, count, box, transform);
             });
}

void CMetaTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const core::line3d<f32>& line, const core::matrix4* transform) const
{
    shareOut(triangles, arraySize, outTriangleCount,
             [&](ITriangleSelector* s, core::triangle3df* out, s32 room, s32& count) {
                 s->getTriangles(out, room, count, line, transform);
             });
}

void CMetaTriangleSelector::addTriangleSelector(ITriangleSelector* selector)
{
    if (!selector)
        return;
    // Duplicates are accepted: a selector added twice holds two references, and its triangles are
    // counted and returned twice.
    selector->grab();
    TriangleSelectors.push_back(selector);
}

bool CMetaTriangleSelector::removeTriangleSelector(ITriangleSelector* selector)
{
    for (u32 i = 0; i < TriangleSelectors.size(); ++i)
    {
        if (TriangleSelectors[i] == selector)
        {
            // Only the first match goes, so a selector added twice needs two calls. Returning at
            // once means the loop never runs on over the shifted indices.
            TriangleSelectors[i]->drop();
            TriangleSelectors.erase(i);
            return true;
        }
    }
    return false;
}

void CMetaTriangleSelector::removeAllTriangleSelectors()
{
    for (u32 i = 0; i < TriangleSelectors.size(); ++i)
        TriangleSelectors[i]->drop();
    TriangleSelectors.clear();
}

} // namespace scene
} // namespace duz
