// The accessibility switches seen as a player sees them: each changes what is drawn, none
// changes a seeded session, the colour patterns tell every pool colour apart through the common
// colour-vision deficiencies, and larger text stays inside its boxes at 540 x 1170.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/render/post_processing.h"
#include "engine/render/render_context.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_system.h"
#include "feedback/comfort_options.h"
#include "feedback/in_game_setting.h"
#include "feedback/visual_feedback.h"
#include "run/brick_controller.h"
#include "run/color_property.h"
#include "run/gameplay.h"
#include "run/palette.h"
#include "run/piece_material.h"
#include "run/play_area.h"
#include "scene_game.h"
#include "scenes/run_recorder.h"
#include "settings/accessibility_setting.h"
#include "settings/colour_patterns.h"
#include "support/colour_vision.h"
#include "support/engine_fixture.h"
#include "support/offscreen_capture.h"
#include "ui/panel_manager.h"
#include "ui/panel_pop_up.h"

namespace kolvant {
namespace {

using testing::Deficiency;
using testing::kDeficiencies;
using testing::kShotHeight;
using testing::kShotWidth;
using Pixels = std::vector<uint8_t>;

// Screenshots go to the directory named by the environment variable, or else to the test
// framework's temporary directory. That one already ends in a separator, so a slash is added only
// to the first.
std::string ShotPath(const std::string& name) {
    const char* dir = std::getenv("KOLVANT_SHOT_DIR");
    return (dir ? std::string(dir) + "/" : std::string(::testing::TempDir())) + name;
}

// Draws the world as it stands, without stepping it, so a caller that changed something has to run
// a frame first. The offscreen context must exist; the fixtures skip their tests when it does not.
Pixels Shoot(const std::string& name) {
    WorldRenderer& r = testing::OffscreenContext()->renderer();
    r.Render(kShotWidth, kShotHeight, false);
    Pixels pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(r.ReadPixels(pixels, w, h));
    const std::string path = ShotPath(name);
    EXPECT_TRUE(r.SaveScreenshot(path)) << path;
    std::printf("screenshot: %s\n", path.c_str());
    return pixels;
}

// These pictures are for a person to look at; the checks work on pixels in memory and never read
// the files back.
void SaveSimulated(const Pixels& shot, const std::string& stem) {
    for (Deficiency d : kDeficiencies) {
        const std::string path = ShotPath(stem + "_" + testing::DeficiencyName(d) + ".png");
        EXPECT_TRUE(
            testing::SavePng(path, testing::SimulateDeficiency(d, shot), kShotWidth, kShotHeight))
            << path;
        std::printf("screenshot: %s\n", path.c_str());
    }
}

// The share of pixels that differ clearly between two frames.
double Changed(const Pixels& a, const Pixels& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t changed = 0;
    // Pixels are four bytes each and the fourth, alpha, is left out of the comparison.
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        const int d =
            std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
        // The sum over three channels runs from 0 to 765. A shift of 20 in each channel gives 60
        // and is not counted, 21 in each gives 63 and is, so faint edge noise stays out.
        if (d > 60) ++changed;
    }
    return static_cast<double>(changed) / static_cast<double>(a.size() / 4);
}

// --- The pool's patterns on a board of the run's pieces -------------------------------------

constexpr float kPixelsPerUnit = kShotHeight / 24.0f;  // the run's camera shows 24 units

// A piece kind of the run at its size in play, and the part of it inside its outline.
struct PieceKind {
    const char* name;
    SpriteShape shape;
    Vector2 size;
    bool piece;     // drawn by the piece shader (walls, orbs); the brick is a plain sprite
    Vector2 inner;  // half extent of the measured area
    float x;
};
// The columns must stay apart and inside the view. At 540 x 1170 a unit is 48.75 pixels and the
// view reaches about 5.5 units either side; the wall spans -4.9 to 0.5, the orb 1.9 to 2.7 and the
// brick 3.55 to 4.45.
const PieceKind kKinds[] = {
    {"wall", SpriteShape::RoundedSquare, {5.4f, 1.2f}, true, {2.4f, 0.42f}, -2.2f},
    {"orb", SpriteShape::Circle, {0.8f, 0.8f}, true, {0.25f, 0.25f}, 2.3f},
    {"brick", SpriteShape::RoundedSquare, {0.9f, 0.9f}, false, {0.33f, 0.33f}, 4.0f},
};

// On the pixel grid, so every swatch of a kind meets the pixels the same way.
float Snap(float v) {
    // With 48.75 pixels to a unit, 2.3 units is 112.125 pixels; it is rounded to 112 and comes
    // back as about 2.297 units.
    return std::round(v * kPixelsPerUnit) / kPixelsPerUnit;
}

struct Region {
    int x0, y0, x1, y1;  // pixels, top row first, exclusive ends
};
// Assumes the camera looks at the world's origin, which lands in the middle of the shot; y is
// subtracted because pixel rows count downwards. The orb's column centres on pixel 382 and its
// half extent is 12.19 pixels, so its area runs from column 370 up to but not including 394.
Region RegionOf(Vector2 centre, Vector2 half) {
    const float cx = kShotWidth * 0.5f + centre.x * kPixelsPerUnit;
    const float cy = kShotHeight * 0.5f - centre.y * kPixelsPerUnit;
    return {static_cast<int>(std::lround(cx - half.x * kPixelsPerUnit)),
            static_cast<int>(std::lround(cy - half.y * kPixelsPerUnit)),
            static_cast<int>(std::lround(cx + half.x * kPixelsPerUnit)),
            static_cast<int>(std::lround(cy + half.y * kPixelsPerUnit))};
}

// What the eye reads of a pattern: which pixels of the area are its dark marks, and how far
// the marks stand from the fill in luminance.
struct Marks {
    // The mask holds one entry per pixel, row by row, 1 for a dark mark. A contrast of 1 means
    // that marks and fill cannot be told apart.
    int width = 0, height = 0;
    std::vector<uint8_t> mask;
    float contrast = 1;
};
// The area must lie inside the shot and hold at least one pixel, since the percentiles below index
// straight into the sorted list.
Marks MarksOf(const Pixels& shot, const Region& r) {
    Marks m;
    m.width = r.x1 - r.x0;
    m.height = r.y1 - r.y0;
    std::vector<float> lum;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            lum.push_back(testing::Luminance(&shot[(static_cast<size_t>(y) * kShotWidth + x) * 4]));
    std::vector<float> sorted = lum;
    std::sort(sorted.begin(), sorted.end());
    // The 5th and 95th percentiles stand for mark and fill, so a few stray pixels cannot set
    // either. For the orb's 24 x 24 area these are entries 28 and 547 of 576.
    const float dark = sorted[sorted.size() / 20], bright = sorted[sorted.size() * 19 / 20];
    // The contrast ratio used for text legibility: luminances of 0.45 and 0.05 give 0.50 / 0.10 =
    // 5. The added 0.05 also keeps the ratio finite when the marks are black.
    m.contrast = (bright + 0.05f) / (dark + 0.05f);
    // The cut is halfway between this area's own dark and bright levels, so masks of differently
    // coloured pieces compare by shape and not by brightness. A wholly flat area yields no marks.
    const float cut = (dark + bright) * 0.5f;
    for (float l : lum) m.mask.push_back(l < cut ? 1 : 0);
    return m;
}
// The share of pixels where two areas' marks disagree, at the best of a pixel's shift either way.
double Mismatch(const Marks& a, const Marks& b) {
    // Both areas must be the same size, as two pieces of one kind are. The one-pixel border is
    // skipped so that a lookup shifted by one in either direction stays inside the second mask.
    double best = 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int differ = 0, count = 0;
            for (int y = 1; y < a.height - 1; ++y)
                for (int x = 1; x < a.width - 1; ++x) {
                    ++count;
                    differ += a.mask[static_cast<size_t>(y * a.width + x)] !=
                              b.mask[static_cast<size_t>((y + dy) * b.width + x + dx)];
                }
            // The lowest share over the nine shifts wins, so a pattern that merely sits a pixel
            // off does not count as different. An area too small to have an interior scores 1.
            best = std::min(best, count ? static_cast<double>(differ) / count : 1.0);
        }
    return best;
}

