// COLLADA meshes over the loaded image: streams of both layouts, quantised
// streams, index ranges, the buffer classes' hints and counters, and the
// sub-meshes refused because a driver would read past the block.
#include "ColladaBuildFixture.h"

#include "collada/CColladaMesh.h"
#include "collada/CColladaMeshBufferRef.h"
#include "collada/CResFile.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duz;
using namespace duz::scene;
using testsupport::BcolDocument;
using testsupport::BcolGeometryDesc;
using testsupport::BcolMeshBufferDesc;
using testsupport::bcolFloatBytes;
using testsupport::bcolS16Bytes;

namespace
{

using A = video::S3DVertexComponentArrays;

// Gives element i the value start + i, so a value read back later shows which element it came
// from. With start 100, vertex 1 of a three-float stream is (103, 104, 105).
std::vector<float> meshCountingFloats(size_t n, float start)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + static_cast<float>(i);
    return v;
}

// Separate layout: positions (10 vertices), normals, texture coordinates,
// colours; sub-mesh 0 uses them all, sub-mesh 1 only positions.
BcolGeometryDesc meshSeparateGeometry()
{
    BcolGeometryDesc g;
    g.id = "sep";
    // The second field counts scalars, not vertices: 30 floats / 3 for positions and normals, 20
    // floats / 2 for texture coordinates and 40 bytes / 4 for colours all describe the same ten
    // vertices. Changing one count alone leaves the streams of different lengths.
    g.sources.push_back({6, 30, bcolFloatBytes(meshCountingFloats(30, 0))});
    g.sources.push_back({6, 30, bcolFloatBytes(meshCountingFloats(30, 100))});
    g.sources.push_back({6, 20, bcolFloatBytes(meshCountingFloats(20, 200))});
    g.sources.push_back({1, 40, std::vector<uint8_t>(40, 7)});
    // Attribute numbers are positions in g.sources. The position number is left at its default,
    // which resolves to source 0, as the values read back in the separate layout test show.
    BcolMeshBufferDesc all;
    all.normal = 1;
    all.texCoord0 = 2;
    all.color = 3;
    // Index 9 is the last of the ten stored vertices, so this sub-mesh uses the streams right up
    // to their end. The cases that need room for damage narrow this range first.
    all.indices = {0, 1, 9};
    all.maxIndex = 9;
    BcolMeshBufferDesc onlyPositions;
    onlyPositions.primitiveType = 1;
    onlyPositions.indices = {0, 1, 2};
    onlyPositions.maxIndex = 2;
    // Box elements 0 to 2 are the minimum corner and 3 to 5 the maximum, so box[3] comes back as
    // MaxEdge.X and box[0] as MinEdge.X. The sub-mesh and the geometry each carry a box of their
    // own.
    onlyPositions.box[3] = 5;
    g.buffers = {all, onlyPositions};
    g.box[0] = -4;
    return g;
}

class ColladaMeshFixture : public colladatest::ColladaBuildFixture
{
protected:
    // Loads a document holding just this geometry and constructs the mesh by its id. The caller
    // owns the returned reference and must drop it, and has to check for null before using it.
    IColladaMesh* build(const BcolGeometryDesc& g)
    {
        BcolDocument doc;
        doc.geometries.push_back(g);
        load(doc);
        return Db.constructGeometry(g.id.c_str());
    }
    // The cast is unchecked, but a null slot stays null through static_cast, so a refused sub-mesh
    // can still be compared with nullptr.
    static CColladaMeshBuffer* buffer(IColladaMesh* mesh, u32 i)
    {
        return static_cast<CColladaMeshBuffer*>(mesh->getMeshBuffer(i));
    }
    // Dereferences without a check, so b must be a sub-mesh that was accepted and whose vertices
    // are component arrays. Call it only after the slot is known to be filled.
    static const A& streams(IMeshBuffer* b) { return *static_cast<const A*>(b->getVertices()); }
};

} // namespace

