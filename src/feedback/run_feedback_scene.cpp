/*
 * Builds the run's feedback from code: creates the objects, adds their components and fills in the
 * references between them. BuildRunFeedback works from the anchors it is given, making the
 * slow-motion look, camera shake, lava and score first, because the shield, the trail and the
 * brick's links use some of those results. The local builders each finish one part and hand back
 * the component that drives it. The dust, border and fireworks builders stand apart from that
 * sequence and can be called on their own for a single object.
 */
#include "feedback/run_feedback_scene.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_processing.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/render/trail_renderer.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_graphic.h"
#include "feedback/camera_noise.h"
#include "feedback/camera_shake.h"
#include "feedback/color_border.h"
#include "feedback/counting.h"
#include "feedback/critical_jump.h"
#include "feedback/feedback_materials.h"
#include "feedback/fireworks.h"
#include "feedback/game_clips.h"
#include "feedback/particle_controller.h"
#include "feedback/rising_wall.h"
#include "feedback/trail_multiplier.h"
#include "feedback/visual_feedback.h"
#include "run/brick_controller.h"

namespace kolvant {

using namespace feedback_look;

namespace {

// The position is relative to the parent, so a scaled or turned parent scales or turns the child's
// offset and everything built on the child.
GameObject& Child(const char* name, Transform& parent, Vector3 localPosition = {0, 0, 0}) {
    GameObject& o = GameObject::Create(name, &parent);
    o.transform().SetLocalPosition(localPosition);
    return o;
}

// One object carries the gauge, the near-miss zone and the CriticalJump that drives them. The
// bubble is a separate child, so it can be switched off while the gauge and the zone stay active.
CriticalJump& BuildShield(BrickController& brick) {
    GameObject& shieldObject = Child("Shield", brick.transform());
    // The gauge rings the brick; the bubble sits inside it.
    shieldObject.transform().SetLocalScale({2.0f, 2.0f, 1});
    auto& gauge = shieldObject.AddComponent<SpriteRenderer>();
    gauge.sprite = Sprite::Shape(SpriteShape::Ring);
    gauge.sprite->ringWidth = 0.14f;
    gauge.SetSharedMaterial(Material::Default(GaugeShader()));
    gauge.sortingOrder = 11;

    GameObject& bubbleObject = Child("Bubble", shieldObject.transform());
    // This scale multiplies the shield's own: 0.9 of 2.0 makes 1.8 in the brick's units, just
    // within the ring's 2.0. A change to the shield's scale resizes the bubble too.
    bubbleObject.transform().SetLocalScale({0.9f, 0.9f, 1});
    auto& bubble = bubbleObject.AddComponent<SpriteRenderer>();
    bubble.sprite = Sprite::Shape(SpriteShape::SoftGlow);
    bubble.color = Color(0.55f, 0.85f, 1.0f, 0.85f);
    bubble.SetSharedMaterial(Material::Default(GaugeShader()));
    // One above the gauge's 11, so the bubble draws over the ring; the trail at 9 and the sparkles
    // at 10 stay beneath both.
    bubble.sortingOrder = 12;
    // The bubble starts hidden. CriticalJump gets a reference to its renderer below, so it can
    // still be reached while inactive.
    bubbleObject.SetActive(false);

    // The near-miss zone has its own kinematic body, so the brick does not take its touches
    // for its own.
    auto& body = shieldObject.AddComponent<Rigidbody2D>();
    body.SetBodyType(RigidbodyType2D::Kinematic);
    auto& zone = shieldObject.AddComponent<BoxCollider2D>();
    zone.SetIsTrigger(true);
    zone.SetSize({0.95f, 0.95f});

    auto& shield = shieldObject.AddComponent<CriticalJump>();
    shield.spriteRenderer = &gauge;
    shield.ShieldSprite = &bubble;
    shield.normalMode = kNormalAccent;
    shield.colorMode = kColorAccent;
    return shield;
}

// Sets up canvas text rather than world text. The callers give the object its RectTransform first
// and set the string themselves afterwards.
Text& LabelText(GameObject& o, float fontSize, Color color) {
    auto& text = o.AddComponent<Text>();
    text.fontSize = fontSize;
    text.fontStyle = FontStyle::Bold;
    text.color = color;
    text.worldSpace = false;
    o.AddComponent<TextGraphic>();
    return text;
}

// Without a HUD the trail and sparkles are still built and only the label is left out.
// TrailMultiplier then finds no scaler, skips the pulse and reports completion at once.
TrailMultiplier& BuildTrail(BrickController& brick, RectTransform* hud) {
    auto& trail = brick.gameObject().AddComponent<TrailRenderer>();
    // Zero length and no emission match what TrailMultiplier::ResetTrail sets, so the brick starts
    // in the look of multiplier 1.
    trail.time = 0;
    trail.emitting = false;
    trail.startWidth = 0.75f;
    trail.startColor = Color::FromBytes(0xFF, 0xD2, 0x5A);
    trail.endColor = Color::FromBytes(0xE8, 0x3A, 0x1E, 0);
    trail.sortingOrder = 9;
    // The blend is set on a clone, which leaves the default material as it was.
    // TrailMultiplier::Awake reads this 0.6 back from the material and keeps it as the value to
    // pin.
    auto trailMaterial = Material::Default(FlameTrailShader())->Clone("flame trail");
    trailMaterial->SetFloat("_OverlayBlend", 0.6f);
    trail.SetSharedMaterial(trailMaterial);

    GameObject& sparkObject = Child("Sparkles", brick.transform());
    auto& sparkles = sparkObject.AddComponent<ParticleSystem>();
    sparkles.main.playOnAwake = false;
    sparkles.main.startSize = {0.05f, 0.14f};
    sparkles.main.startLifetime = {0.3f, 0.6f};
    sparkles.main.startSpeed = {0.4f, 1.2f};
    // The system emits nothing until TrailMultiplier starts it and gives it a rate that follows
    // the multiplier.
    sparkles.emission.rateOverTime = 0;
    sparkles.shape.angle = 180;
    sparkles.shape.radius = 0.45f;
    sparkles.sortingOrder = 10;

    auto& display = brick.gameObject().AddComponent<TrailMultiplier>();
    // TrailMultiplier::Awake looks at the trail and its material, so this link has to be in place
    // before Awake runs. Otherwise its renderer reference stays null and the colour and blend
    // updates are skipped.
    display.trail = &trail;
    display.sparklePS = &sparkles;
    // Cool yellow at a low multiplier to white-hot red at saturation.
    display.flameGradient.keys = {{0.0f, Color::FromBytes(0xFF, 0xE0, 0x6A)},
                                  {0.5f, Color::FromBytes(0xFF, 0x8C, 0x2A)},
                                  {1.0f, Color::FromBytes(0xFF, 0x3A, 0x2E)}};
    display.topColor = kColorAccent;
    if (!hud) return display;

    // "x" label: a dim copy below and the coloured copy inside a mask that drains from the top.
    const Vector2 labelSize{360, 130};
    // Both copies of the label hang under this one object, so a single scale tween pulses them
    // together and keeps them aligned.
    GameObject& scaler = GameObject::Create("Multiplier", &hud->transform());
    RectTransform& scalerRect = RectTransform::Ensure(scaler);
    scalerRect.SetAnchors({0.5f, 1}, {0.5f, 1});
    // The centre pivot makes the pulse grow evenly about the middle. It also puts the label's
    // centre 330 below the HUD's top edge, so at 130 high it spans 265 to 395 below it.
    scalerRect.SetPivot({0.5f, 0.5f});
    scalerRect.SetAnchoredPosition({0, -330});
    scalerRect.SetSizeDelta(labelSize);

    GameObject& bottomObject = GameObject::Create("Count", &scaler.transform());
    RectTransform::Ensure(bottomObject).Stretch();
    Text& bottom = LabelText(bottomObject, 96, kDimText.WithAlpha(0.6f));
    bottom.SetText("x1");

    GameObject& maskObject = GameObject::Create("Mask", &scaler.transform());
    RectTransform& mask = RectTransform::Ensure(maskObject);
    mask.Stretch();
    maskObject.AddComponent<RectMask>();
    mask.SetOffsetMax({0, -labelSize.y});  // empty while the multiplier is 1

    GameObject& topObject = GameObject::Create("TopCount", &maskObject.transform());
    RectTransform& topRect = RectTransform::Ensure(topObject);
    // Pinned to the label's full rectangle so lowering the mask's edge clips it, not moves it.
    topRect.SetAnchors({0.5f, 0}, {0.5f, 0});
    topRect.SetPivot({0.5f, 0});
    // With both anchors on one point the size delta is the full size, 360 by 130, whatever height
    // the mask has at the moment.
    topRect.SetSizeDelta(labelSize);
    Text& top = LabelText(topObject, 96, Color::White());
    top.SetText("x1");

    display.scaler = &scalerRect;
    display.bottomCount = &bottom;
    display.TopCount = &top;
    display.Mask = &mask;
    // Must equal the label's height, because TrailMultiplier shuts the mask by lowering its top by
    // this much. A smaller value would leave a strip of the coloured copy showing at multiplier 1.
    display._maskHeight = labelSize.y;
    return display;
}

Counting* BuildScoreLabel(RectTransform& hud) {
    GameObject& o = GameObject::Create("Score", &hud.transform());
    RectTransform& rect = RectTransform::Ensure(o);
    rect.SetAnchors({0.5f, 1}, {0.5f, 1});
    rect.SetAnchoredPosition({0, -190});
    rect.SetSizeDelta({800, 170});
    Text& text = LabelText(o, 150, Color::White());
    text.SetText("0");
    auto& counting = o.AddComponent<Counting>();
    counting.Text = &text;
    // Has to match the size passed to LabelText above, or Counting would hold a base size that
    // differs from the one on screen.
    counting.originalFontSize = 150;
    return &counting;
}

// Recolours the wall's existing sprite, adding a plain square only where it has no shape yet. A
// wall without a SpriteRenderer still gets the wave, the sound and the RisingWall.
RisingWall& BuildLava(GameObject& wall) {
    if (auto* sprite = wall.GetComponent<SpriteRenderer>()) {
        if (!sprite->sprite) sprite->sprite = Sprite::Shape(SpriteShape::Square);
        sprite->color = kLava;
        sprite->sortingOrder = 20;
    }
    // The wave rides on the wall's top but is not laid on its side.
    GameObject& waveObject = GameObject::Create("LavaWave");
    auto& wave = waveObject.AddComponent<SpriteRenderer>();
    wave.sprite = Sprite::Shape(SpriteShape::WaveStrip);
    wave.sprite->waveAmplitude = 0.25f;
    wave.drawMode = SpriteDrawMode::Sliced;
    wave.size = {16, 1.2f};
    wave.color = kLavaWave;
    // Cloned so that the glow set here stays with the wave and does not reach the default lava
    // material.
    auto waveMaterial = Material::Default(LavaShader())->Clone("lava wave");
    waveMaterial->SetFloat("_Glow", 2.5f);
    wave.SetSharedMaterial(waveMaterial);
    wave.sortingOrder = 21;
    waveObject.SetActive(false);

    auto& sound = wall.AddComponent<AudioSource>();
    sound.clip = GameClips::Get(GameClips::kLava);
    sound.loop = true;
    sound.playOnAwake = false;
    sound.volume = 0.6f;

    auto& lava = wall.AddComponent<RisingWall>();
    // The wave has no parent and so does not follow the wall by itself; RisingWall needs its
    // transform to place it.
    lava.lavaWave = &waveObject.transform();
    lava.lavaAudioSource = &sound;
    // Half the wave's strip overlaps the wall so no gap shows between them.
    lava.offsetY = -0.5f;
    return lava;
}

}  // namespace

// A null anchor leaves its result null, and the later steps allow for that. Keep the brick's block
// last: it reads the look, lava and shake made above it.
RunFeedback BuildRunFeedback(const RunFeedbackAnchors& anchors) {
    RunFeedback out;
    if (anchors.postProcess) {
        // This may be null when the object has no Volume; VisualFeedback::Awake checks the
        // reference before using it.
        auto* volume = anchors.postProcess->GetComponent<Volume>();
        out.look = &anchors.postProcess->AddComponent<VisualFeedback>();
        out.look->postProcessingVolume = volume;
    }
    if (anchors.virtualCamera) {
        auto& noise = anchors.virtualCamera->AddComponent<CameraNoise>();
        noise.amplitude = {0.05f, 0.05f};
        out.shake = &anchors.virtualCamera->AddComponent<CameraShake>();
        out.shake->perlinNoise = &noise;
    }
    if (anchors.bottomWall) out.lava = &BuildLava(*anchors.bottomWall);
    if (anchors.hud) out.score = BuildScoreLabel(*anchors.hud);
    if (BrickController* brick = anchors.brick) {
        out.shield = &BuildShield(*brick);
        out.shield->look = out.look;
        out.trail = &BuildTrail(*brick, anchors.hud);
        brick->shield = out.shield;
        brick->TrailMultiplier = out.trail;
        // The lava and shake are linked only if they were built, so a missing anchor does not
        // overwrite a link the brick already holds with null.
        if (out.lava) brick->lavaWall = out.lava;
        if (out.shake) brick->camShake = out.shake;
    }
    return out;
}

ParticleController& AddDust(GameObject& piece) {
    GameObject& dustObject = Child("Dust", piece.transform());
    auto& dust = dustObject.AddComponent<ParticleSystem>();
    dust.main.playOnAwake = false;
    dust.main.loop = false;
    dust.main.duration = 0.1f;
    dust.main.startColor = Color(0.8f, 0.85f, 1.0f, 0.5f);
    dust.main.startSize = {0.06f, 0.16f};
    dust.main.startLifetime = {0.3f, 0.6f};
    dust.main.startSpeed = {0.3f, 1.0f};
    dust.emission.rateOverTime = 0;
    // With a rate of zero the burst is the only source: each play gives three puffs at its start,
    // then ends, as the system does not loop.
    dust.emission.bursts = {{0, 3}};
    dust.shape.angle = 70;
    dust.shape.radius = 0.3f;
    dust.sortingOrder = 7;
    auto& controller = piece.AddComponent<ParticleController>();
    controller.particles = &dust;
    controller.dustFormationPeriod = 0.12f;
    return controller;
}

ColorBorder& AddColorBorder(GameObject& colourWall, Vector2 size) {
    GameObject& borderObject = Child("Border", colourWall.transform());
    auto& sprite = borderObject.AddComponent<SpriteRenderer>();
    sprite.sprite = Sprite::Shape(SpriteShape::Square);
    sprite.drawMode = SpriteDrawMode::Sliced;
    // Adds 0.1 on every side: a wall of 4 by 1 gets a border of 4.2 by 1.2. The border is a child,
    // so any scale on the wall would multiply this size.
    sprite.size = {size.x + 0.2f, size.y + 0.2f};
    sprite.SetSharedMaterial(Material::Default(BorderShader()));
    sprite.sortingOrder = 3;
    GameObject& particlesObject = Child("BorderParticles", borderObject.transform());
    auto& particles = particlesObject.AddComponent<ParticleSystem>();
    particles.main.startSize = {0.04f, 0.1f};
    particles.main.startLifetime = {0.4f, 0.8f};
    particles.main.startSpeed = {0.2f, 0.6f};
    particles.emission.rateOverTime = 12;
    particles.shape.angle = 180;
    // Half the wall's width, so the emitter reaches its left and right ends: a wall 4 wide gives a
    // radius of 2.
    particles.shape.radius = size.x * 0.5f;
    // Above the pieces: among them they would part the pieces' batches wherever they overlap.
    particles.sortingOrder = 8;
    auto& border = borderObject.AddComponent<ColorBorder>();
    border.spriteRenderer = &sprite;
    border.particleSystem = &particles;
    return border;
}

Fireworks& BuildFireworks(Transform* parent) {
    GameObject& object = GameObject::Create("Fireworks", parent);
    for (const char* name : {"FireworksLeft", "FireworksRight"}) {
        GameObject& child = Child(name, object.transform());
        auto& ps = child.AddComponent<ParticleSystem>();
        ps.main.playOnAwake = false;
        ps.main.loop = false;
        ps.main.duration = 1.5f;
        ps.main.startSize = {0.08f, 0.2f};
        ps.main.startLifetime = {0.8f, 1.6f};
        ps.main.startSpeed = {4, 9};
        ps.main.gravityModifier = 0.4f;
        ps.emission.rateOverTime = 0;
        // One play fires 60, 45 and 40 particles, 145 per side. The last burst comes at 0.8 s and
        // its particles live up to 1.6 s, so the show can last 2.4 s, beyond the 1.5 s duration.
        ps.emission.bursts = {{0, 60}, {0.4f, 45}, {0.8f, 40}};
        ps.shape.angle = 35;
        ps.sortingOrder = 40;
        // Aimed up and inward, towards the middle of the screen.
        child.transform().SetEulerAngles(
            {0, 0, std::string(name) == "FireworksLeft" ? -30.0f : 30.0f});
    }
    // Added once both child systems exist, and given no references to them here.
    return object.AddComponent<Fireworks>();
}

}  // namespace kolvant
