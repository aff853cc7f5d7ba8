// The leaderboard screen and the profile panel, built with the UI builder in the menu's look.
// The scene builder places them on the screens' canvas, adds the slide and pop-up animations
// of the screen flow, and wires the menu's buttons to what these return.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "social/leaderboard_cell.h"

namespace kolvant {

class Button;
class Image;
class InputField;
class LeaderboardLoader;
class LeaderboardManager;
class Text;
class UserProfile;

/// One row of a board list (also the player's own row).
LeaderboardCell& BuildLeaderboardRow(Transform* parent);
Prefab<LeaderboardCell> LeaderboardRowPrefab();

struct LeaderboardScreen {
    /// The sliding screen: title, back button, tabs, the two lists, the player's row and the
    /// loading overlay.
    GameObject* root = nullptr;
    /// On its own object beside the screen, so submissions run while the screen is hidden.
    LeaderboardManager* manager = nullptr;
    Button* backButton = nullptr;
    Button* levelTab = nullptr;
    Button* streakTab = nullptr;
    LeaderboardLoader* loader = nullptr;
};
/// `profile` supplies the avatars of the rows.
LeaderboardScreen BuildLeaderboardScreen(Transform& canvas, UserProfile* profile);

/// What the main menu shows of the profile (from the menu's builder).
struct ProfileMenuViews {
    Image* MenuProfilePic = nullptr;
    Image* MenuButtonProfilePic = nullptr;
    Text* NormalScoreMM = nullptr;
    Text* ColorScoreMM = nullptr;
    Text* MenuMoney = nullptr;
};

struct ProfileScreen {
    /// The Profile screen: a shade and the panel's dialog.
    GameObject* root = nullptr;
    /// The dialogs that pop up: the panel's and the avatar picker's.
    GameObject* dialog = nullptr;
    GameObject* pickerDialog = nullptr;
    /// On its own object beside the screen, so it hears every screen change.
    UserProfile* profile = nullptr;
    Button* closeButton = nullptr;
    Button* saveButton = nullptr;
    Button* avatarButton = nullptr;
    InputField* nameField = nullptr;
};
/// With the 14 generated avatars.
ProfileScreen BuildProfileScreen(Transform& canvas, const ProfileMenuViews& menu);

}  // namespace kolvant
