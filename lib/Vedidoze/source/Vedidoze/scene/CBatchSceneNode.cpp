/*
 * Builds per-frame lists of visible mesh segments and registers the batches that hold them for
 * drawing. Compiling comes first: it ties each segment to a box, and the grid variant then sorts
 * the segments into cells. On registration the visible counts are cleared, culling is switched off
 * while segments are tested and listed, the batches are registered and culling is restored. Both
 * variants write through one listing routine, which fills the shared batch table and uses the
 * timer tick to keep a segment from being listed twice. A change to the grid's axes or side counts
 * after compiling has to be followed by a refill of the cells.
 */
#include "scene/CBatchSceneNode.h"

#include "io/IAttributes.h"
#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "scene/CBatchMesh.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// Gives write access to one component by number, so grid code can work on whichever two axes span
// the ground. 0 is X, 1 is Y and any other value yields Z, with no range check.
f32& batchGridAxis(core::vector3df& v, u32 axis)
{
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

f32 batchGridAxis(const core::vector3df& v, u32 axis)
{
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

// Whether a source-driven (dynamic) segment shows: its owner marks the
// buffer visible while it is registered unculled.
bool batchSourceVisible(const SBoundedSegment& s)
{
    return s.Source && s.Source->IsVisible;
}

} // namespace

// ---- the batch node ----

CBatchSceneNode<SBoundedSegment>::~CBatchSceneNode()
{
    SegmentBoxes.clear();
}

IBatchMesh* CBatchSceneNode<SBoundedSegment>::allocateDefaultBatchMesh() const
{
    return DUZ_NEW CBatchMesh<SBoundedSegment>(true);
}

// Runs in two passes over the mesh: the first counts the segments that have no box, the second
// computes and attaches their boxes. Segments that already have a box keep it and take no entry in
// SegmentBoxes.
void CBatchSceneNode<SBoundedSegment>::compile(ISceneNode* root, u32 vertexBytes, u32 indexBytes)
{
    IBatchSceneNode::compile(root, vertexBytes, indexBytes);
    if (!Mesh || !SceneManager || !SceneManager->getVideoDriver())
        return;

    const u32 n = Mesh->getBatchCount();
    u32 statics = 0;
    for (u32 i = 0; i < n; ++i)
        for (u32 j = 0, c = Mesh->getSegmentCount(i); j < c; ++j)
            if (!getSegment(i, j).Box)
                ++statics;

    // The segments point into this array: it is sized once, before any
    // entry is taken, and never grows afterwards.
    SegmentBoxes.clear();
    SegmentBoxes.reallocate(statics);
    // If the storage could not be obtained, the segments stay without a box. The visibility tests
    // treat a static segment with no box as showing, so it is drawn without culling rather than
    // lost.
    if (SegmentBoxes.allocated_size() < statics)
        return;
    // A new segment counts as listed at tick 0; at any other tick it counts
    // as not listed yet, so that a scene drawn before the timer's first tick
    // shows too.
    const u32 notListed = os::Timer::getTickCount() - 1;
    // At tick 0 the subtraction wraps to the largest u32, which still differs from the current
    // tick, and that difference is all the later comparison needs.
    for (u32 i = 0; i < n; ++i)
    {
        for (u32 j = 0, c = Mesh->getSegmentCount(i); j < c; ++j)
        {
            SBoundedSegment& s = getSegment(i, j);
            s.LastListedTick = notListed;
            if (s.Box)
                continue;
            core::aabbox3d<f32> box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            Mesh->getSegmentBoundingBox(i, j, box);
            SegmentBoxes.push_back(box);
            s.Box = &SegmentBoxes.getLast();
        }
    }
}

// Appends the segment number to its batch's list in BatchTable and raises the batch's visible
// count. The count doubles as the write position, so it has to be cleared before a new round of
// listing begins.
void CBatchSceneNode<SBoundedSegment>::listSegment(u32 batch, u32 segment, SBoundedSegment& s, u32 tick)
{
    // The tick comparison removes duplicates: the grid stores a segment in each cell it overlaps,
    // so one that spans four cells can arrive here four times in a frame but is listed once.
    if (s.LastListedTick == tick || !s.Enabled)
        return;
    u32* record = getRecord(batch);
    // A segment whose last tick differs from the tick of the batch's list was not in that list, so
    // the indices gathered for it no longer match. This must be checked before LastListedTick is
    // overwritten below.
    if (s.LastListedTick != record[EBRW_LIST_TICK])
        record[EBRW_INDICES_STALE] = 1;
    s.LastListedTick = tick;
    // A list has room for every segment of its batch, and each is listed
    // once a tick.
    BatchTable[record[EBRW_LIST_OFFSET] + record[EBRW_VISIBLE_SEGMENT_COUNT]] = segment;
    ++record[EBRW_VISIBLE_SEGMENT_COUNT];
}

// Picks the segments of one batch by the given test and passes them to listSegment. The frustum
// may be null only when segmentTest is EAC_OFF, because the box tests further down read it.
void CBatchSceneNode<SBoundedSegment>::listBatchSegments(u32 batch, E_CULLING_TYPE segmentTest,
                                                         const SViewFrustum* frustum, u32 tick)
{
    const u32 count = Mesh->getSegmentCount(batch);
    // The sphere mode has no per-segment test here and is handled like no culling. Only
    // source-driven segments can still be held back, by their owner's visibility.
    if (segmentTest == EAC_OFF || segmentTest == EAC_FRUSTUM_SPHERE)
    {
        // Without retained indices no selection can be made, so the count is set to the full
        // number of segments and neither the list nor the ticks are touched.
        if (!Mesh->hasRetainedIndices())
        {
            // The whole buffer is drawn as it is.
            getRecord(batch)[EBRW_VISIBLE_SEGMENT_COUNT] = count;
            return;
        }
        for (u32 j = 0; j < count; ++j)
        {
            SBoundedSegment& s = getSegment(batch, j);
            if (!s.Source || batchSourceVisible(s))
                listSegment(batch, j, s, tick);
        }
        return;
    }
    // With any other culling type nothing is listed, and the batch keeps the count of zero it was
    // given at the start of registration.
    if (segmentTest != EAC_BOX && segmentTest != EAC_FRUSTUM_BOX && segmentTest != EAC_FRUSTUM_BOX_3)
        return;

    const SFrustumBoxIntersector planes6(frustum);
    const SFrustumBoxIntersector3 planes3(frustum);
    for (u32 j = 0; j < count; ++j)
    {
        SBoundedSegment& s = getSegment(batch, j);
        bool shows;
        // The source check comes first, so a source-driven segment follows its owner's visibility
        // even if it also has a box.
        if (s.Source)
            shows = batchSourceVisible(s);
        else if (!s.Box)
            shows = true;
        else if (segmentTest == EAC_BOX)
            shows = SViewFrustum::boxesOverlap(*s.Box, frustum->boundingBox);
        else if (segmentTest == EAC_FRUSTUM_BOX)
            shows = planes6(*s.Box);
        else
            shows = planes3(*s.Box);
        if (shows)
            listSegment(batch, j, s, tick);
    }
}

// Culls in three steps, from the whole node to batches to segments. An invisible node returns
// before the ISceneNode step, whereas a visible but culled one still runs it.
void CBatchSceneNode<SBoundedSegment>::OnRegisterSceneNode()
{
    if (!IsVisible || !Mesh || !SceneManager)
        return;
    // Clearing comes before the cull test so that a node that has just left the view does not keep
    // the counts of an earlier frame.
    clearVisibleCounts();

    if (SceneManager->isCulled(this))
    {
        ISceneNode::OnRegisterSceneNode();
        return;
    }

    E_CULLING_TYPE batchTest = EAC_OFF;
    E_CULLING_TYPE segmentTest = EAC_OFF;
    const SViewFrustum* frustum = nullptr;
    const ICameraSceneNode* camera = SceneManager->getActiveCamera();
    const bool cullingWasOn = SceneManager->isCullingEnabled();
    // Without active culling, a camera or a frustum, both tests stay EAC_OFF and the frustum stays
    // null. This is the combination listBatchSegments accepts, and it lists every batch.
    if (cullingWasOn && camera && camera->getViewFrustum())
    {
        batchTest = BatchAutomaticCulling;
        segmentTest = SegmentAutomaticCulling;
        frustum = camera->getViewFrustum();
        // Each batch registered below would be tested again otherwise.
        SceneManager->disableCulling();
    }

    if (BatchTable)
    {
        const u32 tick = os::Timer::getTickCount();
        for (u32 i = 0, n = Mesh->getBatchCount(); i < n; ++i)
        {
            if (batchTest != EAC_OFF && SceneManager->isCulled(Mesh->getBatchBoundingBox(i), batchTest))
                continue;
            listBatchSegments(i, segmentTest, frustum, tick);
        }
        // Has to run after all batches are listed, since it works from their counts, and before
        // culling is enabled again.
        registerVisibleBatches();
    }

    // This condition matches the one under which culling was disabled, so a scene that had culling
    // off from the start is left that way.
    if (cullingWasOn && frustum)
        SceneManager->enableCulling();
    ISceneNode::OnRegisterSceneNode();
}

// Draws the batch's box in red and the boxes of its currently listed segments in green. Segments
// are read from the visible list, so the picture reflects the last registration.
void CBatchSceneNode<SBoundedSegment>::renderBatchBBoxes(video::IVideoDriver* driver, u32 batch)
{
    if (!driver || !Mesh || batch >= Mesh->getBatchCount())
        return;
    video::SMaterial material;
    material.setFlag(video::EMF_LIGHTING, false);
    driver->setMaterial(material);
    driver->draw3DBox(Mesh->getBatchBoundingBox(batch), video::SColor(0xFFFF0000u));
    if (!BatchTable)
        return;
    const u32* record = getBatchRecord(batch);
    const u32* list = getBatchSegmentList(batch);
    for (u32 i = 0; i < record[EBRW_VISIBLE_SEGMENT_COUNT]; ++i)
    {
        const SBoundedSegment& s = getSegment(batch, list[i]);
        if (s.Box)
            driver->draw3DBox(*s.Box, video::SColor(0xFF00FF00u));
    }
}

// ---- the grid node ----

CBatchGridSceneNode<SBoundedSegment>::CBatchGridSceneNode(s32 id, IBatchMesh* mesh, bool registerSolidBatchesOnce)
    : CBatchSceneNode<SBoundedSegment>(id, mesh, registerSolidBatchesOnce), GridWidth(16), GridHeight(16), UpAxis(2),
      FirstAxis(0), SecondAxis(1), GridOrigin{0.0f, 0.0f}, GridExtent{0.0f, 0.0f}, Cells(nullptr)
{
}

CBatchGridSceneNode<SBoundedSegment>::~CBatchGridSceneNode()
{
    freeCells();
}

// Resetting the pointer makes the next build allocate a new array, which is needed whenever the
// number of cells changes.
void CBatchGridSceneNode<SBoundedSegment>::freeCells()
{
    delete[] Cells;
    Cells = nullptr;
}

// Sets the two ground axes to those left over by the up axis, in ascending order: up 0 gives 1 and
// 2, up 1 gives 0 and 2, up 2 gives 0 and 1. Origin and extent still belong to the old axes until
// takeGridPlaceFromBox runs.
void CBatchGridSceneNode<SBoundedSegment>::setAxes(s32 upAxis)
{
    UpAxis = upAxis;
    FirstAxis = upAxis == 0 ? 1 : 0;
    SecondAxis = upAxis == 2 ? 1 : 2;
}

// Reads the node's box along FirstAxis and SecondAxis, so the axes must be set and the box must be
// current. The extent is the far edge minus the origin, and it is zero for a flat box.
void CBatchGridSceneNode<SBoundedSegment>::takeGridPlaceFromBox()
{
    const core::aabbox3d<f32>& box = getBoundingBox();
    GridOrigin[0] = batchGridAxis(box.MinEdge, FirstAxis);
    GridOrigin[1] = batchGridAxis(box.MinEdge, SecondAxis);
    GridExtent[0] = batchGridAxis(box.MaxEdge, FirstAxis) - GridOrigin[0];
    GridExtent[1] = batchGridAxis(box.MaxEdge, SecondAxis) - GridOrigin[1];
}

void CBatchGridSceneNode<SBoundedSegment>::compile(ISceneNode* root, u32 vertexBytes, u32 indexBytes)
{
    CBatchSceneNode<SBoundedSegment>::compile(root, vertexBytes, indexBytes);
    if (!SceneManager || !SceneManager->getVideoDriver())
        return;
    // The order matters: the base compile supplies the segment boxes, the grid's place comes from
    // the node's box, and build needs both to choose cells.
    takeGridPlaceFromBox();
    build();
}

// Turns an interval into the half-open cell range from <= cell < to. With origin 0, extent 32 and
// 16 cells, the interval 3 to 5 gives floor(1.5) = 1 and ceil(2.5) = 3, so cells 1 and 2.
void CBatchGridSceneNode<SBoundedSegment>::cellSpan(f32 low, f32 high, f32 origin, f32 extent, u32 count, u32& from,
                                                    u32& to)
{
    // A flat grid side is one cell: what lies on it is in cell 0, the rest
    // misses the grid.
    if (!(extent > 0.0f))
    {
        // This also guards the divisions below against a zero extent. The negated comparison sends
        // a NaN extent this way too.
        const bool hits = low <= origin && high >= origin;
        from = 0;
        to = hits ? 1 : 0;
        return;
    }
    // Worked out in doubles and clamped before any conversion, so that an
    // infinite or huge box gives the whole grid.
    f64 a = std::floor((static_cast<f64>(low) - origin) * count / extent);
    f64 b = std::ceil(count * (static_cast<f64>(high) - origin) / extent);
    a = a < 0.0 ? 0.0 : (a > count ? count : a);
    b = b < 0.0 ? 0.0 : (b > count ? count : b);
    // A NaN passes through the clamps above because its comparisons are false, and converting it
    // to an integer would be undefined.
    if (std::isnan(a))
        a = 0.0;
    if (std::isnan(b))
        b = 0.0;
    from = static_cast<u32>(a);
    to = static_cast<u32>(b);
}

void CBatchGridSceneNode<SBoundedSegment>::getRange(const core::aabbox3d<f32>& box, core::position2d<u32>& from,
                                                    core::position2d<u32>& to) const
{
    u32 fx, tx, fy, ty;
    cellSpan(batchGridAxis(box.MinEdge, FirstAxis), batchGridAxis(box.MaxEdge, FirstAxis), GridOrigin[0],
             GridExtent[0], GridWidth, fx, tx);
    cellSpan(batchGridAxis(box.MinEdge, SecondAxis), batchGridAxis(box.MaxEdge, SecondAxis), GridOrigin[1],
             GridExtent[1], GridHeight, fy, ty);
    from.X = fx;
    from.Y = fy;
    to.X = tx;
    to.Y = ty;
}

// Refills the cells from scratch. An existing array is emptied and used again, which is valid only
// while GridWidth and GridHeight are the values it was allocated with.
void CBatchGridSceneNode<SBoundedSegment>::build()
{
    if (!Mesh)
        return;
    const u32 cellCount = GridWidth * GridHeight;
    if (Mesh->getBatchCount() == 0)
    {
        if (Cells)
            for (u32 c = 0; c < cellCount; ++c)
                Cells[c].set_used(0);
        return;
    }
    if (Cells)
    {
        for (u32 c = 0; c < cellCount; ++c)
            Cells[c].set_used(0);
    }
    else
    {
        Cells = DUZ_NEW core::array<SegmentId>[cellCount];
        if (!Cells)
            return;
    }

    getBoundingBox();
    for (u32 i = 0, n = Mesh->getBatchCount(); i < n; ++i)
    {
        for (u32 j = 0, c = Mesh->getSegmentCount(i); j < c; ++j)
        {
            const SBoundedSegment& s = getSegment(i, j);
            core::aabbox3d<f32> box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            // The node's box array is preferred, and the mesh is asked only for a segment that has
            // none, for instance after compile could not get its storage.
            if (s.Box)
                box = *s.Box;
            else
                Mesh->getSegmentBoundingBox(i, j, box);
            core::position2d<u32> from, to;
            getRange(box, from, to);
            // Every segment lands in a cell: a box flat on a cell boundary,
            // or lying on the grid's far edge, takes the cell beside it.
            if (from.X >= GridWidth)
                from.X = GridWidth - 1;
            if (from.Y >= GridHeight)
                from.Y = GridHeight - 1;
            if (to.X <= from.X)
                to.X = from.X + 1;
            if (to.Y <= from.Y)
                to.Y = from.Y + 1;
            const SegmentId id{i, j};
            // Cells are stored with the second axis running fastest, and every reader must use the
            // same formula: with a GridHeight of 16, cell (2, 3) is entry 35.
            for (u32 a = from.X; a < to.X; ++a)
                for (u32 b = from.Y; b < to.Y; ++b)
                    Cells[b + a * GridHeight].push_back(id);
        }
    }
}

// Rewrites the planes so that cell numbers can be tested directly. A world coordinate is origin +
// cell * scale, so the origin's share moves into D and the scale into the normal. Normal 1, D -10,
// origin 4 and scale 2 become normal 2, D -6: cell coordinate 3 gives 0, as world coordinate 10
// did.
void CBatchGridSceneNode<SBoundedSegment>::toGridSpace(const SViewFrustum& frustum, SViewFrustum& out) const
{
    out = frustum;
    const f32 scaleA = GridExtent[0] > 0.0f ? GridExtent[0] / GridWidth : 0.0f;
    const f32 scaleB = GridExtent[1] > 0.0f ? GridExtent[1] / GridHeight : 0.0f;
    for (u32 i = 0; i < SViewFrustum::VF_PLANE_COUNT; ++i)
    {
        core::plane3d<f32>& p = out.planes[i];
        f32& nA = batchGridAxis(p.Normal, FirstAxis);
        f32& nB = batchGridAxis(p.Normal, SecondAxis);
        // D needs the unscaled normal. nA and nB are references into the plane, so scaling them
        // first would give a wrong offset.
        p.D += nA * GridOrigin[0] + nB * GridOrigin[1];
        nA *= scaleA;
        nB *= scaleB;
    }
}

// Along the up axis the cell keeps the full height of the node's box, so a cell is never rejected
// for the height of what it holds.
core::aabbox3d<f32> CBatchGridSceneNode<SBoundedSegment>::getCellGridBox(u32 a, u32 b) const
{
    const core::aabbox3d<f32>& box = getBoundingBox();
    core::aabbox3d<f32> cell(box);
    batchGridAxis(cell.MinEdge, FirstAxis) = static_cast<f32>(a);
    batchGridAxis(cell.MaxEdge, FirstAxis) = static_cast<f32>(a + 1);
    batchGridAxis(cell.MinEdge, SecondAxis) = static_cast<f32>(b);
    batchGridAxis(cell.MaxEdge, SecondAxis) = static_cast<f32>(b + 1);
    return cell;
}

core::aabbox3d<f32> CBatchGridSceneNode<SBoundedSegment>::getCellWorldBox(u32 a, u32 b) const
{
    const core::aabbox3d<f32>& box = getBoundingBox();
    core::aabbox3d<f32> cell(box);
    const f32 sizeA = GridExtent[0] / GridWidth;
    const f32 sizeB = GridExtent[1] / GridHeight;
    batchGridAxis(cell.MinEdge, FirstAxis) = GridOrigin[0] + sizeA * a;
    batchGridAxis(cell.MaxEdge, FirstAxis) = GridOrigin[0] + sizeA * (a + 1);
    batchGridAxis(cell.MinEdge, SecondAxis) = GridOrigin[1] + sizeB * b;
    batchGridAxis(cell.MaxEdge, SecondAxis) = GridOrigin[1] + sizeB * (b + 1);
    return cell;
}

// Boxes larger than DetailExtent along either ground axis are exempt, as is everything while
// DetailDistance is not positive. The up axis does not count towards the size, so a tall thin box
// is still small.
bool CBatchGridSceneNode<SBoundedSegment>::withinDetail(const core::aabbox3d<f32>& box,
                                                       const core::vector3df& eye) const
{
    if (!(DetailDistance > 0.0f))
        return true;
    const core::vector3df size = box.getExtent();
    if (batchGridAxis(size, FirstAxis) > DetailExtent || batchGridAxis(size, SecondAxis) > DetailExtent)
        return true;
    // The box's nearest point to the eye.
    f32 d2 = 0.0f;
    // Measures per axis how far the eye lies outside the box, with 0 when it is between the edges.
    // Offsets of 3, 4 and 0 give 25, which still passes at a distance of 5. Comparing squares
    // saves a root.
    for (u32 axis = 0; axis < 3; ++axis)
    {
        const f32 e = batchGridAxis(eye, axis);
        const f32 lo = batchGridAxis(box.MinEdge, axis), hi = batchGridAxis(box.MaxEdge, axis);
        const f32 off = e < lo ? lo - e : (e > hi ? e - hi : 0.0f);
        d2 += off * off;
    }
    return d2 <= DetailDistance * DetailDistance;
}

// Tests in two stages: a cell's box in grid space first, then each segment's own box in world
// space. A rejected cell spares the tests of all segments in it. A segment in several cells is
// tested in each, but listSegment enters it once.
template <class Intersector>
void CBatchGridSceneNode<SBoundedSegment>::addVisibleCells(const SViewFrustum& frustum,
                                                           const core::position2d<u32>& from,
                                                           const core::position2d<u32>& to)
{
    if (!Cells || !BatchTable)
        return;
    SViewFrustum gridFrustum;
    toGridSpace(frustum, gridFrustum);
    const Intersector inGrid(&gridFrustum);
    const Intersector inWorld(&frustum);
    const u32 tick = os::Timer::getTickCount();
    // The range is checked against the grid as well, since this method is public and a caller may
    // pass one that getRange did not clamp.
    for (u32 a = from.X; a < to.X && a < GridWidth; ++a)
    {
        for (u32 b = from.Y; b < to.Y && b < GridHeight; ++b)
        {
            if (!inGrid(getCellGridBox(a, b)))
                continue;
            const core::array<SegmentId>& cell = Cells[b + a * GridHeight];
            for (u32 k = 0; k < cell.size(); ++k)
            {
                SBoundedSegment& s = getSegment(cell[k].Batch, cell[k].Segment);
                // Detail culling applies only to static segments that have a box. Source-driven
                // ones rely on their owner's flag, but are reached only if one of their cells
                // passes.
                const bool shows = s.Source ? batchSourceVisible(s)
                                            : (!s.Box || (inWorld(*s.Box) && withinDetail(*s.Box, frustum.cameraPosition)));
                if (shows)
                    listSegment(cell[k].Batch, cell[k].Segment, s, tick);
            }
        }
    }
}

// The template's body is in this source file, so other files can link only to the instantiations
// named here. A further intersector type needs its own line if it is used elsewhere.
template void CBatchGridSceneNode<SBoundedSegment>::addVisibleCells<SFrustumBoxIntersector>(
    const SViewFrustum&, const core::position2d<u32>&, const core::position2d<u32>&);
template void CBatchGridSceneNode<SBoundedSegment>::addVisibleCells<SFrustumBoxIntersector3>(
    const SViewFrustum&, const core::position2d<u32>&, const core::position2d<u32>&);

void CBatchGridSceneNode<SBoundedSegment>::OnRegisterSceneNode()
{
    if (!IsVisible || !Cells || !Mesh || !BatchTable || !SceneManager)
        return;
    clearVisibleCounts();

    const ICameraSceneNode* camera = SceneManager->getActiveCamera();
    // The grid lookup needs a frustum. Without one, or with culling off, the work goes to the
    // plain batch node, which walks all batches instead of cells.
    if (!SceneManager->isCullingEnabled() || !camera || !camera->getViewFrustum())
    {
        CBatchSceneNode<SBoundedSegment>::OnRegisterSceneNode();
        return;
    }
    if (SceneManager->isCulled(this))
    {
        ISceneNode::OnRegisterSceneNode();
        return;
    }

    SceneManager->disableCulling();
    const SViewFrustum& frustum = *camera->getViewFrustum();
    core::position2d<u32> from, to;
    // The frustum's bounding box limits the cells to visit. It is a coarse limit, as the corners
    // of that box lie outside the frustum itself.
    getRange(frustum.boundingBox, from, to);

    switch (SegmentAutomaticCulling)
    {
    // These modes stop at cell level: whatever is stored in a cell under the frustum's bounding
    // box is listed with no test of its own box. The loops need no bounds check because getRange
    // clamps to the grid.
    case EAC_OFF:
    case EAC_BOX:
    case EAC_FRUSTUM_SPHERE:
    {
        const u32 tick = os::Timer::getTickCount();
        for (u32 a = from.X; a < to.X; ++a)
        {
            for (u32 b = from.Y; b < to.Y; ++b)
            {
                const core::array<SegmentId>& cell = Cells[b + a * GridHeight];
                for (u32 k = 0; k < cell.size(); ++k)
                    listSegment(cell[k].Batch, cell[k].Segment, getSegment(cell[k].Batch, cell[k].Segment), tick);
            }
        }
        break;
    }
    case EAC_FRUSTUM_BOX:
        addVisibleCells<SFrustumBoxIntersector>(frustum, from, to);
        break;
    case EAC_FRUSTUM_BOX_3:
        addVisibleCells<SFrustumBoxIntersector3>(frustum, from, to);
        break;
    default:
        break;
    }

    // Batches are registered while culling is still off, so that they are not tested again. Each
    // path that disables culling above runs through the enabling call that follows.
    registerVisibleBatches();
    SceneManager->enableCulling();
    ISceneNode::OnRegisterSceneNode();
}

// ---- attributes ----

void CBatchGridSceneNode<SBoundedSegment>::serializeAttributes(io::IAttributes* out,
                                                               io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    CBatchSceneNode<SBoundedSegment>::serializeAttributes(out, options);
    out->addInt("UpAxis", UpAxis, false);
    out->addInt("GridWidth", static_cast<s32>(GridWidth), false);
    out->addInt("GridHeight", static_cast<s32>(GridHeight), false);
}

void CBatchGridSceneNode<SBoundedSegment>::deserializeAttributes(io::IAttributes* in,
                                                                 io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    CBatchSceneNode<SBoundedSegment>::deserializeAttributes(in, options);

    const s32 up = in->getAttributeAsInt("UpAxis");
    // An up axis outside 0 to 2 is ignored and the current one kept. A change moves the grid onto
    // other axes, so its place is read again before the cells are refilled.
    if (up != UpAxis && up >= 0 && up <= 2)
    {
        setAxes(up);
        takeGridPlaceFromBox();
        build();
    }

    // Sides outside 1-256 cells are brought into it: none would hold a
    // segment, and a huge grid would cost memory for nothing.
    auto side = [](s32 v) { return static_cast<u32>(v < 1 ? 1 : (v > static_cast<s32>(kMaxGridSide) ? kMaxGridSide : v)); };
    // A stored 0 becomes 1 and a stored 300 becomes 256, so the side counts used as divisors are
    // never zero.
    const u32 width = side(in->getAttributeAsInt("GridWidth"));
    const u32 height = side(in->getAttributeAsInt("GridHeight"));
    if (width != GridWidth || height != GridHeight)
    {
        // The old cells must go before the side counts change, because build would otherwise loop
        // over the old array with the new number of cells.
        freeCells();
        GridWidth = width;
        GridHeight = height;
        build();
    }
}

} // namespace scene
} // namespace duz
