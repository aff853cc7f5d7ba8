// The game scene's manager: takes the player's record from the local store, clears the
// new-player flag, shows the update-required screen, drives the haptics, and resets the results
// on sign-out and deletion. One per game scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/singleton.h"
#include "player/player_data.h"
#include "player/player_links.h"
#include "run/run_links.h"

namespace kolvant {

struct Sprite;

class GameManager : public Behaviour,
                    public Singleton<GameManager>,
                    public HapticPlayer,
                    public AccountReset,
                    public VibrationSwitch {
public:
    std::string UserId;
    /// The "Vibrations" preference: read when the scene starts, set by the settings and pause
    /// panels.
    bool canVibrate = true;
    void SetCanVibrate(bool on) override { canVibrate = on; }
    MyPlayerData myPlayerData;

    // Set in the scene.
    Link<ProfilePanel> userProfile;
    /// The leaderboard manager; the screens that use it know its type.
    Ref<Behaviour> leaderboardManager;
    Ref<GameObject> fireWorks;
    /// Icons of ranks 1, 2 and 3.
    std::vector<std::shared_ptr<Sprite>> RankIcons;
    /// The update-required screen.
    Ref<GameObject> VersionCanvas;

    void UpdateMyPlayerData(const MyPlayerData& data);
    void Vibrate(HapticType type) override;
    /// Sign-out (false) and deletion (true) alike reset the results only.
    void LogOutUser(bool deleteAccount) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace kolvant