// Distance in CIELAB, a colour space where equal steps look roughly equally large. The colours go
// from sRGB to linear light, then to XYZ divided by the white point, so that white comes out as L
// 100 with a and b at about 0.
double DeltaE(std::array<float, 3> a, std::array<float, 3> b) {
    auto lab = [](std::array<float, 3> c) {
        const float r = testing::SrgbToLinear(c[0]), g = testing::SrgbToLinear(c[1]),
                    bl = testing::SrgbToLinear(c[2]);
        const float x = (0.4124f * r + 0.3576f * g + 0.1805f * bl) / 0.95047f;
        const float y = 0.2126f * r + 0.7152f * g + 0.0722f * bl;
        const float z = (0.0193f * r + 0.1192f * g + 0.9505f * bl) / 1.08883f;
        // Near black the cube root becomes very steep, so a straight line takes over below
        // 0.008856.
        auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
        return std::array<float, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(a), q = lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

// Builds only a camera on an empty world, so the board shows the pieces and the backdrop with no
// game scene behind them.
class PatternBoardTest : public testing::EngineTest {
protected:
    void SetUp() override {
        testing::EngineTest::SetUp();
        if (!testing::OffscreenContext()) GTEST_SKIP() << "no GL context";
        Camera::SetScreenSize(kShotWidth, kShotHeight);
        GameObject& cameraObject = GameObject::Create("Main Camera");
        cameraObject.SetTag("MainCamera");
        cameraObject.transform().SetPosition({0, 0, -10});
        Camera& camera = cameraObject.AddComponent<Camera>();
        // This is half the view's height: 12 makes the 24 units that the pixel scale above divides
        // by. Change one and the measured areas no longer sit on the pieces.
        camera.orthographicSize = 12;
        camera.backgroundColor = Palette::backdrop;
    }
};

// The board is drawn once, and every simulated view is computed from that one picture. The
// measured areas therefore line up pixel for pixel between full colour vision and each deficiency,
// and a difference between masks comes from the colours alone.
TEST_F(PatternBoardTest, EveryPairOfPoolColoursIsToldApartUnderEachDeficiency) {
    // One row per pool colour, each with a wall, an orb and a brick of that colour.
    const std::vector<ColorProperty> pool = ColorModeColors();
    const int patternId = Shader::PropertyToID("_Pattern");
    std::vector<std::array<Region, std::size(kKinds)>> regions;
    for (size_t c = 0; c < pool.size(); ++c) {
        // Rows go down from 7.5 in steps of 4.5: 7.5, 3, -1.5, -6. The view ends at -12, so a
        // fifth row at -10.5 still fits, but a sixth would fall outside it.
        const float y = Snap(7.5f - 4.5f * static_cast<float>(c));
        std::array<Region, std::size(kKinds)> row{};
        for (size_t k = 0; k < std::size(kKinds); ++k) {
            const PieceKind& kind = kKinds[k];
            GameObject& o = GameObject::Create(kind.name);
            o.transform().SetPosition({Snap(kind.x), y, 0});
            auto& sprite = o.AddComponent<SpriteRenderer>();
            sprite.sprite = Sprite::Shape(kind.shape, 0.12f);
            sprite.drawMode = SpriteDrawMode::Sliced;
            sprite.size = kind.size;
            if (kind.piece) sprite.SetSharedMaterial(Material::Default(PieceShader()));
            sprite.color = pool[c].color;
            // The pattern is set per sprite and not on the material. The brick gets it too,
            // although it keeps its default material.
            sprite.SetBlockFloat(
                patternId, static_cast<float>(ColourPatterns::PatternOf(pool[c].color, pool)));
            row[k] = RegionOf({Snap(kind.x), y}, kind.inner);
        }
        regions.push_back(row);
    }
    Frames(1);
    const Pixels shot = Shoot("patterns_board.png");
    SaveSimulated(shot, "patterns_board");

    // As seen with full colour vision: the reference every simulation is held to.
    std::vector<std::array<Marks, std::size(kKinds)>> seen(pool.size());
    for (size_t c = 0; c < pool.size(); ++c)
        for (size_t k = 0; k < std::size(kKinds); ++k) seen[c][k] = MarksOf(shot, regions[c][k]);

    for (Deficiency d : kDeficiencies) {
        const char* name = testing::DeficiencyName(d);
        const Pixels simulated = testing::SimulateDeficiency(d, shot);
        std::vector<std::array<Marks, std::size(kKinds)>> marks(pool.size());
        for (size_t c = 0; c < pool.size(); ++c)
            for (size_t k = 0; k < std::size(kKinds); ++k) {
                marks[c][k] = MarksOf(simulated, regions[c][k]);
                // The marks stand out from the fill and keep their shape through the deficiency.
                EXPECT_GT(marks[c][k].contrast, 2.0f)
                    << name << " " << pool[c].colorName << " " << kKinds[k].name;
                // Held against the same piece in the unsimulated shot. For the orb 22 x 22 = 484
                // pixels are compared, so at most 38 may disagree.
                EXPECT_LT(Mismatch(marks[c][k], seen[c][k]), 0.08)
                    << name << " " << pool[c].colorName << " " << kKinds[k].name;
            }
        // Starting b after a visits each pair once and never compares a colour with itself.
        for (size_t a = 0; a < pool.size(); ++a)
            for (size_t b = a + 1; b < pool.size(); ++b) {
                const auto fa =
                    testing::SimulateColour(d, {pool[a].color.r, pool[a].color.g, pool[a].color.b});
                const auto fb =
                    testing::SimulateColour(d, {pool[b].color.r, pool[b].color.g, pool[b].color.b});
                // The distance by colour alone is printed for the reader and not checked; the test
                // rests on the patterns.
                std::printf("%s %s/%s: colour alone dE %.1f, patterns differ on", name,
                            pool[a].colorName.c_str(), pool[b].colorName.c_str(), DeltaE(fa, fb));
                for (size_t k = 0; k < std::size(kKinds); ++k) {
                    const double differ = Mismatch(marks[a][k], marks[b][k]);
                    std::printf(" %s %.0f%%", kKinds[k].name, differ * 100);
                    // Each kind of piece has to tell the pair apart by itself, even at the best
                    // shift. For the orb that means at least 97 of 484 pixels, well clear of the
                    // 38 allowed between two views of one pattern.
                    EXPECT_GT(differ, 0.2) << name << " " << pool[a].colorName << "/"
                                           << pool[b].colorName << " " << kKinds[k].name;
                }
                std::printf("\n");
            }
    }
}

// --- The game scene ---------------------------------------------------------------------------

class AccessibilitySceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::OffscreenContext()) GTEST_SKIP() << "no GL context";
    }
    // Each test calls this itself, because the scene options have to be known when the engine is
    // made. The screen size is set before the game scene is reached, and the last second lets the
    // scene settle before anything is measured.
    void Start(const SceneOptions& scenes = {}) {
        engine = testing::MakeGameEngine(23, scenes);
        UISystem::Get().SetScreenSize({kShotWidth, kShotHeight});
        ASSERT_TRUE(testing::ReachGameScene(*engine));
        page = GameObject::FindObjectOfType<AccessibilitySetting>(true);
        ASSERT_TRUE(page);
        Run(1.0f);
    }
    // The comfort options and the canvas text scale live outside the engine, so they would carry
    // over into the next test if they were not put back. Resetting the engine is harmless when a
    // skipped test never made one.
    void TearDown() override {
        engine.reset();
        Comfort() = {};
        Text::SetCanvasScale(1);
    }
    void Run(float seconds) { engine->RunFor(seconds, testing::kSceneFrame); }
    // The frame drawn again, nothing moved: a switch's change shows against the same world.
    void Redraw() { engine->Step(0.0f); }

    // Declared before the engine, so it is destroyed after it. The page pointer is not owned and
    // belongs to the scene, so it is of no use once the engine is reset.
    LogCapture log;
    std::unique_ptr<Engine> engine;
    AccessibilitySetting* page = nullptr;
};

