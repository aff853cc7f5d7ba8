// One piece of a platform row: a damaging side piece, the score trigger, a colour wall or an
// orb. Colour walls use the inherited countdown to switch colours.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "run/async_timer.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class SpriteRenderer;
class BoxCollider2D;
class Rigidbody2D;

class Platform : public AsyncTimer {
public:
    Platform();

    PlatformType platformType = PlatformType::Damage;
    Ref<SpriteRenderer> spriteRenderer;
    Direction directionType = Direction::LeftObject;
    /// For an orb: the row's other orb and the row's colour wall.
    Ref<Platform> otherOrb;
    Ref<Platform> colorWall;
    Ref<BoxCollider2D> boxCollider;
    Ref<Rigidbody2D> rigidBody;
    Color Color_1 = Color::White();
    Color Color_2 = Color::White();
    /// Warning shown before a colour wall changes colour.
    Ref<GameObject> colorAlert;
    /// Hint on the orb to take first; may be absent.
    Ref<GameObject> grabMe;
    /// The shield, found in the scene when created.
    Link<ShieldState> slowMo;
    /// The slide-in is 70 % done: the piece's dust stops.
    bool stopParticles = false;

    void UpdatePlatformStatus(bool status);
    void UpdateColor(const Color& color);
    /// Orbs and pieces the shielded brick should break stay triggers; solid pieces are bodies.
    void UpdateTriggerState(bool trigger);
    void SetOrbProperties(const Color& color, float glow, float outGlow, float warp);
    /// Shows (true) or hides (false, the brick took this orb) the piece; returns its colour.
    Color ReturnOrbColor(bool status);

protected:
    void Awake() override;
};

}  // namespace kolvant
