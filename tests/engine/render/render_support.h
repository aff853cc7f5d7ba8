// An offscreen GL context shared by the drawing tests, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/render_context.h"
#include "support/engine_fixture.h"

namespace kolvant::testing {

class RenderTest : public EngineTest {
protected:
    static constexpr int kWidth = 108;
    static constexpr int kHeight = 234;

    static void SetUpTestSuite() {
        ContextOptions o;
        o.visible = false;
        o.width = kWidth;
        o.height = kHeight;
        if (!context_) context_ = RenderContext::Create(o).release();
    }
    // The context stays until exit: unloading the GL driver mid-run leaves its own
    // allocations unattributable, and the leak checker then blames nobody by name.
    void SetUp() override {
        EngineTest::SetUp();
        if (!context_) GTEST_SKIP() << "no GL context";
    }

    struct Pixel {
        int r, g, b, a;
    };
    /// Renders one frame and reads it back.
    void Render() {
        context_->renderer().Render(kWidth, kHeight, false);
        int w, h;
        ASSERT_TRUE(context_->renderer().ReadPixels(pixels_, w, h));
    }
    /// x from the left, y from the top.
    Pixel At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
    }
    Pixel Centre() const { return At(kWidth / 2, kHeight / 2); }
    WorldRenderer& renderer() { return context_->renderer(); }

    static RenderContext* context_;
    std::vector<uint8_t> pixels_;
};

inline RenderContext* RenderTest::context_ = nullptr;

}  // namespace kolvant::testing
