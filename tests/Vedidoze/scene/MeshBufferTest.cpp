// The plain mesh buffer, mesh and animated mesh: appending, boxes, hints and
// change counters, buffer lookup by material, and who holds what.
#include "core/DuzAlloc.h"
#include "scene/CMeshBuffer.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "support/FakeTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

typedef core::aabbox3d<f32> MeshBox;

// Normal, colour and texture coordinates are the same for all, so vertices made here differ only
// in position.
video::S3DVertex meshBufferVertexAt(f32 x, f32 y, f32 z)
{
    return video::S3DVertex(x, y, z, 0, 1, 0, video::SColor(255, 255, 255, 255), 0, 0);
}

// Reads the list as 16-bit values, so it fits only buffers with 16-bit indices. The result is a
// copy and stays valid when a later append moves the buffer's storage.
std::vector<u16> meshBufferIndicesOf(const IMeshBuffer& mb)
{
    const u16* p = static_cast<const u16*>(mb.getIndices());
    return std::vector<u16>(p, p + mb.getIndexCount());
}

// A buffer whose destruction is counted.
class CountedMeshBuffer : public CMeshBuffer<video::S3DVertex>
{
public:
    // The counter belongs to the test and must outlive the buffer, whose destructor writes to it.
    explicit CountedMeshBuffer(int* destroyed) : Destroyed(destroyed) {}
    ~CountedMeshBuffer() override { ++*Destroyed; }
    int* Destroyed;
};

} // namespace

TEST(MeshBuffers, ThreeLayoutsDifferOnlyInTheirVertices)
{
    CMeshBuffer<video::S3DVertex> a;
    CMeshBuffer<video::S3DVertex2TCoords> b;
    CMeshBuffer<video::S3DVertexTangents> c;
    // Asking through the interface shows that the three layouts answer alike wherever the vertex
    // itself is not involved.
    const IMeshBuffer* all[] = {&a, &b, &c};
    for (u32 t = 0; t < 3; ++t)
    {
        SCOPED_TRACE(t);
        // The array is in the order of the vertex type values, so the loop counter 0, 1, 2 doubles
        // as the expected type.
        EXPECT_EQ(static_cast<u32>(all[t]->getVertexType()), t);
        EXPECT_EQ(all[t]->getPrimitiveType(), EPT_TRIANGLES);
        EXPECT_EQ(all[t]->getIndexType(), video::EIT_16BIT);
        // A new buffer starts with a box of -1 to 1, not with the zero box. Code that fills the
        // vertices by hand has to recalculate it.
        EXPECT_EQ(all[t]->getBoundingBox(), MeshBox(-1, -1, -1, 1, 1, 1));
        EXPECT_EQ(all[t]->getChangedID_Vertex(), 1u);
        EXPECT_EQ(all[t]->getChangedID_Index(), 1u);
        EXPECT_EQ(all[t]->getHardwareMappingHint_Vertex(), EHM_NEVER);
        EXPECT_EQ(all[t]->getVertexCount(), 0u);
        EXPECT_EQ(all[t]->DriverBinding, nullptr);
    }

    // The coordinate set is ignored: the second layout answers with its first.
    b.Vertices.push_back(video::S3DVertex2TCoords(0, 0, 0, 0, 0, 1, video::SColor(0xFFFFFFFF), 0.25f, 0.5f, 7, 8));
    EXPECT_EQ(b.getTCoords(0, 1), core::vector2df(0.25f, 0.5f));
    EXPECT_EQ(b.getTCoords(0, 0), core::vector2df(0.25f, 0.5f));
}