TEST_F(ColladaMeshFixture, separateLayoutPointsIntoTheImageWithFixedStrides)
{
    IColladaMesh* mesh = build(meshSeparateGeometry());
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(IColladaMesh::ET_STATIC, mesh->getType());
    EXPECT_STREQ("sep", mesh->getId());
    ASSERT_EQ(2u, mesh->getMeshBufferCount());
    EXPECT_EQ(2u, mesh->BufferMaterials.size());
    EXPECT_FALSE(mesh->BufferMaterials[0]) << "no binding fills it";
    EXPECT_FLOAT_EQ(-4, mesh->getBoundingBox().MinEdge.X);

    CColladaMeshBuffer* b = buffer(mesh, 0);
    const A& v = streams(b);
    EXPECT_EQ(video::EVT_COMPONENT_ARRAYS, b->getVertexType());
    EXPECT_EQ(10u, b->getVertexCount()) << "Count 30 / 3";
    // In the separate layout each stream is tightly packed, so its stride is its element size:
    // three floats are 12 bytes, two floats 8, four colour bytes 4.
    EXPECT_EQ(12, v.Position.Stride);
    EXPECT_EQ(12, v.Normal.Stride);
    EXPECT_EQ(8, v.TexCoord[0].Stream.Stride);
    EXPECT_EQ(4, v.Color0.Stride);
    EXPECT_EQ(A::ECT_UNSIGNED_BYTE, v.Color0.Type);
    EXPECT_EQ(nullptr, v.TexCoord[1].Stream.Data);
    EXPECT_EQ(nullptr, v.Color1.Data);
    // Vertex 1 starts at scalar 3 of a three-component ramp and at scalar 2 of a two-component
    // one, which gives 3, 103 and 202 as the first values here and below.
    EXPECT_EQ(core::vector3df(3, 4, 5), b->getPosition(1));
    EXPECT_EQ(core::vector3df(103, 104, 105), b->getNormal(1));
    EXPECT_EQ(core::vector2df(202, 203), b->getTCoords(1, 1)) << "the first set whatever set asks";
    EXPECT_EQ(video::SColor(0x07070707), b->getColor(2));
    EXPECT_EQ(3u, b->getIndexCount());
    EXPECT_EQ(9, static_cast<const u16*>(b->getIndices())[2]);
    EXPECT_EQ(0u, b->getVertexIndexStart());
    EXPECT_EQ(10u, b->getVertexIndexEnd());
    EXPECT_EQ(EPT_TRIANGLES, b->getPrimitiveType());

    // The data lies in the loaded block itself.
    const res::File* image = Db.getResImage();
    // An address between the start and the end of the image shows that the stream points into the
    // loaded block rather than at a copy. The image must therefore outlive the mesh's use of its
    // streams.
    EXPECT_GE(static_cast<const u8*>(v.Position.Data), image->Data);
    EXPECT_LT(static_cast<const u8*>(v.Position.Data), image->Data + image->Size);

    CColladaMeshBuffer* lone = buffer(mesh, 1);
    const A& w = streams(lone);
    EXPECT_NE(nullptr, w.Position.Data);
    EXPECT_EQ(nullptr, w.Normal.Data);
    EXPECT_EQ(nullptr, w.TexCoord[0].Stream.Data);
    EXPECT_EQ(nullptr, w.Color0.Data);
    EXPECT_EQ(A::ECT_FLOAT, w.Normal.Type) << "types keep their defaults";
    EXPECT_EQ(video::SColor(0xFFFFFFFF), lone->getColor(0)) << "opaque white without colours";
    EXPECT_EQ(EPT_TRIANGLE_STRIP, lone->getPrimitiveType());
    EXPECT_FLOAT_EQ(5, lone->getBoundingBox().MaxEdge.X);
    // The two setters differ: a sub-mesh ignores the new box and keeps the stored 5, while the
    // mesh below accepts its new box and reports 9.
    lone->setBoundingBox(core::aabbox3d<f32>(0, 0, 0, 9, 9, 9));
    EXPECT_FLOAT_EQ(5, lone->getBoundingBox().MaxEdge.X) << "the image is read-only";
    mesh->setBoundingBox(core::aabbox3d<f32>(0, 0, 0, 9, 9, 9));
    EXPECT_FLOAT_EQ(9, mesh->getBoundingBox().MaxEdge.X);
    mesh->drop();
}

