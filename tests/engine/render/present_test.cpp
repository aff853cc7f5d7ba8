// What the window shows is the finished frame, texel for texel.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "render_support.h"

namespace kolvant {
namespace {

class PresentTest : public testing::RenderTest {};

TEST_F(PresentTest, TheWindowShowsTheFrameAsRendered) {
    auto& cam = GameObject::Create("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -10});
    auto& camera = cam.AddComponent<Camera>();
    camera.orthographicSize = 12;
    camera.backgroundColor = Color(0.04f, 0.05f, 0.1f);
    // Soft edges and translucent overlaps, so every level of a channel shows up somewhere.
    const SpriteShape shapes[] = {SpriteShape::Circle, SpriteShape::SoftGlow, SpriteShape::Ring,
                                  SpriteShape::RoundedSquare};
    for (int i = 0; i < 8; ++i) {
        auto& o = GameObject::Create("sprite");
        o.transform().SetPosition({-3.0f + 0.9f * i, -6.0f + 1.7f * i, 0});
        o.transform().SetLocalScale({3.3f, 3.3f, 1});
        auto& s = o.AddComponent<SpriteRenderer>();
        s.sprite = Sprite::Shape(shapes[i % 4]);
        s.color = Color(0.2f + 0.1f * i, 1.0f - 0.11f * i, 0.5f, 0.35f + 0.08f * i);
    }
    renderer().Render(kWidth, kHeight, true);
    std::vector<uint8_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer().ReadPixels(frame, w, h));
    ASSERT_EQ(w, kWidth);
    std::vector<uint8_t> shown(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    int differing = 0, levels = 0;
    std::vector<bool> seen(256);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The window's rows run bottom up; its alpha is the display's, not the frame's.
            const uint8_t* a = &frame[(static_cast<size_t>(y) * w + x) * 4];
            const uint8_t* b = &shown[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++differing;
            if (!seen[a[1]]) ++levels;
            seen[a[1]] = true;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(levels, 100) << "the frame holds the gradations a copy could round away";
}

}  // namespace
}  // namespace kolvant