TEST(MeshBuffers, AppendOffsetsTheIndicesAndOnlyWidensTheBox)
{
    CMeshBuffer<video::S3DVertex> mb;
    // Four vertices but three indices: the next append must offset by the vertex count 4, and an
    // offset by the index count 3 would be noticed.
    const video::S3DVertex first[] = {meshBufferVertexAt(10, 0, 0), meshBufferVertexAt(20, 0, 0), meshBufferVertexAt(15, 0, 0), meshBufferVertexAt(12, 0, 0)};
    const u16 firstIdx[] = {0, 1, 2};
    mb.append(first, 4, firstIdx, 3);
    // The default box stays inside until the box is recalculated.
    EXPECT_EQ(mb.getBoundingBox(), MeshBox(-1, -1, -1, 20, 1, 1));

    const video::S3DVertex more[] = {meshBufferVertexAt(1, 2, 3), meshBufferVertexAt(4, 5, 6), meshBufferVertexAt(7, 8, 9)};
    const u16 moreIdx[] = {0, 1, 2};
    mb.append(more, 3, moreIdx, 3);
    EXPECT_EQ(mb.getVertexCount(), 7u);
    // The second batch 0, 1, 2 is moved by the four vertices already held and becomes 4, 5, 6.
    EXPECT_EQ(meshBufferIndicesOf(mb), (std::vector<u16>{0, 1, 2, 4, 5, 6}));
    // Room for exactly what is held: one reallocation per append.
    EXPECT_EQ(mb.Vertices.allocated_size(), 7u);
    EXPECT_EQ(mb.Indices.allocated_size(), 6u);
    EXPECT_EQ(mb.getPosition(5), core::vector3df(4, 5, 6));

    // Now the box starts afresh from the seven positions: x runs from 1 to 20, y from 0 to 8, z
    // from 0 to 9, and the default corner at -1 is gone.
    mb.recalculateBoundingBox();
    EXPECT_EQ(mb.getBoundingBox(), MeshBox(1, 0, 0, 20, 8, 9));

    // Its own storage appended to itself changes nothing.
    mb.append(mb.getVertices(), 2, moreIdx, 3);
    EXPECT_EQ(mb.getVertexCount(), 7u);
    EXPECT_EQ(mb.getIndexCount(), 6u);

    // Buffers are not merged.
    CMeshBuffer<video::S3DVertex> other;
    other.append(first, 4, firstIdx, 3);
    mb.append(&other);
    // A merge would have made it 7 + 4 = 11.
    EXPECT_EQ(mb.getVertexCount(), 7u);
}

TEST(MeshBuffers, AppendWrapsIndicesInSixteenBits)
{
    CMeshBuffer<video::S3DVertex> mb;
    // With 65535 vertices in place the offset is 65535. Index 0 becomes 65535, and index 1 becomes
    // 65536, which wraps to 0 in 16 bits. Append does not refuse such input, so the caller has to
    // watch the vertex count.
    mb.Vertices.set_used(65535);
    const video::S3DVertex v[] = {meshBufferVertexAt(0, 0, 0), meshBufferVertexAt(1, 0, 0)};
    const u16 idx[] = {0, 1};
    mb.append(v, 2, idx, 2);
    EXPECT_EQ(meshBufferIndicesOf(mb), (std::vector<u16>{65535, 0}));
}

TEST(MeshBuffers, AnEmptyBufferMeshAndAnimatedMeshGiveTheZeroBox)
{
    const MeshBox zero(0, 0, 0, 0, 0, 0);
    CMeshBuffer<video::S3DVertexTangents> mb;
    // With no vertices to measure, recalculating replaces the default -1 to 1 box by a point at
    // the origin.
    mb.recalculateBoundingBox();
    EXPECT_EQ(mb.getBoundingBox(), zero);

    SMesh* mesh = DUZ_NEW SMesh();
    mesh->recalculateBoundingBox();
    EXPECT_EQ(mesh->getBoundingBox(), zero);

    // A null first mesh adds no frame, so the lookups below find nothing and answer null or 0
    // rather than reaching into a frame.
    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh(nullptr, EAMT_MD2);
    EXPECT_EQ(animated->getBoundingBox(), zero);
    EXPECT_EQ(animated->getFrameCount(), 0u);
    EXPECT_EQ(animated->getMesh(0), nullptr);
    EXPECT_EQ(animated->getMeshBuffer(0), nullptr);
    EXPECT_EQ(animated->getMeshBuffer(video::SMaterial()), nullptr);
    EXPECT_EQ(animated->getMeshBufferCount(), 0u);
    EXPECT_EQ(animated->getMeshType(), EAMT_MD2);
    // A null frame is ignored and not counted.
    animated->addMesh(nullptr);
    EXPECT_EQ(animated->getFrameCount(), 0u);
    animated->drop();
    mesh->drop();
}

