// The feedback looks drawn through an offscreen GL context: what their properties do.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_support.h"
#include "engine/render/sprite_renderer.h"
#include "feedback/feedback_materials.h"

namespace kolvant {
namespace {

using testing::RenderTest;

class GaugeLookTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        auto& cam = GameObject::Create("Main Camera");
        cam.SetTag("MainCamera");
        cam.transform().SetPosition({0, 0, -10});
        auto& camera = cam.AddComponent<Camera>();
        camera.orthographicSize = 12;
        camera.backgroundColor = Color::Black();
    }
    // A white circle of the gauge's look, 8 units across, at the centre.
    SpriteRenderer& Gauge() {
        auto& o = GameObject::Create("gauge");
        o.transform().SetLocalScale({8, 8, 1});
        auto& s = o.AddComponent<SpriteRenderer>();
        s.sprite = Sprite::Shape(SpriteShape::Circle);
        s.SetSharedMaterial(Material::Default(GaugeShader()));
        return s;
    }
};

// The shield gauge: "_RadialClip2" is the clipped angle, clockwise from twelve o'clock.
TEST_F(GaugeLookTest, RadialClipCutsTheGaugeClockwise) {
    auto& g = Gauge();
    const int clip = Shader::PropertyToID("_RadialClip2");
    // Right of centre is at 90°, left at 270°.
    struct Case {
        float angle;
        bool right, left;
    };
    for (const Case c : {Case{0, true, true}, Case{180, false, true}, Case{360, false, false}}) {
        MaterialPropertyBlock block;
        block.SetFloat(clip, c.angle);
        g.SetPropertyBlock(block);
        Render();
        EXPECT_EQ(At(kWidth / 2 + 10, kHeight / 2).r > 128, c.right) << c.angle;
        EXPECT_EQ(At(kWidth / 2 - 10, kHeight / 2).r > 128, c.left) << c.angle;
    }
}

TEST_F(GaugeLookTest, FadeAmountOneLeavesNothingOfTheBubble) {
    auto& g = Gauge();
    MaterialPropertyBlock block;
    block.SetFloat(Shader::PropertyToID("_FadeAmount"), 1);
    g.SetPropertyBlock(block);
    Render();
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) lit += At(x, y).r > 8;
    EXPECT_EQ(lit, 0);
    block.SetFloat(Shader::PropertyToID("_FadeAmount"), 0);
    g.SetPropertyBlock(block);
    Render();
    EXPECT_GT(Centre().r, 200);
}

}  // namespace
}  // namespace kolvant