TEST_F(ColladaMeshFixture, interleavedStreamsShareTheStrideAndKeepTheirQuantisation)
{
    // 13-byte vertices: 16-bit position, 8-bit texture coordinates, colour.
    BcolGeometryDesc g;
    g.id = "packed";
    g.interleaved = true;
    g.stride = 13;
    g.vertexCount = 4;
    // Per vertex, bytes 0 to 5 hold the position, 6 and 7 the texture coordinates, 8 to 11 the
    // colour, and byte 12 is left over. Entry k of offsets, types and quantizations describes the
    // same attribute, so the three lists must stay in step.
    g.offsets = {0, 6, 8};
    g.types = {2, 0, 1};
    g.quantizations.resize(3);
    // After the flag come the scale and then the offset. A stored value decodes as raw * scale +
    // offset, so the raw position (4, 8, -2) becomes (4 * 0.5 + 1, 8 * 0.25 + 2, -2 * 2 + 3) = (3,
    // 4, -1).
    g.quantizations[0] = {true, {0.5f, 0.25f, 2}, {1, 2, 3}};
    g.quantizations[1] = {true, {0.125f, 0.5f, 1}, {10, 20, 0}};
    std::vector<uint8_t> data(13 * 4, 0);
    const auto pos = bcolS16Bytes({4, 8, -2});
    // Vertex 1 begins at byte 13. Filling it instead of vertex 0 means a wrong stride would read
    // zeros or shifted bytes and fail the checks.
    std::memcpy(&data[13], pos.data(), 6);
    data[13 + 6] = 8;
    // Stored as byte 252 and read back as signed -4, so v is -4 * 0.5 + 20 = 18, next to u = 8 *
    // 0.125 + 10 = 11. An unsigned read would give 146 for v.
    data[13 + 7] = static_cast<uint8_t>(-4);
    g.vertexData = data;
    BcolMeshBufferDesc b;
    // In the interleaved layout the attribute numbers pick entries of offsets and types, not
    // separate sources.
    b.texCoord0 = 1;
    b.color = 2;
    b.indices = {0, 1, 2};
    b.maxIndex = 2;
    g.buffers = {b};
    IColladaMesh* mesh = build(g);
    ASSERT_NE(nullptr, mesh);
    CColladaMeshBuffer* buf = buffer(mesh, 0);
    ASSERT_NE(nullptr, buf);
    const A& v = streams(buf);
    EXPECT_EQ(4u, buf->getVertexCount()) << "the mesh record's count, not the sub-mesh's";
    for (const A::SStream* s : {&v.Position, &v.TexCoord[0].Stream, &v.Color0})
        EXPECT_EQ(13, s->Stride);
    EXPECT_EQ(A::ECT_SHORT, v.Position.Type);
    EXPECT_EQ(core::vector3df(0.5f, 0.25f, 2), v.PositionScale);
    EXPECT_EQ(core::vector3df(1, 2, 3), v.PositionOffset);
    EXPECT_EQ(A::ECT_BYTE, v.TexCoord[0].Stream.Type);
    EXPECT_EQ(core::vector3df(0.125f, 0.5f, 1), v.TexCoord[0].Scale);
    EXPECT_EQ(core::vector3df(10, 20, 0), v.TexCoord[0].Offset);

    const CColladaMeshBuffer* constBuf = buf;
    // The const overload hands out an address only for float positions and gives null for these
    // shorts. The non-const one returns the raw address of the vertex, whatever its component
    // type, so its caller has to look at the type first.
    EXPECT_EQ(nullptr, constBuf->getPositionAddress(1)) << "not floats";
    EXPECT_EQ(static_cast<u8*>(v.Position.Data) + 13, buf->getPositionAddress(1));
    core::vector3df decoded;
    ASSERT_TRUE(readComponentVector3(v.Position, v.PositionScale, v.PositionOffset, 1, decoded));
    EXPECT_EQ(core::vector3df(3, 4, -1), decoded);
    core::vector2df uv;
    ASSERT_TRUE(readComponentVector2(v.TexCoord[0], 1, uv));
    EXPECT_EQ(core::vector2df(11, 18), uv);
    EXPECT_EQ(core::vector3df(0, 0, 0), constBuf->getPosition(1)) << "the reference form has no floats to show";
    mesh->drop();
}

