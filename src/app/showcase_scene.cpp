// A still life of the game's look, built from the engine's drawing components.
#include "app/showcase_scene.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/generated_art.h"
#include "engine/render/light_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_processing.h"
#include "engine/render/screen_draw.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/render/trail_renderer.h"
#include "feedback/feedback_materials.h"
#include "run/palette.h"
#include "run/piece_material.h"

namespace kolvant {

namespace {

GameObject& At(const char* name, Vector3 pos, Vector3 scale = {1, 1, 1}) {
    auto& o = GameObject::Create(name);
    o.transform().SetPosition(pos);
    o.transform().SetLocalScale(scale);
    return o;
}

// Bobs the brick along a climbing path so the trail and particles have something to follow.
class ShowcaseMotion : public Behaviour {
protected:
    void Update() override {
        // The position comes from the clock and not from the last frame, so the path is the same
        // at any frame rate. It sweeps x from -2.4 to 2.4 and y from -3.6 to -1.2, and at time 0
        // gives (0, -2.4), where the brick is placed.
        const float t = Time::time();
        transform().SetPosition({std::sin(t * 1.7f) * 2.4f, -2.4f + std::sin(t * 3.1f) * 1.2f, 0});
    }
};

// Builds one bar of a row. The material is shared by the pieces and the orb, so everything that
// differs between them goes into the property block; setting a colour on the material itself would
// recolour them all.
void Piece(const char* name, Vector3 pos, Vector2 size, Color c, float glow, float outlineGlow) {
    auto& o = At(name, pos);
    auto& s = o.AddComponent<SpriteRenderer>();
    s.sprite = Sprite::Shape(SpriteShape::RoundedSquare, 0.12f);
    s.drawMode = SpriteDrawMode::Sliced;
    // The extents go into the size while the transform's scale stays 1.
    s.size = size;
    s.SetSharedMaterial(Material::Default(PieceShader()));
    // The scene's objects lie at z 0, so these orders settle what covers what: wall 4, pieces 5,
    // orb 6, dust 7, trail 9, brick 10, gauge 11, lava 20, score 30.
    s.sortingOrder = 5;
    MaterialPropertyBlock b;
    // The body is opaque at 55% of the colour, while the glow and the outline get it in full and
    // so stand out from it.
    b.SetColor(Shader::PropertyToID("_Color"), c.WithAlpha(1) * Color(0.55f, 0.55f, 0.55f, 1));
    b.SetColor(Shader::PropertyToID("_GlowColor"), c);
    b.SetFloat(Shader::PropertyToID("_Glow"), glow);
    b.SetColor(Shader::PropertyToID("_OutlineColor"), c);
    b.SetFloat(Shader::PropertyToID("_OutlineGlow"), outlineGlow);
    b.SetFloat(Shader::PropertyToID("_OutlineWidth"), 0.07f);
    s.SetPropertyBlock(b);
}

}  // namespace

void BuildShowcaseScene() {
    // Lives until the function returns, so everything below is built inside it.
    Engine::BuildScope scope;

    auto& camObj = At("Main Camera", {0, 0, -10});
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.orthographicSize = 12;
    cam.backgroundColor = Palette::backdrop;

    auto& bg = At("Background", {0, 0, 0}, {12, 26, 1});
    auto& bgs = bg.AddComponent<SpriteRenderer>();
    bgs.sprite = Sprite::Shape(SpriteShape::Square);
    // The backdrop gets a material of its own because the texture and the lit flag are set on the
    // material, not in a property block.
    auto bgMat = std::make_shared<Material>(ShaderKind::Background, "backdrop");
    bgMat->lit = true;
    bgMat->SetTexture(Shader::PropertyToID("_MainTex"),
                      GenerateStarField(256, 512, Palette::backdrop, Palette::backdropTop));
    bgs.SetSharedMaterial(bgMat);
    // A lower layer instead of a lower order keeps the backdrop apart from the orders used by the
    // rest of the scene.
    bgs.sortingLayer = -10;

    auto& global = At("Global Light", {0, 0, 0});
    auto& gl = global.AddComponent<Light2D>();
    gl.lightType = Light2D::LightType::Global;
    gl.intensity = 0.8f;
    auto& lamp = At("Light", {0, 4, 0});
    auto& pl = lamp.AddComponent<Light2D>();
    pl.color = Palette::skyBlue;
    pl.intensity = 0.6f;
    pl.pointLightOuterRadius = 8;

    // Rows: two pieces with a gap, an orb in the gap, a colour wall.
    Piece("Row 1 L", {-3.9f, 6, 0}, {3.6f, 0.7f}, Palette::skyBlue, 1.0f, 2.5f);
    // With the left piece ending at x -2.1 and this one starting at 2.1, the gap is 4.2 wide and
    // centred on the orb at x 0.
    Piece("Row 1 R", {3.9f, 6, 0}, {3.6f, 0.7f}, Palette::skyBlue, 1.0f, 2.5f);
    Piece("Row 2 L", {-4.4f, 0.5f, 0}, {2.6f, 0.7f}, Palette::orange, 1.0f, 2.5f);
    // Starts at x -0.4, while the left piece ends at -3.1; the colour wall stands in between.
    Piece("Row 2 R", {2.6f, 0.5f, 0}, {6.0f, 0.7f}, Palette::orange, 1.0f, 2.5f);
    Piece("Row 3 M", {0, 11, 0}, {4.0f, 0.7f}, Palette::reddishPurple, 1.0f, 2.5f);

    auto& orb = At("Orb", {0, 6, 0}, {0.8f, 0.8f, 1});
    auto& orbS = orb.AddComponent<SpriteRenderer>();
    orbS.sprite = Sprite::Shape(SpriteShape::Circle);
    orbS.SetSharedMaterial(Material::Default(PieceShader()));
    orbS.sortingOrder = 6;
    MaterialPropertyBlock ob;
    ob.SetColor(Shader::PropertyToID("_Color"), Palette::bluishGreen);
    ob.SetColor(Shader::PropertyToID("_GlowColor"), Palette::bluishGreen);
    ob.SetFloat(Shader::PropertyToID("_Glow"), 1.5f);
    // The one float the orb sets that the pieces leave at the material's value.
    ob.SetFloat(Shader::PropertyToID("_WarpStrength"), 0.015f);
    ob.SetColor(Shader::PropertyToID("_OutlineColor"), Palette::bluishGreen);
    ob.SetFloat(Shader::PropertyToID("_OutlineGlow"), 1);
    orbS.SetPropertyBlock(ob);

    auto& wall = At("Colour wall", {-1.2f, 0.5f, 0});
    auto& wallS = wall.AddComponent<SpriteRenderer>();
    wallS.sprite = Sprite::Shape(SpriteShape::Square);
    wallS.drawMode = SpriteDrawMode::Sliced;
    wallS.size = {2.0f, 0.7f};
    // The wall reaches from x -2.2 to -0.2 and so runs 0.2 under the right piece, which hides the
    // overlap because its order is 5.
    wallS.sortingOrder = 4;
    wallS.SetSharedMaterial(Material::Default(BorderShader()));
    MaterialPropertyBlock wb;
    wb.SetColor(Shader::PropertyToID("_GlowColor"), Palette::yellow);
    wb.SetColor(Shader::PropertyToID("_GradTopLeftCol"), Palette::yellow);
    // The same yellow with alpha 0, so the gradient fades in opacity without shifting towards
    // another colour.
    wb.SetColor(Shader::PropertyToID("_GradBotLeftCol"), Palette::yellow.WithAlpha(0));
    wallS.SetPropertyBlock(wb);

    auto& brick = At("Brick", {0, -2.4f, 0}, {0.9f, 0.9f, 1});
    // Moves the whole group: the trail sits on this object and the gauge is its child.
    brick.AddComponent<ShowcaseMotion>();
    auto& brickS = brick.AddComponent<SpriteRenderer>();
    brickS.sprite = Sprite::Shape(SpriteShape::RoundedSquare, 0.15f);
    brickS.sortingOrder = 10;
    brick.AddComponent<ShadowCaster2D>();
    auto& trail = brick.AddComponent<TrailRenderer>();
    trail.SetSharedMaterial(Material::Default(FlameTrailShader()));
    // The brick's sideways speed peaks at about 4.1 units a second (2.4 x 1.7), so 0.45 s of trail
    // spans at most about 1.8 units across.
    trail.time = 0.45f;
    trail.startWidth = 0.7f;
    trail.startColor = Palette::vermillion;
    trail.endColor = Palette::orange.WithAlpha(0);
    trail.sortingOrder = 9;
    MaterialPropertyBlock tb;
    tb.SetFloat(Shader::PropertyToID("_ColorRampLuminosity"), -0.3f);
    trail.SetPropertyBlock(tb);

    auto& gauge = At("Shield gauge", {0, 0, 0}, {1.9f, 1.9f, 1});
    gauge.transform().SetParent(&brick.transform(), false);
    // Replaces the scale of 1.9 given at creation. It is now relative to the brick, whose 0.9
    // brings it to 1.89 in the world; a change to the brick's scale changes the ring too.
    gauge.transform().SetLocalScale({2.1f, 2.1f, 1});
    auto& gaugeS = gauge.AddComponent<SpriteRenderer>();
    gaugeS.sprite = Sprite::Shape(SpriteShape::Ring);
    gaugeS.sprite->ringWidth = 0.16f;
    gaugeS.sortingOrder = 11;
    gaugeS.SetSharedMaterial(Material::Default(GaugeShader()));
    MaterialPropertyBlock gb;
    gb.SetFloat(Shader::PropertyToID("_RadialClip2"), 120);
    gb.SetColor(Shader::PropertyToID("_Color"), Palette::skyBlue);
    gb.SetColor(Shader::PropertyToID("_OutlineColor"), Palette::skyBlue);
    gb.SetFloat(Shader::PropertyToID("_OutlineGlow"), 2);
    gaugeS.SetPropertyBlock(gb);

    // Just above the right piece of row 2, whose top edge is at 0.5 + 0.35 = 0.85.
    auto& dust = At("Dust", {4, 0.9f, 0});
    auto& ps = dust.AddComponent<ParticleSystem>();
    ps.main.startColor = Palette::orange.WithAlpha(0.8f);
    ps.main.startSize = {0.08f, 0.22f};
    ps.main.startLifetime = {0.6f, 1.2f};
    ps.main.startSpeed = {0.5f, 1.5f};
    // With lifetimes from 0.6 to 1.2 s, this rate keeps roughly 18 to 36 particles alive.
    ps.emission.rateOverTime = 30;
    ps.shape.angle = 60;
    ps.shape.radius = 1.5f;
    ps.sortingOrder = 7;

    auto& lava = At("Lava", {0, -10.5f, 0});
    auto& lavaS = lava.AddComponent<SpriteRenderer>();
    lavaS.sprite = Sprite::Shape(SpriteShape::WaveStrip);
    lavaS.drawMode = SpriteDrawMode::Sliced;
    // Wider than the backdrop's 12 units, so the strip's ends lie outside it.
    lavaS.size = {14, 3.5f};
    lavaS.color = Palette::vermillion;
    lavaS.sortingOrder = 20;
    lavaS.SetSharedMaterial(Material::Default(LavaShader()));

    auto& score = At("Score", {0, 9, 0});
    auto& st = score.AddComponent<Text>();
    // The tag colours only the first line; the second keeps the text's own colour.
    st.text = "<color=#F5A623>x12</color>\n128";
    st.fontSize = 120;
    st.fontStyle = FontStyle::Bold;
    // Turns the font size into world units: 120 x 0.02 gives 2.4.
    st.worldUnitsPerPixel = 0.02f;
    st.sortingOrder = 30;

    auto& volObj = At("Post-processing", {0, 0, 0});
    auto& vol = volObj.AddComponent<Volume>();
    vol.profile = VolumeProfile::CreateDefault();
    // The results of Get are used without a null test, so the default profile has to contain both
    // Vignette and Bloom.
    vol.profile->Get<Vignette>()->intensity = 0.25f;
    vol.profile->Get<Bloom>()->intensity = 0.9f;
    vol.profile->Get<Bloom>()->threshold = 0.55f;

    // A panel on the canvas, drawn through the screen layer as the UI will draw.
    static int painter = 0;
    // The handle outlives the call, so building the scene again replaces the panel instead of
    // drawing a second one over it. 0 stands for no painter yet.
    if (painter) ScreenDraw::RemovePainter(painter);
    // Captures nothing, since it is called after this function and its locals are gone.
    painter = ScreenDraw::AddPainter(0, [](ScreenDrawList& list) {
        list.BeginCanvas({1080, 2340});
        // Rects are x, y, width and height in canvas units: 60 + 960 ends at 1020, which leaves 60
        // on either side of the 1080 canvas.
        list.DrawRect({60, 420, 960, 260}, Palette::panel, 36);
        TextStyle title;
        title.fontSize = 60;
        title.fontStyle = FontStyle::Bold;
        // The layout box repeats the size of the target rect; change the two together.
        list.DrawText(LayoutText("PLAY NORMAL", title, {880, 150}), {100, 520, 880, 150});
        TextStyle label;
        label.fontSize = 44;
        label.color = Palette::dimText;
        list.DrawText(LayoutText("Best <color=#56B4E9>128</color>", label, {880, 90}),
                      {100, 440, 880, 90});
        ScreenQuad gaugeQ;
        gaugeQ.rect = {900, 2160, 120, 120};
        gaugeQ.sprite = Sprite::Shape(SpriteShape::Ring);
        gaugeQ.color = Palette::orange;
        gaugeQ.fillMethod = FillMethod::Radial360;
        gaugeQ.fillOrigin = FillOrigin::Top;
        // Seven tenths of the circle, or 252 degrees, starting from the top.
        gaugeQ.fillAmount = 0.7f;
        list.DrawQuad(gaugeQ);
    });
}

}  // namespace kolvant
