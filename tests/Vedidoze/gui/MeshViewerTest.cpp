// The mesh viewer: the frame it shows at an engine time, one primitive list
// per buffer with the buffer's own arguments, its frame lines, and the
// viewport narrowed to its inside and put back, also when clipped or thin.
#include "ListWidgetFixtures.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIMeshViewer.h"
#include "gui/IGUIImage.h"
#include "scene/IAnimatedMesh.h"
#include "scene/SMesh.h"
#include "video/IVideoDriver.h"
#include "support/TestMeshBuffer.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// An animated mesh of any frame count whose every frame is one mesh; it
// writes down the frames asked for.
class FrameRecordingMesh : public scene::IAnimatedMesh
{
public:
    // The mesh is kept as a bare pointer without a reference, so the caller must keep it alive for
    // as long as this object is used. It may be null, which stands for frames without a mesh.
    FrameRecordingMesh(u32 frames, scene::IMesh* mesh) : Frames(frames), Mesh(mesh) {}

    u32 getFrameCount() const override { return Frames; }
    scene::IMesh* getMesh(s32 frame, s32 detailLevel, s32 startFrameLoop, s32 endFrameLoop) override
    {
        // One line per request, in argument order: frame, detail level, loop start, loop end. "7
        // 255 -1 -1" is frame 7 at detail 255 with -1 for both loop ends.
        Asked.push_back(std::to_string(frame) + " " + std::to_string(detailLevel) + " " +
                        std::to_string(startFrameLoop) + " " + std::to_string(endFrameLoop));
        return Mesh;
    }
    // The animated mesh reports no buffers of its own, so the primitive lists seen in the tests
    // can only come from the mesh that getMesh() returns.
    u32 getMeshBufferCount() const override { return 0; }
    scene::IMeshBuffer* getMeshBuffer(u32) const override { return nullptr; }
    scene::IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Box = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    u32 Frames;
    scene::IMesh* Mesh;
    core::aabbox3d<f32> Box;
    std::vector<std::string> Asked;
};

// Runs the viewer with the list widgets' skin and log, for the cases about frame choice,
// references and frame lines. The driver calls are checked by MeshViewerDrawTest instead.
class MeshViewerTest : public ListWidgetTest
{
protected:
    MeshViewerTest()
    {
        using testsupport::TestMeshBuffer;
        // A single triangle here and a quad of two triangles next, so the two buffers differ in
        // both vertex and primitive count.
        First = DUZ_NEW TestMeshBuffer({video::S3DVertex(), video::S3DVertex(), video::S3DVertex()}, {0, 1, 2});
        Second = DUZ_NEW TestMeshBuffer({video::S3DVertex(), video::S3DVertex(), video::S3DVertex(),
                                         video::S3DVertex()},
                                        {0, 1, 2, 0, 2, 3});
        Second->setIndices32({0, 1, 2, 0, 2, 3});
        Mesh = DUZ_NEW scene::SMesh();
        Mesh->addMeshBuffer(First);
        Mesh->addMeshBuffer(Second);
    }
    ~MeshViewerTest() override
    {
        // The fixture gives up the creation reference of each object it made, the buffers
        // included, although they were also added to the mesh.
        Mesh->drop();
        First->drop();
        Second->drop();
    }

    CGUIMeshViewer* viewer(const rect<s32>& r = rect<s32>(10, 20, 110, 100), IGUIElement* parent = nullptr)
    {
        return static_cast<CGUIMeshViewer*>(Env->addMeshViewer(r, parent, 4, L"viewer"));
    }

    testsupport::TestMeshBuffer* First = nullptr;
    testsupport::TestMeshBuffer* Second = nullptr;
    scene::SMesh* Mesh = nullptr;
};

// The 2D recording driver that also writes down the viewport, the world
// transformation, the material and the primitive lists, and keeps the
// viewport it is given.
class ViewerRecordingDriver : public testsupport::Recording2DDriver
{
public:
    // The area is stored as well as logged, because the viewer's last step is to put back the
    // viewport that was set before it drew. Without the stored value that couldn't be checked.
    void setViewPort(const core::rect<s32>& area) override
    {
        Calls.push_back("viewport " + testsupport::guiRectText(area));
        Port = area;
    }
    const core::rect<s32>& getViewPort() const override { return Port; }
    void setTransform(video::E_TRANSFORMATION_STATE state, const core::CMatrix4<f32>& mat) override
    {
        Calls.push_back("transform " + std::to_string(state) + (mat.isIdentity() ? " identity" : ""));
    }
    void setMaterial(const video::SMaterial& material) override
    {
        // Wireframe is the one flag written down; a test sets it to recognise its own material.
        Calls.push_back(std::string("material") + (material.getFlag(video::EMF_WIREFRAME) ? " wireframe" : ""));
    }
    void drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 firstVertex, u32 endVertex,
                                 u32 primitiveCount, video::E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType,
                                 video::E_INDEX_TYPE iType, video::IDriverBinding** binding) override
    {
        // Vertices are compared by address with the two buffers' arrays, so a copy or a foreign
        // array shows as "?". With Expected left null, a null vertex pointer would count as known.
        const bool known = vertices == Expected[0] || vertices == Expected[1];
        Calls.push_back("list " + std::string(known ? "vertices" : "?") + (indexList ? " indices " : " none ") +
                        std::to_string(firstVertex) + "-" + std::to_string(endVertex) + " " +
                        std::to_string(primitiveCount) + " vtype " + std::to_string(vType) + " ptype " +
                        std::to_string(pType) + " itype " + std::to_string(iType) + (binding ? " bound" : ""));
    }

    // Starts as the full 480 by 320 screen, the value the tests expect to find restored.
    core::rect<s32> Port = core::rect<s32>(0, 0, 480, 320);
    const void* Expected[2] = {nullptr, nullptr};
};

