/*
 * Raises a wall of lava while the score stands still and lets it sink back when the score moves. A
 * higher score restarts the stall timer and sets how long the next stall may last; Update compares
 * the two, resizes the wall, puts the wave on its top and tunes the sound. Game states gate this
 * through canRise: Idle resets the wall, a pause freezes it and GameOver stops it where it stands.
 * Rising is switched on in Color mode.
 */
#include "feedback/rising_wall.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/render/sprite_renderer.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/run_links.h"

namespace kolvant {

void RisingWall::Awake() {
    wallSprite = GetComponent<SpriteRenderer>();
    if (lavaWave) lavaWaveSprite = lavaWave->GetComponent<SpriteRenderer>();
    collider_ = GetComponent<BoxCollider2D>();
    lavaPropertyBlock = MaterialPropertyBlock();
    lavaGlowId = Shader::PropertyToID("_Glow");
    if (wallSprite) {
        // The wall lies on its side, so the sprite's x is its height. Size and position are kept
        // as the rest state that later sizes are measured from.
        originalWallHeight = wallSprite->size.x;
        originalSize = wallSprite->size;
        restLocalPosition_ = wallSprite->transform().localPosition();
    }
    scoreHandler_ =
        kolvant::BrickController::ScoreEvent.Add([this](int s) { OnScoreUpdate(s); }, this);
    statusHandler_ =
        kolvant::BrickController::GameStatus.Add([this](GameState s) { UpdateGameState(s); }, this);
    if (lavaWaveSprite && lavaWaveSprite->sharedMaterial())
        highGlow = lavaWaveSprite->sharedMaterial()->GetFloat(lavaGlowId);
}

void RisingWall::OnDestroy() {
    // The handlers hold a bare this, so they must be gone before the object is.
    kolvant::BrickController::ScoreEvent.Remove(scoreHandler_);
    kolvant::BrickController::GameStatus.Remove(statusHandler_);
    scoreHandler_ = statusHandler_ = 0;
}

bool RisingWall::ColorMode() const {
    Gameplay* gameplay = Gameplay::Instance();
    return gameplay && gameplay->gameMode == GameMode::Color;
}

float RisingWall::StallTimeFor(int score) const {
    // Falls in a straight line from maxStallTime at score 0 to minStallTime at maxScoreStallTime;
    // half that score gives the midpoint. The casts keep the division from being a whole-number
    // one.
    if (score < maxScoreStallTime)
        return maxStallTime +
               Mathf::Clamp01(static_cast<float>(score) / static_cast<float>(maxScoreStallTime)) *
                   (minStallTime - maxStallTime);
    return minStallTime;
}

void RisingWall::SetWallSize(Vector2 size) {
    if (!wallSprite) return;
    wallSprite->size = size;
    // The wall's trigger covers what is drawn, so lava that has risen ends the run on contact.
    if (collider_) collider_->SetSize(size);
    // Sprites are drawn about their centre: moving the wall up its height axis by half the
    // change keeps its foot where it rests, so only the top rises and falls.
    Transform& t = wallSprite->transform();
    Vector3 axis = t.localRotation() * Vector3(1, 0, 0);
    // The wall may be turned either way; flipping the axis makes growth go up in both cases.
    if (axis.y < 0) axis = -axis;
    // Measured from the rest position and not the current one, so errors don't add up over frames.
    // Growing by 2 at scale 1 moves the centre up by 1.
    t.SetLocalPosition(restLocalPosition_ +
                       axis * ((size.x - originalSize.x) * 0.5f * t.localScale().x));
}

void RisingWall::SetWallHeight(float height) {
    if (wallSprite) SetWallSize({height, wallSprite->size.y});
}

void RisingWall::Update() {
    if (!canRise || !wallSprite) return;
    const float dt = Time::deltaTime();
    timeSinceLastScoreChange += dt;
    // After the allowed stall the wall grows until the score rises. While it sinks the sound is
    // left playing, and it is paused once the wall is back at rest.
    if (timeSinceLastScoreChange >= currentStallTime) {
        SetWallHeight(wallSprite->size.x + wallGrowthRate * dt);
        StartLavaSound();
    } else if (wallSprite->size.x > originalWallHeight) {
        // The floor stops the last step from shrinking the wall below its rest height.
        SetWallHeight(std::max(wallSprite->size.x - wallShrinkRate * dt, originalWallHeight));
    } else {
        PauseLavaSound();
    }
    PlaceWave();
    UpdatePitch();
}

void RisingWall::PlaceWave() {
    if (!lavaWave || !wallSprite) return;
    // The wall is laid on its side: its sprite's x is its height, drawn about its centre, so
    // the foot is half the drawn height below the wall's position and the top a height above.
    const float scale = std::fabs(wallSprite->transform().lossyScale().x);
    const float height = wallSprite->size.x * scale;
    const float foot = wallSprite->transform().position().y - height * 0.5f;
    // With a drawn height of 4 and the wall at y 10, the foot is at 8 and the wave goes to 12 plus
    // offsetY.
    lavaWave->SetPosition({0.0f, foot + height + offsetY, 0.0f});
}

void RisingWall::UpdatePitch() {
    if (!lavaAudioSource || !wallSprite) return;
    const float h = Mathf::InverseLerp(originalWallHeight, originalWallHeight + maxWallHeightDelta,
                                       wallSprite->size.x);
    // Rest height gives minPitch, and maxWallHeightDelta above it gives maxPitch.
    lavaAudioSource->pitch = minPitch + h * (maxPitch - minPitch);
}

void RisingWall::OnScoreUpdate(int newScore) {
    if (!ColorMode()) return;
    // The first point starts the lava. It leaves lastScore alone, so score 2 is the first to
    // restart the timer.
    if (newScore == 1) {
        canRise = true;
        return;
    }
    if (newScore > lastScore) {
        timeSinceLastScoreChange = 0;
        lastScore = newScore;
        currentStallTime = StallTimeFor(newScore);
    }
}

void RisingWall::SetLavaWave() {
    SetWallSize(originalSize);
    timeSinceLastScoreChange = 0;
    lastScore = 0;
    canRise = false;
    currentStallTime = maxStallTime;
    if (!ColorMode()) {
        if (lavaWave) lavaWave->gameObject().SetActive(false);
        return;
    }
    if (lavaWave) lavaWave->gameObject().SetActive(true);
    SetLavaWaveMaterialBlock();
    PlaceWave();
}

void RisingWall::SetLavaWaveMaterialBlock() {
    if (!lavaWaveSprite) return;
    // Reading the block first keeps its other properties when it is set again.
    lavaWaveSprite->GetPropertyBlock(lavaPropertyBlock);
    lavaPropertyBlock.SetFloat(lavaGlowId,
                               QualitySource::Level() == QualityLevel::High ? highGlow : 1.0f);
    lavaWaveSprite->SetPropertyBlock(lavaPropertyBlock);
}

void RisingWall::UpdateGameState(GameState state) {
    switch (state) {
        case GameState::Idle:
            SetLavaWave();
            break;
        case GameState::GamePaused:
            canRise = false;
            PauseLavaSound();
            break;
        case GameState::GameResume:
            if (ColorMode()) {
                canRise = true;
                StartLavaSound();
            }
            break;
        case GameState::GameOver:
            // The wall keeps its size here, so risen lava stays in view until Idle resets it.
            timeSinceLastScoreChange = 0;
            lastScore = 0;
            canRise = false;
            currentStallTime = maxStallTime;
            StopLavaSound();
            break;
        default:
            break;
    }
}

void RisingWall::ResetLava() {
    SetWallSize(originalSize);
    canRise = false;
    if (lavaWave) lavaWave->gameObject().SetActive(false);
    // Follows the resize, so the hidden wave already stands at rest height.
    PlaceWave();
    StopLavaSound();
}

void RisingWall::StartLavaSound() {
    // A scene without the lava source stays silent rather than failing.
    if (lavaAudioSource && !lavaAudioSource->isPlaying()) lavaAudioSource->Play();
}

void RisingWall::PauseLavaSound() {
    if (lavaAudioSource && lavaAudioSource->isPlaying()) lavaAudioSource->Pause();
}

void RisingWall::StopLavaSound() {
    if (lavaAudioSource) lavaAudioSource->Stop();
}

}  // namespace kolvant