TEST_F(AccessibilitySceneTest, ColourPatternsMarkTheRunInColorModeSeenThroughEachDeficiency) {
    SceneOptions scenes;
    scenes.autoplay = true;
    scenes.autoplayMode = GameMode::Color;
    Start(scenes);
    Gameplay& director = *Gameplay::Instance();
    BrickController& brick = *director.controller;
    // The bot climbs until the brick has taken an orb's colour.
    for (int i = 0; i < 3000 && ColourPatterns::PatternOf(brick._spriteRenderer->color,
                                                          director.ColorMode) == FillPattern::None;
         ++i)
        engine->Step(testing::kSceneFrame);
    // The loop also ends after 3000 steps, so this tells a brick that took a colour from one that
    // never did.
    ASSERT_NE(ColourPatterns::PatternOf(brick._spriteRenderer->color, director.ColorMode),
              FillPattern::None);
    Run(0.3f);

    // Both shots follow a step of zero length, so the run stands at the same moment in each and
    // the toggle is the only thing that differs.
    Redraw();
    const Pixels plain = Shoot("colour_mode_plain.png");
    page->patternsToggle->SetIsOn(true);
    Redraw();
    const Pixels patterned = Shoot("colour_mode_patterns.png");
    const double changed = Changed(plain, patterned);
    std::printf("patterns change %.1f%% of the picture\n", changed * 100);
    // At 540 x 1170 these bounds mean more than 3159 pixels but fewer than 189540: the patterns
    // must be visible, yet leave most of the picture alone.
    EXPECT_GT(changed, 0.005);
    EXPECT_LT(changed, 0.3) << "only the coloured pieces change";
    const int patternId = Shader::PropertyToID("_Pattern");
    // Checks the value the sprite hands to its shader, not just the picture, against the pattern
    // its present colour calls for.
    EXPECT_EQ(brick._spriteRenderer->GetFloat(patternId),
              static_cast<float>(
                  ColourPatterns::PatternOf(brick._spriteRenderer->color, director.ColorMode)));
    SaveSimulated(patterned, "colour_mode_patterns");
    SaveSimulated(plain, "colour_mode_plain");

    // Off again, the run looks as it did.
    page->patternsToggle->SetIsOn(false);
    Redraw();
    EXPECT_LT(Changed(plain, Shoot("colour_mode_plain_again.png")), 0.0005);
}

