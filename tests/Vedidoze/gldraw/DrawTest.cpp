// The common GL driver's direct draws on the recording GL: the primitive
// table with its wireframe and point-cloud forms, points, empty draws,
// 32-bit index lists, mesh buffers, the client arrays and GL buffer objects.
#include "GLDrawTestSupport.h"

#include <algorithm>

using namespace gldrawtest;

namespace
{

// No frame is begun and batching stays off unless a test asks for it, so draws go straight to GL.
// Entry i of the index list names vertex i, which makes a place in the list and a vertex number
// the same thing.
class GLDraw : public GLDrawFixture
{
protected:
    void SetUp() override
    {
        startDriver();
        vertices = rowOfVertices();
        for (u16 i = 0; i < 16; ++i)
            indices.push_back(i);
    }

    // count is in primitives, while start and end bound the vertex range. The index list is read
    // from its front whatever the range is.
    void drawList(scene::E_PRIMITIVE_TYPE type, u32 count, u32 start = 0, u32 end = 16)
    {
        driver->drawVertexPrimitiveList(vertices.data(), indices.data(), start, end, count, EVT_STANDARD, type,
                                        EIT_16BIT, nullptr);
    }

    std::vector<S3DVertex> vertices;
    std::vector<u16> indices;
};

// One row of the table: the GL calls, in order, that a draw of three primitives has to make for
// this type under these flags.
struct PrimitiveCase
{
    scene::E_PRIMITIVE_TYPE type;
    u32 flags; // EMF_WIREFRAME and/or EMF_POINTCLOUD
    std::vector<std::string> expected;
};

// Short form for 16-bit lists. In the place argument, @n means n entries into the journalled list,
// while braces hold the values of a list that lies elsewhere in memory.
std::string el(GLenum mode, int count, const std::string& where)
{
    return elements(mode, count, GL_UNSIGNED_SHORT, where);
}

// Three primitives take 4 indices as a line strip, 3 as a loop, 6 as lines, 5 as a triangle strip
// or fan, 9 as triangles, 8 as a quad strip, 12 as quads and 3 as a polygon. All of them fit into
// the fixture's 16 indices.
TEST_F(GLDraw, PrimitiveTableWithWireframeAndPointCloudForms)
{
    const std::string points = f("glDrawArrays", GL_POINTS, 0, 3);
    // OpenGL ES has no quad modes, so each quad becomes a fan of its own and a quad strip goes out
    // as a triangle strip. In wireframe the last two corners of a strip's quad are swapped,
    // because the strip zigzags: quad 1 is 2, 3, 5, 4, as 2, 3, 4, 5 would cross itself. These
    // reordered lists are built outside the caller's list, hence the braces.
    const std::vector<PrimitiveCase> cases = {
        {scene::EPT_POINTS, 0, {points}},
        {scene::EPT_POINTS, EMF_WIREFRAME, {points}},
        {scene::EPT_LINE_STRIP, 0, {el(GL_LINE_STRIP, 4, "@0")}},
        {scene::EPT_LINE_STRIP, EMF_WIREFRAME, {el(GL_LINE_STRIP, 4, "@0")}},
        {scene::EPT_LINE_LOOP, EMF_POINTCLOUD, {el(GL_LINE_LOOP, 3, "@0")}},
        {scene::EPT_LINES, 0, {el(GL_LINES, 6, "@0")}},
        {scene::EPT_TRIANGLE_STRIP, 0, {el(GL_TRIANGLE_STRIP, 5, "@0")}},
        {scene::EPT_TRIANGLE_STRIP, EMF_POINTCLOUD, {el(GL_POINTS, 5, "@0")}},
        {scene::EPT_TRIANGLE_STRIP,
         EMF_WIREFRAME,
         {el(GL_LINE_LOOP, 3, "@0"), el(GL_LINE_LOOP, 3, "@1"), el(GL_LINE_LOOP, 3, "@2")}},
        {scene::EPT_TRIANGLE_FAN, 0, {el(GL_TRIANGLE_FAN, 5, "@0")}},
        {scene::EPT_TRIANGLE_FAN, EMF_POINTCLOUD, {el(GL_POINTS, 5, "@0")}},
        // Only lines: the loop of the first n indices, then the spokes.
        {scene::EPT_TRIANGLE_FAN,
         EMF_WIREFRAME,
         {el(GL_LINE_LOOP, 3, "@0"), el(GL_LINES, 2, "{0,2}"), el(GL_LINES, 2, "{0,3}")}},
        {scene::EPT_TRIANGLES, 0, {el(GL_TRIANGLES, 9, "@0")}},
        {scene::EPT_TRIANGLES, EMF_POINTCLOUD, {el(GL_POINTS, 9, "@0")}},
        {scene::EPT_TRIANGLES,
         EMF_WIREFRAME,
         {el(GL_LINE_LOOP, 3, "@0"), el(GL_LINE_LOOP, 3, "@3"), el(GL_LINE_LOOP, 3, "@6")}},
        // Wireframe wins over the point cloud.
        {scene::EPT_TRIANGLES,
         EMF_WIREFRAME | EMF_POINTCLOUD,
         {el(GL_LINE_LOOP, 3, "@0"), el(GL_LINE_LOOP, 3, "@3"), el(GL_LINE_LOOP, 3, "@6")}},
        {scene::EPT_QUAD_STRIP, 0, {el(GL_TRIANGLE_STRIP, 8, "@0")}},
        {scene::EPT_QUAD_STRIP, EMF_POINTCLOUD, {el(GL_POINTS, 8, "@0")}},
        {scene::EPT_QUAD_STRIP,
         EMF_WIREFRAME,
         {el(GL_LINE_LOOP, 4, "{0,1,3,2}"), el(GL_LINE_LOOP, 4, "{2,3,5,4}"), el(GL_LINE_LOOP, 4, "{4,5,7,6}")}},
        {scene::EPT_QUADS, 0, {el(GL_TRIANGLE_FAN, 4, "@0"), el(GL_TRIANGLE_FAN, 4, "@4"), el(GL_TRIANGLE_FAN, 4, "@8")}},
        {scene::EPT_QUADS, EMF_POINTCLOUD, {el(GL_POINTS, 12, "@0")}},
        {scene::EPT_QUADS, EMF_WIREFRAME, {el(GL_LINE_LOOP, 4, "@0"), el(GL_LINE_LOOP, 4, "@4"), el(GL_LINE_LOOP, 4, "@8")}},
        {scene::EPT_POLYGON, 0, {el(GL_TRIANGLE_FAN, 3, "@0")}},
        {scene::EPT_POLYGON, EMF_POINTCLOUD, {el(GL_POINTS, 3, "@0")}},
        {scene::EPT_POLYGON, EMF_WIREFRAME, {el(GL_LINE_LOOP, 3, "@0")}},
    };

    for (const PrimitiveCase& c : cases)
    {
        // Each case starts from a fresh material, so no flag of the case before remains set. The
        // journal is begun anew as well, since the comparison needs the calls of one case alone.
        SMaterial m = plainMaterial();
        m.setFlag(EMF_WIREFRAME, (c.flags & EMF_WIREFRAME) != 0);
        m.setFlag(EMF_POINTCLOUD, (c.flags & EMF_POINTCLOUD) != 0);
        driver->setMaterial(m);
        journalDraws(indices.data(), indices.size() * 2);
        drawList(c.type, 3);
        EXPECT_EQ(draws, c.expected) << "type " << c.type << " flags " << c.flags;
    }
}

// Points are drawn from vertex 0 by count alone: the range 5 to 8 given here has no effect on the
// glDrawArrays call. Normals and texture coordinates are not sent, even under a lit material, and
// the thickness becomes the point size.
TEST_F(GLDraw, PointsIgnoreTheStartAndTheIndexList)
{
    SMaterial m = plainMaterial();
    m.setFlag(EMF_LIGHTING, true); // normals would be asked for, but points take none
    m.setThickness(4.0f);
    driver->setMaterial(m);
    rec.clear();
    drawList(scene::EPT_POINTS, 3, 5, 8);

    EXPECT_EQ(calls("glDrawArrays"), (std::vector<std::string>{f("glDrawArrays", GL_POINTS, 0, 3)}));
    EXPECT_EQ(rec.count("glDrawElements"), 0u);
    EXPECT_EQ(calls("glPointParameterf"),
              (std::vector<std::string>{f("glPointParameterf", GL_POINT_FADE_THRESHOLD_SIZE, 60.0f)}));
    EXPECT_EQ(calls("glPointSize").back(), f("glPointSize", 4.0f));
    EXPECT_EQ(rec.count("glNormalPointer"), 0u);
    EXPECT_EQ(rec.count("glTexCoordPointer"), 0u);
    EXPECT_EQ(rec.count("glEnable"), 0u); // no sprites for plain points
}

// The filter keeps the calls that mention the point sprite enum, recorded in hexadecimal, and the
// draw itself, so their order can be compared. Both settings have to be undone after the draw, or
// they would still be in force for the plain points drawn next.
TEST_F(GLDraw, PointSpritesSwitchCoordinateReplacementAroundTheDraw)
{
    driver->setMaterial(plainMaterial());
    rec.clear();
    drawList(scene::EPT_POINT_SPRITES, 2);

    std::vector<std::string> seen;
    for (const std::string& t : rec.glTexts())
        if (t.find("0x8861") != std::string::npos || t.rfind("glDrawArrays", 0) == 0)
            seen.push_back(t);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        f("glEnable", GL_POINT_SPRITE_OES),
                        f("glTexEnvf", GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, 1.0f),
                        f("glDrawArrays", GL_POINTS, 0, 2),
                        f("glDisable", GL_POINT_SPRITE_OES),
                        f("glTexEnvf", GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, 0.0f),
                    }));
}

