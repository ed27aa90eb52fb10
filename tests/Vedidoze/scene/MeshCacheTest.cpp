// The mesh cache: names kept in lower case, one reference per entry, lookups
// by name, by animated mesh and by its first frame, renaming, removal and
// clearing what nothing else holds.
#include "core/DuzAlloc.h"
#include "scene/CMeshCache.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::scene;

namespace
{

// An animated mesh of one frame; the cache test holds it and its frame.
struct CachedMeshPair
{
    CachedMeshPair()
    {
        Frame = DUZ_NEW SMesh();
        Animated = DUZ_NEW SAnimatedMesh(Frame);
        Frame->drop();
    }
    SMesh* Frame;
    SAnimatedMesh* Animated;
};

} // namespace

TEST(MeshCache, KeysByLowerCaseNameAndHoldsAReference)
{
    CMeshCache cache;
    CachedMeshPair car, tree;

    cache.addMesh("Models/Car.X", car.Animated);
    cache.addMesh("tree.obj", tree.Animated);
    EXPECT_EQ(2, car.Animated->getReferenceCount());
    EXPECT_EQ(2u, cache.getMeshCount());

    EXPECT_EQ(car.Animated, cache.getMeshByFilename("models/car.x"));
    EXPECT_EQ(car.Animated, cache.getMeshByFilename("MODELS/CAR.X"));
    EXPECT_TRUE(cache.isMeshLoaded("Tree.OBJ"));
    EXPECT_FALSE(cache.isMeshLoaded("bush.obj"));
    EXPECT_STREQ("models/car.x", cache.getMeshFilename(car.Animated));
    EXPECT_STREQ("tree.obj", cache.getMeshFilename(tree.Frame));
    EXPECT_EQ(-1, cache.getMeshIndex((IAnimatedMesh*)nullptr));
    EXPECT_EQ(nullptr, cache.getMeshByIndex(2));
    EXPECT_EQ(nullptr, cache.getMeshFilename(2u));

    // A renamed entry keeps its capital; lookups lower-case their key.
    EXPECT_TRUE(cache.setMeshFilename(car.Animated, "Big"));
    EXPECT_STREQ("Big", cache.getMeshFilename(car.Animated));
    EXPECT_EQ(nullptr, cache.getMeshByFilename("Big"));
    EXPECT_EQ(nullptr, cache.getMeshByFilename("big"));
    EXPECT_FALSE(cache.setMeshFilename(5u, "x"));

    // Only meshes held by the cache alone are cleared: the tree is, the car
    // is still held by this test.
    tree.Animated->drop();
    cache.clearUnusedMeshes();
    EXPECT_EQ(1u, cache.getMeshCount());
    EXPECT_EQ(car.Animated, cache.getMeshByIndex(0));

    cache.removeMesh(car.Frame);
    EXPECT_EQ(0u, cache.getMeshCount());
    EXPECT_EQ(1, car.Animated->getReferenceCount());
    cache.removeMesh((IMesh*)nullptr);
    car.Animated->drop();
}

TEST(MeshCache, TheSameNameTwiceKeepsTwoEntries)
{
    CMeshCache cache;
    CachedMeshPair a, b;
    cache.addMesh("rock.obj", a.Animated);
    cache.addMesh("ROCK.obj", b.Animated);
    EXPECT_EQ(2u, cache.getMeshCount());
    IAnimatedMesh* found = cache.getMeshByFilename("rock.obj");
    EXPECT_TRUE(found == a.Animated || found == b.Animated);
    EXPECT_STREQ("rock.obj", cache.getMeshFilename(a.Animated));
    EXPECT_STREQ("rock.obj", cache.getMeshFilename(b.Animated));
    cache.clear();
    EXPECT_EQ(0u, cache.getMeshCount());
    EXPECT_EQ(1, a.Animated->getReferenceCount());
    a.Animated->drop();
    b.Animated->drop();

    // No mesh: nothing is cached, with a warning.
    testsupport::CapturingLogger log;
    cache.addMesh("gone.obj", nullptr);
    EXPECT_EQ(0u, cache.getMeshCount());
    EXPECT_TRUE(log.contains("gone.obj", ELL_WARNING));
}

TEST(MeshCache, RenamingByEveryKeyAndANullName)
{
    CMeshCache cache;
    CachedMeshPair a, b;
    cache.addMesh("a.obj", a.Animated);
    cache.addMesh("b.obj", b.Animated);

    EXPECT_TRUE(cache.setMeshFilename(b.Frame, "Z.obj"));
    EXPECT_STREQ("Z.obj", cache.getMeshFilename(b.Animated));
    // A null name is the empty name; the array is sorted afterwards, so the
    // empty name comes first.
    EXPECT_TRUE(cache.setMeshFilename(1u, nullptr));
    EXPECT_STREQ("", cache.getMeshFilename(0u));
    EXPECT_EQ(1, cache.getMeshIndex(a.Animated) + cache.getMeshIndex(b.Frame));

    SMesh* stranger = DUZ_NEW SMesh();
    EXPECT_FALSE(cache.setMeshFilename(stranger, "x"));
    EXPECT_FALSE(cache.setMeshFilename((IAnimatedMesh*)nullptr, "x"));
    EXPECT_EQ(nullptr, cache.getMeshFilename(stranger));
    EXPECT_EQ(-1, cache.getMeshIndex(stranger));
    cache.removeMesh(stranger);
    EXPECT_EQ(2u, cache.getMeshCount());
    stranger->drop();

    cache.clear();
    a.Animated->drop();
    b.Animated->drop();
}

TEST(MeshCache, RemovingKeepsTheOthersInOrder)
{
    CMeshCache cache;
    CachedMeshPair m[4];
    const char* names[] = {"d", "c", "b", "a"};
    for (u32 i = 0; i < 4; ++i)
        cache.addMesh(names[i], m[i].Animated);

    cache.removeMesh(m[1].Animated);
    ASSERT_EQ(3u, cache.getMeshCount());
    EXPECT_EQ(m[0].Animated, cache.getMeshByIndex(0));
    EXPECT_EQ(m[2].Animated, cache.getMeshByIndex(1));
    EXPECT_EQ(m[3].Animated, cache.getMeshByIndex(2));
    EXPECT_EQ(1, m[1].Animated->getReferenceCount());

    // A lookup sorts: indices follow the names from then on.
    EXPECT_EQ(m[2].Animated, cache.getMeshByFilename("b"));
    EXPECT_STREQ("a", cache.getMeshFilename(0u));
    EXPECT_STREQ("d", cache.getMeshFilename(2u));

    for (CachedMeshPair& p : m)
        p.Animated->drop();
    // The cache's references keep the remaining three alive until it goes.
}
