// Shares each query out among its selectors in list order.
#pragma once

#include "core/array.h"
#include "scene/IMetaTriangleSelector.h"

namespace duz
{
namespace scene
{

class CMetaTriangleSelector : public IMetaTriangleSelector
{
public:
    CMetaTriangleSelector();
    ~CMetaTriangleSelector() override;

    // The sum of the selectors' counts.
    s32 getTriangleCount() const override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::matrix4* transform = nullptr) const override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::aabbox3d<f32>& box, const core::matrix4* transform = nullptr) const override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::line3d<f32>& line, const core::matrix4* transform = nullptr) const override;

    void addTriangleSelector(ITriangleSelector* selector) override;
    bool removeTriangleSelector(ITriangleSelector* selector) override;
    void removeAllTriangleSelectors() override;

private:
    // Asks each selector in turn through ask(selector, output, room, count)
    // for what fits into the room left.
    template <class Ask>
    void shareOut(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount, Ask ask) const;

    core::array<ITriangleSelector*> TriangleSelectors;
};

} // namespace scene
} // namespace duz