TEST_F(ColladaMeshFixture, unalignedFloatsAreReadThroughCopies)
{
    BcolGeometryDesc g;
    g.id = "odd";
    g.interleaved = true;
    // With stride 17 and offset 1 the positions start at bytes 1, 18 and 35. These differ modulo
    // 4, so wherever the block lies at least two of the three are misaligned for a float, and
    // reading them through a float pointer would be undefined behaviour.
    g.stride = 17;
    g.vertexCount = 3;
    g.offsets = {1};
    g.types = {6};
    std::vector<uint8_t> data(17 * 3, 0);
    for (int i = 0; i < 3; ++i)
    {
        const auto f = bcolFloatBytes({1.5f * i, 2.0f, -3.0f});
        std::memcpy(&data[17 * i + 1], f.data(), 12);
    }
    g.vertexData = data;
    BcolMeshBufferDesc b;
    b.indices = {0, 1, 2};
    b.maxIndex = 2;
    g.buffers = {b};
    IColladaMesh* mesh = build(g);
    ASSERT_NE(nullptr, mesh);
    IMeshBuffer* buf = mesh->getMeshBuffer(0);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(core::vector3df(1.5f * i, 2, -3), buf->getPosition(i)) << i;
    mesh->drop();
}

TEST_F(ColladaMeshFixture, primitiveCodesMapToEngineTypes)
{
    // The stored primitive code is the position in this table. Five codes are known, and code 5 is
    // the first one refused in the damage cases below.
    const E_PRIMITIVE_TYPE expected[] = {EPT_TRIANGLES, EPT_TRIANGLE_STRIP, EPT_LINES, EPT_LINE_STRIP, EPT_LINE_LOOP};
    BcolGeometryDesc g = meshSeparateGeometry();
    g.buffers.clear();
    for (u32 code = 0; code < 5; ++code)
    {
        BcolMeshBufferDesc b;
        b.primitiveType = code;
        // Two indices are enough even for the triangle codes, because the sub-mesh is accepted
        // without a complete primitive. Only the mapping of the code matters here.
        b.indices = {0, 1};
        b.maxIndex = 1;
        g.buffers.push_back(b);
    }
    IColladaMesh* mesh = build(g);
    ASSERT_NE(nullptr, mesh);
    for (u32 code = 0; code < 5; ++code)
        EXPECT_EQ(expected[code], mesh->getMeshBuffer(code)->getPrimitiveType()) << code;
    mesh->drop();
}

TEST_F(ColladaMeshFixture, indexRangesReadUnsignedAndEndPastTheMaximum)
{
    // A zero stride lets one stored vertex stand for every index.
    BcolGeometryDesc g;
    g.id = "far";
    g.interleaved = true;
    // A vertex address is base + index * stride, so with stride 0 index 40001 still reads the same
    // 12 bytes. That keeps these high indices inside the block without storing 40002 vertices.
    g.stride = 0;
    g.vertexCount = 1;
    g.offsets = {0};
    g.types = {6};
    g.vertexData = bcolFloatBytes({1, 2, 3});
    BcolMeshBufferDesc high;
    // Both values exceed 32767. Read as signed 16-bit numbers, 40000 would turn into -25536 and
    // the range would come out wrong.
    high.indices = {40000, 40001};
    high.minIndex = 40000;
    high.maxIndex = 40001;
    BcolMeshBufferDesc ninetyNine;
    ninetyNine.indices = {0, 99};
    ninetyNine.maxIndex = 99;
    g.buffers = {high, ninetyNine};
    IColladaMesh* mesh = build(g);
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, mesh->getMeshBuffer(0));
    EXPECT_EQ(40000u, mesh->getMeshBuffer(0)->getVertexIndexStart());
    // The end is exclusive, one past the largest index: 40001 gives 40002, and 99 gives 100 for
    // the second sub-mesh.
    EXPECT_EQ(40002u, mesh->getMeshBuffer(0)->getVertexIndexEnd());
    EXPECT_EQ(100u, mesh->getMeshBuffer(1)->getVertexIndexEnd());
    mesh->drop();
}

