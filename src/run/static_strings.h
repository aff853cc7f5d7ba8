// Process-wide tuning constants and fixed texts. The remote configuration may replace
// AdInterval, lifeInterval, RateUs and MoreGames; the privacy address comes from the settings.
#pragma once

#include <string>

namespace kolvant {

class StaticStrings {
public:
    StaticStrings() = delete;

    // Jump impulses and the bounds of the tuning sliders.
    inline static float DefaultVerticalJump = 19.4f;
    /// Also the horizontal impulse of every jump while the shield is active.
    inline static float DefaultHorizontalJump = 3.5f;
    inline static float minVerticalJump = 17.0f;
    inline static float maxVerticalJump = 22.0f;
    /// Vertical impulse of every jump while the shield is active.
    inline static float superBrickJump = 25.0f;
    inline static float minHorizontalJump = 3.0f;
    inline static float maxHorizontalJump = 8.0f;

    // Slow motion and the shield.
    inline static float minSlowTime = 0.4f;
    /// Hold time from which a near miss actually slows time.
    inline static float minSlowTimeStart = 0.5f;
    inline static float maxSlowTime = 2.0f;
    inline static float DefaultSlowMo = 0.5f;
    inline static float slowedTimeScale = 0.4f;
    inline static float shieldSlowDown = 0.4f;
    inline static float shieldSlowMoProbability = 0.2f;
    inline static float maxShieldBuildUp = 10.0f;
    inline static float shieldBuildUpValue = 1.0f;
    inline static float shieldActiveTime = 7.0f;

    // Multiplier decay.
    inline static float MaxDecayTime = 5.0f;
    inline static float MinDecayTime = 1.5f;
    inline static float DecayFactor = 0.07f;
    inline static int MaxMultiplier = 50;

    /// Runs between adverts.
    inline static int AdInterval = 4;
    /// Revives available per run.
    inline static int lifeInterval = 2;

    inline static std::string QuitGame = "Are you sure you want to quit ?";
    inline static std::string SignOut =
        "You're About to Sign Out ! \nAre you sure you want to proceed?";
    inline static std::string ResetData =
        "<color=#F7A955>Warning !!</color>\n All data will be lost.\n Do you want to continue?";
    /// The game's store page; empty until the remote configuration supplies it.
    inline static std::string RateUs;
    /// The maker's store listing; empty until the remote configuration supplies it.
    inline static std::string MoreGames;
    static constexpr const char* kDefaultPrivacyPolicy = "https://kolvant.example.com/privacy";
    /// Replaced by the address in the settings when they are loaded.
    inline static std::string PrivacyPolicy = kDefaultPrivacyPolicy;
};

}  // namespace kolvant
