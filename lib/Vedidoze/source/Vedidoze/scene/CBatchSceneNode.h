// The two batch scene nodes over bounded segments. Every frame they decide
// which segments of which batches are visible, list them and register the
// batches for drawing:
// - the batch node culls batches and segments against the active camera's
//   view frustum;
// - the grid node lays a grid of cells over the ground plane (the two axes
//   other than the up axis) and visits only the cells under the frustum.
#pragma once

#include "core/position2d.h"
#include "scene/IBatchSceneNode.h"
#include "scene/SBoundedSegment.h"
#include "scene/SViewFrustum.h"

namespace duz
{
namespace scene
{

//! Culls a box by the six planes of a view frustum.
struct SFrustumBoxIntersector
{
    explicit SFrustumBoxIntersector(const SViewFrustum* frustum) : Frustum(frustum) {}
    //! False when the box lies wholly outside one of the planes.
    bool operator()(const core::aabbox3d<f32>& box) const
    {
        for (u32 i = 0; i < SViewFrustum::VF_PLANE_COUNT; ++i)
            if (SViewFrustum::isBoxOutsidePlane(box, Frustum->planes[i]))
                return false;
        return true;
    }
    const SViewFrustum* Frustum;
};

//! Culls a box by the left, right and far planes only (in that order): what
//! lies above, below or behind is left to the other tests.
struct SFrustumBoxIntersector3
{
    explicit SFrustumBoxIntersector3(const SViewFrustum* frustum) : Frustum(frustum) {}
    bool operator()(const core::aabbox3d<f32>& box) const
    {
        return !SViewFrustum::isBoxOutsidePlane(box, Frustum->planes[SViewFrustum::VF_LEFT_PLANE]) &&
               !SViewFrustum::isBoxOutsidePlane(box, Frustum->planes[SViewFrustum::VF_RIGHT_PLANE]) &&
               !SViewFrustum::isBoxOutsidePlane(box, Frustum->planes[SViewFrustum::VF_FAR_PLANE]);
    }
    const SViewFrustum* Frustum;
};

template <class TSegment>
class CBatchSceneNode;
template <class TSegment>
class CBatchGridSceneNode;

template <>
class CBatchSceneNode<SBoundedSegment> : public IBatchSceneNode
{
public:
    CBatchSceneNode(s32 id, IBatchMesh* mesh, bool registerSolidBatchesOnce)
        : IBatchSceneNode(id, mesh, registerSolidBatchesOnce)
    {
    }
    ~CBatchSceneNode() override;

    void OnRegisterSceneNode() override;
    //! "basn".
    ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<ESCENE_NODE_TYPE>(makeSceneNodeTypeCode('b', 'a', 's', 'n'));
    }
    //! Compiles, then gives every static segment a box of its own.
    void compile(ISceneNode* root, u32 vertexBytes, u32 indexBytes) override;
    void renderBatchBBoxes(video::IVideoDriver* driver, u32 batch) override;
    //! A bounded-segment mesh that retains its indices.
    IBatchMesh* allocateDefaultBatchMesh() const override;

    //! The segment's record in the node's mesh.
    SBoundedSegment& getSegment(u32 batch, u32 segment)
    {
        return *static_cast<SBoundedSegment*>(Mesh->getSegmentData(batch, segment));
    }
    u32 getSegmentBoxCount() const { return SegmentBoxes.size(); }

protected:
    //! Lists a segment visible for this tick unless it is disabled or was
    //! listed already.
    void listSegment(u32 batch, u32 segment, SBoundedSegment& s, u32 tick);
    //! Lists every segment of the batch that the segment test lets through.
    void listBatchSegments(u32 batch, E_CULLING_TYPE segmentTest, const SViewFrustum* frustum, u32 tick);

    core::array<core::aabbox3d<f32>> SegmentBoxes;
};

template <>
class CBatchGridSceneNode<SBoundedSegment> : public CBatchSceneNode<SBoundedSegment>
{
public:
    struct SegmentId
    {
        u32 Batch;
        u32 Segment;
    };

    //! Sides of the grid are kept within 1 to kMaxGridSide cells.
    static constexpr u32 kMaxGridSide = 256;

    CBatchGridSceneNode(s32 id, IBatchMesh* mesh, bool registerSolidBatchesOnce);
    ~CBatchGridSceneNode() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void OnRegisterSceneNode() override;
    //! "bgsn".
    ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<ESCENE_NODE_TYPE>(makeSceneNodeTypeCode('b', 'g', 's', 'n'));
    }
    //! Compiles, takes the grid's place from the node's box and fills the cells.
    void compile(ISceneNode* root, u32 vertexBytes, u32 indexBytes) override;

    //! Puts every segment into the cells its box overlaps.
    void build();
    //! The cells box overlaps: from <= cell < to on both axes (empty when
    //! the box misses the grid).
    void getRange(const core::aabbox3d<f32>& box, core::position2d<u32>& from, core::position2d<u32>& to) const;
    //! Lists the segments of the cells in the range that the box test lets
    //! through, cells first tested as a whole in grid space.
    template <class Intersector>
    void addVisibleCells(const SViewFrustum& frustum, const core::position2d<u32>& from,
                         const core::position2d<u32>& to);

    //! The frustum with its planes moved into grid space: cell numbers along
    //! the two grid axes, world coordinates along the up axis.
    void toGridSpace(const SViewFrustum& frustum, SViewFrustum& out) const;
    //! Cell (a, b) in grid space, and in world space.
    core::aabbox3d<f32> getCellGridBox(u32 a, u32 b) const;
    core::aabbox3d<f32> getCellWorldBox(u32 a, u32 b) const;

    //! Detail culling: a static segment whose box is at most smallExtent
    //! long and wide is listed only while the box comes within distance of
    //! the camera (0, the default, lists it as far as the frustum reaches).
    //! Larger segments (the ground) are left to the frustum alone.
    void setDetailCulling(f32 distance, f32 smallExtent)
    {
        DetailDistance = distance;
        DetailExtent = smallExtent;
    }
    f32 getDetailDistance() const { return DetailDistance; }
    //! Whether a segment's box is listed under the detail culling, the
    //! camera at eye.
    bool withinDetail(const core::aabbox3d<f32>& box, const core::vector3df& eye) const;

    u32 getGridWidth() const { return GridWidth; }
    u32 getGridHeight() const { return GridHeight; }
    s32 getUpAxis() const { return UpAxis; }
    bool hasCells() const { return Cells != nullptr; }
    //! The segments in cell (a, b).
    const core::array<SegmentId>& getCell(u32 a, u32 b) const { return Cells[b + a * GridHeight]; }

private:
    void setAxes(s32 upAxis);
    void takeGridPlaceFromBox();
    void freeCells();
    //! The cells along one axis that [low, high] overlaps, clamped to the grid.
    static void cellSpan(f32 low, f32 high, f32 origin, f32 extent, u32 count, u32& from, u32& to);

    u32 GridWidth;
    u32 GridHeight;
    s32 UpAxis;
    u32 FirstAxis;
    u32 SecondAxis;
    f32 GridOrigin[2];
    f32 GridExtent[2];
    core::array<SegmentId>* Cells;
    f32 DetailDistance = 0.0f;
    f32 DetailExtent = 0.0f;
};

} // namespace scene
} // namespace duz
