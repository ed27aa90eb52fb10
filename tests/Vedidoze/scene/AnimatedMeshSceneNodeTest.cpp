// The animated mesh node: its frame clock driven by the test, frame loops
// and MD2 animations, registration and the two passes, skinned buffers,
// debug views, joints and transitions, MD3 tags, attributes and copies.
#include "StockNodeScene.h"

#include "core/DuzAlloc.h"
#include "io/CAttributes.h"
#include "os/os.h"
#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CShadowVolumeSceneNode.h"
#include "scene/CSkinnedMesh.h"
#include "scene/CSkinnedMeshSceneNode.h"
#include "scene/IAnimatedMeshMD2.h"
#include "scene/IAnimatedMeshMD3.h"
#include "scene/IBoneSceneNode.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "support/CapturingLogger.h"
#include "support/TestMeshBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duz;
using namespace duz::scene;
using testsupport::FakeVideoDriver;
using testsupport::TestMeshBuffer;

namespace
{

// A triangle facing -z at depth 10, its material of the given type.
TestMeshBuffer* amnTriangle(u32 materialType, f32 x = 0.0f)
{
    const video::SColor white(255, 255, 255, 255);
    // The corners sit at (x, 0), (x + 1, 0) and (x, 1), so a second triangle made with x = 2 lies
    // beside the first without overlap.
    TestMeshBuffer* b = new TestMeshBuffer({video::S3DVertex(x, 0, 10, 0, 0, -1, white, 0, 0),
                                            video::S3DVertex(x + 1, 0, 10, 0, 0, -1, white, 1, 0),
                                            video::S3DVertex(x, 1, 10, 0, 0, -1, white, 0, 1)},
                                           {0, 2, 1});
    b->Material.setMaterialType(materialType);
    // Flat in z and shifted by x, so the boxes of two triangles can be told apart when they are
    // drawn.
    b->Box = core::aabbox3d<f32>(x, 0, 10, x + 1, 1, 10);
    return b;
}

// A key-frame mesh of frameCount frames sharing the given buffers; frame f
// says its box is (f, f, f)-(f + 1, f + 1, f + 1). The mesh asks nothing of
// the frame number but records it, so a frame outside the mesh shows.
class AmnFrameMesh : public IAnimatedMesh
{
public:
    AmnFrameMesh(u32 frameCount, std::initializer_list<TestMeshBuffer*> buffers) : Frames(frameCount)
    {
        for (TestMeshBuffer* b : buffers)
        {
            Frame.MeshBuffers.push_back(b);
        }
        // Differs from the box of every frame, so a test can see whether a node used the mesh's
        // box or that of the frame shown.
        Box = core::aabbox3d<f32>(-5, -5, -5, 5, 5, 5);
    }
    u32 getFrameCount() const override { return Frames; }
    // Hands out the same Frame object for any frame number and just rewrites its box, so a result
    // describes the frame asked for until the next call. A number outside the mesh is still
    // answered, but counted in OutOfRange, which lets the test report it instead of crashing.
    IMesh* getMesh(s32 frame, s32 detailLevel, s32 start, s32 end) override
    {
        Asked.push_back(frame);
        LastDetail = detailLevel;
        LastLoop[0] = start;
        LastLoop[1] = end;
        if (frame < 0 || static_cast<u32>(frame) >= Frames)
            ++OutOfRange;
        Frame.BoundingBox = core::aabbox3d<f32>(static_cast<f32>(frame), static_cast<f32>(frame),
                                                static_cast<f32>(frame), frame + 1.0f, frame + 1.0f, frame + 1.0f);
        return &Frame;
    }
    u32 getMeshBufferCount() const override { return Frame.getMeshBufferCount(); }
    IMeshBuffer* getMeshBuffer(u32 nr) const override { return Frame.getMeshBuffer(nr); }
    IMeshBuffer* getMeshBuffer(const video::SMaterial& m) const override { return Frame.getMeshBuffer(m); }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Box = box; }
    // Flags are ignored, so the buffers' materials change only when a test sets them directly.
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    u32 Frames;
    SMesh Frame;
    core::aabbox3d<f32> Box;
    std::vector<s32> Asked;
    s32 LastDetail = 0;
    s32 LastLoop[2] = {0, 0};
    int OutOfRange = 0;
};

// A Quake 2 model as the node sees it: 199 key frames (frame numbers times
// four) with the standard animation table and two named animations.
class AmnMD2Mesh : public IAnimatedMeshMD2
{
public:
    // 199 key frames times four give the 796 frames. The frame bookkeeping is left to Inner; what
    // makes the node treat this as a Quake 2 model is the type returned by getMeshType.
    AmnMD2Mesh() : Inner(796, {amnTriangle(0)}) {}
    u32 getFrameCount() const override { return 796; }
    IMesh* getMesh(s32 frame, s32 detail, s32 start, s32 end) override { return Inner.getMesh(frame, detail, start, end); }
    E_ANIMATED_MESH_TYPE getMeshType() const override { return EAMT_MD2; }
    u32 getMeshBufferCount() const override { return Inner.getMeshBufferCount(); }
    IMeshBuffer* getMeshBuffer(u32 nr) const override { return Inner.getMeshBuffer(nr); }
    IMeshBuffer* getMeshBuffer(const video::SMaterial& m) const override { return Inner.getMeshBuffer(m); }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Inner.getBoundingBox(); }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Inner.setBoundingBox(box); }
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    // Turns a row of key frames into interpolated frames: begin * 4, end * 4 + 3 so that the last
    // key frame keeps all four of its steps, and the rate * 4. The row {40, 45, 10} becomes 160 to
    // 183 at 40 frames per second. A type outside the table leaves all three outputs untouched.
    void getFrameLoop(EMD2_ANIMATION_TYPE type, s32& begin, s32& end, s32& fps) const override
    {
        static const s32 table[21][3] = {{0, 39, 9},     {40, 45, 10},   {46, 53, 10},   {54, 57, 7},
                                         {58, 61, 7},    {62, 65, 7},    {66, 71, 7},    {72, 83, 7},
                                         {84, 94, 7},    {95, 111, 10},  {112, 122, 7},  {123, 134, 6},
                                         {135, 153, 10}, {154, 159, 7},  {160, 168, 10}, {169, 172, 7},
                                         {173, 177, 5},  {178, 183, 7},  {184, 189, 7},  {190, 197, 7},
                                         {198, 198, 5}};
        const s32 t = static_cast<s32>(type);
        if (t < 0 || t > 20)
            return;
        begin = table[t][0] * 4;
        end = table[t][1] * 4 + 3;
        fps = table[t][2] * 4;
    }
    // Knows the one name "wave", key frames 10 to 19 at 7 per second, which gives 40 to 79 at 28.
    // The null check comes first because strcmp may not be given a null pointer.
    bool getFrameLoop(const c8* name, s32& begin, s32& end, s32& fps) const override
    {
        if (!name || std::strcmp(name, "wave") != 0)
            return false;
        begin = 10 * 4;
        end = 19 * 4 + 3;
        fps = 7 * 4;
        return true;
    }
    s32 getAnimationCount() const override { return 1; }
    const c8* getAnimationName(s32 nr) const override { return nr == 0 ? "wave" : nullptr; }

    AmnFrameMesh Inner;
};