TEST_F(AccessibilitySceneTest, CalmEffectsDrawSlowMotionWithoutFringesOrWarpAndHoldTheViewStill) {
    Start();
    Gameplay& director = *Gameplay::Instance();
    director.SetGameplayMode(1);
    Run(0.5f);
    VisualFeedback& look = *GameObject::FindObjectOfType<VisualFeedback>();
    // Entering and leaving with a duration of 0 puts the whole look on for one shot and takes it
    // off again, so the next shot starts from rest.
    auto showLook = [&](const std::string& name) {
        look.PlayEnterSlowMoEffect(0, nullptr);
        Redraw();
        const Pixels shot = Shoot(name);
        look.PlayExitSlowMoEffect(0, nullptr);
        Redraw();
        return shot;
    };
    Redraw();
    const Pixels rest = Shoot("calm_rest.png");
    const Pixels full = showLook("calm_off_slowmo.png");
    page->calmToggle->SetIsOn(true);
    // Entered by hand and not through the helper, because the intensities have to be read while
    // the look is still on.
    look.PlayEnterSlowMoEffect(0, nullptr);
    Redraw();
    EXPECT_EQ(look.chromatic->intensity, 0.0f);
    EXPECT_EQ(look.lensDistortion->intensity, 0.0f);
    // Calm, the vignette goes only halfway from rest to full: with 0.2 at rest and 0.4 at full it
    // would stand at 0.3.
    EXPECT_FLOAT_EQ(look.vignette->intensity,
                    look.restVignette + (look.vignetteIntensity - look.restVignette) * 0.5f);
    const Pixels calm = Shoot("calm_on_slowmo.png");
    look.PlayExitSlowMoEffect(0, nullptr);
    Redraw();
    const double fullChange = Changed(rest, full), calmChange = Changed(rest, calm);
    std::printf("slow motion changes %.1f%% of the picture, calm %.1f%%\n", fullChange * 100,
                calmChange * 100);
    EXPECT_GT(Changed(full, calm), 0.003);
    // Two bounds together: calm must differ visibly from the full look, and must change less than
    // a third as much of the picture.
    EXPECT_LT(calmChange * 3, fullChange);

    // A shake moves the view's walls as ever; calm, the picture stays still.
    BrickController& brick = *director.controller;
    // The drawing scope switches the transforms to the positions they are drawn at, so a shake
    // shows in these shots. The camera positions below are read outside it and give the view as
    // gameplay has it.
    auto drawn = [&](const std::string& name) {
        Engine::DrawScope drawing(*engine);
        return Shoot(name);
    };
    Redraw();
    const Pixels still = drawn("calm_still.png");
    // Started once and then drawn twice by steps of zero length, first calm and then not, so both
    // pictures catch the same moment of the shake.
    brick.camShake->ShakeCamera(7.0f, 5.0f, 0.3f, 5.0f);
    Redraw();
    const Vector3 calmView = Camera::main()->transform().position();
    const Pixels calmShake = drawn("calm_on_shake.png");
    page->calmToggle->SetIsOn(false);
    Redraw();
    const Vector3 shakenView = Camera::main()->transform().position();
    const Pixels shake = drawn("calm_off_shake.png");
    std::printf("a shake changes %.2f%% of the picture, calm %.2f%%\n", Changed(still, shake) * 100,
                Changed(still, calmShake) * 100);
    // Gameplay's view is the same with the switch on or off; only the drawn picture may differ.
    EXPECT_EQ(calmView, shakenView);
    EXPECT_LT(Changed(still, calmShake), 0.0005);
    EXPECT_GT(Changed(still, shake), 0.002);
}

