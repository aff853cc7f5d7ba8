// What the window shows is the finished frame, texel for texel, from the first frame on.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/generated_art.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/screen_draw.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "render_support.h"

namespace kolvant {
namespace {

class PresentTest : public testing::RenderTest {
protected:
    /// The window's pixels, top row first.
    static std::vector<uint8_t> Shown() {
        std::vector<uint8_t> rows(static_cast<size_t>(kWidth) * kHeight * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint8_t> out(rows.size());
        const size_t row = static_cast<size_t>(kWidth) * 4;
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&rows[static_cast<size_t>(kHeight - 1 - y) * row], row,
                        &out[static_cast<size_t>(y) * row]);
        return out;
    }
    /// Pixels whose colour differs (the window's alpha is the display's, not the frame's).
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
        return n;
    }
};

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

// A renderer's first frames draw what their kinds' own programs are not built for yet with
// smaller ones; the picture is the same to the bit.
TEST_F(PresentTest, TheFirstFrameShowsWhatTheFullProgramsDraw) {
    auto& cam = GameObject::Create("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>().orthographicSize = 12;
    // A scrolled, tinted backdrop; a texture, a shape and a world text over it; a screen text
    // and a screen panel.
    auto& back = GameObject::Create("backdrop");
    back.transform().SetLocalScale({16, 26, 1});
    auto& backdrop = back.AddComponent<SpriteRenderer>();
    backdrop.sprite = Sprite::Shape(SpriteShape::Square);
    auto material = std::make_shared<Material>(ShaderKind::Background, "backdrop");
    material->SetTexture(
        Shader::PropertyToID("_MainTex"),
        GenerateStarField(64, 128, Color(0.05f, 0.06f, 0.2f), Color(0.3f, 0.1f, 0.4f)));
    material->SetTextureScale("_MainTex", {1, -1});
    backdrop.SetSharedMaterial(material);
    backdrop.color = Color(0.9f, 1, 0.8f, 0.85f);
    backdrop.sortingLayer = -10;
    auto& image = GameObject::Create("image");
    image.transform().SetPosition({-2, 5, 0});
    image.transform().SetLocalScale({1.5f, 1.5f, 1});
    auto& picture = image.AddComponent<SpriteRenderer>();
    picture.sprite = Sprite::FromTexture(
        GenerateStarField(16, 16, Color(1, 0.5f, 0.2f), Color(0.2f, 0.9f, 0.4f), 3), 4);
    picture.color = Color(1, 1, 1, 0.7f);
    auto& ring = GameObject::Create("ring");
    ring.transform().SetPosition({3, -4, 0});
    ring.transform().SetLocalScale({5, 5, 1});
    auto& shape = ring.AddComponent<SpriteRenderer>();
    shape.sprite = Sprite::Shape(SpriteShape::Ring);
    shape.color = Color(0.3f, 0.8f, 1, 0.6f);
    auto& words = GameObject::Create("words");
    words.transform().SetPosition({0, -8, 0});
    auto& text = words.AddComponent<Text>();
    text.text = "Loading";
    text.fontSize = 90;
    text.worldUnitsPerPixel = 0.04f;
    const int painter = ScreenDraw::AddPainter(0, [](ScreenDrawList& list) {
        list.BeginCanvas({108, 234});
        list.DrawRect({10, 150, 88, 40}, Color(0.1f, 0.2f, 0.3f, 0.5f), 6);
        TextStyle style;
        style.fontSize = 24;
        list.DrawText(LayoutText("KOLVANT", style, {108, 40}), {0, 20, 108, 40});
    });

    gl::GlRenderer fresh;  // a renderer of its own, so this is its first frame
    fresh.Render(kWidth, kHeight, true);
    EXPECT_GT(fresh.stats().plainBatches, 0);
    const std::vector<uint8_t> first = Shown();
    // Later frames build the kinds' own programs, one a frame, and switch to them.
    for (int i = 0; i < 40; ++i) {
        fresh.Render(kWidth, kHeight, true);
        if (fresh.stats().plainBatches == 0) break;
    }
    EXPECT_EQ(fresh.stats().plainBatches, 0);
    const std::vector<uint8_t> later = Shown();
    ScreenDraw::RemovePainter(painter);
    EXPECT_EQ(Differing(first, later), 0);
    int lit = 0;
    for (size_t i = 0; i < first.size(); i += 4) lit += first[i] + first[i + 1] > 120;
    EXPECT_GT(lit, 500) << "the frame shows its backdrop, texts and shapes";
}

}  // namespace
}  // namespace kolvant