// A Quake 3 model as the node sees it: two frames of two tags each.
class AmnMD3Mesh : public IAnimatedMeshMD3
{
public:
    // The first tag is a pure shift and the second also turns about z, so that a wrong order of
    // multiplying rotations shows up in the second.
    AmnMD3Mesh() : Inner(2, {amnTriangle(0)})
    {
        Tags.push_back(SMD3QuaterionTag("tag_head", core::vector3df(1, 0, 0), core::quaternion(0, 0, 0, 1)));
        core::quaternion turn;
        turn.fromAngleAxis(1.0f, core::vector3df(0, 0, 1));
        Tags.push_back(SMD3QuaterionTag("tag_weapon", core::vector3df(0, 2, 0), turn));
    }
    u32 getFrameCount() const override { return 2; }
    IMesh* getMesh(s32 frame, s32 detail, s32 start, s32 end) override { return Inner.getMesh(frame, detail, start, end); }
    E_ANIMATED_MESH_TYPE getMeshType() const override { return EAMT_MD3; }
    u32 getMeshBufferCount() const override { return Inner.getMeshBufferCount(); }
    IMeshBuffer* getMeshBuffer(u32 nr) const override { return Inner.getMeshBuffer(nr); }
    IMeshBuffer* getMeshBuffer(const video::SMaterial& m) const override { return Inner.getMeshBuffer(m); }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Inner.getBoundingBox(); }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Inner.setBoundingBox(box); }
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}
    // The tags are the same for every frame, and the caller gets a pointer to the member list
    // itself. Passing the request through Inner.getMesh records the frame and counts it if it lies
    // outside the mesh.
    SMD3QuaterionTagList* getTagList(s32 frame, s32 detail, s32 start, s32 end) override
    {
        Inner.getMesh(frame, detail, start, end);
        return &Tags;
    }
    void setInterpolationShift(u32, u32) override {}
    SMD3Mesh* getOriginalMesh() override { return nullptr; }

    AmnFrameMesh Inner;
    SMD3QuaterionTagList Tags;
};

// Counts the end-of-animation calls and remembers the node that sent the last one. It is reference
// counted, so the tests can also see when a node takes and releases its hold on it.
class AmnEndCounter : public IAnimationEndCallBack
{
public:
    void animationEnded(IAnimatedMeshSceneNode* node) override
    {
        ++Calls;
        Last = node;
    }
    int Calls = 0;
    IAnimatedMeshSceneNode* Last = nullptr;
};

// The driver stand-in of the shadow tests: it has a stencil buffer and
// records the volumes it is asked to draw.
class AmnStencilDriver : public FakeVideoDriver
{
public:
    // The plain fake driver reports no stencil buffer, and without one the node refuses to make a
    // shadow. Other features are answered by the base class.
    bool queryFeature(video::E_VIDEO_DRIVER_FEATURE feature) const override
    {
        return feature == video::EVDF_STENCIL_BUFFER || FakeVideoDriver::queryFeature(feature);
    }
    void drawStencilShadowVolume(const core::vector3df* triangles, s32 count, bool zfail) override
    {
        // The vertices are copied, so a record outlives the array the caller passed in.
        Volumes.push_back({std::vector<core::vector3df>(triangles, triangles + count), zfail});
    }
    struct Volume
    {
        std::vector<core::vector3df> vertices;
        bool zfail;
    };
    std::vector<Volume> Volumes;
};

// A mesh that counts how often its buffers are counted: once per shadow
// update.
class AmnCountingMesh : public SMesh
{
public:
    u32 getMeshBufferCount() const override
    {
        ++Counted;
        return SMesh::getMeshBufferCount();
    }
    // Mutable because the counting happens in a const method.
    mutable int Counted = 0;
};

// A skinned mesh of one buffer (the triangle at depth 10) and a chain of
// joints root -> arm; the arm has two equal position keys at frames 0 and
// 10, at armPosition.
CSkinnedMesh* amnSkinnedMesh(const core::vector3df& armPosition, const char* extraJoint = nullptr)
{
    // The caller receives the creating reference; the tests hand it to keep().
    CSkinnedMesh* mesh = DUZ_NEW CSkinnedMesh();
    SSkinMeshBuffer* b = mesh->createBuffer();
    const video::SColor white(255, 255, 255, 255);
    b->Vertices_Standard.push_back(video::S3DVertex(0, 0, 10, 0, 0, -1, white, 0, 0));
    b->Vertices_Standard.push_back(video::S3DVertex(1, 0, 10, 0, 0, -1, white, 1, 0));
    b->Vertices_Standard.push_back(video::S3DVertex(0, 1, 10, 0, 0, -1, white, 0, 1));
    b->Indices.push_back(0);
    b->Indices.push_back(2);
    b->Indices.push_back(1);
    b->recalculateBoundingBox();
    ISkinnedMesh::SJoint* root = mesh->createJoint();
    root->Name = "root";
    ISkinnedMesh::SJoint* arm = mesh->createJoint(root);
    arm->Name = "arm";
    // Two equal keys hold the arm in one place from frame 0 to 10, so its animated position is
    // known without regard to the time.
    for (f32 frame : {0.0f, 10.0f})
    {
        ISkinnedMesh::SPositionKey* k = mesh->createPositionKey(arm);
        k->frame = frame;
        k->position = armPosition;
    }
    // Ties the first vertex of the buffer fully to the arm; the other two vertices carry no
    // weight.
    ISkinnedMesh::SVertexWeight* w = mesh->createWeight(arm);
    w->buffer_id = 0;
    w->vertex_id = 0;
    w->strength = 1.0f;
    // Hangs below the arm, making the chain root -> arm -> extra joint. It has to be added before
    // finalize().
    if (extraJoint)
        mesh->createJoint(arm)->Name = extraJoint;
    mesh->finalize();
    return mesh;
}

// Compares the components one by one within 1e-4, so a failure names the axis as well as the text
// given in what.
void amnExpectNear(const core::vector3df& got, const core::vector3df& want, const char* what)
{
    EXPECT_NEAR(got.X, want.X, 1e-4f) << what;
    EXPECT_NEAR(got.Y, want.Y, 1e-4f) << what;
    EXPECT_NEAR(got.Z, want.Z, 1e-4f) << what;
}

// Adds a controlled clock and a list of test-owned objects to the stock scene, which supplies the
// driver, manager and camera. Tests build a mesh with keep(), put a node on it with nodeOn(), then
// either ask the node for a frame directly or draw with drawFrameAt() and inspect the driver's
// records.
class AnimatedMeshNodeTest : public testsupport::StockNodeScene
{
protected:
    void SetUp() override
    {
        os::Timer::reset();
        // Set before a test can make a node, because a new node takes the clock's time as the
        // beginning of its animation.
        os::Timer::setTime(Start);
        StockNodeScene::SetUp();
    }
    void TearDown() override
    {
        // Releases the test's own references while the scene still exists; the base class then
        // takes the scene down.
        for (IReferenceCounted* r : Owned)
            r->drop();
        StockNodeScene::TearDown();
        // The timer is static, so the time set here would otherwise carry over into other tests.
        os::Timer::reset();
    }