// The canvas texts as drawn: their boxes and the ink of their glyphs, in canvas units.
struct DrawnText {
    const Text* text;
    Rect box;
    Rect ink;
    // The average height of a line in the text's own units, not scaled to the canvas; it is only
    // compared with the same text's earlier value.
    float lineHeight;
    /// The dialog box it is drawn in, or null for the screen beneath every dialog: texts of
    /// different layers cover each other by design.
    const GameObject* layer;
};
// Climbs from the object itself to the root and returns the nearest one that carries a dialog
// component, so of two nested dialogs the inner one counts.
const GameObject* LayerOf(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (t->gameObject().GetComponent<PanelPopUp>()) return &t->gameObject();
    return nullptr;
}
std::vector<DrawnText> VisibleTexts() {
    std::vector<DrawnText> out;
    for (Text* t : GameObject::FindObjectsOfType<Text>()) {
        if (t->worldSpace || t->text.empty() || t->color.a < 0.05f) continue;
        const RectTransform* rect = RectTransform::Of(t->gameObject());
        if (!rect) continue;
        const TextLayout& layout = t->Layout();
        if (layout.glyphs.empty()) continue;
        const Rect box = rect->CanvasRect();
        // Glyphs are laid out around the centre of the text's own rectangle. If that is 200 wide
        // and its box on the canvas 100, the scale is 0.5 and a glyph edge at x 40 lands 20 right
        // of the box's centre.
        const float scale = t->rectSize.x > 0 ? box.width / t->rectSize.x : 1;
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const GlyphQuad& g : layout.glyphs) {
            // Quads without width, as a space may have, draw nothing and would stretch the ink
            // beyond what is seen.
            if (g.x1 <= g.x0) continue;
            lo = {std::min(lo.x, g.x0), std::min(lo.y, g.y0)};
            hi = {std::max(hi.x, g.x1), std::max(hi.y, g.y1)};
        }
        const Vector2 c = box.center();
        out.push_back(
            {t, box, Rect::MinMax(c + lo * scale, c + hi * scale),
             layout.lineCount > 0 ? layout.size.y / static_cast<float>(layout.lineCount) : 0,
             LayerOf(t->gameObject())});
    }
    return out;
}
// The controls a text must keep clear of: every switch, slider and button it is not part of.
struct Control {
    const GameObject* object;
    Rect rect;
    const GameObject* layer;
};
std::vector<Control> VisibleControls() {
    std::vector<Control> out;
    for (Selectable* c : GameObject::FindObjectsOfType<Selectable>())
        if (const RectTransform* rect = RectTransform::Of(c->gameObject()))
            out.push_back({&c->gameObject(), rect->CanvasRect(), LayerOf(c->gameObject())});
    return out;
}
// An object counts as part of itself, and so does anything below it, which exempts a button's own
// label from having to keep clear of the button.
bool IsPartOf(const GameObject& o, const GameObject& whole) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &whole) return true;
    return false;
}