TEST_F(GLDraw, EmptyDrawsSendNothing)
{
    driver->setMaterial(plainMaterial());
    // This draw settles the solid material and the matrices in GL. Without it there would be no
    // earlier state for the empty draws to leave alone.
    drawList(scene::EPT_TRIANGLES, 1);
    // A pending view matrix and a pending material change stay pending.
    core::matrix4 view;
    view.setTranslation(core::vector3df(1.0f, 2.0f, 3.0f));
    driver->setTransform(ETS_VIEW, view);
    SMaterial other = plainMaterial(EMT_TRANSPARENT_ADD_COLOR);
    driver->setMaterial(other);
    rec.clear();

    // Three ways to be empty: a vertex range that ends where it starts, no primitives, and a range
    // that ends before it starts. The driver has to return before it sends any state, so the last
    // material sent is still the solid one.
    drawList(scene::EPT_TRIANGLES, 1, 4, 4);
    drawList(scene::EPT_TRIANGLES, 0, 0, 16);
    drawList(scene::EPT_TRIANGLES, 1, 9, 3);
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_EQ(driver->getLastMaterial().getMaterialType(), static_cast<u32>(EMT_SOLID));

    // Nor does one break a pending batch.
    driver->setOption(EVDO_BATCHING, true);
    driver->beginScene();
    drawList(scene::EPT_TRIANGLES, 1);
    rec.clear();
    // The triangle drawn before this waits in the batch with its three indices. The empty draw
    // neither flushes it nor adds to it, so endScene sends exactly one draw.
    drawList(scene::EPT_TRIANGLES, 0);
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_EQ(driver->getDynamicBatch()->getIndexCount(), 3u);
    driver->endScene();
    EXPECT_EQ(rec.count("glDrawElements"), 1u);
}