    // The test keeps its reference to what it made until the end.
    template <class T>
    T* keep(T* object)
    {
        Owned.push_back(object);
        return object;
    }

    CAnimatedMeshSceneNode* nodeOn(IAnimatedMesh* mesh)
    {
        return attach(new CAnimatedMeshSceneNode(mesh, 1));
    }

    // One frame at the given clock time.
    void drawFrameAt(u32 time)
    {
        os::Timer::setTime(time);
        // Old records go first, so what drawsOf() returns afterwards belongs to this one frame.
        Driver->clearDraws();
        // The update runs before the drawing, so that what is drawn belongs to the time just set.
        Manager->update(0, false);
        Manager->drawAll();
    }

    // Keeps the order of the draw calls, so a comparison checks which pass came first as well as
    // which buffers were drawn.
    std::vector<const IMeshBuffer*> drawnBuffers() const
    {
        std::vector<const IMeshBuffer*> out;
        for (const FakeVideoDriver::DrawRecord& r : drawsOf("drawMeshBuffer"))
            out.push_back(r.buffer);
        return out;
    }

    // The scene again, over a driver with a stencil buffer.
    void useStencilDriver()
    {
        // Takes down the scene that SetUp built, so this has to be called before a test attaches
        // any node.
        StockNodeScene::TearDown();
        Driver = new AmnStencilDriver();
        testsupport::StockNodeRenderer* opaque = new testsupport::StockNodeRenderer(false);
        testsupport::StockNodeRenderer* transparent = new testsupport::StockNodeRenderer(true);
        // Material type numbers are given out by the driver, so they are read again from the new
        // one. Buffers for the test must be made after this point.
        OpaqueType = static_cast<u32>(Driver->addMaterialRenderer(opaque));
        TransparentType = static_cast<u32>(Driver->addMaterialRenderer(transparent));
        // The creating references are given up, which leaves the renderers to the driver; the
        // camera is left to the scene in the same way below.
        opaque->drop();
        transparent->drop();
        Manager = new CSceneManager(Driver, nullptr, nullptr);
        Camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        Manager->addChild(Camera);
        Manager->setActiveCamera(Camera);
        Camera->drop();
    }

    // Not zero, so a mix-up of clock time and time since the start of the animation gives a wrong
    // frame.
    const u32 Start = 1000;
    // One entry per keep() call, each dropped once in TearDown.
    std::vector<IReferenceCounted*> Owned;
};

} // namespace