// The largest overshoot on any side, or 0 when the ink is inside. Ink from 10 to 110 in a box from
// 12 to 100 sticks out by 2 and by 10, so the answer is 10.
float Outside(const Rect& ink, const Rect& box) {
    return std::max(
        {box.x - ink.x, ink.max().x - box.max().x, box.y - ink.y, ink.max().y - box.max().y, 0.0f});
}
// Glyph quads carry a pixel or so of soft edge beyond the ink: two texts whose quads meet by
// less than two screen pixels (four canvas units) still read apart.
bool Overlap(const Rect& a, const Rect& b) {
    // Both sides of the shared area have to exceed the limit: a strip 30 wide but 3 high is still
    // no overlap.
    const Rect i = Rect::Intersect(a, b);
    return i.width > 4.0f && i.height > 4.0f;
}

// Each screen is measured twice, with normal and with larger text, and only what the larger text
// made worse counts as a failure. Texts that already touched or stuck out before may go on doing
// so.
TEST_F(AccessibilitySceneTest, LargerTextGrowsTheHudAndDialogsInsideTheirBoxes) {
    Start();
    PanelManager& panels = *PanelManager::Instance();
    Gameplay& director = *Gameplay::Instance();
    struct Screen {
        const char* name;
        std::function<void()> show;
    };
    // The order matters: each entry starts from the screen the one before it left. The run closes
    // the accessibility page and returns to the menu first, and the pause needs that run in
    // progress.
    const std::vector<Screen> screens{
        {"menu", [] {}},
        {"settings", [&] { panels.SetCanvasState("Settings"); }},
        {"accessibility", [&] { page->OpenPage(true); }},
        {"run",
         [&] {
             page->OpenPage(false);
             panels.SetCanvasState("Menu");
             Run(0.5f);
             director.SetGameplayMode(1);
             Run(0.5f);
             for (int i = 0; i < 4; ++i) {
                 // Taps alternate between the left and right edges a quarter of a second apart, so
                 // the run is under way when the texts are measured.
                 director.controller->HandleInput(
                     {i % 2 ? kShotWidth - 1.0f : 0.0f, kShotHeight / 2.0f});
                 Run(0.25f);
             }
         }},
        {"pause", [&] { GameObject::FindObjectOfType<InGameSetting>(true)->PanelStatus(0); }},
    };
    int grown = 0, texts = 0;
    for (const Screen& screen : screens) {
        // Back to normal size before the next screen opens, since the previous round ended with
        // larger text on.
        page->UpdateLargeText(false);
        screen.show();
        Run(1.0f);
        const std::string stem = std::string("large_text_") + screen.name;
        const Pixels normal = Shoot(stem + "_off.png");
        const std::vector<DrawnText> before = VisibleTexts();
        page->UpdateLargeText(true);
        Redraw();
        const Pixels large = Shoot(stem + "_on.png");
        const std::vector<DrawnText> after = VisibleTexts();
        EXPECT_GT(Changed(normal, large), 0.002) << screen.name;
        // The two lists are paired by index, so a differing count stops the test before it reads
        // past the end of one; the check on the text pointers below guards the order.
        ASSERT_EQ(before.size(), after.size()) << screen.name;
        const std::vector<Control> controls = VisibleControls();
        for (size_t i = 0; i < after.size(); ++i) {
            const DrawnText& a = after[i];
            for (const Control& c : controls)
                if (c.layer == a.layer && !IsPartOf(a.text->gameObject(), *c.object) &&
                    !Overlap(before[i].ink, c.rect)) {
                    // Reached only for a control in the same layer that the text is not part of
                    // and did not touch at normal size.
                    EXPECT_FALSE(Overlap(a.ink, c.rect)) << screen.name << ": \"" << a.text->text
                                                         << "\" now runs into " << c.object->name();
                }
            ASSERT_EQ(a.text, before[i].text);
            ++texts;
            // Adds 1 when the line height rose by more than a tenth: a line of 40 has to pass 44.
            grown += a.lineHeight > before[i].lineHeight * 1.1f;
            EXPECT_LE(Outside(a.ink, a.box), Outside(before[i].ink, before[i].box) + 1.0f)
                << screen.name << ": \"" << a.text->text << "\" grew out of its box";
            // The canvas is 1080 units wide; half a unit is allowed at either edge.
            EXPECT_LE(a.ink.max().x, 1080.5f);
            EXPECT_GE(a.ink.x, -0.5f);
            for (size_t j = i + 1; j < after.size(); ++j)
                if (a.layer == after[j].layer && !Overlap(before[i].ink, before[j].ink)) {
                    const Rect meet = Rect::Intersect(a.ink, after[j].ink);
                    EXPECT_FALSE(Overlap(a.ink, after[j].ink))
                        << screen.name << ": \"" << a.text->text << "\" now overlaps \""
                        << after[j].text->text << "\" by " << meet.width << " x " << meet.height;
                }
        }
    }
    std::printf("larger text: %d of %d texts set at least 10%% larger\n", grown, texts);
    // More than half of all texts measured must have grown: 21 of 40 is enough, 20 is not.
    EXPECT_GT(grown * 2, texts);
}

