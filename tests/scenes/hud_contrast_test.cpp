// The run's score and multiplier drawn by the game scene over walls of every colour: each
// glyph keeps 4.5:1 contrast against what is drawn behind it, read from screenshots taken with
// and without the labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/screen.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "feedback/counting.h"
#include "feedback/trail_multiplier.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/piece_material.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "run/play_area.h"
#include "scene_game.h"
#include "scenes/scenes.h"
#include "services/services.h"
#include "support/engine_fixture.h"
#include "support/offscreen_capture.h"

namespace kolvant {
namespace {

constexpr float kFrame = 0.01f;
using testing::kShotHeight;
using testing::kShotWidth;

double Linear(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(const uint8_t* p) {
    return 0.2126 * Linear(p[0]) + 0.7152 * Linear(p[1]) + 0.0722 * Linear(p[2]);
}
double Contrast(const uint8_t* a, const uint8_t* b) {
    double x = Luminance(a), y = Luminance(b);
    if (x < y) std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}

class HudContrastTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::OffscreenContext()) GTEST_SKIP() << "no GL context";
        engine = testing::MakeGameEngine(9, {}, nullptr, false, kShotWidth, kShotHeight);
    }
    void TearDown() override { engine.reset(); }

    std::vector<uint8_t> Shoot(const std::string& name) {
        WorldRenderer& r = testing::OffscreenContext()->renderer();
        r.Render(kShotWidth, kShotHeight, false);
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(r.ReadPixels(pixels, w, h));
        const std::string path = std::string(::testing::TempDir()) + name;
        EXPECT_TRUE(r.SaveScreenshot(path)) << path;
        std::printf("screenshot: %s\n", path.c_str());
        return pixels;
    }

    // The least contrast of a label's glyph cores against what the same pixels show with
    // `hidden` (the label, or the group it is drawn in) taken away. The cores are the pixels
    // a copy of the label drawn in a marker colour covers wholly.
    double LeastContrast(Text& label, GameObject& hidden, const std::string& name) {
        const auto with = Shoot(name + ".png");
        const Color ink = label.color;
        const Color marker(1, 0, 1, 1);
        label.color = marker;
        const auto marked = Shoot(name + "_marked.png");
        label.color = ink;
        hidden.SetActive(false);
        const auto without = Shoot(name + "_behind.png");
        hidden.SetActive(true);
        double least = 1e9;
        int glyphs = 0;
        for (size_t i = 0; i + 3 < marked.size(); i += 4) {
            const Color drawn = Color::FromBytes(marked[i], marked[i + 1], marked[i + 2]);
            if (!testing::ColorsNear(drawn, marker, 0.04f)) continue;
            ++glyphs;
            least = std::min(least, Contrast(&with[i], &without[i]));
        }
        EXPECT_GT(glyphs, 200) << name << ": the label shows";
        std::printf("%s: least contrast %.2f:1\n", name.c_str(), least);
        return least;
    }

    LogCapture log;
    std::unique_ptr<Engine> engine;
};

TEST_F(HudContrastTest, ScoreAndMultiplierReadOverWallsOfEveryColour) {
    for (int i = 0; i < 500 && engine->scenes().activeBuildIndex() != 1; ++i) engine->Step(kFrame);
    ASSERT_EQ(engine->scenes().activeBuildIndex(), 1);
    Gameplay& director = *Gameplay::Instance();
    director.SetGameplayMode(1);
    engine->RunFor(0.5f, kFrame);
    auto* score = dynamic_cast<Counting*>(director.scoreDisplay.get());
    ASSERT_TRUE(score && score->Text);
    score->Text->SetText("88");
    // The multiplier as it shows just after a score: its accent copy fills the label.
    auto* trailPtr = GameObject::FindObjectOfType<TrailMultiplier>(true);
    ASSERT_TRUE(trailPtr);
    TrailMultiplier& trail = *trailPtr;
    ASSERT_TRUE(trail.TopCount && trail.Mask);
    trail.Mask->SetOffsetMax({0, 0});
    trail.TopCount->color = trail.topColor;
    trail.TopCount->SetText("x8");
    if (trail.bottomCount) trail.bottomCount->SetText("x8");
    ASSERT_TRUE(trail.scaler);
    // Both copies of the multiplier's label lie in the group it pulses.
    GameObject& multiplier = trail.scaler->gameObject();
    engine->StepFrames(1, kFrame);

    // A wall of the colour across the view, right behind the labels, drawn as the run draws
    // its walls; white stands for the brightest glow.
    std::vector<ColorProperty> colours = NormalModeColors();
    colours.push_back({"White", 6, Color::White()});
    for (const ColorProperty& c : colours) {
        GameObject& wall = GameObject::Create("Wall");
        const Vector3 view = Camera::main()->transform().position();
        wall.transform().SetPosition({view.x, view.y + 8.5f, 0});
        auto& sprite = wall.AddComponent<SpriteRenderer>();
        sprite.sprite = Sprite::Shape(SpriteShape::RoundedSquare, 0.12f);
        sprite.drawMode = SpriteDrawMode::Sliced;
        sprite.size = {30, 7};
        sprite.SetSharedMaterial(Material::Default(PieceShader()));
        sprite.color = c.color;
        sprite.sortingOrder = 5;
        engine->StepFrames(1, kFrame);
        EXPECT_GE(
            LeastContrast(*score->Text, score->Text->gameObject(), "hud_score_" + c.colorName), 4.5)
            << "score over " << c.colorName;
        EXPECT_GE(LeastContrast(*trail.TopCount, multiplier, "hud_multiplier_" + c.colorName), 4.5)
            << "multiplier over " << c.colorName;
        Object::Destroy(wall);
        engine->StepFrames(1, kFrame);
    }
}

