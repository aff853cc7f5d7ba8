// Drawing through an offscreen GL context: what lands on which pixel.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/post_processing.h"
#include "engine/render/screen_draw.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "render_support.h"

namespace kolvant {
namespace {

using testing::RenderTest;

// Builds small scenes in front of an orthographic camera, draws them offscreen and checks the
// colours that land on chosen pixels, or the renderer's counts of draw calls and quads. The
// fixture adds the camera before a test body runs; the body adds sprites, text, volumes or screen
// painters, then calls Render(), which fills pixels_ for Centre() and At() to read. Those two
// index pixels_ directly, so a frame has to be rendered first, and again after a scene change that
// should show. The GL context is shared by the tests, while the scene is set up anew for each one.
class DrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // camera would still be built for a test whose body will not run.
        if (IsSkipped()) return;
        auto& cam = GameObject::Create("Main Camera");
        cam.SetTag("MainCamera");
        cam.transform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<Camera>();
        // Half the view's height in world units: 24 units span 234 rows, so one unit is 9.75
        // pixels and the 108 columns show about 11 units. The pixel offsets in the tests rest on
        // this scale.
        camera->orthographicSize = 12;
        camera->backgroundColor = Color::Black();
    }
    // Tests go on using the returned reference after creating further sprites, so a component has
    // to stay where it is when others are added.
    SpriteRenderer& Sprite(Vector3 pos, Color color, float scale = 4,
                           SpriteShape shape = SpriteShape::Square) {
        auto& o = GameObject::Create("sprite");
        o.transform().SetPosition(pos);
        o.transform().SetLocalScale({scale, scale, 1});
        auto& s = o.AddComponent<SpriteRenderer>();
        // The method hides the type of the same name, but a name before :: is looked up among
        // types and namespaces alone, so this still reaches the type.
        s.sprite = Sprite::Shape(shape);
        s.color = color;
        return s;
    }
    Camera* camera = nullptr;
};

TEST_F(DrawTest, SpriteAtOriginPaintsTheCentreOnly) {
    Sprite({0, 0, 0}, Color(1, 0, 0));
    Render();
    const auto c = Centre();
    EXPECT_GT(c.r, 250);
    EXPECT_LT(c.g, 5);
    const auto corner = At(2, 2);
    EXPECT_LT(corner.r, 5);
}

TEST_F(DrawTest, CameraPositionMovesTheView) {
    Sprite({0, 10, 0}, Color(0, 1, 0));
    camera->transform().SetPosition({0, 10, -10});
    Render();
    EXPECT_GT(Centre().g, 250);
    // The expected values below are for a camera back at the origin; from y = 10 the point would
    // project to the middle of the screen.
    camera->transform().SetPosition({0, 0, -10});
    const Vector3 s = camera->WorldToScreenPoint({0, 10, 0});
    EXPECT_NEAR(s.x, kWidth / 2.0f, 0.01f);
    // 234 * (0.5 + 10/24) = 214.5. Screen points count y upwards from the bottom, whereas At()
    // counts rows from the top.
    EXPECT_NEAR(s.y, kHeight * (0.5f + 10.0f / 24.0f), 0.01f);
    const Vector3 back = camera->ScreenToWorldPoint(s);
    EXPECT_NEAR(back.y, 10, 1e-4f);
}

TEST_F(DrawTest, HigherSortingOrderDrawsOnTop) {
    auto& a = Sprite({0, 0, 0}, Color(1, 0, 0));
    auto& b = Sprite({0, 0, 0}, Color(0, 0, 1));
    // Both sprites share one position, so the order alone decides. The higher one goes to the
    // sprite created first, so drawing in creation order would fail.
    a.sortingOrder = 2;
    b.sortingOrder = 1;
    Render();
    EXPECT_GT(Centre().r, 250);
    a.sortingLayer = -1;  // the layer outranks the order
    Render();
    EXPECT_GT(Centre().b, 250);
}