class GLDraw32BitIndices : public GLDraw
{
protected:
    // Draws one triangle from a 32-bit list. The counters are noted first and the log is emptied,
    // so that a test can tell what this draw added, or that a refused one added nothing.
    void drawWith(const std::vector<u32>& list)
    {
        driver->setMaterial(plainMaterial());
        journalDraws(list.data(), list.size() * 4);
        log.clear();
        callsBefore = draw->DrawCalls;
        primitivesBefore = draw->PrimitivesDrawn;
        driver->drawVertexPrimitiveList(vertices.data(), list.data(), 0, 16, 1, EVT_STANDARD, scene::EPT_TRIANGLES,
                                        EIT_32BIT, nullptr);
    }
    u32 callsBefore = 0;
    u32 primitivesBefore = 0;
};

// The values are all below 65536, so the list is converted and the extension is not needed. The
// journal shows values instead of a place because GL is given the converted copy and not the
// caller's list.
TEST_F(GLDraw32BitIndices, ListsThatFitGoAsSixteenBitIndices)
{
    drawWith({2, 1, 0});
    EXPECT_EQ(draws, (std::vector<std::string>{elements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, "{2,1,0}")}));
    EXPECT_EQ(draw->DrawCalls, callsBefore + 1);
    // The converted list went back to the scratch heap.
    EXPECT_EQ(getProcessBufferHeapAvailableMemory(), PROCESS_BUFFER_HEAP_DEVICE_SIZE - 8);
}

// 70000 does not fit into 16 bits, whose largest value is 65535, and this GL does not name the
// extension. The draw is refused with an error, and neither counter moves.
TEST_F(GLDraw32BitIndices, LargeValuesNeedTheExtension)
{
    drawWith({0, 70000, 2});
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(log.contains("GL_OES_element_index_uint", ELL_ERROR));
    EXPECT_EQ(draw->DrawCalls, callsBefore);
    EXPECT_EQ(draw->PrimitivesDrawn, primitivesBefore);
}

TEST_F(GLDraw32BitIndices, LargeValuesGoAsUnsignedIntWhenTheGLTakesThem)
{
    // The extension string has to be in place before a driver starts, so the fixture's driver is
    // let go and a new one is started.
    driver->drop();
    driver = nullptr;
    rec.setString(GL_EXTENSIONS, "GL_OES_framebuffer_object GL_OES_element_index_uint");
    startDriver();
    const std::vector<u32> list = {0, 70000, 2};
    drawWith(list);
    // The place @0 shows that GL reads the caller's own list, with no copy made.
    EXPECT_EQ(draws, (std::vector<std::string>{elements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, "@0")}));
    EXPECT_EQ(draw->DrawCalls, callsBefore + 1);
}

// A mesh buffer supplies an index count and no primitive count, so the driver has to work the
// latter out. primitives is the number it should reach.
struct MeshCase
{
    scene::E_PRIMITIVE_TYPE type;
    u32 indexCount;
    u32 primitives;
    std::vector<std::string> expected;
};

// For n indices the count is n/3 for triangles, n-2 for strips and fans, n/2 for lines, n-1 for a
// line strip, n/4 for quads, and n for loops, polygons and points. A quad strip gives n/2 - 1, so
// 8 indices make 3 quads.
TEST_F(GLDraw, MeshBuffersTakeThePrimitiveCountFromTheirType)
{
    const std::vector<MeshCase> cases = {
        {scene::EPT_TRIANGLES, 9, 3, {el(GL_TRIANGLES, 9, "@0")}},
        {scene::EPT_TRIANGLE_STRIP, 6, 4, {el(GL_TRIANGLE_STRIP, 6, "@0")}},
        {scene::EPT_TRIANGLE_FAN, 5, 3, {el(GL_TRIANGLE_FAN, 5, "@0")}},
        {scene::EPT_LINES, 8, 4, {el(GL_LINES, 8, "@0")}},
        {scene::EPT_LINE_STRIP, 5, 4, {el(GL_LINE_STRIP, 5, "@0")}},
        {scene::EPT_LINE_LOOP, 5, 5, {el(GL_LINE_LOOP, 5, "@0")}},
        {scene::EPT_QUADS, 8, 2, {el(GL_TRIANGLE_FAN, 4, "@0"), el(GL_TRIANGLE_FAN, 4, "@4")}},
        {scene::EPT_QUAD_STRIP, 8, 3, {el(GL_TRIANGLE_STRIP, 8, "@0")}},
        {scene::EPT_POLYGON, 5, 5, {el(GL_TRIANGLE_FAN, 5, "@0")}},
        {scene::EPT_POINTS, 4, 4, {f("glDrawArrays", GL_POINTS, 0, 4)}},
    };
    driver->setMaterial(plainMaterial());
    for (const MeshCase& c : cases)
    {
        test::TestMeshBuffer* mb = new test::TestMeshBuffer(
            vertices, std::vector<u16>(indices.begin(), indices.begin() + c.indexCount), c.type);
        // The mesh buffer holds its own list, so the journal is given that one to measure places
        // against. The counter runs on from case to case, which is why a difference is compared.
        journalDraws(mb->Indices16.data(), mb->Indices16.size() * 2);
        const u32 before = draw->PrimitivesDrawn;
        driver->drawMeshBuffer(mb);
        EXPECT_EQ(draws, c.expected) << "type " << c.type;
        EXPECT_EQ(draw->PrimitivesDrawn - before, c.primitives) << "type " << c.type;
        mb->drop();
    }
}