TEST_F(ColladaMeshFixture, subMeshesADriverWouldReadPastAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(BcolGeometryDesc&)> damage;
        // Whether the damage leaves the other sub-mesh (positions only) sound.
        bool siblingSound = true;
    };
    // Each damage breaks one rule for sub-mesh 0. Only the change to the type of source 0 also
    // costs the sibling its place, because both sub-meshes take their positions from that source.
    // The other sources are used by sub-mesh 0 alone.
    const Case cases[] = {
        {"primitive code 5", [](BcolGeometryDesc& g) { g.buffers[0].primitiveType = 5; }},
        {"position source far beyond", [](BcolGeometryDesc& g) { g.buffers[0].position = 100; }},
        {"normal source -3", [](BcolGeometryDesc& g) { g.buffers[0].normal = -3; }},
        {"no positions", [](BcolGeometryDesc& g) { g.buffers[0].position = -1; }},
        {"index above MaxIndex", [](BcolGeometryDesc& g) { g.buffers[0].indices = {0, 1, 5}; }},
        {"index below MinIndex", [](BcolGeometryDesc& g) { g.buffers[0].minIndex = 1; }},
        {"streams shorter than MaxIndex", [](BcolGeometryDesc& g) {
             // MaxIndex and the indices are raised together so they still agree with each other.
             // What remains wrong is the stream length, ten vertices against index 50.
             g.buffers[0].maxIndex = 50;
             g.buffers[0].indices = {0, 50};
         }},
        {"colours shorter than the positions", [](BcolGeometryDesc& g) { g.sources[3].count = 4; }},
        {"quantised positions in the separate layout", [](BcolGeometryDesc& g) { g.sources[0].type = 2; }, false},
        {"quantised texture coordinates in the separate layout", [](BcolGeometryDesc& g) { g.sources[2].type = 0; }},
        {"unknown component type", [](BcolGeometryDesc& g) { g.sources[1].type = 9; }},
    };
    for (const Case& c : cases)
    {
        BcolGeometryDesc g = meshSeparateGeometry();
        // Narrowing the range to 0..2 leaves slack in the ten-vertex streams, so each damage is
        // the one thing wrong. Index 5, for instance, lies within the streams and breaks only the
        // declared maximum of 2.
        g.buffers[0].indices = {0, 1, 2};
        g.buffers[0].maxIndex = 2;
        c.damage(g);
        // Must exist before build, since the refusal is logged while the mesh is constructed.
        // Being local to the loop body, it starts empty for each case, so a message from an
        // earlier case cannot satisfy the check.
        testsupport::CapturingLogger log;
        IColladaMesh* mesh = build(g);
        ASSERT_NE(nullptr, mesh) << c.what;
        EXPECT_EQ(2u, mesh->getMeshBufferCount()) << c.what << ": the slot stays, empty";
        EXPECT_EQ(nullptr, mesh->getMeshBuffer(0)) << c.what;
        EXPECT_EQ(c.siblingSound, mesh->getMeshBuffer(1) != nullptr) << c.what << ": its sibling";
        EXPECT_TRUE(log.contains("COLLADA sub-mesh refused")) << c.what;
        // The order matters: the mesh's streams point into the loaded image, so the mesh goes
        // first, then the database is replaced, and the files are unloaded last. The next case
        // then loads a geometry with the same id afresh.
        mesh->drop();
        Db = duz::collada::CColladaDatabase();
        Manager->unloadAll();
    }
}

TEST_F(ColladaMeshFixture, interleavedIndicesOutsideTheBlockAreRefused)
{
    BcolGeometryDesc g;
    g.id = "lying";
    g.interleaved = true;
    g.stride = 12;
    // At 12 bytes per vertex this claims 12000 bytes where 12 are supplied. Index 0 alone would be
    // within the stored data, so the refusal comes from the claimed count.
    g.vertexCount = 1000;
    g.offsets = {0};
    g.types = {6};
    g.vertexData = bcolFloatBytes({1, 2, 3});
    BcolMeshBufferDesc b;
    b.indices = {0};
    g.buffers = {b};
    IColladaMesh* mesh = build(g);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(nullptr, mesh->getMeshBuffer(0)) << "1000 vertices claimed, one stored";
    mesh->drop();
}

TEST_F(ColladaMeshFixture, disabledGeometryAndEmptyMesh)
{
    BcolGeometryDesc off = meshSeparateGeometry();
    off.id = "off";
    off.disabled = 1;
    BcolGeometryDesc empty;
    empty.id = "empty";
    empty.box[3] = 7;
    BcolDocument doc;
    doc.geometries = {off, empty};
    load(doc);
    // A disabled geometry yields no mesh at all, although its data is sound. This differs from a
    // refused sub-mesh, which leaves a mesh with an empty slot.
    EXPECT_EQ(nullptr, Db.constructGeometry("off"));
    // Constructing by number uses the position in the document, where the disabled geometry still
    // occupies place 0.
    IColladaMesh* mesh = Db.constructGeometry(1);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(0u, mesh->getMeshBufferCount());
    EXPECT_EQ(0u, mesh->BufferMaterials.size());
    EXPECT_FLOAT_EQ(7, mesh->getBoundingBox().MaxEdge.X);
    // An index past the end returns null instead of reading outside the buffer list.
    EXPECT_EQ(nullptr, mesh->getMeshBuffer(0));
    mesh->drop();
}

