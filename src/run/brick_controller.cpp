/*
 * Runs the brick as a state machine: taps arrive through Update and HandleInput, hits through
 * OnTriggerEnter2D, and both move the run on through UpdateBrickState, which does the new state's
 * work and then tells the listeners of GameStatus. The body is static while the brick waits,
 * dynamic in play, and static again on a pause or a death. Each score raises the multiplier and
 * starts the inherited countdown, whose handlers bring it back to 1. A reset to Idle has to come
 * before the first tap, because runLaidOut_ starts off.
 */
#include "run/brick_controller.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/input/screen.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/collision_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"
#include "run/color_property.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/run_tape.h"
#include "run/sound_channels.h"
#include "run/static_strings.h"
#include "run/walls.h"

namespace kolvant {

namespace {

// With no current player the call does nothing, so the brick also works in a scene without sound.
void PlaySound(int channel, const char* clip) {
    if (SoundPlayer* s = SoundPlayer::Current()) s->PlayAudioClip(channel, clip);
}
void StopSound(int channel) {
    if (SoundPlayer* s = SoundPlayer::Current()) s->StopAudioClip(channel);
}
void Vibrate(HapticType type) {
    if (HapticPlayer* h = HapticPlayer::Current()) h->Vibrate(type);
}

}  // namespace

BrickController::BrickController() {
    tickInterval = 0.1f;
}

// The position and scale stored here are what ResetBrick, RestOnMenu and the game-over sequence
// put back, so the brick must stand at its start when this runs.
void BrickController::Awake() {
    _originalPosition = transform().position();
    _originalScale = transform().localScale();
    maxTime = StaticStrings::MaxDecayTime;
    minTime = StaticStrings::MinDecayTime;
    decayFactor = StaticStrings::DecayFactor;
}

void BrickController::OnEnable() {
    // OnTick drops the multiplier to 1, while the progress event only redraws the trail's fill.
    // Both handles are kept so that OnDisable can remove them and a later OnEnable does not add a
    // second pair.
    tickHandler_ = OnTick.Add([this] { MultiplierReset(); }, this);
    progressHandler_ = OnProgressUpdate.Add([this](float p) { OnMultiplierDecay(p); }, this);
}

void BrickController::OnDisable() {
    OnTick.Remove(tickHandler_);
    OnProgressUpdate.Remove(progressHandler_);
    tickHandler_ = progressHandler_ = 0;
}

GameMode BrickController::Mode() const {
    Gameplay* g = Gameplay::Instance();
    return g ? g->gameMode : GameMode::Normal;
}

void BrickController::SetBody(float gravityScale, bool dynamic) {
    if (!_rigidbody2D) return;
    _rigidbody2D->SetGravityScale(gravityScale);
    _rigidbody2D->SetBodyType(dynamic ? RigidbodyType2D::Dynamic : RigidbodyType2D::Static);
}

void BrickController::Update() {
    // A replayed run takes its taps from its record.
    if (RunTape::Replaying()) return;
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch& touch = Input::GetTouch(i);
        // Only the start of a touch counts, so holding a finger down gives one jump. Two touches
        // that begin in one frame are both handled: in Idle the first starts the run and jumps,
        // the second jumps again.
        if (touch.phase == TouchPhase::Began && !touch.overUI) HandleInput(touch.position);
    }
}

void BrickController::HandleInput(Vector2 screenPosition) {
    switch (_gameState) {
        case GameState::Idle:
            StartGame(screenPosition);
            break;
        case GameState::GameStart:
        // The state stays GameResume for the rest of a run that was paused, so it has to accept
        // taps just as GameStart does.
        case GameState::GameResume:
            JumpBrick(screenPosition);
            break;
        default:
            break;
    }
}

void BrickController::StartGame(Vector2 screenPosition) {
    if (_gameState != GameState::Idle || !runLaidOut_) return;
    if (Settings && Settings->IsPaused()) return;
    if (Gameplay* g = Gameplay::Instance()) g->UpdateCameraState(1.0f);
    // This comes before the jump because BeginPlay makes the body dynamic; a static body would not
    // be moved by the impulse.
    UpdateBrickState(GameState::GameStart);
    JumpBrick(screenPosition);
}

