// Dynamic mesh buffers: run-time vertex and index layouts, conversions between
// them, hints and change counters per kind, boxes, and sharing buffers.
#include "core/DuzAlloc.h"
#include "scene/CDynamicMeshBuffer.h"
#include "scene/CIndexBuffer.h"
#include "scene/CVertexBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

// Position and first texture coordinates depend on x, so an element can be recognised by its
// index: x = 3 gives position (3, 4, 5) and coordinates (0.3, 0.5). The second coordinates are a
// fixed (9, 9), which makes it visible when they are lost and come back as zero.
video::S3DVertex2TCoords lightmapVertex(f32 x)
{
    return video::S3DVertex2TCoords(x, x + 1, x + 2, 0, 0, 1, video::SColor(200, 10, 20, 30), x / 10, 0.5f, 9, 9);
}

} // namespace

TEST(DynamicBuffers, StrideAndTypePerList)
{
    struct Case
    {
        video::E_VERTEX_TYPE vertexType;
        u32 vertexStride;
        video::E_INDEX_TYPE indexType;
        u32 indexStride;
    };
    // The standard vertex takes 12 bytes each for position and normal, 4 for the colour and 8 for
    // the coordinates: 36. A second coordinate pair adds 8, the two tangent vectors add 24.
    const Case cases[] = {
        {video::EVT_STANDARD, 36, video::EIT_16BIT, 2},
        {video::EVT_2TCOORDS, 44, video::EIT_32BIT, 4},
        {video::EVT_TANGENTS, 60, video::EIT_16BIT, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertexType);
        CDynamicMeshBuffer* mb = DUZ_NEW CDynamicMeshBuffer(c.vertexType, c.indexType);
        EXPECT_EQ(mb->getVertexBuffer().stride(), c.vertexStride);
        EXPECT_EQ(mb->getVertexType(), c.vertexType);
        EXPECT_EQ(mb->getIndexBuffer().stride(), c.indexStride);
        EXPECT_EQ(mb->getIndexType(), c.indexType);
        EXPECT_EQ(mb->getPrimitiveType(), EPT_TRIANGLES);
        // Before any recalculation the box is a unit box around the origin, not an empty one.
        EXPECT_EQ(mb->getBoundingBox(), core::aabbox3df(-1, -1, -1, 1, 1, 1));
        EXPECT_EQ(mb->getChangedID_Vertex(), 1u);
        // The mesh buffer holds the only reference to its list, so dropping the mesh buffer
        // releases the list too.
        EXPECT_EQ(mb->getVertexBuffer().getReferenceCount(), 1);
        mb->drop();
    }
}

TEST(DynamicBuffers, ListsGrowAndCutAsTheCoreArray)
{
    CVertexBuffer* vb = DUZ_NEW CVertexBuffer(video::EVT_2TCOORDS);
    for (u32 i = 0; i < 3; ++i)
    {
        const video::S3DVertex2TCoords v = lightmapVertex(static_cast<f32>(i));
        vb->push_back(v);
    }
    // 0 -> 1 -> 3 elements of room.
    EXPECT_EQ(vb->allocated_size(), 3u);
    EXPECT_EQ(vb->getLast().Pos, core::vector3df(2, 3, 4));
    // The whole element went in: the second coordinates too.
    EXPECT_EQ(static_cast<video::S3DVertex2TCoords*>(vb->getData())[1].TCoords2, core::vector2df(9, 9));
    EXPECT_EQ(vb->getData(), vb->pointer());
    // Reallocating below the current size cuts the list: three elements become two. Asking for the
    // same room again changes nothing.
    vb->reallocate(2);
    EXPECT_EQ(vb->size(), 2u);
    vb->reallocate(2);
    EXPECT_EQ(vb->allocated_size(), 2u);
    // set_used raises size and room together. Element 1 has to survive both the cut and this
    // growth.
    vb->set_used(5);
    EXPECT_EQ(vb->allocated_size(), 5u);
    EXPECT_EQ((*vb)[1].Pos, core::vector3df(1, 2, 3));
    vb->drop();

    CIndexBuffer* ib = DUZ_NEW CIndexBuffer(video::EIT_16BIT);
    // A 16-bit list keeps only the low 16 bits: 70000 - 65536 = 4464. setValue cuts in the same
    // way, so 65536 + 9 reads back as 9.
    ib->push_back(70000);
    ib->push_back(3);
    ib->setValue(1, 65536 + 9);
    EXPECT_EQ((*ib)[0], 4464u);
    EXPECT_EQ(ib->getLast(), 9u);
    EXPECT_EQ(ib->getData(), ib->pointer());
    ib->drop();
}

