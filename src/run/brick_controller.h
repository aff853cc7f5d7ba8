// The player's brick: owns the run's game state and broadcasts every change, turns taps into
// jumps, decides what every trigger it enters means, keeps the score and the multiplier (whose
// decay is the inherited countdown), and plays the game-over sequence.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "run/async_timer.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class Rigidbody2D;
class SpriteRenderer;
class ParticleSystem;

class BrickController : public AsyncTimer {
public:
    BrickController();

    float HorizontalJumpForce = 3.5f;
    float VerticalJumpForce = 19.4f;
    /// Gravity scale of the body while playing.
    float GravityScale = 5.0f;
    /// Drag while sliding down a wall.
    float collisionDrag = 7.0f;

    Ref<Rigidbody2D> _rigidbody2D;
    GameState _gameState = GameState::Idle;
    Vector3 _originalPosition{0, 0, 0};
    Vector3 _originalScale{1, 1, 1};
    /// In contact with a side or top wall.
    bool wallTouched = false;
    int CurrentScore = 0;
    /// Always in [1, MaxMultiplier].
    int Multiplier = 1;
    int bestMultiplier = 1;
    /// The brick's colour for the colour rules.
    Color colorId = Color::White();

    Link<CameraShaker> camShake;
    Ref<GameObject> NormalHTP;
    Ref<GameObject> ColorHTP;
    /// Hints shown while the brick waits for the first tap.
    std::vector<Ref<GameObject>> Tips;
    Ref<SpriteRenderer> _spriteRenderer;
    Link<MultiplierDisplay> TrailMultiplier;
    /// Breaking death; a lava death in Color mode.
    Ref<ParticleSystem> normalDieParticles;
    Ref<ParticleSystem> colorDieParticles;
    Link<PauseControl> Settings;
    Link<ShieldState> shield;
    Link<LavaControl> lavaWall;

    float maxTime = 0, minTime = 0, decayFactor = 0;
    float currentDecayTime = 0;
    bool lavaDeath = false;

    /// The run's new total after every score.
    inline static Event<int> ScoreEvent;
    /// The state after every UpdateBrickState call (never GameRestart).
    inline static Event<GameState> GameStatus;

    void UpdateBrickState(GameState state);
    /// Changes state only while a run is being played (not in Idle or GameOver).
    void CheckGameOver(GameState newState);
    bool CheckIfGameOver() const { return _gameState == GameState::GameOver; }
    void SetJumpValues(float vertical, float horizontal);
    Vector3 GetBrickPosition() const;

    /// A tap at a screen position in pixels (origin bottom-left).
    void HandleInput(Vector2 screenPosition);
    /// The menu shows the brick waiting at its start; taps start nothing until a run is laid.
    void RestOnMenu();
    /// Clamps to [1, MaxMultiplier] and shows it; `onComplete` may be empty.
    void UpdateMultiplier(int value, std::function<void(bool)> onComplete);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnCollisionEnter2D(const Collision2D& collision) override;
    void OnCollisionExit2D(const Collision2D& collision) override;

private:
    void StartGame(Vector2 screenPosition);
    void JumpBrick(Vector2 screenPosition);
    void ResetBrick(bool restart);
    void BeginPlay(GameState state);
    Routine GameOverSequence();
    void StartDecay(bool done);
    void OnMultiplierDecay(float progress);
    void MultiplierReset();
    void FlipToColor();
    void SetBody(float gravityScale, bool dynamic);
    GameMode Mode() const;

    EventHandle tickHandler_ = 0;
    EventHandle progressHandler_ = 0;
    RoutineHandle gameOverSequence_;
    // Off on the menu: only a run's start (or a revive) lays the rows a first tap plays.
    bool runLaidOut_ = false;
};

}  // namespace kolvant