void BrickController::JumpBrick(Vector2 screenPosition) {
    Vibrate(HapticType::Light);
    PlaySound(SoundChannel::Jump, "Jump");
    // While the shield is active both forces are fixed values, and those given to SetJumpValues
    // wait until it ends.
    const bool shielded = shield && shield->IsShieldActive();
    const float vertical = shielded ? StaticStrings::superBrickJump : VerticalJumpForce;
    const float horizontal = shielded ? StaticStrings::DefaultHorizontalJump : HorizontalJumpForce;
    if (!_rigidbody2D) return;
    _rigidbody2D->SetDrag(0.0f);
    // Clearing the velocity first gives each jump the same launch speed, however fast the brick
    // was rising or falling.
    _rigidbody2D->SetVelocity(Vector2(0, 0));
    // Integer halving: a tap on the middle pixel column of an odd-width screen jumps left.
    const bool right = screenPosition.x > static_cast<float>(Screen::width() / 2);
    // The record gets only the side, not the pixel, so it does not depend on the screen's width.
    // Noted after the body check, it holds only taps that push the brick.
    RunTape::NoteTap(right);
    _rigidbody2D->AddForce(Vector2(right ? horizontal : -horizontal, vertical),
                           ForceMode2D::Impulse);
}

void BrickController::FixedUpdate() {
    if (!_rigidbody2D || _rigidbody2D->bodyType() != RigidbodyType2D::Dynamic) return;
    // Drag slows only the fall along a wall; a brick rising beside it keeps its full jump.
    const bool sliding = wallTouched && _rigidbody2D->velocity().y < 0.0f;
    _rigidbody2D->SetDrag(sliding ? collisionDrag : 0.0f);
}

void BrickController::OnCollisionEnter2D(const Collision2D& collision) {
    Walls* wall = collision.collider ? collision.collider->GetComponent<Walls>() : nullptr;
    if (wall && wall->type != WallType::Bottom) wallTouched = true;
}

void BrickController::OnCollisionExit2D(const Collision2D& collision) {
    Walls* wall = collision.collider ? collision.collider->GetComponent<Walls>() : nullptr;
    if (wall && wall->type != WallType::Bottom) {
        wallTouched = false;
        if (_rigidbody2D) _rigidbody2D->SetDrag(0.0f);
    }
}

void BrickController::OnTriggerEnter2D(Collider2D& other) {
    // Pieces touched after death neither score nor start the game-over sequence again.
    if (_gameState == GameState::GameOver) return;
    if (Walls* wall = other.GetComponent<Walls>(); wall && wall->type == WallType::Bottom) {
        // Set before the state changes, because GameOverSequence reads it to choose the particles
        // and the sound. The shield is not asked here: the bottom wall ends the run with or
        // without it.
        lavaDeath = Mode() == GameMode::Color;
        UpdateBrickState(GameState::GameOver);
        return;
    }
    Platform* piece = other.GetComponent<Platform>();
    if (!piece) return;
    const bool shielded = shield && shield->IsShieldActive();
    switch (piece->platformType) {
        case PlatformType::Damage:
            if (!shielded) UpdateBrickState(GameState::GameOver);
            break;
        case PlatformType::Color: {
            const Color wallColor = piece->ReturnOrbColor(true);
            // The test uses colorId, which an orb changes at once, not the sprite's colour, which
            // follows 0.3 seconds later in the flip.
            if (!ColorsEqual(wallColor, colorId) && !shielded)
                UpdateBrickState(GameState::GameOver);
            // A switching wall stops switching once the brick is inside it.
            piece->StopTimer();
            break;
        }
        case PlatformType::Score:
            // The old multiplier is added before it is raised: starting from 1, three scores
            // without a decay add 1, 2 and 3, for a total of 6.
            CurrentScore += Multiplier;
            ScoreEvent.Invoke(CurrentScore);
            PlaySound(SoundChannel::Score, "Score");
            UpdateMultiplier(Multiplier + 1, [this](bool done) { StartDecay(done); });
            // The next decay starts when the trail's animation ends, not before.
            StopTimer();
            piece->UpdatePlatformStatus(false);
            break;
        case PlatformType::Orb:
            colorId = piece->ReturnOrbColor(false);
            PlaySound(SoundChannel::Orb, "Orb");
            FlipToColor();
            break;
    }
}