TEST_F(ColladaMeshFixture, hintsCountersReferencesAndTheProxy)
{
    IColladaMesh* mesh = build(meshSeparateGeometry());
    ASSERT_NE(nullptr, mesh);
    IMeshBuffer* b = mesh->getMeshBuffer(0);
    video::SMaterial material;
    core::aabbox3d<f32> box(0, 0, 0, 2, 2, 2);
    // The vertex range is half open, so 2 to 6 covers four vertices. The material is held by
    // reference, as the address check below shows, so it has to live as long as ref does.
    CColladaMeshBufferRef ref(material, streams(b), 2, 6, static_cast<u16*>(b->getIndices()), 3, &box);
    duz::collada::CMeshBufferProxy proxy;
    proxy.Target = b;
    proxy.BoundingBox = &box;
    // Both sub-meshes take positions from source 0, so their Position.Data is equal. What shows
    // that the proxy keeps its own streams is the differing address returned by getVertices.
    proxy.Vertices = streams(mesh->getMeshBuffer(1));
    for (IMeshBuffer* buf : {b, static_cast<IMeshBuffer*>(&ref)})
    {
        buf->setHardwareMappingHint(EHM_STATIC, EBT_VERTEX_AND_INDEX);
        EXPECT_EQ(EHM_STATIC, buf->getHardwareMappingHint_Vertex());
        EXPECT_EQ(EHM_STATIC, buf->getHardwareMappingHint_Index());
        // Vertex and index hints are stored apart: naming only the index part leaves the vertex
        // hint at EHM_STATIC.
        buf->setHardwareMappingHint(EHM_DYNAMIC, EBT_INDEX);
        EXPECT_EQ(EHM_STATIC, buf->getHardwareMappingHint_Vertex());
        EXPECT_EQ(EHM_DYNAMIC, buf->getHardwareMappingHint_Index());
        buf->setDirty(EBT_VERTEX_AND_INDEX);
        EXPECT_EQ(2u, buf->getChangedID_Vertex());
        EXPECT_EQ(2u, buf->getChangedID_Index());
    }
    EXPECT_EQ(4u, ref.getVertexCount());
    EXPECT_EQ(2u, ref.getVertexIndexStart());
    EXPECT_EQ(&material, &ref.getMaterial());
    // Re-pointing raises the change counter even when the arguments are the same as before. The
    // counter starts at 1, so one setDirty and two calls here make 4.
    ref.setReferences(material, streams(b), 0, 3, static_cast<u16*>(b->getIndices()), 3, &box);
    ref.setReferences(material, streams(b), 0, 3, static_cast<u16*>(b->getIndices()), 3, &box);
    EXPECT_EQ(4u, ref.getChangedID_Vertex()) << "one setDirty and two re-pointings";

    // The proxy forwards to its target but shows its own streams.
    proxy.setDirty(EBT_VERTEX);
    // The target's counter stood at 2 after the loop, so 3 shows that the proxy's setDirty reached
    // it. The proxy reports the target's counter, not one of its own.
    EXPECT_EQ(3u, b->getChangedID_Vertex());
    EXPECT_EQ(b->getChangedID_Vertex(), proxy.getChangedID_Vertex());
    EXPECT_EQ(&b->getMaterial(), &proxy.getMaterial());
    EXPECT_EQ(b->getIndices(), proxy.getIndices());
    EXPECT_EQ(b->getVertexCount(), proxy.getVertexCount());
    EXPECT_EQ(EHM_DYNAMIC, proxy.getHardwareMappingHint_Index());
    EXPECT_NE(b->getVertices(), proxy.getVertices());
    EXPECT_EQ(streams(mesh->getMeshBuffer(1)).Position.Data, streams(&proxy).Position.Data);
    EXPECT_EQ(&box, &proxy.getBoundingBox());
    mesh->drop();
}