// ---- client arrays ----

// Follows the matrix mode and the active unit, and names every push, pop and
// multiplication by the stack it touched ("push modelview", "push texture 1").
class MatrixJournal
{
public:
    // The hook keeps the matrix mode and unit up to date as the calls pass, so each push, pop and
    // multiplication can be named by the stack that was selected at that moment.
    explicit MatrixJournal(test::RecordingGL& rec)
    {
        rec.setHook([this](const test::GLCall& c) {
            if (c.name == "glMatrixMode")
                mode = static_cast<GLenum>(c.args[0].integer);
            else if (c.name == "glActiveTexture")
                unit = static_cast<u32>(c.args[0].integer - GL_TEXTURE0);
            else if (c.name == "glPushMatrix" || c.name == "glPopMatrix" || c.name == "glMultMatrixf")
                lines.push_back(std::string(c.name == "glPushMatrix" ? "push" : c.name == "glPopMatrix" ? "pop" : "mult") +
                                " " + stack());
            else if (c.name == "glDrawElements")
                lines.push_back("draw in " + stack());
        });
    }
    std::string stack() const
    {
        return mode == GL_TEXTURE ? "texture " + std::to_string(unit) : (mode == GL_MODELVIEW ? "modelview" : "other");
    }
    // Starts in model-view mode, which is GL's initial mode. A journal begun in the middle of a
    // test needs its unit set by hand, as the texture test below does.
    GLenum mode = GL_MODELVIEW;
    u32 unit = 0;
    std::vector<std::string> lines;
};

// GL reads the shorts as they are, and the matrix does the unpacking: the vertex (100, 0, 0)
// becomes (100 * 0.5 + 1, 2, 3) = (51, 2, 3). The pop after the draw keeps the scale away from
// whatever is drawn next.
TEST_F(GLDraw, SixteenBitPositionsPushTheirScaleOntoTheModelView)
{
    const s16 positions[9] = {0, 0, 0, 100, 0, 0, 0, 100, 0};
    S3DVertexComponentArrays a;
    // Three shorts make a stride of 6 bytes. The cast is there because the stream holds a pointer
    // to non-const data.
    a.Position = {S3DVertexComponentArrays::ECT_SHORT, const_cast<s16*>(positions), 6};
    a.PositionScale = core::vector3df(0.5f, 0.25f, 2.0f);
    a.PositionOffset = core::vector3df(1.0f, 2.0f, 3.0f);
    driver->setMaterial(plainMaterial());
    MatrixJournal journal(rec);
    rec.clear();
    driver->drawVertexPrimitiveList(&a, indices.data(), 0, 3, 1, EVT_COMPONENT_ARRAYS, scene::EPT_TRIANGLES,
                                    EIT_16BIT, nullptr);

    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"push modelview", "mult modelview", "draw in modelview", "pop modelview"}));
    // GL matrices are stored by column, so the scale lies on the diagonal and the offset in
    // elements 12 to 14.
    const GLfloat m[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2.0f, 0, 1.0f, 2.0f, 3.0f, 1};
    EXPECT_EQ(calls("glMultMatrixf"), (std::vector<std::string>{f("glMultMatrixf", m)}));
    EXPECT_EQ(calls("glVertexPointer").back(), f("glVertexPointer", 3, GL_SHORT, 6, positions));
}

