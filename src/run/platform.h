// One piece of a platform row: a damaging side piece, the score trigger, a colour wall or an
// orb. Pieces slide in from outside the screen at the animation line and, struck by the
// shielded brick, are knocked away and fade. Colour walls switch colours on the inherited
// countdown.
#pragma once

#include <utility>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/shader.h"
#include "engine/tween/tween.h"
#include "run/async_timer.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class BoxCollider2D;
class BrickController;
class Movement;
class Rigidbody2D;
class ShadowCaster2D;
class SpriteRenderer;

class Platform : public AsyncTimer {
public:
    Platform();
    ~Platform() override;

    PlatformType platformType = PlatformType::Damage;
    Ref<SpriteRenderer> spriteRenderer;
    /// Seconds of the slide-in.
    float animationSpeed = 0.3f;
    /// Slides in when it reaches the animation line.
    bool canAnimate = false;
    /// For an orb: the row's other orb and the row's colour wall.
    Ref<Platform> otherOrb;
    Ref<Platform> colorWall;
    Direction directionType = Direction::LeftObject;
    Ref<BoxCollider2D> boxCollider;
    Ref<Rigidbody2D> rigidBody;
    /// Stopped when the piece is struck.
    Ref<Movement> movement;
    /// Impulse of the knock-back.
    float forceAmount = 10.0f;
    /// The piece's colour; for a colour wall, its two alternating colours.
    Color Color_1 = Color::White();
    Color Color_2 = Color::White();
    /// Share of a colour interval after which the colour-change alert shows.
    float warningThreshold = 0.7f;
    /// Where the slide-in starts (world x) and ends (local x).
    float startXPosition = 0.0f;
    float targetXPosition = 0.0f;
    bool doneAnimation = false;
    /// The slide-in is 70 % done; the piece's dust stops.
    bool stopParticles = false;
    /// May be absent.
    Link<WallBorder> colorBorder;
    Ref<GameObject> colorAlert;
    /// Hint on the orb to take first; may be absent.
    Ref<GameObject> grabMe;
    bool collided = false;
    float colorWallChangeInterval = 0.0f;
    /// Found in the scene when created.
    Ref<Rigidbody2D> brickBody;
    Link<ShieldState> slowMo;
    TweenHandle disableSequence;
    Ref<ShadowCaster2D> shadowCaster;

    void UpdatePlatformStatus(bool status);
    void UpdateColor(const Color& color);
    /// As UpdateColor; the grab hint shows when `grab` is true.
    void UpdateOrbColor(const Color& color, bool grab);
    void UpdateColorWall(const Color& selectedColor, const Color& randomColor,
                         Vector2 colorWallSize);
    /// Places a side piece outside the screen, ready to slide in to `targetPosition` (local x).
    void UpdateWallScale(float newXScale, float width, float targetPosition);
    /// Places an orb outside the screen with a random target.
    void UpdateOrbPosition();
    /// The x range an orb's mover may use.
    std::pair<float, float> GetOrbRange() const;
    /// After the window changed size: a piece still waiting to slide in waits just out of
    /// sight again, and an orb's target, place and mover bounds stay inside the play column.
    void FitToWindow();
    void UpdateOrbType(PlatformType type, Platform* orb, Platform* cWall);
    /// Shows (true) or hides (false: the brick took this orb) the piece; returns its colour.
    Color ReturnOrbColor(bool status);
    void AnimatePosition(float xPosition);
    /// A trigger rides on a kinematic body; a solid piece on a dynamic one.
    void UpdateTriggerState(bool trigger);
    void SetMaterialColors(const Color& color);
    void SetOrbProperties(const Color& color, float glow, float outGlow, float warp);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnCollisionEnter2D(const Collision2D& collision) override;

private:
    void ChangeColorWall();
    void OnColorProgress(float progress);
    void DisableOnHit();
    void SetBlockFloat(int id, float value);
    bool ShieldActive() const { return slowMo && slowMo->IsShieldActive(); }

    MaterialPropertyBlock block_;
    /// How far beyond the view's half-width the piece waits to slide in.
    float outOfSight_ = 0.0f;
    bool isOrb_ = false;
    Ref<BrickController> brick_;
    TweenHandle slide_;
    EventHandle tickHandler_ = 0;
    EventHandle progressHandler_ = 0;

    struct Ids {
        int glowColor, color, glow, warpStrength, outlineAlpha, outlineWidth, outlineColor,
            outlineGlow;
    };
    static const Ids& PropertyIds();
};

}  // namespace kolvant
