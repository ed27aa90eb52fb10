// Small doubles for driver tests: a texture with a CPU copy that can be
// locked, a mesh buffer with hardware-mapping hints, and the reset of the
// process-wide state a driver touches.
#pragma once

#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "os/os.h"
#include "scene/IMeshBuffer.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <vector>

namespace drivertest
{

using namespace duz;

// The pixels live in a zero-filled vector of Pitch * height bytes, which lock hands out directly.
// A test can set Lockable to false to make locking fail, and read the counters to see how often
// the texture was locked, unlocked or had its mipmaps regenerated.
class LockableTexture : public video::ITexture
{
public:
    LockableTexture(const c8* name, video::ECOLOR_FORMAT format, s32 width, s32 height, u32 pitchPixels = 0)
        : ITexture(name), Format(format), Size(width, height)
    {
        // A format other than A8R8G8B8 is stored with 2 bytes a pixel, so this double suits only
        // the 16-bit formats besides it.
        const u32 bpp = (format == video::ECF_A8R8G8B8) ? 4 : 2;
        // The constructor takes the pitch in pixels, with 0 meaning the width, and stores it in
        // bytes: 4 pixels of a 16-bit format give 8, even when the image is only 3 wide.
        Pitch = (pitchPixels ? pitchPixels : (u32)width) * bpp;
        Pixels.assign(Pitch * (u32)height, 0);
    }

    void* lock(bool) override
    {
        // Counted before the test of Lockable, so a refused lock counts as well.
        ++Locks;
        return Lockable ? Pixels.data() : nullptr;
    }
    void unlock() override { ++Unlocks; }
    const core::dimension2d<s32>& getOriginalSize() const override { return Size; }
    const core::dimension2d<s32>& getSize() const override { return Size; }
    video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_NULL; }
    video::ECOLOR_FORMAT getColorFormat() const override { return Format; }
    u32 getPitch() const override { return Pitch; }
    void regenerateMipMapLevels() override { ++MipRegenerations; }

    // With a padded pitch, row y starts at element y * Pitch / 2 here and at y * Pitch / 4 in p32,
    // not at y * width.
    u16* p16() { return reinterpret_cast<u16*>(Pixels.data()); }
    u32* p32() { return reinterpret_cast<u32*>(Pixels.data()); }

    video::ECOLOR_FORMAT Format;
    core::dimension2d<s32> Size;
    u32 Pitch = 0;
    std::vector<u8> Pixels;
    bool Lockable = true;
    int Locks = 0;
    int Unlocks = 0;
    int MipRegenerations = 0;
};

// A mesh buffer that holds nothing but what the driver asks about.
class TestMeshBuffer : public scene::IMeshBuffer
{
public:
    explicit TestMeshBuffer(scene::E_HARDWARE_MAPPING hint = scene::EHM_NEVER) : Hint(hint) {}

    scene::E_PRIMITIVE_TYPE getPrimitiveType() const override { return scene::EPT_TRIANGLE_STRIP; }
    video::SMaterial& getMaterial() override { return Material; }
    const video::SMaterial& getMaterial() const override { return Material; }
    video::E_VERTEX_TYPE getVertexType() const override { return video::EVT_STANDARD; }
    // There is no vertex or index data behind the counts, so this buffer suits only driver paths
    // that don't read it.
    const void* getVertices() const override { return nullptr; }
    void* getVertices() override { return nullptr; }
    u32 getVertexCount() const override { return 12; }
    video::E_INDEX_TYPE getIndexType() const override { return video::EIT_16BIT; }
    const void* getIndices() const override { return nullptr; }
    void* getIndices() override { return nullptr; }
    // Not a multiple of 3 on purpose of nothing else here: counted as a triangle list, 10 / 3
    // gives 3 whole primitives.
    u32 getIndexCount() const override { return 10; }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Box = box; }
    void recalculateBoundingBox() override {}
    // Positions and normals of all indices share the one V3, so a write through one accessor shows
    // up in the others.
    const core::vector3d<f32>& getPosition(u32) const override { return V3; }
    core::vector3d<f32>& getPosition(u32) override { return V3; }
    const core::vector3d<f32>& getNormal(u32) const override { return V3; }
    core::vector3d<f32>& getNormal(u32) override { return V3; }
    const core::vector2d<f32>& getTCoords(u32, u32) const override { return V2; }
    core::vector2d<f32>& getTCoords(u32, u32) override { return V2; }
    // Nothing is appended; the result is the fixed count of 12.
    u32 append(const void*, u32, const u16*, u32) override { return getVertexCount(); }
    u32 append(const scene::IMeshBuffer*) override { return getVertexCount(); }
    scene::E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return Hint; }
    scene::E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return IndexHint; }
    // The buffer type is ignored and only the vertex hint changes. A test that wants an index hint
    // writes IndexHint directly.
    void setHardwareMappingHint(scene::E_HARDWARE_MAPPING h, scene::E_BUFFER_TYPE) override { Hint = h; }
    void setDirty(scene::E_BUFFER_TYPE) override {}
    // The change numbers stay at 1, so the buffer doesn't look modified after its first use, not
    // even after setDirty.
    u32 getChangedID_Vertex() const override { return 1; }
    u32 getChangedID_Index() const override { return 1; }

    scene::E_HARDWARE_MAPPING Hint;
    scene::E_HARDWARE_MAPPING IndexHint = scene::EHM_NEVER;
    video::SMaterial Material;
    core::aabbox3d<f32> Box;
    core::vector3d<f32> V3;
    core::vector2d<f32> V2;
};

// Resets the factory, the printer and the timer both before and after a test, so that nothing
// carries over in either direction. A derived fixture that overrides SetUp or TearDown has to call
// these as well.
class DriverFixture : public ::testing::Test
{
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    static void resetAll()
    {
        CDuzFactory::reset();
        os::Printer::reset();
        os::Timer::reset();
    }
};

} // namespace drivertest
