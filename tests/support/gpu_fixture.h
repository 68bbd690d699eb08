// A headless graphics device for tests that draw: GR_D3D_Init on a
// surfaceless EGL context (Mesa's software renderer without a GPU) at a
// given size, torn down after each test. A test skips with the reason when
// no context can be made here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct PlatformWindow;

class GpuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the graphics at the size; false (and the reason) when no
    // context can be had.
    bool StartGraphics(int32_t width, int32_t height, std::string* reason);
    // The back buffer as RGBA8, top row first.
    std::vector<uint8_t> ReadBackBuffer(int32_t* width = nullptr, int32_t* height = nullptr);
    // One pixel of a top-row-first RGBA8 image as 0xRRGGBBAA.
    static uint32_t PixelAt(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y);

    PlatformWindow* window_ = nullptr;
};

// In a GpuFixture test: starts the graphics or skips the test.
#define GPU_START_OR_SKIP(width, height)                                      \
    do {                                                                      \
        std::string gpuReason;                                                \
        if (!StartGraphics((width), (height), &gpuReason)) GTEST_SKIP() << gpuReason; \
    } while (0)