// --- Gameplay unchanged -------------------------------------------------------------------------

struct Session {
    int runs = 0, deaths = 0, revivesOffered = 0, score = 0;
    std::vector<int> scores;
    Vector3 brick{0, 0, 0};
    // Compares every field, the list of scores and the brick's final position included, with no
    // tolerance, so the smallest drift between two sessions shows.
    bool operator==(const Session&) const = default;
};

// Plays a seeded bot session and sums it up. The engine is local and gone on return, so two calls
// never have their worlds alive together; the comfort options it sets do outlast it.
Session PlayColorSession(bool switchesOn) {
    SceneOptions scenes;
    scenes.autoplay = true;
    scenes.autoplayMode = GameMode::Color;
    auto engine = testing::MakeGameEngine(5, scenes);
    // Stored before the game scene is built, as after a restart.
    for (const char* key :
         {AccessibilitySetting::ColourPatternsKey, AccessibilitySetting::CalmEffectsKey,
          AccessibilitySetting::LargeTextKey})
        PlayerPrefs::SetInt(key, switchesOn ? 1 : 0);
    for (int i = 0; i < 6000; ++i) engine->Step(testing::kSceneFrame);
    // Shows that the stored switches really took effect; otherwise the two sessions would agree
    // without testing anything.
    EXPECT_EQ(Comfort().colourPatterns, switchesOn);
    Session s;
    // Without a recorder the counts stay 0, which the caller's check for at least one death turns
    // into a failure.
    if (const RunRecorder* recorder = GameObject::FindObjectOfType<RunRecorder>(true)) {
        s.runs = recorder->runs;
        s.deaths = recorder->deaths;
        s.revivesOffered = recorder->revivesOffered;
        s.scores = recorder->scores;
    }
    if (Gameplay* director = Gameplay::Instance()) {
        s.score = director->CurrentScore;
        s.brick = director->controller->GetBrickPosition();
    }
    return s;
}

// Takes no pictures, so it does not skip without a GL context as the other tests here do. It has
// no fixture either, and resets the shared options and text scale itself.
TEST(AccessibilitySessionTest, NoSwitchChangesASeededSession) {
    LogCapture log;
    const Session plain = PlayColorSession(false);
    const Session eased = PlayColorSession(true);
    Comfort() = {};
    Text::SetCanvasScale(1);
    std::printf("a minute of play: %d runs, %d deaths, score %d\n", plain.runs, plain.deaths,
                plain.score);
    EXPECT_GT(plain.deaths, 0) << "the bot played and lost";
    EXPECT_EQ(plain, eased);
}

}  // namespace
}  // namespace kolvant
