// The scene's animation walk (the scene manager's update, once a frame)
// over a city-like scene on the null driver: 500 static props of four
// nodes each (a group, its mesh-like child and two details below it: 2,000
// nodes that never move) beside 40 moving ones (a turning node with a
// child), against the same 40 moving nodes alone. The walk should cost
// what can move, not what is there: the ratio printed after the table is
// the whole scene's walk over the moving nodes' own. A third run moves one
// static prop a frame (its position set by the game), which the walk must
// still carry to the prop's children.
#include "scene/CEmptySceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "support/BenchTimes.h"
#include "support/TestDevice.h"

#include <memory>
#include <vector>

namespace
{

using duz::core::vector3df;
using duz::scene::CEmptySceneNode;
using duz::scene::ISceneNode;

const int kProps = 500;
const int kMoving = 40;

struct AnimatedScene
{
    explicit AnimatedScene(bool withProps) : device(new testsupport::TestDevice(testsupport::nullParams()))
    {
        duz::scene::ISceneManager* smgr = device->getSceneManager();
        ISceneNode* root = smgr->getRootSceneNode();
        if (withProps)
            for (int i = 0; i < kProps; ++i)
            {
                auto* group = new CEmptySceneNode(root, smgr, -1);
                group->setPosition(vector3df(static_cast<float>(i % 25) * 400, static_cast<float>(i / 25) * 400, 0));
                auto* body = new CEmptySceneNode(group, smgr, -1);
                auto* a = new CEmptySceneNode(body, smgr, -1);
                auto* b = new CEmptySceneNode(body, smgr, -1);
                a->setPosition(vector3df(10, 0, 0));
                b->setPosition(vector3df(0, 10, 0));
                props.push_back(group);
                for (ISceneNode* n : {static_cast<ISceneNode*>(group), static_cast<ISceneNode*>(body),
                                      static_cast<ISceneNode*>(a), static_cast<ISceneNode*>(b)})
                    n->drop();
            }
        for (int i = 0; i < kMoving; ++i)
        {
            auto* turning = new CEmptySceneNode(root, smgr, -1);
            auto* child = new CEmptySceneNode(turning, smgr, -1);
            child->setPosition(vector3df(50, 0, 0));
            duz::scene::ISceneNodeAnimator* spin = smgr->createRotationAnimator(vector3df(0, 0, 1));
            turning->addAnimator(spin);
            spin->drop();
            moving.push_back(child);
            turning->drop();
            child->drop();
        }
    }
    ~AnimatedScene() { device->drop(); }

    void frame(float ms) { device->getSceneManager()->update(ms, false); }

    testsupport::TestDevice* device;
    std::vector<ISceneNode*> props, moving;
};

void run(benchmark::State& state, bool withProps, bool moveAProp)
{
    AnimatedScene scene(withProps);
    scene.frame(16);
    int frame = 0;
    for (auto _ : state)
    {
        if (moveAProp)
        {
            ISceneNode* prop = scene.props[static_cast<size_t>(frame % kProps)];
            prop->setPosition(prop->getPosition() + vector3df(0, 0, 1));
        }
        scene.frame(16);
        ++frame;
    }
    benchmark::DoNotOptimize(scene.moving.front()->getAbsolutePosition());
    if (moveAProp)
    {
        // The moved prop's details follow it.
        const ISceneNode* prop = scene.props[static_cast<size_t>((frame - 1) % kProps)];
        const ISceneNode* detail = *(*prop->getChildren().begin())->getChildren().begin();
        if (detail->getAbsolutePosition() != prop->getPosition() + vector3df(10, 0, 0))
            state.SkipWithError("a moved prop's detail did not follow it");
    }
}

void BM_SceneWalkPropsAndMoving(benchmark::State& state) { run(state, true, false); }
void BM_SceneWalkMovingOnly(benchmark::State& state) { run(state, false, false); }
void BM_SceneWalkOnePropMovedAFrame(benchmark::State& state) { run(state, true, true); }

BENCHMARK(BM_SceneWalkPropsAndMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneWalkMovingOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneWalkOnePropMovedAFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_SceneWalkPropsAndMoving", "BM_SceneWalkMovingOnly", "2,000 static nodes and 80 moving / the 80 alone"},
         {"BM_SceneWalkOnePropMovedAFrame", "BM_SceneWalkMovingOnly", "one prop moved a frame / the 80 moving alone"}});
}