// Unit 0 has float coordinates and needs no matrix; unit 1 has shorts with a scale and an offset.
// Its s of 100 becomes 100 * 2 + 0.25 = 200.25, and its t of 100 becomes 100 * 4 + 0.5 = 400.5.
TEST_F(GLDraw, SixteenBitTextureCoordinatesPushOntoTheirUnitsTextureMatrix)
{
    TestGLTexture* t0 = new TestGLTexture(driver, 11);
    TestGLTexture* t1 = new TestGLTexture(driver, 12);
    SMaterial m = plainMaterial(EMT_SOLID_2_LAYER);
    m.setTexture(0, t0);
    m.setTexture(1, t1);
    driver->setMaterial(m);

    // One interleaved record with both kinds of coordinates, so all four streams share the stride
    // sizeof(V) and differ in where they start.
    struct V
    {
        f32 x, y, z;
        SColor c;
        f32 u, v;
        s16 s, t;
    };
    const V verts[3] = {{0, 0, 0, SColor(0xFFFFFFFF), 0, 0, 0, 0},
                        {1, 0, 0, SColor(0xFFFFFFFF), 1, 0, 100, 0},
                        {0, 1, 0, SColor(0xFFFFFFFF), 0, 1, 0, 100}};
    S3DVertexComponentArrays a;
    a.Position = {S3DVertexComponentArrays::ECT_FLOAT, const_cast<V*>(&verts[0]), sizeof(V)};
    a.Color0 = {S3DVertexComponentArrays::ECT_UNSIGNED_BYTE, const_cast<SColor*>(&verts[0].c), sizeof(V)};
    a.TexCoord[0].Stream = {S3DVertexComponentArrays::ECT_FLOAT, const_cast<f32*>(&verts[0].u), sizeof(V)};
    a.TexCoord[1].Stream = {S3DVertexComponentArrays::ECT_SHORT, const_cast<s16*>(&verts[0].s), sizeof(V)};
    a.TexCoord[1].Scale = core::vector3df(2.0f, 4.0f, 1.0f);
    a.TexCoord[1].Offset = core::vector3df(0.25f, 0.5f, 0.0f);

    // The first draw sends the texture matrices; the journal starts after it.
    driver->drawVertexPrimitiveList(&a, indices.data(), 0, 3, 1, EVT_COMPONENT_ARRAYS, scene::EPT_TRIANGLES,
                                    EIT_16BIT, nullptr);
    MatrixJournal journal(rec);
    // The journal has seen no glActiveTexture call yet, so it takes the current unit from the
    // driver's shadow state. Starting from 0 could name the wrong texture stack.
    journal.unit = driver->getExtensionShadowState().ActiveTexture - GL_TEXTURE0;
    rec.clear();
    driver->drawVertexPrimitiveList(&a, indices.data(), 0, 3, 1, EVT_COMPONENT_ARRAYS, scene::EPT_TRIANGLES,
                                    EIT_16BIT, nullptr);

    // The draw is made while the texture matrix mode is still selected. That does not matter to
    // GL, which uses all its matrices whatever the mode, and it leaves the pop on the right stack
    // without another switch.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"push texture 1", "mult texture 1", "draw in texture 1",
                                                       "pop texture 1"}));
    const GLfloat s[16] = {2.0f, 0, 0, 0, 0, 4.0f, 0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 0, 1};
    EXPECT_EQ(calls("glMultMatrixf"), (std::vector<std::string>{f("glMultMatrixf", s)}));
    EXPECT_EQ(calls("glTexCoordPointer"),
              (std::vector<std::string>{f("glTexCoordPointer", 2, GL_FLOAT, (int)sizeof(V), &verts[0].u),
                                        f("glTexCoordPointer", 2, GL_SHORT, (int)sizeof(V), &verts[0].s)}));
    EXPECT_EQ(journal.mode, static_cast<GLenum>(GL_MODELVIEW));
    // The active unit is put back.
    EXPECT_EQ(driver->getExtensionShadowState().ActiveTexture, GL_TEXTURE0 + journal.unit);
    EXPECT_EQ(calls("glActiveTexture").size() % 2, 0u);

    // The textures are taken out of the current material before the test drops its references.
    driver->setMaterial(plainMaterial());
    t0->drop();
    t1->drop();
}

// A lit material asks for normals and this data has none, so the draw goes ahead with a constant
// normal of (0, 0, 1). The normal array has to stay off, since GL would otherwise read normals
// through a pointer that was not set for this draw.
TEST_F(GLDraw, AMissingNormalDrawsWithTheDefaultNormalAndAWarning)
{
    SMaterial m; // lit, so the layout asks for normals
    driver->setMaterial(m);
    ASSERT_TRUE(driver->getDynamicBatch()->getComponentFlags() & EVA_NORMAL);
    const f32 positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    S3DVertexComponentArrays a;
    a.Position = {S3DVertexComponentArrays::ECT_FLOAT, const_cast<f32*>(positions), 12};
    rec.clear();
    driver->drawVertexPrimitiveList(&a, indices.data(), 0, 3, 1, EVT_COMPONENT_ARRAYS, scene::EPT_TRIANGLES,
                                    EIT_16BIT, nullptr);

    EXPECT_EQ(log.count("missing normal component"), 1u);
    EXPECT_TRUE(log.contains("missing normal component", ELL_WARNING));
    EXPECT_EQ(calls("glNormal3f"), (std::vector<std::string>{f("glNormal3f", 0.0f, 0.0f, 1.0f)}));
    EXPECT_EQ(rec.count("glNormalPointer"), 0u);
    EXPECT_EQ(driver->getCurrentVertexArrayMask() & EVA_NORMAL, 0u);
    EXPECT_EQ(rec.count("glDrawElements"), 1u);

    // With normals the array is switched on once and kept.
    rec.clear();
    log.clear();
    // The fixture's vertices do carry normals. Over two draws the pointer is sent twice but the
    // array is enabled once, because the driver remembers which arrays are on.
    drawList(scene::EPT_TRIANGLES, 1);
    drawList(scene::EPT_TRIANGLES, 1);
    const std::vector<std::string> enables = calls("glEnableClientState");
    EXPECT_EQ(std::count(enables.begin(), enables.end(), f("glEnableClientState", GL_NORMAL_ARRAY)), 1);
    EXPECT_EQ(rec.count("glNormalPointer"), 2u);
    EXPECT_FALSE(log.contains("missing normal component"));
}

struct ColourCase
{
    const char* what;
    bool lit;
    bool fromVertex;   // key bit 0: the diffuse colour comes from the vertices
    bool colourStream; // the vertex data carries colours
    bool array;        // the colour array is used
};