TEST(DynamicBuffers, IndexConversionsKeepOrCutTheValues)
{
    struct Case
    {
        video::E_INDEX_TYPE from, to;
        std::vector<u32> in, out;
    };
    // Widening must keep 65535 as it is, without sign extension; narrowing cuts 70000 to 4464;
    // converting to the same type leaves even a large value alone.
    const Case cases[] = {
        {video::EIT_16BIT, video::EIT_32BIT, {65535, 7}, {65535, 7}},
        {video::EIT_32BIT, video::EIT_16BIT, {70000, 65535}, {4464, 65535}},
        {video::EIT_32BIT, video::EIT_32BIT, {70000}, {70000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in[0]);
        CIndexBuffer* ib = DUZ_NEW CIndexBuffer(c.from);
        for (u32 v : c.in)
            ib->push_back(v);
        // Raises the counter from 1 to 2 before the conversion, so the check below would notice a
        // counter reset to 1 as well as one raised again.
        ib->setDirty();
        ib->setType(c.to);
        EXPECT_EQ(ib->getType(), c.to);
        std::vector<u32> got;
        for (u32 i = 0; i < ib->size(); ++i)
            got.push_back((*ib)[i]);
        EXPECT_EQ(got, c.out);
        // The conversion is no change of its own.
        EXPECT_EQ(ib->getChangedID(), 2u);
        ib->drop();
    }
}

TEST(DynamicBuffers, AVertexTypeChangeKeepsTheStandardPart)
{
    CDynamicMeshBuffer* mb = DUZ_NEW CDynamicMeshBuffer(video::EVT_2TCOORDS, video::EIT_16BIT);
    // setType converts the list in place, so this reference stays good through all the changes of
    // layout.
    IVertexBuffer& vb = mb->getVertexBuffer();
    for (u32 i = 0; i < 5; ++i)
    {
        const video::S3DVertex2TCoords v = lightmapVertex(static_cast<f32>(i));
        vb.push_back(v);
    }
    EXPECT_EQ(mb->getTCoords(3, 1), core::vector2df(0.3f, 0.5f));

    // Through the widest layout and back to the standard one.
    const video::E_VERTEX_TYPE steps[] = {video::EVT_TANGENTS, video::EVT_STANDARD, video::EVT_2TCOORDS};
    for (video::E_VERTEX_TYPE t : steps)
    {
        SCOPED_TRACE(t);
        vb.setType(t);
        EXPECT_EQ(mb->getVertexType(), t);
        EXPECT_EQ(vb.stride(), video::getVertexPitchFromType(t));
        ASSERT_EQ(mb->getVertexCount(), 5u);
        for (u32 i = 0; i < 5; ++i)
        {
            const video::S3DVertex2TCoords want = lightmapVertex(static_cast<f32>(i));
            // Compared through the base type, because only position, normal, colour and first
            // coordinates exist in all three layouts.
            EXPECT_EQ(static_cast<const video::S3DVertex&>(want), vb[i]);
        }
    }
    // What only the new layout has starts at zero.
    EXPECT_EQ(static_cast<video::S3DVertex2TCoords*>(vb.getData())[4].TCoords2, core::vector2df(0, 0));
    mb->drop();
}

TEST(DynamicBuffers, UnknownTypesLeaveTheBufferAsItIs)
{
    CDynamicMeshBuffer* mb = DUZ_NEW CDynamicMeshBuffer(video::EVT_TANGENTS, video::EIT_32BIT);
    mb->getVertexBuffer().push_back(video::S3DVertexTangents(1, 2, 3));
    // 70000 does not fit in 16 bits, so reading it back also shows that the index list kept its
    // 32-bit layout.
    mb->getIndexBuffer().push_back(70000);
    // Component arrays are no layout of a vertex list.
    mb->getVertexBuffer().setType(video::EVT_COMPONENT_ARRAYS);
    EXPECT_EQ(mb->getVertexType(), video::EVT_TANGENTS);
    EXPECT_EQ(mb->getPosition(0), core::vector3df(1, 2, 3));
    EXPECT_EQ(static_cast<const u32*>(mb->getIndices())[0], 70000u);
    mb->drop();

    // Made with an unknown type, a buffer still holds a usable list.
    CVertexBuffer* vb = DUZ_NEW CVertexBuffer(video::EVT_COMPONENT_ARRAYS);
    // The constructor falls back to the standard layout, whereas setType with the same unknown
    // type keeps the layout already there.
    EXPECT_EQ(vb->getType(), video::EVT_STANDARD);
    vb->push_back(video::S3DVertex());
    EXPECT_EQ(vb->size(), 1u);
    vb->drop();
}

TEST(DynamicBuffers, HintsAndChangeCountersPerKind)
{
    struct Case
    {
        E_BUFFER_TYPE kind;
        E_HARDWARE_MAPPING vertexHint, indexHint;
        u32 vertexId, indexId;
    };
    // Each kind reaches only the lists it names: EBT_VERTEX leaves the index hint at EHM_NEVER and
    // the index counter at 1. Counters start at 1, so one setDirty gives 2, and EBT_NONE touches
    // neither list.
    const Case cases[] = {
        {EBT_NONE, EHM_NEVER, EHM_NEVER, 1, 1},
        {EBT_VERTEX, EHM_DYNAMIC, EHM_NEVER, 2, 1},
        {EBT_INDEX, EHM_NEVER, EHM_DYNAMIC, 1, 2},
        {EBT_VERTEX_AND_INDEX, EHM_DYNAMIC, EHM_DYNAMIC, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        CDynamicMeshBuffer* mb = DUZ_NEW CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_16BIT);
        mb->setHardwareMappingHint(EHM_DYNAMIC, c.kind);
        EXPECT_EQ(mb->getHardwareMappingHint_Vertex(), c.vertexHint);
        EXPECT_EQ(mb->getHardwareMappingHint_Index(), c.indexHint);
        // Setting a hint is no change of the data.
        EXPECT_EQ(mb->getChangedID_Vertex(), 1u);
        mb->setDirty(c.kind);
        EXPECT_EQ(mb->getChangedID_Vertex(), c.vertexId);
        EXPECT_EQ(mb->getChangedID_Index(), c.indexId);
        mb->drop();
    }
}

TEST(DynamicBuffers, BoxAndTheReadersOfTheMeshBuffer)
{
    CDynamicMeshBuffer* mb = DUZ_NEW CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_16BIT);
    // With no vertices the recalculated box collapses to the origin, replacing the unit box set at
    // construction.
    mb->recalculateBoundingBox();
    EXPECT_EQ(mb->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));

    mb->getVertexBuffer().push_back(video::S3DVertex(1, 2, 3, 0, 1, 0, video::SColor(0xFFFFFFFF), 0.5f, 0.25f));
    mb->getVertexBuffer().push_back(video::S3DVertex(-1, 0, 5, 1, 0, 0, video::SColor(0xFFFFFFFF), 0, 0));
    mb->recalculateBoundingBox();
    // The box has to start from the first vertex, not from the origin: the vertices have Z values
    // 3 and 5, so its lower Z edge is 3 and not 0.
    EXPECT_EQ(mb->getBoundingBox(), core::aabbox3df(-1, 0, 3, 1, 2, 5));
    EXPECT_EQ(mb->getVertexCount(), 2u);
    EXPECT_EQ(mb->getNormal(1), core::vector3df(1, 0, 0));
    EXPECT_EQ(mb->getTCoords(0, 0), core::vector2df(0.5f, 0.25f));

    // Filled through the buffers only.
    const video::S3DVertex more[2];
    const u16 idx[] = {0, 1, 2};
    // Both forms of append leave the buffer unchanged: the vertex count stays 2 and the index
    // count 0, even when the buffer is given itself.
    mb->append(more, 2, idx, 3);
    mb->append(mb);
    EXPECT_EQ(mb->getVertexCount(), 2u);
    EXPECT_EQ(mb->getIndexCount(), 0u);
    mb->drop();
}