void BrickController::FlipToColor() {
    if (!_spriteRenderer) return;
    Transform& sprite = _spriteRenderer->transform();
    Sequence flip = Tweens::NewSequence(&transform());
    // At 90 degrees the sprite is edge-on, so the colour changes while it can't be seen. The
    // callback reads colorId at that moment, so a second orb taken during the first half shows its
    // own colour.
    flip.Append(DOLocalRotate(sprite, Vector3(0, 90, 0), 0.3f));
    // The sequence lives on this object, so `this` outlives the callback; capturing no more
    // keeps the callback inside std::function's own storage.
    flip.AppendCallback([this] {
        if (_spriteRenderer) _spriteRenderer->color = colorId;
    });
    flip.Append(DOLocalRotate(sprite, Vector3(0, 180, 0), 0.3f));
    flip.SetEase(Ease::OutQuad);
}

void BrickController::UpdateMultiplier(int value, std::function<void(bool)> onComplete) {
    value = std::clamp(value, 1, StaticStrings::MaxMultiplier);
    Multiplier = value;
    if (value >= bestMultiplier) bestMultiplier = value;
    // The display is what calls onComplete; with no display set it is dropped, and after a score
    // no new decay starts.
    if (TrailMultiplier) TrailMultiplier->UpdateTrailLength(value, std::move(onComplete));
}

void BrickController::StartDecay(bool /*done*/) {
    // The multiplier is already raised here, so the first score arrives with 2, giving a divisor
    // of 1 and the full maxTime. With a decayFactor of 0.5, a multiplier of 4 gives 0.5 * 2 + 1 =
    // 2, half of maxTime but not less than minTime. The clamp needs minTime <= maxTime.
    const float divisor = std::max(decayFactor * static_cast<float>(Multiplier - 2) + 1.0f, 1.0f);
    currentDecayTime = std::clamp(maxTime / divisor, minTime, maxTime);
    StartTimer(currentDecayTime, false);
}

void BrickController::OnMultiplierDecay(float progress) {
    if (TrailMultiplier) TrailMultiplier->UpdateMaskFill(progress);
}

void BrickController::MultiplierReset() {
    // No callback is passed, so the countdown stays off until the next score.
    UpdateMultiplier(1, nullptr);
}

void BrickController::UpdateBrickState(GameState state) {
    // The pause flow comes from outside the run; a replay puts the brick through it again.
    if (state == GameState::GamePaused || state == GameState::GameTimer ||
        state == GameState::GameResume)
        RunTape::NoteState(state);
    _gameState = state;
    switch (state) {
        case GameState::Idle:
            ResetBrick(false);
            break;
        case GameState::GameStart:
        case GameState::GameResume:
            BeginPlay(state);
            break;
        case GameState::GamePaused:
            if (shield) shield->ResetSlowMo(GameState::GamePaused);
            if (Gameplay* g = Gameplay::Instance()) g->UpdatePostProcessState(false);
            // Only the body type changes; BeginPlay makes it dynamic again on GameResume.
            if (_rigidbody2D) _rigidbody2D->SetBodyType(RigidbodyType2D::Static);
            break;
        case GameState::GameTimer:
            break;
        case GameState::GameRestart:
            ResetBrick(true);
            break;
        case GameState::GameOver:
            // Two sequences at once would each reach the end and report the game over to Gameplay
            // twice.
            if (gameOverSequence_.IsRunning()) StopCoroutine(gameOverSequence_);
            gameOverSequence_ = StartCoroutine(GameOverSequence());
            break;
    }
    // Sends the field and not the argument: for GameRestart, ResetBrick has already set it to
    // Idle, and that is what listeners hear.
    GameStatus.Invoke(_gameState);
}

void BrickController::BeginPlay(GameState state) {
    if (shield) shield->ResetSlowMo(state);
    for (const Ref<GameObject>& tip : Tips)
        if (tip) tip->SetActive(false);
    if (Gameplay* g = Gameplay::Instance()) g->UpdatePostProcessState(true);
    SetBody(GravityScale, true);
}

void BrickController::CheckGameOver(GameState newState) {
    if (_gameState != GameState::Idle && _gameState != GameState::GameOver)
        UpdateBrickState(newState);
}