// In Color mode the player matches an orb to the wall of its colour: drawn, the two must look
// alike, whatever the glow and the lights do to each.
TEST_F(HudContrastTest, AColourWallAndTheOrbOfItsColourLookAlike) {
    for (int i = 0; i < 500 && engine->scenes().activeBuildIndex() != 1; ++i) engine->Step(kFrame);
    ASSERT_EQ(engine->scenes().activeBuildIndex(), 1);
    Gameplay& director = *Gameplay::Instance();
    director.SetGameplayMode(1);
    engine->RunFor(0.5f, kFrame);
    const Camera& camera = *Camera::main();
    // The mean colour of a disc of screen pixels around a world point.
    auto mean = [&](const std::vector<uint8_t>& px, Vector3 world, int radius) {
        const Vector3 sp = camera.WorldToScreenPoint(world);
        const int cx = static_cast<int>(sp.x), cy = kShotHeight - 1 - static_cast<int>(sp.y);
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if (x < 0 || y < 0 || x >= kShotWidth || y >= kShotHeight) continue;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
                const size_t i = (static_cast<size_t>(y) * kShotWidth + x) * 4;
                r += px[i];
                g += px[i + 1];
                b += px[i + 2];
                ++n;
            }
        return n ? Color(static_cast<float>(r / n / 255), static_cast<float>(g / n / 255),
                         static_cast<float>(b / n / 255), 1)
                 : Color::Clear();
    };
    int compared = 0;
    for (const ColorProperty& c : ColorModeColors()) {
        // A row laid out in the view, in this colour, its pieces in place.
        PlatformManager* row = nullptr;
        for (const Ref<PlatformManager>& r : director.pooledPlatforms)
            if (r && !r->gameObject().activeSelf()) row = r.get();
        ASSERT_TRUE(row);
        const Vector3 eye = camera.transform().position();
        row->transform().SetPosition({0, eye.y + 4.0f, 0});
        row->SetUpPlatforms(c.color, false);
        row->gameObject().SetActive(true);
        engine->StepFrames(2, kFrame);
        Platform* wall = row->ColorWall.get();
        Platform* orb = nullptr;
        for (Platform* o : {row->Orb1.get(), row->Orb2.get()})
            if (o && ColorsEqual(o->Color_1, c.color)) orb = o;
        ASSERT_TRUE(wall && orb);
        orb->transform().SetPosition({-3.0f, eye.y + 1.0f, 0});
        wall->StopTimer();
        engine->StepFrames(1, kFrame);
        const auto shot = Shoot("colour_match_" + c.colorName + ".png");
        const Color seenWall = mean(shot, wall->transform().position() + Vector3(3.0f, 0, 0), 3);
        const Color seenOrb = mean(shot, orb->transform().position(), 3);
        std::printf("%s: wall (%.0f, %.0f, %.0f), orb (%.0f, %.0f, %.0f)\n", c.colorName.c_str(),
                    seenWall.r * 255, seenWall.g * 255, seenWall.b * 255, seenOrb.r * 255,
                    seenOrb.g * 255, seenOrb.b * 255);
        EXPECT_TRUE(testing::ColorsNear(seenWall, seenOrb, 0.08f)) << c.colorName;
        ++compared;
        row->NewGameInit();
        engine->StepFrames(1, kFrame);
    }
    EXPECT_EQ(compared, 4);
}

}  // namespace
}  // namespace kolvant