// Builds its own environment around ViewerRecordingDriver, so that viewport, transformation,
// material and primitive lists land in one ordered record. A test draws with Env->drawAll() and
// then reads the record through drawCalls().
class MeshViewerDrawTest : public ::testing::Test
{
protected:
    MeshViewerDrawTest()
    {
        // The viewer picks its frame from the engine time, so the clock is stopped at 0 to keep
        // the frame the same on every run. The destructor resets it for the tests that follow.
        os::Timer::reset();
        os::Timer::stopTimer();
        os::Timer::setTime(0);
        Driver = DUZ_NEW ViewerRecordingDriver();
        Env = DUZ_NEW CGUIEnvironment(nullptr, Driver, nullptr);
        using testsupport::TestMeshBuffer;
        First = DUZ_NEW TestMeshBuffer({video::S3DVertex(), video::S3DVertex(), video::S3DVertex()}, {0, 1, 2});
        Second = DUZ_NEW TestMeshBuffer(
            {video::S3DVertex(), video::S3DVertex(), video::S3DVertex(), video::S3DVertex()}, {});
        // This buffer gets 32-bit indices, where First keeps the default kind, so the index type
        // passed to the driver must differ between the two lists.
        Second->setIndices32({0, 1, 2, 0, 2, 3});
        Mesh = DUZ_NEW scene::SMesh();
        Mesh->addMeshBuffer(First);
        Mesh->addMeshBuffer(Second);
        // The addresses are taken only once both buffers are filled.
        Driver->Expected[0] = First->getVertices();
        Driver->Expected[1] = Second->getVertices();
        Animated = DUZ_NEW FrameRecordingMesh(10, Mesh);
    }
    ~MeshViewerDrawTest() override
    {
        // The environment goes first, taking its viewers with it. Animated goes before Mesh
        // because it holds Mesh without a reference, and the driver leaves last of the objects.
        Env->drop();
        Animated->drop();
        Mesh->drop();
        First->drop();
        Second->drop();
        Driver->drop();
        os::Timer::reset();
    }

    // Leaves out the lines starting with "rect", which belong to 2D drawing such as the viewer's
    // frame, and empties the record, so a second call returns only what was drawn since.
    std::vector<std::string> drawCalls()
    {
        std::vector<std::string> got;
        for (const std::string& line : Driver->Calls)
            if (line.compare(0, 4, "rect") != 0)
                got.push_back(line);
        Driver->Calls.clear();
        return got;
    }

    ViewerRecordingDriver* Driver = nullptr;
    CGUIEnvironment* Env = nullptr;
    testsupport::TestMeshBuffer* First = nullptr;
    testsupport::TestMeshBuffer* Second = nullptr;
    scene::SMesh* Mesh = nullptr;
    FrameRecordingMesh* Animated = nullptr;
};

TEST_F(MeshViewerDrawTest, OnePrimitiveListPerBufferInsideTheFrameAndTheViewportPutBack)
{
    IGUIMeshViewer* v = Env->addMeshViewer(rect<s32>(10, 20, 110, 100));
    video::SMaterial material;
    // Marks the material, so the log shows that the viewer's own material was set, once for both
    // buffers.
    material.setFlag(video::EMF_WIREFRAME, true);
    v->setMaterial(material);
    v->setMesh(Animated);
    Env->drawAll();
    // The viewport is the viewer's area less one pixel on each side: (10,20)-(110,100) becomes
    // (11,21)-(109,99). Primitive counts are indices divided by three, 3 / 3 = 1 and 6 / 3 = 2,
    // and the vertex range ends at each buffer's vertex count.
    const std::vector<std::string> want = {
        "viewport (11,21)-(109,99)",
        "transform 1 identity",
        "material wireframe",
        "list vertices indices 0-3 1 vtype 0 ptype 6 itype 0",
        "list vertices indices 0-4 2 vtype 0 ptype 6 itype 1",
        "viewport (0,0)-(480,320)",
    };
    EXPECT_EQ(want, drawCalls());
    EXPECT_EQ(rect<s32>(0, 0, 480, 320), Driver->getViewPort());
}