// A kind registered after the first frame draws with its own body, its defaults and what it
// packs, beside the sprites of other kinds.
TEST_F(DrawTest, ARegisteredKindDrawsWithItsBodyAndPacking) {
    Sprite({-3, 0, 0}, Color(1, 0, 0), 4);
    Render();
    MaterialKind look;
    look.name = "Test flat";
    look.properties = {{"_TestTint", MaterialProperty::Type::Color, {0, 0, 1, 1}}};
    // What is packed into p0 here reaches the shader body as v_p0, so the two must agree on the
    // slot.
    look.pack = [](const MaterialValues& v, QuadParams& out) {
        const Color c = v.ColorOf(Shader::PropertyToID("_TestTint"));
        out.p0 = {c.r, c.g, c.b, c.a};
    };
    look.shaderBody = "    return vec4(v_p0.rgb, 1.0);\n";
    const ShaderKind kind = MaterialKinds::Register(look);
    EXPECT_EQ(MaterialKinds::Register(look), kind);  // once per name
    auto& s = Sprite({3, 0, 0}, Color::White(), 4);
    s.SetSharedMaterial(Material::Default(kind));
    Render();
    // 13 pixels are 1.33 units, so this reads world x = 1.33, inside the sprite centred on x = 3
    // and clear of the one at -3.
    EXPECT_GT(At(kWidth / 2 + 13, kHeight / 2).b, 250);  // the default
    EXPECT_GT(At(kWidth / 2 - 13, kHeight / 2).r, 250);  // the sprite beside it, unchanged
    MaterialPropertyBlock block;
    block.SetColor(Shader::PropertyToID("_TestTint"), Color(0, 1, 0));
    // The block replaces the blue default for this renderer; the low blue checked below shows that
    // the colours are not mixed.
    s.SetPropertyBlock(block);
    Render();
    const auto p = At(kWidth / 2 + 13, kHeight / 2);
    EXPECT_GT(p.g, 250);
    EXPECT_LT(p.b, 5);
}

// A kind that shares the sprites' program, registered after that program was built, draws
// with its own body in the sprites' draw call; the sprites keep theirs.
TEST_F(DrawTest, AKindSharingAProgramDrawsItsOwnBodyInTheSameCall) {
    Sprite({-3, 0, 0}, Color(1, 0, 0), 4);
    Render();
    const int alone = renderer().stats().drawCalls;
    MaterialKind look;
    look.name = "Test shared green";
    look.sharesProgramOf = ShaderKind::Sprite;
    look.shaderBody = "    return vec4(0.0, 1.0, 0.0, 1.0);\n";
    const ShaderKind kind = MaterialKinds::Register(look);
    ASSERT_EQ(MaterialKinds::ProgramOf(kind), ShaderKind::Sprite);
    auto& s = Sprite({3, 0, 0}, Color::White(), 4);
    s.SetSharedMaterial(Material::Default(kind));
    Render();
    const auto left = At(kWidth / 2 - 13, kHeight / 2), right = At(kWidth / 2 + 13, kHeight / 2);
    EXPECT_GT(left.r, 250);
    EXPECT_LT(left.g, 5);
    EXPECT_GT(right.g, 250);
    EXPECT_LT(right.r, 5);
    // Two sprites of two kinds cost as many calls as the single sprite did, which holds only if
    // both went into one batch.
    EXPECT_EQ(renderer().stats().drawCalls, alone);
}