TEST_F(AnimatedMeshNodeTest, FrameClockTable)
{
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(20, {amnTriangle(OpaqueType)}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    // A new node loops over the whole mesh, frames 0 to 19 here.
    EXPECT_EQ(0, node->getStartFrame());
    EXPECT_EQ(19, node->getEndFrame());
    EXPECT_EQ(Start, node->getBeginFrameTime());

    // At 25 frames per second the rate is 0.025 per millisecond, so frames 0 to 10 take 400 ms.
    // After 1000 ms a looping node is 200 ms into a round, at 200 * 0.025 = 5. Backwards from the
    // end, 100 ms give 10 - 2.5 = 7.5. At 20000 per second the loop lasts half a millisecond,
    // which leaves no whole number to divide by, and the start frame is shown. The slowest row
    // needs 1e10 ms for a round, more than 32 bits hold.
    const struct
    {
        const char* what;
        f32 fps;
        bool looping;
        u32 after;
        f32 frame;
        f32 shown = -1.0f; // a frame set after the loop, when not negative
    } cases[] = {
        {"looping, 1000 mod 400", 25.0f, true, 1000, 5.0f},
        {"looping, never the far end", 25.0f, true, 400, 0.0f},
        {"not looping, at the end", 25.0f, false, 400, 10.0f},
        {"not looping, past the end", 25.0f, false, 2000, 10.0f},
        {"backwards, from the end", -25.0f, true, 100, 7.5f},
        {"backwards, not looping, past the start", -25.0f, false, 401, 0.0f},
        {"backwards, not looping, from frame 6", -25.0f, false, 100, 3.5f, 6.0f},
        {"backwards, looping, from frame 6", -25.0f, true, 200, 1.0f, 6.0f},
        {"forwards, not looping, from frame 6", 25.0f, false, 100, 8.5f, 6.0f},
        {"frozen", 0.0f, true, 12345, 0.0f},
        {"a loop shorter than a millisecond", 20000.0f, true, 7, 0.0f},
        {"a loop longer than the 32-bit clock", 0.000001f, true, 1000000, 0.001f},
    };
    for (const auto& c : cases)
    {
        // The clock goes back to Start for every row, since setFrameLoop takes the begin time from
        // it.
        os::Timer::setTime(Start);
        // The speed is set before the loop because its sign decides where setFrameLoop starts: the
        // backward rows expect to begin at frame 10.
        node->setAnimationSpeed(c.fps);
        node->setLoopMode(c.looping);
        node->setFrameLoop(0, 10);
        EXPECT_FLOAT_EQ(c.fps * 0.001f, node->getFramesPerMillisecond()) << c.what;
        // Checked before setCurrentFrame, which moves the begin time.
        EXPECT_EQ(Start, node->getBeginFrameTime()) << c.what;
        if (c.shown >= 0.0f)
            node->setCurrentFrame(c.shown);
        // The time is passed in, so the clock itself stays at Start. For the forward row from
        // frame 6 the begin time lies 6 / 0.025 = 240 ms back, and 340 ms give 8.5.
        EXPECT_FLOAT_EQ(c.frame, node->buildFrameNr(Start + c.after)) << c.what;
    }
}

TEST_F(AnimatedMeshNodeTest, EndCallbackFromPastTheEndEveryFrame)
{
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(20, {amnTriangle(OpaqueType)}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    AmnEndCounter* counter = keep(new AmnEndCounter());
    node->setAnimationEndCallback(counter);
    // One reference for the test and one taken by the node.
    EXPECT_EQ(2, counter->getReferenceCount());
    node->setLoopMode(false);
    node->setFrameLoop(0, 10);

    // 400 ms reach frame 10 exactly, which does not yet count as past the end, so no call is made.
    node->OnAnimate(Start + 400);
    EXPECT_FLOAT_EQ(10.0f, node->getFrameNr());
    EXPECT_EQ(0, counter->Calls);
    // From 401 ms on the end is passed. The frame stays at 10 and the callback comes with each
    // OnAnimate, not once for the animation, hence two calls.
    node->OnAnimate(Start + 401);
    node->OnAnimate(Start + 900);
    EXPECT_FLOAT_EQ(10.0f, node->getFrameNr());
    EXPECT_EQ(2, counter->Calls);
    EXPECT_EQ(node, counter->Last);
    // The box of the frame shown, from the mesh's frame at full detail.
    EXPECT_EQ(core::aabbox3d<f32>(10, 10, 10, 11, 11, 11), node->getNodeBox());
    EXPECT_EQ(255, mesh->LastDetail);
    // The loop limits travel with the frame number, as a mesh may need them to blend across the
    // ends.
    EXPECT_EQ(0, mesh->LastLoop[0]);
    EXPECT_EQ(10, mesh->LastLoop[1]);

    // Clearing the callback releases the node's reference and leaves the test's.
    node->setAnimationEndCallback(nullptr);
    EXPECT_EQ(1, counter->getReferenceCount());
}

TEST_F(AnimatedMeshNodeTest, FrameLoopsAreClampedToTheMesh)
{
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(20, {amnTriangle(OpaqueType)}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    const struct
    {
        // Swapped limits are put in order, and each limit is then held within 0 to 19. A loop
        // wholly behind the mesh, 25 to 30, shrinks to the last frame.
        s32 begin, end, start, stop;
    } cases[] = {{10, 2, 2, 10}, {-5, 50, 0, 19}, {3, 3, 3, 3}, {25, 30, 19, 19}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(node->setFrameLoop(c.begin, c.end));
        EXPECT_EQ(c.start, node->getStartFrame()) << c.begin << ".." << c.end;
        EXPECT_EQ(c.stop, node->getEndFrame()) << c.begin << ".." << c.end;
        // Setting a loop also rewinds the node to the first frame of it.
        EXPECT_FLOAT_EQ(static_cast<f32>(c.start), node->getFrameNr());
    }

    // setCurrentFrame stays in the loop and moves the begin time back by
    // the frames already played.
    node->setFrameLoop(0, 10);
    os::Timer::setTime(Start + 500);
    node->setCurrentFrame(5.0f);
    // Five frames at the default 0.025 per millisecond are 200 ms of playing.
    EXPECT_EQ(Start + 500 - 200, node->getBeginFrameTime());
    node->setCurrentFrame(50.0f);
    EXPECT_FLOAT_EQ(10.0f, node->getFrameNr());
    node->setCurrentFrame(-3.0f);
    EXPECT_FLOAT_EQ(0.0f, node->getFrameNr());

    // At rate 0 there is no time to go back by: the begin time is now.
    node->setAnimationSpeed(0);
    os::Timer::setTime(Start + 777);
    node->setCurrentFrame(4.0f);
    EXPECT_EQ(Start + 777, node->getBeginFrameTime());
    // Frame 4 is not kept: with a rate of 0 the frame is built as the start of the loop.
    EXPECT_FLOAT_EQ(0.0f, node->buildFrameNr(Start + 5000));
}

TEST_F(AnimatedMeshNodeTest, MeshWithoutFramesDrawsNothing)
{
    // With no frames at all, every frame number lies outside the mesh, so OutOfRange stays 0 only
    // if getMesh is not called.
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(0, {amnTriangle(OpaqueType)}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    // The last frame is the count less one, -1 here, and the start is held down to it.
    EXPECT_EQ(-1, node->getStartFrame());
    EXPECT_EQ(-1, node->getEndFrame());
    drawFrameAt(Start + 100);
    // A second frame, in case the first left a state behind that would make the next one ask for a
    // frame.
    drawFrameAt(Start + 200);
    EXPECT_EQ(0, mesh->OutOfRange);
    EXPECT_TRUE(drawnBuffers().empty());
}

TEST_F(AnimatedMeshNodeTest, NodeWithoutMesh)
{
    CAnimatedMeshSceneNode* node = nodeOn(nullptr);
    EXPECT_EQ(nullptr, node->getMesh());
    // Without a mesh the node still has a box, two units wide around its origin.
    EXPECT_EQ(core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1), node->getBoundingBox());
    EXPECT_EQ(0u, node->getMaterialCount());
    EXPECT_EQ(0, node->getStartFrame());
    // Animating and drawing must cope with the missing mesh, and the lookups below answer with
    // false, zero or null.
    drawFrameAt(Start + 100);
    EXPECT_TRUE(drawnBuffers().empty());
    EXPECT_FALSE(node->setMD2Animation(EMAT_STAND));
    EXPECT_EQ(0u, node->getJointCount());
    EXPECT_EQ(nullptr, node->getJointNode("root"));
}

TEST_F(AnimatedMeshNodeTest, MD2AnimationsByTypeAndName)
{
    AmnMD2Mesh* md2 = keep(new AmnMD2Mesh());
    CAnimatedMeshSceneNode* node = nodeOn(md2);
    EXPECT_EQ(795, node->getEndFrame());

    // The run row {40, 45, 10} gives 160 to 183, and 40 frames per second are stored as 0.04 per
    // millisecond.
    EXPECT_TRUE(node->setMD2Animation(EMAT_RUN));
    EXPECT_EQ(160, node->getStartFrame());
    EXPECT_EQ(183, node->getEndFrame());
    EXPECT_FLOAT_EQ(0.04f, node->getFramesPerMillisecond());

    // Past the table the mesh gives no loop: nothing changes.
    EXPECT_FALSE(node->setMD2Animation(EMAT_COUNT));
    EXPECT_EQ(160, node->getStartFrame());
    EXPECT_EQ(183, node->getEndFrame());

    EXPECT_TRUE(node->setMD2Animation("wave"));
    EXPECT_EQ(40, node->getStartFrame());
    EXPECT_EQ(79, node->getEndFrame());
    // 7 key frames per second times four is 28.
    EXPECT_FLOAT_EQ(0.028f, node->getFramesPerMillisecond());
    EXPECT_FALSE(node->setMD2Animation("nope"));
    // A null name is refused like an unknown one, and the loop of "wave" stays in place.
    EXPECT_FALSE(node->setMD2Animation(static_cast<const c8*>(nullptr)));
    EXPECT_EQ(40, node->getStartFrame());

    // Only MD2 meshes have these animations.
    AmnFrameMesh* plain = keep(new AmnFrameMesh(800, {amnTriangle(OpaqueType)}));
    CAnimatedMeshSceneNode* other = nodeOn(plain);
    EXPECT_FALSE(other->setMD2Animation(EMAT_RUN));
    EXPECT_FALSE(other->setMD2Animation("wave"));
}

TEST_F(AnimatedMeshNodeTest, EachPassDrawsOnlyItsBuffersAndTheShadowUpdatesOnce)
{
    TestMeshBuffer* opaque = amnTriangle(OpaqueType);
    TestMeshBuffer* transparent = amnTriangle(TransparentType, 2);
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(20, {opaque, transparent}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    // The node has a material for each buffer, and it is these that decide the pass.
    ASSERT_EQ(2u, node->getMaterialCount());

    drawFrameAt(Start + 100);
    // Each buffer is drawn once although the node is rendered in two passes: the opaque one in the
    // solid pass, the other in the transparent pass.
    EXPECT_EQ((std::vector<const IMeshBuffer*>{opaque, transparent}), drawnBuffers());
    EXPECT_EQ(2, node->getPassCount());
    // Every buffer under the node's absolute transformation.
    for (const FakeVideoDriver::DrawRecord& r : drawsOf("drawMeshBuffer"))
        EXPECT_EQ(node->getAbsoluteTransformation(), r.world);

    // Only opaque materials: one pass.
    node->getMaterial(1).setMaterialType(OpaqueType);
    drawFrameAt(Start + 200);
    EXPECT_EQ((std::vector<const IMeshBuffer*>{opaque, transparent}), drawnBuffers());
    EXPECT_EQ(1, node->getPassCount());
}

TEST_F(AnimatedMeshNodeTest, ShadowUpdatedOnceAFrameAndDrawnInTheShadowPass)
{
    // Comes first, since it replaces the scene and the material types used below.
    useStencilDriver();
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(20, {amnTriangle(OpaqueType), amnTriangle(TransparentType, 2)}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    // A mesh apart from the one drawn, so that its count rises through shadow work alone and not
    // through ordinary drawing.
    AmnCountingMesh* shadowMesh = keep(new AmnCountingMesh());
    shadowMesh->MeshBuffers.push_back(amnTriangle(OpaqueType));
    IShadowVolumeSceneNode* shadow = node->addShadowVolumeSceneNode(shadowMesh, 7, false, 100.0f);
    ASSERT_NE(nullptr, shadow);
    EXPECT_EQ(ESNT_SHADOW_VOLUME, shadow->getType());
    EXPECT_EQ(node, shadow->getParent());
    EXPECT_EQ(EAC_OFF, shadow->getAutomaticCulling());
    EXPECT_EQ(2, shadow->getReferenceCount());

    drawFrameAt(Start + 100);
    // The node is rendered twice in this frame, so an update made in every pass would count 2
    // below.
    EXPECT_EQ(2, node->getPassCount());
    EXPECT_EQ(1, shadowMesh->Counted) << "one update a frame";
    drawFrameAt(Start + 200);
    EXPECT_EQ(2, shadowMesh->Counted);

    testsupport::CapturingLogger log;
    // A node holds one shadow at a time: a second request returns null with a warning.
    EXPECT_EQ(nullptr, node->addShadowVolumeSceneNode(nullptr, -1, true, 10.0f));
    EXPECT_TRUE(log.contains("This node already has a shadow.", ELL_WARNING));

    // Taken away, the shadow stays a child the node no longer knows; a new
    // one of the node's own mesh can then be added.
    EXPECT_TRUE(node->removeChild(shadow));
    EXPECT_EQ(node, shadow->getParent());
    EXPECT_EQ(nullptr, node->getShadowVolumeSceneNode());
    // A null mesh stands for the node's own mesh, which the cast below confirms.
    IShadowVolumeSceneNode* second = node->addShadowVolumeSceneNode(nullptr, -1, true, 10.0f);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(static_cast<const IMesh*>(mesh), static_cast<CShadowVolumeSceneNode*>(second)->getShadowMesh());
    // The shadow taken away above and the new one are both children.
    EXPECT_EQ(2u, node->getChildren().size());
}

TEST_F(AnimatedMeshNodeTest, NoShadowWithoutAStencilBuffer)
{
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(2, {amnTriangle(OpaqueType)}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    EXPECT_EQ(nullptr, node->addShadowVolumeSceneNode(nullptr, -1, true, 10.0f));
    // The refusal leaves no half-made child behind.
    EXPECT_EQ(0u, node->getChildren().size());
}

TEST_F(AnimatedMeshNodeTest, SkinnedBuffersUnderAbsoluteTimesBufferTransformation)
{
    // The arm rests at the origin, so skinning moves no vertex and the offsets below come from the
    // two transformations alone.
    CSkinnedMesh* mesh = keep(amnSkinnedMesh(core::vector3df(0, 0, 0)));
    mesh->getMeshBuffers()[0]->Transformation.setTranslation(core::vector3df(0, 5, 0));
    mesh->getMeshBuffers()[0]->Material.setMaterialType(OpaqueType);
    CAnimatedMeshSceneNode* node =
        attach(new CAnimatedMeshSceneNode(mesh, 1, core::vector3df(1, 0, 0), core::quaternion(0, 0, 0, 1)));

    drawFrameAt(Start + 100);
    std::vector<FakeVideoDriver::DrawRecord> draws = drawsOf("drawMeshBuffer");
    ASSERT_EQ(1u, draws.size());
    // (1, 0, 0) from the node plus (0, 5, 0) from the buffer.
    amnExpectNear(draws[0].world.getTranslation(), core::vector3df(1, 5, 0), "absolute x buffer");

    // Drops both parts, the node's place and the buffer's own shift, and draws with an identity
    // world matrix.
    node->setRenderFromIdentity(true);
    drawFrameAt(Start + 200);
    draws = drawsOf("drawMeshBuffer");
    ASSERT_EQ(1u, draws.size());
    EXPECT_TRUE(draws[0].world.isIdentity());
}

TEST_F(AnimatedMeshNodeTest, HalfTransparencyReplacesTheFirstPass)
{
    TestMeshBuffer* opaque = amnTriangle(OpaqueType);
    TestMeshBuffer* transparent = amnTriangle(TransparentType, 2);
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(2, {opaque, transparent}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    // Bit 16 of the debug flags asks for the half-transparent view.
    node->setDebugDataVisible(16);

    drawFrameAt(Start + 100);
    // The solid pass draws every buffer as "trans_add"; the transparent pass
    // then draws its own buffer normally.
    const std::vector<FakeVideoDriver::DrawRecord> draws = drawsOf("drawMeshBuffer");
    // Two draws in the solid pass and one in the transparent pass: the view takes the place of the
    // normal solid drawing and does not add to it.
    ASSERT_EQ(3u, draws.size());
    EXPECT_EQ(opaque, draws[0].buffer);
    EXPECT_EQ(13u, draws[0].material.getMaterialType());
    EXPECT_EQ(transparent, draws[1].buffer);
    EXPECT_EQ(13u, draws[1].material.getMaterialType());
    EXPECT_EQ(transparent, draws[2].buffer);
    // The replaced material was used for the debug draw alone; in its own pass the buffer has its
    // normal type again.
    EXPECT_EQ(TransparentType, draws[2].material.getMaterialType());
}

TEST_F(AnimatedMeshNodeTest, DebugViewsAddedOnceAFrame)
{
    TestMeshBuffer* opaque = amnTriangle(OpaqueType);
    TestMeshBuffer* transparent = amnTriangle(TransparentType, 2);
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(2, {opaque, transparent}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);

    drawFrameAt(Start + 100);
    // The count without debug views, against which the extra draws below are measured.
    const size_t plainDraws = drawsOf("drawMeshBuffer").size();
    ASSERT_EQ(2u, plainDraws);

    // Bit 1 draws the node's box and bit 32 one box per buffer, so 1 + 2 boxes. The node is
    // rendered in two passes, and a view added in both would give 6.
    node->setDebugDataVisible(1 | 32);
    drawFrameAt(Start + 100);
    std::vector<FakeVideoDriver::DrawRecord> boxes = drawsOf("draw3DBox");
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(video::SColor(255, 255, 255, 255), boxes[0].color);
    EXPECT_EQ(node->getNodeBox(), boxes[0].box);
    EXPECT_EQ(video::SColor(255, 190, 128, 128), boxes[1].color);
    EXPECT_EQ(opaque->Box, boxes[1].box);
    EXPECT_EQ(transparent->Box, boxes[2].box);
    // Without depth test and lighting the lines show through the mesh in their plain colour.
    EXPECT_FALSE(boxes[0].material.getFlag(video::EMF_ZBUFFER));
    EXPECT_FALSE(boxes[0].material.getFlag(video::EMF_LIGHTING));

    // Bit 8 draws every buffer once more as wireframe: 2 + 2 draws.
    node->setDebugDataVisible(8);
    drawFrameAt(Start + 100);
    std::vector<FakeVideoDriver::DrawRecord> draws = drawsOf("drawMeshBuffer");
    ASSERT_EQ(plainDraws + 2, draws.size());
    // The overlay need not come last, as the transparent buffer can be drawn after it. The
    // wireframe draws are therefore found by their flag and not by position.
    for (size_t i = plainDraws - 1; i < draws.size(); ++i)
        if (draws[i].material.getFlag(video::EMF_WIREFRAME))
        {
            EXPECT_TRUE(draws[i].material.getFlag(video::EMF_ZBUFFER));
            EXPECT_FALSE(draws[i].material.getFlag(video::EMF_LIGHTING));
        }
    size_t wire = 0;
    for (const FakeVideoDriver::DrawRecord& r : draws)
        wire += r.material.getFlag(video::EMF_WIREFRAME) ? 1 : 0;
    EXPECT_EQ(2u, wire);

    // One arrow per vertex: six vertices, each arrow drawn buffer by buffer.
    node->setDebugDataVisible(2);
    drawFrameAt(Start + 100);
    IAnimatedMesh* arrow = Manager->getMesh("__debugnormal");
    ASSERT_NE(nullptr, arrow);
    // Read from the mesh, so the expected number holds however many buffers an arrow is made of.
    const u32 arrowBuffers = arrow->getMesh(0, 255, -1, -1)->getMeshBufferCount();
    EXPECT_EQ(plainDraws + 6 * arrowBuffers, drawsOf("drawMeshBuffer").size());
    // On the second frame the arrow mesh already exists, and the number of draws must not grow.
    drawFrameAt(Start + 200);
    EXPECT_EQ(plainDraws + 6 * arrowBuffers, drawsOf("drawMeshBuffer").size()) << "the arrow is found again";
}

TEST_F(AnimatedMeshNodeTest, SkeletonLinesOfASkinnedMesh)
{
    // The extra joint gives the chain a second link, so there are two lines to check.
    CSkinnedMesh* mesh = keep(amnSkinnedMesh(core::vector3df(0, 3, 0), "hand"));
    mesh->getMeshBuffers()[0]->Material.setMaterialType(OpaqueType);
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    // Bit 4 draws the skeleton on a skinned mesh, one line from each joint to its child.
    node->setDebugDataVisible(4);
    drawFrameAt(Start + 100);
    const std::vector<FakeVideoDriver::DrawRecord> lines = drawsOf("draw3DLine");
    // root -> arm, arm -> hand.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(video::SColor(255, 51, 66, 255), lines[0].color);
    amnExpectNear(lines[0].end, core::vector3df(0, 3, 0), "the arm's animated place");
}

TEST_F(AnimatedMeshNodeTest, TransitionTimeAndBlend)
{
    CSkinnedMesh* mesh = keep(amnSkinnedMesh(core::vector3df(2, 4, 6)));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    // The joints are counted in the mesh; the node has not yet made any scene nodes for them.
    EXPECT_EQ(2u, node->getJointCount());
    EXPECT_FALSE(node->areJointsUsed());

    // Given in seconds and stored as 250 ms. It also switches the joint mode to control and makes
    // the joint nodes, since a blend needs nodes to work on.
    node->setTransitionTime(0.25f);
    EXPECT_EQ(250u, node->getTransitionTime());
    EXPECT_EQ(EJUOR_CONTROL, node->getJointMode());
    ASSERT_TRUE(node->areJointsUsed());
    ASSERT_EQ(2u, node->getJointNodes().size());
    IBoneSceneNode* root = node->getJointNode("root");
    IBoneSceneNode* arm = node->getJointNode("arm");
    ASSERT_NE(nullptr, arm);
    // The nodes repeat the joint tree: the root hangs on the animated node, the arm on the root.
    EXPECT_EQ(node, root->getParent());
    EXPECT_EQ(root, arm->getParent());
    // The MS3D and X lookups are other names for the same search and find the same node.
    EXPECT_EQ(arm, node->getMS3DJointNode("arm"));
    EXPECT_EQ(arm, node->getXJointNode("arm"));

    // A time of 0 keeps the one set.
    node->setTransitionTime(0.0f);
    EXPECT_EQ(250u, node->getTransitionTime());

    // Changing the loop saves the joints and starts a blend.
    arm->setPosition(core::vector3df(0, 0, 0));
    node->updateAbsolutePosition(true);
    node->setFrameLoop(0, 10);
    // The blend advances by 1 / 250 = 0.004 per millisecond.
    EXPECT_FLOAT_EQ(0.004f, node->getTransitionRate());
    ASSERT_EQ(2u, node->getPretransitingSave().size());
    amnExpectNear(node->getPretransitingSave()[1].getTranslation(), core::vector3df(0, 0, 0), "saved");

    // 125 ms * 0.004 = 0.5. OnAnimate moves the blend value, and animateJoints then applies it to
    // the joint nodes.
    node->OnAnimate(Start + 125);
    EXPECT_FLOAT_EQ(0.5f, node->getTransitionBlend());
    node->animateJoints(true);
    // Half way from the saved (0, 0, 0) to the animated (2, 4, 6).
    amnExpectNear(arm->getPosition(), core::vector3df(1, 2, 3), "half way");

    // One millisecond past the 250: rate and blend return to 0, and the arm follows the animation
    // alone.
    node->OnAnimate(Start + 251);
    EXPECT_EQ(0.0f, node->getTransitionRate());
    EXPECT_EQ(0.0f, node->getTransitionBlend());
    node->animateJoints(true);
    amnExpectNear(arm->getPosition(), core::vector3df(2, 4, 6), "blend over");
}

TEST_F(AnimatedMeshNodeTest, JointWarnings)
{
    testsupport::CapturingLogger log;
    CSkinnedMesh* mesh = keep(amnSkinnedMesh(core::vector3df(0, 1, 0)));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);

    // Looking up by number does not make the joint nodes, so with none made it warns and returns
    // null.
    EXPECT_EQ(nullptr, node->getJointNode(0u));
    EXPECT_TRUE(log.contains("Joint not loaded into node", ELL_WARNING));

    // Looking up by name makes the joint nodes first and then searches the mesh for the name.
    EXPECT_EQ(nullptr, node->getJointNode("x"));
    EXPECT_TRUE(log.contains("Joint with specified name not found in skinned mesh.", ELL_WARNING));
    EXPECT_TRUE(log.contains("x", ELL_WARNING));
    EXPECT_EQ(EJUOR_READ, node->getJointMode()) << "the lookup made the joint nodes";

    // A mesh with more joints after the nodes were made: the joint exists
    // but has no node.
    CSkinnedMesh* bigger = keep(amnSkinnedMesh(core::vector3df(0, 1, 0), "hand"));
    // Changing the mesh keeps the joint nodes already made, two here, while the new mesh has three
    // joints.
    node->setMesh(bigger);
    EXPECT_EQ(nullptr, node->getJointNode("hand"));
    EXPECT_TRUE(log.contains("Joint was found in mesh, but is not loaded into node", ELL_WARNING));
    // Three lines for four checks, because the name "x" is part of the second message and not a
    // line of its own.
    EXPECT_EQ(3u, log.lines().size());
}

TEST_F(AnimatedMeshNodeTest, RemovedJointNodesLeaveEmptyEntries)
{
    CSkinnedMesh* mesh = keep(amnSkinnedMesh(core::vector3df(0, 1, 0), "hand"));
    mesh->getMeshBuffers()[0]->Material.setMaterialType(OpaqueType);
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    // Makes the nodes for root, arm and hand at positions 0, 1 and 2.
    node->setJointMode(EJUOR_READ);
    ASSERT_EQ(3u, node->getJointNodes().size());

    // A joint below another joint's node: it goes with its parent's list,
    // never through the animated node.
    IBoneSceneNode* hand = node->getJointNode(2u);
    // The node goes away without a call on the animated node, so the entry that pointed to it has
    // to be emptied or it would dangle.
    hand->remove();
    testsupport::CapturingLogger log;
    EXPECT_EQ(nullptr, node->getJointNode(2u));
    // An emptied entry gives null silently, unlike a joint that was not loaded. The entry stays in
    // the list, so the other joints keep their numbers.
    EXPECT_TRUE(log.lines().empty());

    // The root joint's node, removed from the animated node itself.
    IBoneSceneNode* root = node->getJointNode(0u);
    EXPECT_TRUE(node->removeChild(root));
    EXPECT_EQ(nullptr, node->getJointNode(0u));
    EXPECT_EQ(nullptr, node->getJointNode(1u)) << "the arm went with the root";
    EXPECT_TRUE(log.lines().empty());

    // With all three entries empty, every joint mode is drawn and animated, which shows that each
    // path skips the empty ones.
    for (E_JOINT_UPDATE_ON_RENDER mode : {EJUOR_READ, EJUOR_CONTROL, EJUOR_NONE})
    {
        node->setJointMode(mode);
        drawFrameAt(Start + 100);
        drawFrameAt(Start + 300);
        node->animateJoints(true);
    }
    node->setTransitionTime(0.1f);
    // Starting a transition saves the joints and the next calls blend them, so these two steps
    // meet the empty entries as well.
    node->setFrameLoop(0, 5);
    node->OnAnimate(Start + 50);
    node->animateJoints(true);
    // Counts the last frame drawn in the loop above: the mesh itself still draws without its joint
    // nodes.
    EXPECT_EQ(1u, drawnBuffers().size());
}

TEST_F(AnimatedMeshNodeTest, MD3TagsForUnknownNames)
{
    AmnMD3Mesh* md3 = keep(new AmnMD3Mesh());
    CAnimatedMeshSceneNode* node =
        attach(new CAnimatedMeshSceneNode(md3, 1, core::vector3df(3, 4, 5), core::quaternion(0, 0, 0, 1)));
    // Fills AbsoluteTagList with one entry per tag of the mesh, two here.
    node->updateAbsolutePosition(false);
    ASSERT_EQ(2u, node->getMD3Special().AbsoluteTagList.size());

    // An unknown name is not an error: the list gets a new entry with that name, placed where the
    // node is.
    const SMD3QuaterionTag* tag = node->getMD3TagTransformation("tag_mount");
    ASSERT_NE(nullptr, tag);
    EXPECT_EQ(core::stringc("tag_mount"), tag->Name);
    amnExpectNear(tag->position, core::vector3df(3, 4, 5), "the node's absolute place");
    EXPECT_EQ(3u, node->getMD3Special().AbsoluteTagList.size());
    // The second request finds that entry, so the pointer is the same and the list does not grow.
    const SMD3QuaterionTag* again = node->getMD3TagTransformation("tag_mount");
    EXPECT_EQ(tag, again);
    EXPECT_EQ(3u, node->getMD3Special().AbsoluteTagList.size());

    // The tags of the list are not named: the empty name finds the first.
    const SMD3QuaterionTag* first = node->getMD3TagTransformation("");
    EXPECT_EQ(&node->getMD3Special().AbsoluteTagList[0], first);
    // (3, 4, 5) from the node plus (1, 0, 0) from the first tag.
    amnExpectNear(first->position, core::vector3df(4, 4, 5), "relative + list");
}

TEST_F(AnimatedMeshNodeTest, MD3TagsParentTimesListTimesRelative)
{
    AmnMD3Mesh* md3 = keep(new AmnMD3Mesh());
    core::quaternion parentTurn, childTurn;
    // The two turns use different axes, so the order of multiplying them matters.
    parentTurn.fromAngleAxis(0.5f, core::vector3df(1, 0, 0));
    childTurn.fromAngleAxis(0.7f, core::vector3df(0, 1, 0));
    CAnimatedMeshSceneNode* parent =
        attach(new CAnimatedMeshSceneNode(md3, 1, core::vector3df(10, 0, 0), parentTurn));
    CAnimatedMeshSceneNode* child = new CAnimatedMeshSceneNode(md3, 2, core::vector3df(0, 0, 5), childTurn);
    parent->addChild(child);
    child->drop();
    // The parent goes first, because the child reads the parent's finished tags in its own update.
    parent->updateAbsolutePosition(true);
    // The parent's first tag: its own list's first tag placed by the node.
    const SMD3QuaterionTag parentTag = parent->getMD3Special().AbsoluteTagList[0];
    // (10, 0, 0) from the node plus (1, 0, 0) from the tag.
    amnExpectNear(parentTag.position, core::vector3df(11, 0, 0), "parent tag");

    child->updateAbsolutePosition(false);
    const SMD3QuaterionTagList& tags = child->getMD3Special().AbsoluteTagList;
    ASSERT_EQ(2u, tags.size());
    // The positions are simply added, without being rotated: (11, 0, 0) + (0, 2, 0) + (0, 0, 5) =
    // (11, 2, 5).
    amnExpectNear(tags[1].position, parentTag.position + core::vector3df(0, 2, 0) + core::vector3df(0, 0, 5), "sum");
    const core::quaternion expected = parentTag.rotation * md3->Tags[1].rotation * childTurn;
    // Proves that the check above has meaning: if both orders gave the same rotation, a wrong one
    // would pass unnoticed.
    const core::quaternion reversed = childTurn * md3->Tags[1].rotation * parentTag.rotation;
    EXPECT_TRUE(tags[1].rotation.equals(expected, 1e-5f));
    EXPECT_FALSE(tags[1].rotation.equals(reversed, 1e-3f)) << "the order shows";

    // A parent that is not an animated node gives no tag.
    CAnimatedMeshSceneNode* loose = nodeOn(md3);
    loose->updateAbsolutePosition(false);
    amnExpectNear(loose->getMD3Special().AbsoluteTagList[0].position, core::vector3df(1, 0, 0), "no parent tag");

    // Debug bit 4 on an MD3 mesh: an arrow at every tag of the mesh's own
    // list, placed by the tag alone.
    for (u32 i = 0; i < md3->Inner.Frame.getMeshBufferCount(); ++i)
        md3->Inner.Frame.getMeshBuffer(i)->getMaterial().setMaterialType(OpaqueType);
    parent->setDebugDataVisible(4);
    drawFrameAt(Start + 10);
    IAnimatedMesh* arrow = Manager->getMesh("__tag_show");
    ASSERT_NE(nullptr, arrow);
    IMesh* arrowMesh = arrow->getMesh(0, 255, -1, -1);
    std::vector<core::vector3df> places;
    // The models' own buffers are drawn too, so the arrows are picked out by the first buffer of
    // the arrow mesh, one place per arrow.
    for (const FakeVideoDriver::DrawRecord& r : drawsOf("drawMeshBuffer"))
        if (r.buffer == arrowMesh->getMeshBuffer(0))
            places.push_back(r.world.getTranslation());
    ASSERT_EQ(2u, places.size());
    // (1, 0, 0) and not (11, 0, 0): the parent node's own place is left out.
    amnExpectNear(places[0], core::vector3df(1, 0, 0), "first tag");
    amnExpectNear(places[1], core::vector3df(0, 2, 0), "second tag");
}

TEST_F(AnimatedMeshNodeTest, AttributesAndCloneRoundTrip)
{
    // One opaque and one transparent material, so a copy that lost the second would show.
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(20, {amnTriangle(OpaqueType), amnTriangle(TransparentType, 2)}));
    CAnimatedMeshSceneNode* node = nodeOn(mesh);
    node->setAnimationSpeed(50.0f);
    node->setLoopMode(false);
    node->setReadOnlyMaterials(true);
    node->setFrameLoop(3, 12);
    node->setRenderFromIdentity(true);
    AmnEndCounter* counter = keep(new AmnEndCounter());
    node->setAnimationEndCallback(counter);

    io::CAttributes* attributes = new io::CAttributes();
    node->serializeAttributes(attributes);
    EXPECT_FALSE(attributes->getAttributeAsBool("Looping"));
    EXPECT_TRUE(attributes->getAttributeAsBool("ReadOnlyMaterials"));
    // The attribute is named for seconds but holds the rate per millisecond: 50 / 1000 = 0.05.
    EXPECT_FLOAT_EQ(0.05f, attributes->getAttributeAsFloat("FramesPerSecond"));
    EXPECT_TRUE(attributes->existsAttribute("Mesh"));

    CAnimatedMeshSceneNode* other = nodeOn(mesh);
    other->deserializeAttributes(attributes);
    // The node has read what it needs, so the attributes can go before the checks.
    attributes->drop();
    EXPECT_FALSE(other->getLoopMode());
    EXPECT_TRUE(other->isReadOnlyMaterials());
    EXPECT_FLOAT_EQ(0.05f, other->getFramesPerMillisecond());
    EXPECT_EQ(static_cast<IAnimatedMesh*>(mesh), other->getMesh());

    // The copy comes without a parent and with a reference owned by the caller, who has to drop
    // it.
    CAnimatedMeshSceneNode* copy = static_cast<CAnimatedMeshSceneNode*>(node->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, copy->getParent());
    EXPECT_EQ(3, copy->getStartFrame());
    EXPECT_EQ(12, copy->getEndFrame());
    // The same begin time, rate and loop mean that the copy shows the same frame as the node at
    // any time.
    EXPECT_EQ(node->getBeginFrameTime(), copy->getBeginFrameTime());
    EXPECT_FLOAT_EQ(0.05f, copy->getFramesPerMillisecond());
    EXPECT_FALSE(copy->getLoopMode());
    EXPECT_TRUE(copy->isRenderFromIdentity());
    EXPECT_EQ(2u, copy->getMaterialCount());
    EXPECT_EQ(TransparentType, copy->getMaterial(1).getMaterialType());
    EXPECT_EQ(static_cast<IAnimationEndCallBack*>(counter), copy->getAnimationEndCallback());
    // Held by the test, the node and the copy; dropping the copy takes it back to 2.
    EXPECT_EQ(3, counter->getReferenceCount());
    copy->drop();
    EXPECT_EQ(2, counter->getReferenceCount());
}

TEST_F(AnimatedMeshNodeTest, ManagerAndFactoryCreateIt)
{
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(4, {amnTriangle(OpaqueType)}));
    // A null mesh is refused unless the last argument allows it, as the call with true further
    // down does.
    EXPECT_EQ(nullptr, Manager->addAnimatedMeshSceneNode(nullptr));
    IAnimatedMeshSceneNode* node =
        Manager->addAnimatedMeshSceneNode(mesh, nullptr, 9, core::vector3df(1, 2, 3), core::vector3df(0, 0, 0));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(static_cast<ISceneNode*>(Manager), node->getParent());
    EXPECT_EQ(9, node->getID());
    EXPECT_EQ(ESNT_ANIMATED_MESH, node->getType());
    // The one reference belongs to the scene, so the caller must not drop the node.
    EXPECT_EQ(1, node->getReferenceCount());
    EXPECT_EQ(3, node->getEndFrame());

    IAnimatedMeshSceneNode* empty = Manager->addAnimatedMeshSceneNode(nullptr, nullptr, -1, core::vector3df(0, 0, 0),
                                                                      core::vector3df(0, 0, 0),
                                                                      core::vector3df(1, 1, 1), true);
    ASSERT_NE(nullptr, empty);
    // The factory makes the node from its type name alone, with no mesh given.
    ISceneNode* made = Manager->addSceneNode("animatedMesh");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(ESNT_ANIMATED_MESH, made->getType());
}

TEST_F(AnimatedMeshNodeTest, SkinnedMeshNodeDrawsAtItsAbsolutePlace)
{
    TestMeshBuffer* opaque = amnTriangle(OpaqueType);
    TestMeshBuffer* transparent = amnTriangle(TransparentType, 2);
    AmnFrameMesh* mesh = keep(new AmnFrameMesh(4, {opaque, transparent}));
    // A shifted parent, so that a node drawn by its relative position alone would end up in the
    // wrong place.
    ISceneNode* holder = Manager->addEmptySceneNode(nullptr, -1);
    holder->setPosition(core::vector3df(0, 7, 0));
    CSkinnedMeshSceneNode* node =
        new CSkinnedMeshSceneNode(mesh, 3, core::vector3df(1, 0, 0), core::quaternion(0, 0, 0, 1));
    holder->addChild(node);
    node->drop();
    // Bit 1 asks for the box. This node draws it in both passes, where the animated node draws it
    // once a frame.
    node->setDebugDataVisible(1);
    EXPECT_EQ(mesh->getBoundingBox(), node->getTransformedBoundingBox());

    drawFrameAt(Start + 40);
    const std::vector<FakeVideoDriver::DrawRecord> draws = drawsOf("drawMeshBuffer");
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(opaque, draws[0].buffer);
    EXPECT_EQ(transparent, draws[1].buffer);
    // (0, 7, 0) from the parent plus (1, 0, 0) from the node.
    amnExpectNear(draws[0].world.getTranslation(), core::vector3df(1, 7, 0), "under its parent");
    // The box in each pass.
    EXPECT_EQ(2u, drawsOf("draw3DBox").size());
}