TEST(DynamicBuffers, BuffersAreSharedAndReplacedSafely)
{
    CDynamicMeshBuffer* a = DUZ_NEW CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_16BIT);
    CDynamicMeshBuffer* b = DUZ_NEW CDynamicMeshBuffer(video::EVT_TANGENTS, video::EIT_32BIT);
    IVertexBuffer* shared = &a->getVertexBuffer();
    shared->push_back(video::S3DVertex(4, 5, 6, 0, 0, 0, video::SColor(0), 0, 0));

    // The held buffer given again stays alive.
    a->setVertexBuffer(shared);
    EXPECT_EQ(shared->getReferenceCount(), 1);
    EXPECT_EQ(a->getPosition(0), core::vector3df(4, 5, 6));

    b->setVertexBuffer(shared);
    // The two holders are now a and b. The list b was made with is replaced, so its vertex type
    // changes from tangents to standard.
    EXPECT_EQ(shared->getReferenceCount(), 2);
    EXPECT_EQ(b->getVertexType(), video::EVT_STANDARD);
    EXPECT_EQ(b->getPosition(0), core::vector3df(4, 5, 6));

    // Null would leave the mesh buffer without vertices: ignored.
    b->setVertexBuffer(nullptr);
    b->setIndexBuffer(nullptr);
    EXPECT_EQ(&b->getVertexBuffer(), shared);
    EXPECT_EQ(b->getIndexType(), video::EIT_32BIT);

    IIndexBuffer* indices = &b->getIndexBuffer();
    // The test takes a reference of its own so that it can still read the count after both mesh
    // buffers are gone. With b and a holding the list as well, that makes 3.
    indices->grab();
    a->setIndexBuffer(indices);
    EXPECT_EQ(a->getIndexType(), video::EIT_32BIT);
    EXPECT_EQ(indices->getReferenceCount(), 3);

    a->drop();
    // Dropping a gives back one reference to each shared list, which leaves the vertex list to b
    // alone. It must not be touched once b is dropped; the index list lives on through the
    // reference taken above.
    EXPECT_EQ(shared->getReferenceCount(), 1);
    b->drop();
    EXPECT_EQ(indices->getReferenceCount(), 1);
    indices->drop();
}
