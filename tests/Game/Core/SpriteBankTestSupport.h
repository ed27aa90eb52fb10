// A sprite bank with one of every record kind, and a fixture that gives the
// application a file layer and a window-less device over the recording
// video driver.
#pragma once

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "core/DuzAlloc.h"
#include "support/FakeVideoDriver.h"
#include "support/ScratchFolderTest.h"
#include "support/SpriteBankWriter.h"
#include "support/TestDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace spritetest
{

// Frames and animations of the sample bank.
enum
{
    FrameIdle = 0,  // m0 at (10, 5)
    FrameWide = 1,  // m3 (20 wide) at (10, 0)
    FrameMarked = 2, // m0 at (0, 0), markers at (7, 9) and (3, 4)
    FrameNested = 3, // FrameIdle at (100, 50)
    FrameFlip1 = 4, // m0 with its own horizontal mirror
    AnimWalk = 0,   // FrameIdle 3, FrameWide 3, FrameMarked 4
    AnimEmpty = 1
};

// Image 0 is 32 × 8: columns 0-3 palette index 1 (red), 4-7 index 2
// (green), the rest 0 (black). Modules: m0 red 4 × 4 at (0, 0), m1 green
// 4 × 4 at (4, 0), m2 a 2 × 2 marker, m3 20 × 8 at (0, 0).
inline testsupport::SpriteBankWriter sampleBank()
{
    using W = testsupport::SpriteBankWriter;
    W b;
    std::vector<std::uint8_t> pixels(32 * 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[static_cast<size_t>(y * 32 + x)] = x < 4 ? 1 : 2;
    // The high byte is not part of the colour.
    b.addImage(32, 8, pixels, {{0xAB000000u, 0xABFF0000u, 0x0000FF00u}});
    b.addModule(0, 0, 0, 0, 4, 4);
    b.addModule(0, 0, 4, 0, 4, 4);
    b.addModule(5, 0, 0, 0, 2, 2);
    b.addModule(0, 0, 0, 0, 20, 8);
    b.addFrame("idle", {{0, 10, 5}}, {10, 14, 5, 9}, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    b.addFrame("wide", {{3, 10, 0}}, {10, 30, 0, 8});
    b.addFrame("marked", {{0, 0, 0}, {2, 7, 9}, {2, 3, 4}});
    b.addFrame("nested", {{FrameIdle, 100, 50, 8}});
    b.addFrame("flip1", {{0, 0, 0, 1}});
    b.addAnim("walk", {{FrameIdle, 3}, {FrameWide, 3}, {FrameMarked, 4}}, 99);
    b.addAnim("empty", {});
    return b;
}

class SpriteFixture : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        Application::ResetInstance();
        Driver = DUZ_NEW testsupport::FakeVideoDriver();
        testsupport::DeviceHooks hooks;
        hooks.createGUIAndScene = false;
        hooks.makeDriver = [this](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&) {
            return static_cast<duz::video::IVideoDriver*>(Driver);
        };
        Application::GetInstance()->setDevice(DUZ_NEW testsupport::TestDevice(testsupport::nullParams(), hooks));
        Application::GetInstance()->setFileSystem(new FileSystemWin32());
        ASprite::s_global_transform = duz::core::CMatrix4<float>();
        ASprite::s_global_color = nullptr;
    }
    void TearDown() override
    {
        Application::ResetInstance();
        ASprite::s_global_transform = duz::core::CMatrix4<float>();
        ASprite::s_global_color = nullptr;
        testsupport::ScratchFolderTest::TearDown();
    }

    // Writes the bank and makes its texture loadable as ./<base>.png.
    void putBank(const std::string& base, const std::string& bytes, bool withTexture = true)
    {
        put(base + ".bsprite", bytes);
        if (withTexture)
            Driver->addLoadableName("./" + base + ".png");
    }

    testsupport::FakeVideoDriver* Driver = nullptr;
};

} // namespace spritetest