// Shown in a window, a frame with post effects ends in the window with no copy; reading it
// back gives the frame drawn offscreen. Without effects the frame is copied in.
TEST_F(DrawTest, APresentedFrameNeedsNoCopyAndReadsBackAsDrawn) {
    Sprite({0, 0, 0}, Color(1, 0, 0), 6);
    Render();
    const int plain = renderer().stats().drawCalls;
    renderer().Render(kWidth, kHeight, true);
    // The extra call is the copy into the window, needed here because no effect pass is there to
    // write to it.
    EXPECT_EQ(renderer().stats().drawCalls, plain + 1);
    auto& volume = GameObject::Create("volume").AddComponent<Volume>();
    volume.profile = VolumeProfile::CreateDefault();
    volume.profile->Get<Bloom>()->active = false;
    volume.profile->Get<Vignette>()->intensity = 1;
    Render();
    const std::vector<uint8_t> offscreen = pixels_;
    const int withEffects = renderer().stats().drawCalls;
    renderer().Render(kWidth, kHeight, true);
    EXPECT_EQ(renderer().stats().drawCalls, withEffects);
    std::vector<uint8_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer().ReadPixels(shown, w, h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // Compares all 108 * 234 * 4 = 101,088 bytes, alpha included, with no tolerance.
    EXPECT_TRUE(shown == offscreen);
}

TEST_F(DrawTest, PropertyBlockOverridesOnlyItsRenderer) {
    // A plain sprite's "_Color" tints it (a piece's names the colour its sprite already has).
    auto mat = std::make_shared<Material>(ShaderKind::Sprite, "sprite");
    auto& left = Sprite({-3, 0, 0}, Color::White(), 4);
    auto& right = Sprite({3, 0, 0}, Color::White(), 4);
    left.SetSharedMaterial(mat);
    right.SetSharedMaterial(mat);
    MaterialPropertyBlock block;
    block.SetColor(Shader::PropertyToID("_Color"), Color(0, 1, 0));
    left.SetPropertyBlock(block);
    Render();
    const auto l = At(kWidth / 2 - 13, kHeight / 2), r = At(kWidth / 2 + 13, kHeight / 2);
    EXPECT_GT(l.g, 200);
    EXPECT_LT(l.r, 30);
    EXPECT_GT(r.r, 200);
    EXPECT_EQ(mat->GetColor(Shader::PropertyToID("_Color")), Color::White());
    // Asking for the renderer's material gives it its own copy.
    right.material().SetColor("_Color", Color(0, 0, 1));
    EXPECT_EQ(mat->GetColor(Shader::PropertyToID("_Color")), Color::White());
    // material() has put the copy in place of the shared one on this renderer, so the blue set
    // above never reached mat.
    EXPECT_NE(right.sharedMaterial(), mat);
}

TEST_F(DrawTest, DrawCallsDoNotGrowWithTheSpriteCount) {
    for (int i = 0; i < 10; ++i) Sprite({-5.0f + i, 0, 0}, Color::White(), 0.5f);
    Render();
    const int few = renderer().stats().drawCalls;
    // The integer division i / 10 picks the row: i = 189 gives row 18, at y = -6 + 18 * 0.6 = 4.8
    // and x = 4. The whole grid stays inside the view.
    for (int i = 0; i < 190; ++i)
        Sprite({-5.0f + i % 10, -6.0f + i / 10 * 0.6f, 0}, Color::White(), 0.5f);
    Render();
    EXPECT_EQ(renderer().stats().drawCalls, few);
    EXPECT_EQ(renderer().stats().quads, 200);
}

TEST_F(DrawTest, PostEffectsChangeTheFrame) {
    // At scale 30 the sprite covers the whole 24-unit view, so the corner pixel starts out red too
    // and can be seen to darken.
    auto& s = Sprite({0, 0, 0}, Color(1, 0, 0), 30);
    (void)s;
    Render();
    const auto plainCentre = Centre();
    const auto plainCorner = At(1, 1);
    auto& vo = GameObject::Create("volume");
    auto& volume = vo.AddComponent<Volume>();
    volume.profile = VolumeProfile::CreateDefault();
    volume.profile->Get<Bloom>()->active = false;
    volume.profile->Get<Vignette>()->intensity = 1;
    volume.profile->Get<ColorAdjustments>()->saturation = -100;
    Render();
    const auto grey = Centre();
    EXPECT_LT(grey.r, plainCentre.r);
    EXPECT_NEAR(grey.r, grey.g, 3);             // no colour left
    EXPECT_LT(At(1, 1).r + 20, plainCorner.r);  // darker corners
    EXPECT_GE(renderer().stats().postPasses, 1);
    // An inactive override leaves the frame as it was.
    volume.profile->Get<Vignette>()->active = false;
    volume.profile->Get<ColorAdjustments>()->active = false;
    Render();
    // Exact equality, not a tolerance: with the overrides off, the red must come back unchanged.
    EXPECT_EQ(Centre().r, plainCentre.r);
}

TEST_F(DrawTest, RichTextColoursLandOnTheirGlyphs) {
    auto& o = GameObject::Create("text");
    auto& t = o.AddComponent<Text>();
    t.text = "<color=#FF0000>M</color><color=#0000FF>M</color>";
    t.fontSize = 120;
    t.worldUnitsPerPixel = 0.05f;
    Render();
    int leftRed = 0, rightBlue = 0, wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto p = At(x, y);
            if (p.r > 128 && x < kWidth / 2) ++leftRed;
            if (p.b > 128 && x > kWidth / 2) ++rightBlue;
            // Glyph edges may meet a little off the middle, so columns 52 to 56 are exempt: red
            // counts as wrong from column 57 on, blue up to column 51.
            if ((p.r > 128 && x > kWidth / 2 + 2) || (p.b > 128 && x < kWidth / 2 - 2)) ++wrong;
        }
    EXPECT_GT(leftRed, 20);
    EXPECT_GT(rightBlue, 20);
    EXPECT_EQ(wrong, 0);
}

