// The bottom wall as rising lava in Color mode: a stall clock starts with a run's first point,
// each new score resets it, and once it passes the stall limit the wall grows until the player
// scores again, when it sinks back to rest. A wave rides on top and a looping sound rises in
// pitch with the wall.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/shader.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class SpriteRenderer;
class Transform;
class AudioSource;
class BoxCollider2D;

class RisingWall : public Behaviour, public LavaControl {
public:
    Ref<SpriteRenderer> wallSprite;
    Ref<SpriteRenderer> lavaWaveSprite;
    Ref<Transform> lavaWave;
    /// Height of the wave above the wall's top.
    float offsetY = 0;
    float wallGrowthRate = 1.5f;
    float wallShrinkRate = 10.0f;
    /// Score from which the stall limit is at its shortest.
    int maxScoreStallTime = 500;
    float minStallTime = 2.0f;
    float maxStallTime = 5.0f;
    float timeSinceLastScoreChange = 0;
    int lastScore = 0;
    float currentStallTime = 5.0f;
    float originalWallHeight = 0;
    Vector2 originalSize{0, 0};
    bool canRise = false;
    /// May be missing; then the lava is silent.
    Ref<AudioSource> lavaAudioSource;
    float maxPitch = 1.5f;
    float minPitch = 1.0f;
    /// Height above rest at which the pitch reaches maxPitch.
    float maxWallHeightDelta = 10.0f;
    MaterialPropertyBlock lavaPropertyBlock;
    int lavaGlowId = 0;
    float highGlow = 1.0f;

    void ResetLava() override;
    /// The stall limit in force after reaching `score`.
    float StallTimeFor(int score) const;

    void OnScoreUpdate(int newScore);
    void UpdateGameState(GameState state);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetLavaWave();
    void SetLavaWaveMaterialBlock();
    void PlaceWave();
    void SetWallSize(Vector2 size);
    void SetWallHeight(float height);
    void UpdatePitch();
    void StartLavaSound();
    void PauseLavaSound();
    void StopLavaSound();
    bool ColorMode() const;

    EventHandle scoreHandler_ = 0;
    EventHandle statusHandler_ = 0;
    Ref<BoxCollider2D> collider_;
    Vector3 restLocalPosition_{0, 0, 0};
};

}  // namespace kolvant
