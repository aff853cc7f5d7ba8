// Screenshot tests: one hidden GL context per test program, and a capture of the current frame
// that is saved in the test temp folder for a person to look at and read back for pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render_context.h"
#include "engine/ui/rect_transform.h"

namespace kolvant::testing {

inline constexpr int kShotWidth = 540;
inline constexpr int kShotHeight = 1170;

/// The program's context, made on first use; null when no GL context can be made. It is kept
/// until exit: unloading the GL driver mid-run confuses the leak checker.
inline RenderContext* OffscreenContext() {
    static RenderContext* context = [] {
        ContextOptions o;
        o.visible = false;
        o.width = kShotWidth;
        o.height = kShotHeight;
        return RenderContext::Create(o).release();
    }();
    return context;
}

inline bool ColorsNear(const Color& a, const Color& b, float tolerance = 0.06f) {
    return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance &&
           std::fabs(a.b - b.b) < tolerance;
}

/// Renders the current frame offscreen, saves it as `fileName` and keeps its pixels.
class Capture {
public:
    Capture() = default;
    explicit Capture(const std::string& fileName) {
        RenderContext* context = OffscreenContext();
        if (!context) return;
        WorldRenderer& r = context->renderer();
        r.Render(kShotWidth, kShotHeight, false);
        EXPECT_TRUE(r.ReadPixels(pixels_, width_, height_));
        const std::string path = std::string(::testing::TempDir()) + fileName;
        EXPECT_TRUE(r.SaveScreenshot(path)) << path;
        std::printf("screenshot: %s\n", path.c_str());
    }

    bool ok() const { return width_ == kShotWidth && height_ == kShotHeight; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    /// Colour at a point of the 1080 x 2340 canvas (origin bottom-left); clear when outside.
    Color AtCanvas(Vector2 p) const {
        const int x = static_cast<int>(p.x * kShotWidth / 1080.0f);
        const int y = kShotHeight - 1 - static_cast<int>(p.y * kShotHeight / 2340.0f);
        return AtPixel(x, y);
    }
    /// Colour at the centre of a UI object's rectangle, moved by `offset` canvas units.
    Color AtObject(const GameObject& object, Vector2 offset = {0, 0}) const {
        const RectTransform* rect = object.GetComponent<RectTransform>();
        return rect ? AtCanvas(rect->CanvasRect().center() + offset) : Color::Clear();
    }
    /// Colour of a stored pixel (rows from the top).
    Color AtPixel(int x, int y) const {
        if (!ok() || x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
        return Color::FromBytes(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]);
    }

private:
    std::vector<uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace kolvant::testing
