/*
 * Carries one piece from layout to removal. A side piece or orb is placed beyond the view's edge,
 * slides to its target when it touches an Animate wall, and then sets doneAnimation, which lets
 * its mover start. A colour wall alternates between two colours on the countdown instead. A hit by
 * the shielded brick pushes the piece away and fades it until it deactivates, and OnEnable
 * restores its flags and look for the next use. The slide and the fade are kept as handles so that
 * reuse can kill them.
 */
#include "run/platform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/collision_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/light_2d.h"
#include "engine/render/render_tweens.h"
#include "engine/render/sprite_renderer.h"
#include "run/brick_controller.h"
#include "run/color_property.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/palette.h"
#include "run/sound_channels.h"
#include "run/walls.h"

namespace kolvant {

namespace {

void PlaySound(int channel, const char* clip) {
    // Without a current sound player the call does nothing.
    if (SoundPlayer* s = SoundPlayer::Current()) s->PlayAudioClip(channel, clip);
}

// A knocked-away piece keeps its flight in its body (through a change to kinematic and while
// disabled): a piece that is laid out again or turns back into a trigger must stand still.
void Still(Rigidbody2D* body) {
    if (!body) return;
    body->SetVelocity(Vector2(0, 0));
    body->SetAngularVelocity(0);
}

float ScreenWidthPos(float offset) {
    Gameplay* director = Gameplay::Instance();
    // Without a director the bare offset stands in for the position.
    return director ? director->GetScreenWidthPos(offset) : offset;
}

// Pieces wait beyond the visible edge, which lies outside the play column on a wide window.
float ViewWidthPos(float offset) {
    Gameplay* director = Gameplay::Instance();
    return director ? director->GetViewWidthPos(offset) : offset;
}

}  // namespace

const Platform::Ids& Platform::PropertyIds() {
    // The initialisers are matched to the fields of Ids by position, and all are ints, so a
    // changed order would compile and mix up the properties.
    static const Ids ids{
        Shader::PropertyToID("_GlowColor"),    Shader::PropertyToID("_Color"),
        Shader::PropertyToID("_Glow"),         Shader::PropertyToID("_WarpStrength"),
        Shader::PropertyToID("_OutlineAlpha"), Shader::PropertyToID("_OutlineWidth"),
        Shader::PropertyToID("_OutlineColor"), Shader::PropertyToID("_OutlineGlow")};
    return ids;
}

Platform::Platform() {
    tickInterval = 0.1f;
}

void Platform::Awake() {
    if (spriteRenderer) spriteRenderer->GetPropertyBlock(block_);
    // Both links may stay empty when no object has the tag, so code that uses brick_ tests it
    // first.
    if (GameObject* player = GameObject::FindWithTag("Player")) {
        brickBody = player->GetComponent<Rigidbody2D>();
        brick_ = player->GetComponent<BrickController>();
    }
    // A link that is already set is kept; the scene is searched only when there is none.
    if (!slowMo)
        slowMo = Link<ShieldState>::FromInterface(GameObject::FindObjectOfType<ShieldState>(true));
    shadowCaster = GetComponent<ShadowCaster2D>();
    // Called for its side effect: the ids are looked up now and not during the first change of
    // look.
    PropertyIds();
    if (spriteRenderer) spriteRenderer->SetPropertyBlock(block_);
}

// Runs at each activation and undoes what the previous use left behind: the fade, the slide and
// hit flags, and the faded alphas. It reads platformType and Color_1, so these decide which
// handlers and look the piece gets.
void Platform::OnEnable() {
    // A fade left running would end by deactivating the piece that has just come back.
    disableSequence.Kill();
    doneAnimation = false;
    stopParticles = false;
    collided = false;

    if (platformType == PlatformType::Color) {
        // The first handler swaps the colour and the second drives the alert; their handles are
        // kept so that OnDisable can remove them.
        tickHandler_ = OnTick.Add([this] { ChangeColorWall(); }, this);
        progressHandler_ = OnProgressUpdate.Add([this](float p) { OnColorProgress(p); }, this);
        SetMaterialColors(Color_1);
        if (colorBorder) colorBorder->SetChildColor(Color_1);
        if (colorAlert) colorAlert->SetActive(false);
    }
    if (platformType != PlatformType::Score) {
        // An orb glows in its own colour with a slight warp; the other pieces get a brighter white
        // outline and neither glow nor warp.
        if (platformType == PlatformType::Orb)
            SetOrbProperties(Color_1, 1.5f, 1.0f, 0.015f);
        else
            SetOrbProperties(Color::White(), 0.0f, 2.5f, 0.0f);
        if (spriteRenderer) {
            const Ids& ids = PropertyIds();
            spriteRenderer->GetPropertyBlock(block_);
            block_.SetFloat(ids.outlineWidth,
                            QualitySource::Level() == QualityLevel::High ? 0.05f : 0.07f);
            // DisableOnHit fades the outline and the sprite to 0, so both are set back to opaque
            // here.
            block_.SetFloat(ids.outlineAlpha, 1.0f);
            spriteRenderer->SetPropertyBlock(block_);
            spriteRenderer->color.a = 1.0f;
        }
        if (colorBorder)
            if (SpriteRenderer* border = colorBorder->BorderSprite()) border->color.a = 1.0f;
    }
    if (shadowCaster) shadowCaster->SetEnabled(QualitySource::Level() == QualityLevel::High);
}

Platform::~Platform() {
    // The slide targets the transform, which may outlive this component.
    slide_.Kill();
}

void Platform::OnDisable() {
    disableSequence.Kill();
    StopTimer();
    collided = false;
    // A non-zero handle means the handlers are still registered, so they are removed even if
    // platformType has changed since OnEnable.
    if (platformType == PlatformType::Color || tickHandler_ != 0) {
        OnTick.Remove(tickHandler_);
        OnProgressUpdate.Remove(progressHandler_);
        tickHandler_ = progressHandler_ = 0;
    }
}

void Platform::UpdatePlatformStatus(bool status) {
    gameObject().SetActive(status);
}

void Platform::UpdateColor(const Color& color) {
    Color_1 = color;
    if (spriteRenderer) spriteRenderer->color = color;
}

void Platform::UpdateOrbColor(const Color& color, bool grab) {
    UpdateColor(color);
    if (grabMe) grabMe->SetActive(grab);
}

void Platform::UpdateColorWall(const Color& selectedColor, const Color& randomColor,
                               Vector2 colorWallSize) {
    Color_1 = selectedColor;
    Color_2 = randomColor;
    if (spriteRenderer) {
        spriteRenderer->size = colorWallSize;
        spriteRenderer->color = selectedColor;
    }
    // The collider takes the sprite's size, so the wall is struck where it is seen.
    if (boxCollider) boxCollider->SetSize(colorWallSize);
    // A knocked-away wall has drifted and turned; position, rotation and motion are all reset to
    // bring it back to its row.
    transform().SetLocalPosition(Vector3(0, 0, 0));
    transform().SetLocalRotation(Quaternion(1, 0, 0, 0));
    Still(rigidBody.get());
    Gameplay* director = Gameplay::Instance();
    // With two equal colours a switch would change nothing, so no countdown starts.
    if (director && director->TryGetColorChange(colorWallChangeInterval) &&
        !ColorsEqual(selectedColor, randomColor))
        StartTimer(colorWallChangeInterval, false);
}

void Platform::UpdateWallScale(float newXScale, float width, float targetPosition) {
    // A slide left over from the piece's previous use must not drag it from its new place.
    slide_.Kill();
    Vector3 scale = transform().localScale();
    scale.x = newXScale;
    transform().SetLocalScale(scale);
    // With a scale of 1.5 and a width of 2 the piece waits 1.5 * 2 + 0.5 = 3.5 beyond the view's
    // edge. The value is kept so that FitToWindow can work out the place again for another width.
    outOfSight_ = newXScale * width + 0.5f;
    isOrb_ = false;
    startXPosition = ViewWidthPos(outOfSight_);
    targetXPosition = targetPosition;
    const float x = directionType == Direction::RightObject ? startXPosition : -startXPosition;
    transform().SetPosition(Vector3(x, transform().position().y, 0));
    // Reads back the local x that the world position above has just produced and zeroes only y and
    // z, which puts the piece on its parent's line.
    transform().SetLocalPosition(Vector3(transform().localPosition().x, 0, 0));
    transform().SetLocalRotation(Quaternion(1, 0, 0, 0));
    Still(rigidBody.get());
    gameObject().SetActive(true);
}

void Platform::UpdateOrbPosition() {
    slide_.Kill();
    targetXPosition = Random::Range(-2.0f, 2.0f);
    const bool right = directionType == Direction::RightObject;
    outOfSight_ = 0.7f;
    isOrb_ = true;
    startXPosition = right ? ViewWidthPos(outOfSight_) : -ViewWidthPos(outOfSight_);
    transform().SetPosition(Vector3(startXPosition, transform().position().y, 0));
    // The side also picks the height, so two orbs with opposite directions do not share a line.
    transform().SetLocalPosition(Vector3(transform().localPosition().x, right ? -11.0f : -4.0f, 0));
    transform().SetLocalRotation(Quaternion(1, 0, 0, 0));
    Still(rigidBody.get());
}

// Draws a reach around targetXPosition, so UpdateOrbPosition must have run first. With m = 2.5, a
// target of 1.5 and a reach of 1.2, the range is 0.3 to 2.7, cut to 0.3 to 2.5.
std::pair<float, float> Platform::GetOrbRange() const {
    const float m = ScreenWidthPos(-0.7f);
    const float r = Random::Range(0.3f, m);
    return {std::clamp(targetXPosition - r, -m, m), std::clamp(targetXPosition + r, -m, m)};
}

void Platform::FitToWindow() {
    const bool right = directionType == Direction::RightObject;
    // A slide under way does not count as waiting; otherwise a resize would throw the piece back
    // to its start.
    const bool waiting = !doneAnimation && !slide_.IsActive();
    if (waiting) {
        startXPosition = right ? ViewWidthPos(outOfSight_) : -ViewWidthPos(outOfSight_);
        const Vector3 at = transform().position();
        transform().SetPosition(Vector3(startXPosition, at.y, at.z));
    }
    // Side pieces stop here, as PlatformManager::FitToWindow clamps their gap carrier instead.
    if (!isOrb_) return;
    // std::clamp requires its lower bound not to exceed its upper one. The floor of 0 ensures that
    // in a very narrow column, where the orb is then held at x = 0.
    const float m = std::max(ScreenWidthPos(-0.7f), 0.0f);
    targetXPosition = std::clamp(targetXPosition, -m, m);
    // A waiting orb belongs outside the column; clamping it would bring it into view before its
    // slide.
    if (!waiting) {
        Vector3 at = transform().position();
        at.x = std::clamp(at.x, -m, m);
        transform().SetPosition(at);
    }
    if (Movement* mover = movement.get()) {
        mover->minMovePos = std::clamp(mover->minMovePos, -m, m);
        mover->maxMovePos = std::clamp(mover->maxMovePos, -m, m);
    }
}

// Sets the links that ReturnOrbColor follows later, then the physics. An orb to be taken is a
// trigger, while a damaging one is solid as long as the shield is active, so that the brick can
// knock it away. Without a shield link a damaging piece keeps its trigger state.
void Platform::UpdateOrbType(PlatformType type, Platform* orb, Platform* cWall) {
    otherOrb = orb;
    colorWall = cWall;
    platformType = type;
    if (type == PlatformType::Orb)
        UpdateTriggerState(true);
    else if (type == PlatformType::Damage && slowMo)
        UpdateTriggerState(!slowMo->IsShieldActive());
}

Color Platform::ReturnOrbColor(bool status) {
    gameObject().SetActive(status);
    // Taking one orb settles the row's choice: the other orb stops being takeable and the wall
    // stops changing.
    if (!status) {
        if (Platform* other = otherOrb.get()) {
            // The orb left behind turns into a grey obstacle.
            other->UpdateColor(Palette::grey);
            // The same values that OnEnable gives to pieces that are not orbs.
            other->SetOrbProperties(Color::White(), 0.0f, 2.5f, 0.0f);
            other->platformType = PlatformType::Damage;
            if (other->grabMe) other->grabMe->SetActive(false);
            other->UpdateTriggerState(!ShieldActive());
        }
        if (Platform* wall = colorWall.get()) {
            if (wall->colorAlert) wall->colorAlert->SetActive(false);
            // With its countdown stopped, the wall keeps the colour it has at this moment.
            wall->StopTimer();
        }
    }
    return spriteRenderer ? spriteRenderer->color : Color_1;
}

void Platform::AnimatePosition(float xPosition) {
    PlaySound(SoundChannel::Wall, "Wall");
    // Two slides at once would both write the same transform.
    slide_.Kill();
    const Vector3 target(xPosition, transform().localPosition().y, 0);
    slide_ = DOLocalMove(transform(), target, animationSpeed);
    // OutBack runs a little past the target before it settles there.
    slide_.SetEase(Ease::OutBack).SetUpdate(true);
    // The slide lives no longer than this component (see the destructor), so the callbacks
    // hold a plain pointer, which std::function keeps without a heap block.
    slide_.OnUpdate([this] {
        // With the default animationSpeed of 0.3, this comes about 0.21 seconds into the slide.
        if (!stopParticles && slide_.ElapsedPercentage() >= 0.7f) stopParticles = true;
    });
    // Movement::Update waits for this flag; set earlier, the mover and the slide could both write
    // the piece's position.
    slide_.OnComplete([this] { doneAnimation = true; });
}

void Platform::UpdateTriggerState(bool trigger) {
    if (boxCollider) boxCollider->SetIsTrigger(trigger);
    if (!rigidBody) return;
    rigidBody->SetBodyType(trigger ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
    if (trigger) Still(rigidBody.get());
}

void Platform::SetMaterialColors(const Color& color) {
    if (!spriteRenderer) return;
    const Ids& ids = PropertyIds();
    // Starts from the renderer's current block, so that properties set elsewhere, such as the
    // outline's, are carried over.
    spriteRenderer->GetPropertyBlock(block_);
    block_.SetColor(ids.glowColor, color);
    block_.SetColor(ids.color, color);
    spriteRenderer->SetPropertyBlock(block_);
}

void Platform::SetOrbProperties(const Color& color, float glow, float outGlow, float warp) {
    if (!spriteRenderer) return;
    const Ids& ids = PropertyIds();
    spriteRenderer->GetPropertyBlock(block_);
    block_.SetColor(ids.color, color);
    block_.SetFloat(ids.glow, glow);
    block_.SetFloat(ids.warpStrength, warp);
    block_.SetColor(ids.outlineColor, color);
    block_.SetFloat(ids.outlineGlow, outGlow);
    spriteRenderer->SetPropertyBlock(block_);
}

void Platform::OnTriggerEnter2D(Collider2D& other) {
    // After a finished slide, further touches are ignored until doneAnimation is cleared, as
    // OnEnable does.
    if (!canAnimate || doneAnimation) return;
    Walls* wall = other.GetComponent<Walls>();
    if (wall && wall->type == WallType::Animate) AnimatePosition(targetXPosition);
}

// The colour on show decides which one comes next. Each swap starts a new countdown, so the two go
// on alternating until the timer is stopped.
void Platform::ChangeColorWall() {
    if (!spriteRenderer) return;
    const Color next = ColorsEqual(spriteRenderer->color, Color_1) ? Color_2 : Color_1;
    spriteRenderer->color = next;
    SetMaterialColors(next);
    if (colorBorder) colorBorder->UpdateDirectColor(next);
    StartTimer(colorWallChangeInterval, false);
}

void Platform::OnColorProgress(float progress) {
    // With an interval of 2 seconds and the default threshold of 0.7, the alert shows for the last
    // 0.6 seconds; the low progress of the next countdown hides it again.
    if (colorAlert) colorAlert->SetActive(progress >= warningThreshold);
}

void Platform::OnCollisionEnter2D(const Collision2D& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag("Player")) return;
    // The flag limits the reaction to one hit per activation, however many contacts follow while
    // the piece fades.
    if (!ShieldActive() || collided) return;
    collided = true;
    // The mover writes the position directly and would work against the impulse below.
    if (movement) movement->Move = false;
    if (HapticPlayer* h = HapticPlayer::Current()) h->Vibrate(HapticType::Medium);
    PlaySound(SoundChannel::Thud, "Thud");
    if (brick_ && brick_->camShake) brick_->camShake->ShakeCamera(7.0f, 5.0f, 0.3f, 5.0f);
    if (rigidBody && collision.contactCount() > 0) {
        const Vector2 p = collision.GetContact(0).point;
        // Points from the contact to the centre of mass: a contact at (1, 0) and a centre at (1,
        // 2) give (0, 1), hence an impulse of (0, 10) with the default force. When the two points
        // nearly coincide the direction stays zero, which avoids a division by zero.
        Vector2 dir = rigidBody->worldCenterOfMass() - p;
        const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        dir = length > 1e-5f ? dir / length : Vector2(0, 0);
        rigidBody->AddForceAtPosition(dir * forceAmount, p, ForceMode2D::Impulse);
    }
    DisableOnHit();
}

// The sprite, its outline and the border fade side by side over 1.5 seconds, and the piece
// deactivates at the end.
void Platform::DisableOnHit() {
    Sequence fade = Tweens::NewSequence(this);
    if (spriteRenderer) {
        fade.Append(DOFade(*spriteRenderer, 0.0f, 1.5f));
        spriteRenderer->GetPropertyBlock(block_);
        // Puts an opaque outline in the block, so the fade below has a full value to start from.
        block_.SetFloat(PropertyIds().outlineAlpha, 1.0f);
        spriteRenderer->SetPropertyBlock(block_);
        fade.Join(DOFloat(*spriteRenderer, PropertyIds().outlineAlpha, 0.0f, 1.5f));
    }
    if (colorBorder) {
        if (SpriteRenderer* border = colorBorder->BorderSprite()) {
            if (GameObject* dust = colorBorder->BorderParticles()) dust->SetActive(false);
            fade.Join(DOFade(*border, 0.0f, 1.5f));
        }
    }
    // The fade targets this component, so it never completes once we are gone.
    fade.OnComplete([this] { gameObject().SetActive(false); });
    // Kept so that OnEnable and OnDisable can kill the fade.
    disableSequence = fade;
}

}  // namespace kolvant