TEST_F(DrawTest, ScreenLayerDrawsOverTheWorldInsideItsClip) {
    Sprite({0, 0, 0}, Color(1, 0, 0), 30);
    const int id = ScreenDraw::AddPainter(0, [](ScreenDrawList& list) {
        // Ten canvas units make one pixel here: the clip ends at column 54 and the rectangle
        // covers rows 100 to 134, which include the row 117 sampled below.
        list.BeginCanvas({1080, 2340});
        list.PushClip({0, 0, 540, 2340});  // left half only
        list.DrawRect({0, 1000, 1080, 340}, Color(0, 0, 1), 20);
        list.PopClip();
    });
    Render();
    // A painter stays registered until removed and would paint later frames as well; the pixels
    // already read back are not affected.
    ScreenDraw::RemovePainter(id);
    EXPECT_GT(At(20, kHeight / 2).b, 200);
    EXPECT_GT(At(kWidth - 20, kHeight / 2).r, 200);  // clipped away: the world shows
    Render();
    EXPECT_GT(At(20, kHeight / 2).r, 200);  // painter removed
}

TEST_F(DrawTest, RadialFillShowsItsShareOfTheTurn) {
    const int id = ScreenDraw::AddPainter(0, [](ScreenDrawList& list) {
        list.BeginCanvas({108, 234});
        ScreenQuad q;
        // With one canvas unit to a pixel, the square spans columns 4 to 104 and rows 67 to 167.
        // Its centre is the frame's, so the two samples lie 20 pixels either side of the fill's
        // dividing line.
        q.rect = {4, 67, 100, 100};
        q.color = Color(0, 1, 0);
        q.fillMethod = FillMethod::Radial360;
        q.fillOrigin = FillOrigin::Top;
        q.fillClockwise = true;
        q.fillAmount = 0.5f;  // the right half, from twelve o'clock clockwise
        list.DrawQuad(q);
    });
    Render();
    ScreenDraw::RemovePainter(id);
    EXPECT_GT(At(kWidth / 2 + 20, kHeight / 2).g, 200);
    EXPECT_LT(At(kWidth / 2 - 20, kHeight / 2).g, 20);
}

}  // namespace
}  // namespace kolvant

#include "engine/render/trail_renderer.h"

namespace kolvant {
namespace {

TEST_F(DrawTest, TrailDrawsAlongItsPath) {
    auto& o = GameObject::Create("brick");
    auto& trail = o.AddComponent<TrailRenderer>();
    trail.time = 1;
    trail.startWidth = 2;
    trail.endWidth = 2;
    trail.startColor = trail.endColor = Color(0, 1, 0);
    for (int i = 0; i <= 20; ++i) {
        o.transform().SetPosition({-4.0f + 0.4f * i, 0, 0});
        // A frame has to run after each move so that the trail sees the 21 positions from x = -4
        // to 4 one by one, not just the last.
        Frames(1);
    }
    Render();
    // The object passed x = 0 at i = 10 and now stands at x = 4 with no sprite of its own, so
    // green here comes from the trail left behind.
    EXPECT_GT(Centre().g, 150);
    // Row 10 is about 11 units above the path, far outside a trail 2 units wide.
    EXPECT_LT(At(kWidth / 2, 10).g, 10);
}

}  // namespace
}  // namespace kolvant
