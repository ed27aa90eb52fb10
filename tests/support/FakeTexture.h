// A texture that is nothing but its name and size: no pixels to lock (unless
// a test gives it a buffer to lock), no driver behind it. Tests that only need some texture to point at use it;
// it counts its destruction when asked to.
#pragma once

#include "video/ITexture.h"

#include <vector>

namespace testsupport
{

class FakeTexture : public duz::video::ITexture
{
public:
    explicit FakeTexture(const duz::c8* name = "t", duz::core::dimension2d<duz::s32> size = {},
                         int* destroyed = nullptr)
        : ITexture(name), Size(size), Destroyed(destroyed)
    {
    }
    FakeTexture(const duz::c8* name, int* destroyed) : FakeTexture(name, {}, destroyed) {}
    ~FakeTexture() override
    {
        if (Destroyed)
            ++*Destroyed;
    }

    void* lock(bool) override { return Pixels.empty() ? nullptr : Pixels.data(); }
    void unlock() override {}
    const duz::core::dimension2d<duz::s32>& getOriginalSize() const override { return Size; }
    const duz::core::dimension2d<duz::s32>& getSize() const override { return Size; }
    duz::video::E_DRIVER_TYPE getDriverType() const override { return duz::video::EDT_NULL; }
    duz::video::ECOLOR_FORMAT getColorFormat() const override { return duz::video::ECF_A8R8G8B8; }
    duz::u32 getPitch() const override { return 0; }
    void regenerateMipMapLevels() override {}

    duz::core::dimension2d<duz::s32> Size;
    // What lock hands out; empty: nothing to lock.
    std::vector<unsigned char> Pixels;

private:
    int* Destroyed;
};

} // namespace testsupport