void BrickController::SetJumpValues(float vertical, float horizontal) {
    // Recorded because the forces decide the flight: the same taps with other forces would take
    // another path.
    RunTape::NoteJump(vertical, horizontal);
    VerticalJumpForce = vertical;
    HorizontalJumpForce = horizontal;
}

Vector3 BrickController::GetBrickPosition() const {
    return transform().position();
}

// What comes before the wait is the death itself: the brick is hidden and held still while the
// particles play. Two seconds later the lava is reset and Gameplay takes over.
Routine BrickController::GameOverSequence() {
    StopSound(SoundChannel::SlowMo);
    Vibrate(HapticType::Long);
    if (shield) shield->ResetShield();
    if (camShake) camShake->ShakeCamera(7.0f, 5.0f, 0.3f, 5.0f);
    SetBody(0.0f, false);
    if (_spriteRenderer) _spriteRenderer->SetEnabled(false);
    if (normalDieParticles && _spriteRenderer)
        normalDieParticles->main.startColor = _spriteRenderer->color;

    const bool colorMode = Mode() == GameMode::Color;
    const bool lavaEffect = colorMode && lavaDeath;
    if (normalDieParticles) normalDieParticles->gameObject().SetActive(!lavaEffect);
    if (colorDieParticles) colorDieParticles->gameObject().SetActive(lavaEffect);
    PlaySound(SoundChannel::Die, lavaEffect ? "LavaDie" : "BreakDie");

    // Stopped before the multiplier is set to 1, so no decay from the ended run goes on redrawing
    // the trail.
    StopTimer();
    Tweens::Kill(&transform(), true);
    UpdateMultiplier(1, nullptr);

    co_await WaitForSeconds(2.0f);

    if (lavaWall) lavaWall->ResetLava();
    if (Gameplay* g = Gameplay::Instance()) g->CheckGameOver();
    transform().SetLocalScale(_originalScale);
}

// With restart true, as on a revive, the score and the best multiplier are kept; otherwise both
// start afresh. Either way the brick goes back to its start, white and in Idle, ready for a first
// tap.
void BrickController::ResetBrick(bool restart) {
    _gameState = GameState::Idle;
    runLaidOut_ = true;
    // Ends a flip still in progress before the colours are set to white below; its callback would
    // otherwise paint the sprite later.
    Tweens::Kill(&transform(), true);
    wallTouched = false;
    lavaDeath = false;
    if (!restart) {
        bestMultiplier = 1;
        CurrentScore = 0;
        UpdateMultiplier(1, nullptr);
    }
    if (Settings) Settings->CheckLockerState();
    for (const Ref<GameObject>& tip : Tips)
        if (tip) tip->SetActive(true);
    if (normalDieParticles) normalDieParticles->gameObject().SetActive(false);
    if (colorDieParticles) colorDieParticles->gameObject().SetActive(false);
    if (_spriteRenderer) _spriteRenderer->SetEnabled(true);
    const GameMode mode = Mode();
    if (NormalHTP) NormalHTP->SetActive(mode == GameMode::Normal);
    if (ColorHTP) ColorHTP->SetActive(mode == GameMode::Color);
    StopTimer();
    colorId = Color::White();
    if (_spriteRenderer) _spriteRenderer->color = colorId;
    transform().SetPosition(_originalPosition);
    // Static and without gravity, the brick hangs at its start until the first tap brings
    // BeginPlay.
    SetBody(0.0f, false);
}

void BrickController::RestOnMenu() {
    // The state is left as the run left it; the next run's start resets it and says so.
    runLaidOut_ = false;
    // A run left from the pause panel may still hold its shield.
    if (shield) shield->ResetShield();
    // Comes before the sprite is painted white: colorId keeps the run's last colour here, and a
    // flip still running would put it back on the sprite.
    Tweens::Kill(&transform(), true);
    if (normalDieParticles) normalDieParticles->gameObject().SetActive(false);
    if (colorDieParticles) colorDieParticles->gameObject().SetActive(false);
    if (_spriteRenderer) {
        _spriteRenderer->SetEnabled(true);
        _spriteRenderer->color = Color::White();
    }
    transform().SetLocalScale(_originalScale);
    transform().SetPosition(_originalPosition);
    SetBody(0.0f, false);
}

}  // namespace kolvant
