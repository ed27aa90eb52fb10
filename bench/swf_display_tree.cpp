// World-matrix queries of the display tree: a root, 20 groups, 10 clips in
// each and 10 leaves in each clip (2,000 leaves). Each iteration moves one
// group and asks every leaf for its world matrix, through the characters'
// caches (only the moved group's subtree is recomputed) and, in the same
// run, by multiplying the matrices of each leaf's parent chain afresh. The
// ratio is the cached queries' time over the recomputed ones'.
#include "display/character.h"
#include "display/display_list.h"
#include "display/effect.h"
#include "display/player.h"

#include "support/BenchTimes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{

const int kGroups = 20;
const int kClipsPerGroup = 10;
const int kLeavesPerClip = 10;

// A node with children that repairs its subtree with itself, as movie
// clips do.
class bench_clip : public swf::character
{
public:
    bench_clip(swf::player* p, swf::character* parent) : swf::character(p, parent, 0) {}

    void update_world_matrix() override
    {
        swf::character::update_world_matrix();
        for (int i = 0; i < m_children.size(); ++i)
            m_children.get_character(i)->update_world_matrix();
    }

    void add(swf::character* child, int depth, float x)
    {
        swf::matrix m;
        m.m_[0][2] = x;
        m_children.add_display_object(child, depth, false, swf::cxform(), m, swf::effect(), 0, 0);
    }

    swf::display_list m_children;
};

struct tree
{
    tree()
    {
        player = new swf::player(nullptr);
        root = new bench_clip(player.get_ptr(), nullptr);
        for (int g = 0; g < kGroups; ++g)
        {
            bench_clip* group = new bench_clip(player.get_ptr(), root.get_ptr());
            root->add(group, g + 1, 100.0f * g);
            groups.push_back(group);
            for (int c = 0; c < kClipsPerGroup; ++c)
            {
                bench_clip* clip = new bench_clip(player.get_ptr(), group);
                group->add(clip, c + 1, 10.0f * c);
                for (int l = 0; l < kLeavesPerClip; ++l)
                {
                    swf::character* leaf = new swf::character(player.get_ptr(), clip, 0);
                    clip->add(leaf, l + 1, 1.0f * l);
                    leaves.push_back(leaf);
                }
            }
        }
    }

    void move_one_group(int iteration)
    {
        bench_clip* group = groups[static_cast<size_t>(iteration % kGroups)];
        group->m_matrix.m_[1][2] += 1.0f;
        group->m_world_matrix_dirty = true;
    }

    swf::smart_ptr<swf::player> player;
    swf::smart_ptr<bench_clip> root;
    std::vector<bench_clip*> groups;
    std::vector<swf::character*> leaves;
};

void BM_CachedWorldMatrices(benchmark::State& state)
{
    tree t;
    int iteration = 0;
    float sum = 0;
    for (auto _ : state)
    {
        t.move_one_group(iteration++);
        for (swf::character* leaf : t.leaves)
            sum += leaf->get_world_matrix().m_[1][2];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.leaves.size()));
}

void BM_RecomputedWorldMatrices(benchmark::State& state)
{
    tree t;
    int iteration = 0;
    float sum = 0;
    swf::character* chain[8];
    for (auto _ : state)
    {
        t.move_one_group(iteration++);
        for (swf::character* leaf : t.leaves)
        {
            int depth = 0;
            for (swf::character* c = leaf; c && depth < 8; c = c->get_parent())
                chain[depth++] = c;
            swf::matrix world = chain[depth - 1]->m_matrix;
            for (int i = depth - 2; i >= 0; --i)
                world.concatenate(chain[i]->m_matrix);
            sum += world.m_[1][2];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.leaves.size()));
}

BENCHMARK(BM_CachedWorldMatrices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecomputedWorldMatrices)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(argc, argv, {{"BM_CachedWorldMatrices", "BM_RecomputedWorldMatrices", "cached world matrices / recomputed from the parent chain"}});
}