TEST_F(MeshViewerDrawTest, AClippedOrThinViewerNarrowsTheViewportToWhatShows)
{
    // An image of 60 by 60 serves as the clipping parent. It sits at the origin, so the areas
    // below are also screen coordinates.
    IGUIElement* parent = Env->addImage(rect<s32>(0, 0, 60, 60));
    // Clipped: the inside (41,31)-(99,89) is cut at 60. Two wide: both edges meet at 11, leaving
    // no width. One wide: left would be 11 and right 10, and the result has both at 10, so the
    // rectangle never turns inside out.
    const struct
    {
        rect<s32> area;
        const char* viewport;
    } cases[] = {
        {rect<s32>(40, 30, 100, 90), "viewport (41,31)-(60,60)"},
        {rect<s32>(10, 10, 12, 50), "viewport (11,11)-(11,49)"},
        {rect<s32>(10, 10, 11, 50), "viewport (10,11)-(10,49)"},
    };
    for (const auto& c : cases)
    {
        IGUIMeshViewer* v = Env->addMeshViewer(c.area, parent);
        v->setMesh(Animated);
        Driver->Calls.clear();
        Env->drawAll();
        const std::vector<std::string> calls = drawCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(c.viewport, calls.front());
        EXPECT_EQ("viewport (0,0)-(480,320)", calls.back());
        // Removed so that the next case draws a single viewer and its first call is that viewer's
        // viewport.
        v->remove();
    }
}

TEST_F(MeshViewerDrawTest, AFrameWithoutAMeshDrawsNothing)
{
    FrameRecordingMesh* empty = DUZ_NEW FrameRecordingMesh(4, nullptr);
    IGUIMeshViewer* v = Env->addMeshViewer(rect<s32>(10, 20, 110, 100));
    v->setMesh(empty);
    Env->drawAll();
    // Not even the viewport may be touched when the frame has no mesh.
    EXPECT_TRUE(drawCalls().empty());
    // The frame was still asked for once, so the viewer did reach the null mesh.
    EXPECT_EQ(1u, empty->Asked.size());
    // The factory makes a viewer without a mesh.
    IGUIElement* made = Env->addGUIElement("meshViewer");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(EGUIET_MESH_VIEWER, made->getType());
    EXPECT_EQ(nullptr, static_cast<IGUIMeshViewer*>(made)->getMesh());
    // Makes the viewer let go before the test drops its own reference.
    v->setMesh(nullptr);
    empty->drop();
}

TEST_F(MeshViewerTest, ShowsTheFrameOfTheEngineTime)
{
    // The rows fit time / 20 modulo the frame count: 1140 / 20 = 57, and 57 % 10 = 7; 100 / 20 =
    // 5, and 5 % 3 = 2. A mesh with no frames must give frame 0 rather than divide by zero.
    const struct
    {
        u32 frames;
        u32 time;
        const char* asked;
    } cases[] = {{10, 1140, "7 255 -1 -1"}, {0, 1140, "0 255 -1 -1"}, {10, 0, "0 255 -1 -1"}, {3, 100, "2 255 -1 -1"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frames);
        FrameRecordingMesh* animated = DUZ_NEW FrameRecordingMesh(c.frames, Mesh);
        CGUIMeshViewer* v = viewer();
        v->setMesh(animated);
        os::Timer::setTime(c.time);
        Env->drawAll();
        // The whole list is compared, so one draw must ask for one frame exactly once.
        EXPECT_EQ(std::vector<std::string>{c.asked}, animated->Asked);
        v->remove();
        animated->drop();
    }
}

TEST_F(MeshViewerTest, SettingTheSameMeshTwiceHoldsOneReference)
{
    FrameRecordingMesh* animated = DUZ_NEW FrameRecordingMesh(1, Mesh);
    CGUIMeshViewer* v = viewer();
    v->setMesh(animated);
    v->setMesh(animated);
    EXPECT_EQ(animated, v->getMesh());
    // One reference from creation and one from the viewer. Setting the same mesh again must
    // neither add a third nor lose the viewer's.
    EXPECT_EQ(2, animated->getReferenceCount());
    v->setMesh(nullptr);
    EXPECT_EQ(1, animated->getReferenceCount());
    animated->drop();
}

TEST_F(MeshViewerTest, DrawsTheFrameLinesAndPassesInputOn)
{
    // No mesh is set, so what gets logged is the frame alone.
    viewer();
    takeLog();
    Env->drawAll();
    const std::string shadow = testsupport::guiColorText(PaneSkin->getColor(EGDC_3D_SHADOW));
    const std::string light = testsupport::guiColorText(PaneSkin->getColor(EGDC_3D_HIGH_LIGHT));
    const std::string clip = " clip (10,20)-(110,100)";
    // Four one-pixel bars in drawing order: top and left in the shadow colour, then right and
    // bottom in the highlight colour. They overlap at the corners, so a changed order would change
    // the corner pixels.
    EXPECT_EQ((Lines{"fill " + shadow + " (10,20)-(110,21)" + clip, "fill " + shadow + " (10,20)-(11,100)" + clip,
                     "fill " + light + " (109,20)-(110,100)" + clip, "fill " + light + " (10,99)-(110,100)" + clip}),
              takeLog());
    // The point lies inside the viewer, yet the click must be reported as not absorbed.
    EXPECT_FALSE(post(testsupport::guiClick(50, 50)));
}

} // namespace
} // namespace guitest