// The array is used when two conditions hold together: the material takes its diffuse colour from
// the vertices, and the data has a colour stream. If either fails, the diffuse colour is sent as
// one constant for the whole draw.
TEST_F(GLDraw, ColourArrayOrTheMaterialsDiffuseColour)
{
    const std::vector<ColourCase> cases = {
        {"unlit with colours", false, true, true, true},
        {"lit, diffuse from the vertices", true, true, true, true},
        {"lit, diffuse from the material", true, false, true, false},
        {"unlit without colours", false, true, false, false},
    };
    const f32 positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const f32 normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const SColor colours[3] = {SColor(0xFF0000FF), SColor(0xFF00FF00), SColor(0xFFFF0000)};
    for (const ColourCase& c : cases)
    {
        SMaterial m;
        m.setFlag(EMF_LIGHTING, c.lit);
        m.setAmbientColor(SColor(255, 40, 50, 60));
        m.setDiffuseColor(SColor(255, 40, 50, 60)); // equal: the diffuse colour can be batched
        m.setFlag(EMF_DIFFUSE_FROM_VERTEX, c.fromVertex);
        driver->setMaterial(m);
        // The layout asks for colours in each of the cases, so the choice between array and
        // constant rests on the flag and the stream alone.
        ASSERT_TRUE(driver->getDynamicBatch()->getComponentFlags() & EVA_COLOR) << c.what;

        S3DVertexComponentArrays a;
        a.Position = {S3DVertexComponentArrays::ECT_FLOAT, const_cast<f32*>(positions), 12};
        a.Normal = {S3DVertexComponentArrays::ECT_FLOAT, const_cast<f32*>(normals), 12};
        if (c.colourStream)
            a.Color0 = {S3DVertexComponentArrays::ECT_UNSIGNED_BYTE, const_cast<SColor*>(colours), 4};
        rec.clear();
        driver->drawVertexPrimitiveList(&a, indices.data(), 0, 3, 1, EVT_COMPONENT_ARRAYS, scene::EPT_TRIANGLES,
                                        EIT_16BIT, nullptr);

        if (c.array)
        {
            EXPECT_EQ(calls("glColorPointer"),
                      (std::vector<std::string>{f("glColorPointer", 4, GL_UNSIGNED_BYTE, 4, colours)}))
                << c.what;
            // The constant colour is set to white when the array is used, so no earlier colour
            // stays behind as the current one. In the other branch it carries the diffuse colour,
            // with alpha moved from first to last: 40, 50, 60, 255.
            EXPECT_EQ(calls("glColor4ub"), (std::vector<std::string>{f("glColor4ub", 255, 255, 255, 255)})) << c.what;
            EXPECT_TRUE(driver->getCurrentVertexArrayMask() & EVA_COLOR) << c.what;
        }
        else
        {
            EXPECT_EQ(rec.count("glColorPointer"), 0u) << c.what;
            EXPECT_EQ(calls("glColor4ub"), (std::vector<std::string>{f("glColor4ub", 40, 50, 60, 255)})) << c.what;
            EXPECT_FALSE(driver->getCurrentVertexArrayMask() & EVA_COLOR) << c.what;
        }
    }
}

// In the fixture's vertices the colours are 36 bytes apart, while GL is given a packed copy with 4
// bytes a vertex. The draw covers vertices 4 to 6, yet the pointer is set so that entry 4 is
// vertex 4, and the indices need no change.
TEST_F(GLDraw, InterleavedColoursAreCopiedIntoTheScratchHeapAndReturned)
{
    driver->setMaterial(plainMaterial());
    const void* colourPointer = nullptr;
    rec.setHook([&](const test::GLCall& c) {
        if (c.name == "glColorPointer")
        {
            // The copy has to be checked inside the hook: once the draw is over, its memory is
            // back in the scratch heap and may be used again. The pointer is kept just to compare
            // its address later.
            colourPointer = c.args[3].pointer;
            // Four bytes a vertex, indexed from vertex 0, read while the call runs.
            const SColor* colours = static_cast<const SColor*>(colourPointer);
            EXPECT_EQ(c.args[2].integer, 4);
            EXPECT_EQ(colours[4].color, vertices[4].Color.color);
            EXPECT_EQ(colours[6].color, vertices[6].Color.color);
        }
    });
    drawList(scene::EPT_TRIANGLES, 1, 4, 7);
    ASSERT_NE(colourPointer, nullptr);
    EXPECT_NE(colourPointer, static_cast<const void*>(&vertices[0].Color));
    EXPECT_EQ(getProcessBufferHeapAvailableMemory(), PROCESS_BUFFER_HEAP_DEVICE_SIZE - 8);
}

