// The run director: starts, restarts and ends runs, keeps the pool of six platform rows and
// lays them out ahead of the brick, picks the rows' colours, holds the difficulty curves and
// the revives left, and holds the scene references other components reach through it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/core/random.h"
#include "engine/core/singleton.h"
#include "run/color_property.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class BrickController;
class Camera;
class CameraFraming;
class FollowCamera;
class PlatformManager;

class Gameplay : public Behaviour, public Singleton<Gameplay>, public MenuCameraReset {
public:
    Link<ScoreLabel> scoreDisplay;
    Ref<BrickController> controller;
    /// Template of one platform row.
    Prefab<PlatformManager> platformTemplate;
    Ref<GameObject> PooledPlatformParent;
    Ref<FollowCamera> virtualCamera;
    /// Taken from virtualCamera when created.
    Ref<CameraFraming> vCamTransposer;
    Link<RunResults> endPanel;
    Link<RatePrompt> ratePanel;
    Link<ReviveOffer> adPanel;
    /// The resume countdown; the pause panel reaches it through here.
    Ref<Behaviour> timerPanel;
    /// Taken when created.
    Ref<Camera> mainCamera;
    /// The post-processing volume, on during play.
    Ref<GameObject> PostProcess;
    Link<TitleLogo> gameName;
    /// The colour pools of the two modes.
    std::vector<ColorProperty> NormalMode;
    std::vector<ColorProperty> ColorMode;

    GameMode gameMode = GameMode::Color;
    /// A Daily run: Normal mode on the course of `dailyDate` (UTC, from the engine's clock).
    bool dailyRun = false;
    std::string dailyDate;
    /// The best Daily score of `dailyDate` in this session.
    int dailyBest = 0;
    /// Takes a Daily run's final score for the day's board (never a mode's best).
    std::function<void(const std::string& date, int score)> submitDailyScore;
    /// Revives left in the current run, in [0, lifeInterval].
    int currentLives = 0;
    RandomGenerator randomGenerator;
    std::vector<Ref<PlatformManager>> pooledPlatforms;
    float nextSpawnDistance = 0.0f;
    int CurrentScore = 0;
    Color NewColor = Color::White();

    float spawnDistance = 10.0f;
    float minXScale = 1.0f;
    float maxXScale = 1.12f;
    int maxMovingGapScore = 100;
    int MaxMovingGapSpeedScore = 1000;
    float movingGapMaxProbability = 0.8f;
    int maxMovingOrbScore = 250;
    int MaxMovingOrbSpeedScore = 2000;
    float movingOrbMaxProbability = 0.7f;
    int maxBothOrbProbability = 500;
    float movingBothOrbsMaxProbability = 0.6f;
    int maxColorChangeInterval = 100;
    int maxColorChangeSpeed = 500;
    float colorChangeMaxProbability = 0.6f;
    float maxColorSwitchInterval = 3.0f;
    float minColorSwitchInterval = 1.0f;
    float sameColorChance = 0.05f;
    int PlatformColorChangePeriod = 10;

    static constexpr int InitialPlatformSpawn = 4;
    static constexpr float InitialSpawnDistance = 27.0f;
    static constexpr int PoolSize = 6;

    /// Bound to the menu's mode buttons; any value but 0 or 1 keeps the mode.
    void SetGameplayMode(int mode);
    /// Bound to the menu's Daily button: a Daily run of today.
    void StartDaily();
    void StartGame();
    /// Continues the run after a rewarded advert, score kept.
    void AdRestart();
    /// The end of the brick's game-over sequence.
    void CheckGameOver();
    void ShowEndResult();
    /// Asked by a row that dropped below the screen.
    void SpawnNextPlatform();
    void UpadatePlatformTriggers(bool trigger);
    /// Half the play column's width in world units, plus offset: the visible width on a
    /// portrait window, a portrait column in the middle of a wider one.
    float GetScreenWidthPos(float offset) const;
    /// Half the visible width in world units, plus offset: where pieces wait out of sight.
    float GetViewWidthPos(float offset) const;
    Color GenerateRandomColor();
    /// Another colour than `exclude`, except with chance sameColorChance.
    Color GenerateRandomColor(const Color& exclude);

    float GetRandomGap() const;
    bool GetMoveProbability(bool isPlatform) const;
    bool GetBothOrbsProbability() const;
    float GetSpeedProbability(bool isPlatform) const;
    bool TryGetColorChange(float& interval) const;

    /// Where the rig keeps the brick, as a fraction of the screen height from the top.
    void UpdateCameraState(float value);
    void UpdatePostProcessState(bool value);
    void ResetCameras();
    void ResetCameraOnMenu() override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void poolPlatforms();
    void UpdateLives(int delta);
    void UpdateScore(int score);
    Color GetRandomColor();
    void ShuffleColorProperties(std::vector<ColorProperty>& list);
    void SpawnInitialPlatforms();
    void SetShaderProperties();
    void Reseed();
    void ResetCourse();
    void SetVirtualCameraEnabled(bool enabled);
    std::vector<ColorProperty>& ModeList() {
        return gameMode == GameMode::Color ? ColorMode : NormalMode;
    }

    EventHandle scoreHandler_ = 0;
};

}  // namespace kolvant
