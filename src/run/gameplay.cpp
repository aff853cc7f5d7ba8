/*
 * Drives a run from start to results: the start methods set the revives, put the cameras back,
 * seed and lay the first rows, then rows are recycled until the game-over check leads to a revive
 * offer or the results. The current score, fed by the score event, steers the chance and speed
 * curves and Normal mode's colour changes. Colours draw on two generators, the shared one and the
 * director's own, so the number and order of draws shape a seeded course. Hence lives and date are
 * settled before seeding, and seeding before the rows.
 */
#include "run/gameplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/daily_run.h"
#include "run/movement.h"
#include "run/platform_manager.h"
#include "run/play_area.h"
#include "run/play_column.h"
#include "run/run_tape.h"
#include "run/static_strings.h"

namespace kolvant {

namespace {
float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Takes one draw whatever p is, so the odds do not alter how many draws a caller uses.
bool Chance(float p) {
    return Random::value() < p;
}
}  // namespace

void Gameplay::Awake() {
    // An instance that fails the claim stops here, before it subscribes to the score or builds a
    // pool.
    if (!ClaimInstance(this)) return;
    mainCamera = Camera::main();
    scoreHandler_ =
        BrickController::ScoreEvent.Add([this](int score) { UpdateScore(score); }, this);
    if (virtualCamera) vCamTransposer = virtualCamera->GetComponent<CameraFraming>();
    poolPlatforms();
    UpdateLives(StaticStrings::lifeInterval);
}

void Gameplay::Start() {
    if (ratePanel) ratePanel->LoadRateInterval();
}

void Gameplay::OnDestroy() {
    // The handler captures this object, so it must not outlive it.
    BrickController::ScoreEvent.Remove(scoreHandler_);
    ReleaseInstance(this);
}

// A row's active flag doubles as its pool state: inactive means free to place. If the template
// yields nothing, the pool stays shorter and the spawn methods work with what there is.
void Gameplay::poolPlatforms() {
    Transform* parent = PooledPlatformParent ? &PooledPlatformParent->transform() : nullptr;
    for (int i = 0; i < PoolSize; ++i) {
        PlatformManager* row = platformTemplate.Instantiate(parent);
        if (!row) return;
        pooledPlatforms.emplace_back(row);
        row->gameObject().SetActive(false);
    }
}

void Gameplay::UpdateLives(int delta) {
    // The clamp lets a full refill be a plain addition: with an interval of 3 and 1 life left, 1 +
    // 3 becomes 3. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    currentLives = std::clamp(currentLives + delta, 0, std::max(StaticStrings::lifeInterval, 0));
}

void Gameplay::UpdateScore(int score) {
    CurrentScore = score;
    if (scoreDisplay) scoreDisplay->JustUpdateText(score, false);
}

void Gameplay::SetGameplayMode(int mode) {
    if (mode == 0 || mode == 1) gameMode = static_cast<GameMode>(mode);
    // Cleared before StartGame, which branches on it for the course reset, the date and the seed.
    dailyRun = false;
    StartGame();
    if (gameName) gameName->SetLogoVisible(false);
}

void Gameplay::StartDaily() {
    gameMode = GameMode::Normal;
    dailyRun = true;
    StartGame();
    if (gameName) gameName->SetLogoVisible(false);
}

// The Daily seed counts the revives already spent as the full number minus those left. With an
// interval of 3, a fresh run has 3 left and takes the date's plain seed; after one revive 2 are
// left and the seed for one revive applies.
void Gameplay::Reseed() {
    if (dailyRun) {
        // Every draw of the course comes from the date: the shared generator too, since the
        // rows and movers draw from it.
        const uint32_t seed = daily::SeedAfterRevives(
            dailyDate, std::max(StaticStrings::lifeInterval, 0) - currentLives);
        Random::InitState(seed);
        randomGenerator = RandomGenerator(seed);
        return;
    }
    // Seeded from the wall clock's milliseconds, which the engine fixes in replayed runs.
    const double now = Engine::Current().WallClock();
    const auto millis = static_cast<int64_t>(std::floor(now * 1000.0));
    // The second remainder keeps the seed in 0 to 999 for a clock before 1970 too: -1 % 1000 is
    // -1, which becomes 999.
    randomGenerator = RandomGenerator(static_cast<uint32_t>(((millis % 1000) + 1000) % 1000));
}

void Gameplay::SetVirtualCameraEnabled(bool enabled) {
    if (virtualCamera) virtualCamera->SetEnabled(enabled);
}

// What a session's earlier runs leave behind and a run takes up: the movers' senses and the
// colour pools' order, put back as the scene built them.
void Gameplay::ResetCourse() {
    // Shuffling reorders these lists in place, so without fresh copies the same seed would pick
    // other colours after an earlier run.
    NormalMode = NormalModeColors();
    ColorMode = ColorModeColors();
    for (const Ref<PlatformManager>& row : pooledPlatforms) {
        if (!row) continue;
        for (const Ref<Movement>& m : {row->MovingPlatform, row->MovingOrb_1, row->MovingOrb_2})
            if (m) m->direction = 1;
    }
}

void Gameplay::StartGame() {
    // The day's course is the same for every player, whatever this session played before.
    if (dailyRun) ResetCourse();
    // Recorded from before anything of the run is drawn, so a replay starts from the same.
    if (RunTape* tape = RunTape::Find()) tape->BeginRun(gameMode);
    if (controller && controller->camShake) controller->camShake->ResetShake();
    if (MusicPlayer* music = MusicPlayer::Current()) music->SetMusic(1, 0.8f);
    UpdateLives(StaticStrings::lifeInterval);
    UpdatePostProcessState(true);
    ResetCameras();
    if (ratePanel) ratePanel->DecreaseRateInterval();
    if (dailyRun) {
        const std::string today = daily::UtcDate(Engine::Current().WallClock());
        // The session's best belongs to one date, so it starts again when the day has changed. The
        // date is read only here: a run that passes midnight keeps its own, even through revives.
        if (today != dailyDate) dailyBest = 0;
        dailyDate = today;
    }
    Reseed();
    UpdateCameraState(0.6f);
    if (controller) controller->UpdateBrickState(GameState::Idle);
    nextSpawnDistance = InitialSpawnDistance;
    CurrentScore = 0;
    if (scoreDisplay) scoreDisplay->JustUpdateText(0, false);
    SpawnInitialPlatforms();
    SetVirtualCameraEnabled(true);
    if (ScreenStates* screens = ScreenStates::Current()) screens->SetCanvasState("Game");
    SetShaderProperties();
}

// Unlike StartGame this keeps the score, the mode and the Daily date, so the difficulty carries on
// from where the brick fell. The life is spent before Reseed, which makes a Daily run go on with
// its next seed. Rows are laid from the initial distance again because the cameras return to their
// start.
void Gameplay::AdRestart() {
    RunTape::NoteRevive();
    UpdateLives(-1);
    if (MusicPlayer* music = MusicPlayer::Current()) music->SetMusic(1, 0.8f);
    UpdatePostProcessState(true);
    ResetCameras();
    Reseed();
    UpdateCameraState(0.6f);
    if (controller) controller->UpdateBrickState(GameState::GameRestart);
    nextSpawnDistance = InitialSpawnDistance;
    SpawnInitialPlatforms();
    SetVirtualCameraEnabled(true);
}

void Gameplay::SetShaderProperties() {
    if (controller && controller->shield) controller->shield->SetSlowMoProperties(gameMode);
}

void Gameplay::SpawnInitialPlatforms() {
    // Drawn in both modes, although only Normal rows take it. The draw advances the generators, so
    // skipping it in Color mode would change the colours that follow.
    const Color color = GenerateRandomColor();
    for (const Ref<PlatformManager>& row : pooledPlatforms)
        if (row) row->NewGameInit();
    int placed = 0;
    for (const Ref<PlatformManager>& row : pooledPlatforms) {
        if (placed >= InitialPlatformSpawn) break;
        if (!row || row->gameObject().activeSelf()) continue;
        row->transform().SetPosition(Vector3(0, nextSpawnDistance, 0));
        // With the default spacing the four rows stand at 27, 37, 47 and 57, and 67 is left for
        // the next one. Two of the six pooled rows stay in reserve.
        nextSpawnDistance += spawnDistance;
        const Color rowColor = gameMode == GameMode::Color ? GenerateRandomColor() : color;
        // Remembered because Normal mode gives this colour to later rows until the score calls for
        // a new one.
        NewColor = rowColor;
        row->SetUpPlatforms(rowColor, placed == 0);
        row->gameObject().SetActive(true);
        ++placed;
    }
    if (placed < InitialPlatformSpawn)
        Log::Warning("Not enough inactive platforms in pool. {0} platforms could not be spawned.",
                     InitialPlatformSpawn - placed);
}

// Reuses the first inactive row. The distance advances only when a row is placed, so a failed call
// leaves no gap in the course.
void Gameplay::SpawnNextPlatform() {
    for (const Ref<PlatformManager>& row : pooledPlatforms) {
        if (!row || row->gameObject().activeSelf()) continue;
        row->transform().SetPosition(Vector3(0, nextSpawnDistance, 0));
        nextSpawnDistance += spawnDistance;
        row->SetUpPlatforms(GetRandomColor(), false);
        row->gameObject().SetActive(true);
        return;
    }
    Log::Warning("Not enough inactive platforms in pool. {0} platforms could not be spawned.", 1);
}

void Gameplay::UpadatePlatformTriggers(bool trigger) {
    for (const Ref<PlatformManager>& row : pooledPlatforms)
        if (row) row->UpdateTriggers(trigger);
}

float Gameplay::GetScreenWidthPos(float offset) const {
    // Without a camera the width counts as zero and only the offset remains.
    if (!mainCamera) return offset;
    return PlayColumn::HalfWidth(*mainCamera) + offset;
}

float Gameplay::GetViewWidthPos(float offset) const {
    if (!mainCamera) return offset;
    return PlayColumn::ViewHalfWidth(*mainCamera) + offset;
}

Color Gameplay::GetRandomColor() {
    if (gameMode == GameMode::Color) return GenerateRandomColor();
    // Normal mode changes colour only if the score is a multiple of the period at the moment a row
    // is spawned: with 10, a row spawned at 20 gets a new colour and rows at 21 to 29 keep it. A
    // score that skips past 30 between two spawns brings no change. The period must not be zero.
    if (CurrentScore % PlatformColorChangePeriod != 0) return NewColor;
    NewColor = GenerateRandomColor();
    return NewColor;
}

// A Fisher-Yates shuffle from the back: each pass swaps a random entry of the remaining front part
// into that part's last place. A list of n entries takes n - 1 draws from the shared generator.
void Gameplay::ShuffleColorProperties(std::vector<ColorProperty>& list) {
    int n = static_cast<int>(list.size());
    while (n > 1) {
        const int k = Random::Range(0, n);
        --n;
        std::swap(list[static_cast<size_t>(n)], list[static_cast<size_t>(k)]);
    }
}

// Uses both generators, the shared one for the shuffle and the director's own for the pick, which
// is why a Daily run seeds both. An empty pool gives white.
Color Gameplay::GenerateRandomColor() {
    std::vector<ColorProperty>& list = ModeList();
    ShuffleColorProperties(list);
    if (list.empty()) return Color::White();
    return list[static_cast<size_t>(randomGenerator.Next(0, static_cast<int>(list.size())))].color;
}

Color Gameplay::GenerateRandomColor(const Color& exclude) {
    std::vector<ColorProperty>& list = ModeList();
    ShuffleColorProperties(list);
    if (Random::value() < sameColorChance) return exclude;
    // Counting the differing entries first gives each of them the same chance with a single draw.
    // For a pool A, B, C, D without B, others is 3, and a pick of 1 passes A, skips B and returns
    // C. A pool with no other colour returns the excluded one.
    int others = 0;
    for (const ColorProperty& p : list) others += !ColorsEqual(p.color, exclude);
    if (others == 0) return exclude;
    int pick = randomGenerator.Next(0, others);
    for (const ColorProperty& p : list) {
        if (ColorsEqual(p.color, exclude)) continue;
        if (pick-- == 0) return p.color;
    }
    return exclude;
}

float Gameplay::GetRandomGap() const {
    return Random::Range(minXScale, maxXScale);
}

// The chance rises linearly with the score and then stays level. With the defaults a gap moves
// with chance 0.4 at score 50 and 0.8 from 100 on; an orb reaches its 0.7 at 250.
bool Gameplay::GetMoveProbability(bool isPlatform) const {
    const float s = static_cast<float>(CurrentScore);
    if (isPlatform)
        return Chance(movingGapMaxProbability * Clamp01(s / static_cast<float>(maxMovingGapScore)));
    return Chance(movingOrbMaxProbability * Clamp01(s / static_cast<float>(maxMovingOrbScore)));
}

// By default the chance is 0.3 at score 250 and levels off at 0.6 from 500.
bool Gameplay::GetBothOrbsProbability() const {
    const float s = static_cast<float>(CurrentScore);
    return Chance(movingBothOrbsMaxProbability *
                  Clamp01(s / static_cast<float>(maxBothOrbProbability)));
}

// Returns a ramp from 0 to 1 and draws nothing. It starts at the score where the matching move
// chance peaks, so pieces first move more often and then faster: for gaps, score 550 gives (550 -
// 100) / 900 = 0.5. The two limits of a ramp must differ, or it divides by zero.
float Gameplay::GetSpeedProbability(bool isPlatform) const {
    const float s = static_cast<float>(CurrentScore);
    if (isPlatform)
        return Clamp01((s - static_cast<float>(maxMovingGapScore)) /
                       static_cast<float>(MaxMovingGapSpeedScore - maxMovingGapScore));
    return Clamp01((s - static_cast<float>(maxMovingOrbScore)) /
                   static_cast<float>(MaxMovingOrbSpeedScore - maxMovingOrbScore));
}

bool Gameplay::TryGetColorChange(float& interval) const {
    interval = 0.0f;
    const float s = static_cast<float>(CurrentScore);
    const float p =
        colorChangeMaxProbability * Clamp01(s / static_cast<float>(maxColorChangeInterval));
    if (!Chance(p)) return false;
    // Once the chance has peaked, the interval shrinks instead. At score 300, t is 200 / 400 = 0.5
    // and the interval 3 + (1 - 3) * 0.5 = 2; up to score 100 it stays at 3.
    const float t = Clamp01((s - static_cast<float>(maxColorChangeInterval)) /
                            static_cast<float>(maxColorChangeSpeed - maxColorChangeInterval));
    interval = maxColorSwitchInterval + (minColorSwitchInterval - maxColorSwitchInterval) * t;
    return true;
}

void Gameplay::CheckGameOver() {
    SetVirtualCameraEnabled(false);
    UpdatePostProcessState(false);
    // A replayed run ends where its record does: its revives come from the record, and its
    // results must not become the watcher's.
    if (RunTape::Replaying()) {
        if (currentLives != 0)
            if (RunTape* tape = RunTape::Find()) tape->OnReviveOffered();
        return;
    }
    // Without a revive offer in the scene the run ends with its results.
    if (currentLives != 0 && adPanel)
        adPanel->UpdateWatchPanel(true);
    else
        ShowEndResult();
}

void Gameplay::ShowEndResult() {
    const int best = controller ? controller->bestMultiplier : 1;
    // The record is kept before a new best is stored: the best's upload sends it along.
    if (RunTape* tape = RunTape::Find()) tape->EndRun(CurrentScore, best);
    if (dailyRun) {
        // The day's board keeps Daily scores; Normal's best is for Normal runs.
        dailyBest = std::max(dailyBest, CurrentScore);
        // Sent under the date the run started with, so a run that ends after midnight still counts
        // for its own day.
        if (submitDailyScore) submitDailyScore(dailyDate, CurrentScore);
    } else if (PlayerRecords* records = PlayerRecords::Current()) {
        const UserStatsKey key =
            gameMode == GameMode::Normal ? UserStatsKey::NormalScore : UserStatsKey::ColorScore;
        if (records->StoredBest(key) < CurrentScore) records->UpdateUserStats(CurrentScore, key);
        // An equal multiplier is stored again, whereas a score has to beat the stored one.
        if (best >= records->StoredBest(UserStatsKey::Multiplier))
            records->UpdateUserStats(best, UserStatsKey::Multiplier);
    }
    if (endPanel) endPanel->OnEndGameResult(CurrentScore, gameMode, best);
}

// At 0.6 the rig aims above the brick by size * (2 * 0.6 - 1), which is 2.4 units for an
// orthographic size of 12.
void Gameplay::UpdateCameraState(float value) {
    if (vCamTransposer) vCamTransposer->screenY = value;
}

void Gameplay::UpdatePostProcessState(bool value) {
    if (PostProcess) PostProcess->SetActive(value);
}

// The rig follows upward only, so it cannot come back down by itself for a new run. The main
// camera is set as well because a disabled rig does not drive it.
void Gameplay::ResetCameras() {
    const Vector3 start(0, 0, -10);
    if (virtualCamera) virtualCamera->transform().SetPosition(start);
    if (mainCamera) mainCamera->transform().SetPosition(start);
}

void Gameplay::ResetCameraOnMenu() {
    // Switched off first so that the rig does not follow the brick while the menu shows.
    SetVirtualCameraEnabled(false);
    ResetCameras();
    // The menu frames the brick at its start with the scene's look, whatever the last run
    // left of them (a paused run hides the look).
    UpdatePostProcessState(true);
    if (controller) controller->RestOnMenu();
}

}  // namespace kolvant
