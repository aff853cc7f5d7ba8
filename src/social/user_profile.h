// The profile panel of the main menu: name, avatar and best results, the avatar picker and the
// name editor. New bests and resets reach the record and the boards through it, and it keeps the
// menu's avatar pictures and best texts current.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "player/player_links.h"
#include "run/game_enums.h"
#include "social/social_links.h"

namespace kolvant {

class LeaderboardManager;

class UserProfile : public Behaviour, public ProfilePanel {
public:
    static constexpr int AvatarCount = 14;

    /// The longest name accepted, in UTF-16 units.
    int userNameMaxLength = 8;
    /// The avatar shown in the picker; the saved one after every refresh.
    int profilePicIndex = 0;
    /// Avatars 0..13; the leaderboard rows use the same list.
    std::vector<SpritePtr> profilePics;

    Ref<InputField> UserName;
    Ref<Image> MainProfilePic;
    Ref<Image> MenuProfilePic;
    Ref<Image> MenuButtonProfilePic;
    Ref<Image> SelectionPP;
    Ref<GameObject> profilePicPanel;
    Link<PopUpPanel> ProfilePanelPopup;
    Link<PopUpPanel> AvatarSelectionPopup;
    Ref<Text> NormalScore;
    Ref<Text> ColorScore;
    Ref<Text> Multiplier;
    Ref<Text> NormalScoreMM;
    Ref<Text> ColorScoreMM;
    Ref<Text> MenuMoney;
    /// The buttons that watch each mode's kept best run.
    Ref<GameObject> WatchNormal;
    Ref<GameObject> WatchColor;
    /// Heads the watch buttons, or says where bests will be when none is kept.
    Ref<Text> WatchLabel;

    void UpdateFields() override;
    void UpdateProfile();
    void SaveProfileChanges(int ppIndex, const std::string& userN);
    void StatusProfilePicPanel(bool value);
    void ChangeProfilePicture(bool right);
    void SetProfilePicture();
    void OnDisableProfilePanel();
    void OnDisableAvatarSelectionPanel();
    /// Stores a new best result, then as OnBestStored.
    void UpdateUserStats(int statsValue, UserStatsKey key);
    void OnBestStored() override;
    void UpdateStatsUI();
    void OnStatsUpdated(int normal, int color, int multiplier);
    void ResetLeaderboardEntry() override;
    void UpdateMoneyUI(int value);
    /// Plays the kept best of `mode` in the game scene; the panel is back when it ends.
    void WatchBest(GameMode mode);
    void ReadUserProfileData();

    /// The avatar for an index; avatar 0 for an index outside the list.
    SpritePtr AvatarAt(int index) const;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void ShowAvatar(const Ref<Image>& image, int index) const;
    LeaderboardManager* Boards() const;

    EventHandle panelHandle_ = 0;
    std::string shownName_;
};

/// Length of UTF-8 text in UTF-16 units (characters outside the basic plane count two).
int Utf16Length(const std::string& utf8);
/// True for empty text and text of white space only.
bool IsNullOrWhiteSpace(const std::string& utf8);

}  // namespace kolvant