TEST(MeshBuffers, HintsAndChangeCountersByBufferKind)
{
    // One row per buffer kind: the hints and counters expected after the kind has been passed to
    // both setters.
    struct Case
    {
        E_BUFFER_TYPE kind;
        E_HARDWARE_MAPPING vertexHint, indexHint;
        u32 vertexId, indexId;
    };
    // Counters start at 1, so a part that was marked dirty shows 2. The part not named by the kind
    // keeps EHM_NEVER and 1.
    const Case cases[] = {
        {EBT_NONE, EHM_NEVER, EHM_NEVER, 1, 1},
        {EBT_VERTEX, EHM_STATIC, EHM_NEVER, 2, 1},
        {EBT_INDEX, EHM_NEVER, EHM_STATIC, 1, 2},
        {EBT_VERTEX_AND_INDEX, EHM_STATIC, EHM_STATIC, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A fresh buffer for each row, since hints and counters would otherwise carry over from
        // the row before.
        CMeshBuffer<video::S3DVertex2TCoords> mb;
        mb.setHardwareMappingHint(EHM_STATIC, c.kind);
        mb.setDirty(c.kind);
        EXPECT_EQ(mb.getHardwareMappingHint_Vertex(), c.vertexHint);
        EXPECT_EQ(mb.getHardwareMappingHint_Index(), c.indexHint);
        EXPECT_EQ(mb.getChangedID_Vertex(), c.vertexId);
        EXPECT_EQ(mb.getChangedID_Index(), c.indexId);
    }
}

TEST(Meshes, FindTheLaterOfTwoBuffersWithEqualMaterials)
{
    SMesh* mesh = DUZ_NEW SMesh();
    CMeshBuffer<video::S3DVertex>* bufs[3];
    for (auto*& b : bufs)
    {
        b = DUZ_NEW CMeshBuffer<video::S3DVertex>();
        mesh->addMeshBuffer(b);
        // One reference from creation and one from the mesh. After the drop below the mesh is the
        // only holder, and the pointers in bufs stay good until the mesh goes.
        EXPECT_EQ(b->getReferenceCount(), 2);
        b->drop();
    }
    mesh->addMeshBuffer(nullptr);
    EXPECT_EQ(mesh->getMeshBufferCount(), 3u);

    testsupport::FakeTexture* tex = DUZ_NEW testsupport::FakeTexture("wall");
    // Buffers 0 and 2 now have equal materials while buffer 1 keeps the default one, so a lookup
    // for the texture has two candidates.
    bufs[0]->Material.setTexture(0, tex);
    bufs[2]->Material.setTexture(0, tex);
    video::SMaterial wanted;
    wanted.setTexture(0, tex);
    // Of two equal materials the one added last wins.
    EXPECT_EQ(mesh->getMeshBuffer(wanted), bufs[2]);
    EXPECT_EQ(mesh->getMeshBuffer(video::SMaterial()), bufs[1]);

    // A texture matrix that is the identity still matches a layer without one.
    core::matrix4 identity;
    wanted.setTextureMatrix(0, identity);
    EXPECT_EQ(mesh->getMeshBuffer(wanted), bufs[2]);
    core::matrix4 moved;
    moved.setTranslation(core::vector3df(1, 0, 0));
    bufs[2]->Material.setTextureMatrix(0, moved);
    // Buffer 2 no longer matches because its texture is shifted, so the search falls back to the
    // earlier buffer 0.
    EXPECT_EQ(mesh->getMeshBuffer(wanted), bufs[0]);

    video::SMaterial shiny = wanted;
    shiny.setShininess(20.0f);
    // Shininess takes part in the comparison, and no match gives null.
    EXPECT_EQ(mesh->getMeshBuffer(shiny), nullptr);

    // The flag reaches every buffer's material.
    mesh->setMaterialFlag(video::EMF_LIGHTING, false);
    for (auto* b : bufs)
        EXPECT_FALSE(b->Material.getFlag(video::EMF_LIGHTING));

    tex->drop();
    mesh->drop();
}

TEST(Meshes, BoxesAreUnionsOfTheParts)
{
    SMesh* mesh = DUZ_NEW SMesh();
    const MeshBox boxes[] = {MeshBox(0, 0, 0, 1, 1, 1), MeshBox(-5, 2, 0, -4, 3, 9)};
    for (const MeshBox& b : boxes)
    {
        CMeshBuffer<video::S3DVertex>* mb = DUZ_NEW CMeshBuffer<video::S3DVertex>();
        mb->setBoundingBox(b);
        mesh->addMeshBuffer(mb);
        mb->drop();
    }
    // Adding leaves the box alone.
    EXPECT_EQ(mesh->getBoundingBox(), MeshBox(-1, -1, -1, 1, 1, 1));
    mesh->recalculateBoundingBox();
    // The union by axis: x from -5 to 1, y from 0 to 3, z from 0 to 9.
    EXPECT_EQ(mesh->getBoundingBox(), MeshBox(-5, 0, 0, 1, 3, 9));

    SMesh* second = DUZ_NEW SMesh();
    second->setBoundingBox(MeshBox(10, 10, 10, 11, 11, 11));
    // The constructor takes over the box of its first frame, whereas addMesh below leaves the box
    // as it was until it is recalculated.
    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh(mesh, EAMT_SKINNED);
    EXPECT_EQ(animated->getBoundingBox(), MeshBox(-5, 0, 0, 1, 3, 9));
    animated->addMesh(second);
    EXPECT_EQ(animated->getBoundingBox(), MeshBox(-5, 0, 0, 1, 3, 9));
    animated->recalculateBoundingBox();
    EXPECT_EQ(animated->getBoundingBox(), MeshBox(-5, 0, 0, 11, 11, 11));

    // Buffer questions go to the first frame; frames by number.
    EXPECT_EQ(animated->getFrameCount(), 2u);
    EXPECT_EQ(animated->getMeshBufferCount(), 2u);
    EXPECT_EQ(animated->getMeshBuffer(1), mesh->getMeshBuffer(1));
    // The frame number alone picks the mesh; the other three arguments do not change the answer
    // here.
    EXPECT_EQ(animated->getMesh(1, 0, 5, 9), second);
    animated->setMaterialFlag(video::EMF_WIREFRAME, true);
    EXPECT_TRUE(mesh->getMeshBuffer(0)->getMaterial().getFlag(video::EMF_WIREFRAME));

    // The test and the animated mesh hold one reference each. Dropping the animated mesh gives its
    // share back and leaves the frames alive.
    EXPECT_EQ(mesh->getReferenceCount(), 2);
    EXPECT_EQ(second->getReferenceCount(), 2);
    animated->drop();
    EXPECT_EQ(mesh->getReferenceCount(), 1);
    second->drop();
    mesh->drop();
}

TEST(Meshes, AMeshDropsItsBuffersWhenItGoes)
{
    int destroyed = 0;
    SMesh* mesh = DUZ_NEW SMesh();
    CountedMeshBuffer* kept = DUZ_NEW CountedMeshBuffer(&destroyed);
    CountedMeshBuffer* owned = DUZ_NEW CountedMeshBuffer(&destroyed);
    mesh->addMeshBuffer(kept);
    mesh->addMeshBuffer(owned);
    // From here the mesh alone holds this buffer, while the test still holds the other one.
    owned->drop();
    mesh->drop();
    // Only the buffer held by the mesh alone is destroyed with it; the kept one falls back to the
    // test's single reference.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1);
    kept->drop();
    EXPECT_EQ(destroyed, 2);
}

TEST(Meshes, UserPropertiesAreEmptyCopies)
{
    SMesh* mesh = DUZ_NEW SMesh();
    mesh->UserProperty = "lod0";
    EXPECT_STREQ(mesh->getUserProperty().c_str(), "lod0");
    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh(mesh);
    // The animated mesh answers with its own empty property and does not pass on the "lod0" of its
    // frame.
    EXPECT_STREQ(animated->getUserProperty().c_str(), "");
    EXPECT_EQ(animated->getMeshType(), EAMT_UNKNOWN);
    animated->drop();
    mesh->drop();
}

namespace
{
// Records when it is told of the last drop and when it is deleted, and
// whether the material's texture was already released by then.
class OrderedBinding : public video::IDriverBinding
{
public:
    // Both pointers refer to locals of the test, which must outlive the binding because its
    // destructor still uses them.
    OrderedBinding(std::vector<std::string>* journal, const int* texturesGone)
        : Journal(journal), TexturesGone(texturesGone)
    {
    }
    ~OrderedBinding() override { Journal->push_back("deleted, textures gone " + std::to_string(*TexturesGone)); }
    video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_NULL; }
    void onDelete() override { Journal->push_back("told, textures gone " + std::to_string(*TexturesGone)); }
    std::vector<std::string>* Journal;
    const int* TexturesGone;
};
} // namespace

// The journal pins the order of teardown. On the last drop the binding is told first, while the
// material still holds its texture, then the material lets the texture go, and only then is the
// binding deleted.
TEST(MeshBuffers, TheLastDropTellsTheBindingAndDeletesItAfterTheMaterial)
{
    std::vector<std::string> journal;
    int texturesGone = 0;
    CMeshBuffer<video::S3DVertex2TCoords>* mb = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
    testsupport::FakeTexture* tex = DUZ_NEW testsupport::FakeTexture("lightmap", &texturesGone);
    mb->Material.setTexture(1, tex);
    // The material is now the texture's only holder, so the counter turns 1 exactly when the
    // material releases it.
    tex->drop();
    // The buffer takes over the raw pointer: the test never deletes the binding, and the journal
    // shows that the buffer does.
    mb->DriverBinding = DUZ_NEW OrderedBinding(&journal, &texturesGone);
    mb->grab();
    // Two references are held, so this drop returns false and the binding must hear nothing yet.
    EXPECT_FALSE(mb->drop());
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(mb->drop());
    EXPECT_EQ(journal, (std::vector<std::string>{"told, textures gone 0", "deleted, textures gone 1"}));
}