// The driver computes one pair of floats a vertex, 8 bytes apart, and sends these in place of the
// vertex data's own coordinates. As with copied colours, entry 4 belongs to vertex 4, and the
// pairs are read while the scratch memory is still held.
TEST_F(GLDraw, SoftwareSphereMapCoordinatesReplaceTheUnitsStream)
{
    TestGLTexture* t = new TestGLTexture(driver, 11);
    SMaterial m = plainMaterial();
    m.setTexture(0, t);
    driver->setMaterial(m);
    driver->setTexGen(0, CCommonGLDriver::ETGM_SIMPLE_SPHERE_MAP);

    // Normals straight at the viewer map onto the middle of the sphere map.
    std::vector<std::pair<f32, f32>> coords;
    rec.setHook([&](const test::GLCall& c) {
        if (c.name == "glTexCoordPointer")
        {
            EXPECT_EQ(c.args[2].integer, 8);
            const f32* uv = static_cast<const f32*>(c.args[3].pointer);
            for (u32 v = 4; v < 7; ++v)
                coords.emplace_back(uv[2 * v], uv[2 * v + 1]);
        }
    });
    drawList(scene::EPT_TRIANGLES, 1, 4, 7);
    EXPECT_EQ(coords, (std::vector<std::pair<f32, f32>>(3, {0.5f, 0.5f})));
    EXPECT_EQ(getProcessBufferHeapAvailableMemory(), PROCESS_BUFFER_HEAP_DEVICE_SIZE - 8);

    // Without normals the unit keeps the coordinates of its stream.
    const f32 positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const f32 uv[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    S3DVertexComponentArrays a;
    a.Position = {S3DVertexComponentArrays::ECT_FLOAT, const_cast<f32*>(positions), 12};
    a.TexCoord[0].Stream = {S3DVertexComponentArrays::ECT_FLOAT, const_cast<f32*>(uv), 8};
    // The hook reads the pairs of vertices 4 to 6, and the array used now holds three vertices, so
    // it has to be taken off before this draw.
    rec.setHook(nullptr);
    rec.clear();
    driver->drawVertexPrimitiveList(&a, indices.data(), 0, 3, 1, EVT_COMPONENT_ARRAYS, scene::EPT_TRIANGLES,
                                    EIT_16BIT, nullptr);
    EXPECT_TRUE(log.contains("requesting sphere map tex gen with no normals", ELL_ERROR));
    EXPECT_EQ(calls("glTexCoordPointer"), (std::vector<std::string>{f("glTexCoordPointer", 2, GL_FLOAT, 8, uv)}));

    driver->setTexGen(0, CCommonGLDriver::ETGM_NONE);
    driver->setMaterial(plainMaterial());
    t->drop();
}

// The pending triangle is sent before the line to keep the order of drawing. The line's colour is
// a constant with alpha last, 10, 20, 30, 200, so the position array is the one left enabled.
TEST_F(GLDraw, ThreeDimensionalLinesFlushAndDrawInTheirColour)
{
    driver->setOption(EVDO_BATCHING, true);
    driver->beginScene();
    driver->setMaterial(plainMaterial());
    drawList(scene::EPT_TRIANGLES, 1);
    rec.clear();
    driver->draw3DLine(core::vector3df(1, 2, 3), core::vector3df(4, 5, 6), SColor(200, 10, 20, 30));
    std::vector<std::string> seen;
    for (const std::string& t : rec.glTexts())
        if (t.rfind("glDraw", 0) == 0 || t.rfind("glColor4ub", 0) == 0)
            seen.push_back(t);
    // Stops the test here if calls are missing, as the next lines index into the list.
    ASSERT_EQ(seen.size(), 4u);
    // Takes the 15 characters of the name and its bracket, so that the arguments of the batch's
    // draw do not matter.
    EXPECT_EQ(seen[1].substr(0, 15), "glDrawElements(");
    EXPECT_EQ(seen[2], f("glColor4ub", 10, 20, 30, 200));
    EXPECT_EQ(seen[3], f("glDrawArrays", GL_LINES, 0, 2));
    EXPECT_EQ(driver->getCurrentVertexArrayMask(), static_cast<u32>(EVA_POSITION));
    driver->endScene();
}

// ---- GL buffer objects ----

class GLDrawBuffers : public GLDraw
{
protected:
    // The hint asks for buffer objects for both vertices and indices. The recorder is emptied
    // after the material is set, so the lists of calls in the tests start at the first draw.
    void SetUp() override
    {
        GLDraw::SetUp();
        mesh = new test::TestMeshBuffer(vertices, std::vector<u16>{0, 1, 2, 2, 1, 3});
        mesh->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
        driver->setMaterial(plainMaterial());
        rec.clear();
    }
    // Gives up the test's own reference. The driver holds another for as long as the mesh has an
    // entry in its map of hardware buffers.
    void TearDown() override
    {
        if (mesh)
            mesh->drop();
    }
    // Picks out generating, binding, filling and deleting by the word Buffer in the recorded text,
    // and keeps their order.
    std::vector<std::string> bufferCalls() const
    {
        std::vector<std::string> out;
        for (const std::string& t : rec.glTexts())
            if (t.find("Buffer") != std::string::npos)
                out.push_back(t);
        return out;
    }
    test::TestMeshBuffer* mesh = nullptr;
};

// Each buffer object is filled and unbound on its own, vertices first. Then both are bound for the
// draw and unbound after it, because a later draw from memory would otherwise have its pointers
// taken as offsets into a buffer.
TEST_F(GLDrawBuffers, MeshBuffersWithHintsAreDrawnFromBufferObjects)
{
    const u32 vertexBytes = 16 * sizeof(S3DVertex);
    const void* P = &vertices; // prints as "ptr", like any address in memory
    journalDraws();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(bufferCalls(),
              (std::vector<std::string>{
                  f("glGenBuffers", 1, P),
                  f("glBindBuffer", GL_ARRAY_BUFFER, 1),
                  f("glBufferData", GL_ARRAY_BUFFER, vertexBytes, mesh->Vertices.data(), GL_STATIC_DRAW),
                  f("glBindBuffer", GL_ARRAY_BUFFER, 0),
                  f("glGenBuffers", 1, P),
                  f("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2),
                  f("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 12, mesh->Indices16.data(), GL_STATIC_DRAW),
                  f("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 0),
                  f("glBindBuffer", GL_ARRAY_BUFFER, 1),
                  f("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2),
                  f("glBindBuffer", GL_ARRAY_BUFFER, 0),
                  f("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 0),
              }));
    // Streams are offsets into the buffer object; the indices start at its byte 0.
    EXPECT_EQ(calls("glVertexPointer").back(), f("glVertexPointer", 3, GL_FLOAT, 36, nullptr));
    // A vertex is 36 bytes long and its colour comes after position and normal, at 12 + 12 = 24.
    // With a buffer bound that offset is passed in place of an address.
    EXPECT_EQ(calls("glColorPointer").back(), f("glColorPointer", 4, GL_UNSIGNED_BYTE, 36, (const void*)24));
    EXPECT_EQ(draws, (std::vector<std::string>{elements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, "+0")}));
    EXPECT_EQ(draw->HWBufferMap.size(), 1u);
    // One reference is the test's and one is the driver's, so a mesh cannot disappear while the
    // driver still has buffer objects for it.
    EXPECT_EQ(mesh->getReferenceCount(), 2);
}

// Unchanged data is not sent again. A change to the vertices rewrites their buffer object in place
// and leaves the one with the indices alone.
TEST_F(GLDrawBuffers, ChangeCountersDecideWhatIsUploadedAgain)
{
    driver->drawMeshBuffer(mesh);
    rec.clear();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(rec.count("glBufferData") + rec.count("glBufferSubData"), 0u);

    mesh->setDirty(scene::EBT_VERTEX);
    rec.clear();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(calls("glBufferSubData"),
              (std::vector<std::string>{f("glBufferSubData", GL_ARRAY_BUFFER, 0, 16 * (int)sizeof(S3DVertex),
                                          mesh->Vertices.data())}));
    EXPECT_EQ(rec.count("glBufferData"), 0u);

    // More vertices than the buffer object holds: it is made anew.
    mesh->Vertices.push_back(mesh->Vertices[0]);
    // The vertices grow from 16 * 36 = 576 to 17 * 36 = 612 bytes, so their storage is replaced.
    // The indices are marked as changed too but still take 12 bytes, so they are rewritten in
    // place.
    mesh->setDirty(scene::EBT_VERTEX_AND_INDEX);
    rec.clear();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(calls("glBufferData"),
              (std::vector<std::string>{f("glBufferData", GL_ARRAY_BUFFER, 17 * (int)sizeof(S3DVertex),
                                          mesh->Vertices.data(), GL_STATIC_DRAW)}));
    EXPECT_EQ(calls("glBufferSubData"),
              (std::vector<std::string>{f("glBufferSubData", GL_ELEMENT_ARRAY_BUFFER, 0, 12, mesh->Indices16.data())}));
}

// An entry outlives 20000 updates without a draw and goes with the next one. Its two buffer
// objects are deleted and the driver's reference to the mesh is released, which leaves the test's
// own.
TEST_F(GLDrawBuffers, UndrawnBuffersAgeOutAndGiveTheirMeshBack)
{
    driver->drawMeshBuffer(mesh);
    for (u32 frame = 0; frame < 20000; ++frame)
        driver->updateAllHardwareBuffers();
    EXPECT_EQ(draw->HWBufferMap.size(), 1u);
    rec.clear();
    driver->updateAllHardwareBuffers();
    EXPECT_EQ(draw->HWBufferMap.size(), 0u);
    EXPECT_EQ(rec.count("glDeleteBuffers"), 2u);
    EXPECT_EQ(mesh->getReferenceCount(), 1);

    // Drawing again makes new buffer objects.
    rec.clear();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(rec.count("glGenBuffers"), 2u);
}

TEST_F(GLDrawBuffers, AFailingUploadLeavesTheMeshDrawnFromMemory)
{
    // Each glBufferData raises an error the driver can read back. The draw is then judged by its
    // index pointer: the address of the mesh's own list means that no buffer object was used.
    rec.setHook([this](const test::GLCall& c) {
        if (c.name == "glBufferData")
            rec.pushError(GL_OUT_OF_MEMORY);
        if (c.name == "glDrawElements")
            draws.push_back(c.args[3].pointer == mesh->Indices16.data() ? "from memory" : "from a buffer");
    });
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(draw->HWBufferMap.size(), 0u);
    // One deletion, where a complete pair takes two: the vertex upload fails first, so no index
    // buffer was made.
    EXPECT_EQ(rec.count("glDeleteBuffers"), 1u);
    EXPECT_EQ(draws, (std::vector<std::string>{"from memory"}));
    EXPECT_EQ(mesh->getReferenceCount(), 1);
    // The array buffer has to be unbound after the failure, or the addresses in memory would be
    // taken as offsets into it.
    EXPECT_EQ(driver->getShadowState().ArrayBuffer, 0u);
}

// Six 32-bit indices go up as 6 * 2 = 12 bytes, and the draw names the 16-bit type to match. The
// pointer in the expected upload stands for any address, since the data comes from a converted
// copy.
TEST_F(GLDrawBuffers, ThirtyTwoBitIndexBuffersGoUpAsSixteenBitOnesWhenTheyFit)
{
    mesh->setIndices32({0, 1, 2, 2, 1, 3});
    journalDraws();
    driver->drawMeshBuffer(mesh);
    EXPECT_EQ(calls("glBufferData").back(), f("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 12, (const void*)&vertices, GL_STATIC_DRAW));
    EXPECT_EQ(draws, (std::vector<std::string>{elements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, "+0")}));

    // A list beyond 16 bits without the extension gets no buffer object and
    // is refused from memory too.
    test::TestMeshBuffer* big = new test::TestMeshBuffer(vertices, {});
    big->setIndices32({0, 70000, 2});
    // Only the indices are meant for a buffer object here, so a refused list leaves this mesh with
    // nothing to keep.
    big->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_INDEX);
    rec.clear();
    draws.clear();
    driver->drawMeshBuffer(big);
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(log.contains("GL_OES_element_index_uint", ELL_ERROR));
    // The single entry is that of the first mesh. The refused one has none, so the test's
    // reference is the last and its drop frees the mesh.
    EXPECT_EQ(draw->HWBufferMap.size(), 1u);
    big->drop();
}

} // namespace
